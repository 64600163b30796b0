/*
 * Resolves the product's default installation folder for this system. EngineFolders answers the
 * resolver's questions about the Windows and Program Files folders and macro expansion from the
 * live system. DefaultInstallFolder passes it, with the stored folder, product name and bitness,
 * to ResolveDefaultInstallFolder.
 */
#include "install/default_folder.h"

#include "core/macros.h"
#include "engine/engine_macros.h"
#include "engine/install_context.h"
#include "engine/os_facts.h"
#include "engine/system_folders.h"

namespace setup {

namespace {

// The length test comes before the case-insensitive comparison, so only the eight characters
// "<master>", in any case, match.
bool IsMasterPlaceholder(const vk::Streng& folder) { return folder.size() == 8 && vk::EqualsNoCase(folder, u"<master>"); }

}  // namespace

vk::Streng EngineFolders::windowsFolder() const { return FolderPath(SystemFolder::Windows); }
vk::Streng EngineFolders::programFiles32() const { return ProgramFilesFolder(Normalised(kBits32)); }
vk::Streng EngineFolders::programFiles64() const { return ProgramFilesFolder(Normalised(kBits64)); }
vk::Streng EngineFolders::expandMacros(const vk::Streng& text) const { return ExpandMacros(text); }

// Passes both whether Windows is 64-bit and whether this process is 64-bit (8-byte pointers), so
// NormaliseBitsMode can adapt the requested mode to both.
int Normalised(int mode) { return NormaliseBitsMode(mode, OperatingSystemInfo().windows64, sizeof(void*) == 8); }

vk::Streng DefaultInstallFolder() {
  const InstallContext& c = Context();
  const InstallSettings& s = c.settings;
  const vk::Streng folder = ResolveDefaultInstallFolder(s.DefaultInstallFolder, s.ProductName, s.Bitness, EngineFolders());
  // A "<master>" result is swapped for the master product's folder only once one is known;
  // otherwise the placeholder itself is returned, which DefaultFolderIsMaster then detects.
  return IsMasterPlaceholder(folder) && !c.masterFolder.empty() ? c.masterFolder : folder;
}

bool DefaultFolderIsMaster() { return IsMasterPlaceholder(DefaultInstallFolder()); }

}  // namespace setup
