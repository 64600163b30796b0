/*
 * User() returns the Interaction given to UseInteraction while windows are allowed, and otherwise
 * a function-static silent one.
 */
#include "engine/interaction.h"

#include "engine/install_context.h"

namespace setup {

namespace {

Interaction* windowed = nullptr;

}  // namespace

Interaction& User() {
  static SilentInteraction silent;
  return windowed && WindowsAllowed() ? *windowed : silent;
}

void UseInteraction(Interaction* interaction) { windowed = interaction; }

}  // namespace setup
