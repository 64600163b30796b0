// Pictures that a project gives as PNG files, as the installer shows them: the background's
// picture blended with its own transparency.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/picture_fixture.h"
#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;

constexpr char kPage[] = "#32770";
constexpr char kBackground[] = "BrimsteadBackground";

std::string ShotFile(const std::string& name) { return BRIMSTEAD_E2E_OUTPUT_DIR "/project-pictures-" + name + ".png"; }

int Distance(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
  return most;
}

class ProjectPictures : public ::testing::Test {
protected:
  void SetUp() override {
    char name[] = "/tmp/brimstead-project-pictures-XXXXXX";
    dir_ = mkdtemp(name);
    std::ofstream(dir_ / "app.txt") << "app\r\n";
    fs::remove_all(Target());
  }
  void TearDown() override {
    fs::remove_all(Target());
    fs::remove_all(dir_);
  }
  static fs::path Target() { return e2e::DriveC() / "e2e-project-pictures"; }

  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  fs::path Build(const std::string& sections) {
    const fs::path toml = dir_ / "project.toml";
    std::ofstream(toml) << "[product]\nname = \"Pictures Sample\"\nversion = \"1.0\"\n"
                        << "[options]\nno_greeting_page = true\n" << sections << "\n[[files]]\nsource = \"app.txt\"\n";
    const fs::path exe = dir_ / "setup.exe";
    const std::string build = e2e::Builder() + " build " + toml.string() + " -o " + exe.string() + " --engine " +
                              e2e::TestEngine() + " -q";
    EXPECT_EQ(0, std::system(build.c_str())) << build;
    return exe;
  }

  fs::path dir_;
};

// A PNG of 40 x 40, its left half opaque orange, its right half white at half strength, tiled over
// one colour: the white half shows the colour through it, neither dropped nor added twice.
TEST_F(ProjectPictures, BackgroundPngBlendsWithItsOwnAlpha) {
  std::string row;
  for (int x = 0; x < 40; ++x) row += x < 20 ? std::string("\xFF\x80\x00\xFF", 4) : std::string("\xFF\xFF\xFF\x80", 4);
  WriteFile("emblem.png", fixture::Png(40, 40, 8, 6, std::vector<std::string>(40, row)));
  const fs::path exe = Build("[look]\ntaskbar_text = \"Pictures Sample Setup\"\ntop_color = \"#304050\"\n"
                             "bottom_color = \"#304050\"\nbitmap = \"emblem.png\"\nstretch_mode = \"tile\"\n");
  e2e::Launched run(e2e::ProgramCommandLine(exe.string(), "/d:\"C:\\e2e-project-pictures\""), true, 60000);
  ASSERT_TRUE(e2e::WaitWindow("Installation Complete", kPage)) << run.output();
  ASSERT_TRUE(e2e::WindowShot("Pictures Sample Setup", ShotFile("background"), kBackground)) << run.output();
  ASSERT_TRUE(e2e::PressButton("Installation Complete", "OK", kPage));
  EXPECT_EQ(1, run.wait(30000)) << run.output();

  const std::optional<e2e::Shot> shot = e2e::ReadShot(ShotFile("background"));
  ASSERT_TRUE(shot);
  // White at 128/255 over 0x304050: 128 + 0.498 x each component.
  for (int y : {100, 300})
    for (int column : {0, 3}) {
      EXPECT_LE(Distance(shot->at(column * 40 + 10, y), 0xFF8000), 4) << std::hex << shot->at(column * 40 + 10, y);
      EXPECT_LE(Distance(shot->at(column * 40 + 30, y), 0x98A0A8), 4) << std::hex << shot->at(column * 40 + 30, y);
    }
}

}  // namespace
