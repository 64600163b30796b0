#include "engine/settings_reader.h"
#include "install/phases.h"

namespace setup {

void ChooseLanguage(InstallRun&) {
  // The language dialog runs here when there are several languages and windows may wait for the
  // user; until it exists the default language stays chosen.
  applyLanguageTexts();
}

}  // namespace setup
