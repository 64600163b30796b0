/*
 * Maps full registry paths onto the predefined roots, applies single value operations, and repeats
 * a key or value operation under every loaded user hive. Each public function leaves its status as
 * the thread's last error: Done sets it from an explicit code, and Status reads what the registry
 * wrapper left. UserHives supplies the hive names, and ForEachUserHive opens each hive, runs a
 * step in the key below it and keeps only the first failure.
 */
#include "engine/registry_values.h"

#include <functional>

#include "core/registry_entries.h"
#include "core/registry_path.h"

namespace setup {

namespace {

// Sets and returns the same code, so callers that check the return value and callers that read the
// last error agree.
uint32_t Done(LSTATUS rc) {
  SetLastError(DWORD(rc));
  return uint32_t(rc);
}

// The status a wrapper call left.
uint32_t Status() { return uint32_t(GetLastError()); }

}  // namespace

// None and the every-user pseudo-root map to null, which callers report as ERROR_BAD_PATHNAME.
HKEY RootKeyOf(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
    case RegistryRoot::CurrentUser: return HKEY_CURRENT_USER;
    case RegistryRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
    case RegistryRoot::Users: return HKEY_USERS;
    case RegistryRoot::CurrentConfig: return HKEY_CURRENT_CONFIG;
    case RegistryRoot::DynData: return HKEY_DYN_DATA;
    case RegistryRoot::None:
    case RegistryRoot::AllUsers: break;
  }
  return nullptr;
}

uint32_t OpenOrCreateRegistryPath(const vk::Streng& fullPath, REGSAM access, vk::RegistryKey& key) {
  const RegistryPath p = ParseRegistryPath(fullPath);
  HKEY root = RootKeyOf(p.root);
  if (!root) return Done(ERROR_BAD_PATHNAME);
  // Create's result is not used; the status is whatever the wrapper left as the last error.
  key.Create(root, p.key, access);
  return Status();
}

uint32_t ApplyRegistryValue(vk::RegistryKey& key, const RegValueOp& op) {
  switch (op.kind) {
    case RegValueKind::Wide: key.WriteText(op.name, op.wide); return Status();
    case RegValueKind::Expand: key.WriteExpandableText(op.name, op.wide); return Status();
    case RegValueKind::Ansi: key.WriteAnsiText(op.name, op.text); return Status();
    // Only the low 32 bits are written: 0x100000001 stores 1.
    case RegValueKind::Dword: key.WriteDword(op.name, uint32_t(op.number)); return Status();
    case RegValueKind::Qword: key.WriteQword(op.name, op.number); return Status();
    case RegValueKind::Delete:
      // A missing value counts as done, and the last error is reset to 0 as well.
      if (!key.DeleteValue(op.name) && GetLastError() == ERROR_FILE_NOT_FOUND) return Done(ERROR_SUCCESS);
      return Status();
  }
  return Done(ERROR_INVALID_PARAMETER);
}

// Without the 64-bit bit no view flag is set, so the process's default view applies.
REGSAM InstallRegistryAccess(bool product64) { return 0x2000F | (product64 ? KEY_WOW64_64KEY : 0); }

int OpenRegistryKeyByPath(const vk::Streng& fullPath, uint32_t flags, REGSAM access, vk::RegistryKey& key) {
  const RegistryPath p = ParseRegistryPath(fullPath);
  HKEY root = RootKeyOf(p.root);
  if (!root) {
    // The key is closed so that the caller is not left holding a key it opened earlier.
    key.Close();
    Done(ERROR_BAD_PATHNAME);
    return vk::kKeyNotOpened;
  }
  return vk::OpenOrCreateKey(key, root, p.key, flags, access);
}

std::vector<vk::Streng> UserHives() {
  const auto names = [](HKEY root, const vk::Streng& path) {
    vk::RegistryKey key;
    // A key that cannot be opened yields an empty list rather than a failure.
    if (!key.Open(root, path, KEY_ENUMERATE_SUB_KEYS)) return std::vector<vk::Streng>();
    return key.SubkeyNames();
  };
  return uninstall::SelectUserHives(
      names(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList"),
      names(HKEY_USERS, u""));
}

namespace {

// Only the caller's view bits reach the hive open, so the hive and the key below it are in the
// same view.
constexpr REGSAM kViewBits = KEY_WOW64_64KEY | KEY_WOW64_32KEY;
// What a hive is opened with before a key is made below it.
constexpr REGSAM kHiveAccess = 0x20009;

// Runs step in the key path below every loaded hive (created unless openOnly; a hive where the key
// cannot be opened with openOnly is passed over). False when any creation or step failed; the
// first failure's status is left as the thread's last error.
bool ForEachUserHive(const vk::Streng& path, REGSAM access, bool openOnly,
                     const std::function<bool(vk::RegistryKey&)>& step) {
  uint32_t firstFailure = ERROR_SUCCESS;
  for (const vk::Streng& name : UserHives()) {
    vk::RegistryKey hive;
    if (!hive.Open(HKEY_USERS, name, kHiveAccess | (access & kViewBits))) continue;  // not loaded
    vk::RegistryKey key;
    // Below an opened hive, too, the user's key takes the hive's own descriptor.
    const uint32_t flags = vk::RegistryOpen::DefaultSecurity | (openOnly ? vk::RegistryOpen::OpenOnly : 0);
    if (!vk::OpenOrCreateKey(key, hive.get(), path, flags, access)) {
      // With openOnly a hive without the key is passed over, so deleting from users who lack the
      // key is no failure.
      if (openOnly && GetLastError() == ERROR_FILE_NOT_FOUND) continue;
      if (firstFailure == ERROR_SUCCESS) firstFailure = Status();
      continue;
    }
    // CreateKeyForAllUsers passes no step, so opening or creating the key is the whole operation.
    if (step && !step(key) && firstFailure == ERROR_SUCCESS) firstFailure = Status();
  }
  // On success this resets the last error to 0, so earlier hives' statuses do not leak.
  Done(firstFailure);
  return firstFailure == ERROR_SUCCESS;
}

}  // namespace

bool CreateKeyForAllUsers(const vk::Streng& path, REGSAM access) { return ForEachUserHive(path, access, false, {}); }

bool WriteValue(vk::RegistryKey& key, const vk::Streng& name, uint32_t type, const std::vector<uint8_t>& data,
                bool onlyIfMissing) {
  // A value already there returns true at once, and the last error is not set here.
  if (onlyIfMissing && key.HasValue(name)) return true;
  return key.WriteBytes(name, DWORD(type), data);
}

bool WriteValueForAllUsers(const vk::Streng& path, const vk::Streng& name, uint32_t type,
                           const std::vector<uint8_t>& data, bool onlyIfMissing, REGSAM access) {
  return ForEachUserHive(path, access, false,
                         [&](vk::RegistryKey& key) { return WriteValue(key, name, type, data, onlyIfMissing); });
}

bool DeleteValueForAllUsers(const vk::Streng& path, const vk::Streng& name, REGSAM access) {
  return ForEachUserHive(path, access, true, [&](vk::RegistryKey& key) {
    // A value that is already missing counts as deleted.
    return key.DeleteValue(name) || GetLastError() == ERROR_FILE_NOT_FOUND;
  });
}

}  // namespace setup
