// The engine's templates as a user sees them: pages filled with sample texts and the default
// pictures, shown on the tree's display, photographed by the UI driver into screenshots/ (kept
// as artefacts), probed for the pictures' colours at their places, and read back by the driver
// from outside, which must see the same controls at the same places as the page itself.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ui/resource_ids.h"
#include "dialog_test_support.h"
#include "win_test_support.h"

namespace {

using dialogtest::Engine;
using dialogtest::EngineContext;
using dialogtest::Units;

// Which frame a template puts behind its controls; ProbesOf picks the colour checks from it, and
// SamplePage uses it to decide which texts get a white background.
enum class Look { NoPicture, SidePicture, HeaderBand, FullPicture, Single };

// One template to show: name is the resource name handed to CreateDialogParamW, look is the frame
// that template carries.
struct Sample {
  const char* name;
  Look look;
  // Pairs of control id and text, set in WM_INITDIALOG; id 0 sets the dialog's caption instead,
  // though the test replaces that caption with its own title before asking the driver for the
  // page.
  std::vector<std::pair<int, const wchar_t*>> texts;  // 0: the caption
};

// Lines break with \r\n, the pair a multiline edit control needs to start a new line.
const wchar_t kLicense[] =
    L"END-USER LICENSE AGREEMENT\r\n\r\nPlease read this agreement carefully before installing Sample "
    L"Notes. By installing the software you agree to be bound by its terms.\r\n\r\n1. Grant. You may install "
    L"and use one copy of the software on each computer you own.\r\n\r\n2. Restrictions. You may not rent, "
    L"lease or lend the software.\r\n\r\n3. No warranty. The software is provided as it is.";

// Built once on first call and returned by reference, so the Sample pointer kept in each Painting
// stays valid for as long as its page lives.
const std::vector<Sample>& Samples() {
  static const std::vector<Sample> samples = {
      {"GreetingDlg",
       Look::SidePicture,
       {{0, L"Sample Notes Setup"},
        {IDC_PROMPT, L"Welcome to Sample Notes 2.4\r\n\r\nThis wizard installs Sample Notes on your computer.\r\n\r\n"
                     L"Close all other programs before you go on.\r\n\r\nClick Next to continue."},
        {IDC_LINK, L"Visit <a href=\"https://example.com/\">the Sample Notes web site</a>"},
        {IDC_FORWARD, L"&Next >"},
        {IDC_BACKOUT, L"Cancel"}}},
      {"LicenseDlg3",
       Look::HeaderBand,
       {{0, L"Sample Notes Setup"},
        {IDC_HEADER_TITLE, L"Sample Notes 2.4"},
        {IDC_HEADER_SUBTITLE, L"License agreement"},
        {IDC_PROMPT, L"Please read the following license agreement. Scroll down to read all of it."},
        {IDC_TEXT_VIEW, kLicense},
        {IDC_FORWARD, L"I &agree"},
        {IDC_BACKOUT, L"I do &not agree"}}},
      {"ChooseDirDlg4",
       Look::FullPicture,
       {{0, L"Installation folder"},
        {IDC_PROMPT, L"Setup will install Sample Notes into the following folder. To install into another folder, "
                     L"click Browse and choose it."},
        {IDC_FOLDER, L"C:\\Program Files\\Sample Notes"},
        {IDC_BROWSE, L"&Browse..."},
        {IDC_SPACE_REQUIRED, L"Space required: 12.4 MB"},
        {IDC_SPACE_AVAILABLE, L"Space available: 48.2 GB"},
        {IDC_FORWARD, L"&Install"},
        {IDC_BACKOUT, L"Cancel"}}},
      {"SummaryDlg2",
       Look::NoPicture,
       {{0, L"Installation complete"},
        {IDC_PROMPT, L"Sample Notes has been installed on your computer.\r\n\r\nClick Finish to close Setup."},
        {IDC_RUN_PROGRAM, L"Start Sample Notes"},
        {IDC_OPEN_DOCUMENT, L"Show the release notes"},
        {IDC_OPEN_FURTHER, L"Visit the web site"},
        {IDC_SHOW_LOG, L"Show the installation log"},
        {IDC_FORWARD, L"&Finish"}}},
      {"ProgressDlg3",
       Look::HeaderBand,
       {{0, L"Sample Notes Setup"},
        {IDC_HEADER_TITLE, L"Sample Notes 2.4"},
        {IDC_HEADER_SUBTITLE, L"Installing"},
        {IDC_PROMPT, L"Installing the files..."},
        {IDC_CURRENT_ITEM, L"C:\\Program Files\\Sample Notes\\plugins\\spelling\\dictionaries\\en_GB.dic"},
        {IDC_BACKOUT, L"Cancel"}}},
      {"LanguageDlg",
       Look::SidePicture,
       {{0, L"Language"}, {IDC_PROMPT, L"Choose the language of the installation:"}, {IDC_FORWARD, L"OK"},
        {IDC_BACKOUT, L"Cancel"}}},
      {"StartMenuDlg2",
       Look::NoPicture,
       {{0, L"Start Menu folder"},
        {IDC_PROMPT, L"Setup will put the program's shortcuts into the following Start Menu folder."},
        {IDC_FOLDER, L"Sample Notes"},
        {IDC_BROWSE, L"&Browse..."},
        {IDC_FORWARD, L"&Install"},
        {IDC_BACKOUT, L"Cancel"}}},
      {"EnterPassword",
       Look::Single,
       {{0, L"Password"},
        {IDC_PROMPT, L"This installation is protected by a password. Please enter it."},
        {IDC_PASSWORD_LABEL, L"Password:"},
        {IDC_PASSWORD, L"secret"},
        {IDC_FORWARD, L"OK"},
        {IDC_BACKOUT, L"Cancel"}}},
  };
  return samples;
}

// Paints what the pages' own code paints: the default pictures in their panels, and the texts
// that stand on white on white.
struct Painting {
  // Must be set before the page is created, since it arrives as the WM_INITDIALOG lParam and is
  // read at once.
  const Sample* sample = nullptr;
  // Made in WM_INITDIALOG from the page's font and deleted in WM_DESTROY.
  HFONT bold = nullptr;
};

// Loads the bitmap afresh on every paint and frees it afterwards; when the resource is missing the
// panel is left unpainted.
void DrawPicture(const DRAWITEMSTRUCT& item, int id) {
  HBITMAP picture = static_cast<HBITMAP>(LoadImageW(Engine::Get().module(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0));
  if (!picture) return;
  BITMAP info;
  // The bitmap's own size is the source rectangle, so a picture of any size is stretched to fill
  // the item's rectangle.
  GetObjectW(picture, sizeof info, &info);
  HDC memory = CreateCompatibleDC(item.hDC);
  HGDIOBJ old = SelectObject(memory, picture);
  // HALFTONE averages source pixels when scaling, which keeps probed colours near the picture's
  // own; with HALFTONE the brush origin has to be reset after the mode is set.
  SetStretchBltMode(item.hDC, HALFTONE);
  SetBrushOrgEx(item.hDC, 0, 0, nullptr);
  const RECT& r = item.rcItem;
  StretchBlt(item.hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, info.bmWidth, info.bmHeight,
             SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(picture);
}

INT_PTR CALLBACK SamplePage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that come before WM_INITDIALOG find DWLP_USER still zero, which is why the later
  // branches check painting for null.
  auto* painting = reinterpret_cast<Painting*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      painting = reinterpret_cast<Painting*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      // Ids a template lacks are harmless here: SetDlgItemTextW just fails for them, so one text
      // list can serve any page.
      for (const auto& [id, text] : painting->sample->texts) {
        if (id == 0) SetWindowTextW(dialog, text);
        else SetDlgItemTextW(dialog, id, text);
      }
      // A bold copy of the dialog's own font, for the header title only.
      LOGFONTW lf;
      GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof lf, &lf);
      lf.lfWeight = FW_BOLD;
      painting->bold = CreateFontIndirectW(&lf);
      SendDlgItemMessageW(dialog, IDC_HEADER_TITLE, WM_SETFONT, reinterpret_cast<WPARAM>(painting->bold), FALSE);
      // As with the texts, these go to controls that only some templates have; a bar at 60 and a
      // selected first language give the screenshots something to show.
      SendDlgItemMessageW(dialog, IDC_PROGRESS_BAR, PBM_SETPOS, 60, 0);
      for (const wchar_t* language : {L"English", L"Deutsch", L"Fran\u00e7ais"})
        SendDlgItemMessageW(dialog, IDC_LANGUAGES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(language));
      SendDlgItemMessageW(dialog, IDC_LANGUAGES, LB_SETCURSEL, 0, 0);
      CheckDlgButton(dialog, IDC_RUN_PROGRAM, BST_CHECKED);
      CheckDlgButton(dialog, IDC_OPEN_DOCUMENT, BST_CHECKED);
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // Only the two owner-drawn panels are painted; the side picture serves IDC_PICTURE in both
      // the side and the full-picture looks.
      if (item.CtlID == IDC_PICTURE) DrawPicture(item, IDB_SIDE_PICTURE);
      if (item.CtlID == IDC_HEADER_BAND) DrawPicture(item, IDB_HEADER_BAND);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      // On white: every static or button in the full-picture look except the folder field, plus
      // the two header texts in any look. Everything else keeps its default colours by returning
      // FALSE.
      const bool onWhite = painting && ((painting->sample->look == Look::FullPicture && id != IDC_FOLDER) ||
                                        id == IDC_HEADER_TITLE || id == IDC_HEADER_SUBTITLE);
      if (!onWhite) return FALSE;
      SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
      // A stock brush belongs to the system and must not be deleted.
      return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    }
    case WM_DESTROY:
      // The page is destroyed inside the test's loop, before its Painting goes out of scope, so
      // the font is still ours to free here.
      if (painting && painting->bold) DeleteObject(painting->bold);
      return FALSE;
  }
  return FALSE;
}

std::wstring ScreenshotDir() {
  std::wstring path = L"Z:";
  // Each byte of the macro is widened on its own, with slashes turned into backslashes, behind the
  // fixed "Z:" prefix.
  for (const char* p = BRIMSTEAD_SCREENSHOT_DIR; *p; ++p) path += *p == '/' ? L'\\' : wchar_t(*p);
  return path;
}

// Runs the UI driver with the arguments and lets this thread's pages answer it meanwhile; its
// output, or nullopt when it failed.
std::optional<std::string> Driver(const std::wstring& arguments) {
  wintest::TempFolder scratch(u"brimstead_driver");
  const std::wstring out = std::wstring(vk::W(scratch.path())) + L"\\out.txt";
  // The output file's handle is made inheritable so the driver can write its stdout and stderr
  // into it.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE file = CreateFileW(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::wstring command = L"\"" + std::wstring(vk::W(wintest::SupportProgram(u"uidriver.exe"))) + L"\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = startup.hStdError = file;
  PROCESS_INFORMATION info = {};
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
  // Closing our copy right after the start leaves the child as the only writer; the file is read
  // back only once the child has ended.
  CloseHandle(file);
  if (!started) return std::nullopt;
  const DWORD start = GetTickCount();
  // Waits for the driver's end while still handling this thread's messages: the pages live on this
  // thread, and the driver's queries to them are answered only while they are pumped.
  while (MsgWaitForMultipleObjects(1, &info.hProcess, FALSE, 100, QS_ALLINPUT) != WAIT_OBJECT_0) {
    dialogtest::Pump(0);
    // After 30 seconds the driver is killed with code 99; the loop then sees it end, and that
    // non-zero code counts as a failure.
    if (GetTickCount() - start > 30000) TerminateProcess(info.hProcess, 99);
  }
  // Starts at 1 so that a failed GetExitCodeProcess also counts as a failure.
  DWORD code = 1;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  std::string text = wintest::ReadAll(vk::FromW(out.c_str()));
  if (code != 0) {
    ADD_FAILURE() << "uidriver ended with " << code << ": " << text;
    return std::nullopt;
  }
  return text;
}

// The colour the screen shows at a point of the page given in dialog units.
COLORREF ColourAt(HWND page, int x, int y) {
  RECT r = {x, y, x + 1, y + 1};
  // MapDialogRect turns dialog units into client pixels through the page's font; the pixel is then
  // read from the screen, so the page has to be shown and on top.
  MapDialogRect(page, &r);
  POINT p = {r.left, r.top};
  ClientToScreen(page, &p);
  HDC screen = GetDC(nullptr);
  const COLORREF c = GetPixel(screen, p.x, p.y);
  ReleaseDC(nullptr, screen);
  return c;
}

bool Near(COLORREF a, COLORREF b, int tolerance) {
  // Each channel on its own: with tolerance 40, a seen red of 0xB0 against kSky's 0xC9 differs by
  // 25 and passes. The bytes are promoted to int, so the subtraction cannot wrap.
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

std::string Hex(COLORREF c) {
  char text[16];
  // Printed in red-green-blue order, although a COLORREF keeps red in its lowest byte.
  std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

// Colours of the default pictures: the sky at the top of the side picture, the ground at its foot.
constexpr COLORREF kSky = RGB(0xC9, 0xE3, 0xF2);
constexpr COLORREF kGround = RGB(0x14, 0x2F, 0x4D);

struct Probe {
  // A point given in dialog units, like the template's own coordinates.
  int x, y;
  COLORREF colour;
  const char* what;
};

std::vector<Probe> ProbesOf(Look look) {
  // Read at each call, so the expected page colour follows the current system colour scheme.
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  switch (look) {
    case Look::SidePicture:
      return {{10, 8, kSky, "sky at the top of the picture panel"},
              {47, 174, kGround, "ground at the foot of the picture panel"},
              {2, 100, face, "the page left of the panel"}};
    case Look::FullPicture:
      return {{10, 4, kSky, "sky at the top of the full-height picture"},
              {45, 178, kGround, "ground at its foot"},
              {270, 176, RGB(255, 255, 255), "the white area"}};
    case Look::HeaderBand:
      return {{150, 2, RGB(255, 255, 255), "the white part of the band"},
              {276, 24, RGB(0x3C, 0x76, 0xA5), "the hills at the band's right end"},
              {4, 100, face, "the page below the band"}};
    case Look::NoPicture:
      return {{4, 100, face, "the page where no picture is"}};
    case Look::Single:
      return {};
  }
  return {};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // The driver's output ends its lines with \r\n; empty lines are kept.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class DialogPages : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(Engine::Get().module(), nullptr);
    ASSERT_TRUE(context_.active());
    // Fails silently when the folder already exists, which is fine here.
    CreateDirectoryW(ScreenshotDir().c_str(), nullptr);
  }
  // Lives for the whole test; SetUp checks that it is active before any page is made.
  EngineContext context_;
};

TEST_F(DialogPages, LookRightAndReadTheSameFromOutside) {
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    // Lives on the stack through the whole iteration, since the page keeps a pointer to it until
    // it is destroyed at the end of the loop.
    Painting painting{&sample};
    const vk::Streng name = vk::AsciiToStreng(sample.name);
    HWND page = CreateDialogParamW(Engine::Get().module(), vk::W(name), nullptr, &SamplePage,
                                   reinterpret_cast<LPARAM>(&painting));
    ASSERT_NE(page, nullptr);
    // A caption of its own, so that the driver finds this page and no other window.
    const std::wstring title = L"Brimstead page " + std::wstring(vk::W(name));
    SetWindowTextW(page, title.c_str());
    // Topmost and in front, then 400 ms of pumping so the page has painted before its pixels are
    // probed.
    SetWindowPos(page, HWND_TOPMOST, 40, 40, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(page);
    dialogtest::Pump(400);

    for (const Probe& probe : ProbesOf(sample.look)) {
      const COLORREF seen = ColourAt(page, probe.x, probe.y);
      EXPECT_TRUE(Near(seen, probe.colour, 40)) << probe.what << ": " << Hex(seen) << ", expected about " << Hex(probe.colour);
    }

    const std::wstring png = ScreenshotDir() + L"\\" + std::wstring(vk::W(name)) + L".png";
    // Removing the previous run's file makes the Exists check prove that this run wrote a
    // screenshot.
    DeleteFileW(png.c_str());
    EXPECT_TRUE(Driver(L"shot --title \"" + title + L"\" --out \"" + png + L"\""));
    EXPECT_TRUE(wintest::Exists(vk::FromW(png.c_str()))) << "no screenshot";

    // The driver's reading: the page's size and each control with its place in dialog units.
    const std::optional<std::string> layout = Driver(L"layout --title \"" + title + L"\"");
    ASSERT_TRUE(layout);
    std::map<int, std::string> outside;
    std::string size;
    for (const std::string& line : Lines(*layout)) {
      // "size\t" is followed by width, a tab and height, the same form built from ClientUnits
      // below.
      if (line.rfind("size\t", 0) == 0) size = line.substr(5);
      if (line.rfind("control\t", 0) != 0) continue;
      std::vector<std::string> f;
      std::istringstream fields(line);
      for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
      // Fields as used here: 1 is the class, 2 the id, and 4 to 7 the place and size; any other
      // count fails at once.
      ASSERT_EQ(f.size(), 9u) << line;
      // Id 65535 (0xFFFF) marks the controls without an id of their own, skipped on both sides.
      if (f[2] != "65535") outside[std::stoi(f[2])] = f[1] + " " + f[4] + " " + f[5] + " " + f[6] + " " + f[7];
    }
    const Units client = dialogtest::ClientUnits(page);
    EXPECT_EQ(size, std::to_string(client.width) + "\t" + std::to_string(client.height));
    std::map<int, std::string> inside;
    for (const dialogtest::Placed& p : dialogtest::ReadControls(page)) {
      if (p.id == 0xFFFF) continue;
      inside[p.id] = dialogtest::Narrow(p.cls) + " " + std::to_string(p.at.x) + " " + std::to_string(p.at.y) + " " +
                     std::to_string(p.at.width) + " " + std::to_string(p.at.height);
    }
    // Keyed by id, so the order of listing does not matter; they are equal only when both sides
    // see the same ids with the same class, place and size.
    EXPECT_EQ(outside, inside);
    DestroyWindow(page);
  }
}

}  // namespace
