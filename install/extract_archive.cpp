/*
 * Installs the archive's entries one by one. A reader decodes entry headers and data ahead on
 * worker threads, and PlaceEntry maps each entry to a target path. The overwrite rules then decide
 * whether the entry is written, and a written file goes on to its follow-up registration. Each
 * entry also fills lists in the install context that later phases read: shared files, COM servers,
 * type libraries, fonts, drivers, removal records and written files. Every entry's data is
 * consumed, even when the entry is skipped, so the reader stays in step with the stream.
 */
#include "install/extract_archive.h"

#include <windows.h>

#include "lib/narrow_path.h"
#include "core/archive.h"
#include "core/decode_ahead.h"
#include "core/entry_placement.h"
#include "core/overwrite.h"
#include "core/product_flags.h"
#include "core/text_ids.h"
#include "engine/engine_macros.h"
#include "engine/errors.h"
#include "engine/install_context.h"
#include "engine/install_log.h"
#include "engine/progress.h"
#include "engine/session.h"
#include "engine/system_folders.h"
#include "install/component_registration.h"
#include "install/write_entry.h"

namespace setup {

namespace {


bool Is(const ArchiveEntry& e, EntryKind kind) { return IsKind(e.kind, kind); }

// Any nonzero code from the reader or from placement ends the installation as a corrupt installer;
// zero means the step succeeded.
void Check(int code) {
  if (code) corruptInstaller(code, false);
}

// The run's folders for placing entries, gathered once.
EntryPlacementFacts RunFolders() {
  const InstallContext& c = Context();
  EntryPlacementFacts f;
  f.installDir = c.installDir;
  f.sharedDir = c.sharedDir;
  f.uninstallDir = c.uninstallDir;
  // The Fonts and System folders are looked up once here rather than for every entry.
  f.fontsDir = FolderPath(SystemFolder::Fonts);
  f.systemDir = FolderPath(SystemFolder::System);
  f.sharedSubfolder = c.settings.SharedSubfolder;
  f.portable = c.portable;
  // Placement expands macros through this callback rather than calling the engine itself.
  f.expandMacros = [](const vk::Streng& text) { return ExpandMacros(text); };
  return f;
}

// The lists that the registration steps read, filled before the replacement decision so that a
// skipped entry is still counted and registered.
void AddToRunLists(const ArchiveEntry& e, const vk::Streng& target, const vk::Streng& name) {
  InstallContext& c = Context();
  const bool permanent = (e.flags & EntryFlag::Permanent) != 0;
  const vk::String target8 = vk::EncodeNarrowPath(target);
  switch (EntryKind(e.kind)) {
    case EntryKind::SharedFile:
      // Each shared-file line is the narrow-encoded path plus a suffix chosen by kind and the
      // permanent flag. A portable run records no SharedFile or ComServerFile line, while system
      // files and type libraries are recorded either way.
      if (!c.portable) c.sharedFiles.push_back(target8 + (permanent ? " " : ""));
      break;
    case EntryKind::SystemFile: c.sharedFiles.push_back(target8 + " "); break;
    case EntryKind::ComServerFile:
      c.comServers.push_back(target);
      if (!c.portable) c.sharedFiles.push_back(target8 + (permanent ? " " : "^"));
      break;
    case EntryKind::TypeLibraryFile:
      c.typeLibraries.push_back(target);
      c.sharedFiles.push_back(target8 + (permanent ? " " : "\xA9"));
      break;
    case EntryKind::FontFile:
      // Only fonts that have no explicit destination and are not permanent are added to
      // productFonts, as a quoted pair of the entry's textA and the ANSI form of its name.
      if (e.destination.empty() && !permanent)
        c.productFonts += "\"" + e.textA + "\" \"" + vk::StrengToAnsi(name) + "\" ";
      break;
    default: break;
  }
}

void RecordRemoval(InstallContext::RemovalRecord::Kind kind, const vk::Streng& path) {
  Context().removalRecords.push_back({kind, path});
}

// The shortcut that an entry asks for, appended to the data's shortcut list.
void RequestShortcut(const ArchiveEntry& e, const vk::Streng& target) {
  ShortcutEntry s;
  s.desktop = (e.flags & EntryFlag::DesktopShortcut) != 0;
  s.startMenu = (e.flags & EntryFlag::StartMenuShortcut) != 0;
  s.startup = Is(e, EntryKind::StartupProgramFile);
  // options is 1 for a permanent entry, else 0.
  s.options = (e.flags & EntryFlag::Permanent) ? 1 : 0;
  s.target = target;
  // Each text field is decoded with its own encoding: the name as UTF-8, the arguments as code
  // page 1252 and the start-in folder as a narrow path; the icon is taken as is.
  s.name = vk::Utf8ToStreng(e.textA);
  s.icon = e.textB;
  s.arguments = vk::Cp1252ToStreng(e.textC);
  s.startIn = vk::DecodeNarrowPath(e.textD);
  Context().settings.Shortcuts.push_back(std::move(s));
}

// Fonts, MSI packages and applets are registered right after their file (an applet also when
// its file is replaced at the next restart); drivers are collected for after the loop.
void StartFollowUp(const ArchiveEntry& e, const vk::Streng& target, bool written) {
  // The applet is registered before the written check, so a file pending replacement at the next
  // restart is still registered; fonts, MSI packages and drivers need the file actually written.
  if (Is(e, EntryKind::ControlPanelAppletFile)) RegisterControlPanelApplet(e, target);
  if (!written) return;
  if (Is(e, EntryKind::FontFile)) RegisterFont(e, target);
  if (Is(e, EntryKind::MsiPackageFile)) InstallMsiPackage(e, target);
  if (Is(e, EntryKind::DriverInfFile)) Context().drivers.push_back(target);
}

}  // namespace

void ExtractArchive(Container& container) {
  InstallContext& c = Context();
  const InstallSettings& s = c.settings;
  Session& files = InstallSession();

  // The chunks are read, deciphered and decoded on other threads while this one writes the files.
  const bool compressed = s.hasFlag(flag::ArchiveCompressed);
  // The processor count lets DecodeLanes choose how many decode lanes the stream gets.
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  ArchiveReader reader(std::make_unique<DecodeAhead>(*container.archive,
                                                     container.header.enciphered() ? &container.cipher : nullptr,
                                                     compressed, DecodeLanes(system.dwNumberOfProcessors, compressed)),
                       container.header.itemSizes);
  // There is one entry per item size in the header, and the loop reads exactly that many.
  const size_t count = container.header.itemSizes.size();
  const EntryPlacementFacts folders = RunFolders();
  // The last folder made or found: entries come folder by folder, so one look serves a run of them.
  vk::Streng madeFolder;
  for (size_t i = 0; i < count; ++i) {
    // Progress runs from 28 to just under 90 across the entries. With 100 entries, i = 50 shows 28
    // + 3100/100 = 59 and the last one shows 89. Multiplying before dividing keeps small steps
    // from truncating to zero.
    SetProgress(int(28 + i * 62 / count));
    ArchiveEntry e;
    int32_t size = 0;
    // Besides the header, size receives the entry's data size, which is passed on to the write.
    Check(reader.nextEntry(e, size));
    // Each entry starts from a fresh copy of the run's folders, so per-entry fields never carry
    // into the next entry.
    EntryPlacementFacts where = folders;
    where.kind = e.kind;
    where.flags = e.flags;
    where.name = vk::DecodeNarrowPath(e.name);
    where.destination = e.destination;
    const EntryPlacement placed = PlaceEntry(where);
    if (placed.damaged) Check(kCorruptEntry);
    const KindInfo* kind = FindKind(e.kind);
    const vk::Streng& name = placed.name;
    const vk::Streng& target = placed.target;
    // A renamed entry gets its stored name re-encoded, so later checks and follow-ups see the new
    // name.
    if (placed.renamed) e.name = vk::EncodeNarrowPath(name);

    // The status line says what the archive phase does; the item line under it names the entry
    // unless paths are hidden.
    SetCurrentItem(s.hasFlag(flag::HidePaths) || e.name == "b/0@+" ? vk::Streng() : target);
    AddToRunLists(e, target, name);

    ReplacementFacts facts;
    facts.target = target;
    facts.kind = e.kind;
    facts.flags = e.flags;
    facts.portable = c.portable;
    facts.entryDate = FileDate::FromEntry(e.time);
    facts.entryVersion = e.textA;
    GatherReplacementFacts(facts);
    const ReplacementDecision decision = DecideReplacement(facts);
    if (!decision.log.empty()) LogTextW(decision.log);
    const bool permanent = (e.flags & EntryFlag::Permanent) != 0;
    if (!decision.install) {
      if (decision.recordSkipped) RecordRemoval(InstallContext::RemovalRecord::File, target);
      // The skipped entry's data is still read into an empty sink, which keeps the reader aligned
      // on the next entry's header.
      Check(reader.readData({}));
      continue;
    }

    // Program files ask for a shortcut only with a desktop or Start Menu flag; startup programs
    // always do.
    if ((Is(e, EntryKind::ProgramFile) && (e.flags & (EntryFlag::DesktopShortcut | EntryFlag::StartMenuShortcut))) || Is(e, EntryKind::StartupProgramFile))
      RequestShortcut(e, target);

    const vk::Streng folder = vk::PathFolder(target);
    // The installation folder itself is neither created nor recorded here; other folders are
    // handled only when placement asks for it.
    if (placed.createFolder && !vk::EqualsNoCase(folder, c.installDir)) {
      // A run of entries in one folder creates it once. madeFolder changes only after a successful
      // creation, so after a failure the next entry in that folder tries again.
      if (folder != madeFolder) {
        if (!CreateTargetFolder(files, folder, target)) {
          Check(reader.readData({}));
          continue;
        }
        madeFolder = folder;
      }
      // This is recorded for each such entry, not only the first one in the folder.
      if (!permanent && kind->recordsFolder) RecordRemoval(InstallContext::RemovalRecord::Folder, folder);
    }
    if (!permanent && KindRecordsFile(e.kind, c.portable)) RecordRemoval(InstallContext::RemovalRecord::File, target);

    EntryWrite write;
    write.target = target;
    write.size = size;
    write.time = e.time;
    write.attributes = e.attributes;
    // exists was filled in by GatherReplacementFacts before anything was written.
    write.existedBefore = facts.exists;
    const WriteOutcome outcome =
        WriteEntryFile(files, write, [&](const EntrySink& sink) { return reader.readData(sink); });
    Check(outcome.dataError);
    if (outcome.written && VerboseLog()) LogPrintW(u"%s >>> %s\r\n", name, target);
    // Neither written nor pending leaves nothing more to do. A pending file, replaced at the next
    // restart, gets follow-up only as a control-panel applet and never enters writtenFiles.
    if (!outcome.written && !outcome.pending) continue;
    if (outcome.pending && !Is(e, EntryKind::ControlPanelAppletFile)) continue;
    StartFollowUp(e, target, outcome.written);
    if (!outcome.pending) c.writtenFiles.push_back(vk::EncodeNarrowPath(target));
  }
  // Reports any error still held by the reader after the last entry.
  Check(reader.finish());
}

}  // namespace setup
