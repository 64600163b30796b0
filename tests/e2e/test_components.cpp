// Components that the system must know about: a font, an MSI package, a Control Panel applet,
// two COM servers, a type library and a driver INF, installed and removed again by a real
// installer under Wine. The fixtures are built from source (see fixtures/README.md).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <strings.h>

#include <chrono>
#include <functional>
#include <set>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;
using e2e::ReadFile;

const fs::path kFixtures = fs::path(BRIMSTEAD_E2E_OUTPUT_DIR) / "fixtures";
constexpr char kProduct[] = "E2E Components";
constexpr char kFace[] = "Brimstead Test Glyphs";
constexpr char kFontsKey[] = "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
constexpr char kAppletClass[] = "{6B1D2D1E-7A4B-4C55-9F2A-1B5E0C0D0003}";
constexpr char kServerClass[] = "HKLM\\Software\\Classes\\CLSID\\{6B1D2D1E-7A4B-4C55-9F2A-1B5E0C0D0001}";
constexpr char kRefusingServer[] = "HKLM\\Software\\Brimstead Test\\Refusing Server";
constexpr char kTypeLibrary[] = "HKLM\\Software\\Classes\\TypeLib\\{6B1D2D1E-7A4B-4C55-9F2A-1B5E0C0D0002}";
constexpr char kMsiValueKey[] = "HKLM\\Software\\Brimstead Test MSI";
constexpr char kNameSpace[] = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ControlPanel\\NameSpace\\";

std::string View(int bits) { return bits == 64 ? "/reg:64" : "/reg:32"; }

// "reg query" of one value (or of the key with an empty name) in a view; empty when it is missing.
std::string Query(const std::string& key, const std::string& name, int bits) {
  std::vector<std::string> args = {"query", key};
  if (!name.empty()) args.insert(args.end(), {"/v", name});
  args.push_back(View(bits));
  const e2e::Output out = e2e::RunWindowsProgram("reg", args, false);
  return out.linuxStatus == 0 ? out.out : "";
}

// A registry export's lines (UTF-16 zero bytes dropped), for a comparison that shows what
// differs. Wine's own cache of the fonts it has seen is left out: it keeps a font's entry after
// the font has gone, as a cache may.
std::set<std::string> Lines(std::string text) {
  std::erase(text, '\0');
  std::set<std::string> lines;
  bool cache = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.starts_with("[")) cache = line.starts_with("[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Cache");
    if (!cache) lines.insert(line);
  }
  return lines;
}

bool FontListed() {
  return e2e::RunWindowsProgram(e2e::SupportDir() + "/fontprobe.exe", {kFace}, false).linuxStatus == 0;
}

class Components : public ::testing::Test {
protected:
  void SetUp() override {
    char name[] = "/tmp/brimstead-components-XXXXXX";
    dir_ = mkdtemp(name);
  }
  void TearDown() override {
    e2e::Reg({"delete", e2e::kUninstallList + std::string(kProduct), "/f"});
    fs::remove_all(Target());
    fs::remove_all(dir_);
  }

  fs::path Target() const { return e2e::DriveC() / "e2e-components"; }

  // Builds the product with the given [[files]] tables and installs it silently; the exit code.
  int Install(const std::string& files) {
    std::ofstream(dir_ / "app.txt") << "app\r\n";
    std::ofstream(dir_ / "project.toml") << "[product]\nname = \"" << kProduct << "\"\nversion = \"1.0\"\n"
                                         << "uninstall_folder = \"uninst\"\n"
                                         << "[options]\nuninstaller = true\nquiet_uninstall = true\n"
                                         << "always_write_log = true\n"
                                         << "[[files]]\nsource = \"app.txt\"\n"
                                         << files;
    const std::string failed = e2e::BuildInstaller(dir_ / "project.toml", dir_ / "setup.exe");
    EXPECT_EQ("", failed);
    if (!failed.empty()) return -1;
    e2e::Launched run(e2e::ProgramCommandLine((dir_ / "setup.exe").string(), "/silent /d:\"C:\\e2e-components\""),
                      false, 90000);
    return run.wait(90000).value_or(-1);
  }
  void Uninstall() {
    const std::optional<std::string> command = e2e::EntryValue(kProduct, "QuietUninstallString");
    ASSERT_TRUE(command);
    e2e::Launched run(*command, false, 90000);
    ASSERT_EQ(0, run.wait(90000)) << run.output();
    ASSERT_TRUE(e2e::Within(30, [&] { return !fs::exists(Target()); })) << "the uninstaller's folder stays";
  }
  std::string Log() const { return ReadFile(Target() / "uninst" / "Install.log"); }

  static std::string FixtureFile(const std::string& name) { return e2e::WindowsPath((kFixtures / name).string()); }

  fs::path dir_;
};

// One entry of each kind: every registration is logged, visible in the system, recorded, and
// undone by the uninstaller, which leaves drive C and the registry as they were.
TEST_F(Components, EachKindRegisteredAndRemovedAgain) {
  const int bits = e2e::TestEngineBits();
  ASSERT_FALSE(FontListed()) << "the test font is already known";
  // The Windows Installer makes its own folder and keys on its first package; that first use is
  // here, before the picture of the prefix is taken.
  e2e::RunWindowsProgram("msiexec", {"/i", FixtureFile("package.msi"), "/qn"}, false);
  e2e::RunWindowsProgram("msiexec", {"/x", FixtureFile("package.msi"), "/qn"}, false);
  // Windows has the Control Panel's name space from the start; a fresh Wine prefix may not have
  // it in the 64-bit view, and the applet's key would leave the new parents behind.
  e2e::Reg({"add", std::string(kNameSpace).substr(0, std::string(kNameSpace).size() - 1), "/f"});
  const std::set<std::string> filesBefore = e2e::DriveCListing();
  const std::string registryBefore = e2e::SoftwareRegistry();

  const std::string files =
      "[[files]]\nsource = '" + (kFixtures / "test_font.ttf").string() + "'\nkind = \"font\"\n" +
      "font_name = \"" + kFace + " (TrueType)\"\n" +
      "[[files]]\nsource = '" + (kFixtures / "package.msi").string() + "'\nkind = \"msi-package\"\n" +
      "msi_ui_level = 3\nmsi_uninstall = true\n" +
      "[[files]]\nsource = '" + e2e::SupportDir() + "/applet.cpl'\nkind = \"control-panel-applet\"\n" +
      "applet_name = \"Brimstead Test Applet\"\napplet_arguments = \"-show\"\napplet_clsid = \"" + kAppletClass + "\"\n" +
      "[[files]]\nsource = '" + e2e::SupportDir() + "/comserver.dll'\nkind = \"com-server\"\n" +
      "[[files]]\nsource = '" + e2e::SupportDir() + "/comserver_refuses.dll'\nkind = \"com-server\"\n" +
      "[[files]]\nsource = '" + (kFixtures / "components.tlb").string() + "'\nkind = \"type-library\"\n" +
      "[[files]]\nsource = '" + (kFixtures / "driver.inf").string() + "'\nkind = \"driver-inf\"\n";
  ASSERT_EQ(1, Install(files));
  const std::string log = Log();
  const std::string windows = "C:\\e2e-components\\";

  // The font: its value, and a new process finds it.
  EXPECT_NE(Query(kFontsKey, std::string(kFace) + " (TrueType)", bits).find("test_font.ttf"), std::string::npos);
  EXPECT_TRUE(fs::exists(e2e::DriveC() / "windows" / "Fonts" / "test_font.ttf"));
  EXPECT_TRUE(FontListed());

  // The MSI package ran: its file and value are there, and the uninstaller will remove it.
  EXPECT_NE(log.find("Installing MSI package \"" + windows + "package.msi\"...OK\r\n"), std::string::npos) << log;
  EXPECT_NE(Query(kMsiValueKey, "Installed", 32).find("yes"), std::string::npos) << "a 32-bit package";
  const fs::path msiPayload = e2e::DriveC() / "Program Files (x86)" / "Brimstead Test MSI" / "msi-payload.txt";
  const fs::path msiPayload64 = e2e::DriveC() / "Program Files" / "Brimstead Test MSI" / "msi-payload.txt";
  EXPECT_TRUE(fs::exists(msiPayload) || fs::exists(msiPayload64));
  const std::string data = ReadFile(Target() / "uninst" / "Uninstall.DAT");
  EXPECT_NE(data.find("[MSI]\r\n\"" + windows + "package.msi\",3\r\n"), std::string::npos) << data;

  // The applet: its four keys in the 64-bit view, two of them recorded for removal.
  EXPECT_NE(log.find("Registering control panel applet \"Brimstead Test Applet\"...OK\r\n"), std::string::npos) << log;
  const std::string appletClass = std::string("HKLM\\Software\\Classes\\CLSID\\") + kAppletClass;
  EXPECT_NE(Query(appletClass, "", 64).find("Brimstead Test Applet"), std::string::npos);
  EXPECT_NE(Query(appletClass + "\\DefaultIcon", "", 64).find(windows + "applet.cpl"), std::string::npos);
  EXPECT_NE(Query(appletClass + "\\Shell\\Open\\Command", "", 64).find("\"" + windows + "applet.cpl\" -show"),
            std::string::npos);
  EXPECT_NE(Query(kNameSpace + std::string(kAppletClass), "", 64).find("Brimstead Test Applet"), std::string::npos);
  EXPECT_NE(data.find("*\\HKLM\\" + appletClass.substr(5) + "\r\n"), std::string::npos) << data;

  // Both COM servers are reported registered; the refusing one through its own export after
  // regsvr32 failed (it counts both calls).
  const std::regex server("Registering COM File \"[^\"]*\\\\comserver\\.dll\"\\.\\.\\.OK\r\n");
  const std::regex refusing("Registering COM File \"[^\"]*\\\\comserver_refuses\\.dll\"\\.\\.\\.OK\r\n");
  EXPECT_TRUE(std::regex_search(log, server)) << log;
  EXPECT_TRUE(std::regex_search(log, refusing)) << log;
  EXPECT_NE(Query(kServerClass + std::string("\\InprocServer32"), "", bits).find("comserver.dll"), std::string::npos);
  EXPECT_NE(Query(kRefusingServer, "RegisterCalls", bits).find("0x2"), std::string::npos);

  // The type library, then the driver with its place in the driver store.
  EXPECT_TRUE(std::regex_search(log, std::regex("Registering Type Library \"[^\"]*\\\\components\\.tlb\"\\.\\.\\.OK\r\n")))
      << log;
  EXPECT_NE(Query(kTypeLibrary, "", bits), "");
  std::smatch placed;
  ASSERT_TRUE(std::regex_search(log, placed,
                                std::regex("\r\nInstalling driver \"" + std::regex_replace(windows, std::regex("\\\\"), "\\\\") +
                                           "driver\\.inf\"\\.\\.\\.OK\r\nFinal driver location: ([^\r\n]+)\r\n")))
      << log;
  const std::string storeName = placed[1].str();
  EXPECT_NE(data.find("[INF]\r\n" + storeName + "\r\n"), std::string::npos) << data;
  // The store's file, found whatever the letter case of the name the system gave.
  const std::string storeFile = std::regex_replace(storeName, std::regex(".*\\\\"), "");
  const auto storeFileThere = [&] {
    for (const auto& e : fs::directory_iterator(e2e::DriveC() / "windows" / "inf"))
      if (strcasecmp(e.path().filename().c_str(), storeFile.c_str()) == 0) return true;
    return false;
  };
  EXPECT_TRUE(storeFileThere()) << storeName;

  ASSERT_NO_FATAL_FAILURE(Uninstall());
  EXPECT_FALSE(FontListed());
  EXPECT_EQ(Query(appletClass, "", 64), "");
  EXPECT_EQ(Query(kNameSpace + std::string(kAppletClass), "", 64), "");
  EXPECT_EQ(Query(kServerClass, "", bits), "");
  EXPECT_EQ(Query(kRefusingServer, "", bits), "");
  EXPECT_EQ(Query(kTypeLibrary, "", bits), "");
  EXPECT_EQ(Query(kMsiValueKey, "", 32), "");
  EXPECT_FALSE(storeFileThere()) << storeName;

  const std::set<std::string> filesAfter = e2e::DriveCListing();
  for (const std::string& f : filesAfter)
    EXPECT_TRUE(filesBefore.count(f)) << "left behind: " << f;
  for (const std::string& f : filesBefore)
    EXPECT_TRUE(filesAfter.count(f)) << "gone: " << f;
  const std::string registryAfter = e2e::SoftwareRegistry();
  const std::set<std::string> linesBefore = Lines(registryBefore), linesAfter = Lines(registryAfter);
  for (const std::string& line : linesAfter)
    EXPECT_TRUE(linesBefore.count(line)) << "registry, left behind: " << line;
  for (const std::string& line : linesBefore)
    EXPECT_TRUE(linesAfter.count(line)) << "registry, gone: " << line;
}

// Registrations that fail are logged and the run goes on: a package that needs a restart is a
// failure of the installation (the product is not ready yet), summed up with its code; a COM
// server that neither regsvr32 nor the installer can register reports regsvr32's code.
TEST_F(Components, FailuresAreLoggedAndTheRunGoesOn) {
  std::ofstream(dir_ / "notaserver.dll") << "not a DLL\r\n";
  ASSERT_EQ(1, Install("[[files]]\nsource = '" + (kFixtures / "package_reboot.msi").string() +
                       "'\nkind = \"msi-package\"\nmsi_uninstall = true\n"
                       "[[files]]\nsource = \"notaserver.dll\"\nkind = \"com-server\"\n"
                       "destination = \"%InstallDir%\\\\notaserver.dll\"\n"));
  const std::string log = Log();
  const std::string line = "Installing MSI package \"C:\\e2e-components\\package_reboot.msi\"...FAILED code 3010: ";
  const size_t first = log.find(line);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find(line, first + line.size()), std::string::npos) << "not in the failure summary:\n" << log;
  EXPECT_EQ(ReadFile(Target() / "uninst" / "Uninstall.DAT").find("[MSI]"), std::string::npos)
      << "a failed package is not removed by the uninstaller";
  EXPECT_TRUE(std::regex_search(
      log, std::regex("Registering COM File \"C:\\\\e2e-components\\\\notaserver\\.dll\"\\.\\.\\.FAILED, code [1-9][0-9]*\r\n")))
      << log;
  // The package did install; it is removed here, as its vendor's own uninstallation would.
  e2e::RunWindowsProgram("msiexec", {"/x", FixtureFile("package_reboot.msi"), "/qn"}, false);
  ASSERT_NO_FATAL_FAILURE(Uninstall());
}

}  // namespace
