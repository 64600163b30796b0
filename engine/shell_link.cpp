/*
 * Writes .lnk files through the shell's COM link object. CreateShellLink refuses an empty target
 * and wraps WriteLink. WriteLink creates the object, sets path, icon, arguments, show command and
 * working folder, then saves through the object's persist-file interface after creating the target
 * folder tree. Every failure leaves its reason in the thread's last error, with Failed translating
 * COM results. The desktop and Start Menu variants pick the folder by kLinkAllUsers, build the
 * path with WithLinkExtension and hand it back through their out-parameters.
 */
#include "engine/shell_link.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "lib/narrow_path.h"
#include "lib/win32/com.h"
#include "engine/reboot.h"
#include "engine/system_folders.h"

namespace setup {

namespace {

// The shell link object and the two interfaces it is used through, by their identifiers.
constexpr CLSID kShellLinkClass = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// A failed COM call leaves its reason as the thread's last error.
bool Failed(HRESULT hr) {
  if (SUCCEEDED(hr)) return false;
  // A Win32 error wrapped in an HRESULT is unwrapped to its plain code, so
  // HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED) becomes 5; any other failure is stored as the whole
  // HRESULT value.
  SetLastError(HRESULT_FACILITY(hr) == FACILITY_WIN32 ? DWORD(HRESULT_CODE(hr)) : DWORD(hr));
  return true;
}

bool WriteLink(const vk::Streng& path, const vk::Streng& target, const vk::Streng& arguments,
               const vk::Streng& startIn, const vk::Streng& icon, uint32_t flags) {
  // COM has to be usable on this thread before CoCreateInstance; if EnsureComApartment reports no
  // apartment, nothing is created.
  if (!vk::EnsureComApartment()) return false;
  vk::ComPtr<IShellLinkW> link;
  if (Failed(CoCreateInstance(kShellLinkClass, nullptr, CLSCTX_INPROC_SERVER, kShellLinkW, link.PutVoid())))
    return false;
  if (Failed(link->SetPath(vk::W(target)))) return false;
  if (Failed(link->SetIconLocation(vk::W(icon.empty() ? target : icon), 0))) return false;
  if (!arguments.empty() && Failed(link->SetArguments(vk::W(arguments)))) return false;
  // A show command of 0 leaves the link's own default in place.
  if (const int show = ShortcutShowCommand(flags); show && Failed(link->SetShowCmd(show))) return false;
  if (const vk::Streng folder = ShortcutWorkingFolder(startIn);
      !folder.empty() && Failed(link->SetWorkingDirectory(vk::W(folder))))
    return false;
  vk::ComPtr<IPersistFile> file;
  if (Failed(link->QueryInterface(kPersistFile, file.PutVoid()))) return false;
  // The extension is added before the folder is taken, so the folder created is that of the final
  // file name.
  const vk::Streng linkPath = WithLinkExtension(path);
  const vk::Streng folder = vk::PathFolder(linkPath);
  // The result of CreateFolderTree is not consulted; Save's result alone decides the return value.
  if (!folder.empty()) CreateFolderTree(folder);
  return !Failed(file->Save(vk::W(linkPath), FALSE));
}

}  // namespace

vk::Streng WithLinkExtension(const vk::Streng& path) {
  // Compares the last four characters without case, so "App.LNK" is kept as it is and "App"
  // becomes "App.lnk"; a path shorter than four characters always gets the extension.
  if (path.size() >= 4 && vk::EqualsNoCase(std::u16string_view(path).substr(path.size() - 4), u".lnk")) return path;
  return path + u".lnk";
}

bool CreateShellLink(const vk::Streng& path, const vk::Streng& target, const vk::Streng& arguments,
                     const vk::Streng& startIn, const vk::Streng& icon, uint32_t flags) {
  // Checked before any COM work, so an empty target never creates an object.
  if (target.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Any exception out of WriteLink is reported as ERROR_NOT_ENOUGH_MEMORY and false, so none
  // leaves this function.
  try {
    return WriteLink(path, target, arguments, startIn, icon, flags);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
}

bool CreateDesktopShortcut(const vk::Streng& name, const vk::Streng& target, const vk::Streng& arguments,
                           const vk::Streng& startIn, vk::Streng& outPath, const vk::Streng& icon, uint32_t flags) {
  const bool allUsers = (flags & kLinkAllUsers) != 0;
  outPath = WithLinkExtension(vk::JoinPath(FolderPath(allUsers ? SystemFolder::DesktopAll : SystemFolder::Desktop), name));
  // Only the kLinkAllUsers bit is passed on, so the show-command bits of flags never reach
  // ShortcutShowCommand.
  return CreateShellLink(outPath, target, arguments, startIn, icon, flags & kLinkAllUsers);
}

bool CreateStartMenuShortcut(const vk::Streng& name, const vk::Streng& target, const vk::Streng& arguments,
                             const vk::Streng& startIn, vk::Streng& outCommonPath, vk::Streng& outUserPath,
                             const vk::Streng& icon, uint32_t flags) {
  const bool allUsers = (flags & kLinkAllUsers) != 0;
  // Cleared first, so a failed call or a single-folder run never leaves an old path in it.
  outUserPath.clear();
  outCommonPath =
      WithLinkExtension(vk::JoinPath(FolderPath(allUsers ? SystemFolder::SMProgramsAll : SystemFolder::SMPrograms), name));
  // The first link is required; if it fails, the call fails and no second link is tried.
  if (!CreateShellLink(outCommonPath, target, arguments, startIn, icon, flags)) return false;
  // Windows 95 and 98 show the user's Programs folder only.
  if (allUsers && !OperatingSystemInfo().ntPlatform) {
    const vk::Streng user = WithLinkExtension(vk::JoinPath(FolderPath(SystemFolder::SMPrograms), name));
    // Skipped when both paths are the same apart from letter case; a failed second link does not
    // fail the call, it only leaves outUserPath empty.
    if (!vk::EqualsNoCase(user, outCommonPath) && CreateShellLink(user, target, arguments, startIn, icon, flags))
      outUserPath = user;
  }
  return true;
}

}  // namespace setup
