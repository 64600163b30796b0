/*
 * Compares the running system's facts with the settings' minimum Windows version and refuses the
 * run when the system is below it, naming the required version.
 */
#include <windows.h>

#include "lib/format.h"
#include "core/system_checks.h"
#include "core/text_ids.h"
#include "engine/errors.h"
#include "engine/install_context.h"
#include "engine/os_facts.h"
#include "engine/texts.h"
#include "install/phases.h"

namespace setup {

void CheckMinimumVersion(InstallRun&) {
  const MinimumVersion& required = Context().settings.MinimumWindowsVersion;
  // Gathering the system's facts can take a moment.
  HCURSOR previous = WindowsAllowed() ? SetCursor(LoadCursorW(nullptr, IDC_WAIT)) : nullptr;
  const bool below = IsBelowMinimumVersion(required, SystemOsFacts());
  // Restores the cursor only when a previous cursor was returned; with windows not allowed nothing
  // was changed.
  if (previous) SetCursor(previous);
  if (below)
    refuseInstallation(vk::Format(formatText(txt::WindowsTooOld),
                                  vk::AnsiToStreng(DescribeOperatingSystem(RequiredVersionFacts(required), 0))));
}

}  // namespace setup
