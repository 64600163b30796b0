#include "app/startup.h"

#include <windows.h>
#include <ole2.h>

#include "lib/fatal.h"
#include "lib/win32/handle.h"
#include "lib/win32/system_library.h"
#include "core/background_look.h"
#include "core/command_line.h"
#include "core/engine_messages.h"
#include "engine/container_reader.h"
#include "engine/engine_macros.h"
#include "engine/errors.h"
#include "engine/exit.h"
#include "engine/install_context.h"
#include "engine/integrity.h"
#include "engine/interaction.h"
#include "engine/notifications.h"
#include "engine/progress.h"
#include "engine/settings_reader.h"
#include "engine/work_file.h"
#include "install/install_sequence.h"
#include "ui/fatal_box.h"
#include "ui/wizard_pages.h"
#include "uninstall/self_removal.h"
#include "uninstall/uninstall_procedure.h"

namespace setup {

namespace {

// The crash report hooks in here; until then an unhandled exception takes the system's path.
LONG WINAPI CrashFilter(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }

void InstallCrashFilter() { SetUnhandledExceptionFilter(&CrashFilter); }

void EnableTakeOwnershipPrivilege() {
  vk::KernelHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put())) return;
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueW(nullptr, L"SeTakeOwnershipPrivilege", &privileges.Privileges[0].Luid)) return;
  AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr);
}

uint64_t SessionNumberNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  uint64_t fileTime = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return MakeSessionNumber(fileTime, GetCurrentProcessId());
}

[[noreturn]] void UninstallByName() {
  const InstallContext& c = Context();
  vk::Streng missing = UninstallUsageError(c);
  if (!missing.empty()) showUsage(missing);
  if (uninstall::RunUninstall(c.uninstallProductName)) {
    const uninstall::UninstallOutcome& done = uninstall::LastUninstall();
    QueueNotification(vk::AnsiToStreng(done.notifyUrl), false);
    uninstall::WriteSelfRemovalBatch(done.installFolder, done.uninstallSubdir);
  }
  exitInstaller(0);
}

[[noreturn]] void Install() {
  Container& container = InstallerContainer();
  openContainer(container);
  readSettings(container);
  InstallContext& c = Context();
  // Once, here: the language's title that may replace it later comes expanded already.
  c.settings.InstallerTitle = ExpandMacros(c.settings.InstallerTitle);
  if (c.backgroundWanted) User().ShowBackground(LookOfSettings(c.settings), c.startMinimized);
  QueueNotification(vk::AnsiToStreng(c.settings.LaunchAddress), false);
  verifyIntegrity(container, c.settings.integrityMode());
  buildEngineImage(container);
  RunInstallation(container);
}

}  // namespace

uint64_t MakeSessionNumber(uint64_t fileTime, unsigned long processId) {
  // Process ids are multiples of 4.
  return (fileTime & ~uint64_t(0xFFFF)) | ((processId >> 2) & 0xFFFF);
}

void RunEngine(void* instance) {
  // Before anything needs a system DLL other than kernel32 and the C runtime.
  vk::LoadSystemDllsOnly();
  InstallCrashFilter();
  InstallContext& c = Context();
  c.oleInitialized = SUCCEEDED(OleInitialize(nullptr));
  EnableTakeOwnershipPrivilege();
  // The window layer registered the wide handler before the entry ran; naming it here again also
  // keeps that registration in the link.
  vk::SetFatalErrorHandler(&ui::ShowFatalError);
  vk::SetFatalErrorHandler(&fatalError);
  static ui::WindowedInteraction windowed;
  UseInteraction(&windowed);
  c.instance = instance;
  c.sessionNumber = SessionNumberNow();

  CommandLineResult parsed = ParseCommandLine(vk::FromW(GetCommandLineW()));
  static_cast<CommandLine&>(c) = parsed.values;
  if (!parsed.ok) showUsage(parsed.usageError);

  if (c.uninstallRequested) UninstallByName();
  Install();
}


}  // namespace setup
