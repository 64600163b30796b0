/*
 * Loads and registers each type library file. Per file, it logs OK, the HRESULT's system text, or
 * a crash, and then brings the progress window back to the front.
 */
#include <windows.h>
#include <oleauto.h>

#include "lib/format.h"
#include "lib/win32/system_error.h"
#include "engine/install_log.h"
#include "engine/interaction.h"
#include "install/component_registration.h"

namespace setup {

namespace {

// The library's HRESULT is the reason given: the thread's last error says nothing about it.
HRESULT Register(const vk::Streng& path) {
  ITypeLib* library = nullptr;
  HRESULT result = LoadTypeLib(vk::W(path), &library);
  // A failed load leaves library null and returns the load's HRESULT. A loaded library is released
  // whether or not its registration succeeds.
  if (SUCCEEDED(result) && library) {
    result = RegisterTypeLib(library, const_cast<wchar_t*>(vk::W(path)), nullptr);
    library->Release();
  }
  return result;
}

}  // namespace

void RegisterTypeLibraries(const std::vector<vk::Streng>& libraries) {
  if (libraries.empty()) return;
  for (const vk::Streng& path : libraries) {
    LogPrintW(u"Registering Type Library \"%s\"...", path);
    ShowRegistrationStatus(path);
    try {
      const HRESULT result = Register(path);
      if (SUCCEEDED(result))
        LogTextW(u"OK\r\n");
      else
        LogPrintW(u"FAILED\r\n%s\r\n", vk::SystemErrorText(uint32_t(result)));
    } catch (...) {
      LogTextW(u"CRASHED!\r\n");
      AddFailure(u"Crashed while registering TLB file %s\r\n", path);
    }
  }
  User().BringProgressToFront();
}

}  // namespace setup
