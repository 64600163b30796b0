/*
 * Deletes registry keys, key trees and values, treating a key or value that is not there as
 * already done, and lists the user hives that are loaded. DeleteTree recurses depth first. It
 * returns the last subkey error it met, unless deleting the key itself fails.
 */
#include "uninstall/registry_keys.h"

#include "lib/win32/registry.h"
#include "engine/registry_values.h"

namespace uninstall {

namespace {

// Key trees deeper than this are not the product's.
constexpr int kMaxTreeDepth = 64;

LONG Status() { return LONG(GetLastError()); }

LONG DeleteTree(HKEY parent, const vk::Streng& path, REGSAM view, int depth) {
  vk::RegistryKey key;
  // A link key is deleted itself, not the key it points to.
  LONG rc = key.OpenLinkItself(parent, path, KEY_READ | DELETE | view) ? ERROR_SUCCESS : Status();
  // A missing key counts as deleted, so a tree already removed by another step still reports
  // success.
  if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (rc != ERROR_SUCCESS) return rc;
  // At depth 64 the key's subkeys are not visited; only the key itself is tried.
  if (depth < kMaxTreeDepth) {
    // Names are taken first: deleting while enumerating shifts the indices.
    for (const vk::Streng& sub : key.SubkeyNames()) {
      const LONG subRc = DeleteTree(key.get(), sub, view, depth + 1);
      if (subRc != ERROR_SUCCESS) rc = subRc;
    }
  }
  key.Close();
  const LONG own = vk::DeleteRegistryKey(parent, path, view) ? ERROR_SUCCESS : Status();
  // The key vanished between the walk and the delete, so the subkeys' result stands.
  if (own == ERROR_FILE_NOT_FOUND) return rc;
  return own != ERROR_SUCCESS ? own : rc;
}

}  // namespace

LONG DeleteKeyTree(HKEY parent, const vk::Streng& path, REGSAM view) {
  if (path.empty()) return ERROR_INVALID_PARAMETER;  // never the parent itself
  return DeleteTree(parent, path, view, 0);
}

bool DeleteKeyIfEmpty(HKEY parent, const vk::Streng& path, REGSAM view) {
  if (path.empty()) return false;
  vk::RegistryKey key;
  if (!key.Open(parent, path, KEY_QUERY_VALUE | view)) return false;
  // A count that cannot be read compares unequal to 0 here, so such a key is kept.
  if (key.SubkeyCount() != 0u || key.ValueCount() != 0u) return false;
  key.Close();
  return vk::DeleteRegistryKey(parent, path, view);
}

LONG DeleteRegistryValue(HKEY parent, const vk::Streng& path, const vk::Streng& name, REGSAM view) {
  vk::RegistryKey key;
  const LONG rc = key.Open(parent, path, KEY_SET_VALUE | view) && key.DeleteValue(name) ? ERROR_SUCCESS : Status();
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

std::vector<vk::Streng> LoadedUserHives() {
  std::vector<vk::Streng> loaded;
  for (const vk::Streng& hive : setup::UserHives()) {
    if (vk::RegistryKey().Open(HKEY_USERS, hive, KEY_READ)) loaded.push_back(hive);
  }
  return loaded;
}

}  // namespace uninstall
