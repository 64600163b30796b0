/*
 * Shows the finish page and turns its check boxes into the run's finish choices. Boxes lists the
 * four possible boxes from the installation settings and flags. OnInit hides the boxes that are
 * not offered and places the rest where SummaryBoxPlaces puts them for that count. OK stores each
 * visible box's state in finishChoices; Cancel and closing the window reset the choices, and both
 * end the page with IDC_BACKOUT.
 */
#include <windows.h>

#include <vector>

#include "core/product_flags.h"
#include "core/text_ids.h"
#include "core/wizard_rules.h"
#include "engine/install_context.h"
#include "engine/texts.h"
#include "ui/resource_ids.h"
#include "ui/wizard_page.h"
#include "ui/wizard_pages.h"

namespace ui {

namespace {

// The finish page: what the run can still do for the user, as check boxes; OK keeps their
// states for the end of the run, closing the window keeps none.
class SummaryPage final : public WizardPage {
public:
  SummaryPage()
      : WizardPage(setup::TemplateName(setup::PageKind::Summary, PageStyle(setup::PageKind::Summary)),
                   setup::LookOfStyle(PageStyle(setup::PageKind::Summary)),
                   {setup::txt::InstallComplete, setup::txt::Finish, 0, setup::txt::InstallCompleteCaption}) {}

private:
  // id is the check box control, text its language text, shown whether it is offered at all, and
  // checked its first state.
  struct Box {
    int id, text;
    bool shown, checked;
  };

  std::vector<Box> Boxes() const {
    const setup::InstallContext& c = setup::Context();
    const setup::InstallSettings& s = c.settings;
    // Reads one bit of ProductFlags2, given by its position.
    auto flag2 = [&](int bit) { return ((c.ProductFlags2 >> bit) & 1) != 0; };
    // In the order they are laid out from the top.
    return {
        {IDC_RUN_PROGRAM, setup::txt::FinishRunProgram, !s.ApplicationCommand.empty(),
         flag2(setup::flag2::FinishRunChecked)},
        {IDC_OPEN_DOCUMENT, setup::txt::FinishOpenDocument, !s.DocumentPath.empty(),
         flag2(setup::flag2::FinishOpenDocumentChecked)},
        {IDC_OPEN_FURTHER, setup::txt::FinishOpenSecondDocument, !s.SecondDocumentPath.empty(),
         flag2(setup::flag2::FinishSecondDocumentChecked)},
        {IDC_SHOW_LOG, setup::txt::FinishViewLog, c.hasProductFlag(setup::flag::OfferLogView), false},
    };
  }

  void OnInit() override {
    const std::vector<Box> boxes = Boxes();
    size_t shown = 0;
    for (const Box& box : boxes) shown += box.shown;
    // There is one place per shown box, in layout order: with only the program and log boxes
    // shown, shown is 2, the program box takes places[0] and the log box places[1].
    const std::vector<setup::BoxPlace> places = setup::SummaryBoxPlaces(PageStyle(setup::PageKind::Summary), shown);
    size_t next = 0;
    for (const Box& box : boxes) {
      HWND item = Item(box.id);
      if (!box.shown) {
        ShowWindow(item, SW_HIDE);
        continue;
      }
      const setup::BoxPlace& p = places[next++];
      // Places come in dialog units and are turned into pixels for MoveWindow.
      const RECT r = DialogUnits(p.x, p.y, p.width, p.height);
      MoveWindow(item, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
      SetWindowTextW(item, vk::W(setup::text(box.text)));
      SendMessageW(item, BM_SETCHECK, box.checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    SetFocus(Item(IDC_FORWARD));
  }

  bool Checked(int id) const {
    // A hidden box counts as unchecked, whatever its button state.
    return IsWindowVisible(Item(id)) && SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }

  bool OnCommand(int id, int code) override {
    // Only button clicks are handled here; any other notification goes back to the base.
    if (code != BN_CLICKED) return false;
    setup::InstallContext::FinishChoices& chosen = setup::Context().finishChoices;
    if (id == IDC_FORWARD) {
      chosen.launchApplication = Checked(IDC_RUN_PROGRAM);
      chosen.openDocument = Checked(IDC_OPEN_DOCUMENT);
      chosen.openSecondDocument = Checked(IDC_OPEN_FURTHER);
      chosen.showLog = Checked(IDC_SHOW_LOG);
      End(IDC_FORWARD);
      return true;
    }
    if (id == IDCANCEL) {
      // Cancelling resets every choice to its default instead of reading the boxes.
      chosen = {};
      End(IDC_BACKOUT);
      return true;
    }
    return false;
  }

  bool OnMessage(UINT message, WPARAM, LPARAM, INT_PTR&) override {
    if (message != WM_CLOSE) return false;
    setup::Context().finishChoices = {};
    End(IDC_BACKOUT);
    return true;
  }
};

}  // namespace

bool ShowSummary() {
  // Returns false only when no window may be shown; how the page ended does not change the result,
  // because finishChoices already holds it.
  if (!setup::WindowsAllowed()) return false;
  SummaryPage page;
  page.Run();
  return true;
}

}  // namespace ui
