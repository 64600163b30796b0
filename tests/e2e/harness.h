#pragma once
// End-to-end harness: runs Windows programs under this tree's Wine prefix and reads and answers
// the windows they show through the test tools (launch, uidriver) of the Windows test tree.
//
// Exit codes: a Windows program's own exit code, as launch prints it (signed: -1 is -1). The
// Linux side of wine sees it cut to 8 bits (-1 arrives as 255); that value is in linuxStatus.
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// This tree's programs and paths.
std::string WineRun();
std::string TestEngine();  // Linux path of the engine under test: the tests' build, with its seam
// 32 or 64: the engine under test's own registry view, where a 32-bit product's keys land (the
// 64-bit test engine of machines that cannot run 32-bit programs writes them in the 64-bit view).
int TestEngineBits();
std::string ShippedEngine();  // Linux path of the engine the product ships
std::string SupportDir();  // where launch.exe and uidriver.exe are
std::string WindowsPath(std::string_view linuxPath);  // "Z:\..." for an absolute path
std::string Builder();     // Linux path of the brimstead builder
// Builds the project file into an installer with the test engine; the builder's output when it
// fails, else empty.
std::string BuildInstaller(const std::filesystem::path& project, const std::filesystem::path& installer);

// The prefix's drive C, and a whole file's bytes (empty when it cannot be read).
std::filesystem::path DriveC();
std::string ReadFile(const std::filesystem::path& path);
// Every file and folder below drive C, except the temporary folders that Wine and the runs use.
std::set<std::string> DriveCListing();

// The engine's literal command line: its quoted Windows path, then args as they stand.
std::string EngineCommandLine(std::string_view args);
// The same for another program (Linux path), such as an installer a test has built.
std::string ProgramCommandLine(std::string_view linuxPath, std::string_view args);

struct Output {
  int linuxStatus = -1;  // -1 when it did not end normally
  std::string out, err;
};

// Runs a Windows program (Linux path) with the given arguments and waits for it. Wine quotes each
// argument anew; for quotes inside arguments use Launched.
Output RunWindowsProgram(const std::string& program, const std::vector<std::string>& args,
                         bool withDisplay);

// A program started in the background through launch with a literal command line. The run is
// ended by launch itself after timeoutMs.
class Launched {
public:
  Launched(std::string commandLine, bool withDisplay, int timeoutMs = 30000);
  ~Launched();
  Launched(const Launched&) = delete;
  Launched& operator=(const Launched&) = delete;

  bool running();
  // The program's Windows exit code once it has ended within ms; nullopt when it still runs or
  // could not be started (see output()).
  std::optional<int> wait(int ms);
  const std::string& output() const { return output_; }
  int linuxStatus() const { return linuxStatus_; }

private:
  bool reap(bool block);

  int pid_ = -1;
  int timeoutMs_;
  std::string outFile_;
  std::string output_;
  int linuxStatus_ = -1;
  std::optional<int> exitCode_;
};

// reg.exe over the 64-bit registry view, where the engine keeps the list of installed programs: on
// 64-bit Windows a 32-bit reg.exe would otherwise see the 32-bit view.
Output Reg(std::vector<std::string> args);

// The list of installed programs; a value of a product's entry there as "reg query" prints it
// (nullopt when the value or the entry is missing); whether the entry is there.
inline constexpr char kUninstallList[] = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
std::optional<std::string> EntryValue(const std::string& product, const std::string& value);
bool EntryExists(const std::string& product);

// Polls done every 100 ms until it holds or the seconds have passed; done's last answer.
bool Within(int seconds, const std::function<bool()>& done);

// The software part of the registry (HKEY_CLASSES_ROOT and the 32-bit view's Wow6432Node
// included) as "reg export" writes it, for before-and-after comparisons.
std::string SoftwareRegistry();
// The first line where two texts differ, both versions, for a readable failure.
std::string FirstDifference(const std::string& a, const std::string& b);

struct Control {
  std::string cls;
  unsigned id = 0;
  std::string text;
  // Read by WindowLayout only: the place in dialog units and the state ("visible", "enabled",
  // "focused", "checked", "clipped", joined by commas).
  bool placed = false;
  int x = 0, y = 0, width = 0, height = 0;
  std::string state;
  bool is(std::string_view word) const;  // state holds the word
};

struct Window {
  std::string caption, cls;
  int width = 0, height = 0;  // the client area in dialog units (WindowLayout only)
  std::vector<Control> controls;
  // A message box's text (its static control 65535), or empty.
  std::string message() const;
  // The control with that id, or null; its text, or empty.
  const Control* control(unsigned id) const;
  std::string text(unsigned id) const;
  bool hasButton(std::string_view text) const;
};

// The first visible top-level window whose caption contains title (and whose class is cls when
// that is given), as the UI driver reads it; nullopt when none appears within timeoutMs.
std::optional<Window> WaitWindow(const std::string& title, const std::string& cls = "",
                                 int timeoutMs = 30000);
// The same with each control's place and state, in the dialog units of the wizard's font.
// With button, only a window that has that button.
std::optional<Window> WindowLayout(const std::string& title, const std::string& cls = "", int timeoutMs = 30000,
                                   const std::string& button = "");
// The same for the first such window that has a control of that id (a page among boxes and
// other pages of its caption).
std::optional<Window> WindowLayoutWith(const std::string& title, unsigned id, const std::string& cls = "",
                                       int timeoutMs = 30000);
// What the window shows on the screen, as a PNG file (Linux path); false when none matched or the
// file could not be written.
bool WindowShot(const std::string& title, const std::string& file, const std::string& cls = "");
// Presses the button of the first matching window that has it (a box and a page of one caption
// are told apart by their buttons); false when it is missing or disabled.
bool PressButton(const std::string& title, const std::string& button, const std::string& cls = "");
// A control of the window by its id: its text replaced as if typed, a list entry picked, a
// button or check box clicked (false when disabled), a text view scrolled to its end.
bool SetControlText(const std::string& title, unsigned id, const std::string& text, const std::string& cls = "");
bool SelectListEntry(const std::string& title, unsigned id, int index, const std::string& cls = "");
bool ClickControl(const std::string& title, unsigned id, const std::string& cls = "");
bool ScrollToEnd(const std::string& title, unsigned id, const std::string& cls = "");
bool CloseWindow(const std::string& title, const std::string& cls = "");
// The position of the window's progress bar of that id; nullopt when no such window appears.
std::optional<int> ProgressPosition(const std::string& title, unsigned id, const std::string& cls = "",
                                    int timeoutMs = 10000);

// A window's screenshot as WindowShot writes it (RGB, stored without compression).
struct Shot {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // The colour at (x, y) as 0xRRGGBB; 0xFF000000 outside.
  uint32_t at(int x, int y) const;
};
std::optional<Shot> ReadShot(const std::string& file);
// The largest difference of two 0xRRGGBB colours in any of their channels.
int ColourDistance(uint32_t a, uint32_t b);

// A screenshot of the tree's display into file (xwd format); false when xwd is missing.
bool Screenshot(const std::string& file);

// Parses the UI driver's description (exposed for the harness's own checks).
std::optional<Window> ParseWindowDescription(std::string_view text);

}  // namespace e2e
