// Test-only UI driver: finds a visible top-level window of any process, prints what a user would
// see in it, and presses its buttons.
//
//   uidriver wait-window [--timeout MS] [--class C] [--title T]
//   uidriver press [--timeout MS] [--class C] [--title T] --button TEXT
//   uidriver close [--timeout MS] [--class C] [--title T]
//   uidriver layout [--timeout MS] [--class C] [--title T] [--font NAME] [--points N]
//   uidriver shot [--timeout MS] [--class C] [--title T] --out FILE.png
//   uidriver set-text [--timeout MS] [--class C] [--title T] --id N --text TEXT
//   uidriver select [--timeout MS] [--class C] [--title T] --id N --index I
//   uidriver click [--timeout MS] [--class C] [--title T] --id N
//   uidriver scroll-end [--timeout MS] [--class C] [--title T] --id N
//   uidriver position [--timeout MS] [--class C] [--title T] --id N
//   uidriver list
//
// With --button, only a window that has that button matches (press always names one), so that a
// question box, a page and the progress page of the same caption are told apart. set-text replaces a control's text as typing would (an edit
// tells its page of the change); select picks a list box's entry as a click would; click
// clicks a button or check box by its id; scroll-end scrolls a text view to its last line;
// position prints a progress bar's position as a decimal number.
//
// A window matches when its class equals C (ignoring case) and its caption contains T; either may
// be left out. With --id, only a window that has a control of that id matches (also for
// wait-window, layout and shot). wait-window prints, one item a line, UTF-8, fields separated by tabs:
//   caption<TAB>text
//   class<TAB>name
//   control<TAB>class<TAB>id<TAB>text          (every child window, in Z order)
// with "\" "\r" "\n" "\t" written as \\ \r \n \t. layout prints the same, and after each
// control's text its rectangle in the dialog's units and its state:
//   control<TAB>class<TAB>id<TAB>text<TAB>x<TAB>y<TAB>width<TAB>height<TAB>state
// where state lists "visible", "enabled", "focused", "checked", "clipped" (a text static whose
// words need more lines than it has) as they hold, joined by commas; before the
// controls a line "size<TAB>width<TAB>height" gives the client area. Dialog units are those of a
// dialog in the font given (default "MS Shell Dlg 2", 10 points, the wizard's): the window's own
// cannot be read from another process. shot writes what the window shows on the screen into a PNG
// file. Exit code 0 when done, 1 when no window matched within the time (default 10000 ms) or the
// file could not be written, 2 for a bad command line.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <fstream>
#include <cwchar>
#include <string>
#include <vector>

#include "png_file.h"

namespace {

struct Options {
  std::wstring command, cls, title, button, out, text;
  int id = -1, index = -1;
  std::wstring font = L"MS Shell Dlg 2";
  WORD points = 10;
  DWORD timeout = 10000;
};

std::wstring WindowText(HWND hwnd) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return {};
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, 2000, &copied))
    return {};
  text.resize(copied < text.size() ? copied : text.size() - 1);
  return text;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t name[256] = {};
  GetClassNameW(hwnd, name, 256);
  return name;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string Escaped(const std::wstring& text) {
  std::string out;
  for (char c : Utf8(text)) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

void Print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
  return TRUE;
}

std::vector<HWND> Children(HWND hwnd) {
  std::vector<HWND> children;
  EnumChildWindows(hwnd, &CollectChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

// Button captions compare without their accelerator marks, the spaces around them (a caption
// beside an image stands off it by a space) and without regard to case.
std::wstring Plain(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text)
    if (c != L'&') out += c;
  const size_t first = out.find_first_not_of(L' '), last = out.find_last_not_of(L' ');
  return first == std::wstring::npos ? std::wstring() : out.substr(first, last - first + 1);
}

HWND FindButton(HWND window, const std::wstring& caption) {
  for (HWND child : Children(window)) {
    if (_wcsicmp(ClassOf(child).c_str(), L"Button") != 0) continue;
    if (_wcsicmp(Plain(WindowText(child)).c_str(), Plain(caption).c_str()) == 0) return child;
  }
  return nullptr;
}

bool Matches(HWND hwnd, const Options& o) {
  if (!IsWindowVisible(hwnd)) return false;
  if (!o.cls.empty() && _wcsicmp(ClassOf(hwnd).c_str(), o.cls.c_str()) != 0) return false;
  if (!o.title.empty() && WindowText(hwnd).find(o.title) == std::wstring::npos) return false;
  if (!o.button.empty() && !FindButton(hwnd, o.button)) return false;
  if (o.id >= 0 && !GetDlgItem(hwnd, o.id)) return false;
  return true;
}

struct Search {
  const Options* options;
  HWND found;
};

BOOL CALLBACK FindTopLevel(HWND hwnd, LPARAM param) {
  auto* s = reinterpret_cast<Search*>(param);
  if (!Matches(hwnd, *s->options)) return TRUE;
  s->found = hwnd;
  return FALSE;
}

HWND WaitFor(const Options& o) {
  DWORD start = GetTickCount();
  for (;;) {
    Search s{&o, nullptr};
    EnumWindows(&FindTopLevel, reinterpret_cast<LPARAM>(&s));
    if (s.found) return s.found;
    if (GetTickCount() - start >= o.timeout) return nullptr;
    Sleep(50);
  }
}

void Describe(HWND hwnd) {
  Print("caption\t" + Escaped(WindowText(hwnd)));
  Print("class\t" + Escaped(ClassOf(hwnd)));
  for (HWND child : Children(hwnd)) {
    Print("control\t" + Escaped(ClassOf(child)) + "\t" +
          std::to_string(static_cast<unsigned>(GetDlgCtrlID(child)) & 0xFFFF) + "\t" +
          Escaped(WindowText(child)));
  }
}

int Press(HWND window, const Options& o) {
  HWND child = FindButton(window, o.button);
  if (!child) {
    std::fprintf(stderr, "uidriver: no button \"%s\"\n", Utf8(o.button).c_str());
    return 1;
  }
  if (!IsWindowEnabled(child)) {
    std::fprintf(stderr, "uidriver: button \"%s\" is disabled\n", Utf8(o.button).c_str());
    return 1;
  }
  // Posted, so that the driver does not wait for what the press sets off.
  PostMessageW(GetParent(child), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(child), BN_CLICKED), reinterpret_cast<LPARAM>(child));
  return 0;
}

// The commands on one control of the window.
int OnControl(HWND window, const Options& o) {
  HWND control = GetDlgItem(window, o.id);
  DWORD_PTR ignored = 0;
  if (o.command == L"set-text") {
    if (!SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(o.text.c_str()), SMTO_ABORTIFHUNG, 5000,
                             &ignored))
      return 1;
    return 0;
  }
  if (o.command == L"select") {
    SendMessageTimeoutW(control, LB_SETCURSEL, WPARAM(o.index), 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(o.id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(control));
    return 0;
  }
  if (o.command == L"click") {
    if (!IsWindowEnabled(control)) {
      std::fprintf(stderr, "uidriver: control %d is disabled\n", o.id);
      return 1;
    }
    PostMessageW(control, BM_CLICK, 0, 0);
    return 0;
  }
  if (o.command == L"position") {
    DWORD_PTR position = 0;
    if (!SendMessageTimeoutW(control, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 5000, &position)) return 1;
    Print(std::to_string(static_cast<long>(position)));
    return 0;
  }
  // scroll-end
  SendMessageTimeoutW(control, WM_VSCROLL, SB_BOTTOM, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
  return 0;
}

BOOL CALLBACK ListTopLevel(HWND hwnd, LPARAM) {
  if (IsWindowVisible(hwnd)) Print("window\t" + Escaped(ClassOf(hwnd)) + "\t" + Escaped(WindowText(hwnd)));
  return TRUE;
}

// The dialog base units of a dialog in the font: MapDialogRect on a hidden dialog made for that.
struct BaseUnits {
  int x = 0, y = 0;
  LOGFONTW font{};  // the dialog's font, as the dialog made it
};

INT_PTR CALLBACK Quiet(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

BaseUnits UnitsOf(const std::wstring& font, WORD points) {
  // DLGTEMPLATEEX: version, signature, help id, extended style, style, item count, x, y, cx, cy,
  // no menu, the standard class, an empty title, then the font (size, weight, italic, charset, name).
  std::vector<WORD> t = {1, 0xFFFF, 0, 0, 0, 0};
  const DWORD style = DS_SETFONT | DS_FIXEDSYS | WS_POPUP;
  t.push_back(LOWORD(style));
  t.push_back(HIWORD(style));
  t.insert(t.end(), {0, 0, 0, 100, 100, 0, 0, 0, points, FW_NORMAL, MAKEWORD(0, DEFAULT_CHARSET)});
  t.insert(t.end(), font.begin(), font.end());
  t.push_back(0);
  t.push_back(0);  // DWORD alignment
  HWND probe = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(t.data()),
                                          nullptr, &Quiet, 0);
  if (!probe) return {};
  RECT r = {0, 0, 4, 8};
  MapDialogRect(probe, &r);
  BaseUnits units{int(r.right), int(r.bottom)};
  if (HFONT made = reinterpret_cast<HFONT>(SendMessageW(probe, WM_GETFONT, 0, 0)))
    GetObjectW(made, sizeof units.font, &units.font);
  DestroyWindow(probe);
  return units;
}

// A text static whose words need more lines than it has room for, measured as the static draws
// them, in the dialog's font (a page's fonts cannot be read from another process). Statics that
// cut their text on purpose (ellipsis, one line) are never clipped.
bool Clipped(HWND control, HFONT font) {
  if (_wcsicmp(ClassOf(control).c_str(), L"Static") != 0 || !IsWindowVisible(control) || !font) return false;
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  const LONG type = style & SS_TYPEMASK;
  if ((type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT) || (style & SS_ELLIPSISMASK)) return false;
  const std::wstring text = WindowText(control);
  if (text.empty()) return false;
  RECT room;
  GetClientRect(control, &room);
  RECT needed = {0, 0, room.right, 0};
  HDC dc = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, font);
  DrawTextW(dc, text.c_str(), int(text.size()), &needed,
            DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0));
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  return needed.bottom > room.bottom;
}

// Pixels back to dialog units: a dialog maps each position and size as v * base / 4 (or / 8),
// rounded, and at a base of 4 (8) or more the nearest unit is the one it came from. A size is
// mapped on its own, so it is converted on its own too, not as the difference of two edges.
int Units(int pixels, int base, int per) {
  const long long twice = 2LL * pixels * per + base;
  const long long step = 2LL * base;
  return int(twice >= 0 ? twice / step : -((-twice + step - 1) / step));
}

int DescribeLayout(HWND window, const Options& o) {
  const BaseUnits base = UnitsOf(o.font, o.points);
  if (base.x < 4 || base.y < 8) {
    std::fprintf(stderr, "uidriver: no dialog units for that font\n");
    return 1;
  }
  Print("caption\t" + Escaped(WindowText(window)));
  Print("class\t" + Escaped(ClassOf(window)));
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  const HWND focus = GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread) ? thread.hwndFocus : nullptr;
  HFONT font = CreateFontIndirectW(&base.font);
  RECT client;
  GetClientRect(window, &client);
  Print("size\t" + std::to_string(Units(client.right, base.x, 4)) + "\t" + std::to_string(Units(client.bottom, base.y, 8)));
  for (HWND child : Children(window)) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    const int left = Units(r.left, base.x, 4), top = Units(r.top, base.y, 8);
    std::string state;
    auto add = [&state](const char* word) { state += (state.empty() ? "" : ",") + std::string(word); };
    if (IsWindowVisible(child)) add("visible");
    if (IsWindowEnabled(child)) add("enabled");
    if (child == focus) add("focused");
    DWORD_PTR check = 0;
    if (_wcsicmp(ClassOf(child).c_str(), L"Button") == 0 &&
        SendMessageTimeoutW(child, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &check) && check == BST_CHECKED)
      add("checked");
    if (Clipped(child, font)) add("clipped");
    Print("control\t" + Escaped(ClassOf(child)) + "\t" +
          std::to_string(static_cast<unsigned>(GetDlgCtrlID(child)) & 0xFFFF) + "\t" + Escaped(WindowText(child)) +
          "\t" + std::to_string(left) + "\t" + std::to_string(top) + "\t" +
          std::to_string(Units(r.right - r.left, base.x, 4)) + "\t" + std::to_string(Units(r.bottom - r.top, base.y, 8)) +
          "\t" + state);
  }
  if (font) DeleteObject(font);
  return 0;
}

// The window's pixels as the screen shows them, after it has been raised and repainted.
int Shot(HWND window, const Options& o) {
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Sleep(300);
  RECT r;
  GetWindowRect(window, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return 1;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = bitmap && memory;
  if (ok) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    ok = BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY) != FALSE;
    GdiFlush();
    SelectObject(memory, old);
  }
  std::vector<uint8_t> rgb;
  if (ok) {
    const auto* p = static_cast<const uint8_t*>(bits);
    rgb.reserve(size_t(width) * height * 3);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
      rgb.push_back(p[i * 4 + 2]);
      rgb.push_back(p[i * 4 + 1]);
      rgb.push_back(p[i * 4]);
    }
  }
  if (bitmap) DeleteObject(bitmap);
  if (memory) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (!ok) return 1;
  std::ofstream file(o.out.c_str(), std::ios::binary);
  const std::string png = pngfile::Encode(width, height, rgb);
  file.write(png.data(), std::streamsize(png.size()));
  if (!file) {
    std::fprintf(stderr, "uidriver: cannot write %s\n", Utf8(o.out).c_str());
    return 1;
  }
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: uidriver wait-window|press|close|layout|shot|set-text|select|click|scroll-end|position [--timeout MS] "
               "[--class C] [--title T] [--button TEXT] [--font NAME] [--points N] [--out FILE.png] [--id N] "
               "[--text TEXT] [--index I]\n       uidriver list\n");
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return Usage();
  Options o;
  o.command = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::wstring a = argv[i];
    if (i + 1 >= argc) return Usage();
    std::wstring value = argv[++i];
    if (a == L"--timeout") o.timeout = static_cast<DWORD>(std::wcstoul(value.c_str(), nullptr, 10));
    else if (a == L"--class") o.cls = value;
    else if (a == L"--title") o.title = value;
    else if (a == L"--button") o.button = value;
    else if (a == L"--font") o.font = value;
    else if (a == L"--points") o.points = static_cast<WORD>(std::wcstoul(value.c_str(), nullptr, 10));
    else if (a == L"--out") o.out = value;
    else if (a == L"--text") o.text = value;
    else if (a == L"--id") o.id = int(std::wcstol(value.c_str(), nullptr, 10));
    else if (a == L"--index") o.index = int(std::wcstol(value.c_str(), nullptr, 10));
    else return Usage();
  }
  if (o.command == L"list") {
    EnumWindows(&ListTopLevel, 0);
    return 0;
  }
  const bool onControl = o.command == L"set-text" || o.command == L"select" || o.command == L"click" ||
                         o.command == L"scroll-end" || o.command == L"position";
  if (o.command != L"wait-window" && o.command != L"press" && o.command != L"close" && o.command != L"layout" &&
      o.command != L"shot" && !onControl)
    return Usage();
  if (onControl && (o.id < 0 || (o.command == L"select" && o.index < 0))) return Usage();
  if (o.command == L"press" && o.button.empty()) return Usage();
  if (o.command == L"shot" && o.out.empty()) return Usage();
  HWND window = WaitFor(o);
  if (!window) {
    std::fprintf(stderr, "uidriver: no matching window\n");
    return 1;
  }
  if (o.command == L"wait-window") {
    Describe(window);
    return 0;
  }
  if (o.command == L"layout") return DescribeLayout(window, o);
  if (o.command == L"shot") return Shot(window, o);
  if (o.command == L"press") return Press(window, o);
  if (onControl) return OnControl(window, o);
  PostMessageW(window, WM_CLOSE, 0, 0);
  return 0;
}
