/*
 * Puts the localized registration text on the status line, with the item's name in its file
 * placeholder.
 */
#include "core/macros.h"
#include "core/text_ids.h"
#include "engine/progress.h"
#include "engine/texts.h"
#include "install/component_registration.h"

namespace setup {

void ShowRegistrationStatus(const vk::Streng& what) {
  vk::Streng line = text(txt::StatusRegistration);
  ExpandFilePlaceholder(line, what);
  SetStatusLine(line);
}

}  // namespace setup
