/*
 * Carries out the file-deletion records of one phase. Each in-phase record's pattern is expanded
 * and resolved by MatchingFiles against the install folder; each hit must pass the caller's filter
 * and a condition test on its size and write time, and is then deleted at once, scheduled for
 * restart, or counted as a failure. The outcome counters add up across all records. In the
 * uninstallation phase the list is rewritten to keep only records that had a failure; in the
 * installation phase a bad comparison value stops the whole pass as corrupt.
 */
#include "engine/conditional_deletions.h"

#include <windows.h>

#include "lib/datetime.h"
#include "lib/narrow_path.h"
#include "lib/win32/fileops.h"
#include "lib/win32/handle.h"
#include "lib/win32/system_error.h"
#include "core/conditional_deletions.h"
#include "core/product_flags.h"

namespace uninstall {

using vk::Streng;

std::vector<Streng> MatchingFiles(const Streng& filePattern, const Streng& installFolder) {
  std::vector<Streng> out;
  const Streng path = vk::MakeAbsolutePath(installFolder, filePattern);
  // A pattern that yields no absolute path gives no files.
  if (path.empty()) return out;
  const Streng folder = vk::PathFolder(path);
  const Streng pattern = vk::PathFileName(path);
  if (pattern.empty()) return out;
  const bool wildcard = HasWildcard(pattern);
  WIN32_FIND_DATAW found;
  vk::FindHandle search(FindFirstFileW(vk::W(path), &found));
  if (!search) return out;
  do {
    // Folders are never taken here, even when the pattern names one.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const Streng name = vk::FromW(found.cFileName);
    // The system's search also matches the short 8.3 names ("*.tmp" finds "a.tmpx"); only the
    // long name counts here.
    if (wildcard && !MatchesWildcard(name, pattern)) continue;
    // Without a wildcard the path as given is added once and the search stops.
    out.push_back(wildcard ? vk::JoinPath(folder, name) : path);
    if (!wildcard) break;
  } while (FindNextFileW(search.get(), &found));
  return out;
}

namespace {

bool ReadFacts(const Streng& path, FileFacts& facts) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(vk::W(path), GetFileExInfoStandard, &data)) return false;
  // The high and low halves form one 64-bit size: high 1 and low 5 give 4294967301.
  facts.size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  facts.modified = vk::DateTime(data.ftLastWriteTime);
  return true;
}

void ClearProtectiveAttributes(const Streng& path) {
  const DWORD attributes = GetFileAttributesW(vk::W(path));
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  const DWORD cleared = attributes & ~DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  // A file that was only read-only clears to 0, which is written as FILE_ATTRIBUTE_NORMAL instead;
  // nothing is written when no protective bit was set.
  if (cleared != attributes) SetFileAttributesW(vk::W(path), cleared ? cleared : FILE_ATTRIBUTE_NORMAL);
}

}  // namespace

DeletionOutcome RunConditionalDeletions(std::vector<setup::FileDeletion>& records, bool installationPhase,
                                        const Streng& installFolder, setup::Session& run,
                                        const DeletionFilter& mayDelete) {
  DeletionOutcome outcome;
  const uint8_t phaseBit = installationPhase ? kDeleteAtInstallation : kDeleteAtUninstallation;
  // keep starts false, so records outside this phase, or with no failure, are dropped by the
  // uninstallation compaction below.
  std::vector<bool> keep(records.size(), false);

  for (size_t r = 0; r < records.size(); ++r) {
    const setup::FileDeletion& record = records[r];
    if (!(record.flags & phaseBit)) continue;
    const Streng pattern = run.ExpandMacros(vk::DecodeNarrowPath(record.fileSpec));
    size_t failures = 0;
    for (const Streng& file : MatchingFiles(pattern, installFolder)) {
      FileFacts facts;
      if ((mayDelete && !mayDelete(file)) || !ReadFacts(file, facts)) continue;  // refused, or gone since the search
      const Condition condition = TestDeletionCondition(record.conditionKind, record.comparisonValue, facts);
      if (condition == Condition::BadValue && !installationPhase) {
        // Kept as it stands in the data; the rest of the uninstallation goes on.
        run.Log(SkippedDeletionText(pattern, vk::AnsiToStreng(record.comparisonValue)));
        ++outcome.skipped;
        ++failures;
        // The first file with a bad value ends this record's files, and the counted failure keeps
        // the record in the list.
        break;
      }
      if (condition == Condition::BadValue) {
        // The installation stops at once, leaving the list untouched and the counts gathered so
        // far in the outcome.
        outcome.corrupt = true;
        return outcome;
      }
      if (condition == Condition::Fails) continue;
      ++outcome.handled;
      ClearProtectiveAttributes(file);

      // A restart-only record skips the immediate attempt, so errorText stays empty for its log
      // line.
      const bool onlyAtRestart = (record.flags & kDeleteOnlyAtRestart) != 0;
      Streng errorText;
      if (!onlyAtRestart) {
        if (DeleteFileW(vk::W(file))) {
          ++outcome.deleted;
          if (installationPhase) run.LogSuccess(DeletedFileText(file));
          continue;
        }
        errorText = vk::LastSystemErrorText();
      }
      // Scheduling at restart is tried for restart-only records and, with
      // kDeleteAtRestartOnFailure, after a failed immediate delete; otherwise the file counts as a
      // failure.
      if (onlyAtRestart || (record.flags & kDeleteAtRestartOnFailure)) {
        if (installationPhase) run.Log(WillDeleteAfterRebootText(file, onlyAtRestart, errorText));
        if (vk::DeleteFileEx(file, vk::AtReboot)) {
          ++outcome.atRestart;
          if (installationPhase) run.SetProductFlag(setup::flag::RestartRequired);
        } else {
          ++failures;
          if (installationPhase) run.AddFailure(FailedToRegisterText(file, vk::LastSystemErrorText()));
        }
      } else {
        ++failures;
        if (installationPhase) run.Log(FailedToDeleteText(file, errorText));
      }
    }
    outcome.failures += failures;
    keep[r] = failures > 0;
  }

  if (installationPhase) {
    // A blank line closes the log block only when some file met its condition.
    if (outcome.handled) run.Log(u"\r\n");
  } else {
    // Compacts in place and in order: keep = {false, true, true} leaves the old records 1 and 2 as
    // records 0 and 1.
    size_t w = 0;
    for (size_t r = 0; r < records.size(); ++r)
      if (keep[r]) {
        if (w != r) records[w] = std::move(records[r]);
        ++w;
      }
    records.resize(w);
  }
  return outcome;
}

}  // namespace uninstall
