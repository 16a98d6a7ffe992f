#include "platform/state_root.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/modules.h"
#include "platform/registry.h"
#include "testing/support/temp_state_root.h"

namespace {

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
    const std::string planted = platform::PluginDirectory() + "/" + name;
    std::filesystem::copy_file(PLATFORM_TEST_PLUGIN, planted);
    const std::string folder = *c.folder == '\0' ? root.Path() : root.Path() + "/" + c.folder;
    if (c.mode != 0) {
      ASSERT_EQ(chmod(folder.c_str(), c.mode), 0) << what;
    } else {
      ASSERT_EQ(chown(folder.c_str(), 4242, 4242), 0) << what;
    }
    EXPECT_EQ(platform::StateRootProblem(), "refused " + folder + ": " + c.reason) << what;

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
  EXPECT_NE(platform::StateFolderTrustProblem("plugins"), "");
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

}  // namespace
