/*
 * Settles a shortcut's target, working folder, file name, flags and show command, and splits the
 * root and taskbar-pin command lines, working from the values alone without calling the system.
 * Each function stands on its own, and SplitQuoted serves both command splitters.
 */
#include "core/shortcut_rules.h"

#include "lib/format.h"
#include "lib/narrow_path.h"

namespace setup {

ProgramAndArguments TakeTargetFromArguments(const vk::Streng& target, const vk::Streng& arguments) {
  if (!arguments.starts_with(u"~\"")) return {target, arguments};
  vk::Streng program;
  // Scanning starts after the ~" prefix. Example: ~"C:\a ""b"".exe" -x gives the program C:\a
  // "b".exe and the arguments -x.
  size_t i = 2;
  for (; i < arguments.size(); ++i) {
    if (arguments[i] != u'"') {
      program += arguments[i];
      continue;
    }
    if (i + 1 < arguments.size() && arguments[i + 1] == u'"') {
      program += u'"';
      ++i;
      continue;
    }
    ++i;  // the closing quote
    break;
  }
  // Here i is at most the size, so a quote that never closes leaves the arguments empty.
  return {vk::Trim(program), vk::Trim(std::u16string_view(arguments).substr(std::min(i, arguments.size())))};
}

vk::Streng ShortcutWorkingFolder(std::u16string_view startIn) {
  vk::Streng folder = vk::Trim(startIn);
  if (!folder.empty() && folder.back() == u'\\') folder.pop_back();
  if (folder.size() == 2 && folder[1] == u':') folder += u'\\';
  return folder;
}

vk::Streng ShortcutFileName(std::u16string_view name, std::u16string_view target, const vk::Streng& unnamedFormat) {
  vk::Streng trimmed = vk::Trim(name);
  if (!trimmed.empty()) return trimmed;
  vk::Streng stem = vk::PathFileName(target);
  // Only the last dot counts: app.setup.exe gives app.setup, and a name without a dot stays whole.
  if (const size_t dot = stem.rfind(u'.'); dot != vk::Streng::npos) stem.resize(dot);
  return vk::Format(unnamedFormat, stem);
}

uint32_t ShortcutFlags(bool allUsers, uint8_t windowState) {
  uint32_t flags = allUsers ? kLinkAllUsers : 0;
  if (windowState == 1) flags |= kLinkMinimized;
  if (windowState == 2) flags |= kLinkMaximized;
  return flags;
}

int ShortcutShowCommand(uint32_t flags) {
  // Minimized is tested first, so flags that hold both bits give 7.
  if (flags & kLinkMinimized) return 7;  // SW_SHOWMINNOACTIVE
  if (flags & kLinkMaximized) return 3;  // SW_SHOWMAXIMIZED
  return 0;
}

namespace {

// A quoted token at the start of text: its content and what follows the closing quote (all
// of the rest is the content when the quote never closes).
ProgramAndArguments SplitQuoted(std::u16string_view text) {
  const size_t close = text.find(u'"', 1);
  if (close == std::u16string_view::npos) return {vk::Streng(text.substr(1)), {}};
  return {vk::Streng(text.substr(1, close - 1)), vk::Trim(text.substr(close + 1))};
}

}  // namespace

ProgramAndArguments SplitRootCommand(std::u16string_view command) {
  const vk::Streng line = vk::Trim(command);
  if (line.starts_with(u'"')) return SplitQuoted(line);
  const size_t blank = line.find_first_of(u" \t");
  if (blank == vk::Streng::npos) return {line, {}};
  // Unquoted, the program ends at the first space or tab: app.exe  /s gives app.exe and /s.
  return {line.substr(0, blank), vk::Trim(std::u16string_view(line).substr(blank + 1))};
}

ProgramAndArguments SplitPinCommand(std::u16string_view command) {
  const vk::Streng line = vk::Trim(command);
  if (line.starts_with(u'"')) return SplitQuoted(line);
  return {line, {}};
}

bool TaskbarPinSupported(uint32_t major, uint32_t minor) {
  return (major > 6 || (major == 6 && minor >= 1)) && major < 10;
}

}  // namespace setup
