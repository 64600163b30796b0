#include "engine/exit.h"

#include <windows.h>
#include <ole2.h>

#include "engine/install_context.h"
#include "engine/notifications.h"
#include "engine/progress.h"
#include "engine/work_file.h"

namespace setup {

namespace {

// Exit steps whose subjects do not exist yet.
void DestroyProgressWindow() {}
void DestroyBackgroundWindow() {}
void RemoveSelfException() {}

}  // namespace

void exitInstaller(int exitCode) {
  DestroyProgressWindow();
  DestroyBackgroundWindow();
  PumpMessages();
  DeleteWorkFile();
  StopNotificationWorker();
  RemoveSelfException();
  if (Context().oleInitialized) OleUninitialize();
  ExitProcess(static_cast<UINT>(exitCode));
}

}  // namespace setup
