#pragma once
// The provider key of the test's registry: the variant switch and a few values.
#include <string>

#include "TSP/Revi_3de/store/zevo_reg.h"
#include "platform/registry.h"

namespace revi3de_ui::testing {

inline void SetProviderText(const char* name, const std::string& text) {
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, revi3de::kProviderKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                  &key, nullptr);
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>(text.size() + 1));
  RegCloseKey(key);
}
inline void DeleteProviderKey() { RegDeleteKeyA(HKEY_LOCAL_MACHINE, revi3de::kProviderKey); }
// The registry-only variant (true) or the database variant.
inline void SetVariant(bool registryOnly) {
  SetProviderText("Vuzize460", registryOnly ? "No" : "Yes");
}

}  // namespace revi3de_ui::testing
