/*
 * Checks the installer file before the uninstaller's bytes are taken from it. verifyIntegrity
 * always reads the part in front of the section into c.front first, then compares a checksum of it
 * with the header's value (mode 1) or has WinVerifyTrust check the file's signature (mode 2). Any
 * failure ends in corruptInstaller. buildEngineImage passes that same c.front to BuildEngineImage,
 * so it must run after verifyIntegrity.
 */
#include "engine/integrity.h"

#include <windows.h>
#include <softpub.h>
#include <wintrust.h>

#include "lib/win32/system_library.h"
#include "engine/errors.h"
#include "engine/install_context.h"

namespace setup {

namespace {

// Any other mode value checks nothing beyond reading the front.
constexpr uint32_t kIntegrityChecksum = 1;
constexpr uint32_t kIntegritySignature = 2;

using WinVerifyTrustFn = decltype(WinVerifyTrust);

// Loaded once and kept: the library stays for the process.
WinVerifyTrustFn* LoadWinVerifyTrust() {
  // Both statics persist for the process: once the function is found, later calls return it at
  // once; a failed load is tried again on the next call.
  static vk::Library library;
  static WinVerifyTrustFn* function = nullptr;
  if (function) return function;
  if (!library) library = vk::LoadSystemLibrary(L"wintrust.dll");
  function = library.GetProc<WinVerifyTrustFn>("WinVerifyTrust");
  return function;
}

}  // namespace

TrustFacts VerifyFileSignature(const vk::Streng& path) {
  TrustFacts facts;
  WinVerifyTrustFn* verify = LoadWinVerifyTrust();
  // Without the function there is no result to report, only that the check was unavailable.
  if (!verify) {
    facts.available = false;
    return facts;
  }
  WINTRUST_FILE_INFO file = {};
  file.cbStruct = sizeof file;
  file.pcwszFilePath = vk::W(path);
  WINTRUST_DATA data = {};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  // The verify action leaves state data in `data`; the close action below releases it, so the two
  // calls always come as a pair.
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  // GCC has no structured exception handling: a fault inside the call reaches the crash filter
  // rather than outcome 15.
  SetLastError(0);
  // The last error is read right away, before the close call can overwrite it.
  facts.result = static_cast<uint32_t>(verify(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data));
  facts.lastError = GetLastError();
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  verify(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return facts;
}

void verifyIntegrity(Container& c, uint32_t mode) {
  const int front = ReadFront(*c.fileView, c.location, c.front);
  if (front != kOk) corruptInstaller(front, false);
  if (mode == kIntegrityChecksum) {
    if (EngineChecksum(c.front.data(), c.front.size(), c.location.peOffset) != c.header.engineChecksum)
      corruptInstaller(kEngineChecksumMismatch, false);
  } else if (mode == kIntegritySignature) {
    const TrustFacts facts = VerifyFileSignature(c.path);
    const int outcome = TrustOutcome(facts);
    // A rejected outcome becomes code 1000 + outcome (outcome 3 gives 1003), with its system error
    // set as the thread's last error for the report.
    if (!TrustOutcomeAccepted(outcome)) {
      SetLastError(TrustOutcomeSystemError(facts));
      corruptInstaller(1000 + outcome, true);
    }
  }
}

void buildEngineImage(Container& c) {
  InstallContext& context = Context();
  // Without the flag no image is built: the whole file is copied later instead.
  if (!(context.ProductFlags2 & kBuildEngineImage)) {
    // The whole file would hold the archive too (file mode): it is copied when it is written.
    context.engineImageIsWholeFile = true;
    context.engineImage.clear();
    return;
  }
  const int built = BuildEngineImage(*c.fileView, c.location, c.front, context.ProductFlags2, context.engineImage);
  if (built != kOk) corruptInstaller(built, false);
  context.engineImageIsWholeFile = false;
}

}  // namespace setup
