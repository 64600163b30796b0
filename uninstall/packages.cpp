/*
 * Runs the removal of each recorded Windows Installer package. Only the lines still to be dealt
 * with stay in the list: those that do not parse and those whose removal failed. Each failure is
 * also added to the session's failure summary.
 */
#include "uninstall/packages.h"

#include <windows.h>

#include "lib/format.h"
#include "lib/narrow_path.h"
#include "lib/win32/system_error.h"
#include "core/uninstall_data.h"
#include "engine/windows_installer.h"

namespace uninstall {

namespace {

constexpr int kNoUserInterface = 2;  // INSTALLUILEVEL_NONE

}  // namespace

void UninstallPackages(std::vector<vk::String>& packages, setup::Session& run) {
  if (packages.empty()) return;
  std::vector<vk::String> remaining;
  for (vk::String& line : packages) {
    vk::Streng path;
    int level = 0;
    // A line that does not parse is kept unchanged rather than dropped, so it stays in the list
    // for later.
    if (!ParsePackageLine(line, &path, &level)) {
      remaining.push_back(std::move(line));
      continue;
    }
    // A removal without windows shows none of the package's either, as the installation did.
    const UINT result =
        setup::RunWindowsInstaller(path, L"REBOOT=R REMOVE=ALL", run.SilentMode() ? kNoUserInterface : level, nullptr);
    if (result == ERROR_SUCCESS) continue;
    run.AddFailure(vk::Format(u"Failed to uninstall %s, code %d: %s\r\n", vk::PathFileName(path), result,
                              vk::SystemErrorText(result)));
    remaining.push_back(std::move(line));
  }
  // Replaces the caller's list with the kept lines.
  packages = std::move(remaining);
}

}  // namespace uninstall
