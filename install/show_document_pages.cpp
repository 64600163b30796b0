/*
 * Shows the licence or readme pages: the language's own text first, then each product document
 * with its macros expanded, one page apiece.
 */
#include <vector>

#include "core/settings.h"
#include "core/text_ids.h"
#include "engine/engine_macros.h"
#include "engine/errors.h"
#include "engine/install_context.h"
#include "engine/interaction.h"
#include "engine/texts.h"
#include "install/phases.h"

namespace setup {

namespace {

// The language's own text first, then the product's documents; empty ones are passed over.
void ShowPages(Page page, int ownText, const std::vector<vk::String>& documents) {
  std::vector<vk::Streng> texts = {text(ownText)};
  for (const vk::String& document : documents) texts.push_back(ExpandMacros(vk::Utf8ToStreng(document)));
  // An empty text shows no page. A false return from ShowPage cancels the installation.
  for (vk::Streng& shown : texts)
    if (!shown.empty() && !User().ShowPage(page, shown)) cancelInstallation();
}

}  // namespace

void ShowLicensePages(InstallRun&) { ShowPages(Page::License, txt::OwnLicense, Context().settings.LicenseTexts); }

void ShowReadmePages(InstallRun&) { ShowPages(Page::Readme, txt::OwnReadme, Context().settings.ReadmeTexts); }

}  // namespace setup
