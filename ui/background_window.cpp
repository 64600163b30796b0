#include "ui/background_window.h"

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "lib/win32/system_library.h"
#include "core/bitmap_file.h"
#include "core/text_ids.h"
#include "engine/texts.h"
#include "ui/dialogs.h"

namespace ui {

namespace {

using AlphaBlendFunction = decltype(::AlphaBlend);

// msimg32 is looked for once, on first use; a system without it draws bands and copies.
struct Msimg32 {
  vk::Library library = vk::LoadSystemLibrary(L"msimg32.dll");
  // A null entry means the call is missing. DrawGradient then fills in bands, and the constructor
  // never chooses the blended kind.
  GradientFillFunction* gradientFill = library.GetProc<GradientFillFunction>("GradientFill");
  AlphaBlendFunction* alphaBlend = library.GetProc<AlphaBlendFunction>("AlphaBlend");
};

const Msimg32& Imaging() {
  // A function-local static is built on the first call only, so the library is loaded once per
  // run.
  static const Msimg32 loaded;
  return loaded;
}

// setup::Colour keeps red in its low byte, as COLORREF does. Only the top byte is cleared.
COLORREF Ref(setup::Colour c) { return COLORREF(c & 0xFFFFFF); }

TRIVERTEX Vertex(LONG x, LONG y, setup::Colour c) {
  // TRIVERTEX channels are 16-bit, so each 8-bit channel goes in the high byte: red 0xFF becomes
  // 0xFF00. Alpha is left at 0.
  return {x, y, COLOR16((c & 0xFF) << 8), COLOR16(((c >> 8) & 0xFF) << 8), COLOR16(((c >> 16) & 0xFF) << 8), 0};
}

void FillSolid(HDC dc, const RECT& area, setup::Colour colour) {
  // ExtTextOutW with ETO_OPAQUE and no text fills the rectangle with the background colour, so no
  // brush has to be made. The old colour is put back so that later text drawing is not affected.
  const COLORREF old = SetBkColor(dc, Ref(colour));
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
  SetBkColor(dc, old);
}

// Owns a memory DC compatible with another DC, with one object selected into it. If
// CreateCompatibleDC fails, nothing is selected and get() returns null, which callers check. The
// destructor selects the previous object back before deleting the DC, so the bitmap is no longer
// held by the DC when its owner frees it.
class MemoryDc {
public:
  MemoryDc(HDC like, HGDIOBJ object) : dc_(CreateCompatibleDC(like)), old_(dc_ ? SelectObject(dc_, object) : nullptr) {}
  ~MemoryDc() {
    if (!dc_) return;
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  HDC get() const { return dc_; }

private:
  HDC dc_;
  HGDIOBJ old_;
};

// Returning 0 stops the enumeration at the first match; a single call is enough to set the flag.
int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// A font of the first installed face in a comma-separated list, or the system's message font's.
bool FaceInstalled(HDC dc, const std::u16string& face) {
  // With a face name set, the enumeration lists only that family, and DEFAULT_CHARSET asks for it
  // in any character set. So any callback at all means the face is installed.
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(wanted.lfFaceName, vk::W(face), LF_FACESIZE);
  bool found = false;
  EnumFontFamiliesExW(dc, &wanted, &FaceFound, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

// Walks the comma-separated list in order. Because the loop runs while start <= size, a trailing
// empty entry is also visited and skipped. For "Verdana, Arial" it tries "Verdana" and then
// "Arial". When none is installed it uses the message font's face, and Tahoma if that face can't
// be read.
std::u16string ChooseFace(HDC dc, const vk::String& faces) {
  size_t start = 0;
  while (start <= faces.size()) {
    size_t end = faces.find(',', start);
    if (end == vk::String::npos) end = faces.size();
    // Each entry is converted and trimmed, so spaces around the commas don't matter.
    const std::u16string face = vk::Trim(vk::AnsiToStreng(faces.substr(start, end - start)));
    // A name too long for LOGFONTW's face field with its terminator is skipped rather than cut
    // short.
    if (!face.empty() && face.size() < LF_FACESIZE && FaceInstalled(dc, face)) return face;
    start = end + 1;
  }
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    return vk::FromW(metrics.lfMessageFont.lfFaceName);
  return u"Tahoma";
}

// Owns a heavy (weight 900) antialiased font sized in points for the DC's vertical resolution. It
// keeps the pixel height so that the shadow offset can be scaled by it.
class Font {
public:
  Font(HDC dc, const std::u16string& face, int points) {
    LOGFONTW font{};
    // At 96 dpi, 24 points gives 96*24/72 = 32 pixels; integer division truncates, so 10 points
    // gives 13. The negative lfHeight asks for that character height rather than the cell height.
    pixels_ = GetDeviceCaps(dc, LOGPIXELSY) * points / 72;
    font.lfHeight = -pixels_;
    font.lfWeight = 900;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_TT_PRECIS;
    font.lfQuality = ANTIALIASED_QUALITY;
    lstrcpynW(font.lfFaceName, vk::W(face), LF_FACESIZE);
    font_ = CreateFontIndirectW(&font);
  }
  ~Font() {
    if (font_) DeleteObject(font_);
  }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  HFONT get() const { return font_; }
  int pixels() const { return pixels_; }

private:
  HFONT font_ = nullptr;
  int pixels_ = 0;
};

// One line, with '&' not treated as a prefix, aligned to the top of its box.
constexpr UINT kTextFormat = DT_SINGLELINE | DT_NOPREFIX | DT_TOP;

}  // namespace

// Tries the system gradient with the two corners of the area first. If the call is missing or
// fails, it splits the height into solid bands from GradientBands. It returns false only when that
// band list is empty.
bool DrawGradient(HDC dc, const RECT& area, setup::Colour top, setup::Colour bottom, GradientFillFunction* gradientFill) {
  if (gradientFill) {
    TRIVERTEX corners[2] = {Vertex(area.left, area.top, top), Vertex(area.right, area.bottom, bottom)};
    // Indexes into corners: vertex 0 is the upper-left corner and vertex 1 the lower-right.
    GRADIENT_RECT rect{0, 1};
    if (gradientFill(dc, corners, 2, &rect, 1, GRADIENT_FILL_RECT_V)) return true;
  }
  const std::vector<setup::Band> bands = setup::GradientBands(int(area.bottom - area.top), top, bottom);
  if (bands.empty()) return false;
  for (const setup::Band& band : bands) {
    // Band tops are relative to the area, so each strip is shifted down by area.top.
    const RECT strip{area.left, LONG(area.top + band.top), area.right, LONG(area.top + band.top + band.height)};
    FillSolid(dc, strip, band.colour);
  }
  return true;
}

// The decoded picture as GDI bitmaps: premultiplied for blending, or with a mask whose set bits
// are the see-through pixels (those are black in the image, so that it can be ORed in).
struct BackgroundPainter::Picture {
  // The kind decides how DrawPicture puts the bitmap on screen. The destructor frees whichever
  // bitmaps were made.
  enum class Kind { Copy, Blend, Masked } kind = Kind::Copy;
  int width = 0, height = 0;
  HBITMAP image = nullptr, mask = nullptr;

  ~Picture() {
    if (image) DeleteObject(image);
    if (mask) DeleteObject(mask);
  }
};

BackgroundPainter::BackgroundPainter(setup::BackgroundLook look) : look_(std::move(look)) {
  // With no picture bytes or a non-positive bitmap size, picture_ stays null and DrawPicture draws
  // nothing.
  if (look_.picture.empty() || look_.bitmapSize <= 0) return;
  std::optional<setup::DecodedPicture> decoded =
      setup::DecodeBitmapFile(look_.picture.data(), look_.picture.size(), look_.bitmapTPI);
  // The raw bytes are dropped whether or not decoding worked; only the decoded bitmap is kept for
  // the rest of the run.
  look_.picture.clear();
  look_.picture.shrink_to_fit();
  if (!decoded) return;

  auto picture = std::make_unique<Picture>();
  picture->width = decoded->width;
  picture->height = decoded->height;
  BITMAPINFO info{};
  // The negative height makes a top-down DIB, so row 0 is the top row and index y*width+x matches
  // the decoded pixel order.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), decoded->width, -decoded->height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  picture->image = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // On failure the local unique_ptr frees what was made, and picture_ stays null. The same holds
  // after a failed mask at the later return.
  if (!picture->image || !bits) return;
  uint32_t* out = static_cast<uint32_t*>(bits);
  const size_t count = decoded->pixels.size();
  // Blending is chosen only when AlphaBlend exists; otherwise a picture with alpha falls through
  // to the mask or the plain copy.
  if (decoded->hasAlpha() && Imaging().alphaBlend) {
    picture->kind = Picture::Kind::Blend;
    for (size_t i = 0; i < count; ++i) {
      const uint32_t p = decoded->pixels[i], a = p >> 24;
      // AlphaBlend with AC_SRC_ALPHA expects premultiplied colours, and +127 rounds to the nearest
      // value. For channel 200 and alpha 128: (25600+127)/255 = 100.
      auto premultiplied = [&](int shift) { return ((p >> shift & 0xFF) * a + 127) / 255 << shift; };
      out[i] = a << 24 | premultiplied(16) | premultiplied(8) | premultiplied(0);
    }
  } else if (!decoded->transparent.empty()) {
    picture->kind = Picture::Kind::Masked;
    // Rows of a monochrome bitmap are whole 16-bit words.
    const size_t stride = (size_t(decoded->width) + 15) / 16 * 2;
    std::vector<uint8_t> maskBits(stride * decoded->height, 0);
    for (int y = 0; y < decoded->height; ++y)
      for (int x = 0; x < decoded->width; ++x) {
        const size_t i = size_t(y) * decoded->width + x;
        if (decoded->transparent[i]) {
          // The leftmost pixel is the high bit: x = 10 sets bit 0x20 of byte 1. The image pixel is
          // blacked out so that ORing it leaves the background there.
          maskBits[stride * y + x / 8] |= uint8_t(0x80 >> (x % 8));
          out[i] = 0;
        } else {
          // Opaque pixels keep their colour with the alpha byte cleared, and their mask bit stays
          // 0.
          out[i] = decoded->pixels[i] & 0xFFFFFF;
        }
      }
    picture->mask = CreateBitmap(decoded->width, decoded->height, 1, 1, maskBits.data());
    if (!picture->mask) return;
  } else {
    // The Copy kind drops the alpha byte and draws the picture as it is.
    for (size_t i = 0; i < count; ++i) out[i] = decoded->pixels[i] & 0xFFFFFF;
  }
  picture_ = std::move(picture);
}

BackgroundPainter::~BackgroundPainter() = default;

void BackgroundPainter::Erase(HDC dc, const RECT& client) {
  // Once the gradient can't be drawn, monoColor is set so that every later erase goes straight to
  // the solid fill. The picture is always drawn over whichever fill was used.
  if (!look_.monoColor && !DrawGradient(dc, client, look_.topColor, look_.bottomColor, Imaging().gradientFill))
    look_.monoColor = true;  // for the rest of the run
  if (look_.monoColor) FillSolid(dc, client, look_.topColor);
  DrawPicture(dc, client);
}

void BackgroundPainter::DrawPicture(HDC dc, const RECT& client) {
  if (!picture_) return;
  const Picture& p = *picture_;
  // PictureBoxes gives the destination boxes relative to the client area from the sizes,
  // bitmapSize and stretchMode. Each box receives the whole picture stretched.
  const std::vector<setup::Box> boxes = setup::PictureBoxes(int(client.right - client.left), int(client.bottom - client.top),
                                                            p.width, p.height, look_.bitmapSize, look_.stretchMode);
  MemoryDc image(dc, p.image);
  // Without a memory DC for the image nothing can be copied, so nothing is drawn.
  if (!image.get()) return;
  std::optional<MemoryDc> mask;
  if (p.kind == Picture::Kind::Masked) mask.emplace(dc, p.mask);
  // COLORONCOLOR picks whole pixels instead of averaging them, which keeps the mask's see-through
  // and opaque parts from mixing. HALFTONE smooths the other kinds.
  SetStretchBltMode(dc, p.kind == Picture::Kind::Masked ? COLORONCOLOR : HALFTONE);
  // After choosing HALFTONE, the brush origin has to be reset, as the GDI documentation requires.
  SetBrushOrgEx(dc, 0, 0, nullptr);
  for (const setup::Box& b : boxes) {
    const int x = int(client.left) + b.left, y = int(client.top) + b.top, w = b.right - b.left, h = b.bottom - b.top;
    switch (p.kind) {
      case Picture::Kind::Blend: {
        // A constant alpha of 255 leaves each pixel's own premultiplied alpha in charge.
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        Imaging().alphaBlend(dc, x, y, w, h, image.get(), 0, 0, p.width, p.height, blend);
        break;
      }
      case Picture::Kind::Masked: {
        // Where the mask is white the background stays; the image fills the black part.
        const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255)), oldText = SetTextColor(dc, RGB(0, 0, 0));
        StretchBlt(dc, x, y, w, h, mask->get(), 0, 0, p.width, p.height, SRCAND);
        StretchBlt(dc, x, y, w, h, image.get(), 0, 0, p.width, p.height, SRCPAINT);
        SetBkColor(dc, oldBack);
        SetTextColor(dc, oldText);
        break;
      }
      case Picture::Kind::Copy:
        StretchBlt(dc, x, y, w, h, image.get(), 0, 0, p.width, p.height, SRCCOPY);
        break;
    }
  }
}

vk::Streng BackgroundPainter::Title() const {
  // Falls back from the title set through SetTitle, to the look's title, to the language's title
  // text. Whitespace-only counts as blank, but a title that is used is returned untrimmed.
  vk::Streng title = title_;
  if (vk::Trim(title).empty()) title = look_.title;
  if (vk::Trim(title).empty()) title = setup::text(setup::txt::LanguageTitle);
  return title;
}

void BackgroundPainter::Paint(HDC dc, const RECT& client) {
  DrawLine(dc, client, Title(), look_.titleFont, setup::kTitlePoints * look_.titleSize, look_.titleColor,
           look_.titlePosition, look_.titleShadow);
  DrawLine(dc, client, look_.copyrightText, look_.copyrightFont, setup::kCopyrightPoints * look_.copyrightSize,
           look_.copyrightColor, look_.copyrightPosition, 0);
}

void BackgroundPainter::DrawLine(HDC dc, const RECT& client, const vk::Streng& text, const vk::String& faces,
                                 double points, setup::Colour colour, int position, int shadow) {
  // Rejects blank text, positions outside 1 to 6, and sizes below 1 or above 1000 points. !(points
  // >= 1) also rejects NaN.
  if (vk::Trim(text).empty() || position < 1 || position > 6 || !(points >= 1) || points > 1000) return;
  const int width = int(client.right - client.left), height = int(client.bottom - client.top);
  const std::u16string face = ChooseFace(dc, faces);
  const int length = int(text.size());
  // Makes a font at the given size and measures the text with DT_CALCRECT, which draws nothing.
  // The shadow offset is shadow * pixel height / 1300: shadow 100 on a 26-pixel font gives 2
  // pixels.
  auto measure = [&](int size) {
    Font font(dc, face, size);
    const HGDIOBJ old = SelectObject(dc, font.get());
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, vk::W(text), length, &r, kTextFormat | DT_CALCRECT);
    SelectObject(dc, old);
    return setup::MeasuredText{int(r.right - r.left), int(r.bottom - r.top), shadow * font.pixels() / 1300};
  };
  // measure is handed over so that candidate sizes are measured with the chosen face on this DC.
  const int size = setup::FittingPoints(int(points), width, measure);
  // Measured again at the chosen size to get the height and shadow offset that placement needs.
  const setup::MeasuredText measured = measure(size);
  const std::optional<setup::TextPlace> place = setup::PlaceText(position, width, height, measured.height, measured.shadowOffset);
  if (!place) return;

  Font font(dc, face, size);
  const HGDIOBJ oldFont = SelectObject(dc, font.get());
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  // A negative align means left, 0 centre, and positive right.
  const UINT align = place->align < 0 ? DT_LEFT : place->align == 0 ? DT_CENTER : DT_RIGHT;
  RECT box{LONG(client.left + place->box.left), LONG(client.top + place->box.top), LONG(client.left + place->box.right),
           LONG(client.top + place->box.bottom)};
  const int offset = measured.shadowOffset;
  // The shadow is drawn first in black, moved down and right by the offset, and the text goes over
  // it. The transparent mode stops either from filling its box.
  if (offset > 0) {
    RECT shadowBox{box.left + offset, box.top + offset, box.right + offset, box.bottom + offset};
    SetTextColor(dc, RGB(0, 0, 0));
    DrawTextW(dc, vk::W(text), length, &shadowBox, kTextFormat | align);
  }
  SetTextColor(dc, Ref(colour));
  DrawTextW(dc, vk::W(text), length, &box, kTextFormat | align);
  // The DC belongs to the paint or erase call, so its mode and font are put back.
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

namespace {

// Shared by the window procedure and the module functions. It is null before creation and after
// destruction, and every user checks it.
std::unique_ptr<BackgroundPainter> painter;

// Shared by the wide and narrow procedures. handled tells the caller whether to pass the message
// on to the default procedure.
LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  handled = true;
  switch (message) {
    // wParam is the DC to erase. Returning 1 tells the system the background is done; the class
    // has no background brush, so nothing else would fill it.
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(window, &client);
      if (painter) painter->Erase(reinterpret_cast<HDC>(wParam), client);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint and EndPaint validate the update region even without a painter; otherwise
      // WM_PAINT would keep arriving.
      if (HDC dc = BeginPaint(window, &ps)) {
        RECT client;
        GetClientRect(window, &client);
        if (painter) painter->Paint(dc, client);
        EndPaint(window, &ps);
      }
      return 0;
    }
    // Not passing WM_CLOSE on keeps the default procedure from destroying the window on Alt+F4 or
    // the system menu's Close.
    case WM_CLOSE:
      // The pages end the run, not the window behind them.
      return 0;
  }
  handled = false;
  return 0;
}

// The two procedures differ only in the default procedure, which must match the character set the
// class was registered with.
LRESULT CALLBACK WideProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  bool handled;
  const LRESULT result = Handle(window, message, wParam, lParam, handled);
  return handled ? result : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK NarrowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  bool handled;
  const LRESULT result = Handle(window, message, wParam, lParam, handled);
  return handled ? result : DefWindowProcA(window, message, wParam, lParam);
}

constexpr wchar_t kClassName[] = L"BrimsteadBackground";
// A popup with no caption bar; the system menu and minimize box give the taskbar button its menu
// and minimizing.
constexpr DWORD kStyle = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;

// The program file's own icon for the taskbar button.
struct Icons {
  HICON large = nullptr, small = nullptr;
};
// Takes icon 0 of the running program's file. If the path fills the buffer it may be cut short, so
// no icon is extracted, and the null handles leave the class without an icon.
Icons ProgramIcons() {
  Icons icons;
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length > 0 && length < MAX_PATH) ExtractIconExW(path, 0, &icons.large, &icons.small, 1);
  return icons;
}

// Registers the class the first time only. Since the flag records only success, a failed
// registration is tried again on the next call; it returns null so that the caller can try the
// narrow calls. CS_HREDRAW and CS_VREDRAW repaint the whole window on resize, because the gradient
// and text placement depend on the full client size.
HWND CreateWide(HINSTANCE instance, HWND parent, const RECT& area, const vk::Streng& caption, const Icons& icons) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.style = CS_HREDRAW | CS_VREDRAW;
    cls.lpfnWndProc = &WideProcedure;
    cls.hInstance = instance;
    cls.hIcon = icons.large;
    cls.hIconSm = icons.small;
    cls.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    cls.lpszClassName = kClassName;
    registered = RegisterClassExW(&cls) != 0;
    if (!registered) return nullptr;
  }
  return CreateWindowExW(WS_EX_APPWINDOW, kClassName, vk::W(caption), kStyle, area.left, area.top,
                         area.right - area.left, area.bottom - area.top, parent, nullptr, instance, nullptr);
}

// The narrow-character twin of CreateWide, with the same class name in narrow form and the caption
// converted.
HWND CreateNarrow(HINSTANCE instance, HWND parent, const RECT& area, const vk::Streng& caption, const Icons& icons) {
  static bool registered = false;
  const char* name = "BrimsteadBackground";
  if (!registered) {
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    cls.style = CS_HREDRAW | CS_VREDRAW;
    cls.lpfnWndProc = &NarrowProcedure;
    cls.hInstance = instance;
    cls.hIcon = icons.large;
    cls.hIconSm = icons.small;
    cls.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    cls.lpszClassName = name;
    registered = RegisterClassExA(&cls) != 0;
    if (!registered) return nullptr;
  }
  return CreateWindowExA(WS_EX_APPWINDOW, name, vk::StrengToAnsi(caption).c_str(), kStyle, area.left, area.top,
                         area.right - area.left, area.bottom - area.top, parent, nullptr, instance, nullptr);
}

}  // namespace

HWND CreateBackgroundWindow(HINSTANCE instance, HWND parent, bool minimized, setup::BackgroundLook look) {
  // While a background window is alive it is returned as it is, and the new look is not used.
  if (BackgroundWindow()) return BackgroundWindow();
  RECT area{};
  const bool maximized = look.maximized || !SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  // Maximized, or without a work area, the window starts as a 1-by-1 rectangle and is shown
  // maximized; otherwise it covers the work area.
  if (maximized) area = {0, 0, 1, 1};
  // A taskbar button without a caption would say nothing: the title stands in.
  vk::Streng caption = look.taskbarText;
  // The painter exists before the window, so the erase and paint that creation and showing cause
  // can draw.
  painter = std::make_unique<BackgroundPainter>(std::move(look));
  if (vk::Trim(caption).empty()) caption = painter->Title();

  const Icons icons = ProgramIcons();
  HWND window = CreateWide(instance, parent, area, caption, icons);
  if (!window) window = CreateNarrow(instance, parent, area, caption, icons);
  // With no window, the painter is dropped so that nothing is left over from a window that doesn't
  // exist.
  if (!window) {
    painter.reset();
    return nullptr;
  }
  // The first ShowWindow in a process may follow the launcher's startup show mode instead of its
  // argument. Hiding first uses up that call, so the next one is obeyed.
  ShowWindow(window, SW_HIDE);
  ShowWindow(window, maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  // Minimizing after showing means restoring brings back the normal or maximized size.
  if (minimized) ShowWindow(window, SW_MINIMIZE);
  SetForegroundWindow(window);
  UpdateWindow(window);
  // From here on, BackgroundWindow returns this window, so pages can centre over it and stand in
  // front of it.
  SetBackgroundWindow(window);
  return window;
}

void SetBackgroundTitle(const vk::Streng& title) {
  // Before the window is made there is no painter, so the title is not kept.
  if (!painter) return;
  painter->SetTitle(title);
  RedrawBackground();
}

void RedrawBackground() {
  // TRUE erases as well, so the old title is covered by the gradient before the new one is drawn.
  if (HWND window = BackgroundWindow()) InvalidateRect(window, nullptr, TRUE);
}

void DestroyBackgroundWindow() {
  if (HWND window = BackgroundWindow()) DestroyWindow(window);
  // Cleared even when the window was already gone. The painter is freed last, so any painting
  // during destruction still finds it.
  SetBackgroundWindow(nullptr);
  painter.reset();
}

}  // namespace ui
