#pragma once
#include "engine/container_reader.h"

namespace setup {

// One installation, from the language choice to the end of the run: the phases in their fixed
// order. Never returns; the run ends through exitInstaller with code 1, here or where an error,
// a refusal or a cancel ends it.
[[noreturn]] void RunInstallation(Container& container);

}  // namespace setup
