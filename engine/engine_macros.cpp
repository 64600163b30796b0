/*
 * Builds the macro values for the engine's expansions from the process-wide installation context.
 * EngineMacroValues keeps one MacroContext and one SystemMacroValues made over it, and copies the
 * context's fields into the MacroContext on every call, so each expansion sees the folders,
 * versions and flags as they stand then. The two ExpandMacros functions expand a copy and leave
 * the caller's text unchanged.
 */
#include "engine/engine_macros.h"

#include "engine/install_context.h"
#include "engine/os_facts.h"
#include "engine/system_folders.h"

namespace setup {

namespace {

vk::Streng DescribeSystem(unsigned flags) { return vk::AnsiToStreng(DescribeOperatingSystem(flags)); }

// Copies values; a later change to the context reaches the macros only through the next
// EngineMacroValues call.
void Refresh(MacroContext& m) {
  const InstallContext& c = Context();
  const InstallSettings& s = c.settings;
  m.automaticMode = c.automaticMode;
  m.Bitness = s.Bitness;
  m.ShortcutMode = s.ShortcutMode;
  m.portable = c.portable;
  m.ProductFlags = s.ProductFlags;
  m.productName = s.ProductName;
  m.productDescription = s.ProductDescription;
  m.companyName = s.Publisher;
  m.version = s.DisplayVersion;
  m.oldVersion = c.previousVersion;
  m.installDir = c.installDir;
  m.sharedDir = c.sharedDir;
  m.UninstallSubdir = s.UninstallSubdir;
  m.startMenuFolder = c.startMenuFolder;
  m.DesktopFolder = s.DesktopFolder;
  m.describeOperatingSystem = &DescribeSystem;
}

}  // namespace

const MacroValues& EngineMacroValues() {
  static MacroContext context;
  static SystemMacroValues values(context);
  // Runs on every call, not only the first.
  Refresh(context);
  return values;
}

vk::Streng ExpandMacros(const vk::Streng& text) {
  vk::Streng out = text;
  ExpandMacros(out, EngineMacroValues());
  return out;
}

vk::Streng ExpandMacrosForFormat(const vk::Streng& text) {
  vk::Streng out = text;
  ExpandMacrosForFormat(out, EngineMacroValues());
  return out;
}

}  // namespace setup
