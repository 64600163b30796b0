#pragma once
// Pictures that a project names (PNG or BMP, told apart by their first bytes, not by the file
// name), decoded and written again in the few bitmap forms the engine draws:
//   - 8 bits with a palette, when the source has a palette and no transparency (the background's
//     transparent palette index refers to that palette, so the indices are kept as they are);
//   - 24 bits, when every pixel is opaque;
//   - 32 bits with straight (not premultiplied) alpha in the fourth byte, otherwise.
// Rows are uncompressed and bottom-up (BI_RGB), as the system's bitmap loaders take them best.
// Reading is bounded: a damaged or hostile file ends in an error, never in a read past its end or
// in an allocation beyond the limits.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace builder {

struct PictureLimits {
  uint32_t maxWidth = 8192;
  uint32_t maxHeight = 8192;
  uint64_t maxPixels = uint64_t(16) << 20;
};

struct Picture {
  uint32_t width = 0, height = 0;
  uint16_t bitCount = 0;         // 8, 24 or 32
  std::vector<uint8_t> palette;  // 8 bits: blue, green, red, 0 for each entry
  std::vector<uint8_t> rows;     // the bottom row first, each padded to a multiple of 4 bytes

  size_t paletteEntries() const { return palette.size() / 4; }
  size_t stride() const { return (size_t(width) * bitCount / 8 + 3) & ~size_t(3); }
  // The pixel at (x, y), y counted from the top, as 0xAARRGGBB (palette entries are opaque).
  uint32_t pixel(uint32_t x, uint32_t y) const;
  // The palette index at (x, y); 8-bit pictures only.
  uint8_t index(uint32_t x, uint32_t y) const;
};

// Decodes a PNG or BMP file's bytes. False with the reason in error (a sentence without the file's
// name, which the caller knows).
bool DecodePicture(std::span<const uint8_t> bytes, Picture& out, std::string& error, const PictureLimits& limits = {});

// The picture as a BMP file, and as a DIB without the 14-byte file header (what a bitmap
// resource holds).
std::string BmpFile(const Picture& picture);
std::string Dib(const Picture& picture);

// The picture laid over an opaque colour (0xRRGGBB): 24 bits, for places that copy pictures
// without blending them. Pictures without alpha come back unchanged.
Picture Flattened(const Picture& picture, uint32_t rgb);

// A 32-bit picture with its colours multiplied by their alpha, as the system blends images of
// buttons. Other pictures come back unchanged.
Picture Premultiplied(const Picture& picture);

}  // namespace builder
