#include "lib/narrow_path.h"
#include "core/product_flags.h"
#include "core/text_ids.h"
#include "engine/conditional_deletions.h"
#include "engine/engine_macros.h"
#include "engine/errors.h"
#include "engine/install_context.h"
#include "engine/install_log.h"
#include "engine/pending_operations.h"
#include "engine/progress.h"
#include "engine/session.h"
#include "install/component_registration.h"
#include "install/extract_archive.h"
#include "install/phases.h"

namespace setup {

namespace {

// The deletions the product asks for at installation run before the first file is written, so
// that a rule such as "*.txt older than a date" cannot take the files this run installs.
void RunInstallationDeletions() {
  if (uninstall::RunConditionalDeletions(Context().settings.FileDeletions, true, Context().installDir, InstallSession())
          .corrupt)
    corruptInstaller(uninstall::kBadDeletionDate, false);
}

// What an earlier run scheduled for the next restart must not destroy the files just installed.
void CleanPendingOperationsForWrittenFiles() {
  uninstall::ProtectedFiles installed;
  for (const vk::String& file : Context().writtenFiles) installed.insert(uninstall::LowerPath(vk::DecodeNarrowPath(file)));
  uninstall::CleanPendingOperations(installed, [](const vk::Streng& line) { LogTextW(line); });
}

}  // namespace

// The archive checked, the deletions of the installation, every entry written, and what the
// written files need afterwards.
void InstallArchive(InstallRun& run) {
  SetStatus(txt::StatusBeforeArchive);
  SetProgress(2);
  HoldStatus();
  SetStatus(txt::StatusCheckingArchive);
  SetProgress(21);
  openArchive(run.container, Context().settings.ArchiveFileMode == 1);
  HoldStatus();
  SetStatus(txt::StatusArchive);
  SetProgress(26);
  RunInstallationDeletions();
  SetProgress(27);
  ExtractArchive(run.container);
  SetProgress(91);
  SetStatus(txt::StatusArchive);
  NotifyFontChange();
  CleanPendingOperationsForWrittenFiles();
  SetProgress(92);
  IncrementSharedCounts();
  SetProgress(93);
  const InstallContext& c = Context();
  RegisterComServers(c.comServers);
  RegisterTypeLibraries(c.typeLibraries);
  InstallDrivers(c.drivers);
  HoldStatus();
  SetStatus(txt::StatusArchiveDone);
  SetProgress(95);
}

}  // namespace setup
