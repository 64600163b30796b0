/*
 * Tests the helpers that plan an uninstall. They cover the order for removing folders, whether a
 * path lies inside a folder, and the progress shown during the file pass. They also check which
 * texts count as support links, how the run ends, and which folders between a path and the product
 * folders are checked for links. Each helper is a pure function of its arguments.
 */
#include "core/uninstall_plan.h"

#include <gtest/gtest.h>

namespace {

using vk::Streng;

// Deeper folders come first, and folders of the same depth keep their input order: b stays ahead
// of a.
TEST(UninstallPlan, FoldersGoDeepestFirstAndKeepTheirOrderOtherwise) {
  const std::vector<Streng> sorted =
      uninstall::FoldersDeepestFirst({u"C:\\App", u"C:\\App\\b", u"C:\\App\\a", u"C:\\App\\b\\deep"});
  EXPECT_EQ((std::vector<Streng>{u"C:\\App\\b\\deep", u"C:\\App\\b", u"C:\\App\\a", u"C:\\App"}), sorted);
}

// The match ignores letter case and a trailing backslash. A folder is not inside itself, and the
// match must end at a separator, so "C:\Apple" is not inside "C:\App". An empty folder contains
// nothing.
TEST(UninstallPlan, InsideFolder) {
  struct Case {
    const char16_t* path;
    const char16_t* folder;
    bool inside;
  } cases[] = {
      {u"C:\\App\\bin", u"C:\\App", true},     {u"c:\\app\\BIN\\", u"C:\\App\\", true},
      {u"C:\\App", u"C:\\App", false},         {u"C:\\Apple", u"C:\\App", false},
      {u"C:\\", u"C:\\App", false},            {u"C:\\App\\bin", u"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.inside, uninstall::IsInsideFolder(c.path, c.folder)) << vk::StrengToUtf8(c.path);
}

// Progress is 11 plus 81 times done over total, in integers: 5 of 10 gives 11 + 405/10 = 51. Going
// past the total stays at 92, and a total of 0 gives 11.
TEST(UninstallPlan, FilePassProgressRunsFrom11To92) {
  EXPECT_EQ(11, uninstall::FilePassProgress(0, 10));
  EXPECT_EQ(51, uninstall::FilePassProgress(5, 10));
  EXPECT_EQ(92, uninstall::FilePassProgress(10, 10));
  EXPECT_EQ(92, uninstall::FilePassProgress(11, 10));
  EXPECT_EQ(11, uninstall::FilePassProgress(0, 0));
}

// The text needs an http or https scheme in any letter case and something after it, with no inner
// blank. The outer blanks are trimmed first.
TEST(UninstallPlan, SupportLinks) {
  EXPECT_TRUE(uninstall::IsSupportLink(u"  https://example.com/help  "));
  EXPECT_TRUE(uninstall::IsSupportLink(u"HTTP://example.com"));
  for (const char16_t* no : {u"", u"http://", u"example.com", u"file:///c:/x.exe", u"https://a b", u"cmd /c x"})
    EXPECT_FALSE(uninstall::IsSupportLink(no)) << vk::StrengToUtf8(no);
}

// Restart is None when not asked for. Otherwise it is Ask, or Now with the product's quiet option.
// It is None whenever the run is automatic or a program is handed over. runProgram always equals
// the program flag.
TEST(UninstallPlan, TheEndingNeverRestartsAScriptedRunAndAlwaysStartsTheHandOver) {
  using uninstall::UninstallRestart;
  struct Case {
    bool restartAtEnd, productQuiet, automatic, program;
    UninstallRestart restart;
  } cases[] = {
      {false, false, false, false, UninstallRestart::None},
      {true, false, false, false, UninstallRestart::Ask},
      {true, true, false, false, UninstallRestart::Now},
      {true, false, true, false, UninstallRestart::None},  // /a: no yes on the user's behalf
      {true, true, true, false, UninstallRestart::None},   // not even with the product's quiet option
      {true, false, false, true, UninstallRestart::None},  // the hand-over takes its place
      {true, true, true, true, UninstallRestart::None},
      {false, true, true, true, UninstallRestart::None},
  };
  for (const Case& c : cases) {
    const uninstall::UninstallEnding ending =
        uninstall::EndOfUninstall(c.restartAtEnd, c.productQuiet, c.automatic, c.program);
    EXPECT_EQ(c.restart, ending.restart) << c.restartAtEnd << c.productQuiet << c.automatic << c.program;
    EXPECT_EQ(c.program, ending.runProgram) << c.restartAtEnd << c.productQuiet << c.automatic << c.program;
  }
}

// The result lists the folders from just below the deepest product folder holding the path, down
// to the path's own folder, keeping the path's letter case. For a file, that is its parent. "."
// and ".." are resolved first, and a path outside every product folder gives nothing.
TEST(UninstallPlan, FoldersOnTheWayBelowTheProductFolders) {
  const std::vector<Streng> product = {u"C:\\App", u"C:\\App\\Shared\\", u"D:\\Common"};
  struct Case {
    const char16_t* path;
    bool folder;
    std::vector<Streng> expected;
  } cases[] = {
      {u"C:\\App\\bin\\deep\\x.dll", false, {u"C:\\App\\bin", u"C:\\App\\bin\\deep"}},
      {u"C:\\App\\x.dll", false, {}},                           // right in the product folder
      {u"C:\\App\\bin\\deep", true, {u"C:\\App\\bin", u"C:\\App\\bin\\deep"}},
      {u"c:\\app\\Shared\\lib\\y.dll", false, {u"c:\\app\\Shared\\lib"}},  // the deepest product folder
      {u"C:\\App\\bin\\..\\..\\Windows\\x.dll", false, {}},      // resolved: outside every product folder
      {u"C:\\App\\bin\\.\\x.dll", false, {u"C:\\App\\bin"}},
      {u"C:\\Users\\Public\\Desktop\\App.lnk", false, {}},
      {u"D:\\Common\\v1\\", true, {u"D:\\Common\\v1"}},
      {u"C:\\Apple\\x.dll", false, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, uninstall::FoldersToCheckForLinks(c.path, product, c.folder)) << vk::StrengToUtf8(c.path);
  // With no product folders, nothing is checked.
  EXPECT_TRUE(uninstall::FoldersToCheckForLinks(u"C:\\App\\bin\\x", {}, false).empty());
}

}  // namespace
