// Where an installation goes under Wine: a folder kept in the registry, the folder of a master
// product, and the folder page with its refusals and questions.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;
using e2e::DriveC;
using e2e::ReadFile;

// The registry value "Path" is read from under this key. Clean deletes the whole
// "HKCU\Software\Brimstead E2E" tree, so each test starts without the key.
constexpr char kFolderKey[] = "HKCU\\Software\\Brimstead E2E\\Folders";

// Each test gets a fresh source folder holding app.txt. Clean runs before and after each test, so
// no test sees registry entries or install folders left by another.
class InstallFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX inside this buffer, so the buffer must be a writable array and
    // not a string literal.
    char dirName[] = "/tmp/brimstead-folder-XXXXXX";
    dir_ = mkdtemp(dirName);
    // Every installer built here packs only this file, so any installed app.txt must read "app\n".
    std::ofstream(dir_ / "app.txt") << "app\n";
    // Clean also runs before the test, since a run that stopped early may have left entries and
    // folders behind.
    Clean();
  }
  void TearDown() override {
    Clean();
    fs::remove_all(dir_);
  }
  void Clean() {
    // Both the sample's uninstall entry and the master's entry go, because the master test adds
    // one for "Folder Master". /f stops reg from asking, and the result is not checked, so a key
    // that is already gone does no harm.
    for (const char* name : {"Folder Sample", "Folder Master"}) e2e::Reg({"delete", e2e::kUninstallList + std::string(name), "/f"});
    e2e::Reg({"delete", "HKCU\\Software\\Brimstead E2E", "/f"});
    for (const char* folder : {"e2e-folder", "e2e-folder-master", "e2e-folder-new"}) fs::remove_all(DriveC() / folder);
    // The relative test may install under either Program Files folder, and name_ is the default
    // folder a wrong run would create there, so both folders are cleared under both.
    for (const char* programFiles : {"Program Files", "Program Files (x86)"})
      for (const std::string& folder : {std::string("E2E Relative"), name_})
        fs::remove_all(DriveC() / programFiles / folder);
  }

  // product adds lines to [product]. rest comes right after the fixed [options] keys, so a bare
  // key such as folder_page joins [options], while text that starts with a table header, like the
  // master test's [master], opens its own table.
  fs::path Build(const std::string& name, const std::string& product, const std::string& rest = "") {
    std::ofstream(dir_ / (name + ".toml"))
        << "[product]\nname = \"" << name_ << "\"\nversion = \"1.0\"\n" << product
        << "\n[options]\nno_completion_notice = true\nno_background_window = true\nno_greeting_page = true\n" << rest
        << "\n[[files]]\nsource = \"app.txt\"\n";
    const fs::path exe = dir_ / (name + ".exe");
    // EXPECT and not ASSERT, since gtest's fatal assertions can only be used in functions that
    // return void. An empty string from BuildInstaller is taken as a build with no error.
    EXPECT_EQ("", e2e::BuildInstaller(dir_ / (name + ".toml"), exe));
    return exe;
  }

  // A run that ends on its own; with windows, the one error box it shows is read and closed.
  std::string RunToEnd(const fs::path& exe, const std::string& args, bool expectBox) {
    e2e::Launched run(e2e::ProgramCommandLine(exe.string(), args), true, 60000);
    std::string message;
    if (expectBox) {
      // "#32770" is the standard Windows dialog class, so this waits for a dialog titled "Error".
      const std::optional<e2e::Window> box = e2e::WaitWindow("Error", "#32770");
      EXPECT_TRUE(box) << run.output();
      // The text is read before OK is pressed, because pressing OK closes the box.
      if (box) message = box->message();
      EXPECT_TRUE(e2e::PressButton("Error", "OK", "#32770"));
    }
    // Refused runs and successful silent installs alike are expected to end with 1 here.
    EXPECT_EQ(1, run.wait(40000)) << run.output();
    return message;
  }

  fs::path dir_;
  // Used as the product name in every build. Message boxes are titled name_ + " Setup", and the
  // relative test checks that no folder of this name appears under Program Files.
  std::string name_ = "Folder Sample";
};

// Three runs in turn: with no value, the run reports that it cannot read the path. With a value
// naming a missing folder, the run reports it and ignores /d:. Once that folder exists, a silent
// run installs into it.
TEST_F(InstallFolderTest, AFolderKeptInTheRegistryMustBeThereAndExist) {
  // The single quotes make a TOML literal string, so the key's backslashes stay as written; the
  // final \Path names the value.
  const fs::path exe = Build("registry", std::string("install_folder = '") + kFolderKey + "\\Path'");
  const std::string reference = std::string(kFolderKey) + "\\Path";
  EXPECT_EQ("Failed to obtain installation path from \"" + reference + "\"", RunToEnd(exe, "", true));

  e2e::Reg({"add", kFolderKey, "/v", "Path", "/t", "REG_SZ", "/d", "C:\\e2e-folder", "/f"});
  EXPECT_EQ("Installation path \"C:\\e2e-folder\" obtained from \"" + reference + "\" does not exist.",
            RunToEnd(exe, "/d:\"C:\\e2e-folder-new\"", true));
  // The folder given on the command line was neither used nor created, because the registry
  // setting takes its place.
  EXPECT_FALSE(fs::exists(DriveC() / "e2e-folder-new"));

  // Only now does the kept folder exist, so the next run can install into it.
  fs::create_directories(DriveC() / "e2e-folder");
  RunToEnd(exe, "/silent", false);
  EXPECT_EQ("app\n", ReadFile(DriveC() / "e2e-folder" / "app.txt"));
}

// A relative /d: folder keeps the user's path under Program Files (the engine's own, which one
// depends on the build under test), instead of the product's default name there.
TEST_F(InstallFolderTest, ARelativeFolderOnTheCommandLineGoesUnderProgramFilesAsGiven) {
  const fs::path exe = Build("relative", "");
  RunToEnd(exe, "/silent /d:\"E2E Relative\\Sub\"", false);
  int found = 0;
  for (const char* programFiles : {"Program Files", "Program Files (x86)"}) {
    // The comparison gives 0 or 1, so found counts the Program Files folders that got the file
    // with its content.
    found += ReadFile(DriveC() / programFiles / "E2E Relative" / "Sub" / "app.txt") == "app\n";
    EXPECT_FALSE(fs::exists(DriveC() / programFiles / name_)) << programFiles;
  }
  // Exactly one of the two must hold it, whichever one the engine uses.
  EXPECT_EQ(1, found);
}

// The master is first absent, then present at DisplayVersion 1.5, below minimum_version 2.0, which
// is refused both with and without windows. At 2.0 the install goes into the master's
// InstallLocation.
TEST_F(InstallFolderTest, AMasterProductMustBeInstalledInItsVersionAndLendsItsFolder) {
  // This text goes in as rest, so it follows [options] and opens the [master] table. The messages
  // name the master by its title, "The Master", not by its entry name.
  const std::string master = "[master]\nname = \"Folder Master\"\ntitle = \"The Master\"\nminimum_version = \"2.0\"\n";
  const fs::path exe = Build("addon", "install_folder = '<master>'", master);
  EXPECT_EQ("Folder Sample requires The Master, which is not installed on this computer.\r\n\r\n"
            "Please install it first, then run this Setup again.",
            RunToEnd(exe, "", true));

  const std::string entry = e2e::kUninstallList + std::string("Folder Master");
  // A minimal uninstall entry for the master. uninstall.exe does not have to exist for these
  // checks.
  for (const auto& [value, data] : {std::pair<std::string, std::string>{"UninstallString", "uninstall.exe"},
                                    {"DisplayVersion", "1.5"}, {"InstallLocation", "C:\\e2e-folder-master"}})
    e2e::Reg({"add", entry, "/v", value, "/t", "REG_SZ", "/d", data, "/f"});
  EXPECT_EQ("Folder Sample requires version 2.0 or later of The Master.\r\n\r\n"
            "Please update it first, then run this Setup again.",
            RunToEnd(exe, "", true));
  // Silent, the too-old master shows no box, yet the run still writes nothing into the master's
  // folder.
  RunToEnd(exe, "/silent", false);
  EXPECT_FALSE(fs::exists(DriveC() / "e2e-folder-master" / "app.txt"));

  // /f overwrites the existing 1.5 with 2.0, which meets the minimum exactly.
  e2e::Reg({"add", entry, "/v", "DisplayVersion", "/t", "REG_SZ", "/d", "2.0", "/f"});
  RunToEnd(exe, "/silent", false);
  EXPECT_EQ("app\n", ReadFile(DriveC() / "e2e-folder-master" / "app.txt"));
}

// The folder page comes back after each refusal until the user settles or cancels.
TEST_F(InstallFolderTest, TheFolderPageRefusesADriveRootAndAsksBeforeCreatingAFolder) {
  const fs::path exe = Build("page", "", "folder_page = true");
  {
    // Unescaped, the argument is /d:"C:\", which offers the root of drive C.
    e2e::Launched run(e2e::ProgramCommandLine(exe.string(), "/d:\"C:\\\""), true, 60000);
    ASSERT_TRUE(e2e::WaitWindow("Choose Installation Folder", "#32770")) << run.output();
    ASSERT_TRUE(e2e::PressButton("Choose Installation Folder", "&Install", "#32770"));
    const std::optional<e2e::Window> refusal = e2e::WaitWindow(name_ + " Setup", "#32770");
    ASSERT_TRUE(refusal) << run.output();
    // Only a fragment is matched, so other wording in the message does not matter.
    EXPECT_NE(std::string::npos, refusal->message().find("root folder of a drive")) << refusal->message();
    ASSERT_TRUE(e2e::PressButton(name_ + " Setup", "OK", "#32770"));
    // After OK the page comes back instead of the run ending, and Cancel then leads to the
    // "Cancelled" box.
    ASSERT_TRUE(e2e::WaitWindow("Choose Installation Folder", "#32770")) << "the page comes back";
    ASSERT_TRUE(e2e::PressButton("Choose Installation Folder", "Cancel", "#32770"));
    ASSERT_TRUE(e2e::WaitWindow("Cancelled", "#32770")) << run.output();
    EXPECT_TRUE(e2e::PressButton("Cancelled", "OK", "#32770"));
    EXPECT_EQ(1, run.wait(20000)) << run.output();
  }
  // The proposed folder ends in a backslash, which the field check below shows is dropped.
  e2e::Launched run(e2e::ProgramCommandLine(exe.string(), "/d:\"C:\\e2e-folder-new\\\""), true, 60000);
  const std::optional<e2e::Window> page = e2e::WaitWindow("Choose Installation Folder", "#32770");
  ASSERT_TRUE(page) << run.output();
  EXPECT_EQ("C:\\e2e-folder-new", page->text(1015)) << "the folder field holds the proposal";
  ASSERT_TRUE(e2e::PressButton("Choose Installation Folder", "&Install", "#32770"));
  const std::optional<e2e::Window> question = e2e::WaitWindow(name_ + " Setup", "#32770");
  ASSERT_TRUE(question) << run.output();
  // The message puts the folder on its own line, followed by CRLF and "does not exist."
  EXPECT_NE(std::string::npos, question->message().find("C:\\e2e-folder-new\r\ndoes not exist.")) << question->message();
  // Answering Yes creates the missing folder, and the run goes on to install app.txt there.
  ASSERT_TRUE(e2e::PressButton(name_ + " Setup", "&Yes", "#32770"));
  EXPECT_EQ(1, run.wait(30000)) << run.output();
  EXPECT_EQ("app\n", ReadFile(DriveC() / "e2e-folder-new" / "app.txt"));
}

}  // namespace
