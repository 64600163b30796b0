#include "lib/format.h"
#include "core/text_ids.h"
#include "engine/errors.h"
#include "engine/install_context.h"
#include "engine/system_folders.h"
#include "engine/texts.h"
#include "install/phases.h"

namespace setup {

// A 64-bit product needs 64-bit Windows and a 32-bit one refuses it; a scripted run ends
// without a word.
void CheckBitness(InstallRun& run) {
  const InstallContext& c = Context();
  const uint8_t bitness = c.settings.Bitness;
  const bool windows64 = OperatingSystemInfo().windows64;
  if ((bitness == 1 && !windows64) || (bitness == 2 && windows64)) {
    if (c.automaticMode) {
      run.endCode = 1;
      return;
    }
    refuseInstallation(vk::Format(formatText(txt::WrongBitness), bitness == 1 ? 64 : 32));
  }
  if (bitness == 1 && c.wow64RedirectionFailed) fatalError("Wow64DisableWow64FsRedirection() failed");
}

}  // namespace setup
