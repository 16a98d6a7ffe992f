#pragma once
// The set-up the provider's host runs share: the registry-only configuration of the provider
// key and the link server installed into the plug-in directory and registered.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win_types.h"

namespace zudazad::testing {

// A registry-only configuration (one-line mode) of the provider key.
struct ProviderConfiguration {
  DWORD system = 2;
  DWORD port = 9;  // the transport; 9 is TCP
  // When set, the link to the PBX on 127.0.0.1 at this TCP port, with its timing values.
  std::optional<DWORD> pbx_port{};
  DWORD establish_mode = 3;
  DWORD establish_timeout = 3;
  std::optional<DWORD> trace{};
  // Station number and name; the registry-only store numbers its stations from 1.
  std::vector<std::pair<std::string, std::string>> stations{};
};

// Writes the provider key; returns what went wrong, empty on success.
std::string WriteProviderConfiguration(const ProviderConfiguration& config);

// Installs the built link server into the plug-in directory and registers it; returns what
// went wrong, empty on success.
std::string InstallLinkServer(const std::string& built_file);

}  // namespace zudazad::testing
