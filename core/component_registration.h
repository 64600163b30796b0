#pragma once
// Decisions of the component registration that do not touch the system: the applet's name and
// its registry keys, the font key of the platform, the driver failure reason.
#include <array>
#include <cstdint>
#include <string_view>

#include "lib/strings.h"

namespace setup {

inline constexpr int kAppletWithoutName = 78;      // corrupt installer: no display name
inline constexpr int kAppletWithoutClassId = 79;   // corrupt installer: no class identifier

inline constexpr char16_t kFontsKeyNt[] = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
inline constexpr char16_t kFontsKey9x[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";

// The applet's display name: the entry's own (UTF-8) when not empty, else the target's file
// name without its extension. Empty means the installer is damaged.
vk::Streng AppletDisplayName(std::string_view nameUtf8, std::u16string_view target);

// A class identifier that may name a key of its own below CLSID and the Control Panel's name
// space: not empty, no path separator, no surrounding white space. Anything else would make the
// applet's keys (and the uninstaller's removal of them) reach the shared keys above.
bool UsableClassId(std::u16string_view classId);

// The four keys of a Control Panel applet under HKEY_LOCAL_MACHINE (64-bit view), in the order
// they are made, with their default values. The class key and the name-space key are the ones
// recorded for removal; the command key and the name-space key stop the registration when they
// cannot be made, the icon key does not.
struct AppletKey {
  vk::Streng path;
  vk::Streng value;
  bool recordForRemoval = false;
  bool required = true;
};
std::array<AppletKey, 4> AppletKeys(const vk::Streng& displayName, const vk::Streng& classId,
                                    const vk::Streng& target, std::string_view argumentsCp1252);

// The reason logged for a driver that the system would not install: the system's own text, or
// for a missing signature (0xE000022F, which has no text on many systems) the sentence saying
// so. systemText is what the error text layer gives (its number form when the system has none).
vk::Streng DriverFailureReason(uint32_t code, bool systemHasText, const vk::Streng& systemText);

// The value a font's registry entry holds: the bare file name for a font in the Fonts folder
// (the system looks there), the full path for a font installed elsewhere.
vk::Streng FontRegistryFile(std::u16string_view target, std::u16string_view fontsFolder);

}  // namespace setup
