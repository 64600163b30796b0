#include "engine/progress.h"

#include <windows.h>

#include "engine/install_context.h"
#include "engine/texts.h"

namespace setup {

namespace {

constexpr UINT kProgressMessage = WM_USER + 2;
constexpr int kStatusLine = 1009, kCurrentItem = 1011;
// Items and positions reach the window at most this often; the rest of the time they cost a
// comparison and a clock read.
constexpr ULONGLONG kRefreshMs = 40;

HWND g_window = nullptr;
ULONGLONG g_statusShown = 0;
ULONGLONG g_refreshed = 0;
int g_position = -1;         // last posted
vk::Streng g_item;           // waiting to be shown
bool g_itemWaiting = false;

// Shows what waits and handles the window's messages, when the last refresh is long enough ago
// or force is set.
void Refresh(bool force) {
  const ULONGLONG now = GetTickCount64();
  if (!force && now - g_refreshed < kRefreshMs) return;
  g_refreshed = now;
  if (g_window && g_itemWaiting) SetDlgItemTextW(g_window, kCurrentItem, vk::W(g_item));
  g_itemWaiting = false;
  PumpMessages();
}

}  // namespace

void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (g_window && IsDialogMessageW(g_window, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void* ProgressWindowHandle() { return g_window; }

void SetProgressWindow(void* window) {
  g_window = static_cast<HWND>(window);
  g_position = -1;
  g_item.clear();
  g_itemWaiting = false;
}

void SetStatusLine(const vk::Streng& line) {
  g_statusShown = GetTickCount64();
  if (g_window) SetDlgItemTextW(g_window, kStatusLine, vk::W(line));
  g_item.clear();
  g_itemWaiting = true;
  Refresh(true);
}

void SetStatus(int textId) { SetStatusLine(text(textId)); }

void SetCurrentItem(const vk::Streng& item) {
  g_item = item;
  g_itemWaiting = true;
  Refresh(false);
}

void SetProgress(int position) {
  if (g_window && position != g_position) PostMessageW(g_window, kProgressMessage, WPARAM(position), 0);
  g_position = position;
  Refresh(false);
}

void HoldStatus() { WaitStatus(Context().settings.StatusHoldTime); }

void WaitStatus(unsigned milliseconds) {
  if (Context().automaticMode) return;
  while (GetTickCount64() - g_statusShown < milliseconds) {
    PumpMessages();
    Sleep(50);
  }
}

}  // namespace setup
