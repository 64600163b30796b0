/*
 * Builds an installer in memory from the engine executable. Resources go in first, and the
 * settings are encoded with their archive flags set. The archive then streams every project file
 * through the compressor and, when asked, the Blowfish cipher, and the packed settings and archive
 * are composed into a section appended to the executable. The header is serialized last, once the
 * engine checksum over the bytes before the section is known. The result goes to a .part file that
 * is renamed over the output and removed when writing or renaming fails.
 */
#include "builder/build.h"

#include <chrono>
#include <cstdio>
#include <fstream>

#include "lib/cipher.h"
#include "core/archive.h"
#include "core/container.h"
#include "core/product_flags.h"
#include "core/settings.h"
#include "builder/installer_resources.h"
#include "builder/parallel_compressor.h"
#include "builder/pe_section.h"

namespace builder {

namespace fs = std::filesystem;

namespace {

// Gets the size by seeking to the end. An empty file succeeds without a read, and a failed tellg
// fails.
bool ReadAll(const fs::path& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  in.seekg(0);
  out.resize(size_t(size));
  return size == 0 || bool(in.read(reinterpret_cast<char*>(out.data()), size));
}

// The unit changes at ten of the next one, rounding down: 10239 gives "10239 bytes", 10240 gives
// "10 KiB", and from 10 MiB up the count is in whole MiB.
std::string Size(uint64_t n) {
  if (n < 10 * 1024) return std::to_string(n) + " bytes";
  if (n < 10 * 1024 * 1024) return std::to_string(n / 1024) + " KiB";
  return std::to_string(n / (1024 * 1024)) + " MiB";
}

// One line redrawn in place, once the build has run long enough to need it.
class ProgressBar {
public:
  ProgressBar(std::ostream& out, size_t files, uint64_t bytes) : out_(out), files_(files), bytes_(bytes) {}

  // Nothing is drawn in the first second, and after that at most one redraw every 100 ms, so short
  // builds print nothing. The last call draws only when a line was already shown and closes it
  // with a newline. For example, 50 MiB of 200 reads 25%, and a total of zero bytes reads 100%.
  void update(size_t file, uint64_t bytes, bool last = false) {
    const auto now = Clock::now();
    if (!last && (now - start_ < std::chrono::seconds(1) || now - drawn_ < std::chrono::milliseconds(100))) return;
    if (last && !shown_) return;
    drawn_ = now;
    shown_ = true;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    char line[160];
    std::snprintf(line, sizeof line, "\r%3d%%  %zu/%zu files  %llu/%llu MiB  %.0f s ",
                  int(bytes_ ? bytes * 100 / bytes_ : 100), file, files_, (unsigned long long)(bytes >> 20),
                  (unsigned long long)(bytes_ >> 20), seconds);
    out_ << line << (last ? "\n" : "") << std::flush;
  }

private:
  using Clock = std::chrono::steady_clock;
  std::ostream& out_;
  size_t files_;
  uint64_t bytes_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point drawn_{};
  bool shown_ = false;
};

}  // namespace

std::array<uint8_t, 8> DeriveKey(const std::vector<uint8_t>& settingsBlock, const Project& project) {
  // FNV-1a over the settings and the items' names and sizes.
  uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&](const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 0x100000001b3ull;
  };
  mix(settingsBlock.data(), settingsBlock.size());
  for (const auto& f : project.files) {
    mix(f.entry.name.data(), f.entry.name.size());
    // Items are mixed in project order, each size as its in-memory bytes, so reordering the files
    // changes the key.
    mix(&f.size, sizeof f.size);
  }
  std::array<uint8_t, 8> key{};
  // The key is the hash's bytes, lowest first: h = 0x0102030405060708 gives the key 08 07 06 05 04
  // 03 02 01.
  for (int i = 0; i < 8; ++i) key[size_t(i)] = uint8_t(h >> (8 * i));
  return key;
}

bool BuildInstaller(const Project& project, const fs::path& engine, const fs::path& out, std::ostream* progress,
                    BuildReport& report, std::string& error, const BuildOptions& buildOptions) {
  auto say = [&](const std::string& line) {
    if (progress) *progress << line << "\n" << std::flush;
  };
  std::vector<uint8_t> exe;
  if (!ReadAll(engine, exe)) {
    error = "cannot read the engine \"" + engine.string() + "\"";
    return false;
  }

  // The installer's own icon, version information and manifest go in before the data section,
  // so that the engine checksum covers them and the uninstaller copy keeps them.
  if (!ApplyInstallerResources(exe, project.settings, project.resources, error)) {
    error = "the engine \"" + engine.string() + "\": " + error;
    return false;
  }

  // The settings as the engine will read them.
  setup::InstallSettings settings = project.settings;
  // The stored compression flag follows the archive option, whatever the project's flags said, so
  // the engine reads the archive the way it was written.
  const uint64_t compressBit = uint64_t(1) << setup::flag::ArchiveCompressed;
  settings.ProductFlags = project.archive.compress ? (settings.ProductFlags | compressBit)
                                                   : (settings.ProductFlags & ~compressBit);
  settings.ArchiveFileMode = project.archive.fileMode ? 1 : 0;
  setup::SettingsWriter writer;
  vk::String problem;
  if (!WriteSettings(settings, writer, &problem)) {
    error = "the setting " + problem + " cannot be stored";
    return false;
  }
  const std::vector<uint8_t> plain = writer.take();

  setup::SetupHeader header;
  header.productFlags2 = project.productFlags2;
  vk::Blowfish cipher;
  // The header's enciphered bit follows the archive option in the same way, and the cipher is
  // keyed before the archive writer is handed it.
  if (project.archive.cipher) {
    header.productFlags2 |= setup::kEnciphered;
    header.cipherKey = project.archive.keyGiven ? project.archive.key : DeriveKey(plain, project);
    setup::KeyCipher(header, cipher);
  } else {
    header.productFlags2 &= ~uint32_t(setup::kEnciphered);
  }

  // The archive.
  setup::ArchiveWriterOptions options;
  options.chunkSize = project.archive.chunkSize;
  options.compress = project.archive.compress;
  options.xzPreset = project.archive.xzPreset;
  options.cipher = project.archive.cipher ? &cipher : nullptr;
  // Zero jobs asks for the default count. A separate compressor exists only when compressing with
  // more than one job; otherwise the writer gets none.
  const unsigned jobs = buildOptions.jobs ? buildOptions.jobs : DefaultCompressionThreads(options.xzPreset, options.chunkSize);
  std::unique_ptr<ParallelCompressor> compressor;
  if (options.compress && jobs > 1) {
    compressor = std::make_unique<ParallelCompressor>(jobs, options.xzPreset, options.check);
    options.compressor = compressor.get();
  }
  setup::ArchiveWriter archive(options);
  std::vector<uint8_t> piece(size_t(1) << 20);
  std::unique_ptr<ProgressBar> bar;
  if (progress && buildOptions.progressBar) {
    uint64_t total = 0;
    for (const ProjectFile& f : project.files) total += f.size;
    bar = std::make_unique<ProgressBar>(*progress, project.files.size(), total);
  }
  // The bar is told how many files are finished, index - 1, before each file and after each piece
  // of it.
  size_t index = 0;
  for (const ProjectFile& f : project.files) {
    ++index;
    if (bar) bar->update(index - 1, report.plainSize);
    else
      say("[" + std::to_string(index) + "/" + std::to_string(project.files.size()) + "] " + f.source.string() + " (" +
          Size(f.size) + ")");
    std::ifstream in(f.source, std::ios::binary);
    if (!in) {
      error = "cannot read \"" + f.source.string() + "\"";
      return false;
    }
    if (!archive.beginItem(f.entry, int64_t(f.size))) {
      error = "cannot store \"" + f.source.string() + "\" (a text of its entry holds a zero character)";
      return false;
    }
    // The file is read in 1 MiB pieces. A short read, as when the file shrank after its size was
    // taken, fails the build.
    uint64_t left = f.size;
    while (left > 0) {
      const size_t n = size_t(std::min<uint64_t>(left, piece.size()));
      if (!in.read(reinterpret_cast<char*>(piece.data()), std::streamsize(n)) || !archive.write(piece.data(), n)) {
        error = "\"" + f.source.string() + "\" changed or could not be packed while it was read";
        return false;
      }
      left -= n;
      report.plainSize += n;
      if (bar) bar->update(index - 1, report.plainSize);
    }
    if (!archive.endItem()) {
      error = "cannot pack \"" + f.source.string() + "\"";
      return false;
    }
  }
  if (!archive.finish()) {
    error = "cannot pack the archive";
    return false;
  }
  if (bar) bar->update(project.files.size(), report.plainSize, true);
  // This is checked only after finish(), because only then is the archive's size known.
  if (archive.archiveSize() > 0x7FFFFFFF) {
    error = "the archive is larger than 2 GiB";
    return false;
  }
  header.itemSizes = archive.itemSizes();
  header.archiveChecksum = archive.archiveChecksum();

  std::vector<uint8_t> packed;
  // The plain settings are limited before packing and the packed block after it, and an empty
  // packed block also fails.
  if (plain.size() > setup::kMaxSettingsSize) {
    error = "the settings (" + Size(plain.size()) + ") exceed the engine's limit of 50 MiB; "
            "move large pictures, sounds or texts out of the settings";
    return false;
  }
  if (!setup::PackSettings(header, cipher, plain, packed, 9)) {
    error = "cannot compress the settings";
    return false;
  }
  if (packed.empty() || packed.size() > size_t(setup::kMaxBlockSize)) {
    error = "the packed settings (" + Size(packed.size()) + ") exceed the engine's limit of 50 MiB; "
            "move large pictures, sounds or texts out of the settings";
    return false;
  }
  std::vector<uint8_t> section = setup::ComposeSection(header, packed, archive.bytes());
  // In file mode only the section up to header.blockEnd is mapped, and the archive follows it in
  // the file; otherwise the whole section is mapped.
  const uint32_t mapped = project.archive.fileMode ? uint32_t(header.blockEnd) : uint32_t(section.size());

  AppendedSection placed;
  if (!AppendSetupSection(exe, section, mapped, placed, error)) {
    error = "the engine \"" + engine.string() + "\": " + error;
    return false;
  }
  // The engine checksum covers the headers as they are now, with the new section entry.
  header.engineChecksum = setup::EngineChecksum(exe.data(), placed.rawPointer, placed.peOffset);
  const std::vector<uint8_t> headerBytes = setup::SerializeHeader(header);
  // The section was composed while the checksum was still unset, so this copy overwrites the
  // section's first bytes with the final header.
  std::copy(headerBytes.begin(), headerBytes.end(), exe.begin() + placed.rawPointer);

  const fs::path temp = out.string() + ".part";
  {
    std::ofstream o(temp, std::ios::binary | std::ios::trunc);
    if (!o || !o.write(reinterpret_cast<const char*>(exe.data()), std::streamsize(exe.size())) || !o.flush()) {
      error = "cannot write \"" + temp.string() + "\"";
      std::error_code ec;
      fs::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, out, ec);
  if (ec) {
    error = "cannot write \"" + out.string() + "\": " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  // Adds execute permission where the file system keeps it. Its error code is not checked, so a
  // failure here does not fail the build.
  fs::permissions(out, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add, ec);
  report.installerSize = exe.size();
  report.archiveSize = archive.archiveSize();
  report.items = project.files.size();
  return true;
}

}  // namespace builder
