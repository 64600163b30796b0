/*
 * Removes the product's fonts one by one from the ProductFonts list. For each font, the user may
 * be asked first; then its registry value, its loaded resource and its file in the Fonts folder
 * are removed. A font counts as removed when any one of these three steps succeeded.
 */
#include "uninstall/fonts.h"

#include <windows.h>

#include "lib/format.h"
#include "lib/narrow_path.h"
#include "lib/win32/fileops.h"
#include "lib/win32/registry.h"
#include "core/fonts.h"
#include "core/product_flags.h"
#include "core/text_ids.h"
#include "engine/system_folders.h"

namespace uninstall {

int RemoveFonts(const vk::String& productFonts, setup::Session& run) {
  const std::vector<ProductFont> fonts = ParseProductFonts(productFonts);
  if (fonts.empty()) return 0;
  const bool ask = run.ProductFlag(setup::flag::UninstallAsksForFonts);
  const vk::Streng fontsFolder = setup::FolderPath(setup::SystemFolder::Fonts);
  vk::RegistryKey fontsKey;
  // Opened with set access only. When it cannot be opened, the loop still removes resources and
  // files, but deletes no values.
  fontsKey.Open(HKEY_LOCAL_MACHINE, kFontsKeyNt, KEY_SET_VALUE);

  int removed = 0;
  for (const ProductFont& font : fonts) {
    const vk::Streng question = vk::Format(std::u16string_view(run.Text(setup::txt::RemoveFontQuestion)), font.valueName);
    if (ask && !run.User().Ask(question, run.Text(setup::txt::RemoveFontCaption), setup::Icon::Question, true))
      continue;
    bool any = false;
    if (fontsKey && !font.valueName.empty())
      any |= fontsKey.DeleteValue(font.valueName);
    // Only a file of the Fonts folder is deleted, whatever folder the list names.
    const vk::Streng name = vk::PathFileName(vk::Trim(font.file));
    // Dot names and an empty Fonts folder path are skipped, so the joined path always lies
    // directly inside the Fonts folder.
    if (!name.empty() && name != u"." && name != u".." && !fontsFolder.empty()) {
      const vk::Streng path = vk::JoinPath(fontsFolder, name);
      // The resource may have been added under the file name alone.
      if (RemoveFontResourceW(vk::W(path)) || RemoveFontResourceW(vk::W(name))) any = true;
      if (vk::IsFile(path) && vk::DeleteFileEx(path, vk::FallBackToReboot)) any = true;
    }
    // A font whose value, resource and file were all already gone does not count, so a result of 0
    // means nothing changed.
    if (any) ++removed;
  }
  return removed;
}

}  // namespace uninstall
