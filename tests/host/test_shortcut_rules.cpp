/*
 * Tests the rules that turn shortcut settings into shortcut fields. It covers taking a quoted
 * program from arguments that start with ~", cleaning up a working folder, and naming a shortcut
 * after its target through a format. It also checks flag and show-command values, the root and pin
 * splits of a command line, and the Windows versions that allow a taskbar pin. Each function is
 * tested alone, with tables of inputs and expected UTF-8 results.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/shortcut_rules.h"

namespace {

using vk::Streng;

// Converts to UTF-8 so that results compare with narrow literals and print readably when an
// expectation fails.
std::string Show(const Streng& s) { return vk::StrengToUtf8(s); }

// Only arguments that begin exactly with ~" are changed. The program is the quoted text, with
// blanks inside the quotes trimmed and each doubled quote read as one. The arguments become what
// follows the closing quote, trimmed. Without a closing quote, all the remaining text is the
// program and the arguments are empty. In every other case the target and the arguments come back
// unchanged.
TEST(ShortcutRules, TargetTakenFromArguments) {
  // The target and arguments are the inputs; program and rest are the expected UTF-8 outputs.
  struct Case {
    const char16_t* target;
    const char16_t* arguments;
    const char* program;
    const char* rest;
  } cases[] = {
      {u"C:\\App\\app.exe", u"~\"C:\\Program Files\\Tool\\tool.exe\" -x", "C:\\Program Files\\Tool\\tool.exe", "-x"},
      // A doubled quote inside stands for one.
      {u"app.exe", u"~\"C:\\a \"\"b\"\"\\t.exe\"   /y  ", "C:\\a \"b\"\\t.exe", "/y"},
      {u"app.exe", u"~\"  C:\\t.exe  \"", "C:\\t.exe", ""},
      // Without a closing quote the rest is the program.
      {u"app.exe", u"~\"C:\\t.exe -x", "C:\\t.exe -x", ""},
      // Only a leading ~" counts; anything else leaves both alone.
      {u"app.exe", u" ~\"C:\\t.exe\" -x", "app.exe", " ~\"C:\\t.exe\" -x"},
      {u"app.exe", u"~C:\\t.exe -x", "app.exe", "~C:\\t.exe -x"},
      {u"app.exe", u"", "app.exe", ""},
  };
  for (const Case& c : cases) {
    // Adds the arguments of the current row to any failure message, so a failing row can be found
    // in the table.
    SCOPED_TRACE(Show(c.arguments));
    const setup::ProgramAndArguments r = setup::TakeTargetFromArguments(c.target, c.arguments);
    EXPECT_EQ(c.program, Show(r.program));
    EXPECT_EQ(c.rest, Show(r.arguments));
  }
}

// The blanks around the folder are trimmed first, and then exactly one trailing backslash is
// dropped, so a doubled one leaves one behind. A drive keeps its root backslash, and a bare "D:"
// gains one. Input that is all blanks gives an empty folder.
TEST(ShortcutRules, WorkingFolderLosesOneTrailingBackslashButADriveKeepsIt) {
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"  C:\\App\\  ", "C:\\App"}, {u"C:\\App\\\\", "C:\\App\\"}, {u"C:\\", "C:\\"},
      {u"D:", "D:\\"},               {u"\\\\srv\\share\\", "\\\\srv\\share"}, {u"   ", ""},
  };
  // The input is streamed after the check, so a failure names the row.
  for (const auto& [in, out] : cases) EXPECT_EQ(out, Show(setup::ShortcutWorkingFolder(in))) << Show(in);
}

// A blank or empty name is replaced by the target's file name without its last extension:
// "my.tool.exe" gives "my.tool", and "README" stays whole. That stem is put in place of %s in the
// format. A name that is not blank is trimmed and used as it is, backslash included, without the
// format.
TEST(ShortcutRules, AnEmptyNameComesFromTheTargetThroughText38) {
  const Streng format = u"Run %s now";
  EXPECT_EQ("Run tool now", Show(setup::ShortcutFileName(u"  ", u"C:\\App\\tool.exe", format)));
  EXPECT_EQ("Run my.tool now", Show(setup::ShortcutFileName(u"", u"C:\\App\\my.tool.exe", format)));
  EXPECT_EQ("Run README now", Show(setup::ShortcutFileName(u"", u"C:\\App\\README", format)));
  // A target's own percent sign stays text, whatever the format.
  EXPECT_EQ("Run 100%d now", Show(setup::ShortcutFileName(u"", u"C:\\100%d.exe", format)));
  EXPECT_EQ("Tools\\Editor", Show(setup::ShortcutFileName(u" Tools\\Editor ", u"C:\\App\\tool.exe", format)));
}

// From the rows: allUsers sets the value 1. State 1 adds 2 and state 2 adds 4, so true with state
// 2 gives 5, while state 9 adds nothing. Flags 0 and 1 give show command 0, flags 2 give 7, and
// flags 5 give 3.
TEST(ShortcutRules, FlagsAndShowCommand) {
  struct Case {
    bool allUsers;
    uint8_t state;
    uint32_t flags;
    int show;
  } cases[] = {{false, 0, 0, 0}, {true, 0, 1, 0}, {false, 1, 2, 7}, {true, 2, 5, 3}, {false, 9, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.state));
    EXPECT_EQ(c.flags, setup::ShortcutFlags(c.allUsers, c.state));
    EXPECT_EQ(c.show, setup::ShortcutShowCommand(c.flags));
  }
}

// The root split takes a quoted program from between its quotes, or an unquoted one up to the
// first blank. The outer blanks are dropped, and an unclosed quote makes the rest of the line the
// program. The pin split differs only for an unquoted program: the whole trimmed line becomes the
// program, with no arguments.
TEST(ShortcutRules, RootAndPinCommandLines) {
  struct Case {
    const char16_t* command;
    const char* rootProgram;
    const char* rootArguments;
    const char* pinProgram;
    const char* pinArguments;
  } cases[] = {
      {u"\"E:\\My App\\app.exe\"  /portable x", "E:\\My App\\app.exe", "/portable x", "E:\\My App\\app.exe",
       "/portable x"},
      {u"E:\\app.exe /portable", "E:\\app.exe", "/portable", "E:\\app.exe /portable", ""},
      {u"  E:\\app.exe  ", "E:\\app.exe", "", "E:\\app.exe", ""},
      {u"\"E:\\open ended", "E:\\open ended", "", "E:\\open ended", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.command));
    const setup::ProgramAndArguments root = setup::SplitRootCommand(c.command);
    EXPECT_EQ(c.rootProgram, Show(root.program));
    EXPECT_EQ(c.rootArguments, Show(root.arguments));
    const setup::ProgramAndArguments pin = setup::SplitPinCommand(c.command);
    EXPECT_EQ(c.pinProgram, Show(pin.program));
    EXPECT_EQ(c.pinArguments, Show(pin.arguments));
  }
}

// Pinning is allowed for versions 6.1 and 6.3. It is refused for 6.0, for 5.2, and for 10.0.
TEST(ShortcutRules, TaskbarPinFromWindows7ToBeforeWindows10) {
  EXPECT_FALSE(setup::TaskbarPinSupported(6, 0));
  EXPECT_TRUE(setup::TaskbarPinSupported(6, 1));
  EXPECT_TRUE(setup::TaskbarPinSupported(6, 3));
  EXPECT_FALSE(setup::TaskbarPinSupported(10, 0));
  EXPECT_FALSE(setup::TaskbarPinSupported(5, 2));
}

}  // namespace
