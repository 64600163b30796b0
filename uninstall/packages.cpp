#include "uninstall/packages.h"

#include <windows.h>

#include "lib/format.h"
#include "lib/narrow_path.h"
#include "lib/win32/system_error.h"
#include "lib/win32/system_library.h"
#include "core/uninstall_data.h"

namespace uninstall {

namespace {

using SetInternalUi = int WINAPI(int level, HWND* window);
using InstallProduct = UINT WINAPI(const wchar_t* package, const wchar_t* commandLine);

}  // namespace

void UninstallPackages(std::vector<vk::String>& packages, setup::Session& run) {
  if (packages.empty()) return;
  // msi.dll from the system folder and nowhere else: a copy beside the uninstaller must not load.
  const vk::Library msi = vk::LoadSystemLibrary(L"msi.dll");
  const auto setInternalUi = msi.GetProc<SetInternalUi>("MsiSetInternalUI");
  const auto installProduct = msi.GetProc<InstallProduct>("MsiInstallProductW");

  std::vector<vk::String> remaining;
  for (vk::String& line : packages) {
    vk::Streng path;
    int level = 0;
    if (!ParsePackageLine(line, &path, &level)) {
      remaining.push_back(std::move(line));
      continue;
    }
    UINT result = ERROR_CALL_NOT_IMPLEMENTED;
    if (installProduct) {
      if (setInternalUi) setInternalUi(level, nullptr);
      result = installProduct(vk::W(path), L"REBOOT=R REMOVE=ALL");
    }
    if (result == ERROR_SUCCESS) continue;
    run.AddFailure(vk::Format(u"Failed to uninstall %s, code %d: %s\r\n", vk::PathFileName(path), result,
                              vk::SystemErrorText(result)));
    remaining.push_back(std::move(line));
  }
  packages = std::move(remaining);
}

}  // namespace uninstall
