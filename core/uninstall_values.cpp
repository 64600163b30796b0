/*
 * Turns the install settings and the facts of one run into an ordered list of registry operations
 * for the product's uninstall entry, without touching the registry. ValueList appends to the
 * caller's vector; each helper records a typed write or, for empty data when asked, a delete
 * operation instead. BuildUninstallValues checks the custom value types first, then emits the
 * fixed values, then the custom ones, then InstallLocation and InstallDate. The small parsers fix
 * the text forms that readers of the entry parse back.
 */
#include "core/uninstall_values.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "lib/format.h"
#include "core/product_flags.h"

namespace setup {

namespace {

constexpr uint32_t kMaxDword = 0xFFFFFFFFu;

class ValueList {
public:
  // Holds a reference, so the vector must outlive the list; operations accumulate in call order.
  explicit ValueList(std::vector<RegValueOp>& ops) : ops_(ops) {}

  void wide(std::u16string_view name, const vk::Streng& data, bool dropEmpty = false, const vk::Streng& key = {}) {
    // With dropEmpty, an empty string becomes a delete of the same name and key instead of an
    // empty value.
    if (dropEmpty && data.empty()) return remove(name, key);
    RegValueOp op = make(name, RegValueKind::Wide, key);
    op.wide = data;
    ops_.push_back(std::move(op));
  }
  void expand(std::u16string_view name, const vk::Streng& data, const vk::Streng& key) {
    // An expandable string is never written empty here: empty data becomes a delete.
    if (data.empty()) return remove(name, key);
    RegValueOp op = make(name, RegValueKind::Expand, key);
    op.wide = data;
    ops_.push_back(std::move(op));
  }
  void ansi(std::u16string_view name, const vk::String& data, bool dropEmpty = false) {
    if (dropEmpty && data.empty()) return remove(name, {});
    RegValueOp op = make(name, RegValueKind::Ansi, {});
    op.text = data;
    ops_.push_back(std::move(op));
  }
  void dword(std::u16string_view name, uint32_t value, bool dropEmpty = false, const vk::Streng& key = {}) {
    if (dropEmpty && value == 0) return remove(name, key);
    RegValueOp op = make(name, RegValueKind::Dword, key);
    op.number = value;
    ops_.push_back(std::move(op));
  }
  // No drop option: a zero QWORD is written as zero.
  void qword(std::u16string_view name, uint64_t value) {
    RegValueOp op = make(name, RegValueKind::Qword, {});
    op.number = value;
    ops_.push_back(std::move(op));
  }
  void remove(std::u16string_view name, const vk::Streng& key) { ops_.push_back(make(name, RegValueKind::Delete, key)); }

private:
  // The kind decides which payload field the writer reads; the others keep their defaults.
  static RegValueOp make(std::u16string_view name, RegValueKind kind, const vk::Streng& key) {
    RegValueOp op;
    op.key = key;
    op.name = vk::Streng(name);
    op.kind = kind;
    return op;
  }
  std::vector<RegValueOp>& ops_;
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Leading digits as a number, capped at the DWORD range; 0 when the text does not start with one.
uint32_t LeadingNumber(std::u16string_view text) {
  // Accumulated in 64 bits so the cap is checked before truncation: "4294967296" yields kMaxDword,
  // "12a" yields 12, "a12" yields 0.
  uint64_t value = 0;
  for (char16_t c : text) {
    if (!IsDigit(c)) break;
    value = value * 10 + uint32_t(c - u'0');
    if (value > kMaxDword) return kMaxDword;
  }
  return uint32_t(value);
}

std::u16string_view TrimLeft(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  return text;
}

// The low byte comes first: 0x00332211 becomes "112233".
vk::String ColourText(uint32_t colour) {
  return vk::Format("%02X%02X%02X", unsigned(colour & 0xFF), unsigned((colour >> 8) & 0xFF),
                    unsigned((colour >> 16) & 0xFF));
}

}  // namespace

vk::Streng UninstallCommand(const vk::Streng& uninstallerPath, const vk::Streng& uninstallName, bool quiet) {
  return u"\"" + uninstallerPath + (quiet ? u"\" /a " : u"\" ") + u"/u:\"" + uninstallName + u"\"";
}

bool SplitVersion(std::u16string_view version, uint32_t& major, uint32_t& minor) {
  const size_t dot = version.find(u'.');
  if (dot == std::u16string_view::npos) return false;
  // Only the major part skips leading blanks: " 1.2" gives 1 and 2, "1. 2" gives minor 0, and
  // "1.2.3" gives 1 and 2.
  major = LeadingNumber(TrimLeft(version.substr(0, dot)));
  minor = LeadingNumber(version.substr(dot + 1));
  return true;
}

// The fewest digits that read back as the same number, through the C runtime (the C++ library's
// shortest form would bring its whole floating-point formatter into the engine).
vk::String DecimalText(double value) {
  // NaN and infinities are stored as "0".
  if (!std::isfinite(value)) return "0";
  char buffer[64];
  // Stops at the first precision that strtod reads back exactly: 1.25 fails at one and two digits
  // and matches at three. If none matches, the 17-digit text remains.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  return buffer;
}

uint32_t ParseDecimalDword(std::u16string_view text) {
  text = TrimLeft(text);
  bool negative = false;
  if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) {
    negative = text.front() == u'-';
    text.remove_prefix(1);
  }
  const uint32_t value = LeadingNumber(text);
  // A minus wraps modulo 2^32: "-1" becomes kMaxDword, "-0" stays 0, and "-99999999999" is first
  // capped, then becomes 1.
  return negative ? uint32_t(0u - value) : value;
}

int BuildUninstallValues(const UninstallValueInputs& in, std::vector<RegValueOp>& ops) {
  // Cleared first so the error return leaves ops empty.
  ops.clear();
  const InstallSettings& s = *in.settings;

  // A damaged custom list stops the run before anything is written.
  for (const UninstallValue& v : in.customValues)
    if (v.type != 1 && v.type != 2 && v.type != 4) return kErrUninstallValueType;

  namespace V = entry_value;
  ValueList list(ops);
  list.wide(V::UninstallString, UninstallCommand(in.uninstallerPath, in.uninstallName, false));
  list.wide(V::QuietUninstallString, UninstallCommand(in.uninstallerPath, in.uninstallName, true));
  list.wide(V::DisplayName, s.ProductName);
  list.wide(V::InstallSource, in.setupPath);
  list.wide(V::Publisher, s.Publisher, true);
  list.dword(V::Bitness, s.Bitness);
  list.ansi(V::DisplayVersion, s.DisplayVersion8(), true);
  list.ansi(V::NoDowngradeBelow, s.NoDowngradeBelow, true);
  if (!in.productIconPath.empty()) list.wide(V::DisplayIcon, in.productIconPath);
  uint32_t major = 0, minor = 0;
  // Without a dot in the display version, neither VersionMajor nor VersionMinor is written or
  // deleted.
  if (SplitVersion(s.DisplayVersion, major, minor)) {
    list.dword(V::VersionMajor, major);
    list.dword(V::VersionMinor, minor);
  }
  list.wide(V::ProductRegistry, s.ProductRegistry, true);
  list.wide(V::ProductStartMenu, in.startMenuFolder, true);
  list.wide(V::SharedPath, in.sharedFolder, true);
  list.ansi(V::ProductFonts, in.productFonts, true);
  // Both flag sets are stored as decimal text: ProductFlags signed 64-bit, ProductFlags2 unsigned.
  list.ansi(V::ProductFlags, vk::Format("%lld", static_cast<long long>(s.ProductFlags)));
  list.ansi(V::ProductFlags2, vk::Format("%u", in.ProductFlags2));
  list.ansi(V::UninstallBatch1, s.UninstallBatch1, true);
  list.ansi(V::UninstallBatch2, s.UninstallBatch2, true);
  list.ansi(V::SharedFiles, in.sharedFiles, true);
  list.wide(V::UninstallSubdir, s.UninstallSubdir, true);
  list.wide(V::AddToPathSubfolder, s.AddToPathSubfolder, true);
  // Only the all-users mode is kept; any other mode reads back as the user's own folders.
  list.dword(V::ShortcutMode, s.ShortcutMode == 1 ? 1 : 0, true);
  list.ansi(V::NotifyURL, s.NotifyURL, true);
  list.ansi(V::SupportOffer, s.SupportOffer, true);
  list.wide(V::DesktopFolder, s.DesktopFolder, true);
  // Rounded down to kilobytes: 2048 bytes give 2, while 1023 bytes give 0 and the value is
  // deleted, as is a size beyond the DWORD range.
  const uint64_t kilobytes = in.installedBytes / 1024;
  if (kilobytes >= 1 && kilobytes <= kMaxDword)
    list.dword(V::EstimatedSize, uint32_t(kilobytes));
  else
    list.remove(V::EstimatedSize, {});
  list.wide(V::DisplayTitle, s.InstallerTitle);
  list.dword(V::TitleColor, s.TitleColor);
  list.ansi(V::TitleSize, DecimalText(s.TitleSize));
  list.dword(V::TopColor, s.TopColor);
  // In mono mode BottomColor is deleted and MonoColor written as 1; otherwise both colours are
  // kept and MonoColor is 0.
  if (s.MonoColor())
    list.remove(V::BottomColor, {});
  else
    list.dword(V::BottomColor, s.BottomColor);
  list.dword(V::MonoColor, s.MonoColor() ? 1 : 0);
  list.dword(V::TitleShadow, s.TitleShadow);
  list.dword(V::TitlePosition, s.TitlePosition);
  list.ansi(V::TitleFont, s.TitleFont);
  list.wide(V::TaskbarText, s.TaskbarText);
  list.wide(V::CopyrightText, s.CopyrightText);
  list.ansi(V::CopyrightFont, s.CopyrightFont);
  list.ansi(V::CopyrightSize, DecimalText(s.CopyrightSize));
  list.ansi(V::CopyrightColor, ColourText(s.CopyrightColor));
  list.dword(V::CopyrightPos, s.CopyrightPos);
  list.qword(V::Session, in.sessionNumber);
  // The bitmap values need both the flag and a bitmap name, or all three are deleted; a BitmapTPI
  // of -1 deletes only that value.
  const bool bitmap = s.hasFlag(flag::BackgroundBitmap) && !s.BackgroundBitmap.empty();
  if (bitmap) {
    list.dword(V::BitmapSize, uint32_t(s.BitmapSize));
    if (s.BitmapTPI == -1)
      list.remove(V::BitmapTPI, {});
    else
      list.dword(V::BitmapTPI, uint32_t(s.BitmapTPI));
    list.dword(V::StretchMode, uint32_t(s.StretchMode));
  } else {
    list.remove(V::BitmapSize, {});
    list.remove(V::BitmapTPI, {});
    list.remove(V::StretchMode, {});
  }

  for (const UninstallValue& v : in.customValues) {
    // A name with a backslash is a full key path and a value name in that key.
    const vk::Streng name = vk::AnsiToStreng(v.name);
    // The last backslash splits key from value name: "\HKLM\Software\X\Level" gives key
    // "\HKLM\Software\X" and name "Level"; without one the key is empty.
    const size_t slash = name.rfind(u'\\');
    const vk::Streng key = slash == vk::Streng::npos ? vk::Streng() : name.substr(0, slash);
    const vk::Streng valueName = slash == vk::Streng::npos ? name : name.substr(slash + 1);
    switch (v.type) {
      case 1: list.wide(valueName, v.data, true, key); break;
      case 2: list.expand(valueName, v.data, key); break;
      // Only type 4 reaches here after the check above; a zero, including text with no number,
      // becomes a delete.
      default: list.dword(valueName, ParseDecimalDword(v.data), true, key); break;
    }
    // Each case appended exactly one operation, so back() is the one just made.
    ops.back().custom = true;
  }

  // These come after the custom values, so they follow any custom value of the same name in write
  // order.
  list.wide(V::InstallLocation, in.installFolder);
  list.ansi(V::InstallDate, in.installDate);
  return 0;
}

}  // namespace setup
