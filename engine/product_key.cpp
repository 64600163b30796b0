/*
 * Reads the product's uninstall registry entry into a ProductSettings and turns its stored
 * background look into the uninstaller's setup::BackgroundLook. Text values come through two
 * bounded readers, and numbers come straight from the key. Numbers that need their own default
 * stay empty optionals until LookOfEntry fills them, from the system colours it is given or from
 * fixed values, and clamps positions and sizes. Flag words are stored as decimal text, and
 * ParseDecimal64 turns them into the bit sets that flag() and flag2() test.
 */
#include "engine/product_key.h"

#include <algorithm>

#include "lib/win32/registry.h"
#include "core/uninstall_values.h"

namespace uninstall {

namespace {

// Text values, missing or not, read as empty text; 8-bit ones as the ANSI code page holds them.
vk::Streng Wide(const vk::RegistryKey& key, const char16_t* name) {
  // ReadText counts UTF-16 units, so the byte bound is halved (2,097,152 characters) and both
  // readers stop at the same 4 MiB.
  return key.ReadText(name, kMaxValueBytes / sizeof(char16_t)).value_or(vk::Streng());
}
vk::String Ansi(const vk::RegistryKey& key, const char16_t* name) {
  return key.ReadAnsiText(name, kMaxValueBytes).value_or(vk::String());
}

}  // namespace

uint64_t ParseDecimal64(std::u16string_view text) {
  const vk::Streng trimmed = vk::Trim(text);
  size_t i = 0;
  bool negative = false;
  // Only one leading sign is taken; "+7" and "7" both give 7, and "--7" fails at the digit check.
  if (i < trimmed.size() && (trimmed[i] == u'-' || trimmed[i] == u'+')) negative = trimmed[i++] == u'-';
  // A bare sign or blank text has no digits and gives 0. More than 20 digits cannot fit, since
  // 18446744073709551615 already has 20, so such text is rejected before the loop.
  if (i == trimmed.size() || trimmed.size() - i > 20) return 0;
  uint64_t value = 0;
  for (; i < trimmed.size(); ++i) {
    const char16_t c = trimmed[i];
    if (c < u'0' || c > u'9') return 0;
    const uint64_t next = value * 10 + uint64_t(c - u'0');
    // Without a wrap, next/10 equals value exactly. Example: value 1844674407370955161 with digit
    // 6 wraps to 0, and 0/10 differs from value, so 0 is returned.
    if (next / 10 != value) return 0;  // beyond 64 bits
    value = next;
  }
  // Negation is two's complement in 64 bits: "-1" gives all 64 bits set, so flag(n) is true for
  // every n.
  return negative ? uint64_t(0) - value : value;
}

setup::BackgroundLook LookOfEntry(const BackgroundLook& e, uint32_t windowTextColour, uint32_t windowColour) {
  setup::BackgroundLook look;
  look.taskbarText = e.TaskbarText.empty() ? vk::Streng(u"Setup") : e.TaskbarText;
  look.title = e.DisplayTitle;
  look.titleSize = setup::ParseSizeFactor(e.TitleSize, 1.0);
  // Only the low three bytes are kept, so a stored 0x01FF0000 becomes 0xFF0000.
  look.titleColor = e.TitleColor.value_or(windowTextColour) & 0xFFFFFF;
  look.titleShadow = int(std::min<uint32_t>(e.TitleShadow.value_or(1), 255));
  // Positions above 7 clamp to 7, for example a stored 9 gives 7; stretch mode clamps the same way
  // to 3.
  look.titlePosition = int(std::min<uint32_t>(e.TitlePosition, 7));
  look.titleFont = e.TitleFont;
  look.topColor = e.TopColor.value_or(windowColour) & 0xFFFFFF;
  look.bottomColor = e.BottomColor.value_or(0) & 0xFFFFFF;
  look.monoColor = e.MonoColor.value_or(1) != 0;
  look.copyrightText = e.CopyrightText;
  look.copyrightFont = e.CopyrightFont;
  look.copyrightSize = setup::ParseSizeFactor(e.CopyrightSize, 0);
  look.copyrightColor = setup::ParseColour(e.CopyrightColor).value_or(0);
  look.copyrightPosition = int(std::min<uint32_t>(e.CopyrightPos, 7));
  // A missing value gives -1, and a stored 0xFFFFFFFF also reads as -1 through the signed cast.
  look.bitmapTPI = e.BitmapTPI ? int32_t(*e.BitmapTPI) : -1;
  look.stretchMode = int(std::min<uint32_t>(e.StretchMode.value_or(0), 3));
  // The signed cast comes before the clamp, so 0xFFFFFFFF becomes -1 and then 0, and 150 becomes
  // 100.
  look.bitmapSize = std::clamp(int32_t(e.BitmapSize.value_or(0)), 0, 100);  // a negative size draws none
  return look;
}

// Each value is read on its own; one that is absent leaves the field's default and never stops the
// rest.
ProductSettings ReadProductSettings(const vk::RegistryKey& key, const vk::Streng& givenName) {
  namespace V = setup::entry_value;
  ProductSettings s;
  s.DisplayName = Wide(key, V::DisplayName);
  // A name of only blanks counts as missing as well.
  if (vk::Trim(s.DisplayName).empty()) s.DisplayName = givenName;
  s.InstallLocation = Wide(key, V::InstallLocation);
  s.ProductFlags = ParseDecimal64(Wide(key, V::ProductFlags));
  // Only the low 32 bits of the parsed number are kept: "4294967297" gives 1.
  s.ProductFlags2 = uint32_t(ParseDecimal64(Wide(key, V::ProductFlags2)));
  s.Bitness = key.ReadDword(V::Bitness).value_or(0);

  BackgroundLook& b = s.look;
  b.DisplayTitle = Wide(key, V::DisplayTitle);
  b.TitleColor = key.ReadDword(V::TitleColor);
  b.TitleSize = Ansi(key, V::TitleSize);
  b.TopColor = key.ReadDword(V::TopColor);
  b.BottomColor = key.ReadDword(V::BottomColor);
  b.MonoColor = key.ReadDword(V::MonoColor);
  b.TitleShadow = key.ReadDword(V::TitleShadow);
  // The two positions default to 0 here, while the other look numbers stay optional so that
  // LookOfEntry can choose their defaults.
  b.TitlePosition = key.ReadDword(V::TitlePosition).value_or(0);
  b.TitleFont = Ansi(key, V::TitleFont);
  b.TaskbarText = Wide(key, V::TaskbarText);
  b.CopyrightText = Wide(key, V::CopyrightText);
  b.CopyrightFont = Ansi(key, V::CopyrightFont);
  b.CopyrightSize = Ansi(key, V::CopyrightSize);
  b.CopyrightColor = Ansi(key, V::CopyrightColor);
  b.CopyrightPos = key.ReadDword(V::CopyrightPos).value_or(0);
  b.BitmapSize = key.ReadDword(V::BitmapSize);
  b.BitmapTPI = key.ReadDword(V::BitmapTPI);
  b.StretchMode = key.ReadDword(V::StretchMode);

  s.DisplayVersion = Ansi(key, V::DisplayVersion);
  s.UninstallSubdir = Wide(key, V::UninstallSubdir);
  s.AddToPathSubfolder = Wide(key, V::AddToPathSubfolder);
  s.ProductFonts = Ansi(key, V::ProductFonts);
  s.ShortcutMode = key.ReadDword(V::ShortcutMode).value_or(0);
  s.NotifyURL = Ansi(key, V::NotifyURL);
  s.Session = key.ReadQword(V::Session).value_or(0);
  s.DesktopFolder = Wide(key, V::DesktopFolder);
  s.SharedPath = Wide(key, V::SharedPath);
  s.ProductStartMenu = Wide(key, V::ProductStartMenu);
  s.UninstallBatch1 = Ansi(key, V::UninstallBatch1);
  s.UninstallBatch2 = Ansi(key, V::UninstallBatch2);
  s.SharedFiles = Ansi(key, V::SharedFiles);
  s.ProductRegistry = Wide(key, V::ProductRegistry);
  s.SupportOffer = Ansi(key, V::SupportOffer);
  return s;
}

}  // namespace uninstall
