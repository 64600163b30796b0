#pragma once
// Windows Installer packages, run by the installation and removed by the uninstaller.
#include <cstdint>

#include "lib/strings.h"

namespace setup {

// MsiSetInternalUI with the level and the parent window (null: none), then
// MsiInstallProductW(package, commandLine). msi.dll comes from the system folder only, loaded
// on the first package and kept; 120 (ERROR_CALL_NOT_IMPLEMENTED) when it or the call is missing.
uint32_t RunWindowsInstaller(const vk::Streng& package, const wchar_t* commandLine, int uiLevel, void* parent);

}  // namespace setup
