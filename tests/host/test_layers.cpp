// The layer checker on small trees: it must name an include against the order, a circle of
// modules and a raw registry or loader call outside the wrappers, and stay quiet on a tree that
// keeps the rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "layers/layer_rules.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own folder in the temp directory, named from the random seed and the test's
// name and removed before and after, so no tree from another test or run reaches Problems().
class LayerTree : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("layers-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  void Write(const std::string& file, const std::string& text) {
    fs::create_directories((root_ / file).parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next Write or scan.
    std::ofstream(root_ / file) << text;
  }
  // Reads the include lines of the whole tree at root_ afresh on every call and returns the
  // checker's messages.
  std::vector<std::string> Problems() { return layers::Check(layers::ReadIncludes(root_)); }
  fs::path root_;
};

// The includes written here are ones the checker must accept: app to install, uninstall and ui,
// install to engine, engine to core, core to lib, builder to core and toml++, each .cpp to its own
// module's header, and a standard header.
TEST_F(LayerTree, AKeptOrderHasNoProblems) {
  Write("lib/strings.h", "#pragma once\n");
  Write("core/settings.h", "#include \"lib/strings.h\"\n");
  Write("engine/texts.cpp", "#include \"engine/texts.h\"\n#include \"core/settings.h\"\n");
  Write("engine/texts.h", "#include <string>\n");
  Write("install/phase.cpp", "#include \"engine/texts.h\"\n#include \"install/phase.h\"\n");
  Write("app/startup.cpp", "#include \"install/phase.h\"\n#include \"uninstall/run.h\"\n#include \"ui/pages.h\"\n");
  Write("builder/build.cpp", "#include \"core/settings.h\"\n#include \"toml++/toml.h\"\n");
  // Problems() runs a second time only to print the messages when the check fails.
  EXPECT_TRUE(Problems().empty()) << ::testing::PrintToString(Problems());
}

TEST_F(LayerTree, IncludesAgainstTheOrderAreNamedWithFileAndLine) {
  const struct {
    const char* file;
    const char* include;
    const char* expected;
  } cases[] = {
      {"install/phase.cpp", "ui/pages.h", "install/phase.cpp:2: install/ may not include ui/pages.h"},
      {"install/phase.cpp", "uninstall/steps.h", "install/phase.cpp:2: install/ may not include uninstall/steps.h"},
      {"engine/errors.cpp", "app/startup.h", "engine/errors.cpp:2: engine/ may not include app/startup.h"},
      {"core/settings.cpp", "engine/texts.h", "core/settings.cpp:2: core/ may not include engine/texts.h"},
      {"lib/strings.cpp", "core/settings.h", "lib/strings.cpp:2: lib/ may not include core/settings.h"},
      {"builder/build.cpp", "engine/texts.h", "builder/build.cpp:2: builder/ may not include engine/texts.h"},
      {"core/settings.cpp", "lib/win32/file.h", "core/settings.cpp:2: portable code may not include lib/win32/file.h"},
      {"lib/strings.cpp", "lib/win32/file.h", "lib/strings.cpp:2: portable code may not include lib/win32/file.h"},
  };
  for (const auto& c : cases) {
    // The tree is cleared for each case, so the one file written is the only possible source of a
    // message.
    fs::remove_all(root_);
    Write(c.file, std::string("#pragma once\n#  include \"") + c.include + "\"\n");
    EXPECT_EQ(Problems(), std::vector<std::string>{c.expected}) << c.file << " -> " << c.include;
  }
}

// a.cpp reaches b, b.cpp reaches c and c.h reaches a, so a .cpp and its .h count as one module; d
// only includes a and stays out of the message.
TEST_F(LayerTree, ModulesThatIncludeEachOtherAreACircle) {
  Write("engine/a.h", "#pragma once\n");
  Write("engine/a.cpp", "#include \"engine/a.h\"\n#include \"engine/b.h\"\n");
  Write("engine/b.h", "#pragma once\n");
  Write("engine/b.cpp", "#include \"engine/b.h\"\n#include \"engine/c.h\"\n");
  Write("engine/c.h", "#include \"engine/a.h\"\n");
  Write("engine/d.cpp", "#include \"engine/a.h\"\n");  // outside the circle
  EXPECT_EQ(Problems(), std::vector<std::string>{"modules include each other in a circle: engine/a engine/b engine/c"});
}

TEST_F(LayerTree, RegistryAndLoaderCallsOutsideTheWrappersAreNamed) {
  const struct {
    const char* file;
    const char* code;
    const char* expected;  // null: no problem
  } cases[] = {
      {"engine/a.cpp", "  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, access, &key)) {}",
       "engine/a.cpp:2: RegOpenKeyExW outside lib/win32/: use vk::RegistryKey (lib/win32/registry.h)"},
      {"install/a.cpp", "  RegSetValueExA(key, name, 0, REG_SZ, data, size);",
       "install/a.cpp:2: RegSetValueExA outside lib/win32/: use vk::RegistryKey (lib/win32/registry.h)"},
      {"uninstall/a.h", "inline void Drop(HKEY k) { RegCloseKey(k); }",
       "uninstall/a.h:2: RegCloseKey outside lib/win32/: use vk::RegistryKey (lib/win32/registry.h)"},
      {"ui/a.cpp", "  SHDeleteKeyW(HKEY_CURRENT_USER, path);",
       "ui/a.cpp:2: SHDeleteKeyW outside lib/win32/: use vk::RegistryKey (lib/win32/registry.h)"},
      {"crash/a.cpp", "  auto f = &RegDeleteTreeW;",
       "crash/a.cpp:2: RegDeleteTreeW outside lib/win32/: use vk::RegistryKey (lib/win32/registry.h)"},
      {"app/a.cpp", "  HMODULE m = LoadLibraryExW(L\"x.dll\", nullptr, 0);",
       "app/a.cpp:2: LoadLibraryExW outside lib/win32/: use vk::LoadSystemLibrary (lib/win32/system_library.h)"},
      {"core/a.cpp", "  auto p = GetProcAddress(m, \"F\");",
       "core/a.cpp:2: GetProcAddress outside lib/win32/: use vk::LoadSystemLibrary (lib/win32/system_library.h)"},
      {"lib/a.cpp", "  LoadLibraryW(name);",
       "lib/a.cpp:2: LoadLibraryW outside lib/win32/: use vk::LoadSystemLibrary (lib/win32/system_library.h)"},
      // The wrappers' home, names in comments and texts, and names that only look alike.
      {"lib/win32/registry.cpp", "  RegOpenKeyExW(parent, W(path), 0, access, key_.put());", nullptr},
      {"engine/b.cpp", "  // RegOpenKeyExW would follow the link\n  /* GetProcAddress */ x = 1;", nullptr},
      {"engine/c.cpp", "  Log(u\"RegDeleteValueW failed\"); char q = '\"'; Log(\"LoadLibraryW\");", nullptr},
      {"engine/d.cpp", "  auto s = R\"(\" RegCloseKey(\")\"; int n = 1'000; char c = 'x';", nullptr},
      {"install/e.cpp", "  RegisterUninstall(); RegValueOp op; vk::LoadSystemLibrary(L\"msi.dll\");", nullptr},
  };
  for (const auto& c : cases) {
    fs::remove_all(root_);
    // The null rows need the scan to skip comments, string, character and raw string literals, not
    // to take the quote in 1'000 for a character literal, to match whole names only, and to allow
    // the calls under lib/win32/.
    Write(c.file, std::string("#pragma once\n") + c.code + "\n");
    const auto problems = layers::CheckSystemCalls(root_);
    // A null expected text stands for no messages at all.
    EXPECT_EQ(problems, c.expected ? std::vector<std::string>{c.expected} : std::vector<std::string>{})
        << c.file << ": " << c.code;
  }
}

// The same checks over the real tree at BRIMSTEAD_SOURCE_ROOT, so any include against the order or
// raw call in the sources fails here and every message is printed.
TEST(Layers, TheSourceTreeKeepsTheOrder) {
  const auto problems = layers::Check(layers::ReadIncludes(BRIMSTEAD_SOURCE_ROOT));
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

TEST(Layers, TheSourceTreeCallsTheRegistryAndTheLoaderThroughTheWrappers) {
  const auto problems = layers::CheckSystemCalls(BRIMSTEAD_SOURCE_ROOT);
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

}  // namespace
