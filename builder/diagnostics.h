#pragma once
// Problems of a project, each named by file, line and key.
#include <string>
#include <vector>

namespace builder {

struct Diagnostic {
  std::string file;
  int line = 0;
  std::string key;
  std::string message;
  std::string text() const;  // "file:line: key: message"
};

struct Diagnostics {
  std::vector<Diagnostic> errors;
  bool ok() const { return errors.empty(); }
  std::string text() const;  // one line per error
};

}  // namespace builder
