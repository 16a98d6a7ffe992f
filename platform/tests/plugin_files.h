#pragma once
// Puts a built library into the plug-in directory of the test's state root.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/state_root.h"

namespace platform::testing {

// Installed with mode 0755 whatever the umask the build ran under (its outputs may be 0775).
inline std::string InstallPlugin(const std::string& built, const std::string& name) {
  const std::filesystem::path target = std::filesystem::path(PluginDirectory()) / name;
  std::filesystem::copy_file(built, target, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(target, static_cast<std::filesystem::perms>(0755));
  return target.string();
}

}  // namespace platform::testing
