/*
 * Checks that CreateWorkFile puts exactly one bsw*.tmp file into the given folder and keeps it
 * open so that no one else can read it. It then checks that DeleteWorkFile removes that file, and
 * that a missing folder makes creation fail without creating the folder or any file.
 */
#include "engine/work_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "lib/win32/handle.h"
#include "win/win_test_support.h"

namespace {

using vk::Streng;

// Names of the entries that are not folders, in find order; a missing or empty folder gives an
// empty list.
std::vector<Streng> FilesIn(const Streng& folder) {
  std::vector<Streng> names;
  WIN32_FIND_DATAW found;
  vk::FindHandle search(FindFirstFileW(vk::W(folder + u"\\*"), &found));
  if (search) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(vk::FromW(found.cFileName));
    } while (FindNextFileW(search.get(), &found));
  }
  return names;
}

// The work file is there and held while the run goes on, and gone once closed; where none can be
// made, nothing is left behind.
TEST(WorkFile, HeldWhileTheRunGoesOnAndGoneAfter) {
  wintest::TempFolder folder(u"bs_work");
  ASSERT_TRUE(folder.created()) << "error " << folder.error();
  ASSERT_TRUE(setup::CreateWorkFile(folder.path()));
  const std::vector<Streng> files = FilesIn(folder.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].starts_with(u"bsw") && wintest::EndsWithNoCase(files[0], u".tmp"))
      << vk::StrengToUtf8(files[0]);
  // A value the open must overwrite, so the next check reads the error this open set.
  SetLastError(0xDEADBEEF);
  // Even asking for every sharing mode, the open fails, because the work file's own handle allows
  // no one else to read it.
  vk::FileHandle other(CreateFileW(vk::W(folder.path() + u"\\" + files[0]), GENERIC_READ, FILE_SHARE_READ |
                                   FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(other.valid());
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));

  setup::DeleteWorkFile();
  EXPECT_TRUE(FilesIn(folder.path()).empty());

  // CreateWorkFile does not create a missing folder, and it leaves nothing behind when it fails.
  EXPECT_FALSE(setup::CreateWorkFile(folder.path() + u"\\missing"));
  EXPECT_TRUE(FilesIn(folder.path()).empty());
  EXPECT_FALSE(wintest::Exists(folder.path() + u"\\missing"));
}

}  // namespace
