/*
 * Reads and rewrites the resource section of a PE executable held in memory. ParsePe reads the
 * headers and section table into a Pe. ReadResources walks the type, name and language directories
 * with TreeReader into a ResourceTree, copying every data block. WriteResources lays a tree out
 * with SerializeResources. If it fits below the next section's address, it replaces the old .rsrc
 * bytes in place; otherwise it appends a new section at the end of the image, and the old range
 * stays as zeroed memory. File offsets behind changed bytes are moved by ShiftFileOffsets, and the
 * optional header's image size, initialised-data size and checksum are updated.
 */
#include "builder/pe_resources.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "lib/bytes.h"

namespace builder {

namespace {

using vk::Le16;
using vk::Le32;
using vk::PutLe16;
using vk::PutLe32;

// The high bit marks a name string's offset in an entry's name field, and a subdirectory's offset
// in its target field.
constexpr uint32_t kHighBit = 0x80000000u;
constexpr size_t kSectionEntry = 40;
constexpr size_t kDirectoryHeader = 16;
constexpr size_t kDirectoryEntry = 8;
constexpr size_t kDataEntry = 16;
constexpr uint32_t kScnInitializedData = 0x00000040;
constexpr uint32_t kScnUninitializedData = 0x00000080;
constexpr uint32_t kScnMemRead = 0x40000000;
// Standard data directory indices: resources 2, certificates 4, debug 6.
constexpr size_t kResourceDirectory = 2, kCertificateDirectory = 4, kDebugDirectory = 6;
// Far beyond any installer's resources; keeps every offset of the section in 31 bits.
constexpr size_t kMaxSectionSize = size_t(1) << 30;

// Rounds v up to a multiple of a, and leaves it as it is when a is 0. For example, AlignUp(0x1234,
// 0x200) is 0x1400.
uint64_t AlignUp(uint64_t v, uint64_t a) { return a ? (v + a - 1) / a * a : v; }

struct Section {
  size_t entry = 0;  // file offset of its table entry
  char name[8] = {};
  uint32_t virtualSize = 0, va = 0, rawSize = 0, raw = 0, characteristics = 0;
  // The stored size is file-aligned and may exceed the virtual size, so the address range a
  // section covers uses the larger of the two.
  uint32_t span() const { return std::max(virtualSize, rawSize); }
};

struct Pe {
  size_t pe = 0, opt = 0, optSize = 0, table = 0;
  uint16_t count = 0;
  uint32_t sectionAlign = 0, fileAlign = 0, headersSize = 0;
  size_t dirs = 0;        // file offset of data directory 0
  uint32_t dirCount = 0;  // the directories that lie inside the optional header
  std::vector<Section> sections;

  bool hasDirectory(size_t i) const { return i < dirCount; }
  // Directories past dirCount read as 0, which callers treat as absent.
  uint32_t dirRva(const std::vector<uint8_t>& b, size_t i) const { return hasDirectory(i) ? Le32(&b[dirs + 8 * i]) : 0; }
  uint32_t dirSize(const std::vector<uint8_t>& b, size_t i) const { return hasDirectory(i) ? Le32(&b[dirs + 8 * i + 4]) : 0; }
};

// 0 is rejected, and v & (v - 1) clears the lowest set bit, so only values with one bit set pass.
bool PowerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }

bool ParsePe(const std::vector<uint8_t>& b, Pe& h, std::string& error) {
  auto fail = [&](const char* why) {
    error = why;
    return false;
  };
  if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z') return fail("not a Windows executable (no MZ header)");
  // e_lfanew, the offset of the PE signature; b.size() >= 0x40 makes this read and the b.size() -
  // 24 below safe from underflow.
  h.pe = Le32(&b[0x3C]);
  // There must be room for the 4-byte signature plus the 20-byte COFF header.
  if (h.pe < 0x40 || h.pe > b.size() - 24 || std::memcmp(&b[h.pe], "PE\0\0", 4) != 0)
    return fail("not a Windows executable (no PE header)");
  h.count = Le16(&b[h.pe + 6]);
  h.optSize = Le16(&b[h.pe + 20]);
  h.opt = h.pe + 24;
  if (h.optSize < 2 || h.opt + h.optSize > b.size()) return fail("the PE optional header is damaged");
  const uint16_t magic = Le16(&b[h.opt]);
  // Magic 0x10B is PE32 and 0x20B is PE32+. NumberOfRvaAndSizes lies at offset 92 or 108
  // respectively, and the directories follow it.
  const size_t dirCountAt = magic == 0x10B ? 92 : magic == 0x20B ? 108 : 0;
  if (!dirCountAt) return fail("unknown PE optional header kind");
  if (h.optSize < dirCountAt + 4) return fail("the PE optional header is damaged");
  // SectionAlignment, FileAlignment (offset 36) and SizeOfHeaders (offset 60) have the same
  // offsets in both header kinds.
  h.sectionAlign = Le32(&b[h.opt + 32]);
  h.fileAlign = Le32(&b[h.opt + 36]);
  h.headersSize = Le32(&b[h.opt + 60]);
  if (!PowerOfTwo(h.sectionAlign) || !PowerOfTwo(h.fileAlign) || h.fileAlign > h.sectionAlign)
    return fail("the PE optional header gives impossible alignments");
  h.dirs = h.opt + dirCountAt + 4;
  // The declared count is clamped to what fits in the optional header. For example, 16 declared
  // with room for only 80 bytes gives 10.
  h.dirCount = uint32_t(std::min<uint64_t>(Le32(&b[h.opt + dirCountAt]), (h.opt + h.optSize - h.dirs) / 8));
  h.table = h.opt + h.optSize;
  if (h.table + size_t(h.count) * kSectionEntry > b.size()) return fail("the PE section table is damaged");
  h.sections.clear();
  for (size_t i = 0; i < h.count; ++i) {
    Section s;
    s.entry = h.table + i * kSectionEntry;
    std::memcpy(s.name, &b[s.entry], 8);
    s.virtualSize = Le32(&b[s.entry + 8]);
    s.va = Le32(&b[s.entry + 12]);
    s.rawSize = Le32(&b[s.entry + 16]);
    s.raw = Le32(&b[s.entry + 20]);
    s.characteristics = Le32(&b[s.entry + 36]);
    h.sections.push_back(s);
  }
  return true;
}

// The file bytes of rva .. rva + size when they lie in one section's stored data.
bool MapRange(const std::vector<uint8_t>& b, const Pe& h, uint32_t rva, uint32_t size, size_t& offset) {
  for (const Section& s : h.sections) {
    // After rva >= s.va, the subtraction cannot wrap. Only the section whose address range holds
    // rva is used.
    if (rva < s.va || rva - s.va >= s.span()) continue;
    const uint64_t delta = rva - s.va;
    // Stored data is clamped to the file's end. A range in a section's virtual-only tail, beyond
    // its stored bytes, fails.
    const uint64_t stored = s.raw >= b.size() ? 0 : std::min<uint64_t>(s.rawSize, b.size() - s.raw);
    if (delta + size > stored) return false;
    offset = size_t(s.raw + delta);
    return true;
  }
  return false;
}

bool IsRsrcName(const char name[8]) { return std::memcmp(name, ".rsrc\0\0\0", 8) == 0; }

// Reads the three levels of the tree from the resource section's bytes.
class TreeReader {
public:
  TreeReader(const std::vector<uint8_t>& file, const Pe& pe, const uint8_t* root, size_t size, std::string& error)
      : file_(file), pe_(pe), root_(root), size_(size), error_(error) {}

  bool read(ResourceTree& tree) {
    std::vector<Entry> types, names, languages;
    if (!directory(0, types)) return false;
    for (const Entry& type : types) {
      if (!type.directory) return fail("a resource type is not a directory");
      if (!directory(type.target, names)) return false;
      // Each type and name gets a map entry as soon as it is read, even if its directory turns out
      // to be empty.
      ResourceTree::Names& named = tree.types[type.key];
      for (const Entry& name : names) {
        if (!name.directory) return fail("a resource is not a directory of languages");
        if (!directory(name.target, languages)) return false;
        ResourceTree::Languages& byLanguage = named[name.key];
        for (const Entry& language : languages) {
          if (language.directory) return fail("the resource tree is deeper than type, name and language");
          if (!language.key.isId()) return fail("a resource language is a name instead of a number");
          // A language entry's target is the offset of a data entry, not of a directory.
          if (!data(language.target, byLanguage[language.key.id])) return false;
        }
      }
    }
    return true;
  }

private:
  struct Entry {
    ResourceKey key;
    bool directory = false;
    uint32_t target = 0;
  };

  bool fail(const std::string& why) {
    error_ = "the resource directory is damaged: " + why;
    return false;
  }
  // Written as n <= size_ - offset so that offset + n cannot overflow.
  bool has(uint64_t offset, uint64_t n) const { return offset <= size_ && n <= size_ - offset; }

  bool directory(uint32_t at, std::vector<Entry>& entries) {
    entries.clear();
    // Every directory belongs to one parent: one reached twice is a loop or a shared subtree.
    if (!visited_.insert(at).second) return fail("a directory is reached twice (a loop of directory offsets)");
    if (!has(at, kDirectoryHeader)) return fail("a directory lies outside the section");
    // The named entries' count is at offset 12 of the header, and the numbered entries' count at
    // offset 14.
    const size_t count = size_t(Le16(root_ + at + 12)) + Le16(root_ + at + 14);
    if (!has(at + kDirectoryHeader, uint64_t(count) * kDirectoryEntry)) return fail("a directory's entries run past the section");
    std::set<ResourceKey> seen;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* e = root_ + at + kDirectoryHeader + i * kDirectoryEntry;
      const uint32_t name = Le32(e), target = Le32(e + 4);
      Entry entry;
      if (name & kHighBit) {
        // The string is a 16-bit length in UTF-16 units, followed by that many units with no
        // terminator.
        const uint32_t s = name & ~kHighBit;
        if (!has(s, 2)) return fail("a resource name lies outside the section");
        const size_t length = Le16(root_ + s);
        if (length == 0) return fail("a resource name is empty");
        if (!has(s + 2, length * 2)) return fail("a resource name runs past the section");
        for (size_t k = 0; k < length; ++k) entry.key.name.push_back(char16_t(Le16(root_ + s + 2 + 2 * k)));
      } else {
        // Numbers are kept in 16 bits, so larger ones cannot be stored in the key.
        if (name > 0xFFFF) return fail("a resource number is larger than 65535");
        entry.key.id = uint16_t(name);
      }
      // The tree's maps would silently merge duplicate keys, so a repeated key is reported
      // instead.
      if (!seen.insert(entry.key).second) return fail("a directory holds the same entry twice");
      entry.directory = (target & kHighBit) != 0;
      entry.target = target & ~kHighBit;
      entries.push_back(std::move(entry));
    }
    return true;
  }

  bool data(uint32_t at, ResourceData& out) {
    if (!has(at, kDataEntry)) return fail("a data entry lies outside the section");
    // A data entry holds the data's RVA at offset 0, its size at offset 4 and its code page at
    // offset 8.
    const uint32_t rva = Le32(root_ + at), size = Le32(root_ + at + 4);
    size_t offset = 0;
    // Zero-sized data skips mapping; offset stays 0, and the assign copies nothing.
    if (size && !MapRange(file_, pe_, rva, size, offset)) return fail("resource data lies outside the file");
    // Entries that share their bytes could otherwise make the tree far larger than the file.
    total_ += size;
    // total_ counts every entry's size, so entries pointing at the same bytes cannot together copy
    // more than the file's length.
    if (total_ > file_.size()) return fail("the resources' data is larger than the file");
    out.bytes.assign(file_.begin() + std::ptrdiff_t(offset), file_.begin() + std::ptrdiff_t(offset + size));
    out.codePage = Le32(root_ + at + 8);
    return true;
  }

  const std::vector<uint8_t>& file_;
  const Pe& pe_;
  const uint8_t* root_;
  size_t size_;
  std::string& error_;
  std::set<uint32_t> visited_;
  uint64_t total_ = 0;
};

// After the bytes cutStart .. cutEnd of `before` were replaced in `after` (delta: the change in
// length), moves the file offsets that pointed behind them: section data, the COFF symbol table
// and the debug directory's data. Everything is located in `before`, where h describes it.
void ShiftFileOffsets(const std::vector<uint8_t>& before, std::vector<uint8_t>& after, const Pe& h, size_t skipEntry,
                      uint32_t cutStart, uint32_t cutEnd, int64_t delta) {
  // delta may be negative, and the cast back to 32 bits is only applied to offsets behind the cut.
  auto moved = [&](uint32_t offset) { return uint32_t(int64_t(offset) + delta); };
  for (const Section& s : h.sections) {
    // The caller's own section entry is skipped, as are sections with no stored data and sections
    // lying before the cut's end.
    if (s.entry == skipEntry || s.raw == 0 || s.rawSize == 0 || s.raw < cutEnd) continue;
    PutLe32(&after[s.entry + 20], moved(s.raw));
  }
  // PointerToSymbolTable sits at offset 8 of the COFF header, which is pe + 12.
  const uint32_t symbols = Le32(&before[h.pe + 12]);
  if (symbols && symbols >= cutEnd) PutLe32(&after[h.pe + 12], moved(symbols));
  const uint32_t debugRva = h.dirRva(before, kDebugDirectory), debugSize = h.dirSize(before, kDebugDirectory);
  size_t debug = 0;
  if (!debugRva || !debugSize || !MapRange(before, h, debugRva, debugSize, debug)) return;
  // Debug data that overlaps the cut range is left unchanged.
  if (debug + debugSize > cutStart && debug < cutEnd) return;  // it went with the cut bytes
  // Where the debug directory now lies in after: moved by delta only if it was behind the cut.
  const size_t at = debug >= cutEnd ? size_t(int64_t(debug) + delta) : debug;
  // Each debug directory entry is 28 bytes, with PointerToRawData at offset 24.
  for (size_t e = 0; e + 28 <= debugSize; e += 28) {
    const uint32_t pointer = Le32(&before[debug + e + 24]);
    if (pointer && pointer >= cutEnd) PutLe32(&after[at + e + 24], moved(pointer));
  }
}

// These overloads let SerializeResources' directory lambda count named entries both in maps keyed
// by ResourceKey and in language maps keyed by uint16_t.
bool IsNamed(const ResourceKey& k) { return !k.isId(); }
bool IsNamed(uint16_t) { return false; }

// Directory entry counts and name lengths are written as 16-bit fields, so larger trees are
// refused before anything is written.
bool CheckTree(const ResourceTree& tree, std::string& error) {
  auto key = [&](const ResourceKey& k) {
    if (k.isId()) return true;
    if (k.name.size() > 0xFFFF) return error = "a resource name is longer than 65535 characters", false;
    return true;
  };
  if (tree.types.size() > 0xFFFF) return error = "more than 65535 resource types", false;
  for (const auto& [type, names] : tree.types) {
    if (!key(type)) return false;
    if (names.size() > 0xFFFF) return error = "more than 65535 resources of one type", false;
    for (const auto& [name, languages] : names) {
      if (!key(name)) return false;
      if (languages.size() > 0xFFFF) return error = "more than 65535 languages of one resource", false;
    }
  }
  return true;
}

}  // namespace

std::strong_ordering ResourceKey::operator<=>(const ResourceKey& other) const {
  // Names sort before numbers, so a map's order puts named entries first in each written
  // directory, as the format lays them out.
  if (isId() != other.isId()) return isId() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (isId()) return id <=> other.id;
  return name.compare(other.name) <=> 0;
}

void ResourceTree::put(uint16_t type, const ResourceKey& name, uint16_t language, std::vector<uint8_t> bytes) {
  // Creates the type, name and language levels as needed, and replaces any existing data; the code
  // page is reset to 0.
  ResourceData& d = types[ResourceKey::Id(type)][name][language];
  d.bytes = std::move(bytes);
  d.codePage = 0;
}

const ResourceData* ResourceTree::find(uint16_t type, const ResourceKey& name) const {
  const Names* n = names(type);
  if (!n) return nullptr;
  auto it = n->find(name);
  if (it == n->end() || it->second.empty()) return nullptr;
  // With several languages, the lowest language id is returned, since the map is ordered.
  return &it->second.begin()->second;
}

const ResourceTree::Names* ResourceTree::names(uint16_t type) const {
  auto it = types.find(ResourceKey::Id(type));
  return it == types.end() ? nullptr : &it->second;
}

bool ReadResources(const std::vector<uint8_t>& exe, ResourceTree& tree, std::string& error) {
  // Cleared first, so a failed read leaves an empty tree.
  tree = {};
  Pe h;
  if (!ParsePe(exe, h, error)) return false;
  const uint32_t rva = h.dirRva(exe, kResourceDirectory);
  // An RVA of 0 means there are no resources, which is not an error.
  if (rva == 0) return true;
  const Section* home = nullptr;
  for (const Section& s : h.sections)
    if (rva >= s.va && rva - s.va < s.span()) home = &s;
  if (!home) return error = "the resource directory lies outside every section", false;
  const uint64_t delta = rva - home->va;
  const uint64_t stored = home->raw >= exe.size() ? 0 : std::min<uint64_t>(home->rawSize, exe.size() - home->raw);
  if (delta >= stored) return error = "the resource directory lies outside the file", false;
  const size_t root = size_t(home->raw + delta);
  // The reader may use the bytes from the root up to the end of the section's stored data.
  TreeReader reader(exe, h, exe.data() + root, size_t(stored - delta), error);
  if (!reader.read(tree)) {
    tree = {};
    return false;
  }
  return true;
}

std::vector<uint8_t> SerializeResources(const ResourceTree& tree, uint32_t rva) {
  // Where everything goes: the directories level by level, the data entries, the names, the data.
  size_t pos = kDirectoryHeader + kDirectoryEntry * tree.types.size();
  std::vector<size_t> typeDirs, nameDirs, dataAt, nameStrings;
  size_t dataEntries = 0;
  for (const auto& [type, names] : tree.types) {
    typeDirs.push_back(pos);
    pos += kDirectoryHeader + kDirectoryEntry * names.size();
  }
  for (const auto& [type, names] : tree.types)
    for (const auto& [name, languages] : names) {
      nameDirs.push_back(pos);
      pos += kDirectoryHeader + kDirectoryEntry * languages.size();
      dataEntries += languages.size();
    }
  const size_t entriesAt = pos;
  pos += kDataEntry * dataEntries;
  auto placeName = [&](const ResourceKey& k) {
    if (k.isId()) return;
    nameStrings.push_back(pos);
    pos += 2 + 2 * k.name.size();
  };
  for (const auto& [type, names] : tree.types) {
    placeName(type);
    for (const auto& [name, languages] : names) placeName(name);
  }
  // Each data block starts on an 8-byte boundary, and padding follows it.
  pos = size_t(AlignUp(pos, 8));
  for (const auto& [type, names] : tree.types)
    for (const auto& [name, languages] : names)
      for (const auto& [language, data] : languages) {
        dataAt.push_back(pos);
        pos = size_t(AlignUp(pos + data.bytes.size(), 8));
      }

  // The buffer is zero-filled, so the directory fields that are never written (characteristics,
  // time stamp, versions) stay 0.
  std::vector<uint8_t> out(pos, 0);
  auto directory = [&](size_t at, const auto& map) {
    size_t named = 0;
    for (const auto& item : map) named += IsNamed(item.first) ? 1 : 0;
    PutLe16(&out[at + 12], uint16_t(named));
    PutLe16(&out[at + 14], uint16_t(map.size() - named));
  };
  size_t nextString = 0;
  auto entry = [&](size_t at, const ResourceKey& k, uint32_t target) {
    if (k.isId()) {
      PutLe32(&out[at], k.id);
    } else {
      // nameStrings is consumed in the order placeName filled it, which is why the visit below
      // follows the same order.
      const size_t s = nameStrings[nextString++];
      PutLe32(&out[at], uint32_t(s) | kHighBit);
      PutLe16(&out[s], uint16_t(k.name.size()));
      for (size_t i = 0; i < k.name.size(); ++i) PutLe16(&out[s + 2 + 2 * i], k.name[i]);
    }
    PutLe32(&out[at + 4], target);
  };
  // Names are placed type first, then that type's resources: visit in the same order.
  directory(0, tree.types);
  size_t t = 0, n = 0, d = 0;
  for (const auto& [type, names] : tree.types) {
    // Subdirectory targets are offsets from the section start with the high bit set; data entry
    // targets are plain offsets.
    entry(kDirectoryHeader + kDirectoryEntry * t, type, uint32_t(typeDirs[t]) | kHighBit);
    directory(typeDirs[t], names);
    size_t i = 0;
    for (const auto& [name, languages] : names) {
      entry(typeDirs[t] + kDirectoryHeader + kDirectoryEntry * i++, name, uint32_t(nameDirs[n]) | kHighBit);
      directory(nameDirs[n], languages);
      size_t l = 0;
      for (const auto& [language, data] : languages) {
        const size_t e = entriesAt + kDataEntry * d;
        entry(nameDirs[n] + kDirectoryHeader + kDirectoryEntry * l++, ResourceKey::Id(language), uint32_t(e));
        // Data entries hold absolute RVAs. The rva passed in must therefore be where the section
        // will be loaded, or every data pointer is wrong.
        PutLe32(&out[e], rva + uint32_t(dataAt[d]));
        PutLe32(&out[e + 4], uint32_t(data.bytes.size()));
        PutLe32(&out[e + 8], data.codePage);
        if (!data.bytes.empty()) std::memcpy(&out[dataAt[d]], data.bytes.data(), data.bytes.size());
        ++d;
      }
      ++n;
    }
    ++t;
  }
  return out;
}

bool WriteResources(std::vector<uint8_t>& exe, const ResourceTree& tree, std::string& error) {
  Pe h;
  if (!ParsePe(exe, h, error)) return false;
  // The tree is checked before any byte is changed.
  if (!CheckTree(tree, error)) return false;
  if (!h.hasDirectory(kResourceDirectory)) return error = "the executable has no resource directory entry", false;
  // A signature would no longer match, and it lies at the end where the sections go.
  if (h.dirSize(exe, kCertificateDirectory) != 0) return error = "the engine is signed: sign the finished installer instead", false;

  const uint32_t oldRva = h.dirRva(exe, kResourceDirectory);
  const Section* owned = nullptr;
  uint64_t imageEnd = 0;
  for (const Section& s : h.sections) {
    // The old section is only reused if it starts exactly at the directory's RVA, is named .rsrc
    // and has stored bytes; otherwise a new section is always appended.
    if (oldRva && s.va == oldRva && IsRsrcName(s.name) && s.raw && s.rawSize) owned = &s;
    imageEnd = std::max<uint64_t>(imageEnd, uint64_t(s.va) + s.span());
  }
  if (owned && (uint64_t(owned->raw) + owned->rawSize > exe.size())) return error = "the resource section runs past the end of the file", false;
  if (owned) {
    // Its stored bytes must be its own: no other section's data inside them.
    for (const Section& s : h.sections)
      if (&s != owned && s.raw && s.rawSize && s.raw < owned->raw + owned->rawSize && owned->raw < s.raw + s.rawSize)
        return error = "the resource section shares its bytes with another section", false;
  }

  // In place when the new tree fits below the next section's address.
  bool inPlace = false;
  std::vector<uint8_t> data;
  if (owned) {
    uint64_t next = UINT64_MAX;
    for (const Section& s : h.sections)
      if (s.va > owned->va) next = std::min<uint64_t>(next, s.va);
    data = SerializeResources(tree, owned->va);
    // Example: owned at 0x5000, next section at 0x8000, alignment 0x1000. Data of up to 0x3000
    // bytes fits in place.
    inPlace = next == UINT64_MAX || owned->va + AlignUp(data.size(), h.sectionAlign) <= next;
  }
  const uint32_t va = inPlace ? owned->va : uint32_t(AlignUp(imageEnd, h.sectionAlign));
  // The tree is laid out again because its data entries hold RVAs based on the new address.
  if (!inPlace) data = SerializeResources(tree, va);
  if (data.size() > kMaxSectionSize || uint64_t(va) + AlignUp(data.size(), h.sectionAlign) > 0x7FFFFFFF)
    return error = "the resources would make the image larger than 2 GiB", false;
  std::vector<uint8_t> padded = data;
  // The stored size is padded to FileAlignment; the virtual size set below stays the unpadded
  // size.
  padded.resize(size_t(AlignUp(data.size(), h.fileAlign)), 0);

  std::vector<uint8_t> b = exe;
  size_t entry = 0;
  int64_t initialisedDelta = 0;
  if (inPlace) {
    // The new bytes take the old ones' place; the file's later bytes move by the difference.
    const uint32_t cutEnd = owned->raw + owned->rawSize;
    const int64_t delta = int64_t(padded.size()) - int64_t(owned->rawSize);
    // The old stored bytes are swapped for the new ones, so every later byte moves by delta.
    b.erase(b.begin() + owned->raw, b.begin() + cutEnd);
    b.insert(b.begin() + owned->raw, padded.begin(), padded.end());
    // owned->entry is skipped because its stored position does not move; only its sizes change
    // below.
    ShiftFileOffsets(exe, b, h, owned->entry, owned->raw, cutEnd, delta);
    entry = owned->entry;
    initialisedDelta = delta;
  } else {
    // A new section entry at the end of the table, over header bytes that nothing uses.
    const size_t tableEnd = h.table + size_t(h.count) * kSectionEntry;
    // The new entry must end before the first section's data, or before the headers' end, and its
    // 40 bytes must still be zero.
    uint64_t firstRaw = h.headersSize;
    for (const Section& s : h.sections)
      if (s.raw && s.rawSize) firstRaw = std::min<uint64_t>(firstRaw, s.raw);
    if (tableEnd + kSectionEntry > firstRaw || tableEnd + kSectionEntry > b.size())
      return error = "the engine's headers have no room for another section entry", false;
    for (size_t i = tableEnd; i < tableEnd + kSectionEntry; ++i)
      if (b[i] != 0) return error = "the engine's headers have no room for another section entry", false;
    uint32_t characteristics = kScnInitializedData | kScnMemRead;
    for (const Section& s : h.sections) {
      // The system's resource updater finds the section by its name: only one may carry it.
      if (IsRsrcName(s.name)) std::memcpy(&b[s.entry], ".rsrcold", 8);
    }
    if (owned) {
      // The old range keeps its addresses (nothing may move there) as zeroed memory.
      const uint32_t cutEnd = owned->raw + owned->rawSize;
      b.erase(b.begin() + owned->raw, b.begin() + cutEnd);
      ShiftFileOffsets(exe, b, h, owned->entry, owned->raw, cutEnd, -int64_t(owned->rawSize));
      // Its stored size and pointer become 0. Marked as uninitialised data with its virtual size
      // kept, the range is loaded as zeros at the same addresses.
      PutLe32(&b[owned->entry + 16], 0);
      PutLe32(&b[owned->entry + 20], 0);
      // The new section takes over the old section's characteristics.
      characteristics = owned->characteristics;
      PutLe32(&b[owned->entry + 36], (owned->characteristics & ~kScnInitializedData) | kScnUninitializedData);
      initialisedDelta -= owned->rawSize;
    }
    // The new data starts at the file's end, rounded up to FileAlignment.
    const uint64_t raw = AlignUp(b.size(), h.fileAlign);
    if (raw + padded.size() > 0x7FFFFFFF) return error = "the engine would exceed 2 GiB", false;
    b.resize(size_t(raw), 0);
    b.insert(b.end(), padded.begin(), padded.end());
    entry = tableEnd;
    std::memcpy(&b[entry], ".rsrc\0\0\0", 8);
    PutLe32(&b[entry + 12], va);
    PutLe32(&b[entry + 20], uint32_t(raw));
    PutLe32(&b[entry + 36], characteristics);
    // NumberOfSections grows by one to include the entry written over the zero bytes.
    PutLe16(&b[h.pe + 6], uint16_t(h.count + 1));
    initialisedDelta += int64_t(padded.size());
  }
  // Virtual size is the unpadded data, while the stored size and the directory cover what the
  // serializer produced.
  PutLe32(&b[entry + 8], uint32_t(data.size()));
  PutLe32(&b[entry + 16], uint32_t(padded.size()));
  PutLe32(&b[h.dirs + 8 * kResourceDirectory], va);
  PutLe32(&b[h.dirs + 8 * kResourceDirectory + 4], uint32_t(data.size()));

  Pe after;
  if (!ParsePe(b, after, error)) return false;
  uint64_t end = 0;
  // SizeOfImage (offset 56) is recomputed from the rewritten section table, taking the end of the
  // highest section and aligning it.
  for (const Section& s : after.sections) end = std::max<uint64_t>(end, uint64_t(s.va) + (s.virtualSize ? s.virtualSize : s.rawSize));
  PutLe32(&b[h.opt + 56], uint32_t(AlignUp(end, h.sectionAlign)));
  // SizeOfInitializedData at offset 8 changes by the stored bytes added and removed, and is kept
  // at 0 or above.
  const int64_t initialised = int64_t(Le32(&b[h.opt + 8])) + initialisedDelta;
  PutLe32(&b[h.opt + 8], uint32_t(std::max<int64_t>(initialised, 0)));
  PutLe32(&b[h.opt + 64], 0);  // the PE checksum no longer holds; executables need none
  // exe only changes here, so every earlier failure leaves the caller's bytes as they were.
  exe.swap(b);
  return true;
}

}  // namespace builder
