#include "core/settings.h"
#include "engine/errors.h"
#include "engine/install_context.h"
#include "engine/interaction.h"
#include "install/phases.h"

namespace setup {

// A run without windows cannot be given the password, so it ends as cancelled: a protected
// product is never installed unasked.
void AskPassword(InstallRun&) {
  vk::Streng expected = Context().settings.InstallPassword;
  if (!User().ShowPage(Page::Password, expected)) cancelInstallation();
}

}  // namespace setup
