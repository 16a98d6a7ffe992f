#include "testing/support/temp_state_root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace zudazad::testing {
namespace {

std::string& RootStorage() {
  static std::string root;
  return root;
}

class StateRootEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // A death test's child that runs the program anew ("threadsafe" style) makes its root
    // inside the root of the test process that started it: the child often ends without
    // tearing down (std::exit, std::_Exit), and the parent's teardown removes it with its own.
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
    ::setenv("ZUDAZAD_ROOT", tmpl.c_str(), 1);
  }
  void TearDown() override {
    if (!RootStorage().empty() && std::getenv("ZUDAZAD_KEEP_TEST_ROOT") == nullptr) {
      std::error_code ec;
      std::filesystem::remove_all(RootStorage(), ec);
    }
  }
};

const bool registered = [] {
  ::testing::AddGlobalTestEnvironment(new StateRootEnvironment);
  return true;
}();

}  // namespace

const std::string& TempStateRoot() { return RootStorage(); }

}  // namespace zudazad::testing
