#include <windows.h>

#include "core/text_ids.h"
#include "engine/errors.h"
#include "engine/texts.h"
#include "install/phases.h"

namespace setup {

// One installation of the product at a time: a second one finds the first one's mutex held.
void CheckSingleInstance(InstallRun&) {
  // Kept open until the process ends.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Brimstead KTX");
  if (mutex && WaitForSingleObject(mutex, 0) == WAIT_TIMEOUT) refuseInstallation(text(txt::AlreadyRunning));
}

}  // namespace setup
