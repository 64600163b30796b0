#include <windows.h>
#include <mmsystem.h>

#include "lib/win32/system_library.h"
#include "engine/install_context.h"
#include "install/phases.h"

namespace setup {

// The greeting sound plays from memory while the wizard starts; winmm comes from the system
// folder on first use.
void PlayGreetingSound(InstallRun&) {
  // winmm stays loaded to the end: the sound plays on a thread of its own.
  static const auto play = [] {
    vk::Library winmm = vk::LoadSystemLibrary(L"winmm.dll");
    const auto function = winmm.GetProc<decltype(PlaySoundW)>("PlaySoundW");
    winmm.release();
    return function;
  }();
  // The sound stays in the settings until exit, as asynchronous playing from memory needs.
  if (play)
    play(reinterpret_cast<LPCWSTR>(Context().settings.GreetingSound.data()), nullptr,
         SND_ASYNC | SND_NODEFAULT | SND_MEMORY | SND_NOSTOP);
}

}  // namespace setup
