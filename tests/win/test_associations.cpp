/*
 * Tests `uninstall::RestoreAssociations` against real keys under HKEY_CLASSES_ROOT. Each test
 * first builds what an installation would leave behind: extension keys whose default names a type,
 * type keys with verbs and commands, and kBackup values holding what was replaced. It then calls
 * the restore with records of extension, type, verb and a fourth text, and reads the result back
 * through the direct readers. The fixture deletes every test key before and after each test, so no
 * test depends on another's leftovers.
 */
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include "uninstall/associations.h"
#include "uninstall/registry_keys.h"
#include "tests/win/removal_test_support.h"

namespace {

using namespace wintest;
using uninstall::FileAssociation;

// kBackup has to stay in step with kProduct: it is kProduct without its backslash, followed by "
// Backup".
const Streng kProduct = u"Brimstead Assoc\\Test";          // the backslash is dropped from the name
const Streng kBackup = u"Brimstead AssocTest Backup";
// The empty name addresses a key's default value, both for SetString and for the readers.
const Streng kDefault = u"";

class Associations : public ::testing::Test {
protected:
  // Cleaning on entry as well removes what a crashed or aborted earlier run left.
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() {
    // The access list goes first: the locked test leaves BsTest.Locked readable only, so
    // DeleteKeyTree could not remove it. Granting full access (KA) to everyone (WD) undoes that.
    // When the key is absent, this returns false and changes nothing.
    SetKeySecurity(u"BsTest.Locked", L"D:P(A;;KA;;;WD)");
    for (const char16_t* key : {u".bsta", u".bstb", u".bstc", u".bstd", u".bste", u"BsTest.A", u"BsTest.B",
                                u"BsTest.Shared", u"BsTest.D", u"BsTest.Locked"})
      uninstall::DeleteKeyTree(HKEY_CLASSES_ROOT, key, 0);
  }
  // Gives an existing key the access list of an SDDL text; false when it could not.
  static bool SetKeySecurity(const Streng& path, const wchar_t* sddl) {
    vk::RegistryKey key;
    // Only WRITE_DAC is asked for, which the key's owner holds even under a read-only list.
    if (!key.Open(HKEY_CLASSES_ROOT, path, WRITE_DAC)) return false;
    vk::LocalMemory descriptor;
    // A malformed SDDL text fails here, before the key's security is touched.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                              reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.put()),
                                                              nullptr))
      return false;
    // Only the DACL is replaced; the owner and the audit list stay as they are.
    return RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, descriptor.get()) == ERROR_SUCCESS;
  }
  // A file type as the installation leaves it: description, icon and the verb's command.
  static void ProgramId(const Streng& id, const Streng& verb, bool icon) {
    SetString(HKEY_CLASSES_ROOT, id, kDefault, u"Test document");
    if (icon) SetString(HKEY_CLASSES_ROOT, id + u"\\DefaultIcon", kDefault, u"C:\\App\\app.exe,0");
    SetString(HKEY_CLASSES_ROOT, id + u"\\shell\\" + verb, kDefault, u"&Open");
    SetString(HKEY_CLASSES_ROOT, id + u"\\shell\\" + verb + u"\\command", kDefault, u"\"C:\\App\\app.exe\" \"%1\"");
  }
};

// The extension has a backup, so it was taken over. It returns to Old.Type, loses the backup, and
// loses only this product's OpenWithProgids entry. The type key the product made is removed whole.
TEST_F(Associations, TakenOverExtensionGetsItsTypeBack) {
  SetString(HKEY_CLASSES_ROOT, u".bsta", kDefault, u"BsTest.A");
  SetString(HKEY_CLASSES_ROOT, u".bsta", kBackup, u"Old.Type");
  SetString(HKEY_CLASSES_ROOT, u".bsta\\OpenWithProgids", u"BsTest.A", u"");
  SetString(HKEY_CLASSES_ROOT, u".bsta\\OpenWithProgids", u"Other.App", u"");
  ProgramId(u"BsTest.A", u"open", true);

  uninstall::RestoreAssociations({{".bsta", "BsTest.A", "open", u"C:\\App\\app.exe,0"}}, kProduct);

  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, u".bsta", kDefault), u"Old.Type");
  EXPECT_FALSE(ValueExists(HKEY_CLASSES_ROOT, u".bsta", kBackup));
  EXPECT_FALSE(ValueExists(HKEY_CLASSES_ROOT, u".bsta\\OpenWithProgids", u"BsTest.A"));
  EXPECT_TRUE(ValueExists(HKEY_CLASSES_ROOT, u".bsta\\OpenWithProgids", u"Other.App")) << "another program's entry";
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"BsTest.A"));
}

// With no backup on the extension, both keys count as created and are deleted, the extension's
// OpenWithProgids subkey included.
TEST_F(Associations, CreatedKeysAreDeleted) {
  SetString(HKEY_CLASSES_ROOT, u".bstb", kDefault, u"BsTest.B");
  SetString(HKEY_CLASSES_ROOT, u".bstb\\OpenWithProgids", u"BsTest.B", u"");
  ProgramId(u"BsTest.B", u"open", true);

  uninstall::RestoreAssociations({{".bstb", "BsTest.B", "open", u"C:\\App\\app.exe,0"}}, kProduct);

  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"BsTest.B"));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u".bstb"));
}

TEST_F(Associations, AnExistingTypeKeepsWhatWasThere) {
  // The installation added its verb to a type that had one, and replaced that verb's command.
  SetString(HKEY_CLASSES_ROOT, u"BsTest.Shared", kDefault, u"Shared type");
  // The print verb was there before and has no backup, and no record names it, so it must survive.
  SetString(HKEY_CLASSES_ROOT, u"BsTest.Shared\\shell\\print\\command", kDefault, u"print.exe");
  SetString(HKEY_CLASSES_ROOT, u"BsTest.Shared\\shell\\open\\command", kDefault, u"new.exe \"%1\"");
  // The backup sits on the command key itself, so only that command is put back.
  SetString(HKEY_CLASSES_ROOT, u"BsTest.Shared\\shell\\open\\command", kBackup, u"old.exe \"%1\"");
  // The edit verb has no backup, so the installation created it and its whole key goes.
  SetString(HKEY_CLASSES_ROOT, u"BsTest.Shared\\shell\\edit\\command", kDefault, u"edit.exe \"%1\"");
  SetString(HKEY_CLASSES_ROOT, u".bstc", kDefault, u"BsTest.Shared");
  // The extension itself has no backup, yet its type survives, so it keeps its default and its
  // ShellNew key.
  SetString(HKEY_CLASSES_ROOT, u".bstc\\ShellNew", u"NullFile", u"");

  uninstall::RestoreAssociations({{".bstc", "BsTest.Shared", "open", u""}, {".bstc", "BsTest.Shared", "edit", u""}},
                                 kProduct);

  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, u"BsTest.Shared\\shell\\open\\command", kDefault), u"old.exe \"%1\"");
  EXPECT_FALSE(ValueExists(HKEY_CLASSES_ROOT, u"BsTest.Shared\\shell\\open\\command", kBackup));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"BsTest.Shared\\shell\\edit"));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, u"BsTest.Shared\\shell\\print\\command"));
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, u"BsTest.Shared", kDefault), u"Shared type");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, u".bstc", kDefault), u"BsTest.Shared");
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, u".bstc\\ShellNew"));
}

TEST_F(Associations, SecondVerbDoesNotUndoTheRestoredExtension) {
  // Two records (open, edit) for one taken-over extension: the first restores the extension's
  // type and uses up the backup; the second must not take the extension for a created one.
  SetString(HKEY_CLASSES_ROOT, u".bstd", kDefault, u"BsTest.D");
  SetString(HKEY_CLASSES_ROOT, u".bstd", kBackup, u"Old.D");
  ProgramId(u"BsTest.D", u"open", false);
  SetString(HKEY_CLASSES_ROOT, u"BsTest.D\\shell\\edit\\command", kDefault, u"edit.exe");

  uninstall::RestoreAssociations({{".bstd", "BsTest.D", "open", u""}, {".bstd", "BsTest.D", "edit", u""}}, kProduct);

  // Once both verbs are gone, nothing the product did not make is left in the type, and it is
  // deleted.
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"BsTest.D"));
  // Without the backup the extension must still not be deleted as a created key.
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, u".bstd", kDefault), u"Old.D");
}

// The records lack a type, lack an extension, or name keys that do not exist. None may fail or
// touch .bsta.
TEST_F(Associations, BlankRecordsAndMissingKeysAreHarmless) {
  SetString(HKEY_CLASSES_ROOT, u".bsta", kDefault, u"BsTest.A");
  uninstall::RestoreAssociations({{".bsta", "", "open", u""}, {"", "BsTest.A", "open", u""},
                                  {".bstb", "BsTest.B", "open", u"x"}},
                                 kProduct);
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, u".bsta", kDefault), u"BsTest.A");
}

// A type key the uninstaller may not open is somebody's: it is not taken for gone, so the
// extension that names it keeps pointing to it.
TEST_F(Associations, ATypeThatCannotBeOpenedIsNotGone) {
  SetString(HKEY_CLASSES_ROOT, u".bste", kDefault, u"BsTest.Locked");
  ProgramId(u"BsTest.Locked", u"open", false);
  // The protected list grants everyone read access only (KR), so write and delete should be
  // refused.
  ASSERT_TRUE(SetKeySecurity(u"BsTest.Locked", L"D:P(A;;KR;;;WD)"));
  {
    // The temporary key only probes the access and is released at the end of the if.
    if (vk::RegistryKey().Open(HKEY_CLASSES_ROOT, u"BsTest.Locked", KEY_SET_VALUE | DELETE))
      GTEST_SKIP() << "this system does not enforce registry access lists";
  }
  uninstall::RestoreAssociations({{".bste", "BsTest.Locked", "open", u""}}, kProduct);
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, u".bste", kDefault), u"BsTest.Locked");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, u"BsTest.Locked", kDefault), u"Test document");
}

}  // namespace
