/*
 * Tests that change the live system: the uninstaller's cleanup of the pending file-rename list in
 * the registry, conditional file deletions, and the self-removal batch file with its private temp
 * folder. The pending-list tests hold a PendingRenames guard for their whole body and write the
 * list through SetPending before calling the code under test. The conditional deletion tests pass
 * a RecordingSession, then compare its log, success and failure texts and product flags word for
 * word with what they expect. The self-removal tests either compare the batch file's exact bytes
 * or start the batch and poll until its folders are gone.
 */
#include <windows.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/narrow_path.h"
#include "lib/win32/handle.h"
#include "lib/win32/registry.h"
#include "core/product_flags.h"
#include "engine/conditional_deletions.h"
#include "engine/pending_operations.h"
#include "engine/system_folders.h"
#include "uninstall/self_removal.h"
#include "tests/win/recording_session.h"
#include "tests/win/win_test_support.h"

namespace {

using vk::Streng;
using wintest::Exists;
using wintest::PendingRenames;
using wintest::TempFolder;

// Creates or truncates the file and fills it with size bytes of 'x'. The ASSERT_TRUE checks only
// return from this void helper, so a calling test goes on after a failed write.
void WriteBytes(const Streng& path, size_t size) {
  vk::FileHandle f(CreateFileW(vk::W(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(f.valid()) << "cannot create " << vk::StrengToUtf8(path);
  const std::string data(size, 'x');
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(f.get(), data.data(), DWORD(data.size()), &written, nullptr));
}

// Returns an empty string when the file cannot be opened. The buffer is sized from GetFileSize and
// then trimmed to the bytes actually read, so a short read gives a shorter string rather than
// trailing zero bytes.
std::string ReadAll(const Streng& path) {
  vk::FileHandle f(CreateFileW(vk::W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!f) return {};
  std::string out(GetFileSize(f.get(), nullptr), '\0');
  DWORD read = 0;
  ReadFile(f.get(), out.data(), DWORD(out.size()), &read, nullptr);
  out.resize(read);
  return out;
}

// Replaces the whole REG_MULTI_SZ value under HKEY_LOCAL_MACHINE with the given strings, read in
// pairs of source and target. It needs write access to that hive, so without it each caller stops
// at the assertion.
void SetPending(const std::vector<Streng>& strings) {
  vk::RegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, vk::FromW(PendingRenames::kKey), KEY_SET_VALUE)) << GetLastError();
  ASSERT_TRUE(key.WriteBytes(vk::FromW(PendingRenames::kValue), REG_MULTI_SZ, uninstall::SerializeMultiString(strings)))
      << GetLastError();
}

// The protected file is App.dll. Both the pair that moves the earlier run's temporary file onto it
// and the pair that deletes it must leave the list, while the other entries stay in their order.
TEST(PendingOperations, CleansTheRegistryValue) {
  PendingRenames guard;
  TempFolder dir(u"bs_pending_clean");
  const Streng installed = dir.path() + u"\\App.dll";
  const Streng temporary = dir.path() + u"\\VKT1.tmp";  // an earlier run's replacement of App.dll
  WriteBytes(temporary, 10);
  // Nine strings: one deletion, a move onto the installed file, a deletion of the installed file,
  // a move between unrelated files, and a last deletion with no target.
  SetPending({u"\\??\\C:\\Other\\one.txt", u"",
              u"\\??\\" + temporary, u"!\\??\\" + installed,
              u"\\??\\" + installed, u"",
              u"\\??\\C:\\Other\\a", u"\\??\\C:\\Other\\b",
              u"\\??\\C:\\Other\\two.txt"});  // odd: the last deletion lacks its empty target

  std::vector<Streng> log;
  // The protected set holds the lowered path, so matching against the pending entries is done on
  // the LowerPath form.
  const uninstall::ProtectedFiles protectedFiles = {uninstall::LowerPath(installed)};
  // The callback collects every line the cleanup logs. The expected log starts with a blank line
  // before the two removal messages.
  EXPECT_TRUE(uninstall::CleanPendingOperations(protectedFiles, [&](const Streng& line) { log.push_back(line); }));

  // Nine strings go in and six come out: the two pairs touching App.dll are gone, and the odd
  // trailing deletion now has its empty target.
  const std::vector<Streng> expected = {u"\\??\\C:\\Other\\one.txt", u"", u"\\??\\C:\\Other\\a", u"\\??\\C:\\Other\\b",
                                        u"\\??\\C:\\Other\\two.txt", u""};
  EXPECT_EQ(PendingRenames::Entries(), expected);
  // Dropping the move is not enough: its temporary source file is also deleted from disk.
  EXPECT_FALSE(Exists(temporary)) << "the move's temporary source should be gone";
  const std::vector<Streng> expectedLog = {
      u"\r\n",
      u"File \"" + installed + u"\" was removed from the list of pending moves.\r\n",
      u"File \"" + installed + u"\" was removed from the list of pending deletions.\r\n",
  };
  EXPECT_EQ(log, expectedLog);
}

// The raw bytes of the value are compared before and after, so the list must not even be rewritten
// in another form when no entry names the protected file. The call returns false here, unlike the
// true in the previous test.
TEST(PendingOperations, UnrelatedListIsLeftAsItIs) {
  PendingRenames guard;
  SetPending({u"\\??\\C:\\Other\\a", u"", u"\\??\\C:\\Other\\b"});
  std::vector<BYTE> before, after;
  DWORD type = 0;
  ASSERT_TRUE(PendingRenames::Read(before, type));
  // At uninstallation nothing is logged.
  EXPECT_FALSE(uninstall::CleanPendingOperations({u"c:\\app\\x.dll"}));
  ASSERT_TRUE(PendingRenames::Read(after, type));
  EXPECT_EQ(before, after);
}

using RecordingRun = wintest::RecordingSession;

// The run is for installation, so only records carrying kDeleteAtInstallation apply. The files
// differ in size by one byte and by extension, to show which ones the first record's pattern and
// condition select.
TEST(ConditionalDeletions, InstallationPhaseNowAndAtRestart) {
  PendingRenames guard;
  TempFolder dir(u"bs_cond_delete");
  ASSERT_TRUE(CreateDirectoryW(vk::W(dir.path() + u"\\sub"), nullptr));
  WriteBytes(dir.path() + u"\\big.tmp", 1000);
  WriteBytes(dir.path() + u"\\small.tmp", 999);
  WriteBytes(dir.path() + u"\\big.tmpx", 1000);
  WriteBytes(dir.path() + u"\\sub\\old.log", 5);
  // old.log is made read-only and hidden, yet the check below expects it gone, so the deletion
  // must get past these attributes.
  SetFileAttributesW(vk::W(dir.path() + u"\\sub\\old.log"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  WriteBytes(dir.path() + u"\\uninstall-only.txt", 1);

  // The first record also carries kDeleteOnlyAtRestart, so its match is queued for the restart
  // instead of deleted. The third applies only at uninstallation and is skipped here.
  std::vector<setup::FileDeletion> records = {
      {"*.tmp", 5, "1000", uint8_t(uninstall::kDeleteAtInstallation | uninstall::kDeleteOnlyAtRestart)},
      {"%InstallDir%\\sub\\old.log", 0, "", uninstall::kDeleteAtInstallation},
      {"uninstall-only.txt", 0, "", uninstall::kDeleteAtUninstallation},
  };
  RecordingRun run;
  run.folder = dir.path();
  // true selects the installation phase. The uninstallation test below passes false.
  const auto outcome = uninstall::RunConditionalDeletions(records, true, dir.path(), run);

  // handled counts the two installation records; deleted is old.log; atRestart is big.tmp. The
  // 999-byte file and the .tmpx file are not selected.
  EXPECT_EQ(outcome.handled, 2u);
  EXPECT_EQ(outcome.deleted, 1u);
  EXPECT_EQ(outcome.atRestart, 1u);
  EXPECT_EQ(outcome.failures, 0u);
  // Queuing a deletion for the restart also sets the RestartRequired product flag on the run.
  EXPECT_TRUE(run.ProductFlag(setup::flag::RestartRequired)) << "the run waits for a restart";
  EXPECT_EQ(records.size(), 3u) << "the installation run keeps its records";

  const Streng big = dir.path() + u"\\big.tmp";
  EXPECT_TRUE(Exists(big)) << "only at restart";
  EXPECT_TRUE(PendingRenames::HasPair(big, nullptr));
  EXPECT_FALSE(PendingRenames::HasPair(dir.path() + u"\\small.tmp", nullptr));
  EXPECT_FALSE(PendingRenames::HasPair(dir.path() + u"\\big.tmpx", nullptr));
  EXPECT_FALSE(Exists(dir.path() + u"\\sub\\old.log"));
  EXPECT_TRUE(Exists(dir.path() + u"\\uninstall-only.txt"));

  // The restart notice is logged with a trailing blank line. The immediate deletion goes to the
  // success texts instead.
  const std::vector<Streng> log = {u"File \"" + big + u"\" will be deleted after rebooting.\r\n", u"\r\n"};
  EXPECT_EQ(run.log, log);
  EXPECT_EQ(run.success, std::vector<Streng>{u"Deleted file: " + dir.path() + u"\\sub\\old.log\r\n"});
  EXPECT_TRUE(run.failures.empty());
}

// locked.dat is held open with share mode 0, so its deletion fails. Only that record stays in the
// vector: the deleted file's record and the record for a file that never existed are both dropped,
// and the missing file is not counted as a failure.
TEST(ConditionalDeletions, UninstallationKeepsOnlyFailedRecords) {
  TempFolder dir(u"bs_cond_uninstall");
  const Streng locked = dir.path() + u"\\locked.dat";
  WriteBytes(locked, 3);
  WriteBytes(dir.path() + u"\\free.dat", 3);
  vk::FileHandle hold(CreateFileW(vk::W(locked), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(hold.valid());

  std::vector<setup::FileDeletion> records = {
      {"locked.dat", 0, "", uninstall::kDeleteAtUninstallation},
      {"free.dat", 0, "", uninstall::kDeleteAtUninstallation},
      {"missing.dat", 0, "", uninstall::kDeleteAtUninstallation},
  };
  RecordingRun run;
  const auto outcome = uninstall::RunConditionalDeletions(records, false, dir.path(), run);
  EXPECT_EQ(outcome.failures, 1u);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].fileSpec, "locked.dat");
  EXPECT_FALSE(Exists(dir.path() + u"\\free.dat"));
  EXPECT_TRUE(run.log.empty() && run.success.empty() && run.failures.empty()) << "texts only at installation";
}

// A comparison value that cannot be read marks the outcome corrupt and deletes nothing. The value
// is only read once a file matches the pattern.
TEST(ConditionalDeletions, BadComparisonDateIsDamagedData) {
  TempFolder dir(u"bs_cond_baddate");
  WriteBytes(dir.path() + u"\\a.txt", 1);
  std::vector<setup::FileDeletion> records = {{"a.txt", 2, "next week", uninstall::kDeleteAtInstallation}};
  RecordingRun run;
  const auto outcome = uninstall::RunConditionalDeletions(records, true, dir.path(), run);
  EXPECT_TRUE(outcome.corrupt);
  EXPECT_TRUE(Exists(dir.path() + u"\\a.txt"));

  // Without a matching file the value is never read.
  records = {{"none.txt", 2, "next week", uninstall::kDeleteAtInstallation}};
  RecordingRun quiet;
  EXPECT_FALSE(uninstall::RunConditionalDeletions(records, true, dir.path(), quiet).corrupt);
}

// The paths give an empty executable, the installation folder C:\Café, its subfolder Un, the batch
// file and the command interpreter. With no executable the batch holds no line that deletes one.
TEST(SelfRemovalBatch, WritesTheExactBytesAndNeverOverAnExistingFile) {
  TempFolder dir(u"bs_selfremoval_bytes");
  const Streng batch = dir.path() + u"\\delunins.bat";
  const uninstall::SelfRemovalPaths paths{u"", u"C:\\Café", u"Un", batch, u"C:\\W\\cmd.exe"};
  ASSERT_TRUE(uninstall::WriteSelfRemovalBatchFile(paths, true));
  const std::string batch8 = vk::StrengToUtf8(batch), dir8 = vk::StrengToUtf8(dir.path());
  const std::string temp8 = vk::StrengToUtf8(vk::PathFolder(dir.path()));
  // The batch switches to code page 65001 so that Café, written as the UTF-8 bytes C3 A9, is read
  // correctly. It changes to the folder above its own, removes the subfolder before its parent,
  // and then starts a separate cmd that retries removing the batch's folder after pauses of about
  // 2, 2 and 5 seconds. The doubled % and the ^ escapes keep the expansion, > and & for that inner
  // cmd. Its last line deletes the batch itself.
  EXPECT_EQ(ReadAll(batch),
            "@chcp 65001 >nul\r\nsetlocal DisableDelayedExpansion\r\ncd /d \"" + temp8 + "\"\r\nCHOICE /T 3 /D Y\r\n"
            "rd \"C:\\Caf\xC3\xA9\\Un\"\r\nrd \"C:\\Caf\xC3\xA9\"\r\nset \"SelfRemovalFolder=" + dir8 + "\"\r\n"
            "start \"\" /b \"C:\\W\\cmd.exe\" /d /v:off /c"
            " ping -n 3 127.0.0.1 ^>nul ^& rd \"%%SelfRemovalFolder%%\" 2^>nul ^&"
            " ping -n 3 127.0.0.1 ^>nul ^& rd \"%%SelfRemovalFolder%%\" 2^>nul ^&"
            " ping -n 6 127.0.0.1 ^>nul ^& rd \"%%SelfRemovalFolder%%\" 2^>nul\r\n"
            "del \"" + batch8 + "\"\r\n");
  // What is there already, a file or a link to one, is neither opened nor replaced.
  EXPECT_FALSE(uninstall::WriteSelfRemovalBatchFile(paths, false));
  // After the refused second call, the file still begins with the first call's content.
  EXPECT_EQ(ReadAll(batch).rfind("@chcp 65001 >nul\r\n", 0), 0u);
  const Streng precious = dir.path() + u"\\precious.txt";
  WriteBytes(precious, 3);
  const Streng link = dir.path() + u"\\link.bat";
  // (Wine's CreateSymbolicLinkW reports success and makes nothing.)
  if (CreateSymbolicLinkW(vk::W(link), vk::W(precious), 0) && Exists(link)) {
    EXPECT_FALSE(uninstall::WriteSelfRemovalBatchFile({u"", u"C:\\P", u"", link, u""}, false));
    EXPECT_EQ(ReadAll(precious), "xxx");
    DeleteFileW(vk::W(link));
  }
}

// Each batch gets a new folder of its own with a name nobody can guess, which others may not
// enter or change; a folder or link already under a name is never taken.
TEST(SelfRemovalBatch, PrivateFolderIsNewUnguessableAndClosedToOthers) {
  // Two calls must give two different folders.
  const Streng first = uninstall::CreatePrivateFolder();
  const Streng second = uninstall::CreatePrivateFolder();
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  const Streng temp = vk::PathFolder(first);
  // GetTempPathW returns the temp path with a trailing backslash, so one is added to the parent
  // folder before comparing the two.
  EXPECT_TRUE(wintest::EndsWithNoCase(temp + u"\\", [] {
    wchar_t buffer[MAX_PATH];
    return vk::FromW(buffer, GetTempPathW(MAX_PATH, buffer));
  }()));
  EXPECT_EQ(vk::PathFileName(first).size(), 19u) << "bs- and 16 random digits";

  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  // Only the DACL is asked for. The whole descriptor is then owned by LocalMemory and freed with
  // it.
  ASSERT_EQ(ERROR_SUCCESS, GetNamedSecurityInfoW(vk::W(first), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                                 nullptr, &dacl, nullptr, &descriptor));
  vk::LocalMemory owned(descriptor);
  ASSERT_NE(dacl, nullptr);
  // Entries only for the user, the administrators and the system, none inherited. (Wine keeps no
  // access list of its own for a file: it shows one made from the Unix owner, which passes too.)
  unsigned char admins[SECURITY_MAX_SID_SIZE], system[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof admins;
  ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size));
  size = sizeof system;
  ASSERT_TRUE(CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &size));
  vk::KernelHandle token;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()));
  unsigned char user[512];
  // size is reused as the output length. 512 bytes hold the TOKEN_USER and the SID it points into.
  ASSERT_TRUE(GetTokenInformation(token.get(), TokenUser, user, sizeof user, &size));
  const PSID self = reinterpret_cast<TOKEN_USER*>(user)->User.Sid;
  EXPECT_GE(dacl->AceCount, 1);
  // Every entry is read as an allowed entry. Each one must be set directly on the folder, not
  // inherited, and must name the user, the administrators or the system.
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, &ace));
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceFlags & INHERITED_ACE, 0) << "entry " << i;
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    EXPECT_TRUE(EqualSid(sid, self) || EqualSid(sid, admins) || EqualSid(sid, system)) << "entry " << i;
  }
  // RemoveDirectoryW only removes empty folders, so this also shows that CreatePrivateFolder left
  // nothing inside them.
  EXPECT_TRUE(RemoveDirectoryW(vk::W(first)));
  EXPECT_TRUE(RemoveDirectoryW(vk::W(second)));
}

// The batch runs only against a scratch folder: a stand-in executable two levels deep. It leaves
// nothing behind, its own private folder included.
TEST(SelfRemovalBatch, RunRemovesTheFoldersAndItself) {
  TempFolder dir(u"bs_selfremoval_run");
  const Streng install = dir.path() + u"\\Inst";
  ASSERT_TRUE(CreateDirectoryW(vk::W(install), nullptr));
  ASSERT_TRUE(CreateDirectoryW(vk::W(install + u"\\Setup"), nullptr));
  ASSERT_TRUE(CreateDirectoryW(vk::W(install + u"\\Setup\\Uninstall"), nullptr));
  const Streng exe = install + u"\\Setup\\Uninstall\\u.exe";
  WriteBytes(exe, 4);
  // The batch lives in its own private temp folder, outside the scratch tree, and must remove that
  // folder too.
  const Streng own = uninstall::CreatePrivateFolder();
  ASSERT_FALSE(own.empty());
  const Streng batch = own + u"\\delunins.bat";
  // With the relative path Setup\Uninstall, the batch deletes u.exe and then removes Uninstall,
  // Setup and Inst in that order.
  ASSERT_TRUE(uninstall::WriteSelfRemovalBatchFile(
      {exe, install, u"Setup\\Uninstall", batch, setup::CommandInterpreterPath()}, false));
  ASSERT_TRUE(uninstall::StartSelfRemovalBatch(batch));
  // Polls every 100 ms, for at most about 20 seconds, until the installation folder and the
  // private folder are both gone.
  for (int i = 0; i < 200 && (Exists(install) || Exists(own)); ++i) Sleep(100);
  EXPECT_FALSE(Exists(install)) << "the emptied folders should be gone";
  EXPECT_FALSE(Exists(own)) << "the batch should delete itself and its folder";
  EXPECT_TRUE(Exists(dir.path())) << "nothing above the installation folder is touched";
}

// An executable that cannot be deleted is tried a bounded number of times; then the batch ends.
TEST(SelfRemovalBatch, AHeldExecutableDoesNotKeepTheBatchRunning) {
  TempFolder dir(u"bs_selfremoval_held");
  const Streng install = dir.path() + u"\\Inst";
  ASSERT_TRUE(CreateDirectoryW(vk::W(install), nullptr));
  const Streng exe = install + u"\\u.exe";
  WriteBytes(exe, 4);
  // Share mode 0 keeps u.exe open with no sharing, so every deletion attempt by the batch fails
  // while this handle lives.
  vk::FileHandle held(CreateFileW(vk::W(exe), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held.valid());
  const Streng own = uninstall::CreatePrivateFolder();
  ASSERT_FALSE(own.empty());
  uninstall::SelfRemovalPaths paths{exe, install, u"", own + u"\\delunins.bat", setup::CommandInterpreterPath()};
  // Two attempts instead of the default, so the test ends within the wait below.
  paths.deleteAttempts = 2;
  ASSERT_TRUE(uninstall::WriteSelfRemovalBatchFile(paths, false));
  const ULONGLONG start = GetTickCount64();
  ASSERT_TRUE(uninstall::StartSelfRemovalBatch(paths.batchFile));
  // Up to 300 polls of 100 ms, about 30 seconds, for the batch to give up and remove its own
  // folder.
  for (int i = 0; i < 300 && Exists(own); ++i) Sleep(100);
  EXPECT_FALSE(Exists(own)) << "the batch should give up on the executable and end";
  EXPECT_TRUE(Exists(exe));
  // The attempts are a second apart and the folder goes a while after the batch: about 3 s.
  EXPECT_GE(GetTickCount64() - start, 2000u);
}

}  // namespace
