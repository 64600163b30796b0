#pragma once
// The chosen language's texts, with the engine's macros expanded at the moment of the call.
#include "lib/strings.h"

namespace setup {

// Language text n of the chosen language, macros expanded; empty before the table is loaded or
// when it has no such text.
vk::Streng text(int n);

// Text n for use as a format: every "%" that a macro value brings in is doubled, so that a name
// or folder can never act as a conversion.
vk::Streng formatText(int n);

}  // namespace setup
