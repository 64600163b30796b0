#include "lib/win32/fileops.h"
#include "engine/install_context.h"
#include "install/phases.h"

namespace setup {

// A folder left empty by the run goes.
void RemoveEmptyFolders(InstallRun&) {
  const InstallContext& c = Context();
  for (const vk::Streng* folder : {&c.sharedDir, &c.uninstallDir, &c.installDir})
    if (!folder->empty()) vk::RemoveFolderIfEmpty(*folder);
}

}  // namespace setup
