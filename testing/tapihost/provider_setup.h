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
  // The heartbeat's check interval and time-out in seconds; 0 and 0 leave it off.
  DWORD check_interval = 0;
  DWORD check_timeout = 0;
  std::optional<DWORD> trace{};
  // When set, the garbage collection's interval and the invoke time-out, in seconds.
  std::optional<DWORD> garbage{};
  std::optional<DWORD> max_invoke_timeout{};
  // Station number and name; the registry-only store numbers its stations from 1.
  std::vector<std::pair<std::string, std::string>> stations{};
};

// Writes the provider key; returns what went wrong, empty on success.
std::string WriteProviderConfiguration(const ProviderConfiguration& config);

// Installs the built link server into the plug-in directory and registers it; returns what
// went wrong, empty on success.
std::string InstallLinkServer(const std::string& built_file);

}  // namespace zudazad::testing
