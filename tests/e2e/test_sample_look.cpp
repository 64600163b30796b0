// The sample product as its users meet it: its pages in front of its own background, with its
// pictures, title and copyright line. The screenshots are those the README shows.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;

constexpr char kPage[] = "#32770";
constexpr char kBackground[] = "BrimsteadBackground";
constexpr char kTaskbarText[] = "Sample App Setup";

std::string Shot(const std::string& name) { return BRIMSTEAD_E2E_OUTPUT_DIR "/sample-" + name + ".png"; }

int CountNear(const e2e::Shot& shot, uint32_t colour, int x0, int y0, int x1, int y1, int tolerance = 24) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += e2e::ColourDistance(shot.at(x, y), colour) <= tolerance;
  return n;
}

TEST(SampleLook, TheSampleStandsInFrontOfItsBackground) {
  char name[] = "/tmp/brimstead-sample-XXXXXX";
  const fs::path dir = mkdtemp(name);
  const fs::path exe = dir / "sample-setup.exe";
  ASSERT_EQ("", e2e::BuildInstaller(BRIMSTEAD_SOURCE_ROOT "/examples/sample/sample.toml", exe));

  e2e::Launched run(e2e::ProgramCommandLine(exe.string(), "/d:\"C:\\e2e-sample\""), true, 60000);
  std::optional<e2e::Window> page = e2e::WindowLayoutWith("", 1017, kPage);
  ASSERT_TRUE(page) << run.output();
  ASSERT_TRUE(e2e::WaitWindow(kTaskbarText, kBackground)) << run.output();
  ASSERT_TRUE(e2e::WindowShot(kTaskbarText, Shot("language"), kBackground));
  const std::string caption = page->caption;
  ASSERT_TRUE(e2e::PressButton(caption, "&Next >", kPage));
  page = e2e::WindowLayoutWith("", 1021, kPage);  // the greeting with the side picture
  ASSERT_TRUE(page) << run.output();
  ASSERT_TRUE(e2e::WindowShot(kTaskbarText, Shot("greeting"), kBackground));
  ASSERT_TRUE(e2e::PressButton(page->caption, "Cancel", kPage));
  if (e2e::WaitWindow(caption, kPage, 3000)) e2e::PressButton(caption, "&Yes", kPage);
  run.wait(30000);
  fs::remove_all(dir);
  fs::remove_all(e2e::DriveC() / "e2e-sample");

  const std::optional<e2e::Shot> shot = e2e::ReadShot(Shot("greeting"));
  ASSERT_TRUE(shot);
  const int w = shot->width, h = shot->height;
  EXPECT_LE(e2e::ColourDistance(shot->at(w / 3, 60), 0x0E4D5C), 8) << std::hex << shot->at(w / 3, 60);
  EXPECT_LE(e2e::ColourDistance(shot->at(8, h - 2), 0x14213D), 8) << std::hex << shot->at(8, h - 2);
  EXPECT_GT(CountNear(*shot, 0xF4F1EA, 0, 0, w / 2, 60), 200) << "the title at the top left";
  EXPECT_GT(CountNear(*shot, 0xF2A541, w / 2, h - 40, w, h), 100) << "the copyright line at the bottom right";
  // The emblem's light ring frames the page: above it in the middle, well off the gradient.
  int ring = 0;
  for (int y = 40; y < h / 4; ++y) ring += e2e::ColourDistance(shot->at(w / 2, y), 0x0E4D5C) > 60 && e2e::ColourDistance(shot->at(w / 2, y), 0x14213D) > 60;
  EXPECT_GT(ring, 5) << "no picture above the page";
}

}  // namespace
