/*
 * Decides, without touching any window, which close record acts on a top-level window. One pattern
 * matcher serves both string widths, RecordMatches combines the class and title tests, and
 * RecordToApply walks the records in list order through the phase mask, ActionOf and
 * RecordMatches. DropInstallOnlyRecords trims the list after the installer's pass, and
 * ClosingTextsFor picks the text ids for each run.
 */
#include "core/window_patterns.h"

#include <algorithm>

#include "core/text_ids.h"

namespace setup {

namespace {

template <class View>
bool Matches(View pattern, View text) {
  // Only a leading '*' is special, and a '*' further on is compared literally. For "*" alone,
  // substr(1) is empty and finding an empty view returns 0, so even an empty text matches.
  if (!pattern.empty() && pattern.front() == '*') return text.find(pattern.substr(1)) != View::npos;
  return pattern == text;
}

}  // namespace

std::optional<CloseAction> ActionOf(uint8_t actionByte) {
  // Bytes 0 to 3 map straight onto the enum; 4 or more give no action, and RecordToApply then
  // skips the record.
  if (actionByte > uint8_t(CloseAction::Terminate)) return std::nullopt;
  return CloseAction(actionByte);
}

bool MatchesPattern(std::u16string_view pattern, std::u16string_view text) { return Matches(pattern, text); }
bool MatchesPattern(std::string_view pattern, std::string_view text) { return Matches(pattern, text); }

bool RecordMatches(const CloseWindow& record, const WindowFacts& window) {
  bool tested = false;
  if (!record.classPattern.empty() && window.className) {
    if (!MatchesPattern(record.classPattern, *window.className)) return false;
    tested = true;
  }
  if (!record.titlePattern.empty()) {
    if (!MatchesPattern(record.titlePattern, window.title)) return false;
    tested = true;
  }
  // With an empty title pattern and an unreadable class name nothing was tested, so the record
  // does not match.
  return tested;
}

std::optional<size_t> RecordToApply(const std::vector<CloseWindow>& records, int phase,
                                    const WindowFacts& window, bool canAsk) {
  if (window.ownProcess) return std::nullopt;
  for (size_t i = 0; i < records.size(); ++i) {
    const CloseWindow& record = records[i];
    if (!AppliesInPhase(record, phase)) continue;
    const std::optional<CloseAction> action = ActionOf(record.action);
    if (!action || !RecordMatches(record, window)) continue;
    // The first matching record decides, as in an interactive run: a request that cannot be
    // asked leaves the program alone rather than handing it to a later, harsher record.
    if (*action == CloseAction::AskUser && !canAsk) return std::nullopt;
    return i;
  }
  return std::nullopt;
}

void DropInstallOnlyRecords(std::vector<CloseWindow>& records) {
  // Only records holding the kClosePhaseUninstall bit survive, so one whose mask holds just the
  // late bit is removed as well.
  std::erase_if(records, [](const CloseWindow& r) { return !AppliesInPhase(r, kClosePhaseUninstall); });
}

ClosingTexts ClosingTextsFor(ClosingRun run) {
  // Any run other than the uninstaller gets the installer's texts; both share the cancel caption.
  if (run == ClosingRun::Uninstaller)
    return {txt::UninstallCloseProgramQuestion, txt::UninstallerTitle, txt::UninstallCancelled, txt::CancelCaption};
  return {txt::CloseProgramQuestion, txt::InstallerTitle, txt::InstallCancelled, txt::CancelCaption};
}

}  // namespace setup
