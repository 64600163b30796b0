/*
 * Wraps the Win32 registry calls for one open key, and for opening, creating and deleting keys by
 * path. Each call ends in Done, which turns the registry's status into a bool and leaves it as the
 * thread's last error. Reads go through QueryValue, which asks for the size, checks it against a
 * bound and asks again while the value grows; the typed reads check type and length afterwards.
 * OpenOrCreateKey chooses between the installation descriptor and the system's default, and
 * records a full name for predefined roots.
 */
#include "lib/win32/registry.h"

#include <sddl.h>

#include <algorithm>
#include <cstring>

#include "lib/win32/system_error.h"

namespace vk {

namespace {

// Success is recorded too, so an older error never outlives a call that worked.
bool Done(LSTATUS status) {
  SetLastError(DWORD(status));
  return status == ERROR_SUCCESS;
}

// The longest key name the registry allows, and its terminator.
constexpr DWORD kMaxKeyName = 256;

// The value's bytes through query(data, &size), which is RegQueryValueExW or ...A. The size is
// asked first; a value that grows between the calls is asked for again, a few times.
template <class Query>
std::optional<std::vector<uint8_t>> QueryValue(const Query& query, size_t maxBytes) {
  // The sizing call passes null data. A missing value ends here with its status, such as
  // ERROR_FILE_NOT_FOUND, because the loop runs only on success.
  DWORD size = 0;
  LSTATUS status = query(nullptr, &size);
  std::vector<uint8_t> bytes;
  for (int attempt = 0; attempt < 4 && status == ERROR_SUCCESS; ++attempt) {
    // Checked on every attempt. With maxBytes 100, a 102-byte value fails with ERROR_MORE_DATA,
    // and so does one that grows from 90 to 102 between calls.
    if (size > maxBytes) {
      status = ERROR_MORE_DATA;
      break;
    }
    bytes.resize(size);
    status = query(bytes.empty() ? nullptr : bytes.data(), &size);
    if (status == ERROR_SUCCESS) {
      // A value that shrank after sizing reports less than the buffer holds; min keeps the vector
      // from ever growing here.
      bytes.resize(std::min<size_t>(size, bytes.size()));
      Done(status);
      return bytes;
    }
    // Sized at 40 bytes and grown to 60 by the second call, that call fails and sets size to 60,
    // and the next attempt reads 60.
    if (status == ERROR_MORE_DATA) status = ERROR_SUCCESS;  // the size is the new one now
  }
  if (status == ERROR_SUCCESS) status = ERROR_MORE_DATA;  // still growing after the last attempt
  Done(status);
  return std::nullopt;
}

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

std::nullopt_t WrongType() {
  SetLastError(ERROR_UNSUPPORTED_TYPE);
  return std::nullopt;
}

const BYTE* Bytes(const void* p) { return static_cast<const BYTE*>(p); }

// A number of exactly its own size and the type given.
template <class Number>
std::optional<Number> ReadNumber(const RegistryKey& key, const Streng& name, DWORD wanted) {
  DWORD type = REG_NONE;
  // The bound is the number's own size. A longer value fails in QueryValue with ERROR_MORE_DATA
  // before its type is seen. A shorter one, such as a 4-byte value read as a qword, reaches the
  // size check and gives ERROR_UNSUPPORTED_TYPE.
  const auto bytes = key.ReadBytes(name, sizeof(Number), &type);
  if (!bytes) return std::nullopt;
  if (type != wanted || bytes->size() != sizeof(Number)) return WrongType();
  Number value = 0;
  std::memcpy(&value, bytes->data(), sizeof value);  // stored little-endian, as Windows runs
  return value;
}

}  // namespace

bool RegistryKey::Open(HKEY parent, const Streng& path, REGSAM access) {
  return Done(RegOpenKeyExW(parent, W(path), 0, access, key_.put()));
}

bool RegistryKey::OpenLinkItself(HKEY parent, const Streng& path, REGSAM access) {
  return Done(RegOpenKeyExW(parent, W(path), REG_OPTION_OPEN_LINK, access, key_.put()));
}

bool RegistryKey::Create(HKEY parent, const Streng& path, REGSAM access) {
  return Done(RegCreateKeyExW(parent, W(path), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key_.put(),
                              nullptr));
}

std::optional<std::vector<uint8_t>> RegistryKey::ReadBytes(const Streng& name, size_t maxBytes, DWORD* type) const {
  // Each query rewrites this through the capture, so *type gets what the last call left, or
  // REG_NONE if none wrote it. It is set even when the read fails.
  DWORD stored = REG_NONE;
  auto bytes = QueryValue(
      [&](uint8_t* data, DWORD* size) { return RegQueryValueExW(get(), W(name), nullptr, &stored, data, size); },
      maxBytes);
  if (type) *type = stored;
  return bytes;
}

std::optional<Streng> RegistryKey::ReadText(const Streng& name, size_t maxChars) const {
  DWORD type = REG_NONE;
  // The bound is in bytes: maxChars 260 allows 520 stored bytes.
  const auto bytes = ReadBytes(name, maxChars * sizeof(char16_t), &type);
  if (!bytes) return std::nullopt;
  if (!IsText(type)) return WrongType();
  // Stored "ab\0" is 6 bytes, so 3 characters, and is cut to "ab" below. An odd count drops its
  // last byte, so 7 bytes also give 3 characters.
  Streng text(bytes->size() / sizeof(char16_t), u'\0');
  if (!text.empty()) std::memcpy(text.data(), bytes->data(), text.size() * sizeof(char16_t));
  // Stored text need not end in a terminator, and may carry several.
  text.resize(std::min(text.find(u'\0'), text.size()));
  return text;
}

std::optional<String> RegistryKey::ReadAnsiText(const Streng& name, size_t maxBytes) const {
  // The name is converted as in WriteAnsiText, so the A call finds the value written there.
  const String name8 = StrengToAnsi(name);
  DWORD type = REG_NONE;
  const auto bytes = QueryValue(
      [&](uint8_t* data, DWORD* size) { return RegQueryValueExA(get(), name8.c_str(), nullptr, &type, data, size); },
      maxBytes);
  if (!bytes) return std::nullopt;
  if (!IsText(type)) return WrongType();
  String text(bytes->begin(), bytes->end());
  text.resize(std::min(text.find('\0'), text.size()));
  return text;
}

std::optional<uint32_t> RegistryKey::ReadDword(const Streng& name) const {
  return ReadNumber<uint32_t>(*this, name, REG_DWORD);
}

std::optional<uint64_t> RegistryKey::ReadQword(const Streng& name) const {
  return ReadNumber<uint64_t>(*this, name, REG_QWORD);
}

bool RegistryKey::HasValue(const Streng& name) const {
  DWORD size = 0;
  const LSTATUS status = RegQueryValueExW(get(), W(name), nullptr, nullptr, nullptr, &size);
  // ERROR_SUCCESS and ERROR_MORE_DATA both mean the value exists; any other status is kept.
  return Done(status == ERROR_MORE_DATA ? ERROR_SUCCESS : status);
}

bool RegistryKey::WriteText(const Streng& name, const Streng& text) { return WriteWide(name, REG_SZ, text); }

bool RegistryKey::WriteExpandableText(const Streng& name, const Streng& text) {
  return WriteWide(name, REG_EXPAND_SZ, text);
}

bool RegistryKey::WriteWide(const Streng& name, DWORD type, const Streng& text) {
  // The count includes the terminator. "ab" is (2 + 1) * 2 = 6 bytes, and empty text is a lone
  // 2-byte terminator.
  return Done(RegSetValueExW(get(), W(name), 0, type, Bytes(text.c_str()), DWORD((text.size() + 1) * sizeof(char16_t))));
}

bool RegistryKey::WriteAnsiText(const Streng& name, const String& text) {
  const String name8 = StrengToAnsi(name);
  return Done(RegSetValueExA(get(), name8.c_str(), 0, REG_SZ, Bytes(text.c_str()), DWORD(text.size() + 1)));
}

bool RegistryKey::WriteDword(const Streng& name, uint32_t value) {
  const DWORD data = value;
  return Done(RegSetValueExW(get(), W(name), 0, REG_DWORD, Bytes(&data), sizeof data));
}

bool RegistryKey::WriteQword(const Streng& name, uint64_t value) {
  return Done(RegSetValueExW(get(), W(name), 0, REG_QWORD, Bytes(&value), sizeof value));
}

bool RegistryKey::WriteBytes(const Streng& name, DWORD type, const std::vector<uint8_t>& data) {
  return Done(RegSetValueExW(get(), W(name), 0, type, data.data(), DWORD(data.size())));
}

bool RegistryKey::DeleteValue(const Streng& name) { return Done(RegDeleteValueW(get(), W(name))); }

bool RegistryKey::DeleteSubtree(const Streng& path) { return Done(RegDeleteTreeW(get(), W(path))); }

std::vector<Streng> RegistryKey::SubkeyNames() const {
  std::vector<Streng> names;
  // The index always advances, so a name too long for the buffer (ERROR_MORE_DATA) is skipped, not
  // retried.
  for (DWORD index = 0;; ++index) {
    wchar_t name[kMaxKeyName];
    DWORD length = kMaxKeyName;
    const LSTATUS status = RegEnumKeyExW(get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_MORE_DATA) continue;
    // Any other failure ends the list with the names gathered so far and leaves its status.
    if (status != ERROR_SUCCESS) {
      // ERROR_NO_MORE_ITEMS at the end is no failure.
      Done(status == ERROR_NO_MORE_ITEMS ? ERROR_SUCCESS : status);
      break;
    }
    names.push_back(FromW(name, length));
  }
  return names;
}

std::optional<uint32_t> RegistryKey::SubkeyCount() const {
  DWORD subkeys = 0;
  if (!Done(RegQueryInfoKeyW(get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr)))
    return std::nullopt;
  return subkeys;
}

std::optional<uint32_t> RegistryKey::ValueCount() const {
  DWORD values = 0;
  if (!Done(RegQueryInfoKeyW(get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr)))
    return std::nullopt;
  return values;
}

Streng RegistryRootLongName(HKEY root) {
  static const struct {
    HKEY root;
    const char16_t* name;
  } kRoots[] = {
      {HKEY_CURRENT_USER, u"HKEY_CURRENT_USER"},     {HKEY_LOCAL_MACHINE, u"HKEY_LOCAL_MACHINE"},
      {HKEY_CLASSES_ROOT, u"HKEY_CLASSES_ROOT"},     {HKEY_USERS, u"HKEY_USERS"},
      {HKEY_CURRENT_CONFIG, u"HKEY_CURRENT_CONFIG"},
  };
  for (const auto& r : kRoots)
    if (r.root == root) return r.name;
  return {};
}

namespace {

// The descriptor of the keys the installation creates: full control for the built-in
// administrators and SYSTEM, reading for the built-in users, each inherited by subkeys. The
// owner and the rest are left for the system to fill in. Made once per process.
PSECURITY_DESCRIPTOR InstallationKeyDescriptor() {
  // A function-local static, built once even with several threads. A failed conversion stays null
  // for the rest of the process, and OpenOrCreateKey then creates keys with the default
  // descriptor.
  static PSECURITY_DESCRIPTOR descriptor = [] {
    PSECURITY_DESCRIPTOR made = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;CI;KA;;;BA)(A;CI;KA;;;SY)(A;CI;KR;;;BU)",
                                                              SDDL_REVISION_1, &made, nullptr))
      made = nullptr;
    return made;
  }();
  return descriptor;
}

}  // namespace

int OpenOrCreateKey(RegistryKey& key, HKEY root, const Streng& path, uint32_t flags, REGSAM access) {
  // Emptied first, so a failure leaves no key open and FullName empty.
  key.Close();
  key.fullName_.clear();
  LSTATUS status = ERROR_SUCCESS;
  DWORD disposition = REG_OPENED_EXISTING_KEY;
  if (flags & RegistryOpen::OpenOnly) {
    status = RegOpenKeyExW(root, W(path), 0, access, key.key_.put());
  } else {
    // Set to a failure so that the fallback below runs when no descriptor is used.
    status = ERROR_ACCESS_DENIED;
    // A user's own keys take what their hive hands down: there the user, not only administrators,
    // must be able to write (the product keeps its settings there).
    const bool userHive = root == HKEY_CURRENT_USER || root == HKEY_USERS;
    PSECURITY_DESCRIPTOR descriptor =
        (flags & RegistryOpen::DefaultSecurity) || userHive ? nullptr : InstallationKeyDescriptor();
    if (descriptor) {
      SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
      status = RegCreateKeyExW(root, W(path), 0, nullptr, REG_OPTION_NON_VOLATILE, access, &attributes,
                               key.key_.put(), &disposition);
    }
    // Runs when no descriptor was chosen, when none could be made, or when creating with it
    // failed.
    if (status != ERROR_SUCCESS)
      status = RegCreateKeyExW(root, W(path), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key.key_.put(),
                               &disposition);
  }
  if (status != ERROR_SUCCESS) {
    if (flags & RegistryOpen::ErrorBox) {
      // SystemErrorText keeps the last error. Done comes after the box so that the box's own calls
      // cannot replace the status the caller sees.
      const Streng text = SystemErrorText(uint32_t(status));
      MessageBoxW(nullptr, W(text), L"Registry Error", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    }
    Done(status);
    return kKeyNotOpened;
  }
  const Streng rootName = RegistryRootLongName(root);
  // HKEY_LOCAL_MACHINE with Software\Vendor gives HKEY_LOCAL_MACHINE\Software\Vendor\. A parent
  // that is an open key has no long name, so FullName stays empty.
  if (!rootName.empty()) key.fullName_ = rootName + u"\\" + path + u"\\";
  Done(ERROR_SUCCESS);
  return disposition == REG_CREATED_NEW_KEY ? kKeyCreated : kKeyOpened;
}

bool DeleteRegistryKey(HKEY parent, const Streng& path, REGSAM view) {
  return Done(RegDeleteKeyExW(parent, W(path), view, 0));
}

}  // namespace vk
