#pragma once
// Puts a built library into the plug-in directory of the test's state root.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/state_root.h"

namespace platform::testing {

inline std::string InstallPlugin(const std::string& built, const std::string& name) {
  const std::filesystem::path target = std::filesystem::path(PluginDirectory()) / name;
  std::filesystem::copy_file(built, target, std::filesystem::copy_options::overwrite_existing);
  return target.string();
}

}  // namespace platform::testing
