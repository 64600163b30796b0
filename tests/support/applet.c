/* A Control Panel applet for the end-to-end tests of applet registration: one applet with a name
   and a description; opening it does nothing, so that no test can be left waiting on a window. */
#include <windows.h>
#include <cpl.h>
#include "applet.h"

static HINSTANCE self;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) self = instance;
  return TRUE;
}

LONG APIENTRY CPlApplet(HWND window, UINT message, LPARAM param1, LPARAM param2) {
  (void)window;
  switch (message) {
  case CPL_INIT:
    return TRUE;
  case CPL_GETCOUNT:
    return 1;
  case CPL_INQUIRE: {
    if (param1 != 0) return 1;
    CPLINFO *info = (CPLINFO *)param2;
    /* No icon resource: the shell asks with CPL_NEWINQUIRE, which hands out the stock icon. */
    info->idIcon = CPL_DYNAMIC_RES;
    info->idName = IDS_APPLET_NAME;
    info->idInfo = IDS_APPLET_INFO;
    info->lData = 0;
    return 0;
  }
  case CPL_NEWINQUIRE: {
    if (param1 != 0) return 1;
    NEWCPLINFOW *info = (NEWCPLINFOW *)param2;
    ZeroMemory(info, sizeof(*info));
    info->dwSize = sizeof(*info);
    info->hIcon = LoadIconW(NULL, (LPCWSTR)IDI_APPLICATION);
    LoadStringW(self, IDS_APPLET_NAME, info->szName, ARRAYSIZE(info->szName));
    LoadStringW(self, IDS_APPLET_INFO, info->szInfo, ARRAYSIZE(info->szInfo));
    return 0;
  }
  default:
    /* CPL_DBLCLK, CPL_STOP, CPL_EXIT and the rest: nothing to do. */
    return 0;
  }
}
