/*
 * Turns the facts of a run into the yes-or-no answers that decide whether each phase runs. Every
 * predicate reads only its PhaseFacts argument and keeps no state, so they may be called in any
 * order, but an answer holds only for the facts as they stood when it was asked.
 */
#include "core/phase_conditions.h"

#include "core/product_flags.h"

namespace setup::when {

// One language leaves nothing to choose, and automatic mode never shows the page.
bool LanguagePageShown(const PhaseFacts& f) { return f.languageCount > 1 && !f.automaticMode; }
// The product may greet even a scripted run.
bool GreetingPageShown(const PhaseFacts& f) {
  return f.flag(flag::GreetingInAutomaticMode) || (!f.automaticMode && !f.flag(flag::NoGreetingPage));
}
bool PasswordGiven(const PhaseFacts& f) { return f.passwordGiven; }
bool Interactive(const PhaseFacts& f) { return !f.automaticMode; }
// A silent run opens no progress window even when the product asks for one.
bool ProgressWindowOpens(const PhaseFacts& f) { return f.flag(flag::ProgressWindow) && !f.silentMode; }

bool ProductNamesBitness(const PhaseFacts& f) { return f.bitness == 1 || f.bitness == 2; }
bool MinimumVersionGiven(const PhaseFacts& f) { return f.minimumVersionGiven; }
bool MasterProductRequired(const PhaseFacts& f) { return f.flag(flag::RequiresMasterProduct); }
bool SingleInstance(const PhaseFacts& f) { return f.flag(flag::SingleInstance); }
bool Uninstaller(const PhaseFacts& f) { return f.flag(flag::Uninstaller); }
// The sound greets a user; a scripted run has none.
bool GreetingSoundPlays(const PhaseFacts& f) { return !f.automaticMode && f.greetingSound; }
bool PortableWithoutUninstaller(const PhaseFacts& f) { return f.portable && f.flag(flag::PortableWithoutUninstaller); }
// Only a portable run with NoRegistryOnRemovable set skips the registry; any other run writes it.
bool RegistryWritten(const PhaseFacts& f) { return !(f.portable && f.flag2(flag2::NoRegistryOnRemovable)); }
bool AssociationsWritten(const PhaseFacts& f) {
  return f.associationsListed && !(f.portable && f.flag2(flag2::NoAssociationsOnRemovable));
}
bool Upgrade(const PhaseFacts& f) { return f.runKind == RunKind::Upgrade; }
// Over an earlier installation; with its option, only over the same version.
bool ReinstallBatchRuns(const PhaseFacts& f) {
  return f.previousInstallExists && (f.runKind == RunKind::Reinstall || !f.flag2(flag2::ReinstallBatchSameVersionOnly));
}
bool LaunchOnExit(const PhaseFacts& f) { return f.launchOnExit; }
// True only for bitness 1, and false once wow64RedirectionFailed is set.
bool RedirectionSwitchedOff(const PhaseFacts& f) { return f.bitness == 1 && !f.wow64RedirectionFailed; }
bool RestartRequested(const PhaseFacts& f) { return f.rebootRequested; }
// A restart replaces the launches at the end.
bool NoRestart(const PhaseFacts& f) { return !f.rebootRequested; }

}  // namespace setup::when
