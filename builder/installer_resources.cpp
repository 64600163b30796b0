/*
 * Reads, checks and rewrites the Windows resources of an installer executable: its icon, version
 * information, manifest execution level and page bitmaps. ApplyInstallerResources reads the
 * resource tree out of the executable's bytes, swaps in the product icon, rebuilds the version
 * block from settings and options, edits the execution level in every manifest, replaces bitmaps
 * and finally writes the tree back. DescribeResources walks the same tree the other way and
 * reports it as a value tree. The project-key readers run the same parsers (ReadIconFile,
 * ParseVersionNumbers) on configuration, so bad input is reported against its key before any
 * building starts.
 */
#include "builder/installer_resources.h"

#include <cctype>
#include <cstring>

#include "lib/bytes.h"
#include "lib/format.h"
#include "builder/toml_reader.h"

namespace builder {

namespace {

using vk::Le16;
using vk::Le32;
using vk::Streng;

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kFixedSignature = 0xFEEF04BD;
constexpr char16_t kStringTable[] = u"040904B0";  // US English, UTF-16
constexpr uint16_t kCodePageUtf16 = 1200;
constexpr uint32_t kMaxIconSide = 1024;
constexpr size_t kMaxIconImages = 256;

// PNG stores its numbers big-endian, unlike the little-endian resource formats the other helpers
// write.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) { vk::AppendLe32(out, v); }
// Pads relative to the vector's start; Encode gives each node its own vector and starts every
// child on a 4-byte boundary, so this alignment matches the alignment in the finished block.
void Pad4(std::vector<uint8_t>& out) {
  while (out.size() % 4) out.push_back(0);
}
std::string U8(const std::u16string& s) { return vk::StrengToUtf8(Streng(s.begin(), s.end())); }

bool IsPng(const uint8_t* p, size_t n) { return n >= 8 && std::memcmp(p, kPngSignature, 8) == 0; }

// Width and height of a PNG image from its header chunk.
bool PngSize(const uint8_t* p, size_t n, uint32_t& width, uint32_t& height) {
  // Signature (8 bytes), IHDR length (4, always 13), chunk type (4), 13 data bytes and CRC (4)
  // make the 33 bytes required; width and height are the first two IHDR fields, at offsets 16 and
  // 20.
  if (!IsPng(p, n) || n < 33 || Be32(p + 8) != 13 || std::memcmp(p + 12, "IHDR", 4) != 0) return false;
  width = Be32(p + 16);
  height = Be32(p + 20);
  return true;
}

// A BITMAPINFOHEADER and the bytes its pixels need; false when it describes no picture.
struct DibFacts {
  uint32_t headerSize = 0, width = 0, height = 0;  // height: the rows, whichever way they run
  uint16_t bitCount = 0;
  uint64_t paletteBytes = 0, stride = 0;
};
// Accepts only uncompressed or bitfield bitmaps with a 40, 108 or 124 byte header; on failure
// `why` names the first problem found.
bool ReadDibHeader(const uint8_t* p, size_t n, DibFacts& f, std::string& why) {
  if (n < 40) return why = "its bitmap header is cut short", false;
  f.headerSize = Le32(p);
  const int32_t width = int32_t(Le32(p + 4)), height = int32_t(Le32(p + 8));
  const uint16_t planes = Le16(p + 12);
  f.bitCount = Le16(p + 14);
  const uint32_t compression = Le32(p + 16), used = Le32(p + 32);
  if (f.headerSize != 40 && f.headerSize != 108 && f.headerSize != 124) return why = "its bitmap header is of an unknown size", false;
  if (f.headerSize > n) return why = "its bitmap header is cut short", false;
  // A negative height marks rows stored top-down; INT32_MIN is refused because its negation does
  // not fit in 32 bits.
  if (width <= 0 || height == 0 || height == INT32_MIN) return why = "its bitmap has no width or height", false;
  if (planes != 1) return why = "its bitmap has a plane count other than 1", false;
  if (f.bitCount != 1 && f.bitCount != 4 && f.bitCount != 8 && f.bitCount != 16 && f.bitCount != 24 && f.bitCount != 32)
    return why = "its bitmap has " + std::to_string(f.bitCount) + " bits per pixel", false;
  if (compression != 0 && compression != 3) return why = "its bitmap is compressed", false;
  f.width = uint32_t(width);
  f.height = uint32_t(height < 0 ? -int64_t(height) : height);
  // At up to 8 bits a zero used-count means the full palette, e.g. 4 bits gives 16 colours and 64
  // palette bytes; above 8 bits only an explicit count adds a palette.
  const uint64_t colours = f.bitCount <= 8 ? (used ? used : uint64_t(1) << f.bitCount) : used;
  if (f.bitCount <= 8 && colours > (uint64_t(1) << f.bitCount)) return why = "its bitmap has more palette colours than its pixels can name", false;
  // With a 40-byte header, bitfield compression puts three 4-byte colour masks after the header,
  // hence the extra 12 bytes.
  f.paletteBytes = colours * 4 + (compression == 3 && f.headerSize == 40 ? 12 : 0);
  // Rows are rounded up to whole 32-bit words: 33 pixels at 1 bit give (33 + 31) / 32 * 4 = 8
  // bytes.
  f.stride = (uint64_t(f.width) * f.bitCount + 31) / 32 * 4;
  return true;
}

// One node of a version block: [wLength][wValueLength][wType][key][pad][value][pad][children].
struct VersionNode {
  std::u16string key;
  uint16_t type = 0;         // 1: the value is text
  uint16_t valueLength = 0;  // bytes, or characters for text
  std::vector<uint8_t> value;
  std::vector<VersionNode> children;
};

// A node's length is 16 bits: `fits` turns false when one would be longer.
std::vector<uint8_t> Encode(const VersionNode& node, bool& fits) {
  std::vector<uint8_t> out(6, 0);
  for (char16_t c : node.key) Put16(out, c);
  Put16(out, 0);
  Pad4(out);
  out.insert(out.end(), node.value.begin(), node.value.end());
  for (const VersionNode& child : node.children) {
    Pad4(out);
    const std::vector<uint8_t> bytes = Encode(child, fits);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  // `fits` is only ever set to false, so an overflow in any child stays reported up to the root;
  // the truncated length written then is meaningless, and the caller discards the block.
  if (out.size() > 0xFFFF) fits = false;
  vk::PutLe16(&out[0], uint16_t(out.size()));
  vk::PutLe16(&out[2], node.valueLength);
  vk::PutLe16(&out[4], node.type);
  return out;
}

VersionNode TextNode(const std::u16string& key, const std::u16string& text) {
  VersionNode n;
  n.key = key;
  n.type = 1;
  for (char16_t c : text) Put16(n.value, c);
  Put16(n.value, 0);
  // Text lengths count characters including the terminator: "abc" gives valueLength 4 and 8 value
  // bytes.
  n.valueLength = uint16_t(text.size() + 1);
  return n;
}

// Reading a version block back, bounded by the block and by each node's length.
struct VersionReader {
  const std::vector<uint8_t>& b;
  struct Node {
    size_t end = 0, value = 0, valueBytes = 0, children = 0;
    std::u16string key;
    bool text = false;
  };
  bool node(size_t at, size_t limit, Node& n) const {
    // Needs at least the 6-byte header between `at` and `limit`, and a length that neither
    // undercuts that header nor passes `limit`.
    if (at > limit || limit - at < 6) return false;
    const size_t length = Le16(&b[at]);
    if (length < 6 || length > limit - at) return false;
    n.end = at + length;
    const size_t valueLength = Le16(&b[at + 2]);
    n.text = Le16(&b[at + 4]) == 1;
    n.key.clear();
    size_t o = at + 6;
    for (;;) {
      if (o + 2 > n.end) return false;
      const char16_t c = char16_t(Le16(&b[o]));
      o += 2;
      if (!c) break;
      n.key.push_back(c);
    }
    // The value starts at the next 4-byte boundary after the key: at offset 0, "VS_VERSION_INFO"
    // plus terminator ends at 6 + 32 = 38, so the value starts at 40.
    n.value = std::min((o + 3) & ~size_t(3), n.end);
    const size_t bytes = n.text ? valueLength * 2 : valueLength;
    // The stored length is trusted only up to the node's end; children still start after the
    // unclamped length, clamped separately below.
    n.valueBytes = std::min(bytes, n.end - n.value);
    n.children = std::min((n.value + bytes + 3) & ~size_t(3), n.end);
    return true;
  }
  template <class F>
  bool children(const Node& parent, F visit) const {
    // A malformed child stops the walk with false, but the children before it have already been
    // visited.
    for (size_t at = parent.children; at < parent.end;) {
      Node child;
      if (!node(at, parent.end, child)) return false;
      visit(child);
      // Siblings start on 4-byte boundaries counted from the block's start, which matches Encode's
      // padding because the root sits at offset 0.
      at = (child.end + 3) & ~size_t(3);
    }
    return true;
  }
  std::u16string text(const Node& n) const {
    std::u16string s;
    for (size_t o = n.value; o + 2 <= n.value + n.valueBytes; o += 2) {
      const char16_t c = char16_t(Le16(&b[o]));
      if (!c) break;
      s.push_back(c);
    }
    return s;
  }
};

// Splits the two 32-bit halves high word first: 0x00010002 and 0x00030004 give 1.2.3.4.
void Numbers(uint32_t ms, uint32_t ls, std::array<uint16_t, 4>& out) {
  out = {uint16_t(ms >> 16), uint16_t(ms), uint16_t(ls >> 16), uint16_t(ls)};
}
std::string Dotted(const std::array<uint16_t, 4>& v) { return vk::Format("%u.%u.%u.%u", v[0], v[1], v[2], v[3]); }

// Where the manifest's level value lies: [begin, end) inside requestedExecutionLevel's tag.
bool FindLevel(const std::string& m, size_t& begin, size_t& end) {
  static const std::string kElement = "requestedExecutionLevel";
  for (size_t at = m.find(kElement); at != std::string::npos; at = m.find(kElement, at + 1)) {
    // An element's name (after '<' or a namespace prefix), not a word in a comment.
    const size_t open = m.rfind('<', at);
    // The nearest '<' opening a comment means this occurrence lies inside it.
    if (open == std::string::npos || m.compare(open, 4, "<!--") == 0) continue;
    const size_t comment = m.rfind("<!--", at);
    // A comment opened earlier that closes only after this occurrence (or never) also hides it.
    if (comment != std::string::npos && m.find("-->", comment) > at) continue;
    // Only a name directly after '<' or after a namespace prefix's ':' counts as the element.
    if (at == 0 || (m[at - 1] != '<' && m[at - 1] != ':')) continue;
    const size_t tagEnd = m.find('>', at);
    if (tagEnd == std::string::npos) return false;
    for (size_t a = m.find("level", at + kElement.size()); a != std::string::npos && a < tagEnd; a = m.find("level", a + 1)) {
      // Requiring whitespace before "level" skips attributes that merely end in that word; `a - 1`
      // is in range because `a` lies past the element name.
      if (!std::isspace(static_cast<unsigned char>(m[a - 1]))) continue;
      size_t o = a + 5;
      while (o < tagEnd && std::isspace(static_cast<unsigned char>(m[o]))) ++o;
      if (o >= tagEnd || m[o] != '=') continue;
      ++o;
      while (o < tagEnd && std::isspace(static_cast<unsigned char>(m[o]))) ++o;
      if (o >= tagEnd || (m[o] != '"' && m[o] != '\'')) return false;
      const size_t close = m.find(m[o], o + 1);
      if (close == std::string::npos || close > tagEnd) return false;
      begin = o + 1;
      end = close;
      return true;
    }
    // The first genuine element decides: if it has no level attribute, later occurrences are not
    // searched.
    return false;
  }
  return false;
}

// The execution_level key accepts exactly these three names; ReadExecutionLevelKey indexes this
// table with the position `choice` returns.
constexpr std::pair<std::string_view, int64_t> kLevels[] = {
    {"asInvoker", 0}, {"highestAvailable", 1}, {"requireAdministrator", 2}};

Streng Or(const Streng& given, const Streng& fallback) { return given.empty() ? fallback : given; }

// Each option overrides its setting; FileDescription defaults to the product name plus " Setup",
// and OriginalFilename has no fallback. Parse failures of the versions are not seen here:
// ApplyInstallerResources checks them first.
VersionInfo MakeVersionInfo(const setup::InstallSettings& s, const InstallerResourceOptions& o) {
  VersionInfo v;
  const Streng fileVersion = Or(o.fileVersion, s.DisplayVersion);
  const Streng productVersion = Or(o.productVersion, s.DisplayVersion);
  ParseVersionNumbers(fileVersion, v.fileNumbers);
  ParseVersionNumbers(productVersion, v.productNumbers);
  const std::pair<const char16_t*, Streng> strings[] = {
      {u"CompanyName", Or(o.company, s.Publisher)},
      {u"FileDescription", Or(o.description, s.ProductName.empty() ? Streng() : s.ProductName + u" Setup")},
      {u"FileVersion", fileVersion},
      {u"LegalCopyright", Or(o.copyright, s.CopyrightText)},
      {u"OriginalFilename", o.originalFilename},
      {u"ProductName", Or(o.productName, s.ProductName)},
      {u"ProductVersion", productVersion},
  };
  // Empty texts are left out of the string table altogether.
  for (const auto& [name, value] : strings)
    if (!value.empty()) v.strings.emplace_back(name, std::u16string(value.begin(), value.end()));
  return v;
}

std::string TypeName(const ResourceKey& type) {
  if (!type.isId()) return "\"" + U8(type.name) + "\"";
  switch (type.id) {
    case kRtBitmap: return "bitmap";
    case kRtIcon: return "icon image";
    case kRtDialog: return "dialog";
    case 6: return "string table";
    case kRtGroupIcon: return "icon";
    case kRtVersion: return "version";
    case kRtManifest: return "manifest";
    default: return "type " + std::to_string(type.id);
  }
}

std::string KeyText(const ResourceKey& k) { return k.isId() ? std::to_string(k.id) : "\"" + U8(k.name) + "\""; }

// "32x32, 32 bits" or "256x256 PNG" for one icon image's bytes.
std::string IconImageText(const std::vector<uint8_t>& b) {
  uint32_t w = 0, h = 0;
  if (PngSize(b.data(), b.size(), w, h)) return vk::Format("%ux%u PNG", w, h);
  DibFacts f;
  std::string why;
  // An icon's bitmap header counts the colour rows and the mask rows together, so the height is
  // halved: a 32x64 header is shown as 32x32.
  if (ReadDibHeader(b.data(), b.size(), f, why)) return vk::Format("%ux%u, %u bits", f.width, f.height / 2, unsigned(f.bitCount));
  return "unreadable";
}

}  // namespace

// ---- project keys ----

void CheckIconKey(TableReader& r, std::string_view key, const std::string& bytes) {
  std::vector<IconImageBytes> images;
  std::string why;
  // The message quotes the key's own text before the icon parser's reason.
  if (!ReadIconFile(bytes, images, why)) r.error(key, "\"" + r.string(key).value_or("") + "\": " + why);
}

void ReadExecutionLevelKey(TableReader& r, InstallerResourceOptions& out) {
  if (auto level = r.choice("execution_level", kLevels)) out.executionLevel = std::string(kLevels[*level].first);
}

void ReadVersionInfoKeys(TableReader& r, InstallerResourceOptions& out) {
  // Returns true only when the key is present and valid; an absent key keeps the default, and a
  // zero character or an empty text is reported instead.
  auto text = [&](std::string_view key, Streng& to) {
    auto v = r.string(key);
    if (!v) return false;
    if (v->find('\0') != std::string::npos) return r.error(key, "must not contain a zero character"), false;
    if (v->empty()) return r.error(key, "must not be empty (leave the key out for the default)"), false;
    to = vk::Utf8ToStreng(*v);
    return true;
  };
  text("company", out.company);
  text("description", out.description);
  text("product_name", out.productName);
  text("copyright", out.copyright);
  text("original_filename", out.originalFilename);
  for (auto [key, to] : {std::pair<std::string_view, Streng*>{"file_version", &out.fileVersion}, {"product_version", &out.productVersion}}) {
    std::array<uint16_t, 4> numbers;
    // ParseVersionNumbers fails only on a number above 65535, so any other text is accepted here.
    if (text(key, *to) && !ParseVersionNumbers(*to, numbers))
      r.error(key, "each number of a version must be at most 65535");
  }
}

void CheckInstallerResourceKeys(const setup::InstallSettings& settings, const InstallerResourceOptions& options,
                                const std::string& file, Diagnostics& diagnostics) {
  std::array<uint16_t, 4> numbers;
  // The display version matters only when one of the two version keys falls back on it.
  if ((options.fileVersion.empty() || options.productVersion.empty()) && !ParseVersionNumbers(settings.DisplayVersion, numbers))
    diagnostics.errors.push_back({file, options.versionLine, "product.version",
                                  "the installer's version information holds numbers up to 65535 only; give "
                                  "[version_info] file_version and product_version"});
}

// ---- the pieces ----

bool ReadIconFile(const std::string& file, std::vector<IconImageBytes>& images, std::string& why) {
  images.clear();
  const auto* p = reinterpret_cast<const uint8_t*>(file.data());
  const size_t n = file.size();
  // An icon file opens with a zero word, then type 1 (icon; 2 is a cursor) and the image count,
  // followed by 16-byte directory entries holding each image's size at 8 and offset at 12.
  if (n < 6 || Le16(p) != 0 || (Le16(p + 2) != 1 && Le16(p + 2) != 2)) return why = "not an icon (.ico) file", false;
  if (Le16(p + 2) == 2) return why = "a cursor, not an icon", false;
  const size_t count = Le16(p + 4);
  if (count == 0) return why = "an icon without images", false;
  if (count > kMaxIconImages) return why = "more than 256 images", false;
  if (6 + 16 * count > n) return why = "its directory runs past the end of the file", false;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = p + 6 + 16 * i;
    const uint32_t bytes = Le32(e + 8), offset = Le32(e + 12);
    const std::string which = "image " + std::to_string(i + 1) + " ";
    if (bytes == 0) return why = which + "is empty", false;
    // Images may not overlap the directory or pass the file's end; the subtraction form avoids
    // overflowing `offset + bytes`.
    if (offset < 6 + 16 * count || offset > n || bytes > n - offset) return why = which + "lies outside the file", false;
    const uint8_t* image = p + offset;
    IconImageBytes out;
    std::memcpy(out.header, e, sizeof out.header);
    out.bytes.assign(image, image + bytes);
    uint32_t width = 0, height = 0;
    if (IsPng(image, bytes)) {
      if (!PngSize(image, bytes, width, height)) return why = which + "is a PNG image without its header", false;
      out.png = true;
      // A PNG entry with zero planes and bit count is given 1 plane and 32 bits.
      if (!out.header[4] && !out.header[5] && !out.header[6] && !out.header[7]) out.header[4] = 1, out.header[6] = 32;
    } else {
      DibFacts f;
      std::string problem;
      if (!ReadDibHeader(image, bytes, f, problem)) return why = which + "is neither a PNG image nor a bitmap: " + problem, false;
      // A bitmap icon stores colour rows and mask rows in one height, so at least 2 rows are
      // needed, and it must run bottom-up (positive stored height).
      if (f.height < 2 || int32_t(Le32(image + 8)) < 0) return why = which + "has no room for its mask", false;
      width = f.width;
      height = f.height / 2;
      // The mask holds 1 bit per pixel with rows rounded to 4 bytes: 48 pixels wide gives 8 bytes
      // per row.
      const uint64_t mask = (uint64_t(f.width) + 31) / 32 * 4;
      // Example: 32x32 at 32 bits with a 40-byte header and no palette needs 40 + 32 * (128 + 4) =
      // 4264 bytes.
      if (f.headerSize + f.paletteBytes + height * (f.stride + mask) > bytes)
        return why = which + "is shorter than its pixels and mask need", false;
      // Windows picks a group's image by planes and bit count: fill them in when the file left them out.
      if (!Le16(out.header + 4) && !Le16(out.header + 6)) {
        vk::PutLe16(out.header + 4, 1);
        vk::PutLe16(out.header + 6, f.bitCount);
      }
    }
    // Both PNG and bitmap images must measure 1 to 1024 pixels per side.
    if (width == 0 || height == 0 || width > kMaxIconSide || height > kMaxIconSide)
      return why = which + vk::Format("is %ux%u pixels, beyond the 1024 an icon may have", width, height), false;
    images.push_back(std::move(out));
  }
  return true;
}

// Drops every existing icon and icon group, then stores the images as ids 1..n and one group with
// id 1. Each group entry is the 8 directory bytes, a 4-byte size and a 2-byte id (14 bytes), the
// layout DescribeResources reads back; at most 256 images keeps the count within 16 bits.
void SetIcon(ResourceTree& tree, const std::vector<IconImageBytes>& images) {
  tree.removeType(kRtIcon);
  tree.removeType(kRtGroupIcon);
  std::vector<uint8_t> group;
  Put16(group, 0);
  Put16(group, 1);
  Put16(group, uint16_t(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    const uint16_t id = uint16_t(i + 1);
    tree.put(kRtIcon, ResourceKey::Id(id), kLanguageEnglishUs, images[i].bytes);
    group.insert(group.end(), images[i].header, images[i].header + 8);
    Put32(group, uint32_t(images[i].bytes.size()));
    Put16(group, id);
  }
  tree.put(kRtGroupIcon, ResourceKey::Id(1), kLanguageEnglishUs, std::move(group));
}

bool ParseVersionNumbers(const Streng& text, std::array<uint16_t, 4>& numbers) {
  numbers = {};
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  for (size_t part = 0; part < 4; ++part) {
    if (i >= text.size() || text[i] < u'0' || text[i] > u'9') break;
    uint32_t v = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
      v = v * 10 + uint32_t(text[i] - u'0');
      if (v > 0xFFFF) return false;
    }
    numbers[part] = uint16_t(v);
    if (i >= text.size() || text[i] != u'.') break;
    ++i;
  }
  return true;
}

std::vector<uint8_t> VersionInfoBlock(const VersionInfo& info) {
  VersionNode root;
  root.key = u"VS_VERSION_INFO";
  // The fixed value is thirteen 32-bit words (52 bytes), each version packed as two words of two
  // 16-bit numbers.
  root.valueLength = 52;
  Put32(root.value, kFixedSignature);
  Put32(root.value, 0x00010000);  // structure version 1.0
  Put32(root.value, uint32_t(info.fileNumbers[0]) << 16 | info.fileNumbers[1]);
  Put32(root.value, uint32_t(info.fileNumbers[2]) << 16 | info.fileNumbers[3]);
  Put32(root.value, uint32_t(info.productNumbers[0]) << 16 | info.productNumbers[1]);
  Put32(root.value, uint32_t(info.productNumbers[2]) << 16 | info.productNumbers[3]);
  Put32(root.value, 0x3F);     // flags mask
  Put32(root.value, 0);        // flags
  Put32(root.value, 0x40004);  // VOS_NT_WINDOWS32
  Put32(root.value, 1);        // VFT_APP
  Put32(root.value, 0);        // subtype
  Put32(root.value, 0);        // no date: the same inputs give the same file
  Put32(root.value, 0);

  // Layout: root, then StringFileInfo holding the one string table of texts, then VarFileInfo
  // whose Translation names the language and the UTF-16 code page.
  VersionNode table;
  table.key = kStringTable;
  table.type = 1;
  for (const auto& [name, value] : info.strings) table.children.push_back(TextNode(name, value));
  VersionNode strings;
  strings.key = u"StringFileInfo";
  strings.type = 1;
  strings.children.push_back(std::move(table));
  VersionNode translation;
  translation.key = u"Translation";
  translation.valueLength = 4;
  Put16(translation.value, kLanguageEnglishUs);
  Put16(translation.value, kCodePageUtf16);
  VersionNode vars;
  vars.key = u"VarFileInfo";
  vars.type = 1;
  vars.children.push_back(std::move(translation));
  root.children.push_back(std::move(strings));
  root.children.push_back(std::move(vars));
  bool fits = true;
  std::vector<uint8_t> block = Encode(root, fits);
  // An empty result tells the caller the block exceeded 65535 bytes.
  if (!fits) block.clear();
  return block;
}

// Numbers stay zero unless the root's value is at least 52 bytes and starts with the fixed
// signature. Only the first StringFileInfo is read, and within it the strings of the first table
// that yields any. Returns false on a damaged structure even when some strings were collected.
bool ReadVersionInfoBlock(const std::vector<uint8_t>& block, VersionInfo& info) {
  info = {};
  VersionReader r{block};
  VersionReader::Node root;
  if (!r.node(0, block.size(), root) || root.key != u"VS_VERSION_INFO") return false;
  if (root.valueBytes >= 52 && Le32(&block[root.value]) == kFixedSignature) {
    Numbers(Le32(&block[root.value + 8]), Le32(&block[root.value + 12]), info.fileNumbers);
    Numbers(Le32(&block[root.value + 16]), Le32(&block[root.value + 20]), info.productNumbers);
  }
  // `ok` gathers failures from every nesting level, since each walk returns its own result.
  bool ok = true, found = false;
  ok = r.children(root, [&](const VersionReader::Node& child) {
    if (child.key != u"StringFileInfo" || found) return;
    found = true;
    ok = r.children(child, [&](const VersionReader::Node& table) {
      if (!info.strings.empty()) return;
      ok = r.children(table, [&](const VersionReader::Node& s) { info.strings.emplace_back(s.key, r.text(s)); }) && ok;
    }) && ok;
  }) && ok;
  return ok;
}

// Returns an empty string when no level can be located.
std::string ExecutionLevel(const std::string& manifest) {
  size_t begin = 0, end = 0;
  return FindLevel(manifest, begin, end) ? manifest.substr(begin, end - begin) : std::string();
}

// Only the text between the quotes changes; the manifest is left as it was when false is returned.
bool SetExecutionLevel(std::string& manifest, const std::string& level) {
  size_t begin = 0, end = 0;
  if (!FindLevel(manifest, begin, end)) return false;
  manifest.replace(begin, end - begin, level);
  return true;
}

// A plain bitmap carries no mask, so its size check uses the full height, unlike an icon's.
bool ReplaceBitmap(ResourceTree& tree, uint16_t id, const std::vector<uint8_t>& dib, std::string& error) {
  DibFacts f;
  std::string why;
  if (!ReadDibHeader(dib.data(), dib.size(), f, why)) return error = "picture " + std::to_string(id) + ": " + why, false;
  if (f.headerSize + f.paletteBytes + uint64_t(f.height) * f.stride > dib.size())
    return error = "picture " + std::to_string(id) + ": shorter than its pixels need", false;
  // The new picture replaces the bitmap in every language it already has; a bitmap not yet present
  // is added as language-neutral.
  std::vector<uint16_t> languages;
  if (const auto* names = tree.names(kRtBitmap)) {
    auto it = names->find(ResourceKey::Id(id));
    if (it != names->end())
      for (const auto& [language, data] : it->second) languages.push_back(language);
  }
  if (languages.empty()) languages.push_back(kLanguageNeutral);
  for (uint16_t language : languages) tree.put(kRtBitmap, ResourceKey::Id(id), language, dib);
  return true;
}

// ---- the whole ----

bool ApplyInstallerResources(std::vector<uint8_t>& exe, const setup::InstallSettings& settings,
                             const InstallerResourceOptions& options, std::string& error) {
  ResourceTree tree;
  if (!ReadResources(exe, tree, error)) return false;

  // ProductIcon holds the icon file's bytes, which ReadIconFile parses directly.
  if (!settings.ProductIcon.empty()) {
    std::vector<IconImageBytes> images;
    std::string why;
    if (!ReadIconFile(settings.ProductIcon, images, why)) return error = "the product's icon: " + why, false;
    SetIcon(tree, images);
  }

  // Checked here because MakeVersionInfo ignores the parse results.
  std::array<uint16_t, 4> numbers;
  if (!ParseVersionNumbers(Or(options.fileVersion, settings.DisplayVersion), numbers) ||
      !ParseVersionNumbers(Or(options.productVersion, settings.DisplayVersion), numbers))
    return error = "a version number is larger than 65535", false;
  std::vector<uint8_t> version = VersionInfoBlock(MakeVersionInfo(settings, options));
  if (version.empty()) return error = "the version information's texts are too long (64 KiB in all at most)", false;
  // One version resource per file: the product's replaces any the engine had.
  tree.removeType(kRtVersion);
  tree.put(kRtVersion, ResourceKey::Id(1), kLanguageEnglishUs, std::move(version));

  // Every manifest in every language is edited; the first one without a level aborts the whole
  // operation.
  if (!options.executionLevel.empty()) {
    const ResourceTree::Names* manifests = tree.names(kRtManifest);
    if (!manifests || manifests->empty()) return error = "the engine has no manifest to set the execution level in", false;
    // Goes through `types` directly because `names` gives read-only access.
    for (auto& [name, languages] : tree.types[ResourceKey::Id(kRtManifest)])
      for (auto& [language, data] : languages) {
        std::string text(data.bytes.begin(), data.bytes.end());
        if (!SetExecutionLevel(text, options.executionLevel))
          return error = "the engine's manifest names no execution level to replace", false;
        data.bytes.assign(text.begin(), text.end());
      }
  }

  for (const auto& [id, dib] : options.pagePictures)
    if (!ReplaceBitmap(tree, id, dib, error)) return false;

  return WriteResources(exe, tree, error);
}

// A tree that cannot be read gives an object holding only "error".
Value DescribeResources(const std::vector<uint8_t>& file) {
  Value v = Value::Object();
  ResourceTree tree;
  std::string error;
  if (!ReadResources(file, tree, error)) {
    v.set("error", error);
    return v;
  }
  Value& entries = v.set("entries", Value::Object());
  for (const auto& [type, names] : tree.types) {
    Value& list = entries.set(TypeName(type), Value::List());
    for (const auto& [name, languages] : names)
      for (const auto& [language, data] : languages)
        list.add(vk::Format("%s, language 0x%04X, %u bytes", KeyText(name), unsigned(language), unsigned(data.bytes.size())));
  }

  // The first icon group, image by image, as Explorer would show it.
  if (const auto* groups = tree.names(kRtGroupIcon); groups && !groups->empty() && !groups->begin()->second.empty()) {
    const std::vector<uint8_t>& g = groups->begin()->second.begin()->second.bytes;
    Value& icon = v.set("icon", Value::List());
    // The count sits at offset 4 of the group header; the loop also stops at the first entry that
    // would run past the group's bytes.
    const size_t count = g.size() >= 6 ? Le16(&g[4]) : 0;
    for (size_t i = 0; i < count && 6 + 14 * (i + 1) <= g.size(); ++i) {
      // The image id is the last field of each 14-byte entry, at offset 12.
      const uint16_t id = Le16(&g[6 + 14 * i + 12]);
      const ResourceData* image = tree.find(kRtIcon, ResourceKey::Id(id));
      icon.add(image ? vk::Format("%s (image %u, %u bytes)", IconImageText(image->bytes), unsigned(id), unsigned(image->bytes.size()))
                     : vk::Format("image %u is missing", unsigned(id)));
    }
  }

  // Only the first name's first language is decoded; a structure ReadVersionInfoBlock rejects is
  // reported as "damaged".
  if (const auto* versions = tree.names(kRtVersion); versions && !versions->empty() && !versions->begin()->second.empty()) {
    VersionInfo info;
    Value& version = v.set("version", Value::Object());
    if (!ReadVersionInfoBlock(versions->begin()->second.begin()->second.bytes, info)) {
      version.set("error", "damaged");
    } else {
      version.set("file_version_numbers", Dotted(info.fileNumbers));
      version.set("product_version_numbers", Dotted(info.productNumbers));
      for (const auto& [name, value] : info.strings) version.set(U8(name), U8(value));
    }
  }

  if (const auto* manifests = tree.names(kRtManifest); manifests && !manifests->empty() && !manifests->begin()->second.empty()) {
    const std::vector<uint8_t>& m = manifests->begin()->second.begin()->second.bytes;
    const std::string level = ExecutionLevel(std::string(m.begin(), m.end()));
    v.set("execution_level", level.empty() ? std::string("(none)") : level);
  }
  return v;
}

}  // namespace builder
