/*
 * Holds the engine's error boxes and its ways of ending a run. Each fatal path ends in
 * exitInstaller(1) or in a wide fatal error; the cancel and corrupt paths first queue a
 * notification to the address the settings give. corruptInstaller also replaces FailureSummary
 * with its message and stops the decoder thread before the box appears.
 */
#include "engine/errors.h"

#include <windows.h>

#include <iterator>

#include "lib/fatal.h"
#include "lib/win32/system_error.h"
#include "core/command_line.h"
#include "core/decode_ahead.h"
#include "core/engine_messages.h"
#include "core/product_flags.h"
#include "core/text_ids.h"
#include "engine/exit.h"
#include "engine/install_context.h"
#include "engine/interaction.h"
#include "engine/notifications.h"
#include "engine/texts.h"

namespace setup {

namespace {

void ErrorBox(const vk::Streng& message) { User().Notify(message, ErrorCaption(), Icon::Error); }

}  // namespace

vk::Streng ErrorCaption() {
  vk::Streng caption = text(txt::ErrorCaption);
  // An empty language text still gives the box a caption.
  return caption.empty() ? vk::Streng(u"Error") : caption;
}

void fatalError(const vk::String& message) {
  ErrorBox(vk::AnsiToStreng(message));
  exitInstaller(1);
}

void showUsage(std::u16string_view message) {
  wchar_t path[MAX_PATH * 2] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  // A return equal to the buffer size may be a cut path, so the name is taken from an empty
  // string.
  vk::Streng exeName = FileNameOfPath(vk::FromW(path, n < std::size(path) ? n : 0));
  vk::FatalErrorText(UsageText(message, exeName));
}

void showError(const vk::Streng& message) {
  if (IsBlankText(message)) return;
  const InstallContext& c = Context();
  // In automatic mode the error is dropped unless the product flag asks for it.
  if (c.automaticMode && !c.hasProductFlag(flag::ErrorsInAutomaticMode)) return;
  ErrorBox(message);
}

void refuseInstallation(const vk::Streng& message) {
  showError(message);
  exitInstaller(1);
}

void cancelInstallation() {
  // Sent to the cancel address, queued as not a failure; declineInstallation does the same without
  // the notice.
  QueueNotification(vk::AnsiToStreng(Context().settings.CancelAddress), false);
  if (!Context().automaticMode) User().Notify(text(txt::InstallCancelled), text(txt::CancelCaption), Icon::Warning);
  exitInstaller(1);
}

void declineInstallation() {
  QueueNotification(vk::AnsiToStreng(Context().settings.CancelAddress), false);
  exitInstaller(1);
}

void corruptInstaller(int code, bool withSystemError) {
  // Read first: the calls below may change the thread's last error.
  DWORD systemError = withSystemError ? GetLastError() : 0;
  // The wide fatal path runs no clean-ups; the decoder thread must not outlive the box.
  StopDecodeAhead();
  vk::Streng message =
      CorruptInstallerMessage(code, formatText(txt::CorruptInstaller), systemError, vk::SystemErrorText(systemError));
  InstallContext& c = Context();
  c.FailureSummary = message;
  QueueNotification(vk::AnsiToStreng(c.settings.FailureAddress), true);
  vk::FatalErrorText(std::move(message));
}

}  // namespace setup
