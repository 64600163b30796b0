// Where an archive entry's file goes, for every way its kind, destination, flags and the run's
// folders combine.
#include "core/entry_placement.h"

#include <gtest/gtest.h>

#include "lib/strings.h"

namespace {

using setup::EntryFlag::IntoUninstallFolder;
using setup::EntryKind;
using setup::EntryPlacementFacts;
using setup::PlaceEntry;

// One run's folders; the macro expansion knows one macro.
EntryPlacementFacts Facts(EntryKind kind, std::u16string name, std::u16string destination) {
  EntryPlacementFacts f;
  f.kind = static_cast<int32_t>(kind);
  f.name = std::move(name);
  f.destination = std::move(destination);
  // The run's folders are all distinct, so each expected target shows which one was picked; the
  // uninstall folder lies under the installation folder, and fonts and system under C:\Windows.
  f.installDir = u"C:\\App";
  f.sharedDir = u"C:\\Common\\Vendor";
  f.uninstallDir = u"C:\\App\\uninst";
  f.fontsDir = u"C:\\Windows\\Fonts";
  f.systemDir = u"C:\\Windows\\system32";
  // Only %InstallDir% is known here, replaced by the same text as installDir; any other %name% in
  // a destination stays as written.
  f.expandMacros = [](const vk::Streng& text) {
    vk::Streng out = text;
    // 12 is the length of %InstallDir%; each search starts from the beginning again, and since the
    // replacement holds no percent sign the loop ends once every occurrence is gone.
    for (size_t at; (at = out.find(u"%InstallDir%")) != vk::Streng::npos;) out.replace(at, 12, u"C:\\App");
    return out;
  };
  return f;
}

// One expectation for PlaceEntry: the facts it gets, the full target path, whether the target's
// folder is to be created, and the file's name after placement.
struct Row {
  const char* name;
  EntryPlacementFacts facts;
  const char16_t* target;
  // Expected false where the file goes straight into the shared, uninstall, fonts or system
  // folder, including a shared file falling back to the installation folder; true where a
  // destination gives a folder, and for program and startup files in the installation folder.
  bool createFolder;
  const char16_t* fileName;  // the file's name after a renaming destination
};

// Takes the facts by value, lets the lambda change the copy and returns it, so a row can alter one
// field of Facts' result in place; the auto parameter makes this a function template.
EntryPlacementFacts With(EntryPlacementFacts f, auto change) {
  change(f);
  return f;
}

// A portable installation whose data gives a shared subfolder.
EntryPlacementFacts PortableShared(EntryPlacementFacts f) {
  // In the rows below these two fields change only a shared file's placement: a relative
  // destination goes under installDir plus the subfolder (C:\App\Shared\sub\c.dll), while a macro,
  // absolute or rooted one sends the file into sharedDir itself.
  f.portable = true;
  f.sharedSubfolder = u"Shared";
  return f;
}

const Row kRows[] = {
    {"program into the installation folder", Facts(EntryKind::ProgramFile, u"app.exe", u""), u"C:\\App\\app.exe",
     true, u"app.exe"},
    {"a destination without a backslash renames", Facts(EntryKind::ProgramFile, u"plain.txt", u"renamed.txt"),
     u"C:\\App\\renamed.txt", true, u"renamed.txt"},
    {"a relative destination lies under the installation folder",
     Facts(EntryKind::ProgramFile, u"guide.txt", u"docs\\deep\\manual.txt"), u"C:\\App\\docs\\deep\\manual.txt", true,
     u"guide.txt"},
    {"a folder destination takes the name; macros expanded",
     Facts(EntryKind::ProgramFile, u"tool.txt", u"%InstallDir%\\Tools\\"), u"C:\\App\\Tools\\tool.txt", true,
     u"tool.txt"},
    {"two trailing backslashes count as one", Facts(EntryKind::ProgramFile, u"tool.txt", u"D:\\Tools\\\\"),
     u"D:\\Tools\\tool.txt", true, u"tool.txt"},
    {"an absolute destination stays", Facts(EntryKind::VersionedFile, u"a.dll", u"D:\\x\\b.dll"), u"D:\\x\\b.dll",
     true, u"a.dll"},
    {"a shared file into the shared folder", Facts(EntryKind::SharedFile, u"common.dll", u""),
     u"C:\\Common\\Vendor\\common.dll", false, u"common.dll"},
    {"a shared file's relative destination lies under the shared folder",
     Facts(EntryKind::SharedFile, u"common.dll", u"sub\\"), u"C:\\Common\\Vendor\\sub\\common.dll", true,
     u"common.dll"},
    {"without a shared folder, shared files go into the installation folder",
     With(Facts(EntryKind::SharedFile, u"loose.txt", u""), [](auto& f) { f.sharedDir.clear(); }),
     u"C:\\App\\loose.txt", false, u"loose.txt"},
    {"without a shared folder, a relative shared destination too",
     With(Facts(EntryKind::SharedFile, u"loose.txt", u"sub\\"), [](auto& f) { f.sharedDir.clear(); }),
     u"C:\\App\\sub\\loose.txt", true, u"loose.txt"},
    {"portable with a shared subfolder keeps a relative shared destination under it",
     PortableShared(Facts(EntryKind::SharedFile, u"c.dll", u"sub\\")),
     u"C:\\App\\Shared\\sub\\c.dll", true, u"c.dll"},
    {"portable: a shared destination with a macro goes to the shared folder itself",
     PortableShared(Facts(EntryKind::SharedFile, u"c.dll", u"%InstallDir%\\x\\")),
     u"C:\\Common\\Vendor\\c.dll", false, u"c.dll"},
    {"portable: an absolute shared destination goes to the shared folder itself",
     PortableShared(Facts(EntryKind::SharedFile, u"c.dll", u"D:\\x\\")),
     u"C:\\Common\\Vendor\\c.dll", false, u"c.dll"},
    {"portable: a rooted shared destination goes to the shared folder itself",
     PortableShared(Facts(EntryKind::SharedFile, u"c.dll", u"\\x\\")),
     u"C:\\Common\\Vendor\\c.dll", false, u"c.dll"},
    {"portable without a shared subfolder keeps the destination",
     With(Facts(EntryKind::SharedFile, u"c.dll", u"D:\\x\\"), [](auto& f) { f.portable = true; }),
     u"D:\\x\\c.dll", true, u"c.dll"},
    {"a non-shared kind keeps its destination in a portable installation",
     PortableShared(Facts(EntryKind::ProgramFile, u"a.exe", u"D:\\x\\")),
     u"D:\\x\\a.exe", true, u"a.exe"},
    {"into the uninstall folder",
     With(Facts(EntryKind::ProgramFile, u"u.ico", u""), [](auto& f) { f.flags = IntoUninstallFolder; }),
     u"C:\\App\\uninst\\u.ico", false, u"u.ico"},
    {"into the uninstall folder, renamed",
     With(Facts(EntryKind::ProgramFile, u"u.ico", u"x.ico"), [](auto& f) { f.flags = IntoUninstallFolder; }),
     u"C:\\App\\uninst\\x.ico", false, u"x.ico"},
    {"a destination wins over the uninstall folder",
     With(Facts(EntryKind::ProgramFile, u"u.ico", u"icons\\"), [](auto& f) { f.flags = IntoUninstallFolder; }),
     u"C:\\App\\icons\\u.ico", true, u"u.ico"},
    {"a font into the fonts folder", Facts(EntryKind::FontFile, u"f.ttf", u""), u"C:\\Windows\\Fonts\\f.ttf", false,
     u"f.ttf"},
    {"a system file into the system folder", Facts(EntryKind::SystemFile, u"s.dll", u""),
     u"C:\\Windows\\system32\\s.dll", false, u"s.dll"},
    {"a COM server into the system folder", Facts(EntryKind::ComServerFile, u"c.dll", u""),
     u"C:\\Windows\\system32\\c.dll", false, u"c.dll"},
    {"a startup program into the installation folder", Facts(EntryKind::StartupProgramFile, u"s.exe", u""),
     u"C:\\App\\s.exe", true, u"s.exe"},
    {"a kind without a default folder goes where its destination says",
     With(Facts(EntryKind::ProgramFile, u"x.bin", u"data\\"), [](auto& f) { f.kind = 2; }), u"C:\\App\\data\\x.bin",
     true, u"x.bin"},
};

TEST(EntryPlacement, TargetNameAndFolderCreationFollowKindDestinationAndFolders) {
  for (const Row& row : kRows) {
    // All rows run inside one test, so the row's name tags every failure from this iteration.
    SCOPED_TRACE(row.name);
    const setup::EntryPlacement p = PlaceEntry(row.facts);
    EXPECT_FALSE(p.damaged);
    // Both sides become UTF-8 std::string so a mismatch prints the paths as text.
    EXPECT_EQ(vk::StrengToUtf8(p.target), vk::StrengToUtf8(row.target));
    EXPECT_EQ(p.createFolder, row.createFolder);
    EXPECT_EQ(vk::StrengToUtf8(p.name), vk::StrengToUtf8(row.fileName));
    // renamed must hold exactly when the placed name differs from the entry's name, which in these
    // rows is only the two renaming destinations.
    EXPECT_EQ(p.renamed, p.name != row.facts.name);
  }
}

// Kinds 2 and 3 have no default folder; 3 and 13 are not kinds the archive may hold at all.
TEST(EntryPlacement, AnEntryThatNamesNoFolderItsKindCanGiveIsDamaged) {
  const struct {
    const char* name;
    int32_t kind;
    const char16_t* destination;
    uint32_t flags;
  } rows[] = {
      {"no default folder, no destination", 2, u"", 0},
      {"no default folder, no destination, into the uninstall folder", 3, u"", IntoUninstallFolder},
      // The destination only renames: without a folder the file would go wherever the current
      // folder happens to be.
      {"no default folder, renamed only", 2, u"new.bin", 0},
      {"unknown kind", 13, u"", 0},
      {"unknown kind with a destination", 13, u"x\\", 0},
      {"negative kind", -1, u"", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Built as a ProgramFile, then overwritten with the row's raw kind and flags, so values
    // outside EntryKind such as 13 and -1 reach PlaceEntry as they are.
    EntryPlacementFacts f = Facts(EntryKind::ProgramFile, u"x.bin", row.destination);
    f.kind = row.kind;
    f.flags = row.flags;
    // Only damaged is checked here; the other fields of a damaged result are not pinned.
    EXPECT_TRUE(PlaceEntry(f).damaged);
  }
  // Into the uninstall folder a renamed file of such a kind has a folder.
  EntryPlacementFacts f = Facts(EntryKind::ProgramFile, u"x.bin", u"new.bin");
  // Same kind 2 and rename-only destination as the third row, but IntoUninstallFolder now supplies
  // a folder, so the uninstall folder plus the new name comes out instead of damage.
  f.kind = 2;
  f.flags = IntoUninstallFolder;
  EXPECT_EQ(vk::StrengToUtf8(PlaceEntry(f).target), "C:\\App\\uninst\\new.bin");
}

}  // namespace
