/*
 * Refuses the installation when the running Windows version's code is among the settings' excluded
 * systems, naming the system by its short description in the chosen language's text.
 */
#include "lib/format.h"
#include "core/os_description.h"
#include "core/system_checks.h"
#include "core/text_ids.h"
#include "engine/errors.h"
#include "engine/install_context.h"
#include "engine/os_facts.h"
#include "engine/system_folders.h"
#include "engine/texts.h"
#include "install/phases.h"

namespace setup {

void CheckExcludedSystems(InstallRun&) {
  if (IsExcludedSystem(Context().settings.ExcludedSystems, OperatingSystemCode(OperatingSystemInfo())))
    refuseInstallation(vk::Format(formatText(txt::ExcludedSystem), vk::AnsiToStreng(DescribeOperatingSystem(kOsShort))));
}

}  // namespace setup
