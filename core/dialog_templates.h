#pragma once
// Which dialog template shows a wizard page: every page kind has up to four variants of one look
// each, and the installation data picks the look per page kind by a style number.
#include <cstdint>
#include <string>

namespace setup {

enum class PageKind { Language, Greeting, License, Readme, InstallFolder, StartMenuFolder, Progress, Summary };

enum class PageLook {
  NoPicture,    // style 0: the controls use the full width
  SidePicture,  // style 1: a picture panel on the left
  HeaderBand,   // style 2 and every unknown value: a band across the top with two header texts
  FullPicture,  // style 3: a full-height picture on the left, the controls on a white area
};

PageLook LookOfStyle(int32_t style);

// The template's resource name ("ChooseDirDlg", "ChooseDirDlg2", ...); empty for the greeting
// without pictures, which is a message box and has no template.
std::string TemplateName(PageKind page, int32_t style);

}  // namespace setup
