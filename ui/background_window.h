#pragma once
// The window behind every page: the product's gradient, picture, title and copyright line over
// the desktop's work area, carrying the program's taskbar button.
#include <windows.h>

#include <memory>

#include "core/background_look.h"

namespace ui {

using GradientFillFunction = decltype(::GradientFill);

// The gradient from the top colour to the bottom one over the area through the system's
// gradient fill, or in bands where the system has none (gradientFill null). False when it could
// not be drawn.
bool DrawGradient(HDC dc, const RECT& area, setup::Colour top, setup::Colour bottom, GradientFillFunction* gradientFill);

// Draws a look: the background (gradient or one colour, then the picture) and, over it, the
// title and the copyright line.
class BackgroundPainter {
public:
  explicit BackgroundPainter(setup::BackgroundLook look);
  ~BackgroundPainter();
  BackgroundPainter(const BackgroundPainter&) = delete;
  BackgroundPainter& operator=(const BackgroundPainter&) = delete;

  void Erase(HDC dc, const RECT& client);
  void Paint(HDC dc, const RECT& client);
  // The title as the language page sets it, drawn instead of the look's; without one, the look's
  // title, or when that is blank the language's title text.
  void SetTitle(vk::Streng title) { title_ = std::move(title); }
  vk::Streng Title() const;
  const setup::BackgroundLook& look() const { return look_; }

private:
  void DrawPicture(HDC dc, const RECT& client);
  void DrawLine(HDC dc, const RECT& client, const vk::Streng& text, const vk::String& faces, double points,
                setup::Colour colour, int position, int shadow);

  setup::BackgroundLook look_;
  vk::Streng title_;
  struct Picture;
  std::unique_ptr<Picture> picture_;
};

// Makes and shows the window (once per run); null when it cannot be made even with the
// narrow-character calls: the pages then centre on the work area.
HWND CreateBackgroundWindow(HINSTANCE instance, HWND parent, bool minimized, setup::BackgroundLook look);

// The language page's title as the language changes; repaints.
void SetBackgroundTitle(const vk::Streng& title);
void RedrawBackground();
void DestroyBackgroundWindow();

}  // namespace ui
