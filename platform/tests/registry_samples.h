#pragma once
// Values of every type, written and checked by the registry tests and their second process.
#include <string>
#include <vector>

#include "platform/registry.h"

namespace platform::testing {

struct Sample {
  const char* name;
  DWORD type;
  std::string bytes;
};

inline std::vector<Sample> Samples() {
  const DWORD dword = 0x12345678;
  return {
      {"Text", REG_SZ, std::string("CSTA-Link\0", 10)},
      {"Expand", REG_EXPAND_SZ, std::string("%ROOT%\\bin\0", 11)},
      {"Number", REG_DWORD, std::string(reinterpret_cast<const char*>(&dword), 4)},
      {"Blob", REG_BINARY, std::string("\x00\xFF\x10\x00", 4)},
      {"List", REG_MULTI_SZ, std::string("one\0two\0\0", 9)},
      {"Empty", REG_BINARY, std::string()},
      {"", REG_SZ, std::string("default\0", 8)},
  };
}

inline bool WriteSamples(const char* path) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool ok = true;
  for (const Sample& s : Samples()) {
    ok = ok && RegSetValueExA(key, s.name, 0, s.type, reinterpret_cast<const BYTE*>(s.bytes.data()),
                              static_cast<DWORD>(s.bytes.size())) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return ok;
}

inline bool CheckSamples(const char* path) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  bool ok = true;
  for (const Sample& s : Samples()) {
    BYTE buffer[64];
    DWORD type = 0;
    DWORD size = sizeof buffer;
    ok = ok && RegQueryValueExA(key, s.name, nullptr, &type, buffer, &size) == ERROR_SUCCESS &&
         type == s.type && std::string(reinterpret_cast<char*>(buffer), size) == s.bytes;
  }
  RegCloseKey(key);
  return ok;
}

}  // namespace platform::testing
