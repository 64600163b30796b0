#pragma once
// Conditional deletions on the file system: for one phase, every file that a record's
// pattern names and whose condition holds is deleted now or at the next restart.
#include <cstddef>
#include <functional>
#include <vector>

#include "lib/strings.h"
#include "core/conditional_deletions.h"
#include "core/settings.h"
#include "engine/session.h"

namespace uninstall {

// Whether a matching file may be deleted (the uninstaller refuses one reached through a link).
using DeletionFilter = std::function<bool(const vk::Streng& file)>;

inline constexpr int kBadDeletionDate = 65;

struct DeletionOutcome {
  size_t handled = 0;   // files whose condition held
  size_t deleted = 0;   // deleted now
  size_t atRestart = 0; // registered for the next restart
  size_t failures = 0;
  size_t skipped = 0;    // records with a bad date, skipped at uninstallation
  bool corrupt = false;
};

// The files a pattern names, relative to the installation folder: the one file, or the
// files of its folder whose names match the wildcards of its last component (folders are never
// matched, subfolders are not searched).
std::vector<vk::Streng> MatchingFiles(const vk::Streng& filePattern, const vk::Streng& installFolder);

// Runs the records for one phase (bit 2 at installation, bit 3 otherwise), with the paths
// expanded by the session's macros. At installation what is done goes to the log, failures to
// FailureSummary, and a deletion that waits for a restart marks the run for one. At uninstallation the
// records that had no failures are removed, so that only those with work left are written to the
// new uninstall data.
// A comparison date that does not parse is damaged data at installation: the run stops at once
// with outcome.corrupt, and the caller raises error kBadDeletionDate. At uninstallation the record
// is skipped instead, with a line to the log: stored data that went bad must not keep the product
// from being removed.
DeletionOutcome RunConditionalDeletions(std::vector<setup::FileDeletion>& records, bool installationPhase,
                                        const vk::Streng& installFolder, setup::Session& run,
                                        const DeletionFilter& mayDelete = {});

}  // namespace uninstall
