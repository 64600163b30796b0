/*
 * Runs and creates dialogs from templates in the engine context's module, or the program's own
 * module when the context has none. Each call tries the wide-character function and falls back to
 * the narrow one when the system reports it as not implemented. The background window's handle is
 * kept here: the background window code sets it, and CentreOverBackground reads it to place pages.
 */
#include "ui/dialogs.h"

#include <string>

#include "lib/strings.h"
#include "core/window_placement.h"
#include "engine/install_context.h"

namespace ui {

namespace {

// Checked with IsWindow on every read, so a destroyed window reads as null.
HWND background = nullptr;

HINSTANCE Templates() {
  void* instance = setup::Context().instance;
  return instance ? static_cast<HINSTANCE>(instance) : GetModuleHandleW(nullptr);
}


setup::ScreenRect FromRect(const RECT& r) { return {int(r.left), int(r.top), int(r.right), int(r.bottom)}; }

}  // namespace

INT_PTR RunDialog(std::string_view templateName, HWND parent, DLGPROC procedure, LPARAM parameter) {
  if (!setup::WindowsAllowed()) return 0;
  INT_PTR result = DialogBoxParamW(Templates(), vk::W(vk::AsciiToStreng(templateName)), parent, procedure, parameter);
  // Systems without the wide dialog calls have the narrow ones.
  if (result == -1 && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED)
    result = DialogBoxParamA(Templates(), std::string(templateName).c_str(), parent, procedure, parameter);
  // -1 is the failure value, and it becomes 0, the same value EndDialog(…, 0) gives.
  return result == -1 ? 0 : result;
}

HWND CreateModelessDialog(std::string_view templateName, HWND parent, DLGPROC procedure, LPARAM parameter) {
  if (!setup::WindowsAllowed()) return nullptr;
  HWND window = CreateDialogParamW(Templates(), vk::W(vk::AsciiToStreng(templateName)), parent, procedure, parameter);
  if (!window && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED)
    window = CreateDialogParamA(Templates(), std::string(templateName).c_str(), parent, procedure, parameter);
  return window;
}

void SetBackgroundWindow(HWND window) { background = window; }

HWND BackgroundWindow() { return background && IsWindow(background) ? background : nullptr; }

void CentreOverBackground(HWND window) {
  RECT own;
  if (!GetWindowRect(window, &own)) return;
  RECT over{};
  RECT work{};
  // With a background window, the page is centred over it and kept inside the work area of the
  // monitor it is mostly on.
  if (HWND behind = BackgroundWindow(); behind && GetWindowRect(behind, &over)) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(behind, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    work = monitor.rcWork;
  } else {
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return;
    over = work;
  }
  // CentredOver gives the top-left corner for the window's own size; SWP_NOSIZE keeps the size
  // unchanged.
  const setup::ScreenRect place =
      setup::CentredOver(FromRect(over), int(own.right - own.left), int(own.bottom - own.top), FromRect(work));
  SetWindowPos(window, nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace ui
