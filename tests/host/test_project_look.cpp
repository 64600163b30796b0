// The project keys of the background window and of the wizard's pictures: good values reach the
// settings (and what the installer shows of them), bad ones are named by file, line and key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "core/background_layout.h"
#include "core/product_flags.h"
#include "builder/build.h"
#include "builder/inspect.h"
#include "builder/picture.h"
#include "builder/project.h"
#include "pe_fixture.h"
#include "picture_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace fixture;

// Parent folders are created first, so nested paths such as pictures/… work in a fresh temp
// folder.
void Write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// Uses EXPECT rather than ASSERT because gtest's fatal assertions need a void function. On failure
// the current test is marked failed and the picture is returned as decoding left it.
builder::Picture Decoded(const std::string& bytes) {
  builder::Picture p;
  std::string error;
  EXPECT_TRUE(builder::DecodePicture({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, p, error)) << error;
  return p;
}

// A page picture as its bitmap resource will hold it (a DIB), read through a file header put in
// front of it; an empty picture when the project gives none.
builder::Picture PagePicture(const builder::Project& p, uint16_t id) {
  // Page pictures are keyed by resource id. An id the project never set yields an empty picture
  // rather than a failure.
  const auto it = p.resources.pagePictures.find(id);
  if (it == p.resources.pagePictures.end()) return {};
  const std::string dib(it->second.begin(), it->second.end());
  // Reads the colours-used field at offset 32 of the 40-byte info header; each palette entry takes
  // 4 bytes.
  const uint32_t palette = uint32_t(uint8_t(dib[32])) * 4;
  // Puts a 14-byte file header in front so the DIB decodes through the same BMP path: "BM", total
  // size, reserved 0, and a pixel offset of 14 + 40 + palette. For a 4-entry palette that offset
  // is 14 + 40 + 16 = 70.
  return Decoded("BM" + LE32(uint32_t(14 + dib.size())) + LE32(0) + LE32(14 + 40 + palette) + dib);
}

class LookProject : public ::testing::Test {
protected:
  // Each test gets its own folder named by process id. Leftovers from an earlier process with the
  // same id are removed first, so stale files cannot change results.
  LookProject() {
    dir_ = fs::temp_directory_path() / ("brimstead-look-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    const std::string palette = LE32(0x000000) + LE32(0xFF0000) + LE32(0x00FF00) + LE32(0x0000FF);
    // A 2 x 2 8-bit picture with 4 palette entries. The bitmap_tpi cases check their range against
    // those 4 entries.
    Write(dir_ / "pictures/palette.bmp", Bmp(2, 2, 8, palette, std::string("\x00\x01\0\0\x02\x03\0\0", 8), 0, 4));
    // A 2 x 1 picture with alpha. The checks below expect its first pixel as 0x80FF0000 when
    // decoded straight.
    Write(dir_ / "pictures/alpha.png", Png(2, 1, 8, 6, {std::string("\xFF\x00\x00\x80\x00\x00\xFF\xFF", 8)}));
    Write(dir_ / "pictures/rgb.png", Png(1, 1, 8, 2, {std::string("\x10\x20\x30", 3)}));
    // 40 x 40 pixels, larger than the 32 x 32 that button pictures allow.
    Write(dir_ / "pictures/big.png", Png(40, 40, 8, 0, std::vector<std::string>(40, std::string(40, '\x80'))));
    Write(dir_ / "pictures/not-a-picture.txt", "hello");
  }
  ~LookProject() override { fs::remove_all(dir_); }

  bool Load(const std::string& sections, builder::Project& project, builder::Diagnostics& d) {
    Write(dir_ / "project.toml", "[product]\nname = \"X\"\n" + sections);
    return builder::LoadProject(dir_ / "project.toml", project, d);
  }

  fs::path dir_;
};

TEST_F(LookProject, GoodValuesReachTheSettings) {
  using Check = std::function<void(const builder::Project&)>;
  struct Case {
    const char* toml;
    Check check;
  };
  // Each case is a TOML fragment plus a check of the loaded project. An empty fragment checks the
  // defaults.
  const Case cases[] = {
      {"", [](const auto& p) {
         // With no [look] keys, the title size defaults to 1.0, and no background bitmap or page
         // pictures are set.
         EXPECT_EQ(p.settings.TitleSize, 1.0) << "a title at the window's own size unless asked otherwise";
         EXPECT_TRUE(p.settings.BackgroundBitmap.empty());
         EXPECT_TRUE(p.resources.pagePictures.empty());
       }},
      {"[look]\ntitle_size = 2\ncopyright_size = 0.75\ncopyright_position = 5\ncopyright_text = \"(c)\"\n",
       [](const auto& p) {
         EXPECT_EQ(p.settings.TitleSize, 2.0);
         EXPECT_EQ(p.settings.CopyrightSize, 0.75);
         EXPECT_EQ(p.settings.CopyrightPos, 5);
       }},
      {"[look]\ncopyright_position = 6\ncopyright_text = \"(c)\"\n",
       [](const auto& p) { EXPECT_EQ(p.settings.CopyrightSize, 1.0); }},
      {"[look]\ntitle_color = \"teal\"\ntop_color = \"0x102030\"\nbottom_color = 0xABCDEF\ncopyright_color = \"Navy\"\n"
       "copyright_position = 1\n",
       [](const auto& p) {
         // A colour may be a name in any capitalisation ("teal", "Navy"), a hex string, or a plain
         // integer; all three forms reach the same MakeColour value.
         EXPECT_EQ(p.settings.TitleColor, setup::MakeColour(0, 128, 128));
         EXPECT_EQ(p.settings.TopColor, setup::MakeColour(0x10, 0x20, 0x30));
         EXPECT_EQ(p.settings.BottomColor, setup::MakeColour(0xAB, 0xCD, 0xEF));
         EXPECT_EQ(p.settings.CopyrightColor, setup::MakeColour(0, 0, 128));
       }},
      {"[look]\ntitle_position = 6\ntitle_shadow = 3\ntitle_font = \"Segoe UI, Tahoma\"\ntaskbar_text = \"Setup \u00C4\"\n",
       [](const auto& p) {
         EXPECT_EQ(p.settings.TitlePosition, 6);
         EXPECT_EQ(p.settings.TitleShadow, 3);
         EXPECT_EQ(p.settings.TitleFont, "Segoe UI, Tahoma");
         // The TOML text arrives as UTF-8 and is stored as UTF-16, so the Ä must survive the
         // conversion.
         EXPECT_EQ(p.settings.TaskbarText, u"Setup \u00C4");
       }},
      {"[look]\nstretch_mode = \"tile\"\n", [](const auto& p) { EXPECT_EQ(p.settings.StretchMode, 3); }},
      {"[look]\nstretch_mode = 1\n", [](const auto& p) { EXPECT_EQ(p.settings.StretchMode, 1); }},
      {"[look]\nbitmap = \"pictures/palette.bmp\"\nbitmap_tpi = 3\n",
       [](const auto& p) {
         // Giving a bitmap without a bitmap_size yields size 100.
         EXPECT_EQ(p.settings.BitmapTPI, 3);
         EXPECT_EQ(p.settings.BitmapSize, 100) << "a picture is shown unless its size is set";
         // The background bitmap is stored as a whole BMP file. Decoding it shows the 8 bits and
         // 4-entry palette are kept, and pixels stay palette indices.
         const builder::Picture pic = Decoded(p.settings.BackgroundBitmap);
         EXPECT_EQ(pic.bitCount, 8);
         EXPECT_EQ(pic.paletteEntries(), 4u);
         EXPECT_EQ(pic.index(1, 1), 1);
       }},
      {"[look]\nbitmap = \"pictures/alpha.png\"\nbitmap_size = 40\n",
       [](const auto& p) {
         // Without bitmap_tpi the index is -1.
         EXPECT_EQ(p.settings.BitmapTPI, -1) << "no transparent palette index";
         EXPECT_EQ(p.settings.BitmapSize, 40);
         EXPECT_EQ(p.settings.BackgroundBitmap.substr(0, 2), "BM");
         const builder::Picture pic = Decoded(p.settings.BackgroundBitmap);
         EXPECT_EQ(pic.bitCount, 32);
         // The background keeps straight alpha, unlike the button pictures below.
         EXPECT_EQ(pic.pixel(0, 0), 0x80FF0000u) << "straight alpha";
       }},
      {"[options]\nbackground_maximized = true\nno_background_window = true\nbackground_bitmap = true\n",
       [](const auto& p) {
         EXPECT_TRUE(p.settings.hasFlag(setup::flag::BackgroundMaximized));
         EXPECT_TRUE(p.settings.hasFlag(setup::flag::NoBackgroundWindow));
         EXPECT_TRUE(p.settings.hasFlag(setup::flag::BackgroundBitmap));
       }},
      {"[options]\nbutton_images = true\n[wizard]\nside_picture = \"pictures/alpha.png\"\n"
       "header_picture = \"pictures/palette.bmp\"\naccept_button_picture = \"pictures/alpha.png\"\n"
       "cancel_button_picture = \"pictures/rgb.png\"\nbrowse_button_picture = \"pictures/palette.bmp\"\n",
       [](const auto& p) {
         // By the ids of the engine's own pictures that they replace.
         const builder::Picture side = PagePicture(p, 201);
         // The side picture (id 201) is flattened onto white at 24 bits. With alpha 0x80, red 0xFF
         // stays 0xFF and the other channels rise from 0 to 0x7F, giving 0xFFFF7F7F.
         EXPECT_EQ(side.bitCount, 24) << "laid over white";
         EXPECT_EQ(side.pixel(0, 0), 0xFFFF7F7Fu);
         // A BMP page picture with a palette keeps its 8 bits.
         EXPECT_EQ(PagePicture(p, 202).bitCount, 8);
         const builder::Picture accept = PagePicture(p, 203);
         EXPECT_EQ(accept.bitCount, 32);
         // Button pictures are premultiplied: red 0xFF at alpha 0x80 becomes 0x80, giving
         // 0x80800000.
         EXPECT_EQ(accept.pixel(0, 0), 0x80800000u) << "premultiplied";
         EXPECT_EQ(PagePicture(p, 204).pixel(0, 0), 0xFF102030u);
         EXPECT_EQ(PagePicture(p, 205).bitCount, 8);
       }},
  };
  // Each case loads into a fresh project. ASSERT stops the whole test at the first fragment that
  // fails to load, and SCOPED_TRACE names that fragment.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toml);
    builder::Project project;
    builder::Diagnostics d;
    ASSERT_TRUE(Load(c.toml, project, d)) << d.text();
    c.check(project);
  }
}

TEST_F(LookProject, BadValuesAreNamedByLineAndKey) {
  struct Case {
    const char* toml;
    // Expected messages are regular expressions. Parentheses and brackets are escaped, and .*
    // skips paths or wording that may vary.
    const char* expected;  // regular expression over the diagnostics
  };
  const Case cases[] = {
      {"[look]\ntitle_size = 0\n", "project.toml:4: look.title_size: must be above 0 and at most 10, not 0"},
      {"[look]\ntitle_size = 11.5\n", "project.toml:4: look.title_size: must be above 0 and at most 10, not 11.5\n"},
      {"[look]\ncopyright_size = nan\n", "project.toml:4: look.copyright_size: must be above 0"},
      {"[look]\ntitle_position = 7\n", "project.toml:4: look.title_position: must be between 0 and 6, not 7"},
      {"[look]\ncopyright_position = -1\n", "project.toml:4: look.copyright_position: must be between 0 and 6"},
      {"[look]\ntitle_color = \"teal-ish\"\n", "project.toml:4: look.title_color: expected a colour \"#RRGGBB\""},
      {"[look]\ntop_color = \"#12345\"\n", "project.toml:4: look.top_color: expected a colour"},
      {"[look]\nbottom_color = 0x1000000\n", "project.toml:4: look.bottom_color: expected a colour"},
      {"[look]\nstretch_mode = \"zoom\"\n", "project.toml:4: look.stretch_mode: expected \"stretch\", \"fit\", \"natural\", \"tile\" or a number 0..3"},
      {"[look]\nstretch_mode = 4\n", "project.toml:4: look.stretch_mode: expected \"stretch\""},
      {"[look]\ntitle_font = \"Arial,,Tahoma\"\n", "project.toml:4: look.title_font: an empty font name in the list"},
      {"[look]\ncopyright_font = \"A Font Name Far Longer Than The System Allows\"\n",
       "project.toml:4: look.copyright_font: the font name .* is longer than 31 characters"},
      {"[look]\nbitmap = \"pictures/not-a-picture.txt\"\n",
       "project.toml:4: look.bitmap: \".*not-a-picture.txt\": not a PNG or BMP picture"},
      {"[look]\nbitmap = \"pictures/missing.png\"\n", "project.toml:4: look.bitmap: cannot read file"},
      {"[look]\nbitmap = \"pictures/rgb.png\"\nbitmap_tpi = 0\n",
       "project.toml:5: look.bitmap_tpi: a transparent palette index needs a picture with a palette; this one has 24 bits"},
      {"[look]\nbitmap = \"pictures/palette.bmp\"\nbitmap_tpi = 4\n",
       "project.toml:5: look.bitmap_tpi: the picture's palette has 4 entries \\(0..3\\), not 4"},
      {"[look]\nbitmap_tpi = 1\n", "project.toml:4: look.bitmap_tpi: a transparent palette index needs a bitmap"},
      {"[wizard]\nside_picture = \"pictures/not-a-picture.txt\"\n",
       "project.toml:4: wizard.side_picture: \".*not-a-picture.txt\": not a PNG or BMP picture"},
      {"[wizard]\naccept_button_picture = \"pictures/rgb.png\"\n",
       "project.toml:4: wizard.accept_button_picture: button pictures show only with \\[options\\] button_images = true"},
      {"[options]\nbutton_images = true\n[wizard]\ncancel_button_picture = \"pictures/big.png\"\n",
       "project.toml:6: wizard.cancel_button_picture: .*the picture is 40 x 40 pixels; at most 32 x 32"},
  };
  for (const Case& c : cases) {
    builder::Project project;
    builder::Diagnostics d;
    EXPECT_FALSE(Load(c.toml, project, d)) << c.toml;
    // regex_search accepts a match anywhere, so the diagnostics may hold other lines as well.
    EXPECT_TRUE(std::regex_search(d.text(), std::regex(c.expected))) << "expected /" << c.expected << "/ in:\n" << d.text();
  }
}

// The look keys are checked end to end. The project is built into a setup.exe, read back by
// InspectInstaller, and its JSON searched for each key's shown value.
TEST_F(LookProject, InspectShowsTheLookOfABuiltInstaller) {
  builder::Project project;
  builder::Diagnostics d;
  ASSERT_TRUE(Load("[look]\ntitle_size = 1.5\nbitmap = \"pictures/palette.bmp\"\nbitmap_tpi = 2\nstretch_mode = \"fit\"\n"
                   "copyright_position = 4\ncopyright_text = \"(c) X\"\ncopyright_font = \"Tahoma\"\n",
                   project, d))
      << d.text();
  const auto pe = fixture::MinimalPe(0x10B, 6);
  // The fixture's minimal PE image is written as engine.exe for BuildInstaller to take as the
  // engine.
  Write(dir_ / "engine.exe", std::string(pe.begin(), pe.end()));
  builder::BuildReport report;
  std::string error;
  ASSERT_TRUE(builder::BuildInstaller(project, dir_ / "engine.exe", dir_ / "setup.exe", nullptr, report, error)) << error;
  builder::Value value;
  // InspectInstaller returns 0 on success, with the message in `error` otherwise.
  ASSERT_EQ(builder::InspectInstaller(dir_ / "setup.exe", value, error), 0) << error;
  std::ostringstream json;
  value.writeJson(json);
  for (const char* expected : {"\"title_size\": \"1.5\"", "\"bitmap\": \"2 x 2, 8 bits, 78 bytes\"", "\"bitmap_tpi\": 2",
                               "\"stretch_mode\": 1", "\"copyright_size\": \"1\"", "\"copyright_font\": \"Tahoma\""})
    EXPECT_NE(json.str().find(expected), std::string::npos) << expected << " in\n" << json.str();
}

}  // namespace
