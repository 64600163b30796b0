// fontprobe FACE: exits 0 when the screen's font list holds a family named exactly FACE, 1 when it
// does not, 2 on a usage error. Prints each face the enumeration returned, so that a near miss
// (another case, a substitute) shows in the test's output.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

struct Search {
  const wchar_t *face;
  bool found;
};

int CALLBACK OnFont(const LOGFONTW *font, const TEXTMETRICW *, DWORD type, LPARAM param) {
  auto *search = reinterpret_cast<Search *>(param);
  const ENUMLOGFONTEXW *full = reinterpret_cast<const ENUMLOGFONTEXW *>(font);
  std::wprintf(L"%ls (%ls, style %ls, charset %u%ls)\n", font->lfFaceName, full->elfFullName, full->elfStyle,
               font->lfCharSet, (type & TRUETYPE_FONTTYPE) ? L", TrueType" : L"");
  if (std::wcscmp(font->lfFaceName, search->face) == 0) search->found = true;
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
  if (argc != 2 || std::wcslen(argv[1]) >= LF_FACESIZE) {
    std::fwprintf(stderr, L"usage: fontprobe FACE (at most %d characters)\n", LF_FACESIZE - 1);
    return 2;
  }
  Search search{argv[1], false};
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  std::wcscpy(wanted.lfFaceName, argv[1]);
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, OnFont, reinterpret_cast<LPARAM>(&search), 0);
  ReleaseDC(nullptr, screen);
  std::wprintf(search.found ? L"found: %ls\n" : L"not found: %ls\n", argv[1]);
  return search.found ? 0 : 1;
}
