// brimstead: builds, inspects and extracts Brimstead Setup installers.
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>
#include <unistd.h>

#include "builder/build.h"
#include "builder/inspect.h"
#include "builder/project.h"

namespace fs = std::filesystem;

namespace {

// Exit codes.
constexpr int kOk = 0;
// Returned when LoadProject reports problems; the build has not started, so no installer file is
// written.
constexpr int kProjectErrors = 1;
constexpr int kUsage = 2;
constexpr int kFailed = 3;   // a file could not be read or written
constexpr int kDamaged = 4;  // the installer failed a check

// The engine lies beside the builder unless named.
fs::path DefaultEngine() {
  // On Linux, /proc/self/exe links to the running builder, so the engine is looked for in the
  // builder's own folder.
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  // If the link cannot be read, ec is set and the path becomes "./brimstead-engine.exe", relative
  // to the current directory.
  return (ec ? fs::path(".") : self.parent_path()) / "brimstead-engine.exe";
}

// --jobs, else BRIMSTEAD_JOBS, else 0 (one per core).
unsigned Jobs(unsigned given) {
  // A nonzero --jobs wins; the command line's Range check has already kept it within 1..1024.
  if (given) return given;
  const char* env = std::getenv("BRIMSTEAD_JOBS");
  if (!env || !*env) return 0;
  char* end = nullptr;
  // Base-10 parse of the environment value.
  const unsigned long n = std::strtoul(env, &end, 10);
  // The value is accepted only if every character was consumed and it is at most 1024. For
  // example, "8" gives 8, while "8x" or "2000" give 0, which means one thread per core.
  return *end == 0 && n <= 1024 ? unsigned(n) : 0;
}

int Build(const fs::path& projectFile, fs::path out, fs::path engine, bool quiet, unsigned jobs) {
  builder::Project project;
  builder::Diagnostics diagnostics;
  if (!builder::LoadProject(projectFile, project, diagnostics)) {
    std::cerr << diagnostics.text();
    std::cerr << "brimstead: " << diagnostics.errors.size() << " problem(s) in " << projectFile.string()
              << "; nothing was built\n";
    return kProjectErrors;
  }
  // With no -o, "dir/app.toml" becomes "dir/app-setup.exe".
  if (out.empty()) out = projectFile.parent_path() / (projectFile.stem().string() + "-setup.exe");
  if (engine.empty()) engine = DefaultEngine();
  if (!quiet) std::cout << "Building " << out.string() << " from " << projectFile.string() << "\n";
  builder::BuildReport report;
  std::string error;
  builder::BuildOptions options;
  options.jobs = Jobs(jobs);
  // The progress bar is only asked for when stdout is a terminal, so output sent to a file or pipe
  // gets plain lines.
  options.progressBar = ::isatty(STDOUT_FILENO) == 1;
  // In quiet mode a null stream is passed, so BuildInstaller has nowhere to print progress.
  if (!builder::BuildInstaller(project, engine, out, quiet ? nullptr : &std::cout, report, error, options)) {
    std::cerr << "brimstead: " << error << "\n";
    return kFailed;
  }
  if (!quiet)
    std::cout << "Wrote " << out.string() << ": " << report.installerSize << " bytes, " << report.items
              << " file(s), " << report.plainSize << " bytes packed into " << report.archiveSize << "\n";
  return kOk;
}

int Inspect(const fs::path& installer, bool json) {
  builder::Value report;
  std::string error;
  // A negative code means the installer could not be read and there is no report. A positive code
  // means a report was made but a check failed.
  const int code = builder::InspectInstaller(installer, report, error);
  if (code < 0) {
    std::cerr << "brimstead: " << error << "\n";
    return kFailed;
  }
  // The report is printed even when a check failed, so a damaged installer can still be looked at;
  // the exit code then tells the two cases apart.
  if (json) report.writeJson(std::cout);
  else report.writeText(std::cout);
  return code ? kDamaged : kOk;
}

int Extract(const fs::path& installer, const fs::path& dir) {
  std::string error;
  // Codes follow the same rule as InspectInstaller's: negative is a read or write failure,
  // positive is a failed check.
  const int code = builder::ExtractInstaller(installer, dir, std::cout, error);
  if (code < 0) {
    std::cerr << "brimstead: " << error << "\n";
    return kFailed;
  }
  if (code) {
    std::cerr << "brimstead: the installer is damaged (error code " << code << ")\n";
    return kDamaged;
  }
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"brimstead - builds Brimstead Setup installers from a project file, and inspects and extracts them.\n"
               "Exit codes: 0 done, 1 problems in the project, 2 bad command line, 3 a file could not be read or\n"
               "written, 4 the installer is damaged."};
  app.set_version_flag("--version", std::string("brimstead ") + BRIMSTEAD_VERSION + " (engine 42.0)");
  // Exactly one subcommand must be given; otherwise parsing fails and the exit code is kUsage.
  app.require_subcommand(1);

  fs::path project, out, engine, installer, dir;
  bool quiet = false, json = false;
  unsigned jobs = 0;
  CLI::App* build = app.add_subcommand("build", "Build an installer from a project file");
  build->add_option("project", project, "The project file (TOML)")->required();
  build->add_option("-o,--output", out, "The installer to write (default: PROJECT-setup.exe beside the project)");
  build->add_option("--engine", engine, "The engine executable (default: brimstead-engine.exe beside brimstead)");
  build->add_flag("-q,--quiet", quiet, "Print nothing but errors");
  build->add_option("-j,--jobs", jobs,
                    "Compression threads (default: BRIMSTEAD_JOBS, else one per core); the installer is the same "
                    "for any number")
      ->check(CLI::Range(1u, 1024u));

  CLI::App* inspect = app.add_subcommand("inspect", "Show an installer's settings, files and checksums");
  inspect->add_option("installer", installer, "The installer")->required();
  inspect->add_flag("--json", json, "Print JSON");

  CLI::App* extract = app.add_subcommand("extract", "Write an installer's files into a folder without installing");
  extract->add_option("installer", installer, "The installer")->required();
  extract->add_option("dir", dir, "The folder to write into")->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help, the version or the parse error. It returns 0 for --help and
    // --version, which map to kOk; every other parse failure maps to kUsage.
    const int code = app.exit(e);
    return code == 0 ? kOk : kUsage;
  }
  if (*build) return Build(project, out, engine, quiet, jobs);
  if (*inspect) return Inspect(installer, json);
  // One subcommand is required, so if it is neither build nor inspect, it is extract.
  return Extract(installer, dir);
}
