#include "platform/state_root.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {
namespace {

std::string Under(const char* leaf) {
  std::filesystem::path dir = std::filesystem::path(StateRoot()) / leaf;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir.string();
}

}  // namespace

std::string StateRoot() {
  const char* root = std::getenv("ZUDAZAD_ROOT");
  std::string path = (root != nullptr && *root != '\0') ? root : "/var/lib/zudazad";
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return path;
}

std::string SystemDirectory() { return Under("system"); }
std::string PluginDirectory() { return Under("plugins"); }
std::string LogDirectory() { return Under("log"); }

}  // namespace platform
