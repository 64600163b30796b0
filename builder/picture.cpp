/*
 * Decodes a PNG (through libpng) or an uncompressed BMP into Decoded, a top-down form of palette
 * indices or blue, green, red, alpha bytes, and refuses sizes past the given limits and pictures
 * with no visible pixel. Normalise then turns Decoded into a bottom-up Picture of 8, 24 or 32 bits
 * per pixel. DecodePicture picks the decoder by the file's first bytes and runs these steps in
 * order. Dib and BmpFile write a Picture as a 40-byte info header, palette and rows, BmpFile with
 * a file header in front. Flattened and Premultiplied derive new 32-bit-based Pictures for other
 * uses.
 */
#include "builder/picture.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

namespace builder {

namespace {

// A picture between decoding and the written form: top row first, either palette indices or
// blue, green, red, alpha bytes.
struct Decoded {
  uint32_t width = 0, height = 0;
  bool indexed = false;
  std::vector<uint8_t> palette;  // blue, green, red, 0
  std::vector<uint8_t> pixels;   // width bytes (indexed) or width * 4 bytes per row
};

std::string SizeText(uint64_t w, uint64_t h) { return std::to_string(w) + " x " + std::to_string(h); }

// Zero sides are refused before the limits; w and h arrive as 64-bit values below 2^32, so their
// product cannot overflow.
bool WithinLimits(uint64_t w, uint64_t h, const PictureLimits& limits, std::string& error) {
  if (w == 0 || h == 0) {
    error = "the picture has no pixels (" + SizeText(w, h) + ")";
    return false;
  }
  if (w > limits.maxWidth || h > limits.maxHeight || w * h > limits.maxPixels) {
    error = "the picture is " + SizeText(w, h) + " pixels; at most " + SizeText(limits.maxWidth, limits.maxHeight) +
            " and " + std::to_string(limits.maxPixels) + " pixels in all are taken";
    return false;
  }
  return true;
}

// ---- PNG, through libpng ----

struct PngInput {
  const uint8_t* data;
  size_t size;
  // Read position; it never passes size, so size - at in PngRead cannot wrap.
  size_t at;
  char message[200];  // libpng's last error; plain bytes, so a jump out of libpng leaves nothing to destroy
};

// Feeds libpng from the memory block; a short read calls png_error, which reaches PngFail and
// never returns here.
void PngRead(png_structp png, png_bytep out, size_t n) {
  auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
  if (n > in->size - in->at) png_error(png, "the file ends early");
  std::memcpy(out, in->data + in->at, n);
  in->at += n;
}

// Keeps at most 199 characters of libpng's message, then jumps back to the setjmp in ReadPng,
// whose return makes the outcome Damaged.
[[noreturn]] void PngFail(png_structp png, png_const_charp message) {
  auto* in = static_cast<PngInput*>(png_get_error_ptr(png));
  std::snprintf(in->message, sizeof in->message, "%s", message ? message : "damaged");
  png_longjmp(png, 1);
}

// libpng's warnings are dropped; only errors stop the read.
void PngWarn(png_structp, png_const_charp) {}

// The part that libpng may leave by a jump: only plain locals here (the messages are made by
// the caller), and everything that owns memory lives in out and rows, made before the jump point.
enum class PngOutcome { Done, Damaged, TooLarge, BadRows, NoPalette };

// Every buffer the read fills belongs to the caller, so a jump out of libpng skips no destructor.
// out.width and out.height are set before the size check so that the caller can name the sizes in
// its message.
PngOutcome ReadPng(png_structp png, png_infop info, PngInput& input, Decoded& out, std::vector<png_bytep>& rows,
                   const PictureLimits& limits) {
  if (setjmp(png_jmpbuf(png))) return PngOutcome::Damaged;
  png_set_read_fn(png, &input, PngRead);
  // Caps what libpng allocates for any one chunk at 8 MiB (8 << 20 bytes).
  png_set_chunk_malloc_max(png, 8u << 20);
  png_read_info(png, info);  // nothing of the size is allocated before the check below
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  out.width = width;
  out.height = height;
  if (width > limits.maxWidth || height > limits.maxHeight || uint64_t(width) * height > limits.maxPixels)
    return PngOutcome::TooLarge;

  // The palette is kept only when every tRNS alpha is 0xFF; a tRNS of {255, 0}, for instance,
  // makes the picture expand to blue, green, red, alpha.
  bool keepPalette = colour == PNG_COLOR_TYPE_PALETTE;
  png_bytep alphas = nullptr;
  int alphaCount = 0;
  if (keepPalette && png_get_tRNS(png, info, &alphas, &alphaCount, nullptr))
    for (int i = 0; i < alphaCount; ++i)
      if (alphas[i] != 0xFF) keepPalette = false;
  if (keepPalette) {
    png_set_packing(png);  // 1, 2 and 4-bit indices one to a byte
  } else {
    png_set_expand(png);  // palette to colours, small greys to 8 bits, a transparent colour to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
  }
  // Makes png_read_image run every interlace pass, so the rows end complete.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  // Proves the transforms gave 1 byte (indices) or 4 bytes per pixel: a width of 10 must give 10
  // or 40 bytes, otherwise rows would be written past pixels.
  if (rowBytes != size_t(width) * (keepPalette ? 1 : 4)) return PngOutcome::BadRows;
  out.indexed = keepPalette;
  out.pixels.resize(rowBytes * height);
  rows.resize(height);
  // Each row pointer aims into out.pixels, so libpng writes the picture straight into place, top
  // row first.
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = out.pixels.data() + size_t(y) * rowBytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  if (keepPalette) {
    png_colorp entries = nullptr;
    int count = 0;
    if (!png_get_PLTE(png, info, &entries, &count) || count <= 0) return PngOutcome::NoPalette;
    out.palette.resize(size_t(count) * 4);
    for (int i = 0; i < count; ++i) {
      out.palette[4 * i] = entries[i].blue;
      out.palette[4 * i + 1] = entries[i].green;
      // The fourth byte of each entry stays 0 from the resize.
      out.palette[4 * i + 2] = entries[i].red;
    }
  }
  return PngOutcome::Done;
}

bool DecodePng(std::span<const uint8_t> bytes, Decoded& out, const PictureLimits& limits, std::string& error) {
  PngInput input{bytes.data(), bytes.size(), 0, {}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, PngFail, PngWarn);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    // A null png struct is passed as a null pointer, as libpng's destroy call takes it.
    png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
    error = "out of memory";
    return false;
  }
  std::vector<png_bytep> rows;
  PngOutcome outcome = PngOutcome::Damaged;
  bool memory = true;
  try {
    // A bad_alloc from the resizes inside ReadPng is caught here; png_destroy_read_struct runs on
    // every path after it.
    outcome = ReadPng(png, info, input, out, rows, limits);
  } catch (const std::bad_alloc&) {
    memory = false;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!memory) error = "out of memory";
  else if (outcome == PngOutcome::Damaged) error = std::string("damaged PNG: ") + input.message;
  else if (outcome == PngOutcome::TooLarge) WithinLimits(out.width, out.height, limits, error);
  else if (outcome == PngOutcome::BadRows) error = "damaged PNG: unexpected row size";
  else if (outcome == PngOutcome::NoPalette) error = "damaged PNG: a palette picture without a palette";
  return memory && outcome == PngOutcome::Done;
}

// ---- BMP ----

class Bytes {
public:
  explicit Bytes(std::span<const uint8_t> b) : b_(b) {}
  // Checks that n bytes from at lie inside the block, written so that neither sum can overflow.
  // u16 and u32 do no checking and read little-endian: call has first.
  bool has(uint64_t at, uint64_t n) const { return at <= b_.size() && n <= b_.size() - at; }
  uint16_t u16(size_t at) const { return uint16_t(b_[at] | b_[at + 1] << 8); }
  uint32_t u32(size_t at) const { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; }
  const uint8_t* at(size_t i) const { return b_.data() + i; }

private:
  std::span<const uint8_t> b_;
};

// One channel of a bit-field pixel, scaled to 8 bits.
struct Field {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  // shift is the lowest set bit and max the mask moved down; the mask 0x7C00 gives shift 10 and
  // max 31. A zero mask leaves max 0, which counts as contiguous and reads as 0.
  explicit Field(uint32_t m) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    max = m >> shift;
  }
  bool contiguous() const { return (max & (max + 1)) == 0; }
  uint8_t get(uint32_t pixel) const {
    // Scales to 0..255 with rounding: 16 of a 5-bit field gives (16 * 255 + 15) / 31 = 132.
    return max ? uint8_t((uint64_t((pixel & mask) >> shift) * 255 + max / 2) / max) : 0;
  }
};

// The 14-byte file header comes first; the info header starts at 14. A 12-byte core header has
// 16-bit sizes and 3-byte palette entries, the other accepted sizes 32-bit signed sizes and 4-byte
// entries.
bool DecodeBmp(std::span<const uint8_t> bytes, Decoded& out, const PictureLimits& limits, std::string& error) {
  const Bytes b(bytes);
  auto fail = [&](const std::string& why) {
    error = "damaged BMP: " + why;
    return false;
  };
  if (!b.has(0, 18)) return fail("the file ends in its header");
  const uint32_t dataOffset = b.u32(10);
  const uint32_t headerSize = b.u32(14);
  const bool core = headerSize == 12;
  if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
    return fail("unknown header size " + std::to_string(headerSize));
  if (!b.has(14, headerSize)) return fail("the file ends in its header");
  int64_t width = 0, height = 0;
  uint16_t planes = 0, bits = 0;
  uint32_t compression = 0, colorsUsed = 0;
  if (core) {
    width = b.u16(18);
    height = b.u16(20);
    planes = b.u16(22);
    bits = b.u16(24);
  } else {
    width = int32_t(b.u32(18));
    height = int32_t(b.u32(22));
    planes = b.u16(26);
    bits = b.u16(28);
    compression = b.u32(30);
    colorsUsed = b.u32(46);
  }
  // A negative height marks rows stored top-down; a positive one bottom-up.
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (planes != 1) return fail("it has " + std::to_string(planes) + " planes");
  if (width <= 0 || height <= 0) return fail("its size is " + std::to_string(width) + " x " + std::to_string(height));
  if (!WithinLimits(uint64_t(width), uint64_t(height), limits, error)) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return fail(std::to_string(bits) + " bits per pixel");
  if (compression == 1 || compression == 2) {
    error = "compressed (RLE) BMP pictures are not read: save it uncompressed, or as PNG";
    return false;
  }
  const bool fields = compression == 3 || compression == 6;
  if (compression != 0 && !fields) return fail("unknown compression " + std::to_string(compression));
  if (fields && bits != 16 && bits != 32) return fail("bit fields with " + std::to_string(bits) + " bits per pixel");

  // Where the colour masks and the palette are.
  size_t next = 14 + headerSize;
  uint32_t masks[4] = {0, 0, 0, 0};
  if (fields) {
    const size_t count = compression == 6 ? 4 : 3;
    // Masks are read at offset 54, just past the 40 bytes of header fields. With a 40-byte header
    // they follow the header and next skips them; the larger headers hold them.
    size_t from = 14 + 40;
    if (headerSize == 40) {
      if (!b.has(next, count * 4)) return fail("the file ends in its colour masks");
      next += count * 4;
    }
    for (size_t i = 0; i < count; ++i) masks[i] = b.u32(from + 4 * i);
    if (headerSize >= 56) masks[3] = b.u32(14 + 52);
  } else if (bits == 16) {
    // Plain 16-bit pixels use 5 bits each of red, green and blue.
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  }
  size_t paletteEntries = 0;
  if (bits <= 8) {
    // For 4 bits at most 16 entries; a colorsUsed of 0 means all 16.
    const uint32_t most = 1u << bits;
    if (colorsUsed > most) return fail(std::to_string(colorsUsed) + " palette entries for " + std::to_string(bits) + " bits");
    paletteEntries = colorsUsed ? colorsUsed : most;
    const size_t entry = core ? 3 : 4;
    if (!b.has(next, paletteEntries * entry)) return fail("the file ends in its palette");
    for (size_t i = 0; i < paletteEntries; ++i) {
      const uint8_t* e = b.at(next + i * entry);
      out.palette.insert(out.palette.end(), {e[0], e[1], e[2], 0});
    }
    next += paletteEntries * entry;
  }
  // Rows are padded to 4 bytes: a width of 10 at 24 bits gives ((240 + 31) / 32) * 4 = 32 bytes.
  const uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
  if (dataOffset < next) return fail("its pixels would start inside its header or palette");
  if (!b.has(dataOffset, stride * uint64_t(height))) return fail("its pixels reach past the end of the file");

  out.width = uint32_t(width);
  out.height = uint32_t(height);
  out.indexed = bits <= 8;
  const uint32_t w = out.width, h = out.height;
  out.pixels.resize(size_t(w) * h * (out.indexed ? 1 : 4));
  const Field red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
  if (fields && (!red.contiguous() || !green.contiguous() || !blue.contiguous() || !alpha.contiguous()))
    return fail("its colour masks are not contiguous");
  bool anyFourthByte = false;
  for (uint32_t y = 0; y < h; ++y) {
    // For a bottom-up file the first output row is the last row stored.
    const uint8_t* src = b.at(size_t(dataOffset + stride * (topDown ? y : h - 1 - y)));
    uint8_t* dst = out.pixels.data() + size_t(y) * w * (out.indexed ? 1 : 4);
    for (uint32_t x = 0; x < w; ++x) {
      if (bits <= 8) {
        const uint32_t bit = x * bits;
        // Indices are packed from the high bits down: at 4 bits, x = 3 is the low nibble of byte
        // 1. Indices past the palette are fixed later in Normalise.
        dst[x] = uint8_t((src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1));
        continue;
      }
      uint8_t* p = dst + size_t(x) * 4;
      if (bits == 24) {
        p[0] = src[3 * x], p[1] = src[3 * x + 1], p[2] = src[3 * x + 2], p[3] = 0xFF;
      } else if (bits == 32 && !fields) {
        // Without fields a 32-bit pixel is already blue, green, red, fourth byte.
        std::memcpy(p, src + 4 * x, 4);
        anyFourthByte = anyFourthByte || p[3] != 0;
      } else {
        const uint32_t v = bits == 16 ? uint32_t(src[2 * x] | src[2 * x + 1] << 8)
                                      : uint32_t(src[4 * x] | src[4 * x + 1] << 8 | src[4 * x + 2] << 16 |
                                                 uint32_t(src[4 * x + 3]) << 24);
        p[0] = blue.get(v), p[1] = green.get(v), p[2] = red.get(v);
        p[3] = alpha.mask ? alpha.get(v) : 0xFF;
        anyFourthByte = anyFourthByte || p[3] != 0;
      }
    }
  }
  // Many writers leave the fourth byte zero: a picture whose alpha is zero everywhere means no alpha.
  if (!out.indexed && !anyFourthByte)
    for (size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 0xFF;
  return true;
}

// ---- the written forms ----

// False for a picture that nothing of would show.
bool Visible(const Decoded& d) {
  // An indexed picture has no alpha, so it always counts as visible.
  if (d.indexed) return true;
  for (size_t i = 3; i < d.pixels.size(); i += 4)
    if (d.pixels[i]) return true;
  return false;
}

// Indexed pictures become 8 bits; others 24 when every alpha is 0xFF, else 32. Rows are flipped to
// bottom-up, and padding bytes stay zero.
Picture Normalise(Decoded& d) {
  Picture p;
  p.width = d.width;
  p.height = d.height;
  if (d.indexed) {
    // Indices past the palette's end get black entries, so that every pixel has a colour.
    const uint8_t highest = d.pixels.empty() ? 0 : *std::max_element(d.pixels.begin(), d.pixels.end());
    // A palette of 2 entries with a highest index of 5 grows to 6 entries (24 bytes).
    if (d.palette.size() / 4 <= highest) d.palette.resize((size_t(highest) + 1) * 4, 0);
    p.bitCount = 8;
    p.palette = std::move(d.palette);
  } else {
    bool opaque = true;
    for (size_t i = 3; i < d.pixels.size() && opaque; i += 4) opaque = d.pixels[i] == 0xFF;
    p.bitCount = opaque ? 24 : 32;
  }
  const size_t stride = p.stride(), bytes = p.bitCount / 8;
  p.rows.assign(stride * p.height, 0);
  for (uint32_t y = 0; y < p.height; ++y) {
    uint8_t* dst = p.rows.data() + stride * (p.height - 1 - y);
    if (d.indexed) {
      std::memcpy(dst, d.pixels.data() + size_t(y) * p.width, p.width);
      continue;
    }
    const uint8_t* src = d.pixels.data() + size_t(y) * p.width * 4;
    // Copies the first 3 or 4 bytes of each pixel, dropping the alpha byte for 24 bits.
    for (uint32_t x = 0; x < p.width; ++x) std::memcpy(dst + x * bytes, src + 4 * x, bytes);
  }
  return p;
}

// Appends v little-endian, as the BMP headers need.
void Put16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

constexpr uint32_t kPixelsPerMetre = 3780;  // 96 dots per inch

}  // namespace

// y counts from the top although rows are bottom-up; gives alpha, red, green, blue from high byte
// to low, looked up in the palette for 8 bits, with alpha 0xFF unless the picture has 32 bits.
uint32_t Picture::pixel(uint32_t x, uint32_t y) const {
  const uint8_t* p = rows.data() + stride() * (height - 1 - y) + size_t(x) * (bitCount / 8);
  if (bitCount == 8) p = palette.data() + size_t(*p) * 4;
  const uint32_t a = bitCount == 32 ? p[3] : 0xFF;
  return a << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// Only meaningful for 8-bit pictures, whose rows hold one index per byte.
uint8_t Picture::index(uint32_t x, uint32_t y) const { return rows[stride() * (height - 1 - y) + x]; }

bool DecodePicture(std::span<const uint8_t> bytes, Picture& out, std::string& error, const PictureLimits& limits) {
  static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Decoded d;
  bool ok = false;
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) {
    ok = DecodePng(bytes, d, limits, error);
  } else if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
    try {
      ok = DecodeBmp(bytes, d, limits, error);
    } catch (const std::bad_alloc&) {
      error = "out of memory";
    }
  } else {
    error = "not a PNG or BMP picture";
  }
  if (!ok) return false;
  if (!Visible(d)) {
    error = "every pixel of the picture is fully transparent";
    return false;
  }
  out = Normalise(d);
  return true;
}

// Info header: size 40, width, height, 1 plane, bit count, no compression, image size, horizontal
// and vertical resolution, palette entries used, important colours 0; then palette and rows.
std::string Dib(const Picture& p) {
  std::string s;
  s.reserve(40 + p.palette.size() + p.rows.size());
  Put32(s, 40);
  Put32(s, p.width);
  Put32(s, p.height);  // positive: bottom-up
  Put16(s, 1);
  Put16(s, p.bitCount);
  Put32(s, 0);  // BI_RGB
  Put32(s, uint32_t(p.rows.size()));
  Put32(s, kPixelsPerMetre);
  Put32(s, kPixelsPerMetre);
  Put32(s, uint32_t(p.paletteEntries()));
  Put32(s, 0);
  s.append(p.palette.begin(), p.palette.end());
  s.append(p.rows.begin(), p.rows.end());
  return s;
}

// File header: "BM", the total file size, 4 zero bytes, then where the pixels start: 54 bytes of
// headers plus the palette.
std::string BmpFile(const Picture& p) {
  const std::string dib = Dib(p);
  std::string s = "BM";
  Put32(s, uint32_t(14 + dib.size()));
  Put32(s, 0);
  Put32(s, uint32_t(14 + 40 + p.palette.size()));
  return s + dib;
}

// Blends each 32-bit pixel over rgb, whose low byte is blue, with rounding: alpha 128 over 0 gives
// (255 * 128 + 127) / 255 = 128. Other bit counts come back unchanged.
Picture Flattened(const Picture& p, uint32_t rgb) {
  if (p.bitCount != 32) return p;
  Picture f;
  f.width = p.width;
  f.height = p.height;
  f.bitCount = 24;
  f.rows.assign(f.stride() * f.height, 0);
  const uint8_t under[3] = {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16)};
  for (uint32_t y = 0; y < p.height; ++y) {
    const uint8_t* src = p.rows.data() + p.stride() * y;
    uint8_t* dst = f.rows.data() + f.stride() * y;
    for (uint32_t x = 0; x < p.width; ++x)
      for (int c = 0; c < 3; ++c) {
        const unsigned a = src[4 * x + 3];
        dst[3 * x + c] = uint8_t((src[4 * x + c] * a + under[c] * (255 - a) + 127) / 255);
      }
  }
  return f;
}

// Scales blue, green and red by alpha / 255 with rounding, taking the rows four bytes at a time;
// alpha 0 makes the colour black.
Picture Premultiplied(const Picture& p) {
  Picture m = p;
  if (p.bitCount != 32) return m;
  for (size_t i = 0; i + 3 < m.rows.size(); i += 4)
    for (int c = 0; c < 3; ++c) m.rows[i + c] = uint8_t((m.rows[i + c] * m.rows[i + 3] + 127) / 255);
  return m;
}

}  // namespace builder
