// The first run of the database tool on a new state root, as a new user does it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/odbc/tests/odbc_test_support.h"
#include "platform/state_root.h"

namespace {

// Runs the tool on the given state root, under the given umask.
odbc::testing::ProcessResult RunTool(const std::string& root, mode_t mask) {
  const std::string previous = platform::StateRoot();
  setenv("ZUDAZAD_ROOT", root.c_str(), 1);
  const mode_t old_mask = umask(mask);
  auto result = odbc::testing::RunProcess({ZUDAZAD_CREATE_CONFIG_DB}, "");
  umask(old_mask);
  setenv("ZUDAZAD_ROOT", previous.c_str(), 1);
  return result;
}

mode_t Mode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(FirstRun, UnderAnOpenUmaskTheFoldersAndFilesAreTheOwnersOnly) {
  const std::string root = platform::StateRoot() + "/new/root";
  const auto result = RunTool(root, 0);
  ASSERT_EQ(result.exitCode, 0) << result.out;
  EXPECT_EQ(result.out, root + "/system/DaruduDaveru.mdb\n");
  const struct {
    std::string path;
    mode_t mode;
  } expected[] = {
      {platform::StateRoot() + "/new", 0700},
      {root, 0700},
      {root + "/system", 0700},
      {root + "/system/DaruduDaveru.mdb", 0600},
      {root + "/system/odbcinst.ini", 0600},
      {root + "/system/odbc.ini", 0600},
  };
  for (const auto& e : expected) EXPECT_EQ(Mode(e.path), e.mode) << e.path;
}

TEST(FirstRun, AStateRootThatCannotBeCreatedIsNamedWithTheReason) {
  // A file where the root's parent folder should be: the reason is "Not a directory", not a
  // missing file further down.
  const std::string blocker = platform::StateRoot() + "/blocker";
  std::ofstream(blocker) << "x";
  const auto result = RunTool(blocker + "/root", 022);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.out.find("state root: cannot create " + blocker + "/root: Not a directory"),
            std::string::npos)
      << result.out;
}

// A state root whose path holds what connection strings and SQLite addresses give a meaning to
// gets its database through the driver, and the data source of its system directory opens it.
TEST(FirstRun, AStateRootWithSemicolonsAndBracesGetsItsDatabase) {
  for (const std::string name : {"team;one", "a}b{c;d", "x;y ?#%3B"}) {
    SCOPED_TRACE(name);
    const std::string root = platform::StateRoot() + "/" + name + "/root";
    const auto result = RunTool(root, 022);
    ASSERT_EQ(result.exitCode, 0) << result.out;
    const std::string path = root + "/system/DaruduDaveru.mdb";
    EXPECT_EQ(result.out, path + "\n");
    EXPECT_EQ(Mode(path), 0600u);
    odbc::testing::SqliteProbe probe(path);
    EXPECT_EQ(probe.Value("SELECT count(*) FROM sqlite_master WHERE name = 'INI'"), "1");
    // A second run finds it there and names it.
    const auto again = RunTool(root, 022);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.out.find("The database file exists already: " + path), std::string::npos)
        << again.out;
  }
}

}  // namespace
