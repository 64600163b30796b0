#pragma once
// Small PNG and BMP files made byte by byte, so that tests control every field, including the
// wrong ones.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

inline std::string BE32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
inline std::string LE16(uint32_t v) { return {char(v), char(v >> 8)}; }
inline std::string LE32(uint32_t v) { return LE16(v & 0xFFFF) + LE16(v >> 16); }

inline uint32_t Crc(const std::string& bytes) {
  uint32_t c = 0xFFFFFFFF;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

inline std::string Chunk(const std::string& type, const std::string& data) {
  return BE32(uint32_t(data.size())) + type + data + BE32(Crc(type + data));
}

// A zlib stream of stored (uncompressed) blocks.
inline std::string Zlib(const std::string& raw) {
  std::string z = "\x78\x01";
  size_t at = 0;
  do {
    const size_t n = std::min<size_t>(raw.size() - at, 65535);
    z += char(at + n == raw.size() ? 1 : 0);
    z += LE16(uint32_t(n)) + LE16(uint32_t(~n & 0xFFFF));
    z += raw.substr(at, n);
    at += n;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
  return z + BE32(b << 16 | a);
}

// A PNG of the given rows (scan-line bytes without the filter byte) and extra chunks before IDAT.
inline std::string Png(uint32_t w, uint32_t h, int depth, int colour, const std::vector<std::string>& rows,
                const std::string& extra = "") {
  std::string raw;
  for (const auto& r : rows) raw += '\0' + r;
  const std::string ihdr = BE32(w) + BE32(h) + char(depth) + char(colour) + std::string("\0\0\0", 3);
  return "\x89PNG\r\n\x1A\n" + Chunk("IHDR", ihdr) + extra + Chunk("IDAT", Zlib(raw)) + Chunk("IEND", "");
}

// A BMP: header fields, then palette and pixel bytes as given.
inline std::string Bmp(int32_t w, int32_t h, int bits, const std::string& palette, const std::string& pixels,
                uint32_t compression = 0, uint32_t colours = 0, int32_t offsetChange = 0) {
  const uint32_t offset = uint32_t(14 + 40 + palette.size() + offsetChange);
  std::string info = LE32(40) + LE32(uint32_t(w)) + LE32(uint32_t(h)) + LE16(1) + LE16(uint32_t(bits)) +
                     LE32(compression) + LE32(uint32_t(pixels.size())) + LE32(0) + LE32(0) + LE32(colours) + LE32(0);
  return "BM" + LE32(uint32_t(14 + info.size() + palette.size() + pixels.size())) + LE32(0) + LE32(offset) + info +
         palette + pixels;
}

}  // namespace fixture
