#include <windows.h>

#include "core/text_ids.h"
#include "ui/resource_ids.h"
#include "ui/wizard_page.h"
#include "ui/wizard_pages.h"

namespace ui {

namespace {

// A fixed dialog of one look: its buttons end it; closing it counts as the second button.
class SmallDialog final : public WizardPage {
public:
  SmallDialog(const char* name, PageTexts texts) : WizardPage(name, setup::PageLook::NoPicture, texts) {}

private:
  void OnInit() override { SetFocus(Item(IDC_FORWARD)); }
};

}  // namespace

bool ShowMustUninstall() {
  SmallDialog dialog("MustUninstall", {setup::txt::MustUninstall, setup::txt::UninstallButton, setup::txt::Cancel,
                                       setup::txt::ErrorCaption});
  return dialog.Run() == IDC_FORWARD;
}

bool ShowSupportOffer() {
  SmallDialog dialog("SupportOffer", {setup::txt::SupportOffer, setup::txt::SupportOfferTitle,
                                      setup::txt::UninstallButton, setup::txt::SupportOfferTitle});
  return dialog.Run() == IDC_FORWARD;
}

}  // namespace ui
