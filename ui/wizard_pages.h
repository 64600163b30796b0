#pragma once
// The interaction with windows: the engine's message boxes and the wizard's pages, each page
// returning whether the user went on.
#include "lib/strings.h"
#include "core/dialog_templates.h"
#include "engine/interaction.h"

namespace ui {

class WindowedInteraction final : public setup::Interaction {
public:
  bool Ask(const vk::Streng& message, const vk::Streng& caption, setup::Icon icon, bool defaultYes,
           setup::Buttons buttons) override;
  void Notify(const vk::Streng& message, const vk::Streng& caption, setup::Icon icon) override;
  bool ShowPage(setup::Page page, vk::Streng& value) override;
  bool ShowFinishPage() override;
  void OpenProgress(bool uninstaller) override;
  void CloseProgress() override;
  void BringProgressToFront() override;
  void ShowBackground(const setup::BackgroundLook& look, bool minimized) override;
  void CloseBackground() override;
  void* OwnerWindow() override;
};

// The pages, one file each. A page that cannot be shown goes on, but for the password.
bool ChooseLanguage();                           // language_page.cpp
bool ShowGreeting();                             // greeting_page.cpp
bool AskPassword(const vk::Streng& expected);    // password_page.cpp: true only for the right entry
bool ShowDocument(setup::PageKind kind, const vk::Streng& text);  // document_page.cpp
bool ChooseInstallFolder(vk::Streng& folder);    // folder_pages.cpp
bool ChooseStartMenuFolder(vk::Streng& name);
bool ShowSummary();                              // summary_page.cpp: false when it could not be shown
bool ShowMustUninstall();                        // small_dialogs.cpp
bool ShowSupportOffer();
void OpenProgress(bool uninstaller);             // progress_page.cpp
void CloseProgress();
void BringProgressToFront();

}  // namespace ui
