/*
 * Provides the windowed form of the engine's interaction. Questions and notices become message
 * boxes with matching icons, each brought to the foreground. Each page kind goes to its own page
 * function, and the progress calls pass on to the single progress page. The background window is
 * made from the context's instance, or from the executable's module when none is set.
 */
#include "ui/wizard_pages.h"

#include <windows.h>

#include "engine/install_context.h"
#include "ui/background_window.h"
#include "ui/dialogs.h"
#include "ui/message_box.h"

namespace ui {

namespace {

// Icon::None, and any value not listed, adds no icon flag.
UINT IconStyle(setup::Icon icon) {
  switch (icon) {
    case setup::Icon::Information: return MB_ICONINFORMATION;
    case setup::Icon::Warning: return MB_ICONWARNING;
    case setup::Icon::Error: return MB_ICONERROR;
    case setup::Icon::Question: return MB_ICONQUESTION;
    case setup::Icon::None: break;
  }
  return 0;
}

}  // namespace

bool WindowedInteraction::Ask(const vk::Streng& message, const vk::Streng& caption, setup::Icon icon, bool,
                              setup::Buttons buttons) {
  UINT style = MB_YESNO;
  int yes = IDYES;
  // Each button set has its own affirmative id, Yes, OK or Retry; the answer is true only when
  // that button ends the box.
  switch (buttons) {
    case setup::Buttons::YesNo: break;
    case setup::Buttons::OkCancel: style = MB_OKCANCEL, yes = IDOK; break;
    case setup::Buttons::RetryCancel: style = MB_RETRYCANCEL, yes = IDRETRY; break;
  }
  return ShowMessageBox(message, caption, style | IconStyle(icon) | MB_SETFOREGROUND) == yes;
}

void WindowedInteraction::Notify(const vk::Streng& message, const vk::Streng& caption, setup::Icon icon) {
  ShowMessageBox(message, caption, MB_OK | IconStyle(icon) | MB_SETFOREGROUND);
}

bool WindowedInteraction::ShowPage(setup::Page page, vk::Streng& value) {
  switch (page) {
    case setup::Page::Language: return ChooseLanguage();
    case setup::Page::Greeting: return ShowGreeting();
    case setup::Page::Password: return AskPassword(value);
    case setup::Page::License: return ShowDocument(setup::PageKind::License, value);
    case setup::Page::Readme: return ShowDocument(setup::PageKind::Readme, value);
    case setup::Page::MustUninstall: return ShowMustUninstall();
    case setup::Page::InstallFolder: return ChooseInstallFolder(value);
    case setup::Page::StartMenuFolder: return ChooseStartMenuFolder(value);
    case setup::Page::SupportOffer: return ShowSupportOffer();
  }
  // Page kinds that have no window here take the engine's default answer.
  return setup::PageDefault(page);
}

bool WindowedInteraction::ShowFinishPage() { return ShowSummary(); }

void WindowedInteraction::OpenProgress(bool uninstaller) { ui::OpenProgress(uninstaller); }

void WindowedInteraction::CloseProgress() { ui::CloseProgress(); }

void WindowedInteraction::BringProgressToFront() { ui::BringProgressToFront(); }

void WindowedInteraction::ShowBackground(const setup::BackgroundLook& look, bool minimized) {
  if (!setup::WindowsAllowed()) return;
  void* instance = setup::Context().instance;
  CreateBackgroundWindow(instance ? static_cast<HINSTANCE>(instance) : GetModuleHandleW(nullptr), nullptr, minimized, look);
}

void WindowedInteraction::CloseBackground() { DestroyBackgroundWindow(); }
void* WindowedInteraction::OwnerWindow() { return BackgroundWindow(); }

}  // namespace ui
