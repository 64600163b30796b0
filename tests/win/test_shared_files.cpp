/*
 * Exercises uninstall::RemoveSharedFiles against real files in a scratch folder and real counters
 * under the machine-wide shared-DLL registry key. Each test makes its files through File, which
 * writes the file, sets its counter when asked, and records the path so TearDown can delete the
 * counter value afterwards. The list passed to RemoveSharedFiles is built with Quoted: each path
 * sits in double quotes, any trailing marks go inside the quotes, and the entries are joined by
 * semicolons. Results are read from the file system, from Counter and from what the RecordingRun
 * logged.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "lib/narrow_path.h"
#include "uninstall/shared_files.h"
#include "tests/win/removal_test_support.h"
#include "tests/win/win_test_support.h"

namespace {

using namespace wintest;

const Streng kSharedDllsKey = uninstall::kSharedDllsKey;

class SharedFiles : public ::testing::Test {
protected:
  void SetUp() override {
    // A failed TempFolder leaves an empty path, and File would then write to a bare "\name";
    // stopping here prevents that.
    ASSERT_FALSE(dir_.path().empty());
    run_.texts = {{59, u"Remove %s?"}, {35, u"Shared file"}};
  }
  void TearDown() override {
    vk::RegistryKey key;
    // Deletes the counter of every file made, including values the code under test already
    // removed, so no value outlives the test even after a failed assertion.
    if (!key.Open(HKEY_LOCAL_MACHINE, kSharedDllsKey, KEY_SET_VALUE)) return;
    for (const Streng& f : made_) key.DeleteValue(f);
  }
  // A file in the scratch folder with its counter (none when count is negative).
  Streng File(const Streng& name, long long count) {
    const Streng path = dir_.path() + u"\\" + name;
    WriteFileText(path);
    // A count of 0 still writes a counter, as zero.dll needs; only a negative count leaves the
    // file without one.
    if (count >= 0) SetDword(HKEY_LOCAL_MACHINE, kSharedDllsKey, path, DWORD(count));
    made_.push_back(path);
    return path;
  }
  static vk::String Quoted(const Streng& path, const char* marks = "") {
    // Example: Quoted(p, "^") gives a quote, the narrow encoding of p, the caret and a closing
    // quote, so the marks end up inside the quotes.
    return "\"" + vk::EncodeNarrowPath(path) + marks + "\"";
  }
  static long long Counter(const Streng& path) { return ReadDword(HKEY_LOCAL_MACHINE, kSharedDllsKey, path); }

  TempFolder dir_{u"bs_shared_files"};
  std::vector<Streng> made_;
  RecordingRun run_;
};

TEST_F(SharedFiles, CountersDecideWhatGoes) {
  const Streng stillUsed = File(u"used.dll", 3);
  const Streng last = File(u"last.dll", 1);
  const Streng kept = File(u"kept.dll", 1);               // marked never to be removed
  const Streng uncounted = File(u"uncounted.dll", -1);
  const Streng zero = File(u"zero.dll", 0);
  const Streng accented = File(u"caf\u00E9.dll", 1);      // its UTF-8 form ends in the byte 0xA9
  const Streng server = File(u"server.dll", 1);           // "^": regsvr32 cannot register a text file
  const vk::String list = Quoted(stillUsed) + ";" + Quoted(last) + ";" + Quoted(kept, " ") + ";" + Quoted(uncounted) +
                          ";" + Quoted(zero) + ";" + Quoted(accented) + ";" + Quoted(server, "^");

  uninstall::RemoveSharedFiles(list, run_);

  EXPECT_EQ(Counter(stillUsed), 2);
  EXPECT_TRUE(Exists(stillUsed));
  EXPECT_EQ(Counter(last), -1);
  EXPECT_FALSE(Exists(last));
  EXPECT_EQ(Counter(kept), -1);
  EXPECT_TRUE(Exists(kept));
  EXPECT_TRUE(Exists(uncounted));
  EXPECT_EQ(Counter(zero), -1);
  EXPECT_FALSE(Exists(zero));
  EXPECT_EQ(Counter(accented), -1);
  EXPECT_FALSE(Exists(accented));
  EXPECT_EQ(Counter(server), -1);
  EXPECT_FALSE(Exists(server));
  // Only server carries the caret; the accented name, whose last byte is 0xA9, is in the same list
  // and must not add a second one.
  EXPECT_EQ(run_.user.broughtToFront, 1) << "after the one unregistration";
  EXPECT_TRUE(run_.user.questions.empty());
  EXPECT_TRUE(run_.failures.empty());
}

TEST_F(SharedFiles, AskedBeforeDeletingUnlessQuiet) {
  const Streng a = File(u"a.dll", 1);
  const Streng b = File(u"b.dll", 1);
  run_.flags = 1u << 17;
  // The first answer is no and the second yes, matching the order of a and b in the list.
  run_.user.answers = {false, true};
  uninstall::RemoveSharedFiles(Quoted(a) + ";" + Quoted(b), run_);
  EXPECT_EQ(run_.user.questions, (std::vector<Streng>{u"Remove " + a + u"?|Shared file", u"Remove " + b + u"?|Shared file"}));
  EXPECT_TRUE(Exists(a));
  EXPECT_EQ(Counter(a), -1) << "the count goes down even when the file stays";
  EXPECT_FALSE(Exists(b));

  const Streng c = File(u"c.dll", 1);
  // The flags stay as they were; quiet alone must suppress every question while the file is still
  // deleted.
  run_.quiet = true;
  run_.user.questions.clear();
  uninstall::RemoveSharedFiles(Quoted(c), run_);
  EXPECT_TRUE(run_.user.questions.empty());
  EXPECT_FALSE(Exists(c));
}

TEST_F(SharedFiles, TypeLibraryThatIsNoneIsStillDeleted) {
  const Streng library = File(u"types.tlb", 1);
  // The only mark here is the byte 0xA9. The file holds plain text, yet it is deleted and the
  // window is brought to the front once.
  uninstall::RemoveSharedFiles(Quoted(library, "\xA9"), run_);
  EXPECT_FALSE(Exists(library));
  EXPECT_EQ(run_.user.broughtToFront, 1);
}

}  // namespace
