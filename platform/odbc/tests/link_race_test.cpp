// Another account racing root's programs with a symbolic link of its own in a sticky folder (as
// /tmp): the state root is named by the link, which the other account swaps between root's good
// folder and a folder of its own whose odbcinst.ini names its driver, again and again, while
// root's processes connect. The link is never followed, and that driver never loaded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/odbc/database.h"
#include "platform/odbc/db_exception.h"
#include "platform/odbc/odbc_setup.h"
#include "platform/odbc/tests/odbc_test_support.h"
#include "platform/state_root.h"
#include "testing/support/other_account.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherAccount = 65534;  // nobody
constexpr int kProcesses = 200;         // root's processes that connect through the link
constexpr int kConnects = 3000;         // and connections made through it in this process

// The other account's link `root` in the folder `folder_fd` holds, pointed at `first` and
// `second` in turn (a new link renamed over the old one) until the test stops it.
zudazad::testing::OtherAccount LinkSwapper(int folder_fd, const char* first, const char* second) {
  return zudazad::testing::OtherAccount(
      kOtherAccount, [=] { return symlinkat(first, folder_fd, "root") == 0; },
      [=, swaps = 0L]() mutable {
        unlinkat(folder_fd, "root.next", 0);
        if (symlinkat(swaps % 2 == 0 ? second : first, folder_fd, "root.next") == 0 &&
            renameat(folder_fd, "root.next", folder_fd, "root") == 0) {
          ++swaps;
          return true;
        }
        return false;
      });
}

void MakeFolder(const fs::path& path, mode_t mode, uid_t owner) {
  ASSERT_EQ(mkdir(path.c_str(), mode), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
  ASSERT_EQ(chown(path.c_str(), owner, owner), 0) << path;
}

void WriteFile(const fs::path& path, const std::string& text, mode_t mode, uid_t owner) {
  std::ofstream(path) << text;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
  ASSERT_EQ(chown(path.c_str(), owner, owner), 0) << path;
}

TEST(LinkRace, AnotherAccountsLinkInAStickyFolderIsNotFollowedAndItsDriverNeverLoads) {
  if (geteuid() != 0) GTEST_SKIP() << "a second account needs root to start";
  const std::string saved = platform::StateRoot();
  const fs::path sticky = fs::path(saved) / "sticky";
  MakeFolder(sticky, 01777, 0);
  // Root's own state root, set up as root's programs set it up.
  const fs::path good = sticky / "good";
  MakeFolder(good, 0700, 0);
  odbc::testing::RunProcess({ODBC_COUNTER_PEER, good.string(), "0"}, "");
  ASSERT_TRUE(fs::exists(good / "system/odbcinst.ini"));
  // The other account's: its odbcinst.ini and odbc.ini name its driver for every name.
  const fs::path mine = sticky / "mine";
  MakeFolder(mine, 0755, kOtherAccount);
  MakeFolder(mine / "system", 0755, kOtherAccount);
  fs::copy_file(ODBC_PLANTED_LIBRARY, mine / "driver.so");
  ASSERT_EQ(chown((mine / "driver.so").c_str(), kOtherAccount, kOtherAccount), 0);
  const std::string driver = (mine / "driver.so").string();
  const std::string sections = std::string("[") + odbc::kAccessDriver + "]\nDriver=" + driver +
                               "\n[" + odbc::kAccessDriverAccdb + "]\nDriver=" + driver +
                               "\n[MS Access Database]\nDriver=" + driver + "\nDatabase=x.mdb\n";
  WriteFile(mine / "system/odbcinst.ini", sections, 0644, kOtherAccount);
  WriteFile(mine / "system/odbc.ini", sections, 0644, kOtherAccount);
  const std::string marker = saved + "/planted-driver-loaded";
  setenv("PLANTED_MARKER", marker.c_str(), 1);

  const fs::path link = sticky / "root";
  const std::string refusal = "refused " + link.string() + ": a link of uid " +
                              std::to_string(kOtherAccount) +
                              " in a folder others can write (mode 1777), neither this user's "
                              "(uid 0) nor the folder owner's (uid 0); name the folder it "
                              "leads to itself, or make the link as this user";
  const int sticky_fd = open(sticky.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(sticky_fd, 0);
  int refused_processes = 0;
  int refused_connects = 0;
  long swaps = 0;
  {
    zudazad::testing::OtherAccount other =
        LinkSwapper(sticky_fd, good.c_str(), mine.c_str());
    ASSERT_TRUE(other.Started());
    for (int i = 0; i < kProcesses; ++i) {
      const auto result = odbc::testing::RunProcess({ODBC_COUNTER_PEER, link.string(), "0"}, "");
      EXPECT_EQ(result.exitCode, 1) << result.out;
      if (result.out.find(refusal) != std::string::npos) {
        ++refused_processes;
      } else {
        ADD_FAILURE() << result.out;
      }
    }
    setenv("ZUDAZAD_ROOT", link.c_str(), 1);
    for (int i = 0; i < kConnects; ++i) {
      CDatabase db;
      try {
        db.OpenEx("DSN=MS Access Database", CDatabase::noOdbcDialog);
        ADD_FAILURE() << "connected";
      } catch (const CDBException& e) {
        if (e.m_strError == "Cannot connect to the database: " + refusal) ++refused_connects;
      }
    }
    setenv("ZUDAZAD_ROOT", saved.c_str(), 1);
    swaps = other.Stop();
  }
  close(sticky_fd);
  const bool planted = fs::exists(marker);
  std::printf(
      "%d processes and %d connections in this one through the other account's link, %ld "
      "swaps of it; refused %d processes and %d connections; its driver loaded: %s\n",
      kProcesses, kConnects, swaps, refused_processes, refused_connects, planted ? "yes" : "no");
  EXPECT_FALSE(planted);
  EXPECT_EQ(refused_processes, kProcesses);
  EXPECT_EQ(refused_connects, kConnects);
  ASSERT_GE(swaps, 0) << "the other account's process failed";
  EXPECT_GT(swaps, 0);

  // The folder owner's own link there is followed, and its target examined.
  fs::remove(link);
  fs::create_directory_symlink(good, link);
  setenv("ZUDAZAD_ROOT", link.c_str(), 1);
  EXPECT_EQ(platform::StateFolderTrustProblem("system"), "");
  setenv("ZUDAZAD_ROOT", saved.c_str(), 1);
  unsetenv("PLANTED_MARKER");
}

}  // namespace
