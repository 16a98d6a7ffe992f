// The folders a fuzz target's process makes go however the process ends.
#include "testing/support/fuzz_state_root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/support/temp_state_root.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZUDAZAD_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The check for __has_feature stands in its own #if because a compiler without it could not parse
// the call, even behind a defined() in the same condition.
#define ZUDAZAD_ASAN 1
#endif
#endif

namespace {

using zudazad::testing::MakeFuzzFolder;

// A folder with a file and a folder with a file in it, in parent.
void MakeFullFolder(const std::string& parent) {
  const std::string dir = MakeFuzzFolder({parent + "/absent", parent}, "fuzz-test");
  // This runs in a death test's child. Ending by a signal fails the test that expects exit code 0,
  // so a folder that was never made cannot pass there as one that was removed.
  if (dir.empty()) std::abort();
  std::filesystem::create_directory(dir + "/log");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // process ends.
  std::ofstream(dir + "/registry.db") << "kept";
  std::ofstream(dir + "/log/events") << "kept";
}

TEST(FuzzFolders, GoHoweverTheProcessEnds) {
  struct Case {
    const char* way;
    void (*end)();
    const char* says;
  };
  const Case cases[] = {
      {"exit", [] { std::exit(3); }, ""},
      {"a finding of the target", [] { zudazad::testing::FuzzFinding("planted"); },
       "finding: planted"},
#ifdef ZUDAZAD_ASAN
      {"a sanitizer's finding",
       [] {
         // The write lands one past the single element on purpose; volatile keeps the compiler
         // from dropping it.
         volatile char* octets = new char[1];
         octets[1] = 1;
       },
       "heap-buffer-overflow"},
#endif
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    // Each case gets its own folder (ends-0, ends-1), so leftovers of one cannot fail the next.
    const std::string parent = zudazad::testing::TempStateRoot() + "/ends-" + std::to_string(n++);
    std::filesystem::create_directory(parent);
    const auto end = c.end;
    EXPECT_DEATH(
        {
          MakeFullFolder(parent);
          end();
        },
        c.says);
    EXPECT_TRUE(std::filesystem::is_empty(parent));
  }
}

// A forked child neither removes its parent's folders nor leaves its own.
TEST(FuzzFolders, EachProcessRemovesOnlyItsOwn) {
  const std::string parent = zudazad::testing::TempStateRoot() + "/own";
  std::filesystem::create_directory(parent);
  const std::string mine = MakeFuzzFolder({parent}, "fuzz-parent");
  ASSERT_FALSE(mine.empty());
  EXPECT_EXIT(
      {
        MakeFullFolder(parent);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(std::filesystem::is_directory(mine));
  std::size_t left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(parent)) {
    (void)entry;
    ++left;
  }
  // Two entries would mean the child left its folder, none that it removed this process's.
  EXPECT_EQ(left, 1u);
}

}  // namespace
