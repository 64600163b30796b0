/*
 * Checks the engine's user-facing error texts: the corrupt-installer message built from a code,
 * language text and system error, the not-installed message, and the blank-text test.
 */
#include <gtest/gtest.h>

#include "core/engine_messages.h"

namespace {

std::string U8(const vk::Streng& s) { return vk::StrengToUtf8(s); }

TEST(EngineMessages, CorruptInstallerMessage) {
  const std::string builtIn =
      "This installation program is corrupt.  This is usually caused by a faulty download, but it "
      "can also be caused by a virus on your computer.  The installation cannot proceed.\r\n\r\n"
      "Delete the corrupted installer (to prevent caching), then re-download it.  If the problem "
      "persists, check your system for viruses.\r\n\r\nError code: ";
  // With empty language text the built-in text is used. A system code of 0 adds no system line, so
  // "ignored" never appears.
  EXPECT_EQ(builtIn + "25", U8(setup::CorruptInstallerMessage(25, u"", 0, u"ignored")));
  EXPECT_EQ(builtIn + "9\r\nSystem error, code 2: The system cannot find the file specified.",
            U8(setup::CorruptInstallerMessage(9, u"", 2, u"The system cannot find the file specified.")));
  // The language text is the format; a surplus or unknown conversion stays as it stands.
  EXPECT_EQ("Kaputt (40) %s 100%", U8(setup::CorruptInstallerMessage(40, u"Kaputt (%d) %s 100%", 0, u"")));
  // 0x80004005 prints as -2147467259, that is 2147500037 minus 2^32, so the system code is shown
  // as a signed 32-bit number.
  EXPECT_EQ(builtIn + "1\r\nSystem error, code -2147467259: Unspecified error",
            U8(setup::CorruptInstallerMessage(1, u"", 0x80004005, u"Unspecified error")));
}

TEST(EngineMessages, NotInstalledAndBlankText) {
  // The product name is inserted as text, not used as a format, so its "%" and "%s" come out
  // unchanged.
  EXPECT_EQ("No product named '100% %s' is installed.", U8(setup::NotInstalledMessage(u"100% %s")));
  EXPECT_TRUE(setup::IsBlankText(u""));
  EXPECT_TRUE(setup::IsBlankText(u" \t\r\n"));
  EXPECT_FALSE(setup::IsBlankText(u" x "));
}

}  // namespace
