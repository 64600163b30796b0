#pragma once
// The kinds of an archive entry: what the stored kind number means, and the builder's name for it.
#include <cstdint>
#include <optional>
#include <utility>
#include <string_view>

namespace setup {

enum class EntryKind : int32_t {
  ProgramFile = 0,
  SharedFile = 1,
  FontFile = 4,
  StartupProgramFile = 5,
  SystemFile = 6,
  ComServerFile = 7,
  TypeLibraryFile = 8,
  VersionedFile = 9,
  DriverInfFile = 10,
  MsiPackageFile = 11,
  ControlPanelAppletFile = 12,
};

// The project file's names of the kinds, in the order of their numbers.
inline constexpr std::pair<std::string_view, EntryKind> kEntryKindNames[] = {
    {"program", EntryKind::ProgramFile},          {"shared", EntryKind::SharedFile},
    {"font", EntryKind::FontFile},                {"startup-program", EntryKind::StartupProgramFile},
    {"system", EntryKind::SystemFile},            {"com-server", EntryKind::ComServerFile},
    {"type-library", EntryKind::TypeLibraryFile}, {"versioned", EntryKind::VersionedFile},
    {"driver-inf", EntryKind::DriverInfFile},     {"msi-package", EntryKind::MsiPackageFile},
    {"control-panel-applet", EntryKind::ControlPanelAppletFile},
};

inline bool IsKind(int32_t stored, EntryKind kind) { return stored == static_cast<int32_t>(kind); }

// The kind a stored number names, if it is one.
inline std::optional<EntryKind> KnownEntryKind(int64_t stored) {
  for (const auto& [name, kind] : kEntryKindNames)
    if (stored == static_cast<int64_t>(kind)) return kind;
  return std::nullopt;
}

inline std::string_view EntryKindName(EntryKind kind) {
  for (const auto& [name, k] : kEntryKindNames)
    if (k == kind) return name;
  return {};
}

}  // namespace setup
