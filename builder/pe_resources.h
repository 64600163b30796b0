#pragma once
// The resources of a PE executable (PE32 or PE32+) as a tree type -> name -> language -> data:
// read from the file with every offset and count checked, changed, and written back.
//
// Writing lays the tree out anew (directories, data entries, names, then the data, each 8-byte
// aligned) with no time stamps and in the order Windows searches: in each directory the named
// entries first, by code unit, then the numbered ones ascending. The new section stays where
// the old one was when it fits below the next section's address, otherwise it becomes a new
// section ".rsrc" at the end of the image and the old one keeps only its address range. Either
// way the old resource bytes leave the file, so nothing else needs to know where they were.
#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace builder {

// Resource type ids.
inline constexpr uint16_t kRtBitmap = 2;
inline constexpr uint16_t kRtIcon = 3;
inline constexpr uint16_t kRtDialog = 5;
inline constexpr uint16_t kRtGroupIcon = 14;
inline constexpr uint16_t kRtVersion = 16;
inline constexpr uint16_t kRtManifest = 24;

inline constexpr uint16_t kLanguageNeutral = 0;
inline constexpr uint16_t kLanguageEnglishUs = 0x0409;

// A type or a resource: known by number, or by name.
struct ResourceKey {
  std::u16string name;  // empty: known by id
  uint16_t id = 0;

  static ResourceKey Id(uint16_t id) { return {{}, id}; }
  static ResourceKey Named(std::u16string name) { return {std::move(name), 0}; }
  bool isId() const { return name.empty(); }
  // Named entries before numbered ones; names by code unit (case-sensitive), ids ascending.
  std::strong_ordering operator<=>(const ResourceKey& other) const;
  bool operator==(const ResourceKey& other) const = default;
};

struct ResourceData {
  std::vector<uint8_t> bytes;
  uint32_t codePage = 0;
};

struct ResourceTree {
  using Languages = std::map<uint16_t, ResourceData>;
  using Names = std::map<ResourceKey, Languages>;
  std::map<ResourceKey, Names> types;

  // Adds or replaces one entry.
  void put(uint16_t type, const ResourceKey& name, uint16_t language, std::vector<uint8_t> bytes);
  // The entry in its lowest language; null when there is none.
  const ResourceData* find(uint16_t type, const ResourceKey& name) const;
  const Names* names(uint16_t type) const;
  void removeType(uint16_t type) { types.erase(ResourceKey::Id(type)); }
};

// The executable's resources; an executable without any gives an empty tree. False with the
// reason for a file that is no PE file or whose resource directory is damaged: an offset or a
// count beyond the section, a directory reached twice (a loop), a tree deeper or shallower than
// type/name/language, data outside the file.
bool ReadResources(const std::vector<uint8_t>& exe, ResourceTree& tree, std::string& error);

// The section bytes of the tree when placed at the relative virtual address rva.
std::vector<uint8_t> SerializeResources(const ResourceTree& tree, uint32_t rva);

// Replaces the executable's resources by the tree (see the top of this file for where they go)
// and updates the section table, the resource directory entry, the image and data sizes; the
// PE checksum is cleared. False, with exe unchanged, for a signed executable, a damaged one or one
// whose headers have no room for another section entry.
bool WriteResources(std::vector<uint8_t>& exe, const ResourceTree& tree, std::string& error);

}  // namespace builder
