/*
 * Starts what the run leaves behind it. The launch-on-exit program starts only when no failure was
 * recorded. Then come the documents, the application and the log picked on the finish page, each
 * resolved against the installation folder.
 */
#include <windows.h>
#include <shellapi.h>

#include "lib/narrow_path.h"
#include "lib/win32/system_error.h"
#include "engine/engine_macros.h"
#include "engine/errors.h"
#include "engine/install_context.h"
#include "engine/install_log.h"
#include "engine/launch_process.h"
#include "install/phases.h"

namespace setup {

namespace {

void OpenDocument(const vk::Streng& stored) {
  if (stored.empty()) return;
  const InstallContext& c = Context();
  // After macro expansion, a relative stored path is taken under the installation folder.
  // ShellExecuteW opens it with its associated program, and its result is not checked.
  const vk::Streng path = vk::MakeAbsolutePath(c.installDir, ExpandMacros(stored));
  ShellExecuteW(nullptr, L"open", vk::W(path), nullptr, vk::W(c.installDir), SW_SHOWNORMAL);
}

}  // namespace

// The launch-on-exit program, then the choices made on the finish page, in their order.
void LaunchAfterInstallation(InstallRun&) {
  const InstallContext& c = Context();
  const InstallSettings& s = c.settings;
  SetCurrentDirectoryW(vk::W(c.installDir));
  // A failed launch is shown as an error, but the finish-page choices below still run.
  if (c.FailureSummary.empty() && !c.runAfterProgram.empty() &&
      LaunchProcess(c.runAfterProgram, LaunchOption::ProgramFolder) == kLaunchFailed)
    showError(u"Failed to launch command: " + c.runAfterProgram + u"\r\n" + vk::LastSystemErrorText());
  const InstallContext::FinishChoices& chosen = c.finishChoices;
  if (chosen.openDocument) OpenDocument(s.DocumentPath);
  if (chosen.launchApplication && !s.ApplicationCommand.empty()) {
    const vk::Streng command = ExpandMacros(s.ApplicationCommand);
    if (LaunchProcess(command, 0, c.installDir) == kLaunchFailed)
      showError(u"Failed to launch app: " + command + u"\r\n" + vk::LastSystemErrorText());
  }
  if (chosen.showLog) ShowInstallLog();
  if (chosen.openSecondDocument) OpenDocument(s.SecondDocumentPath);
}

}  // namespace setup
