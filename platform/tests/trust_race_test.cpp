// Another account racing the programs for the state root: it swaps a folder of its own into the
// root's place while the program loads a plug-in, again and again. Whatever the timing, the
// library that other account planted is never loaded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/debug_output.h"
#include "platform/modules.h"
#include "platform/state_root.h"
#include "testing/support/other_account.h"
#include "testing/support/temp_state_root.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherAccount = 65534;  // nobody
constexpr int kTries = 3000;
constexpr int kOwnAnswer = 42;
constexpr int kPlantedAnswer = 666;

enum class Attack {
  kExchange,  // exchanges the root with its own folder (renameat2 RENAME_EXCHANGE)
  kMoveIn,    // moves its own folder into the root's place while the root is missing, and out
};

// The other account: runs its attack on the folder `parent_fd` holds until the test stops it.
zudazad::testing::OtherAccount Attacker(int parent_fd, Attack attack) {
  return zudazad::testing::OtherAccount(
      kOtherAccount, [] { return true; },
      [=] {
        if (attack == Attack::kExchange) {
          return renameat2(parent_fd, "root", parent_fd, "mine", RENAME_EXCHANGE) == 0;
        }
        if (renameat(parent_fd, "mine", parent_fd, "root") != 0) return false;
        renameat(parent_fd, "root", parent_fd, "mine");
        return true;
      });
}

void MakeFolder(const fs::path& path, mode_t mode, uid_t owner, gid_t group) {
  ASSERT_EQ(mkdir(path.c_str(), mode), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
  ASSERT_EQ(chown(path.c_str(), owner, group), 0) << path;
}

// A state root with its plug-in, as its owner set it up.
void MakeRoot(const fs::path& root) {
  MakeFolder(root, 0700, 0, 0);
  MakeFolder(root / "plugins", 0700, 0, 0);
  fs::copy_file(PLATFORM_TEST_PLUGIN, root / "plugins/Answer.so");
  fs::permissions(root / "plugins/Answer.so", static_cast<fs::perms>(0755));
}

struct Outcomes {
  int own = 0;
  int refused = 0;
  int missing = 0;
  int planted = 0;
};

TEST(TrustRace, AnotherAccountSwappingItsFolderInForTheRootNeverHasItsLibraryLoaded) {
  struct Case {
    const char* what;
    mode_t parent_mode;  // of the folder that holds the root; its group is the other account's
    Attack attack;
    bool root_there;     // the root exists before the attack (else the programs make it)
    bool attack_lands;   // the other account's renames succeed
    bool own_loads;      // the owner's library still loads
  };
  const Case cases[] = {
      {"team folder 2775, exchange", 02775, Attack::kExchange, true, true, false},
      {"team folder 2775, move in", 02775, Attack::kMoveIn, false, true, false},
      {"sticky folder 1777, exchange", 01777, Attack::kExchange, true, false, true},
      {"sticky folder 1777, move in", 01777, Attack::kMoveIn, false, true, false},
  };
  if (geteuid() != 0) GTEST_SKIP() << "a second account needs root to start";
  const std::string saved = zudazad::testing::TempStateRoot();
  int n = 0;
  for (const Case& c : cases) {
    const fs::path parent = fs::path(saved) / ("race-" + std::to_string(n++));
    MakeFolder(parent, c.parent_mode, 0, kOtherAccount);
    const fs::path root = parent / "root";
    const fs::path mine = parent / "mine";
    if (c.root_there) MakeRoot(root);
    MakeFolder(mine, 0755, kOtherAccount, kOtherAccount);
    MakeFolder(mine / "plugins", 0755, kOtherAccount, kOtherAccount);
    fs::copy_file(PLATFORM_TEST_PLANTED_PLUGIN, mine / "plugins/Answer.so");
    fs::permissions(mine / "plugins/Answer.so", static_cast<fs::perms>(0755));
    ASSERT_EQ(chown((mine / "plugins/Answer.so").c_str(), kOtherAccount, kOtherAccount), 0);
    setenv("ZUDAZAD_ROOT", root.c_str(), 1);

    const int parent_fd = open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(parent_fd, 0);
    Outcomes seen;
    long swaps = 0;
    {
      platform::DebugOutputCapture refusals;  // a refused load says why
      zudazad::testing::OtherAccount other = Attacker(parent_fd, c.attack);
      ASSERT_TRUE(other.Started()) << c.what;
      for (int i = 0; i < kTries; ++i) {
        if (!c.root_there) {
          // The root is missing at every start: the program makes it. A root the program made
          // is its own (the other account cannot move it out of a sticky folder).
          struct stat st {};
          if (lstat(root.c_str(), &st) == 0 && st.st_uid == 0) fs::remove_all(root);
        }
        SetLastError(0);
        HMODULE module = LoadLibraryA("Answer.so");
        if (module != nullptr) {
          auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "PluginAnswer"));
          const int value = answer != nullptr ? answer() : 0;
          ++(value == kPlantedAnswer ? seen.planted : seen.own);
          EXPECT_TRUE(value == kOwnAnswer || value == kPlantedAnswer) << value;
          FreeLibrary(module);
        } else if (GetLastError() == ERROR_ACCESS_DENIED) {
          ++seen.refused;
        } else {
          ++seen.missing;
        }
      }
      swaps = other.Stop();
      if (c.parent_mode == 02775) {
        // Refused for the folder above the root, whatever was swapped where.
        EXPECT_NE(refusals.Joined().find("refused " + parent.string() +
                                         ": group or others can write in it (mode 2775)"),
                  std::string::npos)
            << c.what;
      }
    }
    close(parent_fd);
    setenv("ZUDAZAD_ROOT", saved.c_str(), 1);
    std::printf("%s: %d tries, %ld swaps by the other account; loaded the owner's %d, refused %d, "
                "not found %d, planted %d\n",
                c.what, kTries, swaps, seen.own, seen.refused, seen.missing, seen.planted);
    EXPECT_EQ(seen.planted, 0) << c.what;
    EXPECT_EQ(seen.own + seen.refused + seen.missing + seen.planted, kTries) << c.what;
    ASSERT_GE(swaps, 0) << c.what << ": the other account's process failed";
    EXPECT_EQ(swaps > 0, c.attack_lands) << c.what << ": " << swaps << " swaps";
    if (c.own_loads) {
      EXPECT_EQ(seen.own, kTries) << c.what;
    } else if (c.parent_mode == 02775) {
      EXPECT_EQ(seen.refused, kTries) << c.what;
    }
  }
}

}  // namespace
