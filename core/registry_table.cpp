/*
 * Turns the text of the installation data's registry table into lines and parsed entries, and a
 * value's data text into the bytes stored for its type. RegistryTableLines splits the text,
 * ParseRegistryLine splits one line with the uninstaller's comma splitter, and RegistryModeOf maps
 * a line's mode number. RegistryValueData encodes the data, reading numbers through ParseDecimal
 * and Clamped and writing them little-endian through Append.
 */
#include "core/registry_table.h"

#include <limits>

#include "core/comma_separated.h"

namespace setup {

namespace {

// A registry table longer than this is not read further.
constexpr size_t kMaxLines = 100000;

// Windows registry value type codes, as they appear in a line's type field.
constexpr uint32_t kRegSz = 1, kRegExpandSz = 2, kRegBinary = 3, kRegDword = 4, kRegQword = 11;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// An optional sign and decimal digits after leading blanks; the magnitude saturates.
struct Decimal {
  bool negative = false;
  uint64_t magnitude = 0;
};
Decimal ParseDecimal(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  Decimal d;
  // Only one sign is taken: "+-5" stops at the second sign and reads as a positive 0.
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) d.negative = text[i++] == u'-';
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    const uint64_t digit = uint64_t(text[i] - u'0');
    // Stops before magnitude * 10 + digit would pass 2^64 - 1 and keeps the maximum, so
    // "99999999999999999999" reads as 18446744073709551615.
    if (d.magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
      d.magnitude = std::numeric_limits<uint64_t>::max();
      break;
    }
    d.magnitude = d.magnitude * 10 + digit;
  }
  return d;
}

// The number in `bits` bits: positive up to the largest unsigned value, negative down to the
// smallest signed one, as two's complement.
uint64_t Clamped(const Decimal& d, int bits) {
  // For 32 bits, top is FFFFFFFF and lowest is 80000000: "5000000000" is held at FFFFFFFF,
  // "-5000000000" at 80000000, and "-1" gives 0 - 1 masked to FFFFFFFF.
  const uint64_t top = bits == 64 ? std::numeric_limits<uint64_t>::max() : (uint64_t(1) << bits) - 1;
  const uint64_t lowest = uint64_t(1) << (bits - 1);
  if (!d.negative) return d.magnitude > top ? top : d.magnitude;
  return (uint64_t(0) - (d.magnitude > lowest ? lowest : d.magnitude)) & top;
}

uint32_t Number(std::u16string_view text) {
  const Decimal d = ParseDecimal(text);
  // Type and mode are not clamped like value data: any minus sign or a value above 32 bits reads
  // as 0.
  return d.negative || d.magnitude > 0xFFFFFFFFu ? 0 : uint32_t(d.magnitude);
}

template <class T>
void Append(std::vector<uint8_t>& out, T value) {
  // Little-endian, with byte n holding bits 8n to 8n+7, so uint32_t 0x01020304 goes out as 04 03
  // 02 01.
  for (size_t n = 0; n < sizeof value; ++n) out.push_back(uint8_t(uint64_t(value) >> (8 * n)));
}

}  // namespace

std::vector<vk::Streng> RegistryTableLines(std::u16string_view text) {
  std::vector<vk::Streng> lines;
  size_t start = 0;
  // A final line end adds no empty line: "a\r\n" gives one line, "a\n\nb" gives three.
  while (start < text.size() && lines.size() < kMaxLines) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    // A "\r" directly followed by "\n" is one break, not two.
    if (end < text.size() && text[end] == u'\r' && start < text.size() && text[start] == u'\n') ++start;
  }
  return lines;
}

RegistryLine ParseRegistryLine(std::u16string_view line) {
  RegistryLine out;
  if (vk::Trim(line).empty()) return out;
  const std::vector<vk::String> fields = uninstall::SplitCommaSeparated(vk::StrengToUtf8(vk::Streng(line)));
  if (fields.size() == 1) {
    out.key = vk::Trim(vk::Utf8ToStreng(fields[0]));
    out.kind = out.key.empty() ? RegistryLine::Kind::Blank : RegistryLine::Kind::Key;
  } else if (fields.size() == 5) {
    out.kind = RegistryLine::Kind::Value;
    out.key = vk::Trim(vk::Utf8ToStreng(fields[0]));
    // Name and data keep their surrounding blanks; only the key is trimmed.
    out.name = vk::Utf8ToStreng(fields[1]);
    out.type = Number(vk::Utf8ToStreng(fields[2]));
    out.data = vk::Utf8ToStreng(fields[3]);
    out.mode = Number(vk::Utf8ToStreng(fields[4]));
  } else {
    out.kind = RegistryLine::Kind::Illegal;
  }
  return out;
}

RegistryMode RegistryModeOf(uint32_t mode) {
  switch (mode) {
    case 1:
    case 3: return RegistryMode::Write;
    case 6: return RegistryMode::WriteIfMissing;
    case 4:
    case 5: return RegistryMode::Delete;
    // Any mode not listed, including the 0 that an unreadable number gives, does nothing.
    default: return RegistryMode::Nothing;
  }
}

std::vector<uint8_t> RegistryValueData(uint32_t type, std::u16string_view data) {
  std::vector<uint8_t> out;
  switch (type) {
    case kRegSz:
    case kRegExpandSz:
      // Each UTF-16 unit goes out low byte first, then two zero bytes: "ab" becomes 61 00 62 00 00
      // 00.
      for (const char16_t c : data) Append(out, uint16_t(c));
      Append(out, uint16_t(0));
      break;
    case kRegBinary: {
      int high = -1;
      for (const char16_t c : data) {
        // Blanks are skipped only between pairs. A blank after a lone digit is not a hex digit and
        // ends the data, so "0A 1f" gives 0A 1F but "0 A" gives nothing.
        if (IsBlank(c) && high < 0) continue;
        const int digit = HexDigit(c);
        if (digit < 0) break;
        if (high < 0) {
          high = digit;
        } else {
          out.push_back(uint8_t(high * 16 + digit));
          high = -1;
        }
      }
      break;
    }
    case kRegDword: Append(out, uint32_t(Clamped(ParseDecimal(data), 32))); break;
    case kRegQword: Append(out, Clamped(ParseDecimal(data), 64)); break;
    default: break;
  }
  return out;
}

}  // namespace setup
