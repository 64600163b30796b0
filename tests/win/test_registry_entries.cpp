// The installation's registry work on the real registry: the registry layer (keys opened or
// created through the root table, their full names and descriptor, every user hive), and the
// phases that write the product key, the registry table, the merge file and the file
// associations, with their log lines, failure entries and records for the uninstaller.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/win32/registry.h"
#include "core/uninstall_data.h"
#include "engine/container_reader.h"
#include "engine/install_context.h"
#include "engine/install_log.h"
#include "engine/registry_values.h"
#include "install/phases.h"
#include "uninstall/associations.h"
#include "uninstall/registry_keys.h"
#include "tests/win/removal_test_support.h"

namespace {

using namespace wintest;
using setup::Context;

// kBase is the path below a root; kKey is the same key in the registry table's notation, with a
// leading backslash and the short root name.
const Streng kBase = u"Software\\Brimstead Tests\\Entries";
const Streng kKey = u"\\HKCU\\" + kBase;
// The system's list of user profiles; SecondUser adds entries here for the test users.
constexpr char16_t kProfiles[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
// A second user for the every-user paths: listed among the profiles and loaded under HKEY_USERS.
constexpr char16_t kSecondUser[] = u"S-1-5-21-0-0-0-1077";
// Listed but not loaded: passed over.
constexpr char16_t kAbsentUser[] = u"S-1-5-21-0-0-0-1078";

// The stored type and bytes of a value, read past the wrapper; type REG_NONE and no bytes when
// missing.
struct Stored {
  DWORD type = REG_NONE;
  std::vector<uint8_t> bytes;
  // Compares both the type and the bytes.
  bool operator==(const Stored&) const = default;
};
// Opens the key with the given view flag added to KEY_READ. A missing key or a failed query gives
// the empty result, so a value with no data differs from a missing one only in its type.
Stored Read(HKEY root, const Streng& path, const Streng& name, REGSAM view = 0) {
  Stored s;
  vk::RegKey key;
  if (RegOpenKeyExW(root, vk::W(path), 0, KEY_READ | view, key.put()) != ERROR_SUCCESS) return s;
  DWORD size = 0;
  if (RegQueryValueExW(key.get(), vk::W(name), nullptr, &s.type, nullptr, &size) != ERROR_SUCCESS) return {};
  s.bytes.resize(size);
  if (RegQueryValueExW(key.get(), vk::W(name), nullptr, &s.type, s.bytes.data(), &size) != ERROR_SUCCESS) return {};
  s.bytes.resize(size);
  return s;
}
// Little-endian UTF-16 of the text followed by a two-byte terminator, the form REG_SZ values are
// stored in; u"64" gives 36 00 34 00 00 00.
std::vector<uint8_t> Text(std::u16string_view text) {
  std::vector<uint8_t> out;
  for (char16_t c : text) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}
std::string U8(const Streng& s) { return vk::StrengToUtf8(s); }

class RegistryWork : public ::testing::Test {
protected:
  // Each test starts from cleared keys, an install folder and product name that the expected texts
  // rely on, an empty failure summary and no recorded associations. The running log's current
  // length is noted so NewLog returns only this test's lines.
  void SetUp() override {
    Clean();
    setup::InstallContext& c = Context();
    c.installDir = u"C:\\Program Files\\Brim Entries";
    c.settings = {};
    c.settings.ProductName = u"Brim Entries";
    setup::FailureSummary().clear();
    uninstall::ProcessUninstallData().associations.clear();
    if (!setup::RunningLog().IsOpen()) {
      // The running log is opened once and then kept open for later tests.
      ASSERT_TRUE(setup::OpenRunningLog());
    }
    logStart_ = ReadAll(setup::RunningLog().Path()).size();
  }
  void TearDown() override { Clean(); }
  // Removes every key the tests may write: the test trees in the current user's and the machine's
  // hives, the second user's hive and profile entries, and the class keys the associations use.
  static void Clean() {
    uninstall::DeleteKeyTree(HKEY_CURRENT_USER, u"Software\\Brimstead Tests", 0);
    uninstall::DeleteKeyTree(HKEY_LOCAL_MACHINE, u"Software\\Brimstead Tests", 0);
    uninstall::DeleteKeyTree(HKEY_USERS, kSecondUser, 0);
    uninstall::DeleteKeyTree(HKEY_LOCAL_MACHINE, Streng(kProfiles) + u"\\" + kSecondUser, 0);
    uninstall::DeleteKeyTree(HKEY_LOCAL_MACHINE, Streng(kProfiles) + u"\\" + kAbsentUser, 0);
    for (const char16_t* key : {u".bsra", u".bsrb", u".bsrc", u".bsrd", u"BsReg.Doc", u"BsReg.Old", u"BsReg.Other"})
      uninstall::DeleteKeyTree(HKEY_CLASSES_ROOT, key, 0);
  }
  // Makes a second loaded user (and a listed one that is not loaded); false where this system
  // does not let a test make a key right below HKEY_USERS.
  static bool SecondUser() {
    // Creating a key directly under HKEY_USERS is what may fail; the profile entries are written
    // only after it succeeds.
    vk::RegistryKey hive;
    if (!hive.Create(HKEY_USERS, kSecondUser, KEY_ALL_ACCESS)) return false;
    SetString(HKEY_LOCAL_MACHINE, Streng(kProfiles) + u"\\" + kSecondUser);
    SetString(HKEY_LOCAL_MACHINE, Streng(kProfiles) + u"\\" + kAbsentUser);
    return true;
  }
  // Keeps only the hives returned by UserHives that also have a key under HKEY_USERS, which leaves
  // out the listed but absent user.
  static std::vector<Streng> LoadedHives() {
    std::vector<Streng> loaded;
    for (const Streng& hive : setup::UserHives())
      if (KeyExists(HKEY_USERS, hive)) loaded.push_back(hive);
    return loaded;
  }
  // Runs the registry phase on an empty container; each test sets the phase's input in
  // Context().settings beforehand.
  void RunRegistry() {
    setup::Container container;
    setup::InstallRun run{container, {}};
    setup::WriteRegistryEntries(run);
  }
  void RunAssociations() {
    setup::Container container;
    setup::InstallRun run{container, {}};
    setup::AssociateFileTypes(run);
  }
  // The log text written since SetUp, using the byte offset noted there.
  std::string NewLog() const { return ReadAll(setup::RunningLog().Path()).substr(logStart_); }
  static std::string Failures() { return U8(setup::FailureSummary()); }

  size_t logStart_ = 0;
};

TEST_F(RegistryWork, OpenOrCreateKeyAndTheRootTable) {
  const REGSAM access = setup::InstallRegistryAccess(false);
  // Passing true gives 0x2010F, which differs from this value only in 0x100.
  EXPECT_EQ(access, REGSAM(0x2000F));
  EXPECT_EQ(setup::InstallRegistryAccess(true), REGSAM(0x2010F));

  vk::RegistryKey key;
  // OpenOnly fails on a missing key and leaves ERROR_FILE_NOT_FOUND; with mode 0 the same call
  // creates the key, and a second call opens it.
  EXPECT_EQ(vk::OpenOrCreateKey(key, HKEY_CURRENT_USER, kBase + u"\\A", vk::RegistryOpen::OpenOnly, access),
            vk::kKeyNotOpened);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kBase + u"\\A")) << "open only never creates";
  EXPECT_EQ(vk::OpenOrCreateKey(key, HKEY_CURRENT_USER, kBase + u"\\A", 0, access), vk::kKeyCreated);
  EXPECT_EQ(U8(key.FullName()), "HKEY_CURRENT_USER\\" + U8(kBase) + "\\A\\");
  EXPECT_EQ(vk::OpenOrCreateKey(key, HKEY_CURRENT_USER, kBase + u"\\A", 0, access), vk::kKeyOpened);

  // Marks the root row, which may report opened or created as long as it does not fail.
  constexpr int kOpenedOrCreated = -1;
  struct Case {
    Streng path;
    int result;
    DWORD error;
    const char* fullName;
  };
  const Case cases[] = {
      {u"\\hkcu\\" + kBase + u"\\A", vk::kKeyOpened, ERROR_SUCCESS, "HKEY_CURRENT_USER\\"},
      {u"\\HKLM\\" + kBase, vk::kKeyCreated, ERROR_SUCCESS, "HKEY_LOCAL_MACHINE\\"},
      // The root itself (opened on Windows; Wine reports it as created).
      {u"\\HKCU", kOpenedOrCreated, ERROR_SUCCESS, "HKEY_CURRENT_USER\\"},
      {u"HKCU\\" + kBase, vk::kKeyNotOpened, ERROR_BAD_PATHNAME, ""},
      {u"\\HKEY_CURRENT_USER\\" + kBase, vk::kKeyNotOpened, ERROR_BAD_PATHNAME, ""},
      {u"\\HKAU\\" + kBase, vk::kKeyNotOpened, ERROR_BAD_PATHNAME, ""},
      {u"", vk::kKeyNotOpened, ERROR_BAD_PATHNAME, ""},
  };
  // OpenRegistryKeyByPath needs a leading backslash and a short root name, in any letter case. A
  // missing backslash, a long root name, HKAU, or an empty path gives ERROR_BAD_PATHNAME and
  // leaves the key closed with an empty full name, although the registry table does accept HKAU.
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.path));
    const int result = setup::OpenRegistryKeyByPath(c.path, 0, access, key);
    const DWORD error = GetLastError();
    if (c.result == kOpenedOrCreated)
      EXPECT_NE(result, vk::kKeyNotOpened);
    else
      EXPECT_EQ(result, c.result);
    EXPECT_EQ(error, c.error);
    // Only the start of the full name is compared, which is all a row gives; an empty prefix
    // always matches.
    EXPECT_EQ(U8(key.FullName()).substr(0, strlen(c.fullName)), c.fullName);
    // The key reflects the last call, so a failing path also closes the key an earlier row had
    // opened.
    EXPECT_EQ(bool(key), c.result != vk::kKeyNotOpened);
  }
  EXPECT_EQ(U8(vk::RegistryRootLongName(HKEY_CLASSES_ROOT)), "HKEY_CLASSES_ROOT");
  EXPECT_EQ(U8(vk::RegistryRootLongName(HKEY_USERS)), "HKEY_USERS");
  EXPECT_EQ(U8(vk::RegistryRootLongName(HKEY_CURRENT_CONFIG)), "HKEY_CURRENT_CONFIG");
}

// A new key lets administrators and SYSTEM do everything and users read, and hands that down.
TEST_F(RegistryWork, NewKeysCarryTheInstallationsDescriptor) {
  // A key created with mode 0 is compared with one created with DefaultSecurity; if the system
  // gives both the same descriptor, nothing can be told apart and the test is skipped.
  vk::RegistryKey key;
  ASSERT_EQ(vk::OpenOrCreateKey(key, HKEY_LOCAL_MACHINE, u"Software\\Brimstead Tests\\Secured", 0,
                                setup::InstallRegistryAccess(false)),
            vk::kKeyCreated);
  std::vector<uint8_t> buffer(4096);
  DWORD size = DWORD(buffer.size());
  ASSERT_EQ(RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, buffer.data(), &size), ERROR_SUCCESS);
  LPWSTR sddl = nullptr;
  ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(buffer.data(), SDDL_REVISION_1,
                                                                   DACL_SECURITY_INFORMATION, &sddl, nullptr));
  // The DACL as SDDL text, so the expected entries can be found by substring.
  const std::string dacl = U8(vk::FromW(sddl));
  LocalFree(sddl);
  vk::RegistryKey plain;
  ASSERT_EQ(vk::OpenOrCreateKey(plain, HKEY_LOCAL_MACHINE, u"Software\\Brimstead Tests\\Plain",
                                vk::RegistryOpen::DefaultSecurity, setup::InstallRegistryAccess(false)),
            vk::kKeyCreated);
  size = DWORD(buffer.size());
  ASSERT_EQ(RegGetKeySecurity(plain.get(), DACL_SECURITY_INFORMATION, buffer.data(), &size), ERROR_SUCCESS);
  ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(buffer.data(), SDDL_REVISION_1,
                                                                   DACL_SECURITY_INFORMATION, &sddl, nullptr));
  const std::string plainDacl = U8(vk::FromW(sddl));
  LocalFree(sddl);
  if (dacl == plainDacl) GTEST_SKIP() << "this system gives every new key the same descriptor: " << dacl;
  // Each expected entry must appear somewhere in the DACL; their order is not checked.
  for (const char* ace : {"(A;CI;KA;;;BA)", "(A;CI;KA;;;SY)", "(A;CI;KR;;;BU)"})
    EXPECT_NE(dacl.find(ace), std::string::npos) << ace << " in " << dacl;
}

TEST_F(RegistryWork, EveryUserHive) {
  if (!SecondUser()) GTEST_SKIP() << "no key can be made below HKEY_USERS here";
  const std::vector<Streng> hives = LoadedHives();
  // At least two loaded hives, the second user's among them.
  ASSERT_GE(hives.size(), 2u);
  for (const Streng& hive : setup::UserHives()) {
    EXPECT_NE(U8(hive), ".DEFAULT");
  }
  const REGSAM access = setup::InstallRegistryAccess(false);
  EXPECT_TRUE(setup::CreateKeyForAllUsers(kBase + u"\\Created", access)) << GetLastError();
  // {7, 0, 0, 0} is the little-endian DWORD 7.
  EXPECT_TRUE(setup::WriteValueForAllUsers(kBase, u"Both", REG_DWORD, {7, 0, 0, 0}, false, access));
  for (const Streng& hive : hives) {
    SCOPED_TRACE(U8(hive));
    EXPECT_TRUE(KeyExists(HKEY_USERS, hive + u"\\" + kBase + u"\\Created"));
    EXPECT_EQ(ReadDword(HKEY_USERS, hive + u"\\" + kBase, u"Both"), 7);
  }
  EXPECT_FALSE(KeyExists(HKEY_USERS, kAbsentUser)) << "a hive that is not loaded is not made";
  EXPECT_TRUE(setup::DeleteValueForAllUsers(kBase, u"Both", access));
  // Deleting a value that is already gone still counts as success.
  EXPECT_TRUE(setup::DeleteValueForAllUsers(kBase, u"Both", access)) << "already gone";
  for (const Streng& hive : hives) EXPECT_FALSE(ValueExists(HKEY_USERS, hive + u"\\" + kBase, u"Both"));
}

TEST_F(RegistryWork, EveryTypeAndMode) {
  SetString(HKEY_CURRENT_USER, kBase, u"Kept", u"before");
  SetString(HKEY_CURRENT_USER, kBase, u"Gone4", u"x");
  SetString(HKEY_CURRENT_USER, kBase, u"Gone5", u"x");
  // Each line is key, name, type, data and mode, and a line with only a key creates that key.
  // Types 1, 2, 3, 4, 11 and 7 give REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_QWORD and
  // REG_MULTI_SZ. Modes 1 and 3 write, mode 6 writes only a missing value, and modes 4 and 5
  // delete it. Mode 2 writes nothing when the value is missing, and mode 4 on a missing key does
  // not create the key.
  Context().settings.RegistryEntries =
      kKey + u"\\Empty Key\r\n"
      u"\r\n" +
      kKey + u",Sz,1,%InstallDir%\\app.exe,1\r\n" +
      kKey + u",Expand,2,%InstallDir%\\app.exe,3\r\n" +
      kKey + u",Binary,3,01 02 ff,3\r\n" +
      kKey + u",Dword,4,-2,1\r\n" +
      kKey + u",Qword,11,4294967296,1\r\n" +
      kKey + u",Multi,7,ignored,1\r\n" +
      kKey + u",,1,default value,1\r\n" +
      kKey + u",New,1,fresh,6\r\n" +
      kKey + u",Kept,1,after,6\r\n" +
      kKey + u",Gone4,1,,4\r\n" +
      kKey + u",Gone5,1,,5\r\n" +
      kKey + u",Nothing,1,x,2\r\n" +
      u"\\HKCU\\Software\\Brimstead Tests\\Not There,Gone,1,,4\r\n";
  RunRegistry();

  EXPECT_EQ(Failures(), "");
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kBase + u"\\Empty Key"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Software\\Brimstead Tests\\Not There"));
  struct Case {
    const char16_t* name;
    Stored stored;
  };
  // %InstallDir% is expanded in REG_SZ but kept in REG_EXPAND_SZ. Binary data is space-separated
  // hex. -2 becomes fe ff ff ff, and 4294967296, which is 2^32, becomes 00 00 00 00 01 00 00 00.
  // The multi-string's data is ignored and stored as no bytes, and an empty name sets the default
  // value.
  const Case cases[] = {
      {u"Sz", {REG_SZ, Text(u"C:\\Program Files\\Brim Entries\\app.exe")}},
      {u"Expand", {REG_EXPAND_SZ, Text(u"%InstallDir%\\app.exe")}},
      {u"Binary", {REG_BINARY, {0x01, 0x02, 0xff}}},
      {u"Dword", {REG_DWORD, {0xfe, 0xff, 0xff, 0xff}}},
      {u"Qword", {REG_QWORD, {0, 0, 0, 0, 1, 0, 0, 0}}},
      {u"Multi", {REG_MULTI_SZ, {}}},
      {u"", {REG_SZ, Text(u"default value")}},
      {u"New", {REG_SZ, Text(u"fresh")}},
      {u"Kept", {REG_SZ, Text(u"before")}},
      {u"Gone4", {}},
      {u"Gone5", {}},
      {u"Nothing", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.name));
    const Stored got = Read(HKEY_CURRENT_USER, kBase, c.name);
    EXPECT_EQ(got.type, c.stored.type);
    EXPECT_EQ(got.bytes, c.stored.bytes);
  }
}

TEST_F(RegistryWork, FailureEntries) {
  Context().settings.RegistryEntries =
      kKey + u",Name,1\r\n"
      u"\\HKXX\\Software\\Brimstead Tests,Value,1,x,1\r\n"
      u"a,b,c,d,e,f\r\n" +
      kKey + u",Fine,1,x,1\r\n";
  RunRegistry();
  // A line with too few fields, an unknown root, or six fields each adds its own line to the
  // failure summary, in order.
  EXPECT_EQ(Failures(), "Illegal registry entry: " + U8(kKey) +
                            ",Name,1\r\n"
                            "Failed to create registry key: \\HKXX\\Software\\Brimstead Tests\r\n"
                            "Illegal registry entry: a,b,c,d,e,f\r\n");
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kBase, u"Fine"), u"x") << "the lines after a failure still run";
}

TEST_F(RegistryWork, AllUsersLines) {
  if (!SecondUser()) GTEST_SKIP() << "no key can be made below HKEY_USERS here";
  // HKAU, in either case, writes to every loaded user hive and never to .DEFAULT; %InstallDir% is
  // expanded in the type 1 value.
  Context().settings.RegistryEntries = u"\\HKAU\\" + kBase + u"\\Key\r\n\\hkau\\" + kBase + u",Value,1,%InstallDir%,3\r\n";
  RunRegistry();
  EXPECT_EQ(Failures(), "");
  const std::vector<Streng> hives = LoadedHives();
  ASSERT_GE(hives.size(), 2u);
  for (const Streng& hive : hives) {
    SCOPED_TRACE(U8(hive));
    EXPECT_TRUE(KeyExists(HKEY_USERS, hive + u"\\" + kBase + u"\\Key"));
    EXPECT_EQ(ReadString(HKEY_USERS, hive + u"\\" + kBase, u"Value"), u"C:\\Program Files\\Brim Entries");
  }
  EXPECT_FALSE(KeyExists(HKEY_USERS, u".DEFAULT\\" + kBase));
}

TEST_F(RegistryWork, ProductKey) {
  Context().settings.ProductRegistry = u"Brimstead Tests\\Product";
  RunRegistry();
  EXPECT_EQ(Failures(), "");
  // ProductRegistry is a path under Software, and the key is made in both the machine's and the
  // current user's hive.
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Brimstead Tests\\Product"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"Software\\Brimstead Tests\\Product"));
}

// The merge file goes to a temporary ".reg" file, regedit imports it without being waited for,
// and the file is left for deletion at the next restart.
TEST_F(RegistryWork, MergeFile) {
  PendingRenames keep;
  Context().settings.RegistryMerge =
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Brimstead Tests\\Merged]\r\n\"Value\"=\"merged\"\r\n";
  RunRegistry();
  EXPECT_EQ(Failures(), "");
  EXPECT_EQ(NewLog(), "Merging registry file...OK\r\n");
  bool merged = false;
  // regedit is not waited for, so the value is polled up to 100 times at 100 ms intervals, ten
  // seconds in all.
  for (int i = 0; i < 100 && !merged; ++i) {
    merged = ReadString(HKEY_CURRENT_USER, u"Software\\Brimstead Tests\\Merged", u"Value") == u"merged";
    if (!merged) Sleep(100);
  }
  EXPECT_TRUE(merged);
  const Stored pending = Read(HKEY_LOCAL_MACHINE, vk::FromW(PendingRenames::kKey), vk::FromW(PendingRenames::kValue));
  // The pending renames are read as UTF-16 characters, half the byte count; any entry containing
  // .reg passes.
  std::u16string names(reinterpret_cast<const char16_t*>(pending.bytes.data()), pending.bytes.size() / 2);
  EXPECT_NE(names.find(u".reg"), std::u16string::npos) << "the merge file is deleted at the next restart";
}

TEST_F(RegistryWork, AssociationTakesOverAnExtensionAndKeepsItsOldType) {
  SetString(HKEY_CLASSES_ROOT, u".bsra", u"", u"BsReg.Old");
  Context().settings.FileAssociations = {
      {0, ".bsra", "BsReg.Doc", "Brim document", "open,edit", "&Open", u"\"%InstallDir%\\app.exe\" \"%1\"", u"",
       u"app.exe,1"},
  };
  RunAssociations();
  EXPECT_EQ(Failures(), "");
  // The extension's earlier type is saved under a value named after the product plus Backup, and
  // the new type is added under OpenWithProgids.
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, u".bsra", u""), u"BsReg.Doc");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, u".bsra", u"Brim Entries Backup"), u"BsReg.Old");
  EXPECT_TRUE(ValueExists(HKEY_CLASSES_ROOT, u".bsra\\OpenWithProgids", u"BsReg.Doc"));
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, u"BsReg.Doc", u""), u"Brim document");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, u"BsReg.Doc\\DefaultIcon", u""),
            u"C:\\Program Files\\Brim Entries\\app.exe,1");
  // Each comma-separated verb gets the label and the command, with %InstallDir% expanded; the icon
  // is stored expanded too.
  for (const char16_t* verb : {u"open", u"edit"}) {
    const Streng shell = Streng(u"BsReg.Doc\\shell\\") + verb;
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, shell, u""), u"&Open");
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, shell + u"\\command", u""),
              u"\"C:\\Program Files\\Brim Entries\\app.exe\" \"%1\"");
  }
  EXPECT_FALSE(ValueExists(HKEY_CLASSES_ROOT, u"BsReg.Doc\\shell", u"")) << "kind 0 leaves the default verb";
  const std::string command = "\"C:\\Program Files\\Brim Entries\\app.exe\" \"%1\"";
  EXPECT_EQ(NewLog(), ".bsra Open With " + command + "\r\nAssociated .bsra with " + command +
                          " (verb=open)\r\nAssociated .bsra with " + command + " (verb=edit)\r\n");
  // Two verbs: two records, the icon as the data holds it.
  const auto& records = uninstall::ProcessUninstallData().associations;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], (uninstall::FileAssociation{".bsra", "BsReg.Doc", "open", u"app.exe,1"}));
  EXPECT_EQ(records[1], (uninstall::FileAssociation{".bsra", "BsReg.Doc", "edit", u"app.exe,1"}));

  // The uninstaller puts the old type back.
  uninstall::RestoreAssociations(records, u"Brim Entries");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, u".bsra", u""), u"BsReg.Old");
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"BsReg.Doc"));
}

TEST_F(RegistryWork, ExistingTypesKindsAndFailures) {
  SetString(HKEY_CLASSES_ROOT, u".bsra", u"", u"BsReg.Other");
  SetString(HKEY_CLASSES_ROOT, u"BsReg.Other", u"", u"Somebody's type");
  Context().settings.FileAssociations = {
      // "!": an extension with a type keeps it and only gains the verb.
      {0, ".bsra", "!BsReg.Doc", "Brim document", "print", "&Print", u"print.exe", u"", u""},
      // "!": an extension without a type takes the name.
      {0, ".bsrb", "!BsReg.Doc", "Brim document", "open", "&Open", u"app.exe", u"", u""},
      // Kind 2 never changes the extension, but is listed to open it.
      {2, ".bsrc", "BsReg.Doc", "", "view", "&View", u"view.exe", u"", u""},
      // Kind 1: the verb becomes the type's default.
      {1, ".bsrb", "BsReg.Doc", "", "edit", "&Edit", u"edit.exe", u"", u""},
      // No type and none there; no type and no extension key.
      {0, ".bsrc", "", "", "open", "", u"x.exe", u"", u""},
      {0, ".bsrd", "", "", "open", "", u"x.exe", u"", u""},
      // Another language; no extension.
      {0, ".bsrd", "BsReg.Doc", "", "open", "", u"x.exe", u"Klingon", u""},
      {0, "", "BsReg.Doc", "", "open", "", u"x.exe", u"", u""},
  };
  // .bsrc exists without a default value, the case the fifth row meets.
  SetString(HKEY_CLASSES_ROOT, u".bsrc");  // a key without a type
  RunAssociations();
  EXPECT_EQ(Failures(), "");

  // The ! row leaves .bsra's type BsReg.Other alone, writes no backup and no description, and puts
  // its print verb under that type.
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, u".bsra", u""), u"BsReg.Other");
  EXPECT_FALSE(ValueExists(HKEY_CLASSES_ROOT, u".bsra", u"Brim Entries Backup"));
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, u"BsReg.Other", u""), u"Somebody's type") << "description not set";
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, u"BsReg.Other\\shell\\print\\command", u""), u"print.exe");

  // The ! row gives .bsrb the name BsReg.Doc, and the kind 1 edit row then makes edit the default
  // verb of BsReg.Doc.
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, u".bsrb", u""), u"BsReg.Doc");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, u"BsReg.Doc", u""), u"Brim document");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, u"BsReg.Doc\\shell", u""), u"edit");

  EXPECT_FALSE(ValueExists(HKEY_CLASSES_ROOT, u".bsrc", u"")) << "kind 2 leaves the extension's type";
  EXPECT_TRUE(ValueExists(HKEY_CLASSES_ROOT, u".bsrc\\OpenWithProgids", u"BsReg.Doc"));
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, u"BsReg.Doc\\shell\\view\\command", u""), u"view.exe");
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u".bsrd")) << "an extension is only looked up without a type";

  const std::string log = NewLog();
  // An extension key without a type logs "no label", a missing extension key logs "key
  // inaccessible", and neither goes into the failure summary.
  EXPECT_NE(log.find("Association failed/no label:  \".bsrc\".\r\n\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Association failed/key inaccessible:  \".bsrd\".\r\n\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Associated .bsra"), std::string::npos) << "no takeover, no line";
  EXPECT_EQ(log.find("Associated .bsrc"), std::string::npos);

  // Records follow row order. The ! row on .bsra records the type it found, BsReg.Other, and the
  // failing rows, the other-language row and the row without an extension add none.
  std::vector<std::string> records;
  for (const auto& r : uninstall::ProcessUninstallData().associations)
    records.push_back(r.extension + "~" + r.programId + "~" + r.verb);
  EXPECT_EQ(records, (std::vector<std::string>{".bsra~BsReg.Other~print", ".bsrb~BsReg.Doc~open",
                                               ".bsrc~BsReg.Doc~view", ".bsrb~BsReg.Doc~edit"}));
}

TEST_F(RegistryWork, AnAssociationThatCannotBeWrittenIsReported) {
  // A type name the registry refuses: too long for a key name.
  Context().settings.FileAssociations = {
      {0, ".bsra", vk::String(300, 'T'), "", "open", "", u"x.exe", u"", u""},
  };
  RunAssociations();
  EXPECT_EQ(Failures(), "Failed to associate file type:  \".bsra\".\r\n\r\n");
  EXPECT_EQ(uninstall::ProcessUninstallData().associations.size(), 1u) << "recorded all the same";
}

// A 64-bit product writes into the 64-bit view.
TEST_F(RegistryWork, SixtyFourBitView) {
  BOOL wow64 = FALSE;
  // Only a 32-bit process under WOW64 has two views to tell apart.
  if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64) GTEST_SKIP() << "one registry view here";
  // Bitness 1 sends the HKLM line into the 64-bit view.
  Context().settings.Bitness = 1;
  Context().settings.RegistryEntries = u"\\HKLM\\Software\\Brimstead Tests\\View,Value,1,64,1\r\n";
  Context().settings.ProductRegistry = u"Brimstead Tests\\Product";
  RunRegistry();
  EXPECT_EQ(Failures(), "");
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, u"Software\\Brimstead Tests\\View", u"Value", KEY_WOW64_64KEY).bytes, Text(u"64"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Brimstead Tests\\View")) << "not in the 32-bit view";
  EXPECT_TRUE(Read(HKEY_LOCAL_MACHINE, u"Software\\Brimstead Tests\\View", u"Value", KEY_WOW64_32KEY).bytes.empty());
  // Clean removes the tree only in the process's default view, so the 64-bit view's copy is
  // removed here.
  uninstall::DeleteKeyTree(HKEY_LOCAL_MACHINE, u"Software\\Brimstead Tests", KEY_WOW64_64KEY);
}

}  // namespace
