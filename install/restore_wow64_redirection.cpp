#include <windows.h>

#include "engine/install_context.h"
#include "install/phases.h"

namespace setup {

// The start-up switched the file-system redirection off for a 64-bit product; a 64-bit engine
// has none to switch.
void RestoreWow64Redirection(InstallRun&) {
#ifndef _WIN64
  Wow64RevertWow64FsRedirection(Context().wow64RedirectionState);
#endif
}

}  // namespace setup
