/*
 * Computes layout for a window-filling background: the colour bands of a vertical gradient, the
 * rectangles a picture is drawn into for each stretch mode, the box a caption sits in, the largest
 * point size that fits, and a colour read from a name or hex text. Each function is plain integer
 * arithmetic on the sizes passed in. Drawing is left to the caller, which also supplies text
 * measuring through a callback.
 */
#include "core/background_layout.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace setup {

namespace {

int Channel(Colour c, int shift) { return int((c >> shift) & 0xFF); }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

std::vector<Band> GradientBands(int height, Colour top, Colour bottom) {
  std::vector<Band> bands;
  if (height <= 0) return bands;
  // The band height grows with the window but stays between 1 and 3. For a height of 600: 600 /
  // 224 = 2, so there are 300 bands.
  const int bandHeight = std::clamp(height / 224, 1, 3);
  const int count = (height + bandHeight - 1) / bandHeight;
  for (int i = 0; i < count; ++i) {
    // Even steps: the first band has the top colour, the last the bottom one.
    auto step = [&](int shift) {
      const int from = Channel(top, shift), to = Channel(bottom, shift);
      // Each channel is interpolated linearly with truncating division. From 0 to 255 over 300
      // bands, band 150 gets 255 * 150 / 299 = 127. A single band keeps the top colour.
      return count == 1 ? from : from + (to - from) * i / (count - 1);
    };
    const int y = i * bandHeight;
    // The three channels are put back in the order their shifts were taken.
    bands.push_back({y, std::min(bandHeight, height - y), MakeColour(step(0), step(8), step(16))});
  }
  return bands;
}

std::vector<Box> PictureBoxes(int clientWidth, int clientHeight, int pictureWidth, int pictureHeight, int percent,
                              int stretchMode) {
  std::vector<Box> boxes;
  if (percent <= 0 || pictureWidth <= 0 || pictureHeight <= 0 || clientWidth <= 0 || clientHeight <= 0) return boxes;
  if (stretchMode == int(StretchMode::Tile)) {
    // Rounding up covers the whole area, so the last column or row can run past it. A width of
    // 1000 with pictures 300 wide gives 4 columns, the last ending at 1200.
    const int columns = (clientWidth + pictureWidth - 1) / pictureWidth;
    const int rows = (clientHeight + pictureHeight - 1) / pictureHeight;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c)
        boxes.push_back({c * pictureWidth, r * pictureHeight, (c + 1) * pictureWidth, (r + 1) * pictureHeight});
    return boxes;
  }
  // The client area scaled about its centre.
  const int64_t w = int64_t(clientWidth) * percent / 100, h = int64_t(clientHeight) * percent / 100;
  const int cx = clientWidth / 2, cy = clientHeight / 2;
  auto centred = [&](int64_t width, int64_t height) {
    return Box{int(cx - width / 2), int(cy - height / 2), int(cx - width / 2 + width), int(cy - height / 2 + height)};
  };
  if (stretchMode == int(StretchMode::Fit)) {
    // The largest rectangle of the picture's proportions inside the area.
    int64_t fw = w, fh = w * pictureHeight / pictureWidth;
    if (fh > h) fh = h, fw = h * pictureWidth / pictureHeight;
    boxes.push_back(centred(fw, fh));
  } else if (stretchMode == int(StretchMode::Natural)) {
    // Natural mode ignores percent and centres the picture at its own size.
    boxes.push_back(centred(pictureWidth, pictureHeight));
  } else {
    boxes.push_back(centred(w, h));
  }
  return boxes;
}

std::optional<TextPlace> PlaceText(int position, int clientWidth, int clientHeight, int textHeight, int shadowOffset) {
  if (position < 1 || position > 6) return std::nullopt;
  const int marginX = clientWidth / 200, marginY = clientHeight / 400;
  TextPlace place;
  // Positions 1 to 3 are on top and 4 to 6 at the bottom. The column within each row gives align
  // -1, 0 or 1.
  const int column = (position - 1) % 3;
  place.align = column - 1;
  place.box.left = marginX;
  // The box always starts at the left margin and spans the width minus both margins and twice the
  // shadow offset, so only align moves the text across.
  place.box.right = place.box.left + clientWidth - 2 * (marginX + shadowOffset);
  // A bottom caption leaves room below it for its shadow and the margin.
  place.box.top = position <= 3 ? marginY : clientHeight - textHeight - shadowOffset - marginY;
  place.box.bottom = place.box.top + textHeight;
  return place;
}

int FittingPoints(int points, int clientWidth, const std::function<MeasuredText(int points)>& measure) {
  const int marginX = clientWidth / 200;
  // The size shrinks one point at a time until text, shadow and margin are narrower than the
  // client area. It never goes below 6, and a start of 6 or less is returned without measuring.
  while (points > 6) {
    const MeasuredText m = measure(points);
    if (m.width + m.shadowOffset + marginX < clientWidth) break;
    --points;
  }
  return points;
}

std::optional<Colour> ParseColour(std::string_view text) {
  while (!text.empty() && std::isspace(uint8_t(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(uint8_t(text.back()))) text.remove_suffix(1);
  static const struct {
    const char* name;
    Colour colour;
  } kNames[] = {
      {"black", MakeColour(0, 0, 0)},       {"white", MakeColour(255, 255, 255)}, {"red", MakeColour(255, 0, 0)},
      {"lime", MakeColour(0, 255, 0)},      {"blue", MakeColour(0, 0, 255)},      {"yellow", MakeColour(255, 255, 0)},
      {"aqua", MakeColour(0, 255, 255)},    {"fuchsia", MakeColour(255, 0, 255)}, {"maroon", MakeColour(128, 0, 0)},
      {"green", MakeColour(0, 128, 0)},     {"navy", MakeColour(0, 0, 128)},      {"olive", MakeColour(128, 128, 0)},
      {"teal", MakeColour(0, 128, 128)},    {"purple", MakeColour(128, 0, 128)},  {"gray", MakeColour(128, 128, 128)},
      {"silver", MakeColour(192, 192, 192)},
  };
  for (const auto& n : kNames)
    if (EqualsNoCase(text, n.name)) return n.colour;
  // Names are matched before hex, so a name always wins. The '#' is optional.
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6 || !std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(uint8_t(c)); }))
    return std::nullopt;
  // stoul cannot throw here, because exactly six hex digits were checked. The shifts take the
  // first digit pair as the first MakeColour argument.
  const unsigned long v = std::stoul(std::string(text), nullptr, 16);
  return MakeColour(int(v >> 16), int(v >> 8), int(v));
}

}  // namespace setup
