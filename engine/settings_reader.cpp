#include "engine/settings_reader.h"

#include "engine/os_facts.h"

#include <windows.h>

#include "lib/win32/system_library.h"
#include "core/settings.h"
#include "core/settings_apply.h"
#include "core/text_ids.h"
#include "engine/errors.h"
#include "engine/install_context.h"
#include "engine/texts.h"

namespace setup {

namespace {

// The window's look comes from settings further on in the stream: it is made once they are all
// read (the start-up does that).
void CreateBackgroundWindow(const InstallSettings&, bool /*startMinimized*/) { Context().backgroundWanted = true; }

SystemVersion RunningSystemVersion() {
  const OsFacts& f = SystemOsFacts();
  return {f.major, f.minor, f.productType};
}

// The optional system hook of the button-image test. No system provides one yet, and an absent
// hook reports 0.
uint32_t SystemHookStatus() { return 0; }

bool ButtonImagesSupported() { return Nt52OptionKept(RunningSystemVersion(), SystemHookStatus()); }

// A 64-bit product: its files go where a 64-bit program sees them. A 64-bit engine is not
// redirected in the first place, which counts as success.
void DisableWow64Redirection() {
  InstallContext& c = Context();
#ifdef _WIN64
  c.wow64RedirectionFailed = false;
#else
  const vk::Library kernel = vk::LoadedSystemLibrary(L"kernel32.dll");
  const auto disable = kernel.GetProc<decltype(Wow64DisableWow64FsRedirection)>("Wow64DisableWow64FsRedirection");
  c.wow64RedirectionFailed = !disable || !disable(&c.wow64RedirectionState);
#endif
}

}  // namespace

void readSettings(Container& container) {
  InstallContext& c = Context();
  SettingsStream stream = unpackSettings(container);

  SettingsHeader header{container.header.blockChecksum, container.header.productFlags2};
  RunModes modes{c.automaticMode, c.silentMode, c.startMinimized, c.overrideProductName};
  SettingsHooks hooks;
  hooks.createBackgroundWindow = &CreateBackgroundWindow;
  hooks.buttonImagesSupported = &ButtonImagesSupported;
  hooks.disableWow64Redirection = &DisableWow64Redirection;

  InstallSettings settings;
  const int read = ReadSettings(stream, header, modes, hooks, settings);
  if (read != kOk) corruptInstaller(read, false);

  ApplyDefaults(settings, modes);
  settings.PreInstallBatch = AppendBatchLines(settings.PreInstallBatch, c.batchAppend1);
  settings.PostInstallBatch = AppendBatchLines(settings.PostInstallBatch, c.batchAppend2);
  settings.InstallExitBatch = AppendBatchLines(settings.InstallExitBatch, c.batchAppend3);

  c.automaticMode = modes.automaticMode;
  c.silentMode = modes.silentMode;
  c.overrideProductName = modes.overrideProductName;
  c.ProductFlags2 = header.ProductFlags2;
  c.settings = std::move(settings);
  c.settingsLoaded = true;
}

void applyLanguageTexts() {
  InstallContext& c = Context();
  vk::Streng title = text(txt::LanguageInstallerTitle);
  if (!title.empty()) c.settings.InstallerTitle = std::move(title);
}

}  // namespace setup
