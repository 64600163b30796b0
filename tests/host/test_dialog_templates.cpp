/*
 * Checks how a setup page kind and a style number pick a dialog template name, and which look each
 * style gives. A table of rows feeds one looping test, and each row pairs a page and style with
 * the name it must produce. Styles 0 to 3 map to the suffixes 2, none, 3 and 4. Every other value
 * falls back to the header-band name of style 2.
 */
#include "core/dialog_templates.h"

#include <gtest/gtest.h>

namespace {

using setup::PageKind;

struct TemplateRow {
  PageKind page;
  // Signed, so the negative and INT32_MIN rows can test the fallback at its extreme.
  int32_t style;
  const char* name;
};

const TemplateRow kTemplates[] = {
    {PageKind::InstallFolder, 0, "ChooseDirDlg2"},
    {PageKind::InstallFolder, 1, "ChooseDirDlg"},
    {PageKind::InstallFolder, 2, "ChooseDirDlg3"},
    {PageKind::InstallFolder, 3, "ChooseDirDlg4"},
    // Any other value takes the header band, like 2.
    {PageKind::InstallFolder, 7, "ChooseDirDlg3"},
    {PageKind::InstallFolder, 4, "ChooseDirDlg3"},
    {PageKind::InstallFolder, -1, "ChooseDirDlg3"},
    {PageKind::InstallFolder, INT32_MIN, "ChooseDirDlg3"},
    {PageKind::Language, 0, "LanguageDlg2"},
    {PageKind::Language, 1, "LanguageDlg"},
    {PageKind::Language, 3, "LanguageDlg4"},
    {PageKind::License, 0, "LicenseDlg2"},
    {PageKind::License, 2, "LicenseDlg3"},
    {PageKind::Readme, 1, "ReadmeDlg"},
    {PageKind::Readme, 3, "ReadmeDlg4"},
    {PageKind::StartMenuFolder, 0, "StartMenuDlg2"},
    {PageKind::StartMenuFolder, 7, "StartMenuDlg3"},
    {PageKind::Progress, 2, "ProgressDlg3"},
    {PageKind::Progress, 0, "ProgressDlg2"},
    {PageKind::Summary, 1, "SummaryDlg"},
    {PageKind::Summary, 3, "SummaryDlg4"},
    // The greeting has no variant without pictures: style 0 shows a message box instead.
    {PageKind::Greeting, 0, ""},
    {PageKind::Greeting, 1, "GreetingDlg"},
    {PageKind::Greeting, 2, "GreetingDlg3"},
    {PageKind::Greeting, 3, "GreetingDlg4"},
    {PageKind::Greeting, 7, "GreetingDlg3"},
};

TEST(DialogTemplates, NameOfPageAndStyle) {
  for (const TemplateRow& row : kTemplates) {
    // One test makes many checks, so the trace names the row behind any failure. For the greeting
    // row at style 0 the name is empty, so the label starts with " from style".
    SCOPED_TRACE(std::string(row.name) + " from style " + std::to_string(row.style));
    EXPECT_EQ(setup::TemplateName(row.page, row.style), row.name);
  }
}

TEST(DialogTemplates, LookOfStyle) {
  EXPECT_EQ(setup::LookOfStyle(0), setup::PageLook::NoPicture);
  EXPECT_EQ(setup::LookOfStyle(1), setup::PageLook::SidePicture);
  EXPECT_EQ(setup::LookOfStyle(2), setup::PageLook::HeaderBand);
  EXPECT_EQ(setup::LookOfStyle(3), setup::PageLook::FullPicture);
  // Style 7 takes the header band, matching the table rows where unknown styles give the "3"
  // names.
  EXPECT_EQ(setup::LookOfStyle(7), setup::PageLook::HeaderBand);
}

}  // namespace
