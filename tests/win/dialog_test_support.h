#pragma once
// What the tests of the wizard's dialogs share: the built engine loaded as data (its templates,
// pictures and manifest), its manifest's activation context, and a dialog's controls read back in
// dialog units.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/strings.h"

namespace dialogtest {

// The engine the product ships, as this tree built it (a Linux path, seen through drive Z:).
inline std::wstring EnginePath() {
  std::wstring path = L"Z:";
  for (const char* p = BRIMSTEAD_ENGINE_FILE; *p; ++p) path += *p == '/' ? L'\\' : wchar_t(*p);
  return path;
}

// The engine's resources for the whole test program, and its manifest's activation context:
// what the engine's own process runs under (Common Controls 6 and their window classes).
class Engine {
public:
  static Engine& Get() {
    static Engine engine;
    return engine;
  }
  HMODULE module() const { return module_; }
  HANDLE context() const { return context_; }

private:
  Engine() {
    const std::wstring path = EnginePath();
    module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ACTCTXW actctx = {};
    actctx.cbSize = sizeof actctx;
    actctx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    actctx.lpSource = path.c_str();
    actctx.lpResourceName = MAKEINTRESOURCEW(1);
    context_ = CreateActCtxW(&actctx);
  }
  HMODULE module_ = nullptr;
  HANDLE context_ = INVALID_HANDLE_VALUE;
};

// The engine's activation context, active while the object lives.
class EngineContext {
public:
  EngineContext() { active_ = Engine::Get().context() != INVALID_HANDLE_VALUE && ActivateActCtx(Engine::Get().context(), &cookie_); }
  ~EngineContext() {
    if (active_) DeactivateActCtx(0, cookie_);
  }
  EngineContext(const EngineContext&) = delete;
  EngineContext& operator=(const EngineContext&) = delete;
  bool active() const { return active_; }

private:
  ULONG_PTR cookie_ = 0;
  bool active_ = false;
};

struct Units {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Units&) const = default;
};

inline std::string Describe(const Units& u) {
  return "(" + std::to_string(u.x) + ", " + std::to_string(u.y) + ", " + std::to_string(u.width) + " x " +
         std::to_string(u.height) + ")";
}

// Pixels of a dialog back to its units: MapDialogRect rounds v * base / 4 (/ 8), and with a base of
// 4 (8) or more the nearest unit is the one the pixels came from.
inline int ToUnits(int pixels, int base, int per) {
  return int((2LL * pixels * per + base) / (2LL * base));
}

inline void BaseUnits(HWND dialog, int& x, int& y) {
  RECT r = {0, 0, 4, 8};
  MapDialogRect(dialog, &r);
  x = r.right;
  y = r.bottom;
}

struct Placed {
  int id = 0;
  std::wstring cls;
  Units at;
  DWORD style = 0;
  HWND window = nullptr;
};

// The dialog's controls in Z order (the first lies on top), with rectangles in dialog units.
inline std::vector<Placed> ReadControls(HWND dialog) {
  int bx = 0, by = 0;
  BaseUnits(dialog, bx, by);
  std::vector<Placed> out;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    wchar_t cls[64] = {};
    GetClassNameW(child, cls, 64);
    Placed p;
    p.id = GetDlgCtrlID(child) & 0xFFFF;
    p.cls = cls;
    p.at.x = ToUnits(r.left, bx, 4);
    p.at.y = ToUnits(r.top, by, 8);
    // The dialog maps a control's size apart from its position.
    p.at.width = ToUnits(r.right - r.left, bx, 4);
    p.at.height = ToUnits(r.bottom - r.top, by, 8);
    p.style = DWORD(GetWindowLongW(child, GWL_STYLE));
    p.window = child;
    out.push_back(p);
  }
  return out;
}

inline Units ClientUnits(HWND dialog) {
  int bx = 0, by = 0;
  BaseUnits(dialog, bx, by);
  RECT r;
  GetClientRect(dialog, &r);
  return {0, 0, ToUnits(r.right, bx, 4), ToUnits(r.bottom, by, 8)};
}

inline std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// Lets the dialogs of this thread paint and react for a while.
inline void Pump(DWORD ms) {
  const DWORD start = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  } while (GetTickCount() - start < ms);
}

}  // namespace dialogtest
