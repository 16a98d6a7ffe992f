#pragma once
// The state root of a fuzz target's process: made once, in memory or in the temporary folder,
// and removed with everything in it when the process exits (after the last seed of a replay,
// when libFuzzer's time or run limit is reached), so that no run leaves one behind.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>

namespace zudazad::testing {

inline std::string& FuzzStateRootPath() {
  static std::string* root = new std::string;  // still there when the exit handlers run
  return *root;
}

// Removes the process's state root; also called before a finding ends the process.
inline void RemoveFuzzStateRoot() {
  std::string& root = FuzzStateRootPath();
  if (root.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  root.clear();
}

// The temporary folder: TMPDIR, or /tmp.
inline std::string FuzzTempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

// Makes "<folder>/<name>-XXXXXX" in the first of `folders` that takes it, points ZUDAZAD_ROOT
// at it and has it removed at exit. False when no folder takes it.
inline bool UseFuzzStateRoot(std::initializer_list<std::string> folders, const std::string& name) {
  if (!FuzzStateRootPath().empty()) return true;
  for (const std::string& folder : folders) {
    std::string dir = folder + "/" + name + "-XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) continue;
    FuzzStateRootPath() = dir;
    std::atexit(RemoveFuzzStateRoot);
    ::setenv("ZUDAZAD_ROOT", dir.c_str(), 1);
    return true;
  }
  return false;
}

}  // namespace zudazad::testing
