// Shortcuts made by installers that the builder writes, read back under Wine through the shell's
// link object (lnkinfo): what each one opens and how, the log lines that name them, the records
// that the uninstaller works from, and that the uninstaller takes them away again.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;
using e2e::DriveC;
using e2e::ReadFile;

using Fields = std::map<std::string, std::string>;

// The shortcut as the shell reads it; empty when it cannot be loaded (or is not there).
Fields ReadLink(const std::string& windowsPath) {
  const e2e::Output out = e2e::RunWindowsProgram(e2e::SupportDir() + "/lnkinfo.exe", {windowsPath}, false);
  Fields fields;
  std::istringstream lines(out.out);
  for (std::string line; std::getline(lines, line);) {
    // Output produced on the Windows side ends its lines with CRLF, and getline keeps the '\r',
    // which would otherwise stick to every value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The split is at the first '=', so a value may itself contain '='. Lines without one are
    // ignored, and a repeated key keeps its last value.
    const size_t eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  // An "error" key, or no "target" key at all, means the link could not be loaded. The empty map
  // lets callers test "absent" and "unreadable" alike with empty(), as the checks after
  // uninstallation do.
  if (fields.count("error") || !fields.count("target")) return {};
  return fields;
}

struct LogLink {
  std::string kind, name, path;
};

// The shortcut lines of a verbose log, in order: "Start Menu Shortcut(name) >>> path".
std::vector<LogLink> LinkLines(const std::string& log) {
  std::vector<LogLink> links;
  // Only regex_match is used, so a line must match as a whole. The name group is greedy and the
  // path group lazy before an optional '\r'. For example, "Start Menu Shortcut(Links Sample\Links
  // App) >>> C:\e2e-links\x.lnk" gives kind "Start Menu ", name "Links Sample\Links App" and that
  // path.
  static const std::regex line(R"(^((?:Desktop Folder |Desktop |Start Menu |Startup |Root )?)Shortcut\((.*)\) >>> (.*?)\r?$)");
  std::istringstream lines(log);
  for (std::string l; std::getline(lines, l);) {
    std::smatch m;
    if (std::regex_match(l, m, line)) links.push_back({m[1].str(), m[2].str(), m[3].str()});
  }
  return links;
}

// The records of Uninstall.DAT before its sections.
std::vector<std::string> Records(const fs::path& data) {
  const std::string text = ReadFile(data);
  std::vector<std::string> records;
  // Keeps the text up to the first line that starts with '[', where the sections begin. With no
  // section, find gives npos and substr keeps the whole file.
  std::istringstream lines(text.substr(0, text.find("\n[")));
  for (std::string l; std::getline(lines, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    // Blank lines are dropped. The order of the remaining records is kept.
    if (!l.empty()) records.push_back(l);
  }
  return records;
}

// A record matches only when it has the same length and the same characters, ignoring letter case.
// The cast to unsigned char keeps tolower defined for bytes above 127.
bool Has(const std::vector<std::string>& records, const std::string& record) {
  for (const std::string& r : records)
    if (r.size() == record.size() && std::equal(r.begin(), r.end(), record.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return true;
  return false;
}

// Everything before the last backslash: "C:\e2e-links\more\Links App.lnk" gives
// "C:\e2e-links\more". With no backslash, rfind gives npos and the whole string comes back.
std::string Folder(const std::string& windowsPath) { return windowsPath.substr(0, windowsPath.rfind('\\')); }

class ShortcutTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the template must be a writable array rather than a
    // string literal.
    char dirName[] = "/tmp/brimstead-links-XXXXXX";
    dir_ = mkdtemp(dirName);
    std::ofstream(dir_ / "app.exe") << "app\n";
    std::ofstream(dir_ / "tool.exe") << "tool\n";
    // Clears a target that an earlier interrupted run may have left, so each installation starts
    // from an empty folder.
    fs::remove_all(Target());
  }
  void TearDown() override {
    // Drops the uninstall entry by the product name in case the test ended before the uninstaller
    // removed it.
    e2e::Reg({"delete", e2e::kUninstallList + name_, "/f"});
    fs::remove_all(Target());
    fs::remove_all(dir_);
  }

  // root_ and windowsRoot_ must name the same place. A test that installs elsewhere changes both
  // before calling Install.
  fs::path Target() const { return root_ / folder_; }
  std::string WindowsTarget() const { return windowsRoot_ + folder_; }
  fs::path DataFile() const { return Target() / "uninst" / "Uninstall.DAT"; }
  std::string Log() const { return ReadFile(Target() / "uninst" / "Install.log"); }

  // options is appended inside [options], product_ inside [product], and extra after the two
  // [[files]] entries, where it can add further array tables or top-level tables.
  void Install(const std::string& options, const std::string& extra) {
    // The doubled backslashes become "bin\\" in the TOML basic string, that is bin\, so tool.exe
    // goes into a bin subfolder.
    std::ofstream(dir_ / "project.toml")
        << "[product]\nname = \"" << name_ << "\"\nversion = \"1.0\"\npublisher = \"Brimstead Tests\"\n"
        << "uninstall_folder = \"uninst\"\nstart_menu_folder = \"Links Sample\"\n" << product_
        << "[options]\nuninstaller = true\nno_greeting_page = true\nquiet_uninstall = true\n"
        << "always_write_log = true\nverbose_log = true\n" << options << "\n"
        << "[[files]]\nsource = \"app.exe\"\n"
        << "[[files]]\nsource = \"tool.exe\"\ndestination = \"bin\\\\\"\n" << extra;
    const fs::path exe = dir_ / "setup.exe";
    // BuildInstaller returns an empty string on success and its message otherwise, which ASSERT_EQ
    // then shows.
    ASSERT_EQ("", e2e::BuildInstaller(dir_ / "project.toml", exe));
    e2e::Launched run(e2e::ProgramCommandLine(exe.string(), "/silent /d:\"" + WindowsTarget() + "\""), false);
    // These tests expect a successful silent installation to exit with code 1. The ASSERT returns
    // only from Install, so callers wrap it in ASSERT_NO_FATAL_FAILURE or check HasFatalFailure.
    ASSERT_EQ(1, run.wait(60000)) << run.output();
  }

  void Uninstall() {
    // The uninstaller is started through the command line the installation registered under the
    // product's name.
    const std::optional<std::string> command = e2e::EntryValue(name_, "QuietUninstallString");
    ASSERT_TRUE(command);
    e2e::Launched run(*command, false);
    // A wrong exit code is recorded but does not stop the caller's later checks.
    EXPECT_EQ(0, run.wait(60000)) << run.output();
  }

  fs::path dir_;
  std::string name_ = "Links Sample";
  std::string folder_ = "e2e-links";
  // Extra [product] lines; empty unless a test sets it before Install.
  std::string product_;
  fs::path root_ = DriveC();  // the drive the product goes to, and its Windows name
  std::string windowsRoot_ = "C:\\";
};

TEST_F(ShortcutTest, OneRecordInThreePlacesAndAFolderIsReadBackRecordedAndRemoved) {
  // Listing of drive C before installing, compared with the listing after the uninstaller has
  // finished.
  const std::set<std::string> before = e2e::DriveCListing();
  ASSERT_NO_FATAL_FAILURE(Install("", "[[shortcuts]]\ntarget = \"app.exe\"\nname = \"Links App\"\n"
                                      "arguments = \"--go %InstallDir%\"\nicon = \"%InstallDir%\\\\bin\\\\tool.exe\"\n"
                                      "desktop = true\nstart_menu = true\nstartup = true\n"
                                      "folder = \"%InstallDir%\\\\more\"\nwindow_state = 2\n"));
  // One shortcut record yields four lines in this order: desktop, Start Menu, Startup, and the
  // explicit folder's, which has an empty kind.
  const std::vector<LogLink> links = LinkLines(Log());
  ASSERT_EQ(4u, links.size()) << Log();
  const std::string kinds[] = {"Desktop ", "Start Menu ", "Startup ", ""};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(kinds[i], links[i].kind) << i;
  EXPECT_EQ("Links App", links[0].name);
  // The Start Menu name is prefixed with the project's start_menu_folder.
  EXPECT_EQ("Links Sample\\Links App", links[1].name);
  // The folder's %InstallDir% is expanded, and the file is named after the shortcut's name plus
  // ".lnk".
  EXPECT_EQ(WindowsTarget() + "\\more\\Links App.lnk", links[3].path);

  const std::vector<std::string> records = Records(DataFile());
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(links[i].path);
    const Fields link = ReadLink(links[i].path);
    ASSERT_FALSE(link.empty());
    EXPECT_EQ(WindowsTarget() + "\\app.exe", link.at("target"));
    // %InstallDir% in the arguments is expanded to the install folder.
    EXPECT_EQ("--go " + WindowsTarget(), link.at("arguments"));
    // With no start-in folder given, the working folder is the install folder.
    EXPECT_EQ(WindowsTarget(), link.at("workdir"));
    // The icon path is read back with the icon index ",0" appended.
    EXPECT_EQ(WindowsTarget() + "\\bin\\tool.exe,0", link.at("icon"));
    EXPECT_EQ("", link.at("description"));
    // Only the desktop shortcut ignores the window state.
    EXPECT_EQ(i == 0 ? "1" : "3", link.at("show"));
    // Each of the four link paths must appear among the records the uninstaller works from.
    EXPECT_TRUE(Has(records, links[i].path));
  }
  EXPECT_TRUE(Has(records, "~" + WindowsTarget() + "\\more")) << "an explicit folder is recorded with its shortcut";

  ASSERT_NO_FATAL_FAILURE(Uninstall());
  // After uninstallation no link may load any more; ReadLink gives empty for a missing file.
  for (const LogLink& l : links) EXPECT_TRUE(ReadLink(l.path).empty()) << l.path << " stays";
  // The uninstaller's own folder goes last, after it has ended.
  for (int i = 0; i < 300 && fs::exists(Target()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The waiting loop above gives the folder up to 300 × 100 ms = 30 s to go before the listing is
  // taken again.
  const std::set<std::string> after = e2e::DriveCListing();
  std::vector<std::string> added;
  // The inputs are sorted sets, so set_difference yields exactly the paths present after but not
  // before.
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  // gtest evaluates the streamed message only when the expectation fails, so front() is reached
  // only when added is not empty.
  EXPECT_TRUE(added.empty()) << "left behind: " << added.front();
}

TEST_F(ShortcutTest, AShortcutThatCannotBeMadeIsAFailureUnlessQuiet) {
  // Each pass is a full install and uninstall into the same folder, first without and then with
  // quiet_failure.
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet);
    // The folder would have to be where a file of the product lies.
    Install("", std::string("[[shortcuts]]\ntarget = \"app.exe\"\nname = \"Blocked\"\nfolder = \"%InstallDir%\\\\app.exe\"\n") +
                    "quiet_failure = " + (quiet ? "true" : "false") + "\n");
    // A fatal failure inside Install returns only from Install, so the loop is left here.
    if (HasFatalFailure()) return;
    const std::string log = Log();
    const std::string path = WindowsTarget() + "\\app.exe\\Blocked.lnk";
    // When not quiet, the log must name the link that could not be made. When quiet, the path must
    // not appear at all.
    EXPECT_EQ(quiet, log.find(path) == std::string::npos) << log;
    // Either way, a link that was never made is not recorded.
    EXPECT_FALSE(Has(Records(DataFile()), path));
    Uninstall();
    // The uninstaller's own removal runs after it has ended: the next installation must not
    // start before it has cleared the folder, or it removes the new uninstaller.
    for (int i = 0; i < 150 && fs::exists(Target()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

TEST_F(ShortcutTest, RulesOfTheLoop) {
  // The options add the uninstaller's Start Menu shortcut, an uninstaller shortcut in the install
  // folder, and a shortcut to the install log.
  ASSERT_NO_FATAL_FAILURE(Install(
      "uninstaller_start_menu_shortcut = true\nuninstaller_shortcut_in_install_folder = true\nlog_shortcut = true",
      // A subfolder in the name, a start-in folder that is missing, a target in the arguments, an
      // empty name, and a file's own shortcut with its start-in folder.
      "[[shortcuts]]\ntarget = \"app.exe\"\nname = \"Tools\\\\Editor\"\nstart_menu = true\nstartup = true\n"
      "start_in = \"%InstallDir%\\\\nowhere\"\nwindow_state = 1\n"
      "[[shortcuts]]\ntarget = \"app.exe\"\nname = \"Quoted\"\nstart_menu = true\n"
      "arguments = '~\"%InstallDir%\\bin\\tool.exe\" -x'\n"
      "[[shortcuts]]\ntarget = \"bin\\\\tool.exe\"\nstart_menu = true\nkeep_at_uninstall = true\n"
      "[[files]]\nsource = \"tool.exe\"\nname = \"viewer.exe\"\nstart_menu_shortcut = true\n"
      "shortcut_name = \"Viewer\"\nshortcut_start_in = \"%InstallDir%\\\\bin\"\nshortcut_arguments = \"/v\"\n"));
  const std::string log = Log();
  // The CRLF at the end of the search text makes the message match only as the end of a log line.
  EXPECT_NE(std::string::npos,
            log.find("Shortcut \"Start In\" folder \"" + WindowsTarget() + "\\nowhere\" doesn't exist.\r\n"))
      << log;
  // Keyed by kind and name, for example "Startup " + "Tools\Editor". If two lines share a key, the
  // later one wins.
  std::map<std::string, LogLink> byName;
  for (const LogLink& l : LinkLines(log)) byName[l.kind + l.name] = l;
  const std::vector<std::string> records = Records(DataFile());

  // The automatic ones: to the uninstaller, quiet about failures, and to the install log.
  const LogLink uninstaller = byName.at("Start Menu Links Sample\\Uninstall Links Sample");
  const Fields u = ReadLink(uninstaller.path);
  ASSERT_FALSE(u.empty());
  EXPECT_EQ(WindowsTarget() + "\\uninst\\uninstall.exe", u.at("target"));
  // The uninstaller's arguments name the product with /u: in quotes.
  EXPECT_EQ("/u:\"Links Sample\"", u.at("arguments"));
  // Empty kind: the shortcut that lies in the install folder itself.
  const LogLink inFolder = byName.at("Uninstall Links Sample");
  EXPECT_EQ(WindowsTarget() + "\\Uninstall Links Sample.lnk", inFolder.path);
  EXPECT_FALSE(ReadLink(inFolder.path).empty());
  const Fields logLink = ReadLink(byName.at("Start Menu Links Sample\\Links Sample Installation Log").path);
  ASSERT_FALSE(logLink.empty());
  EXPECT_EQ(WindowsTarget() + "\\uninst\\Install.log", logLink.at("target"));

  // Tools\Editor: the Start Menu's subfolder is recorded, the Startup folder's is not.
  const LogLink menuEditor = byName.at("Start Menu Links Sample\\Tools\\Editor");
  const LogLink startupEditor = byName.at("Startup Tools\\Editor");
  const Fields editor = ReadLink(menuEditor.path);
  ASSERT_FALSE(editor.empty());
  EXPECT_EQ(WindowsTarget(), editor.at("workdir")) << "the missing start-in folder falls back";
  EXPECT_EQ("7", editor.at("show"));
  EXPECT_TRUE(Has(records, menuEditor.path));
  // The record for the Start Menu subfolder "Links Sample\Tools" carries the "~" mark that the
  // explicit folder got in the first test.
  EXPECT_TRUE(Has(records, "~" + Folder(menuEditor.path)));
  EXPECT_TRUE(Has(records, startupEditor.path));
  // Because the Startup "Tools" folder is not recorded, the test removes it itself at the end.
  EXPECT_FALSE(Has(records, "~" + Folder(startupEditor.path)));

  const Fields quoted = ReadLink(byName.at("Start Menu Links Sample\\Quoted").path);
  ASSERT_FALSE(quoted.empty());
  // The quoted path after "~" in the arguments becomes the target in place of the declared
  // app.exe, and only the rest, "-x", stays as arguments.
  EXPECT_EQ(WindowsTarget() + "\\bin\\tool.exe", quoted.at("target"));
  EXPECT_EQ("-x", quoted.at("arguments"));

  // With no name, the shortcut is named after the target file without its extension.
  const LogLink unnamed = byName.at("Start Menu Links Sample\\tool");
  EXPECT_FALSE(ReadLink(unnamed.path).empty());
  // keep_at_uninstall leaves no record, so the uninstaller has nothing to remove it by.
  EXPECT_FALSE(Has(records, unnamed.path)) << "kept at uninstallation";

  const Fields viewer = ReadLink(byName.at("Start Menu Links Sample\\Viewer").path);
  ASSERT_FALSE(viewer.empty());
  // The file entry renames tool.exe to viewer.exe with no destination, so the shortcut points into
  // the install folder's top level.
  EXPECT_EQ(WindowsTarget() + "\\viewer.exe", viewer.at("target"));
  EXPECT_EQ(WindowsTarget() + "\\bin", viewer.at("workdir"));
  EXPECT_EQ("/v", viewer.at("arguments"));

  ASSERT_NO_FATAL_FAILURE(Uninstall());
  EXPECT_TRUE(ReadLink(menuEditor.path).empty());
  EXPECT_TRUE(ReadLink(uninstaller.path).empty());
  EXPECT_FALSE(ReadLink(unnamed.path).empty()) << "a kept shortcut stays";
  // Removes what the uninstaller leaves: the kept link and the unrecorded Startup subfolder. rd
  // without /s removes the folder only when it is empty.
  e2e::RunWindowsProgram("cmd", {"/c", "del", unnamed.path}, false);
  e2e::RunWindowsProgram("cmd", {"/c", "rd", Folder(startupEditor.path)}, false);
}

TEST_F(ShortcutTest, ADesktopFolderWithItsIconOnTheAllUsersDesktop) {
  // The sample icon is copied next to the project so desktop_folder_icon can name it relatively.
  fs::copy_file(fs::path(BRIMSTEAD_SOURCE_ROOT) / "examples/sample/art/app.ico", dir_ / "folder.ico");
  // Set before Install so these lines land under [product]; they apply to every shortcut of the
  // product.
  product_ = "desktop_folder = \"Links Folder\"\ndesktop_folder_icon = \"folder.ico\"\nshortcuts_for = \"all-users\"\n";
  ASSERT_NO_FATAL_FAILURE(Install("", "[[shortcuts]]\ntarget = \"app.exe\"\nname = \"Links App\"\ndesktop = true\n"
                                      "window_state = 2\n"));
  const std::vector<LogLink> links = LinkLines(Log());
  // The desktop shortcut goes into the desktop folder instead of onto the desktop, so only one
  // line appears.
  ASSERT_EQ(1u, links.size()) << Log();
  EXPECT_EQ("Desktop Folder ", links[0].kind);
  const std::string folder = Folder(links[0].path);
  EXPECT_EQ("Links Folder", folder.substr(folder.rfind('\\') + 1));
  EXPECT_EQ("C:\\users\\Public\\Desktop\\Links Folder", folder) << "the all-users desktop";
  const Fields link = ReadLink(links[0].path);
  ASSERT_FALSE(link.empty());
  // The first test's plain desktop shortcut read back "1" for window_state 2; inside the desktop
  // folder it reads "3" like the other kinds.
  EXPECT_EQ("3", link.at("show")) << "in the desktop folder the window state holds";

  const std::string icon = WindowsTarget() + "\\uninst\\Desktop Icon.ico";
  // The icon is copied byte for byte into the uninstall folder as "Desktop Icon.ico", and
  // Desktop.ini refers to that copy.
  EXPECT_EQ(ReadFile(dir_ / "folder.ico"), ReadFile(Target() / "uninst" / "Desktop Icon.ico"));
  // The folder is a Windows path, so its files are read through cmd inside the prefix.
  const e2e::Output ini = e2e::RunWindowsProgram("cmd", {"/c", "type", folder + "\\Desktop.ini"}, false);
  EXPECT_NE(std::string::npos, ini.out.find("[.ShellClassInfo]")) << ini.out;
  EXPECT_NE(std::string::npos, ini.out.find("IconFile=" + icon)) << ini.out;
  EXPECT_NE(std::string::npos, ini.out.find("IconIndex=0")) << ini.out;
  const e2e::Output attributes = e2e::RunWindowsProgram("cmd", {"/c", "attrib", folder + "\\Desktop.ini"}, false);
  EXPECT_NE(std::string::npos, attributes.out.find("H")) << attributes.out;

  const std::vector<std::string> records = Records(DataFile());
  // Three records make the folder removable: its Desktop.ini, the folder itself marked "~", and
  // the copied icon.
  EXPECT_TRUE(Has(records, folder + "\\Desktop.ini"));
  EXPECT_TRUE(Has(records, "~" + folder));
  EXPECT_TRUE(Has(records, icon));

  ASSERT_NO_FATAL_FAILURE(Uninstall());
  // cmd prints "still" only if the folder exists after uninstallation.
  const e2e::Output gone = e2e::RunWindowsProgram("cmd", {"/c", "if exist \"" + folder + "\" echo still"}, false);
  EXPECT_EQ(std::string::npos, gone.out.find("still")) << "the desktop folder stays";
}

// A drive letter of the prefix that Wine reports as removable, for the test's lifetime.
class RemovableDrive {
public:
  // usbdrive is asked with "r" and the folder. made_ is true only when it exits with status 0.
  explicit RemovableDrive(const fs::path& folder) {
    fs::create_directories(folder);
    made_ = e2e::RunWindowsProgram(e2e::SupportDir() + "/usbdrive.exe", {"r", folder.string()}, false).linuxStatus == 0;
  }
  // The destructor runs usbdrive with only "r", whether or not the drive was made; the drive
  // object is a local, so this happens at the end of the test body, before TearDown.
  ~RemovableDrive() { e2e::RunWindowsProgram(e2e::SupportDir() + "/usbdrive.exe", {"r"}, false); }
  bool made() const { return made_; }

private:
  bool made_ = false;
};

TEST_F(ShortcutTest, OnARemovableDriveOnlyTheRootShortcutIsMade) {
  const fs::path stick = dir_ / "stick";
  RemovableDrive drive(stick);
  ASSERT_TRUE(drive.made()) << "usbdrive could not add the removable drive";
  // Both roots move to the stick before Install, so Target(), DataFile() and Log() all point at
  // R:.
  root_ = stick;
  windowsRoot_ = "R:\\";
  // The regular shortcut (Start Menu and desktop), the uninstaller's Start Menu shortcut and the
  // taskbar pin are all requested, but no_shortcuts_on_removable must leave only the root
  // shortcut.
  ASSERT_NO_FATAL_FAILURE(Install("no_shortcuts_on_removable = true\nuninstaller_start_menu_shortcut = true",
                                  "[[shortcuts]]\ntarget = \"app.exe\"\nname = \"Links App\"\nstart_menu = true\n"
                                  "desktop = true\n[root_shortcut]\nname = \"Start %ProductName%\"\n"
                                  "command = '\"%InstallDir%\\app.exe\" /portable'\n"
                                  "[taskbar_pin]\ncommand = '\"%InstallDir%\\app.exe\"'\n"));
  const std::vector<LogLink> links = LinkLines(Log());
  ASSERT_EQ(1u, links.size()) << Log();
  EXPECT_EQ("Root ", links[0].kind);
  EXPECT_EQ("Start Links Sample", links[0].name);
  // The root shortcut lies at the drive's root, and %ProductName% in its name is expanded.
  EXPECT_EQ("R:\\Start Links Sample.lnk", links[0].path);
  EXPECT_EQ(std::string::npos, Log().find("Pin to taskbar")) << "no pin from a removable drive";
  const Fields link = ReadLink(links[0].path);
  ASSERT_FALSE(link.empty());
  EXPECT_EQ(WindowsTarget() + "\\app.exe", link.at("target"));
  // The quoted program in the command becomes the target, and the rest becomes the arguments.
  EXPECT_EQ("/portable", link.at("arguments"));
  EXPECT_EQ(WindowsTarget(), link.at("workdir"));
  EXPECT_TRUE(Has(Records(DataFile()), links[0].path));

  ASSERT_NO_FATAL_FAILURE(Uninstall());
  // Checked through the Linux side of the stick, since ReadLink would only report empty.
  EXPECT_FALSE(fs::exists(stick / "Start Links Sample.lnk"));
}

TEST_F(ShortcutTest, TheTaskbarPinIsTriedOnWindows7Only) {
  struct Case {
    const char* version;
    bool tried;
  } cases[] = {{"win7", true}, {"win10", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // The Version value is deleted right after Install and before the HasFatalFailure return, so a
    // failed installation does not leave the version set for later tests.
    e2e::RunWindowsProgram("reg", {"add", "HKCU\\Software\\Wine", "/v", "Version", "/d", c.version, "/f"}, false);
    Install("", "[taskbar_pin]\nname = \"Pinned Links\"\ncommand = '\"%InstallDir%\\app.exe\" -p'\n");
    e2e::RunWindowsProgram("reg", {"delete", "HKCU\\Software\\Wine", "/v", "Version", "/f"}, false);
    if (HasFatalFailure()) return;
    const std::string log = Log();
    const std::string line = "Pin to taskbar(" + WindowsTarget() + "\\app.exe): ";
    const size_t at = log.find(line);
    // The whole data file is searched, sections included, for the pinned copy's path.
    const bool pinnedCopyRecorded =
        ReadFile(DataFile()).find("\\Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar\\Pinned Links.lnk") !=
        std::string::npos;
    if (c.tried) {
      ASSERT_NE(std::string::npos, at) << log;
      // Only the four characters after the line are taken. Both outcomes pass, because the check
      // is that pinning was tried, not that it worked.
      const std::string outcome = log.substr(at + line.size(), 4);
      EXPECT_TRUE(outcome == "OK\r\n" || outcome == "FAIL") << outcome;
      EXPECT_TRUE(pinnedCopyRecorded) << ReadFile(DataFile());
    } else {
      EXPECT_EQ(std::string::npos, log.find("Pin to taskbar")) << log;
      EXPECT_FALSE(pinnedCopyRecorded);
    }
    // The temporary shortcut is gone either way.
    const e2e::Output temp = e2e::RunWindowsProgram("cmd", {"/c", "if exist \"%TEMP%\\Pinned Links.lnk\" echo left"}, false);
    // %TEMP% is expanded by cmd inside the prefix, so this is the temporary folder the installer
    // used.
    EXPECT_EQ(std::string::npos, temp.out.find("left"));
    // Not wrapped in ASSERT_NO_FATAL_FAILURE, so the next version still gets its run.
    Uninstall();
  }
}

// A plain TEST without the fixture. It cleans up after itself only when no ASSERT ends it early.
TEST(SampleShortcuts, TheSampleHasItsStartMenuAndDesktopShortcuts) {
  char name[] = "/tmp/brimstead-sample-links-XXXXXX";
  const fs::path dir = mkdtemp(name);
  const fs::path exe = dir / "sample-setup.exe";
  ASSERT_EQ("", e2e::BuildInstaller(BRIMSTEAD_SOURCE_ROOT "/examples/sample/sample.toml", exe));
  const fs::path target = DriveC() / "e2e-sample-links";
  e2e::Launched run(e2e::ProgramCommandLine(exe.string(), "/silent /d:\"C:\\e2e-sample-links\""), false, 60000);
  ASSERT_EQ(1, run.wait(60000)) << run.output();
  std::string log;
  // The whole install tree is searched for Install.log wherever the sample project puts it. If
  // there are several, the last one visited wins.
  for (const auto& entry : fs::recursive_directory_iterator(target))
    if (entry.path().filename() == "Install.log") log = ReadFile(entry.path());
  std::map<std::string, std::string> paths;
  for (const LogLink& l : LinkLines(log)) paths[l.kind + l.name] = l.path;
  const char* expected[] = {"Start Menu Sample App\\Uninstall Sample App", "Start Menu Sample App\\Sample App Readme",
                            "Desktop Sample App Readme", "Start Menu Sample App\\More\\Sample App Notes"};
  for (const char* link : expected) {
    SCOPED_TRACE(link);
    // Each expected kind-and-name key must have appeared in the log before its link is read back.
    ASSERT_TRUE(paths.count(link)) << log;
    EXPECT_FALSE(ReadLink(paths[link]).empty());
  }
  EXPECT_EQ("C:\\e2e-sample-links\\readme.txt", ReadLink(paths["Desktop Sample App Readme"]).at("target"));

  const std::optional<std::string> command = e2e::EntryValue("Sample App", "QuietUninstallString");
  ASSERT_TRUE(command);
  e2e::Launched uninstall(*command, false);
  EXPECT_EQ(0, uninstall.wait(60000)) << uninstall.output();
  for (const auto& [link, path] : paths) EXPECT_TRUE(ReadLink(path).empty()) << link;
  // Wrapping in std::string makes the + a string concatenation, whatever type kUninstallList has.
  e2e::Reg({"delete", std::string(e2e::kUninstallList) + "Sample App", "/f"});
  fs::remove_all(target);
  fs::remove_all(dir);
}

}  // namespace
