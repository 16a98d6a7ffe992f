// A module of the build installed into the state root's plug-in directory, for the test hosts.
#pragma once

#include <filesystem>
#include <string>

#include "platform/state_root.h"

namespace zudazad::testing {

// The mode of an installed plug-in whose built file has mode `built`, whatever the umask the
// build ran under: 0755, or 0644 for a file that is not executable. A build under umask 002
// makes its outputs group-writable.
inline std::filesystem::perms InstalledPluginMode(std::filesystem::perms built) {
  using std::filesystem::perms;
  return (built & (perms::owner_exec | perms::group_exec | perms::others_exec)) != perms::none
             ? static_cast<perms>(0755)
             : static_cast<perms>(0644);
}

// Copies built_file into the plug-in directory as name, with InstalledPluginMode, and returns
// its path there. The new file is staged and renamed into place, so that a module of an earlier
// test that the process still has mapped (a module that cannot be unloaded stays) keeps its old
// file. A hard link stands for the copy where the file system allows it and the built file has
// that mode already: the modules are large. Nothing but the installed module stays behind, also
// when the copy fails.
inline std::string InstallIntoPluginDirectory(const std::string& built_file,
                                              const std::string& name) {
  const std::filesystem::path target = std::filesystem::path(platform::PluginDirectory()) / name;
  const std::filesystem::path staged = target.string() + ".new";
  const std::filesystem::perms built = std::filesystem::status(built_file).permissions();
  const std::filesystem::perms mode = InstalledPluginMode(built);
  std::error_code error;
  std::filesystem::remove(staged, error);
  bool linked = false;
  if (built == mode) {
    std::filesystem::create_hard_link(built_file, staged, error);
    linked = !error;
  }
  try {
    if (!linked) {
      // A private copy, whose mode is changed without touching the build's file.
      std::filesystem::copy_file(built_file, staged,
                                 std::filesystem::copy_options::overwrite_existing);
      std::filesystem::permissions(staged, mode);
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
