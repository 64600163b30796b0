// The product's shell shortcuts: the listed ones and the automatic ones to the uninstaller and the
// install log, the desktop folder that may hold the desktop shortcuts, the shortcut at the root of
// a removable drive and the pin on the taskbar. Every shortcut made is recorded for removal
// unless its record keeps it.
#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "lib/narrow_path.h"
#include "lib/win32/fileops.h"
#include "lib/win32/system_error.h"
#include "core/product_flags.h"
#include "core/shortcut_rules.h"
#include "core/text_ids.h"
#include "engine/engine_macros.h"
#include "engine/install_context.h"
#include "engine/install_log.h"
#include "engine/progress.h"
#include "engine/reboot.h"
#include "engine/shell_link.h"
#include "engine/system_folders.h"
#include "engine/texts.h"
#include "install/phases.h"
#include "install/uninstall_registration.h"

namespace setup {

namespace {

// Bits of a shortcut record's options: keep the shortcut at uninstallation, expand macros in the
// target, and add no failure line when the shortcut fails.
constexpr uint8_t kKeepAtUninstall = 1, kExpandTarget = 2, kQuietFailure = 4;

InstallContext& C() { return Context(); }
const InstallSettings& S() { return Context().settings; }
bool Flag(int bit) { return Context().hasProductFlag(bit); }
// Reads bit number bit, counted from 0, of the second product flag word.
bool Flag2(int bit) { return (Context().ProductFlags2 >> bit) & 1; }
bool AllUsers() { return S().ShortcutMode == 1; }

void Record(InstallContext::RemovalRecord::Kind kind, const vk::Streng& path) {
  // Empty paths are dropped; e.g. a Start Menu shortcut with no per-user copy leaves user empty,
  // so no record is added for it.
  if (!path.empty()) C().removalRecords.push_back({kind, path});
}
void RecordFile(const vk::Streng& path) { Record(InstallContext::RemovalRecord::File, path); }
void RecordFolder(const vk::Streng& path) { Record(InstallContext::RemovalRecord::Folder, path); }

void ShowPath(const vk::Streng& path) {
  if (!Flag(flag::HidePaths)) SetCurrentItem(path);
}

// Replaces any existing file; returns false when the open or the write fails.
bool WriteBytes(const vk::Streng& path, const vk::String& bytes) {
  vk::File file;
  if (file.Open(path, vk::FileMode::Write | vk::FileMode::CreateAlways) != vk::FileErr::Success) return false;
  if (!file.Write(bytes.data(), int64_t(bytes.size()))) return false;
  file.Close();
  return true;
}

void AddAttributes(const vk::Streng& path, DWORD attributes) {
  const DWORD now = GetFileAttributesW(vk::W(path));
  // Attributes are only added to the ones already set; a missing file is left alone.
  if (now != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(vk::W(path), now | attributes);
}

// The installation folder is on a drive the product travels with.
bool RemovableTarget() {
  // Only removable, CD-ROM and RAM-disk drives count; fixed drives do not.
  return (vk::DriveKind(C().installDir) & (vk::kDriveRemovable | vk::kDriveCdRom | vk::kDriveRamDisk)) != 0;
}

// --- the automatic records ---------------------------------------------------------------------

// "uninstall.ico" beside the uninstaller; empty when the data has none or it cannot be written.
vk::Streng WriteUninstallerIcon() {
  // With no icon bytes in the settings, the uninstaller shortcuts get no icon path.
  if (S().UninstallerIcon.empty()) return {};
  const vk::Streng path = vk::JoinPath(C().uninstallDir, u"uninstall.ico");
  if (!WriteBytes(path, S().UninstallerIcon)) {
    LogPrintW(u"Failed to install uninstaller icon to %s\r\n%s\r\n", path, vk::LastSystemErrorText());
    return {};
  }
  RecordFile(path);
  return path;
}

// Builds the uninstaller and install-log shortcut records, which CreateShortcuts places before the
// listed ones.
std::vector<ShortcutEntry> AutomaticRecords() {
  std::vector<ShortcutEntry> records;
  if (Flag(flag::Uninstaller)) {
    ShortcutEntry base;
    base.target = UninstallerPath();
    base.arguments = u"/u:\"" + S().UninstallKeyName + u"\"";
    // Written once here and shared by every uninstaller shortcut copied from base.
    base.icon = WriteUninstallerIcon();
    base.name = text(txt::UninstallerShortcutName);
    // A failed uninstaller shortcut adds no failure line; the log shortcut has no options, so its
    // failure does add one.
    base.options = kQuietFailure;
    // Each wanted place gets its own copy of base with one destination set, so up to four
    // uninstaller records can result.
    const auto add = [&](bool wanted, auto place) {
      if (!wanted) return;
      ShortcutEntry r = base;
      place(r);
      records.push_back(std::move(r));
    };
    add(Flag(flag::UninstallerStartMenuShortcut), [](ShortcutEntry& r) { r.startMenu = 1; });
    add(Flag(flag::UninstallerDesktopShortcut), [](ShortcutEntry& r) { r.desktop = 1; });
    add(Flag(flag::UninstallerShortcutInUninstallFolder),
        [](ShortcutEntry& r) { r.folder = vk::EncodeNarrowPath(C().uninstallDir); });
    add(Flag2(flag2::UninstallerShortcutInInstallFolder),
        [](ShortcutEntry& r) { r.folder = vk::EncodeNarrowPath(C().installDir); });
  }
  if (Flag(flag::LogShortcut)) {
    ShortcutEntry log;
    log.target = InstallLogPath();
    log.name = text(txt::LogShortcutName);
    log.startMenu = 1;
    records.push_back(std::move(log));
  }
  return records;
}

// --- the shortcut loop -------------------------------------------------------------------------

// One record's settled texts.
struct Link {
  vk::Streng name, target, arguments, startIn, icon;
  uint32_t flags = 0;
  bool keep = false, quiet = false;
};

// Resolves a record's macros and paths into the texts a shortcut is made from, with the
// installation folder as the fallback working folder.
Link Settle(const ShortcutEntry& r) {
  const InstallContext& c = C();
  Link l;
  // TakeTargetFromArguments may take the program out of the expanded arguments; the target itself
  // is expanded only when kExpandTarget is set.
  const ProgramAndArguments taken = TakeTargetFromArguments(r.target, ExpandMacros(r.arguments));
  l.target = taken.program;
  l.arguments = taken.arguments;
  const vk::Streng icon = vk::Trim(ExpandMacros(r.icon));
  // A relative icon path is resolved against the uninstall folder, where the uninstaller icon is
  // written.
  l.icon = icon.empty() ? icon : vk::MakeAbsolutePath(c.uninstallDir, icon);
  l.startIn = vk::Trim(ExpandMacros(r.startIn));
  if (l.startIn.empty()) {
    l.startIn = c.installDir;
  } else if (!vk::IsFolder(l.startIn)) {
    LogTextW(u"Shortcut \"Start In\" folder \"" + l.startIn + u"\" doesn't exist.\r\n");
    l.startIn = c.installDir;
  }
  if (r.options & kExpandTarget) l.target = ExpandMacros(l.target);
  // A target without a colon counts as relative to the installation folder; e.g. "bin\\app.exe" is
  // joined to it, while "C:\\x.exe" stays as it is.
  if (l.target.find(u':') == vk::Streng::npos) l.target = vk::MakeAbsolutePath(c.installDir, l.target);
  l.name = ShortcutFileName(r.name, l.target, formatText(txt::ShortcutWithoutName));
  l.flags = ShortcutFlags(AllUsers(), r.windowState);
  l.keep = (r.options & kKeepAtUninstall) != 0;
  l.quiet = (r.options & kQuietFailure) != 0;
  return l;
}

// A backslash in the name places the shortcut in a subfolder, which is then recorded for removal
// as well.
bool InSubfolder(const Link& l) { return l.name.find(u'\\') != vk::Streng::npos; }

void Failed(const Link& l, const vk::Streng& path) {
  if (!l.quiet) AddFailureLine(path);
}

// The desktop folder that holds the desktop shortcuts, made on its first shortcut of the run.
class DesktopFolder {
public:
  vk::Streng path() const {
    return vk::JoinPath(FolderPath(AllUsers() ? SystemFolder::DesktopAll : SystemFolder::Desktop), S().DesktopFolder);
  }

  // Does its work only on the first desktop shortcut of a loop. A failed folder creation is
  // reported, but Desktop.ini and the folder are still recorded and the icon is still attempted.
  void Prepare() {
    if (prepared_) return;
    prepared_ = true;
    const vk::Streng folder = path();
    if (const uint32_t error = CreateFolderTree(folder)) {
      SetLastError(error);
      AddFailure(u"Failed to create folder %s: %s\r\n\r\n", folder, vk::LastSystemErrorText());
    }
    // Recorded before it exists; when the settings have no folder icon, nothing here writes it.
    const vk::Streng ini = vk::JoinPath(folder, u"Desktop.ini");
    RecordFile(ini);
    RecordFolder(folder);
    if (S().DesktopFolderIcon.empty()) return;
    const vk::Streng icon = vk::JoinPath(C().uninstallDir, u"Desktop Icon.ico");
    if (!WriteBytes(icon, S().DesktopFolderIcon)) {
      AddFailure(u"Failed to create Desktop shortcut folder icon \"%s\"\r\n", icon);
      return;
    }
    // The IconFile and IconIndex entries give the folder its icon; the system attribute on the
    // folder and hidden-system on Desktop.ini make the shell read them.
    WritePrivateProfileStringW(L".ShellClassInfo", L"IconFile", vk::W(icon), vk::W(ini));
    WritePrivateProfileStringW(L".ShellClassInfo", L"IconIndex", L"0", vk::W(ini));
    RecordFile(icon);
    AddAttributes(folder, FILE_ATTRIBUTE_SYSTEM);
    AddAttributes(ini, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  }

private:
  bool prepared_ = false;
};

void DesktopShortcut(const Link& l, DesktopFolder& desktopFolder) {
  vk::Streng path;
  bool made = false;
  // With a desktop folder set, the link is made inside it directly; otherwise
  // CreateDesktopShortcut chooses the place and returns it in path.
  if (!S().DesktopFolder.empty()) {
    desktopFolder.Prepare();
    path = WithLinkExtension(vk::JoinPath(desktopFolder.path(), l.name));
    ShowPath(path);
    made = CreateShellLink(path, l.target, l.arguments, l.startIn, l.icon, l.flags);
    if (made) LogSuccessW(u"Desktop Folder Shortcut(%s) >>> %s\r\n", l.name, path);
  } else {
    made = CreateDesktopShortcut(l.name, l.target, l.arguments, l.startIn, path, l.icon, l.flags);
    if (made) {
      ShowPath(path);
      LogSuccessW(u"Desktop Shortcut(%s) >>> %s\r\n", l.name, path);
    }
  }
  if (!made) return Failed(l, path);
  if (l.keep) return;
  RecordFile(path);
  // Only the link's immediate folder is recorded; e.g. the name "A\\B\\App" records the folder B
  // but not A.
  if (InSubfolder(l)) RecordFolder(vk::PathFolder(path));
}

void StartMenuShortcut(const Link& l) {
  // The name goes below the product's Start Menu folder; CreateStartMenuShortcut fills common and
  // user with the paths it made.
  const vk::Streng name = vk::JoinPath(C().startMenuFolder, l.name);
  vk::Streng common, user;
  if (!CreateStartMenuShortcut(name, l.target, l.arguments, l.startIn, common, user, l.icon, l.flags))
    return Failed(l, common);
  ShowPath(common);
  LogSuccessW(u"Start Menu Shortcut(%s) >>> %s\r\n", name, common);
  if (l.keep) return;
  RecordFile(common);
  RecordFile(user);
  if (InSubfolder(l)) {
    RecordFolder(vk::PathFolder(common));
    // user is empty when only one copy was made, and then no second folder is recorded.
    if (!user.empty()) RecordFolder(vk::PathFolder(user));
  }
}

void StartupShortcut(const Link& l) {
  const vk::Streng path = WithLinkExtension(
      vk::JoinPath(FolderPath(AllUsers() ? SystemFolder::StartupAll : SystemFolder::Startup), l.name));
  ShowPath(path);
  if (!CreateShellLink(path, l.target, l.arguments, l.startIn, l.icon, l.flags)) return Failed(l, path);
  LogSuccessW(u"Startup Shortcut(%s) >>> %s\r\n", l.name, path);
  if (!l.keep) RecordFile(path);
}

void FolderShortcut(const Link& l, const vk::String& folder) {
  // The record's folder is stored narrow-encoded and may hold macros; both are resolved before the
  // name is joined.
  const vk::Streng path = WithLinkExtension(vk::JoinPath(ExpandMacros(vk::DecodeNarrowPath(folder)), l.name));
  ShowPath(path);
  if (!CreateShellLink(path, l.target, l.arguments, l.startIn, l.icon, l.flags)) return Failed(l, path);
  LogSuccessW(u"Shortcut(%s) >>> %s\r\n", l.name, path);
  if (l.keep) return;
  RecordFile(path);
  // The containing folder is recorded in every case, not only for names that hold a backslash.
  RecordFolder(vk::PathFolder(path));
}

// One DesktopFolder serves the whole loop, so the desktop folder is prepared at most once per
// call.
void ShortcutLoop(const std::vector<ShortcutEntry>& records) {
  DesktopFolder desktopFolder;
  for (const ShortcutEntry& r : records) {
    const Link l = Settle(r);
    // A record can ask for several places; each is tried on its own, and a failure in one does not
    // stop the others.
    if (r.desktop) DesktopShortcut(l, desktopFolder);
    if (r.startMenu) StartMenuShortcut(l);
    if (r.startup) StartupShortcut(l);
    if (!r.folder.empty()) FolderShortcut(l, r.folder);
  }
}

// --- the root shortcut and the taskbar pin -----------------------------------------------------

void RootShortcut() {
  try {
    const vk::Streng command = ExpandMacros(S().RootShortcutCommand);
    const vk::Streng name = ExpandMacros(S().RootShortcutName);
    const vk::Streng& folder = C().installDir;
    // Needs an installation folder that starts with a drive letter; a path whose second character
    // is not a colon, such as a UNC path, returns without a shortcut.
    if (folder.size() < 2 || folder[1] != u':') return;
    // E.g. installDir "E:\\App" with the name "Start" gives "E:\\Start.lnk".
    const vk::Streng path = vk::Streng(1, folder[0]) + u":\\" + name + u".lnk";
    ShowPath(path);
    const ProgramAndArguments split = SplitRootCommand(command);
    // The installation folder is the working folder; the link has no icon and no flags.
    if (!CreateShellLink(path, split.program, split.arguments, folder, {}, 0)) return AddFailureLine(path);
    LogSuccessW(u"Root Shortcut(%s) >>> %s\r\n", name, path);
    RecordFile(path);
  } catch (...) {
    AddFailureText(u"Crash while installing root shortcut.\r\n");
  }
}

void PinToTaskbar() {
  try {
    // The link is made in the temporary folder only to carry the taskbarpin verb, and it is
    // deleted afterwards.
    const ProgramAndArguments split = SplitPinCommand(ExpandMacros(S().TaskbarPinCommand));
    vk::Streng name = ExpandMacros(S().TaskbarPinName);
    // An empty pin name falls back to the product name, which also names the pinned link.
    if (name.empty()) name = S().ProductName;
    SetCurrentItem(u"Pin to taskbar");
    const vk::Streng temporary = vk::JoinPath(TemporaryFolder(), name + u".lnk");
    if (!CreateShellLink(temporary, split.program, split.arguments, {}, {}, 0)) return AddFailureLine(temporary);
    // The shell reports a refused verb to the log only: a silent run shows no box of its own.
    SHELLEXECUTEINFOW verb = {};
    verb.cbSize = sizeof verb;
    verb.fMask = SEE_MASK_FLAG_NO_UI;
    verb.lpVerb = L"taskbarpin";
    verb.lpFile = vk::W(temporary);
    verb.nShow = SW_SHOWNORMAL;
    const bool pinned = ShellExecuteExW(&verb) != FALSE;
    const vk::Streng error = pinned ? vk::Streng() : vk::LastSystemErrorText();
    LogPrintW(u"Pin to taskbar(%s): %s\r\n", split.program, pinned ? u"OK" : u"FAIL");
    if (!pinned) LogTextW(error + u"\r\n");
    vk::DeleteFileEx(temporary);
    // The copy kept under the user's AppData TaskBar pin folder is recorded whether or not pinning
    // succeeded.
    RecordFile(vk::JoinPath(FolderPath(SystemFolder::AppData),
                            u"Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar\\" + name + u".lnk"));
  } catch (...) {
    AddFailureText(u"Crash while pinning to taskbar.\r\n");
  }
}

}  // namespace

void CreateShortcuts(InstallRun&) {
  // Shortcut creation starts at 97 on the progress bar.
  SetProgress(97);
  const bool removable = RemovableTarget();
  std::vector<ShortcutEntry> records = AutomaticRecords();
  // Automatic records come first, then the listed ones in their order.
  records.insert(records.end(), S().Shortcuts.begin(), S().Shortcuts.end());
  // On a removable target a flag can turn off the whole loop; the root shortcut is made only on
  // removable targets, and the taskbar pin only on other targets where the system version supports
  // it.
  if (!records.empty() && !(removable && Flag2(flag2::NoShortcutsOnRemovable))) ShortcutLoop(records);
  if (!S().RootShortcutCommand.empty() && removable) RootShortcut();
  const OsInfo& os = OperatingSystemInfo();
  if (!S().TaskbarPinCommand.empty() && !removable && TaskbarPinSupported(os.major, os.minor)) PinToTaskbar();
}

}  // namespace setup
