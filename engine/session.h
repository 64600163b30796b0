#pragma once
// The run that a phase or a removal step is part of: its language texts, its option word, its
// logs and failure summary, its macros, and the user it talks to. The installer has one session
// over the installation context; the uninstaller has its own over the stored entry; tests record.
#include "lib/strings.h"
#include "engine/interaction.h"

namespace setup {

class Session {
public:
  virtual ~Session() = default;
  virtual vk::Streng Text(int id) const = 0;        // the run's language text, macros expanded
  virtual bool ProductFlag(int bit) const = 0;      // ProductFlags, bits 0..63
  virtual void SetProductFlag(int bit) = 0;
  virtual bool AutomaticMode() const = 0;           // /a or /silent: nothing waits for a click
  virtual bool SilentMode() const = 0;              // /silent: no window at all
  virtual void Log(const vk::Streng& line) = 0;     // the running log, as it is
  virtual void LogSuccess(const vk::Streng& line) = 0;  // the running log, verbose mode only
  virtual void AddFailure(const vk::Streng& entry) = 0; // FailureSummary
  virtual vk::Streng ExpandMacros(const vk::Streng& text) = 0;
  // Questions, notices and pages; answers with the defaults where no window may be shown.
  virtual Interaction& User() = 0;
};

// The installer's session: the installation context, the install log and the run's interaction.
Session& InstallSession();

// Brings the install log's view of the run up to date (folders, versions, options).
void UpdateLogContext();

}  // namespace setup
