// The state root of a test process, and of the child of a death test that runs the program anew.
#include "testing/support/temp_state_root.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using zudazad::testing::TempStateRoot;

TEST(TempStateRoot, IsAFreshDirectoryNamedInTheEnvironment) {
  ASSERT_FALSE(TempStateRoot().empty());
  EXPECT_TRUE(std::filesystem::is_directory(TempStateRoot()));
  ASSERT_NE(std::getenv("ZUDAZAD_ROOT"), nullptr);
  EXPECT_EQ(TempStateRoot(), std::getenv("ZUDAZAD_ROOT"));
}

std::size_t RootsIn(const std::string& dir) {
  std::size_t roots = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    roots += entry.path().filename().string().rfind("zudazad-test-", 0) == 0;
  }
  return roots;
}

// A death test's child ends without this process's teardown. Run anew, it makes its root inside
// this process's root and removes it itself when it ends with std::exit; one it leaves
// (std::_Exit) goes with this process's root. A forked child shares this process's root and
// leaves it in place, whichever way it ends.
TEST(TempStateRoot, ADeathTestChildNeitherLeavesItsRootNorRemovesItsParents) {
  struct Case {
    const char* style;
    bool quick_exit;  // std::_Exit, without any clean-up
    std::size_t roots_left_inside;
  };
  const Case cases[] = {
      {"threadsafe", false, 0}, {"threadsafe", true, 1}, {"fast", false, 0}, {"fast", true, 0}};
  const std::string style = GTEST_FLAG_GET(death_test_style);
  const std::string parent = TempStateRoot();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.style) + (c.quick_exit ? " _Exit" : " exit"));
    GTEST_FLAG_SET(death_test_style, c.style);
    const std::string own_root =
        std::string(c.style) == "fast" ? parent : parent + "/zudazad-test-";
    const bool quick_exit = c.quick_exit;
    EXPECT_EXIT(
        {
          std::ofstream(TempStateRoot() + "/written") << "x";
          std::fprintf(stderr, "root %s\n", TempStateRoot().c_str());
          if (quick_exit) std::_Exit(0);
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "root " + own_root);
    ASSERT_TRUE(std::filesystem::is_directory(parent));
    EXPECT_EQ(RootsIn(parent), c.roots_left_inside);
    for (const auto& entry : std::filesystem::directory_iterator(parent)) {
      if (entry.path().filename().string().rfind("zudazad-test-", 0) == 0) {
        std::filesystem::remove_all(entry.path());
      }
    }
  }
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
