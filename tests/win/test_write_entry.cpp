/*
 * Exercises setup::WriteEntryFile and CreateTargetFolder on real files. A FakeContext records
 * failures and log text, and Pieces feeds the content through the sink in chosen chunk sizes
 * followed by a checksum verdict. The tests cover a fresh write with its time and attributes, a
 * bad verdict leaving an existing target untouched, retries on read-only and hidden-system
 * targets, and a locked target whose new content waits in a pending rename beside it. They also
 * cover a folder blocked by a file and a 20 MiB item written without holding it in memory.
 * TempFilesIn checks after the writes that no VKT* temporary file was left.
 */
#include "install/write_entry.h"

#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/narrow_path.h"
#include "lib/win32/system_error.h"
#include "win/recording_session.h"
#include "win/win_test_support.h"

namespace {

using vk::Streng;

// An automatic, silent run that would answer No.
struct FakeContext : wintest::RecordingSession {
  // Each test builds its own context, so flags, failures and log text never carry over between
  // cases.
  FakeContext() {
    automatic = silent = true;
    user.answerOnceEmpty = false;
  }
};
// A scratch folder of this suite, removed again at the end of the test.
wintest::TempFolder Scratch(const char16_t* name) { return wintest::TempFolder(Streng(u"bs_write_") + name); }

// Gives deterministic bytes: b[i] = seed + 7 × i modulo 256, so seed 3 gives 3, 10, 17 and so on;
// different seeds give different content of the same length.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 7);
  return b;
}

// Clears the attributes first so a read-only or hidden-system file from an earlier call can be
// overwritten, then applies the requested attributes after writing.
void Put(const Streng& path, const std::vector<uint8_t>& bytes, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  SetFileAttributesW(vk::W(path), FILE_ATTRIBUTE_NORMAL);
  HANDLE f = CreateFileW(vk::W(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD done;
  WriteFile(f, bytes.data(), DWORD(bytes.size()), &done, nullptr);
  CloseHandle(f);
  SetFileAttributesW(vk::W(path), attributes);
}

// Reads the whole file; a missing file gives an empty vector.
std::vector<uint8_t> Get(const Streng& path) {
  std::vector<uint8_t> b;
  HANDLE f = CreateFileW(vk::W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return b;
  b.resize(GetFileSize(f, nullptr));
  DWORD done = 0;
  ReadFile(f, b.data(), DWORD(b.size()), &done, nullptr);
  CloseHandle(f);
  return b;
}

// The names in a folder that start with "VKT".
int TempFilesIn(const Streng& dir) {
  // Counts every match, folders included; no match gives 0.
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(vk::W(vk::JoinPath(dir, u"VKT*")), &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int n = 0;
  do ++n;
  while (FindNextFileW(find, &data));
  FindClose(find);
  return n;
}

// Delivers the bytes in pieces of the given size, then the checksum verdict.
setup::EntryData Pieces(const std::vector<uint8_t>& bytes, size_t piece, int verdict = 0) {
  // Captures bytes by reference, so the vector must outlive the returned callable; every piece but
  // the last has exactly piece bytes, so 5000 bytes in 700-byte pieces make seven of 700 and one
  // of 100.
  return [&bytes, piece, verdict](const setup::EntrySink& sink) {
    for (size_t at = 0; at < bytes.size(); at += piece) sink(bytes.data() + at, std::min(piece, bytes.size() - at));
    return verdict;
  };
}

using wintest::PendingRenames;

TEST(WriteEntry, FreshWriteLandsWithTimeAndAttributes) {
  const wintest::TempFolder scratch = Scratch(u"fresh");
  const Streng dir = scratch.path();
  const Streng target = vk::JoinPath(dir, u"app.exe");
  DeleteFileW(vk::W(target));
  const auto data = Pattern(300000, 3);
  // Year, month, day, hour, minute and second.
  const int32_t time[6] = {2021, 6, 7, 8, 9, 10};
  FakeContext c;
  c.flags = 1u << 18;  // verify
  const auto outcome = setup::WriteEntryFile(c, {target, int64_t(data.size()), time, FILE_ATTRIBUTE_READONLY | 0x10000, false},
                                             Pieces(data, 4096));
  EXPECT_TRUE(outcome.written);
  EXPECT_FALSE(outcome.pending);
  // No failure text is recorded.
  EXPECT_EQ(wintest::Joined(c.failures), u"");
  EXPECT_EQ(Get(target), data);
  WIN32_FILE_ATTRIBUTE_DATA info;
  ASSERT_TRUE(GetFileAttributesExW(vk::W(target), GetFileExInfoStandard, &info));
  EXPECT_TRUE(info.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
  SYSTEMTIME written, created;
  FileTimeToSystemTime(&info.ftLastWriteTime, &written);
  FileTimeToSystemTime(&info.ftCreationTime, &created);
  EXPECT_EQ(written.wYear, 2021);
  EXPECT_EQ(written.wMonth, 6);
  EXPECT_EQ(written.wDay, 7);
  EXPECT_EQ(written.wHour, 8);
  EXPECT_EQ(written.wMinute, 9);
  EXPECT_EQ(written.wSecond, 10);
  // The creation time is set from the same entry time.
  EXPECT_EQ(created.wYear, 2021);
  // No VKT temporary file is left in the folder.
  EXPECT_EQ(TempFilesIn(dir), 0);

  // An unset time keeps the system's; attributes -1 leave them.
  SetFileAttributesW(vk::W(target), FILE_ATTRIBUTE_NORMAL);
  // A month of 0 makes the time unset, so the check compares only the year of the system-given
  // write time with today's.
  const int32_t unset[6] = {2021, 0, 7, 8, 9, 10};
  // Attributes of -1 leave the cleared attributes as they are, so the read-only bit stays off.
  const auto again = setup::WriteEntryFile(c, {target, 5, unset, -1, true}, Pieces(data, 1));
  EXPECT_TRUE(again.written);
  ASSERT_TRUE(GetFileAttributesExW(vk::W(target), GetFileExInfoStandard, &info));
  FileTimeToSystemTime(&info.ftLastWriteTime, &written);
  SYSTEMTIME now;
  GetSystemTime(&now);
  EXPECT_EQ(written.wYear, now.wYear);
  EXPECT_FALSE(info.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
}

// An existing target keeps its content; a new one, written in place, goes again.
TEST(WriteEntry, DamagedItemLeavesTheTargetAlone) {
  const wintest::TempFolder scratch = Scratch(u"damaged");
  const Streng dir = scratch.path();
  const auto old = Pattern(100, 9);
  const auto data = Pattern(5000, 1);
  // Verdict 100 comes back as dataError in both cases; an existing target keeps its old 100 bytes
  // and a new one leaves no file at all.
  for (bool existed : {true, false}) {
    const Streng target = vk::JoinPath(dir, existed ? u"keep.txt" : u"new.txt");
    if (existed) Put(target, old);
    FakeContext c;
    const auto outcome =
        setup::WriteEntryFile(c, {target, int64_t(data.size()), nullptr, -1, existed}, Pieces(data, 700, 100));
    EXPECT_EQ(outcome.dataError, 100) << existed;
    EXPECT_FALSE(outcome.written) << existed;
    if (existed)
      EXPECT_EQ(Get(target), old);
    else
      EXPECT_EQ(GetFileAttributesW(vk::W(target)), INVALID_FILE_ATTRIBUTES);
    // No temporary file remains in either case.
    EXPECT_EQ(TempFilesIn(dir), 0) << existed;
  }
}

// Each row sets an existing file's attributes and the context flags, says whether the target
// counts as existing, and gives the expected written and pending results.
TEST(WriteEntry, ProtectedTargetsAndLockedTargets) {
  PendingRenames keep;
  const wintest::TempFolder scratch = Scratch(u"protected");
  const Streng dir = scratch.path();
  const auto old = Pattern(64, 5), data = Pattern(4000, 2);
  struct {
    const char* name;
    DWORD attributes;
    uint64_t flags;
    bool existed;
    bool written, pending;
  } rows[] = {
      {"read-only, protected-files option", FILE_ATTRIBUTE_READONLY, 1u << 19, true, true, false},
      {"hidden system, protected-files option", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 1u << 19, true, true, false},
      {"read-only, no option: at the restart", FILE_ATTRIBUTE_READONLY, 0, true, false, true},
      {"read-only, not there before: reported", FILE_ATTRIBUTE_READONLY, 0, false, false, false},
  };
  int i = 0;
  for (const auto& r : rows) {
    const Streng target = vk::JoinPath(dir, vk::AsciiToStreng("t" + std::to_string(i++) + ".dll"));
    Put(target, old, r.attributes);
    FakeContext c;
    c.flags = r.flags;
    const int tempsBefore = TempFilesIn(dir);
    const DWORD start = GetTickCount();
    const auto outcome = setup::WriteEntryFile(c, {target, int64_t(data.size()), nullptr, -1, r.existed}, Pieces(data, 1000));
    EXPECT_EQ(outcome.written, r.written) << r.name;
    EXPECT_EQ(outcome.pending, r.pending) << r.name;
    // Only the rows that were written get the new content; the others keep the old bytes.
    EXPECT_EQ(Get(target), r.written ? data : old) << r.name;
    if (r.written) {
      EXPECT_EQ(wintest::Joined(c.failures), u"") << r.name;
      EXPECT_GE(GetTickCount() - start, 40u) << r.name << ": replaced on the second attempt";
    } else {
      EXPECT_GE(GetTickCount() - start, 90u) << r.name << ": three attempts, 50 ms apart";
    }
    if (!r.written && !r.pending) {
      // Only the target that did not exist before reports a failure: the T31 line with its path
      // and the system's access-denied text.
      EXPECT_EQ(wintest::Joined(c.failures), u"\r\nT31 " + target + u"\r\n" + vk::SystemErrorText(ERROR_ACCESS_DENIED) + u"\r\n\r\n") << r.name;
      // The temporary file count returns to what it was before this row.
      EXPECT_EQ(TempFilesIn(dir), tempsBefore) << r.name << ": the temporary file is gone";
    }
    // Leaves each row's file with normal attributes once its checks are done.
    SetFileAttributesW(vk::W(target), FILE_ATTRIBUTE_NORMAL);
  }

  // A target held open without sharing: the new content waits beside it for the restart.
  const Streng locked = vk::JoinPath(dir, u"locked.dll");
  Put(locked, old);
  // Opened with share mode 0, so the writer can neither replace it nor open it until CloseHandle
  // below.
  HANDLE hold = CreateFileW(vk::W(locked), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(hold, INVALID_HANDLE_VALUE);
  FakeContext c;
  const int32_t time[6] = {2022, 2, 3, 4, 5, 6};
  const auto outcome = setup::WriteEntryFile(c, {locked, int64_t(data.size()), time, -1, true}, Pieces(data, 333));
  CloseHandle(hold);
  EXPECT_FALSE(outcome.written);
  EXPECT_TRUE(outcome.pending);
  EXPECT_TRUE(c.ProductFlag(14));
  EXPECT_EQ(wintest::Joined(c.failures), u"");
  const Streng log = wintest::Joined(c.log);
  // The temporary file's path is read from the log between the prefix and the next quote; 19 is
  // the length of the prefix, closing with its quote mark.
  const size_t at = log.find(u"Temporary file is \"");
  ASSERT_NE(at, Streng::npos) << vk::StrengToUtf8(log);
  const size_t from = at + 19, to = log.find(u'"', from);
  const Streng temp = log.substr(from, to - from);
  // The temporary file sits in the target's own folder and holds the new content, while the locked
  // file keeps the old.
  EXPECT_EQ(vk::PathFolder(temp), dir);
  EXPECT_EQ(Get(temp), data);
  EXPECT_EQ(Get(locked), old);
  // The pending rename must name the locked file as its target, checked as a case-insensitive
  // suffix of the registered target.
  const Streng registered = PendingRenames::TargetOf(temp);
  EXPECT_TRUE(wintest::EndsWithNoCase(registered, locked)) << "registered target: " << vk::StrengToUtf8(registered);
  // The log opens with the same T31 line a failure would carry while failures stay empty; 8 counts
  // the six characters before the path and the two after it.
  EXPECT_EQ(log.substr(0, 8 + locked.size()), u"\r\nT31 " + locked + u"\r\n");
}

// A file named Tools blocks the folder: CreateTargetFolder fails with a T25 failure naming the
// folder and the file not installed, while a fresh three-level path is created in one call.
TEST(WriteEntry, FolderBlockedByAFile) {
  const wintest::TempFolder scratch = Scratch(u"blocked");
  const Streng dir = scratch.path();
  const Streng blocker = vk::JoinPath(dir, u"Tools");
  Put(blocker, Pattern(3, 0));
  FakeContext c;
  const Streng target = vk::JoinPath(blocker, u"x.exe");
  EXPECT_FALSE(setup::CreateTargetFolder(c, blocker, target));
  EXPECT_EQ(wintest::Joined(c.failures), u"T25 " + blocker + u"\r\nCannot create folder because there is a file with the same name.\r\n\r\nNot installed: " +
                            target + u"\r\n\r\n");
  FakeContext ok;
  EXPECT_TRUE(setup::CreateTargetFolder(ok, vk::JoinPath(dir, u"a\\b\\c"), target));
  EXPECT_EQ(wintest::Joined(ok.failures), u"");
  EXPECT_TRUE(GetFileAttributesW(vk::W(vk::JoinPath(dir, u"a\\b\\c"))) & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(WriteEntry, LargeItemIsWrittenWithoutHoldingIt) {
  const wintest::TempFolder scratch = Scratch(u"large");
  const Streng dir = scratch.path();
  const Streng target = vk::JoinPath(dir, u"big.bin");
  DeleteFileW(vk::W(target));
  // 64 KiB pieces and 20 MiB in all, which is 320 pieces.
  constexpr size_t kPiece = 64 * 1024, kTotal = 20u << 20;
  std::vector<uint8_t> piece = Pattern(kPiece, 11);
  PROCESS_MEMORY_COUNTERS before{}, after{};
  ASSERT_TRUE(K32GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before));
  FakeContext c;
  c.flags = 1u << 18;  // the read-back is bounded too
  const auto outcome = setup::WriteEntryFile(c, {target, int64_t(kTotal), nullptr, -1, false}, [&](const setup::EntrySink& sink) {
    for (size_t at = 0; at < kTotal; at += kPiece) {
      // at >> 16 is the piece's index, so each piece's first byte becomes its index modulo 256.
      piece[0] = uint8_t(at >> 16);  // every piece differs a little
      sink(piece.data(), kPiece);
    }
    return 0;
  });
  ASSERT_TRUE(K32GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after));
  EXPECT_TRUE(outcome.written);
  WIN32_FILE_ATTRIBUTE_DATA info;
  ASSERT_TRUE(GetFileAttributesExW(vk::W(target), GetFileExInfoStandard, &info));
  // Only the low size word is checked; 20 MiB fits within it.
  EXPECT_EQ(info.nFileSizeLow, DWORD(kTotal));
  // The peak pagefile usage, the process's peak private commit, must grow by less than 2 MiB, a
  // tenth of the item's size.
  const size_t growth = after.PeakPagefileUsage - before.PeakPagefileUsage;
  EXPECT_LT(growth, size_t(2) << 20) << "peak private memory grew by " << growth << " bytes";
  DeleteFileW(vk::W(target));
}

}  // namespace
