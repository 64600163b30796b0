/*
 * Looks up the chosen language's raw text by number in the loaded settings and returns a copy with
 * macros expanded, either plainly or escaped for use as a format.
 */
#include "engine/texts.h"

#include "engine/engine_macros.h"
#include "engine/install_context.h"

namespace setup {

namespace {

const vk::Streng* RawText(int n) {
  const InstallContext& c = Context();
  // A negative number or settings not yet loaded give null, which both callers turn into an empty
  // string.
  if (!c.settingsLoaded || n < 0) return nullptr;
  return &c.settings.Languages.raw(static_cast<size_t>(n));
}

}  // namespace

vk::Streng text(int n) {
  const vk::Streng* raw = RawText(n);
  return raw ? ExpandMacros(*raw) : vk::Streng();
}

vk::Streng formatText(int n) {
  const vk::Streng* raw = RawText(n);
  return raw ? ExpandMacrosForFormat(*raw) : vk::Streng();
}

}  // namespace setup
