// Running the engine's dialogs and message boxes: the window rules, the value a page ends with,
// the place over the background window, and the one-box hook that gives the buttons the
// language's texts.
#include "ui/dialogs.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "engine/install_context.h"
#include "ui/message_box.h"
#include "ui/resource_ids.h"
#include "dialog_test_support.h"

namespace {

using dialogtest::Engine;
using dialogtest::EngineContext;

// What a page procedure saw, and how it ends: with the id of the button it presses itself, or
// with the value given.
struct Script {
  // Counts WM_INITDIALOG deliveries: one for each page shown, and zero where nothing may be shown.
  int initCalls = 0;
  // The lParam exactly as WM_INITDIALOG delivered it, compared with the pointer given to RunDialog
  // to show that the init parameter passes through unchanged.
  LPARAM parameterSeen = 0;
  INT_PTR endWith = IDC_BACKOUT;
};

// The Script pointer is kept in DWLP_USER at init, because later messages carry nothing that leads
// back to it. The end is posted as WM_APP rather than done inside WM_INITDIALOG, so it arrives
// through the page's running message loop.
INT_PTR CALLBACK Scripted(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* script = reinterpret_cast<Script*>(lParam);
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    ++script->initCalls;
    script->parameterSeen = lParam;
    PostMessageW(dialog, WM_APP, 0, 0);
    return TRUE;
  }
  if (message == WM_APP) {
    auto* script = reinterpret_cast<Script*>(GetWindowLongPtrW(dialog, DWLP_USER));
    // For the two button ids the click is simulated with the button's own handle, so the page ends
    // through the WM_COMMAND branch below. Any other value ends the page directly; for example
    // endWith 7 gives EndDialog(7).
    if (script->endWith == IDC_FORWARD || script->endWith == IDC_BACKOUT)
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(script->endWith, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, int(script->endWith))));
    else
      EndDialog(dialog, script->endWith);
    return TRUE;
  }
  // Any button click ends the page with that button's id.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  // FALSE leaves every other message to the default dialog handling.
  return FALSE;
}

// The language texts of the buttons, in a table of one language.
void LoadTexts(std::initializer_list<std::pair<int, const char16_t*>> texts) {
  constexpr size_t kCount = 115;
  std::vector<vk::Streng> table(kCount);
  for (const auto& [id, text] : texts) table[size_t(id)] = text;
  setup::InstallContext& c = setup::Context();
  // One language named "Deutsch" with a table of kCount entries; settingsLoaded is set only after
  // the assign succeeds.
  ASSERT_TRUE(c.settings.Languages.assign({u"Deutsch"}, table, kCount));
  c.settingsLoaded = true;
}

class Dialogs : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(Engine::Get().module(), nullptr);
    ASSERT_TRUE(context_.active());
    setup::Context().instance = Engine::Get().module();
    setup::Context().silentMode = false;
  }
  void TearDown() override {
    // The background is unregistered first and destroyed after, so the next test starts without a
    // background window.
    ui::SetBackgroundWindow(nullptr);
    if (background_) DestroyWindow(background_);
  }

  // A plain top-level window standing in for the background window.
  HWND MakeBackground(int left, int top, int width, int height) {
    // An ownerless visible popup with a border. It is registered at once and kept in background_
    // so TearDown can destroy it.
    background_ = CreateWindowExW(0, L"Static", L"Brimstead test background", WS_POPUP | WS_VISIBLE | WS_BORDER, left,
                                  top, width, height, nullptr, nullptr, nullptr, nullptr);
    ui::SetBackgroundWindow(background_);
    return background_;
  }

  EngineContext context_;
  HWND background_ = nullptr;
};

// IDC_BACKOUT and IDC_FORWARD end through the simulated click; 7 and 2 end through EndDialog. Each
// row must come back from RunDialog unchanged, with one init and the right parameter.
TEST_F(Dialogs, RunDialogReturnsWhatThePageEndedWith) {
  struct Row {
    const char* name;
    INT_PTR endWith;
  } rows[] = {{"MustUninstall", IDC_BACKOUT}, {"SupportOffer", IDC_FORWARD}, {"SummaryDlg3", 7}, {"LanguageDlg", 2}};
  for (const Row& row : rows) {
    // Names the failing row in the test output.
    SCOPED_TRACE(row.name);
    Script script;
    script.endWith = row.endWith;
    EXPECT_EQ(ui::RunDialog(row.name, nullptr, &Scripted, reinterpret_cast<LPARAM>(&script)), row.endWith);
    EXPECT_EQ(script.initCalls, 1);
    EXPECT_EQ(script.parameterSeen, reinterpret_cast<LPARAM>(&script));
  }
}

TEST_F(Dialogs, NoWindowWhenSilentOrOffTheStartingThread) {
  Script script;
  const LPARAM p = reinterpret_cast<LPARAM>(&script);
  // In silent mode none of the three calls shows anything: RunDialog gives 0, CreateModelessDialog
  // gives nullptr and ShowMessageBox gives 0.
  setup::Context().silentMode = true;
  EXPECT_EQ(ui::RunDialog("MustUninstall", nullptr, &Scripted, p), 0);
  EXPECT_EQ(ui::CreateModelessDialog("ProgressDlg3", nullptr, &Scripted, p), nullptr);
  EXPECT_EQ(ui::ShowMessageBox(u"text", u"caption", MB_OK), 0);
  setup::Context().silentMode = false;

  INT_PTR ran = -1;
  // Each result starts at a value the call cannot return (-1, or handle 1), so a result left
  // unwritten cannot pass as 0 or nullptr.
  HWND made = reinterpret_cast<HWND>(1);
  int answered = -1;
  std::thread other([&] {
    ran = ui::RunDialog("MustUninstall", nullptr, &Scripted, p);
    made = ui::CreateModelessDialog("ProgressDlg3", nullptr, &Scripted, p);
    answered = ui::ShowMessageBox(u"text", u"caption", MB_OK);
  });
  // Joined before the checks, so the writes made by the lambda are visible to this thread.
  other.join();
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(answered, 0);
  // Zero shows that no page procedure ran for any of the six calls.
  EXPECT_EQ(script.initCalls, 0);
}

TEST_F(Dialogs, AMissingTemplateShowsNothing) {
  Script script;
  // An unknown template name gives 0 or nullptr and never calls the procedure.
  EXPECT_EQ(ui::RunDialog("NoSuchDlg", nullptr, &Scripted, reinterpret_cast<LPARAM>(&script)), 0);
  EXPECT_EQ(ui::CreateModelessDialog("NoSuchDlg", nullptr, &Scripted, 0), nullptr);
  EXPECT_EQ(script.initCalls, 0);
}

// Returns TRUE only for WM_INITDIALOG, so the page just stays until it is destroyed.
INT_PTR CALLBACK Idle(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

POINT Centre(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  // The midpoint in screen coordinates, halved with integer division. For example, left 60 and
  // width 900 give (60 + 960) / 2 = 510, which is why the checks allow a tolerance of 1.
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST_F(Dialogs, ModelessPageIsMadeHiddenAndCentredOverTheBackground) {
  HWND page = ui::CreateModelessDialog("ProgressDlg3", nullptr, &Idle, 0);
  ASSERT_NE(page, nullptr);
  // The modeless page comes back hidden but already holds its controls.
  EXPECT_FALSE(IsWindowVisible(page));
  EXPECT_NE(GetDlgItem(page, IDC_PROGRESS_BAR), nullptr);

  // Without a background window: the middle of the work area.
  ui::CentreOverBackground(page);
  RECT work;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  POINT c = Centre(page);
  EXPECT_NEAR(c.x, (work.left + work.right) / 2, 1);
  EXPECT_NEAR(c.y, (work.top + work.bottom) / 2, 1);

  // Gives the window rect (60,40)-(960,740) with centre (510, 390); the page must move onto that
  // point.
  HWND behind = MakeBackground(60, 40, 900, 700);
  ui::CentreOverBackground(page);
  c = Centre(page);
  const POINT b = Centre(behind);
  EXPECT_NEAR(c.x, b.x, 1);
  EXPECT_NEAR(c.y, b.y, 1);
  // A modeless page is not ended by EndDialog, so the test destroys it.
  DestroyWindow(page);
}

// What the probe read from the message box while it was up.
struct BoxSeen {
  // Set once the probe has found a visible box.
  bool found = false;
  std::wstring yes, no, cancel, retry, ok;
  RECT rect{};
  // The button the probe clicks to answer the box. All of this lives in a global because a thread
  // timer callback gets no user parameter.
  int press = IDCANCEL;
} seen;

std::wstring ButtonText(HWND box, int id) {
  HWND button = GetDlgItem(box, id);
  if (!button) return L"<none>";
  wchar_t text[64] = {};
  GetWindowTextW(button, text, 64);
  return text;
}

BOOL CALLBACK FindBox(HWND window, LPARAM found) {
  wchar_t cls[16] = {};
  GetClassNameW(window, cls, 16);
  // "#32770" is the system dialog class that message boxes use. Windows of other classes and
  // hidden ones are skipped, and returning FALSE stops the enumeration at the first match.
  if (lstrcmpW(cls, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// Runs inside the box's own message loop: reads the box once it is up, then answers it.
void CALLBACK ProbeBox(HWND, UINT, UINT_PTR timer, DWORD) {
  // The thread timer's WM_TIMER is dispatched by the box's own modal loop. While no box is up yet
  // the callback returns and fires again 100 ms later. Once a box is found the timer is killed, so
  // later boxes are not answered by it. The click is posted, so the box closes after this callback
  // returns.
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindBox, reinterpret_cast<LPARAM>(&box));
  if (!box) return;
  KillTimer(nullptr, timer);
  seen.found = true;
  seen.yes = ButtonText(box, IDYES);
  seen.no = ButtonText(box, IDNO);
  seen.cancel = ButtonText(box, IDCANCEL);
  seen.retry = ButtonText(box, IDRETRY);
  seen.ok = ButtonText(box, IDOK);
  GetWindowRect(box, &seen.rect);
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(seen.press, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, seen.press)));
}

int ShowAndProbe(const std::function<int()>& show, int press) {
  // The timer has to start before show(), because show() blocks until the box is answered; its
  // return value is whatever the box returned.
  seen = BoxSeen();
  seen.press = press;
  SetTimer(nullptr, 0, 100, &ProbeBox);
  return show();
}

TEST_F(Dialogs, MessageBoxButtonsSpeakTheLanguageAndTheBoxStandsOverTheBackground) {
  // Loads the entries that the checks below expect on the Yes, No, Cancel and Retry buttons.
  LoadTexts({{79, u"Ja"}, {80, u"Nein"}, {49, u"Abbrechen"}, {100, u"Wiederholen"}});
  // Window (100,60)-(800,560), centre (450, 310).
  HWND behind = MakeBackground(100, 60, 700, 500);

  EXPECT_EQ(ShowAndProbe([] { return ui::ShowMessageBox(u"Weiter?", u"Frage", MB_YESNOCANCEL); }, IDNO), IDNO);
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.yes, L"Ja");
  EXPECT_EQ(seen.no, L"Nein");
  EXPECT_EQ(seen.cancel, L"Abbrechen");
  const POINT b = Centre(behind);
  EXPECT_NEAR((seen.rect.left + seen.rect.right) / 2, b.x, 1);
  EXPECT_NEAR((seen.rect.top + seen.rect.bottom) / 2, b.y, 1);

  EXPECT_EQ(ShowAndProbe([] { return ui::ShowMessageBox(u"Noch einmal?", u"Frage", MB_RETRYCANCEL); }, IDRETRY),
            IDRETRY);
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.retry, L"Wiederholen");
  EXPECT_EQ(seen.cancel, L"Abbrechen");

  // The hook served one box each time: a box shown past it keeps the system's texts.
  EXPECT_EQ(ShowAndProbe([] { return MessageBoxW(nullptr, L"plain", L"plain", MB_YESNO); }, IDYES), IDYES);
  // A plain MessageBoxW shown after the two engine boxes must keep the system's own texts.
  ASSERT_TRUE(seen.found);
  EXPECT_NE(seen.yes, L"Ja");
  EXPECT_NE(seen.no, L"Nein");
}

TEST_F(Dialogs, MessageBoxWithoutBackgroundStandsInTheWorkAreaAndKeepsButtonsWithoutText) {
  // Entry 79 stays empty, so the Yes button must keep a non-empty system text instead of losing
  // its label.
  LoadTexts({{80, u"Nein"}});  // no text for Yes
  EXPECT_EQ(ShowAndProbe([] { return ui::ShowMessageBox(u"Weiter?", u"Frage", MB_YESNO); }, IDYES), IDYES);
  ASSERT_TRUE(seen.found);
  EXPECT_FALSE(seen.yes.empty());
  EXPECT_NE(seen.yes, L"<none>");
  EXPECT_EQ(seen.no, L"Nein");
  RECT work;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  // TearDown has cleared any background, so the box is centred in the work area instead.
  EXPECT_NEAR((seen.rect.left + seen.rect.right) / 2, (work.left + work.right) / 2, 1);
  EXPECT_NEAR((seen.rect.top + seen.rect.bottom) / 2, (work.top + work.bottom) / 2, 1);
}

}  // namespace
