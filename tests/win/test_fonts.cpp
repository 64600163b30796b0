/*
 * Runs uninstall::RemoveFonts against the real machine Fonts registry key and Fonts folder. SetUp
 * writes two dummy font files, one read-only and one with a non-ASCII name, and registers both
 * under the key. List() builds the quoted face and file list that RemoveFonts parses; its return
 * value is the count of fonts removed. The RecordingRun takes the quiet flag, the flags, the
 * language texts and the scripted answers, and records each question asked. TearDown clears the
 * read-only attribute and deletes the files and values whether or not a test removed them.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "lib/narrow_path.h"
#include "engine/system_folders.h"
#include "uninstall/fonts.h"
#include "tests/win/removal_test_support.h"
#include "tests/win/win_test_support.h"

namespace {

using namespace wintest;

const Streng kFontsKey = setup::kFontsKeyNt;
const Streng kFaceA = u"Bs Test Font A (TrueType)";
// The é exercises a non-ASCII name both in the registry value and in the list.
const Streng kFaceB = u"Bs Test Caf\u00E9 (TrueType)";

class Fonts : public ::testing::Test {
protected:
  void SetUp() override {
    fonts_ = setup::FolderPath(setup::SystemFolder::Fonts);
    ASSERT_FALSE(fonts_.empty());
    // The result is ignored; the folder normally exists already.
    CreateDirectoryW(vk::W(fonts_), nullptr);
    fileA_ = fonts_ + u"\\bs_test_a.ttf";
    fileB_ = fonts_ + u"\\bs_test_caf\u00E9.ttf";
    // Read-only, so QuietRemoves also proves that a read-only font file is deleted.
    WriteFileText(fileA_, "not really a font", FILE_ATTRIBUTE_READONLY);
    WriteFileText(fileB_, "not really a font");
    SetString(HKEY_LOCAL_MACHINE, kFontsKey, kFaceA, u"bs_test_a.ttf");
    SetString(HKEY_LOCAL_MACHINE, kFontsKey, kFaceB, u"bs_test_caf\u00E9.ttf");
    // Text 56 takes the face through %s and text 57 is the caption; the recorded questions below
    // come out as "text|caption".
    run_.texts = {{56, u"Remove the font %s?"}, {57, u"Fonts"}};
  }
  void TearDown() override {
    for (const Streng& f : {fileA_, fileB_}) {
      // The read-only attribute is cleared first, because DeleteFileW refuses to delete read-only
      // files.
      SetFileAttributesW(vk::W(f), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(vk::W(f));
    }
    vk::RegistryKey key;
    // If the key cannot be opened for setting values, the test values are left in place.
    if (key.Open(HKEY_LOCAL_MACHINE, kFontsKey, KEY_SET_VALUE))
      for (const Streng& v : {kFaceA, kFaceB}) key.DeleteValue(v);
  }
  // The list as the installation writes it.
  static vk::String List() {
    // Pairs of quoted face and file, separated by spaces and ending with one. Faces go in as
    // UTF-8, while the second file name goes through EncodeNarrowPath.
    return "\"" + vk::StrengToUtf8(kFaceA) + "\" \"bs_test_a.ttf\" \"" + vk::StrengToUtf8(kFaceB) + "\" \"" +
           vk::EncodeNarrowPath(u"bs_test_caf\u00E9.ttf") + "\" ";
  }

  Streng fonts_, fileA_, fileB_;
  RecordingRun run_;
};

TEST_F(Fonts, QuietRemovesEveryFontWithoutAsking) {
  run_.quiet = true;
  // Bit 4 of the flags makes the next test ask; quiet mode still asks nothing.
  run_.flags = 1u << 4;
  EXPECT_EQ(uninstall::RemoveFonts(List(), run_), 2);
  EXPECT_TRUE(run_.user.questions.empty());
  EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, kFontsKey, kFaceA));
  EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, kFontsKey, kFaceB));
  EXPECT_FALSE(Exists(fileA_)) << "read-only font file";
  EXPECT_FALSE(Exists(fileB_));
}

TEST_F(Fonts, NoKeepsThatFont) {
  run_.flags = 1u << 4;
  // The answers are used in the order of the questions: face A is refused and kept, face B is
  // removed, so the count is 1.
  run_.user.answers = {false, true};
  EXPECT_EQ(uninstall::RemoveFonts(List(), run_), 1);
  EXPECT_EQ(run_.user.questions, (std::vector<Streng>{u"Remove the font " + kFaceA + u"?|Fonts",
                                                 u"Remove the font " + kFaceB + u"?|Fonts"}));
  EXPECT_TRUE(ValueExists(HKEY_LOCAL_MACHINE, kFontsKey, kFaceA));
  EXPECT_TRUE(Exists(fileA_));
  EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, kFontsKey, kFaceB));
  EXPECT_FALSE(Exists(fileB_));
}

TEST_F(Fonts, WithoutTheOptionNothingIsAsked) {
  // With flags 0 both fonts are removed and no question is asked.
  EXPECT_EQ(uninstall::RemoveFonts(List(), run_), 2);
  EXPECT_TRUE(run_.user.questions.empty());
}

TEST_F(Fonts, OnlyTheFontsFolderIsTouched) {
  // A list that names a file elsewhere deletes the Fonts folder's file of that name, not the other.
  TempFolder other(u"bs_fonts_other");
  const Streng outside = other.path() + u"\\bs_test_a.ttf";
  WriteFileText(outside);
  run_.quiet = true;
  // The first pair points at a file outside the Fonts folder, but the file of that name inside the
  // folder is deleted instead. The "Bs Nothing"/".." pair removes nothing, so the count stays at
  // 1.
  EXPECT_EQ(uninstall::RemoveFonts("\"" + vk::StrengToUtf8(kFaceA) + "\" \"" + vk::EncodeNarrowPath(outside) + "\"" +
                                       " \"Bs Nothing\" \"..\"",
                                   run_),
            1);
  EXPECT_TRUE(Exists(outside));
  EXPECT_FALSE(Exists(fileA_));
  EXPECT_TRUE(Exists(fonts_)) << "\"..\" is no font file";
}

}  // namespace
