#pragma once
// The layer order of the sources, read from their includes:
//   lib <- core <- engine <- install, uninstall, ui, crash <- app;  lib <- core <- builder
// A file may include its own folder and the folders below it, nothing else; the portable folders
// (core/, lib/ outside lib/win32/) never include lib/win32/. Headers and sources of one name form
// one module, and modules may not include each other in a circle. The registry and the DLL loader
// are called in lib/win32/ only, through its wrappers; anywhere else such a call is named.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace layers {

inline const std::map<std::string, std::set<std::string>>& Below() {
  static const std::map<std::string, std::set<std::string>> below = {
      {"lib", {}},
      {"core", {"lib"}},
      {"engine", {"lib", "core"}},
      {"install", {"lib", "core", "engine"}},
      {"uninstall", {"lib", "core", "engine"}},
      {"ui", {"lib", "core", "engine"}},
      {"crash", {"lib", "core", "engine"}},
      {"app", {"lib", "core", "engine", "install", "uninstall", "ui", "crash"}},
      {"builder", {"lib", "core"}},
  };
  return below;
}

struct Include {
  std::string file;  // relative to the root, with "/"
  int line;
  std::string target;  // as written between the quotes
};

inline std::string FolderOf(const std::string& path) { return path.substr(0, path.find('/')); }

inline bool Portable(const std::string& path) {
  return FolderOf(path) == "core" || (FolderOf(path) == "lib" && path.rfind("lib/win32/", 0) != 0);
}

inline std::string ModuleOf(const std::string& path) {
  const size_t dot = path.rfind('.');
  return dot == std::string::npos ? path : path.substr(0, dot);
}

// Calls each source file of the layered folders under root with its path relative to root, in
// path order.
inline void ForEachSource(const std::filesystem::path& root,
                          const std::function<void(const std::string&, const std::filesystem::path&)>& visit) {
  std::vector<std::pair<std::string, std::filesystem::path>> files;
  for (const auto& [folder, unused] : Below()) {
    if (!std::filesystem::is_directory(root / folder)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".c")) continue;
      files.emplace_back(std::filesystem::relative(entry.path(), root).generic_string(), entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  for (const auto& [rel, path] : files) visit(rel, path);
}

// Every quoted include of the layered folders under root.
inline std::vector<Include> ReadIncludes(const std::filesystem::path& root) {
  static const std::regex includeLine(R"re(^\s*#\s*include\s+"([^"]+)")re");
  std::vector<Include> found;
  ForEachSource(root, [&](const std::string& rel, const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      std::smatch m;
      if (std::regex_search(text, m, includeLine)) found.push_back({rel, line, m[1].str()});
    }
  });
  return found;
}

// The text of a source with its comments and its string and character literals blanked out, line
// breaks kept, so that a name mentioned there is no call.
inline std::string CodeOnly(const std::string& text) {
  std::string out = text;
  auto blank = [&](size_t from, size_t to) {
    for (size_t i = from; i < to && i < out.size(); ++i)
      if (out[i] != '\n') out[i] = ' ';
  };
  auto digit = [&](size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i], next = i + 1 < text.size() ? text[i + 1] : 0;
    size_t end = i;
    if (c == '/' && next == '/') {
      end = text.find('\n', i);
    } else if (c == '/' && next == '*') {
      end = text.find("*/", i + 2);
      end = end == std::string::npos ? end : end + 2;
    } else if (c == '"' && i > 0 && text[i - 1] == 'R') {  // R"delimiter( ... )delimiter"
      const size_t open = text.find('(', i);
      if (open == std::string::npos) break;
      end = text.find(")" + text.substr(i + 1, open - i - 1) + "\"", open);
      end = end == std::string::npos ? end : end + (open - i) + 1;
    } else if (c == '"' || (c == '\'' && !(digit(i - 1) && digit(i + 1)))) {  // not a digit separator
      for (end = i + 1; end < text.size() && text[end] != c && text[end] != '\n'; ++end)
        if (text[end] == '\\') ++end;
      ++end;
    } else {
      continue;
    }
    if (end == std::string::npos) end = text.size();
    blank(i, end);
    i = end - 1;
  }
  return out;
}

// One line per use of the registry functions or of the DLL loader outside lib/win32/.
inline std::vector<std::string> CheckSystemCalls(const std::filesystem::path& root) {
  static const std::regex call(
      R"re(\b(Reg(Open|Create|Query|Set|Get|Delete|Enum|Close|Flush|Load|UnLoad|Unload|Save|Restore|Replace|)re"
      R"re(Connect|Notify|Override|Copy|Rename|Disable|Enable)\w*|SH(Delete|Get|Set|Copy|Query|Enum|Reg)\w*(Key|)re"
      R"re(Value|Val)\w*|LoadLibrary\w*|LoadPackagedLibrary|GetProcAddress)\b)re");
  std::vector<std::string> problems;
  ForEachSource(root, [&](const std::string& rel, const std::filesystem::path& path) {
    if (rel.rfind("lib/win32/", 0) == 0) return;
    std::ifstream in(path);
    const std::string code = CodeOnly(std::string(std::istreambuf_iterator<char>(in), {}));
    int line = 1;
    size_t counted = 0;
    for (auto it = std::sregex_iterator(code.begin(), code.end(), call); it != std::sregex_iterator(); ++it) {
      const size_t at = size_t(it->position());
      line += int(std::count(code.begin() + std::ptrdiff_t(counted), code.begin() + std::ptrdiff_t(at), '\n'));
      counted = at;
      const std::string name = it->str();
      const bool registry = name.rfind("Reg", 0) == 0 || name.rfind("SH", 0) == 0;
      problems.push_back(rel + ":" + std::to_string(line) + ": " + name +
                         (registry ? " outside lib/win32/: use vk::RegistryKey (lib/win32/registry.h)"
                                   : " outside lib/win32/: use vk::LoadSystemLibrary (lib/win32/system_library.h)"));
    }
  });
  return problems;
}

// One line per include against the order and per circle of modules; empty when the tree keeps it.
inline std::vector<std::string> Check(const std::vector<Include>& includes) {
  std::vector<std::string> problems;
  std::map<std::string, std::set<std::string>> edges;
  for (const Include& inc : includes) {
    const std::string from = FolderOf(inc.file), to = FolderOf(inc.target);
    const std::string where = inc.file + ":" + std::to_string(inc.line) + ": ";
    if (inc.target.find('/') == std::string::npos) continue;  // a file of the same folder by plain name
    if (!Below().count(to)) continue;                           // not one of ours
    if (to != from && !Below().at(from).count(to)) {
      problems.push_back(where + from + "/ may not include " + inc.target);
    } else if (Portable(inc.file) && inc.target.rfind("lib/win32/", 0) == 0) {
      problems.push_back(where + "portable code may not include " + inc.target);
    }
    if (ModuleOf(inc.file) != ModuleOf(inc.target)) edges[ModuleOf(inc.file)].insert(ModuleOf(inc.target));
  }

  // Circles: the strongly connected components of more than one module (Tarjan).
  std::map<std::string, int> index, low;
  std::set<std::string> onStack;
  std::vector<std::string> stack;
  int next = 0;
  std::function<void(const std::string&)> visit = [&](const std::string& v) {
    index[v] = low[v] = next++;
    stack.push_back(v);
    onStack.insert(v);
    for (const std::string& w : edges[v]) {
      if (!index.count(w)) {
        visit(w);
        low[v] = std::min(low[v], low[w]);
      } else if (onStack.count(w)) {
        low[v] = std::min(low[v], index[w]);
      }
    }
    if (low[v] != index[v]) return;
    std::vector<std::string> component;
    std::string w;
    do {
      w = stack.back();
      stack.pop_back();
      onStack.erase(w);
      component.push_back(w);
    } while (w != v);
    if (component.size() < 2) return;
    std::sort(component.begin(), component.end());
    std::string line = "modules include each other in a circle:";
    for (const std::string& m : component) line += " " + m;
    problems.push_back(line);
  };
  std::vector<std::string> modules;
  for (const auto& [m, unused] : edges) modules.push_back(m);
  for (const std::string& m : modules) {
    if (!index.count(m)) visit(m);
  }
  return problems;
}

}  // namespace layers
