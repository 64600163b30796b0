#pragma once
// Shell shortcuts (.lnk files), written through the shell's link object.
#include <cstdint>

#include "lib/strings.h"
#include "core/shortcut_rules.h"

namespace setup {

// Writes one shortcut at path (".lnk" appended when missing, its folders created): target,
// its icon (the target's own when icon is empty, index 0), arguments and working folder when
// given, and the show command of flags (kLinkMinimized, kLinkMaximized). True only when the file
// was saved; on failure the thread's last error tells why.
bool CreateShellLink(const vk::Streng& path, const vk::Streng& target, const vk::Streng& arguments,
                     const vk::Streng& startIn, const vk::Streng& icon, uint32_t flags);

// On the desktop (the all-users one with kLinkAllUsers), always opening in the normal state.
// outPath receives the .lnk path.
bool CreateDesktopShortcut(const vk::Streng& name, const vk::Streng& target, const vk::Streng& arguments,
                           const vk::Streng& startIn, vk::Streng& outPath, const vk::Streng& icon, uint32_t flags);

// In the Programs folder (the all-users one with kLinkAllUsers); name already holds the Start
// Menu folder. On Windows 95 and 98 an all-users shortcut is made in the user's Programs folder
// as well, when that is another folder; outUserPath is empty otherwise.
bool CreateStartMenuShortcut(const vk::Streng& name, const vk::Streng& target, const vk::Streng& arguments,
                             const vk::Streng& startIn, vk::Streng& outCommonPath, vk::Streng& outUserPath,
                             const vk::Streng& icon, uint32_t flags);

// ".lnk" behind the path unless it ends in it already (any letter case).
vk::Streng WithLinkExtension(const vk::Streng& path);

}  // namespace setup
