#include "core/bitmap_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/background_look.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A bitmap file: the headers, a palette and rows as given (each row already padded).
Bytes BitmapFile(int width, int height, int bits, const std::vector<uint32_t>& palette, const Bytes& rows,
                 uint32_t compression = 0) {
  const size_t pixelsAt = 14 + 40 + 4 * palette.size();
  Bytes b(pixelsAt, 0);
  b[0] = 'B', b[1] = 'M';
  Put32(b, 2, uint32_t(pixelsAt + rows.size()));
  Put32(b, 10, uint32_t(pixelsAt));
  Put32(b, 14, 40);
  Put32(b, 18, uint32_t(width));
  Put32(b, 22, uint32_t(height));
  b[26] = 1;
  b[28] = uint8_t(bits);
  Put32(b, 30, compression);
  Put32(b, 46, uint32_t(palette.size()));
  for (size_t i = 0; i < palette.size(); ++i) Put32(b, 54 + 4 * i, palette[i]);
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

std::optional<setup::DecodedPicture> Decode(const Bytes& file, int transparent = -1) {
  return setup::DecodeBitmapFile(file.data(), file.size(), transparent);
}

TEST(BitmapFile, DecodesEachDepthTopRowFirst) {
  // 2 x 2 pictures; bottom-up rows unless the height is negative. Top row: red, green; bottom
  // row: blue, white.
  const Bytes rows24 = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, /*top*/ 0, 0, 0xFF, 0, 0xFF, 0, 0, 0};
  const uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, white = 0xFFFFFFFF;
  auto p = Decode(BitmapFile(2, 2, 24, {}, rows24));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->pixels, (std::vector<uint32_t>{red, green, blue, white}));
  EXPECT_FALSE(p->hasAlpha());

  const Bytes topDown = {0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0};
  p = Decode(BitmapFile(2, -2, 24, {}, topDown));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->pixels, (std::vector<uint32_t>{red, green, blue, white}));

  // 32 bits with alpha: kept straight; all-zero fourth bytes mean no alpha at all.
  const Bytes rows32 = {0, 0, 0xFF, 0x80, 0, 0xFF, 0, 0xFF};
  p = Decode(BitmapFile(2, 1, 32, {}, rows32));
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->hasAlpha());
  EXPECT_EQ(p->pixels, (std::vector<uint32_t>{0x80FF0000, 0xFF00FF00}));
  p = Decode(BitmapFile(2, 1, 32, {}, {0, 0, 0xFF, 0, 0, 0xFF, 0, 0}));
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->hasAlpha());
  EXPECT_EQ(p->pixels, (std::vector<uint32_t>{red, green}));

  // 8-bit and 1-bit palettes; the transparent index marks its pixels.
  p = Decode(BitmapFile(3, 1, 8, {0x00FF00, 0x0000FF}, {1, 0, 1, 0}), 1);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->pixels, (std::vector<uint32_t>{blue, green, blue}));
  EXPECT_EQ(p->transparent, (std::vector<uint8_t>{1, 0, 1}));
  p = Decode(BitmapFile(3, 1, 1, {0x000000, 0xFFFFFF}, {0b10100000, 0, 0, 0}));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->pixels, (std::vector<uint32_t>{white, 0xFF000000, white}));
  EXPECT_TRUE(p->transparent.empty());
}

TEST(BitmapFile, DamagedFilesDecodeToNothing) {
  const Bytes good = BitmapFile(2, 2, 24, {}, Bytes(16, 0x40));
  ASSERT_TRUE(Decode(good));
  struct {
    const char* what;
    size_t at;  // 32-bit field to overwrite, or SIZE_MAX to cut the file
    uint32_t value;
  } cases[] = {
      {"cut in the pixels", SIZE_MAX, 0},
      {"pixels beyond the end", 10, 60},
      {"pixels inside the header", 10, 20},
      {"enormous width", 18, 0x7FFFFFFF},
      {"too many pixels", 18, 8192},  // 8192 x 8192 with a matching height below
      {"zero width", 18, 0},
      {"run-length compression", 30, 1},
      {"header size beyond the file", 14, 4000},
  };
  for (const auto& c : cases) {
    Bytes b = good;
    if (c.at == SIZE_MAX) {
      b.resize(b.size() - 3);
    } else {
      Put32(b, c.at, c.value);
      if (std::strcmp(c.what, "too many pixels") == 0) Put32(b, 22, 8192);
    }
    EXPECT_FALSE(Decode(b)) << c.what;
  }
  // A palette that the file does not hold, and a palette index beyond the palette (drawn black).
  EXPECT_FALSE(Decode(BitmapFile(2, 1, 8, {}, {0, 0, 0, 0})));
  auto p = Decode(BitmapFile(2, 1, 8, {0xFFFFFF}, {0, 7, 0, 0}));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->pixels[1], 0xFF000000u);
  EXPECT_FALSE(setup::DecodeBitmapFile(nullptr, 0));
}

TEST(BackgroundLook, SizeFactorsFromTheUninstallEntry) {
  EXPECT_EQ(setup::ParseSizeFactor("1.5", 1.0), 1.5);
  EXPECT_EQ(setup::ParseSizeFactor(" 2", 1.0), 2.0);
  EXPECT_EQ(setup::ParseSizeFactor("", 1.0), 1.0);
  EXPECT_EQ(setup::ParseSizeFactor("big", 0.0), 0.0);
  EXPECT_EQ(setup::ParseSizeFactor("-3", 1.0), 1.0);
  EXPECT_EQ(setup::ParseSizeFactor("1e300", 1.0), 1.0);
  EXPECT_EQ(setup::ParseSizeFactor("0.3", 1.0), 0.3);  // as the uninstall entry writes it back
  EXPECT_EQ(setup::ParseSizeFactor(".25", 1.0), 0.25);
  EXPECT_EQ(setup::ParseSizeFactor("1000.5", 1.0), 1.0);
}

}  // namespace
