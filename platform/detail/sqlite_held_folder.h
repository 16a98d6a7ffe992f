#pragma once
// Internal to the platform layer: SQLite files opened in a folder that is held open.

namespace platform::detail {

// The name of an SQLite file system that takes a path "/proc/self/fd/<folder>/<file>" as it is
// given. SQLite's own resolves the links on a path before it opens the file, which would lead
// through the folder's path again (another account could have swapped a folder on it since);
// with this one the database, its journal and its write-ahead files are all opened in the
// folder held open. Other paths are resolved as SQLite does. Registered on first use.
const char* HeldFolderVfs();

// Makes that file system the process's default, for a library that opens SQLite files without
// naming one (the SQLite ODBC driver): it then opens "/proc/self/fd/<folder>/<file>" in the
// folder held open too. Paths of another form are opened as before.
void MakeHeldFolderVfsTheDefault();

}  // namespace platform::detail
