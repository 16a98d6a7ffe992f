#pragma once
#include <string>

namespace platform {

// Everything the system keeps in system places lives under one directory: the value of the
// environment variable ZUDAZAD_ROOT, or /var/lib/zudazad. The folders below are created on
// first use, owner-only (mode 0700) whatever the umask; folders that exist keep their mode.
std::string StateRoot();
std::string SystemDirectory();  // <root>/system: configuration database and ODBC set-up
std::string PluginDirectory();  // <root>/plugins: the only place libraries are loaded from
std::string LogDirectory();     // <root>/log

// Empty when the state root and its folders exist (or could be created) and can be written;
// otherwise what stands in the way, with the path and the system's reason:
// "cannot create /var/lib/zudazad: Permission denied".
std::string StateRootProblem();

}  // namespace platform
