#include "core/product_flags.h"
#include "engine/batch_runner.h"
#include "engine/install_context.h"
#include "engine/progress.h"
#include "install/phases.h"

namespace setup {

namespace {

// A batch's title in the log, when the product asks for its lines there.
vk::Streng LogTitle(int flag2Bit, const char16_t* name) {
  return ((Context().ProductFlags2 >> flag2Bit) & 1) ? vk::Streng(name) : vk::Streng();
}

bool Hidden(int bit) { return Context().hasProductFlag(bit); }

}  // namespace

// The command line's /b1: lines are already behind the script (settings reader).
void RunPreInstallationBatch(InstallRun&) {
  RunBatch(Context().settings.PreInstallBatch, Hidden(flag::HidePreInstallBatch),
           LogTitle(flag2::LogPreInstallBatch, u"Pre-Installation Batch"));
}

void RunUpgradeBatch(InstallRun&) {
  RunBatch(Context().settings.UpgradeBatch, Hidden(flag::HideUpgradeBatch), LogTitle(flag2::LogUpgradeBatch, u"Upgrade Batch"));
}

void RunReinstallBatch(InstallRun&) {
  RunBatch(Context().settings.ReinstallBatch, Hidden(flag::HideReinstallBatch),
           LogTitle(flag2::LogReinstallBatch, u"Reinstall Batch"));
}

void RunPostInstallationBatch(InstallRun&) {
  RunBatch(Context().settings.PostInstallBatch, Hidden(flag::HidePostInstallBatch),
           LogTitle(flag2::LogPostInstallBatch, u"Post-Installation Batch"));
}

void RunExitBatch(InstallRun&) { RunBatch(Context().settings.InstallExitBatch, Hidden(flag::HideExitBatch)); }

}  // namespace setup
