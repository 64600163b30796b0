/*
 * Tests the installer container end to end on files built in memory. BuildPe lays out a small PE
 * image. BuildInstaller packs settings and an archive into its .setup section using the builder
 * functions, then stamps the engine checksum. Open follows the engine's path: find the section,
 * parse the header, unpack the settings, check the checksums and read each item. Fixture hooks
 * damage the settings block, the plain stream, the archive bytes or the whole file at set stages,
 * and each row expects one error code. Further tests cover cutting .setup out into an engine
 * image, the engine checksum range, version comparison, hand-framed and hostile archives, and
 * decoding in place or ahead on worker threads, which must give the same items and codes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "lib/checksum.h"
#include "lib/xz.h"
#include "core/archive.h"
#include "core/container.h"
#include "core/decode_ahead.h"
#include "tests/common/hand_archive.h"

namespace {

using namespace setup;

// Fixed pseudo-random bytes: the same n and seed always give the same data, so a failure repeats
// on every run.
Bytes Noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = uint8_t(rng());
  return b;
}

// Little-endian reads and writes, the byte order of the PE fields and container fields used here.
uint32_t GetU32(const Bytes& b, size_t off) {
  return uint32_t(b[off]) | uint32_t(b[off + 1]) << 8 | uint32_t(b[off + 2]) << 16 | uint32_t(b[off + 3]) << 24;
}
uint16_t GetU16(const Bytes& b, size_t off) { return uint16_t(b[off] | b[off + 1] << 8); }
void SetU32(Bytes& b, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + i] = uint8_t(v >> (8 * i));
}
void SetU16(Bytes& b, size_t off, uint16_t v) {
  b[off] = uint8_t(v);
  b[off + 1] = uint8_t(v >> 8);
}

// ---- A minimal PE image in memory ----

struct PeSection {
  std::string name;  // up to 8 bytes, may hold zeros
  // Written at a file-aligned offset and padded with zeros to a multiple of kFileAlign.
  Bytes data;
  bool noRawData = false;  // like .bss: raw pointer 0, raw size 0
};

struct Pe {
  // The whole image, overlay included.
  Bytes file;
  // File offset of the PE signature, which is also written into e_lfanew at 0x3C.
  uint32_t peOffset = 0x80;
  // Offset of the first 40-byte entry of the section table.
  uint32_t tableOffset = 0;
  // One value per section, as written into the table. Both are 0 for a section without raw data.
  std::vector<uint32_t> rawPointers, rawSizes;
};

constexpr uint32_t kFileAlign = 0x200;
// Rounds up to the file alignment: Align(0) is 0, Align(1) and Align(0x200) are 0x200, and
// Align(0x201) is 0x400.
uint32_t Align(size_t n) { return uint32_t((n + kFileAlign - 1) / kFileAlign * kFileAlign); }

// DOS header with e_lfanew, PE signature, file header, an optional header (PE32 or PE32+ by its
// size) and the section table; raw data in table order, then an optional overlay.
Pe BuildPe(const std::vector<PeSection>& sections, bool pe64 = false, const Bytes& overlay = {}) {
  Pe pe;
  // The table starts 24 bytes past the signature plus the optional header size. For PE32 that is
  // 0x80 + 24 + 0xE0 = 0x178.
  const uint16_t optSize = pe64 ? 0xF0 : 0xE0;
  pe.tableOffset = pe.peOffset + 24 + optSize;
  // The headers take whole alignment units. With five sections, 0x178 + 200 = 0x240, which rounds
  // up to 0x400.
  const uint32_t headers = Align(pe.tableOffset + sections.size() * 40);
  pe.file.assign(headers, 0);
  Bytes& f = pe.file;
  f[0] = 'M', f[1] = 'Z';
  SetU32(f, 0x3C, pe.peOffset);
  std::memcpy(&f[pe.peOffset], "PE\0\0", 4);
  // The machine field and the optional header magic follow pe64. The section count and the
  // optional header size lie between them.
  SetU16(f, pe.peOffset + 4, pe64 ? 0x8664 : 0x14C);
  SetU16(f, pe.peOffset + 6, uint16_t(sections.size()));
  SetU16(f, pe.peOffset + 20, optSize);
  SetU16(f, pe.peOffset + 24, pe64 ? 0x20B : 0x10B);
  uint32_t initialised = 0;
  for (size_t i = 0; i < sections.size(); ++i) {
    const auto& s = sections[i];
    const size_t entry = pe.tableOffset + i * 40;
    // At most 8 name bytes are copied, with no terminator. Shorter names are padded by the zeroed
    // headers, so a name holding a zero keeps the bytes after it.
    std::memcpy(&f[entry], s.name.data(), std::min<size_t>(8, s.name.size()));
    SetU32(f, entry + 8, uint32_t(s.data.size()));
    // Virtual addresses step by 0x1000 from 0x1000 by index, which SectionNameMustMatchWhole
    // checks against loc.virtualAddress.
    SetU32(f, entry + 12, 0x1000 * uint32_t(i + 1));
    uint32_t pointer = 0, size = 0;
    if (!s.noRawData) {
      // Raw data is appended in table order, so each section's pointer is the file size reached so
      // far.
      pointer = uint32_t(f.size());
      size = Align(s.data.size());
      f.resize(f.size() + size, 0);
      std::copy(s.data.begin(), s.data.end(), f.begin() + pointer);
    }
    SetU32(f, entry + 16, size);
    SetU32(f, entry + 20, pointer);
    pe.rawPointers.push_back(pointer);
    pe.rawSizes.push_back(size);
    initialised += size;
  }
  // The sum of the raw sizes goes into SizeOfInitializedData at peOffset+32. SizeOfImage at
  // peOffset+80 ends 0x1000 past the last section's address. The engine image tests check how both
  // are lowered.
  SetU32(f, pe.peOffset + 32, initialised);
  SetU32(f, pe.peOffset + 80, 0x1000 * uint32_t(sections.size() + 1));
  // The overlay follows all raw data, and no section entry describes it.
  f.insert(f.end(), overlay.begin(), overlay.end());
  return pe;
}

// ---- A whole installer, built with the builder-side functions ----

struct Item {
  ArchiveEntry entry;
  Bytes data;
};

// Three items that exercise the fields: a short text file, a file with every optional field set
// and 3000 bytes of noise, and an MSI package entry with no data.
std::vector<Item> SampleItems() {
  std::vector<Item> items(3);
  items[0].entry.name = "readme.txt";
  items[0].data = {'h', 'e', 'l', 'l', 'o'};
  items[1].entry.name = "app.exe";
  items[1].entry.kind = 9;
  items[1].entry.flags = 0x3 | 0x20;
  items[1].entry.attributes = 0x20;
  const int32_t time[6] = {2024, 2, 29, 23, 59, 58};
  std::copy(time, time + 6, items[1].entry.time);
  items[1].entry.textA = "1.2.3.4";
  items[1].entry.textB = u"%InstallDir%\\app.ico";
  items[1].entry.textC = "/start";
  items[1].entry.destination = u"%InstallDir%\\bin\\app.exe";
  // A narrow text of '|' and UTF-8 bytes, which must come back byte for byte.
  items[1].entry.textD = "|C:\\Caf\xC3\xA9";
  items[1].data = Noise(3000, 11);
  items[2].entry.name = "setup.msi";
  items[2].entry.kind = int32_t(EntryKind::MsiPackageFile);
  items[2].entry.msiUiLevel = 5;
  return items;  // the last item has no data
}

// A repeating pattern, so the unpacked settings can be compared byte for byte with what was
// packed.
const Bytes kSettings = [] {
  Bytes b(5000);
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t("settings "[i % 9]);
  return b;
}();

// Copied into h.cipherKey before KeyCipher, so the Blowfish built here is keyed from the same
// header bytes the reader parses.
constexpr uint8_t kKey[8] = {0x13, 0x37, 0xC0, 0xDE, 0x42, 0x00, 0xFF, 0x7E};

// Header field offsets with the version "42.0".
constexpr size_t kOffBlockSize = 13, kOffBlockSum = 17, kOffEngineSum = 21, kOffDataSize = 25, kOffItemCount = 29,
                 kOffArchiveSize = 33, kOffItemSizes = 41;

// The first chunk's payload changed, its framing mended.
void Reframe(Bytes& archive, const std::function<void(Bytes&)>& change) {
  // A chunk is framed as a 4-byte length, a 4-byte checksum of the payload, then the payload.
  // Rewriting both after the change keeps the frame valid, so only the payload damage reaches the
  // reader.
  const uint32_t length = GetU32(archive, 0);
  Bytes payload(archive.begin() + 8, archive.begin() + 8 + length);
  change(payload);
  Bytes out(8);
  SetU32(out, 0, uint32_t(payload.size()));
  SetU32(out, 4, vk::checksum(payload.data(), payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  // Every later chunk is appended unchanged.
  out.insert(out.end(), archive.begin() + 8 + length, archive.end());
  archive = out;
}

// The first entry record of a plain stream (its data dataSize bytes), changed and re-encoded.
void ChangeFirstRecord(Bytes& plain, size_t dataSize, const std::function<void(ArchiveEntry&)>& change) {
  // The stream begins with a 4-byte record length that covers the fields, the item data and a
  // 4-byte checksum, so subtracting dataSize and 4 leaves the length of the fields.
  const uint32_t fields = GetU32(plain, 0) - uint32_t(dataSize) - 4;
  ArchiveEntry e;
  ASSERT_EQ(DecodeEntryRecord(plain.data() + 4, fields, e), kOk);
  change(e);
  Bytes record;
  ASSERT_TRUE(EncodeEntryRecord(e, record));
  Bytes out(4);
  // RecordLength recomputes the length for the new field size, so a changed name still frames
  // correctly.
  SetU32(out, 0, RecordLength(record.size(), int64_t(dataSize)));
  out.insert(out.end(), record.begin(), record.end());
  // The data, its checksum and every later record follow unchanged.
  out.insert(out.end(), plain.begin() + 4 + fields, plain.end());
  plain = out;
}

struct Fixture {
  bool cipher = false;
  bool compress = true;
  // Ignored when mendPlain is set, which forces one large chunk.
  size_t chunkSize = 1 << 16;
  std::string version = kEngineVersion;
  std::vector<Item> items = SampleItems();
  // mendBlock edits the packed settings, mendPlain the stored, unenciphered payload of the single
  // chunk, and mendArchive the framed archive. All of them run before the archive checksum and
  // item sizes are taken, so the header agrees with the damaged bytes.
  std::function<void(Bytes&)> mendBlock, mendPlain, mendArchive;
  // Runs last, after the engine checksum is stamped. Its third argument is the section's raw
  // pointer.
  std::function<void(Bytes& file, const Pe& pe, size_t section)> mendFile;
};

Bytes BuildInstaller(const Fixture& fx, Pe* peOut = nullptr) {
  SetupHeader h;
  h.engineVersion = fx.version;
  // kBuildEngineImage is always set, and kEnciphered only for cipher fixtures.
  h.productFlags2 = kBuildEngineImage | (fx.cipher ? uint32_t(kEnciphered) : 0u);
  std::copy(kKey, kKey + 8, h.cipherKey.begin());
  vk::Blowfish bf;
  KeyCipher(h, bf);
  Bytes block;
  EXPECT_TRUE(PackSettings(h, bf, kSettings, block));
  if (fx.mendBlock) fx.mendBlock(block);

  ArchiveWriterOptions options;
  // With mendPlain, the archive is written as one chunk, uncompressed and without a cipher, so
  // Reframe can edit the plain stream directly. Open is then told the data is not compressed.
  options.chunkSize = fx.mendPlain ? size_t(1) << 30 : fx.chunkSize;  // one chunk to mend
  options.compress = fx.compress && !fx.mendPlain;
  // Otherwise the keyed Blowfish is passed to the writer whether or not fx.cipher is set.
  options.cipher = fx.mendPlain ? nullptr : &bf;
  ArchiveWriter writer(options);
  for (const auto& item : fx.items) EXPECT_TRUE(writer.addItem(item.entry, item.data.data(), item.data.size()));
  EXPECT_TRUE(writer.finish());
  Bytes archive = writer.bytes();
  if (fx.mendPlain) Reframe(archive, fx.mendPlain);
  if (fx.mendArchive) fx.mendArchive(archive);
  h.itemSizes = writer.itemSizes();
  h.archiveChecksum = vk::checksum(archive.data(), archive.size());
  const Bytes section = ComposeSection(h, block, archive);

  // .setup is the third of five sections, so sections lie both before and after it.
  Pe pe = BuildPe({{".text", Noise(700, 1)}, {".data", Noise(100, 2)}, {".setup", section}, {".rsrc", Noise(300, 3)},
                   {".reloc", Noise(64, 4)}});
  const size_t at = pe.rawPointers[2];
  // The header offsets assume the four-character version 42.0. A longer version moves this field
  // by its extra characters, for example by 2 for 42.0.0. The checksum covers the file up to the
  // section's raw pointer.
  SetU32(pe.file, at + kOffEngineSum + fx.version.size() - 4, EngineChecksum(pe.file.data(), at, pe.peOffset));
  if (fx.mendFile) fx.mendFile(pe.file, pe, at);
  if (peOut) *peOut = pe;
  return pe.file;
}

struct Outcome {
  // The first non-zero code ends Open, and the other fields keep what was read until then.
  int code = kOk;
  Bytes settings;
  std::vector<Item> items;
  // Size of the largest readData piece and the number of pieces, which show whether data was
  // handed out in parts.
  size_t largestPiece = 0, pieces = 0;
};

// The chunks decoded in place as the items ask for bytes, or on worker threads ahead of them: one,
// or two taking turns chunk by chunk.
enum class Decoding { InPlace, Ahead, TwoLanes };
const Decoding kDecodings[] = {Decoding::InPlace, Decoding::Ahead, Decoding::TwoLanes};
const char* Name(Decoding d) {
  return d == Decoding::Ahead ? "decoded ahead" : d == Decoding::TwoLanes ? "decoded ahead in two lanes" : "decoded in place";
}

// In place, the reader decodes chunks itself. Otherwise it reads from a DecodeAhead with one or
// two worker lanes. The item sizes are moved into either reader.
std::unique_ptr<ArchiveReader> Reader(const uint8_t* archive, size_t size, std::vector<int32_t> sizes,
                                      const vk::Blowfish* cipher, bool compressed, Decoding decoding) {
  if (decoding == Decoding::InPlace)
    return std::make_unique<ArchiveReader>(archive, size, std::move(sizes), cipher, compressed);
  return std::make_unique<ArchiveReader>(
      std::make_unique<DecodeAhead>(archive, size, cipher, compressed, decoding == Decoding::TwoLanes ? 2 : 1),
      std::move(sizes));
}

// What the engine does with its own file: find, check, unpack, verify, and read every item.
Outcome Open(const Bytes& file, bool compressed = true, const std::vector<int32_t>* sizes = nullptr,
             Decoding decoding = Decoding::InPlace) {
  Outcome o;
  MemorySource src(file);
  SectionLocation loc;
  if ((o.code = FindSetupSection(src, loc))) return o;
  const uint8_t* section = file.data() + loc.rawPointer;
  // The section's raw size is capped at the bytes that remain in the file after its raw pointer.
  const size_t sectionSize = std::min<uint64_t>(loc.rawSize, file.size() - loc.rawPointer);
  SetupHeader h;
  if ((o.code = ParseHeader(section, sectionSize, h))) return o;
  vk::Blowfish bf;
  KeyCipher(h, bf);
  // The settings block starts right after the header and is blockSize bytes long.
  if ((o.code = UnpackSettings(h, bf, section + h.headerLength, size_t(h.blockSize), o.settings))) return o;
  // The checksum is over the unpacked settings. A mismatch yields kSettingsChecksum with
  // o.settings already filled.
  if (vk::checksum(o.settings.data(), o.settings.size()) != h.blockChecksum) return o.code = kSettingsChecksum, o;
  Bytes front;
  // The bytes in front of the section. EngineChecksum covers them from peOffset+92 on.
  if ((o.code = ReadFront(src, loc, front))) return o;
  if (EngineChecksum(front.data(), front.size(), loc.peOffset) != h.engineChecksum)
    return o.code = kEngineChecksumMismatch, o;
  size_t offset = 0, length = 0;
  if ((o.code = LocateImageArchive(h, sectionSize, offset, length))) return o;
  if ((o.code = CheckArchive(h, section + offset, length))) return o;
  // When given, sizes replace the header's item sizes, so rows can pass sizes that ParseHeader
  // would refuse.
  const auto readerPtr = Reader(section + offset, length, sizes ? *sizes : h.itemSizes, &bf, compressed, decoding);
  ArchiveReader& reader = *readerPtr;
  while (!reader.atEnd()) {
    Item item;
    int32_t size = 0;
    if ((o.code = reader.nextEntry(item.entry, size))) return o;
    // Data arrives in pieces through the callback. Each piece is appended and counted.
    o.code = reader.readData([&](const uint8_t* p, size_t n) {
      item.data.insert(item.data.end(), p, p + n);
      o.largestPiece = std::max(o.largestPiece, n);
      ++o.pieces;
    });
    if (o.code) return o;
    // A size mismatch fails the test but does not set a code.
    EXPECT_EQ(item.data.size(), size_t(size));
    o.items.push_back(std::move(item));
  }
  // finish reports what is left after the last item, such as an extra chunk or extra plain bytes.
  o.code = reader.finish();
  return o;
}

// Compares each field on its own. The UTF-16 fields are checked with EXPECT_TRUE, so they are not
// printed.
void ExpectSameEntry(const ArchiveEntry& a, const ArchiveEntry& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.flags, b.flags);
  EXPECT_EQ(a.attributes, b.attributes);
  EXPECT_TRUE(std::equal(a.time, a.time + 6, b.time));
  EXPECT_EQ(a.textA, b.textA);
  EXPECT_TRUE(a.textB == b.textB);
  EXPECT_EQ(a.textC, b.textC);
  EXPECT_TRUE(a.destination == b.destination);
  EXPECT_EQ(a.textD, b.textD);
  EXPECT_EQ(a.msiUiLevel, b.msiUiLevel);
}


// ---- Tests ----

TEST(Container, RoundTripWithAndWithoutCipherAndCompression) {
  // 50000 bytes of noise barely compress and span about twelve 4096-byte chunks, so chunk
  // boundaries fall inside the item.
  Item big;
  big.entry.name = "big.bin";
  big.data = Noise(50000, 99);  // many times the chunk size
  for (bool cipher : {false, true})
    for (bool compress : {false, true})
      for (Decoding decoding : kDecodings) {
        Fixture fx;
        fx.cipher = cipher;
        fx.compress = compress;
        fx.chunkSize = 4096;
        // Inserted second, so items follow it in the archive.
        fx.items.insert(fx.items.begin() + 1, big);
        const Outcome o = Open(BuildInstaller(fx), compress, nullptr, decoding);
        SCOPED_TRACE(testing::Message() << "cipher " << cipher << " compress " << compress << " " << Name(decoding));
        ASSERT_EQ(o.code, kOk);
        EXPECT_EQ(o.settings, kSettings);
        ASSERT_EQ(o.items.size(), fx.items.size());
        for (size_t i = 0; i < o.items.size(); ++i) {
          ExpectSameEntry(o.items[i].entry, fx.items[i].entry);
          EXPECT_EQ(o.items[i].data, fx.items[i].data) << i;
        }
        // Handed out as the chunks arrive, never as one whole item.
        EXPECT_LE(o.largestPiece, 4096u);
        // More pieces than whole chunks in the item shows the data was not handed out in one go.
        EXPECT_GT(o.pieces, 50000u / 4096);
      }
}

TEST(Container, DamagedContainersGiveTheirErrorCode) {
  using File = std::function<void(Bytes&, const Pe&, size_t)>;
  // Each helper turns a damage function into a Fixture setup for the hook it belongs to. headerU32
  // writes a value at an offset in the .setup header.
  auto file = [](File f) { return [f](Fixture& fx) { fx.mendFile = f; }; };
  auto headerU32 = [&](size_t off, uint32_t v) {
    return file([=](Bytes& b, const Pe&, size_t at) { SetU32(b, at + off, v); });
  };
  auto plain = [](std::function<void(Bytes&)> f) { return [f](Fixture& fx) { fx.mendPlain = f; }; };
  auto archive = [](std::function<void(Bytes&)> f) { return [f](Fixture& fx) { fx.mendArchive = f; }; };
  // Length of the first item's encoded fields, so a plain-stream row can reach the first data byte
  // at 4 + firstRecord.
  const size_t firstRecord = [] {
    Bytes r;
    EncodeEntryRecord(SampleItems()[0].entry, r);
    return r.size();
  }();

  struct Row {
    const char* name;
    int code;
    std::function<void(Fixture&)> setup;
    // A false compressedRead, or a non-empty list of sizes, replaces what Open would use.
    bool compressedRead = true;
    std::vector<int32_t> sizes = {};
  };
  const std::vector<Row> rows = {
      {"intact", kOk, [](Fixture&) {}},
      {"version 42.0.0 is 42.0", kOk, [](Fixture& fx) { fx.version = "42.0.0"; }},
      {"e_lfanew 63", 43, file([](Bytes& b, const Pe&, size_t) { SetU16(b, 0x3C, 63); })},
      {"e_lfanew 4097", 43, file([](Bytes& b, const Pe&, size_t) { SetU16(b, 0x3C, 4097); })},
      {"e_lfanew unreadable", 43, file([](Bytes& b, const Pe&, size_t) { b.resize(0x3D); })},
      {"3 sections", 44, file([](Bytes& b, const Pe& pe, size_t) { SetU16(b, pe.peOffset + 6, 3); })},
      {"100 sections", 44, file([](Bytes& b, const Pe& pe, size_t) { SetU16(b, pe.peOffset + 6, 100); })},
      {"raw pointer 0", 9, file([](Bytes& b, const Pe& pe, size_t) { SetU32(b, pe.tableOffset + 2 * 40 + 20, 0); })},
      {"raw pointer beyond the file", 10,
       file([](Bytes& b, const Pe& pe, size_t) { SetU32(b, pe.tableOffset + 2 * 40 + 20, uint32_t(b.size() + 1)); })},
      {"no .setup", kNoSetupSection, file([](Bytes& b, const Pe& pe, size_t) { b[pe.tableOffset + 2 * 40 + 1] = 'S'; })},
      {"magic", 20, headerU32(0, kSetupMagic + 1)},
      {"version 42.1", kVersionMismatch, [](Fixture& fx) { fx.version = "42.1"; }},
      {"block size 0", 22, headerU32(kOffBlockSize, 0)},
      {"block size 0x3200000", 22, headerU32(kOffBlockSize, 0x3200000)},
      {"block size beyond the section", 22, headerU32(kOffBlockSize, 0x3100000)},
      {"item count -1", 27, headerU32(kOffItemCount, 0xFFFFFFFF)},
      {"item size -1", 28, headerU32(kOffItemSizes, 0xFFFFFFFF)},
      {"item size 0x40000001", 28, headerU32(kOffItemSizes + 4, 0x40000001)},
      {"item count past the section", 28, headerU32(kOffItemCount, 0x10000000)},
      {"archive size -1", 29, headerU32(kOffArchiveSize, 0xFFFFFFFF)},
      {"data size -1", 45, headerU32(kOffDataSize, 0xFFFFFFFF)},
      {"data size one short", 46,
       file([](Bytes& b, const Pe&, size_t at) { SetU32(b, at + kOffDataSize, GetU32(b, at + kOffDataSize) - 1); })},
      {"data size past the section", 46, headerU32(kOffDataSize, 0x7FFFFFFF)},
      {"enciphered block not a multiple of 8", 47,
       [](Fixture& fx) {
         fx.cipher = true;
         fx.mendBlock = [](Bytes& b) { b.pop_back(); };
       }},
      {"scrambled block damaged", 47, [](Fixture& fx) { fx.mendBlock = [](Bytes& b) { b[b.size() / 2] ^= 1; }; }},
      {"block checksum", 25,
       [](Fixture& fx) {
         fx.cipher = true;
         // Raising the stored checksum by one leaves the block unpackable, but its sum no longer
         // matches.
         fx.mendFile = [](Bytes& b, const Pe&, size_t at) { SetU32(b, at + kOffBlockSum, GetU32(b, at + kOffBlockSum) + 1); };
       }},
      {"engine checksum", 40, file([](Bytes& b, const Pe& pe, size_t) { b[pe.rawPointers[0] + 5] ^= 1; })},
      {"archive checksum", 55,
       file([](Bytes& b, const Pe&, size_t at) { b[at + GetU32(b, at + kOffDataSize) - 1] ^= 0x01; })},
      {"chunk not xz", 60, [](Fixture& fx) { fx.compress = false; }},
      {"chunk does not decipher", 60,
       [](Fixture& fx) {
         fx.cipher = true;
         // The payload is one byte short but reframed so that its checksum matches, and it then no
         // longer deciphers.
         fx.mendArchive = [](Bytes& a) { Reframe(a, [](Bytes& p) { p.pop_back(); }); };
       }},
      {"chunk length 0", 61, archive([](Bytes& a) { SetU32(a, 0, 0); })},
      {"chunk length negative", 61, archive([](Bytes& a) { SetU32(a, 0, 0xFFFFFFFB); })},
      {"chunk checksum", 62, archive([](Bytes& a) { a[9] ^= 0x10; })},
      {"chunk longer than the archive", 63, archive([](Bytes& a) { SetU32(a, 0, uint32_t(a.size() - 7)); })},
      {"archive ends in a chunk head", 63,
       [](Fixture& fx) {
         fx.mendPlain = [](Bytes& p) { p.resize(p.size() - 4); };  // last checksum missing
         fx.mendArchive = [](Bytes& a) { a.insert(a.end(), {1, 2, 3}); };
       }},
      {"empty name", 70, plain([](Bytes& p) { ChangeFirstRecord(p, 5, [](ArchiveEntry& e) { e.name.clear(); }); })},
      {"item size negative", 71, [](Fixture&) {}, true, {5, -1, 0}},
      {"item size above 1 GiB", 72, [](Fixture&) {}, true, {5, 0x40000001, 0}},
      {"chunk after the last item", 80,
       archive([](Bytes& a) {
         Bytes extra(a.begin(), a.begin() + 8 + GetU32(a, 0));
         a.insert(a.end(), extra.begin(), extra.end());
       })},
      {"plain bytes after the last item", 83, plain([](Bytes& p) { p.insert(p.end(), {7, 7, 7}); })},
      {"item data", 100, plain([=](Bytes& p) { p[4 + firstRecord] ^= 0x20; })},
      {"record length one too long", 110, plain([](Bytes& p) { SetU32(p, 0, GetU32(p, 0) + 1); })},
      {"record length one too short", 110, plain([](Bytes& p) { SetU32(p, 0, GetU32(p, 0) - 1); })},
      {"record length huge", 110, plain([](Bytes& p) { SetU32(p, 0, 0x7FFFFFFF); })},
      {"record length without the data", 110, plain([=](Bytes& p) { SetU32(p, 0, uint32_t(firstRecord)); })},
      {"record length shorter than data and checksum", 110, plain([](Bytes& p) { SetU32(p, 0, 8); })},
      {"archive ends inside an item", 110, plain([](Bytes& p) { p.resize(p.size() - 1000); })},
      {"name without terminator", 110,
       plain([](Bytes& p) {
         SetU32(p, 0, 5 + 5 + 4);  // five bytes of fields before the item's five bytes of data
         // Nine bytes: the length field and five name bytes, with no terminator and nothing after
         // them.
         p.resize(9);
         std::memcpy(&p[4], "abcde", 5);
       })},
  };
  // Each installer is built once and read in all three decoding ways, which must give the same
  // code.
  for (const auto& row : rows) {
    Fixture fx;
    row.setup(fx);
    const Bytes installer = BuildInstaller(fx);
    for (Decoding decoding : kDecodings) {
      const Outcome o = Open(installer, row.compressedRead && !fx.mendPlain, row.sizes.empty() ? nullptr : &row.sizes,
                             decoding);
      EXPECT_EQ(o.code, row.code) << row.name << ", " << Name(decoding);
    }
  }
}

TEST(Container, ArchiveChecksumCoversEveryArchiveByte) {
  Pe pe;
  const Bytes intact = BuildInstaller(Fixture{}, &pe);
  MemorySource src(intact);
  SectionLocation loc;
  ASSERT_EQ(FindSetupSection(src, loc), kOk);
  SetupHeader h;
  ASSERT_EQ(ParseHeader(intact.data() + loc.rawPointer, loc.rawSize, h), kOk);
  // Flips at the first archive byte, at its middle and at the last data byte each give
  // kArchiveChecksum, so the sum spans blockEnd to dataSize.
  for (size_t at : {h.blockEnd, h.blockEnd + size_t(h.archiveSize) / 2, size_t(h.dataSize) - 1}) {
    Bytes damaged = intact;
    damaged[loc.rawPointer + at] ^= 0x01;
    EXPECT_EQ(Open(damaged).code, kArchiveChecksum) << at;
  }
}

// kMaxBlockSize and kMaxItemSize themselves are accepted, and blockEnd comes out as the section's
// end.
TEST(Container, BoundsAreInclusive) {
  // A block of exactly the largest size, in a section big enough to hold it.
  SetupHeader h;
  h.blockSize = kMaxBlockSize;
  h.itemSizes = {kMaxItemSize, 0};
  Bytes section = SerializeHeader(h);
  section.resize(section.size() + size_t(kMaxBlockSize));
  SetupHeader parsed;
  EXPECT_EQ(ParseHeader(section.data(), section.size(), parsed), kOk);
  EXPECT_EQ(parsed.itemSizes, h.itemSizes);
  EXPECT_EQ(parsed.blockEnd, section.size());
  // One block byte missing from the section.
  EXPECT_EQ(ParseHeader(section.data(), section.size() - 1, parsed), kBadBlockSize);
}

TEST(Container, HeaderCutShortGivesTheCodeOfTheUnreadField) {
  SetupHeader h;
  h.productFlags2 = kEnciphered;
  h.blockSize = 3;
  h.itemSizes = {1, 2};
  Bytes whole = SerializeHeader(h);
  whole.insert(whole.end(), {0xAA, 0xBB, 0xCC});
  auto expected = [](size_t n) {
    if (n < 9) return 20;         // magic, version
    if (n < 17) return 22;        // flags, block size
    if (n < 29) return 45;        // checksums, data size
    if (n < 33) return 27;        // item count
    if (n < 37) return 29;        // archive size
    if (n < 41 + 8) return 28;    // archive checksum, item sizes
    if (n < 41 + 8 + 8 + 3) return 22;  // key, block
    return 0;
  };
  // Each length from 0 to the whole header plus its block is parsed from a buffer of exactly that
  // many bytes, and the code names the first field that no longer fits.
  for (size_t n = 0; n <= whole.size(); ++n) {
    Bytes exact(whole.begin(), whole.begin() + n);  // nothing readable past n
    SetupHeader parsed;
    EXPECT_EQ(ParseHeader(exact.data(), exact.size(), parsed), expected(n)) << "length " << n;
  }
}

// The name must be exactly .setup followed by zeros. Bytes after a zero are ignored, while longer
// names, shorter names and names in another case do not match.
TEST(Container, SectionNameMustMatchWhole) {
  struct Row {
    const char* name;
    std::vector<std::string> names;
    int code;
    uint32_t index;
  };
  const std::vector<Row> rows = {
      {"last entry", {".text", ".data", ".rsrc", ".reloc", ".setup"}, kOk, 4},
      {"first entry", {".setup", ".text", ".data", ".rsrc"}, kOk, 0},
      {"longer name", {".text", ".setupX", ".data", ".rsrc"}, kNoSetupSection, 0},
      {"zero then bytes", {".text", std::string(".setup\0X", 8), ".data", ".rsrc"}, kOk, 1},
      {"shorter name", {".text", ".setu", ".data", ".rsrc"}, kNoSetupSection, 0},
      {"other case", {".text", ".SETUP", ".data", ".rsrc"}, kNoSetupSection, 0},
      {"longer first, then exact", {".setup1", ".text", ".data", ".setup"}, kOk, 3},
  };
  for (const auto& row : rows) {
    std::vector<PeSection> sections;
    // Every section gets 10 bytes, so each raw size is one alignment unit.
    for (const auto& n : row.names) sections.push_back({n, Noise(10, 1)});
    const Pe pe = BuildPe(sections);
    MemorySource src(pe.file);
    SectionLocation loc;
    EXPECT_EQ(FindSetupSection(src, loc), row.code) << row.name;
    if (row.code == kOk) {
      EXPECT_EQ(loc.index, row.index) << row.name;
      EXPECT_EQ(loc.rawPointer, pe.rawPointers[row.index]) << row.name;
      EXPECT_EQ(loc.rawSize, pe.rawSizes[row.index]) << row.name;
      EXPECT_EQ(loc.virtualAddress, 0x1000u * (row.index + 1)) << row.name;
    }
  }
}

// For both PE32 and PE32+, .setup second of five, with a section that has no raw data and a
// trailing overlay, is cut out, and the later raw data and table entries move up.
TEST(EngineImage, SectionInTheMiddleIsCutOutAndTheHeadersMended) {
  for (bool pe64 : {false, true}) {
    SCOPED_TRACE(pe64 ? "PE32+" : "PE32");
    const Bytes setupData = Noise(1500, 5);
    const Pe pe = BuildPe({{".text", Noise(700, 1)},
                           {".setup", setupData},
                           {".rsrc", Noise(300, 3)},
                           {".bss", {}, true},
                           {".reloc", Noise(64, 4)}},
                          pe64, Noise(33, 6));
    MemorySource src(pe.file);
    SectionLocation loc;
    ASSERT_EQ(FindSetupSection(src, loc), kOk);
    Bytes front, image;
    ASSERT_EQ(ReadFront(src, loc, front), kOk);
    // The kBuildEngineImage flag removes the section. With 0 the file comes back unchanged, as
    // LastSectionAndFlagClear shows.
    ASSERT_EQ(BuildEngineImage(src, loc, front, kBuildEngineImage, image), kOk);

    // The cut is the section's raw size, here Align(1500) = 0x600.
    const uint32_t cut = pe.rawSizes[1];
    ASSERT_EQ(image.size(), pe.file.size() - cut);
    const Bytes& f = pe.file;
    EXPECT_EQ(GetU16(image, pe.peOffset + 6), 4);
    // SizeOfInitializedData and SizeOfImage are lowered by the cut. This fixture writes no section
    // alignment.
    EXPECT_EQ(GetU32(image, pe.peOffset + 32), GetU32(f, pe.peOffset + 32) - cut);
    EXPECT_EQ(GetU32(image, pe.peOffset + 80), GetU32(f, pe.peOffset + 80) - cut);
    // Entry 0 stays; 2..4 move up one slot, keeping their names and data; the freed slot is empty.
    auto entry = [&](const Bytes& b, size_t i) { return Bytes(b.begin() + pe.tableOffset + i * 40, b.begin() + pe.tableOffset + i * 40 + 40); };
    EXPECT_EQ(entry(image, 0), entry(f, 0));
    for (size_t i = 2; i < 5; ++i) {
      const Bytes moved = entry(image, i - 1);
      // The first 20 bytes of an entry, from the name through the raw size, are kept. Only the raw
      // pointer at offset 20 changes.
      EXPECT_EQ(0, std::memcmp(moved.data(), &f[pe.tableOffset + i * 40], 20)) << i;
      const uint32_t oldPointer = pe.rawPointers[i];
      const uint32_t newPointer = GetU32(moved, 20);
      // The .bss entry keeps a raw pointer of 0 instead of being lowered.
      if (oldPointer == 0) {
        EXPECT_EQ(newPointer, 0u) << "section without raw data";
        continue;
      }
      EXPECT_EQ(newPointer, oldPointer - cut) << i;
      EXPECT_EQ(0, std::memcmp(&image[newPointer], &f[oldPointer], pe.rawSizes[i])) << i;
    }
    // The slot freed at the end of the table is zeroed.
    EXPECT_EQ(entry(image, 4), Bytes(40, 0));
    // Everything in front of the section and the overlay after the sections are kept.
    EXPECT_EQ(0, std::memcmp(&image[pe.rawPointers[0]], &f[pe.rawPointers[0]], pe.rawSizes[0]));
    EXPECT_EQ(0, std::memcmp(&image[image.size() - 33], &f[f.size() - 33], 33));
    // And the result has no .setup any more.
    MemorySource again(image);
    SectionLocation none;
    EXPECT_EQ(FindSetupSection(again, none), kNoSetupSection);
  }
}

// With a section alignment, the copy's image size is the end of its last section rounded up to
// it: the lowered size would not be a multiple of the alignment, which the loader refuses.
TEST(EngineImage, ImageSizeStaysAlignedToTheSections) {
  Pe pe = BuildPe({{".text", Noise(700, 1)}, {".data", Noise(90, 2)}, {".rsrc", Noise(300, 3)}, {".setup", Noise(900, 4)}});
  // Writes a section alignment of 0x1000 into the optional header at offset 32, for this test
  // only.
  SetU32(pe.file, pe.peOffset + 24 + 32, 0x1000);
  MemorySource src(pe.file);
  SectionLocation loc;
  ASSERT_EQ(FindSetupSection(src, loc), kOk);
  Bytes front, image;
  ASSERT_EQ(ReadFront(src, loc, front), kOk);
  ASSERT_EQ(BuildEngineImage(src, loc, front, kBuildEngineImage, image), kOk);
  // Subtracting the raw size would leave SizeOfImage unaligned here.
  EXPECT_NE((GetU32(pe.file, pe.peOffset + 80) - loc.rawSize) % 0x1000, 0u) << "the fixture shows the fault";
  // Instead, SizeOfImage is the end of .rsrc, now the last section: 0x3000 + 300 rounded up to
  // 0x1000 gives 0x4000.
  EXPECT_EQ(GetU32(image, pe.peOffset + 80), 0x4000u) << ".rsrc at 0x3000, 300 bytes";
}

TEST(EngineImage, LastSectionAndFlagClear) {
  const Bytes overlay = Noise(48, 8);
  const Pe pe = BuildPe({{".text", Noise(700, 1)}, {".data", Noise(90, 2)}, {".rsrc", Noise(300, 3)},
                         {".setup", Noise(900, 4)}},
                        false, overlay);
  MemorySource src(pe.file);
  SectionLocation loc;
  ASSERT_EQ(FindSetupSection(src, loc), kOk);
  Bytes front, image;
  ASSERT_EQ(ReadFront(src, loc, front), kOk);
  ASSERT_EQ(BuildEngineImage(src, loc, front, kBuildEngineImage, image), kOk);
  // No entry moves: the copy is the bytes up to the raw pointer, then what follows the section.
  Bytes expected = front;
  expected.insert(expected.end(), overlay.begin(), overlay.end());
  for (size_t i = 0; i < 3; ++i) SetU32(expected, pe.tableOffset + i * 40 + 20, pe.rawPointers[i]);
  SetU16(expected, pe.peOffset + 6, 3);
  SetU32(expected, pe.peOffset + 32, GetU32(front, pe.peOffset + 32) - loc.rawSize);
  SetU32(expected, pe.peOffset + 80, GetU32(front, pe.peOffset + 80) - loc.rawSize);
  std::fill(expected.begin() + pe.tableOffset + 3 * 40, expected.begin() + pe.tableOffset + 4 * 40, 0);
  EXPECT_EQ(image, expected);

  // With flag 0, the image equals the file.
  ASSERT_EQ(BuildEngineImage(src, loc, front, 0, image), kOk);
  EXPECT_EQ(image, pe.file);

  // The file ends inside the section's raw data.
  Bytes cut(pe.file.begin(), pe.file.end() - overlay.size() - 1);
  MemorySource short_(cut);
  // The bytes after the section cannot be read, which gives kTailUnreadable.
  EXPECT_EQ(BuildEngineImage(short_, loc, front, kBuildEngineImage, image), kTailUnreadable);
}

TEST(EngineChecksum, CoversTheFrontFromPeOffsetPlus92) {
  const Pe pe = BuildPe({{".text", Noise(700, 1)}, {".data", Noise(90, 2)}, {".rsrc", Noise(30, 3)},
                         {".setup", Noise(10, 4)}});
  const size_t end = pe.rawPointers[3];
  // The checksum is vk::checksum over the bytes from peOffset+92 up to the given end.
  const uint32_t base = EngineChecksum(pe.file.data(), end, pe.peOffset);
  EXPECT_EQ(base, vk::checksum(pe.file.data() + pe.peOffset + 92, end - pe.peOffset - 92));
  struct Row {
    size_t at;
    bool counts;
  };
  // Section count, size of image and the PE checksum field lie in front of the covered range.
  for (Row r : {Row{pe.peOffset + 6, false}, Row{pe.peOffset + 80, false}, Row{pe.peOffset + 88, false},
                Row{pe.peOffset + 92, true}, Row{pe.tableOffset + 3 * 40 + 16, true}, Row{end - 1, true}}) {
    Bytes b = pe.file;
    b[r.at] ^= 0x5A;
    EXPECT_EQ(EngineChecksum(b.data(), end, pe.peOffset) != base, r.counts) << r.at;
  }
  // An end before peOffset+92 covers no bytes and gives the checksum's start value.
  EXPECT_EQ(EngineChecksum(pe.file.data(), 50, pe.peOffset), vk::kChecksumStart);
}

TEST(Versions, DottedNumericComparison) {
  struct Row {
    const char *a, *b;
    int expected;
  };
  const Row rows[] = {
      {"42.0", "42.0", 0},    {"42", "42.0", 0},     {"42.0.0", "42.0", 0}, {"042.00", "42", 0},
      {"42.1", "42.0", 1},    {"41.9", "42.0", -1},  {"42.10", "42.9", 1},  {"100", "99.99", 1},
      {"", "0", 0},           {"42.0a", "42.0", 1},  {"x", "x", 0},
  };
  // Each pair is also compared reversed, so the sign must flip. Parts compare as numbers, which
  // puts 42.10 above 42.9. Leading zeros and missing parts count as nothing, and 42.0a ranks above
  // 42.0.
  for (const auto& r : rows) {
    EXPECT_EQ(CompareVersions(r.a, r.b), r.expected) << r.a << " vs " << r.b;
    EXPECT_EQ(CompareVersions(r.b, r.a), -r.expected) << r.b << " vs " << r.a;
  }
}

// Reads every item of a plain, unenciphered archive: the names and data, or the first error.
struct Read {
  int code = kOk;
  // The name and data of each item read, as strings so that failures print.
  std::vector<std::pair<std::string, std::string>> items;
};

Read ReadArchive(const Bytes& archive, const std::vector<int32_t>& sizes, bool compressed,
                 Decoding decoding = Decoding::InPlace) {
  Read r;
  // No cipher is passed, because these archives are only stored or compressed.
  const auto readerPtr = Reader(archive.data(), archive.size(), sizes, nullptr, compressed, decoding);
  ArchiveReader& reader = *readerPtr;
  while (!reader.atEnd()) {
    ArchiveEntry e;
    int32_t size = 0;
    if ((r.code = reader.nextEntry(e, size))) return r;
    std::string data;
    if ((r.code = reader.readData([&](const uint8_t* p, size_t n) { data.append(p, p + n); }))) return r;
    r.items.emplace_back(e.name, data);
  }
  r.code = reader.finish();
  return r;
}

// Archives framed by hand::Archive, some with record lengths shifted as the row names say, must
// give kOk or kCorruptEntry in every decoding way.
TEST(Archive, RecordsFramedByAnotherWriterAreRead) {
  struct Row {
    const char* name;
    std::vector<hand::Item> items;
    int code;
  };
  const std::vector<Row> rows = {
      {"two small items", {{"one.txt", "first\r\n"}, {"two.txt", "second"}}, kOk},
      {"an empty item", {{"empty.txt", ""}, {"two.txt", "second"}}, kOk},
      {"length one more", {{"one.txt", "first"}, {"two.txt", "second", 0, 1}}, kCorruptEntry},
      {"length one less", {{"one.txt", "first", 0, -1}, {"two.txt", "second"}}, kCorruptEntry},
      {"length without data and checksum", {{"one.txt", "first", 0, -9}}, kCorruptEntry},
  };
  for (const Row& row : rows)
    for (Decoding decoding : kDecodings) {
      SCOPED_TRACE(Name(decoding));
      std::vector<int32_t> sizes;
      const Bytes archive = hand::Archive(row.items, sizes);
      // Read as stored, not compressed.
      const Read r = ReadArchive(archive, sizes, false, decoding);
      EXPECT_EQ(r.code, row.code) << row.name;
      if (row.code != kOk) continue;
      ASSERT_EQ(r.items.size(), row.items.size()) << row.name;
      for (size_t i = 0; i < r.items.size(); ++i) {
        EXPECT_EQ(r.items[i].first, row.items[i].name) << row.name;
        EXPECT_EQ(r.items[i].second, row.items[i].data) << row.name;
      }
    }
}

// Copies of one stream of zeros: a little input that unpacks to count x size bytes.
Bytes ZeroStreams(size_t size, size_t count) {
  // A run of zero bytes compressed once, then repeated count times as concatenated xz streams.
  Bytes one;
  EXPECT_TRUE(vk::XzEncode(Bytes(size).data(), size, one));
  Bytes all;
  for (size_t i = 0; i < count; ++i) all.insert(all.end(), one.begin(), one.end());
  return all;
}

size_t PeakMemoryMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss is given in kilobytes on Linux, so dividing by 1024 gives MiB.
  return size_t(usage.ru_maxrss) / 1024;
}

// One chunk of about 120 KB that unpacks to 768 MiB, behind a proper item or in place of one: the
// reader decodes only what the items need and stops at the first thing that does not fit.
TEST(Archive, ChunkExpandingFarBeyondItsItemsEndsInItsErrorWithLittleMemory) {
  std::vector<int32_t> sizes;
  const Bytes plainArchive = hand::Archive({{"one.txt", "first"}}, sizes);
  // The record stream of the single item, without its 8-byte chunk head.
  const Bytes itemPlain(plainArchive.begin() + 8, plainArchive.end());
  // 96 streams of 8 MiB each unpack to 768 MiB from under 200000 input bytes.
  const Bytes zeros = ZeroStreams(size_t(8) << 20, 96);
  ASSERT_LT(zeros.size(), 200000u);

  const auto chunk = [](const Bytes& payload) {
    Bytes a;
    hand::Put32(a, uint32_t(payload.size()));
    hand::Put32(a, vk::checksum(payload.data(), payload.size()));
    a.insert(a.end(), payload.begin(), payload.end());
    return a;
  };
  Bytes item;
  // The item's records are compressed on their own and then followed, in the same chunk, by the
  // zero streams.
  ASSERT_TRUE(vk::XzEncode(itemPlain.data(), itemPlain.size(), item));
  Bytes behind = item;
  behind.insert(behind.end(), zeros.begin(), zeros.end());

  for (Decoding decoding : kDecodings) {
    SCOPED_TRACE(Name(decoding));
    const Read after = ReadArchive(chunk(behind), sizes, true, decoding);
    // After the single item, the extra output is left over and gives kQueueLeftOver, with the item
    // read whole.
    EXPECT_EQ(after.code, kQueueLeftOver);
    EXPECT_EQ(after.items.size(), 1u);
    // Zeros where the first record should be are read as a corrupt entry.
    EXPECT_EQ(ReadArchive(chunk(zeros), sizes, true, decoding).code, kCorruptEntry);
  }
  // The peak stays under 100 MiB, so the 768 MiB were never held at once.
  EXPECT_LT(PeakMemoryMiB(), 100u);
}

TEST(Container, SettingsBlockUnpackingBeyondItsLimitIsRefusedWithLittleMemory) {
  SetupHeader h;
  h.blockChecksum = 0x12345678;
  // 64 MiB from a few kilobytes: more than any settings block may hold.
  Bytes block = ZeroStreams(size_t(8) << 20, 8);
  vk::XorScramble(block.data(), block.size(), h.blockChecksum);
  vk::Blowfish none;
  Bytes plain;
  // The limit holds while unpacking: the result is kSettingsUndecodable and plain is left empty.
  EXPECT_EQ(UnpackSettings(h, none, block.data(), block.size(), plain), kSettingsUndecodable);
  EXPECT_TRUE(plain.empty());
  EXPECT_LT(PeakMemoryMiB(), 100u);
  // And the builder does not write one.
  EXPECT_FALSE(PackSettings(h, none, Bytes(kMaxSettingsSize + 1), block));
}

TEST(RunningChecksum, PiecesOfAnyLengthGiveTheWholeSum) {
  const Bytes data = Noise(1001, 9);
  for (size_t step : {1, 2, 3, 5, 7, 1000}) {
    RunningChecksum sum;
    // Feeds the data in steps from 1 to 1000 bytes, with the last piece shorter, and expects the
    // sum of a single call.
    for (size_t pos = 0; pos < data.size(); pos += step) sum.add(data.data() + pos, std::min(step, data.size() - pos));
    EXPECT_EQ(sum.value(), vk::checksum(data.data(), data.size())) << step;
  }
}

// Passes reads on and remembers the largest.
class WatchedSource : public ByteSource {
public:
  explicit WatchedSource(const Bytes& bytes) : inner_(bytes) {}
  uint64_t size() const override { return inner_.size(); }
  bool read(uint64_t offset, void* dst, size_t n) const override {
    // read is const, so the largest size read is kept in a mutable field.
    largest = std::max(largest, n);
    return inner_.read(offset, dst, n);
  }
  mutable size_t largest = 0;

private:
  MemorySource inner_;
};

// A chunk far larger than a piece is checked and decoded through pieces, so the reader's memory
// does not follow the chunk size a writer chose; damage at its very end still stops it before
// any of its bytes are handed out.
TEST(Archive, ALargeChunkIsReadInPiecesAndCheckedBeforeItsBytesGoOut) {
  // 1.5 MiB of noise, far more than one plain piece.
  const Bytes plain = Noise(size_t(3) << 19, 21);
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "stored");
    Bytes payload = plain;
    if (compressed) {
      ASSERT_TRUE(vk::XzEncode(plain.data(), plain.size(), payload, 0));
    }
    Bytes chunk;
    hand::Put32(chunk, uint32_t(payload.size()));
    hand::Put32(chunk, vk::checksum(payload.data(), payload.size()));
    chunk.insert(chunk.end(), payload.begin(), payload.end());

    WatchedSource source(chunk);
    ChunkReader reader(source, nullptr, compressed);
    Bytes out, piece(kPlainPiece);
    // got starts at 1 so the loop runs at least once, and a read of 0 bytes ends it.
    for (size_t got = 1; got;) {
      ASSERT_EQ(reader.read(piece.data(), piece.size(), got), kOk);
      out.insert(out.end(), piece.begin(), piece.begin() + got);
    }
    EXPECT_TRUE(out == plain);
    // No single read from the source is larger than kChunkInputPiece, whatever the chunk's length.
    EXPECT_LE(source.largest, kChunkInputPiece);

    // Flipping the last payload byte breaks the chunk checksum. The first read then fails with no
    // bytes delivered.
    chunk.back() ^= 1;
    WatchedSource damaged(chunk);
    ChunkReader failing(damaged, nullptr, compressed);
    size_t got = 1;
    EXPECT_EQ(failing.read(piece.data(), piece.size(), got), kChunkChecksum);
    EXPECT_EQ(got, 0u);
  }
}

// ---- Many chunks, damaged in the middle ----

// Offsets of the chunks of a stored archive.
std::vector<size_t> ChunkOffsets(const Bytes& archive) {
  std::vector<size_t> at;
  // Walks the 8-byte heads by their lengths and stops when fewer than 8 bytes remain.
  for (size_t pos = 0; pos + 8 <= archive.size(); pos += 8 + GetU32(archive, pos)) at.push_back(pos);
  return at;
}

// Chunk k's payload changed, its framing mended.
void ReframeChunk(Bytes& archive, size_t k, const std::function<void(Bytes&)>& change) {
  // Reframe edits the first chunk of what it is given, so the tail starting at chunk k is passed
  // to it and then put back.
  const size_t at = ChunkOffsets(archive)[k];
  Bytes rest(archive.begin() + at, archive.end());
  Reframe(rest, change);
  archive.resize(at);
  archive.insert(archive.end(), rest.begin(), rest.end());
}

// Forty items of 1 to 9 KB in 4 KiB chunks, xz-compressed.
Bytes ManyChunks(std::vector<int32_t>& sizes) {
  ArchiveWriterOptions options;
  options.chunkSize = 4096;
  ArchiveWriter writer(options);
  for (int i = 0; i < 40; ++i) {
    ArchiveEntry e;
    e.name = "item" + std::to_string(i);
    // Sizes of 1000 + (i * 211 mod 8000) spread from 1000 to under 9000 bytes, so items cross
    // chunk boundaries.
    const Bytes data = Noise(1000 + size_t(i) * 211 % 8000, uint32_t(i));
    EXPECT_TRUE(writer.addItem(e, data.data(), data.size()));
  }
  EXPECT_TRUE(writer.finish());
  sizes = writer.itemSizes();
  return writer.bytes();
}

// The worker thread changes when chunks are decoded, never what the items get: every damage ends
// in its number after the same items, whole, as when each chunk is decoded where it is needed.
TEST(Archive, DamageInAMiddleChunkEndsAlikeDecodedInPlaceOrAhead) {
  std::vector<int32_t> sizes;
  const Bytes intact = ManyChunks(sizes);
  const std::vector<size_t> chunks = ChunkOffsets(intact);
  ASSERT_GT(chunks.size(), 40u);
  // The loop below reassigns mid, and the row lambdas capture it by reference.
  size_t mid = chunks.size() / 2;
  const size_t last = chunks.size() - 1;

  // Damage in the middle leaves the items in front of it readable; damage behind the last item
  // leaves them all.
  const size_t before = 5, all = sizes.size();
  struct Row {
    const char* name;
    int code;
    size_t items;  // read whole before the error, at least
    std::function<void(Bytes&)> damage;
  };
  const std::vector<Row> rows = {
      {"intact", kOk, all, [](Bytes&) {}},
      {"payload byte", kChunkChecksum, before, [&](Bytes& a) { a[chunks[mid] + 20] ^= 0x04; }},
      {"length 0", kChunkLength, before, [&](Bytes& a) { SetU32(a, chunks[mid], 0); }},
      {"length past the end", kChunkTooLong, before,
       [&](Bytes& a) { SetU32(a, chunks[mid], uint32_t(a.size() - chunks[mid] - 7)); }},
      {"payload not xz", kChunkUndecodable, before,
       [&](Bytes& a) { ReframeChunk(a, mid, [](Bytes& p) { p = Noise(p.size(), 5); }); }},
      {"xz stream cut short", kChunkUndecodable, before,
       [&](Bytes& a) { ReframeChunk(a, mid, [](Bytes& p) { p.resize(p.size() - 12); }); }},
      {"garbage behind the last stream", kChunkUndecodable, all,
       [&](Bytes& a) { ReframeChunk(a, last, [](Bytes& p) { p.insert(p.end(), {1, 2, 3, 4}); }); }},
      {"a chunk more", kArchiveLeftOver, all,
       [&](Bytes& a) { a.insert(a.end(), intact.begin() + chunks[mid], intact.begin() + chunks[mid + 1]); }},
      {"archive cut inside a chunk head", kChunkTooLong, before, [&](Bytes& a) { a.resize(chunks[mid] + 5); }},
  };
  // Two chunks in turn, so that with two lanes each lane meets the damage.
  for (const size_t damaged : {chunks.size() / 2, chunks.size() / 2 + 1}) {
    mid = damaged;
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      Bytes archive = intact;
      row.damage(archive);
      // The in-place read is the reference, and both ways of decoding ahead must match its code
      // and items.
      const Read inPlace = ReadArchive(archive, sizes, true, Decoding::InPlace);
      EXPECT_EQ(inPlace.code, row.code);
      EXPECT_GE(inPlace.items.size(), row.items);
      for (Decoding decoding : {Decoding::Ahead, Decoding::TwoLanes}) {
        const Read ahead = ReadArchive(archive, sizes, true, decoding);
        EXPECT_EQ(ahead.code, row.code) << Name(decoding);
        EXPECT_EQ(ahead.items, inPlace.items) << Name(decoding);
      }
    }
  }
}

// Damage inside a chunk's xz data under a mended frame surfaces wherever the decoder finds it:
// the bytes it gave before that reach the items either way, so both ways end alike, mostly in 60
// and sometimes in an item's own check when the damage decoded to wrong bytes first.
TEST(Archive, DamagedXzDataEndsAlikeDecodedInPlaceOrAhead) {
  std::vector<int32_t> sizes;
  const Bytes intact = ManyChunks(sizes);
  const std::vector<size_t> chunks = ChunkOffsets(intact);
  std::mt19937 rng(7);
  int undecodable = 0;
  for (int i = 0; i < 40; ++i) {
    Bytes archive = intact;
    // k skips the first and last chunks, and the flipped byte avoids the first and last 12 payload
    // bytes.
    const size_t k = 1 + rng() % (chunks.size() - 2);
    ReframeChunk(archive, k, [&](Bytes& p) { p[12 + rng() % (p.size() - 24)] ^= uint8_t(1u << (rng() % 8)); });
    const Read inPlace = ReadArchive(archive, sizes, true, Decoding::InPlace);
    SCOPED_TRACE(testing::Message() << "damage " << i << " in chunk " << k);
    EXPECT_NE(inPlace.code, kOk);
    for (Decoding decoding : {Decoding::Ahead, Decoding::TwoLanes}) {
      const Read ahead = ReadArchive(archive, sizes, true, decoding);
      EXPECT_EQ(ahead.code, inPlace.code) << Name(decoding);
      EXPECT_EQ(ahead.items, inPlace.items) << Name(decoding);
    }
    undecodable += inPlace.code == kChunkUndecodable;
  }
  // More than half of the 40 damages must be found by the decoder itself rather than by an item
  // check.
  EXPECT_GT(undecodable, 20);
}

// The process's exit paths stop the worker wherever it is, a full ring of pieces included; the
// reader then fails instead of waiting, and goes without hanging.
TEST(DecodeAhead, StoppingEndsTheWorkerAndLaterReadsFail) {
  ArchiveWriterOptions options;
  // 1 MiB chunks at xz preset 0.
  options.chunkSize = size_t(1) << 20;
  options.xzPreset = 0;
  ArchiveWriter writer(options);
  const Bytes data(size_t(6) << 20, 'z');  // 24 MiB in all: three times what may wait in the rings
  for (const char* name : {"a", "b", "c", "d"}) {
    ArchiveEntry e;
    e.name = name;
    ASSERT_TRUE(writer.addItem(e, data.data(), data.size()));
  }
  ASSERT_TRUE(writer.finish());
  const Bytes& archive = writer.bytes();

  {
    const auto readerPtr = Reader(archive.data(), archive.size(), writer.itemSizes(), nullptr, true, Decoding::TwoLanes);
    ArchiveReader& reader = *readerPtr;
    ArchiveEntry e;
    int32_t size = 0;
    ASSERT_EQ(reader.nextEntry(e, size), kOk);
    size_t got = 0;
    ASSERT_EQ(reader.readData([&](const uint8_t*, size_t n) { got += n; }), kOk);
    EXPECT_EQ(got, data.size());
    // Stops while the worker may be blocked on full rings. Every later read then gives
    // kArchiveReadFailed instead of waiting.
    StopDecodeAhead();
    EXPECT_EQ(reader.nextEntry(e, size), kArchiveReadFailed);
    EXPECT_EQ(reader.nextEntry(e, size), kArchiveReadFailed);
  }
  {
    // Left after the first item, with the worker ahead: the reader's end stops it.
    const auto readerPtr = Reader(archive.data(), archive.size(), writer.itemSizes(), nullptr, true, Decoding::Ahead);
    ArchiveReader& reader = *readerPtr;
    ArchiveEntry e;
    int32_t size = 0;
    ASSERT_EQ(reader.nextEntry(e, size), kOk);
  }
  StopDecodeAhead();  // with none running
}

}  // namespace
