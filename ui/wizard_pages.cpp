#include "ui/wizard_pages.h"
#include "core/text_ids.h"

#include <windows.h>

#include "engine/texts.h"

namespace ui {

namespace {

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

bool Page(int prompt, const vk::Streng& value, int title) {
  vk::Streng message = setup::text(prompt);
  if (!value.empty()) message += u"\r\n\r\n" + value;
  return MessageBoxW(nullptr, vk::W(message), vk::W(setup::text(title)),
                     MB_OKCANCEL | MB_ICONQUESTION | MB_SETFOREGROUND) == IDOK;
}

}  // namespace

bool WindowedInteraction::Ask(const vk::Streng& message, const vk::Streng& caption, setup::Icon icon, bool,
                              setup::Buttons buttons) {
  UINT style = MB_YESNO;
  int yes = IDYES;
  switch (buttons) {
    case setup::Buttons::YesNo: break;
    case setup::Buttons::OkCancel: style = MB_OKCANCEL, yes = IDOK; break;
    case setup::Buttons::RetryCancel: style = MB_RETRYCANCEL, yes = IDRETRY; break;
  }
  return MessageBoxW(nullptr, vk::W(message), vk::W(caption), style | IconStyle(icon) | MB_SETFOREGROUND) == yes;
}

void WindowedInteraction::Notify(const vk::Streng& message, const vk::Streng& caption, setup::Icon icon) {
  MessageBoxW(nullptr, vk::W(message), vk::W(caption), MB_OK | IconStyle(icon) | MB_SETFOREGROUND);
}

bool WindowedInteraction::ShowPage(setup::Page page, vk::Streng& value) {
  switch (page) {
    case setup::Page::MustUninstall: return Page(setup::txt::MustUninstall, {}, setup::txt::ErrorCaption);
    case setup::Page::InstallFolder: return Page(setup::txt::InstallFolderPrompt, value, setup::txt::InstallFolderTitle);
    case setup::Page::StartMenuFolder: return Page(setup::txt::StartMenuPrompt, value, setup::txt::StartMenuTitle);
    case setup::Page::SupportOffer:
      return MessageBoxW(nullptr, vk::W(setup::text(setup::txt::SupportOffer)), vk::W(setup::text(setup::txt::SupportOfferTitle)),
                         MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) == IDYES;
  }
  return true;
}

}  // namespace ui
