/*
 * Prepares what a provider needs before a host loads it: its registry values and a registered link
 * server. The two functions do not call each other, and both report failure as text, with an empty
 * string for success. The configuration goes value by value under one key. The server is first
 * copied into the plug-in directory and then loaded by the same name, so that its own export can
 * register it.
 */
#include "testing/tapihost/provider_setup.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Asn1/asn1_file.h"
#include "platform/hresult.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/state_root.h"
#include "testing/support/plugin_install.h"

namespace zudazad::testing {

std::string WriteProviderConfiguration(const ProviderConfiguration& config) {
  HKEY key = nullptr;
  // Opens the key when it already exists, so a value that this call does not write keeps its
  // earlier contents.
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Revi_3de", 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return "cannot write the provider key";
  }
  const auto text = [&](const char* name, const std::string& value) {
    // REG_SZ data counts its terminating zero, so "No" is stored as 3 bytes.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
  };
  const auto dword = [&](const char* name, DWORD value) {
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  };
  text("Vuzize460", "No");  // the registry-only configuration
  dword("System", config.system);
  dword("Port", config.port);
  if (config.pbx_port) {
    dword("IPaddress00", 0x7F000001);
    dword("IPport00", *config.pbx_port);
    dword("EstablishCSTAMode", config.establish_mode);
    dword("EstablishCSTATimeOut", config.establish_timeout);
    dword("CheckInterval", config.check_interval);
    dword("CheckTimeOut", config.check_timeout);
    dword("TransmissionInterval", 0);
  }
  if (config.trace) dword("Trace", *config.trace);
  if (config.garbage) dword("Garbage", *config.garbage);
  if (config.max_invoke_timeout) dword("MaxInvokeTimeOut", *config.max_invoke_timeout);
  dword("NumStations", static_cast<DWORD>(config.stations.size()));
  char name[32];
  for (std::size_t i = 0; i < config.stations.size(); ++i) {
    // Index 0 gives StationID00001, as the numbers start at 1 and are padded to five digits.
    std::snprintf(name, sizeof name, "StationID%05zu", i + 1);
    text(name, config.stations[i].first);
    std::snprintf(name, sizeof name, "StationName%05zu", i + 1);
    text(name, config.stations[i].second);
    std::snprintf(name, sizeof name, "StationFlag%05zu", i + 1);
    dword(name, 0);
  }
  RegCloseKey(key);
  return {};
}

std::string InstallLinkServer(const std::string& built_file) {
  if (const std::string problem = platform::StateRootProblem(); !problem.empty()) {
    return "state root: " + problem;
  }
  try {
    InstallIntoPluginDirectory(built_file, kAsn1ServerFile);
  } catch (const std::filesystem::filesystem_error& e) {
    return "cannot install the link server: " + e.code().message();
  }
  HMODULE module = LoadLibraryA(kAsn1ServerFile);
  if (module == nullptr) return "cannot load the link server: " + platform::LastLoadProblem();
  auto reg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer"));
  // A missing export is treated like a failed registration.
  const HRESULT hr = reg != nullptr ? reg() : E_FAIL;
  FreeLibrary(module);
  // Only S_OK passes; another success code such as S_FALSE counts as failure here.
  if (hr != S_OK) return "registering the link server failed";
  return {};
}

}  // namespace zudazad::testing
