/*
 * Runs one uninstallation of the product named by its uninstall registry entry, from finding that
 * entry to the closing report. RunUninstall builds a Run, which holds the run's state and is also
 * the setup::Session that the shared removal code calls back for texts, flags, logging, failures
 * and questions to the user. The steps read the entry's settings, load the uninstall data file and
 * ask for confirmation. They then remove associations, fonts, shared files, recorded items,
 * folders, registry data, firewall entries and drivers. Each failure adds a line to
 * failureSummary, and the data file and the entry are deleted only while that summary stays empty.
 */
#include "uninstall/uninstall_procedure.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <unordered_set>
#include <vector>

#include "lib/format.h"
#include "lib/narrow_path.h"
#include "lib/win32/fileops.h"
#include "lib/win32/registry.h"
#include "lib/win32/system_error.h"
#include "core/engine_messages.h"
#include "core/pending_operations.h"
#include "core/product_flags.h"
#include "core/text_ids.h"
#include "core/uninstall_data.h"
#include "core/uninstall_plan.h"
#include "core/uninstall_values.h"
#include "engine/batch_runner.h"
#include "engine/close_programs.h"
#include "engine/conditional_deletions.h"
#include "engine/engine_macros.h"
#include "engine/errors.h"
#include "engine/exit.h"
#include "engine/install_context.h"
#include "engine/launch_process.h"
#include "engine/pending_operations.h"
#include "engine/product_key.h"
#include "engine/progress.h"
#include "engine/reboot.h"
#include "engine/session.h"
#include "engine/texts.h"
#include "engine/uninstall_data_file.h"
#include "uninstall/associations.h"
#include "uninstall/drivers.h"
#include "uninstall/fonts.h"
#include "uninstall/packages.h"
#include "uninstall/product_registry.h"
#include "uninstall/shared_files.h"
#include "uninstall/unpin.h"
#include "uninstall/whole_folder.h"

// The steps run top to bottom in the order they are written; the numbers of the progress
// positions are those the progress window shows.
namespace uninstall {

namespace {

using setup::SetProgress;
using setup::text;

// Bounds how far RemoveFolders climbs from a removed folder through its empty parents.
constexpr size_t kMaxParentLevels = 50;
// Bounds the climb from the product's Start Menu folder towards the programs folder.
constexpr size_t kMaxStartMenuLevels = 20;

// One run's state.
struct Run final : setup::Session {
  vk::Streng givenName;
  vk::RegistryKey productKey;
  REGSAM view = KEY_WOW64_64KEY;  // the registry view the entry was found in
  ProductSettings settings;
  vk::Streng dataFolder;   // InstallLocation joined with UninstallSubdir
  vk::Streng desktopFolder;
  // A reference to the process-wide uninstall data, the same object ClosePrograms reads its list
  // from.
  UninstallData& data = ProcessUninstallData();
  // Lowercased paths of the files the item pass deleted, handed to CleanPendingOperations.
  ProtectedFiles deletedFiles;
  std::vector<vk::Streng> folders;
  std::vector<vk::Streng> productFolders;  // the installation and shared folders
  // Non-empty means something stayed: Commit then keeps the data file and the entry, and End
  // reports the text.
  vk::Streng failureSummary;
  bool quiet = false;
  bool redirectionOff = false;
  // Filled by Wow64DisableWow64FsRedirection and handed back in Finish; it means something only
  // while redirectionOff is set.
  void* redirectionState = nullptr;

  vk::Streng Text(int id) const override { return text(id); }
  bool ProductFlag(int bit) const override { return settings.flag(bit); }
  // Changes only the run's copy; the context keeps the flags ShareWithContext copied earlier.
  void SetProductFlag(int bit) override { settings.ProductFlags |= uint64_t(1) << bit; }
  bool AutomaticMode() const override { return setup::Context().automaticMode; }
  bool SilentMode() const override { return setup::Context().silentMode; }
  // The uninstaller keeps no log file: its notes go to the debugger's output.
  void Log(const vk::Streng& line) override { OutputDebugStringW(vk::W(line)); }
  // Successes are not recorded anywhere.
  void LogSuccess(const vk::Streng&) override {}
  // Lines are joined as given, so each caller ends its own line, as RemoveItems does with \r\n.
  void AddFailure(const vk::Streng& line) override { failureSummary += line; }
  vk::Streng ExpandMacros(const vk::Streng& t) override { return setup::ExpandMacros(t); }
  // A quiet uninstallation asks nothing: every question takes its default answer unseen.
  setup::Interaction& User() override { return quiet ? unseen : setup::User(); }

  // The interaction User() returns in a quiet run.
  setup::SilentInteraction unseen;
};

// Set once the settings are read and returned by LastUninstall, so it describes the last run that
// got that far.
UninstallOutcome g_outcome;

// The status line: a language text, and the moment it was shown.
void SetStatus(int id) { setup::SetStatusLine(text(id)); }
void WaitStatus() { setup::WaitStatus(700); }

void ShowCurrentItem(const Run& run, const vk::Streng& path) {
  // With HidePaths the progress window shows no file or folder names.
  if (!run.settings.flag(setup::flag::HidePaths)) setup::SetCurrentItem(path);
}

// A recorded path is deleted only when no folder on its way below the product's folders is a
// junction or symbolic link: through one, the deletion would reach what the product never made.
// Such a path is passed over like one that is not there.
bool ReachedWithoutLinks(const Run& run, const vk::Streng& path, bool isFolder) {
  // FoldersToCheckForLinks yields the folders between the path and the product folders; a single
  // reparse point among them refuses the path.
  return !vk::AnyIsReparsePoint(FoldersToCheckForLinks(path, run.productFolders, isFolder));
}

// 1. The entry: the 64-bit view first, where the installation writes it, then the 32-bit one.
bool FindProduct(Run& run) {
  const vk::Streng path = vk::Streng(kUninstallRoot) + u"\\" + run.givenName;
  // An empty name would open the uninstall root itself, and a backslash would reach some other
  // entry's subkey, so both count as not installed.
  if (run.givenName.empty() || run.givenName.find(u'\\') != vk::Streng::npos) {
    setup::showError(setup::NotInstalledMessage(run.givenName));
    return false;
  }
  LONG status = ERROR_FILE_NOT_FOUND;
  // The first view that opens wins and is remembered for Commit's deletion.
  for (REGSAM view : {REGSAM(KEY_WOW64_64KEY), REGSAM(KEY_WOW64_32KEY)}) {
    status = vk::RegistryKey().Open(HKEY_LOCAL_MACHINE, path, KEY_QUERY_VALUE | view) ? ERROR_SUCCESS
                                                                                       : LONG(GetLastError());
    if (status == ERROR_SUCCESS) {
      run.view = view;
      break;
    }
    // Access denied ends the search at once; otherwise a not-found result from the 32-bit view
    // would overwrite it and the user would see "not installed".
    if (status == ERROR_ACCESS_DENIED) break;
  }
  if (status == ERROR_ACCESS_DENIED) {
    setup::showError(u"Permission denied.  Please run the uninstaller with administrator rights.");
    return false;
  }
  if (status != ERROR_SUCCESS) {
    setup::showError(setup::NotInstalledMessage(run.givenName));
    return false;
  }
  // Reopened with write access in the found view, because later steps delete values from the
  // entry.
  if (!run.productKey.Open(HKEY_LOCAL_MACHINE, path, KEY_READ | KEY_WRITE | run.view)) {
    setup::showError(vk::Format(
        u"Unable to access the uninstall information for:\r\n%s\r\n\r\nThe uninstallation cannot be performed.",
        run.givenName));
    return false;
  }
  return true;
}

// An empty result means the folder is unknown; callers check for it.
vk::Streng SpecialFolder(int csidl) {
  wchar_t buffer[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) return {};
  return vk::FromW(buffer);
}

// The installation context carries what the macros and the shared code read.
void ShareWithContext(const Run& run) {
  setup::InstallContext& c = setup::Context();
  c.settings.ProductFlags = run.settings.ProductFlags;
  c.ProductFlags2 = run.settings.ProductFlags2;
  c.settings.ProductName = run.settings.DisplayName;
  c.settings.DisplayVersion = vk::AnsiToStreng(run.settings.DisplayVersion);
  c.settings.Bitness = uint8_t(run.settings.Bitness);
  c.settings.UninstallSubdir = run.settings.UninstallSubdir;
  c.settings.ShortcutMode = uint8_t(run.settings.ShortcutMode);
  c.installDir = run.settings.InstallLocation;
  c.uninstallDir = run.dataFolder;
  c.sharedDir = run.settings.SharedPath;
  c.startMenuFolder = run.settings.ProductStartMenu;
  // A session number of 0 leaves the context's own value in place.
  if (run.settings.Session != 0) c.sessionNumber = run.settings.Session;
}

// 2. The settings the installation stored.
bool ReadSettings(Run& run) {
  run.settings = ReadProductSettings(run.productKey, run.givenName);
  ProductSettings& s = run.settings;
  // Every folder of the run is derived from InstallLocation, so a blank one makes the entry
  // unusable.
  if (vk::Trim(s.InstallLocation).empty()) {
    setup::showError(vk::Format(
        u"The uninstall information for %s is corrupt.\r\n\r\nThe uninstallation cannot be performed.",
        s.DisplayName));
    return false;
  }
  // Automatic mode (the QuietUninstallString's /a) asks nothing either: a scripted removal must
  // not wait for a click. Questions take their default answers.
  run.quiet = s.flag(setup::flag::QuietUninstall) || setup::Context().automaticMode;
#ifndef _WIN64
  // Bitness 1 is a 64-bit product. A 32-bit build turns file system redirection off so that system
  // paths reach the 64-bit folders; Finish turns it back on, and failing to turn it off ends the
  // run.
  if (s.Bitness == 1) {
    if (!Wow64DisableWow64FsRedirection(&run.redirectionState))
      setup::fatalError("Wow64DisableWow64FsRedirection() failed");
    run.redirectionOff = true;
  }
#endif
  // Only non-blank folders become roots for the link check.
  for (const vk::Streng& folder : {s.InstallLocation, s.SharedPath})
    if (!vk::Trim(folder).empty()) run.productFolders.push_back(folder);
  run.dataFolder = s.UninstallSubdir.empty() ? s.InstallLocation : vk::JoinPath(s.InstallLocation, s.UninstallSubdir);
  // ShortcutMode 1 selects the all-users desktop; any other mode selects the current user's.
  if (!s.DesktopFolder.empty())
    run.desktopFolder = vk::JoinPath(SpecialFolder(s.ShortcutMode == 1 ? CSIDL_COMMON_DESKTOPDIRECTORY
                                                                        : CSIDL_DESKTOPDIRECTORY),
                                     s.DesktopFolder);
  ShareWithContext(run);
  return true;
}

// The installation's background picture; nothing when it is missing, unreadable or too large.
std::vector<uint8_t> ReadBackgroundPicture(const vk::Streng& path) {
  // A 96 MiB cap, which also keeps the size within the DWORD that ReadFile takes.
  constexpr DWORD kMaxPictureFile = 96u << 20;
  std::vector<uint8_t> bytes;
  vk::FileHandle file(CreateFileW(vk::W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  LARGE_INTEGER size;
  if (!file.valid() || !GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 || size.QuadPart > kMaxPictureFile)
    return bytes;
  bytes.resize(size_t(size.QuadPart));
  DWORD read = 0;
  // A short read yields no picture at all rather than a partial one.
  if (!ReadFile(file.get(), bytes.data(), DWORD(bytes.size()), &read, nullptr) || read != bytes.size()) bytes.clear();
  return bytes;
}

// 3. The window behind the uninstaller's boxes and pages, as the installation left its look.
void CreateBackgroundWindow(Run& run) {
  // The system's window text and window colors are passed as the base for the stored look.
  setup::BackgroundLook look = LookOfEntry(run.settings.look, GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW));
  look.maximized = run.settings.flag(setup::flag::BackgroundMaximized);
  // The picture file is read only when the entry asks for a bitmap and records a non-zero bitmap
  // size.
  if (run.settings.flag(setup::flag::BackgroundBitmap) && look.bitmapSize > 0)
    look.picture = ReadBackgroundPicture(vk::JoinPath(run.dataFolder, u"Installer Background.bmp"));
  // Goes through run.User(), so a quiet run hands the look to the silent interaction.
  run.User().ShowBackground(look, setup::Context().startMinimized);
}

// 4. Uninstall.DAT, whose texts become the run's language texts.
bool LoadUninstallData(Run& run) {
  const vk::Streng path = vk::JoinPath(run.dataFolder, kUninstallDataFileName);
  // Fills the process-wide data, which ClosePrograms and the later steps read.
  const UninstallDataReadResult read = ReadUninstallDataFile(path, run.data);
  if (!read.ok()) {
    setup::showError(vk::Format(
        u"The uninstall information for %s could not be loaded.\r\n\r\nFilepath: %s\r\nCode %d: %s",
        run.settings.DisplayName, path, read.code, read.errorText));
    return false;
  }
  setup::InstallContext& c = setup::Context();
  // The data file's texts become the run's language texts, and settingsLoaded keeps whether assign
  // accepted them.
  c.settingsLoaded = c.settings.Languages.assign({u""}, run.data.texts, run.data.texts.size());
  return true;
}

// Shows the cancel notice and ends the process with exit code 1; it never returns.
[[noreturn]] void CancelUninstall() {
  setup::ShowClosingCancelNotice(setup::ClosingRun::Uninstaller);
  setup::exitInstaller(1);
}

// 5 and 7.
void ClosePrograms(int phase) {
  setup::ClosingOptions options;
  options.run = setup::ClosingRun::Uninstaller;
  // Cancelling while programs are being closed ends the whole process.
  options.cancel = [] { CancelUninstall(); };
  // The list comes from the uninstall data, so LoadUninstallData must run first.
  setup::CloseRunningPrograms(ProcessUninstallData().closePrograms, phase, options);
}

// 6. false: the user took the support offer, and nothing is removed.
bool Confirm(Run& run) {
  // Declining ends the process with exit code 1 rather than returning.
  if (!run.User().Ask(text(setup::txt::ConfirmUninstall), text(setup::txt::UninstallerTitle), setup::Icon::Question, true)) setup::exitInstaller(1);
  vk::Streng offer = vk::Trim(vk::AnsiToStreng(run.settings.SupportOffer));
  // With no usable link, or when the user passes over the page, the uninstallation goes on.
  if (!IsSupportLink(offer) || !run.User().ShowPage(setup::Page::SupportOffer, offer)) return true;
  ShellExecuteW(nullptr, L"open", vk::W(offer), nullptr, nullptr, SW_SHOWNORMAL);
  return false;
}

// 8. Also in a quiet run, which only asks nothing.
void OpenProgressWindow(const Run& run) {
  if (!run.settings.flag(setup::flag::ProgressWindow) || setup::Context().silentMode) return;
  setup::User().OpenProgress(true);
  SetStatus(setup::txt::StatusUninstalling);
}

// 10 and 29. Never titled; the value goes once its turn is over.
void RunUninstallBatch(Run& run, const vk::String& batch, int optionBit, const char16_t* valueName) {
  // An empty batch runs nothing and keeps its registry value.
  if (batch.empty()) return;
  setup::RunBatch(batch, run.settings.flag(optionBit));
  // The value is deleted after the batch has run, whatever the batch did.
  run.productKey.DeleteValue(valueName);
}

// 11.
void RestoreFileAssociations(const Run& run) {
  SetStatus(setup::txt::StatusAssociations);
  SetProgress(1);
  RestoreAssociations(run.data.associations, run.settings.DisplayName);
  // Tells the shell that associations changed, so icons and open-with lists refresh.
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  WaitStatus();
}

// 12.
void RemoveProductFonts(Run& run) {
  SetStatus(setup::txt::StatusFonts);
  SetProgress(3);
  // WM_FONTCHANGE is broadcast only when at least one font went; SMTO_ABORTIFHUNG with a 1000 ms
  // timeout per window keeps a hung window from stalling the run.
  if (RemoveFonts(run.settings.ProductFonts, run) > 0)
    SendMessageTimeoutW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, 1000, nullptr);
  // The value goes even when some fonts stayed.
  run.productKey.DeleteValue(setup::entry_value::ProductFonts);
  WaitStatus();
}

// 13 and 14.
void RemoveLogAndSharedFiles(Run& run) {
  SetStatus(setup::txt::StatusLogAndSharedFiles);
  SetProgress(5);
  const vk::Streng log = vk::JoinPath(run.dataFolder, u"Install.log");
  // The log stays with UninstallKeepsLog, or when a link lies on its way.
  if (!run.settings.flag(setup::flag::UninstallKeepsLog) && ReachedWithoutLinks(run, log, false)) vk::DeleteFileEx(log);
  // Bitness 1 makes the shared-file counters be read in the 64-bit view.
  RemoveSharedFiles(run.settings.SharedFiles, run, run.settings.Bitness == 1);
  // RemoveSharedFiles leaves this value for its caller to delete.
  run.productKey.DeleteValue(setup::entry_value::SharedFiles);
}

// 15.
void Unpin(const Run& run) {
  UnpinShortcuts(run.data.entries);
  WaitStatus();
}

// 16.
void RemoveInstallerPackages(Run& run) {
  // With no packages, no status line is shown either.
  if (run.data.packages.empty()) return;
  SetStatus(setup::txt::StatusPackages);
  UninstallPackages(run.data.packages, run);
  WaitStatus();
}

// 18. The item pass: files now, folders collected, registry entries deleted.
void RemoveItems(Run& run, const std::vector<vk::String>& entries) {
  // Blank lines are counted too, so the progress follows the position in the list.
  size_t done = 0;
  for (const vk::String& line : entries) {
    ++done;
    if (vk::Trim(line).empty()) continue;
    const UninstallEntry entry = ParseUninstallEntry(line);
    const vk::Streng path = vk::DecodeNarrowPath(entry.narrowPath);
    switch (entry.type) {
      case kEntryFolder:
        // Folders are only collected here; RemoveFolders handles them once every file has gone.
        run.folders.push_back(path);
        break;
      case kEntryRegistryValue:
        DeleteRecordedValue(path, run.settings.Bitness == 1);
        break;
      case kEntryRegistryKey:
        DeleteRecordedKey(path, run.settings.Bitness == 1);
        break;
      // This type always uses the 64-bit view, whatever the product's bitness.
      case kEntryRegistryKey64:
        DeleteRecordedKey(path, true);
        break;
      default: {
        ShowCurrentItem(run, path);
        SetProgress(FilePassProgress(done, entries.size()));
        // A missing file, or one reached through a link, is passed over without being counted as a
        // failure.
        if (!ReachedWithoutLinks(run, path, false) || GetFileAttributesW(vk::W(path)) == INVALID_FILE_ATTRIBUTES) break;
        if (vk::DeleteFileEx(path)) {
          // Lowercased, the form in which CleanPendingOperations compares paths.
          run.deletedFiles.insert(LowerPath(path));
        } else {
          run.failureSummary += vk::Format(u"%s %s\r\n", text(setup::txt::DeletionFailurePrefix), path);
          // The entries were cleared before this pass, so re-adding the file leaves only what
          // stayed for a later run to retry.
          AddUninstallEntry(run.data, path, kEntryFile);
        }
      }
    }
  }
}

// 19.
void CleanUpPendingAndConditional(Run& run) {
  SetProgress(92);
  // Drops pending operations for files this run already deleted.
  CleanPendingOperations(run.deletedFiles);
  RunConditionalDeletions(run.data.conditionalDeletions, false, run.settings.InstallLocation, run,
                          [&run](const vk::Streng& file) { return ReachedWithoutLinks(run, file, false); });
  SetProgress(93);
}

// 20. Deepest first; each with its empty parents inside the installation folder. A folder the
// installation made elsewhere goes alone: its parents belong to the system or to others.
void RemoveFolders(Run& run) {
  const vk::Streng& installFolder = run.settings.InstallLocation;
  // Deepest first, so a child is removed before its parent is tried.
  run.folders = FoldersDeepestFirst(std::move(run.folders));
  for (vk::Streng folder : run.folders) {
    ShowCurrentItem(run, folder);
    for (size_t level = 0; level < kMaxParentLevels; ++level) {
      // Stops at the installation folder itself (steps 27 and 28 handle it), at a link, or when
      // the folder is not empty or could not be removed.
      if (vk::EqualsNoCase(folder, installFolder) || !ReachedWithoutLinks(run, folder, true) ||
          !vk::RemoveFolderIfEmpty(folder))
        break;
      const vk::Streng parent = vk::PathFolder(folder);
      // For example, with C:\App installed, C:\App\a\b goes, then C:\App\a; at C:\App the equality
      // check stops the climb.
      if (!IsInsideFolder(parent, installFolder)) break;
      folder = parent;
    }
  }
  // A folder that stays is listed again, so that a later run removes it once it is empty.
  for (const vk::Streng& folder : run.folders)
    if (GetFileAttributesW(vk::W(folder)) != INVALID_FILE_ATTRIBUTES) AddUninstallEntry(run.data, folder, kEntryFolder);
  run.folders.clear();
}

// 21.
void WriteRemainingData(Run& run) {
  // Writes back what is left: the files that failed and the folders that stayed.
  WriteUninstallDataFile(vk::JoinPath(run.dataFolder, kUninstallDataFileName), run.data);
  // Cleared once written, since this content already sits in the file.
  ClearUninstallEntries(run.data);
}

// 22. The product's Start Menu folder and its empty parents, never the programs folder itself.
void RemoveStartMenuFolder(const Run& run) {
  const vk::Streng& name = run.settings.ProductStartMenu;
  const vk::Streng programs = SpecialFolder(run.settings.ShortcutMode == 1 ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS);
  // A blank name, or a programs folder that cannot be found, leaves the Start Menu untouched.
  if (!vk::Trim(name).empty() && !programs.empty()) {
    vk::Streng folder = vk::JoinPath(programs, name);
    // Climbs from, say, Programs\Vendor\App to Programs\Vendor until a folder is not empty, lies
    // outside programs, or 20 levels are done.
    for (size_t level = 0; level < kMaxStartMenuLevels && IsInsideFolder(folder, programs); ++level) {
      if (!vk::RemoveFolderIfEmpty(folder)) break;
      folder = vk::PathFolder(folder);
    }
  }
  WaitStatus();
}

// 23 and 24.
void RemoveRegistry(Run& run) {
  SetStatus(setup::txt::StatusRegistry);
  SetProgress(95);
  // Bitness 1 selects the 64-bit registry view for both removals.
  const bool view64 = run.settings.Bitness == 1;
  if (!run.settings.ProductRegistry.empty()) {
    RemoveProductRegistry(run.settings.ProductRegistry, view64);
    // The value is deleted only when it existed.
    run.productKey.DeleteValue(setup::entry_value::ProductRegistry);
  }
  RemoveRegistryEntries(run.data.registryEntries, view64);
}

// 25 and 26.
void RemoveFirewallAndDrivers(const Run& run) {
  SetProgress(96);
  RemoveFirewallEntries(run.data.firewall, run.settings.InstallLocation,
                        [](const vk::Streng& t) { return setup::ExpandMacros(t); });
  SetProgress(97);
  UninstallDrivers(run.data.drivers);
}

// 27 and 28.
void RemoveWholeAndSharedFolders(const Run& run) {
  // The whole tree goes only with UninstallRemovesFolder, and DeleteInstallationTree refuses
  // system and user folders.
  if (run.settings.flag(setup::flag::UninstallRemovesFolder)) DeleteInstallationTree(run.settings.InstallLocation);
  SetProgress(98);
  // The shared folder is removed only when it is empty.
  if (!vk::Trim(run.settings.SharedPath).empty()) vk::RemoveFolderIfEmpty(run.settings.SharedPath);
}

// 29. Only a complete removal gives up the data file and the entry.
void Commit(Run& run) {
  // Any failure keeps the data file, the second batch and the entry, so the uninstaller can run
  // again.
  if (!run.failureSummary.empty()) return;
  vk::DeleteFileEx(vk::JoinPath(run.dataFolder, kUninstallDataFileName));
  // The PATH change comes with the system integration (bit 12).
  RunUninstallBatch(run, run.settings.UninstallBatch2, setup::flag::UninstallBatch2Option, setup::entry_value::UninstallBatch2);
  // The handle to the entry is closed before the entry's subtree is deleted.
  run.productKey.Close();
  // With any subkeys a vendor may have added, in the view the entry was found in.
  vk::RegistryKey root;
  // Opened in run.view, the view in which FindProduct found the entry.
  if (root.Open(HKEY_LOCAL_MACHINE, kUninstallRoot, KEY_READ | DELETE | KEY_SET_VALUE | run.view))
    root.DeleteSubtree(run.givenName);
}

// 30.
void Finish(Run& run) {
  // Closed here as well, for the run in which Commit returned early.
  run.productKey.Close();
  const vk::Streng programs = SpecialFolder(run.settings.ShortcutMode == 1 ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS);
  // Tells the shell that the programs folder changed, so the Start Menu refreshes.
  if (!programs.empty()) SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW, vk::W(programs), nullptr);
  SetProgress(100);
#ifndef _WIN64
  // Restores the redirection ReadSettings turned off.
  if (run.redirectionOff) Wow64RevertWow64FsRedirection(run.redirectionState);
#endif
  // Keeps the last status line visible only while a progress window is in use.
  if (run.settings.flag(setup::flag::ProgressWindow)) WaitStatus();
  setup::User().CloseProgress();
}

// 31.
bool End(Run& run) {
  if (!run.failureSummary.empty()) {
    // With an empty format text the summary is shown alone; otherwise it fills the format's %s.
    const vk::Streng format = text(setup::txt::UninstallFailureReport);
    run.User().Notify(format.empty() ? run.failureSummary : vk::Format(format, run.failureSummary), text(setup::txt::QuestionCaption),
                      setup::Icon::Warning);
    return false;
  }
  if (run.settings.flag2(setup::flag2::UninstallCompletionMessage))
    run.User().Notify(text(setup::txt::UninstallComplete), text(setup::txt::UninstallCompleteCaption), setup::Icon::Information);
  const vk::Streng& program = setup::Context().runAfterProgram;
  // EndOfUninstall chooses whether to run the after-program and whether to restart, from the
  // restart flag, quiet mode, automatic mode and whether a program is set.
  const UninstallEnding ending = EndOfUninstall(run.settings.flag(setup::flag::UninstallRestarts), run.settings.flag(setup::flag::QuietUninstall),
                                                setup::Context().automaticMode, !program.empty());
  if (ending.runProgram) setup::LaunchProcess(program, setup::LaunchOption::ProgramFolder);
  // Now restarts without asking; Ask restarts only when the user agrees.
  if (ending.restart == UninstallRestart::Now ||
      (ending.restart == UninstallRestart::Ask && run.User().Ask(text(setup::txt::RestartQuestion), text(setup::txt::QuestionCaption), setup::Icon::Question, true)))
    setup::RequestSystemRestart();
  return true;
}

}  // namespace

// Returns false when the entry is missing, the settings are corrupt, the data cannot be loaded,
// the support offer is taken or something stayed; declining the confirmation ends the process.
bool RunUninstall(const vk::Streng& productName) {
  Run run;
  run.givenName = productName;
  if (!FindProduct(run) || !ReadSettings(run)) return false;
  // Recorded before any removal, so LastUninstall describes this run even when it stops early.
  g_outcome = {run.settings.NotifyURL, run.settings.InstallLocation, run.settings.UninstallSubdir};
  // The background needs only the settings, so it appears before the data file is loaded.
  if (!run.settings.flag(setup::flag::NoBackgroundWindow) && !setup::Context().silentMode) CreateBackgroundWindow(run);
  if (!LoadUninstallData(run)) return false;
  ClosePrograms(setup::kClosePhaseUninstall);
  if (!Confirm(run)) return false;
  ClosePrograms(setup::kClosePhaseUninstallLate);
  OpenProgressWindow(run);
  RunUninstallBatch(run, run.settings.UninstallBatch1, setup::flag::UninstallBatch1Option, setup::entry_value::UninstallBatch1);
  RestoreFileAssociations(run);
  RemoveProductFonts(run);
  RemoveLogAndSharedFiles(run);
  Unpin(run);
  RemoveInstallerPackages(run);
  SetProgress(10);
  // A copy is taken before clearing, so run.data.entries then collects only what stays.
  const std::vector<vk::String> entries = run.data.entries;
  ClearUninstallEntries(run.data);
  RemoveItems(run, entries);
  CleanUpPendingAndConditional(run);
  RemoveFolders(run);
  WriteRemainingData(run);
  RemoveStartMenuFolder(run);
  RemoveRegistry(run);
  RemoveFirewallAndDrivers(run);
  RemoveWholeAndSharedFolders(run);
  Commit(run);
  Finish(run);
  return End(run);
}

const UninstallOutcome& LastUninstall() { return g_outcome; }

}  // namespace uninstall
