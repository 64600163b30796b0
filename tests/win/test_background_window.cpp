// The background's drawing, into a bitmap in memory: colours at the edges, the band fall-back,
// where the title stands and how small it gets, and the picture's three ways of drawing.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "lib/win32/system_library.h"
#include "core/background_look.h"
#include "engine/product_key.h"
#include "ui/background_window.h"

namespace {

using setup::MakeColour;

// A 32-bit canvas whose pixels the test reads back (0x00RRGGBB).
class Canvas {
public:
  // Each pixel is 32 bits (BI_RGB), so rows carry no padding. The negative height makes the bitmap
  // top-down: row 0 is the top, and bits_[y * width + x] is pixel (x, y).
  Canvas(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // bits_ points into memory that belongs to the section, and stays valid while bitmap_ lives.
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    dc_ = CreateCompatibleDC(nullptr);
    // The previous object is kept so that the destructor can put it back before the DC and the
    // bitmap are deleted.
    old_ = SelectObject(dc_, bitmap_);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  HDC dc() const { return dc_; }
  RECT rect() const { return {0, 0, width_, height_}; }
  // As a COLORREF-style colour (red in the low byte), to compare with setup::Colour.
  setup::Colour at(int x, int y) const {
    // GDI may batch drawing calls, so they are flushed before the bits are read.
    GdiFlush();
    const uint32_t p = bits_[size_t(y) * width_ + x];
    // Memory holds 0x00RRGGBB. For example, 0x00FF8000 is read as MakeColour(255, 128, 0).
    return MakeColour(int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF));
  }
  // The bounding box of every pixel that differs from the colour; empty when none does.
  RECT differing(setup::Colour background) const {
    // The box starts inverted (left = width, right = -1). When no pixel differs, right < left,
    // which the tests check for "nothing drawn". Right and bottom are exclusive.
    RECT box{width_, height_, -1, -1};
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (at(x, y) != background)
          box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                 std::max<LONG>(box.bottom, y + 1)};
    return box;
  }

private:
  int width_, height_;
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* bits_ = nullptr;
};

// Returns the largest difference in any one channel. For example, (10,60,200) against (12,58,203)
// gives 3.
int Distance(setup::Colour a, setup::Colour b) {
  int most = 0;
  for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
  return most;
}

// A bitmap file of one row of 8-bit palette pixels, or one of 32-bit pixels (0xAARRGGBB).
std::vector<uint8_t> BitmapFile(int width, int height, int bits, const std::vector<uint32_t>& palette,
                                const std::vector<uint32_t>& pixels) {
  // Rows are padded to 4 bytes. With width 3 at 8 bits: (24 + 31) / 32 * 4 = 4 bytes. At 32 bits,
  // the row is width * 4.
  const int stride = (width * bits + 31) / 32 * 4;
  // The 14-byte file header, the 40-byte info header, then 4 bytes per palette entry.
  const size_t at = 14 + 40 + 4 * palette.size();
  std::vector<uint8_t> b(at + size_t(stride) * height, 0);
  auto put = [&](size_t i, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[i + k] = uint8_t(v >> (8 * k));
  };
  b[0] = 'B', b[1] = 'M';
  // Offset 2 holds the file size and offset 10 the start of the pixels.
  put(2, uint32_t(b.size()));
  put(10, uint32_t(at));
  // Offset 14 holds the header size, 18 the width, and 22 a negative height. The negative height
  // makes the rows top-down, matching the loop below, which writes row 0 first.
  put(14, 40), put(18, uint32_t(width)), put(22, uint32_t(-height));
  // Offset 26 holds one plane and 28 the bit count. Compression stays 0, which is BI_RGB.
  b[26] = 1, b[28] = uint8_t(bits);
  // The number of palette entries in use; the entries themselves start at 54, right after the
  // headers.
  put(46, uint32_t(palette.size()));
  for (size_t i = 0; i < palette.size(); ++i) put(54 + 4 * i, palette[i]);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixels[size_t(y) * width + x];
      // At 8 bits, the low byte is the palette index. At 32 bits, the little-endian write stores
      // 0xAARRGGBB as B, G, R, A.
      if (bits == 8) b[at + size_t(y) * stride + x] = uint8_t(p);
      else put(at + size_t(y) * stride + 4 * x, p);
    }
  return b;
}

setup::BackgroundLook Plain(setup::Colour colour) {
  setup::BackgroundLook look;
  look.topColor = colour;
  look.monoColor = true;
  return look;
}

// The loop runs once with GradientFill and once with nullptr, which makes DrawGradient draw bands
// itself. The middle is expected near the average of the ends: (10+240)/2 = 125, (60+200)/2 = 130,
// (200+0)/2 = 100.
TEST(BackgroundWindow, GradientThroughTheSystemAndInBands) {
  const setup::Colour top = MakeColour(10, 60, 200), bottom = MakeColour(240, 200, 0);
  const vk::Library msimg32 = vk::LoadSystemLibrary(L"msimg32.dll");
  ui::GradientFillFunction* const gradientFill = msimg32.GetProc<ui::GradientFillFunction>("GradientFill");
  ASSERT_NE(gradientFill, nullptr);
  for (bool bands : {false, true}) {
    Canvas canvas(64, 448);
    ASSERT_TRUE(ui::DrawGradient(canvas.dc(), canvas.rect(), top, bottom, bands ? nullptr : gradientFill));
    EXPECT_LE(Distance(canvas.at(5, 0), top), 2) << bands;
    EXPECT_LE(Distance(canvas.at(60, 447), bottom), 2) << bands;
    const setup::Colour middle = canvas.at(30, 224);
    EXPECT_LE(Distance(middle, MakeColour(125, 130, 100)), 4) << bands;
  }
  // Bands of 2 pixels at this height, solid across.
  Canvas canvas(64, 448);
  ui::DrawGradient(canvas.dc(), canvas.rect(), top, bottom, nullptr);
  // Rows 100 and 101 share a band and row 102 starts the next one, so 448 rows give 224 bands.
  EXPECT_EQ(canvas.at(0, 100), canvas.at(63, 100));
  EXPECT_EQ(canvas.at(0, 100), canvas.at(0, 101));
  EXPECT_NE(canvas.at(0, 101), canvas.at(0, 102));
  // The band fall-back must hit both end colours exactly, not just within 2.
  EXPECT_EQ(canvas.at(0, 0), top);
  EXPECT_EQ(canvas.at(0, 447), bottom);
}

TEST(BackgroundWindow, TitlePlacesAndShrinking) {
  const setup::Colour black = MakeColour(0, 0, 0);
  struct {
    int position;
    const char16_t* title;
    int width, height;
  } rows[] = {{5, u"Sample App", 800, 600}, {1, u"Sample App", 800, 600}, {6, u"Sample App", 800, 600},
              {0, u"Sample App", 800, 600}, {2, u"A title far too long for a window this narrow", 240, 200}};
  for (const auto& r : rows) {
    setup::BackgroundLook look = Plain(black);
    look.title = r.title;
    look.titleColor = MakeColour(255, 255, 255);
    look.titlePosition = r.position;
    look.titleShadow = 40;
    look.titleFont = "No Such Face, Tahoma";
    Canvas canvas(r.width, r.height);
    ui::BackgroundPainter painter(look);
    // Erase fills the plain black background and Paint adds the title. Every pixel that differs
    // from black therefore belongs to the title or its shadow.
    painter.Erase(canvas.dc(), canvas.rect());
    painter.Paint(canvas.dc(), canvas.rect());
    const RECT box = canvas.differing(black);
    if (r.position == 0) {
      EXPECT_LT(box.right, box.left) << "position 0 draws no title";
      continue;
    }
    ASSERT_GT(box.right, box.left) << r.position;
    // For 800 × 600, the margins are 4 and 1 pixels. For 240 × 200, they are 1 and 0.
    const int marginX = r.width / 200, marginY = r.height / 400;
    SCOPED_TRACE(testing::Message() << "position " << r.position << " box " << box.left << "," << box.top << "-"
                                    << box.right << "," << box.bottom);
    EXPECT_GE(box.left, marginX);
    EXPECT_LE(box.right, r.width) << "never wider than the window";
    if (r.position <= 3) {
      EXPECT_LT(box.top, r.height / 8);
    }
    if (r.position >= 4) {
      // Bottom positions must start below three quarters of the height: 450 of 600.
      EXPECT_GT(box.top, r.height * 3 / 4);
      EXPECT_LE(box.bottom, r.height - marginY);
    }
    if (r.position == 5) {
      // A sum of left and right near the width puts the title's middle within 15 pixels of the
      // window's centre.
      EXPECT_LE(std::abs(int(box.left + box.right) - r.width), 30) << "centred";
    }
    if (r.position == 1) {
      EXPECT_LT(box.left, 20);
    }
    if (r.position == 6) {
      EXPECT_GT(box.right, r.width - 30);
    }
    if (r.width == 240) {
      EXPECT_LT(box.bottom - box.top, 40) << "shrunk from 26 points";
    }
  }
}

TEST(BackgroundWindow, PictureSizedCopiedBlendedAndMasked) {
  const setup::Colour grey = MakeColour(128, 128, 128);
  // A red picture at half the window's size, stretched; none at size 0.
  std::vector<uint8_t> red = BitmapFile(10, 10, 32, {}, std::vector<uint32_t>(100, 0x00FF0000));
  for (int size : {0, 50}) {
    setup::BackgroundLook look = Plain(grey);
    look.picture = red;
    look.bitmapSize = size;
    Canvas canvas(200, 100);
    ui::BackgroundPainter(look).Erase(canvas.dc(), canvas.rect());
    const RECT box = canvas.differing(grey);
    if (size == 0) {
      EXPECT_LT(box.right, box.left);
      continue;
    }
    EXPECT_EQ(canvas.at(100, 50), MakeColour(255, 0, 0));
    // At size 50, the 200 × 100 window gets a 100 × 50 picture, centred: x from 50 to 150, y from
    // 25 to 75.
    EXPECT_LE(std::abs(int(box.left) - 50) + std::abs(int(box.right) - 150), 2);
    EXPECT_LE(std::abs(int(box.top) - 25) + std::abs(int(box.bottom) - 75), 2);
  }
  // Alpha: transparent pixels leave the background, half-transparent ones mix with it.
  {
    setup::BackgroundLook look = Plain(grey);
    // The pixels are fully transparent red, opaque blue, half-transparent (0x80) blue and fully
    // transparent black.
    look.picture = BitmapFile(4, 1, 32, {}, {0x00FF0000, 0xFF0000FF, 0x800000FF, 0x00000000});
    look.bitmapSize = 100;
    look.stretchMode = int(setup::StretchMode::Tile);
    Canvas canvas(8, 1);
    ui::BackgroundPainter(look).Erase(canvas.dc(), canvas.rect());
    EXPECT_EQ(canvas.at(0, 0), grey);
    EXPECT_EQ(canvas.at(1, 0), MakeColour(0, 0, 255));
    // 0x80 is about half, so grey 128 mixed with blue gives red and green 128 × 0.5 = 64, and blue
    // 128 + 0.5 × 127 ≈ 191.
    EXPECT_LE(Distance(canvas.at(2, 0), MakeColour(64, 64, 191)), 3);
    EXPECT_EQ(canvas.at(3, 0), grey);
    // At size 100 and tiled, the 4-pixel picture repeats across 8 pixels, so pixel 5 repeats pixel
    // 1.
    EXPECT_EQ(canvas.at(5, 0), MakeColour(0, 0, 255)) << "tiled";
  }
  // A transparent palette index: its pixels leave the background visible, also in black.
  {
    setup::BackgroundLook look = Plain(grey);
    look.picture = BitmapFile(3, 1, 8, {0x000000, 0x00FF00, 0xFFFFFF}, {0, 1, 2});
    look.bitmapSize = 100;
    look.stretchMode = int(setup::StretchMode::Tile);
    // With -1 no index is transparent. With 1, the green entry lets the grey through.
    for (int transparent : {-1, 1}) {
      look.bitmapTPI = transparent;
      Canvas canvas(6, 1);
      ui::BackgroundPainter(look).Erase(canvas.dc(), canvas.rect());
      EXPECT_EQ(canvas.at(0, 0), MakeColour(0, 0, 0));
      EXPECT_EQ(canvas.at(1, 0), transparent == 1 ? grey : MakeColour(0, 255, 0));
      EXPECT_EQ(canvas.at(2, 0), MakeColour(255, 255, 255));
      // Pixel 4 is index 1 of the second tile.
      EXPECT_EQ(canvas.at(4, 0), transparent == 1 ? grey : MakeColour(0, 255, 0));
    }
  }
}

TEST(BackgroundWindow, UninstallEntryDefaults) {
  const setup::Colour text = MakeColour(1, 2, 3), window = MakeColour(250, 250, 240);
  // An empty stored entry takes the title colour from the text colour and the top colour from the
  // window colour.
  setup::BackgroundLook look = uninstall::LookOfEntry({}, text, window);
  EXPECT_EQ(look.taskbarText, u"Setup");
  EXPECT_EQ(look.titleSize, 1.0);
  EXPECT_EQ(look.titleColor, text);
  EXPECT_EQ(look.titleShadow, 1);
  EXPECT_EQ(look.topColor, window);
  EXPECT_EQ(look.bottomColor, 0u);
  EXPECT_TRUE(look.monoColor);
  EXPECT_EQ(look.bitmapTPI, -1);
  EXPECT_EQ(look.bitmapSize, 0);

  uninstall::BackgroundLook stored;
  stored.TaskbarText = u"Sample App";
  // Sizes are stored as text: "1.5" becomes 1.5.
  stored.TitleSize = "1.5";
  stored.TitleColor = 0x00FFFF;
  stored.TopColor = 0x804000;
  stored.BottomColor = 0;
  stored.MonoColor = 0;
  stored.TitleShadow = 0;
  // The colour text is read as RRGGBB, so "FF8000" becomes MakeColour(0xFF, 0x80, 0). A numeric
  // TitleColor passes through unchanged.
  stored.CopyrightColor = "FF8000";
  stored.CopyrightSize = "0.75";
  // uint32_t(-5) is stored as 4294967291, and the expectation below requires it to be taken as
  // negative.
  stored.BitmapSize = uint32_t(-5);
  look = uninstall::LookOfEntry(stored, text, window);
  EXPECT_EQ(look.taskbarText, u"Sample App");
  EXPECT_EQ(look.titleSize, 1.5);
  EXPECT_EQ(look.titleColor, 0x00FFFFu);
  EXPECT_EQ(look.titleShadow, 0);
  EXPECT_FALSE(look.monoColor);
  EXPECT_EQ(look.copyrightColor, MakeColour(0xFF, 0x80, 0));
  EXPECT_EQ(look.copyrightSize, 0.75);
  EXPECT_EQ(look.bitmapSize, 0) << "a negative size draws no picture";
}

}  // namespace
