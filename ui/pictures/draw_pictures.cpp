// Draws the wizard's default pictures into a folder as Windows bitmaps:
//   side-picture.bmp   86 x 172, 16 colours: the picture panel of the pages with a picture
//   header-band.bmp    280 x 26, 16 colours: the band across the top of the header pages
//   button-accept.bmp, button-cancel.bmp, button-folder.bmp   10 x 10, 32 bits with alpha
// One pixel per dialog unit and 16 colours keep the engine small; the pages stretch them. The
// landscape is flat shapes, which survive the stretching better than gradients in 16 colours.
// The bitmaps in this folder are this program's output: run it again after a change here
// (draw_pictures ui/pictures); a host test compares the two.
//
//   draw_pictures OUTDIR
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Rgb {
  uint8_t r, g, b;
};

constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};
constexpr Rgb kSky{0xC9, 0xE3, 0xF2};
constexpr Rgb kSun{0xFF, 0xE7, 0xA3};
constexpr Rgb kFar{0x9E, 0xC3, 0xDD};
constexpr Rgb kMid{0x6A, 0x9F, 0xC6};
constexpr Rgb kNear{0x3C, 0x76, 0xA5};
constexpr Rgb kFore{0x22, 0x50, 0x7C};
constexpr Rgb kDeep{0x14, 0x2F, 0x4D};
constexpr Rgb kLamp{0xFF, 0xC8, 0x4A};

Rgb Mix(Rgb a, Rgb b) { return {uint8_t((a.r + b.r + 1) / 2), uint8_t((a.g + b.g + 1) / 2), uint8_t((a.b + b.b + 1) / 2)}; }

// A shape of the scene: whether a point lies in it. Shapes later in the list lie in front.
struct Shape {
  Rgb colour;
  std::function<bool(double x, double y)> contains;
};

// Ground below a ridge line given as points (x, y), straight between them.
std::function<bool(double, double)> Below(std::vector<std::pair<double, double>> ridge) {
  return [ridge](double x, double y) {
    for (size_t i = 1; i < ridge.size(); ++i) {
      const auto [x0, y0] = ridge[i - 1];
      const auto [x1, y1] = ridge[i];
      if (x < x0 || x > x1) continue;
      return y >= y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    }
    return false;
  };
}

// Ground below a wave: y = base + amplitude * sin(x * frequency + phase).
std::function<bool(double, double)> BelowWave(double base, double amplitude, double frequency, double phase) {
  return [=](double x, double y) { return y >= base + amplitude * std::sin(x * frequency + phase); };
}

std::function<bool(double, double)> Disc(double cx, double cy, double r) {
  return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

std::function<bool(double, double)> Box(double left, double top, double right, double bottom) {
  return [=](double x, double y) { return x >= left && x < right && y >= top && y < bottom; };
}

// A triangle pointing up: apex (x, top), base from x - half to x + half at bottom.
std::function<bool(double, double)> Peak(double x0, double top, double half, double bottom) {
  return [=](double x, double y) {
    if (y < top || y >= bottom) return false;
    return std::fabs(x - x0) <= half * (y - top) / (bottom - top);
  };
}

struct Indexed {
  int width, height;
  std::vector<Rgb> palette;
  std::vector<uint8_t> pixels;  // top row first
};

// Each pixel is the average of 4 x 4 samples, then the nearest palette colour: the palette holds
// the scene's colours and the halfway mixes of the pairs that meet, so the edges are smoothed.
Indexed Render(int width, int height, Rgb background, const std::vector<Shape>& shapes, std::vector<Rgb> palette) {
  Indexed image{width, height, std::move(palette), {}};
  constexpr int kSamples = 4;
  for (int py = 0; py < height; ++py) {
    for (int px = 0; px < width; ++px) {
      int r = 0, g = 0, b = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double x = px + (sx + 0.5) / kSamples, y = py + (sy + 0.5) / kSamples;
          Rgb c = background;
          for (const Shape& s : shapes)
            if (s.contains(x, y)) c = s.colour;
          r += c.r;
          g += c.g;
          b += c.b;
        }
      }
      constexpr int n = kSamples * kSamples;
      const Rgb mean{uint8_t((r + n / 2) / n), uint8_t((g + n / 2) / n), uint8_t((b + n / 2) / n)};
      size_t best = 0;
      long bestDistance = -1;
      for (size_t i = 0; i < image.palette.size(); ++i) {
        const Rgb p = image.palette[i];
        const long d = long(p.r - mean.r) * (p.r - mean.r) + long(p.g - mean.g) * (p.g - mean.g) +
                       long(p.b - mean.b) * (p.b - mean.b);
        if (bestDistance < 0 || d < bestDistance) {
          best = i;
          bestDistance = d;
        }
      }
      image.pixels.push_back(uint8_t(best));
    }
  }
  return image;
}

Indexed SidePicture() {
  constexpr double w = 86;
  std::vector<Shape> shapes = {
      {kSun, Disc(58, 40, 13)},
      {kFar, Below({{0, 96}, {14, 84}, {30, 94}, {48, 72}, {62, 88}, {76, 79}, {w, 86}})},
      {kMid, BelowWave(110, 7, 0.075, 1.0)},
      {kNear, BelowWave(127, 9, 0.06, 2.6)},
      // The homestead on the near hill: house, roof, a lit window; a few trees.
      {kDeep, Box(20, 112, 34, 123)},
      {kDeep, Peak(27, 103, 9, 113)},
      {kLamp, Box(25, 115, 29, 119)},
      {kDeep, Peak(44, 108, 4, 124)},
      {kDeep, Peak(50, 112, 3, 126)},
      {kFore, BelowWave(146, 6, 0.09, 0.0)},
      {kDeep, Peak(66, 128, 5, 148)},
      {kDeep, Peak(74, 133, 4, 150)},
      {kDeep, Peak(9, 136, 4, 150)},
      {kDeep, BelowWave(162, 3, 0.15, 1.0)},
  };
  std::vector<Rgb> palette = {kSky,  kSun,  kFar,  kMid,  kNear,  kFore, kDeep, kLamp,
                              Mix(kSky, kSun), Mix(kSky, kFar), Mix(kFar, kMid), Mix(kMid, kNear),
                              Mix(kNear, kFore), Mix(kFore, kDeep), Mix(kNear, kDeep), Mix(kDeep, kLamp)};
  return Render(int(w), 172, kSky, shapes, palette);
}

// White where the header texts stand; the same landscape rises at the right end.
Indexed HeaderBand() {
  std::vector<Shape> shapes = {
      {kSun, Disc(258, 9, 5)},
      {kFar, Below({{180, 26}, {206, 15}, {222, 20}, {244, 8}, {262, 16}, {280, 11}})},
      {kMid, BelowWave(21, 3, 0.12, 0.5)},
      {kMid, Below({{150, 26}, {200, 19}, {280, 19}})},
      {kNear, Below({{214, 26}, {246, 21}, {280, 22}})},
      {kDeep, Peak(236, 13, 3, 24)},
      {kDeep, Peak(242, 16, 2.5, 24)},
  };
  // The wave only where the ridge line above it has begun.
  shapes[2].contains = [wave = shapes[2].contains](double x, double y) { return x >= 188 && wave(x, y); };
  std::vector<Rgb> palette = {kWhite, kSun, kFar, kMid, kNear, kFore, kDeep, Mix(kWhite, kSun),
                              Mix(kWhite, kFar), Mix(kWhite, kMid), Mix(kWhite, kNear), Mix(kFar, kMid),
                              Mix(kMid, kNear), Mix(kNear, kDeep), Mix(kMid, kDeep), Mix(kFar, kDeep)};
  return Render(280, 26, kWhite, shapes, palette);
}

void Put16(std::string& out, unsigned v) {
  out += char(v & 0xFF);
  out += char((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// File header and BITMAPINFOHEADER; rows follow bottom-up, each padded to 4 bytes.
std::string Headers(int width, int height, int bits, size_t colours, size_t imageBytes) {
  std::string out = "BM";
  const uint32_t offset = 14 + 40 + uint32_t(colours) * 4;
  Put32(out, uint32_t(offset + imageBytes));
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, uint32_t(width));
  Put32(out, uint32_t(height));
  Put16(out, 1);
  Put16(out, unsigned(bits));
  Put32(out, 0);  // BI_RGB
  Put32(out, uint32_t(imageBytes));
  Put32(out, 3780);  // 96 dots per inch
  Put32(out, 3780);
  Put32(out, uint32_t(colours));
  Put32(out, 0);
  return out;
}

std::string Bitmap4(const Indexed& image) {
  const size_t stride = ((size_t(image.width) + 1) / 2 + 3) / 4 * 4;
  std::string out = Headers(image.width, image.height, 4, 16, stride * image.height);
  for (size_t i = 0; i < 16; ++i) {
    const Rgb c = i < image.palette.size() ? image.palette[i] : Rgb{0, 0, 0};
    out += char(c.b);
    out += char(c.g);
    out += char(c.r);
    out += char(0);
  }
  for (int y = image.height - 1; y >= 0; --y) {
    std::string row(stride, '\0');
    for (int x = 0; x < image.width; ++x) {
      const uint8_t index = image.pixels[size_t(y) * image.width + x];
      row[x / 2] = char(row[x / 2] | (x % 2 ? index : index << 4));
    }
    out += row;
  }
  return out;
}

// A 10 x 10 button image from rows of characters: "." is transparent, letters are colours.
struct Ink {
  char key;
  Rgb colour;
};

std::string Bitmap32(const std::vector<std::string>& rows, const std::vector<Ink>& inks) {
  const int width = int(rows[0].size()), height = int(rows.size());
  std::string out = Headers(width, height, 32, 0, size_t(width) * height * 4);
  for (int y = height - 1; y >= 0; --y) {
    for (char key : rows[size_t(y)]) {
      Rgb c{0, 0, 0};
      uint8_t alpha = 0;
      for (const Ink& ink : inks)
        if (ink.key == key) c = ink.colour, alpha = 0xFF;
      // Opaque or clear only, so straight and premultiplied alpha are the same bytes.
      out += char(c.b);
      out += char(c.g);
      out += char(c.r);
      out += char(alpha);
    }
  }
  return out;
}

std::string AcceptImage() {
  return Bitmap32({"..........",
                   "........gG",
                   ".......gGg",
                   "......gGg.",
                   "g....gGg..",
                   "Gg..gGg...",
                   "gGggGg....",
                   ".gGGg.....",
                   "..gg......",
                   ".........."},
                  {{'G', {0x1B, 0x7A, 0x32}}, {'g', {0x3C, 0xA5, 0x52}}});
}

std::string CancelImage() {
  return Bitmap32({"..........",
                   ".rR....Rr.",
                   ".RRr..rRR.",
                   "..rRrrRr..",
                   "...rRRr...",
                   "...rRRr...",
                   "..rRrrRr..",
                   ".RRr..rRR.",
                   ".rR....Rr.",
                   ".........."},
                  {{'R', {0xB7, 0x1C, 0x1C}}, {'r', {0xE0, 0x5A, 0x4F}}});
}

std::string FolderImage() {
  return Bitmap32({"..........",
                   "bbbb......",
                   "byyyb.....",
                   "byyyybbbbb",
                   "bBBBBBBBBb",
                   "bYYYYYYYYb",
                   "bYYYYYYYYb",
                   "bYYYYYYYYb",
                   "bbbbbbbbbb",
                   ".........."},
                  {{'b', {0x8A, 0x5A, 0x0B}},
                   {'y', {0xE0, 0xA8, 0x30}},
                   {'B', {0xFF, 0xE4, 0x94}},
                   {'Y', {0xF6, 0xC4, 0x4C}}});
}

bool Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_pictures OUTDIR\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  const bool ok = Write(dir + "side-picture.bmp", Bitmap4(SidePicture())) &&
                  Write(dir + "header-band.bmp", Bitmap4(HeaderBand())) &&
                  Write(dir + "button-accept.bmp", AcceptImage()) &&
                  Write(dir + "button-cancel.bmp", CancelImage()) &&
                  Write(dir + "button-folder.bmp", FolderImage());
  if (!ok) std::fprintf(stderr, "draw_pictures: cannot write into %s\n", argv[1]);
  return ok ? 0 : 1;
}
