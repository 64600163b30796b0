#include "engine/run_trace.h"

#include <windows.h>

#include "lib/strings.h"
#include "lib/win32/file.h"

namespace setup {

namespace {

// Read once: the trace's file for the whole run.
const vk::Streng& TraceFile() {
  static const vk::Streng file = [] {
    const DWORD error = GetLastError();
    wchar_t buffer[MAX_PATH * 2];
    const DWORD n = GetEnvironmentVariableW(L"BRIMSTEAD_TRACE", buffer, DWORD(std::size(buffer)));
    SetLastError(error);
    return n > 0 && n < std::size(buffer) ? vk::FromW(buffer) : vk::Streng();
  }();
  return file;
}

}  // namespace

bool TraceOn() { return !TraceFile().empty(); }

// Opened for each line and closed again, so that every line is on disk even when the run ends
// abruptly, and another process (the uninstaller copy) may append too.
void Trace(std::string_view line) {
  if (!TraceOn()) return;
  const DWORD error = GetLastError();
  vk::File file;
  if (file.Open(TraceFile(), vk::FileMode::Write | vk::FileMode::OpenAlways | vk::FileMode::ShareRead |
                                 vk::FileMode::ShareWrite | vk::FileMode::NoSharingRetry) == vk::FileErr::Success &&
      file.Seek(0, vk::SeekFrom::End)) {
    std::string text(line);
    text += "\r\n";
    file.Write(text.data(), int64_t(text.size()));
  }
  file.Close();
  SetLastError(error);
}

}  // namespace setup
