#pragma once
// Internal to the platform layer: where plug-in files are looked up, and the modules built in.
#include <optional>
#include <string>
#include <vector>

#include "platform/modules.h"

namespace platform::detail {

// The real path of a plug-in named by `name` (a bare name in the plug-in directory, or a path),
// or none with `error` set: ERROR_MOD_NOT_FOUND, or ERROR_ACCESS_DENIED for a file outside.
std::optional<std::string> ResolvePluginPath(const std::string& name, DWORD* error);

}  // namespace platform::detail
