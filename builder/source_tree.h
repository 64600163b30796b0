#pragma once
// Folder-tree sources of a project ("payload/**", "payload/**/*.dll"): every file below a folder,
// each with the subfolder it lies in, turned into entries that the engine places below the
// entry's destination.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/strings.h"

namespace builder {

// Room left for the installation folder inside Windows' 259-character path limit: a file of a
// tree, with its subfolders and the entry's destination as written, takes at most this many.
constexpr size_t kMaxTreePath = 200;

// '*' and '?' wildcards over one file name.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

struct TreeSource {
  std::filesystem::path root;  // the folder whose files are taken
  std::string pattern;         // wildcards the file names must match; empty: every file
};

// A source "DIR/**" or "DIR/**/PATTERN" (the pattern without a folder); nullopt for any other
// source. problem is set when the source uses "**" in a way that is not understood.
std::optional<TreeSource> ParseTreeSource(const std::string& source, std::string& problem);

struct TreeFile {
  std::filesystem::path path;  // where it is read from
  std::string relative;        // below the root, '/' between folders, the bytes of the names
};

// Every file below the root whose name matches, hidden files included. Symbolic links are
// followed: a link to a file gives that file's data under the link's name, a link to a folder
// is walked like a folder (a link back into its own ancestry is refused). Sorted by relative
// path in byte order. false with the problem, naming the file, for anything that is neither a
// file nor a folder, a dangling link, or a folder that cannot be read.
bool ListTree(const TreeSource& tree, std::vector<TreeFile>& out, std::string& problem);

// Why Windows cannot create a file or folder of this name; empty when it can.
std::string WindowsNameProblem(std::u16string_view name);

// The destination stored for a file of a tree: the entry's destination taken as a folder, with
// the file's subfolders (backslash-separated, empty for a file at the top) below it. An empty
// destination keeps the kind's folder for files at the top; below it, the subfolders are placed
// relative to the installation (or shared) folder, or below the uninstall folder when the entry
// goes there. nullopt with the problem when the kind's folder is one the engine chooses for
// itself (fonts, system) and the entry gives no destination to put subfolders under.
std::optional<vk::Streng> TreeDestination(const vk::Streng& destination, const vk::Streng& subfolder, int32_t kind,
                                          uint32_t flags, std::string& problem);

}  // namespace builder
