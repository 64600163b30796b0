/*
 * Helpers for registering components: the display name of a control panel applet, the registry
 * keys that register it under its class id, a message for a failed driver install, and the path
 * form under which a font is registered.
 */
#include "core/component_registration.h"

#include "lib/narrow_path.h"

namespace setup {

vk::Streng AppletDisplayName(std::string_view nameUtf8, std::u16string_view target) {
  if (!nameUtf8.empty()) return vk::Utf8ToStreng(nameUtf8);
  vk::Streng name = vk::PathFileName(target);
  // Only the last extension is cut: "tool.cpl" gives "tool", and "a.b.cpl" gives "a.b".
  if (const size_t dot = name.rfind(u'.'); dot != vk::Streng::npos) name.erase(dot);
  return name;
}

bool UsableClassId(std::u16string_view classId) {
  // A usable class id is non-empty, has no slash or backslash so it stays a single key name, and
  // is unchanged by vk::Trim.
  return !classId.empty() && classId.find_first_of(u"\\/") == std::u16string_view::npos &&
         vk::Trim(classId).size() == classId.size();
}

std::array<AppletKey, 4> AppletKeys(const vk::Streng& displayName, const vk::Streng& classId,
                                    const vk::Streng& target, std::string_view argumentsCp1252) {
  const vk::Streng classKey = u"Software\\Classes\\CLSID\\" + classId;
  // The target is quoted so that a path with spaces stays one argument, and any arguments follow
  // after a space.
  vk::Streng command = u"\"" + target + u"\"";
  if (!argumentsCp1252.empty()) command += u" " + vk::Cp1252ToStreng(argumentsCp1252);
  return {{
      {classKey, displayName, true, true},
      {classKey + u"\\DefaultIcon", target, false, false},
      {classKey + u"\\Shell\\Open\\Command", command, false, true},
      {u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ControlPanel\\NameSpace\\" + classId, displayName, true,
       true},
  }};
}

vk::Streng DriverFailureReason(uint32_t code, bool systemHasText, const vk::Streng& systemText) {
  // The fixed text is used only for this one code, and only when the system gave no text of its
  // own; otherwise the system text is returned, even when it is empty.
  if (!systemHasText && code == 0xE000022Fu) return u"The INF does not contain digital signature information.";
  return systemText;
}

vk::Streng FontRegistryFile(std::u16string_view target, std::u16string_view fontsFolder) {
  // A font inside the fonts folder is registered by its file name alone, any other font by its
  // full path; the folder comparison ignores case.
  if (!fontsFolder.empty() && vk::EqualsNoCase(vk::PathFolder(target), fontsFolder))
    return vk::PathFileName(target);
  return vk::Streng(target);
}

}  // namespace setup
