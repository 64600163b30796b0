/*
 * Lists the data's languages, starting at the system's user-interface language. Every change of
 * selection calls Choose, which switches the run's texts and titles at once, and a double-click
 * also moves forward.
 */
#include <windows.h>

#include "core/product_flags.h"
#include "core/text_ids.h"
#include "core/wizard_rules.h"
#include "engine/install_context.h"
#include "engine/texts.h"
#include "ui/background_window.h"
#include "ui/dialogs.h"
#include "ui/resource_ids.h"
#include "ui/wizard_page.h"
#include "ui/wizard_pages.h"

namespace ui {

namespace {

vk::Streng LocaleName(LCTYPE what) {
  wchar_t name[128] = {};
  const int n = GetLocaleInfoW(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), what, name, 128);
  // The count GetLocaleInfoW returns includes the terminating null, hence n - 1; a count of 1 or
  // less gives an empty string.
  return n > 1 ? vk::FromW(name, size_t(n - 1)) : vk::Streng();
}

// The list of the data's languages; moving through it switches the run's language at once.
class LanguagePage final : public WizardPage {
public:
  LanguagePage()
      : WizardPage(setup::TemplateName(setup::PageKind::Language, PageStyle(setup::PageKind::Language)),
                   setup::LookOfStyle(PageStyle(setup::PageKind::Language)),
                   {setup::txt::LanguagePrompt, setup::txt::Next, setup::txt::Cancel, setup::txt::LanguageTitlePage}) {}

private:
  setup::LanguageTable& Languages() { return setup::Context().settings.Languages; }

  void OnInit() override {
    HWND list = Item(IDC_LANGUAGES);
    for (const vk::Streng& name : Languages().names()) SendMessageW(list, LB_ADDSTRING, 0, LPARAM(vk::W(name)));
    // The system's language by its own name, else by its English one.
    size_t first = setup::InitialLanguage(Languages().names(), LocaleName(LOCALE_SNATIVELANGNAME));
    if (!vk::EqualsNoCase(Languages().name(first), vk::Trim(LocaleName(LOCALE_SNATIVELANGNAME))))
      first = setup::InitialLanguage(Languages().names(), LocaleName(LOCALE_SENGLISHLANGUAGENAME));
    SendMessageW(list, LB_SETCURSEL, first, 0);
    Choose(first);
    SetFocus(list);
  }

  void Choose(size_t language) {
    // An index past the end, such as a stale selection, is clamped to the last language.
    if (language >= Languages().languageCount()) language = Languages().languageCount() - 1;
    Languages().choose(language);
    // This is read after choose, so it comes in the new language; an empty text falls back to the
    // product name.
    headerTitle_ = setup::text(setup::txt::LanguageInstallerTitle);
    if (headerTitle_.empty()) headerTitle_ = setup::Context().settings.ProductName;
    SetTexts();
    // The background's title follows the language unless the product fixes it.
    if (!setup::Context().hasProductFlag(setup::flag::FixedDisplayTitle))
      SetBackgroundTitle(setup::text(setup::txt::LanguageTitle));
  }

  size_t Selected() {
    const LRESULT at = SendMessageW(Item(IDC_LANGUAGES), LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL gives LB_ERR (-1) when nothing is selected, and that maps to index 0.
    return at < 0 ? 0 : size_t(at);
  }

  bool OnCommand(int id, int code) override {
    // Notices from other controls return false; every notice from the list is consumed.
    if (id != IDC_LANGUAGES) return false;
    if (code == LBN_SELCHANGE) Choose(Selected());
    if (code == LBN_DBLCLK) {
      Choose(Selected());
      // A double-click ends the page as Forward would, with the clicked language already chosen.
      End(IDC_FORWARD);
    }
    return true;
  }
};

}  // namespace

bool ChooseLanguage() {
  LanguagePage page;
  return page.Run() != IDC_BACKOUT;
}

}  // namespace ui
