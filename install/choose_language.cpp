#include "engine/errors.h"
#include "engine/interaction.h"
#include "engine/settings_reader.h"
#include "install/phases.h"

namespace setup {

// The page switches the run's language as the user moves through the list.
void ChooseLanguage(InstallRun&) {
  vk::Streng none;
  if (!User().ShowPage(Page::Language, none)) declineInstallation();
}

void ApplyLanguageTexts(InstallRun&) { applyLanguageTexts(); }

}  // namespace setup
