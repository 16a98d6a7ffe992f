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

// Empty when the state root and, when `leaf` is given ("plugins", "system", "log"), that folder
// of it may be trusted: every folder from "/" down to it is owned by this user or root, the
// folders above the root are writable by no one else unless sticky (as /tmp), and the root and
// its folders are writable by no one else at all (what the owner's private group can write is
// the owner's alone); a folder that is missing stands in no one's way (it is made owner-only and
// checked when it is opened). Otherwise the path, the reason and what to change: "refused
// /srv/zz/plugins: group or others can write in it (mode 0777); remove their write permission
// (chmod go-w /srv/zz/plugins)". Nothing is loaded,
// and no setting is read, from a folder that is refused: another account could have put it
// there.
std::string StateFolderTrustProblem(const char* leaf = nullptr);

// A folder of the state root held open, so that what is opened in it is what was checked:
// another account cannot swap a folder on the way once it is open. The descriptor is an
// O_PATH handle; files are opened relative to it (openat) or through ProcPath().
class StateFolder {
 public:
  StateFolder() = default;
  StateFolder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~StateFolder();
  StateFolder(StateFolder&& other) noexcept;
  StateFolder& operator=(StateFolder&& other) noexcept;
  StateFolder(const StateFolder&) = delete;
  StateFolder& operator=(const StateFolder&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  const std::string& Path() const { return path_; }  // the path it was opened by, for texts
  // "/proc/self/fd/<fd>": a path that leads to this very folder, for libraries that take paths.
  std::string ProcPath() const;

 private:
  int fd_ = -1;
  std::string path_;
};

// Opens the state root (leaf null or "") or one of its folders, walking from "/" one folder at
// a time without following a link that no trusted folder holds, and checking each folder as
// StateFolderTrustProblem does. Missing folders of the state root are made owner-only and
// checked once made. A folder that is refused or cannot be opened gives a closed StateFolder
// and *problem (when given) its path and reason.
StateFolder OpenStateFolder(const char* leaf, std::string* problem);

// Empty when the file open at fd may be trusted: a regular file that belongs to this user or to
// root and that neither group (unless the owner's private group) nor others can write.
// Otherwise "refused <path>: <reason>; <what to change>".
std::string TrustedFileProblem(int fd, const std::string& path);

// Empty when the library file at the absolute `path` passes the check of a plug-in: every folder
// from "/" down to it may be trusted (as StateFolderTrustProblem checks them; the folder that
// holds it is writable by no one else), a link is followed only where such a folder holds it,
// and the file is a regular file of this user or root that neither group nor others can write.
// For libraries that another library loads by path (the ODBC driver manager). Otherwise the path
// and the reason: "refused /x/lib.so: group or others can write it (mode 0666)".
std::string LibraryFileProblem(const std::string& path);

// The state root's path as it is named (ZUDAZAD_ROOT, or /var/lib/zudazad), without a look at
// the disk: nothing is opened, made or examined. For naming the files of a store that is open
// already; the root is examined when a store or a file in it is opened.
std::string StateRootName();

// Empty when the paths of ProcPath() lead to the descriptors they name. Otherwise why not, for
// the errors of whatever failed for it: the files of the state root are opened through
// /proc/self/fd, so the system needs /proc mounted.
std::string ProcProblem();

}  // namespace platform
