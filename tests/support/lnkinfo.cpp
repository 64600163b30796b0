// Test-only program that reads shortcuts back through the shell's link object, as Explorer does:
//
//   lnkinfo FILE...
//
// Prints for each file a line "file=FILE" and then UTF-8 lines "name=value": target, arguments,
// workdir, icon (path,index), show (the show command, from the file's header) and description. A file that cannot be
// loaded prints "error=0x...". Exits 1 when any could not be loaded, 2 on a bad command line.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <stdio.h>

#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? size_t(n) : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  if (!out.empty()) out.pop_back();
  return out;
}

long HeaderShowCommand(const wchar_t* file) {
  HANDLE h = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  unsigned char header[0x40] = {};
  DWORD got = 0;
  const BOOL read = ReadFile(h, header, sizeof header, &got, nullptr);
  CloseHandle(h);
  if (!read || got < sizeof header) return -1;
  return long(header[0x3C] | header[0x3D] << 8 | header[0x3E] << 16 | unsigned(header[0x3F]) << 24);
}

bool Show(const wchar_t* file) {
  printf("file=%s\n", Utf8(file).c_str());
  IShellLinkW* link = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link));
  IPersistFile* persist = nullptr;
  if (SUCCEEDED(hr)) hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
  if (SUCCEEDED(hr)) hr = persist->Load(file, STGM_READ);
  if (FAILED(hr)) {
    printf("error=0x%08lx\n", static_cast<unsigned long>(hr));
    if (persist) persist->Release();
    if (link) link->Release();
    return false;
  }
  wchar_t text[4096];
  text[0] = 0;
  link->GetPath(text, 4096, nullptr, SLGP_RAWPATH);
  printf("target=%s\n", Utf8(text).c_str());
  text[0] = 0;
  link->GetArguments(text, 4096);
  printf("arguments=%s\n", Utf8(text).c_str());
  text[0] = 0;
  link->GetWorkingDirectory(text, 4096);
  printf("workdir=%s\n", Utf8(text).c_str());
  int index = 0;
  text[0] = 0;
  link->GetIconLocation(text, 4096, &index);
  printf("icon=%s,%d\n", Utf8(text).c_str(), index);
  // Wine's link object does not take the show command back from a loaded file: it is read from
  // the file's header (offset 0x3C, 32 bits little-endian), where every system stores it.
  printf("show=%ld\n", HeaderShowCommand(file));
  text[0] = 0;
  link->GetDescription(text, 4096);
  printf("description=%s\n", Utf8(text).c_str());
  persist->Release();
  link->Release();
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    fputs("usage: lnkinfo FILE...\n", stderr);
    return 2;
  }
  CoInitialize(nullptr);
  bool all = true;
  for (int i = 1; i < argc; ++i) all = Show(argv[i]) && all;
  fflush(stdout);
  CoUninitialize();
  return all ? 0 : 1;
}
