// The installation's registry table (lines, fields, modes, value data) and its decisions over
// file associations.
#include <gtest/gtest.h>

#include <vector>

#include "core/associations.h"
#include "core/registry_table.h"

namespace {

using setup::RegistryLine;
using setup::RegistryMode;
using vk::Streng;
using Kind = RegistryLine::Kind;
using Bytes = std::vector<uint8_t>;

// RegistryTableLines splits on CRLF, a lone LF or a lone CR and keeps empty lines, but a final
// terminator adds no empty last line. This input therefore gives four lines, not five.
TEST(RegistryTable, LinesAndFields) {
  const std::vector<Streng> lines =
      setup::RegistryTableLines(u"\\HKLM\\Software\\P\r\n\r\n\\HKCU\\K,Name,1,<app>\\x.exe,3\n\\HKCR\\a,b,c\r");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], u"");
  EXPECT_EQ(lines[3], u"\\HKCR\\a,b,c");

  struct Case {
    const char16_t* line;
    Kind kind;
    const char16_t* key;
    const char16_t* name;
    uint32_t type;
    const char16_t* data;
    uint32_t mode;
  };
  // After trimming, a blank line is Blank, one field is a Key, exactly five fields make a Value,
  // and any other count is Illegal with every field empty. Type and mode are trimmed numbers, and
  // one that does not parse becomes 0 while data stays text ("x" gives type 0, "y" gives mode 0).
  const Case cases[] = {
      {u"   ", Kind::Blank, u"", u"", 0, u"", 0},
      {u"  \\HKLM\\Software\\P  ", Kind::Key, u"\\HKLM\\Software\\P", u"", 0, u"", 0},
      {u"\\HKCU\\K,Name,1,<app>\\x.exe,3", Kind::Value, u"\\HKCU\\K", u"Name", 1, u"<app>\\x.exe", 3},
      // A quoted field keeps its comma; an empty name is the default value.
      {u"\\HKCU\\K,,1,\"a,b\",6", Kind::Value, u"\\HKCU\\K", u"", 1, u"a,b", 6},
      {u"\\HKCU\\K,N, 4 ,-5, 1", Kind::Value, u"\\HKCU\\K", u"N", 4, u"-5", 1},
      {u"\\HKCU\\K,N,x,1,y", Kind::Value, u"\\HKCU\\K", u"N", 0, u"1", 0},
      {u"\\HKCR\\a,b,c", Kind::Illegal, u"", u"", 0, u"", 0},
      {u"a,b,c,d,e,f", Kind::Illegal, u"", u"", 0, u"", 0},
  };
  for (const Case& c : cases) {
    const RegistryLine got = setup::ParseRegistryLine(c.line);
    SCOPED_TRACE(vk::StrengToUtf8(c.line));
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.key, c.key);
    EXPECT_EQ(got.name, c.name);
    EXPECT_EQ(got.type, c.type);
    EXPECT_EQ(got.data, c.data);
    EXPECT_EQ(got.mode, c.mode);
  }
}

// Only modes 1 and 3 write, 4 and 5 delete, and 6 writes only if the value is missing. Modes 0, 2
// and 7 do nothing, so the mode is not read bit by bit.
TEST(RegistryTable, Modes) {
  const std::pair<uint32_t, RegistryMode> cases[] = {
      {0, RegistryMode::Nothing}, {1, RegistryMode::Write},  {2, RegistryMode::Nothing},
      {3, RegistryMode::Write},   {4, RegistryMode::Delete}, {5, RegistryMode::Delete},
      {6, RegistryMode::WriteIfMissing}, {7, RegistryMode::Nothing},
  };
  for (const auto& [mode, wanted] : cases) EXPECT_EQ(setup::RegistryModeOf(mode), wanted) << mode;
}

// Types 1 and 2 become UTF-16LE text plus a terminating zero character, so "" still gives two
// bytes. Type 3 reads hex pairs, skips whitespace between them, and stops at the first non-hex
// character or an unpaired final digit.
TEST(RegistryTable, ValueData) {
  struct Case {
    uint32_t type;
    const char16_t* data;
    Bytes bytes;
  };
  const Case cases[] = {
      {1, u"A\u00e9", {'A', 0, 0xe9, 0, 0, 0}},
      {2, u"%P%", {'%', 0, 'P', 0, '%', 0, 0, 0}},
      {1, u"", {0, 0}},
      {3, u"01 02 ff", {0x01, 0x02, 0xff}},
      {3, u"0102FF", {0x01, 0x02, 0xff}},
      {3, u"  a0\t0B ", {0xa0, 0x0b}},
      {3, u"01 0", {0x01}},        // a lone digit at the end
      {3, u"01 zz 02", {0x01}},    // the data ends at a character that is no digit
      {3, u"", {}},
      {4, u"1", {1, 0, 0, 0}},
      {4, u"-1", {0xff, 0xff, 0xff, 0xff}},
      {4, u"+258", {0x02, 0x01, 0, 0}},
      {4, u"4294967295", {0xff, 0xff, 0xff, 0xff}},
      {4, u"-2147483648", {0, 0, 0, 0x80}},
      {4, u"99999999999", {0xff, 0xff, 0xff, 0xff}},  // kept at the largest
      {4, u"-99999999999", {0, 0, 0, 0x80}},          // kept at the smallest
      {4, u"12abc", {12, 0, 0, 0}},
      {4, u"", {0, 0, 0, 0}},
      {11, u"4294967296", {0, 0, 0, 0, 1, 0, 0, 0}},
      {11, u"-2", {0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
      {11, u"18446744073709551615", {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
      {11, u"99999999999999999999999", {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
      {7, u"a\0b", {}},  // any other type: no data
      {0, u"x", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(setup::RegistryValueData(c.type, c.data), c.bytes) << c.type << " " << vk::StrengToUtf8(c.data);
  }
}

TEST(Associations, Verbs) {
  // AssociationVerbs splits on commas, trims each verb and drops empty ones.
  EXPECT_EQ(setup::AssociationVerbs("open, edit,,print "), (std::vector<vk::String>{"open", "edit", "print"}));
  EXPECT_TRUE(setup::AssociationVerbs(" , ").empty());
}

// DecideExtension takes a kind, the record's file type, the verb, whether the extension's key
// opened, and the type currently under it. An empty type falls back to the current one
// (existingType), giving NoLabel if there is none or Inaccessible if the key failed to open. A "!"
// type prefers the current type, otherwise it uses its own name and takes over. Kind 2 never takes
// over and always sets openWith. Without an opened key, an own type neither takes over nor sets
// openWith.
TEST(Associations, ExtensionDecisions) {
  using Outcome = setup::ExtensionDecision::Outcome;
  struct Case {
    const char* name;
    int kind;
    const char* fileType;
    const char* verb;
    bool opened;
    const char* current;
    Outcome outcome;
    const char* usedType;
    bool existingType, takeOver, openWith;
  };
  const Case cases[] = {
      {"own type takes over", 0, "P.Doc", "open", true, "", Outcome::Register, "P.Doc", false, true, true},
      {"own type over another", 0, "P.Doc", "edit", true, "txtfile", Outcome::Register, "P.Doc", false, true, false},
      {"verb open in any case", 1, "P.Doc", "Open", true, "", Outcome::Register, "P.Doc", false, true, true},
      {"existing type kept", 0, "", "edit", true, "txtfile", Outcome::Register, "txtfile", true, false, false},
      {"existing type, none there", 0, "", "open", true, "", Outcome::NoLabel, "", true, false, false},
      {"existing type, no key", 0, "", "open", false, "", Outcome::Inaccessible, "", true, false, false},
      {"! keeps the existing type", 0, "!P.Doc", "open", true, "txtfile", Outcome::Register, "txtfile", true, false,
       true},
      {"! without a type uses the name", 0, "!P.Doc", "open", true, "", Outcome::Register, "P.Doc", false, true, true},
      {"! alone without a type", 0, "!", "open", true, "", Outcome::NoLabel, "!", true, false, false},
      {"own type, no extension key", 0, "P.Doc", "open", false, "", Outcome::Register, "P.Doc", false, false, false},
      {"open with only", 2, "P.Doc", "edit", true, "txtfile", Outcome::Register, "P.Doc", false, false, true},
      {"open with only, ! without a type", 2, "!P.Doc", "edit", true, "", Outcome::Register, "P.Doc", false, false,
       true},
      {"open with only, existing type", 2, "", "edit", true, "txtfile", Outcome::Register, "txtfile", true, false,
       true},
      {"open with only, nothing to name", 2, "", "edit", true, "", Outcome::NoLabel, "", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const setup::ExtensionDecision d = setup::DecideExtension(c.kind, c.fileType, c.verb, c.opened, c.current);
    EXPECT_EQ(d.outcome, c.outcome);
    // Only a Register outcome carries meaningful fields, so in other rows, such as the "!" one,
    // usedType and the flags are never compared.
    if (d.outcome != Outcome::Register) continue;
    EXPECT_EQ(d.fileType, c.usedType);
    EXPECT_EQ(d.existingType, c.existingType);
    EXPECT_EQ(d.takeOver, c.takeOver);
    EXPECT_EQ(d.openWith, c.openWith);
  }
  // Only a record without any name is looked up without creating the extension's key.
  EXPECT_TRUE(setup::OpensExtensionOnly(""));
  EXPECT_FALSE(setup::OpensExtensionOnly("!P.Doc"));
  EXPECT_FALSE(setup::OpensExtensionOnly("P.Doc"));
}

TEST(Associations, BackupRule) {
  // A backup is kept only when a different, non-empty type was already there.
  EXPECT_TRUE(setup::KeepsBackup(u"txtfile", u"P.Doc"));
  EXPECT_FALSE(setup::KeepsBackup(u"", u"P.Doc"));
  EXPECT_FALSE(setup::KeepsBackup(u"P.Doc", u"P.Doc"));
  EXPECT_EQ(uninstall::AssociationBackupName(u"My\\Product"), u"MyProduct Backup");
}

}  // namespace
