#pragma once
// Where an archive entry's file goes: its name and target path from its kind, destination and
// flags, the run's folders and portable mode. A pure decision; the caller gathers the folders
// once per run and hands in the macro expansion.
#include <cstdint>
#include <functional>

#include "lib/strings.h"
#include "core/overwrite.h"

namespace setup {

struct EntryPlacementFacts {
  int32_t kind = 0;
  uint32_t flags = 0;        // the entry's flags (EntryFlag)
  vk::Streng name;           // the stored name, as a wide path
  vk::Streng destination;    // the stored destination, macros not expanded
  vk::Streng installDir;
  vk::Streng sharedDir;      // empty when the product keeps no shared folder
  vk::Streng uninstallDir;
  vk::Streng fontsDir, systemDir;
  vk::Streng sharedSubfolder;  // the data's shared subfolder of a portable installation
  bool portable = false;
  std::function<vk::Streng(const vk::Streng&)> expandMacros;  // applied to a destination
};

struct EntryPlacement {
  // The kind is unknown, or it has no default folder and the entry names none: corrupt data.
  bool damaged = false;
  vk::Streng name;       // a destination without a backslash is the file's new name
  bool renamed = false;
  vk::Streng target;
  bool createFolder = false;  // the target's folder is to be created
};

EntryPlacement PlaceEntry(const EntryPlacementFacts& facts);

}  // namespace setup
