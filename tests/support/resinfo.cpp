// Test-only program that reads a file's icon and version information through the system, as
// Explorer and the file's property pages do:
//
//   resinfo FILE
//
// Prints UTF-8 lines "name=value": icons (the count ExtractIconExW finds), large and small (the
// sizes of the icons it makes of the first icon group for the two system sizes, WxH), fixed
// (file and product version numbers of VS_FIXEDFILEINFO, "a.b.c.d a.b.c.d"), translation
// (language and code page as %04x%04x, "040904b0"), then one line per string of that table.
// Exits 1 when the file has no version information, 2 on a bad command line.
#include <windows.h>
#include <shellapi.h>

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

// The width and height of an icon's colour bitmap (its mask's when it has none).
std::string IconSize(HICON icon) {
  if (!icon) return "none";
  ICONINFO info = {};
  if (!GetIconInfo(icon, &info)) return "unreadable";
  BITMAP bitmap = {};
  const bool colour = info.hbmColor != nullptr;
  GetObjectW(colour ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  const long height = colour ? bitmap.bmHeight : bitmap.bmHeight / 2;
  char text[64];
  wsprintfA(text, "%ldx%ld", bitmap.bmWidth, height);
  return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  const wchar_t* file = argv[1];
  std::string out;
  char line[160];
  wsprintfA(line, "icons=%u\n", ExtractIconExW(file, -1, nullptr, nullptr, 0));
  out += line;
  HICON large = nullptr, small = nullptr;
  ExtractIconExW(file, 0, &large, &small, 1);
  out += "large=" + IconSize(large) + "\nsmall=" + IconSize(small) + "\n";
  if (large) DestroyIcon(large);
  if (small) DestroyIcon(small);

  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
  std::string block(size, '\0');
  if (!size || !GetFileVersionInfoW(file, 0, size, block.data())) {
    fputs(out.c_str(), stdout);
    return 1;
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed && length >= sizeof *fixed) {
    wsprintfA(line, "fixed=%u.%u.%u.%u %u.%u.%u.%u\n", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
              HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS), HIWORD(fixed->dwProductVersionMS),
              LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS));
    out += line;
  }
  WORD* translation = nullptr;
  if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) &&
      translation && length >= 4) {
    wchar_t table[16];
    wsprintfW(table, L"%04x%04x", translation[0], translation[1]);
    out += "translation=" + Utf8(table) + "\n";
    for (const wchar_t* name : {L"CompanyName", L"FileDescription", L"FileVersion", L"LegalCopyright", L"OriginalFilename",
                                L"ProductName", L"ProductVersion"}) {
      const std::wstring path = std::wstring(L"\\StringFileInfo\\") + table + L"\\" + name;
      wchar_t* value = nullptr;
      if (VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) && value)
        out += Utf8(name) + "=" + Utf8(value) + "\n";
    }
  }
  fputs(out.c_str(), stdout);
  return 0;
}
