#include "engine/install_context.h"
#include "engine/notifications.h"
#include "install/phases.h"

namespace setup {

// The product's address for this kind of run learns that it happened.
void NotifyRunKind(InstallRun&) {
  const InstallSettings& s = Context().settings;
  const vk::String* address = &s.FreshInstallAddress;
  switch (Context().runKind) {
    case RunKind::Upgrade: address = &s.UpgradeAddress; break;
    case RunKind::Downgrade: address = &s.DowngradeAddress; break;
    case RunKind::Reinstall: address = &s.ReinstallAddress; break;
    case RunKind::Fresh: break;
  }
  QueueNotification(vk::AnsiToStreng(*address), false);
}

}  // namespace setup
