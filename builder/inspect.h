#pragma once
// Reading an installer without running it: its header, settings, archive and checksums.
#include <filesystem>
#include <ostream>
#include <string>

#include "lib/strings.h"
#include "builder/json.h"

namespace builder {

// Describes the installer as a tree of values. Returns 0 when every check passed, otherwise the
// first failing check's corrupt-installer code (the description says which); -1 when the file
// cannot be read or carries no installation data (error says why).
int InspectInstaller(const std::filesystem::path& installer, Value& report, std::string& error);

// Where an item lands below the extraction folder, as a relative path with '/': its
// destination's folders below the installation folder (other macro folders by their names), then
// its name, every element made a safe file name. Nothing leads out of the folder.
std::string ExtractedPath(const vk::Streng& storedName, const vk::Streng& destination);

// Writes the archive's files into dir (created when missing), one file per item at its
// ExtractedPath. Returns 0 or a code as above.
int ExtractInstaller(const std::filesystem::path& installer, const std::filesystem::path& dir, std::ostream& log,
                     std::string& error);

}  // namespace builder
