#include "ui/wizard_pages.h"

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

bool WindowedInteraction::Ask(const vk::Streng& message, const vk::Streng& caption, setup::Icon icon, bool) {
  return MessageBoxW(nullptr, vk::W(message), vk::W(caption), MB_YESNO | IconStyle(icon) | MB_SETFOREGROUND) == IDYES;
}

void WindowedInteraction::Notify(const vk::Streng& message, const vk::Streng& caption, setup::Icon icon) {
  MessageBoxW(nullptr, vk::W(message), vk::W(caption), MB_OK | IconStyle(icon) | MB_SETFOREGROUND);
}

bool WindowedInteraction::ShowPage(setup::Page page, vk::Streng& value) {
  switch (page) {
    case setup::Page::MustUninstall: return Page(9, {}, 21);
    case setup::Page::InstallFolder: return Page(11, value, 24);
    case setup::Page::StartMenuFolder: return Page(88, value, 89);
  }
  return true;
}

}  // namespace ui
