#pragma once
// The product's uninstall registry entry as the uninstaller reads it: the settings that the
// installation stored there, read with bounds, each with the uninstaller's default.
#include <cstdint>
#include <optional>

#include "lib/strings.h"
#include "core/background_look.h"

namespace vk {
class RegistryKey;
}

namespace uninstall {

inline constexpr char16_t kUninstallRoot[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// The background window's look, stored by the installation for the uninstaller's window.
struct BackgroundLook {
  vk::Streng DisplayTitle, TaskbarText, CopyrightText;
  vk::String TitleFont, TitleSize, CopyrightFont, CopyrightSize, CopyrightColor;
  std::optional<uint32_t> TitleColor, TopColor, BottomColor, MonoColor, TitleShadow;
  uint32_t TitlePosition = 0, CopyrightPos = 0;
  std::optional<uint32_t> BitmapSize, BitmapTPI, StretchMode;
};

struct ProductSettings {
  vk::Streng DisplayName;
  vk::Streng InstallLocation;
  uint64_t ProductFlags = 0;
  uint32_t ProductFlags2 = 0;
  uint32_t Bitness = 0;
  vk::String DisplayVersion;
  vk::Streng UninstallSubdir;
  vk::Streng AddToPathSubfolder;
  vk::String ProductFonts;
  uint32_t ShortcutMode = 0;
  vk::String NotifyURL;
  uint64_t Session = 0;
  vk::Streng DesktopFolder;  // the folder name as stored
  vk::Streng SharedPath;
  vk::Streng ProductStartMenu;
  vk::String UninstallBatch1, UninstallBatch2;
  vk::String SharedFiles;
  vk::Streng ProductRegistry;
  vk::String SupportOffer;
  BackgroundLook look;

  bool flag(int bit) const { return bit >= 0 && bit < 64 && ((ProductFlags >> bit) & 1); }
  bool flag2(int bit) const { return bit >= 0 && bit < 32 && ((ProductFlags2 >> bit) & 1); }
};

// Values longer than this are taken as absent: no installation writes one that long.
inline constexpr uint32_t kMaxValueBytes = 4u << 20;

// Decimal text of a signed 64-bit number, as the installation writes ProductFlags; 0 when it
// does not parse.
uint64_t ParseDecimal64(std::u16string_view text);

// The uninstaller's background look: the entry's values, and where one is missing its default (the
// system's window-text and window colours for the title and the top; one colour; a shadow of 1;
// "Setup" on the taskbar). The picture is the caller's to load.
setup::BackgroundLook LookOfEntry(const BackgroundLook& entry, uint32_t windowTextColour, uint32_t windowColour);

// Every value of the entry, DisplayName defaulting to the name the run was given.
ProductSettings ReadProductSettings(const vk::RegistryKey& key, const vk::Streng& givenName);

}  // namespace uninstall
