#include "uninstall/shared_files.h"

#include <windows.h>
#include <oleauto.h>

#include <cstring>

#include "lib/format.h"
#include "lib/narrow_path.h"
#include "lib/win32/fileops.h"
#include "lib/win32/registry.h"
#include "lib/win32/system_library.h"
#include "core/product_flags.h"
#include "core/shared_files.h"
#include "core/text_ids.h"
#include "engine/launch_process.h"

namespace uninstall {

namespace {

vk::Streng SystemFolder() {
  wchar_t buffer[MAX_PATH];
  const UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
  return n && n < MAX_PATH ? vk::FromW(buffer, n) : vk::Streng();
}

bool IsFullPath(const vk::Streng& path) {
  return (path.size() >= 3 && path[1] == u':' && path[2] == u'\\') || path.substr(0, 2) == u"\\\\";
}

// The counter as a number: REG_DWORD, or four bytes of another type (shorter data counts 0);
// false when there is none or it is longer.
bool ReadCounter(const vk::RegistryKey& key, const vk::Streng& name, DWORD* count) {
  const auto bytes = key.ReadBytes(name, sizeof(DWORD));
  if (!bytes) return false;
  DWORD value = 0;
  if (bytes->size() == sizeof(value)) std::memcpy(&value, bytes->data(), sizeof(value));
  *count = value;
  return true;
}

// Lowers the counter; true when the file is still in use by someone.
bool StillCounted(vk::RegistryKey& key, const vk::Streng& name, DWORD count) {
  const DWORD lowered = count ? count - 1 : 0;
  if (lowered == 0) return !key.DeleteValue(name);
  // A counter that cannot be lowered keeps the file: deleting it would break its other users.
  key.WriteDword(name, lowered);
  return true;
}

// Waited for without a limit, hidden: the DLL cannot be removed while regsvr32 still holds it,
// and regsvr32 /s shows nothing that could wait for the user. By its full path, so that no
// program of the product's folder stands in for it.
bool RunRegsvr32(const vk::Streng& path) {
  const vk::Streng system = SystemFolder();
  if (system.empty()) return false;
  const vk::Streng commandLine = u"\"" + system + u"\\regsvr32.exe\" /s /u \"" + path + u"\"";
  return setup::LaunchProcess(commandLine, setup::LaunchOption::Wait | setup::LaunchOption::Hidden, system) !=
         setup::kLaunchFailed;
}

void CallDllUnregisterServer(const vk::Streng& path) {
  using Unregister = HRESULT STDAPICALLTYPE();
  const vk::Library library = vk::LoadDllAt(path);
  if (const auto unregister = library.GetProc<Unregister>("DllUnregisterServer")) unregister();
}

void UnregisterTypeLibrary(const vk::Streng& path) {
  ITypeLib* library = nullptr;
  if (FAILED(LoadTypeLibEx(vk::W(path), REGKIND_NONE, &library)) || !library) return;
  TLIBATTR* attributes = nullptr;
  if (SUCCEEDED(library->GetLibAttr(&attributes)) && attributes) {
    UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum, attributes->lcid,
                      attributes->syskind);
    library->ReleaseTLibAttr(attributes);
  }
  library->Release();
}

}  // namespace

void RemoveSharedFiles(const vk::String& sharedFiles, setup::Session& run, bool view64) {
  const std::vector<SharedFile> files = ParseSharedFiles(sharedFiles);
  if (files.empty()) return;
  vk::RegistryKey counters;
  if (!counters.Open(HKEY_LOCAL_MACHINE, kSharedDllsKey, KEY_QUERY_VALUE | KEY_SET_VALUE | (view64 ? KEY_WOW64_64KEY : 0))) {
    run.AddFailure(u"REGISTRY ERROR:  Unable to adjust shared file reference counts.\r\n\r\n");
    return;
  }
  const bool ask = run.ProductFlag(setup::flag::UninstallAsksForSharedFiles);
  for (const SharedFile& file : files) {
    const vk::Streng path = vk::DecodeNarrowPath(file.narrowPath);
    DWORD count = 0;
    if (!ReadCounter(counters, path, &count)) continue;
    if (StillCounted(counters, path, count) || file.neverRemove) continue;
    if (file.selfRegistering && !RunRegsvr32(path)) CallDllUnregisterServer(path);
    if (file.typeLibrary) UnregisterTypeLibrary(path);
    if (file.selfRegistering || file.typeLibrary) run.User().BringProgressToFront();
    if (!IsFullPath(path) || !vk::IsFile(path)) continue;
    const vk::Streng question = vk::Format(std::u16string_view(run.Text(setup::txt::RemoveSharedFileQuestion)), path);
    if (ask && !run.User().Ask(question, run.Text(setup::txt::SharedFileCaption), setup::Icon::Question, true))
      continue;
    vk::DeleteFileEx(path, vk::FallBackToReboot);
  }
}

}  // namespace uninstall
