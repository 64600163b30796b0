/*
 * Tests the checks of the running operating system against the setup's requirements. A minimum
 * version is compared field by field with the running version and its service pack number, which
 * is parsed from text. A required version is described in the same words as a running one. A
 * system is excluded by a bit in a mask, picked by the system's code.
 */
#include <gtest/gtest.h>

#include "core/system_checks.h"

namespace {

using setup::MinimumVersion;

// Builds the facts of a workstation with the given version and service-pack text, leaving the
// other fields at their defaults.
setup::OsFacts Running(uint32_t major, uint32_t minor, uint32_t build, const char* sp) {
  setup::OsFacts f;
  // The comma operator chains the four assignments into one statement.
  f.major = major, f.minor = minor, f.build = build, f.servicePack = sp;
  f.productType = setup::kProductWorkstation;
  return f;
}

// The fields are compared in order: major, minor, build, then service pack. A minimum of all zeros
// is never reported as unmet. A nonzero fifth field does not turn a met version into an unmet one.
TEST(SystemChecks, MinimumVersionComparesMajorMinorBuildServicePack) {
  struct Case {
    MinimumVersion required;
    setup::OsFacts running;
    bool below;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0}, Running(5, 0, 2195, ""), false},            // all zero: no check
      {{6, 1, 0, 0, 0}, Running(6, 1, 7601, "Service Pack 1"), false},
      {{6, 1, 7601, 1, 0}, Running(6, 1, 7601, "Service Pack 1"), false},
      {{6, 1, 7601, 2, 0}, Running(6, 1, 7601, "Service Pack 1"), true},
      {{6, 2, 0, 0, 0}, Running(6, 1, 7601, "Service Pack 1"), true},
      {{10, 0, 19045, 0, 0}, Running(10, 0, 19044, ""), true},
      {{5, 1, 0, 0, 0}, Running(10, 0, 1, ""), false},
      {{6, 1, 7601, 1, 9}, Running(6, 1, 7601, "Service Pack 1"), false},  // unknown minor counts as met
  };
  // The failure message prints the first four required fields by index.
  for (const auto& c : cases)
    EXPECT_EQ(setup::IsBelowMinimumVersion(c.required, c.running), c.below)
        << c.required[0] << "." << c.required[1] << "." << c.required[2] << " sp" << c.required[3];
  // The first number in the text is taken, so "Service Pack 12 (v.123)" gives 12 and an empty text
  // gives 0.
  EXPECT_EQ(setup::ServicePackNumber("Service Pack 12 (v.123)"), 12u);
  EXPECT_EQ(setup::ServicePackNumber(""), 0u);
  // A minimum turned into facts is described exactly like a running system of the same version
  // with "Service Pack 1".
  EXPECT_EQ(setup::DescribeOperatingSystem(setup::RequiredVersionFacts({6, 1, 7601, 1, 0}), 0),
            setup::DescribeOperatingSystem(Running(6, 1, 7601, "Service Pack 1"), 0));
}

// The code picks bit code/2 of the mask, as the rows show: code 36 maps to bit 18 and is excluded,
// while code 34 maps to bit 17 and is not. Code 60 maps to bit 30, and code 0 to bit 0.
TEST(SystemChecks, ExcludedSystemsByTheClassBitOfTheirCode) {
  EXPECT_TRUE(setup::IsExcludedSystem(1u << 18, 36));   // Windows 7 workstation
  EXPECT_FALSE(setup::IsExcludedSystem(1u << 18, 34));  // Windows Server 2008 R2
  EXPECT_TRUE(setup::IsExcludedSystem(1u << 30, 60));   // the highest code
  EXPECT_TRUE(setup::IsExcludedSystem(1u, 0));
  // Codes outside 0 to 63, here 64 and -2, are never excluded, even with every bit set.
  EXPECT_FALSE(setup::IsExcludedSystem(0xFFFFFFFF, 64));
  EXPECT_FALSE(setup::IsExcludedSystem(0xFFFFFFFF, -2));
}

}  // namespace
