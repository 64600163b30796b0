#pragma once
// What every wizard page shares: the template of its look, the common set-up when it is made
// (centred over the background, its language texts, the title rule, the pictures, the button
// images and the button row), the colours of its texts, and the end of the page.
#include <windows.h>

#include <string>
#include <vector>

#include "lib/strings.h"
#include "core/dialog_templates.h"

namespace ui {

// The page's language texts by id; 0 leaves the control as the template has it.
struct PageTexts {
  int prompt = 0;   // IDC_PROMPT
  int forward = 0;  // IDC_FORWARD
  int backout = 0;  // IDC_BACKOUT
  int title = 0;    // the window caption, or the header subtitle in the header-band look
  int browse = 0;   // IDC_BROWSE
};

class WizardPage {
public:
  virtual ~WizardPage() = default;

  // Runs the page modally: the value it ended with (IDC_FORWARD, IDC_BACKOUT or a page's own),
  // or 0 when no window may be shown.
  INT_PTR Run();
  // The page as a modeless window, shown; null when no window may be shown.
  HWND Open();
  // Closes a modeless page; brings it to the front.
  void Close();
  void ToFront();

protected:
  // templateName: the resource; look: how its title and pictures are set up.
  WizardPage(std::string templateName, setup::PageLook look, PageTexts texts);

  virtual void OnInit() {}
  // A command of a control; true when the page took it. Forward and back-out end the page
  // unless the page takes them.
  virtual bool OnCommand(int id, int code) { return false; }
  virtual bool OnNotify(const NMHDR& note, INT_PTR& result) { return false; }
  // Any other message; true when the page took it, with its result.
  virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) { return false; }

  HWND window() const { return window_; }
  HWND Item(int id) const { return GetDlgItem(window_, id); }
  setup::PageLook look() const { return look_; }
  // The texts in the run's language now, and the button row laid out for them; the language
  // page calls it again when the language changes.
  void SetTexts();
  // Ends a modal page, or destroys a modeless one.
  void End(INT_PTR value);
  // A control's rectangle in the page's client coordinates.
  RECT ItemRect(int id) const;
  // Dialog units to the page's pixels.
  RECT DialogUnits(int x, int y, int width, int height) const;

  PageTexts texts_;
  // The caption when the page has no header band; the header band's subtitle otherwise, with
  // the caption the installer's title. Pages whose title is no language text set it here.
  vk::Streng ownTitle_;
  vk::Streng headerTitle_;  // the header band's title: the product's name unless a page says otherwise
  bool uninstaller_ = false;

private:
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  void CommonSetup();
  void SetButtonImages();
  void LayOutButtons();
  void DrawPicture(const DRAWITEMSTRUCT& item);
  void DrawHeaderBand(const DRAWITEMSTRUCT& item);
  HBRUSH ControlColour(HDC dc, HWND control);

  std::string template_;
  setup::PageLook look_;
  bool modeless_ = false;
  HWND window_ = nullptr;
  HFONT titleFont_ = nullptr;
  HBITMAP picture_ = nullptr;  // the side or full-height picture, or the header band
  std::vector<HGDIOBJ> owned_;  // fonts and pictures, freed with the page
};

// The dialog style of a page kind from the installation data (the uninstaller has none).
int32_t PageStyle(setup::PageKind kind);

// Makes the common controls' window classes known once, before the first page.
void PrepareCommonControls();

}  // namespace ui
