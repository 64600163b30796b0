#pragma once
// Where the product goes: the installation folder (from the registry, over an earlier
// installation, or chosen on the folder page), the Start Menu folder, and the data folders.
#include "install/install_run.h"

namespace setup {

// The phase that fixes the installation folder and the kind of run, applying the rules of an
// earlier installation (must uninstall first, no downgrade, confirmation); then whether the
// installation is portable, and the Start Menu folder. The folder page checks the space that the
// archive's items need. Refusals and cancels end the run.
void ChooseInstallFolder(InstallRun& run);

// The phase that makes the uninstall data folder and the shared folder; failures are logged and
// the run goes on.
void PrepareFolders(InstallRun& run);

}  // namespace setup
