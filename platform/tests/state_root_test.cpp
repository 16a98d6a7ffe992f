#include "platform/state_root.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/tests/plugin_files.h"
#include "testing/support/accounts_for_tests.h"
#include "testing/support/temp_state_root.h"

namespace {

using ::testing::StartsWith;
using zudazad::testing::AccountsForTests;
using zudazad::testing::GiveToOtherGroup;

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

// Points this process at another state root for the fixture's lifetime.
class OtherRoot {
 public:
  OtherRoot() : previous_(zudazad::testing::TempStateRoot()) {
    path_ = previous_ + "/other-XXXXXX";
    if (mkdtemp(path_.data()) == nullptr) ADD_FAILURE() << "mkdtemp";
    std::filesystem::remove(path_);  // made afresh by the code under test
    setenv("ZUDAZAD_ROOT", path_.c_str(), 1);
  }
  ~OtherRoot() {
    setenv("ZUDAZAD_ROOT", previous_.c_str(), 1);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  OtherRoot(const OtherRoot&) = delete;
  OtherRoot& operator=(const OtherRoot&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string previous_;
  std::string path_;
};

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(StateRoot, FoldersItMakesAreTheOwnersOnlyWhateverTheUmask) {
  OtherRoot root;
  const mode_t previous = umask(0);
  const std::string problem = platform::StateRootProblem();
  umask(previous);
  EXPECT_EQ(problem, "");
  for (const char* leaf : {"", "/system", "/plugins", "/log"}) {
    EXPECT_EQ(ModeOf(root.Path() + leaf), 0700u) << leaf;
  }
}

// A state root, or its plug-in or system folder, that another account could change is refused:
// the problem names the folder and the reason, no library is loaded from the plug-in directory
// and the registry in the root is not opened. Tests run as root, which may give a folder away.
TEST(StateRoot, AFolderAnotherAccountCouldChangeIsRefusedAndNothingIsLoadedFromIt) {
  struct Case {
    const char* folder;  // "" for the root itself
    mode_t mode;         // 0: the folder is given to uid 4242 instead
    const char* reason;
  };
  const char* kAnotherOwner = "it belongs to uid 4242, neither to this user (uid 0) nor to root";
  const Case cases[] = {
      {"", 0707, "group or others can write in it (mode 0707)"},
      {"", 0770, "group or others can write in it (mode 0770)"},
      {"", 0, kAnotherOwner},
      {"plugins", 0777, "group or others can write in it (mode 0777)"},
      {"plugins", 0730, "group or others can write in it (mode 0730)"},
      {"plugins", 0, kAnotherOwner},
      {"system", 0703, "group or others can write in it (mode 0703)"},
      {"system", 0, kAnotherOwner},
  };
  if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  int n = 0;
  for (const Case& c : cases) {
    const std::string what = std::string("folder '") + c.folder + "' case " + std::to_string(n);
    OtherRoot root;
    ASSERT_EQ(platform::StateRootProblem(), "") << what;
    const std::string name = "Planted" + std::to_string(n++) + ".so";
    const std::string planted = platform::testing::InstallPlugin(PLATFORM_TEST_PLUGIN, name);
    const std::string folder = *c.folder == '\0' ? root.Path() : root.Path() + "/" + c.folder;
    if (c.mode != 0) {
      ASSERT_EQ(chmod(folder.c_str(), c.mode), 0) << what;
      if ((c.mode & 022) == 020) {
        ASSERT_TRUE(GiveToOtherGroup(folder)) << what;
      }
    } else {
      ASSERT_EQ(chown(folder.c_str(), 4242, 4242), 0) << what;
    }
    EXPECT_THAT(platform::StateRootProblem(), StartsWith("refused " + folder + ": " + c.reason + "; "))
        << what;

    const bool plugins_refused = *c.folder == '\0' || c.folder[0] == 'p';
    SetLastError(0);
    HMODULE module = LoadLibraryA(name.c_str());
    EXPECT_EQ(module == nullptr, plugins_refused) << what;
    if (module != nullptr) FreeLibrary(module);
    if (plugins_refused) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << what;
      EXPECT_EQ(dlopen(planted.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << what;
    }
    EXPECT_EQ(platform::StateFolderTrustProblem("system").empty(), c.folder[0] == 'p') << what;

    const bool root_refused = *c.folder == '\0';
    HKEY key = nullptr;
    const LSTATUS rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Trust", 0, nullptr,
                                       0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    EXPECT_EQ(rc != ERROR_SUCCESS, root_refused) << what;
    if (rc == ERROR_SUCCESS) RegCloseKey(key);
    if (root_refused) {
      EXPECT_NE(platform::RegistryOpenError().find("refused " + root.Path()), std::string::npos)
          << what << ": " << platform::RegistryOpenError();
      EXPECT_FALSE(std::filesystem::exists(root.Path() + "/registry.db")) << what;
    }
  }
}

// Owned by root, or closed to group and others again, a folder is trusted.
TEST(StateRoot, AFolderOfRootOrClosedAgainIsTrusted) {
  OtherRoot root;
  ASSERT_EQ(platform::StateRootProblem(), "");
  const std::string plugins = root.Path() + "/plugins";
  chmod(plugins.c_str(), 0775);
  if (GiveToOtherGroup(plugins)) {
    EXPECT_NE(platform::StateFolderTrustProblem("plugins"), "");
  }
  chmod(plugins.c_str(), 0755);  // readable by all, writable by the owner alone
  EXPECT_EQ(platform::StateFolderTrustProblem("plugins"), "");
  if (geteuid() == 0) {
    ASSERT_EQ(chown(plugins.c_str(), 0, 0), 0);
    EXPECT_EQ(platform::StateRootProblem(), "");
  }
  // A folder that is not there yet stands in no one's way, and is made owner-only.
  std::filesystem::remove_all(root.Path() + "/system");
  EXPECT_EQ(platform::StateFolderTrustProblem("system"), "");
  ASSERT_EQ(platform::StateRootProblem(), "");
  EXPECT_EQ(ModeOf(root.Path() + "/system"), 0700u);
}

// Every folder above the root is examined too: one that group or others can write (and that is
// not sticky, as /tmp is) or that belongs to another account lets that account swap the root
// for a folder of its own. The problem names that folder and the reason; nothing is loaded and
// nothing is made below it.
TEST(StateRoot, AFolderAboveTheRootThatAnotherAccountCouldChangeIsRefused) {
  struct Case {
    int level;   // 1: the folder that holds the root, 2: the one above it
    mode_t mode;
    uid_t owner;  // 0: root; else another account's (needs root to give it away)
    const char* reason;  // empty: trusted
  };
  const Case cases[] = {
      {1, 0755, 0, ""},
      {1, 0775, 0, "group or others can write in it (mode 0775)"},
      {1, 02775, 0, "group or others can write in it (mode 2775)"},
      {1, 0757, 0, "group or others can write in it (mode 0757)"},
      {1, 01777, 0, ""},  // sticky: others cannot rename or remove what is not theirs
      {1, 01775, 0, ""},
      {2, 0777, 0, "group or others can write in it (mode 0777)"},
      {2, 01777, 0, ""},
      {1, 0755, 4242, "it belongs to uid 4242, neither to this user (uid 0) nor to root"},
      {1, 01777, 4242, "it belongs to uid 4242, neither to this user (uid 0) nor to root"},
      {2, 0755, 4242, "it belongs to uid 4242, neither to this user (uid 0) nor to root"},
  };
  const std::string saved = zudazad::testing::TempStateRoot();
  int n = 0;
  for (const Case& c : cases) {
    if (c.owner != 0 && geteuid() != 0) continue;  // giving a folder away needs root
    const std::string what = "case " + std::to_string(n);
    const std::filesystem::path top = saved + "/above-" + std::to_string(n++);
    const std::filesystem::path holder = top / "team";
    const std::filesystem::path root = holder / "root";
    std::filesystem::create_directories(root / "plugins");
    for (const auto& dir : {top, holder, root, root / "plugins"}) chmod(dir.c_str(), 0700);
    std::filesystem::copy_file(PLATFORM_TEST_PLUGIN, root / "plugins/Answer.so");
    std::filesystem::permissions(root / "plugins/Answer.so",
                                 static_cast<std::filesystem::perms>(0755));
    const std::filesystem::path examined = c.level == 1 ? holder : top;
    if (c.level == 2) chmod(holder.c_str(), 0755);
    ASSERT_EQ(chmod(examined.c_str(), c.mode), 0) << what;
    if (c.owner != 0) {
      ASSERT_EQ(chown(examined.c_str(), c.owner, c.owner), 0) << what;
    } else if ((c.mode & 022) == 020 && !GiveToOtherGroup(examined)) {
      continue;  // giving a folder to another group needs root
    }
    setenv("ZUDAZAD_ROOT", root.c_str(), 1);
    const std::string expected =
        *c.reason == '\0' ? "" : "refused " + examined.string() + ": " + c.reason + "; ";
    EXPECT_THAT(platform::StateFolderTrustProblem("plugins"), StartsWith(expected)) << what;
    EXPECT_THAT(platform::StateRootProblem(), StartsWith(expected)) << what;
    if (expected.empty()) {
      EXPECT_EQ(platform::StateRootProblem(), "") << what;
    }
    HMODULE module = LoadLibraryA("Answer.so");
    EXPECT_EQ(module != nullptr, expected.empty()) << what << " error " << GetLastError();
    if (module != nullptr) FreeLibrary(module);
    if (!expected.empty()) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << what;
      EXPECT_FALSE(std::filesystem::exists(root / "system")) << what << ": made below it";
    }
    setenv("ZUDAZAD_ROOT", saved.c_str(), 1);
  }
}

// A folder or file that its group can write is its owner's alone when that group is the owner's
// private group, as a user with umask 002 makes them: no other account is a member of it or has
// it as its primary group. A group with another account in it, or of no account at all, is
// refused as before, and so is what others can write, whatever the group.
TEST(StateRoot, WhatItsGroupCanWriteIsTheOwnersAloneOnlyInTheOwnersPrivateGroup) {
  using Account = AccountsForTests::Account;
  const uid_t me = geteuid();
  const uid_t other = 4343;
  const gid_t group = zudazad::testing::kOtherGroup;  // given the folders and files below
  OtherRoot holder;  // holds the state root: a folder above it
  ASSERT_EQ(mkdir(holder.Path().c_str(), 0700), 0);
  struct Case {
    const char* what;
    std::vector<Account> accounts;
    std::vector<std::string> members;
    bool trusted;
  };
  const Case cases[] = {
      {"the owner's private group", {{"zz-me", me, group}}, {}, true},
      {"the owner's private group, the owner listed", {{"zz-me", me, group}}, {"zz-me"}, true},
      {"a group of the owner alone, listed", {{"zz-me", me, group + 1}}, {"zz-me"}, true},
      {"another account listed", {{"zz-me", me, group}, {"zz-other", other, other}}, {"zz-other"},
       false},
      {"another account's primary group too", {{"zz-me", me, group}, {"zz-other", other, group}},
       {}, false},
      {"a group of no account", {{"zz-me", me, group + 1}}, {}, false},
      {"a member that is no account", {{"zz-me", me, group}}, {"zz-ghost"}, false},
  };
  const std::string root = holder.Path() + "/root";
  setenv("ZUDAZAD_ROOT", root.c_str(), 1);
  ASSERT_EQ(platform::StateRootProblem(), "");
  const std::string plugin = platform::testing::InstallPlugin(PLATFORM_TEST_PLUGIN, "Group.so");
  for (const std::string& path :
       {holder.Path(), root, root + "/plugins", root + "/system", root + "/log"}) {
    ASSERT_EQ(chmod(path.c_str(), 0770), 0) << path;
    if (!GiveToOtherGroup(path)) GTEST_SKIP() << "giving a folder to another group needs root";
  }
  ASSERT_EQ(chmod(plugin.c_str(), 0775), 0);
  ASSERT_TRUE(GiveToOtherGroup(plugin));
  for (const Case& c : cases) {
    AccountsForTests accounts(c.accounts, c.members);
    const std::string problem = platform::StateRootProblem();
    EXPECT_EQ(problem.empty(), c.trusted) << c.what << ": " << problem;
    if (!c.trusted) {
      EXPECT_THAT(problem, StartsWith("refused " + holder.Path() +
                                      ": group or others can write in it (mode 0770); "))
          << c.what;
    }
    HMODULE module = LoadLibraryA("Group.so");
    EXPECT_EQ(module != nullptr, c.trusted) << c.what << ": " << platform::LastLoadProblem();
    if (module != nullptr) FreeLibrary(module);
  }
  // Only the folders above are closed to the group: the plug-in file is examined itself.
  ASSERT_EQ(chmod(holder.Path().c_str(), 0700), 0);
  for (const char* leaf : {"", "/plugins", "/system", "/log"}) {
    ASSERT_EQ(chmod((root + leaf).c_str(), 0700), 0) << leaf;
  }
  {
    AccountsForTests accounts({{"zz-me", me, group}, {"zz-other", other, other}}, {"zz-other"});
    EXPECT_EQ(LoadLibraryA("Group.so"), nullptr);
    EXPECT_THAT(platform::LastLoadProblem(),
                StartsWith("refused " + plugin + ": group or others can write it (mode 0775); "));
  }
  // What others can write is refused in the owner's private group too.
  AccountsForTests accounts({{"zz-me", me, group}}, {});
  ASSERT_EQ(chmod(plugin.c_str(), 0777), 0);
  EXPECT_EQ(LoadLibraryA("Group.so"), nullptr);
  EXPECT_THAT(platform::LastLoadProblem(),
              StartsWith("refused " + plugin + ": group or others can write it (mode 0777); "));
  ASSERT_EQ(chmod((root + "/plugins").c_str(), 0772), 0);
  EXPECT_THAT(platform::StateRootProblem(),
              StartsWith("refused " + root + "/plugins: group or others can write in it (mode 0772); "));
  setenv("ZUDAZAD_ROOT", holder.Path().c_str(), 1);
}

// Each refusal ends with what to change, naming the path as one word of a shell command.
TEST(StateRoot, ARefusalSaysWhatToChange) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another group or user needs root";
  OtherRoot holder;
  const std::string root = holder.Path() + "/it's here";
  ASSERT_EQ(mkdir(holder.Path().c_str(), 0700), 0);
  setenv("ZUDAZAD_ROOT", root.c_str(), 1);
  ASSERT_EQ(platform::StateRootProblem(), "");
  ASSERT_EQ(chmod((root + "/plugins").c_str(), 0775), 0);
  ASSERT_TRUE(GiveToOtherGroup(root + "/plugins"));
  const std::string quoted = "'" + holder.Path() + "/it'\\''s here/plugins'";
  EXPECT_EQ(platform::StateRootProblem(),
            "refused " + root + "/plugins: group or others can write in it (mode 0775); " +
                "remove their write permission (chmod go-w " + quoted + ")");
  ASSERT_EQ(chmod((root + "/plugins").c_str(), 0700), 0);
  ASSERT_EQ(chown((root + "/plugins").c_str(), 4242, 4242), 0);
  EXPECT_EQ(platform::StateRootProblem(),
            "refused " + root + "/plugins: it belongs to uid 4242, neither to this user (uid 0) "
            "nor to root; give it to this user (chown 0 " + quoted + ") or choose a state "
            "root elsewhere (ZUDAZAD_ROOT)");
  setenv("ZUDAZAD_ROOT", holder.Path().c_str(), 1);
}

// A root that is not there yet is made by the program and examined once made: a folder that
// another account put in its place meanwhile is refused, with the root's path and the reason.
TEST(StateRoot, ARootThatAnotherAccountMadeFirstIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  OtherRoot root;
  ASSERT_EQ(mkdir(root.Path().c_str(), 0700), 0);
  ASSERT_EQ(chown(root.Path().c_str(), 4242, 4242), 0);
  const std::string expected =
      "refused " + root.Path() +
      ": it belongs to uid 4242, neither to this user (uid 0) nor to root; ";
  EXPECT_THAT(platform::StateFolderTrustProblem("plugins"), StartsWith(expected));
  EXPECT_THAT(platform::StateRootProblem(), StartsWith(expected));
  std::string problem;
  EXPECT_FALSE(platform::OpenStateFolder("plugins", &problem).IsOpen());
  EXPECT_THAT(problem, StartsWith(expected));
  EXPECT_FALSE(std::filesystem::exists(root.Path() + "/plugins")) << "made in another's folder";
}

// A link on the way is followed where a trusted folder holds it (only a trusted account could
// have put it there), and the folder it leads to is examined like any other.
TEST(StateRoot, LinksAreFollowedOnlyWhereATrustedFolderHoldsThemAndTheirTargetIsExamined) {
  OtherRoot root;
  ASSERT_EQ(platform::StateRootProblem(), "");
  const std::string real = root.Path() + "-real";
  std::filesystem::create_directories(real);
  chmod(real.c_str(), 0700);
  const std::string linked = root.Path() + "-linked";
  std::filesystem::create_directory_symlink(real, linked);
  setenv("ZUDAZAD_ROOT", linked.c_str(), 1);
  EXPECT_EQ(platform::StateRootProblem(), "");
  EXPECT_TRUE(std::filesystem::is_directory(real + "/plugins"));
  chmod(real.c_str(), 0777);
  EXPECT_THAT(platform::StateRootProblem(),
              StartsWith("refused " + real + ": group or others can write in it (mode 0777); "));
  setenv("ZUDAZAD_ROOT", root.Path().c_str(), 1);
  std::filesystem::remove_all(real);
  std::filesystem::remove(linked);
}

// In a folder that others can write (sticky, as /tmp), a link is followed only where the
// kernel's protection of such links (fs.protected_symlinks=1) would follow it: the link is this
// user's or the folder owner's. Another account's link there is refused with its path and the
// reason, and nothing is made where it leads; elsewhere a link in a trusted folder is followed.
TEST(StateRoot, ALinkInAFolderOthersCanWriteIsFollowedOnlyWhenItIsThisUsersOrTheFolderOwners) {
  const uid_t self = geteuid();
  constexpr uid_t kOther = 4242;
  // The folder's group is the owner's private group (no other account in it), or a group that
  // the link's owner has as its primary group too; only the latter is "others can write".
  struct Case {
    mode_t folder_mode;
    uid_t link_owner;
    bool private_group;
    bool followed;
  };
  const Case cases[] = {
      {01777, self, false, true},    {01777, kOther, false, false}, {01770, kOther, false, false},
      {01770, kOther, true, true},   {01757, kOther, true, false},  {0755, kOther, false, true},
      {0755, self, false, true},
  };
  using Account = AccountsForTests::Account;
  const gid_t group = zudazad::testing::kOtherGroup;
  const std::string saved = zudazad::testing::TempStateRoot();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.folder_mode) + " " + std::to_string(c.link_owner));
    if (c.link_owner != self && self != 0) continue;  // giving a link away needs root
    const std::string folder = saved + "/links-" + std::to_string(n++);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folder_mode), 0);
    if (c.link_owner != self) {
      ASSERT_TRUE(GiveToOtherGroup(folder));
    }
    AccountsForTests accounts(
        c.private_group ? std::vector<Account>{{"zz-me", self, group}}
                        : std::vector<Account>{{"zz-me", self, group}, {"zz-other", kOther, group}},
        {});
    const std::string target = folder + "-target";
    ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
    const std::string link = folder + "/root";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), c.link_owner, c.link_owner), 0);
    setenv("ZUDAZAD_ROOT", link.c_str(), 1);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(c.folder_mode));
    EXPECT_EQ(platform::StateRootProblem(),
              c.followed ? std::string()
                         : "refused " + link + ": a link of uid " + std::to_string(kOther) +
                               " in a folder others can write (mode " + mode +
                               "), neither this user's (uid " + std::to_string(self) +
                               ") nor the folder owner's (uid " + std::to_string(self) +
                               "); name the folder it leads to itself, or make the link as "
                               "this user");
    EXPECT_EQ(std::filesystem::is_directory(target + "/plugins"), c.followed);
    EXPECT_EQ(platform::OpenStateFolder("plugins", nullptr).IsOpen(), c.followed);
    setenv("ZUDAZAD_ROOT", saved.c_str(), 1);
  }
}

// The registry file names the modules that are loaded and holds every setting: one that another
// account owns or can write, or a link at its path, is not opened.
TEST(StateRoot, ARegistryFileAnotherAccountOwnsOrCanWriteIsNotOpened) {
  struct Case {
    mode_t mode;  // 0: a link to a file elsewhere
    uid_t owner;
    const char* reason;
  };
  const Case cases[] = {
      {0666, 0, "refused %s: group or others can write it (mode 0666)"},
      {0620, 0, "refused %s: group or others can write it (mode 0620)"},
      {0600, 4242, "refused %s: it belongs to uid 4242, neither to this user (uid 0) nor to root"},
      {0, 0, "cannot open the registry %s: Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    if (c.owner != 0 && geteuid() != 0) continue;  // giving a file away needs root
    OtherRoot root;
    ASSERT_EQ(platform::StateRootProblem(), "");
    const std::string file = root.Path() + "/registry.db";
    if (c.mode == 0) {
      std::ofstream(root.Path() + "/elsewhere.db").flush();
      std::filesystem::create_symlink(root.Path() + "/elsewhere.db", file);
    } else {
      std::ofstream(file).flush();
      ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
      if (c.owner != 0) {
        ASSERT_EQ(chown(file.c_str(), c.owner, c.owner), 0);
      } else if ((c.mode & 022) == 020 && !GiveToOtherGroup(file)) {
        continue;  // giving a file to another group needs root
      }
    }
    HKEY key = nullptr;
    EXPECT_NE(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Trust", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS)
        << c.reason;
    std::string expected = c.reason;
    expected.replace(expected.find("%s"), 2, file);
    EXPECT_THAT(platform::RegistryOpenError(), StartsWith(expected));
    EXPECT_EQ(std::filesystem::file_size(c.mode == 0 ? root.Path() + "/elsewhere.db" : file), 0u)
        << "written to: " << c.reason;
  }
}

}  // namespace
