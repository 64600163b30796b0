/*
 * Copies each collected driver INF into the Windows driver store through SetupCopyOEMInfW, loaded
 * at run time from setupapi.dll. If the library or the function is missing, one line is logged and
 * every driver is skipped. Each success logs the store's file name and adds it to the uninstall
 * data; each failure logs the system error code and its reason.
 */
#include <windows.h>
#include <setupapi.h>

#include "lib/format.h"
#include "lib/win32/system_error.h"
#include "lib/win32/system_library.h"
#include "core/component_registration.h"
#include "core/uninstall_data.h"
#include "engine/install_log.h"
#include "install/component_registration.h"

namespace setup {

namespace {

using CopyOemInf = BOOL WINAPI(const wchar_t* source, const wchar_t* mediaLocation, DWORD mediaType, DWORD style,
                               wchar_t* destination, DWORD destinationSize, DWORD* requiredSize, wchar_t** component);

}  // namespace

// Each INF goes into the system's driver store; the name the system gives it there is what the
// uninstaller removes.
void InstallDrivers(const std::vector<vk::Streng>& infFiles) {
  if (infFiles.empty()) return;
  const vk::Library setupApi = vk::LoadSystemLibrary(L"setupapi.dll");
  if (!setupApi) {
    LogTextW(u"Cannot install INF files...unable to open Setupapi.dll\r\n");
    return;
  }
  const auto copyOemInf = setupApi.GetProc<CopyOemInf>("SetupCopyOEMInfW");
  if (!copyOemInf) {
    LogTextW(u"Cannot install INF files...unable to link to SetupCopyOEMInf()\r\n");
    return;
  }
  LogTextW(u"\r\n");
  for (const vk::Streng& path : infFiles) {
    ShowRegistrationStatus(path);
    LogPrintW(u"Installing driver \"%s\"...", path);
    wchar_t destination[MAX_PATH] = {};
    // The store's file name lands in destination, limited to MAX_PATH characters; the other
    // outputs are not requested.
    if (copyOemInf(vk::W(path), nullptr, SPOST_PATH, 0, destination, MAX_PATH, nullptr, nullptr)) {
      // The last slot is terminated so the conversion cannot run past the buffer.
      destination[MAX_PATH - 1] = 0;
      const vk::Streng name = vk::FromW(destination);
      if (name.empty()) {
        LogTextW(u"OK, but resulting filepath is unknown\r\n");
      } else {
        LogPrintW(u"OK\r\nFinal driver location: %s\r\n", name);
        uninstall::AddDriver(uninstall::ProcessUninstallData(), name);
      }
      continue;
    }
    const DWORD code = GetLastError();
    LogPrintW(u"FAILED!  Code %u: %s\r\n", unsigned(code),
              DriverFailureReason(code, vk::SystemHasErrorText(code), vk::SystemErrorText(code)));
  }
}

}  // namespace setup
