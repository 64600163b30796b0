/*
 * Tests two helpers used when settings are applied: whether an option stays on a given system
 * version, and how extra lines are appended to a stored batch.
 */
#include <gtest/gtest.h>

#include "core/settings_apply.h"

namespace {

using setup::AppendBatchLines;
using setup::Nt52OptionKept;
using setup::SystemVersion;

// The option stays from version 5.2 on, except on 5.2 with product type 1. Below 5.2 it is
// dropped, and any nonzero hook value drops it whatever the version.
TEST(Nt52Option, KeptFromNt52OnExceptTheWorkstation) {
  struct Case {
    SystemVersion version;
    uint32_t hook;
    bool kept;
  } cases[] = {
      {{5, 1, 1}, 0, false},   // XP
      {{5, 2, 1}, 0, false},   // XP x64
      {{5, 2, 3}, 0, true},    // Server 2003
      {{5, 2, 2}, 0, true},    // Server 2003 domain controller
      {{6, 0, 1}, 0, true},    // Vista
      {{10, 0, 1}, 0, true},
      {{4, 9, 1}, 0, false},
      {{10, 0, 1}, 1, false},  // the hook says no
      {{5, 2, 3}, 7, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.kept, Nt52OptionKept(c.version, c.hook))
        << c.version.major << "." << c.version.minor << " type " << int(c.version.productType) << " hook " << c.hook;
}

// An empty addition leaves the batch as it is. Otherwise a CRLF is inserted only when the batch
// has text without a final line break, the addition always ends with CRLF, and an existing "\n"
// ending stays as it is.
TEST(BatchAppend, GoesOnItsOwnLine) {
  struct Case {
    const char* batch;
    const char* addition;
    const char* result;
  } cases[] = {
      {"", "", ""},
      {"echo a", "", "echo a"},
      {"", "echo b", "echo b\r\n"},
      {"echo a", "echo b", "echo a\r\necho b\r\n"},
      {"echo a\r\n", "echo b", "echo a\r\necho b\r\n"},
      {"echo a\n", "echo b\r\necho c", "echo a\necho b\r\necho c\r\n"},
      {"echo a", "echo b\r\n", "echo a\r\necho b\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.result, AppendBatchLines(c.batch, c.addition)) << "[" << c.batch << "] + [" << c.addition << "]";
}

}  // namespace
