/*
 * Writes the install's registry changes at progress 98, each step reporting failure into
 * FailureSummary without stopping the run. First the product's own key is created below Software
 * for all users and for the machine, then each line of the registry table is parsed and creates a
 * key, writes a value, writes one only if missing, or deletes one. Last, a merge text, when
 * present, is saved to a temporary .reg file that regedit imports silently. Every registry call
 * uses the same access mask, chosen from the settings' Bitness.
 */
#include <windows.h>

#include "lib/narrow_path.h"
#include "lib/win32/file.h"
#include "lib/win32/registry.h"
#include "lib/win32/system_error.h"
#include "core/launch_options.h"
#include "core/registry_path.h"
#include "core/registry_table.h"
#include "engine/engine_macros.h"
#include "engine/install_context.h"
#include "engine/install_log.h"
#include "engine/launch_process.h"
#include "engine/progress.h"
#include "engine/reboot.h"
#include "engine/registry_values.h"
#include "engine/system_folders.h"
#include "install/phases.h"

namespace setup {

namespace {

// Only values of this type go through ExpandMacros; every other type keeps its data as written.
constexpr uint32_t kRegSz = 1;

// The product's own key below "Software", for every user and for the machine. The key name is
// taken without backslashes around it, as the uninstaller takes it.
void CreateProductKey(const vk::Streng& productRegistry, REGSAM access) {
  vk::Streng name = vk::Trim(productRegistry);
  while (!name.empty() && name.front() == u'\\') name.erase(0, 1);
  while (!name.empty() && name.back() == u'\\') name.pop_back();
  if (name.empty()) return;
  const vk::Streng path = u"Software\\" + name;
  const bool users = CreateKeyForAllUsers(path, access);
  // Each error is taken right after its call, before the next registry call can overwrite it.
  const uint32_t usersError = users ? 0 : GetLastError();
  vk::RegistryKey key;
  const bool machine = vk::OpenOrCreateKey(key, HKEY_LOCAL_MACHINE, path, 0, access) != vk::kKeyNotOpened;
  const uint32_t machineError = machine ? 0 : GetLastError();
  if (users && machine) return;
  // When the machine key failed its error is reported, even if the per-user key failed as well;
  // otherwise the per-user error is.
  const uint32_t code = machine ? usersError : machineError;
  FailureSummary() += vk::Format(u"Error creating registry keys at \\Software\\%s\r\nCode %d: %s\r\n\r\n",
                                 productRegistry, int(code), vk::SystemErrorText(code));
}

void CreateKeyLine(const vk::Streng& keyPath, REGSAM access) {
  const RegistryPath p = ParseRegistryPath(keyPath);
  // The all-users root goes to the per-user helper; for any other root the key is opened or
  // created by path, and a failed key line adds no failure text.
  if (p.root == RegistryRoot::AllUsers) {
    CreateKeyForAllUsers(p.key, access);
    return;
  }
  vk::RegistryKey key;
  OpenRegistryKeyByPath(keyPath, 0, access, key);
}

void DeleteValueLine(const RegistryLine& line, REGSAM access) {
  const RegistryPath p = ParseRegistryPath(line.key);
  if (p.root == RegistryRoot::AllUsers) {
    DeleteValueForAllUsers(p.key, line.name, access);
    return;
  }
  vk::RegistryKey key;
  // OpenOnly keeps a delete from creating the key; a key that is not there ends the line quietly.
  if (OpenRegistryKeyByPath(line.key, vk::RegistryOpen::OpenOnly, access, key) == vk::kKeyNotOpened) return;
  key.DeleteValue(line.name);
}

void WriteValueLine(const RegistryLine& line, bool onlyIfMissing, REGSAM access) {
  const std::vector<uint8_t> data =
      RegistryValueData(line.type, line.type == kRegSz ? ExpandMacros(line.data) : line.data);
  const RegistryPath p = ParseRegistryPath(line.key);
  bool written = false;
  if (p.root == RegistryRoot::AllUsers) {
    written = WriteValueForAllUsers(p.key, line.name, line.type, data, onlyIfMissing, access);
  } else {
    vk::RegistryKey key;
    // A key that cannot be opened or created skips the value and names the key path instead.
    if (OpenRegistryKeyByPath(line.key, 0, access, key) == vk::kKeyNotOpened) {
      FailureSummary() += u"Failed to create registry key: " + line.key + u"\r\n";
      return;
    }
    written = WriteValue(key, line.name, line.type, data, onlyIfMissing);
  }
  // The reason is the last system error, left by the failed write.
  if (!written)
    FailureSummary() += u"Failed to create registry value \"" + line.name + u"\": " + vk::LastSystemErrorText() + u"\r\n";
}

void WriteRegistryTable(const vk::Streng& table, REGSAM access) {
  for (const vk::Streng& text : RegistryTableLines(table)) {
    const RegistryLine line = ParseRegistryLine(text);
    switch (line.kind) {
      case RegistryLine::Kind::Blank: break;
      case RegistryLine::Kind::Key: CreateKeyLine(line.key, access); break;
      // An illegal line is reported with its raw text, and the remaining lines are still
      // processed.
      case RegistryLine::Kind::Illegal: FailureSummary() += u"Illegal registry entry: " + text + u"\r\n"; break;
      case RegistryLine::Kind::Value:
        switch (RegistryModeOf(line.mode)) {
          case RegistryMode::Write: WriteValueLine(line, false, access); break;
          case RegistryMode::WriteIfMissing: WriteValueLine(line, true, access); break;
          case RegistryMode::Delete: DeleteValueLine(line, access); break;
          case RegistryMode::Nothing: break;
        }
        break;
    }
  }
}

// The merge file goes to a new temporary ".reg" file that the registry editor imports on its own;
// the run does not wait for it. The file is removed at the next restart.
void MergeRegistryFile(const vk::String& content) {
  const vk::Streng path = MakeTempName(u"", u"reg", 0);
  bool written = false;
  if (!path.empty()) {
    vk::File file;
    written = file.Open(path, vk::FileMode::Write) == 0 && file.Write(content.data(), int64_t(content.size()));
    // The write error is saved across Close and DeleteFileW so the failure text below shows it and
    // not an error from the cleanup.
    if (!written) {
      const DWORD error = GetLastError();
      file.Close();
      DeleteFileW(vk::W(path));
      SetLastError(error);
    }
  }
  if (!written) {
    FailureSummary() += u"Failed to create the registry merge file: " + vk::LastSystemErrorText() + u"\r\n";
    return;
  }
  LogPrint("Merging registry file...");
  const vk::Streng regedit = vk::JoinPath(FolderPath(SystemFolder::Windows), u"regedit.exe");
  // regedit's /s switch imports without asking; both paths are quoted in case they hold spaces.
  const vk::Streng command = u"\"" + regedit + u"\" /s \"" + path + u"\"";
  if (LaunchProcess(command, 0) != kLaunchFailed) {
    LogPrint("OK\r\n");
  } else {
    const vk::Streng error = vk::LastSystemErrorText();
    LogPrintW(u"FAILED!\r\n%s\r\n", error);
    FailureSummary() += u"Failed to import the registry merge file: " + error + u"\r\n";
  }
  // Since the run does not wait for regedit, the file cannot be deleted now, and it is scheduled
  // for removal even when the launch failed.
  DeleteAtReboot(path);
}

}  // namespace

void WriteRegistryEntries(InstallRun&) {
  SetProgress(98);
  const InstallSettings& s = Context().settings;
  // Bitness 1 selects the registry view handed to every key and value call below.
  const REGSAM access = InstallRegistryAccess(s.Bitness == 1);
  if (!s.ProductRegistry.empty()) CreateProductKey(s.ProductRegistry, access);
  WriteRegistryTable(s.RegistryEntries, access);
  if (!s.RegistryMerge.empty()) MergeRegistryFile(s.RegistryMerge);
}

}  // namespace setup
