// The wizard driven as a user drives it: choices on each page and where they lead — the language
// that relabels the pages and reaches the log, the password, a licence that must be read, Start
// Menu names, the progress page and its Cancel, the finish page's boxes, and the uninstaller's
// pages. Each product has a name of its own, so that its windows are never mistaken for another's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;
using e2e::DriveC;
using e2e::ReadFile;

constexpr char kPage[] = "#32770";  // pages and message boxes alike

// Polls until the condition holds; false when it still does not after ms.
bool Eventually(const std::function<bool()>& condition, int ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// A text for a TOML basic string.
std::string Toml(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

std::string Shot(const std::string& name) { return BRIMSTEAD_E2E_OUTPUT_DIR "/flow-" + name + ".png"; }

// Every text of a page has the room it needs.
void ExpectUnclipped(const e2e::Window& page) {
  for (const e2e::Control& c : page.controls) EXPECT_FALSE(c.is("clipped")) << c.id << " cuts off \"" << c.text << "\"";
}

// A licence or readme page: its prompt takes the lines its text needs (a line of the dialog's
// font is 8 units high), and the text view starts 4 units under it.
void ExpectViewUnderPrompt(const e2e::Window& page, int lines) {
  const e2e::Control* prompt = page.control(1009);
  const e2e::Control* view = page.control(1005);
  ASSERT_TRUE(prompt && view);
  EXPECT_NEAR(8 * lines, prompt->height, 1);
  EXPECT_NEAR(prompt->y + prompt->height + 4, view->y, 1);
}

bool Enabled(const e2e::Window& page, unsigned id) {
  const e2e::Control* c = page.control(id);
  return c && c->is("enabled");
}

// The catalogue's English and German texts that the flows read back.
namespace en {
constexpr char kLanguagePrompt[] = "Please select the language to use during the installation:";
constexpr char kReadmePrompt[] = "Please read the following important information before continuing.";
constexpr char kPasswordPrompt[] =
    "This installation is protected by a password. Please enter the password to continue.";
constexpr char kWrongPassword[] = "The password is incorrect. Please try again.";
}  // namespace en
namespace de {
constexpr char kLanguagePrompt[] = "Bitte wählen Sie die Sprache, die während der Installation verwendet werden soll:";
constexpr char kReadmePrompt[] = "Bitte lesen Sie die folgenden wichtigen Informationen, bevor Sie fortfahren.";
}  // namespace de

// A project folder with a small file to install and a target folder on drive C, both removed
// afterwards with the entries the products left in the list of installed programs.
class WizardFlows : public ::testing::Test {
protected:
  void SetUp() override {
    char name[] = "/tmp/brimstead-flows-XXXXXX";
    dir_ = mkdtemp(name);
    std::ofstream(dir_ / "app.txt") << "app\r\n";
    fs::remove_all(Target());
  }
  void TearDown() override {
    for (const std::string& product : registered_) e2e::Reg({"delete", e2e::kUninstallList + product, "/f"});
    fs::remove_all(Target());
    fs::remove_all(dir_);
  }

  static fs::path Target() { return DriveC() / "e2e-flows"; }
  static std::string WindowsTarget() { return "C:\\e2e-flows"; }
  static std::string Probe() { return e2e::WindowsPath(e2e::SupportDir() + "/probe.exe"); }
  // A batch line that keeps the run busy for a while.
  static std::string Wait(int ms) { return "\\\"" + Toml(Probe()) + "\\\" --sleep " + std::to_string(ms); }

  // The product's project: its name and further keys of [product], what follows [options], and
  // further sections.
  fs::path Build(const std::string& product, const std::string& options, const std::string& rest = "",
                 const std::string& productKeys = "") {
    const fs::path toml = dir_ / "project.toml";
    std::ofstream(toml) << "[product]\nname = \"" << product << "\"\nversion = \"1.0\"\n" << productKeys
                        << "[options]\nno_greeting_page = true\n" << options << "\n" << rest
                        << "\n[[files]]\nsource = \"app.txt\"\n";
    const fs::path exe = dir_ / "setup.exe";
    fs::remove(exe);
    EXPECT_EQ("", e2e::BuildInstaller(toml, exe));
    return exe;
  }

  static std::string Start() { return "/d:\"" + WindowsTarget() + "\""; }

  // The box that closes a successful run, answered.
  static void ConfirmCompletion(const std::string& caption = "Installation Complete") {
    ASSERT_TRUE(e2e::WaitWindow(caption, kPage));
    ASSERT_TRUE(e2e::PressButton(caption, "OK", kPage));
  }

  // The notice of the cancellation path, answered: the product's name in text 98 under caption 111.
  static void ConfirmCancelNotice(const std::string& product) {
    const std::optional<e2e::Window> box = e2e::WaitWindow("Cancelled", kPage, 15000);
    ASSERT_TRUE(box);
    EXPECT_EQ("The installation of " + product + " has been cancelled.", box->message());
    ASSERT_TRUE(e2e::PressButton("Cancelled", "OK", kPage));
  }

  fs::path dir_;
  std::vector<std::string> registered_;
};

// Moving through the list relabels the page at once, both ways; the pages after it, their
// questions and the end of the run speak the chosen language, and its texts reach Install.log.
// The longer German texts fit their places.
TEST_F(WizardFlows, TheChosenLanguageRelabelsThePageAndCarriesThroughTheRun) {
  const std::string product = "Flow Language Sample", caption = product + " Setup";
  const fs::path exe =
      Build(product, "always_write_log = true\nfolder_page = true\nstart_menu_page = true\nlive_space_lines = true",
            "[languages]\nuse = [\"English\", \"Deutsch\"]\n"
            "[wizard]\nlanguage_style = 2\nlicense_style = 1\nreadme_style = 2\nfolder_style = 3\nstart_menu_style = 1\n"
            "license = [{ text = \"Terms.\" }]\nreadme = [{ text = \"Read me.\" }]\n");
  e2e::Launched run(e2e::ProgramCommandLine(exe.string(), Start()), true, 45000);

  std::optional<e2e::Window> page = e2e::WindowLayoutWith(caption, 1017, kPage);
  ASSERT_TRUE(page) << run.output();
  // Wine's user interface language is English.
  EXPECT_EQ(en::kLanguagePrompt, page->text(1009));
  EXPECT_EQ(caption, page->text(1034));

  struct Language {
    int index;
    const char *prompt, *subtitle, *forward, *cancel;
  };
  const Language kGerman{1, de::kLanguagePrompt, "Setup-Sprache wählen", "&Weiter >", "Abbrechen"};
  const Language kEnglish{0, en::kLanguagePrompt, "Select Setup Language", "&Next >", "Cancel"};
  for (const Language& language : {kGerman, kEnglish, kGerman}) {
    SCOPED_TRACE(language.subtitle);
    ASSERT_TRUE(e2e::SelectListEntry(caption, 1017, language.index, kPage));
    EXPECT_TRUE(Eventually([&] {
      page = e2e::WindowLayoutWith(caption, 1017, kPage, 2000);
      return page && page->text(1009) == language.prompt;
    }));
    ASSERT_TRUE(page);
    EXPECT_EQ(language.subtitle, page->text(1035));
    EXPECT_EQ(language.forward, page->text(1001));
    EXPECT_EQ(language.cancel, page->text(1003));
    ExpectUnclipped(*page);
  }
  EXPECT_TRUE(e2e::WindowShot(caption, Shot("language-german"), kPage));
  ASSERT_TRUE(e2e::PressButton(caption, "&Weiter >", kPage));

  page = e2e::WindowLayoutWith("Lizenzvertrag", 1005, kPage);
  ASSERT_TRUE(page) << run.output();
  EXPECT_EQ("Bitte lesen Sie den folgenden Lizenzvertrag sorgfältig durch. Sie müssen seine Bedingungen annehmen, um " +
                product + " zu installieren.",
            page->text(1009));
  EXPECT_EQ("Ich &lehne ab", page->text(1003));
  ExpectUnclipped(*page);
  ExpectViewUnderPrompt(*page, 3);
  EXPECT_TRUE(e2e::WindowShot("Lizenzvertrag", Shot("license-german"), kPage));
  ASSERT_TRUE(e2e::PressButton("Lizenzvertrag", "Ich &stimme zu", kPage));

  page = e2e::WindowLayoutWith(caption, 1005, kPage);
  ASSERT_TRUE(page) << run.output();
  EXPECT_EQ(de::kReadmePrompt, page->text(1009));
  EXPECT_EQ("Wichtige Informationen", page->text(1035));
  EXPECT_EQ("Abbrechen", page->text(1003));
  ExpectUnclipped(*page);
  ExpectViewUnderPrompt(*page, 2);
  ASSERT_TRUE(e2e::PressButton(caption, "&Weiter >", kPage));

  const std::string folderTitle = "Installationsordner wählen";
  page = e2e::WindowLayoutWith(folderTitle, 1015, kPage);
  ASSERT_TRUE(page) << run.output();
  EXPECT_EQ(0u, page->text(1009).find("Setup installiert " + product + " in folgendem Ordner.")) << page->text(1009);
  EXPECT_EQ("&Durchsuchen...", page->text(1013));
  EXPECT_EQ(0u, page->text(1036).find("Benötigter Speicherplatz: ")) << page->text(1036);
  EXPECT_EQ(0u, page->text(1037).find("Verfügbarer Speicherplatz: ")) << page->text(1037);
  ExpectUnclipped(*page);
  EXPECT_TRUE(e2e::WindowShot(folderTitle, Shot("folder-german"), kPage));
  ASSERT_TRUE(e2e::PressButton(folderTitle, "&Weiter >", kPage));
  // The question about the new folder, with the buttons in the language.
  const std::optional<e2e::Window> question = e2e::WaitWindow(caption, kPage);
  ASSERT_TRUE(question) << run.output();
  EXPECT_EQ(0u, question->message().find("Der Ordner\r\n" + WindowsTarget() + "\r\nist nicht vorhanden."))
      << question->message();
  EXPECT_TRUE(question->hasButton("&Nein"));
  ASSERT_TRUE(e2e::PressButton(caption, "&Ja", kPage));

  const std::string startMenuTitle = "Startmenü-Ordner wählen";
  page = e2e::WindowLayoutWith(startMenuTitle, 1015, kPage);
  ASSERT_TRUE(page) << run.output();
  EXPECT_EQ(0u, page->text(1009).find("Setup erstellt die Verknüpfungen des Programms")) << page->text(1009);
  ExpectUnclipped(*page);
  EXPECT_TRUE(e2e::WindowShot(startMenuTitle, Shot("start-menu-german"), kPage));
  ASSERT_TRUE(e2e::PressButton(startMenuTitle, "&Installieren", kPage));

  const std::optional<e2e::Window> done = e2e::WaitWindow("Installation abgeschlossen", kPage);
  ASSERT_TRUE(done) << run.output();
  EXPECT_EQ("Setup hat die Installation von " + product + " auf Ihrem Computer abgeschlossen.", done->message());
  ASSERT_TRUE(e2e::PressButton("Installation abgeschlossen", "OK", kPage));
  EXPECT_EQ(1, run.wait(30000)) << run.output();

  const std::string log = ReadFile(Target() / "Install.log");
  EXPECT_NE(std::string::npos, log.find("Installation abgeschlossen")) << log;
  EXPECT_EQ(std::string::npos, log.find("Installation Complete")) << log;
  EXPECT_TRUE(fs::exists(Target() / "app.txt"));
}

// The page in each look, photographed; its Cancel ends the run at once, without a notice.
TEST_F(WizardFlows, TheLanguagePageInEachLookAndItsCancel) {
  const std::string product = "Flow Language Looks";
  for (int style = 0; style < 4; ++style) {
    SCOPED_TRACE("style " + std::to_string(style));
    const fs::path exe = Build(product, "", "[languages]\nuse = [\"English\", \"Deutsch\"]\n[wizard]\nlanguage_style = " +
                                                std::to_string(style) + "\n");
    e2e::Launched run(e2e::ProgramCommandLine(exe.string(), Start()), true, 30000);
    const std::string caption = style == 2 ? product + " Setup" : "Select Setup Language";
    const std::optional<e2e::Window> page = e2e::WindowLayoutWith(caption, 1017, kPage);
    ASSERT_TRUE(page) << run.output();
    EXPECT_EQ(en::kLanguagePrompt, page->text(1009));
    EXPECT_EQ(style == 1 || style == 3, page->control(1021) != nullptr);
    EXPECT_EQ(style == 2, page->control(1032) != nullptr);
    EXPECT_TRUE(page->control(1017)->is("focused")) << page->control(1017)->state;
    ExpectUnclipped(*page);
    EXPECT_TRUE(e2e::WindowShot(caption, Shot("language-style" + std::to_string(style)), kPage));
    ASSERT_TRUE(e2e::PressButton(caption, "Cancel", kPage));
    EXPECT_EQ(1, run.wait(20000)) << run.output();
    EXPECT_FALSE(fs::exists(Target()));
  }
}

// With one language there is nothing to choose: the run goes straight on.
TEST_F(WizardFlows, OneLanguageShowsNoLanguagePage) {
  const fs::path trace = dir_ / "trace.txt";
  const fs::path exe = Build("Flow One Language", "");
  setenv("BRIMSTEAD_TRACE", e2e::WindowsPath(trace.string()).c_str(), 1);
  e2e::Launched run(e2e::ProgramCommandLine(exe.string(), Start()), true, 45000);
  unsetenv("BRIMSTEAD_TRACE");
  ASSERT_NO_FATAL_FAILURE(ConfirmCompletion());
  EXPECT_EQ(1, run.wait(30000)) << run.output();
  const std::string lines = ReadFile(trace);
  EXPECT_NE(std::string::npos, lines.find("phase ChooseLanguage: skipped")) << lines;
  EXPECT_TRUE(fs::exists(Target() / "app.txt"));
}

// A wrong password (wrong case, too short, too long) says so and keeps the page with the focus
// in the field; the right one installs; Cancel ends the run through the cancellation notice and
// installs nothing.
TEST_F(WizardFlows, AWrongPasswordKeepsThePageTheRightOneInstallsAndCancelInstallsNothing) {
  const std::string product = "Flow Password Sample";
  const fs::path exe = Build(product, "", "", "password = \"s3cret\"\n");
  {
    e2e::Launched run(e2e::ProgramCommandLine(exe.string(), Start()), true, 45000);
    const std::optional<e2e::Window> page = e2e::WindowLayoutWith("Password", 1019, kPage);
    ASSERT_TRUE(page) << run.output();
    EXPECT_EQ(en::kPasswordPrompt, page->text(1009));
    EXPECT_EQ("&Password:", page->text(1039));
    EXPECT_EQ("OK", page->text(1001));
    EXPECT_EQ("Cancel", page->text(1003));
    ExpectUnclipped(*page);
    EXPECT_TRUE(e2e::WindowShot("Password", Shot("password"), kPage));
    for (const char* wrong : {"S3CRET", "s3cre", "s3cret!"}) {
      SCOPED_TRACE(wrong);
      ASSERT_TRUE(e2e::SetControlText("Password", 1019, wrong, kPage));
      ASSERT_TRUE(e2e::PressButton("Password", "OK", kPage));
      const std::optional<e2e::Window> box = e2e::WaitWindow("Error", kPage, 10000);
      ASSERT_TRUE(box) << run.output();
      EXPECT_EQ(en::kWrongPassword, box->message());
      if (std::string(wrong) == "S3CRET") {
        EXPECT_TRUE(e2e::WindowShot("Error", Shot("password-wrong"), kPage));
      }
      ASSERT_TRUE(e2e::PressButton("Error", "OK", kPage));
      ASSERT_TRUE(Eventually([] { return !e2e::WaitWindow("Error", kPage, 100); }));
      std::optional<e2e::Window> again;
      EXPECT_TRUE(Eventually([&] {
        again = e2e::WindowLayoutWith("Password", 1019, kPage, 1000);
        return again && again->control(1019)->is("focused");
      })) << (again ? again->control(1019)->state : "the page is gone");
      EXPECT_FALSE(fs::exists(Target()));
    }
    ASSERT_TRUE(e2e::SetControlText("Password", 1019, "s3cret", kPage));
    ASSERT_TRUE(e2e::PressButton("Password", "OK", kPage));
    ASSERT_NO_FATAL_FAILURE(ConfirmCompletion());
    EXPECT_EQ(1, run.wait(30000)) << run.output();
    EXPECT_TRUE(fs::exists(Target() / "app.txt"));
  }
  fs::remove_all(Target());
  {
    e2e::Launched run(e2e::ProgramCommandLine(exe.string(), Start()), true, 45000);
    ASSERT_TRUE(e2e::WindowLayoutWith("Password", 1019, kPage)) << run.output();
    ASSERT_TRUE(e2e::SetControlText("Password", 1019, "s3cret", kPage));
    ASSERT_TRUE(e2e::PressButton("Password", "Cancel", kPage));
    ASSERT_NO_FATAL_FAILURE(ConfirmCancelNotice(product));
    EXPECT_EQ(1, run.wait(20000)) << run.output();
    EXPECT_FALSE(fs::exists(Target()));
  }
}

// With the must-read option, a long licence keeps "I Agree" disabled until its end has been in
// view; a text that fits needs no scrolling. A rich text saved with a byte-order mark is shown
// by a rich-text view, and declining a licence ends the run through the cancellation path.
TEST_F(WizardFlows, AMustReadLicenceWaitsForItsEndAndRichTextIsShownAsSuch) {
  {
    std::ofstream text(dir_ / "long.txt");
    for (int i = 1; i <= 150; ++i) text << "Clause " << i << ". The licensee reads every clause of these terms.\r\n";
  }
  std::ofstream(dir_ / "terms.rtf") << "\xEF\xBB\xBF{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 "
                                       "{\\b Flow terms} in rich text.\\par Second paragraph.\\par}";
  std::ofstream(dir_ / "short.txt") << "Short terms.\r\n";
  const fs::path exe = Build("Flow Licence Sample", "license_scroll_to_end = true",
                             "[wizard]\nlicense_style = 1\nlicense = [\"long.txt\", \"terms.rtf\", \"short.txt\"]\n");
  e2e::Launched run(e2e::ProgramCommandLine(exe.string(), Start()), true, 45000);
  const std::string caption = "License Agreement";

  std::optional<e2e::Window> page = e2e::WindowLayoutWith(caption, 1005, kPage);
  ASSERT_TRUE(page) << run.output();
  EXPECT_EQ("Edit", page->control(1005)->cls);
  EXPECT_EQ(0u, page->text(1005).find("Clause 1. "));
  ExpectUnclipped(*page);
  ExpectViewUnderPrompt(*page, 3);
  EXPECT_FALSE(Enabled(*page, 1001)) << "the end of the text has not been in view";
  // Several rounds of the page's check.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  page = e2e::WindowLayoutWith(caption, 1005, kPage);
  ASSERT_TRUE(page);
  EXPECT_FALSE(Enabled(*page, 1001)) << "enabled without scrolling";
  EXPECT_FALSE(e2e::PressButton(caption, "&I Agree", kPage));
  EXPECT_TRUE(e2e::WindowShot(caption, Shot("license-must-read"), kPage));
  ASSERT_TRUE(e2e::ScrollToEnd(caption, 1005, kPage));
  EXPECT_TRUE(Eventually([&] {
    page = e2e::WindowLayoutWith(caption, 1005, kPage, 1000);
    return page && Enabled(*page, 1001);
  })) << "still disabled at the end of the text";
  ASSERT_TRUE(e2e::PressButton(caption, "&I Agree", kPage));

  EXPECT_TRUE(Eventually([&] {
    page = e2e::WindowLayoutWith(caption, 1005, kPage, 1000);
    return page && page->control(1005)->cls == "RichEdit20W";
  })) << (page ? page->control(1005)->cls : "no page");
  ASSERT_TRUE(page);
  // The markup is read, not shown.
  EXPECT_NE(std::string::npos, page->text(1005).find("Flow terms in rich text.")) << page->text(1005);
  EXPECT_EQ(std::string::npos, page->text(1005).find("rtf1")) << page->text(1005);
  EXPECT_TRUE(Eventually([&] {
    page = e2e::WindowLayoutWith(caption, 1005, kPage, 1000);
    return page && Enabled(*page, 1001);
  })) << "a text that fits waits for scrolling";
  EXPECT_TRUE(e2e::WindowShot(caption, Shot("license-rich-text"), kPage));
  ASSERT_TRUE(e2e::PressButton(caption, "&I Agree", kPage));

  EXPECT_TRUE(Eventually([&] {
    page = e2e::WindowLayoutWith(caption, 1005, kPage, 1000);
    return page && page->text(1005) == "Short terms.\r\n" && Enabled(*page, 1001);
  }));
  ASSERT_TRUE(e2e::PressButton(caption, "I &Decline", kPage));
  ASSERT_NO_FATAL_FAILURE(ConfirmCancelNotice("Flow Licence Sample"));
  EXPECT_EQ(1, run.wait(20000)) << run.output();
  EXPECT_FALSE(fs::exists(Target()));
}

// The forward button follows the name as it is typed: two components joined by one backslash
// are a folder; a leading backslash, a doubled one, a colon or another character that a folder
// name cannot hold are not.
TEST_F(WizardFlows, StartMenuNamesEnableOrDisableTheForwardButton) {
  const std::string product = "Flow Start Menu Sample";
  const fs::path exe = Build(product, "start_menu_page = true", "[wizard]\nstart_menu_style = 1\n");
  e2e::Launched run(e2e::ProgramCommandLine(exe.string(), Start()), true, 45000);
  const std::string caption = "Choose Start Menu Folder";
  std::optional<e2e::Window> page = e2e::WindowLayoutWith(caption, 1015, kPage);
  ASSERT_TRUE(page) << run.output();
  EXPECT_EQ(product, page->text(1015));
  EXPECT_TRUE(Enabled(*page, 1001));
  ExpectUnclipped(*page);

  const struct {
    const char* name;
    bool accepted;
  } kNames[] = {
      {"\\Vendor\\Product", false}, {"Vendor\\Product", true},  {"Vendor\\\\Product", false},
      {"Vendor Tools\\Product", true}, {"Vendor:Product", false}, {"Vendor\\Product\\Tools", true},
      {"Vendor/Product", false},    {"Product", true},          {"Pro*duct", false},
      {"Vendor\\Product", true},    {"", false},                {"Product;", false},
  };
  for (const auto& c : kNames) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(e2e::SetControlText(caption, 1015, c.name, kPage));
    page = e2e::WindowLayoutWith(caption, 1015, kPage);
    ASSERT_TRUE(page);
    EXPECT_EQ(c.name, page->text(1015));
    EXPECT_EQ(c.accepted, Enabled(*page, 1001)) << page->control(1001)->state;
  }
  // A refused name cannot be taken; Cancel ends the run.
  EXPECT_FALSE(e2e::PressButton(caption, "&Install", kPage));
  ASSERT_TRUE(e2e::PressButton(caption, "Cancel", kPage));
  ASSERT_NO_FATAL_FAILURE(ConfirmCancelNotice(product));
  EXPECT_EQ(1, run.wait(20000)) << run.output();
  EXPECT_FALSE(fs::exists(Target() / "app.txt"));
}

// The progress page stands while the run works, with its Cancel centred under the header band,
// and its bar reaches 100 (read while a batch after the files keeps the page up).
TEST_F(WizardFlows, TheProgressPageFollowsTheRunToTheEnd) {
  const std::string product = "Flow Progress Sample", caption = product + " Setup";
  const fs::path exe = Build(product,
                             "progress_window = true\nhide_pre_install_batch = true\nhide_post_install_batch = true",
                             "[wizard]\nprogress_style = 2\n[batches]\npre_install = \"" + Wait(3000) +
                                 "\"\npost_install = \"" + Wait(4000) + "\"\n");
  e2e::Launched run(e2e::ProgramCommandLine(exe.string(), Start()), true, 45000);
  const std::optional<e2e::Window> page = e2e::WindowLayoutWith(caption, 1007, kPage);
  ASSERT_TRUE(page) << run.output();
  EXPECT_EQ("Cancel", page->text(1003));
  EXPECT_TRUE(Enabled(*page, 1003));
  const e2e::Control& cancel = *page->control(1003);
  EXPECT_LE(std::abs(2 * cancel.x + cancel.width - page->width), 2) << cancel.x << " " << cancel.width;
  EXPECT_EQ(product, page->text(1034));
  ExpectUnclipped(*page);
  EXPECT_TRUE(e2e::WindowShot(caption, Shot("progress"), kPage));
  const std::optional<int> early = e2e::ProgressPosition(caption, 1007, kPage);
  ASSERT_TRUE(early);
  EXPECT_LT(*early, 100);
  std::optional<int> position;
  EXPECT_TRUE(Eventually(
      [&] {
        position = e2e::ProgressPosition(caption, 1007, kPage, 1000);
        return position == 100;
      },
      20000))
      << (position ? std::to_string(*position) : "no progress page");
  ASSERT_NO_FATAL_FAILURE(ConfirmCompletion());
  EXPECT_EQ(1, run.wait(30000)) << run.output();
  EXPECT_TRUE(fs::exists(Target() / "app.txt"));
}

// Cancel on the progress page ends the run through the cancellation path before any file is
// installed; where the product forbids cancelling, the button is disabled, closing the page is
// refused, and the run installs. (The batch that keeps the page up outlives a cancelled run: it
// runs in a folder of its own, so that its file is not in the way of the next run's batch.)
TEST_F(WizardFlows, CancelOnTheProgressPageEndsTheRunUnlessTheProductForbidsIt) {
  for (bool forbidden : {true, false}) {
    SCOPED_TRACE(forbidden ? "no cancel" : "cancel");
    const std::string product = forbidden ? "Flow Progress Fixed" : "Flow Progress Cancel";
    const fs::path exe = Build(product,
                               std::string("progress_window = true\nhide_pre_install_batch = true\n") +
                                   (forbidden ? "no_cancel_during_progress = true\n" : ""),
                               "[wizard]\nprogress_style = 1\n[batches]\npre_install = \"" + Wait(forbidden ? 3000 : 6000) +
                                   "\"\n");
    fs::create_directories(Target());
    e2e::Launched run(e2e::ProgramCommandLine(exe.string(), Start()), true, 30000);
    const std::string title = "Installing " + product + "...";
    const std::optional<e2e::Window> page = e2e::WindowLayoutWith(title, 1007, kPage);
    ASSERT_TRUE(page) << run.output();
    EXPECT_EQ(!forbidden, Enabled(*page, 1003)) << page->control(1003)->state;
    if (!forbidden) {
      ASSERT_TRUE(e2e::PressButton(title, "Cancel", kPage));
      ASSERT_NO_FATAL_FAILURE(ConfirmCancelNotice(product));
      EXPECT_EQ(1, run.wait(10000)) << "the run went on after Cancel";
      EXPECT_FALSE(fs::exists(Target() / "app.txt"));
    } else {
      EXPECT_FALSE(e2e::PressButton(title, "Cancel", kPage));
      ASSERT_TRUE(e2e::CloseWindow(title, kPage));
      ASSERT_NO_FATAL_FAILURE(ConfirmCompletion());
      EXPECT_EQ(1, run.wait(30000)) << run.output();
      EXPECT_TRUE(fs::exists(Target() / "app.txt"));
    }
    fs::remove_all(Target());
  }
}

// The finish page's boxes in each look for one to four boxes: from the top in their order, 14
// units apart, 9 high, reaching to x = 275; with the look without pictures they stand lower
// the fewer they are. Style 7 takes the header-band variant.
TEST_F(WizardFlows, TheFinishPageLaysOutItsBoxesByLookAndNumber) {
  const std::string product = "Flow Summary Layout";
  // Which boxes a product offers: the program, the document, the further document, the log.
  struct Offer {
    bool run, document, second, log;
  };
  const struct {
    int style;
    Offer offer;
    int x, y;  // the first box
  } kCases[] = {
      {0, {false, false, false, true}, 12, 85}, {0, {true, false, false, true}, 12, 78},
      {0, {false, true, true, true}, 12, 71},   {0, {true, true, true, true}, 12, 64},
      {1, {true, true, true, true}, 98, 72},    {1, {false, false, true, false}, 98, 72},
      {2, {true, false, false, true}, 20, 98},  {2, {false, true, true, false}, 20, 98},
      {3, {true, true, false, true}, 98, 72},   {3, {true, false, false, false}, 98, 72},
      {7, {true, true, false, false}, 20, 98},
  };
  for (const auto& c : kCases) {
    const std::string label = "style " + std::to_string(c.style) + " boxes " + std::to_string(c.offer.run) +
                              std::to_string(c.offer.document) + std::to_string(c.offer.second) +
                              std::to_string(c.offer.log);
    SCOPED_TRACE(label);
    std::string finish = "[finish]\n";
    if (c.offer.run) finish += "run = \"notepad.exe\"\n";
    if (c.offer.document) finish += "document = \"app.txt\"\n";
    if (c.offer.second) finish += "second_document = \"app.txt\"\n";
    std::vector<int> options(11, 0);
    options[9] = c.style;
    std::string wizard = "[wizard]\noptions = [";
    for (size_t i = 0; i < options.size(); ++i) wizard += (i ? ", " : "") + std::to_string(options[i]);
    wizard += "]\n";
    const fs::path exe =
        Build(product, c.offer.log ? "offer_log_view = true\nalways_write_log = true" : "", wizard + finish);
    e2e::Launched run(e2e::ProgramCommandLine(exe.string(), Start()), true, 30000);
    const bool header = c.style != 0 && c.style != 1 && c.style != 3;
    const std::string caption = header ? product + " Setup" : "Installation Complete";
    const std::optional<e2e::Window> page = e2e::WindowLayoutWith(caption, 1025, kPage);
    ASSERT_TRUE(page) << run.output();
    for (unsigned id : {1032u, 1034u, 1035u}) EXPECT_EQ(header, page->control(id) != nullptr) << id;
    ExpectUnclipped(*page);
    if (header) {
      EXPECT_EQ("Installation Complete", page->text(1035));
    }

    const struct {
      unsigned id;
      bool shown;
      const char* text;
    } kBoxes[] = {{1025, c.offer.run, "Launch Flow Summary Layout"},
                  {1023, c.offer.document, "Show the documentation"},
                  {1029, c.offer.second, "Show more information"},
                  {1027, c.offer.log, "View the installation log"}};
    int y = c.y;
    for (const auto& box : kBoxes) {
      SCOPED_TRACE(box.id);
      const e2e::Control* control = page->control(box.id);
      ASSERT_TRUE(control);
      EXPECT_EQ(box.shown, control->is("visible"));
      if (!box.shown) continue;
      EXPECT_EQ(box.text, control->text);
      EXPECT_EQ(c.x, control->x);
      EXPECT_EQ(y, control->y);
      EXPECT_EQ(275 - c.x, control->width);
      EXPECT_EQ(9, control->height);
      EXPECT_FALSE(control->is("checked"));
      y += 14;
    }
    if (c.style == 2 || c.style == 7) {
      EXPECT_TRUE(e2e::WindowShot(caption, Shot("summary-style" + std::to_string(c.style)), kPage));
    }
    ASSERT_TRUE(e2e::PressButton(caption, "&Finish", kPage));
    EXPECT_EQ(1, run.wait(30000)) << run.output();
    fs::remove_all(Target());
  }
}

// A checked "run" box starts the program in the installation folder after Finish, and the log
// box opens Install.log; closing the page instead records every box as unchecked, and nothing
// starts.
TEST_F(WizardFlows, TheFinishPageStartsTheCheckedProgramAndOpensTheLog) {
  const std::string product = "Flow Summary Launch";
  fs::copy_file(e2e::SupportDir() + "/probe.exe", dir_ / "probe.exe");
  const fs::path report = Target() / "ran.txt";
  const std::string finish = "[finish]\nrun = \"\\\"%InstallDir%\\\\probe.exe\\\" --report \\\"%InstallDir%\\\\ran.txt\\\"\"\n"
                             "[[files]]\nsource = \"probe.exe\"\n";
  const fs::path exe = Build(product, "offer_log_view = true\nalways_write_log = true\nfinish_run_checked = true",
                             "[wizard]\nsummary_style = 1\n" + finish);
  const std::string caption = "Installation Complete";
  for (bool finished : {true, false}) {
    SCOPED_TRACE(finished ? "Finish" : "closed");
    e2e::Launched run(e2e::ProgramCommandLine(exe.string(), Start()), true, 30000);
    std::optional<e2e::Window> page = e2e::WindowLayoutWith(caption, 1025, kPage);
    ASSERT_TRUE(page) << run.output();
    EXPECT_TRUE(page->control(1025)->is("checked")) << "the product checks the box";
    EXPECT_FALSE(page->control(1027)->is("checked"));
    ASSERT_TRUE(e2e::ClickControl(caption, 1027, kPage));
    EXPECT_TRUE(Eventually([&] {
      page = e2e::WindowLayoutWith(caption, 1025, kPage, 1000);
      return page && page->control(1027)->is("checked");
    }));
    if (finished) {
      EXPECT_TRUE(e2e::WindowShot(caption, Shot("summary-checked"), kPage));
      ASSERT_TRUE(e2e::PressButton(caption, "&Finish", kPage));
    } else {
      ASSERT_TRUE(e2e::CloseWindow(caption, kPage));
    }
    EXPECT_EQ(1, run.wait(30000)) << run.output();
    if (finished) {
      EXPECT_TRUE(Eventually([&] { return !ReadFile(report).empty(); }, 10000)) << "the program did not start";
      EXPECT_EQ(0u, ReadFile(report).rfind(WindowsTarget() + "\r\n", 0)) << ReadFile(report);
      // Install.log in whatever the system opens it with.
      const std::optional<e2e::Window> viewer = e2e::WaitWindow("Install.log", "", 15000);
      EXPECT_TRUE(viewer) << "no window shows Install.log";
      if (viewer) e2e::CloseWindow("Install.log");
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2000));
      EXPECT_FALSE(fs::exists(report)) << "the program started after the page was closed";
      EXPECT_FALSE(e2e::WaitWindow("Install.log", "", 500)) << "the log was opened after the page was closed";
    }
    fs::remove_all(Target());
  }
}

// The uninstaller asks, offers support, and when that is declined removes the product under its
// own progress page, whose Cancel it never offers.
TEST_F(WizardFlows, TheUninstallerOffersSupportAndShowsItsProgressPage) {
  const std::string product = "Flow Uninstall Sample", caption = product + " Uninstall";
  registered_.push_back(product);
  const fs::path exe = Build(product,
                             "uninstaller = true\nprogress_window = true\nuninstall_batch1_option = true",
                             "[batches]\nuninstall1 = \"" + Wait(3000) + "\"\n",
                             "support_offer = \"https://example.com/flow-support\"\n");
  {
    // Installed without questions but not silently: a silent run keeps no progress window for
    // the uninstaller.
    e2e::Launched install(e2e::ProgramCommandLine(exe.string(), "/a " + Start()), true);
    ASSERT_EQ(1, install.wait(30000)) << install.output();
  }
  const std::optional<std::string> command = e2e::EntryValue(product, "UninstallString");
  ASSERT_TRUE(command) << "no uninstall entry";

  e2e::Launched run(*command, true, 45000);
  const std::optional<e2e::Window> question = e2e::WaitWindow(caption, kPage);
  ASSERT_TRUE(question) << run.output();
  ASSERT_TRUE(e2e::PressButton(caption, "&Yes", kPage));

  const std::optional<e2e::Window> offer = e2e::WindowLayoutWith("Get Support", 1001, kPage);
  ASSERT_TRUE(offer) << run.output();
  EXPECT_NE(std::string::npos, offer->text(1009).find("Having trouble with " + product + "?")) << offer->text(1009);
  EXPECT_EQ("Get Support", offer->text(1001));
  EXPECT_EQ("&Uninstall", offer->text(1003));
  ExpectUnclipped(*offer);
  EXPECT_TRUE(fs::exists(Target() / "app.txt")) << "removed before the offer was answered";
  EXPECT_TRUE(e2e::WindowShot("Get Support", Shot("support-offer"), kPage));
  ASSERT_TRUE(e2e::PressButton("Get Support", "&Uninstall", kPage));

  const std::optional<e2e::Window> page = e2e::WindowLayoutWith(caption, 1007, kPage);
  ASSERT_TRUE(page) << run.output();
  EXPECT_EQ(caption, page->caption);
  EXPECT_EQ(product, page->text(1034));
  EXPECT_FALSE(Enabled(*page, 1003)) << "the uninstaller cannot be cancelled";
  ExpectUnclipped(*page);
  EXPECT_TRUE(e2e::WindowShot(caption, Shot("uninstall-progress"), kPage));
  EXPECT_EQ(0, run.wait(30000)) << run.output();
  EXPECT_FALSE(fs::exists(Target() / "app.txt"));
  EXPECT_FALSE(e2e::EntryExists(product));
}

}  // namespace
