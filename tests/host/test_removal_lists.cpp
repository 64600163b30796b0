// The uninstaller's readers of the lists it removes: fonts, shared files, firewall lines,
// taskbar pins, and the association backup name.
#include <gtest/gtest.h>

#include <vector>

#include "core/associations.h"
#include "core/firewall_entries.h"
#include "core/fonts.h"
#include "core/shared_files.h"
#include "core/unpin.h"

namespace {

using uninstall::FirewallEntry;
using uninstall::ProductFont;
using uninstall::SharedFile;
using vk::Streng;
using vk::String;

// Backslashes and control characters (CR, LF, tab) are removed, while spaces and non-ASCII letters
// stay. " Backup" is always appended, so an empty name gives " Backup".
TEST(AssociationBackupName, DropsWhatAValueNameCannotHold) {
  EXPECT_EQ(uninstall::AssociationBackupName(u"My Product"), u"My Product Backup");
  EXPECT_EQ(uninstall::AssociationBackupName(u"A\\B\r\n\tC \u00C9"), u"ABC \u00C9 Backup");
  EXPECT_EQ(uninstall::AssociationBackupName(u""), u" Backup");
}

// The UTF-8 text is decoded into pairs of face and file, and the leading "|" of the file field is
// not part of the result.
TEST(ProductFonts, PairsOfQuotedStrings) {
  // As the installation writes it: quote, face, quote-space-quote, file, quote, space.
  EXPECT_EQ(uninstall::ParseProductFonts("\"Caf\xC3\xA9 Sans (TrueType)\" \"|caf\xC3\xA9.ttf\" \"Mono\" \"mono.ttf\" "),
            (std::vector<ProductFont>{{u"Caf\u00E9 Sans (TrueType)", u"caf\u00E9.ttf"}, {u"Mono", u"mono.ttf"}}));
  EXPECT_TRUE(uninstall::ParseProductFonts("").empty());
  // A face left without its file is dropped, while the complete pairs before it are kept.
  EXPECT_EQ(uninstall::ParseProductFonts("\"A\" \"a.ttf\" \"B\""), (std::vector<ProductFont>{{u"A", u"a.ttf"}}))
      << "a face without its file";
  // An unclosed quote ends reading, and the pairs already complete survive.
  EXPECT_EQ(uninstall::ParseProductFonts("\"A\" \"a.ttf\" \"B\" \"b.ttf"), (std::vector<ProductFont>{{u"A", u"a.ttf"}}))
      << "an unclosed quote";
}

// Marks are taken from the end in one fixed order, at most one of each: "^" last, then a space,
// then the byte A9. The three flags in SharedFile follow that same order. "a.dll^ " therefore
// loses only its space, and the "^" stays in the path.
TEST(SharedFiles, MarksFromTheEnd) {
  struct Case {
    const char* marked;
    SharedFile expected;
  };
  const Case cases[] = {
      {"C:\\a.dll", {"C:\\a.dll", false, false, false}},
      {"C:\\a.dll^", {"C:\\a.dll", true, false, false}},
      {"C:\\a.dll ", {"C:\\a.dll", false, true, false}},
      {"C:\\a.tlb\xA9", {"C:\\a.tlb", false, false, true}},
      {"C:\\a.tlb\xA9 ^", {"C:\\a.tlb", true, true, true}},
      {"C:\\a.dll^ ", {"C:\\a.dll^", false, true, false}},  // the order is fixed
      {"C:\\a.dll^^", {"C:\\a.dll^", true, false, false}},  // one of each at most
      // In a UTF-8 path the last byte of "\u00E9" (C3 A9) is no type-library mark...
      {"|C:\\caf\xC3\xA9", {"|C:\\caf\xC3\xA9", false, false, false}},
      {"|C:\\caf\xC3\xA9^", {"|C:\\caf\xC3\xA9", true, false, false}},
      // ...but one after a complete character is.
      {"|C:\\caf\xC3\xA9\xA9", {"|C:\\caf\xC3\xA9", false, false, true}},
      {"|C:\\\xE2\x84\xA9\xA9", {"|C:\\\xE2\x84\xA9", false, false, true}},
      {"|C:\\\xE2\x84\xA9", {"|C:\\\xE2\x84\xA9", false, false, false}},
      {"|C:\\x\xA9", {"|C:\\x", false, false, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(uninstall::SplitSharedFileMarks(c.marked), c.expected) << c.marked;
}

TEST(SharedFiles, QuotedEntriesSeparatedBySemicolons) {
  // Entries are quoted and separated by semicolons, and each one goes through the mark splitting.
  // "\" \"" reduces to an empty path because its space is a mark, so it is dropped like "\"\"".
  EXPECT_EQ(uninstall::ParseSharedFiles("\"C:\\a;b.dll^\";\"C:\\t.tlb\xA9\";\"\";\" \";\"C:\\k.dll \""),
            (std::vector<SharedFile>{{"C:\\a;b.dll", true, false, false},
                                     {"C:\\t.tlb", false, false, true},
                                     {"C:\\k.dll", false, true, false}}))
      << "empty paths are dropped; a \";\" inside quotes belongs to the path";
  EXPECT_TRUE(uninstall::ParseSharedFiles("").empty());
  // Text without quotes yields no entries at all.
  EXPECT_TRUE(uninstall::ParseSharedFiles("C:\\unquoted.dll").empty());
}

// A file counts once per product: not again on a reinstallation whose list holds it, and not
// twice when the archive lists it twice; marks stay part of the entry.
TEST(SharedFiles, CountedOncePerProduct) {
  // SharedFilesToCount returns the files not yet in the quoted list, each only once and in order,
  // and appends them to the list in the same quoted, semicolon-separated form. Matching uses the
  // whole entry, marks included.
  struct {
    const char* before;
    std::vector<vk::String> files;
    std::vector<vk::String> counted;
    const char* after;
  } rows[] = {
      {"", {"C:\\s\\a.dll", "C:\\s\\b.dll^"}, {"C:\\s\\a.dll", "C:\\s\\b.dll^"}, "\"C:\\s\\a.dll\";\"C:\\s\\b.dll^\""},
      {"\"C:\\s\\a.dll\"", {"C:\\s\\a.dll", "C:\\s\\c.tlb\xA9"}, {"C:\\s\\c.tlb\xA9"}, "\"C:\\s\\a.dll\";\"C:\\s\\c.tlb\xA9\""},
      {"", {"C:\\s\\a.dll", "C:\\s\\a.dll"}, {"C:\\s\\a.dll"}, "\"C:\\s\\a.dll\""},
      // Another mark is another entry: "a.dll " (never removed) is not "a.dll".
      {"\"C:\\s\\a.dll \"", {"C:\\s\\a.dll"}, {"C:\\s\\a.dll"}, "\"C:\\s\\a.dll \";\"C:\\s\\a.dll\""},
  };
  for (const auto& r : rows) {
    vk::String list = r.before;
    EXPECT_EQ(uninstall::SharedFilesToCount(r.files, list), r.counted) << r.before;
    EXPECT_EQ(list, r.after) << r.before;
  }
}

// A line must have exactly four semicolon-separated, trimmed fields: target, name, protocol bits
// and a keep flag. An all-digit target from 1 to 65535 is a port, and any other non-empty target
// is a UTF-8 program path. Bit 1 sets the first protocol flag and bit 2 the second, while bits
// that do not parse give 0. A keep flag of 1 rejects the line, and an empty keep flag counts as 0.
TEST(FirewallLines, PortsProgramsAndRejects) {
  struct Case {
    const char* line;
    std::optional<FirewallEntry> expected;
  };
  const Case cases[] = {
      {"8080;Web;1;0", FirewallEntry{8080, true, false, {}, u"Web"}},
      {"53;DNS;3;", FirewallEntry{53, true, true, {}, u"DNS"}},
      {" 500 ; IKE ; 2 ; 0 ", FirewallEntry{500, false, true, {}, u"IKE"}},
      {"70;None;0;0", FirewallEntry{70, false, false, {}, u"None"}},
      {"70;Bad bits;x;0", FirewallEntry{70, false, false, {}, u"Bad bits"}},
      {"%InstallDir%\\app.exe;R\xC3\xA8gle;0;0", FirewallEntry{0, false, false, u"%InstallDir%\\app.exe", u"R\u00E8gle"}},
      {"bin\\app.exe;;1;", FirewallEntry{0, false, false, u"bin\\app.exe", u""}},
      {"80a;Mixed;1;0", FirewallEntry{0, false, false, u"80a", u"Mixed"}},  // not all digits: a program
      {"8080;Kept;1;1", std::nullopt},   // asked to stay after uninstallation
      {"0;Zero;1;0", std::nullopt},
      {"65536;Too big;1;0", std::nullopt},
      {"99999999999999999999;Huge;1;0", std::nullopt},
      {";Empty;1;0", std::nullopt},
      {"8080;Three;1", std::nullopt},
      {"8080;Five;1;0;x", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(uninstall::ParseFirewallLine(c.line), c.expected) << c.line;
}

// Records each back-end call as text, so the test can compare both the order and the arguments.
class RecordingFirewall final : public uninstall::FirewallControl {
public:
  void ClosePort(int port, int protocol, const Streng& name) override {
    calls.push_back(u"port " + vk::AsciiToStreng(std::to_string(port)) + u"/" +
                    vk::AsciiToStreng(std::to_string(protocol)) + u" " + name);
  }
  void RemoveApplication(const Streng& path) override { calls.push_back(u"app " + path); }
  std::vector<Streng> calls;
};

// Each port entry closes one port per protocol flag, protocol 6 for the first and 17 for the
// second. Each program path is passed through the expand callback, and a relative result is then
// joined to the install folder. Kept and unparsable lines cause no call.
TEST(FirewallLines, RemovalCallsTheBackEnd) {
  RecordingFirewall firewall;
  const auto expand = [](const Streng& s) {
    Streng out = s;
    const Streng macro = u"%InstallDir%";
    // Only the first "%InstallDir%" is replaced, which is enough for these lines.
    if (const size_t at = out.find(macro); at != Streng::npos) out.replace(at, macro.size(), u"C:\\App");
    return out;
  };
  uninstall::RemoveFirewallEntries(
      {"53;DNS;3;0", "%InstallDir%\\a.exe;A;0;0", "bin\\b.exe;B;0;0", "D:\\c.exe;C;0;0", "81;Kept;1;1", "bad"},
      u"C:\\App", expand, firewall);
  EXPECT_EQ(firewall.calls, (std::vector<Streng>{u"port 53/6 DNS", u"port 53/17 DNS", u"app C:\\App\\a.exe",
                                                 u"app C:\\App\\bin\\b.exe", u"app D:\\c.exe"}));
}

// The result is true only when some folder component before the last one is exactly "User Pinned",
// in any case and with either slash. A name that merely contains the words does not count.
TEST(Unpin, UserPinnedAsAWholeFolderComponent) {
  struct Case {
    const char16_t* path;
    bool expected;
  };
  const Case cases[] = {
      {u"C:\\Users\\u\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar\\App.lnk", true},
      {u"C:\\x\\uSER pINNED\\App.lnk", true},
      {u"C:/x/User Pinned/App.lnk", true},
      {u"User Pinned\\App.lnk", true},
      {u"C:\\x\\User Pinned", false},            // the entry itself, not a folder it passes through
      {u"C:\\x\\User Pinned2\\App.lnk", false},
      {u"C:\\x\\My User Pinned\\App.lnk", false},
      {u"C:\\x\\UserPinned\\App.lnk", false},
      {u"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(uninstall::PassesThroughUserPinned(c.path), c.expected) << vk::StrengToUtf8(c.path);
}

}  // namespace
