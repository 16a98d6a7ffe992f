#include "platform/state_root.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace platform {
namespace {

constexpr mode_t kFolderMode = 0700;

// Creates dir and the folders above it that are missing, each owner-only whatever the umask
// (others must not replace a plug-in or point the data source at a library of their own).
// Folders that exist keep their mode. On failure *error names the path and the system's reason.
bool MakeFolders(const std::filesystem::path& dir, std::string* error) {
  std::filesystem::path partial;
  for (const auto& part : dir) {
    partial /= part;
    if (partial == partial.root_path() || part.empty()) continue;
    if (mkdir(partial.c_str(), kFolderMode) == 0) {
      chmod(partial.c_str(), kFolderMode);  // the umask may have taken bits away
      continue;
    }
    const int cause = errno;
    if (cause == EEXIST) continue;  // a file in the way fails the next step
    if (error != nullptr)
      *error = "cannot create " + partial.string() + ": " + std::strerror(cause);
    return false;
  }
  struct stat st {};
  if (stat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    if (error != nullptr) *error = "cannot create " + dir.string() + ": " + std::strerror(EEXIST);
    return false;
  }
  if (access(dir.c_str(), W_OK | X_OK) != 0) {
    const int cause = errno;
    if (error != nullptr) *error = "cannot write in " + dir.string() + ": " + std::strerror(cause);
    return false;
  }
  return true;
}

// Empty when dir is missing or may be trusted, else the path and the reason.
std::string TrustProblem(const std::filesystem::path& dir) {
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) {
    const int cause = errno;
    if (cause == ENOENT || cause == ENOTDIR) return std::string();
    return "cannot examine " + dir.string() + ": " + std::strerror(cause);
  }
  if (st.st_uid != geteuid() && st.st_uid != 0) {
    return "refused " + dir.string() + ": it belongs to uid " + std::to_string(st.st_uid) +
           ", neither to this user (uid " + std::to_string(geteuid()) + ") nor to root";
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return "refused " + dir.string() + ": group or others can write in it (mode " + mode + ")";
  }
  return std::string();
}

std::string Root() {
  const char* root = std::getenv("ZUDAZAD_ROOT");
  return (root != nullptr && *root != '\0') ? root : "/var/lib/zudazad";
}

std::string Under(const char* leaf) {
  std::filesystem::path dir = std::filesystem::path(StateRoot()) / leaf;
  MakeFolders(dir, nullptr);
  return dir.string();
}

}  // namespace

std::string StateRoot() {
  std::string path = Root();
  MakeFolders(path, nullptr);
  return path;
}

std::string SystemDirectory() { return Under("system"); }
std::string PluginDirectory() { return Under("plugins"); }
std::string LogDirectory() { return Under("log"); }

std::string StateRootProblem() {
  const std::filesystem::path root = Root();
  std::string error;
  // The root is examined before anything is made inside it.
  for (const char* leaf : {"", "system", "plugins", "log"}) {
    const bool trusted_folder = std::strcmp(leaf, "log") != 0;
    const std::filesystem::path dir = *leaf == '\0' ? root : root / leaf;
    if (!MakeFolders(dir, &error)) return error;
    if (trusted_folder) {
      if (std::string problem = TrustProblem(dir); !problem.empty()) return problem;
    }
  }
  return std::string();
}

std::string StateFolderTrustProblem(const char* leaf) {
  const std::filesystem::path root = Root();
  if (std::string problem = TrustProblem(root); !problem.empty()) return problem;
  if (leaf == nullptr || *leaf == '\0') return std::string();
  return TrustProblem(root / leaf);
}

}  // namespace platform
