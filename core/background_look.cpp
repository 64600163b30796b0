#include "core/background_look.h"

#include <charconv>

#include "core/product_flags.h"
#include "core/settings.h"

namespace setup {

BackgroundLook LookOfSettings(const InstallSettings& s) {
  BackgroundLook look;
  look.taskbarText = s.TaskbarText;
  look.title = s.InstallerTitle;
  look.titleSize = s.TitleSize;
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
  look.bitmapTPI = look.picture.empty() ? -1 : s.BitmapTPI;
  look.stretchMode = s.StretchMode;
  look.bitmapSize = s.BitmapSize;
  look.maximized = s.hasFlag(flag::BackgroundMaximized);
  return look;
}

double ParseSizeFactor(std::string_view text, double fallback) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() || !(value >= 0) || value > 1000) return fallback;
  return value;
}

}  // namespace setup
