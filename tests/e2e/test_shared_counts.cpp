// A shared file's system-wide reference count through installations and removals of two
// products: counted once per product, not again on a reinstallation, and the file removed only
// when the last product goes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;

constexpr char kSharedDlls[] = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

class SharedCounts : public ::testing::Test {
protected:
  void SetUp() override {
    char name[] = "/tmp/brimstead-shared-XXXXXX";
    dir_ = mkdtemp(name);
    std::ofstream(dir_ / "app.txt") << "app\r\n";
    std::ofstream(dir_ / "common.dat") << "shared by two products\r\n";
  }
  void TearDown() override {
    for (const char* product : {"Shared One", "Shared Two"}) e2e::Reg({"delete", e2e::kUninstallList + std::string(product), "/f"});
    for (const char* view : {"/reg:32", "/reg:64"})
      e2e::RunWindowsProgram("reg", {"delete", kSharedDlls, "/v", shared_, "/f", view}, false);
    for (const char* folder : {"e2e-shared-one", "e2e-shared-two", "e2e-shared-common"}) fs::remove_all(e2e::DriveC() / folder);
    fs::remove_all(dir_);
  }

  fs::path Build(const std::string& product) {
    std::string file = product;
    std::replace(file.begin(), file.end(), ' ', '-');
    const fs::path toml = dir_ / (file + ".toml");
    std::ofstream(toml) << "[product]\nname = \"" << product << "\"\nversion = \"1.0\"\n"
                        << "shared_folder = \"C:\\\\e2e-shared-common\"\n"
                        << "[options]\nuninstaller = true\nquiet_uninstall = true\n"
                        << "[[files]]\nsource = \"app.txt\"\n[[files]]\nsource = \"common.dat\"\nkind = \"shared\"\n";
    const fs::path exe = dir_ / (file + ".exe");
    EXPECT_EQ("", e2e::BuildInstaller(toml, exe));
    return exe;
  }

  static void Install(const fs::path& exe, const std::string& folder) {
    e2e::Launched run(e2e::ProgramCommandLine(exe.string(), "/silent /d:\"C:\\" + folder + "\""), false);
    EXPECT_EQ(1, run.wait(40000)) << run.output();
  }
  static void Uninstall(const std::string& product) {
    const std::optional<std::string> command = e2e::EntryValue(product, "QuietUninstallString");
    ASSERT_TRUE(command) << product;
    e2e::Launched run(*command, false);
    EXPECT_EQ(0, run.wait(40000)) << run.output();
  }
  // The file's counter as "reg query" shows it ("0x2"); empty when there is none. The engine
  // counts in its own view (the 32-bit one for the 32-bit engine), so both are asked.
  std::string Count() const {
    for (const char* view : {"/reg:32", "/reg:64"}) {
      const e2e::Output out = e2e::RunWindowsProgram("reg", {"query", kSharedDlls, "/v", shared_, view}, false);
      const size_t at = out.out.find("REG_DWORD");
      if (at == std::string::npos) continue;
      const size_t begin = out.out.find("0x", at), end = out.out.find_first_of("\r\n", begin);
      return out.out.substr(begin, end - begin);
    }
    return "";
  }

  fs::path dir_;
  std::string shared_ = "C:\\e2e-shared-common\\common.dat";
};

TEST_F(SharedCounts, OncePerProductAndRemovedWithTheLast) {
  const fs::path one = Build("Shared One"), two = Build("Shared Two");
  Install(one, "e2e-shared-one");
  EXPECT_EQ("0x1", Count());
  EXPECT_EQ("\"" + shared_ + "\"", e2e::EntryValue("Shared One", "SharedFiles").value_or("<none>"));
  Install(one, "e2e-shared-one");
  EXPECT_EQ("0x1", Count()) << "a reinstallation counts the file again";
  Install(two, "e2e-shared-two");
  EXPECT_EQ("0x2", Count());

  Uninstall("Shared Two");
  EXPECT_EQ("0x1", Count());
  EXPECT_TRUE(fs::exists(e2e::DriveC() / "e2e-shared-common" / "common.dat")) << "still used by the first product";
  Uninstall("Shared One");
  EXPECT_EQ("", Count());
  EXPECT_FALSE(fs::exists(e2e::DriveC() / "e2e-shared-common" / "common.dat"));
}

}  // namespace
