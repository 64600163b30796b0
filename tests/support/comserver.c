/* An in-process COM server for the end-to-end tests of COM registration. It registers one class
   whose InprocServer32 is this DLL's own path, and removes it again.
   Built a second time with BRIMSTEAD_REFUSING_SERVER as comserver_refuses.dll: registration counts
   its calls in the registry and fails, so that the tests see regsvr32 fail and the installer's own
   fall-back call happen (the count then reads 2). */
#include <windows.h>
#include <olectl.h>

static HMODULE self;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    self = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

#ifndef BRIMSTEAD_REFUSING_SERVER

#define CLASS_KEY L"CLSID\\{6B1D2D1E-7A4B-4C55-9F2A-1B5E0C0D0001}"

static LONG set_default(HKEY parent, const wchar_t *subkey, const wchar_t *value) {
  HKEY key;
  LONG err = RegCreateKeyExW(parent, subkey, 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL);
  if (err != ERROR_SUCCESS) return err;
  err = RegSetValueExW(key, NULL, 0, REG_SZ, (const BYTE *)value,
                       (DWORD)((lstrlenW(value) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return err;
}

HRESULT WINAPI DllRegisterServer(void) {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return SELFREG_E_CLASS;
  if (set_default(HKEY_CLASSES_ROOT, CLASS_KEY, L"Brimstead Test Server") != ERROR_SUCCESS ||
      set_default(HKEY_CLASSES_ROOT, CLASS_KEY L"\\InprocServer32", path) != ERROR_SUCCESS)
    return SELFREG_E_CLASS;
  return S_OK;
}

HRESULT WINAPI DllUnregisterServer(void) {
  const LONG err = RegDeleteTreeW(HKEY_CLASSES_ROOT, CLASS_KEY);
  /* Already gone is what unregistering asks for. */
  return err == ERROR_SUCCESS || err == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}

#else

#define PARENT_KEY L"Software\\Brimstead Test"
#define SERVER_KEY PARENT_KEY L"\\Refusing Server"

HRESULT WINAPI DllRegisterServer(void) {
  HKEY key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, SERVER_KEY, 0, NULL, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                      NULL, &key, NULL) == ERROR_SUCCESS) {
    DWORD calls = 0, type = 0, size = sizeof(calls);
    if (RegQueryValueExW(key, L"RegisterCalls", NULL, &type, (BYTE *)&calls, &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(calls))
      calls = 0;
    ++calls;
    RegSetValueExW(key, L"RegisterCalls", 0, REG_DWORD, (const BYTE *)&calls, sizeof(calls));
    RegCloseKey(key);
  }
  return E_FAIL;
}

HRESULT WINAPI DllUnregisterServer(void) {
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, SERVER_KEY);
  /* The parent key is shared with other test fixtures: it goes only when nothing else is in it. */
  HKEY parent;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, PARENT_KEY, 0, KEY_QUERY_VALUE, &parent) == ERROR_SUCCESS) {
    DWORD subkeys = 1, values = 1;
    const LONG err = RegQueryInfoKeyW(parent, NULL, NULL, NULL, &subkeys, NULL, NULL, &values, NULL,
                                      NULL, NULL, NULL);
    RegCloseKey(parent);
    if (err == ERROR_SUCCESS && subkeys == 0 && values == 0) RegDeleteKeyW(HKEY_LOCAL_MACHINE, PARENT_KEY);
  }
  return S_OK;
}

#endif
