// The UI driver as the end-to-end tests use it from the host: a window of the engine read with
// each control's place and state, and photographed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/e2e/harness.h"

namespace {

// Reads four bytes as a big-endian number. Each byte is cast to uint8_t first so values above 127
// do not sign-extend; bytes 00 00 01 2C give 300.
uint32_t Big32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
         uint32_t(uint8_t(b[at + 3]));
}

TEST(UiDriver, ReadsPlacesAndStatesAndPhotographsAWindow) {
  e2e::Launched run(e2e::EngineCommandLine(""), true);
  // The engine, started with an empty command line, is expected to show a dialog box captioned
  // "Error".
  std::optional<e2e::Window> box = e2e::WindowLayout("Error", "#32770");
  ASSERT_TRUE(box) << "no box; the run said: " << run.output();
  EXPECT_GT(box->width, 50);
  EXPECT_GT(box->height, 20);
  const e2e::Control* ok = nullptr;
  const e2e::Control* message = nullptr;
  for (const e2e::Control& c : box->controls) {
    if (c.cls == "Button" && c.text == "OK") ok = &c;
    if (c.id == 65535) message = &c;
  }
  ASSERT_TRUE(ok && message);
  for (const e2e::Control* c : {ok, message}) {
    SCOPED_TRACE(c->text);
    EXPECT_TRUE(c->placed);
    EXPECT_TRUE(c->is("visible"));
    EXPECT_TRUE(c->is("enabled"));
    EXPECT_FALSE(c->is("checked"));
    EXPECT_GE(c->x, 0);
    EXPECT_GE(c->y, 0);
    EXPECT_LE(c->x + c->width, box->width);
    EXPECT_LE(c->y + c->height, box->height);
  }
  // The message must end at or above the button's top edge.
  EXPECT_LE(message->y + message->height, ok->y) << "the text stands above the button";

  const std::string png = BRIMSTEAD_E2E_OUTPUT_DIR "/no-data-box.png";
  // Removing the old file first keeps a stale shot from passing the checks.
  std::remove(png.c_str());
  ASSERT_TRUE(e2e::WindowShot("Error", png, "#32770"));
  const std::string bytes = e2e::ReadFile(png);
  // 33 bytes cover the 8-byte PNG signature and the whole IHDR chunk, so offsets 12 to 23 are in
  // range.
  ASSERT_GE(bytes.size(), 33u);
  EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(bytes.substr(12, 4), "IHDR");
  EXPECT_GT(Big32(bytes, 16), 100u);  // width in pixels
  EXPECT_GT(Big32(bytes, 20), 50u);   // height
  std::printf("screenshot: %s\n", png.c_str());

  ASSERT_TRUE(e2e::PressButton("Error", "OK", "#32770"));
  // Pressing OK ends the run with exit code 1.
  EXPECT_EQ(run.wait(20000), 1) << run.output();
}

}  // namespace
