#pragma once
// The scratch store of the registry benchmarks: a state root `depth` folders below the
// temporary folder, made owner-only, with one key open and one value in it. The registry is
// opened by the first call, before anything is measured.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/registry.h"

namespace bench_registry {

class OpenStore {
 public:
  explicit OpenStore(int depth) {
    top_ = std::filesystem::temp_directory_path() /
           ("zudazad-bench-registry-" + std::to_string(::getpid()));
    std::filesystem::path root = top_;
    for (int i = 1; i < depth; ++i) root /= std::string("d").append(std::to_string(i));
    std::filesystem::create_directories(root);
    for (std::filesystem::path p = root; p != top_.parent_path(); p = p.parent_path()) {
      ::chmod(p.c_str(), 0700);
    }
    ::setenv("ZUDAZAD_ROOT", root.c_str(), 1);
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Bench", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key_, nullptr) != ERROR_SUCCESS) {
      key_ = nullptr;
    }
    Write(1);
  }
  ~OpenStore() {
    if (key_ != nullptr) RegCloseKey(key_);
    std::error_code ignored;
    std::filesystem::remove_all(top_, ignored);
  }
  OpenStore(const OpenStore&) = delete;
  OpenStore& operator=(const OpenStore&) = delete;

  bool ok() const { return key_ != nullptr; }

  // One value read from the open key.
  bool Read() {
    DWORD value = 0;
    DWORD size = sizeof value;
    return RegQueryValueExA(key_, "Value", nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                            &size) == ERROR_SUCCESS;
  }
  // One value written to the open key (its own transaction, on the disk when it returns).
  bool Write(DWORD value) {
    return RegSetValueExA(key_, "Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value) == ERROR_SUCCESS;
  }

 private:
  std::filesystem::path top_;
  HKEY key_ = nullptr;
};

}  // namespace bench_registry
