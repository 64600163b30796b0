#include <windows.h>

#include "lib/format.h"
#include "lib/narrow_path.h"
#include "lib/win32/system_error.h"
#include "core/overwrite.h"
#include "core/uninstall_data.h"
#include "engine/install_context.h"
#include "engine/install_log.h"
#include "engine/interaction.h"
#include "engine/progress.h"
#include "engine/windows_installer.h"
#include "install/component_registration.h"

namespace setup {

namespace {

constexpr int kNoUserInterface = 2;            // INSTALLUILEVEL_NONE
constexpr UINT kInstallerCrashed = 0x8000FFFF;

UINT RunPackage(const vk::Streng& package, int level) {
  try {
    void* parent = ProgressWindowHandle();
    if (!parent) parent = User().OwnerWindow();
    // The package must not restart the system under the installer; a restart it needs is its
    // result (3010), reported by the caller.
    return RunWindowsInstaller(package, L"REBOOT=R", Context().silentMode ? kNoUserInterface : level, parent);
  } catch (...) {
    return kInstallerCrashed;
  }
}

}  // namespace

void InstallMsiPackage(const ArchiveEntry& entry, const vk::Streng& target) {
  ShowRegistrationStatus(target);
  const vk::Streng line = vk::Format(u"Installing MSI package \"%s\"...", target);
  LogTextW(line);
  const UINT result = RunPackage(target, entry.msiUiLevel);
  if (result == ERROR_SUCCESS) {
    LogTextW(u"OK\r\n");
    if (entry.flags & EntryFlag::RecordMsiPackage)
      uninstall::ProcessUninstallData().packages.push_back(uninstall::PackageLine(target, entry.msiUiLevel));
    return;
  }
  // A restart the package asks for (3010) counts as a failure too: the product is not ready
  // until the system has restarted.
  const vk::Streng failed = vk::Format(u"FAILED code %u: %s\r\n", unsigned(result), vk::SystemErrorText(result));
  LogTextW(failed);
  AddFailureText(line + failed);
}

}  // namespace setup
