/*
 * Writes the settings' file associations into HKEY_CLASSES_ROOT for the chosen language. For each
 * extension and each of its verbs, DecideExtension chooses whether to take over the extension's
 * default type, add it to Open With, or give up. The file type key then gets its description,
 * icon, shell default verb and command, each set through Registrar::SetDefault, which first saves
 * a differing earlier default under the backup value name. Every verb that gets past the decision
 * is added to the process's uninstall data, and the shell is told of the change once at the end.
 */
#include <windows.h>
#include <shlobj.h>

#include "lib/narrow_path.h"
#include "lib/win32/registry.h"
#include "core/associations.h"
#include "core/uninstall_data.h"
#include "engine/engine_macros.h"
#include "engine/install_context.h"
#include "engine/install_log.h"
#include "engine/registry_values.h"
#include "install/phases.h"

namespace setup {

namespace {

// An association default longer than this is not read for its backup.
constexpr size_t kMaxDefaultChars = 32 * 1024;

// Carries the registry access mask and the backup value name shared by every key written in one
// run.
struct Registrar {
  REGSAM access;
  vk::Streng backupName;  // the product name + " Backup"

  // Opens or creates HKCR\path, or below parent; empty when it cannot.
  vk::RegistryKey Key(HKEY parent, const vk::Streng& path, uint32_t flags = 0) const {
    vk::RegistryKey key;
    vk::OpenOrCreateKey(key, parent, path, flags, access);
    return key;
  }

  // Sets the key's default value, first keeping an earlier, different one in the backup value.
  bool SetDefault(vk::RegistryKey& key, const vk::Streng& value) const {
    // An unreadable default reads as empty; KeepsBackup decides from the old and new text whether
    // the old one is saved.
    const vk::Streng current = key.ReadText(u"", kMaxDefaultChars).value_or(vk::Streng());
    if (KeepsBackup(current, value)) key.WriteText(backupName, current);
    return key.WriteText(u"", value);
  }
};

// The icon as the type's "DefaultIcon" takes it: macros expanded, below the installation folder
// unless it names a place of its own.
vk::Streng IconPath(const vk::Streng& icon) {
  const vk::Streng expanded = ExpandMacros(icon);
  // Values that are absolute or begin with a quote or "%" are kept as given; e.g. "app.ico"
  // becomes the installation folder joined with "app.ico".
  if (vk::IsAbsolutePath(expanded) || expanded.starts_with(u"\"") || expanded.starts_with(u"%")) return expanded;
  return vk::JoinPath(Context().installDir, expanded);
}

void AssociateVerb(const Registrar& r, const FileAssociation& record, const vk::String& verb8) {
  const vk::Streng extension = vk::AnsiToStreng(record.extension);
  const vk::Streng verb = vk::AnsiToStreng(verb8);
  vk::RegistryKey extensionKey =
      r.Key(HKEY_CLASSES_ROOT, extension, OpensExtensionOnly(record.fileType) ? vk::RegistryOpen::OpenOnly : 0);
  const vk::String currentType =
      extensionKey ? extensionKey.ReadAnsiText(u"", kMaxDefaultChars).value_or(vk::String()) : vk::String();
  const ExtensionDecision d = DecideExtension(record.kind, record.fileType, verb8, bool(extensionKey), currentType);
  // Inaccessible and NoLabel stop this verb before anything is written or recorded for
  // uninstallation.
  if (d.outcome == ExtensionDecision::Outcome::Inaccessible) {
    LogPrintW(u"Association failed/key inaccessible:  \"%s\".\r\n\r\n", extension);
    return;
  }
  if (d.outcome == ExtensionDecision::Outcome::NoLabel) {
    LogPrintW(u"Association failed/no label:  \"%s\".\r\n\r\n", extension);
    return;
  }
  const vk::Streng fileType = vk::AnsiToStreng(d.fileType);
  const vk::Streng command = ExpandMacros(record.command);
  if (d.takeOver) r.SetDefault(extensionKey, fileType);
  if (d.openWith) {
    vk::RegistryKey openWith = r.Key(extensionKey.get(), u"OpenWithProgids");
    if (openWith) openWith.WriteText(fileType, u"");
    LogTextW(extension + u" Open With " + command + u"\r\n");
  }
  extensionKey.Close();

  // Success rests only on writing the command default; a failed description, icon or default-verb
  // write adds no failure line.
  bool done = false;
  if (vk::RegistryKey typeKey = r.Key(HKEY_CLASSES_ROOT, fileType)) {
    if (!d.existingType && !record.description.empty()) r.SetDefault(typeKey, vk::AnsiToStreng(record.description));
    if (!record.icon.empty())
      if (vk::RegistryKey iconKey = r.Key(typeKey.get(), u"DefaultIcon")) r.SetDefault(iconKey, IconPath(record.icon));
    if (vk::RegistryKey shell = r.Key(typeKey.get(), u"shell")) {
      if (record.kind == kAssociateDefaultVerb) r.SetDefault(shell, verb);
      if (vk::RegistryKey verbKey = r.Key(shell.get(), verb)) {
        // The verb's display text is written directly, without a backup of what it replaces.
        verbKey.WriteText(u"", vk::AnsiToStreng(record.verbText));
        if (vk::RegistryKey commandKey = r.Key(verbKey.get(), u"command")) done = r.SetDefault(commandKey, command);
      }
    }
  }
  // Recorded even when the type key writes failed, so the uninstaller sees every verb that got
  // past the decision.
  uninstall::AddAssociation(uninstall::ProcessUninstallData(), {record.extension, d.fileType, verb8, record.icon});
  if (!done)
    FailureSummary() += vk::Format(u"Failed to associate file type:  \"%s\".\r\n\r\n", extension);
  else if (d.takeOver)
    LogPrintW(u"Associated %s with %s (verb=%s)\r\n", extension, command, verb);
}

}  // namespace

void AssociateFileTypes(InstallRun&) {
  const InstallContext& c = Context();
  const InstallSettings& s = c.settings;
  try {
    // Bitness 1 marks a 64-bit product, the same meaning CheckBitness gives it.
    const Registrar r{InstallRegistryAccess(s.Bitness == 1), uninstall::AssociationBackupName(s.ProductName)};
    const vk::Streng language =
        s.Languages.languageCount() ? s.Languages.name(s.Languages.chosen()) : vk::Streng();
    for (const FileAssociation& record : s.FileAssociations) {
      if (record.extension.empty()) continue;
      // A language-bound record applies only when it matches the chosen language name, ignoring
      // case; with no languages the name is empty, so only records without a language pass.
      if (!record.language.empty() && !vk::EqualsNoCase(record.language, language)) continue;
      for (const vk::String& verb : AssociationVerbs(record.verbs)) AssociateVerb(r, record, verb);
    }
    // Sent once after all records, even when none applied.
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  } catch (...) {
    FailureSummary() += u"Crashed while installing associations.\r\n";
  }
}

}  // namespace setup
