#include "uninstall/associations.h"

#include <windows.h>

#include "lib/win32/registry.h"
#include "core/associations.h"
#include "uninstall/registry_keys.h"

namespace uninstall {

namespace {

constexpr REGSAM kAccess = KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_ENUMERATE_SUB_KEYS | DELETE;
// A default value longer than this is not one the installation saved.
constexpr size_t kMaxValueChars = 32 * 1024;

// status: why the key could not be opened.
vk::RegistryKey Open(HKEY parent, const vk::Streng& path, LONG* status = nullptr) {
  vk::RegistryKey key;
  const bool opened = key.Open(parent, path, kAccess);
  if (status) *status = opened ? ERROR_SUCCESS : LONG(GetLastError());
  return key;
}

// A string value (REG_SZ or REG_EXPAND_SZ); empty when missing or of another type.
vk::Streng ReadString(const vk::RegistryKey& key, const vk::Streng& name) {
  return key.ReadText(name, kMaxValueChars).value_or(vk::Streng());
}

// Keys whose contents cannot be counted are taken as not empty.
bool HasSubkeys(const vk::RegistryKey& key) { return key.SubkeyCount().value_or(1) != 0; }
bool HasValues(const vk::RegistryKey& key) { return key.ValueCount().value_or(1) != 0; }

// When the backup value holds a non-blank text: makes it the default value, deletes the backup
// and returns true. Otherwise deletes the default value when asked to.
bool RestoreDefault(vk::RegistryKey& key, const vk::Streng& backupName, bool deleteWithoutBackup) {
  const vk::Streng backup = ReadString(key, backupName);
  if (!vk::Trim(backup).empty() && key.WriteText(u"", backup)) {
    key.DeleteValue(backupName);
    return true;
  }
  if (deleteWithoutBackup) key.DeleteValue(u"");
  return false;
}

// The extension's own part: its default value and the "Open With" entry. True when the
// extension key has no earlier default to go back to.
bool RestoreExtension(const vk::Streng& extension, const vk::Streng& programId, const vk::Streng& verb,
                      const vk::Streng& backupName) {
  vk::RegistryKey key = Open(HKEY_CLASSES_ROOT, extension);
  if (!key) return true;
  const bool created = !RestoreDefault(key, backupName, false);
  if (vk::EqualsNoCase(verb, u"open")) {
    vk::RegistryKey openWith = Open(key.get(), u"OpenWithProgids");
    if (openWith) {
      openWith.DeleteValue(programId);
      const bool empty = !HasValues(openWith) && !HasSubkeys(openWith);
      openWith.Close();
      if (empty) vk::DeleteRegistryKey(key.get(), u"OpenWithProgids", 0);
    }
  }
  return created;
}

// The program identifier's part. True when the key is gone or has no subkeys left. Only the
// system's "not found" means gone: a key that cannot be opened (access denied, say) is
// somebody's, and it stays with its extension.
bool RestoreProgramId(const vk::Streng& programId, const vk::Streng& verb, bool hasIcon,
                      const vk::Streng& backupName) {
  LONG status = ERROR_SUCCESS;
  vk::RegistryKey key = Open(HKEY_CLASSES_ROOT, programId, &status);
  if (!key) return status == ERROR_FILE_NOT_FOUND;
  RestoreDefault(key, backupName, false);
  if (hasIcon) {
    vk::RegistryKey icon = Open(key.get(), u"DefaultIcon");
    if (icon) {
      const bool restored = RestoreDefault(icon, backupName, true);
      icon.Close();
      if (!restored) DeleteKeyTree(key.get(), u"DefaultIcon", 0);
    }
  }
  vk::RegistryKey shell = Open(key.get(), u"shell");
  if (shell) {
    RestoreDefault(shell, backupName, true);
    if (!verb.empty()) {
      bool restored = false;
      vk::RegistryKey command = Open(shell.get(), verb + u"\\command");
      if (command) {
        restored = RestoreDefault(command, backupName, true);
        command.Close();
      }
      if (!restored) DeleteKeyTree(shell.get(), verb, 0);
    }
    const bool empty = !HasSubkeys(shell);
    shell.Close();
    if (empty) DeleteKeyTree(key.get(), u"shell", 0);
  }
  return !HasSubkeys(key);
}

// An extension key the installation created goes when it no longer points anywhere: its
// default is cleared when it still names the program identifier, and the key is deleted when
// nothing else is left in it (another program's entries keep it).
void RemoveCreatedExtension(const vk::Streng& extension, const vk::Streng& programId) {
  vk::RegistryKey key = Open(HKEY_CLASSES_ROOT, extension);
  if (!key) return;
  if (vk::EqualsNoCase(ReadString(key, u""), programId)) key.DeleteValue(u"");
  const bool empty = !HasValues(key) && !HasSubkeys(key);
  key.Close();
  if (empty) vk::DeleteRegistryKey(HKEY_CLASSES_ROOT, extension, 0);
}

}  // namespace

void RestoreAssociations(const std::vector<FileAssociation>& records, const vk::Streng& displayName) {
  const vk::Streng backupName = AssociationBackupName(displayName);
  for (const FileAssociation& record : records) {
    const vk::Streng extension = vk::Trim(vk::AnsiToStreng(record.extension));
    const vk::Streng programId = vk::Trim(vk::AnsiToStreng(record.programId));
    const vk::Streng verb = vk::Trim(vk::AnsiToStreng(record.verb));
    if (extension.empty() || programId.empty()) continue;
    const bool extensionCreated = RestoreExtension(extension, programId, verb, backupName);
    const bool programIdGone = RestoreProgramId(programId, verb, !vk::Trim(record.icon).empty(), backupName);
    if (!programIdGone) continue;
    DeleteKeyTree(HKEY_CLASSES_ROOT, programId, 0);
    if (extensionCreated) RemoveCreatedExtension(extension, programId);
  }
}

}  // namespace uninstall
