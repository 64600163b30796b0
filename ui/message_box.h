#pragma once
// The engine's message boxes: centred over the background window, with Yes, No, Cancel and Retry
// in the chosen language.
#include "lib/strings.h"

namespace ui {

// MessageBoxW's answer (IDYES, IDOK, ...); 0 when no window may be shown. The box is owned by the
// thread's active window (a page), else by the background window. Buttons whose language text is
// empty (before the texts are read) keep the system's caption.
int ShowMessageBox(const vk::Streng& text, const vk::Streng& caption, unsigned type);

}  // namespace ui
