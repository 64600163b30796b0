#pragma once
// One open registry key, closed when the object goes. Every call returns whether it succeeded and
// leaves the registry's status as the thread's last error (ERROR_SUCCESS included), so that the
// caller can tell "not there" from "not allowed" and describe the failure. The registry view
// (KEY_WOW64_64KEY, KEY_WOW64_32KEY) travels in the access mask, as Windows takes it.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "lib/strings.h"
#include "lib/win32/handle.h"

namespace vk {

class RegistryKey {
public:
  RegistryKey() = default;
  RegistryKey(RegistryKey&&) noexcept = default;
  RegistryKey& operator=(RegistryKey&&) noexcept = default;

  // parent is a predefined root (HKEY_LOCAL_MACHINE, ...) or an open key's get(); an empty path
  // opens parent itself once more. A key held before is closed first.
  bool Open(HKEY parent, const Streng& path, REGSAM access);
  // A symbolic link key itself rather than the key it points to: for deleting the link.
  bool OpenLinkItself(HKEY parent, const Streng& path, REGSAM access);
  // Opens the key, creating it and the keys above it as needed (non-volatile).
  bool Create(HKEY parent, const Streng& path, REGSAM access);
  void Close() { key_.reset(); }

  HKEY get() const noexcept { return key_.get(); }
  // The key's full name when OpenOrCreateKey opened it ("HKEY_LOCAL_MACHINE\Software\Vendor\"),
  // else empty.
  const Streng& FullName() const noexcept { return fullName_; }
  explicit operator bool() const noexcept { return key_.valid(); }

  // Reads give nothing when the value is missing, of another type or longer than its bound; a
  // wrong type leaves ERROR_UNSUPPORTED_TYPE, a longer value ERROR_MORE_DATA. The empty name is
  // the key's default value.

  // A REG_SZ or REG_EXPAND_SZ value of at most maxChars stored characters (a stored terminator
  // counts). The text ends at the first terminator or with the data, whichever comes first.
  std::optional<Streng> ReadText(const Streng& name, size_t maxChars) const;
  // The same as 8-bit text in the ANSI code page, through the system's own conversion, so that
  // text written with WriteAnsiText comes back byte for byte. maxBytes bounds the stored data.
  std::optional<String> ReadAnsiText(const Streng& name, size_t maxBytes) const;
  // Exactly four bytes of REG_DWORD, eight of REG_QWORD.
  std::optional<uint32_t> ReadDword(const Streng& name) const;
  std::optional<uint64_t> ReadQword(const Streng& name) const;
  // The data of any type, at most maxBytes; type receives the value's type.
  std::optional<std::vector<uint8_t>> ReadBytes(const Streng& name, size_t maxBytes, DWORD* type = nullptr) const;

  // Whether the value is there (of any type and size); ERROR_FILE_NOT_FOUND when it is not.
  bool HasValue(const Streng& name) const;

  // Text is stored with its terminator.
  bool WriteText(const Streng& name, const Streng& text);            // REG_SZ
  bool WriteExpandableText(const Streng& name, const Streng& text);  // REG_EXPAND_SZ
  bool WriteAnsiText(const Streng& name, const String& text);        // REG_SZ through the ANSI call
  bool WriteDword(const Streng& name, uint32_t value);
  bool WriteQword(const Streng& name, uint64_t value);
  bool WriteBytes(const Streng& name, DWORD type, const std::vector<uint8_t>& data);
  // ERROR_FILE_NOT_FOUND when there was no such value.
  bool DeleteValue(const Streng& name);
  // The subkey with everything below it; the key needs DELETE, KEY_ENUMERATE_SUB_KEYS,
  // KEY_QUERY_VALUE and KEY_SET_VALUE access.
  bool DeleteSubtree(const Streng& path);

  // The names of the subkeys, in the system's order; a name longer than a key name may be is
  // passed over.
  std::vector<Streng> SubkeyNames() const;
  std::optional<uint32_t> SubkeyCount() const;
  std::optional<uint32_t> ValueCount() const;

private:
  bool WriteWide(const Streng& name, DWORD type, const Streng& text);

  friend int OpenOrCreateKey(RegistryKey&, HKEY, const Streng&, uint32_t, REGSAM);

  RegKey key_;
  Streng fullName_;
};

// The long name of a predefined root ("HKEY_LOCAL_MACHINE", ...); empty for any other key.
Streng RegistryRootLongName(HKEY root);

// OpenOrCreateKey flags.
namespace RegistryOpen {
constexpr uint32_t ErrorBox = 0x10;          // a failure is shown with the system's error text
constexpr uint32_t OpenOnly = 0x40;          // never create
constexpr uint32_t DefaultSecurity = 0x800;  // a new key takes the system's default descriptor
}  // namespace RegistryOpen

// The results of OpenOrCreateKey.
constexpr int kKeyNotOpened = 0;
constexpr int kKeyCreated = 1;
constexpr int kKeyOpened = 2;

// Opens root\path into key, creating it (and the keys above it) unless OpenOnly. A new key gets the
// installation's descriptor (administrators and SYSTEM full control, users read, inherited by the
// keys below it) unless DefaultSecurity, or the root is HKEY_CURRENT_USER or HKEY_USERS (a user's
// keys take their hive's own, which lets the user write); where the system refuses that
// descriptor the key is created with the default one. With ErrorBox a failure is shown in a box
// captioned "Registry Error". The system's status stays the thread's last error.
int OpenOrCreateKey(RegistryKey& key, HKEY root, const Streng& path, uint32_t flags, REGSAM access);

// Deletes parent\path, which must have no subkeys, in the view given (0, KEY_WOW64_64KEY or
// KEY_WOW64_32KEY). The status is the thread's last error.
bool DeleteRegistryKey(HKEY parent, const Streng& path, REGSAM view);

}  // namespace vk
