/*
 * Turns launcher option bits into a window show state and process creation flags. It also works
 * out which program an unquoted command line names, so that the program can be quoted before the
 * process is started. SplitCommandLine sees the file system only through the PathFacts callbacks,
 * and QuoteCommandLineProgram builds on its split.
 */
#include "core/launch_options.h"

#include <vector>

#include "lib/narrow_path.h"

namespace setup {

ShowState LaunchShowState(uint32_t options) {
  // Checked in this order, so Maximized beats Minimized and Hidden; with none of the three, the
  // show state is not given.
  if (options & LaunchOption::Maximized) return {true, LaunchConstant::ShowMaximized};
  if (options & LaunchOption::Minimized) return {true, LaunchConstant::ShowMinimized};
  if (options & LaunchOption::Hidden) return {true, LaunchConstant::ShowHide};
  return {};
}

uint32_t LaunchCreationFlags(uint32_t options) {
  uint32_t flags = 0;
  if (options & LaunchOption::NewConsole) flags |= LaunchConstant::CreateNewConsole;
  // A priority class is always set: NormalPriority when neither HighPriority nor IdlePriority is
  // asked for.
  if (options & LaunchOption::HighPriority)
    flags |= LaunchConstant::HighPriority;
  else if (options & LaunchOption::IdlePriority)
    flags |= LaunchConstant::IdlePriority;
  else
    flags |= LaunchConstant::NormalPriority;
  return flags;
}

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

bool NamesFile(const vk::Streng& path, const PathFacts& facts) {
  // An unset isFile callback makes no reading count as a file.
  return facts.isFile && (facts.isFile(path) || facts.isFile(path + u".exe"));
}

}  // namespace

CommandLineSplit SplitCommandLine(std::u16string_view line, const PathFacts& facts) {
  size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  CommandLineSplit split;
  if (start < line.size() && line[start] == u'"') {
    const size_t close = line.find(u'"', start + 1);
    split.quoted = true;
    // An unclosed quote makes the rest of the line the program, with the arguments placed at the
    // line's end.
    split.program = vk::Streng(line.substr(start + 1, close == std::u16string_view::npos ? close : close - start - 1));
    split.argumentsAt = close == std::u16string_view::npos ? line.size() : close + 1;
    return split;
  }
  // The readings, shortest first: up to each white space that follows a word, and the whole line.
  std::vector<size_t> ends;
  for (size_t i = start + 1; i < line.size(); ++i)
    if (IsBlank(line[i]) && !IsBlank(line[i - 1])) ends.push_back(i);
  // The whole line counts as a reading only when it does not end in a blank; otherwise the last
  // word's end already covers it.
  if (line.size() > start && !IsBlank(line.back())) ends.push_back(line.size());
  // A blank or empty line gives an empty program and no arguments.
  if (ends.empty()) {
    split.argumentsAt = line.size();
    return split;
  }
  const auto reading = [&](size_t k) { return vk::Streng(line.substr(start, ends[k] - start)); };
  // The longest existing folder that the line begins with, looked for only past the first
  // reading: a reading that it reaches past is cut off.
  size_t reach = 0;
  // Example: for C:\Program Files\App\app.exe -x the readings end at positions 10, 28 and 31. If
  // C:\Program Files\App exists, the backslash at 20 gives a reach of 20, which cuts off the
  // reading ending at 10.
  for (size_t i = line.size(); facts.isFolder && i-- > ends[0];)
    if (line[i] == u'\\' && facts.isFolder(vk::Streng(line.substr(start, i - start)))) {
      reach = i;
      break;
    }
  const auto cutOff = [&](size_t k) { return reach > ends[k]; };
  size_t chosen = ends.size();
  // The first pass walks from the longest reading down and takes the first one that names a file.
  // Only if none does, the second pass takes the shortest reading that is not cut off.
  for (size_t k = ends.size(); k-- > 0 && chosen == ends.size();)
    if (!cutOff(k) && NamesFile(reading(k), facts)) chosen = k;
  for (size_t k = 0; k < ends.size() && chosen == ends.size(); ++k)
    if (!cutOff(k)) chosen = k;
  split.program = reading(chosen);
  split.argumentsAt = ends[chosen];
  return split;
}

vk::Streng QuoteCommandLineProgram(std::u16string_view line, const PathFacts& facts) {
  const CommandLineSplit split = SplitCommandLine(line, facts);
  if (split.quoted || split.program.find_first_of(u" \t") == vk::Streng::npos) return vk::Streng(line);
  // Leading blanks are dropped; the example line becomes "C:\Program Files\App\app.exe" -x.
  return u"\"" + split.program + u"\"" + vk::Streng(line.substr(split.argumentsAt));
}

}  // namespace setup
