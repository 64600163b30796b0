#pragma once
// Dialogs from the engine's templates, and where they stand. Windows appear only when windows
// are allowed (not silent, on the starting thread); otherwise nothing is shown.
#include <windows.h>

#include <string_view>

namespace ui {

// Runs the page modally; the value it ended with (EndDialog's), or 0 when no window may be shown
// or the template could not be made into a window.
INT_PTR RunDialog(std::string_view templateName, HWND parent, DLGPROC procedure, LPARAM parameter);

// The page as a modeless window, not yet shown; null when no window may be shown or it could not
// be made.
HWND CreateModelessDialog(std::string_view templateName, HWND parent, DLGPROC procedure, LPARAM parameter);

// The window that the pages and message boxes stand in front of; null while there is none.
void SetBackgroundWindow(HWND window);
HWND BackgroundWindow();

// Moves the window to the middle of the background window, or of the primary screen's work area
// when there is none, keeping it on that screen's work area.
void CentreOverBackground(HWND window);

}  // namespace ui
