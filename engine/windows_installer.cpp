/*
 * Runs a Windows Installer package through msi.dll, which a function-local static loads from the
 * system folder on the first call and keeps for the process. When MsiSetInternalUI is found, the
 * UI level and parent window are set before the install call.
 */
#include "engine/windows_installer.h"

#include <windows.h>

#include "lib/win32/system_library.h"

namespace setup {

namespace {

using SetInternalUi = int WINAPI(int level, HWND* window);
using InstallProduct = UINT WINAPI(const wchar_t* package, const wchar_t* commandLine);

struct Msi {
  vk::Library dll = vk::LoadSystemLibrary(L"msi.dll");
  SetInternalUi* setInternalUi = dll.GetProc<SetInternalUi>("MsiSetInternalUI");
  InstallProduct* installProduct = dll.GetProc<InstallProduct>("MsiInstallProductW");
};

}  // namespace

uint32_t RunWindowsInstaller(const vk::Streng& package, const wchar_t* commandLine, int uiLevel, void* parent) {
  // C++ runs this static's initialization once, even when first calls overlap.
  static const Msi msi;
  if (!msi.installProduct) return ERROR_CALL_NOT_IMPLEMENTED;
  HWND window = static_cast<HWND>(parent);
  if (msi.setInternalUi) msi.setInternalUi(uiLevel, &window);
  return msi.installProduct(vk::W(package), commandLine);
}

}  // namespace setup
