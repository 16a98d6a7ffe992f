// A module of the build installed into the state root's plug-in directory, for the test hosts.
#pragma once

#include <filesystem>
#include <string>

#include "platform/state_root.h"

namespace zudazad::testing {

// Copies built_file into the plug-in directory as name and returns its path there. The new file
// is staged and renamed into place, so that a module of an earlier test that the process still
// has mapped (a module that cannot be unloaded stays) keeps its old file. A hard link stands for
// the copy where the file system allows it: the modules are large. Nothing but the installed
// module stays behind, also when the copy fails.
inline std::string InstallIntoPluginDirectory(const std::string& built_file,
                                              const std::string& name) {
  const std::filesystem::path target = std::filesystem::path(platform::PluginDirectory()) / name;
  const std::filesystem::path staged = target.string() + ".new";
  std::error_code error;
  std::filesystem::remove(staged, error);
  std::filesystem::create_hard_link(built_file, staged, error);
  try {
    if (error) {
      std::filesystem::copy_file(built_file, staged,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::rename(staged, target);
  } catch (...) {
    std::filesystem::remove(staged, error);
    throw;
  }
  // A rename between two links of one file (the same build installed again) leaves both names.
  std::filesystem::remove(staged, error);
  return target.string();
}

}  // namespace zudazad::testing
