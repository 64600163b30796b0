// The installer file's resources as the builder writes them, read back by a reader of this file's
// own (not the builder's): the engine's resources kept, the icon group naming its images, the
// version strings and numbers, the manifest's level, both places the section can go, and damaged
// resource directories and icon files refused.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "builder/installer_resources.h"
#include "builder/pe_resources.h"
#include "builder/pe_section.h"
#include "pe_fixture.h"

namespace {

using fixture::Get32;
using fixture::Put32;
using Bytes = std::vector<uint8_t>;

// Little-endian helpers over a byte vector: the Get and Put forms read and write in place, and the
// Append forms grow the vector low byte first, so Append32(b, 0x12345678) adds 78 56 34 12.
uint16_t Get16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
void Put16(Bytes& b, size_t at, uint16_t v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); }
void Append16(Bytes& b, uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
void Append32(Bytes& b, uint32_t v) { Append16(b, uint16_t(v)), Append16(b, uint16_t(v >> 16)); }

// ---- an independent reader ----

struct Sections {
  // One section header: vsize, va, rawSize and raw come from header offsets 8, 12, 16 and 20,
  // which are the virtual size, the address, the size on disk and the file offset.
  struct S {
    std::string name;
    uint32_t vsize, va, rawSize, raw;
  };
  std::vector<S> all;
  // opt is the file offset of the optional header and dirs is the file offset of its data
  // directories; both are filled by ReadSections.
  size_t opt = 0, dirs = 0;
};

// Follows the offset at 0x3C to the PE header and skips the 4-byte signature and the 20-byte file
// header to reach the optional header. Its data directories start 96 bytes in for magic 0x10B and
// 112 bytes in otherwise. The section table follows the optional header, whose size is read at
// header+20. The section count is read at header+6. For example, a header at 0x80 puts opt at 0x98
// and, for PE32, dirs at 0xF8.
Sections ReadSections(const Bytes& pe) {
  Sections s;
  const size_t header = Get32(pe, 0x3C);
  s.opt = header + 24;
  s.dirs = s.opt + (Get16(pe, s.opt) == 0x10B ? 96 : 112);
  const size_t table = s.opt + Get16(pe, header + 20);
  for (size_t i = 0; i < Get16(pe, header + 6); ++i) {
    const size_t e = table + 40 * i;
    std::string name(reinterpret_cast<const char*>(&pe[e]), 8);
    // Section names are padded with NULs to 8 bytes, so ".rsrc\0\0\0" becomes ".rsrc"; a name of
    // exactly 8 characters is kept whole.
    name.resize(name.find('\0') == std::string::npos ? 8 : name.find('\0'));
    s.all.push_back({name, Get32(pe, e + 8), Get32(pe, e + 12), Get32(pe, e + 16), Get32(pe, e + 20)});
  }
  return s;
}

// Type, name (a text for named entries, else the number), language.
using Key = std::tuple<std::string, std::string, uint16_t>;

// Every resource's bytes by key. Also checks what Windows' lookup relies on: each directory's
// named entries first and in order, then the numbered ones ascending.
std::map<Key, std::string> ReadBack(const Bytes& pe, std::string* problem = nullptr) {
  std::map<Key, std::string> out;
  const Sections s = ReadSections(pe);
  // Bounded: a damaged result fails the test instead of reading past the file.
  auto u16 = [&](size_t at) { return at + 2 <= pe.size() ? Get16(pe, at) : uint16_t(0); };
  // Built from two bounded halves, so a read past the end gives 0 rather than undefined bytes.
  auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
  // Maps an address to its file offset through the section that holds it on disk, and gives
  // SIZE_MAX when none does. For example, 0x3120 in a section at 0x3000 with raw offset 0x800 maps
  // to 0x920. An address that lies in the section's virtual tail but past its raw bytes is
  // refused.
  auto file = [&](uint32_t rva) -> size_t {
    for (const auto& sec : s.all)
      if (rva >= sec.va && rva < sec.va + std::max(sec.vsize, sec.rawSize) && rva - sec.va < sec.rawSize) return sec.raw + (rva - sec.va);
    return SIZE_MAX;
  };
  // The resource directory is data directory 2, and each directory entry is 8 bytes, so its
  // address sits at dirs+16.
  const size_t root = file(u32(s.dirs + 16));
  if (root == SIZE_MAX) return out;
  // Keeps only the first problem found, so the message names the earliest fault in walk order.
  auto fail = [&](const std::string& why) {
    if (problem && problem->empty()) *problem = why;
  };
  // A set high bit means the low 31 bits are an offset from the root to a length-prefixed UTF-16
  // name. Its characters are narrowed to char and the result is quoted, so the named dialog reads
  // as "\"DLG\"" and never collides with the numbered "100".
  auto name = [&](uint32_t field) {
    if (!(field & 0x80000000u)) return std::to_string(field);
    const size_t at = root + (field & 0x7FFFFFFF);
    std::string text;
    for (size_t i = 0; i < u16(at); ++i) text += char(u16(at + 2 + 2 * i));
    return "\"" + text + "\"";
  };
  // A directory is 16 bytes, with the named count at +12 and the numbered count at +14, followed
  // by 8-byte entries. Each entry holds a name-or-id and a target.
  auto entries = [&](size_t dir) {
    std::vector<std::pair<uint32_t, uint32_t>> list;
    const size_t named = u16(dir + 12), count = named + u16(dir + 14);
    for (size_t i = 0; i < count; ++i) {
      const uint32_t n = u32(dir + 16 + 8 * i), t = u32(dir + 20 + 8 * i);
      if (bool(n & 0x80000000u) != (i < named)) fail("named and numbered entries mixed");
      // The first numbered entry is not compared with the last named one, because the two kinds
      // are ordered separately.
      if (i > 0 && i != named) {
        const uint32_t before = list.back().first;
        if (i < named ? !(name(before) < name(n)) : !(before < n)) fail("entries out of order");
      }
      list.emplace_back(n, t);
    }
    return list;
  };
  // Three levels, type then name then language. A subdirectory target carries the high bit, which
  // is masked off. The language level's target is used as is, as the offset of a 16-byte data
  // entry.
  for (auto [type, typeDir] : entries(root))
    for (auto [id, nameDir] : entries(root + (typeDir & 0x7FFFFFFF)))
      for (auto [language, data] : entries(root + (nameDir & 0x7FFFFFFF))) {
        const size_t e = root + data;
        // A data entry holds the data's address at +0 and its size at +4. The address goes through
        // file(), so data is found wherever its section lies on disk.
        const size_t at = file(u32(e));
        const size_t size = u32(e + 4);
        if (at == SIZE_MAX || at + size > pe.size()) {
          fail("data outside the file");
          continue;
        }
        // A duplicate key would overwrite an earlier one; the tests compare whole maps and counts,
        // so such a duplicate shows up as a missing resource.
        out[{name(type), name(id), uint16_t(language)}] = std::string(pe.begin() + at, pe.begin() + at + size);
      }
  return out;
}

// The strings and numbers of a VS_VERSIONINFO block, walked node by node.
struct Version {
  std::map<std::string, std::string> strings;
  // fileMs and fileLs hold the file version's high and low 32 bits, productMs and productLs hold
  // the product version's, and translation holds the first "Translation" value found.
  uint32_t fileMs = 0, fileLs = 0, productMs = 0, productLs = 0, translation = 0;
};
// Each node has a length, a value length and a type (1 for text). These are followed by a
// NUL-terminated UTF-16 key padded to 4 bytes, then the value, then children aligned to 4 bytes.
// Keys and text are narrowed to char, which suits the ASCII strings these tests write.
Version ReadVersion(const std::string& block) {
  Version v;
  const Bytes b(block.begin(), block.end());
  auto align = [](size_t n) { return (n + 3) & ~size_t(3); };
  auto u16 = [&](size_t at) { return at + 2 <= b.size() ? Get16(b, at) : uint16_t(0); };
  auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
  // The node at `at` and, depth first, its children; a node that does not fit its parent ends the walk.
  std::function<void(size_t, size_t, int)> walk = [&](size_t at, size_t limit, int depth) {
    // end is where the node's length says it stops; a length below the 6-byte node header, or one
    // that overruns the parent, is reported and the node skipped.
    const size_t end = at + u16(at), valueLength = u16(at + 2), type = u16(at + 4);
    if (end < at + 6 || end > limit) {
      ADD_FAILURE() << "a version node at " << at << " does not fit in its parent";
      return;
    }
    std::string key;
    size_t o = at + 6;
    while (o < end && u16(o)) key += char(u16(o)), o += 2;
    // The value starts after the key's terminating NUL, rounded up to a multiple of 4.
    const size_t value = align(o + 2);
    // The root's value is the fixed file info; its version numbers follow two 32-bit fields, at
    // +8, +12, +16 and +20.
    if (depth == 0) {
      v.fileMs = u32(value + 8), v.fileLs = u32(value + 12);
      v.productMs = u32(value + 16), v.productLs = u32(value + 20);
    }
    // Depth 3 is a single string, under the string table under StringFileInfo under the root. Its
    // value length counts characters including the final NUL, which i + 1 < valueLength leaves
    // out.
    if (depth == 3 && type == 1) {
      std::string text;
      for (size_t i = 0; i + 1 < valueLength; ++i) text += char(u16(value + 2 * i));
      v.strings[key] = text;
    }
    // The low word is the language and the high word the code page, so 0x04B00409 reads as
    // language 0x0409 and code page 1200.
    if (key == "Translation") v.translation = u32(value);
    // A text value's length counts UTF-16 characters, so it is doubled to bytes; any other value's
    // length is already in bytes.
    const size_t valueBytes = type == 1 ? valueLength * 2 : valueLength;
    for (size_t child = align(value + valueBytes); child + 6 <= end; child = align(child + u16(child))) {
      // A child shorter than a node header would never advance the loop, so the walk stops there.
      if (u16(child) < 6) return ADD_FAILURE() << "an empty version node";
      walk(child, end, depth + 1);
    }
  };
  walk(0, b.size(), 0);
  return v;
}

// ---- fixtures ----

Bytes ReadFile(const std::filesystem::path& p) {
  // An absent or unreadable file gives an empty vector, which the first test takes as the signal
  // to skip.
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A bitmap icon image of side n, 32 bits, with its mask.
std::string BitmapImage(uint32_t n, uint8_t shade) {
  Bytes b;
  Append32(b, 40), Append32(b, n), Append32(b, 2 * n), Append16(b, 1), Append16(b, 32);
  for (int i = 0; i < 6; ++i) Append32(b, 0);
  for (uint32_t i = 0; i < n * n; ++i) b.insert(b.end(), {shade, shade, 0x20, 0xFF});
  b.insert(b.end(), size_t((n + 31) / 32 * 4 * n), 0);
  return std::string(b.begin(), b.end());
}

// The start of a PNG image: signature and header chunk, as an .ico carries it.
std::string PngImage(uint32_t n) {
  // The 8-byte signature plus the big-endian length 13 and the "IHDR" tag make the first 16 bytes.
  // Width and height follow, big-endian.
  std::string s("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
  for (uint32_t v : {n, n})
    for (int shift = 24; shift >= 0; shift -= 8) s += char(v >> shift);
  // Bit depth 8, colour type 6 and three zero method bytes complete the header. A fixed text
  // follows, where a real file has the CRC and further chunks.
  return s + std::string("\x08\x06\0\0\0", 5) + "crc-and-the-rest";
}

// An .ico file of the images; each directory entry names width (0 for 256), 1 plane, 32 bits.
std::string IconFile(const std::vector<std::pair<uint32_t, std::string>>& images) {
  Bytes f;
  Append16(f, 0), Append16(f, 1), Append16(f, uint16_t(images.size()));
  uint32_t offset = uint32_t(6 + 16 * images.size());
  for (const auto& [side, bytes] : images) {
    f.insert(f.end(), {uint8_t(side), uint8_t(side), 0, 0});
    Append16(f, 1), Append16(f, 32), Append32(f, uint32_t(bytes.size())), Append32(f, offset);
    offset += uint32_t(bytes.size());
  }
  std::string s(f.begin(), f.end());
  for (const auto& image : images) s += image.second;
  return s;
}

// A small PE with resources of its own in the middle of it: a bitmap 201, a named and a numbered
// dialog, a manifest; written by hand here, so that the builder's reader meets a tree it did not write.
Bytes PeWithResources(uint16_t magic) {
  // Both the tree and the data entries' addresses assume the third section starts at 0x3000 with
  // its raw bytes at file offset 0x800.
  Bytes pe = fixture::MinimalPe(magic, 4);
  const size_t e = fixture::SectionTable(magic) + 40 * 2;  // the third section becomes .rsrc at 0x3000
  std::memcpy(&pe[e], ".rsrc\0\0\0", 8);
  Bytes r(0x180, 0);
  auto dir = [&](size_t at, uint16_t named, uint16_t ids) { Put16(r, at + 12, named), Put16(r, at + 14, ids); };
  auto entry = [&](size_t at, uint32_t name, uint32_t target) { Put32(r, at, name), Put32(r, at + 4, target); };
  // The root holds three numbered types: 2 (bitmap) at 0x28, 5 (dialog) at 0x40 and 24 (manifest)
  // at 0x60. The levels below lead to language directories with language 0, and from there to data
  // entries at 0xD8, 0xE8, 0xF8 and 0x108.
  dir(0x00, 0, 3);
  entry(0x10, 2, 0x80000028), entry(0x18, 5, 0x80000040), entry(0x20, 24, 0x80000060);
  dir(0x28, 0, 1), entry(0x38, 201, 0x80000078);
  // The dialog type has one named entry, whose name is at 0x118, placed before the numbered 100,
  // as ReadBack's ordering check requires.
  dir(0x40, 1, 1), entry(0x50, 0x80000118, 0x80000090), entry(0x58, 100, 0x800000A8);
  dir(0x60, 0, 1), entry(0x70, 1, 0x800000C0);
  dir(0x78, 0, 1), entry(0x88, 0, 0xD8);
  dir(0x90, 0, 1), entry(0xA0, 0, 0xE8);
  dir(0xA8, 0, 1), entry(0xB8, 0, 0xF8);
  dir(0xC0, 0, 1), entry(0xD0, 0, 0x108);
  const std::string manifest = "<requestedExecutionLevel level=\"requireAdministrator\"/>";
  // Each data entry points into this same section: the bitmap gets 8 bytes at 0x3120, the two
  // dialogs 4 bytes each, and the manifest its full length from 0x3130.
  Put32(r, 0xD8, 0x3120), Put32(r, 0xDC, 8);
  Put32(r, 0xE8, 0x3128), Put32(r, 0xEC, 4);
  Put32(r, 0xF8, 0x312C), Put32(r, 0xFC, 4);
  Put32(r, 0x108, 0x3130), Put32(r, 0x10C, uint32_t(manifest.size()));
  Put16(r, 0x118, 3), Put16(r, 0x11A, 'D'), Put16(r, 0x11C, 'L'), Put16(r, 0x11E, 'G');
  std::memcpy(&r[0x120], "BITMAP!!DLG!D100", 16);
  std::memcpy(&r[0x130], manifest.data(), manifest.size());
  std::memcpy(&pe[0x400 + 0x200 * 2], r.data(), r.size());
  const size_t dirs = fixture::kOptional + (magic == 0x10B ? 96 : 112);
  // The resource directory entry (directory 2) is pointed at the tree's 0x180 bytes at 0x3000.
  Put32(pe, dirs + 16, 0x3000), Put32(pe, dirs + 20, 0x180);
  return pe;
}

// The bytes a section maps at its address, as the loader would see them.
std::string Mapped(const Bytes& pe, const std::string& name) {
  for (const auto& s : ReadSections(pe).all)
    if (s.name == name) return std::string(pe.begin() + s.raw, pe.begin() + s.raw + std::min(s.vsize, s.rawSize));
  return "(missing)";
}

// The tests expect these in the version block, with FileDescription derived as "Sample App Setup".
setup::InstallSettings Product() {
  setup::InstallSettings s;
  s.ProductName = u"Sample App";
  s.DisplayVersion = u"3.10.2";
  s.Publisher = u"Brimstead Tests";
  s.CopyrightText = u"(c) Brimstead Tests";
  return s;
}

// Checks the icon group against the images: every entry names an RT_ICON of its size.
void ExpectIconGroup(const std::map<Key, std::string>& res, const std::vector<std::string>& images) {
  const auto group = res.find({"14", "1", 0x0409});
  ASSERT_NE(group, res.end()) << "RT_GROUP_ICON 1 in US English";
  const Bytes g(group->second.begin(), group->second.end());
  ASSERT_EQ(g.size(), 6 + 14 * images.size());
  EXPECT_EQ(Get16(g, 2), 1);
  ASSERT_EQ(Get16(g, 4), images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    const uint16_t id = Get16(g, 6 + 14 * i + 12);
    const auto icon = res.find({"3", std::to_string(id), 0x0409});
    ASSERT_NE(icon, res.end()) << "image " << id;
    EXPECT_EQ(icon->second, images[i]) << "image " << id;
    EXPECT_EQ(Get32(g, 6 + 14 * i + 8), images[i].size()) << "image " << id;
    EXPECT_EQ(Get16(g, 6 + 14 * i + 6), 32) << "bit count of image " << id;
  }
}

// ---- tests ----

TEST(PeResources, TheEngineKeepsItsOwnResourcesAndTakesTheIconVersionAndLevel) {
  // The engine's path comes from the build. A missing engine file reads as empty, and the test is
  // then skipped rather than failed.
  const Bytes engine = ReadFile(BRIMSTEAD_ENGINE_EXE);
  if (engine.empty()) GTEST_SKIP() << "no engine at " << BRIMSTEAD_ENGINE_EXE;
  std::string problem;
  const auto before = ReadBack(engine, &problem);
  ASSERT_TRUE(problem.empty()) << problem;
  // Bitmap 201 and manifest 1, both in language 0, must be present before the build, because the
  // checks below compare against them.
  ASSERT_TRUE(before.count({"2", "201", 0})) << "the side picture";
  ASSERT_TRUE(before.count({"24", "1", 0})) << "the manifest";

  const std::vector<std::string> images = {BitmapImage(16, 0x80), BitmapImage(32, 0x40), PngImage(256)};
  setup::InstallSettings s = Product();
  // Two bitmap images and a 256-pixel PNG, whose side is written as 0 in the icon directory.
  s.ProductIcon = IconFile({{16, images[0]}, {32, images[1]}, {0, images[2]}});
  builder::InstallerResourceOptions o;
  o.executionLevel = "asInvoker";
  o.originalFilename = u"sample-setup.exe";
  Bytes exe = engine;
  std::string error;
  ASSERT_TRUE(builder::ApplyInstallerResources(exe, s, o, error)) << error;

  const auto after = ReadBack(exe, &problem);
  ASSERT_TRUE(problem.empty()) << problem;
  // Manifests are skipped here because their level is meant to change; every other resource must
  // come through with the same bytes.
  for (const auto& [key, bytes] : before) {
    if (std::get<0>(key) == "24") continue;
    ASSERT_TRUE(after.count(key)) << std::get<0>(key) << " " << std::get<1>(key);
    EXPECT_EQ(after.at(key), bytes) << std::get<0>(key) << " " << std::get<1>(key);
  }
  ExpectIconGroup(after, images);

  const Version v = ReadVersion(after.at({"16", "1", 0x0409}));
  const std::map<std::string, std::string> strings = {
      {"CompanyName", "Brimstead Tests"}, {"FileDescription", "Sample App Setup"}, {"FileVersion", "3.10.2"},
      {"LegalCopyright", "(c) Brimstead Tests"}, {"OriginalFilename", "sample-setup.exe"},
      {"ProductName", "Sample App"}, {"ProductVersion", "3.10.2"}};
  EXPECT_EQ(v.strings, strings);
  // "3.10.2" packs as (3 << 16 | 10) and (2 << 16 | 0); the missing fourth number is 0.
  EXPECT_EQ(v.fileMs, 0x0003000Au);
  EXPECT_EQ(v.fileLs, 0x00020000u);
  EXPECT_EQ(v.productMs, 0x0003000Au);
  EXPECT_EQ(v.translation, 0x04B00409u) << "US English, UTF-16";

  std::string manifest = before.at({"24", "1", 0});
  const std::string from = "level=\"requireAdministrator\"";
  ASSERT_NE(manifest.find(from), std::string::npos);
  manifest.replace(manifest.find(from), from.size(), "level=\"asInvoker\"");
  // The expected manifest is the old one with only the level attribute rewritten in place.
  EXPECT_EQ(after.at({"24", "1", 0}), manifest) << "only the level changes";

  // Every other section maps the same bytes at the same address; the image size covers all.
  const Sections was = ReadSections(engine), now = ReadSections(exe);
  uint32_t end = 0;
  // .rsrc and .rsrcold are left out of the byte comparison, since they are the sections the
  // builder rewrites.
  for (const auto& sec : now.all) {
    end = std::max(end, sec.va + sec.vsize);
    if (sec.name == ".rsrc" || sec.name == ".rsrcold") continue;
    for (const auto& old : was.all)
      if (old.name == sec.name) {
        EXPECT_EQ(old.va, sec.va) << sec.name;
        EXPECT_EQ(Mapped(exe, sec.name), Mapped(engine, sec.name)) << sec.name;
      }
  }
  // The image size at opt+56 must be the highest section end rounded up to 0x1000; for example, an
  // end at 0x5A00 gives 0x6000.
  EXPECT_EQ(Get32(exe, now.opt + 56), (end + 0xFFF) & ~0xFFFu);

  // The same inputs give the same bytes; the data section still finds room after it.
  Bytes again = engine;
  ASSERT_TRUE(builder::ApplyInstallerResources(again, s, o, error)) << error;
  EXPECT_TRUE(again == exe) << "two builds differ";
  builder::AppendedSection placed;
  // The rebuilt file must still accept a further 100-byte section.
  EXPECT_TRUE(builder::AppendSetupSection(exe, Bytes(100, 1), 100, placed, error)) << error;
}

TEST(PeResources, TheSectionStaysInPlaceWhenItFitsAndMovesToTheEndWhenNot) {
  // Each case runs once for PE32 (0x10B) and once for PE32+ (0x20B), whose data directories sit at
  // different offsets.
  for (uint16_t magic : {uint16_t(0x10B), uint16_t(0x20B)}) {
    const Bytes pe = PeWithResources(magic);
    std::string problem;
    const auto original = ReadBack(pe, &problem);
    // The hand-written tree holds four resources: the bitmap, the two dialogs and the manifest.
    ASSERT_EQ(original.size(), 4u) << problem;

    struct Case {
      const char* name;
      size_t imageSide;     // a bigger icon does not fit below the next section
      bool inPlace;
    };
    for (const Case& c : {Case{"small", 4, true}, Case{"large", 48, false}}) {
      SCOPED_TRACE(std::string(c.name) + (magic == 0x10B ? " PE32" : " PE32+"));
      const std::string image = BitmapImage(uint32_t(c.imageSide), 0x11);
      setup::InstallSettings s = Product();
      s.ProductIcon = IconFile({{uint32_t(c.imageSide), image}});
      builder::InstallerResourceOptions o;
      o.executionLevel = "highestAvailable";
      Bytes dib(40, 0);
      // A 1x1, 24-bit bitmap: a 40-byte header plus one 3-byte pixel padded to 4 bytes, given as
      // picture 201 to replace the bitmap.
      Put32(dib, 0, 40), Put32(dib, 4, 1), Put32(dib, 8, 1), Put16(dib, 12, 1), Put16(dib, 14, 24);
      dib.insert(dib.end(), {1, 2, 3, 0});
      o.pagePictures[201] = dib;
      Bytes exe = pe;
      std::string error;
      ASSERT_TRUE(builder::ApplyInstallerResources(exe, s, o, error)) << error;

      const Sections now = ReadSections(exe);
      // A section that no longer fits is added as a fifth section at 0x5000, and the old one stays
      // in the table.
      ASSERT_EQ(now.all.size(), c.inPlace ? 4u : 5u);
      const auto& rsrc = c.inPlace ? now.all[2] : now.all[4];
      EXPECT_EQ(rsrc.name, ".rsrc");
      EXPECT_EQ(rsrc.va, c.inPlace ? 0x3000u : 0x5000u);
      // The resource directory entry must follow the section wherever it goes, with its size equal
      // to the section's virtual size.
      EXPECT_EQ(Get32(exe, now.dirs + 16), rsrc.va);
      EXPECT_EQ(Get32(exe, now.dirs + 20), rsrc.vsize);
      if (!c.inPlace) {
        EXPECT_EQ(now.all[2].name, ".rsrcold") << "only one section carries the name the system looks for";
        EXPECT_EQ(now.all[2].raw, 0u) << "the old bytes left the file";
        EXPECT_EQ(rsrc.raw % 0x200, 0u);
      }
      for (const char* other : {".text", ".sec1", ".sec3"}) EXPECT_EQ(Mapped(exe, other), Mapped(pe, other)) << other;
      uint32_t end = 0;
      for (const auto& sec : now.all) end = std::max(end, sec.va + sec.vsize);
      EXPECT_EQ(Get32(exe, now.opt + 56), (end + 0xFFF) & ~0xFFFu);

      const auto res = ReadBack(exe, &problem);
      EXPECT_TRUE(problem.empty()) << problem;
      // The named and numbered dialogs are carried over unchanged, and the bitmap is replaced
      // under the language it already had.
      EXPECT_EQ(res.at({"5", "\"DLG\"", 0}), "DLG!");
      EXPECT_EQ(res.at({"5", "100", 0}), "D100");
      EXPECT_EQ(res.at({"2", "201", 0}), std::string(dib.begin(), dib.end())) << "the picture, in the engine's language";
      EXPECT_EQ(res.at({"24", "1", 0}), "<requestedExecutionLevel level=\"highestAvailable\"/>");
      ExpectIconGroup(res, {image});
      EXPECT_EQ(ReadVersion(res.at({"16", "1", 0x0409})).strings.at("FileDescription"), "Sample App Setup");
    }
  }
}

TEST(PeResources, DamagedDirectoriesAreRefused) {
  // The file offset of the tree in the PE32 file from PeWithResources; each damage below writes
  // into the tree or into its directory entry.
  const size_t rsrc = 0x400 + 0x200 * 2;
  struct Case {
    const char* name;
    void (*damage)(Bytes&);
    const char* message;
  };
  // Offsets are those of PeWithResources. 0x3C, 0x74 and 0x8C are the targets of the bitmap name,
  // manifest language and bitmap language entries. 0x50 is the named dialog's name and 0xDC the
  // bitmap's size. 0x14 is the bitmap type's target, which loses its directory bit.
  const Case cases[] = {
      {"directory cut short", [](Bytes& b) { Put32(b, fixture::kOptional + 96 + 16, 0x3000 + 0x1F8); }, "outside the section"},
      {"entries past the section", [](Bytes& b) { Put16(b, rsrc + 14, 0x4000); }, "run past the section"},
      {"loop back to the root", [](Bytes& b) { Put32(b, rsrc + 0x3C, 0x80000000); }, "loop"},
      {"a type's own directory", [](Bytes& b) { Put32(b, rsrc + 0x74, 0x80000060); }, "loop"},
      {"name outside", [](Bytes& b) { Put32(b, rsrc + 0x50, 0x80001000); }, "name lies outside"},
      {"data outside the file", [](Bytes& b) { Put32(b, rsrc + 0xDC, 0x100000); }, "outside the file"},
      {"too shallow", [](Bytes& b) { Put32(b, rsrc + 0x14, 0xD8); }, "not a directory"},
      {"too deep", [](Bytes& b) { Put32(b, rsrc + 0x8C, 0x80000090); }, "deeper"},
      {"resource directory outside every section", [](Bytes& b) { Put32(b, fixture::kOptional + 96 + 16, 0x90000); }, "outside every section"},
  };
  for (const Case& c : cases) {
    Bytes pe = PeWithResources(0x10B);
    c.damage(pe);
    builder::ResourceTree tree;
    std::string error;
    EXPECT_FALSE(builder::ReadResources(pe, tree, error)) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    // A tree that fails to read must also stop the whole build.
    EXPECT_FALSE(builder::ApplyInstallerResources(pe, Product(), {}, error)) << c.name;
  }
  // Cut anywhere, the file is refused or read, never read past its end.
  const Bytes whole = PeWithResources(0x20B);
  // Each prefix, in steps of 7 bytes, is read and its result ignored; the test only needs every
  // call to return.
  for (size_t cut = 0; cut < whole.size(); cut += 7) {
    builder::ResourceTree tree;
    std::string error;
    builder::ReadResources(Bytes(whole.begin(), whole.begin() + cut), tree, error);
  }
}

TEST(PeResources, DamagedIconFilesAreRefused) {
  const std::string good = BitmapImage(16, 1);
  struct Case {
    const char* name;
    std::string file;
    const char* message;
  };
  // Byte 2 is the type field, and 2 there marks a cursor.
  std::string cursor = IconFile({{16, good}});
  cursor[2] = 2;
  std::string past = IconFile({{16, good}});
  // The low byte of the image count becomes 0xFF, so the directory claims 255 entries in a file
  // holding one.
  past[4] = char(0xFF);
  std::string outside = IconFile({{16, good}});
  // The low byte of the first image's offset moves it from 22 to 240, which puts the end of its
  // 1128 bytes past the end of the file.
  outside[6 + 12] = char(0xF0);
  std::string empty = IconFile({{16, good}});
  // Zeroes the first entry's size field.
  std::memset(&empty[6 + 8], 0, 4);
  std::string fourBit = good;
  // Byte 14 of the bitmap header is the low byte of its bit count.
  fourBit[14] = 3;
  const Case cases[] = {
      {"text", "not an icon at all", "not an icon"},
      {"cursor", cursor, "a cursor"},
      {"no images", std::string("\0\0\1\0\0\0", 6), "without images"},
      {"directory past the end", past, "directory runs past"},
      {"image outside", outside, "image 1 lies outside"},
      {"empty image", empty, "image 1 is empty"},
      {"neither PNG nor bitmap", IconFile({{16, good}, {16, std::string(60, 'x')}}), "image 2 is neither"},
      {"pixels cut short", IconFile({{16, good.substr(0, good.size() - 65)}}), "shorter than its pixels"},
      {"odd bit count", IconFile({{16, fourBit}}), "3 bits per pixel"},
      {"PNG without header", IconFile({{16, PngImage(16).substr(0, 20)}}), "PNG image without its header"},
      {"huge PNG", IconFile({{0, PngImage(70000)}}), "beyond the 1024"},
  };
  for (const Case& c : cases) {
    std::vector<builder::IconImageBytes> images;
    std::string why;
    EXPECT_FALSE(builder::ReadIconFile(c.file, images, why)) << c.name;
    EXPECT_NE(why.find(c.message), std::string::npos) << c.name << ": " << why;
  }
  std::vector<builder::IconImageBytes> images;
  std::string why;
  // A valid bitmap beside a 256-pixel PNG written with side 0 must be accepted.
  EXPECT_TRUE(builder::ReadIconFile(IconFile({{16, good}, {0, PngImage(256)}}), images, why)) << why;
}

TEST(PeResources, WhatDoesNotFitIsRefusedNotCut) {
  struct Case {
    const char* name;
    void (*change)(builder::InstallerResourceOptions&);
    const char* message;
  };
  // The description's 40000 characters need 80000 bytes, more than a 16-bit node length can hold.
  // Picture 202 claims 10x10 pixels at 24 bits but has no pixel bytes. Picture 203's first field
  // does not read as a 40-byte header.
  const Case cases[] = {
      {"a description beyond the version block's 16-bit lengths",
       [](builder::InstallerResourceOptions& o) { o.description = std::u16string(40000, u'x'); }, "too long"},
      {"a picture shorter than its pixels",
       [](builder::InstallerResourceOptions& o) {
         Bytes dib(40, 0);
         Put32(dib, 0, 40), Put32(dib, 4, 10), Put32(dib, 8, 10), Put16(dib, 12, 1), Put16(dib, 14, 24);
         o.pagePictures[202] = dib;
       },
       "picture 202: shorter than its pixels need"},
      {"a picture of no known kind",
       [](builder::InstallerResourceOptions& o) { o.pagePictures[203] = Bytes(100, 7); }, "picture 203: its bitmap header"},
      {"a level without a manifest element for it",
       [](builder::InstallerResourceOptions& o) { o.executionLevel = "asInvoker"; }, "names no execution level"},
  };
  for (const Case& c : cases) {
    Bytes pe = PeWithResources(0x10B);
    // The manifest without its element, so that only the level's case meets it.
    const std::string manifest = "<requestedExecutionLevel level=";
    // Turns each "<requestedExecutionLevel level=" into "<XequestedExecutionLevel level=", so the
    // manifest keeps its length but no longer has the element.
    for (size_t i = 0x400; i + manifest.size() < pe.size(); ++i)
      if (std::memcmp(&pe[i], manifest.data(), manifest.size()) == 0) pe[i + 1] = 'X';
    // A copy taken after the manifest edit, so the check below catches any write the failed build
    // made.
    const Bytes before = pe;
    builder::InstallerResourceOptions o;
    c.change(o);
    std::string error;
    EXPECT_FALSE(builder::ApplyInstallerResources(pe, Product(), o, error)) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    EXPECT_TRUE(pe == before) << c.name << ": the file is left as it was";
  }
}

TEST(PeResources, VersionNumbersAndExecutionLevels) {
  struct Numbers {
    const char16_t* text;
    bool ok;
    std::array<uint16_t, 4> expected;
  };
  // The expected results: up to four numbers are taken and any further ones dropped. A non-digit
  // ends the numbers, and text that does not start with a digit gives zeros. Each number must fit
  // in 16 bits, so 65536 is refused.
  const Numbers numbers[] = {
      {u"3.10.2", true, {3, 10, 2, 0}}, {u"1.2.3.4.5", true, {1, 2, 3, 4}}, {u"2.0 beta 3", true, {2, 0, 0, 0}},
      {u"7", true, {7, 0, 0, 0}},       {u"", true, {0, 0, 0, 0}},          {u"v1.2", true, {0, 0, 0, 0}},
      {u"1.65535", true, {1, 65535, 0, 0}}, {u"1.65536", false, {}},
  };
  for (size_t i = 0; i < std::size(numbers); ++i) {
    std::array<uint16_t, 4> got;
    EXPECT_EQ(builder::ParseVersionNumbers(numbers[i].text, got), numbers[i].ok) << "row " << i;
    if (numbers[i].ok) {
      EXPECT_EQ(got, numbers[i].expected) << "row " << i;
    }
  }

  struct Level {
    const char* manifest;
    const char* after;  // empty: refused
  };
  // The level attribute is found inside the element, whatever its quotes, prefix, attribute order
  // or spacing around the equals sign, while the text in the comment is left alone. A manifest
  // whose element has no level, or that has no element, is refused.
  const Level levels[] = {
      {"<r><requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/></r>",
       "<r><requestedExecutionLevel level=\"highestAvailable\" uiAccess=\"false\"/></r>"},
      {"<!-- requestedExecutionLevel level='x' --><v3:requestedExecutionLevel uiAccess='false'\n  level = 'asInvoker'/>",
       "<!-- requestedExecutionLevel level='x' --><v3:requestedExecutionLevel uiAccess='false'\n  level = 'highestAvailable'/>"},
      {"<requestedExecutionLevel uiAccess=\"false\"/><level=\"x\">", ""},
      {"<assembly/>", ""},
  };
  for (const Level& l : levels) {
    std::string m = l.manifest;
    EXPECT_EQ(builder::SetExecutionLevel(m, "highestAvailable"), *l.after != 0) << l.manifest;
    if (*l.after) {
      EXPECT_EQ(m, l.after);
    }
  }
}

}  // namespace
