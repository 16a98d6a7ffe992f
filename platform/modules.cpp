#include "platform/modules.h"

#include <dlfcn.h>
#include <strings.h>

#include <string>

#include "platform/state_root.h"
#include "platform/winsock.h"

namespace {
char g_wsock32_marker;
// The handle of the built-in "wsock32.dll".
HMODULE Wsock32() { return reinterpret_cast<HMODULE>(&g_wsock32_marker); }
}

HMODULE LoadLibraryA(const char* name) {
  if (!name || !*name) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (strcasecmp(name, "wsock32.dll") == 0) return Wsock32();
  // Only a plain file name, and only from the plugin directory.
  const std::string file = name;
  if (file.find('/') != std::string::npos || file == "." || file == "..") {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* handle = ::dlopen((platform::PluginDirectory() + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return static_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  void* fn = nullptr;
  if (module == Wsock32()) {
    fn = platform::WinsockEntry(name);
  } else if (module && name) {
    fn = ::dlsym(module, name);
  }
  if (!fn) SetLastError(ERROR_PROC_NOT_FOUND);
  return reinterpret_cast<FARPROC>(fn);
}

BOOL FreeLibrary(HMODULE module) {
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (module == Wsock32()) return TRUE;
  return ::dlclose(module) == 0 ? TRUE : FALSE;
}
