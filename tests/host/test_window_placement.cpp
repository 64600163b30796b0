/*
 * Checks CentredOver, which centres a width by height rectangle over another and then moves it
 * onto the work area; when it is too large to fit, the left and top edges win. For "centred",
 * (1280 - 490) / 2 = 395 and (984 - 350) / 2 = 317. An odd remainder such as 101 - 10 = 91 rounds
 * down to 45.
 */
#include "core/window_placement.h"

#include <gtest/gtest.h>

namespace {

struct PlacementRow {
  const char* name;
  setup::ScreenRect over;
  int width, height;
  setup::ScreenRect workArea, expected;
};

// Near the right edge, centring gives left 1200 + (80 - 300) / 2 = 1090 and top -15. These are
// moved to 980, so the right edge is 1280, and to a top of 0.
const PlacementRow kPlacements[] = {
    {"centred", {0, 0, 1280, 984}, 490, 350, {0, 0, 1280, 984}, {395, 317, 885, 667}},
    {"odd remainder rounds towards the top left", {0, 0, 101, 101}, 10, 10, {0, 0, 200, 200}, {45, 45, 55, 55}},
    {"over a window on a second screen", {1920, 100, 2920, 900}, 400, 200, {1920, 0, 3840, 1040}, {2220, 400, 2620, 600}},
    {"a small window near the right edge pushes left", {1200, 10, 1280, 60}, 300, 100, {0, 0, 1280, 984}, {980, 0, 1280, 100}},
    {"work area below a top taskbar", {0, 0, 1280, 1024}, 300, 1000, {0, 40, 1280, 1024}, {490, 40, 790, 1040}},
    {"wider than the work area keeps its left edge on it", {0, 0, 800, 600}, 1000, 100, {0, 0, 800, 600}, {0, 250, 1000, 350}},
    {"over a window off the top left", {-500, -500, -100, -100}, 100, 100, {0, 0, 800, 600}, {0, 0, 100, 100}},
};

TEST(WindowPlacement, CentredOverAndKeptOnTheWorkArea) {
  for (const PlacementRow& row : kPlacements) {
    SCOPED_TRACE(row.name);
    const setup::ScreenRect got = setup::CentredOver(row.over, row.width, row.height, row.workArea);
    EXPECT_EQ(got.left, row.expected.left);
    EXPECT_EQ(got.top, row.expected.top);
    EXPECT_EQ(got.right, row.expected.right);
    EXPECT_EQ(got.bottom, row.expected.bottom);
  }
}

}  // namespace
