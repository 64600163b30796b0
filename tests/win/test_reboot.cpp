/*
 * Tests the restart helpers against the real file system and the system's list of renames pending
 * at restart. Each test that registers renames holds a PendingRenames object for its whole run,
 * and each works in its own TempFolder scratch folder. The cases cover temporary names made in a
 * folder, moves and deletions registered for the restart, and the marker file. They also cover the
 * messages and product flag that registering a replacement leaves in a recording context, and when
 * a restart is asked about or requested. The restart request is swapped for a counting function,
 * and the earlier one is put back at the end.
 */
#include "engine/reboot.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/narrow_path.h"
#include "lib/win32/system_error.h"
#include "win/recording_session.h"
#include "win/win_test_support.h"

namespace {

using vk::Streng;

using FakeContext = wintest::RecordingSession;

// True for any file or folder the system reports attributes for; a failed lookup, such as for a
// missing path, gives INVALID_FILE_ATTRIBUTES.
bool Exists(const Streng& p) { return GetFileAttributesW(vk::W(p)) != INVALID_FILE_ATTRIBUTES; }

// A scratch folder of this suite, removed again at the end of the test.
wintest::TempFolder Scratch(const char16_t* name) { return wintest::TempFolder(Streng(u"bs_reboot_") + name); }

using wintest::PendingRenames;

// Temporary names come from the system under a folder that may not exist yet. With an empty
// extension the name starts with VKT and the file exists; with ".log" the name ends in that
// extension, and the two names differ.
TEST(Reboot, MakeTempNameMakesVktNamesInTheFolder) {
  const wintest::TempFolder scratch = Scratch(u"temp");
  // Two levels that do not exist yet, so the call must create both before it can ask for a name.
  const Streng dir = vk::JoinPath(scratch.path(), u"sub\\deeper");
  const Streng plain = setup::MakeTempName(dir, u"", setup::kTempKeepFolder);
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(vk::PathFolder(plain), dir) << "missing folders are created and used";
  EXPECT_EQ(vk::PathFileName(plain).substr(0, 3), u"VKT");
  EXPECT_TRUE(Exists(plain)) << "the system's name is created";
  const Streng withExt = setup::MakeTempName(dir, u".log", 0);
  ASSERT_FALSE(withExt.empty());
  // The last four characters are exactly ".log".
  EXPECT_EQ(withExt.substr(withExt.size() - 4), u".log");
  EXPECT_TRUE(Exists(withExt));
  EXPECT_NE(plain, withExt);
  // A folder that cannot be made gives no name.
  HANDLE f = CreateFileW(vk::W(vk::JoinPath(dir, u"blocker")), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  // A plain file named blocker now stands where a folder is needed, so the folder blocker\x cannot
  // be made.
  CloseHandle(f);
  // The last error is cleared first, so the check below shows that the failing call itself left a
  // nonzero error, not an earlier one.
  SetLastError(0);
  EXPECT_TRUE(setup::MakeTempName(vk::JoinPath(dir, u"blocker\\x"), u"", 0).empty());
  EXPECT_NE(GetLastError(), 0u);
}

// MoveAtReboot registers a source-to-target pair without moving anything now; DeleteAtReboot
// registers a pair with no target.
TEST(Reboot, DelayedMoveAndDeletionAreRegistered) {
  PendingRenames keep;
  const wintest::TempFolder scratch = Scratch(u"delayed");
  const Streng dir = scratch.path();
  const Streng source = vk::JoinPath(dir, u"new.tmp"), target = vk::JoinPath(dir, u"old.dll");
  for (const Streng& p : {source, target}) CloseHandle(CreateFileW(vk::W(p), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  SetLastError(0);
  ASSERT_TRUE(setup::MoveAtReboot(source, target));
  // Even on success the move leaves ERROR_BUSY as the last error, which is why the error was
  // cleared before the call.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BUSY));
  EXPECT_TRUE(PendingRenames::HasPair(source, &target));
  EXPECT_TRUE(Exists(source)) << "the move waits for the restart";
  ASSERT_TRUE(setup::DeleteAtReboot(target));
  EXPECT_TRUE(PendingRenames::HasPair(target, nullptr));

  DeleteFileW(vk::W(vk::JoinPath(dir, u"reboot.dat")));  // from an earlier run in this prefix
  FakeContext context;
  // With no flags set, the marker is neither created nor registered. Once bit 53 is set, it is
  // created and registered for deletion at restart.
  EXPECT_FALSE(setup::CreateRebootMarker(context, dir));
  EXPECT_FALSE(Exists(vk::JoinPath(dir, u"reboot.dat")));
  context.flags = uint64_t(1) << 53;
  ASSERT_TRUE(setup::CreateRebootMarker(context, dir));
  const Streng marker = vk::JoinPath(dir, u"reboot.dat");
  EXPECT_TRUE(Exists(marker));
  EXPECT_TRUE(PendingRenames::HasPair(marker, nullptr));
}

// Each block uses its own recording context. Every expected text starts with a blank line, then
// T31 and the target, then the system's text for the error given, except for a missing drive.
TEST(Reboot, RegisterReplacementMessages) {
  PendingRenames keep;
  const wintest::TempFolder scratch = Scratch(u"register");
  const Streng dir = scratch.path();
  const Streng target = vk::JoinPath(dir, u"locked.dll");
  // Makes a read-only file under a fresh system name, so the blocks can see whether
  // RegisterReplacement removes it or clears the attribute.
  auto makeTemp = [&] {
    const Streng t = setup::MakeTempName(dir, u"", setup::kTempKeepFolder);
    HANDLE f = CreateFileW(vk::W(t), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_READONLY, nullptr);
    CloseHandle(f);
    return t;
  };
  const Streng reason = vk::SystemErrorText(ERROR_SHARING_VIOLATION) + u"\r\n\r\n";
  // Six parts of a time for the temporary file; the block that registers reads back only its year
  // and its second.
  const int32_t time[6] = {2019, 5, 6, 7, 8, 9};

  {  // did not exist before: reported, not registered, the temporary file goes
    FakeContext c;
    const Streng temp = makeTemp();
    EXPECT_FALSE(setup::RegisterReplacement(c, {target, temp, 0, nullptr, false, ERROR_SHARING_VIOLATION}));
    EXPECT_EQ(wintest::Joined(c.failures), u"\r\nT31 " + target + u"\r\n" + reason);
    EXPECT_FALSE(Exists(temp));
    // Product flag 14 stays clear when nothing is registered.
    EXPECT_FALSE(c.ProductFlag(14));
  }
  {  // bit 11 registers new files too; the temporary file gets the time and loses read-only
    FakeContext c;
    c.flags = 1u << 11;
    const Streng temp = makeTemp();
    ASSERT_TRUE(setup::RegisterReplacement(c, {target, temp, 0, time, false, ERROR_SHARING_VIOLATION}));
    EXPECT_EQ(wintest::Joined(c.failures), u"");
    EXPECT_EQ(wintest::Joined(c.log), u"\r\nT31 " + target + u"\r\n" + reason + u"\"" + target +
                         u"\" was successfully registered for replacement.\r\nTemporary file is \"" + temp +
                         u"\"\r\nReboot will be required.\r\n\r\n");
    // Flag 14 is set once a replacement is registered, and the temporary file is queued to replace
    // the target.
    EXPECT_TRUE(c.ProductFlag(14));
    EXPECT_TRUE(PendingRenames::HasPair(temp, &target));
    EXPECT_FALSE(GetFileAttributesW(vk::W(temp)) & FILE_ATTRIBUTE_READONLY);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(vk::W(temp), GetFileExInfoStandard, &data));
    SYSTEMTIME st;
    FileTimeToSystemTime(&data.ftLastWriteTime, &st);
    EXPECT_EQ(st.wYear, 2019);
    EXPECT_EQ(st.wSecond, 9);
  }
  {  // an invalid name is never registered
    FakeContext c;
    c.flags = 1u << 11;
    const Streng temp = makeTemp();
    // Bit 11 is set as in the block that registers, so the refusal here comes from the error code
    // alone.
    EXPECT_FALSE(setup::RegisterReplacement(c, {target, temp, 0, nullptr, true, ERROR_INVALID_NAME}));
    EXPECT_EQ(wintest::Joined(c.failures), u"\r\nT31 " + target + u"\r\n" + vk::SystemErrorText(ERROR_INVALID_NAME) + u"\r\n\r\n");
  }
  {  // no temporary file
    FakeContext c;
    // An empty temporary name with ERROR_DISK_FULL as its error adds the could-not-create line and
    // that error's text after the reason.
    EXPECT_FALSE(setup::RegisterReplacement(c, {target, {}, ERROR_DISK_FULL, nullptr, true, ERROR_SHARING_VIOLATION}));
    EXPECT_EQ(wintest::Joined(c.failures), u"\r\nT31 " + target + u"\r\n" + reason + u"Failed to register '" + target +
                              u"' for replacement because no temporary file could be created.\r\n" +
                              vk::SystemErrorText(ERROR_DISK_FULL) + u"\r\n\r\n");
  }
  {  // a drive that is not there gives only its line
    wchar_t letter = 0;
    const DWORD drives = GetLogicalDrives();
    // Searches from Y down to D for a letter whose bit is clear in the drive mask, where bit 0 is
    // A. For example, if the mask is 0x0C (C and D), Y gives bit 24, which is clear, so Y is
    // chosen.
    for (wchar_t l = L'Y'; l >= L'D' && !letter; --l)
      if (!(drives & (1u << (l - L'A')))) letter = l;
    ASSERT_NE(letter, 0);
    FakeContext c;
    const Streng gone = Streng(1, char16_t(letter)) + u":\\App\\f.dll";
    EXPECT_FALSE(setup::RegisterReplacement(c, {gone, {}, 0, nullptr, true, ERROR_PATH_NOT_FOUND}));
    // For a drive that is not present, the failure names the drive and gives no error text.
    EXPECT_EQ(wintest::Joined(c.failures), u"\r\nT31 " + gone + u"\r\nDrive " + Streng(1, char16_t(letter)) + u": is not present.\r\n");
  }
}

// CountRestart is registered as the restart request: it counts its calls and, while gOrder points
// at a list, records its turn so the test can check it comes after the batch callback.
int gRestarts = 0;
std::vector<std::string>* gOrder = nullptr;
bool CountRestart() {
  ++gRestarts;
  if (gOrder) gOrder->push_back("restart");
  // Returning true reports the request as made.
  return true;
}

TEST(Reboot, RestartIfRequiredAsksAndRequests) {
  const setup::RestartRequest previous = setup::SetRestartRequest(&CountRestart);
  struct {
    const char* name;
    bool flag, automatic, ask41, silent, answer;
    int questions;
    bool restart;
  } rows[] = {
      {"flag clear", false, false, false, false, true, 0, false},
      {"interactive yes", true, false, false, false, true, 1, true},
      {"interactive no", true, false, false, false, false, 1, false},
      {"automatic", true, true, false, false, false, 0, true},
      {"automatic with bit 41", true, true, true, false, false, 1, false},
      {"silent", true, false, false, true, false, 0, true},
      {"silent automatic with bit 41", true, true, true, true, false, 0, true},
  };
  // Read across the rows: without flag 14 nothing is asked or requested. Interactively the answer
  // decides. Automatic mode restarts without asking unless bit 41 is set, and then it asks. Silent
  // mode never asks and always restarts.
  for (const auto& r : rows) {
    FakeContext c;
    c.flags = (r.flag ? uint64_t(1) << 14 : 0) | (r.ask41 ? uint64_t(1) << 41 : 0);
    c.automatic = r.automatic;
    c.silent = r.silent;
    c.user.answerOnceEmpty = r.answer;
    gRestarts = 0;
    std::vector<std::string> order;
    gOrder = &order;
    // The batch callback runs in every row, before the restart when there is one.
    const bool restarted = setup::RestartIfRequired(c, [&] { order.push_back("batch"); });
    gOrder = nullptr;
    EXPECT_EQ(restarted, r.restart) << r.name;
    EXPECT_EQ(gRestarts, r.restart ? 1 : 0) << r.name;
    EXPECT_EQ(int(c.user.questions.size()), r.questions) << r.name;
    if (r.questions) {
      // The one question asked is T37|T20 in every row that asks.
      EXPECT_EQ(c.user.questions.back(), u"T37|T20") << r.name;
    }
    const std::vector<std::string> expected =
        r.restart ? std::vector<std::string>{"batch", "restart"} : std::vector<std::string>{"batch"};
    EXPECT_EQ(order, expected) << r.name;
  }
  // Puts back the request that was in place before the test.
  setup::SetRestartRequest(previous);
}

}  // namespace
