// The wizard's pages as a user meets them: which appear, what they say, and where each choice
// leads.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;

class Wizard : public ::testing::Test {
protected:
  void SetUp() override {
    char name[] = "/tmp/brimstead-wizard-XXXXXX";
    dir_ = mkdtemp(name);
    std::ofstream(dir_ / "app.txt") << "app\n";
    target_ = e2e::DriveC() / "e2e-wizard";
    fs::remove_all(target_);
  }
  void TearDown() override {
    fs::remove_all(target_);
    fs::remove_all(dir_);
  }

  fs::path Build(const std::string& name, const std::string& product, const std::string& rest = "") {
    std::ofstream(dir_ / (name + ".toml")) << "[product]\nname = \"Wizard Sample\"\nversion = \"1.0\"\n"
                                           << product << "\n[[files]]\nsource = \"app.txt\"\n"
                                           << rest;
    const fs::path exe = dir_ / (name + ".exe");
    EXPECT_EQ("", e2e::BuildInstaller(dir_ / (name + ".toml"), exe));
    return exe;
  }

  fs::path dir_, target_;
};

// Nobody can type the password into a run without windows, so the run ends as cancelled and
// installs nothing; the same product without a password installs.
TEST_F(Wizard, APasswordProtectedRunWithoutWindowsInstallsNothing) {
  const fs::path locked = Build("locked", "password = \"s3cret\"");
  e2e::Launched run(e2e::ProgramCommandLine(locked.string(), "/silent /d:\"C:\\e2e-wizard\""), true, 45000);
  // Its pages and boxes would carry the product's name or the password page's title.
  EXPECT_FALSE(e2e::WaitWindow("Wizard Sample", "", 2000)) << "a silent run shows no window";
  EXPECT_FALSE(e2e::WaitWindow("Password", "", 100)) << "a silent run shows no window";
  EXPECT_EQ(1, run.wait(40000)) << run.output();
  EXPECT_FALSE(fs::exists(target_ / "app.txt"));

  const fs::path open = Build("open", "");
  e2e::Launched control(e2e::ProgramCommandLine(open.string(), "/silent /d:\"C:\\e2e-wizard\""), false, 45000);
  EXPECT_EQ(1, control.wait(40000)) << control.output();
  EXPECT_TRUE(fs::exists(target_ / "app.txt"));
}

// What every page of a look has: the button row at the bottom right in its order, the look's
// picture, band or white area where the look puts it, and those actually drawn (probed in the
// page's screenshot).
void CheckPage(const e2e::Window& page, int style, const std::string& png) {
  const e2e::Control* forward = page.control(1001);
  const e2e::Control* backout = page.control(1003);
  ASSERT_TRUE(forward);
  EXPECT_EQ(forward->y, 185);
  EXPECT_EQ(forward->height, 13);
  if (backout && backout->is("visible")) {
    EXPECT_EQ(backout->y, 185);
    EXPECT_NEAR(backout->x + backout->width, 276, 1) << "the row ends at the right edge";
    EXPECT_NEAR(forward->x + forward->width + 4, backout->x, 1) << "forward first, then back-out";
  } else {
    EXPECT_NEAR(forward->x + forward->width, 276, 1);
  }
  const auto at = [&](unsigned id, int x, int y, int w, int h) {
    const e2e::Control* c = page.control(id);
    ASSERT_TRUE(c) << "control " << id;
    EXPECT_EQ(c->x, x) << id;
    EXPECT_EQ(c->y, y) << id;
    EXPECT_EQ(c->width, w) << id;
    EXPECT_EQ(c->height, h) << id;
  };
  if (style == 1) at(1021, 4, 4, 86, 172);
  if (style == 2) at(1032, 0, 0, 280, 26);
  if (style == 3) {
    at(1021, 0, 0, 90, 180);
    at(1042, 90, 0, 190, 180);
  }
  if (style == 2) EXPECT_EQ(page.text(1034), "Wizard Sample");

  // Dialog units to the screenshot's pixels: the client area is 280 x 202 units in the window's
  // frame; its bottom and sides are the frame's border.
  const std::optional<e2e::Shot> shot = e2e::ReadShot(png);
  ASSERT_TRUE(shot) << png;
  const double sx = 2.0, sy = 15.0 / 8.0;
  const int border = (shot->width - int(280 * sx + 0.5)) / 2;
  const int top = shot->height - border - int(202 * sy + 0.5);
  const auto pixel = [&](int x, int y) { return shot->at(border + int(x * sx), top + int(y * sy)); };
  const uint32_t face = pixel(2, 190);  // beside the buttons: the dialog's own colour
  if (style == 1) EXPECT_NE(pixel(47, 60), face) << "the side picture is drawn";
  if (style == 2) EXPECT_NE(pixel(250, 13), face) << "the header band is drawn";
  if (style == 3) {
    EXPECT_NE(pixel(45, 60), face) << "the full-height picture is drawn";
    EXPECT_EQ(pixel(275, 175), 0xFFFFFFu) << "the white area";
  }
}

// Every page an installation shows, in one look per run, in the order of the run: each read
// back (ids, texts, the button row) and photographed.
TEST_F(Wizard, AnInstallationWalksThroughEveryPageInEachLook) {
  std::ofstream(dir_ / "license.txt") << "Licence terms.\r\nLine two.\r\n";
  std::ofstream(dir_ / "readme.txt") << "Read me first.\r\n";
  for (int style = 0; style < 4; ++style) {
    SCOPED_TRACE("style " + std::to_string(style));
    const std::string s = std::to_string(style);
    const fs::path exe =
        Build("walk" + s, "",
              std::string("[options]\nfolder_page = true\nstart_menu_page = true\nprogress_window = true\n"
                          "uninstaller = true\noffer_log_view = true\nalways_write_log = true\n") +
                  // One look also with images on its buttons.
                  (style == 1 ? "button_images = true\n" : "") +
              "[wizard]\ngreeting_style = " + s + "\nlicense_style = " + s + "\nreadme_style = " + s +
              "\nfolder_style = " + s + "\nstart_menu_style = " + s + "\nprogress_style = " + s +
              "\nsummary_style = " + s + "\nlicense = [\"license.txt\"]\nreadme = [\"readme.txt\"]\n");
    e2e::Launched run(e2e::ProgramCommandLine(exe.string(), "/d:\"C:\\e2e-wizard\""), true, 90000);
    // The caption each page has in this look: its own title, or the installer's title over a
    // header band that shows the page's title.
    const auto caption = [&](const std::string& title) { return style == 2 ? std::string("Wizard Sample Setup") : title; };
    struct Step {
      std::string page, title, forward;
      unsigned prompt;
    };
    const Step steps[] = {
        {"greeting", "Wizard Sample Setup", style == 0 ? "OK" : "&Next >", style == 0 ? 65535u : 1009u},
        {"license", "License Agreement", "&I Agree", 1009},
        {"readme", "Important Information", "&Next >", 1009},
        {"folder", "Choose Installation Folder", "&Next >", 1009},
        {"start-menu", "Choose Start Menu Folder", "&Install", 1009},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.page);
      const std::string title = step.page == "greeting" ? step.title : caption(step.title);
      const std::optional<e2e::Window> page = e2e::WindowLayout(title, "#32770", 30000, step.forward);
      ASSERT_TRUE(page) << run.output();
      if (style == 1 && step.prompt == 1009)
        EXPECT_EQ(page->text(1001).substr(0, 1), " ") << "the caption stands off its image";
      EXPECT_FALSE(page->text(step.prompt).empty());
      if (style == 2 && step.page != "greeting") EXPECT_EQ(page->text(1035), step.title);
      const std::string png = BRIMSTEAD_E2E_OUTPUT_DIR "/wizard-" + step.page + "-style" + s + ".png";
      EXPECT_TRUE(e2e::WindowShot(title, png, "#32770"));
      if (step.prompt == 1009) CheckPage(*page, style, png);
      ASSERT_TRUE(e2e::PressButton(title, step.forward, "#32770")) << step.forward;
      // The chosen folder is made after a question.
      if (step.page == "folder") ASSERT_TRUE(e2e::PressButton("Wizard Sample Setup", "&Yes", "#32770"));
    }
    const std::optional<e2e::Window> summary =
        e2e::WindowLayout(caption("Installation Complete"), "#32770", 60000, "&Finish");
    ASSERT_TRUE(summary) << run.output();
    const std::string png = BRIMSTEAD_E2E_OUTPUT_DIR "/wizard-summary-style" + s + ".png";
    EXPECT_TRUE(e2e::WindowShot(caption("Installation Complete"), png, "#32770"));
    CheckPage(*summary, style, png);
    ASSERT_TRUE(e2e::PressButton(caption("Installation Complete"), "&Finish", "#32770"));
    EXPECT_EQ(1, run.wait(40000)) << run.output();
    EXPECT_TRUE(fs::exists(target_ / "app.txt"));
    fs::remove_all(target_);
  }
}

}  // namespace
