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

// The child ends without tearing down; its root lies inside this process's root, so this
// process removes it with its own and nothing is left in the temporary directory.
TEST(TempStateRoot, ADeathTestChildRunAnewMakesItsRootInsideTheParentsRoot) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string parent = TempStateRoot();
  EXPECT_EXIT(
      {
        std::ofstream(TempStateRoot() + "/written") << "x";
        std::fprintf(stderr, "root %s\n", TempStateRoot().c_str());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "root " + parent + "/zudazad-test-");
  std::size_t children = 0;
  for (const auto& entry : std::filesystem::directory_iterator(parent)) {
    children += entry.path().filename().string().rfind("zudazad-test-", 0) == 0;
  }
  EXPECT_EQ(children, 1u);
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
