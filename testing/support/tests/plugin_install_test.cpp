// A module of the build installed into the plug-in directory gets a mode that no one else can
// write, whatever the umask the build ran under, and the build's own file keeps its mode.
#include "testing/support/plugin_install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/support/temp_state_root.h"

namespace {

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(PluginInstall, TheInstalledModuleIsWritableByItsOwnerAloneAndTheBuiltFileIsLeftAlone) {
  struct Case {
    mode_t built;      // the build output's mode (umask 002 gives 0775, or 0664)
    mode_t installed;  // the installed file's
    bool linked;       // the build's own file stands in the plug-in directory
  };
  const Case cases[] = {
      {0775, 0755, false},
      {0664, 0644, false},
      {0755, 0755, true},
      {0700, 0755, false},
  };
  const std::string built = zudazad::testing::TempStateRoot() + "/built.so";
  for (const Case& c : cases) {
    std::filesystem::remove(built);
    std::ofstream(built) << "module";
    ASSERT_EQ(chmod(built.c_str(), c.built), 0);
    const std::string installed =
        zudazad::testing::InstallIntoPluginDirectory(built, "Installed.so");
    const struct stat module = StatOf(installed);
    const struct stat source = StatOf(built);
    EXPECT_EQ(module.st_mode & 07777, c.installed) << std::oct << c.built;
    EXPECT_EQ(source.st_mode & 07777, c.built) << std::oct << c.built;
    EXPECT_EQ(module.st_ino == source.st_ino, c.linked) << std::oct << c.built;
  }
}

}  // namespace
