// Registry data of an installer built by the builder, under Wine: the product's key, registry
// lines of every type and mode (also for every user), an illegal line's failure entry, a merge
// file, and file associations (a taken-over extension with its backup, "!", kind 2, two verbs);
// read back through reg.exe, and removed again by the uninstaller, which leaves the registry as it
// was apart from what it keeps on purpose.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;
using e2e::DriveC;
using e2e::ReadFile;

// A value as "reg query" shows it: "REG_TYPE data"; nullopt when the value or key is missing.
// An empty name is the key's default value. bits: the registry view, 32 or 64.
std::optional<std::string> Query(const std::string& key, const std::string& name, int bits) {
  std::vector<std::string> args = {"query", key};
  if (name.empty())
    args.push_back("/ve");
  else
    args.insert(args.end(), {"/v", name});
  args.push_back(bits == 64 ? "/reg:64" : "/reg:32");
  const e2e::Output out = e2e::RunWindowsProgram("reg", args, false);
  if (out.linuxStatus != 0) return std::nullopt;
  const std::string shown = name.empty() ? "\\(Default\\)" : std::regex_replace(name, std::regex("[^\\w ]"), "\\$&");
  std::smatch m;
  if (!std::regex_search(out.out, m, std::regex("\\s+" + shown + "\\s+(REG_\\w+)(?:[ \\t]+([^\\r\\n]*))?")))
    return std::nullopt;
  std::string data = m[2].str();
  while (!data.empty() && data.back() == ' ') data.pop_back();
  return m[1].str() + (data.empty() ? "" : " " + data);
}

// A key and its subkeys as "reg export" writes them, with the UTF-16 text's zero bytes dropped
// (the names and data here are ASCII).
std::string Export(const std::string& key, int bits) {
  const fs::path file = fs::temp_directory_path() / "brimstead-e2e-key.reg";
  e2e::RunWindowsProgram("reg", {"export", key, e2e::WindowsPath(file.string()), "/y", bits == 64 ? "/reg:64" : "/reg:32"},
                         false);
  std::string text = ReadFile(file);
  fs::remove(file);
  std::erase(text, '\0');
  return text;
}

bool KeyThere(const std::string& key, int bits) {
  return e2e::RunWindowsProgram("reg", {"query", key, bits == 64 ? "/reg:64" : "/reg:32"}, false).linuxStatus == 0;
}

void RegAdd(const std::string& key, const std::string& name, const std::string& data) {
  std::vector<std::string> args = {"add", key};
  if (name.empty())
    args.push_back("/ve");
  else
    args.insert(args.end(), {"/v", name});
  args.insert(args.end(), {"/d", data, "/f"});
  e2e::Reg(args);
}

void RegDelete(const std::string& key) { e2e::Reg({"delete", key, "/f"}); }

constexpr char kValues[] = "HKLM\\Software\\Brimstead E2E\\Values";
// A second user, listed among the profiles and loaded under HKEY_USERS, for the every-user lines.
constexpr char kSecondUser[] = "S-1-5-21-0-0-0-1077";
constexpr char kProfiles[] = "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\";
constexpr char kClasses[] = "HKLM\\Software\\Classes\\";

class RegistryEntriesTest : public ::testing::Test {
protected:
  void SetUp() override {
    char dirName[] = "/tmp/brimstead-reg-XXXXXX";
    dir_ = mkdtemp(dirName);
    std::ofstream(dir_ / "app.txt") << "app\n";
    std::ofstream(dir_ / "merge.reg")
        << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Brimstead E2E Merged]\r\n\"Value\"=\"merged\"\r\n";
    Clean();
  }
  void TearDown() override {
    Clean();
    fs::remove_all(dir_);
  }
  void Clean() {
    for (const std::string& product : {name_, name_ + " 64"}) e2e::Reg({"delete", e2e::kUninstallList + product, "/f"});
    for (const char* key : {".bse2a", ".bse2b", ".bse2c", "BsE2E.Doc", "BsE2E.Other", "BsE2E.Old"})
      RegDelete(std::string(kClasses) + key);
    for (int bits : {32, 64})
      e2e::RunWindowsProgram("reg", {"delete", "HKLM\\Software\\Brimstead E2E", "/f", bits == 64 ? "/reg:64" : "/reg:32"},
                             false);
    RegDelete("HKCU\\Software\\Brimstead E2E");
    RegDelete(std::string("HKU\\") + kSecondUser);
    RegDelete(std::string(kProfiles) + kSecondUser);
    RegDelete("HKCU\\Software\\Brimstead E2E Merged");
    fs::remove_all(Target());
  }

  fs::path Target() const { return DriveC() / "e2e-registry"; }

  void Install(const std::string& project) {
    std::ofstream(dir_ / "project.toml") << project << "[[files]]\nsource = \"app.txt\"\n";
    const fs::path exe = dir_ / "setup.exe";
    ASSERT_EQ("", e2e::BuildInstaller(dir_ / "project.toml", exe));
    e2e::Launched run(e2e::ProgramCommandLine(exe.string(), "/silent /d:\"C:\\e2e-registry\""), false);
    ASSERT_EQ(1, run.wait(60000)) << run.output();
  }
  void Uninstall(const std::string& product) {
    const std::optional<std::string> command = e2e::EntryValue(product, "QuietUninstallString");
    ASSERT_TRUE(command);
    e2e::Launched run(*command, false);
    ASSERT_EQ(0, run.wait(60000)) << run.output();
    ASSERT_TRUE(e2e::Within(30, [&] { return !fs::exists(Target()); })) << "the uninstaller's folder stays";
  }

  fs::path dir_;
  std::string name_ = "E2E Registry";
};

TEST_F(RegistryEntriesTest, WrittenReadBackAndRemovedAgain) {
  // An extension that another program already owns.
  RegAdd(std::string(kClasses) + ".bse2a", "", "BsE2E.Old");
  RegAdd(std::string(kClasses) + "BsE2E.Old\\shell\\open\\command", "", "old.exe \"%1\"");
  RegAdd(std::string(kProfiles) + kSecondUser, "ProfileImagePath", "C:\\users\\second");
  RegAdd(std::string("HKU\\") + kSecondUser + "\\Software", "", "");
  const std::string secondUser = std::string("HKU\\") + kSecondUser + "\\Software\\Brimstead E2E";
  const std::string secondBefore = Export(std::string("HKU\\") + kSecondUser, e2e::TestEngineBits());
  const std::string before = e2e::SoftwareRegistry();

  ASSERT_NO_FATAL_FAILURE(Install(
      "[product]\nname = \"" + name_ +
      "\"\nversion = \"1.0\"\nregistry_key = \"Brimstead E2E\\\\Product\"\nuninstall_folder = \"uninst\"\n"
      "[options]\nuninstaller = true\nno_greeting_page = true\nalways_write_log = true\n"
      "[registry]\nmerge_file = \"merge.reg\"\nentries = '''\n"
      "\\HKLM\\Software\\Brimstead E2E\\Values\\Key\n"
      "\\HKLM\\Software\\Brimstead E2E\\Values,Sz,1,%InstallDir%\\app.txt,3\n"
      "\\HKLM\\Software\\Brimstead E2E\\Values,Expand,2,%InstallDir%\\app.txt,3\n"
      "\\HKLM\\Software\\Brimstead E2E\\Values,Binary,3,01 02 ff,3\n"
      "\\HKLM\\Software\\Brimstead E2E\\Values,Dword,4,-1,3\n"
      "\\HKLM\\Software\\Brimstead E2E\\Values,Qword,11,4294967296,3\n"
      "\\HKLM\\Software\\Brimstead E2E\\Values,Kept,1,stays,1\n"
      "\\HKLM\\Software\\Brimstead E2E\\Values,Kept,1,not written,6\n"
      "\\HKAU\\Software\\Brimstead E2E\n"
      "\\HKAU\\Software\\Brimstead E2E\\Users\n"
      "\\HKAU\\Software\\Brimstead E2E\\Users,Every,1,user,3\n"
      "\\HKLM\\Software\\Brimstead E2E\\Values,Illegal,1\n"
      "'''\n"
      "[[associations]]\nextension = \".bse2a\"\nfile_type = \"BsE2E.Doc\"\ndescription = \"E2E document\"\n"
      "verbs = \"open,edit\"\nverb_text = \"&Open\"\ncommand = '\"%InstallDir%\\app.txt\" \"%1\"'\nicon = \"app.txt,0\"\n"
      "[[associations]]\nkind = 2\nextension = \".bse2b\"\nfile_type = \"BsE2E.Doc\"\nverbs = \"open\"\n"
      "verb_text = \"&Open\"\ncommand = '\"%InstallDir%\\app.txt\" \"%1\"'\n"
      "[[associations]]\nextension = \".bse2c\"\nfile_type = \"!BsE2E.Other\"\nverbs = \"open\"\n"
      "command = 'other.exe \"%1\"'\n"));

  const std::string app = "C:\\e2e-registry\\app.txt";
  const std::string values = std::string("HKLM\\Software\\Brimstead E2E\\Values");
  EXPECT_TRUE(KeyThere(values + "\\Key", e2e::TestEngineBits()));
  struct Case {
    const char* name;
    const char* shown;
  };
  const std::string sz = "REG_SZ " + app, expand = "REG_EXPAND_SZ %InstallDir%\\app.txt";
  const Case cases[] = {
      {"Sz", sz.c_str()},
      {"Expand", expand.c_str()},
      {"Binary", "REG_BINARY 0102FF"},
      {"Dword", "REG_DWORD 0xffffffff"},
      {"Kept", "REG_SZ stays"},
  };
  for (const Case& c : cases) EXPECT_EQ(Query(values, c.name, e2e::TestEngineBits()), std::optional<std::string>(c.shown)) << c.name;
  // reg.exe of Wine 8 does not show REG_QWORD data.
  EXPECT_NE(Export(values, e2e::TestEngineBits()).find("\"Qword\"=hex(b):00,00,00,00,01,00,00,00"), std::string::npos);
  EXPECT_FALSE(KeyThere(values, 96 - e2e::TestEngineBits())) << "a 32-bit product's keys are in the engine's own view";
  EXPECT_EQ(Query("HKCU\\Software\\Brimstead E2E\\Users", "Every", e2e::TestEngineBits()), "REG_SZ user");
  EXPECT_EQ(Query(secondUser + "\\Users", "Every", e2e::TestEngineBits()), "REG_SZ user") << "the second user's hive";
  EXPECT_TRUE(KeyThere(secondUser + "\\Product", e2e::TestEngineBits()));
  EXPECT_TRUE(KeyThere("HKLM\\Software\\Brimstead E2E\\Product", e2e::TestEngineBits()));
  EXPECT_TRUE(KeyThere("HKCU\\Software\\Brimstead E2E\\Product", e2e::TestEngineBits()));
  EXPECT_TRUE(e2e::Within(30, [] { return Query("HKCU\\Software\\Brimstead E2E Merged", "Value", e2e::TestEngineBits()).has_value(); }))
      << "the merge file's value";

  const std::string command = "\"" + app + "\" \"%1\"";
  EXPECT_EQ(Query(std::string(kClasses) + ".bse2a", "", e2e::TestEngineBits()), "REG_SZ BsE2E.Doc");
  EXPECT_EQ(Query(std::string(kClasses) + ".bse2a", name_ + " Backup", e2e::TestEngineBits()), "REG_SZ BsE2E.Old");
  EXPECT_EQ(Query(std::string(kClasses) + "BsE2E.Doc", "", e2e::TestEngineBits()), "REG_SZ E2E document");
  EXPECT_EQ(Query(std::string(kClasses) + "BsE2E.Doc\\DefaultIcon", "", e2e::TestEngineBits()), "REG_SZ C:\\e2e-registry\\app.txt,0");
  for (const char* verb : {"open", "edit"})
    EXPECT_EQ(Query(std::string(kClasses) + "BsE2E.Doc\\shell\\" + verb + "\\command", "", e2e::TestEngineBits()), "REG_SZ " + command);
  EXPECT_EQ(Export(std::string(kClasses) + ".bse2b", e2e::TestEngineBits()).find("@="), std::string::npos)
      << "kind 2 leaves the extension's type";
  EXPECT_EQ(Query(std::string(kClasses) + ".bse2b\\OpenWithProgids", "BsE2E.Doc", e2e::TestEngineBits()), "REG_SZ");
  EXPECT_EQ(Query(std::string(kClasses) + ".bse2c", "", e2e::TestEngineBits()), "REG_SZ BsE2E.Other");

  const std::string log = ReadFile(Target() / "uninst" / "Install.log");
  EXPECT_NE(log.find("Illegal registry entry: \\HKLM\\Software\\Brimstead E2E\\Values,Illegal,1\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Merging registry file...OK\r\n"), std::string::npos) << log;
  const std::string data = ReadFile(Target() / "uninst" / "Uninstall.DAT");
  EXPECT_NE(data.find("[Associations]\r\n.bse2a~!~BsE2E.Doc~!~open~!~app.txt,0\r\n"
                      ".bse2a~!~BsE2E.Doc~!~edit~!~app.txt,0\r\n"
                      ".bse2b~!~BsE2E.Doc~!~open~!~\r\n"
                      ".bse2c~!~BsE2E.Other~!~open~!~\r\n"),
            std::string::npos)
      << data;

  ASSERT_NO_FATAL_FAILURE(Uninstall(name_));
  EXPECT_EQ(Query(std::string(kClasses) + ".bse2a", "", e2e::TestEngineBits()), "REG_SZ BsE2E.Old") << "the old type is back";
  // Kept on purpose: a value written to stay (mode 1) and what the merge file added.
  EXPECT_EQ(Query(values, "Kept", e2e::TestEngineBits()), "REG_SZ stays");
  EXPECT_TRUE(Query("HKCU\\Software\\Brimstead E2E Merged", "Value", e2e::TestEngineBits()));
  e2e::RunWindowsProgram("reg", {"delete", "HKLM\\Software\\Brimstead E2E", "/f", e2e::TestEngineBits() == 64 ? "/reg:64" : "/reg:32"}, false);
  RegDelete("HKCU\\Software\\Brimstead E2E Merged");
  const std::string after = e2e::SoftwareRegistry();
  EXPECT_TRUE(before == after) << e2e::FirstDifference(before, after);
  EXPECT_EQ(secondBefore, Export(std::string("HKU\\") + kSecondUser, e2e::TestEngineBits()));
}

// A 64-bit product's registry data lands in the 64-bit view, and leaves it again.
TEST_F(RegistryEntriesTest, SixtyFourBitProduct) {
  const std::string product = name_ + " 64";
  ASSERT_NO_FATAL_FAILURE(Install("[product]\nname = \"" + product +
                                  "\"\nversion = \"1.0\"\nbitness = \"64\"\nregistry_key = \"Brimstead E2E\\\\Product\"\n"
                                  "[options]\nuninstaller = true\nno_greeting_page = true\n"
                                  "[registry]\nentries = '''\n"
                                  "\\HKLM\\Software\\Brimstead E2E\\Values,Wide,4,64,3\n'''\n"));
  EXPECT_EQ(Query(kValues, "Wide", 64), "REG_DWORD 0x40");
  EXPECT_FALSE(KeyThere(kValues, 32)) << "nothing in the 32-bit view";
  EXPECT_TRUE(KeyThere("HKLM\\Software\\Brimstead E2E\\Product", 64));
  ASSERT_NO_FATAL_FAILURE(Uninstall(product));
  EXPECT_FALSE(Query(kValues, "Wide", 64));
  EXPECT_FALSE(KeyThere("HKLM\\Software\\Brimstead E2E\\Product", 64));
}

}  // namespace
