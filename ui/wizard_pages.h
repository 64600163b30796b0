#pragma once
// The interaction with windows: message boxes for questions and notices, and the wizard's pages.
// Until the dialog templates are in place each page is a message box that shows its prompt and the
// proposed value and lets the user go on (OK) or cancel.
#include "engine/interaction.h"

namespace ui {

class WindowedInteraction final : public setup::Interaction {
public:
  bool Ask(const vk::Streng& message, const vk::Streng& caption, setup::Icon icon, bool defaultYes,
           setup::Buttons buttons) override;
  void Notify(const vk::Streng& message, const vk::Streng& caption, setup::Icon icon) override;
  bool ShowPage(setup::Page page, vk::Streng& value) override;
  bool ShowFinishPage() override { return false; }
  void OpenProgress(bool) override {}
  void CloseProgress() override {}
  void BringProgressToFront() override {}
};

}  // namespace ui
