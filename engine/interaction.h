#pragma once
// Talking to the user: every question, notice and page of a run goes through the run's
// Interaction. The windowed one (ui/) shows boxes and pages; the silent one answers with the
// no-window defaults, kept here in one place; tests record what would have been shown.
// A page or question returns what the user chose; the caller decides whether that cancels.
#include "lib/strings.h"

namespace setup {
struct BackgroundLook;
}

namespace setup {

enum class Icon { None, Information, Warning, Error, Question };

// The buttons of a question; the first of each pair is the answer true.
enum class Buttons { YesNo, OkCancel, RetryCancel };

// The wizard's pages that the run asks for.
enum class Page {
  Language,         // the language list; the choice becomes the run's language at once
  Greeting,
  Password,         // value: the installation password that the entry must equal as a whole
  License,          // value: one licence text, plain or rich text
  Readme,           // value: one readme text, plain or rich text
  MustUninstall,    // an earlier installation must be removed first
  InstallFolder,    // value: the proposed folder, receives the choice
  StartMenuFolder,  // value: the proposed Start Menu folder, receives the choice
  SupportOffer,     // the uninstaller's offer of help before it removes anything; value: the link
};

// What a run without windows answers for a page: go on, but never take the support offer, and
// never pass a password that nobody typed.
constexpr bool PageDefault(Page page) { return page != Page::SupportOffer && page != Page::Password; }

class Interaction {
public:
  virtual ~Interaction() = default;
  // A question; true for Yes (OK, Retry). defaultYes is what a run without windows answers.
  virtual bool Ask(const vk::Streng& message, const vk::Streng& caption, Icon icon, bool defaultYes,
                   Buttons buttons = Buttons::YesNo) = 0;
  // A message with an OK button.
  virtual void Notify(const vk::Streng& message, const vk::Streng& caption, Icon icon) = 0;
  // A page; true: its forward choice (go on with value as chosen, or take the offer), false: the
  // user cancelled or declined.
  virtual bool ShowPage(Page page, vk::Streng& value) = 0;
  // The finish page at the end of an installation; false when there is none to show, and the
  // caller gives the plain completion notice instead.
  virtual bool ShowFinishPage() = 0;
  // The progress page, open while the run works; status and position reach it through
  // SetStatus and SetProgress. The uninstaller's has no Cancel.
  virtual void OpenProgress(bool uninstaller) = 0;
  virtual void CloseProgress() = 0;
  // After a step that may have raised another program's window over the progress page.
  virtual void BringProgressToFront() = 0;
  // The window behind the pages, for the rest of the run; minimized when the run starts so.
  virtual void ShowBackground(const BackgroundLook& look, bool minimized) = 0;
  virtual void CloseBackground() = 0;
  // The window that other programs' windows (an MSI package's) belong to when no progress page
  // is open: the background window; null without one.
  virtual void* OwnerWindow() { return nullptr; }
};

// No windows: each question takes its default, notices are not shown, pages take PageDefault.
class SilentInteraction final : public Interaction {
public:
  bool Ask(const vk::Streng&, const vk::Streng&, Icon, bool defaultYes, Buttons) override { return defaultYes; }
  void Notify(const vk::Streng&, const vk::Streng&, Icon) override {}
  bool ShowPage(Page page, vk::Streng&) override { return PageDefault(page); }
  bool ShowFinishPage() override { return false; }
  void OpenProgress(bool) override {}
  void CloseProgress() override {}
  void BringProgressToFront() override {}
  void ShowBackground(const BackgroundLook&, bool) override {}
  void CloseBackground() override {}
};

// The run's interaction: the one set by the start-up while windows are allowed, the silent one
// otherwise (silent mode, or a thread other than the starting one).
Interaction& User();

// Sets the interaction that runs with windows use (the start-up; tests). Not owned.
void UseInteraction(Interaction* interaction);

}  // namespace setup
