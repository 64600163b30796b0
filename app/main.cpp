#include <windows.h>

#include <cstdlib>

#include "app/startup.h"
#ifdef BRIMSTEAD_RESTART_SEAM
#include "app/restart_seam.h"
#endif

// The C++ runtime's own terminate handler demangles the exception's type for a message on a
// console that this program does not have; its demangler alone is a sixth of the runtime code in
// the engine. An escaped exception ends the program as it did.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
#ifdef BRIMSTEAD_RESTART_SEAM
  setup::InstallRestartTestSeam();
#endif
  setup::RunEngine(instance);
}
