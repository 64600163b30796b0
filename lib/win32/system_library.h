#pragma once
// System DLLs come from the system folder only: never from the folder the program was started
// from, where a web page may have dropped a DLL of the same name beside a downloaded installer.
#include <windows.h>

#include <type_traits>

#include "lib/strings.h"
#include "lib/win32/handle.h"

namespace vk {

// A loaded DLL, freed when the object goes, and its functions by name with their types.
class Library {
public:
  Library() = default;
  explicit Library(HMODULE module) noexcept : module_(module) {}

  HMODULE get() const noexcept { return module_.get(); }
  explicit operator bool() const noexcept { return module_.valid(); }
  // Keeps the DLL loaded for the rest of the process, for a thread of its own that may outlive
  // the object.
  HMODULE release() noexcept { return module_.release(); }

  // The exported function as the function type given, for example
  // GetProc<decltype(WinVerifyTrust)>("WinVerifyTrust"); null when the DLL has no such export or
  // none is loaded.
  template <class Function>
  Function* GetProc(const char* name) const {
    static_assert(std::is_function_v<Function>, "GetProc takes a function type, not a pointer");
    if (!module_) return nullptr;
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module_.get(), name)));
  }

private:
  ModuleHandle module_;
};

// Loads a system DLL (a bare file name such as L"msi.dll") by its full path in the system folder,
// with its own dependencies searched from there; empty when it cannot be loaded.
Library LoadSystemLibrary(const wchar_t* name);

// The common controls: the version that the program's manifest asks for (6, from the system's
// side-by-side store) when the system can load a DLL by name from the system folder alone, else
// the system folder's own (5). Version 6 is the one whose window classes the dialogs get, and
// its functions must come from the same DLL (an image list of one version means nothing to the
// controls of the other).
Library LoadCommonControls();

// A system DLL that every process has loaded from the start (ntdll.dll, kernel32.dll), held for
// the object's life: no search and no file access are involved.
Library LoadedSystemLibrary(const wchar_t* name);

// A DLL of the product by its full path, for calling one of its functions; what it imports is
// searched from its own folder first. Empty for a path that is not full.
Library LoadDllAt(const Streng& fullPath);

// From now on the DLL search leaves out the program's and the current folder, and every DLL that
// the program imports through the delay-load helper is loaded by LoadSystemLibrary (the common
// controls by LoadCommonControls). Called first thing at start-up, before any such DLL is needed.
void LoadSystemDllsOnly();

}  // namespace vk
