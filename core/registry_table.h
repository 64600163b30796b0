#pragma once
// The installation data's registry table: one entry per line, either a key path alone (the key is
// created) or "key path, value name, type, data, mode". Fields are split as the uninstaller splits
// them (comma-separated, a field may be quoted), so that both read a line alike.
#include <cstdint>
#include <string_view>
#include <vector>

#include "lib/strings.h"

namespace setup {

struct RegistryLine {
  enum class Kind { Blank, Key, Value, Illegal } kind = Kind::Blank;
  vk::Streng key;   // Key and Value: the full key path, root included, trimmed
  vk::Streng name;  // Value: the value name as given
  uint32_t type = 0;
  vk::Streng data;  // Value: the data as given (macros not yet expanded)
  uint32_t mode = 0;
};

// The lines of the table, at most a bound of them; line ends are "\r\n", "\n" or "\r".
std::vector<vk::Streng> RegistryTableLines(std::u16string_view text);

// One line: blank (only white space), one field (a key path; a blank one is Blank), five fields,
// or Illegal. Type and mode are decimal numbers; text that is not one counts as 0.
RegistryLine ParseRegistryLine(std::u16string_view line);

// What a mode asks for.
enum class RegistryMode { Nothing, Write, WriteIfMissing, Delete };
RegistryMode RegistryModeOf(uint32_t mode);

// The value's bytes for its type. REG_SZ and REG_EXPAND_SZ: the text as UTF-16 with its terminator
// (the caller expands the macros of REG_SZ first). REG_BINARY: hexadecimal digit pairs, blanks
// between them ignored; the data ends at the first character that is neither (a lone digit at the
// end is dropped). REG_DWORD: a decimal number with an optional sign, negative ones in two's
// complement, so that "-1" and "4294967295" are both FFFFFFFF. REG_QWORD: the same with 64 bits.
// Numbers stop at the first character that is not a digit; one out of range keeps the nearest
// value that fits (the largest unsigned, the smallest signed). Any other
// type: no bytes.
std::vector<uint8_t> RegistryValueData(uint32_t type, std::u16string_view data);

}  // namespace setup
