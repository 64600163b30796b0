#include "lib/format.h"
#include "core/text_ids.h"
#include "core/version_compare.h"
#include "engine/errors.h"
#include "engine/install_context.h"
#include "engine/texts.h"
#include "install/default_folder.h"
#include "install/phases.h"
#include "install/previous_installation.h"

namespace setup {

// The product needs its master product, at least in the minimum version; refuses the run
// otherwise. A "<master>" default folder becomes the master's folder.
void CheckMasterProduct(InstallRun&) {
  InstallContext& c = Context();
  const InstallSettings& s = c.settings;
  const bool intoMasterFolder = DefaultFolderIsMaster();
  const UninstallEntry master = FindInstalledProduct(s.MasterProductName);
  const bool found = master.installed && !(intoMasterFolder && master.InstallLocation.empty());
  if (!found) refuseInstallation(vk::Format(formatText(txt::MasterNotInstalled), s.MasterProductTitle));
  if (!vk::Trim(s.MinimumMasterVersion).empty() &&
      CompareProductVersion(master.DisplayVersion, s.MinimumMasterVersion) < 0)
    refuseInstallation(vk::Format(formatText(txt::MasterTooOld), s.MinimumMasterVersion, s.MasterProductTitle));
  if (intoMasterFolder) c.masterFolder = master.InstallLocation;
}

}  // namespace setup
