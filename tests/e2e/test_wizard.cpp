// The wizard's pages as a user meets them: which appear, what they say, and where each choice
// leads.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;

class Wizard : public ::testing::Test {
protected:
  void SetUp() override {
    char name[] = "/tmp/brimstead-wizard-XXXXXX";
    dir_ = mkdtemp(name);
    std::ofstream(dir_ / "app.txt") << "app\n";
    target_ = e2e::DriveC() / "e2e-wizard";
    fs::remove_all(target_);
  }
  void TearDown() override {
    fs::remove_all(target_);
    fs::remove_all(dir_);
  }

  fs::path Build(const std::string& name, const std::string& product, const std::string& rest = "") {
    std::ofstream(dir_ / (name + ".toml")) << "[product]\nname = \"Wizard Sample\"\nversion = \"1.0\"\n"
                                           << product << "\n[[files]]\nsource = \"app.txt\"\n"
                                           << rest;
    const fs::path exe = dir_ / (name + ".exe");
    const std::string build = e2e::Builder() + " build " + (dir_ / (name + ".toml")).string() + " -o " + exe.string() +
                              " --engine " + e2e::TestEngine() + " -q";
    EXPECT_EQ(0, std::system(build.c_str())) << build;
    return exe;
  }

  fs::path dir_, target_;
};

// Nobody can type the password into a run without windows, so the run ends as cancelled and
// installs nothing; the same product without a password installs.
TEST_F(Wizard, APasswordProtectedRunWithoutWindowsInstallsNothing) {
  const fs::path locked = Build("locked", "password = \"s3cret\"");
  e2e::Launched run(e2e::ProgramCommandLine(locked.string(), "/silent /d:\"C:\\e2e-wizard\""), true, 45000);
  EXPECT_FALSE(e2e::WaitWindow("", "#32770", 2000)) << "a silent run shows no window";
  EXPECT_EQ(1, run.wait(40000)) << run.output();
  EXPECT_FALSE(fs::exists(target_ / "app.txt"));

  const fs::path open = Build("open", "");
  e2e::Launched control(e2e::ProgramCommandLine(open.string(), "/silent /d:\"C:\\e2e-wizard\""), false, 45000);
  EXPECT_EQ(1, control.wait(40000)) << control.output();
  EXPECT_TRUE(fs::exists(target_ / "app.txt"));
}

}  // namespace
