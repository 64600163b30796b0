#pragma once
// The installer file's own resources, made from the project: the product's icon, the version
// information, the manifest's execution level and the wizard's pictures. The engine copy already
// carries its dialogs, pictures and manifest; these are put into the same tree.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lib/strings.h"
#include "core/settings.h"
#include "builder/diagnostics.h"
#include "builder/json.h"
#include "builder/pe_resources.h"

namespace builder {

class TableReader;

// What the project says about the installer file beyond the product's settings. Empty texts
// take the product's values (see ApplyInstallerResources).
struct InstallerResourceOptions {
  // [version_info]
  vk::Streng company, description, fileVersion, productVersion, productName, copyright, originalFilename;
  int versionLine = 0;  // where [product] version stands, for problems with its numbers
  // [product] execution_level; empty: as the engine's manifest has it.
  std::string executionLevel;
  // The wizard's pictures by bitmap id (201..205, ui/resource_ids.h), each a BMP file's bytes
  // without its 14-byte file header; they replace the engine's default pictures.
  std::map<uint16_t, std::vector<uint8_t>> pagePictures;
};

// ---- project keys (called by the project reader) ----

// Checks the icon file named by key (its bytes already read); a bad file is a problem at the key.
void CheckIconKey(TableReader& r, std::string_view key, const std::string& bytes);
// [product] execution_level.
void ReadExecutionLevelKey(TableReader& r, InstallerResourceOptions& out);
// The [version_info] section.
void ReadVersionInfoKeys(TableReader& r, InstallerResourceOptions& out);
// Problems that need the whole project: the version numbers that the product version gives.
void CheckInstallerResourceKeys(const setup::InstallSettings& settings, const InstallerResourceOptions& options,
                                const std::string& file, Diagnostics& diagnostics);

// ---- the pieces ----

// The icon file's images as they go into the resources; false with the reason for a file that
// is no icon, or whose directory or images are damaged. PNG images are carried as they are.
struct IconImageBytes {
  uint8_t header[12];  // width, height, colours, reserved, planes, bit count, bytes (as in a group entry)
  std::vector<uint8_t> bytes;
  bool png = false;
};
bool ReadIconFile(const std::string& file, std::vector<IconImageBytes>& images, std::string& why);

// The installer's icon: RT_ICON 1..n and RT_GROUP_ICON 1 in US English, as the engine itself
// writes an uninstaller's icon, so that it replaces these in the uninstaller copy. Every icon
// the engine carried goes, so that the group is the file's first and Explorer shows it.
void SetIcon(ResourceTree& tree, const std::vector<IconImageBytes>& images);

// "1.2.3" -> {1, 2, 3, 0}: the leading dot-separated numbers, missing ones 0; reading stops at
// the first part that is not a number. False when a number is larger than 65535.
bool ParseVersionNumbers(const vk::Streng& text, std::array<uint16_t, 4>& numbers);

struct VersionInfo {
  std::array<uint16_t, 4> fileNumbers{}, productNumbers{};
  // Name and value, in the order written; empty values are left out.
  std::vector<std::pair<std::u16string, std::u16string>> strings;
};
// VS_VERSIONINFO with VS_FIXEDFILEINFO, one string table for US English in UTF-16 (040904B0)
// and the matching Translation; empty when the texts make it longer than its 16-bit lengths hold.
std::vector<uint8_t> VersionInfoBlock(const VersionInfo& info);
// The fixed numbers and the strings of the first string table of a VS_VERSIONINFO block; false
// when it is damaged.
bool ReadVersionInfoBlock(const std::vector<uint8_t>& block, VersionInfo& info);

// The value of the manifest's requestedExecutionLevel level attribute; empty when there is none.
std::string ExecutionLevel(const std::string& manifest);
// Sets it; false when the manifest has no such attribute.
bool SetExecutionLevel(std::string& manifest, const std::string& level);

// A wizard picture: replaces RT_BITMAP `id` in every language the engine has it in (neutral when
// it has none). `dib` is a BMP file without its 14-byte file header; false with the reason when
// its header or size does not describe a picture.
bool ReplaceBitmap(ResourceTree& tree, uint16_t id, const std::vector<uint8_t>& dib, std::string& error);

// ---- the whole ----

// Puts the project's resources into the engine copy `exe`: the icon when the product has one,
// the version information always, the execution level when given, the wizard's pictures.
bool ApplyInstallerResources(std::vector<uint8_t>& exe, const setup::InstallSettings& settings,
                             const InstallerResourceOptions& options, std::string& error);

// What `inspect` shows of a file's resources: types, ids, languages and sizes, the icons, the
// version strings and the execution level.
Value DescribeResources(const std::vector<uint8_t>& file);

}  // namespace builder
