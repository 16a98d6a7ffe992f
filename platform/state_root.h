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

// Empty when the state root and its folders exist (or could be created), can be written and
// may be trusted (see StateFolderTrustProblem); otherwise what stands in the way, with the path
// and the reason: "cannot create /var/lib/zudazad: Permission denied".
std::string StateRootProblem();

// Empty when the state root and, when `leaf` is given ("plugins", "system"), that folder of it
// may be trusted: each missing, or owned by this user or root and writable by no one else.
// Otherwise the path and the reason: "refused /srv/zz/plugins: group or others can write in
// it (mode 0777)". Nothing is loaded, and no setting is read, from a folder that is refused:
// another account could have put it there.
std::string StateFolderTrustProblem(const char* leaf = nullptr);

}  // namespace platform
