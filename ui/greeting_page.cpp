/*
 * Shows the installer's first page: a wizard page with an optional link, or a plain OK/Cancel
 * message box when the style has no template. Activating the link opens the GreetingLink address
 * with the shell and queues a notification built from LinkAddress.
 */
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include "core/text_ids.h"
#include "core/wizard_rules.h"
#include "engine/install_context.h"
#include "engine/notifications.h"
#include "engine/texts.h"
#include "ui/message_box.h"
#include "ui/resource_ids.h"
#include "ui/wizard_page.h"
#include "ui/wizard_pages.h"

namespace ui {

namespace {

class GreetingPage final : public WizardPage {
public:
  explicit GreetingPage(int32_t style)
      : WizardPage(setup::TemplateName(setup::PageKind::Greeting, style), setup::LookOfStyle(style),
                   {setup::txt::Greeting, setup::txt::Next, setup::txt::Cancel, 0}) {
    // The installer's title names the page; the band's subtitle greets.
    if (look() == setup::PageLook::HeaderBand) texts_.title = setup::txt::GreetingSubtitle;
    else texts_.title = setup::txt::InstallerTitle;
  }

private:
  void OnInit() override {
    const setup::InstallSettings& s = setup::Context().settings;
    const vk::Streng link = setup::GreetingLinkMarkup(setup::text(setup::txt::GreetingLink), s.GreetingLink);
    // An empty result from GreetingLinkMarkup hides the link control altogether.
    if (link.empty()) ShowWindow(Item(IDC_LINK), SW_HIDE);
    else SetWindowTextW(Item(IDC_LINK), vk::W(link));
    SetFocus(Item(IDC_FORWARD));
  }

  bool OnNotify(const NMHDR& note, INT_PTR&) override {
    // NM_CLICK comes from the mouse and NM_RETURN from Enter on the focused link; any other notice
    // returns false.
    if (note.idFrom != IDC_LINK || (note.code != NM_CLICK && note.code != NM_RETURN)) return false;
    const setup::InstallSettings& s = setup::Context().settings;
    ShellExecuteW(window(), L"open", vk::W(s.GreetingLink), nullptr, nullptr, SW_SHOWNORMAL);
    setup::QueueNotification(vk::AnsiToStreng(s.LinkAddress), false);
    return true;
  }
};

}  // namespace

bool ShowGreeting() {
  const int32_t style = PageStyle(setup::PageKind::Greeting);
  // Without pictures the greeting is a plain box.
  if (setup::TemplateName(setup::PageKind::Greeting, style).empty())
    return ShowMessageBox(setup::text(setup::txt::Greeting), setup::text(setup::txt::InstallerTitle),
                          MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND) != IDCANCEL;
  GreetingPage page(style);
  return page.Run() != IDC_BACKOUT;
}

}  // namespace ui
