#include "lib/narrow_path.h"
#include "core/uninstall_data.h"
#include "engine/install_context.h"
#include "engine/install_log.h"
#include "engine/texts.h"
#include "engine/uninstall_data_file.h"
#include "install/phases.h"

namespace setup {

// What the uninstallation will undo: the removal records of the run, the texts the uninstaller
// shows, the programs to close and the deletions meant for the uninstallation.
void SaveUninstallData(InstallRun&) {
  const InstallContext& c = Context();
  const InstallSettings& s = c.settings;
  uninstall::UninstallData& data = uninstall::ProcessUninstallData();
  for (const InstallContext::RemovalRecord& r : c.removalRecords) {
    using Record = InstallContext::RemovalRecord;
    const int type = r.kind == Record::Folder          ? uninstall::kEntryFolder
                     : r.kind == Record::RegistryKey64 ? uninstall::kEntryRegistryKey64
                                                       : uninstall::kEntryFile;
    uninstall::AddUninstallEntry(data, r.path, type);
  }
  data.productName = s.ProductName;
  for (int id : uninstall::kCarriedTextIds) data.SetText(id, text(id));
  data.closePrograms = s.CloseWindows;
  for (const FileDeletion& d : s.FileDeletions)
    if (d.flags & uninstall::kDeletionAtUninstall) uninstall::PutConditionalDeletion(data, uninstall::NarrowDeletion(d));
  data.registryEntries = s.RegistryEntries;
  const vk::Streng path = vk::JoinPath(c.uninstallDir, uninstall::kUninstallDataFileName);
  if (!uninstall::WriteUninstallDataFile(path, data)) AddFailureLine(path);
}

}  // namespace setup
