// The decisions of the component registration: the applet's name, class and keys, the font's
// registry data, the driver failure reason and the MSI list line.
#include <gtest/gtest.h>

#include "core/component_registration.h"
#include "core/uninstall_data.h"

namespace {

using vk::Streng;

// A non-empty UTF-8 name is converted to UTF-16 and used. An empty name falls back to the target's
// file name without its last extension, so My.Tool.cpl gives My.Tool and a name with no extension
// is kept whole.
TEST(AppletRegistration, DisplayNameAndClassId) {
  EXPECT_EQ(setup::AppletDisplayName("Caf\xC3\xA9 Settings", u"C:\\P\\x.cpl"), u"Caf\u00E9 Settings");
  EXPECT_EQ(setup::AppletDisplayName("", u"C:\\P\\My.Tool.cpl"), u"My.Tool");
  EXPECT_EQ(setup::AppletDisplayName("", u"C:\\P\\noext"), u"noext");
  EXPECT_EQ(setup::AppletDisplayName("", u"C:\\P\\.cpl"), u"");  // the damaged-installer case

  EXPECT_TRUE(setup::UsableClassId(u"{6B1D2D1E-7A4B-4C55-9F2A-1B5E0C0D0003}"));
  for (const char16_t* bad : {u"", u"\\", u"{A}\\..", u"a/b", u" {A}", u"{A}\t"})
    EXPECT_FALSE(setup::UsableClassId(bad)) << vk::StrengToUtf8(bad);
}

TEST(AppletRegistration, KeySet) {
  // The byte E9 in the narrow arguments comes out as U+00E9 in the command value.
  const auto keys = setup::AppletKeys(u"Tool", u"{C}", u"C:\\P\\t.cpl", "-x \xE9");
  struct Want {
    const char16_t* path;
    const char16_t* value;
    bool recorded, required;
  } const want[] = {
      {u"Software\\Classes\\CLSID\\{C}", u"Tool", true, true},
      {u"Software\\Classes\\CLSID\\{C}\\DefaultIcon", u"C:\\P\\t.cpl", false, false},
      {u"Software\\Classes\\CLSID\\{C}\\Shell\\Open\\Command", u"\"C:\\P\\t.cpl\" -x \u00E9", false, true},
      {u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ControlPanel\\NameSpace\\{C}", u"Tool", true, true},
  };
  // The class key and the NameSpace key are the only ones recorded for removal. DefaultIcon is the
  // only key that is not required.
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].path, want[i].path) << i;
    EXPECT_EQ(keys[i].value, want[i].value) << i;
    EXPECT_EQ(keys[i].recordForRemoval, want[i].recorded) << i;
    EXPECT_EQ(keys[i].required, want[i].required) << i;
  }
  // Without arguments the command is the quoted target alone.
  EXPECT_EQ(setup::AppletKeys(u"T", u"{C}", u"C:\\t.cpl", "")[2].value, u"\"C:\\t.cpl\"");
}

TEST(FontRegistration, FileNameOnlyInTheFontsFolder) {
  // The bare file name is kept only when the font lies directly in the fonts folder, matched
  // without regard to case. A font in a subfolder or in another folder keeps its full path.
  EXPECT_EQ(setup::FontRegistryFile(u"C:\\Windows\\Fonts\\a.ttf", u"C:\\Windows\\Fonts"), u"a.ttf");
  EXPECT_EQ(setup::FontRegistryFile(u"c:\\windows\\FONTS\\a.ttf", u"C:\\Windows\\Fonts"), u"a.ttf");
  EXPECT_EQ(setup::FontRegistryFile(u"C:\\App\\Fonts\\a.ttf", u"C:\\Windows\\Fonts"), u"C:\\App\\Fonts\\a.ttf");
  EXPECT_EQ(setup::FontRegistryFile(u"C:\\Windows\\Fonts\\Sub\\a.ttf", u"C:\\Windows\\Fonts"),
            u"C:\\Windows\\Fonts\\Sub\\a.ttf");
}

TEST(DriverRegistration, FailureReason) {
  const Streng signature = u"The INF does not contain digital signature information.";
  // With false as the second argument this code yields the fixed signature message. With true, or
  // with another code, the passed text is returned.
  EXPECT_EQ(setup::DriverFailureReason(0xE000022F, false, u"Error 0xE000022F"), signature);
  EXPECT_EQ(setup::DriverFailureReason(0xE000022F, true, u"No signature."), u"No signature.");
  EXPECT_EQ(setup::DriverFailureReason(0xE0000203, false, u"Error 0xE0000203"), u"Error 0xE0000203");
}

TEST(MsiRegistration, ListLineKeepsNonAsciiPathsInUtf8Form) {
  // A 7-bit path is quoted and followed by a comma and the number. A path with other characters is
  // written as '|' and its UTF-8 bytes inside the quotes.
  EXPECT_EQ(uninstall::PackageLine(u"C:\\P\\a.msi", 5), "\"C:\\P\\a.msi\",5");
  EXPECT_EQ(uninstall::PackageLine(u"C:\\P\\\u00E9.msi", 2), "\"|C:\\P\\\xC3\xA9.msi\",2");
}

}  // namespace
