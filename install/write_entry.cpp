/*
 * Streams one archive item to disk and then decides how it reaches its target. The constructor
 * opens a sink: the target itself when it did not exist before and can still be created new,
 * otherwise a temporary file in the target's folder. WriteEntryFile then feeds each data piece to
 * Write and ends with Commit when the data source reports success, or with Abort when it does not;
 * the destructor aborts a writer that did neither. Commit can read the file back against a SHA-256
 * digest of the received bytes, then renames the temporary file over the target or hands it to the
 * restart replacement. The remaining functions create the target folder and read the existing
 * file's date and version for the replacement decision.
 */
#include "install/write_entry.h"

#include <windows.h>

#include <nettle/sha2.h>

#include <cstring>
#include <vector>

#include "lib/format.h"
#include "lib/narrow_path.h"
#include "lib/win32/system_error.h"
#include "lib/win32/system_library.h"
#include "core/product_flags.h"
#include "core/text_ids.h"
#include "core/version_resource.h"

namespace setup {

namespace {

// An existing target with any of these bits fails a rename attempt with ERROR_ACCESS_DENIED before
// MoveFileExW is tried; with ClearProtectedAttributes they are removed after the first attempt.
constexpr DWORD kProtectedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
constexpr DWORD kEntryAttributeMask = 0x1127;  // read-only, hidden, system, archive, temporary, offline
// With a Sleep only before attempts 2 and 3, at most 100 ms are spent waiting before the restart
// replacement takes over.
constexpr int kAttempts = 3;
constexpr DWORD kAttemptPause = 50;
constexpr size_t kReadBack = 64 * 1024;
// A version resource larger than this is not a version resource.
constexpr DWORD kMaxVersionInfo = 1 << 20;

bool WriteAll(HANDLE file, const uint8_t* data, size_t size) {
  while (size > 0) {
    const DWORD piece = size > (1u << 20) ? (1u << 20) : DWORD(size);
    DWORD done = 0;
    if (!WriteFile(file, data, piece, &done, nullptr)) return false;
    if (done == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    data += done;
    size -= done;
  }
  return true;
}

}  // namespace

// Defined here so the header only names it; hash_ holds one only when VerifyFiles is set.
struct EntryFileWriter::Hash {
  sha256_ctx ctx;
};

EntryFileWriter::EntryFileWriter(Session& session, EntryWrite entry) : session_(session), entry_(std::move(entry)) {
  // The digest only serves the read-back check.
  if (session_.ProductFlag(flag::VerifyFiles)) {
    hash_ = std::make_unique<Hash>();
    sha256_init(&hash_->ctx);
  }
  // Nothing there to keep: the data goes straight into the target, which a damaged item removes
  // again. CREATE_NEW leaves a file that has come meanwhile to the replacement below.
  if (!entry_.existedBefore) {
    // Share mode 0 keeps other programs out of the file until Commit or DropTemp closes it.
    file_.reset(CreateFileW(vk::W(entry_.target), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (file_.valid()) {
      direct_ = true;
      return;
    }
  }
  // Placing the temporary file in the target's folder keeps the later MoveFileExW a rename within
  // one folder, on one volume.
  temp_ = MakeTempName(vk::PathFolder(entry_.target), u"", kTempKeepFolder);
  if (temp_.empty()) {
    stageError_ = GetLastError();
    // A zero last error is replaced, because Commit and Write read a nonzero stageError_ as the
    // sign that staging failed.
    if (stageError_ == 0) stageError_ = ERROR_CANNOT_MAKE;
    return;
  }
  file_.reset(CreateFileW(vk::W(temp_), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file_.valid()) {
    stageError_ = GetLastError();
    // The name is removed and cleared so DropTemp later has no temporary file to delete.
    DeleteFileW(vk::W(temp_));
    temp_.clear();
  }
}

EntryFileWriter::~EntryFileWriter() {
  if (!done_) Abort();
}

void EntryFileWriter::Write(const uint8_t* data, size_t size) {
  if (done_ || size == 0) return;
  // Bytes are counted and hashed even after a staging error, so received_ and the digest always
  // cover the whole item.
  received_ += int64_t(size);
  if (hash_) sha256_update(&hash_->ctx, size, data);
  if (stageError_ != 0 || !file_.valid()) return;  // the rest of the item is drained unwritten
  if (!WriteAll(file_.get(), data, size)) stageError_ = GetLastError();
}

// The handle is closed first, since a file opened without sharing cannot be deleted while open;
// the read-only bit is cleared so it cannot block DeleteFileW either.
void EntryFileWriter::DropTemp() {
  file_.reset();
  if (direct_) {
    DeleteFileW(vk::W(entry_.target));
    direct_ = false;
  }
  if (!temp_.empty()) {
    SetFileAttributesW(vk::W(temp_), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(vk::W(temp_));
    temp_.clear();
  }
}

void EntryFileWriter::Abort() {
  done_ = true;
  DropTemp();
}

// Flushes, rewinds and hashes the file again; it passes only when the length equals received_ and
// the digest equals digest_, which Commit fills before calling this.
bool EntryFileWriter::Verify() {
  LARGE_INTEGER zero{};
  if (!FlushFileBuffers(file_.get()) || !SetFilePointerEx(file_.get(), zero, nullptr, FILE_BEGIN)) return false;
  sha256_ctx check;
  sha256_init(&check);
  std::vector<uint8_t> buffer(kReadBack);
  int64_t total = 0;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file_.get(), buffer.data(), DWORD(buffer.size()), &got, nullptr)) return false;
    if (got == 0) break;
    sha256_update(&check, got, buffer.data());
    total += got;
  }
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&check, sizeof digest, digest);
  return total == received_ && std::memcmp(digest, digest_, sizeof digest) == 0;
}

WriteOutcome EntryFileWriter::Commit() {
  WriteOutcome outcome;
  // A second Commit, or one after Abort, returns an outcome with every field unset.
  if (done_) return outcome;
  done_ = true;
  if (hash_) sha256_digest(&hash_->ctx, sizeof digest_, digest_);
  // The entry's time is kept only when FileDate::FromEntry accepts it; otherwise the file keeps
  // the time the system gave it.
  const int32_t* time = entry_.time && FileDate::FromEntry(entry_.time) ? entry_.time : nullptr;

  if (stageError_ != 0) {
    // Staging failed, so there is no new content on disk: the replacement gets an empty source and
    // the staging error.
    DropTemp();
    PendingReplacement r{entry_.target, {}, stageError_, time, entry_.existedBefore, stageError_};
    outcome.pending = RegisterReplacement(session_, r);
    return outcome;
  }
  if (session_.ProductFlag(flag::VerifyFiles) && !Verify()) {
    session_.AddFailure(vk::Format(u"Verification failed for %s\r\nThe written file differs from the installation data.\r\n\r\n",
                                   entry_.target));
    DropTemp();
    return outcome;
  }
  FILETIME ft;
  // Creation and last-write times are set while the handle is still open; the access time is left
  // alone.
  if (time && EntryTimeToFileTime(time, ft)) SetFileTime(file_.get(), &ft, nullptr, &ft);
  file_.reset();
  if (direct_) {
    direct_ = false;
    outcome.written = true;
    ApplyAttributes();
    return outcome;
  }

  DWORD error = 0;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (attempt > 1) Sleep(kAttemptPause);
    const DWORD existing = GetFileAttributesW(vk::W(entry_.target));
    // existing is read before each attempt, so a target that appears between attempts is checked
    // too.
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & kProtectedAttributes)) {
      error = ERROR_ACCESS_DENIED;
    } else if (MoveFileExW(vk::W(temp_), vk::W(entry_.target), MOVEFILE_REPLACE_EXISTING)) {
      error = 0;
      break;
    } else {
      error = GetLastError();
    }
    // Example: existing is read-only plus archive (0x21) and cleared becomes 0x20; a target that
    // is read-only alone would clear to 0, which is sent as FILE_ATTRIBUTE_NORMAL.
    if (attempt == 1) {
      if (error == ERROR_PATH_NOT_FOUND) CreateFolderTree(vk::PathFolder(entry_.target));
      if (session_.ProductFlag(flag::ClearProtectedAttributes) && existing != INVALID_FILE_ATTRIBUTES &&
          (existing & kProtectedAttributes)) {
        const DWORD cleared = existing & ~kProtectedAttributes;
        SetFileAttributesW(vk::W(entry_.target), cleared ? cleared : FILE_ATTRIBUTE_NORMAL);
      }
    }
  }
  if (error != 0) {
    PendingReplacement r{entry_.target, temp_, 0, time, entry_.existedBefore, error};
    // Clearing temp_ keeps the destructor's DropTemp from deleting the file the replacement now
    // points at.
    temp_.clear();  // the replacement owns it now
    outcome.pending = RegisterReplacement(session_, r);
    return outcome;
  }
  temp_.clear();
  outcome.written = true;
  ApplyAttributes();
  return outcome;
}

void EntryFileWriter::ApplyAttributes() {
  if (entry_.attributes == -1) return;
  const DWORD current = GetFileAttributesW(vk::W(entry_.target));
  if (current == INVALID_FILE_ATTRIBUTES) return;
  // Bits outside the mask stay as they are. Example: current 0x21 and entry attributes 0x2 give
  // (0x21 & ~0x1127) | 0x2, which is 0x2.
  const DWORD wanted = (current & ~kEntryAttributeMask) | (DWORD(entry_.attributes) & kEntryAttributeMask);
  SetFileAttributesW(vk::W(entry_.target), wanted ? wanted : FILE_ATTRIBUTE_NORMAL);
}

WriteOutcome WriteEntryFile(Session& session, const EntryWrite& entry, const EntryData& data) {
  EntryFileWriter writer(session, entry);
  const int code = data([&](const uint8_t* p, size_t n) { writer.Write(p, n); });
  // A damaged item deletes the direct or temporary file; the outcome then carries only dataError.
  if (code != 0) {
    writer.Abort();
    WriteOutcome outcome;
    outcome.dataError = code;
    return outcome;
  }
  return writer.Commit();
}

bool CreateTargetFolder(Session& session, const vk::Streng& folder, const vk::Streng& target) {
  const uint32_t error = CreateFolderTree(folder);
  if (error == 0) return true;
  // CreateFolderTree's ERROR_ALREADY_EXISTS is taken as a file standing where a folder must go.
  const vk::Streng reason = error == ERROR_ALREADY_EXISTS
                                ? vk::Streng(u"Cannot create folder because there is a file with the same name.")
                                : vk::SystemErrorText(error);
  session.AddFailure(vk::Format(u"%s %s\r\n%s\r\n\r\nNot installed: %s\r\n\r\n", session.Text(txt::FolderNotCreated),
                                folder, reason, target));
  return false;
}

std::optional<FileDate> ReadFileDate(const vk::Streng& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(vk::W(path), GetFileExInfoStandard, &data)) return std::nullopt;
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(&data.ftLastWriteTime, &st)) return std::nullopt;
  return FileDate{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

std::optional<vk::Streng> ReadFileVersion(const vk::Streng& path) {
  // version.dll is not one the loader protects, so it is taken from the system folder by full path.
  static const vk::Library version = vk::LoadSystemLibrary(L"version.dll");
  const auto size = version.GetProc<decltype(GetFileVersionInfoSizeW)>("GetFileVersionInfoSizeW");
  const auto info = version.GetProc<decltype(GetFileVersionInfoW)>("GetFileVersionInfoW");
  // Missing either function means no version is reported, the same as a file without a version
  // resource.
  if (!size || !info) return std::nullopt;
  DWORD handle = 0;
  const DWORD bytes = size(vk::W(path), &handle);
  // Zero means no resource or a failed query.
  if (bytes == 0 || bytes > kMaxVersionInfo) return std::nullopt;
  std::vector<uint8_t> block(bytes);
  if (!info(vk::W(path), 0, bytes, block.data())) return std::nullopt;
  VersionResource resource;
  if (!ParseVersionBlock(block.data(), block.size(), resource)) return std::nullopt;
  return resource.fileVersion;
}

void GatherReplacementFacts(ReplacementFacts& facts) {
  // exists is found first because FactsNeeded depends on it, and date and version are read only
  // when the decision will look at them.
  facts.exists = GetFileAttributesW(vk::W(facts.target)) != INVALID_FILE_ATTRIBUTES;
  const NeededFacts needed = FactsNeeded(facts.kind, facts.flags, facts.exists, !facts.entryVersion.empty());
  facts.existingDate = needed.date ? ReadFileDate(facts.target) : std::nullopt;
  facts.existingVersion = needed.version ? ReadFileVersion(facts.target) : std::nullopt;
}

}  // namespace setup
