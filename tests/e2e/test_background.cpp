// The window behind the pages as the user sees it: the product's gradient, title and copyright
// line, its picture tiled with a see-through colour, and the uninstaller showing the same look
// from what the installation stored.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;

constexpr char kPage[] = "#32770";
constexpr char kBackground[] = "BrimsteadBackground";

std::string Shot(const std::string& name) { return BRIMSTEAD_E2E_OUTPUT_DIR "/background-" + name + ".png"; }

// The bounding box of the pixels close to a colour within a part of the shot.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool empty() const { return right < left; }
};
Box Find(const e2e::Shot& shot, uint32_t colour, int x0, int y0, int x1, int y1) {
  Box box;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (e2e::ColourDistance(shot.at(x, y), colour) <= 24) {
        box.left = std::min(box.left, x), box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
      }
  return box;
}

// An 8-bit picture, 40 x 40: its left half orange, its right half palette entry 0, the
// see-through one.
void WritePicture(const fs::path& file) {
  std::vector<uint8_t> b(14 + 40 + 4 * 2 + 40 * 40, 0);
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, uint32_t(b.size()));
  put(10, 14 + 40 + 8);
  put(14, 40), put(18, 40), put(22, 40);
  b[26] = 1, b[28] = 8;
  put(46, 2);
  put(54, 0xFF00FF);  // magenta: never seen
  put(58, 0xFF8000);  // orange
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 20; ++x) b[62 + y * 40 + x] = 1;
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

class Background : public ::testing::Test {
protected:
  void SetUp() override {
    char name[] = "/tmp/brimstead-background-XXXXXX";
    dir_ = mkdtemp(name);
    std::ofstream(dir_ / "app.txt") << "app\r\n";
    WritePicture(dir_ / "tiles.bmp");
    fs::remove_all(Target());
  }
  void TearDown() override {
    for (const std::string& product : registered_) e2e::Reg({"delete", e2e::kUninstallList + product, "/f"});
    fs::remove_all(Target());
    fs::remove_all(dir_);
  }
  static fs::path Target() { return e2e::DriveC() / "e2e-background"; }

  fs::path Build(const std::string& product, const std::string& look, const std::string& options = "") {
    registered_.push_back(product);
    const fs::path toml = dir_ / "project.toml";
    std::ofstream(toml) << "[product]\nname = \"" << product << "\"\nversion = \"1.0\"\n"
                        << "[options]\nno_greeting_page = true\nuninstaller = true\n" << options << "\n[look]\n" << look
                        << "\n[[files]]\nsource = \"app.txt\"\n";
    const fs::path exe = dir_ / "setup.exe";
    fs::remove(exe);
    EXPECT_EQ("", e2e::BuildInstaller(toml, exe));
    return exe;
  }

  fs::path dir_;
  std::vector<std::string> registered_;
};

// Gradient from top to bottom colour, the title centred at the bottom, the copyright line at the
// top right; a picture with size 0 is not drawn.
TEST_F(Background, GradientTitleAtTheBottomAndCopyright) {
  const fs::path exe = Build("Gradient Sample",
                             "taskbar_text = \"Gradient Sample Setup\"\ntitle_size = 1.5\ntitle_color = \"#FFFFFF\"\n"
                             "title_position = 5\ntitle_shadow = 60\ntitle_font = \"Tahoma\"\n"
                             "top_color = \"#103060\"\nbottom_color = \"#20A060\"\n"
                             "copyright_position = 3\ncopyright_text = \"(c) 2026 Brimstead Samples\"\n"
                             "copyright_color = \"#FFD040\"\ncopyright_size = 1\n"
                             "bitmap = \"tiles.bmp\"\nbitmap_size = 0\n");
  e2e::Launched run(e2e::ProgramCommandLine(exe.string(), "/d:\"C:\\e2e-background\""), true, 60000);
  const std::optional<e2e::Window> window = e2e::WaitWindow("Gradient Sample Setup", kBackground);
  ASSERT_TRUE(window) << run.output();
  ASSERT_TRUE(e2e::WaitWindow("Installation Complete", kPage)) << run.output();
  ASSERT_TRUE(e2e::WindowShot("Gradient Sample Setup", Shot("gradient"), kBackground));
  ASSERT_TRUE(e2e::PressButton("Installation Complete", "OK", kPage));
  EXPECT_EQ(1, run.wait(30000)) << run.output();

  const std::optional<e2e::Shot> shot = e2e::ReadShot(Shot("gradient"));
  ASSERT_TRUE(shot);
  const int w = shot->width, h = shot->height;
  ASSERT_GT(w, 600);
  EXPECT_LE(e2e::ColourDistance(shot->at(20, 1), 0x103060), 6) << std::hex << shot->at(20, 1);
  EXPECT_LE(e2e::ColourDistance(shot->at(20, h - 1), 0x20A060), 6) << std::hex << shot->at(20, h - 1);
  EXPECT_LE(e2e::ColourDistance(shot->at(w / 2, h / 8), 0x103060), 40) << "the gradient goes on from the top colour";
  EXPECT_LE(e2e::ColourDistance(shot->at(30, h / 2), 0x186860), 12) << "half way";
  // No orange or see-through magenta anywhere: the picture is not drawn at size 0.
  EXPECT_TRUE(Find(*shot, 0xFF8000, 0, 0, w, h / 4).empty());

  const Box title = Find(*shot, 0xFFFFFF, 0, h - 150, w, h);
  ASSERT_FALSE(title.empty()) << "no title at the bottom";
  EXPECT_LE(std::abs(title.left + title.right - w), 24) << "centred: " << title.left << ".." << title.right;
  EXPECT_GT(title.top, h - 100);
  EXPECT_LE(title.bottom, h - h / 400);
  EXPECT_TRUE(Find(*shot, 0xFFFFFF, 0, 0, w, h / 3).empty()) << "the title only once";
  const Box copyright = Find(*shot, 0xFFD040, 0, 0, w, 80);
  ASSERT_FALSE(copyright.empty()) << "no copyright line at the top";
  EXPECT_GT(copyright.right, w - 20) << "at the right";
  EXPECT_GT(copyright.left, w / 2);
}

// One colour with a tiled picture whose palette entry 0 lets the background through, the title at
// the top left; the uninstaller draws the same from the uninstall entry and the kept picture.
TEST_F(Background, TiledPictureInInstallerAndUninstaller) {
  const std::string product = "Tiles Sample";
  const fs::path exe = Build(product,
                             "taskbar_text = \"Tiles Sample Setup\"\ntitle_size = 1\ntitle_color = \"#FFFFFF\"\ntitle_position = 1\n"
                             "title_shadow = 0\ntop_color = \"#304050\"\nbottom_color = \"#304050\"\n"
                             "bitmap = \"tiles.bmp\"\nbitmap_size = 100\nbitmap_tpi = 0\nstretch_mode = 3\n",
                             "background_bitmap = true\n");
  auto check = [&](const std::string& name) {
    const std::optional<e2e::Shot> shot = e2e::ReadShot(Shot(name));
    ASSERT_TRUE(shot);
    SCOPED_TRACE(name);
    // Tiles of 40 pixels from the top left: orange in their left halves, the colour in the right.
    for (int y : {100, 300, 700})
      for (int column : {0, 1, 4}) {
        EXPECT_LE(e2e::ColourDistance(shot->at(column * 40 + 10, y), 0xFF8000), 4) << column << "," << y;
        EXPECT_LE(e2e::ColourDistance(shot->at(column * 40 + 30, y), 0x304050), 4) << column << "," << y;
      }
    const Box title = Find(*shot, 0xFFFFFF, 0, 0, shot->width / 2, 80);
    ASSERT_FALSE(title.empty()) << "no title at the top left";
    EXPECT_LT(title.left, 20);
  };
  {
    e2e::Launched run(e2e::ProgramCommandLine(exe.string(), "/d:\"C:\\e2e-background\""), true, 60000);
    ASSERT_TRUE(e2e::WaitWindow("Installation Complete", kPage)) << run.output();
    ASSERT_TRUE(e2e::WindowShot("Tiles Sample Setup", Shot("tiles-installer"), kBackground)) << run.output();
    ASSERT_TRUE(e2e::PressButton("Installation Complete", "OK", kPage));
    EXPECT_EQ(1, run.wait(30000)) << run.output();
  }
  check("tiles-installer");
  EXPECT_TRUE(fs::exists(Target() / "Installer Background.bmp"));

  const std::optional<std::string> command = e2e::EntryValue(product, "UninstallString");
  ASSERT_TRUE(command) << "no uninstall entry";
  e2e::Launched run(*command, true, 60000);
  const std::string caption = product + " Uninstall";
  ASSERT_TRUE(e2e::WaitWindow(caption, kPage)) << run.output();
  ASSERT_TRUE(e2e::WindowShot("Tiles Sample Setup", Shot("tiles-uninstaller"), kBackground)) << run.output();
  ASSERT_TRUE(e2e::PressButton(caption, "&Yes", kPage));
  EXPECT_EQ(0, run.wait(30000)) << run.output();
  check("tiles-uninstaller");
  EXPECT_FALSE(e2e::EntryExists(product));
}

}  // namespace
