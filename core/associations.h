#pragma once
// File associations: the name of the value in which the installation keeps an association key's
// earlier default, and the installation's decisions over one association verb.
#include <optional>
#include <string_view>
#include <vector>

#include "lib/strings.h"

namespace uninstall {

// The display name followed by " Backup", with backslashes, CR, LF and tabs removed (a value
// name must not hold a backslash).
vk::Streng AssociationBackupName(std::u16string_view displayName);

}  // namespace uninstall

namespace setup {

// Association kinds.
inline constexpr int kAssociateNormal = 0;
inline constexpr int kAssociateDefaultVerb = 1;  // the verb also becomes the type's default verb
inline constexpr int kAssociateOpenWithOnly = 2; // never takes over the extension

// The verbs of a comma-separated list, trimmed, blank ones left out.
std::vector<vk::String> AssociationVerbs(std::string_view verbs);

// Existing-type mode: the record names no file type of its own, or one starting with "!", and
// uses the type the extension already has.
bool UsesExistingType(std::string_view fileType);

// Whether the extension key is only opened (never created): existing-type mode without a name.
bool OpensExtensionOnly(std::string_view fileType);

// What one verb of a record does once the extension key has been opened, or not.
struct ExtensionDecision {
  enum class Outcome {
    Register,       // go on with the file type
    Inaccessible,   // "Association failed/key inaccessible" logged, next verb
    NoLabel,        // "Association failed/no label" logged, next verb
  } outcome = Outcome::Register;
  vk::String fileType;        // the type actually used
  bool existingType = false;  // still in existing-type mode: the type's description stays
  bool takeOver = false;      // the extension's default becomes fileType
  bool openWith = false;      // fileType goes into the extension's "OpenWithProgids"
};

// extensionOpened: HKCR\extension could be opened (or created); currentType: its default value
// (empty when none). A type that would come out empty is never registered (it would name the
// classes root itself): that verb ends as NoLabel.
ExtensionDecision DecideExtension(int kind, std::string_view fileType, std::string_view verb, bool extensionOpened,
                                  std::string_view currentType);

// The backup rule: an earlier default is kept when it is not empty and differs from the new one.
bool KeepsBackup(std::u16string_view current, std::u16string_view replacement);

}  // namespace setup
