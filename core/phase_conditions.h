#pragma once
// When the phases of an installation run: predicates over the facts of the run as they stand
// when a phase is reached (earlier phases change them: the kind of run, portable mode, the
// restart answer).
#include <cstddef>
#include <cstdint>

#include "core/previous_install.h"

namespace setup {

struct PhaseFacts {
  uint64_t productFlags = 0;   // ProductFlags
  uint32_t productFlags2 = 0;  // ProductFlags2
  bool automaticMode = false;
  uint8_t bitness = 0;         // 1: a 64-bit product, 2: a 32-bit one, else either
  bool wow64RedirectionFailed = false;
  bool minimumVersionGiven = false;
  bool greetingSound = false;
  bool previousInstallExists = false;
  RunKind runKind = RunKind::Fresh;
  bool portable = false;
  bool launchOnExit = false;   // a program is to be launched when the run ends
  bool rebootRequested = false;
  bool silentMode = false;
  size_t languageCount = 1;
  bool passwordGiven = false;  // the data holds an installation password
  bool associationsListed = false;  // the data lists file associations

  bool flag(int bit) const { return bit >= 0 && bit < 64 && ((productFlags >> bit) & 1) != 0; }
  bool flag2(int bit) const { return bit >= 0 && bit < 32 && ((productFlags2 >> bit) & 1) != 0; }
};

namespace when {
bool LanguagePageShown(const PhaseFacts& f);
bool GreetingPageShown(const PhaseFacts& f);
bool PasswordGiven(const PhaseFacts& f);
bool Interactive(const PhaseFacts& f);  // not automatic mode: licence and readme pages
bool ProgressWindowOpens(const PhaseFacts& f);
bool ProductNamesBitness(const PhaseFacts& f);
bool MinimumVersionGiven(const PhaseFacts& f);
bool MasterProductRequired(const PhaseFacts& f);
bool SingleInstance(const PhaseFacts& f);
bool Uninstaller(const PhaseFacts& f);  // the product is removable: it has uninstall data
bool GreetingSoundPlays(const PhaseFacts& f);
bool PortableWithoutUninstaller(const PhaseFacts& f);
bool Upgrade(const PhaseFacts& f);
bool ReinstallBatchRuns(const PhaseFacts& f);
bool LaunchOnExit(const PhaseFacts& f);
bool RedirectionSwitchedOff(const PhaseFacts& f);  // the 64-bit product's WOW64 redirection
bool RestartRequested(const PhaseFacts& f);
bool NoRestart(const PhaseFacts& f);
// Registry data and associations, unless the target is removable and the product leaves them out
// there.
bool RegistryWritten(const PhaseFacts& f);
bool AssociationsWritten(const PhaseFacts& f);
}  // namespace when

}  // namespace setup
