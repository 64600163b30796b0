// Project pictures: PNG and BMP files of every usual kind come out in the engine's three bitmap
// forms with the right pixels, and damaged or hostile files end in an error.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/icon_file.h"
#include "builder/picture.h"
#include "picture_fixture.h"

namespace {

using builder::Picture;
using namespace fixture;

// Hands the string's bytes to DecodePicture as a byte span.
bool Decode(const std::string& file, Picture& p, std::string& error) {
  return builder::DecodePicture({reinterpret_cast<const uint8_t*>(file.data()), file.size()}, p, error);
}

struct Expected {
  uint16_t bits;
  // Pixels are listed top row first whatever row order the file stores, because pixel(x, y) is
  // what they are compared with.
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows from the top
};

// A fatal ASSERT in this helper returns only from the helper. The calling loop goes on with the
// next case, so one run can report several broken kinds.
void ExpectPicture(const std::string& file, uint32_t w, uint32_t h, const Expected& e) {
  Picture p;
  std::string error;
  ASSERT_TRUE(Decode(file, p, error)) << error;
  ASSERT_EQ(p.width, w);
  ASSERT_EQ(p.height, h);
  EXPECT_EQ(p.bitCount, e.bits);
  // The row buffer must be exactly stride × height, with no padding missing or extra.
  ASSERT_EQ(p.rows.size(), p.stride() * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      EXPECT_EQ(p.pixel(x, y), e.pixels[y * w + x]) << "pixel " << x << "," << y << std::hex;
  // What the engine reads back is what was decoded.
  Picture again;
  // A round trip through BmpFile must decode back to the same bit count, palette and raw rows.
  // That proves the written BMP holds what was decoded, not merely similar colours.
  const std::string bmp = builder::BmpFile(p);
  ASSERT_TRUE(Decode(bmp, again, error)) << error;
  EXPECT_EQ(again.bitCount, p.bitCount);
  EXPECT_EQ(again.palette, p.palette);
  EXPECT_EQ(again.rows, p.rows);
}

TEST(ProjectPictures, PngKindsComeOutInTheEnginesForms) {
  const std::string plte = Chunk("PLTE", std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF", 9));
  struct Case {
    const char* what;
    std::string file;
    uint32_t w, h;
    Expected expected;
  };
  // Across these cases each picture lands in the smallest engine form that holds it. Opaque
  // pictures go to 24 bits, even RGBA ones whose alpha is all full. Any transparency, including a
  // tRNS entry or value, goes to 32 bits. A palette stays at 8 bits only when nothing is
  // transparent. Grey becomes 24 bits, not a palette, and 16-bit samples come down to 8 bits per
  // channel.
  const Case cases[] = {
      {"rgb", Png(2, 2, 8, 2, {std::string("\x10\x20\x30\x40\x50\x60", 6), std::string("\xFF\x00\x00\x00\x00\xFF", 6)}),
       2, 2, {24, {0xFF102030, 0xFF405060, 0xFFFF0000, 0xFF0000FF}}},
      {"rgba with half alpha",
       Png(2, 1, 8, 6, {std::string("\x10\x20\x30\xFF\x40\x50\x60\x80", 8)}), 2, 1, {32, {0xFF102030, 0x80405060}}},
      {"rgba fully opaque", Png(1, 1, 8, 6, {std::string("\x10\x20\x30\xFF", 4)}), 1, 1, {24, {0xFF102030}}},
      {"2-bit palette", Png(3, 1, 2, 3, {std::string("\x18", 1)}, plte), 3, 1,
       {8, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}}},
      {"palette with a transparent entry",
       Png(2, 1, 8, 3, {std::string("\x00\x02", 2)}, plte + Chunk("tRNS", std::string("\x00", 1))), 2, 1,
       {32, {0x00FF0000, 0xFF0000FF}}},
      {"grey", Png(2, 1, 8, 0, {std::string("\x00\x7F", 2)}), 2, 1, {24, {0xFF000000, 0xFF7F7F7F}}},
      {"1-bit grey", Png(3, 1, 1, 0, {std::string("\xA0", 1)}), 3, 1, {24, {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}}},
      {"grey with alpha", Png(2, 1, 8, 4, {std::string("\x40\x00\x50\xFF", 4)}), 2, 1, {32, {0x00404040, 0xFF505050}}},
      {"grey with a transparent value", Png(2, 1, 8, 0, {std::string("\x05\x06", 2)}, Chunk("tRNS", std::string("\x00\x05", 2))),
       2, 1, {32, {0x00050505, 0xFF060606}}},
      {"16-bit rgb", Png(2, 1, 16, 2, {std::string("\xFF\xFF\x00\x00\x80\x80\x00\x00\xFF\xFF\x12\x34", 12)}), 2, 1,
       {24, {0xFFFF0080, 0xFF00FF12}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectPicture(c.file, c.w, c.h, c.expected);
  }
}

TEST(ProjectPictures, BmpKindsComeOutInTheEnginesForms) {
  const std::string palette = LE32(0xFF0000) + LE32(0x00FF00) + LE32(0x0000FF);
  // 3 x 2 at 24 bits: rows of 9 bytes padded to 12, the bottom row first.
  const std::string rows24 = std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\0\0\0", 12) +
                             std::string("\x11\x12\x13\x14\x15\x16\x17\x18\x19\0\0\0", 12);
  struct Case {
    const char* what;
    std::string file;
    uint32_t w, h;
    Expected expected;
  };
  // The same row bytes with a positive height and with a negative height must read in opposite row
  // order. A 32-bit BMP whose fourth bytes are all zero is taken as opaque 24 bits. 16-bit pixels
  // are expanded through the three given masks, and a 4-bit palette picture widens to 8 bits.
  const Case cases[] = {
      {"24 bits bottom-up", Bmp(3, 2, 24, "", rows24), 3, 2,
       {24, {0xFF131211, 0xFF161514, 0xFF191817, 0xFF030201, 0xFF060504, 0xFF090807}}},
      {"24 bits top-down", Bmp(3, -2, 24, "", rows24), 3, 2,
       {24, {0xFF030201, 0xFF060504, 0xFF090807, 0xFF131211, 0xFF161514, 0xFF191817}}},
      {"32 bits with alpha", Bmp(2, 1, 32, "", LE32(0x80102030) + LE32(0xFF405060)), 2, 1, {32, {0x80102030, 0xFF405060}}},
      {"32 bits with the fourth byte unused", Bmp(2, 1, 32, "", LE32(0x00102030) + LE32(0x00405060)), 2, 1,
       {24, {0xFF102030, 0xFF405060}}},
      {"8-bit palette", Bmp(3, 1, 8, palette, std::string("\x02\x00\x01\x00", 4), 0, 3), 3, 1,
       {8, {0xFF0000FF, 0xFFFF0000, 0xFF00FF00}}},
      {"4-bit palette", Bmp(3, 1, 4, palette, std::string("\x21\x00\x00\x00", 4), 0, 3), 3, 1,
       {8, {0xFF0000FF, 0xFF00FF00, 0xFFFF0000}}},
      {"16 bits 5-6-5", Bmp(2, 1, 16, LE32(0xF800) + LE32(0x07E0) + LE32(0x001F), LE16(0xF800) + LE16(0x07FF), 3), 2, 1,
       {24, {0xFFFF0000, 0xFF00FFFF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectPicture(c.file, c.w, c.h, c.expected);
  }
}

TEST(ProjectPictures, PalettesAndIndicesAreKept) {
  // The transparent palette index names an entry: both the entries and the indices stay.
  const std::string palette = LE32(0x000000) + LE32(0xFF00FF) + LE32(0x123456);
  Picture p;
  std::string error;
  // A 2 x 2 picture at 8 bits with 3 palette entries, whose indices must come back unchanged.
  ASSERT_TRUE(Decode(Bmp(2, 2, 8, palette, std::string("\x01\x02\0\0\x00\x01\0\0", 8), 0, 3), p, error)) << error;
  ASSERT_EQ(p.paletteEntries(), 3u);
  // index(x, y) counts y from the top, as pixel() does.
  EXPECT_EQ(p.index(0, 0), 0);
  EXPECT_EQ(p.index(1, 0), 1);
  EXPECT_EQ(p.index(0, 1), 1);
  EXPECT_EQ(p.index(1, 1), 2);
  // The DIB begins with the 40-byte info header. Colours used sits at offset 32 and the palette
  // follows at 40: 3 entries × 4 bytes = 12.
  const std::string dib = builder::Dib(p);
  EXPECT_EQ(dib.substr(0, 4), LE32(40)) << "a DIB starts with its info header, no file header";
  EXPECT_EQ(dib.substr(32, 4), LE32(3)) << "colours used";
  EXPECT_EQ(dib.substr(40, 12), palette);
  const std::string file = builder::BmpFile(p);
  EXPECT_EQ(file.substr(0, 2), "BM");
  EXPECT_EQ(file.substr(2, 4), LE32(uint32_t(file.size())));
  // The pixel offset is 14 + 40 + 12 = 66, and everything after the 14-byte file header is exactly
  // the DIB.
  EXPECT_EQ(file.substr(10, 4), LE32(14 + 40 + 12)) << "pixels right after the palette";
  EXPECT_EQ(file.substr(14), dib);

  // A pixel that points past the palette gets a black entry rather than an undefined colour.
  ASSERT_TRUE(Decode(Bmp(1, 1, 8, palette, std::string("\x05\0\0\0", 4), 0, 3), p, error)) << error;
  EXPECT_EQ(p.paletteEntries(), 6u);
  EXPECT_EQ(p.pixel(0, 0), 0xFF000000u);
}

TEST(ProjectPictures, FlattenedAndPremultipliedForms) {
  Picture p;
  std::string error;
  ASSERT_TRUE(Decode(Bmp(2, 1, 32, "", LE32(0x80FF0000) + LE32(0x00102030)), p, error)) << error;
  // Over white, 0x80FF0000 keeps red 0xFF and lifts green and blue to 0x7F. A pixel with alpha 0
  // becomes pure white.
  const Picture flat = builder::Flattened(p, 0xFFFFFF);
  EXPECT_EQ(flat.bitCount, 24);
  EXPECT_EQ(flat.pixel(0, 0), 0xFFFF7F7Fu);
  EXPECT_EQ(flat.pixel(1, 0), 0xFFFFFFFFu);
  // Premultiplying scales each channel by alpha: 0xFF at 0x80 becomes 0x80, and alpha 0 zeroes the
  // whole pixel.
  const Picture pre = builder::Premultiplied(p);
  EXPECT_EQ(pre.bitCount, 32);
  EXPECT_EQ(pre.pixel(0, 0), 0x80800000u);
  EXPECT_EQ(pre.pixel(1, 0), 0x00000000u);
}

TEST(ProjectPictures, DamagedAndHostileFilesAreRefused) {
  const std::string good = Png(2, 2, 8, 2, {std::string(6, '\x10'), std::string(6, '\x20')});
  std::string badCrc = good;
  // Bytes 29..32 hold IHDR's CRC: an 8-byte signature, a 4-byte length, a 4-byte type and 13 data
  // bytes come before it. Flipping one bit there must be caught.
  badCrc[30] ^= 1;  // inside IHDR's CRC
  const std::string rows = std::string(12, '\x01');
  struct Case {
    const char* what;
    std::string file;
    const char* error;
  };
  // Each case is matched by a fragment of its message. Size refusals name the dimensions and the
  // limit. A width of 2^31 counts as damage rather than a size refusal. A height of INT32_MIN is
  // refused by size, not accepted as a top-down picture.
  const Case cases[] = {
      {"empty", "", "not a PNG or BMP"},
      {"text", "hello world", "not a PNG or BMP"},
      {"PNG cut inside its pixels", good.substr(0, good.size() - 20), "damaged PNG"},
      {"PNG cut after its signature", good.substr(0, 12), "damaged PNG"},
      {"PNG with a wrong check sum", badCrc, "damaged PNG"},
      {"PNG of 100000 x 100000", Png(100000, 100000, 8, 2, {}), "the picture is 100000 x 100000 pixels; at most"},
      {"PNG of 2^31 x 1", Png(0x80000000, 1, 8, 2, {}), "damaged PNG"},
      {"PNG of 8000 x 8000 (too many pixels)", Png(8000, 8000, 8, 2, {}), "at most"},
      {"PNG palette picture without a palette", Png(1, 1, 8, 3, {std::string(1, '\0')}), "damaged PNG"},
      {"BMP cut in its header", Bmp(3, 2, 24, "", rows).substr(0, 30), "damaged BMP"},
      {"BMP whose pixels start past its end", Bmp(3, 1, 24, "", rows, 0, 0, 1000), "past the end"},
      {"BMP whose pixels start in its header", Bmp(3, 1, 24, "", rows, 0, 0, -20), "inside its header"},
      {"BMP whose height outgrows its pixels", Bmp(3, 50, 24, "", rows), "past the end"},
      {"BMP of 100000 x 1", Bmp(100000, 1, 24, "", rows), "at most"},
      {"BMP of 0 x 1", Bmp(0, 1, 24, "", rows), "damaged BMP"},
      {"BMP of height -2^31", Bmp(1, INT32_MIN, 24, "", rows), "at most"},
      {"BMP with 7 bits", Bmp(1, 1, 7, "", rows), "7 bits"},
      {"BMP with 300 palette entries", Bmp(1, 1, 8, "", rows, 0, 300), "palette entries"},
      {"BMP cut in its palette", Bmp(1, 1, 8, "", "", 0, 16), "palette"},
      {"PNG that shows nothing", Png(1, 1, 8, 6, {std::string(4, '\0')}), "fully transparent"},
      {"RLE BMP", Bmp(1, 1, 8, std::string(1024, '\0'), rows, 1), "RLE"},
      {"BMP with an unknown header", "BM" + std::string(12, '\0') + LE32(99) + std::string(99, '\0'), "header size 99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Picture p;
    std::string error;
    // Decoding must fail and the error must contain the expected fragment; the Picture's contents
    // afterwards are not checked.
    EXPECT_FALSE(Decode(c.file, p, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// The sample product's own pictures, as its generator wrote them, are what the pages and the
// background window expect.
TEST(ProjectPictures, SampleArtIsWhatThePagesTake) {
  // The sample art folder's path comes from a build-time macro.
  const std::filesystem::path art = BRIMSTEAD_SAMPLE_ART;
  // A file that cannot be opened reads as an empty string. The decode then fails, and the ASSERT
  // below reports it.
  auto read = [&](const char* name) {
    std::ifstream in(art / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  struct Row {
    const char* file;
    uint32_t width, height;
    uint16_t bits;
  };
  for (const Row& row : {Row{"background.png", 400, 300, 32}, Row{"side.png", 164, 314, 24}, Row{"header.png", 500, 50, 24}}) {
    SCOPED_TRACE(row.file);
    Picture p;
    std::string error;
    ASSERT_TRUE(Decode(read(row.file), p, error)) << error;
    EXPECT_EQ(p.width, row.width);
    EXPECT_EQ(p.height, row.height);
    EXPECT_EQ(p.bitCount, row.bits);
  }
  const std::string ico = read("app.ico");
  std::vector<setup::IconImage> images;
  // The icon file must hold three images. The first two bytes of each directory entry give width
  // and height, and these must be 16, 32 and 48 in that order.
  ASSERT_TRUE(setup::ParseIconFile(reinterpret_cast<const uint8_t*>(ico.data()), ico.size(), images));
  ASSERT_EQ(images.size(), 3u);
  const uint8_t sizes[] = {16, 32, 48};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(images[i].header[0], sizes[i]);
    EXPECT_EQ(images[i].header[1], sizes[i]);
  }
}

}  // namespace
