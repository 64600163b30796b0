#include "install/previous_installation.h"

#include <windows.h>

#include "lib/format.h"
#include "lib/narrow_path.h"
#include "lib/win32/fileops.h"
#include "lib/win32/registry.h"
#include "core/previous_install.h"
#include "core/product_flags.h"
#include "core/uninstall_values.h"
#include "engine/engine_macros.h"
#include "engine/errors.h"
#include "engine/install_context.h"
#include "engine/product_key.h"
#include "engine/registry_values.h"
#include "engine/texts.h"
#include "install/default_folder.h"

namespace setup {

namespace {

// ProductFlags2 bit 13: the previous-installation text names a file of the earlier installation.

// Longer texts are no values an installation wrote.
constexpr size_t kMaxTextChars = 65536;

vk::Streng Text(const vk::RegistryKey& key, const vk::Streng& name) {
  return key.ReadText(name, kMaxTextChars).value_or(vk::Streng());
}

// The previous folder named by the previous-installation text: the registry value it names, or,
// when the product says so, the folder of the file it names.
vk::Streng FolderFromPreviousInstallText() {
  const InstallContext& c = Context();
  const vk::Streng reference = vk::Trim(vk::Cp1252ToStreng(c.settings.PreviousInstallText));
  if (reference.empty()) return {};
  if (c.ProductFlags2 & (1u << flag2::PreviousInstallFileOperation)) {
    const vk::Streng file = ExpandMacros(reference);
    return vk::IsFile(file) ? vk::PathFolder(file) : vk::Streng();
  }
  return ReadReferencedValue(reference);
}

}  // namespace

UninstallEntry FindInstalledProduct(const vk::Streng& name) {
  UninstallEntry entry;
  if (name.empty()) return entry;
  const vk::Streng path = vk::Streng(uninstall::kUninstallRoot) + u"\\" + name;
  vk::RegistryKey key;
  if (!key.Open(HKEY_LOCAL_MACHINE, path, KEY_QUERY_VALUE | KEY_WOW64_64KEY)) return entry;
  namespace V = entry_value;
  entry.UninstallString = Text(key, V::UninstallString);
  entry.QuietUninstallString = Text(key, V::QuietUninstallString);
  entry.installed = !entry.UninstallString.empty() || !entry.QuietUninstallString.empty();
  entry.InstallLocation = Text(key, V::InstallLocation);
  entry.DisplayVersion = Text(key, V::DisplayVersion);
  entry.ProductStartMenu = Text(key, V::ProductStartMenu);
  entry.NoDowngradeBelow = Text(key, V::NoDowngradeBelow);
  entry.SharedFiles = vk::StrengToAnsi(Text(key, V::SharedFiles));
  return entry;
}

vk::Streng ReadReferencedValue(const vk::Streng& reference) {
  const std::optional<RegistryValueReference> ref = ParseRegistryValueReference(reference);
  if (!ref) return {};
  vk::RegistryKey key;
  if (!key.Open(RootKeyOf(ref->root), ref->key, KEY_QUERY_VALUE | KEY_WOW64_64KEY)) return {};
  return Text(key, ref->value);
}

void LookUpPreviousInstallation(InstallRun&) {
  InstallContext& c = Context();
  const UninstallEntry entry = FindInstalledProduct(c.settings.UninstallKeyName);
  c.previousFolder = vk::Trim(entry.InstallLocation);
  if (c.previousFolder.empty()) c.previousFolder = vk::Trim(FolderFromPreviousInstallText());
  c.previousInstallExists = !c.previousFolder.empty() && vk::IsFolder(c.previousFolder);
  if (!c.previousInstallExists) {
    // A recorded installation whose folder has gone is no installation: a fresh run.
    c.previousFolder.clear();
    return;
  }
  c.previousVersion = vk::Trim(entry.DisplayVersion);
  c.previousSharedFiles = entry.SharedFiles;
  c.previousStartMenu = entry.ProductStartMenu;
}

}  // namespace setup
