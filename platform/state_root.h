#pragma once
#include <string>

namespace platform {

// Everything the system keeps in system places lives under one directory: the value of the
// environment variable ZUDAZAD_ROOT, or /var/lib/zudazad. The folders below are created on
// first use.
std::string StateRoot();
std::string SystemDirectory();  // <root>/system: configuration database and ODBC set-up
std::string PluginDirectory();  // <root>/plugins: the only place libraries are loaded from
std::string LogDirectory();     // <root>/log

}  // namespace platform
