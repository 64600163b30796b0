#include <windows.h>

#include "core/text_ids.h"
#include "engine/texts.h"
#include "ui/message_box.h"
#include "ui/resource_ids.h"
#include "ui/wizard_page.h"
#include "ui/wizard_pages.h"

namespace ui {

namespace {

constexpr int kPasswordLength = 64;

// A wrong entry never ends the page: it says so and lets the user try again.
class PasswordPage final : public WizardPage {
public:
  explicit PasswordPage(const vk::Streng& expected)
      : WizardPage("EnterPassword", setup::PageLook::NoPicture,
                   {setup::txt::PasswordPrompt, 0, setup::txt::Cancel, setup::txt::PasswordTitle}),
        expected_(expected) {}

private:
  void OnInit() override {
    SetWindowTextW(Item(IDC_PASSWORD_LABEL), vk::W(setup::text(setup::txt::PasswordLabel)));
    SetWindowTextW(Item(IDC_FORWARD), L"OK");
    SendMessageW(Item(IDC_PASSWORD), EM_LIMITTEXT, kPasswordLength, 0);
    SetFocus(Item(IDC_PASSWORD));
  }

  bool OnCommand(int id, int code) override {
    if (id != IDC_FORWARD || code != BN_CLICKED) return false;
    wchar_t entered[kPasswordLength + 1] = {};
    const int n = GetWindowTextW(Item(IDC_PASSWORD), entered, kPasswordLength + 1);
    if (vk::FromW(entered, size_t(n > 0 ? n : 0)) == expected_) {
      End(IDC_FORWARD);
      return true;
    }
    // A moment's wait makes guessing slow.
    Sleep(500);
    ShowMessageBox(setup::text(setup::txt::WrongPassword), setup::text(setup::txt::ErrorCaption), MB_OK | MB_ICONHAND);
    SetFocus(Item(IDC_PASSWORD));
    SendMessageW(Item(IDC_PASSWORD), EM_SETSEL, 0, -1);
    return true;
  }

  vk::Streng expected_;
};

}  // namespace

bool AskPassword(const vk::Streng& expected) {
  PasswordPage page(expected);
  // A page that cannot be shown has let nobody in.
  return page.Run() == IDC_FORWARD;
}

}  // namespace ui
