#pragma once
// A picture file as the installation data and the uninstall folder keep it (a Windows bitmap
// file), decoded into pixels that the background window can draw. Everything is checked against
// the file's size: a damaged picture decodes to nothing, and the window then draws none.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace setup {

struct DecodedPicture {
  int width = 0, height = 0;
  int bitsPerPixel = 0;           // of the file: 1, 4, 8, 16, 24 or 32
  std::vector<uint32_t> palette;  // 0x00RRGGBB, as many entries as the file has
  // Rows top to bottom, each pixel 0xAARRGGBB (the byte order of a 32-bit DIB). Alpha is 255
  // except in 32-bit pictures, which carry their own.
  std::vector<uint32_t> pixels;
  // Per pixel, 1 where the palette index equals the transparent index; empty when none.
  std::vector<uint8_t> transparent;

  bool hasAlpha() const { return bitsPerPixel == 32; }
};

// Pictures larger than this many pixels are not decoded (64 MiB of pixels).
inline constexpr int64_t kMaxPicturePixels = int64_t(16) << 20;

// Decodes an uncompressed bitmap file (BI_RGB, or BI_BITFIELDS with the usual masks).
// transparentIndex: a palette index whose pixels stay see-through; -1 for none.
std::optional<DecodedPicture> DecodeBitmapFile(const uint8_t* data, size_t size, int transparentIndex = -1);

}  // namespace setup
