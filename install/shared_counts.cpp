#include <windows.h>

#include "lib/format.h"
#include "lib/narrow_path.h"
#include "lib/win32/registry.h"
#include "lib/win32/system_error.h"
#include "core/product_flags.h"
#include "core/shared_files.h"
#include "engine/install_context.h"
#include "engine/install_log.h"
#include "engine/registry_values.h"
#include "install/phases.h"

namespace setup {

namespace {

constexpr char16_t kSharedDllsKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

}  // namespace

// Every shared file of the product counts one user more in the system's list, once per product:
// the product's SharedFiles list (from its earlier installation, then this one) says which it
// counted already.
void IncrementSharedCounts() {
  InstallContext& c = Context();
  if (!c.hasProductFlag(flag::Uninstaller) || c.portable) return;
  vk::RegistryKey counters;
  if (!counters.Create(HKEY_LOCAL_MACHINE, kSharedDllsKey, InstallRegistryAccess(c.settings.Bitness == 1))) {
    const DWORD code = GetLastError();
    AddFailure(u"Registry error: unable to increment shared file reference counts.\r\nHKLM\\%s\r\nCode %u: %s\r\n",
               vk::Streng(kSharedDllsKey), unsigned(code), vk::SystemErrorText(code));
    return;
  }
  vk::String list = c.previousSharedFiles;
  for (const vk::String& marked : uninstall::SharedFilesToCount(c.sharedFiles, list)) {
    const vk::Streng path = vk::DecodeNarrowPath(uninstall::SplitSharedFileMarks(marked).narrowPath);
    const uint32_t count = counters.ReadDword(path).value_or(0);
    if (!counters.WriteDword(path, count + 1))
      LogPrintW(u"Failed to increment reference count of shared file \"%s\" : %s\r\n", path, vk::LastSystemErrorText());
  }
  c.sharedFilesList = std::move(list);
}

}  // namespace setup
