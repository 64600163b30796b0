/*
 * Builds the background window's look from the installer's settings, and reads the size factors
 * that the uninstall entry keeps as text. LookOfSettings copies each setting across and keeps only
 * the low 24 bits of every colour. ParseSizeFactor reads digits with at most one decimal point and
 * falls back when the text does not read as a number.
 */
#include "core/background_look.h"

#include "core/product_flags.h"
#include "core/settings.h"

namespace setup {

BackgroundLook LookOfSettings(const InstallSettings& s) {
  BackgroundLook look;
  look.taskbarText = s.TaskbarText;
  look.title = s.InstallerTitle;
  look.titleSize = s.TitleSize;
  // Masking with 0xFFFFFF keeps red, green and blue and drops any high byte.
  look.titleColor = s.TitleColor & 0xFFFFFF;
  look.titleShadow = s.TitleShadow;
  look.titlePosition = s.TitlePosition;
  look.titleFont = s.TitleFont;
  look.topColor = s.TopColor & 0xFFFFFF;
  look.bottomColor = s.BottomColor & 0xFFFFFF;
  look.monoColor = s.MonoColor();
  look.copyrightText = s.CopyrightText;
  look.copyrightFont = s.CopyrightFont;
  look.copyrightSize = s.CopyrightSize;
  look.copyrightColor = s.CopyrightColor & 0xFFFFFF;
  look.copyrightPosition = s.CopyrightPos;
  look.picture.assign(s.BackgroundBitmap.begin(), s.BackgroundBitmap.end());
  // With no picture, bitmapTPI is -1 whatever the settings hold.
  look.bitmapTPI = look.picture.empty() ? -1 : s.BitmapTPI;
  look.stretchMode = s.StretchMode;
  look.bitmapSize = s.BitmapSize;
  look.maximized = s.hasFlag(flag::BackgroundMaximized);
  return look;
}

// Digits with an optional decimal point, read here rather than by the C++ library, whose
// floating-point reader would be a large part of the engine for this one number.
double ParseSizeFactor(std::string_view text, double fallback) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  double whole = 0, fraction = 0, scale = 1;
  bool digits = false, point = false;
  for (const char c : text) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (!point) {
        whole = whole * 10 + (c - '0');
        // A whole part above 1000 gives the fallback as soon as it passes the limit, so "1001"
        // stops at its fourth digit.
        if (whole > 1000) return fallback;
      } else if (scale < 1e15) {
        fraction = fraction * 10 + (c - '0');
        scale *= 10;
      }
    } else {
      // Any other character ends the number, so "1.5x" reads as 1.5. A second point also ends it,
      // so "1.2.3" reads as 1.2.
      break;
    }
  }
  const double value = whole + fraction / scale;  // one division: "0.3" reads as 0.3
  // Only the fraction can push the value past the limit here, so "1000.5" gives the fallback.
  if (value > 1000) return fallback;
  // Text with no digit at all, such as "" or ".", gives the fallback.
  return digits ? value : fallback;
}

}  // namespace setup
