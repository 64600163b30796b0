#include "lib/narrow_path.h"
#include "core/product_flags.h"
#include "engine/conditional_deletions.h"
#include "engine/engine_macros.h"
#include "engine/errors.h"
#include "engine/install_context.h"
#include "engine/install_log.h"
#include "engine/pending_operations.h"
#include "engine/progress.h"
#include "install/extract_archive.h"
#include "install/phases.h"

namespace setup {

namespace {

// Conditional deletions of the installation phase report through the log and FailureSummary.
class InstallDeletions final : public uninstall::DeletionRun {
public:
  vk::Streng ExpandMacros(const vk::Streng& t) override { return setup::ExpandMacros(t); }
  void Log(const vk::Streng& line) override { LogTextW(line); }
  void LogSuccess(const vk::Streng& line) override {
    if (VerboseLog()) LogTextW(line);
  }
  void AddFailure(const vk::Streng& entry) override { AddFailureText(entry); }
  void SetRestartNeeded() override { Context().settings.ProductFlags |= uint64_t(1) << flag::RestartRequired; }
  [[noreturn]] void CorruptData(int code) override { corruptInstaller(code, false); }
};

// The deletions the product asks for at installation run before the first file is written, so
// that a rule such as "*.txt older than a date" cannot take the files this run installs.
void RunInstallationDeletions() {
  InstallDeletions deletions;
  uninstall::RunConditionalDeletions(Context().settings.FileDeletions, true, Context().installDir, deletions);
}

// What an earlier run scheduled for the next restart must not destroy the files just installed.
void CleanPendingOperationsForWrittenFiles() {
  uninstall::ProtectedFiles installed;
  for (const vk::String& file : Context().writtenFiles) installed.insert(uninstall::LowerPath(vk::DecodeNarrowPath(file)));
  uninstall::CleanPendingOperations(installed, [](const vk::Streng& line) { LogTextW(line); });
}

// Fonts changed, shared counts, COM servers, type libraries and drivers: the registration step
// fills these in between the progress positions.
void NotifyFontChange() {}
void RegisterSharedFiles() {}
void RegisterComponents() {}

}  // namespace

// The archive checked, the deletions of the installation, every entry written, and what the
// written files need afterwards.
void InstallArchive(InstallRun& run) {
  SetStatus(8);
  SetProgress(2);
  HoldStatus();
  SetStatus(62);
  SetProgress(21);
  openArchive(run.container, Context().settings.ArchiveFileMode == 1);
  HoldStatus();
  SetStatus(54);
  SetProgress(26);
  RunInstallationDeletions();
  SetProgress(27);
  ExtractArchive(run.container);
  SetProgress(91);
  SetStatus(54);
  NotifyFontChange();
  CleanPendingOperationsForWrittenFiles();
  SetProgress(92);
  RegisterSharedFiles();
  SetProgress(93);
  RegisterComponents();
  HoldStatus();
  SetStatus(26);
  SetProgress(95);
}

}  // namespace setup
