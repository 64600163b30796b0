#include "builder/source_tree.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

#include <sys/stat.h>

#include "core/entry_kinds.h"

namespace builder {

namespace fs = std::filesystem;
using vk::Streng;

// Backtracking match where '?' takes any one character and other characters must be equal, case
// included. On a mismatch after a '*', the star takes one more character of the name and matching
// resumes after it. For example, "*.dll" against "a.dll" first fails at 'a', then lets the star
// take 'a' and matches. Trailing stars may match nothing.
bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // Remember where the star is and where in the name it started, so a later mismatch can
      // return here.
      star = p++, mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1, n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::optional<TreeSource> ParseTreeSource(const std::string& source, std::string& problem) {
  problem.clear();
  const size_t at = source.find("**");
  if (at == std::string::npos) return std::nullopt;
  const auto wrong = [&] {
    problem = "\"**\" stands for every folder level below a folder: write \"FOLDER/**\" or \"FOLDER/**/NAME-PATTERN\"";
    return std::nullopt;
  };
  // "**" must start the source or follow a slash, so "a**" is refused.
  if (at != 0 && source[at - 1] != '/') return wrong();
  std::string folder = source.substr(0, at);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty()) folder = ".";
  if (folder.find_first_of("*?") != std::string::npos) return wrong();
  std::string rest = source.substr(at + 2);
  if (!rest.empty()) {
    if (rest[0] != '/') return wrong();
    rest.erase(0, 1);
    if (rest.empty() || rest.find('/') != std::string::npos || rest.find("**") != std::string::npos) return wrong();
  }
  return TreeSource{fs::u8path(folder), rest};
}

namespace {

// A folder's identity by device and inode, so a folder reached through a symbolic link is
// recognised as the same folder.
struct FileId {
  dev_t device;
  ino_t inode;
  bool operator<(const FileId& o) const { return std::tie(device, inode) < std::tie(o.device, o.inode); }
};

// Recursive walk that appends matching files to out_ and stops at the first problem, which it
// stores in problem_.
class TreeWalk {
public:
  TreeWalk(const TreeSource& tree, std::vector<TreeFile>& out, std::string& problem)
      : tree_(tree), out_(out), problem_(problem) {}

  // above holds the identities of the folders on the current path from the root down. An entry is
  // removed again after its subtree, so the same folder reached through two sibling links is
  // walked twice, while a link back into its own ancestry fails. prefix is the relative path of
  // dir, ending in '/' below the root.
  bool walk(const fs::path& dir, const std::string& prefix, std::set<FileId>& above) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    if (ec) return fail("cannot read the folder \"" + dir.string() + "\": " + ec.message());
    for (; it != end; it.increment(ec)) {
      const fs::path path = it->path();
      const std::string name = path.filename().string();
      struct stat st {};
      // stat follows links. When it fails, lstat tells a dangling link apart from an entry that
      // cannot be read.
      if (::stat(path.c_str(), &st) != 0) {
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
          return fail("\"" + path.string() + "\" is a symbolic link to nothing");
        return fail("cannot read \"" + path.string() + "\"");
      }
      if (S_ISDIR(st.st_mode)) {
        const FileId id{st.st_dev, st.st_ino};
        if (above.count(id)) return fail("\"" + path.string() + "\" links back to a folder above it");
        above.insert(id);
        const bool ok = walk(path, prefix + name + "/", above);
        above.erase(id);
        if (!ok) return false;
      } else if (S_ISREG(st.st_mode)) {
        // The pattern is tested against the file's own name only. Folders are always entered
        // whatever their names.
        if (tree_.pattern.empty() || MatchesWildcard(tree_.pattern, name)) out_.push_back({path, prefix + name});
      } else {
        return fail("\"" + path.string() + "\" is neither a file nor a folder");
      }
    }
    // increment reports errors through ec, which also ends the loop, so a folder that fails midway
    // is caught here.
    if (ec) return fail("cannot read the folder \"" + dir.string() + "\": " + ec.message());
    return true;
  }

private:
  bool fail(std::string problem) {
    problem_ = std::move(problem);
    return false;
  }

  const TreeSource& tree_;
  std::vector<TreeFile>& out_;
  std::string& problem_;
};

}  // namespace

bool ListTree(const TreeSource& tree, std::vector<TreeFile>& out, std::string& problem) {
  out.clear();
  problem.clear();
  struct stat st {};
  // The root itself must exist and be a folder. A link to a folder is accepted because stat
  // follows it.
  if (::stat(tree.root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    problem = "no such folder \"" + tree.root.string() + "\"";
    return false;
  }
  // The root is placed in the ancestry first, so a link back to the root is refused too.
  std::set<FileId> above{{st.st_dev, st.st_ino}};
  if (!TreeWalk(tree, out, problem).walk(tree.root, "", above)) {
    // On failure no partial list is returned.
    out.clear();
    return false;
  }
  // Directory order depends on the file system; byte order of the relative paths does not.
  std::sort(out.begin(), out.end(), [](const TreeFile& a, const TreeFile& b) { return a.relative < b.relative; });
  return true;
}

// Checks every character, then the ending, then device names, and returns the first problem found.
std::string WindowsNameProblem(std::u16string_view name) {
  if (name.empty()) return "has an empty name";
  for (char16_t c : name) {
    if (c < 0x20) return "holds a control character, which Windows does not allow in names";
    if (std::u16string_view(u"<>:\"/\\|?*").find(c) != std::u16string_view::npos)
      return std::string("holds the character ") + char(c) + ", which Windows does not allow in names";
  }
  if (name.back() == u'.' || name.back() == u' ') return "ends in a dot or a space, which Windows drops from names";
  // Device names stay devices whatever extension follows them.
  std::u16string_view stem = name.substr(0, name.find(u'.'));
  while (!stem.empty() && stem.back() == u' ') stem.remove_suffix(1);
  static constexpr std::u16string_view kDevices[] = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
  bool device = std::any_of(std::begin(kDevices), std::end(kDevices),
                            [&](std::u16string_view d) { return vk::EqualsNoCase(stem, d); });
  // COM and LPT are devices only with one digit 1 to 9 or a superscript one, two or three after
  // them. So "com1.txt" is a device, while "COM0" and "COM10" are not.
  if (stem.size() == 4 && (vk::StartsWithNoCase(stem, u"COM") || vk::StartsWithNoCase(stem, u"LPT")))
    device = (stem[3] >= u'1' && stem[3] <= u'9') || stem[3] == u'\u00B9' || stem[3] == u'\u00B2' || stem[3] == u'\u00B3';
  if (device) return "is the name of a Windows device (" + vk::StrengToUtf8(stem) + ")";
  return {};
}

// The result always ends in a backslash unless it is empty. For example, destination "{app}\bin\"
// with subfolder "x\y" gives "{app}\bin\x\y\".
std::optional<Streng> TreeDestination(const Streng& destination, const Streng& subfolder, int32_t kind, uint32_t flags,
                                      std::string& problem) {
  problem.clear();
  const Streng below = subfolder.empty() ? Streng() : subfolder + u"\\";
  if (destination.empty()) {
    // A file at the top of a tree with no destination keeps the kind's own folder, as a single
    // file would.
    if (subfolder.empty()) return Streng();
    // The same folder the entry's flag names, reached through its macro, so that the subfolders can follow.
    if (flags & 0x40) return u"%UninstallDir%\\" + below;
    using setup::EntryKind;
    for (EntryKind k : {EntryKind::ProgramFile, EntryKind::SharedFile, EntryKind::StartupProgramFile,
                        EntryKind::VersionedFile, EntryKind::DriverInfFile, EntryKind::MsiPackageFile,
                        EntryKind::ControlPanelAppletFile})
      if (setup::IsKind(kind, k)) return below;  // relative: the engine puts it under the kind's folder
    // Any other kind, with subfolders and no destination, fails.
    problem = "files in subfolders of this kind need a destination folder to be placed under";
    return std::nullopt;
  }
  // A tree's destination always names a folder, also without a backslash (which for a single
  // file would rename it).
  Streng folder = destination;
  while (!folder.empty() && folder.back() == u'\\') folder.pop_back();
  return folder + u"\\" + below;
}

}  // namespace builder
