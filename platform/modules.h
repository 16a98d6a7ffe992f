#pragma once
// Loading libraries. Files are loaded only from the plug-in directory of the state root
// (platform/state_root.h): a bare name is looked up there (also without regard to case, as on
// Windows), a path must lead into it. Some modules live inside this layer and are loaded by
// name without a file; "wsock32.dll" is one (platform/winsock.h).
#include <string>
#include <vector>

#include "platform/win_types.h"

HMODULE LoadLibraryA(LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);
// The full path of a loaded module; a null module is the program itself.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

inline constexpr auto& LoadLibrary = LoadLibraryA;
inline constexpr auto& GetModuleFileName = GetModuleFileNameA;

extern "C" {
// One per program or shared library, made by the toolchain; its address tells the modules apart.
extern void* __dso_handle __attribute__((visibility("hidden")));
}

namespace platform {

struct ModuleExport {
  std::string name;
  FARPROC proc;
};

// Makes `name` loadable without a file, with these exports; replaces an earlier registration.
// Tests use it to stand in for a module or to take one away.
void RegisterBuiltinModule(const std::string& name, std::vector<ModuleExport> exports);
void UnregisterBuiltinModule(const std::string& name);

// Why the calling thread's last LoadLibraryA of a file failed, with the path and what to change
// ("refused /x/plugins/A.so: group or others can write it (mode 0666); ..."); empty after one
// that succeeded. The same text goes to the debugger output.
std::string LastLoadProblem();

// The module that contains `address`, as LoadLibraryA would return it.
HMODULE ModuleFromAddress(const void* address);

// The module that the calling code belongs to (the program or the shared library it is in).
static inline HMODULE ThisModule() { return ModuleFromAddress(&__dso_handle); }

}  // namespace platform
