#pragma once
// A small writer for single registry values of the kinds the uninstall entry uses. Every call
// returns the system error (0 on success) and leaves it as the thread's last error as well, so
// that LastSystemErrorText() describes the failure.
#include <windows.h>

#include <cstdint>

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

}  // namespace setup
