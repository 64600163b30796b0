#include "core/settings.h"
#include "engine/exit.h"
#include "engine/install_context.h"
#include "engine/interaction.h"
#include "engine/notifications.h"
#include "install/phases.h"

namespace setup {

// Declining the greeting ends the run quietly: nothing has been asked yet that needs a notice.
void ShowGreetingPage(InstallRun&) {
  vk::Streng none;
  if (User().ShowPage(Page::Greeting, none)) return;
  QueueNotification(vk::AnsiToStreng(Context().settings.CancelAddress), false);
  exitInstaller(1);
}

}  // namespace setup
