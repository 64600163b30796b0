#include <windows.h>

#include "lib/win32/registry.h"
#include "core/component_registration.h"
#include "engine/system_folders.h"
#include "install/component_registration.h"

namespace setup {

namespace {

bool g_fontRegistered = false;

}  // namespace

// The face name as the registry's value name and the file as its data, so that the font is
// there at every start of the system; added to the running session at once as well.
void RegisterFont(const ArchiveEntry& entry, const vk::Streng& target) {
  ShowRegistrationStatus(target);
  vk::RegistryKey fonts;
  if (fonts.Create(HKEY_LOCAL_MACHINE, OperatingSystemInfo().ntPlatform ? kFontsKeyNt : kFontsKey9x, KEY_SET_VALUE))
    fonts.WriteText(vk::Utf8ToStreng(entry.textA), FontRegistryFile(target, FolderPath(SystemFolder::Fonts)));
  AddFontResourceW(vk::W(target));
  g_fontRegistered = true;
}

// Not sent per font: programs rebuild their font lists on each broadcast.
void NotifyFontChange() {
  if (!g_fontRegistered) return;
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
}

}  // namespace setup
