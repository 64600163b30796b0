#include "engine/exit.h"

#include <windows.h>
#include <ole2.h>

#include <string>

#include "core/decode_ahead.h"
#include "engine/install_context.h"
#include "engine/interaction.h"
#include "engine/notifications.h"
#include "engine/progress.h"
#include "engine/run_trace.h"
#include "engine/work_file.h"

namespace setup {

namespace {

// Exit steps whose subjects do not exist yet.
void DestroyProgressWindow() {}
void RemoveSelfException() {}

}  // namespace

void exitInstaller(int exitCode) {
  // Every end of a run, an error's too, closes the trace.
  Trace("run ends with code " + std::to_string(exitCode));
  // A cancel or a refusal may come while the archive is being decoded.
  StopDecodeAhead();
  DestroyProgressWindow();
  User().CloseBackground();
  PumpMessages();
  DeleteWorkFile();
  StopNotificationWorker();
  RemoveSelfException();
  if (Context().oleInitialized) OleUninitialize();
  ExitProcess(static_cast<UINT>(exitCode));
}

}  // namespace setup
