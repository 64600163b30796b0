/*
 * Gathers facts about the running Windows once and keeps them for the rest of the run. The version
 * record comes from RtlGetVersion, or from GetVersionExW if that fails. It then adds the product
 * type (major version above 5), the native processor architecture, the WOW64 state, the edition
 * metrics, a Wine version when there is one, and the ReleaseId on Windows 10 workstations.
 */
#include "engine/os_facts.h"

#include <windows.h>

#include "lib/win32/registry.h"
#include "lib/win32/system_library.h"

namespace setup {

namespace {

// GetVersionEx is told a compatibility version by the manifest; RtlGetVersion is not.
using RtlGetVersionFn = LONG WINAPI(OSVERSIONINFOEXW*);
using WineGetVersionFn = const char* CDECL();

vk::String ReadReleaseId() {
  vk::RegistryKey key;
  // An unreadable key or value gives an empty release ID.
  if (!key.Open(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows NT\\CurrentVersion", KEY_QUERY_VALUE)) return {};
  // Short numbers such as "2009"; anything longer is not one.
  return vk::StrengToAnsi(key.ReadText(u"ReleaseId", 63).value_or(vk::Streng()));
}

}  // namespace

OsFacts GatherOsFacts() {
  OsFacts f;
  // Both modules are always loaded in a Win32 process; no library search is involved.
  const vk::Library ntdll = vk::LoadedSystemLibrary(L"ntdll.dll");
  const vk::Library kernel32 = vk::LoadedSystemLibrary(L"kernel32.dll");

  OSVERSIONINFOEXW version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  bool haveVersion = false;
  // RtlGetVersion returns 0 (STATUS_SUCCESS) when it fills the record.
  if (auto rtlGetVersion = ntdll.GetProc<RtlGetVersionFn>("RtlGetVersion"))
    haveVersion = rtlGetVersion(&version) == 0;
  if (!haveVersion) {
    // Cleared so that nothing from the failed call is left behind, and the size field is set
    // again.
    version = {};
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The cast works because OSVERSIONINFOEXW begins with OSVERSIONINFOW's layout, and the size
    // field asks for the extended record.
    haveVersion = GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version)) != 0;
#pragma GCC diagnostic pop
  }
  // Without a version, every field keeps its default.
  if (haveVersion) {
    f.major = version.dwMajorVersion;
    f.minor = version.dwMinorVersion;
    f.platform = version.dwPlatformId;
    // On 9x the build number's high word repeats the version.
    f.build = f.platform == kPlatformWindows9x ? (version.dwBuildNumber & 0xFFFF)
                                               : version.dwBuildNumber;
    // Forces a terminating zero so that the conversion stops inside the array.
    version.szCSDVersion[std::size(version.szCSDVersion) - 1] = 0;
    f.servicePack = vk::StrengToAnsi(vk::FromW(version.szCSDVersion));
    f.suiteMask = version.wSuiteMask;
    f.productType = version.wProductType;
  }

  // GetProductInfo exists only from major version 6; the service pack numbers are zero when no
  // record was obtained.
  if (f.major > 5) {
    if (auto getProductInfo = kernel32.GetProc<decltype(GetProductInfo)>("GetProductInfo")) {
      DWORD type = 0;
      if (getProductInfo(f.major, f.minor, version.wServicePackMajor, version.wServicePackMinor,
                         &type))
        f.productInfo = type;
    }
  }

  SYSTEM_INFO info = {};
  // GetNativeSystemInfo reports the real architecture under WOW64, where GetSystemInfo would
  // report the emulated one.
  if (auto getNativeSystemInfo = kernel32.GetProc<decltype(GetNativeSystemInfo)>("GetNativeSystemInfo"))
    getNativeSystemInfo(&info);
  else
    GetSystemInfo(&info);
  f.processorArchitecture = info.wProcessorArchitecture;

  if (auto isWow64Process = kernel32.GetProc<decltype(IsWow64Process)>("IsWow64Process")) {
    BOOL wow64 = FALSE;
    // If the call fails, wow64 keeps its default.
    if (isWow64Process(GetCurrentProcess(), &wow64)) f.wow64 = wow64 != FALSE;
  }

  // These are SM_TABLETPC, SM_MEDIACENTER, SM_STARTER and SM_SERVERR2.
  f.tabletPc = GetSystemMetrics(86) != 0;
  f.mediaCenter = GetSystemMetrics(87) != 0;
  f.starter = GetSystemMetrics(88) != 0;
  f.serverR2 = GetSystemMetrics(89) != 0;

  // ntdll exports wine_get_version only under Wine; strnlen caps the copy at 256 characters.
  if (auto wineGetVersion = ntdll.GetProc<WineGetVersionFn>("wine_get_version")) {
    if (const char* v = wineGetVersion()) f.emulatorVersion.assign(v, strnlen(v, 256));
  }

  // The ReleaseId is read only for NT 10.0 workstations, not for servers or older systems.
  if (f.platform == kPlatformNT && f.major == 10 && f.minor == 0 && f.isWorkstation())
    f.releaseId = ReadReleaseId();
  return f;
}

const OsFacts& SystemOsFacts() {
  // The function-local static is built on the first call, once even with several threads (C++11).
  static const OsFacts facts = GatherOsFacts();
  return facts;
}

vk::String DescribeOperatingSystem(uint32_t flags) {
  return DescribeOperatingSystem(SystemOsFacts(), flags);
}

}  // namespace setup
