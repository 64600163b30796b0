// The diagnostic trace: with BRIMSTEAD_TRACE set, an installation appends each phase's start and
// result and the run's end to the file, in the order the sequence runs them; without it nothing
// is written.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;

// The phases of a silent fresh installation of a product without uninstaller or options, and
// whether each one's condition holds there.
struct ExpectedPhase {
  const char* name;
  bool runs;
};
// The order matters: the trace test compares line by line against this array.
constexpr ExpectedPhase kPlainInstallation[] = {
    {"ChooseLanguage", false},         {"ApplyLanguageTexts", true},
    {"CheckBitness", false},
    {"CheckMinimumVersion", false},    {"CheckExcludedSystems", true},
    {"CheckMasterProduct", false},     {"CheckSingleInstance", false},
    {"LookUpPreviousInstallation", false}, {"PlayGreetingSound", false},
    {"ShowGreetingPage", false},       {"AskPassword", false},
    {"ShowLicensePages", false},       {"ShowReadmePages", false},
    {"CloseRunningPrograms", true},    {"ChooseInstallFolder", true},
    {"OpenProgressWindow", false},     {"NotifyInstallStart", true},
    {"CreateWorkFile", true},          {"StartRunningLog", true},
    {"StartRestorePoint", true},       {"StartInstallLog", true},
    {"GrantFolderRights", true},       {"PrepareFolders", true},
    {"ComputeEstimatedSize", true},    {"DropPortableUninstaller", false},
    {"RunPreInstallationBatch", true}, {"RunUpgradeBatch", false},
    {"RunReinstallBatch", false},      {"InstallArchive", true},
    {"CreateShortcuts", true},         {"WriteRegistryEntries", true},
    {"AssociateFileTypes", false},
    {"CopyUninstallerFiles", true},    {"RegisterUninstall", true},
    {"SaveUninstallData", false},      {"RunPostInstallationBatch", true},
    {"NotifyRunKind", true},           {"CommitRestorePoint", true},
    {"CloseProgress", true},           {"NoteLaunchOnExit", false},
    {"WriteInstallLog", true},         {"AskForRestart", true},
    {"RunExitBatch", true},            {"RemoveEmptyFolders", true},
    {"RestoreWow64Redirection", false}, {"Restart", false},
    {"LaunchAfterInstallation", true},
};

// Strips the '\r' of CRLF lines. Unlike the shortcut test's Records, it keeps blank lines, so an
// empty trace line still counts.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Each line is followed by "\n". Comparing whole traces as one string shows both in full when they
// differ.
std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

class Trace : public ::testing::Test {
protected:
  void SetUp() override {
    char name[] = "/tmp/brimstead-trace-XXXXXX";
    dir_ = mkdtemp(name);
    std::ofstream(dir_ / "app.txt") << "app\n";
    // The same folder the /d: argument of every Run names, C:\e2e-trace.
    target_ = e2e::DriveC() / "e2e-trace";
    fs::remove_all(target_);
  }
  void TearDown() override {
    // The variable is set on the test process itself, so it is cleared here to keep it from
    // reaching later tests.
    unsetenv("BRIMSTEAD_TRACE");
    fs::remove_all(target_);
    fs::remove_all(dir_);
  }

  // name chooses both the project and the installer file, so several builds in one folder do not
  // overwrite each other. EXPECT rather than ASSERT lets it still return the path.
  fs::path Build(const std::string& name, const std::string& extra) {
    std::ofstream(dir_ / (name + ".toml")) << "[product]\nname = \"Trace Sample\"\nversion = \"1.0\"\n"
                                           << extra << "\n[[files]]\nsource = \"app.txt\"\n";
    const fs::path exe = dir_ / (name + ".exe");
    EXPECT_EQ("", e2e::BuildInstaller(dir_ / (name + ".toml"), exe));
    return exe;
  }

  // One run with the trace into traceFile (none when empty); the run's exit code.
  std::optional<int> Run(const fs::path& exe, const std::string& args, const fs::path& traceFile) {
    // The launched program inherits this process's environment. The trace path is converted to a
    // Windows path because the engine opens it under Wine.
    if (traceFile.empty()) unsetenv("BRIMSTEAD_TRACE");
    else setenv("BRIMSTEAD_TRACE", e2e::WindowsPath(traceFile.string()).c_str(), 1);
    e2e::Launched run(e2e::ProgramCommandLine(exe.string(), args), false, 45000);
    const std::optional<int> code = run.wait(40000);
    // An empty result is reported together with what the run printed.
    EXPECT_TRUE(code) << run.output();
    return code;
  }

  fs::path dir_, target_;
};

TEST_F(Trace, AnInstallationTracesEveryPhaseInOrderAndTheEndOfTheRun) {
  const fs::path exe = Build("plain", "");
  const fs::path trace = dir_ / "trace.txt";

  // Off unless asked for.
  EXPECT_EQ(1, Run(exe, "/silent /d:\"C:\\e2e-trace\"", {}));
  EXPECT_TRUE(fs::exists(target_ / "app.txt"));
  EXPECT_FALSE(fs::exists(trace));
  // Lists a folder's entries by file name. An untraced run must add nothing beyond the installed
  // file and the build's own files.
  const auto names = [](const fs::path& folder) {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename().string());
    return found;
  };
  EXPECT_EQ(names(dir_), (std::set<std::string>{"app.txt", "plain.exe", "plain.toml"}));
  EXPECT_EQ(names(target_), (std::set<std::string>{"app.txt"}));

  fs::remove_all(target_);
  EXPECT_EQ(1, Run(exe, "/silent /d:\"C:\\e2e-trace\"", trace));
  EXPECT_TRUE(fs::exists(target_ / "app.txt")) << "the traced run installs as any other";

  std::vector<std::string> expected;
  // Each phase that runs gives a start and a done line, and each skipped phase a single skipped
  // line. For example, the first three lines are "phase ChooseLanguage: skipped", "phase
  // ApplyLanguageTexts: start" and "phase ApplyLanguageTexts: done".
  for (const ExpectedPhase& phase : kPlainInstallation) {
    const std::string line = std::string("phase ") + phase.name + ": ";
    if (!phase.runs) {
      expected.push_back(line + "skipped");
      continue;
    }
    expected.push_back(line + "start");
    expected.push_back(line + "done");
  }
  expected.push_back("run ends with code 1");
  const std::vector<std::string> lines = Lines(e2e::ReadFile(trace));
  // Compares up to the shorter length, so the first line that differs is reported with its number.
  // The size check below then catches a missing or extra tail.
  for (size_t i = 0; i < std::min(lines.size(), expected.size()); ++i)
    ASSERT_EQ(lines[i], expected[i]) << "line " << i + 1 << " of\n" << Joined(lines);
  EXPECT_EQ(lines.size(), expected.size()) << Joined(lines);
}

// A trace that cannot be written changes nothing about the run.
TEST_F(Trace, AnUnwritableTraceLeavesTheRunAsItWas) {
  const fs::path exe = Build("plain", "");
  // The trace's folder does not exist, so the file cannot be created. The run must still end with
  // code 1.
  EXPECT_EQ(1, Run(exe, "/silent /d:\"C:\\e2e-trace\"", dir_ / "no such folder" / "trace.txt"));
  EXPECT_TRUE(fs::exists(target_ / "app.txt"));
  EXPECT_EQ(e2e::ReadFile(target_ / "app.txt"), "app\n");
}

// A run that ends inside a phase: by the phase's own decision (a scripted run refused for its
// bitness ends without a word) or by a refusal from the engine's error path; either way the end
// is the trace's last line.
TEST_F(Trace, ARunThatEndsEarlyEndsItsTraceInThePhaseThatEndedIt) {
  // In the bitness case the phase itself reports "ends the run". In the minimum case the trace
  // stops right after the phase's start line, with no done or ends line before the run's end.
  const struct {
    const char* name;
    const char* project;
    std::vector<std::string> tail;
  } cases[] = {
      {"bitness", "bitness = \"32\"",
       {"phase CheckBitness: start", "phase CheckBitness: ends the run", "run ends with code 1"}},
      {"minimum", "[system]\nminimum_windows = [99, 1]",
       {"phase CheckBitness: skipped", "phase CheckMinimumVersion: start", "run ends with code 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path exe = Build(c.name, c.project);
    const fs::path trace = dir_ / (std::string(c.name) + "-trace.txt");
    EXPECT_EQ(1, Run(exe, "/silent /d:\"C:\\e2e-trace\"", trace));
    // The head that every case shares: language selection is skipped and the texts are applied.
    std::vector<std::string> expected = {"phase ChooseLanguage: skipped", "phase ApplyLanguageTexts: start",
                                         "phase ApplyLanguageTexts: done"};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(Joined(Lines(e2e::ReadFile(trace))), Joined(expected));
    // Neither refused run creates the install folder.
    EXPECT_FALSE(fs::exists(target_));
  }
}

}  // namespace
