#pragma once
// Loading libraries: "wsock32.dll" is built in; every other name is a shared library in the
// plugin directory (platform::PluginDirectory()), never found through a search path.
#include "platform/win_types.h"

HMODULE LoadLibraryA(const char* name);
FARPROC GetProcAddress(HMODULE module, const char* name);
BOOL FreeLibrary(HMODULE module);
