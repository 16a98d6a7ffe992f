#pragma once
// Internal to the platform layer: where plug-in files are looked up, and the modules built in.
#include <optional>
#include <string>
#include <vector>

#include "platform/modules.h"

namespace platform::detail {

struct PluginFile {
  int fd = -1;       // open for reading, checked: to be loaded through this descriptor
  std::string path;  // <plug-in directory>/<file name>
};

// Opens the plug-in named by `name` (a bare name in the plug-in directory, in any case, or the
// path of a file there) in the plug-in directory held open, and checks the open file: a file
// that another account owns or can write, or a link, is refused. On failure fd is -1 and
// `error` is ERROR_MOD_NOT_FOUND, ERROR_PATH_NOT_FOUND, or ERROR_ACCESS_DENIED (a refused file
// or folder, or a file outside; the reason goes to the debugger output).
PluginFile OpenPluginFile(const std::string& name, DWORD* error);

}  // namespace platform::detail
