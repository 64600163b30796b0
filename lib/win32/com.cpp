#include "lib/win32/com.h"

namespace vk {

bool EnsureComApartment() {
  // The answer of the thread's first call; every later call gives the same.
  thread_local const bool usable = [] {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE: the thread was in an apartment already; RPC_E_CHANGED_MODE: in a multi-threaded
    // one, which serves the shell's objects as well.
    return SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE;
  }();
  return usable;
}

}  // namespace vk
