/*
 * Tests the installer builder from project file to finished installer. Each test makes a
 * Workspace, a fresh temporary folder holding an engine executable and payload files, and writes
 * its project TOML through it. builder::LoadProject turns that file into a builder::Project and
 * collects problems in builder::Diagnostics; only a loaded project goes on to
 * builder::BuildInstaller. Results are then checked by reading the settings back the way the
 * engine does (ReadBack), by InspectInstaller and ExtractInstaller, or by asking the engine's
 * placement code where an entry would land (EngineTarget). Further tests check that builds are
 * reproducible for any number of jobs, that the parallel compressor bounds its work, and that the
 * built-in text catalogues agree.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

#include "core/container.h"
#include "lib/narrow_path.h"
#include "core/entry_placement.h"
#include "core/settings.h"
#include "builder/build.h"
#include "builder/catalogue.h"
#include "builder/inspect.h"
#include "builder/parallel_compressor.h"
#include "builder/project.h"
#include "pe_fixture.h"
#include "tests/common/mixed_data.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes, so comparisons see exact content, such as the "\r\n" in
// readme.txt.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Parent folders are created first, so one call can write a nested path such as "A/B/c.dll".
// Binary mode keeps "\r\n" as written.
void WriteText(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A folder with an engine, a few payload files and a project file.
class Workspace {
public:
  Workspace() {
    // The process id keeps parallel test processes apart, and the counter keeps several Workspaces
    // in one process apart. remove_all clears anything left by an earlier run that used the same
    // name.
    dir_ = fs::temp_directory_path() / ("brimstead-builder-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const auto pe = fixture::MinimalPe(0x10B, 6);
    // The engine comes from the fixture's minimal PE image. The icon test relies on it having no
    // manifest.
    std::ofstream(engine(), std::ios::binary).write(reinterpret_cast<const char*>(pe.data()), std::streamsize(pe.size()));
    WriteText(dir_ / "files/readme.txt", "read me\r\n");
    WriteText(dir_ / "files/a.dll", std::string(3000, 'a'));
    WriteText(dir_ / "files/b.dll", std::string(70000, 'b') + "tail");
  }
  // Removes the whole tree, including built installers and extracted folders.
  ~Workspace() { fs::remove_all(dir_); }

  fs::path engine() const { return dir_ / "engine.exe"; }
  // Every call overwrites the same project.toml, so diagnostics always name "project.toml" and a
  // loop can reuse one Workspace for many projects.
  fs::path project(const std::string& toml) const {
    WriteText(dir_ / "project.toml", toml);
    return dir_ / "project.toml";
  }
  const fs::path& dir() const { return dir_; }

private:
  // Incremented once per Workspace and shared by all of them, giving each folder a distinct
  // suffix.
  static inline int counter_ = 0;
  fs::path dir_;
};

// The smallest project that loads: a [product] section with a name. Other tests append their
// sections to it.
const char* kMinimal = "[product]\nname = \"Tiny\"\n";

TEST(BuilderProject, ProblemsNameTheFileTheLineAndTheKey) {
  struct Case {
    const char* toml;
    // This is a regular expression, so literal brackets, parentheses, dots and asterisks are
    // escaped with "\\".
    const char* expected;  // regular expression over the diagnostics
  };
  // The "2024.100000" product version is refused here because it would go into the version
  // information. The icon test loads the same version once version_info.product_version is given.
  const Case cases[] = {
      {"[product]\nname = \"X\"\ncolour = 1\n", "project.toml:3: product.colour: unknown key"},
      {"[product]\nname = \"X\"\n[mystery]\n", "project.toml:3: mystery: unknown key"},
      {"[options]\nverbose_log = true\n", "project.toml:1: product: missing section \\[product\\]"},
      {"[product]\nname = \"X\"\n[wizard]\nstatus_hold_ms = 10000\n",
       "project.toml:4: wizard.status_hold_ms: must be between 0 and 9999, not 10000"},
      {"[product]\nname = \"X\"\n[look]\nbitmap_size = 101\n", "project.toml:4: look.bitmap_size: must be between 0 and 100"},
      {"[product]\nname = \"X\"\nbitness = \"16\"\n", "project.toml:3: product.bitness: expected one of \"any\", \"32\", \"64\""},
      {"[product]\nname = \"X\"\n[[files]]\nsource = \"files/missing.txt\"\n",
       "project.toml:4: files\\[0\\].source: no such file .*missing.txt"},
      {"[product]\nname = \"X\"\n[[files]]\nsource = \"files/*.exe\"\n", "files\\[0\\].source: \"files/\\*.exe\" matches no file"},
      {"[product]\nname = \"X\"\n[[files]]\nsource = \"files/readme.txt\"\nkind = \"progam\"\n",
       "project.toml:5: files\\[0\\].kind: unknown kind \\(expected one of program, shared"},
      {"[product]\nname = \"X\"\n[[files]]\nsource = \"files/readme.txt\"\nshortcut_nmae = \"R\"\n",
       "project.toml:5: files\\[0\\].shortcut_nmae: unknown key"},
      {"[product]\nname = \"X\"\n[batches]\npre_install = \"echo \u4e2d\"\n",
       "batches.pre_install: holds characters that Windows-1252 cannot represent"},
      {"[product]\nname = \"X\"\n[archive]\nkey = \"12345\"\n", "archive.key: expected 16 hexadecimal digits"},
      {"[product]\nname = \"X\"\n[languages]\nuse = [\"Klingon\"]\n", "languages.use: \"Klingon\" is neither a built-in language"},
      {"[product]\nname = \"X\"\n[texts.English]\nhello = \"x\"\n", "texts.English.hello: text ids are numbers"},
      {"[product]\nname = \"X\"\n[wizard]\nlicense = [\"a\", \"a\", \"a\", \"a\", \"a\", \"a\", \"a\", \"a\", \"a\", \"a\", \"a\", "
       "\"a\", \"a\", \"a\", \"a\", \"a\", \"a\", \"a\", \"a\", \"a\", \"a\"]\n",
       "wizard.license: cannot read file"},
      {"[product]\nname = \"X\"\nicon = \"files/readme.txt\"\n",
       "project.toml:3: product.icon: \"files/readme.txt\": not an icon \\(.ico\\) file"},
      {"[product]\nname = \"X\"\nexecution_level = \"admin\"\n",
       "project.toml:3: product.execution_level: expected one of \"asInvoker\", \"highestAvailable\""},
      {"[product]\nname = \"X\"\n[version_info]\nfile_version = \"1.99999\"\n",
       "project.toml:4: version_info.file_version: each number of a version must be at most 65535"},
      {"[product]\nname = \"X\"\nversion = \"2024.100000\"\n[version_info]\nfile_version = \"24.1\"\n",
       "project.toml:3: product.version: the installer's version information holds numbers up to 65535 only"},
      {"[product\nname = \"X\"\n", "project.toml:1: "},  // TOML syntax
  };
  // One Workspace serves every case, because ws.project rewrites project.toml each time.
  Workspace ws;
  for (const auto& c : cases) {
    // A fresh Project and Diagnostics for each case, so messages from an earlier case cannot
    // satisfy a later pattern.
    builder::Project project;
    builder::Diagnostics d;
    EXPECT_FALSE(builder::LoadProject(ws.project(c.toml), project, d)) << c.toml;
    // regex_search matches anywhere in the collected text, so other diagnostics may surround the
    // expected one.
    EXPECT_TRUE(std::regex_search(d.text(), std::regex(c.expected))) << "expected /" << c.expected << "/ in:\n" << d.text();
  }
}

// Checks that each shortcut-related key lands in the settings field the engine reads. TOML
// single-quoted literal strings keep "\x" as a backslash and an x, while basic strings need "\\".
// Both therefore give one backslash in the expected UTF-16 values.
TEST(BuilderProject, ShortcutKeysReachTheFieldsTheEngineReads) {
  Workspace ws;
  builder::Project project;
  builder::Diagnostics d;
  ASSERT_TRUE(builder::LoadProject(ws.project(R"(
[product]
name = "X"
desktop_folder = "X Tools"
[root_shortcut]
name = "Start X"
command = '"%InstallDrive%\x.exe" /portable'
[taskbar_pin]
name = "X"
command = '"%InstallDir%\x.exe"'
[[files]]
source = "files/readme.txt"
start_menu_shortcut = true
shortcut_name = "Readme"
shortcut_arguments = "/r"
shortcut_start_in = "%InstallDir%\\docs"
[[shortcuts]]
target = "x.exe"
name = "Tools\\X"
icon = "x.ico"
arguments = "-a"
start_in = "%InstallDir%"
startup = true
folder = "%InstallDir%\\links"
window_state = 2
keep_at_uninstall = true
quiet_failure = true
)"), project, d)) << d.text();
  const setup::InstallSettings& s = project.settings;
  EXPECT_EQ(s.DesktopFolder, u"X Tools");
  EXPECT_EQ(s.RootShortcutName, u"Start X");
  EXPECT_EQ(s.RootShortcutCommand, u"\"%InstallDrive%\\x.exe\" /portable");
  EXPECT_EQ(s.TaskbarPinCommand, u"\"%InstallDir%\\x.exe\"");
  ASSERT_EQ(s.Shortcuts.size(), 1u);
  const setup::ShortcutEntry& l = s.Shortcuts[0];
  EXPECT_EQ(l.target, u"x.exe");
  EXPECT_EQ(l.name, u"Tools\\X");
  EXPECT_EQ(l.icon, u"x.ico");
  EXPECT_EQ(l.arguments, u"-a");
  EXPECT_EQ(l.startIn, u"%InstallDir%");
  // Only startup = true is given, so desktop and startMenu stay 0.
  EXPECT_EQ(std::make_tuple(l.desktop, l.startMenu, l.startup), std::make_tuple(uint8_t(0), uint8_t(0), uint8_t(1)));
  // The folder is compared as an 8-bit string, unlike the UTF-16 fields above it.
  EXPECT_EQ(l.folder, "%InstallDir%\\links");
  EXPECT_EQ(l.windowState, 2);
  // keep_at_uninstall and quiet_failure together give option value 5, with no other option bits
  // set.
  EXPECT_EQ(l.options, 1 | 4) << "keep at uninstall and quiet failure, the target's macros left alone";
  ASSERT_EQ(project.files.size(), 1u);
  const setup::ArchiveEntry& e = project.files[0].entry;
  // With only start_menu_shortcut = true, the low two flag bits of the file entry equal 2.
  EXPECT_EQ(e.flags & 3u, 2u);
  // A file's shortcut keys travel in the entry's text fields: the name in textA, the arguments in
  // textC and the start-in folder in textD.
  EXPECT_EQ(e.textA, "Readme");
  EXPECT_EQ(e.textC, "/r");
  EXPECT_EQ(e.textD, "%InstallDir%\\docs") << "the start-in folder, in the 8-bit path form";

  // window_state must lie between 0 and 2, so 3 fails the whole load.
  builder::Project wrong;
  builder::Diagnostics why;
  EXPECT_FALSE(builder::LoadProject(ws.project("[product]\nname = \"X\"\n[[shortcuts]]\ntarget = \"x.exe\"\nwindow_state = 3\n"),
                                    wrong, why));
  EXPECT_NE(std::string::npos, why.text().find("shortcuts[0].window_state: must be between 0 and 2")) << why.text();
}

// 1001 [[deletions]] entries exceed the limit of 1000. The diagnostic states both the limit and
// the count found.
TEST(BuilderProject, ListsAreBoundedLikeTheEngineBoundsThem) {
  Workspace ws;
  std::string toml = kMinimal;
  // Each entry names a different file (f0 to f1000), so only the count is at fault.
  for (int i = 0; i < 1001; ++i) toml += "[[deletions]]\nfile = \"f" + std::to_string(i) + "\"\n";
  builder::Project project;
  builder::Diagnostics d;
  EXPECT_FALSE(builder::LoadProject(ws.project(toml), project, d));
  EXPECT_NE(d.text().find("deletions: at most 1000 entries, not 1001"), std::string::npos) << d.text();
}

// Reads the settings back out of a built installer the way the engine does.
int ReadBack(const fs::path& installer, setup::InstallSettings& settings, setup::SetupHeader& header) {
  // The whole installer is read into memory, and MemorySource serves the engine's readers from
  // that vector.
  std::ifstream in(installer, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  setup::MemorySource source(file);
  setup::SectionLocation loc;
  // Every step returns 0 on success or an error code, which is passed straight back. Callers
  // compare the result with 0.
  if (int e = setup::FindSetupSection(source, loc)) return e;
  // The setup header is parsed from the located section's raw data, bounded by loc.rawSize.
  if (int e = setup::ParseHeader(file.data() + loc.rawPointer, loc.rawSize, header)) return e;
  vk::Blowfish cipher;
  // The cipher is keyed from the parsed header. This must happen before UnpackSettings, which
  // receives it.
  setup::KeyCipher(header, cipher);
  std::vector<uint8_t> plain;
  // The settings block starts header.headerLength bytes into the section and spans
  // header.blockSize bytes.
  if (int e = setup::UnpackSettings(header, cipher, file.data() + loc.rawPointer + header.headerLength,
                                    size_t(header.blockSize), plain))
    return e;
  setup::SettingsStream stream(std::move(plain));
  // ReadSettings receives the block checksum and productFlags2 from the setup header.
  setup::SettingsHeader sh{header.blockChecksum, header.productFlags2};
  setup::RunModes modes;
  setup::SettingsHooks hooks;
  // The only hook set here, and it always answers true.
  hooks.buttonImagesSupported = [] { return true; };
  return setup::ReadSettings(stream, sh, modes, hooks, settings);
}

const char* kFull = R"(
[product]
name = "Sample Ä"
version = "2.5.1"
publisher = "Brimstead Samples"
install_folder = "Samples\\Ä"
bitness = "64"
registry_key = "Software\\Samples"
shortcuts_for = "all-users"
automatic_mode = "on"
uninstaller_time = 2026-01-31T12:34:56Z
[options]
uninstaller = true
verbose_log = true
restore_point = true
product_flags = "0x8000000000000000"
[wizard]
integrity = "checksum"
license_style = 2
status_hold_ms = 1500
license = [{ text = "Licence one" }, "files/readme.txt"]
[look]
top_color = "#102030"
bottom_color = 0x405060
bitmap_size = 100
copyright_position = 2
copyright_text = "(c) Samples"
[batches]
pre_install = "echo before"
[master]
name = "Master"
minimum_version = "1.0"
[system]
minimum_windows = [6, 1, 7601]
[notify]
failure = "https://example.invalid/failed"
[languages]
use = ["English", "Deutsch"]
[texts.Deutsch]
114 = "Beispiel"
[[files]]
source = "files/*.dll"
kind = "versioned"
version = "1.2.3.4"
overwrite = "unless-newer"
attributes = ["readonly", "archive"]
[[files]]
source = "files/readme.txt"
kind = "program"
desktop_shortcut = true
shortcut_name = "Readme"
shortcut_icon = "%InstallDir%\\app.ico"
time = 2020-02-29T23:59:58Z
[[deletions]]
file = "old.txt"
condition = 1
[[uninstall_values]]
name = "HelpLink"
type = "string"
data = "https://example.invalid"
[[close_programs]]
window_class = "SampleWnd"
name = "Sample"
action = 2
)";

// Builds kFull twice: once with default archive settings, and once with a file-mode, enciphered
// archive cut into 4096-byte chunks. The settings read back must equal the project's settings
// except for two things the build itself sets: ProductFlags bit 5 (compressed) and
// ArchiveFileMode. Every payload file must also extract byte for byte.
TEST(BuilderBuild, SettingsAndFilesSurviveTheTripIntoTheInstaller) {
  Workspace ws;
  // The empty string builds with no [archive] section at all.
  for (const char* archive : {"", "[archive]\nmode = \"file\"\ncipher = true\nchunk_size = 4096\n"}) {
    builder::Project project;
    builder::Diagnostics d;
    ASSERT_TRUE(builder::LoadProject(ws.project(std::string(kFull) + archive), project, d)) << d.text();
    ASSERT_EQ(project.files.size(), 3u);
    // Glob matches are sorted by name, so a.dll comes before b.dll and readme.txt is the third
    // entry.
    EXPECT_EQ(project.files[0].source.filename(), "a.dll") << "glob matches come in name order";
    const fs::path out = ws.dir() / "setup.exe";
    builder::BuildReport report;
    std::string error;
    ASSERT_TRUE(builder::BuildInstaller(project, ws.engine(), out, nullptr, report, error)) << error;

    setup::InstallSettings back;
    setup::SetupHeader header;
    ASSERT_EQ(ReadBack(out, back, header), 0);
    setup::InstallSettings expected = project.settings;
    expected.ProductFlags |= uint64_t(1) << 5;  // compressed
    expected.ArchiveFileMode = project.archive.fileMode;
    EXPECT_TRUE(back == expected) << "settings differ after the round trip";
    EXPECT_EQ(back.ProductName, u"Sample \u00C4");
    EXPECT_EQ(back.Bitness, 1);
    // "#102030" is stored with its bytes swapped end for end: red 0x10 goes into the low byte,
    // giving 0x302010.
    EXPECT_EQ(back.TopColor, 0x302010u) << "colours are stored as Windows colour values";
    EXPECT_TRUE(back.hasFlag(16)) << "a [master] section asks for the master product";
    // product_flags "0x8000000000000000" is 1 << 63, so flag 63 is set.
    EXPECT_TRUE(back.hasFlag(63));
    // One license entry is inline text and the other is read from files/readme.txt.
    EXPECT_EQ(back.LicenseTexts.size(), 2u);
    // Language 1 is Deutsch, the second name in languages.use, and its text 114 is overridden.
    // Language 0, English, keeps its built-in text.
    EXPECT_EQ(back.Languages.raw(114, 1), u"Beispiel");
    EXPECT_EQ(back.Languages.raw(114, 0), u"%ProductName% Setup");
    EXPECT_EQ(header.productFlags2 & 0x2, 0x2u);
    // False for the default archive and true for the enciphered one.
    EXPECT_EQ(header.enciphered(), project.archive.cipher);

    builder::Value report2;
    EXPECT_EQ(builder::InspectInstaller(out, report2, error), 0) << error;
    const fs::path dir = ws.dir() / "extracted";
    std::ostringstream log;
    EXPECT_EQ(builder::ExtractInstaller(out, dir, log, error), 0) << error;
    for (const char* name : {"a.dll", "b.dll", "readme.txt"})
      EXPECT_EQ(ReadText(dir / name), ReadText(ws.dir() / "files" / name)) << name << archive;
    // Cleared so the second archive variant extracts into an empty folder.
    fs::remove_all(dir);
  }
}

// Two builds of the same project must give identical bytes. cipher = true without a key still
// builds the same installer twice.
TEST(BuilderBuild, TheSameInputsGiveTheSameInstaller) {
  Workspace ws;
  auto build = [&](const std::string& toml) {
    builder::Project project;
    builder::Diagnostics d;
    EXPECT_TRUE(builder::LoadProject(ws.project(toml), project, d)) << d.text();
    builder::BuildReport report;
    std::string error;
    EXPECT_TRUE(builder::BuildInstaller(project, ws.engine(), ws.dir() / "out.exe", nullptr, report, error)) << error;
    return ReadText(ws.dir() / "out.exe");
  };
  const std::string toml = std::string(kFull) + "[archive]\ncipher = true\n";
  const std::string first = build(toml);
  EXPECT_EQ(build(toml), first);
  // The appended key line falls into [archive], which is the last section of toml. A different key
  // must change the installer.
  EXPECT_NE(build(toml + "key = \"0011223344556677\"\n"), first) << "another key, another installer";
}

TEST(BuilderBuild, TheInstallerFileCarriesTheIconAndVersionInformation) {
  Workspace ws;
  // A 16x16 icon of 32 bits: header, pixels, mask.
  std::string image("\x28\0\0\0\x10\0\0\0\x20\0\0\0\x01\0\x20\0", 16);
  // The image is 16 header bytes plus 24 zeros (a 40-byte header), 16 * 16 * 4 = 1024 pixel bytes
  // and a 64-byte mask, 1128 bytes in all. That is the size the inspect text must report.
  image += std::string(24, '\0') + std::string(16 * 16 * 4, '\x7F') + std::string(64, '\0');
  std::string ico("\0\0\1\0\1\0\x10\x10\0\0\1\0\x20\0", 14);
  // The directory entry holds the image size as low and high bytes, followed by the offset 22. The
  // 14-byte start plus these 8 bytes make 22, so the image begins right after.
  ico += std::string{char(image.size() & 0xFF), char(image.size() >> 8), 0, 0, 22, 0, 0, 0} + image;
  WriteText(ws.dir() / "files/app.ico", ico);
  const std::string toml =
      "[product]\nname = \"Tiny\"\nversion = \"2024.100000\"\npublisher = \"Tiny Works\"\nicon = \"files/app.ico\"\n"
      "[version_info]\nfile_version = \"24.1\"\nproduct_version = \"24.1.7 beta\"\ncompany = \"Other Works\"\n";
  builder::Project project;
  builder::Diagnostics d;
  ASSERT_TRUE(builder::LoadProject(ws.project(toml), project, d)) << d.text();
  const fs::path out = ws.dir() / "setup.exe";
  builder::BuildReport report;
  std::string error;
  ASSERT_TRUE(builder::BuildInstaller(project, ws.engine(), out, nullptr, report, error)) << error;
  builder::Value v;
  ASSERT_EQ(builder::InspectInstaller(out, v, error), 0) << error;
  std::ostringstream text;
  v.writeText(text);
  for (const char* line : {"icon:\n    [0]: 16x16, 32 bits (image 1, 1128 bytes)", "file_version_numbers: 24.1.0.0",
                           "product_version_numbers: 24.1.7.0", "CompanyName: Other Works", "FileDescription: Tiny Setup",
                           "FileVersion: 24.1\n", "ProductVersion: 24.1.7 beta"})
    EXPECT_NE(text.str().find(line), std::string::npos) << line << " in:\n" << text.str();

  // A level needs a manifest to hold it, which this engine lacks.
  project.resources.executionLevel = "asInvoker";
  // An execution level needs a manifest in the engine to hold it. The fixture engine has none, so
  // the build fails with "no manifest".
  EXPECT_FALSE(builder::BuildInstaller(project, ws.engine(), out, nullptr, report, error));
  EXPECT_NE(error.find("no manifest"), std::string::npos) << error;
}

// Corrupts one byte inside the archive. Inspect and extract must both report kArchiveChecksum, and
// a file that is not an executable must give kBadPeOffset.
TEST(BuilderBuild, DamageIsReportedByInspectAndExtract) {
  Workspace ws;
  builder::Project project;
  builder::Diagnostics d;
  ASSERT_TRUE(builder::LoadProject(ws.project(std::string(kFull)), project, d)) << d.text();
  const fs::path out = ws.dir() / "setup.exe";
  builder::BuildReport report;
  std::string error;
  ASSERT_TRUE(builder::BuildInstaller(project, ws.engine(), out, nullptr, report, error)) << error;
  // Held as a string so one byte can be changed and the file written back with WriteText.
  std::string bytes = ReadText(out);
  const std::vector<uint8_t> file(bytes.begin(), bytes.end());
  setup::MemorySource source(file);
  setup::SectionLocation loc;
  setup::SetupHeader header;
  ASSERT_EQ(setup::FindSetupSection(source, loc), 0);
  ASSERT_EQ(setup::ParseHeader(file.data() + loc.rawPointer, loc.rawSize, header), 0);
  // The byte sits 3 bytes before the archive's end: section start + blockEnd + archiveSize - 3.
  // XOR with 0x55 always changes it.
  bytes[loc.rawPointer + header.blockEnd + size_t(header.archiveSize) - 3] ^= 0x55;  // inside the archive
  WriteText(out, bytes);
  builder::Value v;
  EXPECT_EQ(builder::InspectInstaller(out, v, error), setup::kArchiveChecksum);
  std::ostringstream log;
  EXPECT_EQ(builder::ExtractInstaller(out, ws.dir() / "x", log, error), setup::kArchiveChecksum);
  WriteText(out, "not an installer");
  EXPECT_EQ(builder::InspectInstaller(out, v, error), setup::kBadPeOffset);
}

// Where the engine puts an entry: installation folder C:\P, %InstallDir% expanded.
std::string EngineTarget(const setup::ArchiveEntry& e) {
  setup::EntryPlacementFacts facts;
  facts.kind = e.kind;
  facts.flags = e.flags;
  facts.name = vk::DecodeNarrowPath(e.name);
  facts.destination = e.destination;
  facts.installDir = u"C:\\P";
  facts.uninstallDir = u"C:\\P\\uninst";
  // Expands only %InstallDir% and %UninstallDir%, with exact case, and every occurrence. The loop
  // ends because neither value contains a macro.
  facts.expandMacros = [](const vk::Streng& s) {
    vk::Streng out = s;
    for (const auto& [macro, value] : {std::pair<vk::Streng, vk::Streng>{u"%InstallDir%", u"C:\\P"},
                                       {u"%UninstallDir%", u"C:\\P\\uninst"}})
      for (size_t at; (at = out.find(macro)) != vk::Streng::npos;) out.replace(at, macro.size(), value);
    return out;
  };
  const setup::EntryPlacement placed = setup::PlaceEntry(facts);
  // Gives "damaged", or the target path with " +folder" when the engine would create the folder,
  // e.g. "C:\P\app\A\z.dll +folder".
  return placed.damaged ? "damaged" : vk::StrengToUtf8(placed.target) + (placed.createFolder ? " +folder" : "");
}

// Four tree globs must give entries in glob order, each glob's files sorted by bytes. The first
// glob gives ".hidden", "A/B/c.dll", "A/z.dll", "a-b/x.txt", "b.txt", "link.txt", "linkdir/c.dll",
// "Ä/ü.txt". The order follows '.' < 'A' < 'a' < 'b' < 'l' < 0xC3, and 'B' < 'z' inside A.
TEST(BuilderTree, EveryFileBelowTheFolderLandsInItsSubfolderInByteOrder) {
  Workspace ws;
  const fs::path p = ws.dir() / "payload";
  // Each file holds its own relative path, so its content identifies which source it came from.
  for (const char* f : {"b.txt", ".hidden", "A/z.dll", "A/B/c.dll", "a-b/x.txt", "\xc3\x84/\xc3\xbc.txt"})
    WriteText(p / f, f);
  // Symbolic links are followed: link.txt yields b.txt's data, and linkdir makes c.dll appear a
  // second time as linkdir/c.dll.
  fs::create_symlink("b.txt", p / "link.txt");
  fs::create_symlink("A/B", p / "linkdir");
  builder::Project project;
  builder::Diagnostics d;
  ASSERT_TRUE(builder::LoadProject(ws.project(std::string(kMinimal) + R"(
[[files]]
source = "payload/**"
destination = "%InstallDir%\\app"
[[files]]
source = "payload/**/*.dll"
[[files]]
source = "payload/**/x.txt"
to_uninstall_folder = true
[[files]]
source = "payload/A/**"
destination = "lib"
)"), project, d)) << d.text();
  const struct {
    const char* source;  // below payload/
    const char* target;  // where the engine puts it
  } expected[] = {
      {".hidden", "C:\\P\\app\\.hidden +folder"},
      {"A/B/c.dll", "C:\\P\\app\\A\\B\\c.dll +folder"},
      {"A/z.dll", "C:\\P\\app\\A\\z.dll +folder"},
      {"a-b/x.txt", "C:\\P\\app\\a-b\\x.txt +folder"},
      {"b.txt", "C:\\P\\app\\b.txt +folder"},
      {"link.txt", "C:\\P\\app\\link.txt +folder"},
      {"linkdir/c.dll", "C:\\P\\app\\linkdir\\c.dll +folder"},
      {"\xc3\x84/\xc3\xbc.txt", "C:\\P\\app\\\xc3\x84\\\xc3\xbc.txt +folder"},
      // Without a destination the subfolders lie below the kind's folder.
      {"A/B/c.dll", "C:\\P\\A\\B\\c.dll +folder"},
      {"A/z.dll", "C:\\P\\A\\z.dll +folder"},
      {"linkdir/c.dll", "C:\\P\\linkdir\\c.dll +folder"},
      {"a-b/x.txt", "C:\\P\\uninst\\a-b\\x.txt +folder"},
      // A destination without a backslash names a folder for a tree, not a new file name.
      {"A/B/c.dll", "C:\\P\\lib\\B\\c.dll +folder"},
      {"A/z.dll", "C:\\P\\lib\\z.dll +folder"},
  };
  ASSERT_EQ(project.files.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const builder::ProjectFile& f = project.files[i];
    EXPECT_EQ(f.source.lexically_relative(p).string(), fs::path(expected[i].source).string()) << i;
    EXPECT_EQ(EngineTarget(f.entry), expected[i].target) << i;
    EXPECT_EQ(ReadText(f.source), ReadText(p / expected[i].source)) << i;
  }
  // Entry 5 is link.txt, and its data is b.txt's content.
  EXPECT_EQ(ReadText(project.files[5].source), "b.txt") << "a link to a file gives that file's data";

  // A file at the top with no destination keeps the kind's folder, as a single file would.
  builder::Project top;
  // A tree glob whose only match is at the top of the tree, with kind font and no destination.
  ASSERT_TRUE(builder::LoadProject(ws.project(std::string(kMinimal) + "[[files]]\nsource = \"payload/**/b.txt\"\nkind = \"font\"\n"
                                                "font_name = \"B\"\n"),
                                   top, d)) << d.text();
  ASSERT_EQ(top.files.size(), 1u);
  // An empty destination leaves the choice of folder to the entry's kind.
  EXPECT_TRUE(top.files[0].entry.destination.empty());
}

// ExtractedPath maps a name and destination to a path below the extraction folder. A destination
// ending in a backslash is a folder, while "%installdir%\app" (macro case ignored) names the file
// itself as "app". "." and empty parts vanish, and %SystemDir% becomes a folder named SystemDir.
// "..", a drive colon and slashes in a name turn into "_" forms, so nothing escapes the folder.
TEST(BuilderTree, ExtractionRebuildsTheTreeAndStaysInsideItsFolder) {
  const struct {
    const char16_t* name;
    const char16_t* destination;
    const char* path;
  } rows[] = {
      {u"a.dll", u"", "a.dll"},
      {u"a.dll", u"b.dll", "b.dll"},
      {u"x.txt", u"%InstallDir%\\app\\docs\\", "app/docs/x.txt"},
      {u"x.txt", u"%installdir%\\app", "app"},
      {u"x.txt", u"bin\\.\\lib\\\\", "bin/lib/x.txt"},
      {u"x.dll", u"%SystemDir%\\", "SystemDir/x.dll"},
      {u"x.txt", u"..\\..\\etc\\", "_../_../etc/x.txt"},
      {u"x.txt", u"C:\\Tools\\", "C_/Tools/x.txt"},
      {u"sub/../x", u"", "sub_.._x"},
  };
  for (const auto& row : rows) EXPECT_EQ(builder::ExtractedPath(row.name, row.destination), row.path) << row.path;

  Workspace ws;
  const fs::path p = ws.dir() / "payload";
  const char* files[] = {"b.txt", "A/z.dll", "A/B/c.dll", "\xc3\x84/\xc3\xbc.txt"};
  for (const char* f : files) WriteText(p / f, f);
  builder::Project project;
  builder::Diagnostics d;
  // Builds and extracts a real tree to check that the subfolders come back below "app".
  ASSERT_TRUE(builder::LoadProject(ws.project(std::string(kMinimal) + "[[files]]\nsource = \"payload/**\"\n"
                                                "destination = \"%InstallDir%\\\\app\"\n"),
                                   project, d)) << d.text();
  builder::BuildReport report;
  std::string error;
  ASSERT_TRUE(builder::BuildInstaller(project, ws.engine(), ws.dir() / "out.exe", nullptr, report, error)) << error;
  std::ostringstream log;
  ASSERT_EQ(builder::ExtractInstaller(ws.dir() / "out.exe", ws.dir() / "out", log, error), 0) << error;
  // u8path reads the UTF-8 bytes of "Ä/ü.txt" as UTF-8 whatever the platform's narrow encoding is.
  for (const char* f : files) EXPECT_EQ(ReadText(ws.dir() / "out" / "app" / fs::u8path(f)), f) << f;
}

// Each case gets its own tree t<i>, holding a good same.txt next to one bad item. Loading must
// fail with the expected text, and the diagnostic must begin with files[0].source and the
// offending file's path.
TEST(BuilderTree, RefusesATreeWithANameTheEngineCannotTake) {
  struct Case {
    const char* bad;  // made below the tree next to a good file; "link:", "fifo:", "loop:" and "many:" make those
    const char* expected;  // in the diagnostics, after the file's path
    const char* extra = "";
  };
  // With "%InstallDir%\" and these 190 characters, the tree path "0123456789/0123456789/x" pushes
  // the whole path past 200 characters.
  const std::string longName(190, 'n');
  const Case cases[] = {
      {"CON.txt", "CON.txt\" is the name of a Windows device \\(CON\\)"},
      {"sub/lpt1", "lpt1\" is the name of a Windows device \\(lpt1\\)"},
      {"aux/readme", "aux/readme\" lies in the folder \"aux\", which is the name of a Windows device"},
      {"a:b.txt", "a:b.txt\" holds the character :, which Windows does not allow"},
      {"star*.txt", "holds the character \\*"},
      {"tab\t.txt", "holds a control character"},
      {"trailing.", "trailing.\" ends in a dot or a space"},
      {"50%/x.txt", "lies in a folder whose name holds '%'"},
      {"\xff.txt", "has a name that is not UTF-8 text"},
      {"Same.txt", "/same.txt\" and \"Same.txt\" differ only in case"},
      {"0123456789/0123456789/x", "makes a path of more than 200 characters", "destination = \"%InstallDir%\\\\LONGNAME\"\n"},
      {"deep/f.ttf", "need a destination folder", "kind = \"font\"\nfont_name = \"F\"\n"},
      {"link:nowhere", "is a symbolic link to nothing"},
      {"loop:.", "links back to a folder above it"},
      {"fifo:pipe", "is neither a file nor a folder"},
      {"many:aux", "and 5 more files of \"t15/\\*\\*\" cannot be installed either"},
  };
  Workspace ws;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const fs::path tree = ws.dir() / ("t" + std::to_string(i));
    WriteText(tree / "same.txt", "good");
    const std::string bad = c.bad;
    // "link:" makes a link to a missing target, and "loop:" makes d/up point at "..", which leads
    // back above d.
    if (bad.rfind("link:", 0) == 0) {
      fs::create_symlink(bad.substr(5), tree / "dangling");
    } else if (bad.rfind("loop:", 0) == 0) {
      fs::create_directories(tree / "d");
      fs::create_symlink("..", tree / "d" / "up");
    } else if (bad.rfind("many:", 0) == 0) {
      // Makes 25 files, f10 to f34, in a folder named after a device. The expected text shows the
      // report ends with a count of the remaining ones.
      for (int n = 10; n < 35; ++n) WriteText(tree / bad.substr(5) / ("f" + std::to_string(n)), "");
    } else if (bad.rfind("fifo:", 0) == 0) {
      // A POSIX named pipe, which is neither a regular file nor a folder.
      ASSERT_EQ(::mkfifo((tree / bad.substr(5)).c_str(), 0600), 0);
    } else {
      WriteText(tree / bad, "bad");
    }
    std::string extra = c.extra;
    // Swaps the 8-character placeholder for the 190-character name.
    if (auto at = extra.find("LONGNAME"); at != std::string::npos) extra.replace(at, 8, longName);
    builder::Project project;
    builder::Diagnostics d;
    EXPECT_FALSE(builder::LoadProject(
        ws.project(std::string(kMinimal) + "[[files]]\nsource = \"t" + std::to_string(i) + "/**\"\n" + extra), project, d))
        << c.bad;
    EXPECT_TRUE(std::regex_search(d.text(), std::regex(c.expected))) << c.bad << ": expected /" << c.expected << "/ in:\n"
                                                                     << d.text();
    EXPECT_NE(d.text().find("files[0].source: \"" + tree.string()), std::string::npos) << "names the file: " << d.text();
  }
  // The accepted globs above use "**" as a whole folder part after literal folders, followed by at
  // most one file pattern. These three break that rule.
  for (const char* source : {"t0/**/sub/*.dll", "t*/**", "t0/**x"}) {
    builder::Project project;
    builder::Diagnostics d;
    EXPECT_FALSE(builder::LoadProject(ws.project(std::string(kMinimal) + "[[files]]\nsource = \"" + source + "\"\n"), project, d));
    EXPECT_NE(d.text().find("\"**\" stands for every folder level"), std::string::npos) << source << ": " << d.text();
  }
}

using testdata::MixedData;

// The same project built with 1, 2, 3 and 8 jobs must give identical installers, under two chunk,
// cipher and preset settings. The six payload files total 6 * 40000 + 37000 * 15 = 795000 bytes.
TEST(BuilderBuild, EveryNumberOfJobsGivesTheSameInstaller) {
  Workspace ws;
  for (int i = 0; i < 6; ++i) WriteText(ws.dir() / "payload" / ("f" + std::to_string(i)), MixedData(40000 + 37000 * i, uint32_t(i)));
  for (const char* archive : {"chunk_size = 4096\nxz_preset = 1\n", "chunk_size = 5000\ncipher = true\nxz_preset = 0\n"}) {
    builder::Project project;
    builder::Diagnostics d;
    ASSERT_TRUE(builder::LoadProject(
        ws.project(std::string(kMinimal) + "[archive]\n" + archive + "[[files]]\nsource = \"payload/**\"\n"), project, d))
        << d.text();
    std::string one;
    for (unsigned jobs : {1u, 2u, 3u, 8u}) {
      builder::BuildOptions options;
      options.jobs = jobs;
      builder::BuildReport report;
      std::string error;
      const fs::path out = ws.dir() / "setup.exe";
      ASSERT_TRUE(builder::BuildInstaller(project, ws.engine(), out, nullptr, report, error, options)) << error;
      // The one-job build is the reference. Only this build is extracted and compared with the
      // payload.
      if (jobs == 1) {
        one = ReadText(out);
        // 795000 payload bytes / 5000 already gives 159, well above 100, so even the larger chunk
        // size yields many chunks.
        EXPECT_GT(report.plainSize / 5000, 100u) << "the payload spans many chunks";
        std::ostringstream log;
        ASSERT_EQ(builder::ExtractInstaller(out, ws.dir() / "x", log, error), 0) << error;
        for (int i = 0; i < 6; ++i)
          EXPECT_EQ(ReadText(ws.dir() / "x" / ("f" + std::to_string(i))), ReadText(ws.dir() / "payload" / ("f" + std::to_string(i))));
        fs::remove_all(ws.dir() / "x");
      } else {
        // EXPECT_TRUE with == reports only the job count and settings on failure, not the
        // installer bytes.
        EXPECT_TRUE(ReadText(out) == one) << jobs << " jobs, " << archive;
      }
    }
  }
}

TEST(BuilderBuild, ChunksInFlightStayBoundedAndARefusedChunkStopsTheWriter) {
  const std::string data = MixedData(300000, 7);
  // Writes one entry through an ArchiveWriter whose output callback keeps each frame and counts
  // it. Once more than acceptFrames frames have arrived the callback returns false, the writer
  // fails, and the lambda returns empty bytes.
  const auto pack = [&](setup::ChunkCompressor* compressor, size_t acceptFrames, size_t& frames) {
    setup::ArchiveWriterOptions options;
    options.chunkSize = 4096;
    options.xzPreset = 0;
    options.compressor = compressor;
    setup::Bytes stored;
    frames = 0;
    setup::ArchiveWriter writer(options, [&](const uint8_t* p, size_t n) {
      stored.insert(stored.end(), p, p + n);
      // With acceptFrames = 4, frames 1 to 4 are accepted and the fifth is refused.
      return ++frames <= acceptFrames;
    });
    setup::ArchiveEntry e;
    e.name = "data";
    const bool ok = writer.addItem(e, reinterpret_cast<const uint8_t*>(data.data()), data.size()) && writer.finish();
    return ok ? stored : setup::Bytes();
  };
  size_t frames = 0;
  // Without a compressor the writer packs the chunks itself. This is the reference output.
  const setup::Bytes alone = pack(nullptr, SIZE_MAX, frames);
  ASSERT_FALSE(alone.empty());
  builder::ParallelCompressor threads(3, 0, vk::XzCheck::Crc64, 4);
  // Threaded packing must match the single-threaded bytes. 300000 / 4096 is about 73.2, so there
  // are more than 70 frames.
  EXPECT_TRUE(pack(&threads, SIZE_MAX, frames) == alone);
  EXPECT_GT(frames, 70u);
  // The peak number of chunks in flight must stay at or below 4 and reach at least 3.
  EXPECT_LE(threads.peakInFlight(), 4u);
  EXPECT_GE(threads.peakInFlight(), 3u) << "the threads had chunks to share";

  // The output refuses the fifth frame: the writer fails at once and the threads end.
  builder::ParallelCompressor refused(3, 0, vk::XzCheck::Crc64, 4);
  EXPECT_TRUE(pack(&refused, 4, frames).empty());
  // Exactly 5 frames: nothing further reaches the output after the refusal.
  EXPECT_EQ(frames, 5u);
}

// There are exactly two catalogues, English then Deutsch, and each holds every id from 0 to
// kHighestTextId. For each id, the printf-style placeholders (flags, width, precision, l/ll/h,
// then d u s x X c) must appear in both languages in the same order.
TEST(BuilderCatalogue, BuiltInLanguagesCoverEveryTextWithTheSamePlaceholders) {
  const auto& all = builder::BuiltInCatalogues();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].name, "English");
  EXPECT_EQ(all[1].name, "Deutsch");
  const std::regex placeholder("%[-+ 0#]*[0-9]*(\\.[0-9]+)?(l|ll|h)?[dusxXc]");
  for (int id = 0; id <= builder::kHighestTextId; ++id) {
    std::vector<std::string> kinds[2];
    for (int l = 0; l < 2; ++l) {
      auto it = all[size_t(l)].texts.find(id);
      ASSERT_NE(it, all[size_t(l)].texts.end()) << all[size_t(l)].name << " lacks text " << id;
      // Macros are expanded before a text is used as a format.
      const std::string text = std::regex_replace(it->second, std::regex("%[A-Za-z][A-Za-z0-9]*%"), "");
      for (std::sregex_iterator m(text.begin(), text.end(), placeholder), end; m != end; ++m)
        kinds[l].push_back(m->str());
    }
    // Vectors compare order as well, so "%d %s" against "%s %d" fails.
    EXPECT_EQ(kinds[0], kinds[1]) << "text " << id;
  }
  EXPECT_EQ(all[0].texts.at(21), "Error");
}

}  // namespace
