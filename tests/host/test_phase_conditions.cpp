// Which phases of an installation run for which options, modes and run state.
#include "core/phase_conditions.h"

#include <gtest/gtest.h>

#include "core/product_flags.h"

namespace {

using setup::PhaseFacts;
using setup::RunKind;
namespace when = setup::when;
namespace flag = setup::flag;
namespace flag2 = setup::flag2;

// Sets only bit `bit` of a 64-bit word. The shift is defined only for 0..63, so every flag index
// passed here must be in that range. Rows for the second flag word cut the result with
// uint32_t(...), which keeps just the low 32 bits, so a flag2 index must also be below 32 for its
// bit to survive.
constexpr uint64_t Bit(int bit) { return uint64_t(1) << bit; }

// One case of the table: a condition, the facts handed to it and the answer it must give. The name
// is streamed with any failure, so it is the only way to tell which row broke.
struct Row {
  const char* name;
  // Each when:: function reads the facts and answers whether its phase runs. A new condition fits
  // the table only if it has this exact signature.
  bool (*condition)(const PhaseFacts&);
  // The rows fill this with designated initialisers. Fields a row leaves out keep PhaseFacts' own
  // defaults, so `{}` is the baseline run. C++20 requires the named fields in declaration order,
  // so a field added to a row must go in its declared place.
  PhaseFacts facts;
  bool runs;
};

// Rows come in small groups per condition. Where a group negates a flag with ~Bit, every other
// flag in the word is set, which proves the condition looks at that one bit alone. Some groups pin
// precedence. Greeting: GreetingInAutomaticMode beats NoGreetingPage in automatic mode. Progress
// window: silent mode overrides the flag. Reinstall batch: ReinstallBatchRuns holds for every kind
// unless ReinstallBatchSameVersionOnly narrows it to Reinstall. Registry writing is refused only
// when the option and portable are both set.
const Row kRows[] = {
    {"language page: one language", when::LanguagePageShown, {}, false},
    {"language page: two languages", when::LanguagePageShown, {.languageCount = 2}, true},
    {"language page: automatic mode", when::LanguagePageShown, {.automaticMode = true, .languageCount = 2}, false},

    {"greeting: by default", when::GreetingPageShown, {}, true},
    {"greeting: switched off", when::GreetingPageShown, {.productFlags = Bit(flag::NoGreetingPage)}, false},
    {"greeting: automatic mode", when::GreetingPageShown, {.automaticMode = true}, false},
    {"greeting: automatic mode with its option", when::GreetingPageShown,
     {.productFlags = Bit(flag::GreetingInAutomaticMode) | Bit(flag::NoGreetingPage), .automaticMode = true}, true},

    {"password: none", when::PasswordGiven, {}, false},
    {"password: given", when::PasswordGiven, {.passwordGiven = true}, true},

    {"licence pages: interactive", when::Interactive, {}, true},
    {"licence pages: automatic mode", when::Interactive, {.automaticMode = true}, false},

    {"progress window: asked for", when::ProgressWindowOpens, {.productFlags = Bit(flag::ProgressWindow)}, true},
    {"progress window: silent", when::ProgressWindowOpens,
     {.productFlags = Bit(flag::ProgressWindow), .automaticMode = true, .silentMode = true}, false},
    {"progress window: automatic mode with windows", when::ProgressWindowOpens,
     {.productFlags = Bit(flag::ProgressWindow), .automaticMode = true}, true},
    {"progress window: not asked for", when::ProgressWindowOpens, {.productFlags = ~Bit(flag::ProgressWindow)}, false},

    {"bitness: any", when::ProductNamesBitness, {}, false},
    {"bitness: 64-bit product", when::ProductNamesBitness, {.bitness = 1}, true},
    {"bitness: 32-bit product", when::ProductNamesBitness, {.bitness = 2}, true},
    {"bitness: unknown value", when::ProductNamesBitness, {.bitness = 3}, false},

    {"minimum version: none", when::MinimumVersionGiven, {}, false},
    {"minimum version: given", when::MinimumVersionGiven, {.minimumVersionGiven = true}, true},

    {"master product: not required", when::MasterProductRequired, {.productFlags = ~Bit(flag::RequiresMasterProduct)},
     false},
    {"master product: required", when::MasterProductRequired, {.productFlags = Bit(flag::RequiresMasterProduct)}, true},

    {"single instance: off", when::SingleInstance, {.productFlags = ~Bit(flag::SingleInstance)}, false},
    {"single instance: on", when::SingleInstance, {.productFlags = Bit(flag::SingleInstance)}, true},

    {"uninstaller: none", when::Uninstaller, {.productFlags = ~Bit(flag::Uninstaller)}, false},
    {"uninstaller: kept", when::Uninstaller, {.productFlags = Bit(flag::Uninstaller)}, true},

    {"greeting sound: none", when::GreetingSoundPlays, {}, false},
    {"greeting sound: given", when::GreetingSoundPlays, {.greetingSound = true}, true},
    {"greeting sound: automatic mode", when::GreetingSoundPlays, {.automaticMode = true, .greetingSound = true}, false},

    {"portable uninstaller: portable with the option", when::PortableWithoutUninstaller,
     {.productFlags = Bit(flag::PortableWithoutUninstaller), .portable = true}, true},
    {"portable uninstaller: portable without it", when::PortableWithoutUninstaller,
     {.productFlags = ~Bit(flag::PortableWithoutUninstaller), .portable = true}, false},
    {"portable uninstaller: option on a fixed drive", when::PortableWithoutUninstaller,
     {.productFlags = Bit(flag::PortableWithoutUninstaller)}, false},

    {"registry: fixed drive with the option", when::RegistryWritten,
     {.productFlags2 = uint32_t(Bit(flag2::NoRegistryOnRemovable))}, true},
    {"registry: removable without the option", when::RegistryWritten,
     {.productFlags2 = uint32_t(~Bit(flag2::NoRegistryOnRemovable)), .portable = true}, true},
    {"registry: removable with the option", when::RegistryWritten,
     {.productFlags2 = uint32_t(Bit(flag2::NoRegistryOnRemovable)), .portable = true}, false},
    {"associations: none listed", when::AssociationsWritten, {}, false},
    {"associations: listed", when::AssociationsWritten, {.associationsListed = true}, true},
    {"associations: removable without the option", when::AssociationsWritten,
     {.productFlags2 = uint32_t(~Bit(flag2::NoAssociationsOnRemovable)), .portable = true, .associationsListed = true},
     true},
    {"associations: removable with the option", when::AssociationsWritten,
     {.productFlags2 = uint32_t(Bit(flag2::NoAssociationsOnRemovable)), .portable = true, .associationsListed = true},
     false},

    {"upgrade batch: upgrade", when::Upgrade, {.previousInstallExists = true, .runKind = RunKind::Upgrade}, true},
    {"upgrade batch: reinstall", when::Upgrade, {.previousInstallExists = true, .runKind = RunKind::Reinstall}, false},
    {"upgrade batch: downgrade", when::Upgrade, {.previousInstallExists = true, .runKind = RunKind::Downgrade}, false},
    {"upgrade batch: fresh", when::Upgrade, {}, false},

    {"reinstall batch: fresh", when::ReinstallBatchRuns, {}, false},
    {"reinstall batch: same version", when::ReinstallBatchRuns,
     {.previousInstallExists = true, .runKind = RunKind::Reinstall}, true},
    {"reinstall batch: upgrade", when::ReinstallBatchRuns, {.previousInstallExists = true, .runKind = RunKind::Upgrade},
     true},
    {"reinstall batch: downgrade", when::ReinstallBatchRuns,
     {.previousInstallExists = true, .runKind = RunKind::Downgrade}, true},
    {"reinstall batch: same version only, same version", when::ReinstallBatchRuns,
     {.productFlags2 = Bit(flag2::ReinstallBatchSameVersionOnly), .previousInstallExists = true,
      .runKind = RunKind::Reinstall},
     true},
    {"reinstall batch: same version only, upgrade", when::ReinstallBatchRuns,
     {.productFlags2 = Bit(flag2::ReinstallBatchSameVersionOnly), .previousInstallExists = true,
      .runKind = RunKind::Upgrade},
     false},
    {"reinstall batch: same version only, downgrade", when::ReinstallBatchRuns,
     {.productFlags2 = Bit(flag2::ReinstallBatchSameVersionOnly), .previousInstallExists = true,
      .runKind = RunKind::Downgrade},
     false},
    // The kind of a run without an earlier installation stays Fresh; a reinstall kind alone
    // does not make one.
    {"reinstall batch: reinstall kind, nothing installed", when::ReinstallBatchRuns, {.runKind = RunKind::Reinstall},
     false},

    {"launch on exit: none", when::LaunchOnExit, {}, false},
    {"launch on exit: given", when::LaunchOnExit, {.launchOnExit = true}, true},

    {"redirection: 64-bit product", when::RedirectionSwitchedOff, {.bitness = 1}, true},
    {"redirection: switching off failed", when::RedirectionSwitchedOff,
     {.bitness = 1, .wow64RedirectionFailed = true}, false},
    {"redirection: 32-bit product", when::RedirectionSwitchedOff, {.bitness = 2}, false},
    {"redirection: any bitness", when::RedirectionSwitchedOff, {}, false},

    {"restart: requested", when::RestartRequested, {.rebootRequested = true}, true},
    {"restart: not requested", when::RestartRequested, {}, false},
    {"launches: after a restart request", when::NoRestart, {.rebootRequested = true}, false},
    {"launches: without a restart", when::NoRestart, {}, true},
};

// A single loop checks every row. EXPECT_EQ does not stop at a mismatch, so one run reports all
// wrong rows, each tagged with its name.
TEST(PhaseConditions, EachPhaseRunsForTheFactsThatCallForIt) {
  for (const Row& row : kRows) EXPECT_EQ(row.condition(row.facts), row.runs) << row.name;
}

// Flags outside the words' widths are never set, whatever the words hold.
TEST(PhaseConditions, BitsOutsideTheFlagWordsAreClear) {
  // Every bit of both words is set. A false answer below can therefore come only from a bounds
  // check in flag()/flag2(), never from the word's contents.
  const PhaseFacts all{.productFlags = ~uint64_t(0), .productFlags2 = ~uint32_t(0)};
  // -1 is below the word; 64 and 100 lie past the 64-bit first word. All must read as clear rather
  // than shifting out of range.
  for (int bit : {-1, 64, 100}) EXPECT_FALSE(all.flag(bit)) << bit;
  // The second word is only 32 bits wide, so 32 is already past it, although 32 and 40 would be
  // valid bits of the first word.
  for (int bit : {-1, 32, 40}) EXPECT_FALSE(all.flag2(bit)) << bit;
  // The top in-range bits still read as set, so the upper bound is exactly the width: bit 63 of
  // the first word, bit 31 of the second.
  EXPECT_TRUE(all.flag(63));
  EXPECT_TRUE(all.flag2(31));
}

}  // namespace
