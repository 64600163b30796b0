#include "engine/install_context.h"
#include "install/phases.h"

namespace setup {

uint64_t ArchiveItemsSize(const Container& container) {
  uint64_t total = 0;
  for (int32_t size : container.header.itemSizes) total += uint64_t(size > 0 ? size : 0);
  return total;
}

// What the uninstall entry gives as the product's size.
void ComputeEstimatedSize(InstallRun& run) { Context().archiveItemsSize = ArchiveItemsSize(run.container); }

}  // namespace setup
