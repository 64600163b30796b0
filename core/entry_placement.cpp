#include "core/entry_placement.h"

#include "lib/narrow_path.h"

namespace setup {

namespace {

// A product without a shared folder puts its shared files into the installation folder rather
// than wherever the current folder happens to be.
const vk::Streng& SharedFolder(const EntryPlacementFacts& f) { return f.sharedDir.empty() ? f.installDir : f.sharedDir; }

const vk::Streng* DefaultFolderOf(DefaultFolder folder, const EntryPlacementFacts& f) {
  switch (folder) {
    case DefaultFolder::Installation: return &f.installDir;
    case DefaultFolder::Shared: return &SharedFolder(f);
    case DefaultFolder::Fonts: return &f.fontsDir;
    case DefaultFolder::System: return &f.systemDir;
    default: return nullptr;
  }
}

// A portable installation keeps a shared file's destination only when it is relative, names a
// subfolder and holds no macro at its start; it then lies under the shared subfolder. Any other
// goes to the shared folder itself.
vk::Streng PortableSharedDestination(const vk::Streng& destination, const EntryPlacementFacts& f) {
  const bool keep = destination.find(u'\\') != vk::Streng::npos && destination.front() != u'%' &&
                    !(destination.size() >= 2 && destination[1] == u':') && destination.front() != u'\\';
  return keep ? vk::MakeAbsolutePath(vk::JoinPath(f.installDir, f.sharedSubfolder), destination) : vk::Streng();
}

EntryPlacement Damaged() {
  EntryPlacement p;
  p.damaged = true;
  return p;
}

}  // namespace

EntryPlacement PlaceEntry(const EntryPlacementFacts& f) {
  EntryPlacement p;
  const KindInfo* kind = FindKind(f.kind);
  if (!kind || (kind->folder == DefaultFolder::None && f.destination.empty())) return Damaged();
  const bool shared = IsKind(f.kind, EntryKind::SharedFile);
  p.name = f.name;
  vk::Streng destination = f.destination;
  if (!destination.empty() && destination.find(u'\\') == vk::Streng::npos) {
    p.name = destination;
    p.renamed = true;
    destination.clear();
  }
  if (shared && f.portable && !f.sharedSubfolder.empty()) destination = PortableSharedDestination(destination, f);

  if (!destination.empty()) {
    if (f.expandMacros) destination = f.expandMacros(destination);
    if (destination.size() >= 2 && destination.ends_with(u"\\\\")) destination.pop_back();
    p.target = vk::MakeAbsolutePath(shared ? SharedFolder(f) : f.installDir, destination);
    if (!p.target.empty() && p.target.back() == u'\\') p.target += p.name;
    p.createFolder = true;
    return p;
  }
  if (f.flags & EntryFlag::IntoUninstallFolder) {
    p.target = vk::JoinPath(f.uninstallDir, p.name);
    return p;
  }
  // A destination that only renames names no folder: a kind without a default folder would
  // otherwise land wherever the current folder happens to be.
  const vk::Streng* folder = DefaultFolderOf(kind->folder, f);
  if (!folder) return Damaged();
  p.target = vk::JoinPath(*folder, p.name);
  p.createFolder = kind->createsDefaultFolder;
  return p;
}

}  // namespace setup
