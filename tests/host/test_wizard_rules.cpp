/*
 * Checks the installer wizard's pure rules against tables of inputs and expected results. The
 * rules covered are which Start menu folder names are accepted, where summary boxes sit for each
 * layout style, which language is preselected, how a greeting's link tags receive the address, and
 * how rich text is told from plain text behind a UTF-8 byte order mark. Each rule is a free
 * function in setup, so no window is involved.
 */
#include "core/wizard_rules.h"

#include <gtest/gtest.h>

namespace {

using setup::BoxPlace;

TEST(WizardRules, StartMenuNames) {
  // Backslash separates folders, but a leading or doubled backslash is refused, as are an empty or
  // blank name and each of the other listed punctuation marks.
  struct {
    const char16_t* name;
    bool accepted;
  } rows[] = {
      {u"Brimstead", true},
      {u"Vendor\\Product", true},
      {u"Vendor Tools\\Product 2.0", true},
      {u"\\Vendor\\Product", false},
      {u"Vendor\\\\Product", false},
      {u"Vendor:Product", false},
      {u"Vendor/Product", false},
      {u"A;B", false},
      {u"\"Quoted\"", false},
      {u"a<b", false},
      {u"a>b", false},
      {u"a|b", false},
      {u"a*", false},
      {u"a?", false},
      {u"", false},
      {u"   ", false},
  };
  // The name goes into the failure message as UTF-8, so a failing row can be identified.
  for (const auto& r : rows)
    EXPECT_EQ(setup::StartMenuNameAcceptable(r.name), r.accepted) << vk::StrengToUtf8(r.name);
}

TEST(WizardRules, SummaryBoxesAreLaidOutByStyle) {
  // For style 0 the first box moves up by 7 for each extra box, at 85 - 7 * (shown - 1): 85, then
  // 78, then 64 for four boxes. The other styles start at a fixed y whatever the count.
  struct {
    int style;
    size_t shown;
    int x, firstY;
  } rows[] = {
      {0, 1, 12, 85}, {0, 2, 12, 78}, {0, 4, 12, 64}, {1, 3, 98, 72}, {3, 2, 98, 72},
      {2, 2, 20, 98}, {7, 1, 20, 98},  // any other style lays out like the header band
  };
  for (const auto& r : rows) {
    const std::vector<BoxPlace> places = setup::SummaryBoxPlaces(r.style, r.shown);
    ASSERT_EQ(places.size(), r.shown) << "style " << r.style;
    for (size_t i = 0; i < places.size(); ++i) {
      EXPECT_EQ(places[i].x, r.x) << "style " << r.style << " box " << i;
      EXPECT_EQ(places[i].y, r.firstY + 14 * int(i)) << "style " << r.style << " box " << i;
      // Every box ends at x 275, so a box at x 12 is 263 wide and a box at x 98 is 177 wide.
      EXPECT_EQ(places[i].x + places[i].width, 275) << "style " << r.style;
      EXPECT_EQ(places[i].height, 9);
    }
  }
  EXPECT_TRUE(setup::SummaryBoxPlaces(0, 0).empty());
}

TEST(WizardRules, InitialLanguage) {
  const std::vector<vk::Streng> names = {u"Deutsch", u"English", u"Fran\u00e7ais"};
  // As these rows show, the system's name matches a listed language by its leading name without
  // regard to case, with a bracketed region ignored.
  EXPECT_EQ(setup::InitialLanguage(names, u"Fran\u00e7ais (France)"), 2u);
  EXPECT_EQ(setup::InitialLanguage(names, u"deutsch"), 0u);
  EXPECT_EQ(setup::InitialLanguage(names, u"Italiano (Italia)"), 1u) << "English when the system's is missing";
  EXPECT_EQ(setup::InitialLanguage({u"Deutsch", u"Espa\u00f1ol"}, u"Italiano"), 0u) << "else the first";
  EXPECT_EQ(setup::InitialLanguage(names, u""), 1u);
}

TEST(WizardRules, GreetingLinkMarkup) {
  EXPECT_EQ(setup::GreetingLinkMarkup(u"Visit <a>our site</a>.", u"https://example.test/a?b=1"),
            u"Visit <a href=\"https://example.test/a?b=1\">our site</a>.");
  EXPECT_EQ(setup::GreetingLinkMarkup(u"<a>one</a> and <a>two</a>", u"x"),
            u"<a href=\"x\">one</a> and <a href=\"x\">two</a>");
  EXPECT_EQ(setup::GreetingLinkMarkup(u"No link here", u"x"), u"No link here");
  EXPECT_EQ(setup::GreetingLinkMarkup(u"", u"x"), u"");
  // An empty address yields empty text even when the greeting holds a link.
  EXPECT_EQ(setup::GreetingLinkMarkup(u"<a>site</a>", u""), u"");
}

TEST(WizardRules, RichTextIsRecognisedBehindAByteOrderMark) {
  EXPECT_TRUE(setup::IsRichText("{\\rtf1\\ansi Hello}"));
  EXPECT_TRUE(setup::IsRichText("\xEF\xBB\xBF{\\rtf1 Hello}"));
  EXPECT_FALSE(setup::IsRichText("Plain {\\rtf1} later"));
  EXPECT_FALSE(setup::IsRichText("\xEF\xBB\xBFPlain"));
  // A text cut off before the whole rtf marker is not rich text.
  EXPECT_FALSE(setup::IsRichText("{\\rt"));
  EXPECT_EQ(setup::WithoutByteOrderMark("\xEF\xBB\xBFtext"), "text");
  EXPECT_EQ(setup::WithoutByteOrderMark("text"), "text");
}

}  // namespace
