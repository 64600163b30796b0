/*
 * Two wizard pages let the user pick the install folder and the Start Menu folder. Each page
 * writes the choice back into a string the caller owns, and only when Forward is pressed. Both
 * read their edit box through ItemText and can open the shell's folder browser through
 * BrowseForFolder, whose StartAt callback preselects the current text. The install page shows
 * needed and free disk space when a product flag asks for it and refreshes it on every edit. The
 * Start Menu page keeps Forward enabled only while setup::StartMenuNameAcceptable accepts the
 * name.
 */
#include <windows.h>
#include <shlobj.h>

#include "lib/byte_size.h"
#include "lib/win32/handle.h"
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

// Both edit boxes are limited to this many characters; 259 plus the terminator is MAX_PATH.
constexpr int kFolderLength = 259;

vk::Streng ItemText(HWND item) {
  // The buffer has room for kFolderLength characters, the terminator and one spare; a result of
  // zero (empty box or failure) gives an empty string.
  wchar_t text[kFolderLength + 2] = {};
  const int n = GetWindowTextW(item, text, kFolderLength + 1);
  return vk::FromW(text, size_t(n > 0 ? n : 0));
}

// Sets the folder browser's first selection once it is up.
int CALLBACK StartAt(HWND browser, UINT message, LPARAM, LPARAM start) {
  // With TRUE, BFFM_SETSELECTIONW takes lParam as a path string; start is 0 when there is no start
  // path, and then nothing is preselected.
  if (message == BFFM_INITIALIZED && start) SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, start);
  return 0;
}

// The system's folder browser, under root (null: the whole computer); empty when cancelled.
vk::Streng BrowseForFolder(HWND owner, const vk::Streng& title, const vk::Streng& start, LPCITEMIDLIST root) {
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.pidlRoot = root;
  info.lpszTitle = vk::W(title);
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = &StartAt;
  // The pointer refers to the caller's string, which stays alive until SHBrowseForFolderW returns.
  info.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(vk::W(start));
  LPITEMIDLIST chosen = SHBrowseForFolderW(&info);
  if (!chosen) return {};
  wchar_t path[MAX_PATH] = {};
  // This fails for chosen items that have no file-system path, and then the result is empty; the
  // ID list is freed either way.
  const bool ok = SHGetPathFromIDListW(chosen, path);
  CoTaskMemFree(chosen);
  return ok ? vk::FromW(path) : vk::Streng();
}

// The drive a folder lies on, as "C:", when it starts with a drive letter.
vk::Streng DriveOf(const vk::Streng& folder) {
  if (folder.size() < 2 || folder[1] != u':') return {};
  // ORing 0x20 folds an upper-case letter to lower case, so one range test covers both: "D:\x"
  // gives 'd' and passes, while "\\\\server" already fails the colon test.
  const char16_t letter = folder[0] | 0x20;
  if (letter < u'a' || letter > u'z') return {};
  return folder.substr(0, 2);
}

class InstallFolderPage final : public WizardPage {
public:
  explicit InstallFolderPage(vk::Streng& folder)
      : WizardPage(setup::TemplateName(setup::PageKind::InstallFolder, PageStyle(setup::PageKind::InstallFolder)),
                   setup::LookOfStyle(PageStyle(setup::PageKind::InstallFolder)),
                   {setup::txt::InstallFolderPrompt,
                    // Next when the Start Menu page follows, else Install.
                    setup::Context().hasProductFlag(setup::flag::StartMenuPage) ? setup::txt::Next : setup::txt::Install,
                    setup::txt::Cancel, setup::txt::InstallFolderTitle, setup::txt::Browse}),
        folder_(folder) {}

private:
  // Bit LiveSpaceLines of ProductFlags2 switches the space lines on.
  bool LiveSpace() const { return (setup::Context().ProductFlags2 >> setup::flag2::LiveSpaceLines) & 1; }

  void OnInit() override {
    SendMessageW(Item(IDC_FOLDER), EM_LIMITTEXT, kFolderLength, 0);
    SetWindowTextW(Item(IDC_FOLDER), vk::W(folder_));
    // Without the flag, the two space lines stay hidden and UpdateSpace never touches them.
    if (!LiveSpace()) {
      ShowWindow(Item(IDC_SPACE_REQUIRED), SW_HIDE);
      ShowWindow(Item(IDC_SPACE_AVAILABLE), SW_HIDE);
    }
    UpdateSpace();
    SetFocus(Item(IDC_FOLDER));
  }

  void UpdateSpace() {
    if (!LiveSpace()) return;
    // Free space is asked of the drive root, so for a path without a drive letter, or when the
    // query fails, the available line is set empty and only the needed line shows.
    const vk::Streng drive = DriveOf(ItemText(Item(IDC_FOLDER)));
    const vk::Streng needed =
        setup::text(setup::txt::SpaceNeeded) + u" " + vk::ByteSizeText(setup::Context().archiveItemsSize);
    SetWindowTextW(Item(IDC_SPACE_REQUIRED), vk::W(needed));
    ULARGE_INTEGER free{};
    vk::Streng available;
    if (!drive.empty() && GetDiskFreeSpaceExW(vk::W(drive + u"\\"), &free, nullptr, nullptr))
      available = setup::text(setup::txt::SpaceAvailable) + u" " + vk::ByteSizeText(free.QuadPart);
    SetWindowTextW(Item(IDC_SPACE_AVAILABLE), vk::W(available));
  }

  bool OnCommand(int id, int code) override {
    // EN_CHANGE also fires when SetWindowTextW sets the text, so a folder picked with Browse
    // refreshes the space lines too.
    if (id == IDC_FOLDER && code == EN_CHANGE) {
      UpdateSpace();
      return true;
    }
    if (id == IDC_BROWSE && code == BN_CLICKED) {
      const vk::Streng chosen = BrowseForFolder(window(), setup::text(setup::txt::InstallFolderPrompt),
                                                ItemText(Item(IDC_FOLDER)), nullptr);
      if (!chosen.empty()) SetWindowTextW(Item(IDC_FOLDER), vk::W(chosen));
      return true;
    }
    if (id == IDC_FORWARD && code == BN_CLICKED) {
      // folder_ changes only here, so backing out leaves the caller's string as it was.
      folder_ = ItemText(Item(IDC_FOLDER));
      End(IDC_FORWARD);
      return true;
    }
    return false;
  }

  // This refers to the caller's string, which must outlive Run.
  vk::Streng& folder_;
};

class StartMenuPage final : public WizardPage {
public:
  explicit StartMenuPage(vk::Streng& name)
      : WizardPage(setup::TemplateName(setup::PageKind::StartMenuFolder, PageStyle(setup::PageKind::StartMenuFolder)),
                   setup::LookOfStyle(PageStyle(setup::PageKind::StartMenuFolder)),
                   {setup::txt::StartMenuPrompt, setup::txt::Install, setup::txt::Cancel, setup::txt::StartMenuTitle,
                    setup::txt::Browse}),
        name_(name) {}

private:
  void OnInit() override {
    SendMessageW(Item(IDC_FOLDER), EM_LIMITTEXT, kFolderLength, 0);
    SetWindowTextW(Item(IDC_FOLDER), vk::W(name_));
    // Forward starts disabled when the name passed in is not acceptable.
    EnableWindow(Item(IDC_FORWARD), setup::StartMenuNameAcceptable(name_));
    SetFocus(Item(IDC_FOLDER));
  }

  // The Start Menu's programs folder, for everybody or for this user as the product's shortcuts.
  int ProgramsFolder() const {
    // ShortcutMode 1 selects the all-users programs folder; every other value selects the current
    // user's.
    return setup::Context().settings.ShortcutMode == 1 ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS;
  }

  void Browse() {
    wchar_t programs[MAX_PATH] = {};
    // The path is needed to check and cut the result, and the ID list roots the browser at the
    // same folder; if either lookup fails, Browse does nothing.
    if (FAILED(SHGetFolderPathW(nullptr, ProgramsFolder(), nullptr, SHGFP_TYPE_CURRENT, programs))) return;
    LPITEMIDLIST root = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(window(), ProgramsFolder(), &root))) return;
    const vk::Streng base = vk::FromW(programs);
    const vk::Streng chosen =
        BrowseForFolder(window(), setup::text(setup::txt::StartMenuPrompt), base + u"\\" + ItemText(Item(IDC_FOLDER)), root);
    CoTaskMemFree(root);
    // Only a folder inside the programs folder names a Start Menu folder.
    if (chosen.size() > base.size() + 1 && vk::EqualsNoCase(chosen.substr(0, base.size()), base) &&
        chosen[base.size()] == u'\\')
      SetWindowTextW(Item(IDC_FOLDER), vk::W(chosen.substr(base.size() + 1)));
  }

  bool OnCommand(int id, int code) override {
    if (id == IDC_FOLDER && code == EN_CHANGE) {
      EnableWindow(Item(IDC_FORWARD), setup::StartMenuNameAcceptable(ItemText(Item(IDC_FOLDER))));
      return true;
    }
    if (id == IDC_BROWSE && code == BN_CLICKED) {
      Browse();
      return true;
    }
    if (id == IDC_FORWARD && code == BN_CLICKED) {
      // The name is checked again here; an unacceptable name keeps the page open.
      if (!setup::StartMenuNameAcceptable(ItemText(Item(IDC_FOLDER)))) return true;
      name_ = ItemText(Item(IDC_FOLDER));
      End(IDC_FORWARD);
      return true;
    }
    return false;
  }

  vk::Streng& name_;
};

}  // namespace

// Every result except IDC_BACKOUT counts as going on.
bool ChooseInstallFolder(vk::Streng& folder) {
  InstallFolderPage page(folder);
  return page.Run() != IDC_BACKOUT;
}

bool ChooseStartMenuFolder(vk::Streng& name) {
  StartMenuPage page(name);
  return page.Run() != IDC_BACKOUT;
}

}  // namespace ui
