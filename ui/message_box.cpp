#include "ui/message_box.h"

#include <windows.h>

#include "engine/install_context.h"
#include "engine/texts.h"
#include "ui/dialogs.h"

namespace ui {

namespace {

// Set for one box at a time, on the starting thread (the only one that shows windows).
HHOOK hook = nullptr;

void Relabel(HWND box) {
  static const struct {
    int button, text;
  } kButtons[] = {{IDYES, 79}, {IDNO, 80}, {IDCANCEL, 49}, {IDRETRY, 100}};
  for (const auto& b : kButtons) {
    HWND button = GetDlgItem(box, b.button);
    const vk::Streng text = setup::text(b.text);
    if (button && !text.empty()) SetWindowTextW(button, vk::W(text));
  }
}

bool IsDialogWindow(HWND window) {
  wchar_t name[16] = {};
  return GetClassNameW(window, name, 16) && lstrcmpW(name, L"#32770") == 0;
}

// The box exists with its buttons when it is first activated: relabel and place it, then step
// out of the way of every later window.
LRESULT CALLBACK BeforeMessageBox(int code, WPARAM wParam, LPARAM lParam) {
  HHOOK self = hook;
  if (code == HCBT_ACTIVATE && IsDialogWindow(reinterpret_cast<HWND>(wParam))) {
    const HWND box = reinterpret_cast<HWND>(wParam);
    UnhookWindowsHookEx(self);
    hook = nullptr;
    Relabel(box);
    CentreOverBackground(box);
  }
  return CallNextHookEx(self, code, wParam, lParam);
}

}  // namespace

int ShowMessageBox(const vk::Streng& text, const vk::Streng& caption, unsigned type) {
  if (!setup::WindowsAllowed()) return 0;
  HWND owner = GetActiveWindow();
  if (!owner) owner = BackgroundWindow();
  if (!hook) hook = SetWindowsHookExW(WH_CBT, &BeforeMessageBox, nullptr, GetCurrentThreadId());
  const int answer = MessageBoxW(owner, vk::W(text), vk::W(caption), type);
  // A box that never became active leaves the hook behind.
  if (hook) {
    UnhookWindowsHookEx(hook);
    hook = nullptr;
  }
  return answer;
}

}  // namespace ui
