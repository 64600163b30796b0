/*
 * Runs one installation as a fixed table of phases, in order. Before each phase, its condition, if
 * any, is tested against facts read from the install context at that moment, so an earlier phase's
 * changes (run kind, portable, reboot request) steer later ones. A phase stops the sequence by
 * setting InstallRun::endCode; otherwise every phase is reached and the installer exits with 1.
 * When tracing is on, each start, skip, end and completion is traced.
 */
#include "install/install_sequence.h"

#include <string>

#include "core/phase_conditions.h"
#include "core/product_flags.h"
#include "core/system_checks.h"
#include "core/text_ids.h"
#include "engine/close_programs.h"
#include "engine/errors.h"
#include "engine/exit.h"
#include "engine/install_context.h"
#include "engine/install_log.h"
#include "engine/interaction.h"
#include "engine/notifications.h"
#include "engine/progress.h"
#include "engine/reboot.h"
#include "engine/run_trace.h"
#include "engine/session.h"
#include "engine/system_folders.h"
#include "engine/work_file.h"
#include "install/install_folders.h"
#include "install/phases.h"
#include "install/previous_installation.h"
#include "install/uninstall_registration.h"

// The phases of one installation, top to bottom in the order they run, each under the condition
// that decides whether it runs, which is read when the phase is reached. A phase whose work is not
// built yet has no function, so that the order stays visible here.
namespace setup {

namespace {

// The name appears only in the trace.
struct Phase {
  const char* name;
  bool (*when)(const PhaseFacts&);  // null: always
  void (*run)(InstallRun&);         // null: not built yet
};

InstallContext& C() { return Context(); }

// The order carries data between phases: ChooseInstallFolder sets installDir and portable before
// PrepareFolders and DropPortableUninstaller use them, and AskForRestart sets rebootRequested
// before Restart and LaunchAfterInstallation are tested.
const Phase kPhases[] = {
    {"ChooseLanguage", when::LanguagePageShown, ChooseLanguage},
    {"ApplyLanguageTexts", nullptr, ApplyLanguageTexts},
    {"CheckBitness", when::ProductNamesBitness, CheckBitness},
    {"CheckMinimumVersion", when::MinimumVersionGiven, CheckMinimumVersion},
    {"CheckExcludedSystems", nullptr, CheckExcludedSystems},
    {"CheckMasterProduct", when::MasterProductRequired, CheckMasterProduct},
    {"CheckSingleInstance", when::SingleInstance, CheckSingleInstance},
    {"LookUpPreviousInstallation", when::Uninstaller, LookUpPreviousInstallation},
    {"PlayGreetingSound", when::GreetingSoundPlays, PlayGreetingSound},
    {"ShowGreetingPage", when::GreetingPageShown, ShowGreetingPage},
    {"AskPassword", when::PasswordGiven, AskPassword},
    {"ShowLicensePages", when::Interactive, ShowLicensePages},
    {"ShowReadmePages", when::Interactive, ShowReadmePages},
    {"CloseRunningPrograms", nullptr, [](InstallRun&) { CloseProgramsBeforeInstalling(cancelInstallation); }},
    {"ChooseInstallFolder", nullptr, ChooseInstallFolder},
    {"OpenProgressWindow", when::ProgressWindowOpens, [](InstallRun&) { User().OpenProgress(false); }},
    {"NotifyInstallStart", nullptr,
     [](InstallRun&) { QueueNotification(vk::AnsiToStreng(C().settings.InstallStartAddress), false); }},
    {"CreateWorkFile", nullptr, [](InstallRun&) { CreateWorkFile(TemporaryFolder()); }},
    // Opened before the restore point starts, so that the log keeps what that step reports.
    {"StartRunningLog", nullptr,
     [](InstallRun&) {
       UpdateLogContext();
       OpenRunningLog();
     }},
    {"StartRestorePoint", nullptr, nullptr},
    {"StartInstallLog", nullptr,
     [](InstallRun&) {
       // Progress starts at 1 here; InstallArchive later moves it from 2 to 95.
       SetStatus(txt::StatusLogHeading);
       SetProgress(1);
     }},
    {"GrantFolderRights", nullptr, nullptr},
    {"PrepareFolders", nullptr, PrepareFolders},
    {"ComputeEstimatedSize", nullptr, ComputeEstimatedSize},
    {"DropPortableUninstaller", when::PortableWithoutUninstaller,
     [](InstallRun&) { C().settings.ProductFlags &= ~(uint64_t(1) << flag::Uninstaller); }},
    {"RunPreInstallationBatch", nullptr, RunPreInstallationBatch},
    {"RunUpgradeBatch", when::Upgrade, RunUpgradeBatch},
    {"RunReinstallBatch", when::ReinstallBatchRuns, RunReinstallBatch},
    {"InstallArchive", nullptr, InstallArchive},
    {"CreateShortcuts", nullptr, CreateShortcuts},
    {"WriteRegistryEntries", when::RegistryWritten, WriteRegistryEntries},
    {"AssociateFileTypes", when::AssociationsWritten, AssociateFileTypes},
    {"CopyUninstallerFiles", nullptr, [](InstallRun&) { CopyUninstallerFiles(); }},
    {"RegisterUninstall", nullptr, [](InstallRun&) { RegisterUninstall(); }},
    {"SaveUninstallData", when::Uninstaller, SaveUninstallData},
    {"RunPostInstallationBatch", nullptr, RunPostInstallationBatch},
    {"NotifyRunKind", nullptr, NotifyRunKind},
    {"CommitRestorePoint", nullptr, nullptr},
    {"CloseProgress", nullptr,
     [](InstallRun&) {
       HoldStatus();
       User().CloseProgress();
     }},
    {"NoteLaunchOnExit", when::LaunchOnExit,
     [](InstallRun&) { LogPrintW(u"Launch on exit: %s\r\n", C().runAfterProgram); }},
    // The finish page comes with the log's completion notice.
    {"WriteInstallLog", nullptr,
     [](InstallRun&) {
       UpdateLogContext();
       // The log context is refreshed again so the final log reflects everything earlier phases
       // changed.
       WriteInstallLog(C().FailureSummary, C().previousInstallExists, true);
     }},
    // The reboot question; the exit batch and the clean-up run either way, then the restart
    // replaces the launches.
    {"AskForRestart", nullptr, [](InstallRun&) { C().rebootRequested = RestartWanted(InstallSession()); }},
    {"RunExitBatch", nullptr, RunExitBatch},
    {"RemoveEmptyFolders", nullptr, RemoveEmptyFolders},
    {"RestoreWow64Redirection", when::RedirectionSwitchedOff, RestoreWow64Redirection},
    {"Restart", when::RestartRequested, [](InstallRun&) { RequestRestart(); }},
    {"LaunchAfterInstallation", when::NoRestart, LaunchAfterInstallation},
};

// The run as the conditions see it now.
PhaseFacts CurrentFacts() {
  // Built afresh for each condition, so a test such as when::Upgrade sees the runKind that
  // ChooseInstallFolder set.
  const InstallContext& c = C();
  const InstallSettings& s = c.settings;
  PhaseFacts f;
  f.productFlags = s.ProductFlags;
  f.productFlags2 = c.ProductFlags2;
  f.automaticMode = c.automaticMode;
  f.bitness = s.Bitness;
  f.wow64RedirectionFailed = c.wow64RedirectionFailed;
  // A minimum version counts as given whenever it differs from a default-constructed one.
  f.minimumVersionGiven = s.MinimumWindowsVersion != MinimumVersion{};
  f.greetingSound = !s.GreetingSound.empty();
  f.previousInstallExists = c.previousInstallExists;
  f.runKind = c.runKind;
  f.portable = c.portable;
  f.launchOnExit = !c.runAfterProgram.empty();
  f.rebootRequested = c.rebootRequested;
  f.silentMode = c.silentMode;
  f.languageCount = s.Languages.languageCount();
  f.passwordGiven = !s.InstallPassword.empty();
  f.associationsListed = !s.FileAssociations.empty();
  return f;
}

void TracePhase(const Phase& phase, const char* outcome) {
  // The message string is built only when tracing is on.
  if (TraceOn()) Trace(std::string("phase ") + phase.name + ": " + outcome);
}

}  // namespace

void RunInstallation(Container& container) {
  InstallRun run{container, {}};
  for (const Phase& phase : kPhases) {
    // A null condition means the phase always runs.
    if (phase.when && !phase.when(CurrentFacts())) {
      TracePhase(phase, "skipped");
      continue;
    }
    TracePhase(phase, "start");
    // A phase with no function is still traced as started and done.
    if (phase.run) phase.run(run);
    // Checked after every phase, so the first phase to set endCode stops the loop before the next
    // one is considered.
    if (run.endCode) {
      TracePhase(phase, "ends the run");
      break;
    }
    TracePhase(phase, "done");
  }
  // Without an end code the exit code is 1, the same code ChooseInstallFolder sets when the run
  // stops over an earlier installation.
  exitInstaller(run.endCode.value_or(1));
}

}  // namespace setup
