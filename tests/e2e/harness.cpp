/*
 * Runs Windows programs under Wine by forking a child whose stdin is /dev/null and whose stdout
 * and stderr go to temporary files, which are read back and removed once the child has been
 * reaped. RunWindowsProgram waits for its child at once, while Launched keeps the child's pid and
 * polls it until it ends or the object is destroyed. The window functions send a subcommand plus
 * "--title"/"--class" options to uidriver.exe and turn its tab-separated reply into Window and
 * Control values through ParseWindowDescription. Registry, drive C, screenshot and PNG helpers
 * build on the same process runner.
 */
#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace e2e {

// A missing or unreadable file leaves the stream empty, so the result is an empty string rather
// than an error.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The prefix sits beside the wine-run program, so drive C is found from WineRun's directory.
std::filesystem::path DriveC() { return std::filesystem::path(WineRun()).parent_path() / "wineprefix" / "drive_c"; }

namespace {

// mkstemp creates the file, so it exists when Spawn opens it later without O_CREAT; the descriptor
// is closed at once and only the name is kept.
std::string TempFile() {
  char name[] = "/tmp/brimstead-e2e-XXXXXX";
  int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  return name;
}

// Starts program with args, stdout and stderr into the files, stdin from /dev/null.
int Spawn(const std::vector<std::string>& argv, bool withDisplay, const std::string& outFile,
          const std::string& errFile) {
  // The parent gets the child's pid, or -1 when fork fails; callers check pid > 0 before waiting.
  pid_t pid = fork();
  if (pid != 0) return pid;
  // The display variable is set or cleared in the child only, so the test process's own
  // environment is left as it was.
  if (withDisplay) setenv("BRIMSTEAD_WITH_DISPLAY", "1", 1);
  else unsetenv("BRIMSTEAD_WITH_DISPLAY");
  int in = open("/dev/null", O_RDONLY);
  int out = open(outFile.c_str(), O_WRONLY | O_TRUNC);
  // When both names are the same, stdout and stderr share one descriptor and interleave in one
  // file.
  int err = errFile == outFile ? out : open(errFile.c_str(), O_WRONLY | O_TRUNC);
  // Exit codes 126 (redirection failed) and 127 (execv failed) let the caller tell a failed start
  // from the program's own status.
  if (in < 0 || out < 0 || err < 0) _exit(126);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

// A child killed by a signal maps to -1, the same value Output and Launched hold when nothing
// ended normally.
int StatusOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Lines without the carriage returns that the Windows C runtime adds.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // A text ending in a newline gives no empty final line, while empty lines between others are
  // kept: "a\r\n\nb\n" gives {"a", "", "b"}.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  // At least one field is always returned, so "" gives {""} and "size\t10\t20" gives {"size",
  // "10", "20"}; callers may read f[0] without a size check.
  for (;;) {
    size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

std::string Unescaped(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A backslash as the last character is kept as it is.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    // Only r, n and t become control characters; any other escaped character stands for itself, so
    // "\\\\" becomes one backslash.
    char c = s[++i];
    out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
  }
  return out;
}

Output UiDriver(const std::vector<std::string>& args) {
  return RunWindowsProgram(SupportDir() + "/uidriver.exe", args, true);
}

std::vector<std::string> WindowArgs(const char* command, const std::string& title,
                                    const std::string& cls) {
  std::vector<std::string> args = {command};
  // An empty title or class adds no option, leaving the driver to match on the other one alone.
  if (!title.empty()) args.insert(args.end(), {"--title", title});
  if (!cls.empty()) args.insert(args.end(), {"--class", cls});
  return args;
}

}  // namespace

std::string WineRun() { return BRIMSTEAD_E2E_WINE_RUN; }
std::string TestEngine() { return BRIMSTEAD_E2E_TEST_ENGINE; }

int TestEngineBits() {
  static const int bits = [] {
    // The machine field of the PE header: 0x8664 for x86-64, else the 32-bit engine.
    const std::string engine = ReadFile(TestEngine());
    if (engine.size() < 0x40) return 32;
    uint32_t pe = 0;
    for (int i = 3; i >= 0; --i) pe = pe << 8 | uint8_t(engine[0x3C + i]);
    if (size_t(pe) + 6 > engine.size()) return 32;
    const unsigned machine = uint8_t(engine[pe + 4]) | uint8_t(engine[pe + 5]) << 8;
    return machine == 0x8664 ? 64 : 32;
  }();
  return bits;
}
std::string ShippedEngine() { return BRIMSTEAD_E2E_SHIPPED_ENGINE; }
std::string SupportDir() { return BRIMSTEAD_E2E_SUPPORT_DIR; }

std::string WindowsPath(std::string_view linuxPath) {
  std::string path = "Z:";
  // Wine's Z: drive maps the Linux root, so "/tmp/a" becomes "Z:\tmp\a".
  for (char c : linuxPath) path += c == '/' ? '\\' : c;
  return path;
}

std::string Builder() { return BRIMSTEAD_E2E_BUILDER; }

std::string EngineCommandLine(std::string_view args) { return ProgramCommandLine(TestEngine(), args); }

std::string ProgramCommandLine(std::string_view linuxPath, std::string_view args) {
  // The path is quoted so spaces in it survive; args are appended exactly as given.
  std::string line = "\"" + WindowsPath(linuxPath) + "\"";
  if (!args.empty()) line += " " + std::string(args);
  return line;
}

Output RunWindowsProgram(const std::string& program, const std::vector<std::string>& args,
                         bool withDisplay) {
  std::vector<std::string> argv = {WineRun(), program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string outFile = TempFile(), errFile = TempFile();
  Output result;
  int pid = Spawn(argv, withDisplay, outFile, errFile);
  int status = 0;
  // When the fork or the wait fails, linuxStatus keeps its default of -1 while the output files
  // are still read.
  if (pid > 0 && waitpid(pid, &status, 0) == pid) result.linuxStatus = StatusOf(status);
  result.out = ReadFile(outFile);
  result.err = ReadFile(errFile);
  unlink(outFile.c_str());
  unlink(errFile.c_str());
  return result;
}

Output Reg(std::vector<std::string> args) {
  // The view switch goes after every caller argument.
  args.push_back("/reg:64");
  return RunWindowsProgram("reg", args, false);
}

std::optional<std::string> EntryValue(const std::string& product, const std::string& value) {
  const Output out = Reg({"query", kUninstallList + product, "/v", value});
  std::smatch m;
  // The value name goes into the pattern as given; the match is the name and a REG_ type between
  // runs of whitespace, and the capture is the rest of that line.
  const std::regex line("\\s+" + value + "\\s+REG_\\w+\\s+([^\\r\\n]*)");
  if (!std::regex_search(out.out, m, line)) return std::nullopt;
  return m[1].str();
}

// reg query exits with 0 only when the key exists.
bool EntryExists(const std::string& product) { return Reg({"query", kUninstallList + product}).linuxStatus == 0; }

std::string BuildInstaller(const std::filesystem::path& project, const std::filesystem::path& installer) {
  const std::filesystem::path log = installer.string() + ".build.txt";
  // The command goes through the shell with single-quoted paths, and the builder's stdout and
  // stderr are both sent to the log.
  const std::string command = Builder() + " build '" + project.string() + "' -o '" + installer.string() + "' --engine '" +
                              TestEngine() + "' -q > '" + log.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  // The log is removed either way; on failure the command line comes first so the report shows
  // what was run.
  std::string output = status == 0 ? "" : command + "\n" + ReadFile(log);
  std::filesystem::remove(log);
  return output;
}

bool Within(int seconds, const std::function<bool()>& done) {
  // seconds * 10 polls 100 ms apart, then one last check, so a condition that comes true right at
  // the deadline still counts and 0 seconds means a single check.
  for (int i = 0; i < seconds * 10; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

std::string SoftwareRegistry() {
  std::string all;
  for (const char* root : {"HKLM\\Software", "HKCU\\Software"}) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "brimstead-e2e-registry.reg";
    // "/y" lets the second export overwrite the first one's file; HKLM then HKCU are appended in
    // that order.
    Reg({"export", root, WindowsPath(file.string()), "/y"});
    all += ReadFile(file);
    std::filesystem::remove(file);
  }
  return all;
}

std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  // Both texts agree up to i, so the start of that line in a is the start of the same line in b:
  // for "x\ny1\n" and "x\ny2\n", i is 3, from is 2, and the lines are "y1" and "y2".
  const size_t from = a.rfind('\n', i) == std::string::npos ? 0 : a.rfind('\n', i) + 1;
  return "before: " + a.substr(from, a.find('\n', i) - from) + "\nafter:  " + b.substr(from, b.find('\n', i) - from);
}

Launched::Launched(std::string commandLine, bool withDisplay, int timeoutMs)
    : timeoutMs_(timeoutMs), outFile_(TempFile()) {
  // launch.exe gets the timeout and the command line as one argument; stdout and stderr both go
  // into outFile_.
  pid_ = Spawn({WineRun(), SupportDir() + "/launch.exe", "--timeout", std::to_string(timeoutMs),
                std::move(commandLine)},
               withDisplay, outFile_, outFile_);
}

Launched::~Launched() {
  // launch ends the program after its time; only a launcher that hangs itself is killed.
  if (wait(timeoutMs_ + 10000) == std::nullopt && pid_ > 0) {
    kill(pid_, SIGKILL);
    reap(true);
  }
  unlink(outFile_.c_str());
}

bool Launched::reap(bool block) {
  // A pid of -1 means already reaped or never started; either way nothing is left to wait for.
  if (pid_ <= 0) return true;
  int status = 0;
  // Without block, a child that is still running returns false and leaves every field unchanged.
  if (waitpid(pid_, &status, block ? 0 : WNOHANG) != pid_) return false;
  pid_ = -1;
  linuxStatus_ = StatusOf(status);
  output_ = ReadFile(outFile_);
  // The output is read once, at reaping; when several "exit=" lines appear, the last one wins.
  for (const std::string& line : Lines(output_))
    if (line.rfind("exit=", 0) == 0) exitCode_ = std::atoi(line.c_str() + 5);
  return true;
}

// Each call may reap the child, after which output() and the exit code become available.
bool Launched::running() { return !reap(false); }

std::optional<int> Launched::wait(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!reap(false)) {
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // exitCode_ is nullopt when launch printed no "exit=" line, such as when the program could not
  // be started.
  return exitCode_;
}

std::string Window::message() const {
  for (const Control& c : controls)
    if (c.cls == "Static" && c.id == 65535) return c.text;
  return {};
}

const Control* Window::control(unsigned id) const {
  for (const Control& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}

std::string Window::text(unsigned id) const {
  const Control* c = control(id);
  return c ? c->text : std::string();
}

bool Control::is(std::string_view word) const {
  size_t start = 0;
  for (;;) {
    const size_t comma = state.find(',', start);
    // Items must match whole, so "visible,enabled" holds "enabled" but not "enable".
    if (std::string_view(state).substr(start, comma == std::string::npos ? std::string::npos : comma - start) == word)
      return true;
    if (comma == std::string::npos) return false;
    start = comma + 1;
  }
}

bool Window::hasButton(std::string_view text) const {
  for (const Control& c : controls)
    if (c.cls == "Button" && c.text == text) return true;
  return false;
}

std::optional<Window> ParseWindowDescription(std::string_view text) {
  Window w;
  bool any = false;
  for (const std::string& line : Lines(text)) {
    std::vector<std::string> f = Fields(line);
    // Lines of unknown kinds or with the wrong field count are skipped; a non-numeric number field
    // throws from std::stoi or std::stoul.
    if (f[0] == "caption" && f.size() == 2) {
      w.caption = Unescaped(f[1]);
      any = true;
    } else if (f[0] == "class" && f.size() == 2) {
      w.cls = Unescaped(f[1]);
    } else if (f[0] == "size" && f.size() == 3) {
      w.width = std::stoi(f[1]);
      w.height = std::stoi(f[2]);
    } else if (f[0] == "control" && (f.size() == 4 || f.size() == 9)) {
      Control c;
      c.cls = Unescaped(f[1]);
      c.id = static_cast<unsigned>(std::stoul(f[2]));
      c.text = Unescaped(f[3]);
      // Nine fields add the place and the state; the state is stored without unescaping.
      if (f.size() == 9) {
        c.placed = true;
        c.x = std::stoi(f[4]);
        c.y = std::stoi(f[5]);
        c.width = std::stoi(f[6]);
        c.height = std::stoi(f[7]);
        c.state = f[8];
      }
      w.controls.push_back(c);
    }
  }
  if (!any) return std::nullopt;
  return w;
}

std::optional<Window> WaitWindow(const std::string& title, const std::string& cls, int timeoutMs) {
  std::vector<std::string> args = WindowArgs("wait-window", title, cls);
  args.insert(args.end(), {"--timeout", std::to_string(timeoutMs)});
  Output out = UiDriver(args);
  // A failed driver run yields nullopt without its output being parsed.
  if (out.linuxStatus != 0) return std::nullopt;
  return ParseWindowDescription(out.out);
}

std::optional<Window> WindowLayout(const std::string& title, const std::string& cls, int timeoutMs,
                                   const std::string& button) {
  std::vector<std::string> args = WindowArgs("layout", title, cls);
  args.insert(args.end(), {"--timeout", std::to_string(timeoutMs)});
  if (!button.empty()) args.insert(args.end(), {"--button", button});
  Output out = UiDriver(args);
  if (out.linuxStatus != 0) return std::nullopt;
  return ParseWindowDescription(out.out);
}

std::optional<Window> WindowLayoutWith(const std::string& title, unsigned id, const std::string& cls, int timeoutMs) {
  std::vector<std::string> args = WindowArgs("layout", title, cls);
  // The id narrows the match to a window holding that control.
  args.insert(args.end(), {"--id", std::to_string(id), "--timeout", std::to_string(timeoutMs)});
  Output out = UiDriver(args);
  if (out.linuxStatus != 0) return std::nullopt;
  return ParseWindowDescription(out.out);
}

bool WindowShot(const std::string& title, const std::string& file, const std::string& cls) {
  std::vector<std::string> args = WindowArgs("shot", title, cls);
  args.insert(args.end(), {"--out", WindowsPath(file)});
  return UiDriver(args).linuxStatus == 0;
}

bool PressButton(const std::string& title, const std::string& button, const std::string& cls) {
  std::vector<std::string> args = WindowArgs("press", title, cls);
  args.insert(args.end(), {"--button", button});
  return UiDriver(args).linuxStatus == 0;
}

bool SetControlText(const std::string& title, unsigned id, const std::string& text, const std::string& cls) {
  std::vector<std::string> args = WindowArgs("set-text", title, cls);
  args.insert(args.end(), {"--id", std::to_string(id), "--text", text});
  return UiDriver(args).linuxStatus == 0;
}

bool SelectListEntry(const std::string& title, unsigned id, int index, const std::string& cls) {
  std::vector<std::string> args = WindowArgs("select", title, cls);
  args.insert(args.end(), {"--id", std::to_string(id), "--index", std::to_string(index)});
  return UiDriver(args).linuxStatus == 0;
}

bool ClickControl(const std::string& title, unsigned id, const std::string& cls) {
  std::vector<std::string> args = WindowArgs("click", title, cls);
  args.insert(args.end(), {"--id", std::to_string(id)});
  return UiDriver(args).linuxStatus == 0;
}

bool ScrollToEnd(const std::string& title, unsigned id, const std::string& cls) {
  std::vector<std::string> args = WindowArgs("scroll-end", title, cls);
  args.insert(args.end(), {"--id", std::to_string(id)});
  return UiDriver(args).linuxStatus == 0;
}

std::optional<int> ProgressPosition(const std::string& title, unsigned id, const std::string& cls, int timeoutMs) {
  std::vector<std::string> args = WindowArgs("position", title, cls);
  args.insert(args.end(), {"--id", std::to_string(id), "--timeout", std::to_string(timeoutMs)});
  const Output out = UiDriver(args);
  // The driver prints the position as a number; atoi reads its leading integer and ignores the
  // trailing newline.
  if (out.linuxStatus != 0 || out.out.empty()) return std::nullopt;
  return std::atoi(out.out.c_str());
}

bool CloseWindow(const std::string& title, const std::string& cls) {
  return UiDriver(WindowArgs("close", title, cls)).linuxStatus == 0;
}

std::set<std::string> DriveCListing() {
  namespace fs = std::filesystem;
  std::set<std::string> paths;
  for (auto it = fs::recursive_directory_iterator(DriveC(), fs::directory_options::skip_permission_denied);
       it != fs::recursive_directory_iterator(); ++it) {
    const std::string path = fs::relative(it->path(), DriveC()).string();
    // Skipped folders are also kept from being descended into, so nothing beneath them is listed.
    if (path.find("/Temp") != std::string::npos || path.find("windows/temp") != std::string::npos) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    paths.insert(path);
  }
  return paths;
}

int ColourDistance(uint32_t a, uint32_t b) {
  int most = 0;
  // Only the low three bytes count, so the 0xFF000000 that Shot::at gives outside the picture
  // compares like black; 0x102030 against 0x132030 gives 3.
  for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
  return most;
}

uint32_t Shot::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0xFF000000u;
  // Pixels are row-major at three bytes each: (1, 2) in a 4-wide shot starts at byte (2 * 4 + 1) *
  // 3 = 27.
  const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
  return uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
}

std::optional<Shot> ReadShot(const std::string& file) {
  const std::string bytes = ReadFile(file);
  auto big32 = [&](size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
  };
  // 33 bytes is the 8-byte signature plus a full IHDR chunk, the least that can hold a width and
  // height.
  if (bytes.size() < 33 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::nullopt;
  Shot shot;
  std::string z;
  // Each chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte CRC, hence the
  // 12 bytes around n; the CRCs are not read.
  for (size_t at = 8; at + 12 <= bytes.size();) {
    const uint32_t n = big32(at);
    const std::string type = bytes.substr(at + 4, 4);
    if (at + 12 + n > bytes.size()) return std::nullopt;
    if (type == "IHDR") shot.width = int(big32(at + 8)), shot.height = int(big32(at + 12));
    if (type == "IDAT") z.append(bytes, at + 8, n);
    at += 12 + n;
  }
  // The driver's blocks are stored: header, then length-prefixed runs of raw bytes.
  std::string raw;
  // Two bytes of zlib header are skipped; each stored block is a header byte, a little-endian
  // length and its complement, which makes 5 bytes ahead of the data.
  for (size_t at = 2; at + 5 <= z.size();) {
    const bool last = z[at] & 1;
    const size_t n = uint8_t(z[at + 1]) | size_t(uint8_t(z[at + 2])) << 8;
    // Bits 1 and 2 of the header must be zero, the stored block type; any compressed block fails.
    if ((z[at] & 6) != 0 || at + 5 + n > z.size()) return std::nullopt;
    raw.append(z, at + 5, n);
    at += 5 + n;
    if (last) break;
  }
  // Each row starts with a filter byte, so a 2-pixel-wide shot has 7-byte rows of which bytes 1 to
  // 6 are copied.
  const size_t row = size_t(shot.width) * 3 + 1;
  if (shot.width <= 0 || shot.height <= 0 || raw.size() < row * size_t(shot.height)) return std::nullopt;
  for (int y = 0; y < shot.height; ++y) shot.rgb.insert(shot.rgb.end(), raw.begin() + long(y * row + 1), raw.begin() + long((y + 1) * row));
  return shot;
}

bool Screenshot(const std::string& file) {
  if (access("/usr/bin/xwd", X_OK) != 0) return false;
  std::string display = ":";  // (not ":" + ..., which trips a false -Wrestrict warning in GCC 12)
  display += std::to_string(BRIMSTEAD_E2E_XDISPLAY);
  std::string errFile = TempFile();
  // xwd writes the picture through "-out", so the shared file only collects its messages and is
  // removed afterwards.
  int pid = Spawn({"/usr/bin/xwd", "-root", "-display", display, "-out", file}, false, errFile, errFile);
  int status = 0;
  bool ok = pid > 0 && waitpid(pid, &status, 0) == pid && StatusOf(status) == 0;
  unlink(errFile.c_str());
  return ok;
}

}  // namespace e2e
