// The engine's dialog templates, pictures and manifest, read back from the built engine: each
// template is made into a window under the engine's own activation context and its controls are
// compared with the page layout (ids, classes, places in dialog units, styles, stacking).
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lib/win32/system_library.h"
#include "ui/resource_ids.h"
#include "dialog_test_support.h"

namespace {

using dialogtest::Engine;
using dialogtest::EngineContext;
using dialogtest::Placed;
using dialogtest::Units;

enum class Look { NoPicture, SidePicture, HeaderBand, FullPicture, Single };

struct Control {
  int id;
  const wchar_t* cls;
};

constexpr Control kPrompt{IDC_PROMPT, L"Static"};

struct PageKind {
  const char* name;
  std::vector<Control> content;  // the page's own controls, buttons aside
  std::vector<int> buttons;
  std::vector<Look> looks;
};

const std::vector<Look> kAllLooks = {Look::NoPicture, Look::SidePicture, Look::HeaderBand, Look::FullPicture};

const std::vector<PageKind>& PageKinds() {
  static const std::vector<PageKind> kinds = {
      {"LanguageDlg", {kPrompt, {IDC_LANGUAGES, L"ListBox"}}, {IDC_FORWARD, IDC_BACKOUT}, kAllLooks},
      {"GreetingDlg",
       {kPrompt, {IDC_LINK, L"SysLink"}},
       {IDC_FORWARD, IDC_BACKOUT},
       {Look::SidePicture, Look::HeaderBand, Look::FullPicture}},
      {"LicenseDlg", {kPrompt, {IDC_TEXT_VIEW, L"Edit"}}, {IDC_FORWARD, IDC_BACKOUT}, kAllLooks},
      {"ReadmeDlg", {kPrompt, {IDC_TEXT_VIEW, L"Edit"}}, {IDC_FORWARD, IDC_BACKOUT}, kAllLooks},
      {"ChooseDirDlg",
       {kPrompt, {IDC_FOLDER, L"Edit"}, {IDC_BROWSE, L"Button"}, {IDC_SPACE_REQUIRED, L"Static"},
        {IDC_SPACE_AVAILABLE, L"Static"}},
       {IDC_FORWARD, IDC_BACKOUT},
       kAllLooks},
      {"StartMenuDlg", {kPrompt, {IDC_FOLDER, L"Edit"}, {IDC_BROWSE, L"Button"}}, {IDC_FORWARD, IDC_BACKOUT}, kAllLooks},
      {"ProgressDlg",
       {kPrompt, {IDC_PROGRESS_BAR, L"msctls_progress32"}, {IDC_CURRENT_ITEM, L"Static"}},
       {IDC_BACKOUT},
       kAllLooks},
      {"SummaryDlg",
       {kPrompt, {IDC_RUN_PROGRAM, L"Button"}, {IDC_OPEN_DOCUMENT, L"Button"}, {IDC_OPEN_FURTHER, L"Button"},
        {IDC_SHOW_LOG, L"Button"}},
       {IDC_FORWARD},
       kAllLooks},
      {"EnterPassword",
       {kPrompt, {IDC_PASSWORD_LABEL, L"Static"}, {IDC_PASSWORD, L"Edit"}},
       {IDC_FORWARD, IDC_BACKOUT},
       {Look::Single}},
      {"MustUninstall", {kPrompt}, {IDC_FORWARD, IDC_BACKOUT}, {Look::Single}},
      {"SupportOffer", {kPrompt}, {IDC_FORWARD, IDC_BACKOUT}, {Look::Single}},
  };
  return kinds;
}

std::string TemplateName(const PageKind& kind, Look look) {
  switch (look) {
    case Look::NoPicture: return std::string(kind.name) + "2";
    case Look::HeaderBand: return std::string(kind.name) + "3";
    case Look::FullPicture: return std::string(kind.name) + "4";
    default: return kind.name;
  }
}

struct Framed {
  int id;
  const wchar_t* cls;
  Units at;
};

// What each look puts behind the page's controls.
std::vector<Framed> FrameOf(Look look) {
  switch (look) {
    case Look::SidePicture: return {{IDC_PICTURE, L"Static", {4, 4, 86, 172}}};
    case Look::HeaderBand: return {{IDC_HEADER_BAND, L"Static", {0, 0, 280, 26}}};
    case Look::FullPicture:
      return {{IDC_PICTURE, L"Static", {0, 0, 90, 180}}, {IDC_WHITE_AREA, L"Static", {90, 0, 190, 180}}};
    default: return {};
  }
}

// Where the summary's first check box stands in each look when all four are shown.
Units FirstSummaryBox(Look look) {
  switch (look) {
    case Look::NoPicture: return {12, 64, 263, 9};
    case Look::HeaderBand: return {20, 98, 255, 9};
    default: return {98, 72, 177, 9};
  }
}

bool Overlap(const Units& a, const Units& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool Inside(const Units& inner, const Units& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

INT_PTR CALLBACK Inert(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// One template made into a hidden window under the engine's context; destroyed with the object.
class Made {
public:
  explicit Made(const std::string& name) {
    const vk::Streng wide = vk::AsciiToStreng(name);
    window_ = CreateDialogParamW(Engine::Get().module(), vk::W(wide), nullptr, &Inert, 0);
    error_ = GetLastError();
  }
  ~Made() {
    if (window_) DestroyWindow(window_);
  }
  Made(const Made&) = delete;
  Made& operator=(const Made&) = delete;
  HWND get() const { return window_; }
  DWORD error() const { return error_; }

private:
  HWND window_ = nullptr;
  DWORD error_ = 0;
};

class DialogResources : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(Engine::Get().module(), nullptr) << "engine not loaded: " << dialogtest::Narrow(dialogtest::EnginePath());
    ASSERT_NE(Engine::Get().context(), INVALID_HANDLE_VALUE) << "no activation context from the engine's manifest";
    ASSERT_TRUE(context_.active());
  }
  EngineContext context_;
};

const Placed* Find(const std::vector<Placed>& controls, int id) {
  for (const Placed& p : controls)
    if (p.id == id) return &p;
  return nullptr;
}

void CheckTemplate(const PageKind& kind, Look look) {
  const std::string name = TemplateName(kind, look);
  SCOPED_TRACE(name);
  Made dialog(name);
  ASSERT_NE(dialog.get(), nullptr) << "error " << dialog.error();
  const std::vector<Placed> controls = dialogtest::ReadControls(dialog.get());
  const Units client = dialogtest::ClientUnits(dialog.get());
  if (look != Look::Single) { EXPECT_EQ(client, (Units{0, 0, 280, 202})) << dialogtest::Describe(client); }

  // Exactly the expected controls with ids, of the expected classes.
  std::map<int, std::wstring> expected;
  for (const Control& c : kind.content) expected[c.id] = c.cls;
  for (int id : kind.buttons) expected[id] = L"Button";
  for (const Framed& f : FrameOf(look)) expected[f.id] = f.cls;
  if (look == Look::HeaderBand) expected[IDC_HEADER_TITLE] = expected[IDC_HEADER_SUBTITLE] = L"Static";
  std::map<int, std::wstring> found;
  for (const Placed& p : controls)
    if (p.id != 0xFFFF) found[p.id] = p.cls;
  for (const auto& [id, cls] : expected) {
    auto it = found.find(id);
    if (it == found.end()) {
      ADD_FAILURE() << "control " << id << " missing";
      continue;
    }
    EXPECT_EQ(_wcsicmp(it->second.c_str(), cls.c_str()), 0)
        << "control " << id << " is a " << dialogtest::Narrow(it->second) << ", expected " << dialogtest::Narrow(cls);
  }
  for (const auto& [id, cls] : found)
    EXPECT_TRUE(expected.count(id)) << "unexpected control " << id << " (" << dialogtest::Narrow(cls) << ")";

  // Every control within the page (the etched lines aside: the system sizes them itself).
  for (const Placed& p : controls) {
    if (p.id == 0xFFFF) continue;
    EXPECT_TRUE(Inside(p.at, client)) << "control " << p.id << " at " << dialogtest::Describe(p.at);
  }

  // The look's frame, at its place, behind everything else.
  size_t deepestContent = 0;
  for (size_t i = 0; i < controls.size(); ++i)
    if (controls[i].id != 0xFFFF && expected.count(controls[i].id) && controls[i].id != IDC_PICTURE &&
        controls[i].id != IDC_HEADER_BAND && controls[i].id != IDC_WHITE_AREA)
      deepestContent = i;
  for (const Framed& f : FrameOf(look)) {
    const Placed* p = Find(controls, f.id);
    if (!p) continue;
    EXPECT_EQ(p->at, f.at) << "control " << f.id << " at " << dialogtest::Describe(p->at);
    EXPECT_GT(p - controls.data(), ptrdiff_t(deepestContent)) << "control " << f.id << " lies over page controls";
    EXPECT_TRUE(p->style & WS_CLIPSIBLINGS) << "control " << f.id << " would paint over the controls on it";
    if (f.id == IDC_WHITE_AREA) {
      EXPECT_EQ(p->style & SS_TYPEMASK, DWORD(SS_WHITERECT));
    } else {
      EXPECT_EQ(p->style & SS_TYPEMASK, DWORD(SS_OWNERDRAW)) << "control " << f.id;
    }
  }

  // The buttons: on the standard pages the forward and back-out buttons of the layout; a lone
  // button at the right end of the row, or Cancel in the middle on the pages that centre it.
  const Placed* forward = Find(controls, IDC_FORWARD);
  const Placed* backout = Find(controls, IDC_BACKOUT);
  if (forward) { EXPECT_EQ(forward->style & BS_TYPEMASK, DWORD(BS_DEFPUSHBUTTON)); }
  if (backout) { EXPECT_EQ(backout->style & BS_TYPEMASK, DWORD(BS_PUSHBUTTON)); }
  if (look != Look::Single && forward && backout) {
    EXPECT_EQ(forward->at, (Units{116, 185, 78, 13})) << dialogtest::Describe(forward->at);
    EXPECT_EQ(backout->at, (Units{198, 185, 78, 13})) << dialogtest::Describe(backout->at);
  } else if (look != Look::Single) {
    const Placed* lone = forward ? forward : backout;
    ASSERT_NE(lone, nullptr);
    const bool centred = !forward && (look == Look::NoPicture || look == Look::HeaderBand);
    EXPECT_EQ(lone->at, (Units{centred ? 101 : 198, 185, 78, 13})) << dialogtest::Describe(lone->at);
  } else {
    // The small dialogs keep the row's gaps: back-out at the right edge, forward just before it.
    ASSERT_TRUE(forward && backout);
    EXPECT_EQ(backout->at.x + backout->at.width, client.width - 4);
    EXPECT_EQ(backout->at.y + backout->at.height, client.height - 4);
    EXPECT_EQ(forward->at, (Units{backout->at.x - 82, backout->at.y, 78, 13})) << dialogtest::Describe(forward->at);
  }

  // The page's own controls: above the button line, clear of the picture, the band and each
  // other; on the white area in the full-picture look; the header texts on the band.
  std::vector<const Placed*> own;
  for (const Control& c : kind.content)
    if (const Placed* p = Find(controls, c.id)) own.push_back(p);
  for (const Placed* p : own) {
    SCOPED_TRACE("control " + std::to_string(p->id) + " at " + dialogtest::Describe(p->at));
    if (look != Look::Single) { EXPECT_LE(p->at.y + p->at.height, 180); }
    for (const Framed& f : FrameOf(look)) {
      if (f.id == IDC_WHITE_AREA) {
        EXPECT_TRUE(Inside(p->at, f.at));
      } else {
        EXPECT_FALSE(Overlap(p->at, f.at)) << "over control " << f.id;
      }
    }
    for (const Placed* q : own)
      if (q != p) { EXPECT_FALSE(Overlap(p->at, q->at)) << "over control " << q->id; }
    for (const Placed* b : {forward, backout})
      if (b) { EXPECT_FALSE(Overlap(p->at, b->at)) << "over button " << b->id; }
  }
  if (look == Look::HeaderBand) {
    for (int id : {IDC_HEADER_TITLE, IDC_HEADER_SUBTITLE}) {
      const Placed* p = Find(controls, id);
      ASSERT_NE(p, nullptr);
      EXPECT_TRUE(Inside(p->at, {0, 0, 280, 26})) << id << " at " << dialogtest::Describe(p->at);
      EXPECT_LT(p - controls.data(), Find(controls, IDC_HEADER_BAND) - controls.data());
    }
    EXPECT_FALSE(Overlap(Find(controls, IDC_HEADER_TITLE)->at, Find(controls, IDC_HEADER_SUBTITLE)->at));
  }

  // The summary's boxes from the top in their order, 14 apart, 9 high, reaching to x 275.
  if (std::string(kind.name) == "SummaryDlg") {
    Units box = FirstSummaryBox(look);
    for (int id : {IDC_RUN_PROGRAM, IDC_OPEN_DOCUMENT, IDC_OPEN_FURTHER, IDC_SHOW_LOG}) {
      const Placed* p = Find(controls, id);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->at, box) << "box " << id << " at " << dialogtest::Describe(p->at);
      EXPECT_EQ(p->style & BS_TYPEMASK, DWORD(BS_AUTOCHECKBOX)) << "box " << id;
      box.y += 14;
    }
  }

  // Styles the pages rely on.
  if (const Placed* list = Find(controls, IDC_LANGUAGES)) {
    EXPECT_FALSE(list->style & LBS_SORT) << "languages keep the order of the installation data";
    EXPECT_TRUE(list->style & LBS_NOTIFY) << "a double-click must reach the page";
  }
  if (const Placed* view = Find(controls, IDC_TEXT_VIEW)) {
    EXPECT_EQ(view->style & (ES_MULTILINE | ES_READONLY | WS_VSCROLL), DWORD(ES_MULTILINE | ES_READONLY | WS_VSCROLL));
  }
  if (const Placed* password = Find(controls, IDC_PASSWORD)) { EXPECT_TRUE(password->style & ES_PASSWORD); }
  for (int id : {IDC_PROMPT, IDC_CURRENT_ITEM, IDC_HEADER_TITLE, IDC_HEADER_SUBTITLE})
    if (const Placed* p = Find(controls, id)) {
      EXPECT_TRUE(p->style & SS_NOPREFIX) << id << " shows \"&\" as it stands";
    }
  // The label's "&" marks the access key of the field after it.
  if (const Placed* label = Find(controls, IDC_PASSWORD_LABEL)) {
    EXPECT_FALSE(label->style & SS_NOPREFIX) << "the password label shows its \"&\"";
    const Placed* field = Find(controls, IDC_PASSWORD);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(label + 1, field) << "the field does not follow its label";
  }

  // The dialog's font: "MS Shell Dlg 2" at 10 points.
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog.get(), WM_GETFONT, 0, 0));
  LOGFONTW lf = {};
  ASSERT_TRUE(font && GetObjectW(font, sizeof lf, &lf));
  HDC screen = GetDC(nullptr);
  const int pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(lf.lfHeight, -MulDiv(10, pixelsPerInch, 72));
  EXPECT_STREQ(dialogtest::Narrow(lf.lfFaceName).c_str(), "MS Shell Dlg 2");
}

TEST_F(DialogResources, EveryTemplateHasTheControlsOfItsPage) {
  for (const PageKind& kind : PageKinds())
    for (Look look : kind.looks) CheckTemplate(kind, look);
}

TEST_F(DialogResources, TheGreetingHasNoVariantWithoutPictures) {
  EXPECT_EQ(FindResourceW(Engine::Get().module(), L"GreetingDlg2", MAKEINTRESOURCEW(5)), nullptr);
  EXPECT_NE(FindResourceW(Engine::Get().module(), L"GreetingDlg", MAKEINTRESOURCEW(5)), nullptr);
}

std::string Manifest() {
  HMODULE engine = Engine::Get().module();
  HRSRC found = FindResourceW(engine, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  if (!found) return {};
  HGLOBAL loaded = LoadResource(engine, found);
  const char* text = static_cast<const char*>(LockResource(loaded));
  return text ? std::string(text, SizeofResource(engine, found)) : std::string();
}

TEST_F(DialogResources, ManifestAsksForCommonControls6AndTheRightsToInstall) {
  const std::string manifest = Manifest();
  ASSERT_FALSE(manifest.empty()) << "no manifest (resource 1 of type 24)";
  for (const char* part : {
           "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
           "publicKeyToken=\"6595b64144ccf1df\"",
           "level=\"requireAdministrator\"",
           "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
           "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
           "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
           ">true/pm</dpiAware>",
           ">PerMonitorV2, PerMonitor</dpiAwareness>",
       }) {
    std::string flat;
    for (char c : manifest) flat += (c == '\r' || c == '\n') ? ' ' : c;
    // Attributes may be spread over lines.
    std::string squeezed;
    for (char c : flat)
      if (!(c == ' ' && !squeezed.empty() && squeezed.back() == ' ')) squeezed += c;
    EXPECT_NE(squeezed.find(part), std::string::npos) << part;
  }
}

// Under the manifest's context the common controls come from the side-by-side store, where the
// version that the manifest names lives (Wine's reports 5.81 from either place, so the place is
// what tells them apart). The test runs as a process of its own: nothing has loaded them yet.
TEST_F(DialogResources, CommonControlsComeFromTheManifestsAssembly) {
  vk::Library controls = vk::LoadCommonControls();
  ASSERT_TRUE(controls);
  wchar_t path[MAX_PATH] = {};
  ASSERT_TRUE(GetModuleFileNameW(controls.get(), path, MAX_PATH));
  std::wstring lower = path;
  for (wchar_t& c : lower) c = towlower(c);
  EXPECT_NE(lower.find(L"\\winsxs\\"), std::wstring::npos) << dialogtest::Narrow(path);
  EXPECT_NE(lower.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6."), std::wstring::npos)
      << dialogtest::Narrow(path);
  // The SysLink class comes with it.
  WNDCLASSEXW cls = {};
  cls.cbSize = sizeof cls;
  EXPECT_TRUE(GetClassInfoExW(controls.get(), L"SysLink", &cls));
}

struct Picture {
  int id;
  int width, height, bits;
};

TEST_F(DialogResources, DefaultPicturesLoad) {
  const Picture kPictures[] = {
      {IDB_SIDE_PICTURE, 86, 172, 4},
      {IDB_HEADER_BAND, 280, 26, 4},
      {IDB_BUTTON_ACCEPT, 10, 10, 32},
      {IDB_BUTTON_CANCEL, 10, 10, 32},
      {IDB_BUTTON_FOLDER, 10, 10, 32},
  };
  for (const Picture& p : kPictures) {
    SCOPED_TRACE("bitmap " + std::to_string(p.id));
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageW(Engine::Get().module(), MAKEINTRESOURCEW(p.id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(bitmap, nullptr);
    DIBSECTION dib = {};
    ASSERT_EQ(GetObjectW(bitmap, sizeof dib, &dib), int(sizeof dib));
    EXPECT_EQ(dib.dsBm.bmWidth, p.width);
    EXPECT_EQ(dib.dsBm.bmHeight, p.height);
    EXPECT_EQ(dib.dsBm.bmBitsPixel, p.bits);
    if (p.bits == 32) {
      // The button images: clear corners, an opaque middle.
      const auto* pixels = static_cast<const uint8_t*>(dib.dsBm.bmBits);
      auto alpha = [&](int x, int y) { return pixels[(size_t(p.height - 1 - y) * p.width + x) * 4 + 3]; };
      EXPECT_EQ(alpha(0, 0), 0);
      EXPECT_EQ(alpha(9, 9), 0);
      EXPECT_EQ(alpha(4, 5) | alpha(5, 5) | alpha(4, 4) | alpha(5, 4), 0xFF);
    }
    DeleteObject(bitmap);
  }
}

}  // namespace
