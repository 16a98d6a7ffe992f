#include "platform/state_root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "testing/support/temp_state_root.h"

TEST(StateRoot, FoldersLiveUnderTheRootFromTheEnvironment) {
  const std::string root = zudazad::testing::TempStateRoot();
  ASSERT_FALSE(root.empty());
  EXPECT_EQ(platform::StateRoot(), root);
  for (const std::string& dir :
       {platform::SystemDirectory(), platform::PluginDirectory(), platform::LogDirectory()}) {
    EXPECT_EQ(std::filesystem::path(dir).parent_path(), std::filesystem::path(root));
    EXPECT_TRUE(std::filesystem::is_directory(dir)) << dir;
  }
}
