/*
 * Decodes an uncompressed Windows bitmap file into 0xAARRGGBB pixels, rows from top to bottom.
 * Header fields are read little-endian, and each offset, count and row is checked against the
 * buffer size before use; a file that fails a check yields nullopt. Paletted pixels are looked up
 * in the palette, and one index can be marked transparent. 16-, 24- and 32-bit pixels are split by
 * channel masks and scaled to eight bits per channel. A 32-bit picture without usable alpha is
 * reported as 24-bit.
 */
#include "core/bitmap_file.h"

#include <cstring>

namespace setup {

namespace {

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

constexpr uint32_t kRgb = 0, kBitfields = 3;

// The value of a pixel's bits under a mask, scaled to 0..255.
uint32_t Channel(uint32_t value, uint32_t mask) {
  // An empty mask gives 0, and the shift loop below needs a set bit to stop.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const uint32_t top = mask >> shift;
  // The masked value is scaled from 0..top to 0..255 with rounding: under a 5-bit mask (top 31),
  // 16 becomes (16*255+15)/31 = 132.
  return (((value & mask) >> shift) * 255 + top / 2) / top;
}

}  // namespace

std::optional<DecodedPicture> DecodeBitmapFile(const uint8_t* data, size_t size, int transparentIndex) {
  constexpr size_t kFileHeader = 14;
  // The smallest file accepted is the 14-byte file header plus a 40-byte info header.
  if (!data || size < kFileHeader + 40 || data[0] != 'B' || data[1] != 'M') return std::nullopt;
  const uint8_t* info = data + kFileHeader;
  const uint32_t infoSize = U32(info);
  // Checking infoSize against the bytes that remain keeps every read of the info header inside the
  // data.
  if (infoSize < 40 || infoSize > size - kFileHeader) return std::nullopt;
  const int32_t width = int32_t(U32(info + 4)), rawHeight = int32_t(U32(info + 8));
  const int bits = U16(info + 14);
  const uint32_t compression = U32(info + 16);
  uint32_t colours = U32(info + 32);
  // INT32_MIN is refused because its negation would overflow, and the plane count must be 1.
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN || U16(info + 12) != 1) return std::nullopt;
  const bool topDown = rawHeight < 0;
  const int height = topDown ? -rawHeight : rawHeight;
  // Pixel counts over the limit are refused before anything is allocated, and the product is taken
  // in 64 bits.
  if (int64_t(width) * height > kMaxPicturePixels) return std::nullopt;

  uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  // By default, 16-bit pixels are 5-5-5 with no alpha, 24-bit pixels have no alpha, and 32-bit
  // pixels take alpha from the top byte.
  if (bits == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F, masks[3] = 0;
  if (bits == 24) masks[3] = 0;
  size_t afterHeader = kFileHeader + infoSize;
  if (compression == kBitfields && (bits == 16 || bits == 32)) {
    // The masks follow a plain 40-byte header, or are part of a longer one.
    if (infoSize == 40) {
      if (size - afterHeader < 12) return std::nullopt;
      for (int i = 0; i < 3; ++i) masks[i] = U32(data + afterHeader + 4 * i);
      afterHeader += 12;
      masks[3] = 0;
    } else {
      for (int i = 0; i < 3; ++i) masks[i] = U32(info + 40 + 4 * i);
      masks[3] = infoSize >= 56 ? U32(info + 52) : 0;
    }
    for (uint32_t m : masks)  // contiguous masks only
      if (m && ((m >> __builtin_ctz(m)) & ((m >> __builtin_ctz(m)) + 1))) return std::nullopt;
  } else if (compression != kRgb) {
    return std::nullopt;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;

  DecodedPicture picture;
  picture.width = width;
  picture.height = height;
  picture.bitsPerPixel = bits;
  if (bits <= 8) {
    const uint32_t most = 1u << bits;
    // A palette count of 0, or one above what the depth can index, means the full 2^bits entries;
    // 8 bits with 0 gives 256.
    if (colours == 0 || colours > most) colours = most;
    // Dividing the remaining bytes by 4, rather than multiplying the count, keeps the comparison
    // from overflowing.
    if ((size - afterHeader) / 4 < colours) return std::nullopt;
    for (uint32_t i = 0; i < colours; ++i) picture.palette.push_back(U32(data + afterHeader + 4 * i) & 0xFFFFFF);
  }

  const uint32_t offset = U32(data + 10);
  // Rows are padded to 4 bytes: a 24-bit row 3 pixels wide takes (72+31)/32*4 = 12 bytes.
  const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
  // Whole rows must fit between the pixel offset and the end of the data; the stride is at least
  // 4, so the division is sound.
  if (offset < afterHeader || offset > size || (size - offset) / stride < uint64_t(height)) return std::nullopt;

  const bool keepsAlpha = bits == 32 && masks[3] != 0;
  const bool masked = bits <= 8 && transparentIndex >= 0 && transparentIndex < int(picture.palette.size());
  picture.pixels.resize(size_t(width) * height);
  if (masked) picture.transparent.assign(size_t(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    // A bottom-up file stores the last row first, so output row y reads file row height-1-y.
    const uint8_t* row = data + offset + stride * uint64_t(topDown ? y : height - 1 - y);
    uint32_t* out = &picture.pixels[size_t(y) * width];
    for (int x = 0; x < width; ++x) {
      uint32_t argb;
      if (bits <= 8) {
        const int perByte = 8 / bits;
        // Pixels are packed from the high bit down, so at 4 bits, x=1 reads the low nibble of byte
        // 0.
        const int index = (row[x / perByte] >> (8 - bits * (x % perByte + 1))) & ((1 << bits) - 1);
        // An index beyond the palette is drawn black rather than read past it.
        argb = 0xFF000000 | (size_t(index) < picture.palette.size() ? picture.palette[index] : 0);
        if (masked && index == transparentIndex) picture.transparent[size_t(y) * width + x] = 1;
      } else {
        uint32_t value = 0;
        const int bytes = bits / 8;
        // The bytes are little-endian: a 24-bit pixel gives B | G<<8 | R<<16, which the default
        // masks split into red, green and blue.
        for (int b = 0; b < bytes; ++b) value |= uint32_t(row[x * bytes + b]) << (8 * b);
        const uint32_t alpha = keepsAlpha ? Channel(value, masks[3]) : 255;
        argb = alpha << 24 | Channel(value, masks[0]) << 16 | Channel(value, masks[1]) << 8 | Channel(value, masks[2]);
      }
      out[x] = argb;
    }
  }
  // A 32-bit picture whose fourth bytes are all 0 has no alpha of its own: it is drawn as a copy.
  bool alphaUnused = keepsAlpha;
  // The scan stops at the first pixel with a nonzero alpha.
  for (size_t i = 0; alphaUnused && i < picture.pixels.size(); ++i) alphaUnused = (picture.pixels[i] >> 24) == 0;
  if (alphaUnused)
    for (uint32_t& p : picture.pixels) p |= 0xFF000000;
  // Reporting 24 bits makes hasAlpha false, so the picture is drawn opaque.
  if (bits == 32 && (!keepsAlpha || alphaUnused)) picture.bitsPerPixel = 24;
  return picture;
}

}  // namespace setup
