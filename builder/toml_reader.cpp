/*
 * Reads a toml++ table key by key. Each typed getter first marks its key as used through get, then
 * checks the value's type or range. On a problem it pushes an error with file, line and dotted key
 * path into the shared Diagnostics and returns nothing. finish, called after all getters, reports
 * as unknown every key of the table that was not marked.
 */
#include "builder/toml_reader.h"

#include "core/background_layout.h"

namespace builder {

// The line where toml++ says the node's source starts.
int LineOf(const toml::node& node) { return int(node.source().begin.line); }

TableReader::TableReader(const toml::table& table, std::string path, const std::string& file,
                         Diagnostics& diagnostics)
    : table_(table), path_(std::move(path)), file_(file), diagnostics_(diagnostics) {}

// For example, "product" and "name" give "product.name". A top-level reader with an empty path
// gives just "name".
std::string TableReader::keyPath(std::string_view key) const {
  return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

// The key is marked as used even when it is absent. has does not mark it, so a key checked only
// through has is reported by finish unless it is listed in alsoKnown.
const toml::node* TableReader::get(std::string_view key) {
  used_.insert(std::string(key));
  return table_.get(key);
}

// Points at the key's own line, or at the table's first line when the key is absent.
void TableReader::error(std::string_view key, const std::string& message) {
  const toml::node* n = table_.get(key);
  diagnostics_.errors.push_back({file_, n ? LineOf(*n) : int(table_.source().begin.line), keyPath(key), message});
}

void TableReader::errorAt(const toml::node& node, std::string_view key, const std::string& message) {
  diagnostics_.errors.push_back({file_, LineOf(node), keyPath(key), message});
}

std::optional<std::string> TableReader::string(std::string_view key) {
  const toml::node* n = get(key);
  if (!n) return std::nullopt;
  if (auto v = n->value<std::string>()) return *v;
  error(key, "expected a text in quotes");
  return std::nullopt;
}

std::optional<bool> TableReader::boolean(std::string_view key) {
  const toml::node* n = get(key);
  if (!n) return std::nullopt;
  if (auto v = n->value<bool>()) return *v;
  error(key, "expected true or false");
  return std::nullopt;
}

std::optional<int64_t> TableReader::integer(std::string_view key, int64_t min, int64_t max) {
  const toml::node* n = get(key);
  if (!n) return std::nullopt;
  // Only a TOML integer is accepted, so 3.0 is refused rather than truncated. The bounds are
  // inclusive.
  if (!n->is_integer()) {
    error(key, "expected a whole number");
    return std::nullopt;
  }
  const int64_t v = *n->value<int64_t>();
  if (v < min || v > max) {
    error(key, "must be between " + std::to_string(min) + " and " + std::to_string(max) + ", not " +
                   std::to_string(v));
    return std::nullopt;
  }
  return v;
}

std::optional<double> TableReader::number(std::string_view key) {
  const toml::node* n = get(key);
  if (!n) return std::nullopt;
  if (auto v = n->value<double>()) return *v;
  error(key, "expected a number");
  return std::nullopt;
}

std::optional<uint32_t> TableReader::color(std::string_view key) {
  const toml::node* n = get(key);
  if (!n) return std::nullopt;
  // Integers outside 0 to 0xFFFFFF fall through to the string test and then to the error.
  if (n->is_integer() && *n->value<int64_t>() >= 0 && *n->value<int64_t>() <= 0xFFFFFF) {
    const uint32_t rgb = uint32_t(*n->value<int64_t>());
    return setup::MakeColour(int(rgb >> 16), int(rgb >> 8), int(rgb));
  }
  if (auto s = n->value<std::string>()) {
    std::string_view text = *s;
    // An 8-character text with a 0x or 0X prefix loses the prefix, and ParseColour gets the six
    // digits after it.
    if (text.size() == 8 && (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X")) text.remove_prefix(2);
    if (auto colour = setup::ParseColour(text)) return *colour;
  }
  error(key, "expected a colour \"#RRGGBB\", a number 0xRRGGBB or a name (black, white, red, lime, blue, yellow, "
             "aqua, fuchsia, maroon, green, navy, olive, teal, purple, gray, silver)");
  return std::nullopt;
}

// Names are compared exactly, case included. A non-string or an unknown name produces an error
// that lists every name, e.g. expected one of "low", "high".
std::optional<int64_t> TableReader::choice(std::string_view key, Choices names) {
  const toml::node* n = get(key);
  if (!n) return std::nullopt;
  std::string expected;
  if (auto s = n->value<std::string>()) {
    for (const auto& [name, value] : names)
      if (*s == name) return value;
  }
  for (const auto& [name, value] : names) expected += (expected.empty() ? "\"" : ", \"") + std::string(name) + "\"";
  error(key, "expected one of " + expected);
  return std::nullopt;
}

const toml::table* TableReader::table(std::string_view key) {
  const toml::node* n = get(key);
  if (!n) return nullptr;
  if (const toml::table* t = n->as_table()) return t;
  error(key, "expected a table");
  return nullptr;
}

const toml::array* TableReader::array(std::string_view key) {
  const toml::node* n = get(key);
  if (!n) return nullptr;
  if (const toml::array* a = n->as_array()) return a;
  error(key, "expected a list [ ... ]");
  return nullptr;
}

// alsoKnown marks keys that were read some other way. Each unmarked key of the table gets its own
// error at its line.
void TableReader::finish(std::initializer_list<std::string_view> alsoKnown) {
  for (std::string_view k : alsoKnown) used_.insert(std::string(k));
  for (const auto& [k, node] : table_) {
    if (!used_.count(k.str())) diagnostics_.errors.push_back({file_, LineOf(node), keyPath(k.str()), "unknown key"});
  }
}

}  // namespace builder
