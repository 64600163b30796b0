// The uninstall entry's value list: order, types, and the values a setting writes, leaves out or
// deletes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "lib/strings.h"
#include "core/registry_path.h"
#include "core/uninstall_values.h"

namespace {

using setup::RegValueKind;
using setup::RegValueOp;

// Converts a Streng to UTF-8 so gtest can compare it with the narrow expected texts and print it
// on failure.
std::string N(const vk::Streng& s) { return vk::StrengToUtf8(s); }

// Holds the settings and inputs that each test starts from and then changes one field of.
// in.settings points at this object's own settings member, so a Fixture must stay where it was
// built: a copy's in.settings would still point into the original.
struct Fixture {
  setup::InstallSettings settings;
  setup::UninstallValueInputs in;
  Fixture() {
    settings.ProductName = u"Sample";
    settings.DisplayVersion = u"1.0";
    // TopColor and BottomColor differ, so by default the background has two colours: BottomColor
    // is written and MonoColor is 0. The single-colour case makes them equal.
    settings.TopColor = 0x102030;
    settings.BottomColor = 0x405060;
    in.settings = &settings;
    in.uninstallerPath = u"C:\\Sample\\uninst\\uninstall.exe";
    in.uninstallName = u"Sample";
    in.setupPath = u"C:\\dl\\setup.exe";
    in.installFolder = u"C:\\Sample";
    // 5000 bytes give an EstimatedSize of 4 whole kilobytes: 5000 / 1024 = 4, and the remaining
    // 904 bytes are dropped.
    in.installedBytes = 5000;
    // This value is wider than 32 bits (0x123456789 > 0xFFFFFFFF), so Session must come out as a
    // Qword to keep every bit.
    in.sessionNumber = 0x123456789ull;
    in.installDate = "20261207";
  }
  // A nonzero result is recorded as a failure, but the list is still returned, so the calling test
  // goes on checking what was built.
  std::vector<RegValueOp> build() {
    std::vector<RegValueOp> ops;
    EXPECT_EQ(0, setup::BuildUninstallValues(in, ops));
    return ops;
  }
};

// Returns the first op with this name and key, or nullptr when there is none. The empty default
// key is the one every built-in value uses; a custom value given as a full path carries its key
// part here.
const RegValueOp* Find(const std::vector<RegValueOp>& ops, std::u16string_view name, const vk::Streng& key = {}) {
  for (const RegValueOp& op : ops)
    if (op.name == name && op.key == key) return &op;
  return nullptr;
}

// Checks the full list of names in order, then the kind and data of the values whose conversion
// has a rule of its own.
TEST(UninstallValues, AllValuesInTheirOrderWithTheirTypes) {
  Fixture f;
  f.settings.Publisher = u"Maker";
  f.settings.ProductFlags = 0x8000000000000004ull;  // bit 63: a negative signed value
  // All 32 bits set still come out positive, as 4294967295. Bit 63 of ProductFlags instead makes
  // its text negative: 0x8000000000000004 read as signed is -2^63 + 4 = -9223372036854775804.
  f.in.ProductFlags2 = 0xFFFFFFFFu;
  f.settings.TitleSize = 1.25;
  f.settings.CopyrightSize = 1;
  f.settings.CopyrightColor = 0x00C0B0A0;  // stored bytes A0 B0 C0
  f.in.productIconPath = u"C:\\Sample\\uninst\\product.ico";
  const std::vector<RegValueOp> ops = f.build();

  const char* const expected[] = {
      "UninstallString", "QuietUninstallString", "DisplayName", "InstallSource", "Publisher", "Bitness",
      "DisplayVersion", "NoDowngradeBelow", "DisplayIcon", "VersionMajor", "VersionMinor", "ProductRegistry",
      "ProductStartMenu", "SharedPath", "ProductFonts", "ProductFlags", "ProductFlags2", "UninstallBatch1",
      "UninstallBatch2", "SharedFiles", "UninstallSubdir", "AddToPathSubfolder", "ShortcutMode", "NotifyURL",
      "SupportOffer", "DesktopFolder", "EstimatedSize", "DisplayTitle", "TitleColor", "TitleSize", "TopColor",
      "BottomColor", "MonoColor", "TitleShadow", "TitlePosition", "TitleFont", "TaskbarText", "CopyrightText",
      "CopyrightFont", "CopyrightSize", "CopyrightColor", "CopyrightPos", "Session", "BitmapSize", "BitmapTPI",
      "StretchMode", "InstallLocation", "InstallDate"};
  // Stops the test on a count mismatch, since the loop below indexes expected by the positions of
  // ops and would read past the array if ops were longer.
  ASSERT_EQ(std::size(expected), ops.size());
  for (size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(expected[i], N(ops[i].name)) << "position " << i;

  // A row holds the data in the form that the kind's field is compared in below. Delete rows leave
  // it empty, and only their presence and kind are checked.
  struct Row {
    const char16_t* name;
    RegValueKind kind;
    std::string data;  // text of either width, or the number in decimal
  };
  // Only values with a notable kind or conversion are listed. The quiet command differs from the
  // plain one only by /a before /u. 0x405060 is written as the Dword 4214880, and with no bitmap
  // option BitmapSize is deleted rather than left out.
  const Row rows[] = {
      {u"UninstallString", RegValueKind::Wide, "\"C:\\Sample\\uninst\\uninstall.exe\" /u:\"Sample\""},
      {u"QuietUninstallString", RegValueKind::Wide, "\"C:\\Sample\\uninst\\uninstall.exe\" /a /u:\"Sample\""},
      {u"InstallSource", RegValueKind::Wide, "C:\\dl\\setup.exe"},
      {u"Publisher", RegValueKind::Wide, "Maker"},
      {u"Bitness", RegValueKind::Dword, "0"},
      {u"DisplayVersion", RegValueKind::Ansi, "1.0"},
      {u"NoDowngradeBelow", RegValueKind::Delete, ""},
      {u"DisplayIcon", RegValueKind::Wide, "C:\\Sample\\uninst\\product.ico"},
      {u"ProductFlags", RegValueKind::Ansi, "-9223372036854775804"},
      {u"ProductFlags2", RegValueKind::Ansi, "4294967295"},
      {u"EstimatedSize", RegValueKind::Dword, "4"},
      {u"TitleSize", RegValueKind::Ansi, "1.25"},
      {u"CopyrightSize", RegValueKind::Ansi, "1"},
      {u"CopyrightColor", RegValueKind::Ansi, "A0B0C0"},
      {u"TitleFont", RegValueKind::Ansi, ""},  // written also when empty
      {u"BottomColor", RegValueKind::Dword, std::to_string(0x405060)},
      {u"MonoColor", RegValueKind::Dword, "0"},
      {u"Session", RegValueKind::Qword, std::to_string(0x123456789ull)},
      {u"BitmapSize", RegValueKind::Delete, ""},  // no bitmap option
      {u"InstallLocation", RegValueKind::Wide, "C:\\Sample"},
      {u"InstallDate", RegValueKind::Ansi, "20261207"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(N(r.name));
    const RegValueOp* op = Find(ops, r.name);
    ASSERT_NE(nullptr, op);
    EXPECT_EQ(r.kind, op->kind);
    // Every built-in value goes to the entry's own key, which Find's empty default key relies on.
    EXPECT_TRUE(op->key.empty());
    // Picks the field where the kind stores its data: wide for Wide, text for Ansi, and number for
    // Dword and Qword. For Delete only the kind is checked.
    switch (r.kind) {
      case RegValueKind::Wide: EXPECT_EQ(r.data, N(op->wide)); break;
      case RegValueKind::Ansi: EXPECT_EQ(r.data, op->text); break;
      case RegValueKind::Dword:
      case RegValueKind::Qword: EXPECT_EQ(r.data, std::to_string(op->number)); break;
      default: break;
    }
  }
}

// The readers find the values through the name table: the writer must write under its names only
// (custom values aside), and every name of the table must be one the writer writes.
TEST(UninstallValues, TheWriterWritesExactlyTheNamesOfTheTable) {
  Fixture f;
  // DisplayIcon is left out when no icon path is given, so it is set here for the written names to
  // include that table name.
  f.in.productIconPath = u"C:\\Sample\\uninst\\product.ico";
  // A custom value whose name is not in the table is added to show that the op.custom flag keeps
  // it out of the comparison.
  f.in.customValues = {{"Comments", 1, u"hello"}};
  std::set<vk::Streng> written;
  for (const RegValueOp& op : f.build())
    if (!op.custom) written.insert(op.name);
  // The set comparison catches both a written name missing from the table and a table name that is
  // never written. Duplicates collapse in a set, so counts are not checked.
  const std::set<vk::Streng> table(std::begin(setup::kUninstallValueNames), std::end(setup::kUninstallValueNames));
  EXPECT_EQ(written, table);
}

// One setting changed from the fixture, and what that does to the values it governs.
TEST(UninstallValues, SettingsThatWriteLeaveOutOrDeleteValues) {
  struct Expect {
    const char16_t* name;
    RegValueKind kind;  // Delete: deleted; Wide with number 1: not in the list at all
    uint64_t number = 0;
  };
  // Wide doubles as the "not in the list" marker, so no case here can expect a real Wide value.
  constexpr RegValueKind Absent = RegValueKind::Wide;
  struct Case {
    const char* what;
    std::function<void(Fixture&)> change;
    std::vector<Expect> expect;
  };
  // Each lambda changes the fixture. For example, "3.10.2" gives VersionMajor 3 and VersionMinor
  // 10 and ignores the third part. 1000 bytes are 0 whole kilobytes, so EstimatedSize is deleted
  // rather than written as 0. 2^42 bytes are 2^32 kilobytes, one past the Dword range, and are
  // deleted likewise.
  const Case cases[] = {
      {"version without a full stop", [](Fixture& f) { f.settings.DisplayVersion = u"7"; },
       {{u"VersionMajor", Absent}, {u"VersionMinor", Absent}}},
      {"version with two full stops", [](Fixture& f) { f.settings.DisplayVersion = u"3.10.2"; },
       {{u"VersionMajor", RegValueKind::Dword, 3}, {u"VersionMinor", RegValueKind::Dword, 10}}},
      {"1000 bytes are no whole kilobyte", [](Fixture& f) { f.in.installedBytes = 1000; },
       {{u"EstimatedSize", RegValueKind::Delete}}},
      {"kilobytes beyond 32 bits", [](Fixture& f) { f.in.installedBytes = uint64_t(1) << 42; },
       {{u"EstimatedSize", RegValueKind::Delete}}},
      {"exactly one kilobyte", [](Fixture& f) { f.in.installedBytes = 1024; },
       {{u"EstimatedSize", RegValueKind::Dword, 1}}},
      {"single-coloured background", [](Fixture& f) { f.settings.BottomColor = f.settings.TopColor; },
       {{u"BottomColor", RegValueKind::Delete}, {u"MonoColor", RegValueKind::Dword, 1}}},
      {"shortcut mode 2", [](Fixture& f) { f.settings.ShortcutMode = 2; }, {{u"ShortcutMode", RegValueKind::Delete}}},
      {"shortcut mode 0", [](Fixture& f) { f.settings.ShortcutMode = 0; }, {{u"ShortcutMode", RegValueKind::Delete}}},
      {"shortcut mode 1", [](Fixture& f) { f.settings.ShortcutMode = 1; },
       {{u"ShortcutMode", RegValueKind::Dword, 1}}},
      {"no product icon written", [](Fixture& f) { f.in.productIconPath.clear(); }, {{u"DisplayIcon", Absent}}},
      {"bitmap without the bitmap option",
       [](Fixture& f) {
         // A bitmap alone, without bit 15 of ProductFlags, deletes all three bitmap values, and so
         // does the bit without a bitmap.
         f.settings.BackgroundBitmap = "BM";
         f.settings.BitmapSize = 50;
       },
       {{u"BitmapSize", RegValueKind::Delete}, {u"BitmapTPI", RegValueKind::Delete},
        {u"StretchMode", RegValueKind::Delete}}},
      {"bitmap option without a bitmap", [](Fixture& f) { f.settings.ProductFlags |= 1u << 15; },
       {{u"BitmapSize", RegValueKind::Delete}, {u"BitmapTPI", RegValueKind::Delete},
        {u"StretchMode", RegValueKind::Delete}}},
      {"bitmap with its option",
       [](Fixture& f) {
         // Only bit 15 and a non-empty bitmap together write the three values. BitmapSize 0 is
         // then still written, unlike a zero EstimatedSize.
         f.settings.ProductFlags |= 1u << 15;
         f.settings.BackgroundBitmap = "BM";
         f.settings.BitmapSize = 0;
         f.settings.BitmapTPI = 96;
         f.settings.StretchMode = 3;
       },
       {{u"BitmapSize", RegValueKind::Dword, 0}, {u"BitmapTPI", RegValueKind::Dword, 96},
        {u"StretchMode", RegValueKind::Dword, 3}}},
      {"bitmap tiling -1",
       [](Fixture& f) {
         f.settings.ProductFlags |= 1u << 15;
         f.settings.BackgroundBitmap = "BM";
         // A BitmapTPI of -1 deletes that one value, while BitmapSize and StretchMode, which this
         // case leaves unset, are written as 0.
         f.settings.BitmapTPI = -1;
       },
       {{u"BitmapSize", RegValueKind::Dword, 0}, {u"BitmapTPI", RegValueKind::Delete},
        {u"StretchMode", RegValueKind::Dword, 0}}},
      {"empty version", [](Fixture& f) { f.settings.DisplayVersion.clear(); },
       {{u"DisplayVersion", RegValueKind::Delete}, {u"VersionMajor", Absent}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh Fixture per case keeps one case's change out of the next.
    Fixture f;
    c.change(f);
    const std::vector<RegValueOp> ops = f.build();
    for (const Expect& e : c.expect) {
      SCOPED_TRACE(N(e.name));
      const RegValueOp* op = Find(ops, e.name);
      // Absent means no op at all, which differs from a Delete op that removes a stored value.
      if (e.kind == Absent) {
        EXPECT_EQ(nullptr, op);
        continue;
      }
      ASSERT_NE(nullptr, op);
      EXPECT_EQ(e.kind, op->kind);
      // Delete ops are checked by kind only; written ones are also checked by their number.
      if (e.kind != RegValueKind::Delete) {
        EXPECT_EQ(e.number, op->number);
      }
    }
  }
}

// The path is quoted even though it holds no blank, and the quiet form inserts /a before /u.
TEST(UninstallValues, UninstallStringQuotesAPathWithoutBlanks) {
  EXPECT_EQ(u"\"C:\\App\\un.exe\" /u:\"My App\"", setup::UninstallCommand(u"C:\\App\\un.exe", u"My App", false));
  EXPECT_EQ(u"\"C:\\App\\un.exe\" /a /u:\"My App\"", setup::UninstallCommand(u"C:\\App\\un.exe", u"My App", true));
}

// Custom values are placed after StretchMode and before InstallLocation and InstallDate, the last
// two values.
TEST(UninstallValues, CustomValuesComeAfterTheLookValuesAndAFullPathWritesOutsideTheKey) {
  Fixture f;
  f.in.customValues = {
      {"Comments", 1, u"hello"},
      {"HelpLink", 1, u""},                                   // empty: deleted
      {"ModifyPath", 2, u"%SystemRoot%\\x.exe"},
      {"NoModify", 4, u"1"},
      {"NoRepair", 4, u"0"},                                  // zero: deleted
      {"Negative", 4, u"-2"},
      {"\\HKLM\\Software\\Maker\\Sample\\Path", 1, u"C:\\Sample"},
  };
  const std::vector<RegValueOp> ops = f.build();
  // The last nine ops are the seven custom values, InstallLocation and InstallDate, so first is
  // the index of the first custom value.
  ASSERT_GE(ops.size(), 9u);
  const size_t first = ops.size() - 9;
  // Session, BitmapSize, BitmapTPI and StretchMode directly precede the custom values; the run is
  // checked at both of its ends.
  EXPECT_EQ(u"Session", ops[first - 4].name);
  EXPECT_EQ(u"StretchMode", ops[first - 1].name);
  struct Row {
    const char* key;
    const char* name;
    RegValueKind kind;
    const char* wide;
    uint64_t number;
  };
  // Type 1 writes Wide, type 2 Expand and type 4 Dword. An empty text or a Dword of 0 becomes a
  // Delete, and "-2" wraps to 0xFFFFFFFE. The full path is split at its last backslash into key
  // and name.
  const Row rows[] = {
      {"", "Comments", RegValueKind::Wide, "hello", 0},
      {"", "HelpLink", RegValueKind::Delete, "", 0},
      {"", "ModifyPath", RegValueKind::Expand, "%SystemRoot%\\x.exe", 0},
      {"", "NoModify", RegValueKind::Dword, "", 1},
      {"", "NoRepair", RegValueKind::Delete, "", 0},
      {"", "Negative", RegValueKind::Dword, "", 0xFFFFFFFEu},
      {"\\HKLM\\Software\\Maker\\Sample", "Path", RegValueKind::Wide, "C:\\Sample", 0},
      {"", "InstallLocation", RegValueKind::Wide, "C:\\Sample", 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const RegValueOp& op = ops[first + i];
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(rows[i].key, N(op.key));
    EXPECT_EQ(rows[i].name, N(op.name));
    EXPECT_EQ(rows[i].kind, op.kind);
    EXPECT_EQ(rows[i].wide, N(op.wide));
    EXPECT_EQ(rows[i].number, op.number);
    // Only the first seven ops are marked custom; InstallLocation, written after them, is not.
    EXPECT_EQ(i < 7, op.custom);
  }
  EXPECT_EQ(u"InstallDate", ops.back().name);
}

TEST(UninstallValues, AnUnknownCustomTypeIsTheSetupDataErrorAndWritesNothing) {
  for (uint8_t type : {0, 3, 5, 11, 255}) {
    Fixture f;
    // A valid value comes before the bad one to show that nothing built before the error survives.
    f.in.customValues = {{"Good", 1, u"x"}, {"Bad", type, u"1"}};
    // The list starts with three entries, so the empty check proves that a failure clears ops
    // instead of leaving it as it was.
    std::vector<RegValueOp> ops(3);
    EXPECT_EQ(setup::kErrUninstallValueType, setup::BuildUninstallValues(f.in, ops)) << int(type);
    EXPECT_TRUE(ops.empty());
  }
}

TEST(UninstallValues, NumberTexts) {
  // DecimalText writes the shortest form, with no trailing ".0", and NaN becomes "0".
  EXPECT_EQ("1", setup::DecimalText(1.0));
  EXPECT_EQ("0.1", setup::DecimalText(0.1));
  EXPECT_EQ("2.5", setup::DecimalText(2.5));
  EXPECT_EQ("0", setup::DecimalText(std::nan("")));  // not a number
  // Both outputs start at 9, so the checks prove that each one is overwritten.
  uint32_t major = 9, minor = 9;
  // "12.x" gives major 12 and minor 0, because no digits follow the dot, and still returns true.
  EXPECT_TRUE(setup::SplitVersion(u"12.x", major, minor));
  EXPECT_EQ(12u, major);
  EXPECT_EQ(0u, minor);
  // A major past 32 bits saturates at 0xFFFFFFFF instead of wrapping.
  EXPECT_TRUE(setup::SplitVersion(u"99999999999.1", major, minor));
  EXPECT_EQ(0xFFFFFFFFu, major);
  EXPECT_EQ(1u, minor);
  // No digits give 0. A leading blank and a plus sign are skipped and trailing non-digits are
  // ignored, so " +42x" is 42.
  EXPECT_EQ(0u, setup::ParseDecimalDword(u"abc"));
  EXPECT_EQ(42u, setup::ParseDecimalDword(u" +42x"));
}

}  // namespace

namespace {

// A path must start with a backslash and a root name, matched without regard to case; the key is
// what follows the next backslash. A bare root gives an empty key. An unknown root, a missing
// leading backslash or an empty path give None and an empty key.
TEST(RegistryPath, FramedRootNames) {
  using setup::RegistryRoot;
  struct Row {
    const char16_t* path;
    RegistryRoot root;
    const char16_t* key;
  } rows[] = {
      {u"\\HKLM\\Software\\Maker", RegistryRoot::LocalMachine, u"Software\\Maker"},
      {u"\\hkcu\\Software", RegistryRoot::CurrentUser, u"Software"},
      {u"\\HKU\\.DEFAULT\\x", RegistryRoot::Users, u".DEFAULT\\x"},
      {u"\\HKCR", RegistryRoot::ClassesRoot, u""},
      {u"\\HKAU\\Software", RegistryRoot::AllUsers, u"Software"},
      {u"HKLM\\Software", RegistryRoot::None, u""},
      {u"\\HKLMX\\Software", RegistryRoot::None, u""},
      {u"", RegistryRoot::None, u""},
  };
  for (const Row& r : rows) {
    const setup::RegistryPath p = setup::ParseRegistryPath(r.path);
    EXPECT_EQ(r.root, p.root) << vk::StrengToUtf8(r.path);
    EXPECT_EQ(vk::Streng(r.key), p.key) << vk::StrengToUtf8(r.path);
  }
}

}  // namespace
