/*
 * Holds the behaviour every wizard page shares: making its dialog, the common set-up, message
 * dispatch, drawing and control colours. Run and Open create the dialog, modal or modeless, with
 * the page object as the creation parameter. Procedure binds the window to that object at
 * WM_INITDIALOG and routes each later message to Dispatch, which offers it to the page's virtual
 * hooks before falling back to the shared defaults. GDI objects made for a page collect in owned_
 * and are freed at WM_NCDESTROY, when the window and the object are also unbound.
 */
#include "ui/wizard_page.h"

#include <commctrl.h>

#include <algorithm>

#include "lib/win32/system_library.h"
#include "core/product_flags.h"
#include "core/text_ids.h"
#include "engine/install_context.h"
#include "engine/texts.h"
#include "ui/dialogs.h"
#include "ui/resource_ids.h"

namespace ui {

namespace {

// This ProductFlags2 bit puts small pictures on the buttons and a leading space in their captions.
bool ButtonImages() { return (setup::Context().ProductFlags2 >> setup::flag2::ButtonImages) & 1; }

HINSTANCE Resources() {
  void* instance = setup::Context().instance;
  // Resources come from the context's instance when one is set, otherwise from the executable's
  // own module.
  return instance ? static_cast<HINSTANCE>(instance) : GetModuleHandleW(nullptr);
}

HBITMAP LoadPicture(int id) {
  return static_cast<HBITMAP>(LoadImageW(Resources(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

vk::Streng WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return {};
  // The buffer has one extra character for the terminating null that GetWindowTextW writes; the
  // copy takes only the count it reports.
  std::wstring text(size_t(length) + 1, L'\0');
  const int got = GetWindowTextW(window, text.data(), length + 1);
  return vk::FromW(text.c_str(), size_t(got > 0 ? got : 0));
}

// Copies the picture into the rectangle, scaled to fill it.
void StretchPicture(HDC dc, HBITMAP picture, const RECT& into) {
  BITMAP info{};
  // With no picture, or one whose size cannot be read, the rectangle stays as the caller filled
  // it.
  if (!picture || !GetObjectW(picture, sizeof info, &info)) return;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(source, picture);
  SetStretchBltMode(dc, HALFTONE);
  SetBrushOrgEx(dc, 0, 0, nullptr);
  StretchBlt(dc, into.left, into.top, into.right - into.left, into.bottom - into.top, source, 0, 0, info.bmWidth,
             info.bmHeight, SRCCOPY);
  SelectObject(source, previous);
  DeleteDC(source);
}

// The pixels that a caption needs in the button's font.
int CaptionWidth(HWND button, const vk::Streng& caption) {
  HDC dc = GetDC(button);
  if (!dc) return 0;
  HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, vk::W(caption), int(caption.size()), &size);
  SelectObject(dc, previous);
  ReleaseDC(button, dc);
  return size.cx;
}

}  // namespace

int32_t PageStyle(setup::PageKind kind) {
  const auto& options = setup::Context().settings.WizardOptions;
  // Each kind's style sits at a fixed index of WizardOptions; a kind not listed gets 2.
  switch (kind) {
    case setup::PageKind::Greeting: return int32_t(options[2]);
    case setup::PageKind::Language: return int32_t(options[3]);
    case setup::PageKind::License: return int32_t(options[4]);
    case setup::PageKind::Readme: return int32_t(options[5]);
    case setup::PageKind::InstallFolder: return int32_t(options[6]);
    case setup::PageKind::StartMenuFolder: return int32_t(options[7]);
    case setup::PageKind::Progress: return int32_t(options[8]);
    case setup::PageKind::Summary: return int32_t(options[9]);
  }
  return 2;
}

void PrepareCommonControls() {
  static bool done = false;
  if (done) return;
  // The flag is set before loading, so a failed load is not tried again.
  done = true;
  // The version the manifest names, kept for the rest of the run.
  vk::Library controls = vk::LoadCommonControls();
  if (auto* init = controls.GetProc<decltype(InitCommonControlsEx)>("InitCommonControlsEx")) {
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_STANDARD_CLASSES | ICC_LINK_CLASS | ICC_PROGRESS_CLASS};
    init(&classes);
  }
  controls.release();
}

WizardPage::WizardPage(std::string templateName, setup::PageLook look, PageTexts texts)
    : texts_(texts), template_(std::move(templateName)), look_(look) {}

INT_PTR WizardPage::Run() {
  if (!setup::WindowsAllowed()) return 0;
  PrepareCommonControls();
  modeless_ = false;
  // The page object travels as the creation parameter and reaches Procedure at WM_INITDIALOG.
  return RunDialog(template_, BackgroundWindow(), &Procedure, reinterpret_cast<LPARAM>(this));
}

HWND WizardPage::Open() {
  if (!setup::WindowsAllowed()) return nullptr;
  PrepareCommonControls();
  modeless_ = true;
  HWND window = CreateModelessDialog(template_, BackgroundWindow(), &Procedure, reinterpret_cast<LPARAM>(this));
  if (window) ShowWindow(window, SW_SHOW);
  return window;
}

void WizardPage::Close() {
  if (window_) DestroyWindow(window_);
}

void WizardPage::ToFront() {
  if (!window_) return;
  SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(window_);
}

void WizardPage::End(INT_PTR value) {
  // A modeless page has no result to return, so the value is dropped.
  if (modeless_) DestroyWindow(window_);
  else EndDialog(window_, value);
}

RECT WizardPage::ItemRect(int id) const {
  RECT r{};
  HWND item = Item(id);
  if (!item || !GetWindowRect(item, &r)) return r;
  // The window rectangle is in screen coordinates; mapping its two corner points makes it relative
  // to the page's client area.
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

RECT WizardPage::DialogUnits(int x, int y, int width, int height) const {
  RECT r{x, y, x + width, y + height};
  // x and width scale by the font's average character width over 4, and y and height by its height
  // over 8; with a character width of 6, 78 units become 117 pixels.
  MapDialogRect(window_, &r);
  return r;
}

INT_PTR CALLBACK WizardPage::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WizardPage* page = nullptr;
  // Messages that arrive before WM_INITDIALOG find no object yet and go to default handling
  // through the FALSE return below.
  if (message == WM_INITDIALOG) {
    page = reinterpret_cast<WizardPage*>(lParam);
    SetWindowLongPtrW(window, DWLP_USER, LONG_PTR(page));
    page->window_ = window;
  } else {
    page = reinterpret_cast<WizardPage*>(GetWindowLongPtrW(window, DWLP_USER));
  }
  if (!page) return FALSE;
  const INT_PTR result = page->Dispatch(message, wParam, lParam);
  // WM_NCDESTROY is the window's last message: only after the page has seen it is the object
  // unbound and its GDI objects freed. window_ is cleared so that Close and ToFront do nothing
  // afterwards.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, DWLP_USER, 0);
    for (HGDIOBJ object : page->owned_) DeleteObject(object);
    page->owned_.clear();
    page->picture_ = nullptr;
    page->window_ = nullptr;
  }
  return result;
}

INT_PTR WizardPage::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = 0;
  switch (message) {
    case WM_INITDIALOG:
      // The shared set-up runs first, so OnInit finds the texts, fonts and button layout in place
      // and can change them.
      CommonSetup();
      OnInit();
      // A page that put the focus somewhere keeps it there.
      return GetFocus() && IsChild(window_, GetFocus()) ? FALSE : TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      // A page's own handling comes first; otherwise Forward ends the page with IDC_FORWARD, and
      // back-out or Escape (IDCANCEL) ends it with IDC_BACKOUT.
      if (OnCommand(id, code)) return TRUE;
      if (code == BN_CLICKED && id == IDC_FORWARD) End(IDC_FORWARD);
      else if (code == BN_CLICKED && (id == IDC_BACKOUT || id == IDCANCEL)) End(IDC_BACKOUT);
      else return FALSE;
      return TRUE;
    }
    case WM_NOTIFY:
      // For notifications the result goes through DWLP_MSGRESULT; the procedure's TRUE only says
      // the message was handled.
      if (!OnNotify(*reinterpret_cast<const NMHDR*>(lParam), result)) return FALSE;
      SetWindowLongPtrW(window_, DWLP_MSGRESULT, LONG_PTR(result));
      return TRUE;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // Only the picture panel and the header band are owner-drawn here; any other owner-drawn
      // control is left unhandled.
      if (item.CtlID == IDC_PICTURE) DrawPicture(item);
      else if (item.CtlID == IDC_HEADER_BAND) DrawHeaderBand(item);
      else return FALSE;
      return TRUE;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      // Colour messages are answered with the brush itself, not through DWLP_MSGRESULT; a null
      // brush from ControlColour asks for the default colours.
      if (OnMessage(message, wParam, lParam, result)) return result;
      return INT_PTR(ControlColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
    case WM_CLOSE:
      // Unless the page takes it, closing the window counts as the back-out choice.
      if (!OnMessage(message, wParam, lParam, result)) End(IDC_BACKOUT);
      return TRUE;
    default:
      if (OnMessage(message, wParam, lParam, result)) {
        SetWindowLongPtrW(window_, DWLP_MSGRESULT, LONG_PTR(result));
        return TRUE;
      }
      return FALSE;
  }
}

void WizardPage::CommonSetup() {
  CentreOverBackground(window_);
  // The look's picture, loaded once for every paint of the page.
  if (look_ == setup::PageLook::SidePicture || look_ == setup::PageLook::FullPicture) picture_ = LoadPicture(IDB_SIDE_PICTURE);
  if (look_ == setup::PageLook::HeaderBand) picture_ = LoadPicture(IDB_HEADER_BAND);
  if (picture_) owned_.push_back(picture_);
  // A page may set its own header title before WM_INITDIALOG; only an empty one is filled with the
  // product name.
  if (headerTitle_.empty()) headerTitle_ = setup::Context().settings.ProductName;
  if (look_ == setup::PageLook::HeaderBand) {
    // The band's painter draws both header texts on its picture; the statics keep them.
    LOGFONTW font{};
    HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageW(window_, WM_GETFONT, 0, 0));
    if (dialogFont && GetObjectW(dialogFont, sizeof font, &font)) {
      font.lfWeight = FW_BOLD;
      titleFont_ = CreateFontIndirectW(&font);
      if (titleFont_) owned_.push_back(titleFont_);
    }
    // The statics are hidden so only the band's painting shows these texts; DrawHeaderBand still
    // reads their text and rectangles.
    ShowWindow(Item(IDC_HEADER_TITLE), SW_HIDE);
    ShowWindow(Item(IDC_HEADER_SUBTITLE), SW_HIDE);
  }
  if (ButtonImages()) SetButtonImages();
  SetTexts();
}

void WizardPage::SetButtonImages() {
  static const struct {
    int button, picture;
  } kImages[] = {{IDC_FORWARD, IDB_BUTTON_ACCEPT}, {IDC_BACKOUT, IDB_BUTTON_CANCEL}, {IDC_BROWSE, IDB_BUTTON_FOLDER}};
  // Buttons and pictures are matched by id; a page without the button, or a missing bitmap, just
  // gets no image there.
  for (const auto& image : kImages) {
    HWND button = Item(image.button);
    if (!button) continue;
    HBITMAP picture = LoadPicture(image.picture);
    if (!picture) continue;
    owned_.push_back(picture);
    SendMessageW(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
  }
}

void WizardPage::SetTexts() {
  // With images the captions stand off them by a space.
  const vk::Streng lead = ButtonImages() ? vk::Streng(u" ") : vk::Streng();
  auto set = [&](int id, int textId, bool button) {
    if (textId && Item(id)) SetWindowTextW(Item(id), vk::W((button ? lead : vk::Streng()) + setup::text(textId)));
  };
  set(IDC_PROMPT, texts_.prompt, false);
  set(IDC_FORWARD, texts_.forward, true);
  set(IDC_BACKOUT, texts_.backout, true);
  set(IDC_BROWSE, texts_.browse, true);

  // A page without a title text id uses ownTitle_, which may be empty.
  const vk::Streng title = texts_.title ? setup::text(texts_.title) : ownTitle_;
  if (look_ == setup::PageLook::HeaderBand) {
    vk::Streng caption = setup::text(uninstaller_ ? setup::txt::UninstallerTitle : setup::txt::InstallerTitle);
    // When the installer or uninstaller title text is empty, the caption falls back to the header
    // title.
    if (caption.empty()) caption = headerTitle_;
    SetWindowTextW(window_, vk::W(caption));
    SetWindowTextW(Item(IDC_HEADER_TITLE), vk::W(headerTitle_));
    SetWindowTextW(Item(IDC_HEADER_SUBTITLE), vk::W(title));
    // The band paints the header texts itself, so it is repainted to show the new ones.
    InvalidateRect(Item(IDC_HEADER_BAND), nullptr, TRUE);
  } else {
    SetWindowTextW(window_, vk::W(title));
  }
  // Laid out after the captions are set, because each button's width comes from its current text.
  LayOutButtons();
}

void WizardPage::LayOutButtons() {
  const bool images = ButtonImages();
  const RECT margin = DialogUnits(0, 0, 8, 0);
  // Two margins of 8 units, one on each side, plus the small icon's width when the buttons carry
  // images.
  const int padding = (margin.right - margin.left) * 2 + (images ? GetSystemMetrics(SM_CXSMICON) : 0);
  // The standard width, or wider for a long caption; a relabelled page may shrink back.
  const int standard = DialogUnits(0, 0, 78, 13).right;
  auto wanted = [&](HWND button) { return std::max(standard, CaptionWidth(button, WindowText(button)) + padding); };

  // The row at the bottom: its order and gaps kept, against the right edge (or in the middle
  // where the template centres a lone Cancel).
  std::vector<std::pair<RECT, HWND>> row;
  for (int id : {IDC_FORWARD, IDC_BACKOUT})
    if (HWND button = Item(id); button && IsWindowVisible(button)) row.push_back({ItemRect(id), button});
  if (!row.empty()) {
    // Sorted left to right so the loop can walk from the rightmost button and keep each gap.
    std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.first.left < b.first.left; });
    RECT client{};
    GetClientRect(window_, &client);
    // Compares twice the button's midpoint with the client width: a lone button at 160 to 240 in a
    // 400-pixel client gives 400 - 400 = 0, within 2, so it counts as centred.
    const bool centred = row.size() == 1 && std::abs((row[0].first.left + row[0].first.right) - client.right) <= 2;
    // The row keeps the right edge the template gave it, and the buttons grow or shrink to its
    // left.
    int right = row.back().first.right;
    for (size_t i = row.size(); i-- > 0;) {
      const int width = wanted(row[i].second);
      int left = right - width;
      if (centred) left = (client.right - width) / 2;
      const RECT& was = row[i].first;
      MoveWindow(row[i].second, left, was.top, width, was.bottom - was.top, TRUE);
      // The next button keeps the template's gap: with Forward at 200 to 275 and Cancel at 283 to
      // 358, a 90-pixel Cancel starts at 268, so Forward ends at 268 - 8 = 260.
      if (i > 0) right = left - (was.left - row[i - 1].first.right);
    }
  }
  // Browse keeps its right edge beside the folder field.
  if (HWND browse = Item(IDC_BROWSE)) {
    const RECT was = ItemRect(IDC_BROWSE);
    // Browse can only grow past its template width, never shrink, and its right edge stays fixed.
    const int width = std::max(int(was.right - was.left), CaptionWidth(browse, WindowText(browse)) + padding);
    MoveWindow(browse, was.right - width, was.top, width, was.bottom - was.top, TRUE);
  }
}

void WizardPage::DrawPicture(const DRAWITEMSTRUCT& item) {
  // Filled first, so a missing picture leaves the face colour.
  FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_3DFACE));
  StretchPicture(item.hDC, picture_, item.rcItem);
}

void WizardPage::DrawHeaderBand(const DRAWITEMSTRUCT& item) {
  FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_WINDOW));
  StretchPicture(item.hDC, picture_, item.rcItem);

  // The header texts in the places their statics hold, in the product's label colour.
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, COLORREF(setup::Context().settings.LabelColor));
  HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageW(window_, WM_GETFONT, 0, 0));
  const struct {
    int id;
    HFONT font;
  } kTexts[] = {{IDC_HEADER_TITLE, titleFont_ ? titleFont_ : dialogFont}, {IDC_HEADER_SUBTITLE, dialogFont}};
  for (const auto& t : kTexts) {
    RECT place = ItemRect(t.id);
    // ItemRect gives the page's client coordinates, but drawing uses the band control's own, so
    // the place is mapped once more.
    MapWindowPoints(window_, item.hwndItem, reinterpret_cast<POINT*>(&place), 2);
    const vk::Streng text = WindowText(Item(t.id));
    HGDIOBJ previous = SelectObject(item.hDC, t.font);
    DrawTextW(item.hDC, vk::W(text), int(text.size()), &place, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(item.hDC, previous);
  }
}

HBRUSH WizardPage::ControlColour(HDC dc, HWND control) {
  const int id = GetDlgCtrlID(control);
  // Licence and readme texts read black on white.
  if (id == IDC_TEXT_VIEW) {
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  }
  // Only the full-picture look recolours other controls; a null brush asks for the default
  // colours.
  if (look_ != setup::PageLook::FullPicture) return nullptr;
  // On the white area: the texts, the link and the check boxes stand on white.
  switch (id) {
    case IDC_PROMPT:
    case IDC_CURRENT_ITEM:
    case IDC_SPACE_REQUIRED:
    case IDC_SPACE_AVAILABLE:
    case IDC_LINK:
    case IDC_PASSWORD_LABEL:
    case IDC_RUN_PROGRAM:
    case IDC_OPEN_DOCUMENT:
    case IDC_OPEN_FURTHER:
    case IDC_SHOW_LOG:
      SetTextColor(dc, RGB(0, 0, 0));
      SetBkMode(dc, TRANSPARENT);
      SetBkColor(dc, RGB(255, 255, 255));
      return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    default:
      return nullptr;
  }
}

}  // namespace ui
