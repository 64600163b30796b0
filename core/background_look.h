#pragma once
// What the background window shows, whoever set it up: the installer from its settings, the
// uninstaller from the values the installation left in the uninstall entry.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/background_layout.h"
#include "lib/strings.h"

namespace setup {

struct InstallSettings;

struct BackgroundLook {
  vk::Streng taskbarText;   // the window's caption
  vk::Streng title;         // blank: the language's title text
  double titleSize = 1.0;   // points = 26 x size
  Colour titleColor = 0;
  int titleShadow = 0;
  int titlePosition = 0;    // 0 hidden, 1-3 top, 4-6 bottom
  vk::String titleFont;     // comma-separated faces
  Colour topColor = 0, bottomColor = 0;
  bool monoColor = true;    // one colour, no gradient
  vk::Streng copyrightText;
  vk::String copyrightFont;
  double copyrightSize = 0;  // points = 16 x size
  Colour copyrightColor = 0;
  int copyrightPosition = 0;
  std::vector<uint8_t> picture;  // a bitmap file; empty for none
  int bitmapTPI = -1, stretchMode = 0, bitmapSize = 0;
  bool maximized = false;
};

inline constexpr int kTitlePoints = 26, kCopyrightPoints = 16;

// The installer's look: its settings as read (the title still unexpanded is the caller's concern).
BackgroundLook LookOfSettings(const InstallSettings& settings);

// A size factor as the uninstall entry keeps it ("1.5"); fallback when it does not read as one.
double ParseSizeFactor(std::string_view text, double fallback);

}  // namespace setup
