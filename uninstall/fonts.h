#pragma once
// Removes the fonts the installation registered.
#include "lib/strings.h"
#include "core/component_registration.h"
#include "engine/session.h"

namespace uninstall {

using setup::kFontsKeyNt;

// For each font of the ProductFonts list: with ProductFlags bit 4 and not quiet, asks first
// (text 56 with the value name, caption text 57; No keeps the font). Then deletes the value
// under HKLM kFontsKeyNt, removes the font resource and deletes the file from the Fonts folder
// (only the file name counts: the file is never taken from another folder; a file still held
// goes at the next restart). Returns how many fonts were removed; the caller broadcasts
// WM_FONTCHANGE when it is not 0 and clears the ProductFonts value.
int RemoveFonts(const vk::String& productFonts, setup::Session& run);

}  // namespace uninstall
