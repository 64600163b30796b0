#pragma once
// The background window's drawing decisions over measured sizes: the gradient's bands where the
// system cannot fill a gradient, the places of the picture, and where the title and copyright
// lines stand and how small they may get. The window in ui/ measures and draws.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace setup {

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Box&) const = default;
};

// A colour as the system keeps it: red in the low byte, then green, then blue.
using Colour = uint32_t;
constexpr Colour MakeColour(int r, int g, int b) { return Colour(r & 0xFF) | Colour(g & 0xFF) << 8 | Colour(b & 0xFF) << 16; }

struct Band {
  int top = 0, height = 0;
  Colour colour = 0;
};

// Horizontal bands from the top colour to the bottom one: each 1 to 3 pixels high (the height
// / 224), their red, green and blue stepping evenly; together they cover the height.
std::vector<Band> GradientBands(int height, Colour top, Colour bottom);

enum class StretchMode { Stretch = 0, Fit = 1, Natural = 2, Tile = 3 };

// Where the picture is drawn in a client area: tiles at natural size from the top left, or one
// rectangle inside the client area scaled by percent about its centre (fitted with the picture's
// proportions, or the picture's own size centred, or the scaled area itself). Nothing for
// percent 0 or less, or an empty picture.
std::vector<Box> PictureBoxes(int clientWidth, int clientHeight, int pictureWidth, int pictureHeight, int percent,
                              int stretchMode);

// Title and copyright: position 0 hidden; 1-3 top left, centre, right; 4-6 the same at the bottom.
struct TextPlace {
  Box box;       // where the text is drawn (its shadow shifted by the offset)
  int align = 0; // -1 left, 0 centred, 1 right
};
// The margins are the client width / 200 and height / 400.
std::optional<TextPlace> PlaceText(int position, int clientWidth, int clientHeight, int textHeight, int shadowOffset);

// The size in points that fits: from points down to 6, while the text's width (measured at a
// size) plus the shadow's offset plus the horizontal margin reaches the client width.
struct MeasuredText {
  int width = 0, height = 0, shadowOffset = 0;
};
int FittingPoints(int points, int clientWidth, const std::function<MeasuredText(int points)>& measure);

// A colour text of the uninstall entry: six hex digits, red first ("RRGGBB", as the installer
// writes them), also with a leading "#", or a colour name of the sixteen basic ones.
std::optional<Colour> ParseColour(std::string_view text);

}  // namespace setup
