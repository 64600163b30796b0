// Shortcuts written by CreateShellLink and read back through the shell's link object.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "lib/narrow_path.h"
#include "lib/win32/com.h"
#include "engine/shell_link.h"
#include "tests/win/win_test_support.h"

namespace {

using vk::Streng;

// UTF-8 so that gtest prints readable text on a mismatch.
std::string Show(const Streng& s) { return vk::StrengToUtf8(s); }

// Fields read back from a saved shortcut; -1 in iconIndex or show means the value was never read.
struct ReadBack {
  bool loaded = false;
  Streng target, arguments, workdir, icon;
  int iconIndex = -1, show = -1;
};

ReadBack Read(const Streng& path) {
  // Any COM creation or load failure returns with loaded false, which the test checks before
  // trusting the other fields.
  ReadBack r;
  vk::ComPtr<IShellLinkW> link;
  vk::ComPtr<IPersistFile> file;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid())) ||
      FAILED(link->QueryInterface(IID_IPersistFile, file.PutVoid())) || FAILED(file->Load(vk::W(path), STGM_READ)))
    return r;
  wchar_t text[1024];
  r.loaded = true;
  // Cleared before each getter, so a call that writes nothing yields an empty string rather than
  // the previous field.
  text[0] = 0;
  link->GetPath(text, 1024, nullptr, SLGP_RAWPATH);
  r.target = vk::FromW(text);
  text[0] = 0;
  link->GetArguments(text, 1024);
  r.arguments = vk::FromW(text);
  text[0] = 0;
  link->GetWorkingDirectory(text, 1024);
  r.workdir = vk::FromW(text);
  text[0] = 0;
  link->GetIconLocation(text, 1024, &r.iconIndex);
  r.icon = vk::FromW(text);
  // Wine's link object does not take the show command back from a loaded file; the file's
  // header holds it at offset 0x3C (little-endian, 32 bits).
  const std::string bytes = wintest::ReadAll(path);
  // A file shorter than 0x40 bytes lacks the four header bytes, and show stays -1.
  if (bytes.size() >= 0x40)
    r.show = int(uint8_t(bytes[0x3C]) | uint8_t(bytes[0x3D]) << 8 | uint8_t(bytes[0x3E]) << 16 | uint8_t(bytes[0x3F]) << 24);
  return r;
}

class ShellLinkTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(vk::EnsureComApartment());
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps concurrent test runs from sharing one folder.
    dir_ = vk::JoinPath(vk::FromW(temp), u"brimstead-links-" + vk::AsciiToStreng(std::to_string(GetCurrentProcessId())));
  }
  void TearDown() override { wintest::RemoveTree(dir_); }
  Streng dir_;
};

TEST_F(ShellLinkTest, EachFieldAndShowCommandIsReadBack) {
  // Each case writes one shortcut and gives the expected read-back. The minimized case needs
  // missing subfolders created, and its start folder loses the spaces and the trailing backslash
  // to become "C:\windows". A bare "C:" comes back as "C:\".
  struct Case {
    const char16_t* name;
    const char16_t* arguments;
    const char16_t* startIn;
    const char16_t* icon;
    uint32_t flags;
    const char* workdir;
    int show;
  } cases[] = {
      {u"plain", u"", u"", u"", 0, "", SW_SHOWNORMAL},
      {u"sub\\deeper\\minimized.lnk", u"-x \"a b\"", u"  C:\\windows\\  ", u"C:\\icons\\i.ico", setup::kLinkMinimized,
       "C:\\windows", 7},
      {u"maximized", u"/m", u"C:", u"", setup::kLinkMaximized | setup::kLinkAllUsers, "C:\\", SW_SHOWMAXIMIZED},
  };
  const Streng target = u"C:\\Program Files\\Demo\\demo.exe";
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.name));
    const Streng path = vk::JoinPath(dir_, c.name);
    // The path passed may lack the extension, as "plain" does; reading goes through
    // WithLinkExtension to find the file actually written.
    ASSERT_TRUE(setup::CreateShellLink(path, target, c.arguments, c.startIn, c.icon, c.flags));
    const ReadBack r = Read(setup::WithLinkExtension(path));
    ASSERT_TRUE(r.loaded);
    EXPECT_EQ(Show(target), Show(r.target));
    EXPECT_EQ(Show(c.arguments), Show(r.arguments));
    EXPECT_EQ(c.workdir, Show(r.workdir));
    // An empty icon means the target itself serves as the icon, and every case expects index 0.
    EXPECT_EQ(Show(*c.icon ? Streng(c.icon) : target), Show(r.icon));
    EXPECT_EQ(0, r.iconIndex);
    EXPECT_EQ(c.show, r.show);
  }
}

TEST_F(ShellLinkTest, FailuresReturnFalseWithAReason) {
  // An empty target fails, and no .lnk file may be left behind.
  EXPECT_FALSE(setup::CreateShellLink(vk::JoinPath(dir_, u"empty"), u"", u"", u"", u"", 0));
  EXPECT_FALSE(wintest::Exists(vk::JoinPath(dir_, u"empty.lnk")));
  // A file where the folder would have to be.
  CreateDirectoryW(vk::W(dir_), nullptr);
  const Streng blocker = vk::JoinPath(dir_, u"blocker");
  // An empty file named blocker stands where CreateShellLink would need a folder to hold x.
  CloseHandle(CreateFileW(vk::W(blocker), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  // Cleared first, so a nonzero value afterwards can only come from CreateShellLink's failure.
  SetLastError(0);
  EXPECT_FALSE(setup::CreateShellLink(vk::JoinPath(blocker, u"x"), u"C:\\a.exe", u"", u"", u"", 0));
  EXPECT_NE(0u, GetLastError());
}

}  // namespace
