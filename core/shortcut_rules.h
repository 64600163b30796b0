#pragma once
// The decisions behind a shortcut that need no system: where its target comes from, how its
// working folder, name and show flags are settled, and how the root shortcut's and the taskbar
// pin's command lines split into a program and its arguments.
#include <cstdint>
#include <string_view>

#include "lib/strings.h"

namespace setup {

struct ProgramAndArguments {
  vk::Streng program;
  vk::Streng arguments;
};

// Arguments that begin with ~" carry the target in front of them: the quoted text that follows
// (a doubled quote inside stands for one; without a closing quote the rest is taken) becomes the
// target and what follows the arguments, both trimmed. Other arguments leave both as they are.
ProgramAndArguments TakeTargetFromArguments(const vk::Streng& target, const vk::Streng& arguments);

// The working folder a shortcut stores: trimmed, one trailing backslash removed, except that a
// bare drive ("C:") keeps its backslash.
vk::Streng ShortcutWorkingFolder(std::u16string_view startIn);

// The shortcut's file name (without ".lnk"): the trimmed name, or, when that is empty, the format
// (language text 38) with the target's file name without its extension as its "%s".
vk::Streng ShortcutFileName(std::u16string_view name, std::u16string_view target, const vk::Streng& unnamedFormat);

// The flags of the shortcut calls: bit 0 all users, bit 1 minimized, bit 2 maximized.
inline constexpr uint32_t kLinkAllUsers = 1, kLinkMinimized = 2, kLinkMaximized = 4;
uint32_t ShortcutFlags(bool allUsers, uint8_t windowState);
// The show command a shortcut stores for the flags: 7 (minimized, not activated), 3 (maximized),
// or 0 when the shortcut keeps the system's own (normal).
int ShortcutShowCommand(uint32_t flags);

// The root shortcut's command line: the first token is the program (a quoted one keeps everything
// up to its closing quote, quotes removed), the rest, trimmed, its arguments.
ProgramAndArguments SplitRootCommand(std::u16string_view command);
// The taskbar pin's: a leading quoted token is the program and the trimmed rest the arguments;
// otherwise the whole trimmed line is the program.
ProgramAndArguments SplitPinCommand(std::u16string_view command);

// The taskbar takes pins from Windows 7 (6.1) up to, but not including, Windows 10.
bool TaskbarPinSupported(uint32_t major, uint32_t minor);

}  // namespace setup
