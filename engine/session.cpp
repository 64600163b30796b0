/*
 * Adapts the installer's global state to the Session interface. Each override forwards to
 * Context(), the install log functions, the text table, macro expansion or the run's Interaction,
 * so code written against Session never reaches those globals itself. InstallSession hands out one
 * function-local instance, built on its first call. UpdateLogContext copies the context's current
 * names, folders and versions into the log's context, so it has to run again whenever those copied
 * values change.
 */
#include "engine/session.h"

#include "engine/engine_macros.h"
#include "engine/install_context.h"
#include "engine/install_log.h"
#include "engine/texts.h"

namespace setup {

namespace {

class Installation final : public Session {
public:
  vk::Streng Text(int id) const override { return text(id); }
  bool ProductFlag(int bit) const override { return Context().hasProductFlag(bit); }
  // Shifts a 64-bit one, so bit must lie in 0..63; outside that range the shift is undefined.
  void SetProductFlag(int bit) override { Context().settings.ProductFlags |= uint64_t(1) << bit; }
  bool AutomaticMode() const override { return Context().automaticMode; }
  bool SilentMode() const override { return Context().silentMode; }
  void Log(const vk::Streng& line) override { LogTextW(line); }
  void LogSuccess(const vk::Streng& line) override {
    // Without VerboseLog() the line is dropped, not kept for later.
    if (VerboseLog()) LogTextW(line);
  }
  void AddFailure(const vk::Streng& entry) override { AddFailureText(entry); }
  vk::Streng ExpandMacros(const vk::Streng& t) override { return setup::ExpandMacros(t); }
  Interaction& User() override { return setup::User(); }
};

}  // namespace

Session& InstallSession() {
  static Installation session;
  return session;
}

void UpdateLogContext() {
  InstallContext& c = Context();
  InstallLogContext& log = LogContext();
  // Pointers rather than copies: the log sees later flag changes and added failures without
  // another call.
  log.productFlags = &c.settings.ProductFlags;
  log.failureSummary = &c.FailureSummary;
  log.productName = c.settings.ProductName;
  log.installFolder = c.installDir;
  log.uninstallSubdir = c.settings.UninstallSubdir;
  log.productVersion = c.settings.DisplayVersion;
  // Empty when no earlier installation was found, whatever previousVersion holds.
  log.overwrittenVersion = c.previousInstallExists ? c.previousVersion : vk::Streng();
  log.problemReportUrl = vk::AnsiToStreng(c.settings.FailureAddress);
  log.automaticMode = c.automaticMode;
  log.somethingToOffer = !c.settings.ApplicationCommand.empty() || !c.settings.DocumentPath.empty() ||
                         !c.settings.SecondDocumentPath.empty();
}

}  // namespace setup
