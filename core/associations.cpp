/*
 * Turns association records into plain decisions without touching the registry: the value name
 * that keeps an earlier default, the verbs of a list, and which file type one verb registers and
 * links from its extension. The caller opens the extension key and passes in whether that worked
 * and the key's current default.
 */
#include "core/associations.h"

namespace uninstall {

vk::Streng AssociationBackupName(std::u16string_view displayName) {
  vk::Streng name;
  // The characters are removed after " Backup" is appended, so "My\tApp" gives "MyApp Backup".
  for (const char16_t c : vk::Streng(displayName) + u" Backup")
    if (c != u'\\' && c != u'\r' && c != u'\n' && c != u'\t') name.push_back(c);
  return name;
}

}  // namespace uninstall

namespace setup {

std::vector<vk::String> AssociationVerbs(std::string_view verbs) {
  std::vector<vk::String> out;
  size_t start = 0;
  // The `<=` also handles the text after the last comma. An empty list yields one blank verb,
  // which is dropped, so "open, ,print," gives {"open", "print"}.
  while (start <= verbs.size()) {
    size_t end = verbs.find(',', start);
    if (end == std::string_view::npos) end = verbs.size();
    vk::String verb = vk::Trim(verbs.substr(start, end - start));
    if (!verb.empty()) out.push_back(std::move(verb));
    start = end + 1;
  }
  return out;
}

bool UsesExistingType(std::string_view fileType) { return fileType.empty() || fileType.front() == '!'; }

bool OpensExtensionOnly(std::string_view fileType) { return fileType.empty(); }

ExtensionDecision DecideExtension(int kind, std::string_view fileType, std::string_view verb, bool extensionOpened,
                                  std::string_view currentType) {
  using Outcome = ExtensionDecision::Outcome;
  ExtensionDecision d;
  d.fileType = vk::String(fileType);
  d.existingType = UsesExistingType(fileType);
  if (!extensionOpened) {
    // Without the extension key the record's own type is still registered, but nothing points
    // to it from the extension.
    if (d.existingType) d.outcome = Outcome::Inaccessible;
    return d;
  }
  if (d.existingType) {
    if (!currentType.empty()) {
      d.fileType = vk::String(currentType);
    } else if (fileType.size() > 1) {
      d.fileType = vk::String(fileType.substr(1));
      d.existingType = false;
      d.takeOver = kind != kAssociateOpenWithOnly;
    } else {
      d.outcome = Outcome::NoLabel;
      return d;
    }
  } else {
    d.takeOver = kind != kAssociateOpenWithOnly;
  }
  d.openWith = kind == kAssociateOpenWithOnly || vk::EqualsNoCase(verb, "open");
  return d;
}

bool KeepsBackup(std::u16string_view current, std::u16string_view replacement) {
  // Nothing is backed up when there was no default or the default already equals the new value.
  return !current.empty() && current != replacement;
}

}  // namespace setup
