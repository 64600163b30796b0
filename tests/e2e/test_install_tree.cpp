// A product given as a folder tree installs under Wine with every file in its subfolder, when
// its chunks were compressed on several threads.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/common/mixed_data.h"
#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

using testdata::MixedData;

TEST(InstallTree, EveryFileOfTheTreeLandsInItsSubfolderIntact) {
  char name[] = "/tmp/brimstead-tree-XXXXXX";
  const fs::path dir = mkdtemp(name);
  const struct {
    const char* path;  // below the tree
    size_t size;
  } files[] = {
      {"app.exe", 300000}, {".config", 10}, {"bin/tool.dll", 200000}, {"bin/plugins/a.dll", 150000},
      {"docs/deep/deeper/manual.txt", 90000}, {"docs/\xc3\xa9t\xc3\xa9.txt", 5000}, {"empty.txt", 0},
  };
  uint32_t seed = 1;
  for (const auto& f : files) WriteFile(dir / "payload" / f.path, MixedData(f.size, seed++));
  // Machine code, whose chunks the builder packs with the x86 branch filter: the engine undoes it.
  const std::string code = e2e::ReadFile(e2e::TestEngine());
  WriteFile(dir / "payload" / "bin" / "code.dll", code);
  WriteFile(dir / "project.toml",
            "[product]\nname = \"E2E Tree\"\nuninstall_folder = \"uninst\"\n"
            "[options]\nuninstaller = true\nquiet_uninstall = true\n"
            "[archive]\nchunk_size = 16384\nxz_preset = 1\n"
            "[[files]]\nsource = \"payload/**\"\ndestination = \"%InstallDir%\\\\app\"\n");
  const fs::path exe = dir / "setup.exe";
  setenv("BRIMSTEAD_JOBS", "2", 1);
  ASSERT_EQ("", e2e::BuildInstaller(dir / "project.toml", exe));
  unsetenv("BRIMSTEAD_JOBS");

  const std::string folder = "C:\\e2e-tree\\product";
  const fs::path onLinux = e2e::DriveC() / "e2e-tree" / "product";
  fs::remove_all(onLinux);
  e2e::Launched run(e2e::ProgramCommandLine(exe.string(), "/silent /d:\"" + folder + "\""), false, 60000);
  EXPECT_EQ(1, run.wait(55000)) << run.output();
  seed = 1;
  for (const auto& f : files) {
    const fs::path placed = onLinux / "app" / f.path;
    EXPECT_TRUE(fs::is_regular_file(placed)) << f.path;
    EXPECT_TRUE(e2e::ReadFile(placed) == MixedData(f.size, seed++)) << f.path << " is not intact";
  }
  EXPECT_TRUE(e2e::ReadFile(onLinux / "app" / "bin" / "code.dll") == code) << "machine code is not intact";

  // The uninstaller takes every subfolder with it, also those that held only folders.
  const std::optional<std::string> command = e2e::EntryValue("E2E Tree", "QuietUninstallString");
  ASSERT_TRUE(command);
  e2e::Launched removal(*command, false, 90000);
  EXPECT_EQ(0, removal.wait(90000)) << removal.output();
  EXPECT_TRUE(e2e::Within(30, [&] { return !fs::exists(onLinux); })) << "the installation folder stays";
  fs::remove_all(onLinux.parent_path());
  fs::remove_all(dir);
}

}  // namespace
