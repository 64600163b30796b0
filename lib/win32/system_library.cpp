#include "lib/win32/system_library.h"

#include <delayimp.h>

#include <cwchar>

namespace vk {

Library LoadSystemLibrary(const wchar_t* name) {
  wchar_t path[MAX_PATH + 1];
  const UINT n = GetSystemDirectoryW(path, MAX_PATH);
  const size_t length = std::wcslen(name);
  if (n == 0 || n + 1 + length > MAX_PATH || std::wcschr(name, L'\\') || std::wcschr(name, L'/')) return {};
  path[n] = L'\\';
  std::wmemcpy(path + n + 1, name, length + 1);
  // The dependencies from the DLL's own folder and the system folder; a system without these
  // flags (Windows 7 before its loader update) refuses them, and then the altered search order
  // does the same without the program's folder.
  HMODULE module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module && GetLastError() == ERROR_INVALID_PARAMETER)
    module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  return Library(module);
}

Library LoadCommonControls() {
  // A bare name is looked up in the activation context first; a full path would not be. The
  // search itself is kept to the system folder.
  HMODULE module = LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module && GetLastError() == ERROR_INVALID_PARAMETER) return LoadSystemLibrary(L"comctl32.dll");
  return Library(module);
}

Library LoadedSystemLibrary(const wchar_t* name) {
  HMODULE module = nullptr;
  return GetModuleHandleExW(0, name, &module) ? Library(module) : Library();
}

Library LoadDllAt(const Streng& fullPath) {
  // The altered search order is defined for full paths only: a drive's or a share's.
  const bool full = (fullPath.size() >= 3 && fullPath[1] == u':' && fullPath[2] == u'\\') ||
                    fullPath.rfind(u"\\\\", 0) == 0;
  if (!full) return {};
  return Library(LoadLibraryExW(W(fullPath), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

namespace {

FARPROC WINAPI BeforeDelayLoad(unsigned notice, PDelayLoadInfo info) {
  if (notice != dliNotePreLoadLibrary || !info || !info->szDll) return nullptr;
  // The names in the program's delay imports are short ASCII file names.
  wchar_t name[MAX_PATH];
  size_t i = 0;
  for (; info->szDll[i] && i + 1 < MAX_PATH; ++i) name[i] = static_cast<unsigned char>(info->szDll[i]);
  if (info->szDll[i]) return nullptr;
  name[i] = 0;
  // The delay-load helper keeps what it is handed for the rest of the process.
  if (_wcsicmp(name, L"comctl32.dll") == 0) return reinterpret_cast<FARPROC>(LoadCommonControls().release());
  return reinterpret_cast<FARPROC>(LoadSystemLibrary(name).release());
}

}  // namespace

void LoadSystemDllsOnly() {
  __pfnDliNotifyHook2 = &BeforeDelayLoad;
  // Through GetProcAddress: Windows 7 has the call only with its loader update; there at least
  // the current folder is taken off the search path.
  using SetDefaultDllDirectoriesFn = BOOL WINAPI(DWORD);
  const auto set = LoadedSystemLibrary(L"kernel32.dll").GetProc<SetDefaultDllDirectoriesFn>("SetDefaultDllDirectories");
  if (!set || !set(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryW(L"");
  // With the manifest's common controls the windows are themed, and the theming loads msimg32 by
  // name on first use, searching the program's folder too (so Wine does). Loaded now from the
  // system folder, it is found loaded then.
  LoadSystemLibrary(L"msimg32.dll").release();
}

}  // namespace vk
