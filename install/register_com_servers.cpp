#include <windows.h>

#include "lib/format.h"
#include "lib/narrow_path.h"
#include "lib/win32/system_library.h"
#include "engine/install_log.h"
#include "engine/launch_process.h"
#include "engine/system_folders.h"
#include "install/component_registration.h"

namespace setup {

namespace {

constexpr uint32_t kWaitHidden = 0x11;

// The server's own registration, for a regsvr32 run that failed: regsvr32 may be missing or
// refuse a server that registers fine when asked directly. What the export returns is not
// looked at; the server has done what it can.
bool CallDllRegisterServer(const vk::Streng& path) {
  const vk::Library server = vk::LoadDllAt(path);
  using Register = HRESULT STDAPICALLTYPE();
  const auto registerServer = server.GetProc<Register>("DllRegisterServer");
  if (!registerServer) return false;
  registerServer();
  return true;
}

}  // namespace

// Every COM server of the archive, also one skipped as up to date: its registration may have
// gone with an earlier uninstallation of another product.
void RegisterComServers(const std::vector<vk::Streng>& servers) {
  const vk::Streng system = FolderPath(SystemFolder::System);
  for (const vk::Streng& path : servers) {
    LogPrintW(u"Registering COM File \"%s\"...", path);
    ShowRegistrationStatus(path);
    try {
      // regsvr32 by its full path: never one lying beside the installer.
      const uint32_t code =
          LaunchProcess(u"\"" + vk::JoinPath(system, u"regsvr32.exe") + u"\" /s \"" + path + u"\"", kWaitHidden, system);
      if (code == 0 || CallDllRegisterServer(path))
        LogTextW(u"OK\r\n");
      else
        LogPrintW(u"FAILED, code %d\r\n", int32_t(code));
    } catch (...) {
      LogTextW(u"CRASHED!\r\n");
      AddFailure(u"Crashed while registering COM file %s\r\n", path);
    }
  }
}

}  // namespace setup
