/*
 * Resolves the special folders and system facts behind the path macros. Each folder function is a
 * FirstOf chain over single sources: the shell's special-folder call, the known-folder call, Shell
 * Folders and CurrentVersion registry values, environment variables and fixed fallbacks. Later
 * sources run only when every earlier one gave empty text. The shell32 functions, the temporary
 * folder and the OS facts are determined once and kept; everything else is read again on each
 * call. SystemMacroValues hands these functions to the macro expander, and CommandInterpreterPath
 * picks the command interpreter from the same sources.
 */
#include "engine/system_folders.h"

#include "engine/os_facts.h"

#include <shlobj.h>

#include <vector>

#include "lib/narrow_path.h"
#include "lib/win32/fileops.h"
#include "lib/win32/registry.h"
#include "lib/win32/system_library.h"

namespace setup {

using vk::Streng;
using vk::W;

namespace {

// Known folders, by their fixed ids.
constexpr GUID kProgramFilesX64 = {0x6D809377, 0x6AF0, 0x444B, {0x89, 0x57, 0xA3, 0x77, 0x3F, 0x02, 0x20, 0x0E}};
constexpr GUID kProgramFiles = {0x905E63B6, 0xC1BF, 0x494E, {0xB2, 0x9C, 0x65, 0xB7, 0x32, 0xD3, 0xD2, 0x1A}};
constexpr GUID kProgramFilesX86 = {0x7C5A40EF, 0xA0FB, 0x4BFC, {0x87, 0x4A, 0xC0, 0xF2, 0xE0, 0xB9, 0xFA, 0x8E}};
constexpr GUID kCommonFilesX64 = {0x6365D5A7, 0x0F0D, 0x45E5, {0x87, 0xF6, 0x0D, 0xA5, 0x6B, 0x6A, 0x4F, 0x7D}};
constexpr GUID kCommonFiles = {0xF7F1ED05, 0x9F6D, 0x47A2, {0xAA, 0xAE, 0x29, 0xD3, 0x17, 0xC6, 0xF0, 0x66}};
constexpr GUID kCommonFilesX86 = {0xDE974D24, 0xD9C6, 0x4D3E, {0xBF, 0x91, 0xF4, 0x45, 0x51, 0x20, 0xB9, 0x17}};

constexpr wchar_t kCurrentVersion[] = L"Software\\Microsoft\\Windows\\CurrentVersion";

Streng SystemDirectory() {
  wchar_t buffer[MAX_PATH + 1];
  // A count of 0 means failure, and a count of MAX_PATH or more means the path did not fit (the
  // call then returns the size needed); both give empty text rather than a cut path.
  const UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? vk::FromW(buffer, n) : Streng();
}

Streng WindowsDirectory() {
  wchar_t buffer[MAX_PATH + 1];
  const UINT n = GetWindowsDirectoryW(buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? vk::FromW(buffer, n) : Streng();
}

Streng InWindows(std::u16string_view name) { return vk::JoinPath(WindowsDirectory(), name); }

// The shell's folder functions, taken from the system folder's shell32 on first use; an old
// shell32 without them simply skips those sources.
struct ShellFunctions {
  using SpecialFolderPathW = BOOL WINAPI(HWND, LPWSTR, int, BOOL);
  using KnownFolderPath = HRESULT WINAPI(REFGUID, DWORD, HANDLE, PWSTR*);

  // Loaded when ShellApi first builds the struct and kept for the process; a missing export leaves
  // its pointer null, and ShellFolderPath or KnownFolderPath then return empty.
  vk::Library module = vk::LoadSystemLibrary(L"shell32.dll");
  SpecialFolderPathW* specialFolderPath = module.GetProc<SpecialFolderPathW>("SHGetSpecialFolderPathW");
  KnownFolderPath* knownFolderPath = module.GetProc<KnownFolderPath>("SHGetKnownFolderPath");
};

const ShellFunctions& ShellApi() {
  // A function-local static, so it is built once, and the language makes that first initialisation
  // thread-safe.
  static const ShellFunctions functions;
  return functions;
}

// A string value of at most maxChars characters; empty when it is missing, of another type or
// longer, so that the chain goes on to its next source rather than use a cut path.
Streng ReadRegistryText(HKEY root, const Streng& keyPath, const Streng& valueName, size_t maxChars,
                        REGSAM view = 0) {
  vk::RegistryKey key;
  // Only KEY_QUERY_VALUE is asked for; view adds KEY_WOW64_32KEY or KEY_WOW64_64KEY when a caller
  // wants a particular registry view.
  if (!key.Open(root, keyPath, KEY_QUERY_VALUE | view)) return {};
  return key.ReadText(valueName, maxChars).value_or(Streng());
}

Streng ExpandEnvironment(const Streng& text) {
  // Called without a buffer, the function returns the size needed, terminator included; 0 means
  // failure, and the text is then returned unexpanded.
  const DWORD needed = ExpandEnvironmentStringsW(W(text), nullptr, 0);
  if (needed == 0) return text;
  std::vector<wchar_t> buffer(needed + 1, L'\0');
  const DWORD n = ExpandEnvironmentStringsW(W(text), buffer.data(), needed + 1);
  // A result larger than the buffer means the text grew between the two calls; the unexpanded text
  // is returned then as well.
  if (n == 0 || n > needed + 1) return text;
  return vk::FromW(buffer.data());
}

// A chain: the first source that gives a non-empty text.
template <class... Sources>
Streng FirstOf(Sources&&... sources) {
  Streng out;
  ((out.empty() ? void(out = sources()) : void()), ...);
  return out;
}

Streng Shell(int csidl) { return ShellFolderPath(csidl); }
// AllUsers reads HKEY_LOCAL_MACHINE and PerUser reads HKEY_CURRENT_USER, both under the same Shell
// Folders key.
Streng AllUsers(std::u16string_view name) { return ShellFoldersValue(true, name); }
Streng PerUser(std::u16string_view name) { return ShellFoldersValue(false, name); }

Streng StartMenu() {
  return FirstOf([] { return Shell(CSIDL_STARTMENU); }, [] { return PerUser(u"Start Menu"); },
                 [] { return InWindows(u"Start Menu"); });
}

Streng SMPrograms() {
  // The last fallback runs StartMenu's whole chain again, so the Windows folder's "Start
  // Menu\Programs" is reached only when every earlier source is empty.
  return FirstOf([] { return Shell(CSIDL_PROGRAMS); }, [] { return PerUser(u"Programs"); },
                 [] { return vk::JoinPath(StartMenu(), u"Programs"); });
}

Streng Startup() {
  // Ends under SMPrograms' chain, so the fallback depth here is three chains deep.
  return FirstOf([] { return Shell(CSIDL_STARTUP); }, [] { return PerUser(u"Startup"); },
                 [] { return vk::JoinPath(SMPrograms(), u"StartUp"); });
}

Streng Desktop() {
  return FirstOf([] { return Shell(CSIDL_DESKTOPDIRECTORY); }, [] { return PerUser(u"Desktop"); },
                 [] { return InWindows(u"Desktop"); });
}

Streng Document() {
  // The last resort is a fixed path, not one derived from the Windows folder.
  return FirstOf([] { return Shell(CSIDL_PERSONAL); }, [] { return PerUser(u"Personal"); },
                 [] { return Streng(u"c:\\My Documents"); });
}

Streng Favorites() {
  return FirstOf([] { return Shell(CSIDL_FAVORITES); }, [] { return PerUser(u"Favorites"); },
                 [] { return InWindows(u"Favorites"); });
}

Streng DeviceFolder() {
  // A DevicePath value goes through DeviceDirFromValue together with %SystemRoot%; if either the
  // value or that result is empty, the Windows folder's INF is used.
  Streng value = CurrentVersionValue(u"DevicePath");
  if (!value.empty()) {
    value = DeviceDirFromValue(value, EnvironmentFolder(u"SystemRoot"));
    if (!value.empty()) return value;
  }
  return InWindows(u"INF");
}

Streng InetpubFolder() {
  // At most 64 characters; a longer or missing value counts as absent and the fixed default is
  // used. A value that is read is expanded before InetpubFromWebRoot works on it.
  Streng root = ReadRegistryText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\INetStp", u"PathWWWRoot", 64);
  root = root.empty() ? Streng(u"c:\\Inetpub\\wwwroot") : ExpandEnvironment(root);
  return InetpubFromWebRoot(root);
}

Streng SystemFolderPath() {
  Streng path = SystemDirectory();
  if (!path.empty()) return path;
  // Without GetSystemDirectoryW, the name depends on the platform: System32 on NT, System
  // otherwise.
  return InWindows(OperatingSystemInfo().ntPlatform ? u"System32" : u"System");
}

Streng BootDrive() {
  // BootDir is limited to 64 characters; a missing or longer value reaches BootDriveFromValue as
  // empty text.
  return BootDriveFromValue(
      ReadRegistryText(HKEY_LOCAL_MACHINE, Streng(u"Software\\Microsoft\\Windows\\CurrentVersion\\Setup"),
                       u"BootDir", 64));
}

Streng FindTemporaryFolder() {
  wchar_t buffer[MAX_PATH + 1];
  // GetTempPathW returns the size needed when the path does not fit, so n above MAX_PATH gives
  // empty here; a path that is not an existing folder is also rejected.
  const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  Streng path = n > 0 && n <= MAX_PATH ? vk::FromW(buffer, n) : Streng();
  if (path.empty() || !vk::IsFolder(path)) {
    path = InWindows(u"temp");
    if (!vk::IsFolder(path)) {
      path = u"c:\\temp";
      // The result of CreateDirectoryW is not consulted; the path is returned either way.
      CreateDirectoryW(W(path), nullptr);
    }
  }
  // A drive root keeps its backslash, so that it stays the root.
  return TrimRegistryFolder(std::move(path));
}

// The %OS% facts, from the system facts gathered once per run.
OsInfo QueryOperatingSystem() {
  // Reached only through OperatingSystemInfo, which keeps the result for the process.
  const OsFacts& f = SystemOsFacts();
  OsInfo os;
  os.ntPlatform = f.platform == kPlatformNT;
  os.major = f.major;
  os.minor = f.minor;
  os.build = f.build;
  os.productType = f.productType;
  os.productInfo = f.productInfo;
  os.homeServer52 = (f.suiteMask & VER_SUITE_WH_SERVER) != 0;
  os.serverR252 = f.serverR2;
  // Three routes lead to true: a 64-bit process, which can only run on 64-bit Windows; is64Bit()
  // from the facts; and processor architecture 12, marked ARM64 in the code.
  os.windows64 = sizeof(void*) == 8 || f.is64Bit() || f.processorArchitecture == 12 /* ARM64 */;
  return os;
}

}  // namespace

Streng ShellFolderPath(int csidl) {
  const auto call = ShellApi().specialFolderPath;
  if (!call) return {};
  // 262 characters, zeroed; the last one is forced to a terminator after the call, so FromW always
  // stops inside the buffer.
  wchar_t buffer[262] = {};
  // No owner window, and FALSE means a folder that does not exist is not created.
  if (!call(nullptr, buffer, csidl, FALSE)) return {};
  buffer[261] = L'\0';
  return vk::FromW(buffer);
}

Streng KnownFolderPath(const GUID& id) {
  const auto call = ShellApi().knownFolderPath;
  if (!call) return {};
  PWSTR path = nullptr;
  const HRESULT hr = call(id, 0, nullptr, &path);
  Streng out = SUCCEEDED(hr) && path ? vk::FromW(path) : Streng();
  // The shell allocates path with the COM allocator. It is freed on failure too, and CoTaskMemFree
  // accepts null.
  CoTaskMemFree(path);
  return out;
}

Streng ShellFoldersValue(bool allUsers, std::u16string_view name) {
  // The name may carry a subkey: the part after its last backslash is the value.
  const Streng full = Streng(u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\") + Streng(name);
  // The prefix ends in a backslash, so one is always found. For "Common Startup" the key is
  // "...\Shell Folders" and the value is "Common Startup"; for "Sub\Name" the key gains "\Sub" and
  // the value is "Name".
  const size_t cut = full.rfind(u'\\');
  return TrimRegistryFolder(ReadRegistryText(allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
                                             full.substr(0, cut), full.substr(cut + 1), 4096));
}

Streng CurrentVersionValue(std::u16string_view name, REGSAM view) {
  return TrimRegistryFolder(
      ReadRegistryText(HKEY_LOCAL_MACHINE, vk::FromW(kCurrentVersion), Streng(name), 4096, view));
}

Streng EnvironmentFolder(std::u16string_view name) {
  const Streng key(name);
  const DWORD needed = GetEnvironmentVariableW(W(key), nullptr, 0);
  // needed counts the terminator; a missing variable gives 0, and sizes of 65536 or more are
  // refused.
  if (needed == 0 || needed >= 65536) return {};
  std::vector<wchar_t> buffer(needed, L'\0');
  const DWORD n = GetEnvironmentVariableW(W(key), buffer.data(), needed);
  // On success n excludes the terminator and so is below needed. A variable that grew in between
  // gives n of needed or more, and an empty one gives 0; both yield empty text.
  return n > 0 && n < needed ? vk::FromW(buffer.data(), n) : Streng();
}

Streng ProgramFilesFolder(int mode) {
  switch (mode) {
    case kBits64:
      // The 64-bit folder comes from the known folder, then ProgramW6432, then the native chain
      // passed through WithoutX86.
      return FirstOf([] { return KnownFolderPath(kProgramFilesX64); },
                     [] { return EnvironmentFolder(u"ProgramW6432"); },
                     [] { return WithoutX86(ProgramFilesFolder(kBitsNative)); });
    case kBits32:
      // Only a 64-bit process asks for it: its own view names the 32-bit folder "(x86)".
      if (sizeof(void*) == 8)
        return FirstOf([] { return Shell(CSIDL_PROGRAM_FILESX86); },
                       [] { return KnownFolderPath(kProgramFilesX86); },
                       [] { return CurrentVersionValue(u"ProgramFilesDir (x86)", KEY_WOW64_64KEY); },
                       [] { return Streng(u"c:\\Program Files (x86)"); });
      // In a 32-bit process the native chain already names its own Program Files, so kBits32 falls
      // into it.
      [[fallthrough]];
    default:
      // The native chain ends in a fixed path, so it never yields empty text.
      return FirstOf([] { return Shell(CSIDL_PROGRAM_FILES); }, [] { return KnownFolderPath(kProgramFiles); },
                     [] { return CurrentVersionValue(u"ProgramFilesDir"); },
                     [] { return Streng(u"c:\\Program Files"); });
  }
}

Streng CommonFilesFolder(int mode) {
  switch (mode) {
    case kBits64:
      return FirstOf([] { return KnownFolderPath(kCommonFilesX64); },
                     [] { return EnvironmentFolder(u"CommonProgramW6432"); },
                     [] { return WithoutX86(CommonFilesFolder(kBitsNative)); });
    case kBits32:
      if (sizeof(void*) == 8)
        return FirstOf([] { return Shell(CSIDL_PROGRAM_FILES_COMMONX86); },
                       [] { return KnownFolderPath(kCommonFilesX86); },
                       [] { return CurrentVersionValue(u"CommonFilesDir (x86)", KEY_WOW64_64KEY); },
                       [] { return vk::JoinPath(ProgramFilesFolder(kBits32), u"Common Files"); });
      [[fallthrough]];
    default:
      // This never yields empty either: its last source joins onto ProgramFilesFolder, which
      // always gives text.
      return FirstOf([] { return Shell(CSIDL_PROGRAM_FILES_COMMON); }, [] { return KnownFolderPath(kCommonFiles); },
                     [] { return CurrentVersionValue(u"CommonFilesDir"); },
                     [] { return vk::JoinPath(ProgramFilesFolder(kBitsNative), u"Common Files"); });
  }
}

Streng FolderPath(SystemFolder which) {
  using F = SystemFolder;
  switch (which) {
    case F::AppDataAll:
      // Both AppData entries fall back to the native Common Files folder rather than to a path
      // under Windows.
      return FirstOf([] { return Shell(CSIDL_COMMON_APPDATA); }, [] { return AllUsers(u"Common AppData"); },
                     [] { return CommonFilesFolder(kBitsNative); });
    case F::AppData:
      return FirstOf([] { return Shell(CSIDL_APPDATA); }, [] { return PerUser(u"AppData"); },
                     [] { return CommonFilesFolder(kBitsNative); });
    case F::BootDrive: return BootDrive();
    case F::DesktopAll:
      return FirstOf([] { return Shell(CSIDL_COMMON_DESKTOPDIRECTORY); },
                     [] { return AllUsers(u"Common Desktop"); }, Desktop);
    case F::Desktop: return Desktop();
    case F::Device: return DeviceFolder();
    case F::DocumentAll:
      return FirstOf([] { return Shell(CSIDL_COMMON_DOCUMENTS); }, [] { return AllUsers(u"Common Documents"); },
                     Document);
    case F::Document: return Document();
    case F::FavoritesAll:
      return FirstOf([] { return Shell(CSIDL_COMMON_FAVORITES); }, [] { return AllUsers(u"Common Favorites"); },
                     Favorites);
    case F::Favorites: return Favorites();
    case F::Fonts:
      return FirstOf([] { return Shell(CSIDL_FONTS); }, [] { return PerUser(u"Fonts"); },
                     [] { return InWindows(u"Fonts"); });
    case F::Inetpub: return InetpubFolder();
    case F::Media:
      return FirstOf([] { return CurrentVersionValue(u"MediaPath"); }, [] { return InWindows(u"Media"); });
    case F::SMProgramsAll:
      return FirstOf([] { return Shell(CSIDL_COMMON_PROGRAMS); }, [] { return AllUsers(u"Common Programs"); },
                     [] { return ParentPath(AllUsers(u"Common Startup")); }, SMPrograms);
    case F::SMPrograms: return SMPrograms();
    case F::StartMenuAll:
      return FirstOf([] { return Shell(CSIDL_COMMON_STARTMENU); }, [] { return AllUsers(u"Common Start Menu"); },
                     [] { return ParentPath(ParentPath(AllUsers(u"Common Startup"))); }, StartMenu);
    case F::StartMenu: return StartMenu();
    case F::StartupAll:
      return FirstOf([] { return Shell(CSIDL_COMMON_STARTUP); }, [] { return AllUsers(u"Common Startup"); },
                     Startup);
    case F::Startup: return Startup();
    case F::System: return SystemFolderPath();
    case F::Windows: return WindowsDirectory();
  }
  // Reached only for a value outside the enumeration, and gives empty text.
  return {};
}

Streng TemporaryFolder() {
  // Determined on the first call; later calls return the kept copy, even if that folder has since
  // been removed.
  static const Streng folder = FindTemporaryFolder();
  return folder;
}

const OsInfo& OperatingSystemInfo() {
  static const OsInfo info = QueryOperatingSystem();
  return info;
}

Streng ModulePath() {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  while (true) {
    // A count equal to the buffer size means the name was cut. The buffer then doubles, 261 to 522
    // to 1044 and on to 33408, and once the size reaches 32768 with the name still cut, empty is
    // returned.
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return vk::FromW(buffer.data(), n);
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<Streng> SystemMacroValues::environment(std::u16string_view name) const {
  const Streng key(name);
  // Cleared first so that a 0 return can be told apart: ERROR_ENVVAR_NOT_FOUND means unset
  // (nullopt), and anything else means set but empty.
  SetLastError(ERROR_SUCCESS);
  DWORD needed = GetEnvironmentVariableW(W(key), nullptr, 0);
  if (needed == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return Streng();  // set, and empty
  }
  // The variable may change between the two calls; ask again with the size it then needs.
  for (int round = 0; round < 3; ++round) {
    std::vector<wchar_t> buffer(needed, L'\0');
    const DWORD n = GetEnvironmentVariableW(W(key), buffer.data(), needed);
    if (n == 0) return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<Streng>(Streng());
    // n below needed is success; otherwise n is the size now needed, and the next round retries
    // with it. Three rounds without success give nullopt.
    if (n < needed) return vk::FromW(buffer.data(), n);
    needed = n;
  }
  return std::nullopt;
}

vk::Streng CommandInterpreterPath() {
#ifndef _WIN64
  constexpr int kCsidlSystemX86 = 41;
#endif
  wchar_t buffer[MAX_PATH * 2];
  // The count includes the terminator, so n - 1 characters are taken and n of 1 means an empty
  // result. With COMSPEC unset, the text stays "%comspec%", which is not absolute, so the code
  // falls through to the fallbacks.
  const DWORD n = ExpandEnvironmentStringsW(L"%comspec%", buffer, DWORD(std::size(buffer)));
  if (n > 1 && n <= std::size(buffer)) {
    // Only an absolute path to an existing file: a bare name would be looked for in the working
    // folder first, which may be one that anybody can write.
    const vk::Streng path = vk::FromW(buffer, n - 1);
    if (vk::IsAbsolutePath(path) && vk::IsFile(path)) return path;
  }
  const OsInfo& os = OperatingSystemInfo();
  // Non-NT systems of major version 4 get command.com in the Windows folder.
  if (!os.ntPlatform && os.major == 4) return vk::JoinPath(FolderPath(SystemFolder::Windows), u"command.com");
#ifdef _WIN64
  // A 64-bit build runs the system's own interpreter, not the 32-bit one beside it.
  const vk::Streng system = FolderPath(SystemFolder::System);
#else
  // A 32-bit build asks the shell for this folder first; if that gives nothing, it takes the
  // System folder chain.
  vk::Streng system = ShellFolderPath(kCsidlSystemX86);
  if (system.empty()) system = FolderPath(SystemFolder::System);
#endif
  return vk::JoinPath(system, u"cmd.exe");
}

}  // namespace setup
