#pragma once
// The layer order of the sources, read from their includes:
//   lib <- core <- engine <- install, uninstall, ui, crash <- app;  lib <- core <- builder
// A file may include its own folder and the folders below it, nothing else; the portable folders
// (core/, lib/ outside lib/win32/) never include lib/win32/. Headers and sources of one name form
// one module, and modules may not include each other in a circle.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Every quoted include of the layered folders under root.
inline std::vector<Include> ReadIncludes(const std::filesystem::path& root) {
  static const std::regex includeLine(R"re(^\s*#\s*include\s+"([^"]+)")re");
  std::vector<Include> found;
  for (const auto& [folder, unused] : Below()) {
    if (!std::filesystem::is_directory(root / folder)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".c")) continue;
      const std::string rel = std::filesystem::relative(entry.path(), root).generic_string();
      std::ifstream in(entry.path());
      std::string text;
      for (int line = 1; std::getline(in, text); ++line) {
        std::smatch m;
        if (std::regex_search(text, m, includeLine)) found.push_back({rel, line, m[1].str()});
      }
    }
  }
  std::sort(found.begin(), found.end(),
            [](const Include& a, const Include& b) { return std::tie(a.file, a.line) < std::tie(b.file, b.line); });
  return found;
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
