/*
 * Shows the greeting page without text; a refusal declines the installation.
 */
#include "engine/errors.h"
#include "engine/interaction.h"
#include "install/phases.h"

namespace setup {

void ShowGreetingPage(InstallRun&) {
  vk::Streng none;
  if (!User().ShowPage(Page::Greeting, none)) declineInstallation();
}

}  // namespace setup
