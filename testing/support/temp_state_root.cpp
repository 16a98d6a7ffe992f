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
    std::string tmpl = (std::filesystem::temp_directory_path() / "zudazad-test-XXXXXX").string();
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
