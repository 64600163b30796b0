/*
 * Holds the one InstallContext, made on first use and recording its starting thread for
 * WindowsAllowed.
 */
#include "engine/install_context.h"

#include <windows.h>

namespace setup {

InstallContext::InstallContext() : startingThread(GetCurrentThreadId()) {}

InstallContext& Context() {
  static InstallContext context;
  return context;
}

bool WindowsAllowed() {
  const InstallContext& c = Context();
  return !c.silentMode && GetCurrentThreadId() == c.startingThread;
}

}  // namespace setup
