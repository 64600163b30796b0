/*
 * Maps a page's style number to one of four looks, and a page kind plus a style to a dialog
 * template's resource name. The name is the page kind's base name plus a suffix chosen by the
 * look.
 */
#include "core/dialog_templates.h"

namespace setup {

PageLook LookOfStyle(int32_t style) {
  switch (style) {
    case 0: return PageLook::NoPicture;
    case 1: return PageLook::SidePicture;
    case 3: return PageLook::FullPicture;
    default: return PageLook::HeaderBand;
  }
}

namespace {

const char* BaseName(PageKind page) {
  switch (page) {
    case PageKind::Language: return "LanguageDlg";
    case PageKind::Greeting: return "GreetingDlg";
    case PageKind::License: return "LicenseDlg";
    case PageKind::Readme: return "ReadmeDlg";
    case PageKind::InstallFolder: return "ChooseDirDlg";
    case PageKind::StartMenuFolder: return "StartMenuDlg";
    case PageKind::Progress: return "ProgressDlg";
    case PageKind::Summary: return "SummaryDlg";
  }
  return "";
}

}  // namespace

std::string TemplateName(PageKind page, int32_t style) {
  const std::string base = BaseName(page);
  switch (LookOfStyle(style)) {
    // Without pictures the suffix is "2", except for the greeting, which gets an empty name. For
    // example, InstallFolder with style 0 gives ChooseDirDlg2, and with style 5 (an unknown style,
    // so HeaderBand) gives ChooseDirDlg3.
    case PageLook::NoPicture: return page == PageKind::Greeting ? std::string() : base + "2";
    case PageLook::SidePicture: return base;
    case PageLook::HeaderBand: return base + "3";
    case PageLook::FullPicture: return base + "4";
  }
  return base;
}

}  // namespace setup
