// Test-only program that adds a drive letter to the Wine prefix as a removable drive, or takes it
// away again, through Wine's mount manager (as Wine's own configuration tool does):
//
//   usbdrive LETTER UNIXFOLDER    the letter stands for the folder, as a removable drive
//   usbdrive LETTER               the letter is removed
//
// Exits 0 on success, 1 when the mount manager refused, 2 on a bad command line. Wine only.
#include <windows.h>
#include <winioctl.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// The request of Wine's mount manager, with its strings behind it (byte offsets from the start).
struct UnixDrive {
  ULONG size;
  ULONG type;
  ULONG fsType;
  DWORD serial;
  ULONGLONG unixDevice;
  WCHAR letter;
  USHORT mountPoint;
  USHORT device;
  USHORT label;
};

constexpr DWORD kDefineUnixDrive = CTL_CODE('m', 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || argc > 3 || !iswalpha(argv[1][0])) {
    fputs("usage: usbdrive LETTER [UNIXFOLDER]\n", stderr);
    return 2;
  }
  std::vector<char> request(sizeof(UnixDrive));
  if (argc == 3) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, argv[2], -1, nullptr, 0, nullptr, nullptr);
    request.resize(sizeof(UnixDrive) + size_t(n));
    WideCharToMultiByte(CP_UTF8, 0, argv[2], -1, request.data() + sizeof(UnixDrive), n, nullptr, nullptr);
  }
  UnixDrive drive = {};
  drive.size = ULONG(request.size());
  drive.type = DRIVE_REMOVABLE;
  drive.letter = WCHAR(towlower(argv[1][0]));
  drive.mountPoint = argc == 3 ? USHORT(sizeof(UnixDrive)) : 0;
  memcpy(request.data(), &drive, sizeof drive);
  HANDLE manager = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (manager == INVALID_HANDLE_VALUE) {
    fprintf(stderr, "no mount manager: %lu\n", GetLastError());
    return 1;
  }
  DWORD got = 0;
  const BOOL ok = DeviceIoControl(manager, kDefineUnixDrive, request.data(), DWORD(request.size()), nullptr, 0, &got,
                                  nullptr);
  const DWORD error = GetLastError();
  CloseHandle(manager);
  if (!ok) fprintf(stderr, "the mount manager refused: %lu\n", error);
  return ok ? 0 : 1;
}
