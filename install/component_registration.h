#pragma once
// Making installed files known to the system. Fonts, MSI packages and Control Panel applets are
// registered right after their file, inside the archive loop; COM servers, type libraries and
// drivers once after the last entry, in that order (after the shared reference counts).
#include <vector>

#include "lib/strings.h"
#include "core/archive.h"

namespace setup {

// The status line of one registration: text 77 with "<file>" standing for what is registered.
void ShowRegistrationStatus(const vk::Streng& what);

void RegisterFont(const ArchiveEntry& entry, const vk::Streng& target);
// After the loop: one font-change broadcast when any font was registered.
void NotifyFontChange();
void InstallMsiPackage(const ArchiveEntry& entry, const vk::Streng& target);
// Ends the run as a damaged installer when the entry has no display name or class identifier.
void RegisterControlPanelApplet(const ArchiveEntry& entry, const vk::Streng& target);

void RegisterComServers(const std::vector<vk::Streng>& servers);
void RegisterTypeLibraries(const std::vector<vk::Streng>& libraries);
void InstallDrivers(const std::vector<vk::Streng>& infFiles);

}  // namespace setup
