/*
 * Checks CompareProductVersion on pairs of narrow texts, each in both orders and again as wide
 * texts, so the result must be antisymmetric and the same for either text width. The cases show
 * runs of digits compared as numbers at any length, and a comma or hyphen counting as a dot. They
 * also show a version with more parts ranking higher, and a trailing letter ranking above none.
 */
#include <gtest/gtest.h>

#include "lib/strings.h"
#include "core/version_compare.h"

namespace {

TEST(VersionCompare, OrdersVersionsByTheirNumbersThenTheirLastLetter) {
  struct {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"1.2", "1.2.0", -1},        {"1.10", "1.9", 1},       {"2.0", "2,0", 0},
      {"1.0a", "1.0", 1},          {"1.0a", "1.0b", -1},     {"1.0b", "1.0b", 0},
      {".5", "0.5", 0},            {".5", "5", -1},          {"v1.2 beta", "1.2", 1},
      {"007", "7", 0},             {"", "", 0},              {"", "0", -1},
      {"99999999999999999999999", "99999999999999999999998", 1},
      {"1.2.3.4", "1.2.3.10", -1}, {"1a2", "1.2", 1},        {"1-2", "1.2", 0},
      {"3.0", "10.0", -1},         {"1.0.0", "1", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(setup::CompareProductVersion(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    // Swapping the arguments must negate the result: "1.10" against "1.9" gives 1, and "1.9"
    // against "1.10" gives -1.
    EXPECT_EQ(setup::CompareProductVersion(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    // Wide texts (the registry's and the data's versions) order the same way.
    EXPECT_EQ(setup::CompareProductVersion(vk::AsciiToStreng(c.a), vk::AsciiToStreng(c.b)), c.expected)
        << c.a << " vs " << c.b << " (wide)";
  }
}

}  // namespace
