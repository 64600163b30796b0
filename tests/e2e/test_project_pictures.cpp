// Pictures that a project gives as PNG files, as the installer shows them: the background's
// picture blended with its own transparency, and the pages' side picture, header band and
// button image in place of the engine's own.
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

  fs::path Build(const std::string& options, const std::string& sections) {
    const fs::path toml = dir_ / "project.toml";
    std::ofstream(toml) << "[product]\nname = \"Pictures Sample\"\nversion = \"1.0\"\n"
                        << "[options]\n" << options << "\n" << sections << "\n[[files]]\nsource = \"app.txt\"\n";
    const fs::path exe = dir_ / "setup.exe";
    EXPECT_EQ("", e2e::BuildInstaller(toml, exe));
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
  const fs::path exe = Build("no_greeting_page = true", "[look]\ntaskbar_text = \"Pictures Sample Setup\"\ntop_color = \"#304050\"\n"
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
      EXPECT_LE(e2e::ColourDistance(shot->at(column * 40 + 10, y), 0xFF8000), 4) << std::hex << shot->at(column * 40 + 10, y);
      EXPECT_LE(e2e::ColourDistance(shot->at(column * 40 + 30, y), 0x98A0A8), 4) << std::hex << shot->at(column * 40 + 30, y);
    }
}

// Solid colours that none of the engine's own pictures has, found where the pages draw pictures.
TEST_F(ProjectPictures, PagesShowTheProjectsPictures) {
  auto solid = [](uint32_t w, uint32_t h, const std::string& pixel) {
    std::string row;
    for (uint32_t x = 0; x < w; ++x) row += pixel;
    return fixture::Png(w, h, 8, pixel.size() == 4 ? 6 : 2, std::vector<std::string>(h, row));
  };
  WriteFile("side.png", solid(164, 314, "\xC0\x30\x80"));
  WriteFile("header.png", solid(500, 50, "\x30\xC0\x40"));
  WriteFile("accept.png", solid(10, 10, std::string("\xE0\x20\x20\xFF", 4)));
  const fs::path exe = Build("button_images = true",
                             "[wizard]\ngreeting_style = 1\nlicense_style = 2\nlicense = [{ text = \"Terms.\" }]\n"
                             "side_picture = \"side.png\"\nheader_picture = \"header.png\"\n"
                             "accept_button_picture = \"accept.png\"\n");
  e2e::Launched run(e2e::ProgramCommandLine(exe.string(), "/d:\"C:\\e2e-project-pictures\""), true, 60000);
  // Both pages have the installer's title as caption; their forward buttons tell them apart.
  const std::string caption = "Pictures Sample Setup";
  struct Step {
    const char* page;
    const char* forward;
  };
  for (const Step& step : {Step{"greeting", "&Next >"}, Step{"license", "&I Agree"}}) {
    SCOPED_TRACE(step.page);
    const std::optional<e2e::Window> page = e2e::WindowLayout(caption, kPage, 30000, step.forward);
    ASSERT_TRUE(page) << run.output();
    const std::string png = ShotFile(step.page);
    ASSERT_TRUE(e2e::WindowShot(caption, png, kPage));
    const std::optional<e2e::Shot> shot = e2e::ReadShot(png);
    ASSERT_TRUE(shot);
    // Dialog units to the shot's pixels, as the wizard's own tests place them.
    const double sx = 2.0, sy = 15.0 / 8.0;
    const int border = (shot->width - int(280 * sx + 0.5)) / 2;
    const int top = shot->height - border - int(202 * sy + 0.5);
    const auto pixel = [&](int x, int y) { return shot->at(border + int(x * sx), top + int(y * sy)); };
    if (std::string(step.page) == "greeting") {
      EXPECT_LE(e2e::ColourDistance(pixel(47, 60), 0xC03080), 4) << std::hex << pixel(47, 60);
      // The image before the forward button's caption.
      const e2e::Control* forward = page->control(1001);
      ASSERT_TRUE(forward);
      bool found = false;
      for (int y = forward->y; y < forward->y + forward->height && !found; ++y)
        for (int x = forward->x; x < forward->x + forward->width && !found; ++x) found = e2e::ColourDistance(pixel(x, y), 0xE02020) <= 8;
      EXPECT_TRUE(found) << "the accept image on the forward button";
    } else {
      EXPECT_LE(e2e::ColourDistance(pixel(250, 13), 0x30C040), 4) << std::hex << pixel(250, 13);
    }
    ASSERT_TRUE(e2e::PressButton(caption, step.forward, kPage)) << step.forward;
  }
  ASSERT_TRUE(e2e::WaitWindow("Installation Complete", kPage)) << run.output();
  ASSERT_TRUE(e2e::PressButton("Installation Complete", "OK", kPage));
  EXPECT_EQ(1, run.wait(30000)) << run.output();
}

}  // namespace
