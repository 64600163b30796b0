// The loader of system DLLs and the typed look-up of their functions, on the real loader.
#include "lib/win32/system_library.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using vk::Streng;

Streng SystemFolder() {
  wchar_t buffer[MAX_PATH];
  const UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
  // GetSystemDirectoryW returns the size it needs when the buffer is too small, so an n of
  // MAX_PATH or more yields an empty path instead of a truncated one.
  return vk::FromW(buffer, n < MAX_PATH ? n : 0);
}

Streng ModulePath(HMODULE module) {
  wchar_t buffer[MAX_PATH];
  const DWORD n = GetModuleFileNameW(module, buffer, MAX_PATH);
  // GetModuleFileNameW returns MAX_PATH when it truncates, and that case also yields an empty
  // path.
  return vk::FromW(buffer, n < MAX_PATH ? n : 0);
}

TEST(SystemLibrary, ComesFromTheSystemFolderWithTypedFunctions) {
  const vk::Library version = vk::LoadSystemLibrary(L"version.dll");
  ASSERT_TRUE(version) << GetLastError();
  // The module actually loaded must be the copy in the system folder.
  EXPECT_TRUE(vk::EqualsNoCase(ModulePath(version.get()), SystemFolder() + u"\\version.dll"))
      << vk::StrengToUtf8(ModulePath(version.get()));
  // GetProc takes the function type, so the pointer it returns is called with the real signature
  // below.
  const auto size = version.GetProc<decltype(GetFileVersionInfoSizeW)>("GetFileVersionInfoSizeW");
  ASSERT_NE(size, nullptr);
  DWORD handle = 0;
  EXPECT_GT(size(vk::W(ModulePath(version.get())), &handle), 0u) << "the DLL has a version of its own";
  EXPECT_EQ(version.GetProc<void()>("NoSuchFunction"), nullptr);
  // A default-constructed Library holds no module, and GetProc on it gives null.
  EXPECT_EQ(vk::Library().GetProc<void()>("GetFileVersionInfoSizeW"), nullptr) << "no DLL, no function";
}

TEST(SystemLibrary, NamesWithAFolderAreRefused) {
  // A relative path, a forward-slash path and an absolute path are all refused; LoadSystemLibrary
  // takes bare file names.
  for (const wchar_t* name : {L"..\\system32\\version.dll", L"sub/version.dll", L"C:\\windows\\system32\\version.dll"}) {
    SetLastError(0);
    EXPECT_FALSE(vk::LoadSystemLibrary(name)) << vk::StrengToUtf8(vk::FromW(name));
  }
}

TEST(SystemLibrary, AnAlreadyLoadedOneIsTakenAsItIs) {
  const vk::Library kernel = vk::LoadedSystemLibrary(L"kernel32.dll");
  ASSERT_TRUE(kernel);
  EXPECT_EQ(kernel.get(), GetModuleHandleW(L"kernel32.dll"));
  const auto processId = kernel.GetProc<decltype(GetCurrentProcessId)>("GetCurrentProcessId");
  ASSERT_NE(processId, nullptr);
  EXPECT_EQ(processId(), GetCurrentProcessId());
  // Nothing is loaded for a DLL the process does not have.
  if (GetModuleHandleW(L"msi.dll")) GTEST_SKIP() << "msi.dll is loaded already";
  EXPECT_FALSE(vk::LoadedSystemLibrary(L"msi.dll"));
  EXPECT_EQ(GetModuleHandleW(L"msi.dll"), nullptr);
}

TEST(SystemLibrary, ADllOfTheProductLoadsByItsFullPathOnly) {
  EXPECT_TRUE(vk::LoadDllAt(SystemFolder() + u"\\version.dll"));
  // A bare name, a drive-relative name, a relative path and an empty string are all refused.
  for (const char16_t* path : {u"version.dll", u"C:version.dll", u"system32\\version.dll", u""})
    EXPECT_FALSE(vk::LoadDllAt(path)) << vk::StrengToUtf8(path);
}

}  // namespace
