/*
 * Puts the engine's install context, texts and log behind the ReplacementContext and install-log
 * interfaces. EngineReplacementContext hands out one static adapter whose methods call Context(),
 * text(), the log writers and AskYesNo. UpdateLogContext fills the log's context: the product
 * flags and failure summary by pointer, the rest by copy, so it must run again whenever those
 * copied values change.
 */
#include "engine/engine_services.h"

#include <windows.h>

#include "engine/install_context.h"
#include "engine/install_log.h"
#include "engine/texts.h"

namespace setup {

namespace {

class EngineReplacements final : public ReplacementContext {
public:
  vk::Streng Text(int n) override { return text(n); }
  bool ProductFlag(int bit) const override { return Context().hasProductFlag(bit); }
  // Turns the bit number into a mask, so bit 3 ORs in 8.
  void SetProductFlag(int bit) override { Context().settings.ProductFlags |= uint64_t(1) << bit; }
  void Log(const vk::Streng& line) override { LogTextW(line); }
  void AddFailure(const vk::Streng& entry) override { AddFailureText(entry); }
  bool AutomaticMode() const override { return Context().automaticMode; }
  bool SilentMode() const override { return Context().silentMode; }
  bool AskYesNo(const vk::Streng& message, const vk::Streng& caption) override {
    // The setup:: qualifier reaches the free function below rather than this method.
    return setup::AskYesNo(message, caption);
  }
};

}  // namespace

bool AskYesNo(const vk::Streng& message, const vk::Streng& caption) {
  // Also Yes when called from a thread other than the one that started the process.
  if (!WindowsAllowed()) return true;
  return MessageBoxW(nullptr, vk::W(message), vk::W(caption),
                     MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) == IDYES;
}

ReplacementContext& EngineReplacementContext() {
  static EngineReplacements context;
  return context;
}

void UpdateLogContext() {
  InstallContext& c = Context();
  InstallLogContext& log = LogContext();
  // Pointers, so the log sees later changes to the flags and the summary without another update.
  log.productFlags = &c.settings.ProductFlags;
  log.failureSummary = &c.FailureSummary;
  log.productName = c.settings.ProductName;
  log.installFolder = c.installDir;
  log.uninstallSubdir = c.settings.UninstallSubdir;
  log.productVersion = c.settings.DisplayVersion;
  log.overwrittenVersion = c.previousInstallExists ? c.previousVersion : vk::Streng();
  log.problemReportUrl = vk::AnsiToStreng(c.settings.FailureAddress);
  log.automaticMode = c.automaticMode;
  log.windowsAllowed = WindowsAllowed();
  // True when any one of the three paths is set.
  log.somethingToOffer = !c.settings.ApplicationCommand.empty() || !c.settings.DocumentPath.empty() ||
                         !c.settings.SecondDocumentPath.empty();
  log.text = [](int n) { return text(n); };
}

}  // namespace setup
