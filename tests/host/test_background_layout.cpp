/*
 * Checks the layout helpers behind a setup background: gradient bands, picture boxes by stretch
 * mode, text placement by position, title point-size fitting and colour parsing. Each case
 * compares exact boxes and numbers, so a change in rounding or margins shows as a mismatch.
 */
#include "core/background_layout.h"

#include <gtest/gtest.h>

namespace {

using setup::Box;
using setup::MakeColour;

TEST(BackgroundLayout, GradientBandsCoverTheHeightInEvenSteps) {
  struct {
    int height, bandHeight;
  } rows[] = {{100, 1}, {224, 1}, {448, 2}, {700, 3}, {1024, 3}, {5000, 3}};
  const setup::Colour top = MakeColour(0, 100, 200), bottom = MakeColour(255, 0, 0);
  for (const auto& r : rows) {
    const std::vector<setup::Band> bands = setup::GradientBands(r.height, top, bottom);
    ASSERT_FALSE(bands.empty()) << r.height;
    EXPECT_EQ(bands.front().height, r.bandHeight) << r.height;
    EXPECT_EQ(bands.front().colour, top) << r.height;
    EXPECT_EQ(bands.back().colour, bottom) << r.height;
    int y = 0;
    for (const setup::Band& b : bands) {
      EXPECT_EQ(b.top, y) << r.height;
      y += b.height;
    }
    EXPECT_EQ(y, r.height) << "the bands cover the client area";
  }
  // Red rises, green and blue fall, never backwards.
  const std::vector<setup::Band> bands = setup::GradientBands(448, top, bottom);
  for (size_t i = 1; i < bands.size(); ++i) {
    // Red is read from the low byte and blue from bits 16 to 23; blue starts at 200 and ends at 0,
    // so no band may raise it.
    EXPECT_GE(bands[i].colour & 0xFF, bands[i - 1].colour & 0xFF);
    EXPECT_LE((bands[i].colour >> 16) & 0xFF, (bands[i - 1].colour >> 16) & 0xFF);
  }
  EXPECT_TRUE(setup::GradientBands(0, top, bottom).empty());
}

TEST(BackgroundLayout, PicturePlacesByStretchMode) {
  // Tiles: a 100 x 100 picture on 250 x 120 takes 3 x 2.
  const std::vector<Box> tiles = setup::PictureBoxes(250, 120, 100, 100, 50, 3);
  // The size of 50 leaves tiles at 100 x 100, and the last tile runs past the 250 x 120 client
  // area instead of being clipped.
  ASSERT_EQ(tiles.size(), 6u);
  EXPECT_EQ(tiles.back(), (Box{200, 100, 300, 200}));
  // The others work inside the client area scaled about its centre: 50 % of 400 x 200 is 200 x 100.
  EXPECT_EQ(setup::PictureBoxes(400, 200, 50, 50, 50, 0), (std::vector<Box>{{100, 50, 300, 150}}));
  EXPECT_EQ(setup::PictureBoxes(400, 200, 50, 50, 50, 1), (std::vector<Box>{{150, 50, 250, 150}})) << "fit: square";
  // Fit scales 300 x 30 by 200 / 300 to 200 x 20, centred at (200, 100).
  EXPECT_EQ(setup::PictureBoxes(400, 200, 300, 30, 50, 1), (std::vector<Box>{{100, 90, 300, 110}})) << "fit: wide";
  EXPECT_EQ(setup::PictureBoxes(400, 200, 50, 20, 50, 2), (std::vector<Box>{{175, 90, 225, 110}})) << "natural size";
  EXPECT_EQ(setup::PictureBoxes(400, 200, 50, 50, 100, 0), (std::vector<Box>{{0, 0, 400, 200}}));
  // No picture for a size of 0 or less, or an empty picture.
  EXPECT_TRUE(setup::PictureBoxes(400, 200, 50, 50, 0, 0).empty());
  EXPECT_TRUE(setup::PictureBoxes(400, 200, 50, 50, -5, 3).empty());
  EXPECT_TRUE(setup::PictureBoxes(400, 200, 0, 50, 50, 0).empty());
}

TEST(BackgroundLayout, TextPlacesByPosition) {
  // 1000 x 800: margins 5 and 2; a text 40 high with a shadow 3 off.
  EXPECT_FALSE(setup::PlaceText(0, 1000, 800, 40, 3)) << "position 0 draws nothing";
  EXPECT_FALSE(setup::PlaceText(7, 1000, 800, 40, 3));
  struct {
    int position, align, top;
  } rows[] = {{1, -1, 2}, {2, 0, 2}, {3, 1, 2}, {4, -1, 755}, {5, 0, 755}, {6, 1, 755}};
  for (const auto& r : rows) {
    const std::optional<setup::TextPlace> place = setup::PlaceText(r.position, 1000, 800, 40, 3);
    ASSERT_TRUE(place) << r.position;
    EXPECT_EQ(place->align, r.align) << r.position;
    EXPECT_EQ(place->box.top, r.top) << r.position;
    EXPECT_EQ(place->box.left, 5) << r.position;
    // Margin plus shadow comes off both sides: 1000 - 2 x 8 = 984.
    EXPECT_EQ(place->box.right - place->box.left, 1000 - 2 * (5 + 3)) << r.position;
  }
}

TEST(BackgroundLayout, TitleShrinksToFitDownToSixPoints) {
  // A text 30 pixels wide per point.
  const auto measure = [](int points) { return setup::MeasuredText{30 * points, 2 * points, points / 10}; };
  EXPECT_EQ(setup::FittingPoints(26, 1000, measure), 26) << "fits as it is";
  // 400 wide: 13 points is 390 + 1 + 2 = 393 < 400; 14 points is 420.
  EXPECT_EQ(setup::FittingPoints(26, 400, measure), 13);
  // No size fits 100 wide, yet the search stops at 6 points (180 wide).
  EXPECT_EQ(setup::FittingPoints(26, 100, measure), 6) << "never below 6 points";
  EXPECT_EQ(setup::FittingPoints(4, 10, measure), 4) << "a size at or below 6 stays";
}

TEST(BackgroundLayout, ColourTexts) {
  EXPECT_EQ(setup::ParseColour("FF8000"), MakeColour(255, 128, 0));
  EXPECT_EQ(setup::ParseColour("#0080ff"), MakeColour(0, 128, 255));
  EXPECT_EQ(setup::ParseColour(" 000000 "), MakeColour(0, 0, 0));
  EXPECT_EQ(setup::ParseColour("Navy"), MakeColour(0, 0, 128));
  for (const char* bad : {"", "FF80", "GG0000", "#12345", "1234567", "red-ish"})
    EXPECT_FALSE(setup::ParseColour(bad)) << bad;
}

}  // namespace
