#include "engine/registry_values.h"

#include "core/registry_path.h"

namespace setup {

namespace {

uint32_t Done(LSTATUS rc) {
  SetLastError(DWORD(rc));
  return uint32_t(rc);
}

// The status a wrapper call left.
uint32_t Status() { return uint32_t(GetLastError()); }

}  // namespace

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
  key.Create(root, p.key, access);
  return Status();
}

uint32_t ApplyRegistryValue(vk::RegistryKey& key, const RegValueOp& op) {
  switch (op.kind) {
    case RegValueKind::Wide: key.WriteText(op.name, op.wide); return Status();
    case RegValueKind::Expand: key.WriteExpandableText(op.name, op.wide); return Status();
    case RegValueKind::Ansi: key.WriteAnsiText(op.name, op.text); return Status();
    case RegValueKind::Dword: key.WriteDword(op.name, uint32_t(op.number)); return Status();
    case RegValueKind::Qword: key.WriteQword(op.name, op.number); return Status();
    case RegValueKind::Delete:
      if (!key.DeleteValue(op.name) && GetLastError() == ERROR_FILE_NOT_FOUND) return Done(ERROR_SUCCESS);
      return Status();
  }
  return Done(ERROR_INVALID_PARAMETER);
}

}  // namespace setup
