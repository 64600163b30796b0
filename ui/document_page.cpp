/*
 * Shows a licence or readme text as a wizard page. Plain text goes into the template's edit view;
 * rich text goes into a rich edit control made in that view's place when riched20 loads.
 * ShowDocument decides whether the text must be read, from a product flag for licences, and runs
 * the page. In that case a timer polls the view's scroll position every 200 ms and enables the
 * forward button once the end has been visible. The rich view adds clickable links and a menu to
 * copy, print, or save the text as RTF. The text is kept as UTF-8 so that it can be streamed into
 * the control.
 */
#include <windows.h>
#include <commdlg.h>
#include <richedit.h>
#include <shellapi.h>

#include <string>

#include "lib/win32/handle.h"
#include "lib/win32/system_library.h"
#include "core/product_flags.h"
#include "core/text_ids.h"
#include "core/wizard_rules.h"
#include "engine/install_context.h"
#include "ui/message_box.h"
#include "ui/resource_ids.h"
#include "ui/wizard_page.h"
#include "ui/wizard_pages.h"

namespace ui {

namespace {

constexpr UINT_PTR kReadToEndTimer = 1;
constexpr UINT kReadToEndCheckMs = 200;
enum MenuCommand : UINT { kCopy = 14900, kPrint = 14901, kSaveAs = 14902 };

// Kept loaded for the rest of the run once a rich text has been shown.
bool RichEditAvailable() {
  // release() gives up ownership so the library is never freed and the rich edit class stays
  // registered. The static evaluates the load once.
  static const bool loaded = vk::LoadSystemLibrary(L"riched20.dll").release() != nullptr;
  return loaded;
}

// The read position for EM_STREAMIN across calls to ReadStream.
struct StreamSource {
  std::string_view bytes;
  size_t at = 0;
};

// Copies up to the amount wanted from the current position. At the end it gives 0 bytes, which
// ends the stream; returning 0 reports no error.
DWORD CALLBACK ReadStream(DWORD_PTR cookie, BYTE* buffer, LONG wanted, LONG* given) {
  auto* source = reinterpret_cast<StreamSource*>(cookie);
  const size_t n = std::min(size_t(wanted), source->bytes.size() - source->at);
  std::copy_n(source->bytes.data() + source->at, n, buffer);
  source->at += n;
  *given = LONG(n);
  return 0;
}

// The cookie is the file handle. A nonzero return stops EM_STREAMOUT as an error.
DWORD CALLBACK WriteStream(DWORD_PTR cookie, BYTE* buffer, LONG count, LONG* written) {
  DWORD done = 0;
  if (!WriteFile(reinterpret_cast<HANDLE>(cookie), buffer, DWORD(count), &done, nullptr)) return 1;
  *written = LONG(done);
  return 0;
}

// A licence or readme text, plain or rich; with the must-read option the forward button waits
// until the end of the text has been in view.
class DocumentPage final : public WizardPage {
public:
  // Licence pages get accept and decline buttons; readme pages get Next and Cancel.
  DocumentPage(setup::PageKind kind, const vk::Streng& text, bool mustRead)
      : WizardPage(setup::TemplateName(kind, PageStyle(kind)), setup::LookOfStyle(PageStyle(kind)),
                   kind == setup::PageKind::License
                       ? PageTexts{setup::txt::LicensePrompt, setup::txt::LicenseAccept, setup::txt::LicenseDecline,
                                   setup::txt::LicenseTitle}
                       : PageTexts{setup::txt::ReadmePrompt, setup::txt::Next, setup::txt::Cancel,
                                   setup::txt::ReadmeTitle}),
        text_(vk::StrengToUtf8(text)),
        mustRead_(mustRead) {}

private:
  // Once the rich view has replaced the plain one, rich_ is the view; before that, or without it,
  // the plain view is.
  HWND View() const { return rich_ ? rich_ : Item(IDC_TEXT_VIEW); }

  void OnInit() override {
    // Runs before ShowRichText, so the rich view takes the rectangle of the plain view after it
    // has been moved.
    FitPrompt();
    if (setup::IsRichText(text_) && RichEditAvailable()) ShowRichText();
    else SetWindowTextW(Item(IDC_TEXT_VIEW), vk::W(vk::Utf8ToStreng(text_)));
    if (mustRead_) {
      // The forward button stays disabled until OnMessage sees the end of the text in view.
      EnableWindow(Item(IDC_FORWARD), FALSE);
      SetTimer(window(), kReadToEndTimer, kReadToEndCheckMs, nullptr);
    }
    SetFocus(View());
    SendMessageW(View(), EM_SETSEL, 0, 0);
  }

  // The template leaves the prompt room for the longest language; the text view starts under the
  // lines that this language's prompt takes, so that a short prompt leaves no gap.
  void FitPrompt() {
    HWND prompt = Item(IDC_PROMPT);
    const RECT room = ItemRect(IDC_PROMPT), view = ItemRect(IDC_TEXT_VIEW);
    const int length = GetWindowTextLengthW(prompt);
    // With no prompt text or an empty view, the template's layout is left as it is.
    if (length <= 0 || view.bottom <= view.top) return;
    std::wstring text(size_t(length) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(prompt, text.data(), length + 1)));
    HDC dc = GetDC(prompt);
    if (!dc) return;
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(prompt, WM_GETFONT, 0, 0)));
    // With the width fixed, DT_CALCRECT with DT_WORDBREAK sets bottom to the height the wrapped
    // prompt needs.
    RECT needed{0, 0, room.right - room.left, 0};
    DrawTextW(dc, text.c_str(), int(text.size()), &needed, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, previous);
    ReleaseDC(prompt, dc);
    const int gap = view.top - room.bottom;
    // Prompt top 10, bottom 50 and view top 56 give a gap of 6; a prompt needing 16 pixels moves
    // the view's top to 10+16+6 = 32.
    const int top = room.top + needed.bottom + gap;
    // Never less of the text view than half of what the template gives it.
    if (needed.bottom <= 0 || top > view.top + (view.bottom - view.top) / 2) return;
    MoveWindow(prompt, room.left, room.top, room.right - room.left, needed.bottom, TRUE);
    MoveWindow(Item(IDC_TEXT_VIEW), view.left, top, view.right - view.left, view.bottom - top, TRUE);
  }

  // A rich-text view in the plain view's place.
  void ShowRichText() {
    HWND plain = Item(IDC_TEXT_VIEW);
    const RECT place = ItemRect(IDC_TEXT_VIEW);
    rich_ = CreateWindowExW(WS_EX_CLIENTEDGE, RICHEDIT_CLASSW, L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY |
                                ES_AUTOVSCROLL,
                            place.left, place.top, place.right - place.left, place.bottom - place.top, window(),
                            reinterpret_cast<HMENU>(INT_PTR(IDC_TEXT_VIEW)), nullptr, nullptr);
    if (!rich_) {
      SetWindowTextW(plain, vk::W(vk::Utf8ToStreng(text_)));
      return;
    }
    // Puts the rich view right after the plain one in z-order, which is the dialog's tab order,
    // before the plain view is destroyed.
    SetWindowPos(rich_, plain, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    DestroyWindow(plain);
    SendMessageW(rich_, WM_SETFONT, SendMessageW(window(), WM_GETFONT, 0, 0), FALSE);
    // Raises the control's default text limit so that long texts are not cut off.
    SendMessageW(rich_, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    SendMessageW(rich_, EM_AUTOURLDETECT, TRUE, 0);
    // ENM_LINK makes the control send EN_LINK, which OnNotify handles.
    SendMessageW(rich_, EM_SETEVENTMASK, 0, ENM_LINK);
    // The byte order mark is removed before the bytes are read as RTF.
    StreamSource source{setup::WithoutByteOrderMark(text_)};
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, &ReadStream};
    SendMessageW(rich_, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    // Down and back up a line, so that the scroll bar knows the whole text.
    SendMessageW(rich_, EM_SCROLL, SB_LINEDOWN, 0);
    SendMessageW(rich_, EM_SCROLL, SB_LINEUP, 0);
  }

  // No scroll bar, an empty range or a zero page means the whole text fits, so it counts as read.
  // With nMax 99 and nPage 20, the end is in view once nPos + 20 > 99, that is, from nPos 80.
  bool AtEnd() const {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    if (!GetScrollInfo(View(), SB_VERT, &info) || info.nMax <= 0 || int(info.nPage) == 0) return true;
    return info.nPos + int(info.nPage) > info.nMax;
  }

  // Acts only on a left-button release over a link in the rich view. The link's text is read into
  // a buffer one longer than the range, for the terminator, and opened with the shell.
  bool OnNotify(const NMHDR& note, INT_PTR& result) override {
    if (note.code != EN_LINK || note.hwndFrom != rich_) return false;
    const auto& link = reinterpret_cast<const ENLINK&>(note);
    if (link.msg != WM_LBUTTONUP) return false;
    std::wstring address(size_t(link.chrg.cpMax - link.chrg.cpMin) + 1, L'\0');
    TEXTRANGEW range{link.chrg, address.data()};
    SendMessageW(rich_, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
    ShellExecuteW(window(), L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    result = 1;
    return true;
  }

  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override {
    // The timer keeps firing until the end has been in view; then the button is enabled and the
    // timer stopped.
    if (message == WM_TIMER && wParam == kReadToEndTimer) {
      if (AtEnd()) {
        EnableWindow(Item(IDC_FORWARD), TRUE);
        KillTimer(window(), kReadToEndTimer);
      }
      return true;
    }
    if (message == WM_CONTEXTMENU && rich_ && reinterpret_cast<HWND>(wParam) == rich_) {
      ContextMenu(lParam);
      return true;
    }
    return false;
  }

  void ContextMenu(LPARAM at) {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, kCopy, L"Copy");
    AppendMenuW(menu, MF_STRING, kPrint, L"Print");
    AppendMenuW(menu, MF_STRING, kSaveAs, L"Save as");
    // Coordinates are signed, so they are read as short; they can be negative on monitors left of
    // or above the primary one.
    POINT point{short(LOWORD(at)), short(HIWORD(at))};
    if (at == LPARAM(-1)) {  // from the keyboard
      RECT r{};
      GetWindowRect(rich_, &r);
      point = {r.left + 8, r.top + 8};
    }
    // TPM_RETURNCMD returns the chosen command instead of posting it; 0 when the menu is
    // dismissed, which matches no case.
    const UINT chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, window(), nullptr));
    DestroyMenu(menu);
    switch (chosen) {
      case kCopy: Copy(); break;
      case kPrint: Print(); break;
      case kSaveAs: SaveAs(); break;
      default: break;
    }
  }

  // The selection, or the whole text when nothing is selected.
  void Copy() {
    CHARRANGE selection{};
    SendMessageW(rich_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    // With an empty selection, the whole text is selected for the copy and the empty selection is
    // put back afterwards.
    const bool whole = selection.cpMin == selection.cpMax;
    if (whole) SendMessageW(rich_, EM_SETSEL, 0, -1);
    SendMessageW(rich_, WM_COPY, 0, 0);
    if (whole) SendMessageW(rich_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  }

  void Print() {
    PRINTDLGW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window();
    dialog.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS;
    // CommDlgExtendedError is 0 when the user cancels, so only a real failure shows the message.
    if (!PrintDlgW(&dialog)) {
      if (CommDlgExtendedError() != 0) ShowMessageBox(u"Failed to print.", u"", MB_OK | MB_ICONERROR);
      return;
    }
    // Only the printer DC is needed; the settings handles the dialog returned are freed at once.
    if (dialog.hDevMode) GlobalFree(dialog.hDevMode);
    if (dialog.hDevNames) GlobalFree(dialog.hDevNames);
    if (!PrintTo(dialog.hDC)) ShowMessageBox(u"Failed to print.", u"", MB_OK | MB_ICONERROR);
    DeleteDC(dialog.hDC);
  }

  bool PrintTo(HDC printer) {
    DOCINFOW document{};
    document.cbSize = sizeof document;
    document.lpszDocName = L"Document";
    if (StartDocW(printer, &document) <= 0) return false;
    const int width = GetDeviceCaps(printer, PHYSICALWIDTH), height = GetDeviceCaps(printer, PHYSICALHEIGHT);
    const int dpiX = GetDeviceCaps(printer, LOGPIXELSX), dpiY = GetDeviceCaps(printer, LOGPIXELSY);
    if (dpiX <= 0 || dpiY <= 0) {
      AbortDoc(printer);
      return false;
    }
    FORMATRANGE range{};
    range.hdc = range.hdcTarget = printer;
    // Twips, with an inch of margin all round.
    range.rcPage = {0, 0, MulDiv(width, 1440, dpiX), MulDiv(height, 1440, dpiY)};
    range.rc = {1440, 1440, range.rcPage.right - 1440, range.rcPage.bottom - 1440};
    range.chrg = {0, -1};
    const LONG length = LONG(SendMessageW(rich_, WM_GETTEXTLENGTH, 0, 0));
    bool ok = true;
    // Each EM_FORMATRANGE prints one page and returns the first character that didn't fit. The
    // loop stops at the end of the text, on a GDI failure, or when a page makes no progress.
    while (ok && range.chrg.cpMin < length) {
      ok = StartPage(printer) > 0;
      const LONG next = ok ? LONG(SendMessageW(rich_, EM_FORMATRANGE, TRUE, reinterpret_cast<LPARAM>(&range))) : 0;
      ok = ok && EndPage(printer) > 0 && next > range.chrg.cpMin;
      range.chrg.cpMin = next;
    }
    // Frees the control's cached formatting information after printing.
    SendMessageW(rich_, EM_FORMATRANGE, FALSE, 0);
    if (ok) return EndDoc(printer) > 0;
    AbortDoc(printer);
    return false;
  }

  void SaveAs() {
    wchar_t path[MAX_PATH] = L"";
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window();
    // The filter is a list of pairs ended by the double null.
    dialog.lpstrFilter = L"Rich-text documents (*.rtf)\0*.rtf\0";
    dialog.lpstrFile = path;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrTitle = L"Save As";
    dialog.lpstrDefExt = L"rtf";
    // OFN_NOCHANGEDIR keeps the dialog from changing the process's current directory.
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameW(&dialog)) return;
    vk::FileHandle file(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(file.get()), 0, &WriteStream};
    // Streams the rich text as RTF into the file through WriteStream.
    SendMessageW(rich_, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&stream));
  }

  std::string text_;
  bool mustRead_;
  HWND rich_ = nullptr;
};

}  // namespace

bool ShowDocument(setup::PageKind kind, const vk::Streng& text) {
  // Must-read applies only to licences, and only when the product flag bit is set.
  const bool mustRead = kind == setup::PageKind::License &&
                        ((setup::Context().ProductFlags2 >> setup::flag2::LicenseScrollToEnd) & 1);
  DocumentPage page(kind, text, mustRead);
  // Only leaving through the back-out button counts as false.
  return page.Run() != IDC_BACKOUT;
}

}  // namespace ui
