// The layer checker on small trees: it must name an include against the order and a circle of
// modules, and stay quiet on a tree that keeps the order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "layers/layer_rules.h"

namespace {

namespace fs = std::filesystem;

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
    std::ofstream(root_ / file) << text;
  }
  std::vector<std::string> Problems() { return layers::Check(layers::ReadIncludes(root_)); }
  fs::path root_;
};

TEST_F(LayerTree, AKeptOrderHasNoProblems) {
  Write("lib/strings.h", "#pragma once\n");
  Write("core/settings.h", "#include \"lib/strings.h\"\n");
  Write("engine/texts.cpp", "#include \"engine/texts.h\"\n#include \"core/settings.h\"\n");
  Write("engine/texts.h", "#include <string>\n");
  Write("install/phase.cpp", "#include \"engine/texts.h\"\n#include \"install/phase.h\"\n");
  Write("app/startup.cpp", "#include \"install/phase.h\"\n#include \"uninstall/run.h\"\n#include \"ui/pages.h\"\n");
  Write("builder/build.cpp", "#include \"core/settings.h\"\n#include \"toml++/toml.h\"\n");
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
    fs::remove_all(root_);
    Write(c.file, std::string("#pragma once\n#  include \"") + c.include + "\"\n");
    EXPECT_EQ(Problems(), std::vector<std::string>{c.expected}) << c.file << " -> " << c.include;
  }
}

TEST_F(LayerTree, ModulesThatIncludeEachOtherAreACircle) {
  Write("engine/a.h", "#pragma once\n");
  Write("engine/a.cpp", "#include \"engine/a.h\"\n#include \"engine/b.h\"\n");
  Write("engine/b.h", "#pragma once\n");
  Write("engine/b.cpp", "#include \"engine/b.h\"\n#include \"engine/c.h\"\n");
  Write("engine/c.h", "#include \"engine/a.h\"\n");
  Write("engine/d.cpp", "#include \"engine/a.h\"\n");  // outside the circle
  EXPECT_EQ(Problems(), std::vector<std::string>{"modules include each other in a circle: engine/a engine/b engine/c"});
}

TEST(Layers, TheSourceTreeKeepsTheOrder) {
  const auto problems = layers::Check(layers::ReadIncludes(BRIMSTEAD_SOURCE_ROOT));
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

}  // namespace
