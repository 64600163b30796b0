#include <windows.h>

#include "lib/format.h"
#include "lib/win32/registry.h"
#include "lib/win32/system_error.h"
#include "core/component_registration.h"
#include "engine/errors.h"
#include "engine/install_context.h"
#include "engine/install_log.h"
#include "install/component_registration.h"

namespace setup {

namespace {

constexpr REGSAM kAppletAccess = 0x2010F;  // read and write, in the 64-bit view

}  // namespace

// The applet's class and its place in the Control Panel's name space, always in the 64-bit
// view, where the Control Panel looks on 64-bit Windows whatever the installer's own bitness.
void RegisterControlPanelApplet(const ArchiveEntry& entry, const vk::Streng& target) {
  const vk::Streng name = AppletDisplayName(entry.textA, target);
  if (name.empty()) corruptInstaller(kAppletWithoutName, false);
  ShowRegistrationStatus(u"Control Panel extension \"" + name + u"\"");
  LogPrintW(u"Registering control panel applet \"%s\"...", name);
  const vk::Streng classId = vk::Cp1252ToStreng(entry.textD);
  if (!UsableClassId(classId)) corruptInstaller(kAppletWithoutClassId, false);

  for (const AppletKey& k : AppletKeys(name, classId, target, entry.textC)) {
    vk::RegistryKey key;
    if (!key.Create(HKEY_LOCAL_MACHINE, k.path, kAppletAccess)) {
      if (!k.required) continue;
      LogPrintW(u"FAILED!\r\n%s\r\n\r\n", vk::LastSystemErrorText());
      return;
    }
    if (k.recordForRemoval)
      Context().removalRecords.push_back({InstallContext::RemovalRecord::RegistryKey64, u"\\HKLM\\" + k.path});
    key.WriteText({}, k.value);
  }
  LogTextW(u"OK\r\n");
}

}  // namespace setup
