#pragma once
// The product's default installation folder, resolved against this system.
#include "lib/strings.h"
#include "core/settings.h"

namespace setup {

// The folders that resolving a stored folder needs, taken from this system now.
class EngineFolders final : public FolderProvider {
public:
  vk::Streng windowsFolder() const override;
  vk::Streng programFiles32() const override;
  vk::Streng programFiles64() const override;
  vk::Streng expandMacros(const vk::Streng& text) const override;
};

// A bits mode of the data normalised for this system and process (NormaliseBitsMode).
int Normalised(int mode);

// The data's default installation folder with its placeholders and macros expanded; a
// "<master>" folder is the master product's once that is known.
vk::Streng DefaultInstallFolder();
bool DefaultFolderIsMaster();

}  // namespace setup
