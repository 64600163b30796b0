#include "engine/pending_operations.h"

#include <windows.h>

#include <vector>

#include "lib/format.h"
#include "lib/win32/fileops.h"
#include "lib/win32/registry.h"

namespace uninstall {

using vk::Streng;

namespace {

// A list longer than this is no list of the session's own: it is left as it is.
constexpr size_t kMaxPendingBytes = 64u << 20;

}  // namespace

bool CleanPendingOperations(const ProtectedFiles& protectedFiles,
                            const std::function<void(const Streng&)>& installLog) {
  vk::RegistryKey key;
  if (!key.Open(HKEY_LOCAL_MACHINE, kSessionManagerKey, KEY_QUERY_VALUE | KEY_SET_VALUE)) return false;
  DWORD type = REG_NONE;
  const auto bytes = key.ReadBytes(kPendingRenamesValue, kMaxPendingBytes, &type);
  if (!bytes || type != REG_MULTI_SZ || bytes->empty()) return false;

  std::vector<Streng> list = ParseMultiString(bytes->data(), bytes->size());
  if (list.empty()) return false;
  if (installLog) installLog(u"\r\n");

  const PendingCleanup cleanup = CleanPendingOperations(list, protectedFiles);
  for (const PendingRemoval& removed : cleanup.removed) {
    if (removed.move) {
      if (installLog) installLog(vk::Format(u"File \"%s\" was removed from the list of pending moves.\r\n", removed.path));
      // The move's source is the temporary copy that would have replaced the file.
      if (!removed.source.empty()) vk::DeleteFileEx(removed.source, vk::ToRecycleBin);
    } else if (installLog && !removed.path.empty()) {
      installLog(vk::Format(u"File \"%s\" was removed from the list of pending deletions.\r\n", removed.path));
    }
  }
  if (!cleanup.changed) return false;
  const std::vector<uint8_t> out = SerializeMultiString(list);
  return key.WriteBytes(kPendingRenamesValue, REG_MULTI_SZ, out);
}

}  // namespace uninstall
