#include "testing/support/temp_state_root.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "testing/support/fuzz_state_root.h"

namespace zudazad::testing {
namespace {

std::string& RootStorage() {
  static std::string root;
  return root;
}

// The process that made the root: a child forked from it (a death test's child in the "fast"
// style) shares the root and must not remove it when it ends.
pid_t& RootOwner() {
  static pid_t owner = 0;
  return owner;
}

// Removes the root if this process made it. A thread of the code under test that is still
// winding down may add a file while the tree is being removed (the removal then stops at the
// directory that filled again), so it tries a few times.
void RemoveRoot() {
  if (RootStorage().empty() || RootOwner() != ::getpid() ||
      std::getenv("ZUDAZAD_KEEP_TEST_ROOT") != nullptr) {
    return;
  }
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::error_code ec;
    std::filesystem::remove_all(RootStorage(), ec);
    if (!std::filesystem::exists(RootStorage(), ec)) return;
  }
}

class StateRootEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // A death test's child that runs the program anew ("threadsafe" style) makes its root
    // inside the root of the test process that started it: should the child end without any
    // clean-up (std::_Exit, a signal), the parent's teardown removes it with its own.
    std::filesystem::path parent = std::filesystem::temp_directory_path();
    const char* inherited = std::getenv("ZUDAZAD_ROOT");
    std::error_code ec;
    if (!GTEST_FLAG_GET(internal_run_death_test).empty() && inherited != nullptr &&
        std::filesystem::is_directory(inherited, ec)) {
      parent = inherited;
    }
    std::string tmpl = (parent / "zudazad-test-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
      FAIL() << "cannot create a temporary state root";
    }
    RootStorage() = tmpl;
    RootOwner() = ::getpid();
    ::setenv("ZUDAZAD_ROOT", tmpl.c_str(), 1);
    // A process that a sanitizer's finding or a fuzz target's finding ends (a seed replay)
    // reaches neither the teardown nor the exit handlers: the root goes then too.
    if (std::getenv("ZUDAZAD_KEEP_TEST_ROOT") == nullptr) RemoveWhenProcessEnds(tmpl);
    // A process that ends with std::exit (a death test's child, a test that ends the program)
    // never reaches the teardown. The handler also runs after the static objects made during
    // the tests are destroyed, so it removes a root that one of them wrote to again.
    std::atexit(RemoveRoot);
  }
  void TearDown() override { RemoveRoot(); }
};

const bool registered = [] {
  ::testing::AddGlobalTestEnvironment(new StateRootEnvironment);
  return true;
}();

}  // namespace

const std::string& TempStateRoot() { return RootStorage(); }

}  // namespace zudazad::testing
