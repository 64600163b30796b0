/*
 * Shows the run's progress as a modeless wizard page kept in a single global instance:
 * OpenProgress makes and opens it, CloseProgress destroys it, and BringProgressToFront raises it.
 * While the page is open its window is registered with the engine, which posts kProgressMessage
 * with a bar position and fills the status and item lines. Cancel, Escape and the close box all go
 * through MayCancel and leave the window open, so the page ends only when it is closed from
 * outside.
 */
#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "core/product_flags.h"
#include "core/text_ids.h"
#include "engine/errors.h"
#include "engine/install_context.h"
#include "engine/progress.h"
#include "ui/resource_ids.h"
#include "ui/wizard_page.h"
#include "ui/wizard_pages.h"

namespace ui {

namespace {

// Handled in OnMessage, where wParam becomes the bar's position, read against the 0 to 100 range
// that OnInit sets.
constexpr UINT kProgressMessage = WM_USER + 2;
// The uninstaller has no data to choose a look: it shows the header band.
constexpr int32_t kUninstallerStyle = 2;

// Gives the style number that picks the template and look; the installer's style comes from the
// installation data by way of PageStyle.
int32_t ProgressStyle(bool uninstaller) {
  return uninstaller ? kUninstallerStyle : PageStyle(setup::PageKind::Progress);
}

// Modeless while the run works: the engine posts the position and sets the status and item lines.
class ProgressPage final : public WizardPage {
public:
  explicit ProgressPage(bool uninstaller)
      : WizardPage(setup::TemplateName(setup::PageKind::Progress, ProgressStyle(uninstaller)),
                   setup::LookOfStyle(ProgressStyle(uninstaller)),
                   {uninstaller ? setup::txt::StatusUninstalling : setup::txt::StatusInstalling, 0, setup::txt::Cancel,
                    uninstaller ? setup::txt::UninstallerTitle : setup::txt::StatusArchive}) {
    // Set in the body, after the base is built; the base reads it only later, when SetTexts runs
    // at WM_INITDIALOG and picks the installer or uninstaller caption.
    uninstaller_ = uninstaller;
  }

private:
  bool MayCancel() const {
    // The uninstaller can never be cancelled; an installation can be, unless its product flag
    // forbids it.
    return !uninstaller_ && !setup::Context().hasProductFlag(setup::flag::NoCancelDuringProgress);
  }

  void OnInit() override {
    SendMessageW(Item(IDC_PROGRESS_BAR), PBM_SETRANGE32, 0, 100);
    EnableWindow(Item(IDC_BACKOUT), MayCancel());
    // The status line stands out where the look leaves room for it.
    if (look() == setup::PageLook::NoPicture || look() == setup::PageLook::HeaderBand) {
      LOGFONTW font{};
      HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageW(window(), WM_GETFONT, 0, 0));
      if (dialogFont && GetObjectW(dialogFont, sizeof font, &font)) {
        // Ten percent larger, with integer division: a height of -13 gives -143 / 10 = -14, since
        // the division truncates toward zero.
        font.lfHeight = font.lfHeight * 11 / 10;
        statusFont_ = CreateFontIndirectW(&font);
        if (statusFont_) SendMessageW(Item(IDC_PROMPT), WM_SETFONT, WPARAM(statusFont_), TRUE);
      }
    }
    setup::SetProgressWindow(window());
  }

  bool OnCommand(int id, int code) override {
    if ((id == IDC_BACKOUT || id == IDCANCEL) && code == BN_CLICKED) {
      // Taken even when cancelling is not allowed, so the base's default never runs; that default
      // would end the page with IDC_BACKOUT.
      if (MayCancel()) setup::cancelInstallation();
      return true;
    }
    return false;
  }

  bool OnMessage(UINT message, WPARAM wParam, LPARAM, INT_PTR& result) override {
    switch (message) {
      case kProgressMessage:
        SendMessageW(Item(IDC_PROGRESS_BAR), PBM_SETPOS, wParam, 0);
        result = 0;
        return true;
      case WM_QUERYENDSESSION:  // the session does not end under a running installation
        result = FALSE;
        return true;
      case WM_CLOSE:
        if (MayCancel()) setup::cancelInstallation();
        result = 0;
        return true;
      case WM_DESTROY:
        // The status font belongs to this page and is not in the base's owned list, so it is freed
        // here; returning false lets default handling go on.
        setup::SetProgressWindow(nullptr);
        if (statusFont_) DeleteObject(statusFont_);
        statusFont_ = nullptr;
        return false;
      default:
        return false;
    }
  }

  HFONT statusFont_ = nullptr;
};

std::unique_ptr<ProgressPage> g_progress;

}  // namespace

void OpenProgress(bool uninstaller) {
  // Only one progress page exists at a time, so a second call while it is open does nothing.
  if (g_progress) return;
  g_progress = std::make_unique<ProgressPage>(uninstaller);
  // A page that could not be opened, for example when no window may be shown, is dropped so that a
  // later call can try again.
  if (!g_progress->Open()) g_progress.reset();
  setup::PumpMessages();
}

void CloseProgress() {
  if (!g_progress) return;
  g_progress->Close();
  g_progress.reset();
}

void BringProgressToFront() {
  if (g_progress) g_progress->ToFront();
}

}  // namespace ui
