/*
 * Table-driven tests of the uninstall helpers. The first group covers pending operations: a list
 * of path pairs in which an empty second path means deletion and a second path means a move, with
 * prefixes stripped and case folded for comparison. Another group covers that list's conversion to
 * and from NUL-separated UTF-16 bytes. A further group covers conditional deletions: parsing
 * comparison dates, testing each condition kind against one file's size and time, matching
 * wildcards, and building the log texts.
 */
#include <gtest/gtest.h>

#include "core/conditional_deletions.h"
#include "core/pending_operations.h"

namespace {

using uninstall::Condition;
using uninstall::FileFacts;
using vk::Streng;
using List = std::vector<Streng>;

TEST(PendingOperations, ComparisonFormStripsPrefixesAndFoldsCase) {
  EXPECT_EQ(uninstall::PendingComparisonForm(u"\\??\\C:\\App\\A.DLL"), u"c:\\app\\a.dll");
  EXPECT_EQ(uninstall::PendingComparisonForm(u"!\\??\\C:\\Ä.txt"), u"c:\\ä.txt");
  EXPECT_EQ(uninstall::StripPendingPrefix(u"!\\??\\C:\\App\\A.DLL"), u"C:\\App\\A.DLL");
  EXPECT_EQ(uninstall::PendingComparisonForm(u"\\??\\"), u"");
}

TEST(PendingOperations, CleanUpTable) {
  // Protected paths are given already in comparison form, so list entries must be folded before
  // they are matched.
  const uninstall::ProtectedFiles protectedFiles = {u"c:\\app\\new.dll", u"c:\\app\\gone.exe"};
  struct Case {
    const char* name;
    List in;
    List out;
    bool changed;
    std::vector<uninstall::PendingRemoval> removed;
  };
  // A pair is removed when its second path is protected, or, for a deletion, when its first path
  // is. Each removal is reported in list order with its move flag, its stripped target and, for a
  // move, its stripped source. A list of odd length gets an empty last path, turning its last
  // entry into a deletion. A move away from a protected file is kept.
  const Case cases[] = {
      {"protected deletion removed, unrelated kept in order",
       {u"\\??\\C:\\Other\\1.txt", u"", u"\\??\\C:\\App\\New.dll", u"", u"\\??\\C:\\Other\\2.txt", u""},
       {u"\\??\\C:\\Other\\1.txt", u"", u"\\??\\C:\\Other\\2.txt", u""},
       true, {{false, u"C:\\App\\New.dll", u""}}},
      {"protected move removed, its source goes to the recycle bin",
       {u"\\??\\C:\\App\\VKT1.tmp", u"!\\??\\C:\\App\\GONE.exe", u"\\??\\C:\\a", u"\\??\\C:\\b"},
       {u"\\??\\C:\\a", u"\\??\\C:\\b"},
       true, {{true, u"C:\\App\\GONE.exe", u"C:\\App\\VKT1.tmp"}}},
      {"move away from a protected file is kept",
       {u"\\??\\C:\\App\\new.dll", u"\\??\\C:\\Elsewhere\\new.dll"},
       {u"\\??\\C:\\App\\new.dll", u"\\??\\C:\\Elsewhere\\new.dll"},
       false, {}},
      {"odd list padded, unchanged otherwise",
       {u"\\??\\C:\\x", u"", u"\\??\\C:\\y"},
       {u"\\??\\C:\\x", u"", u"\\??\\C:\\y", u""},
       false, {}},
      {"odd list padded, its last deletion protected",
       {u"\\??\\C:\\x", u"", u"\\??\\c:\\app\\NEW.DLL"},
       {u"\\??\\C:\\x", u""},
       true, {{false, u"c:\\app\\NEW.DLL", u""}}},
      {"empty pair removed",
       {u"", u"", u"\\??\\C:\\x", u""},
       {u"\\??\\C:\\x", u""},
       true, {{false, u"", u""}}},
      {"everything removed", {u"\\??\\C:\\App\\new.dll", u""}, {}, true, {{false, u"C:\\App\\new.dll", u""}}},
      {"removals reported in list order",
       {u"\\??\\C:\\App\\new.dll", u"", u"\\??\\C:\\t", u"\\??\\C:\\App\\gone.exe"},
       {},
       true, {{false, u"C:\\App\\new.dll", u""}, {true, u"C:\\App\\gone.exe", u"C:\\t"}}},
      {"empty list", {}, {}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    List list = c.in;
    const auto r = uninstall::CleanPendingOperations(list, protectedFiles);
    EXPECT_EQ(list, c.out);
    EXPECT_EQ(r.changed, c.changed);
    ASSERT_EQ(r.removed.size(), c.removed.size());
    for (size_t k = 0; k < c.removed.size(); ++k) {
      EXPECT_EQ(r.removed[k].move, c.removed[k].move) << k;
      EXPECT_EQ(r.removed[k].path, c.removed[k].path) << k;
      EXPECT_EQ(r.removed[k].source, c.removed[k].source) << k;
    }
  }
}

// Encodes UTF-16 as little-endian bytes, low byte first, as the multi-string tests expect.
std::vector<uint8_t> Bytes(std::u16string_view chars) {
  std::vector<uint8_t> out;
  for (char16_t c : chars) {
    out.push_back(uint8_t(c & 0xFF));
    out.push_back(uint8_t(c >> 8));
  }
  return out;
}

TEST(PendingOperations, MultiStringBytes) {
  using namespace std::string_view_literals;
  struct Case {
    const char* name;
    std::u16string_view chars;
    List strings;
  };
  // Each string ends at a NUL, and a further NUL ends the list, so an empty string inside the list
  // survives. "a\0\0\0" gives "a" plus an empty entry. A missing terminator still yields the text
  // read so far.
  const Case cases[] = {
      {"deletion then move", u"a\0\0b\0c\0\0"sv, {u"a", u"", u"b", u"c"}},
      {"ends in a deletion", u"a\0\0\0"sv, {u"a", u""}},
      {"no list terminator", u"a\0\0"sv, {u"a"}},
      {"no terminator at all", u"a\0bc"sv, {u"a", u"bc"}},
      {"empty", u"\0"sv, {}},
      {"nothing", u""sv, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = Bytes(c.chars);
    EXPECT_EQ(uninstall::ParseMultiString(bytes.data(), bytes.size()), c.strings);
  }
  // An odd trailing byte is not half a character.
  auto odd = Bytes(u"ab\0\0"sv);
  odd.push_back(0x41);
  EXPECT_EQ(uninstall::ParseMultiString(odd.data(), odd.size()), List{u"ab"});

  const List list = {u"\\??\\C:\\Ä", u"", u"x", u"y"};
  const auto written = uninstall::SerializeMultiString(list);
  // Writing ends each string with a NUL and adds one more, so an empty list is a single NUL
  // character of 2 bytes.
  EXPECT_EQ(written, Bytes(u"\\??\\C:\\Ä\0\0x\0y\0\0"sv));
  EXPECT_EQ(uninstall::ParseMultiString(written.data(), written.size()), list);
  EXPECT_EQ(uninstall::SerializeMultiString({}), Bytes(u"\0"sv));
}

// Builds a DateTime from a date and a time of day, passing 0 for the constructor's fourth
// argument.
vk::DateTime Day(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
  return vk::DateTime(y, m, d, 0, hh, mm, ss);
}

TEST(ConditionalDeletions, ComparisonDates) {
  struct Case {
    const char* text;
    bool ok;
    vk::DateTime when;
    bool hasTime;
  };
  // Accepted dates use "-", "/" or "." consistently, or no separators, and surrounding spaces are
  // ignored. An optional time follows a space or "T" as hours and minutes with optional seconds.
  // Hour 24, an hour alone, trailing text, mixed separators, a two-digit year and days that do not
  // exist are refused.
  const Case cases[] = {
      {"2026-12-07", true, Day(2026, 12, 7), false},
      {" 2026/1/2 ", true, Day(2026, 1, 2), false},
      {"20261207", true, Day(2026, 12, 7), false},
      {"2026.12.07 21:03:26", true, Day(2026, 12, 7, 21, 3, 26), true},
      {"2026-12-07T9:05", true, Day(2026, 12, 7, 9, 5, 0), true},
      {"2024-02-29", true, Day(2024, 2, 29), false},
      {"2025-02-29", false, {}, false},
      {"2026-13-01", false, {}, false},
      {"2026-12/07", false, {}, false},
      {"2026-12-07 24:00", false, {}, false},
      {"2026-12-07 10", false, {}, false},
      {"2026-12-07x", false, {}, false},
      {"12/7/26", false, {}, false},
      {"", false, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto d = uninstall::ParseComparisonDate(c.text);
    ASSERT_EQ(d.has_value(), c.ok);
    if (!d) continue;
    EXPECT_EQ(d->hasTime, c.hasTime);
    EXPECT_EQ(d->when.Format("yy-mm-dd HH:ii:ss"), c.when.Format("yy-mm-dd HH:ii:ss"));
  }
}

TEST(ConditionalDeletions, ConditionTable) {
  // One file of 1000 bytes dated 2026-12-07 21:03:26, against which every row is tested.
  const FileFacts file{1000, Day(2026, 12, 7, 21, 3, 26)};
  struct Case {
    uint8_t kind;
    const char* value;
    Condition expected;
  };
  // A date given without a time is compared by day only. An unparsable or empty date gives
  // BadValue, but an unparsable size gives Fails, and unknown kind 7 also fails.
  const Case cases[] = {
      {0, "", Condition::Holds},
      {1, "2026-12-07", Condition::Holds},  // dates alone
      {1, "2026-12-07 21:03:26", Condition::Holds},
      {1, "2026-12-07 21:03:25", Condition::Fails},
      {2, "2026-12-07 21:03:27", Condition::Fails},  // older than the value
      {2, "2026-12-07 21:03", Condition::Holds},
      {2, "2026-12-08", Condition::Fails},
      {3, "2026-12-07", Condition::Holds},  // same day counts as not newer
      {3, "2026-12-06", Condition::Fails},
      {3, "2026-12-07 21:00", Condition::Fails},
      {1, "yesterday", Condition::BadValue},
      {3, "", Condition::BadValue},
      {4, "1000", Condition::Holds},
      {4, "999", Condition::Fails},
      {5, "1000", Condition::Holds},
      {5, "1001", Condition::Fails},
      {6, "1000", Condition::Holds},
      {6, "999", Condition::Fails},
      {5, "lots", Condition::Fails},  // never deletes on a damaged size
      {7, "1", Condition::Fails},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " value " << c.value);
    EXPECT_EQ(uninstall::TestDeletionCondition(c.kind, c.value, file), c.expected);
  }
  // Kind 5 with 1000: the 1000-byte file goes, the 999-byte file stays.
  EXPECT_EQ(uninstall::TestDeletionCondition(5, "1000", FileFacts{999, {}}), Condition::Fails);
}

TEST(ConditionalDeletions, Wildcards) {
  struct Case {
    const char16_t* name;
    const char16_t* pattern;
    bool match;
  };
  // Matching ignores case, including Ö against ö. "*" matches any run, including an empty one, and
  // "?" exactly one character. The whole name must match, so "a.tmpx" fails "*.tmp".
  const Case cases[] = {
      {u"a.tmp", u"*.tmp", true},   {u"A.TMP", u"*.tmp", true},  {u"a.tmpx", u"*.tmp", false},
      {u"ab.log", u"a?.log", true}, {u"a.log", u"a?.log", false}, {u"x", u"*", true},
      {u"old.bak.bak", u"*.bak", true}, {u"readme", u"read*me", true}, {u"reme", u"read*me", false},
      {u"Ölfile.txt", u"öl*", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pattern " << vk::StrengToUtf8(c.pattern) << " name " << vk::StrengToUtf8(c.name));
    EXPECT_EQ(uninstall::MatchesWildcard(c.name, c.pattern), c.match);
  }
}

// Each text ends in CRLF. The reason is appended after a colon only when the deletion was not
// marked as successful. A "%s" in a path is copied as is.
TEST(ConditionalDeletions, Texts) {
  EXPECT_EQ(uninstall::WillDeleteAfterRebootText(u"C:\\a", true, u"ignored"),
            u"File \"C:\\a\" will be deleted after rebooting.\r\n");
  EXPECT_EQ(uninstall::WillDeleteAfterRebootText(u"C:\\a", false, u"Access is denied."),
            u"File \"C:\\a\" will be deleted after rebooting: Access is denied.\r\n");
  // A path is data, never a format.
  EXPECT_EQ(uninstall::DeletedFileText(u"C:\\100%s"), u"Deleted file: C:\\100%s\r\n");
}

}  // namespace
