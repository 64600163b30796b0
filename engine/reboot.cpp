/*
 * Handles what must wait for the next restart, and the restart itself at the end of the run. When
 * a target cannot be written, its new content sits in a temporary file. RegisterReplacement asks
 * MoveAtReboot to move that file over the target at restart, with wininit rename lines as the
 * fallback, and on success sets the restart-required product flag. RestartIfRequired later reads
 * that flag through RestartWanted and calls the restart function held in a function-local static
 * that SetRestartRequest can replace. MakeTempName and CreateFolderTree supply the temporary names
 * and their folders.
 */
#include "engine/reboot.h"

#include <windows.h>

#include <random>

#include "lib/format.h"
#include "lib/narrow_path.h"
#include "lib/win32/fileops.h"
#include "lib/win32/handle.h"
#include "lib/win32/system_error.h"
#include "lib/wininit.h"
#include "core/product_flags.h"
#include "core/text_ids.h"

namespace setup {

namespace {

constexpr DWORD kProtectedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
// After 200 and 300 failed tries the folder switches to a fallback, unless kTempKeepFolder is set.
constexpr int kTempTries = 400;

vk::Streng TempFolder() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  // 0 means failure, and a result above MAX_PATH is the size needed, not a path, so both give
  // empty text.
  if (n == 0 || n > MAX_PATH) return {};
  vk::Streng folder = vk::FromW(buffer, n);
  // The trailing separator is dropped for JoinPath, but a root such as "C:\" (three characters)
  // keeps it.
  if (folder.size() > 3 && folder.back() == u'\\') folder.pop_back();
  return folder;
}

uint16_t Random16() {
  // The generator is seeded once per process; mixing in the process id keeps two runs that start
  // in the same tick apart. Shifting off the low 8 bits leaves the 16 bits above them.
  static std::minstd_rand generator(GetTickCount() ^ (GetCurrentProcessId() << 16));
  return uint16_t(generator() >> 8);
}

RestartRequest& CurrentRestartRequest() {
  // A function-local static is initialised on first use, so a replacement made through
  // SetRestartRequest before any restart still takes effect.
  static RestartRequest request = &RequestSystemRestart;
  return request;
}

bool SetShutdownPrivilege(HANDLE token, bool enable) {
  TOKEN_PRIVILEGES privileges{};
  if (!LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid)) return false;
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  // AdjustTokenPrivileges can succeed without granting the privilege and reports that only through
  // the last error, so both are checked.
  return AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) && GetLastError() == ERROR_SUCCESS;
}

}  // namespace

bool EntryTimeToFileTime(const int32_t time[6], FILETIME& out) {
  // A month of 0 marks an unset time. Every field must fit a WORD, and SystemTimeToFileTime
  // rejects impossible dates such as month 13.
  if (!time || time[1] == 0 || time[3] < 0) return false;
  for (int i = 0; i < 6; ++i)
    if (time[i] < 0 || time[i] > 0xFFFF) return false;
  SYSTEMTIME st{};
  st.wYear = WORD(time[0]);
  st.wMonth = WORD(time[1]);
  st.wDay = WORD(time[2]);
  st.wHour = WORD(time[3]);
  st.wMinute = WORD(time[4]);
  st.wSecond = WORD(time[5]);
  return SystemTimeToFileTime(&st, &out) != 0;
}

bool SetEntryFileTime(const vk::Streng& path, const int32_t time[6]) {
  FILETIME ft;
  if (!EntryTimeToFileTime(time, ft)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  vk::FileHandle file(CreateFileW(vk::W(path), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // Creation and last-write times get the same value and the access time is left alone.
  // FILE_WRITE_ATTRIBUTES is enough for SetFileTime, and the wide sharing lets the open succeed
  // while others hold the file.
  return file.valid() && SetFileTime(file.get(), &ft, nullptr, &ft);
}

uint32_t CreateFolderTree(const vk::Streng& folder) {
  vk::Streng path = folder;
  while (path.size() > 3 && path.back() == u'\\') path.pop_back();
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  const DWORD attributes = GetFileAttributesW(vk::W(path));
  if (attributes != INVALID_FILE_ATTRIBUTES)
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : ERROR_ALREADY_EXISTS;
  const size_t cut = path.find_last_of(u'\\');
  // The recursion stops below a drive or share prefix. For "C:\a\b" the cut at 4 recurses on
  // "C:\a", whose parent "C:" has a colon before the cut, so "C:\a" is simply created.
  if (cut != vk::Streng::npos && cut > 0 && path[cut - 1] != u':' && path[cut - 1] != u'\\') {
    if (const uint32_t error = CreateFolderTree(path.substr(0, cut))) return error;
  }
  if (CreateDirectoryW(vk::W(path), nullptr)) return 0;
  const DWORD error = GetLastError();
  // Another process making the folder in between counts as success.
  return error == ERROR_ALREADY_EXISTS && vk::IsFolder(path) ? 0 : error;
}

vk::Streng MakeTempName(const vk::Streng& folder, const vk::Streng& extension, uint32_t flags) {
  vk::Streng dir = folder;
  if (!dir.empty()) {
    if (const uint32_t error = CreateFolderTree(dir)) {
      SetLastError(error);
      return {};
    }
  } else {
    dir = TempFolder();
  }
  vk::Streng ext = extension;
  // ".log" and "log" give the same name.
  if (!ext.empty() && ext[0] == u'.') ext.erase(0, 1);
  if (ext.empty()) {
    wchar_t buffer[MAX_PATH];
    // GetTempFileNameW with unique 0 creates the file itself; if it fails, the loop below tries
    // names ending in "tmp".
    if (GetTempFileNameW(vk::W(dir), L"VKT", 0, buffer)) return vk::FromW(buffer);
  }
  for (int attempt = 0; attempt < kTempTries; ++attempt) {
    const vk::Streng name =
        vk::JoinPath(dir, vk::Format(u"VKT%4X.%s", unsigned(Random16()), ext.empty() ? vk::Streng(u"tmp") : ext));
    if (ext.empty()) {
      // Without an extension a name is only checked, not reserved. It counts as free only when the
      // lookup says file not found, so a path that cannot be queried is not taken.
      if (GetFileAttributesW(vk::W(name)) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND)
        return name;
    } else {
      // CREATE_NEW fails when the name exists, so success reserves it; the handle closes at scope
      // end and leaves an empty file.
      vk::FileHandle file(CreateFileW(vk::W(name), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (file.valid()) return name;
    }
    if (flags & kTempKeepFolder) continue;
    if (attempt == 200) {
      const vk::Streng temp = TempFolder();
      if (!temp.empty() && vk::IsFolder(temp)) dir = temp;
    } else if (attempt == 300) {
      const vk::Streng fallback = u"c:\\temp";
      CreateFolderTree(fallback);
      if (vk::IsFolder(fallback)) dir = fallback;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return {};
}

bool MoveAtReboot(const vk::Streng& source, const vk::Streng& target) {
  // MOVEFILE_DELAY_UNTIL_REBOOT only records the move. When that fails and wininit is present, a
  // rename line with short paths is written, target first.
  if (!MoveFileExW(vk::W(source), vk::W(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT)) {
    const DWORD error = GetLastError();
    if (!vk::HasWininit()) {
      SetLastError(error);
      return false;
    }
    if (!vk::WriteWininitRename(vk::ShortPath(target), vk::ShortPath(source))) return false;
  }
  SetLastError(ERROR_BUSY);
  return true;
}

bool DeleteAtReboot(const vk::Streng& path) { return vk::DeleteFileEx(path, vk::KeepReadOnly | vk::AtReboot); }

bool RegisterReplacement(Session& session, const PendingReplacement& r) {
  // Attributes are reset first so that a read-only temporary file can still be deleted.
  auto dropTemp = [&] {
    if (!r.tempFile.empty()) {
      SetFileAttributesW(vk::W(r.tempFile), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(vk::W(r.tempFile));
    }
  };
  vk::Streng message = u"\r\n" + session.Text(txt::FailurePrefix) + u" " + r.target + u"\r\n";
  // A target that did not exist before is only replaced at restart when the product flag asks for
  // it; an invalid name is never retried.
  const bool attempt = (r.existedBefore || session.ProductFlag(flag::ReplaceNewFilesAtReboot)) &&
                       r.errorCode != ERROR_INVALID_NAME;
  // A path without a drive letter (a network share) has no drive to miss.
  if (r.target.size() >= 2 && r.target[1] == u':' && vk::DriveKind(r.target) == 0) {
    message += vk::Format(u"Drive %c: is not present.\r\n", r.target[0]);
    session.AddFailure(message);
    dropTemp();
    return false;
  }
  const vk::Streng reason = vk::SystemErrorText(r.errorCode);
  if (!reason.empty()) message += reason + u"\r\n\r\n";
  if (!attempt) {
    session.AddFailure(message);
    dropTemp();
    return false;
  }
  if (r.tempFile.empty()) {
    message += vk::Format(u"Failed to register '%s' for replacement because no temporary file could be created.\r\n%s\r\n\r\n",
                          r.target, vk::SystemErrorText(r.tempError));
    session.AddFailure(message);
    return false;
  }
  const DWORD attributes = GetFileAttributesW(vk::W(r.tempFile));
  // Only the protected bits go: READONLY|ARCHIVE becomes ARCHIVE, and READONLY alone becomes
  // NORMAL, since 0 would not be a valid attribute set.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kProtectedAttributes)) {
    const DWORD cleared = attributes & ~kProtectedAttributes;
    SetFileAttributesW(vk::W(r.tempFile), cleared ? cleared : FILE_ATTRIBUTE_NORMAL);
  }
  // The time goes onto the temporary file, so the file that replaces the target at restart carries
  // the entry's time.
  if (r.time) SetEntryFileTime(r.tempFile, r.time);
  if (MoveAtReboot(r.tempFile, r.target)) {
    // RestartWanted reads this flag to decide whether the run ends with a restart.
    session.SetProductFlag(flag::RestartRequired);
    message += vk::Format(u"\"%s\" was successfully registered for replacement.\r\nTemporary file is \"%s\"\r\n"
                          u"Reboot will be required.\r\n\r\n",
                          r.target, r.tempFile);
    session.Log(message);
    return true;
  }
  // The error is read before dropTemp, whose calls would overwrite it.
  const DWORD error = GetLastError();
  message += vk::Format(u"Failed to register '%s' for replacement with temporary file '%s'\r\n%s\r\n\r\n", r.target,
                        r.tempFile, vk::SystemErrorText(error));
  dropTemp();
  session.AddFailure(message);
  return false;
}

bool CreateRebootMarker(Session& session, const vk::Streng& installFolder) {
  if (!session.ProductFlag(flag::RebootMarker)) return false;
  const vk::Streng path = vk::JoinPath(installFolder, u"reboot.dat");
  {
    // The inner scope closes the handle before the deletion is scheduled.
    vk::FileHandle file(CreateFileW(vk::W(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
  }
  DeleteAtReboot(path);
  return true;
}

bool RequestSystemRestart() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw)) return false;
  vk::KernelHandle token(raw);
  // The result of enabling is ignored; only ExitWindowsEx's result is returned.
  SetShutdownPrivilege(token.get(), true);
  const bool ok = ExitWindowsEx(EWX_REBOOT | EWX_FORCEIFHUNG, 0x80040002) != 0;
  SetShutdownPrivilege(token.get(), false);
  return ok;
}

RestartRequest SetRestartRequest(RestartRequest request) {
  RestartRequest previous = CurrentRestartRequest();
  // A null request restores the system restart.
  CurrentRestartRequest() = request ? request : &RequestSystemRestart;
  return previous;
}

bool RestartWanted(Session& session) {
  if (!session.ProductFlag(flag::RestartRequired)) return false;
  // Silent mode answers Yes without asking, and the question is shown only after both checks pass.
  if (session.AutomaticMode() && !session.ProductFlag(flag::RebootQuestionInAutomaticMode)) return true;
  if (session.SilentMode()) return true;
  return session.User().Ask(session.Text(txt::RestartNow), session.Text(txt::QuestionCaption), Icon::Question, true);
}

bool RequestRestart() { return CurrentRestartRequest()(); }

bool RestartIfRequired(Session& session, const std::function<void()>& beforeRestart) {
  const bool restart = RestartWanted(session);
  // beforeRestart runs whether or not a restart follows.
  if (beforeRestart) beforeRestart();
  if (!restart) return false;
  RequestRestart();
  return true;
}

}  // namespace setup
