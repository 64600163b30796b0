/*
 * Reads a TOML project file into a Project and records every problem in Diagnostics, so one run
 * can report many problems. LoadProject makes a Loader. Its load parses the file and hands each
 * known top-level table to a member function through section, and each array of tables to one
 * through list; a TableReader bound to that table does the key lookups and reports, and finish is
 * called on it once the member is done. Helpers check encodings (UTF-16 via Wide, Windows-1252,
 * ASCII), ranges and referenced files before values land in the project's settings, archive,
 * resources, files or languages. Order matters: [options] is read before [wizard], because button
 * pictures test a flag it sets, and languages come last.
 */
#include "builder/project.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include <sys/stat.h>

#include "lib/narrow_path.h"
#include "core/component_registration.h"
#include "core/entry_kinds.h"
#include "core/product_flags.h"
#include "builder/catalogue.h"
#include "builder/flags.h"
#include "builder/picture.h"
#include "builder/source_tree.h"
#include "builder/installer_resources.h"
#include "builder/toml_reader.h"

namespace builder {

namespace fs = std::filesystem;
using vk::Streng;
using vk::String;

namespace {

// Values ORed into an entry's flags: 4, 8, 12 and 16 occupy bits 2 to 4, clear of the shortcut
// bits 0x1 and 0x2 and of 0x20 and above; "by-kind" adds nothing.
constexpr std::pair<std::string_view, int64_t> kOverwrite[] = {
    {"by-kind", 0}, {"never", 4}, {"if-exists", 8}, {"if-missing", 12}, {"unless-newer", 16},
};

// Names for attribute bits, combined by attributes(): ["readonly", "hidden"] gives 0x1 | 0x2 =
// 0x3. The values are those of the Windows file attribute constants.
constexpr std::pair<std::string_view, uint32_t> kAttributes[] = {
    {"readonly", 0x1}, {"hidden", 0x2}, {"system", 0x4}, {"archive", 0x20}, {"normal", 0x80},
    {"not-indexed", 0x2000},
};

// Each array of tables is read in full, then refused as a whole when it holds more entries than
// this.
constexpr size_t kMaxList = setup::kMaxRecords;

// The names that stretch_mode accepts; each stands for the same number (0 to 3) that may also be
// written directly.
constexpr std::pair<std::string_view, int64_t> kStretchModes[] = {
    {"stretch", 0}, {"fit", 1}, {"natural", 2}, {"tile", 3},
};

// 64 << 20 is 67,108,864 bytes; the size is checked from the file system before the file is read,
// so a larger file is never loaded.
constexpr uintmax_t kMaxPictureFile = uintmax_t(64) << 20;
// The pages copy their side and header pictures into place; the button images stand before a
// caption at their own size.
constexpr PictureLimits kPagePictureLimits{1024, 1024, 1024 * 1024};
// For buttons the pixel cap, 32 * 32 = 1024, equals width times height, so only the two side
// limits bite.
constexpr PictureLimits kButtonPictureLimits{32, 32, 32 * 32};
// The engine's own bitmap resources that they replace (ui/resource_ids.h).
constexpr uint16_t kSidePictureId = 201, kHeaderBandId = 202, kAcceptButtonId = 203, kCancelButtonId = 204,
                   kBrowseButtonId = 205;

// Keeps references to the project being filled and to the diagnostics, plus the project's path as
// text, which labels every message it records.
class Loader {
public:
  // Both references must outlive the Loader; LoadProject uses a temporary that lives only for one
  // load call.
  Loader(Project& project, Diagnostics& diagnostics) : p_(project), d_(diagnostics) {}

  // Reads the file named by file and returns whether no error was recorded; sections that fail
  // still leave their good values in the project.
  bool load(const fs::path& file) {
    // file and baseDir are set before anything else, because resolve joins every relative path
    // read later onto baseDir.
    p_.file = file;
    // A bare name such as "setup.toml" has an empty parent, so "." stands in and relative paths
    // resolve against the current folder.
    p_.baseDir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    file_ = file.string();
    toml::table root;
    try {
      // toml::parse_file throws on bad syntax; without a table nothing else can be read, so both
      // catch branches return at once.
      root = toml::parse_file(file_);
    } catch (const toml::parse_error& e) {
      d_.errors.push_back({file_, int(e.source().begin.line), "", std::string(e.description())});
      return false;
    } catch (const std::exception& e) {
      d_.errors.push_back({file_, 0, "", e.what()});
      return false;
    }
    TableReader top(root, "", file_, d_);
    // Default title factor 1.0, set before [look] runs, because factor writes only when title_size
    // is given.
    p_.settings.TitleSize = 1.0;
    // Only [product] is required; every other section is read only when present.
    section(top, "product", &Loader::product, true);
    section(top, "options", &Loader::options);
    section(top, "archive", &Loader::archive);
    section(top, "wizard", &Loader::wizard);
    section(top, "look", &Loader::look);
    section(top, "version_info", &Loader::versionInfo);
    section(top, "batches", &Loader::batches);
    section(top, "upgrade", &Loader::upgrade);
    section(top, "master", &Loader::master);
    section(top, "system", &Loader::system);
    section(top, "finish", &Loader::finish);
    section(top, "notify", &Loader::notify);
    section(top, "registry", &Loader::registry);
    section(top, "firewall", &Loader::firewall);
    section(top, "path", &Loader::path);
    section(top, "root_shortcut", &Loader::rootShortcut);
    section(top, "taskbar_pin", &Loader::taskbarPin);
    // Arrays of tables: each element goes through the named member with a reader labelled
    // "files[0]", "files[1]" and so on.
    list(top, "files", &Loader::fileEntry);
    list(top, "deletions", &Loader::deletion);
    list(top, "associations", &Loader::association);
    list(top, "shortcuts", &Loader::shortcut);
    list(top, "uninstall_values", &Loader::uninstallValue);
    list(top, "close_programs", &Loader::closeProgram);
    // Languages read two top tables, [languages] and [texts], and need a default when neither is
    // given, so they are not a plain section.
    languages(top);
    top.finish();
    // Runs after every section, so it sees settings and resources as complete.
    CheckInstallerResourceKeys(p_.settings, p_.resources, file_, d_);
    // The result comes from the diagnostics, so an error recorded by any section fails the load
    // even though reading went on.
    return d_.ok();
  }

private:
  using SectionFn = void (Loader::*)(TableReader&);

  // Runs fn with a reader bound to the section's table; does nothing for an absent optional
  // section.
  void section(TableReader& top, std::string_view name, SectionFn fn, bool required = false) {
    const toml::table* t = top.table(name);
    if (!t) {
      if (required && !top.has(name)) d_.errors.push_back({file_, 1, std::string(name), "missing section [" + std::string(name) + "]"});
      return;
    }
    TableReader r(*t, std::string(name), file_, d_);
    (this->*fn)(r);
    r.finish();
  }

  // Each element must be a table; a bad element is reported and skipped while the rest are still
  // read.
  void list(TableReader& top, std::string_view name, SectionFn fn) {
    const toml::array* a = top.array(name);
    if (!a) return;
    // i counts every element, tables or not, so the limit check below sees the full length.
    size_t i = 0;
    for (const auto& item : *a) {
      const std::string where = std::string(name) + "[" + std::to_string(i++) + "]";
      const toml::table* t = item.as_table();
      if (!t) {
        d_.errors.push_back({file_, LineOf(item), where, "expected a table ([[" + std::string(name) + "]])"});
        continue;
      }
      TableReader r(*t, where, file_, d_);
      (this->*fn)(r);
      r.finish();
    }
    // Checked after the loop, so an overlong list has all its entries checked as well as being
    // refused.
    if (i > kMaxList)
      d_.errors.push_back({file_, LineOf(*a), std::string(name), "at most 1000 entries, not " + std::to_string(i)});
  }

  // ---- value helpers ----

  static Streng Wide(const std::string& utf8) { return vk::Utf8ToStreng(utf8); }

  // False both when the key is absent and when it holds a zero character; out is left as it was in
  // either case.
  bool wide(TableReader& r, std::string_view key, Streng& out) {
    if (auto v = r.string(key)) {
      if (v->find('\0') != std::string::npos) return r.error(key, "must not contain a zero character"), false;
      out = Wide(*v);
      return true;
    }
    return false;
  }

  // Texts the engine keeps in Windows-1252 (batches, arguments): refuse what it cannot hold.
  bool cp1252(TableReader& r, std::string_view key, String& out) {
    // Accepts a text only if converting to Windows-1252 and back gives the same UTF-16: "€"
    // survives, but "Ω" has no Windows-1252 code and comes back different, so it is refused.
    auto v = r.string(key);
    if (!v) return false;
    const Streng w = Wide(*v);
    const String s = vk::StrengToCp1252(w);
    if (vk::Cp1252ToStreng(s) != w) {
      r.error(key, "holds characters that Windows-1252 cannot represent");
      return false;
    }
    out = s;
    return true;
  }

  // Plain 7-bit texts (addresses, version numbers, registry value names).
  bool ascii(TableReader& r, std::string_view key, String& out) {
    auto v = r.string(key);
    if (!v) return false;
    // Any byte at or above 0x80 belongs to a multi-byte UTF-8 sequence, so this refuses every
    // non-ASCII character as well as zero.
    for (unsigned char c : *v)
      if (c >= 0x80 || c == 0) return r.error(key, "must be plain ASCII text"), false;
    out = *v;
    return true;
  }

  // The text is taken as UTF-8. Absolute paths stay as they are; relative ones are taken from the
  // project's folder, not the current directory.
  fs::path resolve(const std::string& p) const {
    fs::path path = fs::u8path(p);
    return path.is_absolute() ? path : p_.baseDir / path;
  }

  // Reads the whole file into out in binary mode, so line endings and bytes are kept exactly.
  bool readFile(TableReader& r, std::string_view key, const fs::path& path, String& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      r.error(key, "cannot read file \"" + path.string() + "\"");
      return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
  }

  // The key holds a file name; the file's content, not the name, is stored in out.
  bool fileContent(TableReader& r, std::string_view key, String& out) {
    auto v = r.string(key);
    if (!v) return false;
    return readFile(r, key, resolve(*v), out);
  }

  // r.integer checks the range before the cast, so min and max must fit T or the stored value
  // would wrap.
  template <class T>
  void setInt(TableReader& r, std::string_view key, T& out, int64_t min, int64_t max) {
    if (auto v = r.integer(key, min, max)) out = T(*v);
  }

  // Clears as well as sets, so an explicit false in the project turns off a bit that was on.
  void setFlag(uint64_t& word, int bit, bool on) {
    if (on) word |= uint64_t(1) << bit;
    else word &= ~(uint64_t(1) << bit);
  }

  // A picture file named by a key, decoded; false, with the problem reported, when it cannot be.
  bool picture(TableReader& r, std::string_view key, Picture& out, const PictureLimits& limits = {}) {
    // Reads the file's size first so a file over kMaxPictureFile is refused without being read; a
    // size that cannot be had is reported as unreadable.
    auto v = r.string(key);
    if (!v) return false;
    const fs::path path = resolve(*v);
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) return r.error(key, "cannot read file \"" + path.string() + "\""), false;
    if (size > kMaxPictureFile) return r.error(key, "\"" + path.string() + "\" is larger than 64 MiB"), false;
    String bytes;
    if (!readFile(r, key, path, bytes)) return false;
    std::string problem;
    // The decoder's sentence is appended after the quoted path, since the decoder does not know
    // the file's name.
    if (!DecodePicture({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, out, problem, limits))
      return r.error(key, "\"" + path.string() + "\": " + problem), false;
    return true;
  }

  // Font sizes as factors of the window's base size: above 0, and not so large that one letter
  // outgrows any screen.
  void factor(TableReader& r, std::string_view key, double& out) {
    // Writes out only on success, so a bad value keeps the previous default.
    auto v = r.number(key);
    if (!v) return;
    // Written as a negation so that NaN, which TOML allows and which fails every comparison, is
    // refused too; 0 is refused and 10 accepted.
    if (!(*v > 0 && *v <= 10)) {
      char shown[32];
      // %g shows the refused value briefly, 12.5 as "12.5" and 1e+20 as "1e+20".
      std::snprintf(shown, sizeof shown, "%g", *v);
      return r.error(key, std::string("must be above 0 and at most 10, not ") + shown);
    }
    out = *v;
  }

  // A comma-separated list of font faces: each named, and short enough for the system's face names.
  void fontList(TableReader& r, std::string_view key, String& out) {
    // Splits the list at commas and trims spaces around each face; the list is stored unchanged,
    // spaces included, only when every face passes.
    String list;
    if (!cp1252(r, key, list)) return;
    size_t start = 0;
    // The loop also runs for start == size, so a trailing comma yields one more face: "Arial,"
    // gives "Arial" and then an empty face, which is refused.
    while (start <= list.size()) {
      size_t end = list.find(',', start);
      if (end == String::npos) end = list.size();
      String face = list.substr(start, end - start);
      // For an all-space face find_first_not_of gives npos and erase clears it; on an empty face
      // find_last_not_of gives npos, and npos + 1 wraps to 0.
      face.erase(0, face.find_first_not_of(' '));
      face.erase(face.find_last_not_of(' ') + 1);
      // An empty list yields one empty face and is let through; only an empty face inside a
      // non-empty list is refused.
      if (face.empty() && !list.empty()) return r.error(key, "an empty font name in the list");
      // Face names longer than 31 characters cannot be held by the system's 32-character face-name
      // field with its terminating zero.
      if (face.size() > 31) return r.error(key, "the font name \"" + vk::Cp1252ToUtf8(face) + "\" is longer than 31 characters");
      start = end + 1;
    }
    out = list;
  }

  // ---- sections ----

  void product(TableReader& r) {
    auto& s = p_.settings;
    if (!wide(r, "name", s.ProductName) || s.ProductName.empty()) {
      if (!r.has("name")) d_.errors.push_back({file_, 0, "product.name", "every product needs a name"});
    }
    // The line of the version key is stored with the resources when the version is read.
    if (wide(r, "version", s.DisplayVersion)) p_.resources.versionLine = LineOf(*r.get("version"));
    wide(r, "publisher", s.Publisher);
    wide(r, "description", s.ProductDescription);
    wide(r, "install_folder", s.DefaultInstallFolder);
    // The stored values do not follow the names: "32" gives 2 and "64" gives 1.
    if (auto b = r.choice("bitness", {{"any", 0}, {"32", 2}, {"64", 1}})) s.Bitness = uint8_t(*b);
    wide(r, "registry_key", s.ProductRegistry);
    wide(r, "uninstall_key", s.UninstallKeyName);
    wide(r, "start_menu_folder", s.ProductStartMenu);
    wide(r, "desktop_folder", s.DesktopFolder);
    fileContent(r, "desktop_folder_icon", s.DesktopFolderIcon);
    if (auto m = r.choice("shortcuts_for", {{"user", 0}, {"all-users", 1}})) s.ShortcutMode = uint8_t(*m);
    wide(r, "shared_folder", s.SharedPath);
    setInt(r, "shared_folder_base", s.SharedFolderBase, 0, 255);
    wide(r, "shared_subfolder", s.SharedSubfolder);
    wide(r, "uninstall_folder", s.UninstallSubdir);
    wide(r, "uninstaller_file_name", s.UninstallerFileName);
    cp1252(r, "previous_install_text", s.PreviousInstallText);
    wide(r, "title", s.InstallerTitle);
    wide(r, "password", s.InstallPassword);
    // The icon is checked only when its file could be read, so an unreadable file is reported
    // once.
    if (fileContent(r, "icon", s.ProductIcon)) CheckIconKey(r, "icon", s.ProductIcon);
    if (fileContent(r, "uninstaller_icon", s.UninstallerIcon)) CheckIconKey(r, "uninstaller_icon", s.UninstallerIcon);
    ReadExecutionLevelKey(r, p_.resources);
    cp1252(r, "support_offer", s.SupportOffer);
    if (auto a = r.choice("automatic_mode", {{"unchanged", 0}, {"on", 1}, {"off", 2}})) s.AutomaticModeByte = uint8_t(*a);
    // Read only when present; storedTime reports a value that is not a date and time.
    if (const toml::node* n = r.get("uninstaller_time")) storedTime(r, "uninstaller_time", *n, s.UninstallerTime);
  }

  // Copies the date and time fields as written; any offset is dropped, so
  // 2026-01-31T12:00:00+02:00 is stored as 12:00:00.
  void storedTime(TableReader& r, std::string_view key, const toml::node& n, setup::StoredTime& t) {
    const auto dt = n.value<toml::date_time>();
    if (!dt) return r.error(key, "expected a date and time such as 2026-01-31T12:00:00Z");
    t = {int32_t(dt->date.year), int32_t(dt->date.month), int32_t(dt->date.day),
         int32_t(dt->time.hour), int32_t(dt->time.minute), int32_t(dt->time.second)};
  }

  void options(TableReader& r) {
    uint64_t& f = p_.settings.ProductFlags;
    // Each named flag is read as a boolean; flags of the Product word go to the 64-bit
    // ProductFlags, the others to the 32-bit productFlags2, and false clears a bit.
    for (const NamedFlag& flag : NamedFlags()) {
      auto v = r.boolean(flag.name);
      if (!v) continue;
      if (flag.word == FlagWord::Product) setFlag(f, flag.bit, *v);
      else if (*v) p_.productFlags2 |= 1u << flag.bit;
      else p_.productFlags2 &= ~(1u << flag.bit);
    }
    // Raw words for bits without a name; TOML numbers are signed, so bit 63 needs the text form.
    if (auto raw = rawWord(r, "product_flags", UINT64_MAX)) f |= *raw;
    // The raw words are ORed in after the named flags, so they can add bits but never clear one.
    if (auto raw = rawWord(r, "product_flags2", 0xFFFFFFFF)) p_.productFlags2 |= uint32_t(*raw);
  }

  // Accepts a non-negative integer up to max, or "0x" followed by 1 to 16 hex digits: "0xFF" gives
  // 255 and "0x8000000000000000" gives bit 63. -1 and "0XFF" are refused.
  std::optional<uint64_t> rawWord(TableReader& r, std::string_view key, uint64_t max) {
    const toml::node* n = r.get(key);
    if (!n) return std::nullopt;
    if (n->is_integer() && *n->value<int64_t>() >= 0 && uint64_t(*n->value<int64_t>()) <= max)
      return uint64_t(*n->value<int64_t>());
    if (auto t = n->value<std::string>(); t && t->size() > 2 && t->size() <= 18 && t->rfind("0x", 0) == 0 &&
                                           t->find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos) {
      // At most 16 hex digits fit 64 bits, so stoull cannot overflow here.
      const uint64_t v = std::stoull(t->substr(2), nullptr, 16);
      if (v <= max) return v;
    }
    r.error(key, max == UINT64_MAX ? "expected a number, or a text \"0x...\" of up to 16 hexadecimal digits"
                                   : "expected a number up to 0xFFFFFFFF");
    return std::nullopt;
  }

  void archive(TableReader& r) {
    auto& a = p_.archive;
    // "file" turns fileMode on; "image" turns it off.
    if (auto m = r.choice("mode", {{"image", 0}, {"file", 1}})) a.fileMode = *m == 1;
    if (auto v = r.boolean("compress")) a.compress = *v;
    setInt(r, "xz_preset", a.xzPreset, 0, 9);
    if (auto v = r.integer("chunk_size", 4096, int64_t(64) << 20)) a.chunkSize = size_t(*v);
    if (auto v = r.boolean("cipher")) a.cipher = *v;
    if (auto k = r.string("key")) {
      // 16 hex digits in any case; each pair becomes one byte, so "A1B2" would put 0xA1 in key[0]
      // and 0xB2 in key[1].
      if (k->size() != 16 || k->find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        r.error("key", "expected 16 hexadecimal digits (8 bytes)");
      } else {
        for (size_t i = 0; i < 8; ++i) a.key[i] = uint8_t(std::stoul(k->substr(2 * i, 2), nullptr, 16));
        a.keyGiven = true;
        // A valid key turns cipher on unless cipher is written in the section, in which case the
        // explicit value stands, false included.
        a.cipher = a.cipher || !r.has("cipher");
      }
    }
  }

  // Each item is a file name, whose whole content becomes the page's text, or an inline table with
  // a text. Bad items are reported and skipped, and the others kept.
  void pageTexts(TableReader& r, std::string_view key, std::vector<String>& out) {
    const toml::array* a = r.array(key);
    if (!a) return;
    for (const auto& item : *a) {
      String text;
      if (auto path = item.value<std::string>()) {
        std::ifstream in(resolve(*path), std::ios::binary);
        if (!in) {
          r.errorAt(item, key, "cannot read file \"" + resolve(*path).string() + "\"");
          continue;
        }
        std::ostringstream ss;
        ss << in.rdbuf();
        text = ss.str();
      } else if (const toml::table* t = item.as_table(); t && t->get("text") && t->get("text")->is_string()) {
        text = *t->get("text")->value<std::string>();
      } else {
        r.errorAt(item, key, "expected a file name or { text = \"...\" }");
        continue;
      }
      out.push_back(std::move(text));
    }
    // Counted after reading, so every item has been checked before an overlong list is refused.
    if (out.size() > setup::kMaxPageTexts)
      r.error(key, "at most 20 pages, not " + std::to_string(out.size()));
  }

  void wizard(TableReader& r) {
    auto& s = p_.settings;
    // Named keys for single slots of WizardOptions; 0, 1 and 10 have no name here.
    static constexpr std::pair<std::string_view, int> kStyles[] = {
        {"greeting_style", 2}, {"language_style", 3}, {"license_style", 4}, {"readme_style", 5},
        {"folder_style", 6},   {"start_menu_style", 7}, {"progress_style", 8}, {"summary_style", 9}};
    if (const toml::array* raw = r.array("options")) {
      // A wrong length is reported, yet up to the first 11 valid numbers are still stored.
      if (raw->size() != 11) r.error("options", "expected 11 numbers");
      for (size_t i = 0; i < raw->size() && i < 11; ++i) {
        auto v = (*raw)[i].value<int64_t>();
        if (!v || *v < 0 || *v > 0xFFFFFFFF) r.errorAt((*raw)[i], "options", "expected a whole number 0..4294967295");
        else s.WizardOptions[i] = uint32_t(*v);
      }
    }
    // Read after the raw array, so a named key wins: options[4] = 1 with license_style = 3 leaves
    // 3 in slot 4.
    for (const auto& [key, index] : kStyles) setInt(r, key, s.WizardOptions[index], 0, 3);
    // Slot 10 holds the integrity choice, and it too overrides the raw array.
    if (auto m = r.choice("integrity", {{"none", 0}, {"checksum", 1}, {"signature", 2}})) s.WizardOptions[10] = uint32_t(*m);
    wide(r, "greeting_link", s.GreetingLink);
    fileContent(r, "greeting_sound", s.GreetingSound);
    pageTexts(r, "license", s.LicenseTexts);
    pageTexts(r, "readme", s.ReadmeTexts);
    setInt(r, "progress_placement", s.ProgressPlacement, 0, 0xFFFFFFFF);
    setInt(r, "status_hold_ms", s.StatusHoldTime, 0, 9999);
    if (auto c = r.color("label_color")) s.LabelColor = *c;
    // Pictures are read here, after [options], because button pictures depend on a flag set there.
    pagePicture(r, "side_picture", kSidePictureId, false);
    pagePicture(r, "header_picture", kHeaderBandId, false);
    pagePicture(r, "accept_button_picture", kAcceptButtonId, true);
    pagePicture(r, "cancel_button_picture", kCancelButtonId, true);
    pagePicture(r, "browse_button_picture", kBrowseButtonId, true);
  }

  // The pages copy side and header pictures without blending, so transparency is laid over white
  // here; the buttons blend their images, which the system takes premultiplied.
  void pagePicture(TableReader& r, std::string_view key, uint16_t id, bool button) {
    // Page and button pictures get their own size limits.
    Picture pic;
    if (!picture(r, key, pic, button ? kButtonPictureLimits : kPagePictureLimits)) return;
    // Tested after decoding, so a damaged file is reported as such whether or not the flag is set.
    if (button && !((p_.productFlags2 >> setup::flag2::ButtonImages) & 1))
      return r.error(key, "button pictures show only with [options] button_images = true");
    const std::string dib = Dib(button ? Premultiplied(pic) : Flattened(pic, 0xFFFFFF));
    // Keyed by the engine's resource id; the stored bytes are a DIB without the BMP file header.
    p_.resources.pagePictures[id].assign(dib.begin(), dib.end());
  }

  void look(TableReader& r) {
    auto& s = p_.settings;
    wide(r, "taskbar_text", s.TaskbarText);
    factor(r, "title_size", s.TitleSize);
    if (auto c = r.color("title_color")) s.TitleColor = *c;
    setInt(r, "title_shadow", s.TitleShadow, 0, 255);
    setInt(r, "title_position", s.TitlePosition, 0, 6);
    fontList(r, "title_font", s.TitleFont);
    if (auto c = r.color("top_color")) s.TopColor = *c;
    if (auto c = r.color("bottom_color")) s.BottomColor = *c;
    backgroundPicture(r);
    setInt(r, "copyright_position", s.CopyrightPos, 0, 6);
    if (auto c = r.color("copyright_color")) s.CopyrightColor = *c;
    if (s.CopyrightPos != 0) s.CopyrightSize = 1.0;
    factor(r, "copyright_size", s.CopyrightSize);
    wide(r, "copyright_text", s.CopyrightText);
    fontList(r, "copyright_font", s.CopyrightFont);
    if (s.CopyrightPos == 0 && (r.has("copyright_text") || r.has("copyright_color")))
      r.error("copyright_position", "a copyright line needs a position other than 0");
  }

  // The picture is stored as a BMP file, which the engine draws and the uninstaller keeps.
  void backgroundPicture(TableReader& r) {
    // A decoded bitmap resets size to 100 and the transparent index to -1, meaning none; the keys
    // read below may then change them.
    auto& s = p_.settings;
    Picture pic;
    const bool given = picture(r, "bitmap", pic);
    if (given) {
      s.BackgroundBitmap = BmpFile(pic);
      s.BitmapSize = 100;
      s.BitmapTPI = -1;
    }
    setInt(r, "bitmap_size", s.BitmapSize, 0, 100);
    if (const toml::node* n = r.get("stretch_mode")) {
      bool known = false;
      // Accepts an integer node 0 to 3, or one of the names in kStretchModes.
      if (auto v = n->value<int64_t>(); v && n->is_integer() && *v >= 0 && *v <= 3) s.StretchMode = int32_t(*v), known = true;
      if (auto name = n->value<std::string>())
        for (const auto& [mode, value] : kStretchModes)
          if (*name == mode) s.StretchMode = int32_t(value), known = true;
      if (!known) r.error("stretch_mode", "expected \"stretch\", \"fit\", \"natural\", \"tile\" or a number 0..3");
    }
    // -1 to 255, where -1 means no transparent index.
    const auto tpi = r.integer("bitmap_tpi", -1, 255);
    if (!tpi || !given) {
      // When bitmap was given but failed to decode, that failure has already been reported, so no
      // second message is added for the index.
      if (tpi && !r.has("bitmap")) r.error("bitmap_tpi", "a transparent palette index needs a bitmap");
      return;
    }
    // Only an 8-bit picture keeps its palette indices, so an index into it is refused for 24 and
    // 32 bits.
    if (*tpi >= 0 && pic.bitCount != 8)
      return r.error("bitmap_tpi", "a transparent palette index needs a picture with a palette; this one has " +
                                       std::to_string(pic.bitCount) + " bits per pixel" +
                                       (pic.bitCount == 32 ? " and its own transparency" : ""));
    // A 16-entry palette allows 0 to 15, and 16 is refused.
    if (*tpi >= int64_t(pic.paletteEntries()))
      return r.error("bitmap_tpi", "the picture's palette has " + std::to_string(pic.paletteEntries()) +
                                       " entries (0.." + std::to_string(pic.paletteEntries() - 1) + "), not " +
                                       std::to_string(*tpi));
    s.BitmapTPI = int32_t(*tpi);
  }

  // The whole [version_info] table is read by ReadVersionInfoKeys into the resources.
  void versionInfo(TableReader& r) { ReadVersionInfoKeys(r, p_.resources); }

  // All batch texts must be representable in Windows-1252.
  void batches(TableReader& r) {
    auto& s = p_.settings;
    cp1252(r, "pre_install", s.PreInstallBatch);
    cp1252(r, "post_install", s.PostInstallBatch);
    cp1252(r, "install_exit", s.InstallExitBatch);
    cp1252(r, "uninstall1", s.UninstallBatch1);
    cp1252(r, "uninstall2", s.UninstallBatch2);
    cp1252(r, "upgrade", s.UpgradeBatch);
    cp1252(r, "reinstall", s.ReinstallBatch);
  }

  void upgrade(TableReader& r) {
    auto& s = p_.settings;
    ascii(r, "warning_version", s.WarningVersion);
    ascii(r, "no_downgrade_below", s.NoDowngradeBelow);
    wide(r, "upgrade_floor", s.UpgradeFloor);
  }

  // The presence of [master], even empty, sets RequiresMasterProduct.
  void master(TableReader& r) {
    auto& s = p_.settings;
    setFlag(s.ProductFlags, setup::flag::RequiresMasterProduct, true);
    wide(r, "name", s.MasterProductName);
    wide(r, "title", s.MasterProductTitle);
    wide(r, "minimum_version", s.MinimumMasterVersion);
  }

  void system(TableReader& r) {
    auto& s = p_.settings;
    if (const toml::array* v = r.array("minimum_windows")) {
      // Over five numbers are reported, but the first five that are valid are still stored.
      if (v->size() > 5) r.error("minimum_windows", "at most 5 numbers");
      for (size_t i = 0; i < v->size() && i < 5; ++i) {
        auto n = (*v)[i].value<int64_t>();
        // Each bad item is reported where it stands; the valid ones around it are kept.
        if (!n || *n < 0 || *n > 0xFFFFFFFF) r.errorAt((*v)[i], "minimum_windows", "expected whole numbers");
        else s.MinimumWindowsVersion[i] = uint32_t(*n);
      }
    }
    setInt(r, "excluded_systems", s.ExcludedSystems, 0, 0xFFFFFFFF);
  }

  void finish(TableReader& r) {
    auto& s = p_.settings;
    wide(r, "run", s.ApplicationCommand);
    wide(r, "document", s.DocumentPath);
    wide(r, "second_document", s.SecondDocumentPath);
  }

  void notify(TableReader& r) {
    auto& s = p_.settings;
    // Each address is ASCII; "uninstall" fills NotifyURL.
    ascii(r, "launch", s.LaunchAddress);
    ascii(r, "install_start", s.InstallStartAddress);
    ascii(r, "fresh_install", s.FreshInstallAddress);
    ascii(r, "upgrade", s.UpgradeAddress);
    ascii(r, "downgrade", s.DowngradeAddress);
    ascii(r, "reinstall", s.ReinstallAddress);
    ascii(r, "uninstall", s.NotifyURL);
    ascii(r, "link", s.LinkAddress);
    ascii(r, "cancel", s.CancelAddress);
    ascii(r, "failure", s.FailureAddress);
  }

  void registry(TableReader& r) {
    // entries is stored as a single text; merge_file holds the content of the named file.
    wide(r, "entries", p_.settings.RegistryEntries);
    fileContent(r, "merge_file", p_.settings.RegistryMerge);
  }
  void firewall(TableReader& r) { wide(r, "entries", p_.settings.FirewallEntries); }
  void path(TableReader& r) { wide(r, "subfolder", p_.settings.AddToPathSubfolder); }
  void rootShortcut(TableReader& r) {
    wide(r, "name", p_.settings.RootShortcutName);
    wide(r, "command", p_.settings.RootShortcutCommand);
  }
  void taskbarPin(TableReader& r) {
    wide(r, "name", p_.settings.TaskbarPinName);
    wide(r, "command", p_.settings.TaskbarPinCommand);
  }

  // ---- lists ----

  // A file to pack and the destination stored for it.
  struct Source {
    fs::path path;
    Streng destination;
  };

  // Turns a source into files. A tree source lists a folder tree; a text that looks like one but
  // is malformed is reported; any other text names a single file or, when its last part holds * or
  // ?, the matching files of that folder.
  std::vector<Source> expandSource(TableReader& r, const std::string& source, const setup::ArchiveEntry& base) {
    std::vector<Source> found;
    std::string problem;
    if (auto tree = ParseTreeSource(source, problem)) {
      // The tree's root is resolved against the project's folder like every other path.
      tree->root = resolve(tree->root.string());
      expandTree(r, source, *tree, base, found);
      return found;
    }
    if (!problem.empty()) {
      r.error("source", problem);
      return found;
    }
    const fs::path full = resolve(source);
    const std::string leaf = full.filename().string();
    if (leaf.find_first_of("*?") == std::string::npos) {
      std::error_code ec;
      // A single name must be a regular file; folders are refused.
      if (!fs::is_regular_file(full, ec)) r.error("source", "no such file \"" + full.string() + "\"");
      else found.push_back({full, base.destination});
      return found;
    }
    std::error_code ec;
    // The folder is not searched recursively; when it cannot be opened, ec is set, the loop is
    // empty and "matches no file" follows.
    for (const auto& e : fs::directory_iterator(full.parent_path(), ec))
      if (e.is_regular_file() && MatchesWildcard(leaf, e.path().filename().string())) found.push_back({e.path(), base.destination});
    // The same order on every machine.
    std::sort(found.begin(), found.end(), [](const Source& a, const Source& b) { return a.path < b.path; });
    if (found.empty()) r.error("source", "\"" + source + "\" matches no file");
    return found;
  }

  // Up to 20 refusals are reported one by one; the rest are counted in a single closing line.
  static constexpr size_t kShownRefusals = 20;

  // Every file of a folder tree, each with its subfolders below the entry's destination; every
  // name is one Windows can create, and none is lost to another that differs only in case.
  void expandTree(TableReader& r, const std::string& source, const TreeSource& tree, const setup::ArchiveEntry& base,
                  std::vector<Source>& found) {
    std::vector<TreeFile> files;
    std::string problem;
    if (!ListTree(tree, files, problem)) return r.error("source", problem);
    if (files.empty()) return r.error("source", "\"" + source + "\" matches no file");
    std::map<Streng, std::string> folded;
    size_t refused = 0;
    for (const TreeFile& f : files) {
      // A badly named folder would otherwise bury the report under one line per file in it.
      const auto refuse = [&](const std::string& why) {
        if (++refused <= kShownRefusals) r.error("source", "\"" + f.path.string() + "\" " + why);
      };
      const Streng relative = Wide(f.relative);
      // A name whose bytes do not survive UTF-8 to UTF-16 and back cannot be named reliably in the
      // archive.
      if (vk::StrengToUtf8(relative) != f.relative) {
        refuse("has a name that is not UTF-8 text");
        continue;
      }
      // Starts with one empty part so the first character has a place; "a/b/c.txt" gives {"a",
      // "b", "c.txt"}, a name with no '/' gives the file alone.
      std::vector<Streng> parts{{}};
      for (char16_t c : relative) {
        if (c == u'/') parts.emplace_back();
        else parts.back() += c;
      }
      std::string why;
      // Stops at the first problem; a problem in a folder part is reworded so that it names the
      // folder.
      for (size_t i = 0; i < parts.size() && why.empty(); ++i) {
        why = WindowsNameProblem(parts[i]);
        if (!why.empty() && i + 1 < parts.size()) why = "lies in the folder \"" + vk::StrengToUtf8(parts[i]) + "\", which " + why;
        // The subfolders become part of the destination, whose macros the engine expands.
        if (why.empty() && i + 1 < parts.size() && parts[i].find(u'%') != Streng::npos)
          why = "lies in a folder whose name holds '%', which the installer would read as a macro";
      }
      if (!why.empty()) {
        refuse(why);
        continue;
      }
      Streng subfolder;
      // Joins every part but the last with backslashes: {"a", "b", "c.txt"} gives "a\b".
      for (size_t i = 0; i + 1 < parts.size(); ++i) subfolder += (i ? u"\\" : u"") + parts[i];
      const auto destination = TreeDestination(base.destination, subfolder, base.kind, base.flags, why);
      if (!destination) {
        refuse(why);
        continue;
      }
      // The destination's length plus the file name's must stay within kMaxTreePath.
      if (destination->size() + parts.back().size() > kMaxTreePath) {
        refuse("makes a path of more than " + std::to_string(kMaxTreePath) +
               " characters below the installation folder, too long for Windows");
        continue;
      }
      // The key folds the whole relative path, so "Docs/Read.txt" and "docs/read.txt" collide,
      // while the same name in two folders of different names does not.
      Streng key = relative;
      for (char16_t& c : key) c = vk::FoldCase(c);
      // The map keeps the first path seen, so the message names the file it clashes with.
      if (auto [at, fresh] = folded.emplace(key, f.relative); !fresh) {
        refuse("and \"" + at->second + "\" differ only in case, which Windows does not tell apart");
        continue;
      }
      found.push_back({f.path, *destination});
    }
    if (refused > kShownRefusals)
      r.error("source", "and " + std::to_string(refused - kShownRefusals) + " more files of \"" + source + "\" cannot be installed either");
    if (refused) found.clear();
  }

  // Reads one [[files]] entry into a base ArchiveEntry, then makes one ProjectFile per file the
  // source expands to, each with its own name, size, time and destination.
  void fileEntry(TableReader& r) {
    setup::ArchiveEntry base;
    auto source = r.string("source");
    if (!source) {
      if (!r.has("source")) r.error("source", "every file needs a source");
      // Without a source nothing else is read; finish is given the names of the keys the entry may
      // hold.
      r.finish({"kind", "destination", "overwrite", "permanent", "desktop_shortcut", "start_menu_shortcut",
                "shortcut_name", "shortcut_icon", "shortcut_arguments", "shortcut_start_in", "to_uninstall_folder",
                "msi_uninstall", "msi_ui_level", "attributes", "time", "version", "font_name", "applet_name",
                "applet_arguments", "applet_clsid", "name", "flags"});
      return;
    }
    if (auto k = r.get("kind")) {
      if (k->is_integer()) {
        const int64_t v = *k->value<int64_t>();
        // A number must be one that KnownEntryKind knows; a text must equal one of the names in
        // kEntryKindNames.
        if (!setup::KnownEntryKind(v)) r.error("kind", "unknown kind number " + std::to_string(v));
        else base.kind = int32_t(v);
      } else {
        bool ok = false;
        if (auto s = k->value<std::string>())
          for (const auto& [name, value] : setup::kEntryKindNames)
            if (*s == name) base.kind = int32_t(value), ok = true;
        if (!ok) {
          std::string names;
          for (const auto& [name, value] : setup::kEntryKindNames) names += (names.empty() ? "" : ", ") + std::string(name);
          r.error("kind", "unknown kind (expected one of " + names + ")");
        }
      }
    }
    using setup::EntryKind;
    const auto is = [&](EntryKind k) { return setup::IsKind(base.kind, k); };
    Streng destination;
    wide(r, "destination", destination);
    base.destination = destination;
    if (auto o = r.get("overwrite")) {
      (void)o;
      // The choice is consulted only when the key is present; its value is ORed in, and "by-kind"
      // adds nothing.
      if (auto v = r.choice("overwrite", kOverwrite))
        base.flags |= uint32_t(*v);
    }
    // Only true sets a bit and false leaves flags as they are: desktop_shortcut and permanent both
    // true give 0x21.
    auto flag = [&](std::string_view key, uint32_t mask) {
      if (auto v = r.boolean(key); v && *v) base.flags |= mask;
    };
    flag("desktop_shortcut", 0x1);
    flag("start_menu_shortcut", 0x2);
    flag("permanent", 0x20);
    flag("to_uninstall_folder", 0x40);
    flag("msi_uninstall", 0x80);
    // Raw flags are ORed onto the named ones, adding bits only.
    if (auto raw = r.integer("flags", 0, 0xFFFFFFFF)) base.flags |= uint32_t(*raw);
    // Read only for MSI packages; for other kinds the key stays unread.
    if (is(EntryKind::MsiPackageFile)) setInt(r, "msi_ui_level", base.msiUiLevel, INT32_MIN, INT32_MAX);
    if (auto a = r.get("attributes")) attributes(r, *a, base.attributes);

    // Kind-specific texts.
    if (is(EntryKind::ProgramFile) || is(EntryKind::StartupProgramFile)) {
      if (auto v = r.string("shortcut_name")) base.textA = *v;
      wide(r, "shortcut_icon", base.textB);
      cp1252(r, "shortcut_arguments", base.textC);
      Streng startIn;
      // The start folder is stored in the engine's narrow-path encoding, not as UTF-16.
      if (wide(r, "shortcut_start_in", startIn)) base.textD = vk::EncodeNarrowPath(startIn);
    } else if (is(EntryKind::FontFile)) {
      // The system lists the font under this name; without one it would land in the font key's
      // default value.
      if (auto v = r.string("font_name")) base.textA = *v;
      if (base.textA.empty()) r.error("font_name", "a font needs the name the system lists it under, such as \"Example Sans (TrueType)\"");
    } else if (is(EntryKind::ControlPanelAppletFile)) {
      if (auto v = r.string("applet_name")) base.textA = *v;
      cp1252(r, "applet_arguments", base.textC);
      ascii(r, "applet_clsid", base.textD);
      // The engine refuses an installer whose applet has no usable class identifier.
      if (!setup::UsableClassId(vk::Cp1252ToStreng(base.textD)))
        r.error("applet_clsid", "an applet needs its class identifier, such as \"{01234567-89AB-CDEF-0123-456789ABCDEF}\"");
    } else if (is(EntryKind::SystemFile) || is(EntryKind::ComServerFile) || is(EntryKind::TypeLibraryFile) ||
               is(EntryKind::VersionedFile)) {
      // A version text is read only for the kinds listed here.
      ascii(r, "version", base.textA);
    }

    // "source" takes each file's modification time, "none" leaves the entry's time unchanged, and
    // a date and time node is stored as given for every file.
    std::string timeMode = "source";
    const toml::node* timeNode = r.get("time");
    if (timeNode) {
      if (auto s = timeNode->value<std::string>(); s && (*s == "source" || *s == "none")) timeMode = *s;
      else if (timeNode->is_date_time()) timeMode = "fixed";
      else r.error("time", "expected \"source\", \"none\" or a date and time");
    }
    std::optional<std::string> name = r.string("name");
    r.finish({"shortcut_name", "shortcut_icon", "shortcut_arguments", "shortcut_start_in", "font_name", "applet_name",
              "applet_arguments", "applet_clsid", "version", "msi_ui_level"});

    // Expanded after every key is read, so each file found starts from the same finished base.
    const auto sources = expandSource(r, *source, base);
    // The error fails the load, but the files are still added below, each with that name.
    if (name && sources.size() != 1) r.error("name", "a name can only be given to a single file");
    for (const Source& found : sources) {
      const fs::path& src = found.path;
      ProjectFile f;
      f.source = src;
      f.entry = base;
      f.entry.destination = found.destination;
      std::error_code ec;
      // When the size cannot be read, file_size returns the largest uintmax_t, which the size
      // check then refuses.
      f.size = fs::file_size(src, ec);
      if (f.size > uint64_t(setup::kMaxItemSize)) {
        r.error("source", "\"" + src.string() + "\" is larger than 1 GiB");
        continue;
      }
      // The given name or the source's own file name, stored in the narrow-path encoding.
      f.entry.name = vk::EncodeNarrowPath(Wide(name ? *name : src.filename().string()));
      if (f.entry.hasTextB() == false) f.entry.textB.clear();
      if (timeMode == "source") {
        struct stat st {};
        // A failed stat gives time 0, which gmtime_r turns into 1970-01-01 00:00:00 UTC.
        const std::time_t tt = ::stat(src.c_str(), &st) == 0 ? st.st_mtime : 0;
        std::tm tm{};
        gmtime_r(&tt, &tm);
        // struct tm counts years from 1900 and months from 0, so 2026 is stored from tm_year 126
        // and January from tm_mon 0.
        f.entry.time[0] = tm.tm_year + 1900, f.entry.time[1] = tm.tm_mon + 1, f.entry.time[2] = tm.tm_mday;
        f.entry.time[3] = tm.tm_hour, f.entry.time[4] = tm.tm_min, f.entry.time[5] = tm.tm_sec;
      } else if (timeMode == "fixed") {
        setup::StoredTime st;
        // The same node is converted again for every file the source yields.
        storedTime(r, "time", *timeNode, st);
        f.entry.time[0] = st.year, f.entry.time[1] = st.month, f.entry.time[2] = st.day;
        f.entry.time[3] = st.hour, f.entry.time[4] = st.minute, f.entry.time[5] = st.second;
      }
      p_.files.push_back(std::move(f));
    }
  }

  void attributes(TableReader& r, const toml::node& n, int32_t& out) {
    if (n.is_integer()) {
      // A number is stored as given, with no check against the known bits.
      out = int32_t(*n.value<int64_t>());
      return;
    }
    const toml::array* a = n.as_array();
    if (!a) return r.error("attributes", "expected a list of names or a number");
    uint32_t bits = 0;
    for (const auto& item : *a) {
      bool ok = false;
      if (auto s = item.value<std::string>())
        for (const auto& [name, mask] : kAttributes)
          if (*s == name) bits |= mask, ok = true;
      // Unknown names are reported; the known ones in the same list are still ORed in.
      if (!ok) r.errorAt(item, "attributes", "unknown attribute (readonly, hidden, system, archive, normal, not-indexed)");
    }
    out = int32_t(bits);
  }

  void deletion(TableReader& r) {
    setup::FileDeletion d;
    if (!cp1252(r, "file", d.fileSpec)) r.error("file", "every deletion names a file");
    // The engine's list ends at this name, so a deletion with it would cut the list short.
    if (d.fileSpec == "~~THE END~~") r.error("file", "this name ends the list in the installer and cannot be used");
    setInt(r, "condition", d.conditionKind, 0, 255);
    cp1252(r, "value", d.comparisonValue);
    setInt(r, "flags", d.flags, 0, 255);
    // The entry is added even after an error, since that error already fails the load.
    p_.settings.FileDeletions.push_back(std::move(d));
  }

  void association(TableReader& r) {
    setup::FileAssociation a;
    setInt(r, "kind", a.kind, INT32_MIN, INT32_MAX);
    cp1252(r, "extension", a.extension);
    cp1252(r, "file_type", a.fileType);
    cp1252(r, "description", a.description);
    cp1252(r, "verbs", a.verbs);
    cp1252(r, "verb_text", a.verbText);
    wide(r, "command", a.command);
    wide(r, "language", a.language);
    wide(r, "icon", a.icon);
    p_.settings.FileAssociations.push_back(std::move(a));
  }

  void shortcut(TableReader& r) {
    setup::ShortcutEntry s;
    wide(r, "target", s.target);
    wide(r, "name", s.name);
    wide(r, "icon", s.icon);
    wide(r, "arguments", s.arguments);
    wide(r, "start_in", s.startIn);
    if (auto v = r.boolean("desktop")) s.desktop = *v;
    if (auto v = r.boolean("start_menu")) s.startMenu = *v;
    if (auto v = r.boolean("startup")) s.startup = *v;
    Streng folder;
    if (wide(r, "folder", folder)) s.folder = vk::EncodeNarrowPath(folder);
    setInt(r, "window_state", s.windowState, 0, 2);
    if (auto v = r.boolean("keep_at_uninstall"); v && *v) s.options |= 1;
    if (auto v = r.boolean("expand_target"); v && *v) s.options |= 2;
    if (auto v = r.boolean("quiet_failure"); v && *v) s.options |= 4;
    p_.settings.Shortcuts.push_back(std::move(s));
  }

  void uninstallValue(TableReader& r) {
    setup::UninstallValue v;
    v.type = 1;  // the engine knows no value without a type
    if (!ascii(r, "name", v.name)) r.error("name", "every value needs a name");
    if (auto t = r.choice("type", {{"string", 1}, {"expand-string", 2}, {"dword", 4}})) v.type = uint8_t(*t);
    wide(r, "data", v.data);
    p_.settings.UninstallValues.push_back(std::move(v));
  }

  void closeProgram(TableReader& r) {
    setup::CloseWindow c;
    wide(r, "window_class", c.classPattern);
    // As with deletions, this name would end the installer's list, so it is refused.
    if (c.classPattern == u"~~THE~END~~") r.error("window_class", "this name ends the list in the installer and cannot be used");
    cp1252(r, "window_title", c.titlePattern);
    cp1252(r, "name", c.displayName);
    setInt(r, "action", c.action, 0, 255);
    setInt(r, "phases", c.phaseMask, 0, 255);
    p_.settings.CloseWindows.push_back(std::move(c));
  }

  // ---- languages ----

  void languages(TableReader& top) {
    // Languages come from built-in catalogues by name or from catalogue files by path;
    // ParseCatalogue reports a bad file to the diagnostics itself.
    std::vector<Catalogue> chosen;
    if (const toml::table* t = top.table("languages")) {
      TableReader r(*t, "languages", file_, d_);
      if (const toml::array* use = r.array("use")) {
        for (const auto& item : *use) {
          auto name = item.value<std::string>();
          if (!name) {
            r.errorAt(item, "use", "expected a language name or a catalogue file");
            continue;
          }
          if (const Catalogue* c = FindBuiltInCatalogue(*name)) {
            chosen.push_back(*c);
            continue;
          }
          const fs::path path = resolve(*name);
          std::ifstream in(path, std::ios::binary);
          if (!in) {
            r.errorAt(item, "use", "\"" + *name + "\" is neither a built-in language (English, Deutsch) nor a readable catalogue file");
            continue;
          }
          std::ostringstream ss;
          ss << in.rdbuf();
          Catalogue c;
          if (ParseCatalogue(ss.str(), path.string(), c, d_)) chosen.push_back(std::move(c));
        }
      }
      r.finish();
    }
    // English is the default only when [languages] is absent; a present table that selects nothing
    // is an error.
    if (chosen.empty() && !top.has("languages")) chosen.push_back(*FindBuiltInCatalogue("English"));
    if (chosen.empty()) d_.errors.push_back({file_, 0, "languages.use", "choose at least one language"});
    if (chosen.size() > 200) d_.errors.push_back({file_, 0, "languages.use", "at most 200 languages"});

    // Overrides: [texts.NAME] id = "text".
    if (const toml::table* t = top.table("texts")) {
      TableReader r(*t, "texts", file_, d_);
      for (auto& c : chosen) {
        // Overrides are looked up under each chosen catalogue's name; a language chosen twice gets
        // them in both copies.
        const toml::table* lang = r.table(c.name);
        if (!lang) continue;
        for (const auto& [key, node] : *lang) {
          const std::string k(key.str());
          const std::string where = "texts." + c.name + "." + k;
          int id = -1;
          // At most four digits, so stoi cannot overflow and a sign cannot pass; "0042" gives 42.
          if (!k.empty() && k.size() <= 4 && k.find_first_not_of("0123456789") == std::string::npos) id = std::stoi(k);
          if (id < 0 || id > 9999) {
            d_.errors.push_back({file_, LineOf(node), where, "text ids are numbers 0..9999"});
            continue;
          }
          auto text = node.value<std::string>();
          if (!text) {
            d_.errors.push_back({file_, LineOf(node), where, "expected a text in quotes"});
            continue;
          }
          // Replaces the catalogue's own text for that id, or adds one it lacked.
          c.texts[id] = *text;
        }
      }
      r.finish();
    }
    for (auto& c : chosen) p_.languages.push_back(c.name);
    buildLanguageTable(chosen);
  }

  // Builds one table of every text id for every chosen language, in the order of chosen.
  void buildLanguageTable(const std::vector<Catalogue>& chosen) {
    if (chosen.empty()) return;
    int highest = kHighestTextId;
    for (const auto& c : chosen)
      if (!c.texts.empty()) highest = std::max(highest, c.texts.rbegin()->first);
    const size_t count = size_t(highest) + 1;
    std::vector<Streng> names, texts;
    for (const auto& c : chosen) names.push_back(Wide(c.name));
    texts.reserve(count * chosen.size());
    // Laid out id by id, one text per language: with two languages, id 3 of the second sits at 3 *
    // 2 + 1 = 7. A text a catalogue lacks stays empty.
    for (size_t id = 0; id < count; ++id)
      for (const auto& c : chosen) {
        auto it = c.texts.find(int(id));
        texts.push_back(it == c.texts.end() ? Streng() : Wide(it->second));
      }
    p_.settings.Languages.assign(std::move(names), std::move(texts), count);
  }

  Project& p_;
  Diagnostics& d_;
  std::string file_;
};

}  // namespace

// Fills project and diagnostics in place; files and languages are appended to whatever project
// already holds.
bool LoadProject(const fs::path& file, Project& project, Diagnostics& diagnostics) {
  return Loader(project, diagnostics).load(file);
}

}  // namespace builder
