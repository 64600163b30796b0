/*
 * Decides how a run relates to an earlier installation and whether a chosen folder may take the
 * installation, from strings and flags passed in. Version rules all go through
 * CompareProductVersion, with blank versions treated as unknown. The folder checks expect the
 * folder as NormaliseChosenFolder gives it and compare it with the given shell and Program Files
 * folders.
 */
#include "core/previous_install.h"

#include "core/text_ids.h"
#include "core/version_compare.h"

namespace setup {

namespace {

bool Blank(std::u16string_view text) { return vk::Trim(text).empty(); }

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool SameFolder(std::u16string_view a, std::u16string_view b) {
  while (a.size() > 3 && a.back() == u'\\') a.remove_suffix(1);
  while (b.size() > 3 && b.back() == u'\\') b.remove_suffix(1);
  return !a.empty() && vk::EqualsNoCase(a, b);
}

bool IsUnc(std::u16string_view p) { return p.size() > 2 && p[0] == u'\\' && p[1] == u'\\'; }

}  // namespace

RunClassification ClassifyRun(bool compareVersions, std::u16string_view previousVersion,
                              std::u16string_view newVersion) {
  // Without the comparison the question uses the plain text; equal versions get the same-version
  // text instead.
  if (!compareVersions || Blank(previousVersion) || Blank(newVersion)) return {RunKind::Reinstall, txt::ReinstallPlain};
  const int order = CompareProductVersion(previousVersion, newVersion);
  if (order < 0) return {RunKind::Upgrade, txt::Upgrade};
  if (order > 0) return {RunKind::Downgrade, txt::Downgrade};
  return {RunKind::Reinstall, txt::ReinstallSameVersion};
}

bool MustUninstallFirst(bool mustUninstallOption, std::u16string_view upgradeFloor,
                        std::u16string_view previousVersion) {
  if (!mustUninstallOption) return false;
  // A blank floor means the old installation is always removed; with "2.0" as the floor, "1.9"
  // must go and "2.0" may stay.
  return Blank(upgradeFloor) || CompareProductVersion(previousVersion, upgradeFloor) < 0;
}

bool DowngradeRefused(std::u16string_view noDowngradeBelow, std::u16string_view newVersion) {
  const vk::Streng floor = vk::Trim(noDowngradeBelow);
  return !floor.empty() && CompareProductVersion(newVersion, floor) < 0;
}

bool AsksSecondUpgradeQuestion(bool option, std::u16string_view previousVersion, std::u16string_view warningVersion) {
  if (!option || Blank(previousVersion)) return false;
  // With warning "3.0", a previous "2.5" is asked about and a previous "3.0" is not.
  return Blank(warningVersion) || CompareProductVersion(warningVersion, previousVersion) > 0;
}

vk::Streng MustUninstallCommand(std::u16string_view uninstallString, std::u16string_view ownCommandLine) {
  vk::Streng own(ownCommandLine);
  // Back-quotes keep the own command line inside one quoted argument: setup.exe /d "x" becomes
  // /r:"setup.exe /d `x`" after the uninstall string.
  for (char16_t& c : own)
    if (c == u'"') c = u'`';
  return vk::Streng(uninstallString) + u" /r:\"" + own + u"\"";
}

std::optional<RegistryValueReference> ParseRegistryValueReference(std::u16string_view text) {
  RegistryValueReference ref;
  if (vk::StartsWithNoCase(text, u"HKLM\\")) {
    ref.root = RegistryRoot::LocalMachine;
  } else if (vk::StartsWithNoCase(text, u"HKCU\\")) {
    ref.root = RegistryRoot::CurrentUser;
  } else {
    return std::nullopt;
  }
  // Both prefixes are five characters long, so the rest starts after the root's backslash.
  const std::u16string_view rest = text.substr(5);
  const size_t last = rest.rfind(u'\\');
  // "HKCU\Path" has no key: the value Path sits in the root itself. "HKLM\a\b\c" gives key "a\b"
  // and value "c".
  if (last == std::u16string_view::npos) {
    ref.value = vk::Streng(rest);
  } else {
    ref.key = vk::Streng(rest.substr(0, last));
    ref.value = vk::Streng(rest.substr(last + 1));
  }
  return ref;
}

vk::Streng NormaliseChosenFolder(std::u16string_view folder) {
  vk::Streng out = vk::Trim(folder);
  if (!out.empty() && out.back() == u'\\') out.pop_back();
  return out;
}

FolderRefusal CheckChosenFolder(std::u16string_view folder, const std::vector<vk::Streng>& specialFolders,
                                const std::vector<vk::Streng>& programFiles) {
  if (folder.empty()) return FolderRefusal::Empty;
  const bool drivePath = folder.size() >= 2 && IsLetter(folder[0]) && folder[1] == u':';
  // A drive path must be "C:" or continue with a backslash, so "C:foo" is refused as not a full
  // path.
  if (!(drivePath && (folder.size() == 2 || folder[2] == u'\\')) && !IsUnc(folder)) return FolderRefusal::NotFullPath;
  // "C:" and "C:\\" hold nothing but backslashes after the colon.
  if (drivePath && folder.find_first_not_of(u'\\', 2) == std::u16string_view::npos) return FolderRefusal::DriveRoot;
  if (IsUnc(folder)) {
    // "\\server\share" is the root of a network drive.
    const size_t share = folder.find(u'\\', 2);
    // "\\server" and "\\server\share" are refused; "\\server\share\app" passes.
    if (share == std::u16string_view::npos || folder.find(u'\\', share + 1) == std::u16string_view::npos)
      return FolderRefusal::DriveRoot;
  }
  // Shell folders are checked before Program Files, so a folder on both lists reports
  // SpecialFolder.
  for (const vk::Streng& special : specialFolders)
    if (SameFolder(folder, special)) return FolderRefusal::SpecialFolder;
  for (const vk::Streng& programs : programFiles)
    if (SameFolder(folder, programs)) return FolderRefusal::ProgramFiles;
  return FolderRefusal::None;
}

int RefusalText(FolderRefusal refusal) {
  switch (refusal) {
    case FolderRefusal::NotFullPath: return txt::FolderNotFullPath;
    case FolderRefusal::DriveRoot: return txt::FolderIsDriveRoot;
    case FolderRefusal::SpecialFolder: return txt::FolderIsSpecial;
    case FolderRefusal::ProgramFiles: return txt::FolderIsProgramFiles;
    default: return 0;
  }
}

vk::Streng FolderDrive(std::u16string_view folder) {
  if (folder.size() >= 2 && IsLetter(folder[0]) && folder[1] == u':') return vk::Streng(folder.substr(0, 2));
  if (!IsUnc(folder)) return {};
  const size_t share = folder.find(u'\\', 2);
  if (share == std::u16string_view::npos) return {};
  // For "\\srv\sh" the second find gives npos and the whole path is the drive; "\\srv\sh\x" gives
  // "\\srv\sh".
  return vk::Streng(folder.substr(0, folder.find(u'\\', share + 1)));
}

bool SpaceCheckApplies(bool skipForNonAsciiPaths, std::u16string_view folder) {
  if (!skipForNonAsciiPaths) return true;
  for (char16_t c : folder)
    if (c > 127) return false;
  return true;
}

}  // namespace setup
