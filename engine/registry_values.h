#pragma once
// A small writer for single registry values of the kinds the uninstall entry uses. Every call
// returns the system error (0 on success) and leaves it as the thread's last error as well, so
// that LastSystemErrorText() describes the failure.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "lib/strings.h"
#include "lib/win32/registry.h"
#include "core/registry_path.h"
#include "core/uninstall_values.h"

namespace setup {

// The predefined key of a root; null for none and for the every-user pseudo-root.
HKEY RootKeyOf(RegistryRoot root);

// Opens or creates the key of a full path ("\HKLM\Software\...") with the access given (view
// bits included); a path without a known root fails with ERROR_BAD_PATHNAME. The every-user
// pseudo-root is not handled here.
uint32_t OpenOrCreateRegistryPath(const vk::Streng& fullPath, REGSAM access, vk::RegistryKey& key);

// Carries out one operation in key (op.key is not looked at). 8-bit text goes through the ANSI
// code page functions; deleting a value that is not there succeeds.
uint32_t ApplyRegistryValue(vk::RegistryKey& key, const RegValueOp& op);

// The installation's registry access: everything, in the 64-bit view for a 64-bit product
// (0x2000F, or 0x2010F).
REGSAM InstallRegistryAccess(bool product64);

// Opens or creates (OpenOrCreateKey with flags) the key of a full path through the root table.
// A path without a known root, and the every-user pseudo-root, fail with ERROR_BAD_PATHNAME (161).
// Returns the OpenOrCreateKey result; the status is the thread's last error.
int OpenRegistryKeyByPath(const vk::Streng& fullPath, uint32_t flags, REGSAM access, vk::RegistryKey& key);

// The user hives below HKEY_USERS that every-user paths stand for: the profile list's subkeys, or
// when it has none, HKEY_USERS' subkeys without ".DEFAULT" and the "_Classes" hives. Hives that
// are not loaded are on the list; the callers pass over what they cannot open.
std::vector<vk::Streng> UserHives();

// Creates path below every loaded user hive (access plus its view bits). False when any creation
// failed; the first failure's status stays the thread's last error.
bool CreateKeyForAllUsers(const vk::Streng& path, REGSAM access);

// Writes one value; with onlyIfMissing a value already there is left as it is and counts as
// success. The status is the thread's last error.
bool WriteValue(vk::RegistryKey& key, const vk::Streng& name, uint32_t type, const std::vector<uint8_t>& data,
                bool onlyIfMissing);

// The same in path below every loaded user hive, the keys created as needed; deleting a value that
// is not there succeeds. False when any hive failed, the first failure's status kept.
bool WriteValueForAllUsers(const vk::Streng& path, const vk::Streng& name, uint32_t type,
                           const std::vector<uint8_t>& data, bool onlyIfMissing, REGSAM access);
bool DeleteValueForAllUsers(const vk::Streng& path, const vk::Streng& name, REGSAM access);

}  // namespace setup
