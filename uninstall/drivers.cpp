#include "uninstall/drivers.h"

#include <windows.h>

#include "lib/narrow_path.h"
#include "lib/win32/fileops.h"
#include "lib/win32/system_library.h"

namespace uninstall {

namespace {

constexpr DWORD kForceDelete = 0x0001;  // SUOI_FORCEDELETE
using UninstallOemInf = BOOL WINAPI(const wchar_t* infFileName, DWORD flags, void* reserved);

// Does nothing yet; the firewall's COM objects come in here.
class NoFirewall final : public FirewallControl {
public:
  void ClosePort(int, int, const vk::Streng&) override {}
  void RemoveApplication(const vk::Streng&) override {}
};

// The system keeps a precompiled copy (.pnf) beside each INF of its store. Windows removes it with
// the INF; Wine leaves it behind, so it goes here when the INF went. Only a name in the store's
// own folder is touched.
void RemovePrecompiledInf(const vk::Streng& infName) {
  const size_t dot = infName.rfind(u'.');
  if (dot == vk::Streng::npos || dot == 0) return;
  const vk::Streng folder = vk::JoinPath(vk::WindowsFolder(), u"inf");
  if (vk::IsFile(vk::JoinPath(folder, infName))) return;
  const vk::Streng precompiled = vk::JoinPath(folder, infName.substr(0, dot) + u".pnf");
  if (vk::IsFile(precompiled)) vk::DeleteFileEx(precompiled);
}

}  // namespace

void UninstallDrivers(const std::vector<vk::String>& drivers) {
  if (drivers.empty()) return;
  const vk::Library setupApi = vk::LoadSystemLibrary(L"setupapi.dll");
  const auto uninstallInf = setupApi.GetProc<UninstallOemInf>("SetupUninstallOEMInfW");
  if (!uninstallInf) return;
  for (const vk::String& line : drivers) {
    const vk::Streng name = vk::PathFileName(vk::Trim(vk::DecodeNarrowPath(vk::Trim(line))));
    if (name.empty()) continue;
    if (!uninstallInf(vk::W(name), kForceDelete, nullptr)) continue;
    RemovePrecompiledInf(name);
  }
}

FirewallControl& SystemFirewall() {
  static NoFirewall firewall;
  return firewall;
}

void RemoveFirewallEntries(const std::vector<vk::String>& lines, const vk::Streng& installFolder,
                           const std::function<vk::Streng(const vk::Streng&)>& expandPathMacros) {
  RemoveFirewallEntries(lines, installFolder, expandPathMacros, SystemFirewall());
}

}  // namespace uninstall
