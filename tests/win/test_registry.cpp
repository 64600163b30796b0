// The registry key wrapper on the real registry: what it reads from values stored in every shape,
// the bounds it keeps, the status it leaves as the last error, and that access rights and registry
// views reach the system. Values are stored and checked with the system's own calls.
#include "lib/win32/registry.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using vk::Streng;

// Every test in the fixture works under this key in the current user's hive; SetUp and TearDown
// remove its whole tree.
constexpr char16_t kKey[] = u"Software\\Brimstead Tests\\Registry Key";
// Set as the last error before a call, so a status left over from earlier calls cannot match the
// one expected.
constexpr DWORD kPoison = 0xdeadbeef;

// Formats an optional text for failure messages, in quotes, or as nothing when it is absent.
std::string Show(const std::optional<Streng>& s) { return s ? '"' + vk::StrengToUtf8(*s) + '"' : "nothing"; }

// Views a literal's UTF-16 units as bytes. The count passed with it decides how many are stored,
// terminator bytes included; for example, u"abc" with 8 stores three characters and one
// terminator.
const uint8_t* Bytes(const char16_t* text) { return reinterpret_cast<const uint8_t*>(text); }

// Only the characters the view covers, with no terminator added. For example, a view of u"1" with
// size 2 gives four bytes, ending in two zeros.
std::vector<uint8_t> Utf16Bytes(std::u16string_view text) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  return std::vector<uint8_t>(p, p + text.size() * sizeof(char16_t));
}

// Text stored without a terminator. The system adds one to a text whose count leaves it out when
// the next character in memory happens to be one (Windows and Wine alike); a character that is
// none follows, outside the count.
struct Unterminated {
  std::vector<uint8_t> bytes;
  // Covers the text only, not the X. For example, "abc" gives 6 of the 8 bytes.
  size_t count;
  explicit Unterminated(std::u16string_view text)
      : bytes(Utf16Bytes(vk::Streng(text) + u"X")), count(text.size() * sizeof(char16_t)) {}
};

class RegistryKey : public ::testing::Test {
protected:
  // Removes any key left by an earlier run before creating it, so each test starts with an empty
  // key; if creation fails, the error is printed.
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, vk::W(kKey));
    ASSERT_TRUE(key_.Create(HKEY_CURRENT_USER, kKey, KEY_ALL_ACCESS)) << GetLastError();
  }
  void TearDown() override {
    key_.Close();
    // RegDeleteTreeW removes subkeys and values too, which the subkey test relies on.
    RegDeleteTreeW(HKEY_CURRENT_USER, vk::W(kKey));
  }
  void Store(const Streng& name, DWORD type, const std::vector<uint8_t>& data) {
    Store(name, type, data.data(), data.size());
  }
  // Writes with the system call, then reads back the size and fails the test if the system stored
  // a different number of bytes than given, for example if it appended a terminator.
  void Store(const Streng& name, DWORD type, const uint8_t* data, size_t count) {
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key_.get(), vk::W(name), 0, type, data, DWORD(count)))
        << vk::StrengToUtf8(name);
    DWORD stored = REG_NONE;
    ASSERT_EQ(Stored(name, stored).size(), count) << vk::StrengToUtf8(name) << ": stored as given";
  }
  // The stored type and bytes, read past the wrapper.
  std::vector<uint8_t> Stored(const Streng& name, DWORD& type) {
    DWORD size = 0;
    type = REG_NONE;
    // A missing value gives no bytes and leaves the type REG_NONE.
    if (RegQueryValueExW(key_.get(), vk::W(name), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
    std::vector<uint8_t> data(size);
    // The second query fills a buffer sized by the first, and the size it returns trims the
    // buffer.
    RegQueryValueExW(key_.get(), vk::W(name), nullptr, &type, data.data(), &size);
    data.resize(size);
    return data;
  }
  vk::RegistryKey key_;
};

// ReadText accepts only REG_SZ and REG_EXPAND_SZ and stops at the first terminator, without
// expanding anything. It fails with ERROR_MORE_DATA when the stored characters, terminator
// included, exceed maxChars: "abcd" plus a terminator is 5 characters against a bound of 4. A
// trailing odd byte is dropped, so 3 bytes of u"ab" give "a".
TEST_F(RegistryKey, TextEndsAtItsFirstTerminatorAndStaysWithinItsBound) {
  const Unterminated abc(u"abc"), abcd(u"abcd");
  const struct {
    const char* what;
    DWORD type;
    const uint8_t* data;  // nothing stored when the type is REG_NONE
    size_t count;
    size_t maxChars;
    std::optional<Streng> expected;
    DWORD error;
  } cases[] = {
      {"terminated", REG_SZ, Bytes(u"abc"), 8, 4, u"abc", ERROR_SUCCESS},
      {"without a terminator", REG_SZ, abc.bytes.data(), abc.count, 3, u"abc", ERROR_SUCCESS},
      {"several terminators", REG_SZ, Bytes(u"abc\0\0"), 12, 6, u"abc", ERROR_SUCCESS},
      {"text after a terminator", REG_SZ, Bytes(u"ab\0cd"), 12, 6, u"ab", ERROR_SUCCESS},
      {"expandable", REG_EXPAND_SZ, Bytes(u"%TEMP%"), 14, 7, u"%TEMP%", ERROR_SUCCESS},
      {"odd number of bytes", REG_SZ, Bytes(u"ab"), 3, 4, u"a", ERROR_SUCCESS},
      {"no data", REG_SZ, nullptr, 0, 4, u"", ERROR_SUCCESS},
      {"exactly the bound", REG_SZ, abcd.bytes.data(), abcd.count, 4, u"abcd", ERROR_SUCCESS},
      {"the terminator beyond the bound", REG_SZ, Bytes(u"abcd"), 10, 4, std::nullopt, ERROR_MORE_DATA},
      {"a number", REG_DWORD, Bytes(u"\1\0"), 4, 4, std::nullopt, ERROR_UNSUPPORTED_TYPE},
      {"bytes", REG_BINARY, Bytes(u"ab"), 4, 4, std::nullopt, ERROR_UNSUPPORTED_TYPE},
      {"missing", REG_NONE, nullptr, 0, 4, std::nullopt, ERROR_FILE_NOT_FOUND},
  };
  // The last error is set to kPoison before each read, so every case checks the status ReadText
  // itself leaves.
  for (const auto& c : cases) {
    const Streng name = vk::Utf8ToStreng(c.what);
    // REG_NONE rows store nothing, so the read meets a missing value.
    if (c.type != REG_NONE) Store(name, c.type, c.data, c.count);
    SetLastError(kPoison);
    const std::optional<Streng> got = key_.ReadText(name, c.maxChars);
    const DWORD error = GetLastError();
    EXPECT_EQ(got, c.expected) << c.what << ": expected " << Show(c.expected) << ", got " << Show(got);
    EXPECT_EQ(error, c.error) << c.what;
  }
}

// A dword needs REG_DWORD with exactly four bytes, and a qword needs REG_QWORD with eight. A
// two-byte dword, four REG_BINARY bytes and text all give nothing. Bytes are read little-endian,
// so 78 56 34 12 gives 0x12345678.
TEST_F(RegistryKey, NumbersNeedTheirExactTypeAndSize) {
  Store(u"dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12});
  Store(u"short dword", REG_DWORD, {0x78, 0x56});
  Store(u"four bytes", REG_BINARY, {0x78, 0x56, 0x34, 0x12});
  Store(u"qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8});
  Store(u"text", REG_SZ, Utf16Bytes(std::u16string_view(u"1", 2)));
  const struct {
    const char16_t* name;
    std::optional<uint32_t> dword;
    std::optional<uint64_t> qword;
  } cases[] = {
      {u"dword", 0x12345678u, std::nullopt},
      {u"short dword", std::nullopt, std::nullopt},
      {u"four bytes", std::nullopt, std::nullopt},
      {u"qword", std::nullopt, 0x0807060504030201ull},
      {u"text", std::nullopt, std::nullopt},
      {u"missing", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key_.ReadDword(c.name), c.dword) << vk::StrengToUtf8(c.name);
    EXPECT_EQ(key_.ReadQword(c.name), c.qword) << vk::StrengToUtf8(c.name);
  }
}

TEST_F(RegistryKey, BytesOfAnyTypeWithinTheirBound) {
  // Five characters: a, nul, b, nul, nul, or ten bytes, with the list's own double terminator.
  const std::vector<uint8_t> list = Utf16Bytes(std::u16string_view(u"a\0b\0", 5));
  Store(u"list", REG_MULTI_SZ, list);
  DWORD type = kPoison;
  EXPECT_EQ(key_.ReadBytes(u"list", list.size(), &type), list);
  EXPECT_EQ(type, DWORD(REG_MULTI_SZ));
  SetLastError(kPoison);
  // A bound one byte short of the stored size gives nothing at all, not a truncated value.
  const auto shorter = key_.ReadBytes(u"list", list.size() - 1);
  const DWORD error = GetLastError();
  EXPECT_EQ(shorter, std::nullopt);
  EXPECT_EQ(error, DWORD(ERROR_MORE_DATA));
}

// The 8-bit text is stored as REG_SZ in UTF-16 with its terminator, nine characters, so a bound of
// 4 is too small.
TEST_F(RegistryKey, AnsiTextComesThroughTheSystemsConversion) {
  ASSERT_TRUE(key_.WriteAnsiText(u"narrow", "1.0 beta"));
  DWORD type = REG_NONE;
  EXPECT_EQ(Stored(u"narrow", type), Utf16Bytes(std::u16string_view(u"1.0 beta", 9)));
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(key_.ReadAnsiText(u"narrow", 64), vk::String("1.0 beta"));
  SetLastError(kPoison);
  const auto shorter = key_.ReadAnsiText(u"narrow", 4);
  const DWORD error = GetLastError();
  EXPECT_EQ(shorter, std::nullopt) << "longer than its bound";
  EXPECT_EQ(error, DWORD(ERROR_MORE_DATA));
}

// An empty name writes, reads and deletes the key's default value.
TEST_F(RegistryKey, TheEmptyNameIsTheDefaultValue) {
  ASSERT_TRUE(key_.WriteText(u"", u"default"));
  DWORD type = REG_NONE;
  EXPECT_EQ(Stored(u"", type), Utf16Bytes(std::u16string_view(u"default", 8)));
  EXPECT_EQ(key_.ReadText(u"", 16), Streng(u"default"));
  ASSERT_TRUE(key_.DeleteValue(u""));
  EXPECT_EQ(key_.ReadText(u"", 16), std::nullopt);
}

TEST_F(RegistryKey, FailuresLeaveTheRegistrysStatus) {
  vk::RegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kKey, KEY_READ));
  SetLastError(kPoison);
  EXPECT_FALSE(key.Open(HKEY_CURRENT_USER, Streng(kKey) + u"\\missing", KEY_READ));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(key) << "the key held before is closed";

  // The access asked for is the access granted: a key opened for reading cannot be written.
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kKey, KEY_QUERY_VALUE));
  SetLastError(kPoison);
  EXPECT_FALSE(key.WriteDword(u"x", 1));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));

  SetLastError(kPoison);
  EXPECT_FALSE(key_.DeleteValue(u"missing"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  SetLastError(kPoison);
  // A successful call sets ERROR_SUCCESS rather than leaving the poisoned value.
  EXPECT_TRUE(key_.WriteDword(u"x", 1));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
}

// Both move construction and move assignment leave the source empty and hand the open handle to
// the target.
TEST_F(RegistryKey, MovesItsHandle) {
  vk::RegistryKey moved = std::move(key_);
  EXPECT_FALSE(key_);
  ASSERT_TRUE(moved);
  EXPECT_TRUE(moved.WriteDword(u"x", 7));
  vk::RegistryKey again;
  again = std::move(moved);
  EXPECT_EQ(again.ReadDword(u"x"), 7u);
}

// a\deeper makes a with a child. SubkeyNames lists only direct children, in the order the system
// enumerates them, hence the sort.
TEST_F(RegistryKey, SubkeysAreListedCountedAndDeleted) {
  for (const char16_t* sub : {u"b", u"a\\deeper", u"c"}) {
    ASSERT_TRUE(vk::RegistryKey().Create(key_.get(), sub, KEY_ALL_ACCESS)) << vk::StrengToUtf8(sub);
  }
  ASSERT_TRUE(key_.WriteText(u"one", u"1"));
  ASSERT_TRUE(key_.WriteDword(u"two", 2));
  std::vector<Streng> names = key_.SubkeyNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<Streng>{u"a", u"b", u"c"}));
  EXPECT_EQ(key_.SubkeyCount(), 3u);
  EXPECT_EQ(key_.ValueCount(), 2u);

  // An empty path opens the same key once more.
  vk::RegistryKey same;
  ASSERT_TRUE(same.Open(key_.get(), u"", KEY_READ));
  EXPECT_EQ(same.SubkeyCount(), 3u);

  // DeleteRegistryKey removes only a key without subkeys; DeleteSubtree removes a together with
  // its child.
  EXPECT_FALSE(vk::DeleteRegistryKey(key_.get(), u"a", 0)) << "a key with a subkey stays";
  EXPECT_TRUE(vk::DeleteRegistryKey(key_.get(), u"b", 0));
  EXPECT_TRUE(key_.DeleteSubtree(u"a"));
  EXPECT_EQ(key_.SubkeyNames(), std::vector<Streng>{u"c"});
  SetLastError(kPoison);
  // Deleting b a second time fails and reports it as not found.
  EXPECT_FALSE(vk::DeleteRegistryKey(key_.get(), u"b", 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

// Both registry views exist on 64-bit Windows only.
bool HasRegistryViews() {
#ifdef _WIN64
  // A 64-bit build always runs on 64-bit Windows.
  return true;
#else
  BOOL wow64 = FALSE;
  // A 32-bit process sees both views only under WOW64; if IsWow64Process fails, this counts as one
  // view.
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
#endif
}

// Removes the key from both views of HKLM, then creates it in the 32-bit view only. The 64-bit
// view can neither open nor delete it, while the 32-bit view can do both.
TEST(RegistryViews, AKeyOfOneViewIsNotInTheOther) {
  if (!HasRegistryViews()) GTEST_SKIP() << "32-bit Windows has one registry view";
  const Streng path = u"Software\\Brimstead Tests\\View";
  vk::DeleteRegistryKey(HKEY_LOCAL_MACHINE, path, KEY_WOW64_32KEY);
  vk::DeleteRegistryKey(HKEY_LOCAL_MACHINE, path, KEY_WOW64_64KEY);

  ASSERT_TRUE(vk::RegistryKey().Create(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS | KEY_WOW64_32KEY)) << GetLastError();
  vk::RegistryKey key;
  SetLastError(kPoison);
  EXPECT_FALSE(key.Open(HKEY_LOCAL_MACHINE, path, KEY_READ | KEY_WOW64_64KEY));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(key.Open(HKEY_LOCAL_MACHINE, path, KEY_READ | KEY_WOW64_32KEY));
  key.Close();

  EXPECT_FALSE(vk::DeleteRegistryKey(HKEY_LOCAL_MACHINE, path, KEY_WOW64_64KEY));
  EXPECT_TRUE(vk::DeleteRegistryKey(HKEY_LOCAL_MACHINE, path, KEY_WOW64_32KEY)) << GetLastError();
  EXPECT_FALSE(key.Open(HKEY_LOCAL_MACHINE, path, KEY_READ | KEY_WOW64_32KEY));
}

}  // namespace
