#include "core/settings.h"
#include "engine/exit.h"
#include "engine/install_context.h"
#include "engine/interaction.h"
#include "engine/notifications.h"
#include "engine/settings_reader.h"
#include "install/phases.h"

namespace setup {

// The page switches the run's language as the user moves through the list.
void ChooseLanguage(InstallRun&) {
  vk::Streng none;
  if (User().ShowPage(Page::Language, none)) return;
  QueueNotification(vk::AnsiToStreng(Context().settings.CancelAddress), false);
  exitInstaller(1);
}

void ApplyLanguageTexts(InstallRun&) { applyLanguageTexts(); }

}  // namespace setup
