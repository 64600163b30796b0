/*
 * Formats problems as "file:line: key: message", leaving out the line when it is not positive and
 * the key when it is empty.
 */
#include "builder/diagnostics.h"

namespace builder {

std::string Diagnostic::text() const {
  std::string s = file;
  if (line > 0) s += ":" + std::to_string(line);
  s += ": ";
  if (!key.empty()) s += key + ": ";
  return s + message;
}

std::string Diagnostics::text() const {
  std::string s;
  for (const auto& e : errors) s += e.text() + "\n";
  return s;
}

}  // namespace builder
