/*
 * Runs uninstall::RunUninstall against a real product laid out on disk and registered in HKLM,
 * then checks which files, folders, data-file entries and registry key remain. The fixture builds
 * a scratch install folder holding files, nested folders and a read-only file. It writes
 * Uninstall.DAT listing them plus one file that was never written, and registers the uninstall key
 * under a per-process name. Each test may alter the disk, the key or the data file before running
 * the uninstall, and TearDown deletes the key whatever the outcome. The last test instead drives
 * WriteUninstallDataFile through a failing write hook.
 */
#include "uninstall/uninstall_procedure.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "lib/narrow_path.h"
#include "lib/win32/file.h"
#include "lib/win32/handle.h"
#include "lib/win32/registry.h"
#include "core/conditional_deletions.h"
#include "core/uninstall_data.h"
#include "engine/install_context.h"
#include "engine/texts.h"
#include "engine/uninstall_data_file.h"
#include "win_test_support.h"

namespace {

using vk::Streng;

// Gives the decimal text of n; the process id made into text keeps folder and key names apart when
// two test processes run at once.
Streng Number(unsigned long n) { return vk::AsciiToStreng(std::to_string(n)); }

// True for any path the system reports attributes for, file or folder alike; false when it is
// absent or cannot be queried.
bool Exists(const Streng& path) { return GetFileAttributesW(vk::W(path)) != INVALID_FILE_ATTRIBUTES; }

// Creates or truncates the file and writes content without its terminator; a failed open writes
// nothing and reports nothing.
void PutFile(const Streng& path, const char* content = "x") {
  vk::FileHandle file(CreateFileW(vk::W(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  if (file) WriteFile(file.get(), content, DWORD(strlen(content)), &written, nullptr);
}

// An installed product as an installation leaves it: files and folders under a scratch
// installation folder, Uninstall.DAT in its "Setup" subfolder, and the uninstall entry.
class InstalledProduct : public ::testing::Test {
protected:
  void SetUp() override {
    setup::InstallContext& c = setup::Context();
    // Sets both modes on the shared install context before any uninstall in this process runs.
    c.silentMode = c.automaticMode = true;
    // An empty path would make every later path rooted at the drive ("\\Setup"), so the test stops
    // here instead.
    ASSERT_FALSE(folder_.path().empty());
    install_ = folder_.path();
    // The product name also names the registry key, so it carries the process id too.
    name_ = u"BsUninstallTest " + Number(GetCurrentProcessId());
    CreateDirectoryW(vk::W(install_ + u"\\Setup"), nullptr);
    CreateDirectoryW(vk::W(install_ + u"\\bin"), nullptr);
    CreateDirectoryW(vk::W(install_ + u"\\bin\\deep"), nullptr);
    // Install.log is created but never recorded in the data file, yet the first test expects it
    // gone along with the Setup folder's contents.
    for (const char16_t* file : {u"\\readme.txt", u"\\bin\\app.exe", u"\\bin\\deep\\data.bin", u"\\Setup\\Install.log"})
      PutFile(install_ + file);
    // The uninstall must delete this file despite its read-only attribute.
    SetFileAttributesW(vk::W(install_ + u"\\bin\\app.exe"), FILE_ATTRIBUTE_READONLY);

    uninstall::UninstallData data;
    uninstall::AddUninstallEntry(data, install_ + u"\\bin", uninstall::kEntryFolder);
    uninstall::AddUninstallEntry(data, install_ + u"\\bin\\deep", uninstall::kEntryFolder);
    for (const char16_t* file : {u"\\readme.txt", u"\\bin\\app.exe", u"\\bin\\deep\\data.bin"})
      uninstall::AddUninstallEntry(data, install_ + file, uninstall::kEntryFile);
    // A recorded file that never existed; the first test still expects RunUninstall to return
    // true, so a missing file must be passed over.
    uninstall::AddUninstallEntry(data, install_ + u"\\never-installed.txt", uninstall::kEntryFile);
    data.productName = name_;
    // The data file lies in Setup, matching the UninstallSubdir value WriteEntry stores; if
    // writing fails the test stops before registering anything.
    ASSERT_TRUE(uninstall::WriteUninstallDataFile(DataFile(), data));
    // Registers the entry under KeyPath, which is how RunUninstall finds the product by name.
    WriteEntry(install_);
  }
  // Removes the whole key whether or not the test's uninstall already deleted it.
  void TearDown() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, vk::W(KeyPath())); }

  Streng KeyPath() const { return u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name_; }
  Streng DataFile() const { return install_ + u"\\Setup\\Uninstall.DAT"; }

  // Writes the four values RunUninstall reads; RefusesWithoutTouchingAnything calls it again with
  // an empty location to overwrite the entry. KEY_WOW64_64KEY puts the key in the 64-bit registry
  // view even from a 32-bit test build.
  void WriteEntry(const Streng& location) {
    vk::RegistryKey key;
    ASSERT_TRUE(key.Create(HKEY_LOCAL_MACHINE, KeyPath(), KEY_ALL_ACCESS | KEY_WOW64_64KEY)) << GetLastError();
    key.WriteText(u"DisplayName", name_);
    key.WriteText(u"InstallLocation", location);
    key.WriteText(u"UninstallSubdir", u"Setup");
    key.WriteText(u"ProductFlags", u"516");  // uninstall data, quiet
  }
  // Opens in the same 64-bit view WriteEntry used; any open failure counts as the key being
  // absent.
  bool KeyExists() const {
    vk::RegKey key;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, vk::W(KeyPath()), 0, KEY_READ | KEY_WOW64_64KEY, key.put()) ==
           ERROR_SUCCESS;
  }
  // Reads the data file back after a partial run; a read failure records a test failure and yields
  // no entries.
  std::vector<vk::String> RemainingEntries() const {
    uninstall::UninstallData data;
    EXPECT_TRUE(uninstall::ReadUninstallDataFile(DataFile(), data).ok());
    return data.entries;
  }

  // Member initialisers run before SetUp, so SetUp can take the scratch path from here.
  wintest::TempFolder folder_{u"bs_uninstall_" + Number(GetCurrentProcessId())};
  Streng install_, name_;
};

// After a successful run every recorded file, the emptied bin folder, the Setup folder's files and
// the key are gone, and LastUninstall reports the folder and subfolder the entry named.
TEST_F(InstalledProduct, RemovesEverythingItRecordedAndTheEntry) {
  EXPECT_TRUE(uninstall::RunUninstall(name_));
  for (const char16_t* gone : {u"\\readme.txt", u"\\bin\\app.exe", u"\\bin", u"\\Setup\\Install.log",
                               u"\\Setup\\Uninstall.DAT"})
    EXPECT_FALSE(Exists(install_ + gone)) << vk::StrengToUtf8(gone);
  EXPECT_FALSE(KeyExists());
  EXPECT_EQ(install_, uninstall::LastUninstall().installFolder);
  EXPECT_EQ(u"Setup", uninstall::LastUninstall().uninstallSubdir);
}

// A file the install never recorded keeps bin\\deep, and so bin, in place; the run still returns
// true and still removes the key.
TEST_F(InstalledProduct, AUsersFileKeepsItsFoldersWithoutFailing) {
  PutFile(install_ + u"\\bin\\deep\\notes.txt");
  EXPECT_TRUE(uninstall::RunUninstall(name_));
  EXPECT_TRUE(Exists(install_ + u"\\bin\\deep\\notes.txt"));
  EXPECT_FALSE(Exists(install_ + u"\\bin\\deep\\data.bin"));
  EXPECT_FALSE(Exists(install_ + u"\\bin\\app.exe"));
  EXPECT_FALSE(KeyExists());
}

// A file held open makes the run return false and keep the key; the data file is rewritten so that
// file is the only file entry left, and after the handle closes a second run finishes the job.
TEST_F(InstalledProduct, AFileInUseStaysListedAndASecondRunFinishes) {
  const Streng held = install_ + u"\\bin\\deep\\data.bin";
  {
    // Share mode 0 denies deletion to everyone else while the handle lives; the enclosing braces
    // close it before the checks below.
    vk::FileHandle open(CreateFileW(vk::W(held), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(open);
    EXPECT_FALSE(uninstall::RunUninstall(name_));
  }
  EXPECT_TRUE(Exists(held));
  // Files that were not held are removed even in the failed run.
  EXPECT_FALSE(Exists(install_ + u"\\readme.txt"));
  EXPECT_TRUE(KeyExists());
  std::vector<vk::String> files;
  // Folder entries may remain as well, so only file entries are compared.
  for (const vk::String& line : RemainingEntries())
    if (uninstall::ParseUninstallEntry(line).type == uninstall::kEntryFile) files.push_back(line);
  // Entries are stored in narrow path form, so the held path is encoded the same way before
  // comparing.
  EXPECT_EQ(std::vector<vk::String>{vk::EncodeNarrowPath(held)}, files);

  EXPECT_TRUE(uninstall::RunUninstall(name_));
  EXPECT_FALSE(Exists(held));
  EXPECT_FALSE(Exists(install_ + u"\\bin"));
  EXPECT_FALSE(KeyExists());
}

// Three refusals in turn: an unknown product name, an entry with an empty InstallLocation, and a
// missing data file; none may delete a file or the key.
TEST_F(InstalledProduct, RefusesWithoutTouchingAnything) {
  EXPECT_FALSE(uninstall::RunUninstall(name_ + u" other"));
  WriteEntry(u"");  // no InstallLocation: the entry is corrupt
  EXPECT_FALSE(uninstall::RunUninstall(name_));
  EXPECT_TRUE(Exists(install_ + u"\\readme.txt"));
  EXPECT_TRUE(KeyExists());
  // Restores a valid entry so that only the deleted data file causes the third refusal.
  WriteEntry(install_);
  DeleteFileW(vk::W(DataFile()));
  EXPECT_FALSE(uninstall::RunUninstall(name_));
  EXPECT_TRUE(Exists(install_ + u"\\readme.txt"));
  EXPECT_TRUE(KeyExists());
}

// A recorded file whose folder was replaced by a link to another folder is not deleted through
// it; the rest of the product goes, and the link itself is left as it is.
TEST_F(InstalledProduct, AFileBehindALinkIsNotDeletedThroughIt) {
  // The link's target lies outside the install folder and holds a file with the same name as the
  // recorded data.bin.
  wintest::TempFolder outside{u"bs_uninstall_outside"};
  PutFile(outside.path() + u"\\data.bin", "not the product's");
  const Streng deep = install_ + u"\\bin\\deep";
  // The real folder must be emptied and removed before a link can take its name.
  DeleteFileW(vk::W(deep + u"\\data.bin"));
  ASSERT_TRUE(RemoveDirectoryW(vk::W(deep)));
  // (Wine's CreateSymbolicLinkW reports success and makes nothing; the end-to-end tests make the
  // link from the Unix side there.)
  if (!CreateSymbolicLinkW(vk::W(deep), vk::W(outside.path()), SYMBOLIC_LINK_FLAG_DIRECTORY) ||
      !Exists(deep + u"\\data.bin"))
    GTEST_SKIP() << "this system makes no directory links";
  // Confirms deep is now a reparse point rather than an ordinary folder.
  ASSERT_TRUE(GetFileAttributesW(vk::W(deep)) & FILE_ATTRIBUTE_REPARSE_POINT);

  // The recorded bin\\deep\\data.bin now resolves into the outside folder; the run must still
  // succeed and leave that file.
  EXPECT_TRUE(uninstall::RunUninstall(name_));
  EXPECT_TRUE(Exists(outside.path() + u"\\data.bin"));
  EXPECT_FALSE(Exists(install_ + u"\\bin\\app.exe"));
  EXPECT_FALSE(KeyExists());
  // RemoveDirectoryW removes the directory link itself, leaving the outside folder and its file.
  RemoveDirectoryW(vk::W(deep));
}

// A conditional deletion whose date does not parse is passed over: the uninstallation completes.
TEST_F(InstalledProduct, AMalformedConditionalDeletionDoesNotStopTheRemoval) {
  // Neither file is a recorded entry, so only the conditional deletion records can remove them.
  PutFile(install_ + u"\\old.log");
  PutFile(install_ + u"\\cache.dat");
  uninstall::UninstallData data;
  ASSERT_TRUE(uninstall::ReadUninstallDataFile(DataFile(), data).ok());
  // The first record's date text does not parse; the second has an empty date and is still
  // expected to delete its file.
  data.conditionalDeletions = {{"old.log", 2, "not a date", uninstall::kDeleteAtUninstallation},
                               {"cache.dat", 0, "", uninstall::kDeleteAtUninstallation}};
  // Rewriting the data file read above keeps the fixture's entries, so the ordinary removal also
  // runs.
  ASSERT_TRUE(uninstall::WriteUninstallDataFile(DataFile(), data));
  EXPECT_TRUE(uninstall::RunUninstall(name_));
  EXPECT_FALSE(KeyExists());
  EXPECT_FALSE(Exists(install_ + u"\\bin"));
  EXPECT_TRUE(Exists(install_ + u"\\old.log")) << "the record with the bad date deletes nothing";
  EXPECT_FALSE(Exists(install_ + u"\\cache.dat")) << "the records after it still run";
}

// A write that fails halfway keeps the previous data and leaves no temporary file behind.
TEST_F(InstalledProduct, AFailedWriteKeepsThePreviousData) {
  // The fixture's data file bytes, to compare after the failing write.
  const std::string before = wintest::ReadAll(DataFile());
  uninstall::UninstallData data;
  data.productName = u"changed";
  uninstall::AddUninstallEntry(data, install_ + u"\\other.txt", uninstall::kEntryFile);
  // Every chunk write now writes half its bytes and then fails with ERROR_DISK_FULL, so the write
  // fails after part of the new data has reached the disk.
  vk::FileTestHooks().writeChunk = [](HANDLE h, const void* p, DWORD n, DWORD* written) -> BOOL {
    // Half of the bytes reach the file, then the disk is full.
    WriteFile(h, p, n / 2, written, nullptr);
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  };
  EXPECT_FALSE(uninstall::WriteUninstallDataFile(DataFile(), data));
  // Cleared at once so the successful write below, and other tests, use the real write.
  vk::FileTestHooks().writeChunk = nullptr;
  EXPECT_EQ(before, wintest::ReadAll(DataFile()));

  // Lists the Setup folder's entries except "." and "..", sorted, so a leftover temporary file
  // would show up as an extra name.
  const auto namesInDataFolder = [&] {
    std::vector<Streng> names;
    WIN32_FIND_DATAW found;
    vk::FindHandle search(FindFirstFileW(vk::W(install_ + u"\\Setup\\*"), &found));
    if (search) do {
        const Streng name = vk::FromW(found.cFileName);
        if (name != u"." && name != u"..") names.push_back(name);
      } while (FindNextFileW(search.get(), &found));
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ((std::vector<Streng>{u"Install.log", u"Uninstall.DAT"}), namesInDataFolder());

  // With the hook gone, the same data writes successfully over the old file.
  ASSERT_TRUE(uninstall::WriteUninstallDataFile(DataFile(), data));
  // The file then holds exactly the bytes WriteUninstallData serialises, and the folder still
  // holds no extra file.
  EXPECT_EQ(uninstall::WriteUninstallData(data), wintest::ReadAll(DataFile()));
  EXPECT_EQ((std::vector<Streng>{u"Install.log", u"Uninstall.DAT"}), namesInDataFolder());
}

}  // namespace
