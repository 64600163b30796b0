/*
 * Decides whether an archive entry replaces the file at its target, from the kKinds table of
 * per-kind behaviour and the overwrite-mode bits of the entry flags. FactsNeeded is meant to be
 * called first, so that the caller reads the existing file's date and version only when the
 * decision will look at them. DecideReplacement then applies the overwrite mode, then the kind's
 * replacement test. It returns whether to install, whether a skipped file stays recorded for
 * removal, and the install log line.
 */
#include "core/overwrite.h"

#include <algorithm>
#include <vector>

#include "lib/format.h"
#include "core/version_compare.h"

namespace setup {

namespace {

using DF = DefaultFolder;
using RT = ReplacementTest;
using RR = RemovalRecord;
using FU = FollowUp;

// One row for each archive kind from 0 to 12; FindKind matches the kind field, so any other kind
// has no row. Columns: default folder, replacement test, removal record, whether the default
// folder is created and recorded, and the follow-up action.
constexpr KindInfo kKinds[] = {
    {0, DF::Installation, RT::OverwriteModeOnly, RR::Yes, true, true, FU::ShortcutWhenFlagged},
    {1, DF::Shared, RT::UpToDate, RR::PortableOnly, false, true, FU::SharedCount},
    {2, DF::None, RT::OverwriteModeOnly, RR::No, false, false, FU::None},
    {3, DF::None, RT::OverwriteModeOnly, RR::No, false, false, FU::None},
    {4, DF::Fonts, RT::UpToDate, RR::No, false, false, FU::FontRegistration},
    {5, DF::Installation, RT::OverwriteModeOnly, RR::Yes, true, true, FU::StartupShortcut},
    {6, DF::System, RT::VersionThenDate, RR::No, false, false, FU::SharedCountKept},
    {7, DF::System, RT::VersionThenDate, RR::No, false, false, FU::ComRegistration},
    {8, DF::System, RT::VersionThenDate, RR::No, false, false, FU::TypeLibraryRegistration},
    {9, DF::Installation, RT::VersionThenDate, RR::Yes, true, true, FU::None},
    {10, DF::Installation, RT::OverwriteModeOnly, RR::Yes, true, true, FU::DriverInstallation},
    {11, DF::Installation, RT::OverwriteModeOnly, RR::Yes, true, true, FU::MsiInstallation},
    {12, DF::Installation, RT::OverwriteModeOnly, RR::Yes, true, true, FU::AppletRegistration},
};

// The values of flags & OverwriteMask as they stand in bits 2 to 4; kByKind leaves the decision to
// the kind's test, and kNever and kNever2 both skip without a log line.
enum Mode : uint32_t { kByKind = 0, kNever = 4, kOnlyIfExists = 8, kOnlyIfMissing = 12, kUnlessNewer = 16, kNever2 = 20 };

vk::Streng Line(const vk::Streng& target, std::u16string_view text) { return target + vk::Streng(text); }

}  // namespace

const KindInfo* FindKind(int32_t kind) {
  for (const KindInfo& info : kKinds)
    if (info.kind == kind) return &info;
  return nullptr;
}

// Unknown kinds are never recorded; PortableOnly rows count only in a portable installation.
bool KindRecordsFile(int32_t kind, bool portable) {
  const KindInfo* info = FindKind(kind);
  if (!info) return false;
  return info->removal == RR::Yes || (info->removal == RR::PortableOnly && portable);
}

// The fields come in the same order as FileDate's, year first, so the defaulted comparison orders
// dates chronologically.
std::optional<FileDate> FileDate::FromEntry(const int32_t time[6]) {
  if (time[1] == 0 || time[3] < 0) return std::nullopt;
  return FileDate{time[0], time[1], time[2], time[3], time[4], time[5]};
}

// Example: 2009, 3, 7, 14, 5, 9 gives "2009/03/07 14:05:09".
vk::String FormatFileDate(const FileDate& d) {
  return vk::Format("%d/%02d/%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute, d.second);
}

// Mirrors the early exits of DecideReplacement, so a missing target, a never mode or an
// only-if-missing mode reads nothing. Example: kind 6 with mode 0 on an existing file with an
// entry version text needs both date and version.
NeededFacts FactsNeeded(int32_t kind, uint32_t flags, bool exists, bool entryVersionGiven) {
  NeededFacts needed;
  if (!exists) return needed;
  const uint32_t mode = flags & EntryFlag::OverwriteMask;
  if (mode == kNever || mode == kNever2) return needed;
  if (mode == kOnlyIfMissing) return needed;  // an existing target is skipped at once
  const KindInfo* info = FindKind(kind);
  const RT test = info ? info->test : RT::OverwriteModeOnly;
  needed.date = mode == kUnlessNewer || test != RT::OverwriteModeOnly;
  needed.version = test == RT::VersionThenDate && entryVersionGiven;
  return needed;
}

ReplacementDecision DecideReplacement(const ReplacementFacts& f) {
  ReplacementDecision d;
  const uint32_t mode = f.flags & EntryFlag::OverwriteMask;
  const bool permanent = (f.flags & EntryFlag::Permanent) != 0;
  // A skipped file stays recorded only for kinds that record their file, and never for a permanent
  // entry.
  const bool recordedKind = KindRecordsFile(f.kind, f.portable) && !permanent;

  if (mode == kNever || mode == kNever2) return d;
  if (mode == kOnlyIfExists && !f.exists) {
    d.log = Line(f.target, u" was not installed because it does not already exist.\r\n");
    return d;
  }
  if (mode == kOnlyIfMissing && f.exists) {
    d.recordSkipped = recordedKind;
    d.log = Line(f.target, u" was not installed because it already exists.\r\n");
    return d;
  }
  // Both dates must be known for this test; otherwise the entry goes on to the kind's test, and
  // equal dates do not skip here.
  if (mode == kUnlessNewer && f.existingDate && f.entryDate && *f.existingDate > *f.entryDate) {
    d.recordSkipped = recordedKind;
    d.log = Line(f.target, u" was not installed because the existing file is newer.\r\n");
    return d;
  }

  const KindInfo* info = FindKind(f.kind);
  const RT test = info ? info->test : RT::OverwriteModeOnly;
  // A missing target is installed once the mode allows it, and OverwriteModeOnly kinds replace
  // without any comparison; neither case writes a log line.
  if (test == RT::OverwriteModeOnly || !f.exists) {
    d.install = true;
    return d;
  }

  if (test == RT::UpToDate) {
    // An existing date equal to or later than the entry's counts as up to date; an unknown date on
    // either side means replacement. Only a portable, non-permanent shared-file entry stays
    // recorded when skipped.
    if (f.entryDate && f.existingDate && *f.existingDate >= *f.entryDate) {
      d.recordSkipped = f.kind == int32_t(EntryKind::SharedFile) && f.portable && !permanent;
      d.log = Line(f.target, u" is up to date.\r\n");
      return d;
    }
    d.install = true;
    d.log = Line(f.target, u" is out of date and will be replaced.\r\n");
    return d;
  }

  // Version, then date: both must speak for the new file where they are known.
  const bool recordVersioned = f.kind == int32_t(EntryKind::VersionedFile) && !permanent;
  const vk::Streng entryVersion = vk::AnsiToStreng(f.entryVersion);
  // Both version texts must be non-empty; a CompareProductVersion result of zero or less, meaning
  // the entry is not newer, skips. The existing version is narrowed to 8-bit text for the
  // comparison.
  const bool versionCompared = !f.entryVersion.empty() && f.existingVersion && !f.existingVersion->empty();
  if (versionCompared &&
      CompareProductVersion(f.entryVersion, vk::StrengToAnsi(*f.existingVersion)) <= 0) {
    d.recordSkipped = recordVersioned;
    d.log = Line(f.target, vk::Format(u" was not installed because its version (%s) is not newer than %s\r\n",
                                      entryVersion, *f.existingVersion));
    return d;
  }
  // An entry without a time has nothing to compare, so only the version speaks.
  const bool dateCompared = f.existingDate && f.entryDate;
  // Equal dates skip as well: the entry must be strictly newer.
  if (dateCompared && *f.entryDate <= *f.existingDate) {
    d.recordSkipped = recordVersioned;
    d.log = Line(f.target, vk::Format(u" was not installed because its date (%s) is not newer than %s.\r\n",
                                      FormatFileDate(*f.entryDate), FormatFileDate(*f.existingDate)));
    return d;
  }
  d.install = true;
  // With neither comparison made, e.g. no version text and no entry time, the file is replaced
  // under the generic out-of-date line.
  if (!versionCompared && !dateCompared) {
    d.log = Line(f.target, u" is out of date and will be replaced.\r\n");
    return d;
  }
  // The line names each comparison that was made, joined by " and " when there are two.
  vk::Streng reasons = u" needs replacement because ";
  if (versionCompared)
    reasons += vk::Format(u"its version (%s) is newer than %s", entryVersion, *f.existingVersion);
  if (versionCompared && dateCompared) reasons += u" and ";
  if (dateCompared)
    reasons += vk::Format(u"its date (%s) is newer than %s", FormatFileDate(*f.entryDate),
                          FormatFileDate(*f.existingDate));
  reasons += u"\r\n";
  d.log = f.target + reasons;
  return d;
}

}  // namespace setup
