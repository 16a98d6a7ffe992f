#include "platform/state_root.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/detail/private_group.h"

namespace platform {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr int kMaxLinks = 40;  // as the kernel's own limit on links in one lookup

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// A path as one word of a shell command, for the advice in texts.
std::string ShellWord(const std::string& path) {
  if (!path.empty() && path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789/._-+,:@%=") == std::string::npos) {
    return path;
  }
  std::string word = "'";
  for (char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

std::string OwnerProblem(const struct stat& st, const std::string& path) {
  if (st.st_uid == geteuid() || st.st_uid == 0) return std::string();
  return "refused " + path + ": it belongs to uid " + std::to_string(st.st_uid) +
         ", neither to this user (uid " + std::to_string(geteuid()) + ") nor to root" +
         "; give it to this user (chown " + std::to_string(geteuid()) + " " + ShellWord(path) +
         ") or choose a state root elsewhere (ZUDAZAD_ROOT)";
}

std::string WriteAdvice(const std::string& path) {
  return "; remove their write permission (chmod go-w " + ShellWord(path) + ")";
}

// Empty when a folder may be trusted. Above the state root a folder that others can write is
// trusted while it is sticky (as /tmp): nobody else can then rename or remove what is in it.
// The state root and its folders are written by their owner alone. A group that is the owner's
// private group (no other account in it) is the owner alone.
std::string FolderProblem(const struct stat& st, const std::string& path, bool state_folder) {
  if (std::string problem = OwnerProblem(st, path); !problem.empty()) return problem;
  const bool others_write = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  if (others_write && (state_folder || (st.st_mode & S_ISVTX) == 0) &&
      detail::OthersCanWrite(st)) {
    return "refused " + path + ": group or others can write in it (mode " +
           ModeText(st.st_mode) + ")" + WriteAdvice(path);
  }
  return std::string();
}

std::string Failure(const char* what, const std::string& path, int cause) {
  return std::string(what) + " " + path + ": " + std::strerror(cause);
}

struct Walked {
  int fd = -1;
  bool missing = false;  // a folder on the way is not there (and was not to be made)
  std::string problem;
};

void CloseAll(std::vector<int>* chain) {
  for (int fd : *chain) close(fd);
  chain->clear();
}

// Opens the folder at `path` (absolute, or relative to the working folder) as an O_PATH handle,
// one folder at a time from "/" (or from `start`, whose folder has been checked, with
// `start_path` its path), checking every folder on the way. A link is followed only where a
// trusted folder holds it (only a trusted account could have put it there), and its target is
// walked and checked in the same way. With `create` the missing folders are made owner-only
// and checked once made. The last folder is checked as a folder of the state root.
Walked WalkTo(const std::string& path, bool create, int start = -1,
              const std::string& start_path = std::string()) {
  Walked result;
  std::vector<int> chain;  // the open folders from the start down to where the walk is
  std::vector<std::string> names;
  auto push_components = [&names](const std::string& text) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= text.size()) {
      std::size_t end = text.find('/', at);
      if (end == std::string::npos) end = text.size();
      if (end > at) parts.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) names.push_back(*it);
  };
  std::string shown;  // the path walked so far, for texts
  auto open_root = [&]() -> bool {
    CloseAll(&chain);
    const int fd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      result.problem = Failure("cannot examine", "/", errno);
      return false;
    }
    chain.push_back(fd);
    shown.clear();
    return true;
  };
  std::vector<std::string> shown_chain;
  std::string absolute = path;
  if (start >= 0) {
    const int fd = fcntl(start, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
      result.problem = Failure("cannot examine", start_path, errno);
      return result;
    }
    chain.push_back(fd);
    shown = start_path;
  } else {
    if (absolute.empty() || absolute.front() != '/') {
      std::error_code ec;
      absolute = std::filesystem::absolute(absolute, ec).string();
    }
    if (!open_root()) return result;
    struct stat st {};
    if (fstat(chain.back(), &st) != 0) {
      result.problem = Failure("cannot examine", "/", errno);
      CloseAll(&chain);
      return result;
    }
    if (std::string problem = FolderProblem(st, "/", false); !problem.empty()) {
      result.problem = std::move(problem);
      CloseAll(&chain);
      return result;
    }
  }
  shown_chain.push_back(shown);
  push_components(absolute);
  int links = 0;
  while (!names.empty()) {
    const std::string name = names.back();
    names.pop_back();
    if (name == ".") continue;
    if (name == "..") {
      if (chain.size() > 1) {
        close(chain.back());
        chain.pop_back();
        shown_chain.pop_back();
        shown = shown_chain.back();
      } else if (!shown.empty()) {
        // Above the folder the walk started from: its parent, examined as any folder above.
        const std::string up_path = shown.substr(0, shown.rfind('/'));
        const int up = openat(chain.back(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        if (up < 0 || fstat(up, &st) != 0) {
          result.problem = Failure("cannot examine", up_path.empty() ? "/" : up_path, errno);
          if (up >= 0) close(up);
          break;
        }
        close(chain.back());
        chain.back() = up;
        shown = up_path;
        shown_chain.back() = shown;
        if (std::string problem = FolderProblem(st, shown.empty() ? "/" : shown, false);
            !problem.empty()) {
          result.problem = std::move(problem);
          break;
        }
      }
      continue;
    }
    const std::string here = shown + "/" + name;
    const bool last = names.empty();
    bool made = false;
    int fd = openat(chain.back(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
      if (mkdirat(chain.back(), name.c_str(), kFolderMode) == 0) {
        made = true;
      } else if (errno != EEXIST) {
        result.problem = Failure("cannot create", here, errno);
        break;
      }
      fd = openat(chain.back(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
      const int cause = errno;
      if (cause == ENOENT && !create) {
        result.missing = true;
        break;
      }
      if (cause == ENOTDIR || cause == ELOOP) {
        // In a folder that others can write, a link is followed only where the kernel's
        // protection of such links (fs.protected_symlinks) would follow it: the link is this
        // user's or the folder owner's. The walk reads links itself, so it keeps that rule
        // itself. The entry is examined before it is read: in a sticky folder only its owner,
        // the folder's owner or root can replace it.
        struct stat folder {};
        struct stat entry {};
        const bool examined = fstat(chain.back(), &folder) == 0 &&
                              fstatat(chain.back(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0;
        if (examined && S_ISLNK(entry.st_mode) && detail::OthersCanWrite(folder) &&
            entry.st_uid != geteuid() && entry.st_uid != folder.st_uid) {
          result.problem = "refused " + here + ": a link of uid " + std::to_string(entry.st_uid) +
                           " in a folder others can write (mode " + ModeText(folder.st_mode) +
                           "), neither this user's (uid " + std::to_string(geteuid()) +
                           ") nor the folder owner's (uid " + std::to_string(folder.st_uid) +
                           "); name the folder it leads to itself, or make the link as this user";
          break;
        }
        char target[PATH_MAX];
        const ssize_t n = examined && S_ISLNK(entry.st_mode)
                              ? readlinkat(chain.back(), name.c_str(), target, sizeof target - 1)
                              : -1;
        if (n > 0) {
          if (++links > kMaxLinks) {
            result.problem = Failure("cannot examine", here, ELOOP);
            break;
          }
          target[n] = '\0';
          if (target[0] == '/') {
            if (!open_root()) break;
            shown_chain.assign(1, shown);
          }
          push_components(target);
          continue;
        }
        // A file in the way: nothing can be made below it (and nothing be loaded from it).
        if (!create) {
          result.missing = true;
        } else if (last) {
          result.problem = Failure("cannot create", here, EEXIST);
        } else {
          result.problem = Failure("cannot create", here + "/" + names.back(), ENOTDIR);
        }
        break;
      }
      result.problem = Failure(create ? "cannot create" : "cannot examine", here, cause);
      break;
    }
    chain.push_back(fd);
    shown = here;
    shown_chain.push_back(shown);
    if (made) {
      // The umask may have taken bits away; O_PATH handles take no fchmod.
      chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), kFolderMode);
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
      result.problem = Failure("cannot examine", here, errno);
      break;
    }
    if (std::string problem = FolderProblem(st, here, last); !problem.empty()) {
      result.problem = std::move(problem);
      break;
    }
  }
  if (result.problem.empty() && !result.missing) {
    result.fd = chain.back();
    chain.pop_back();
  }
  CloseAll(&chain);
  return result;
}

std::string Root() {
  const char* root = std::getenv("ZUDAZAD_ROOT");
  return (root != nullptr && *root != '\0') ? root : "/var/lib/zudazad";
}

// The root's path for texts, without a slash at its end.
std::string RootShown() {
  std::string root = Root();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

// Opens the root, and the leaf below it when one is given.
Walked OpenFolder(const char* leaf, bool create) {
  Walked root = WalkTo(Root(), create);
  if (root.fd < 0 || leaf == nullptr || *leaf == '\0') return root;
  Walked folder = WalkTo(leaf, create, root.fd, RootShown());
  close(root.fd);
  return folder;
}

std::string Under(const char* leaf) {
  // Made where missing; a folder that is refused is left as it is, and refused when used.
  Walked folder = OpenFolder(leaf, true);
  if (folder.fd >= 0) close(folder.fd);
  return (std::filesystem::path(Root()) / leaf).string();
}

}  // namespace

StateFolder::~StateFolder() {
  if (fd_ >= 0) close(fd_);
}

StateFolder::StateFolder(StateFolder&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

StateFolder& StateFolder::operator=(StateFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

std::string StateFolder::ProcPath() const { return "/proc/self/fd/" + std::to_string(fd_); }

StateFolder OpenStateFolder(const char* leaf, std::string* problem) {
  Walked folder = OpenFolder(leaf, true);
  if (folder.fd < 0) {
    if (problem != nullptr) *problem = folder.problem;
    return StateFolder();
  }
  if (problem != nullptr) problem->clear();
  const std::string root = Root();
  return StateFolder(folder.fd, leaf == nullptr || *leaf == '\0'
                                    ? root
                                    : (std::filesystem::path(root) / leaf).string());
}

std::string TrustedFileProblem(int fd, const std::string& path) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return Failure("cannot examine", path, errno);
  if (!S_ISREG(st.st_mode)) {
    return "refused " + path + ": it is not a regular file; put the file itself in its place";
  }
  if (std::string problem = OwnerProblem(st, path); !problem.empty()) return problem;
  if (detail::OthersCanWrite(st)) {
    return "refused " + path + ": group or others can write it (mode " + ModeText(st.st_mode) +
           ")" + WriteAdvice(path);
  }
  return std::string();
}

std::string LibraryFileProblem(const std::string& path) {
  std::string at = path;
  for (int links = 0;; ++links) {
    const std::size_t slash = at.rfind('/');
    if (at.empty() || at.front() != '/' || slash + 1 == at.size()) {
      return "refused " + path + ": it is not the absolute path of a file; name it by its full path from /";
    }
    const std::string folder_path = slash == 0 ? "/" : at.substr(0, slash);
    const std::string name = at.substr(slash + 1);
    // Every folder from "/" down is examined, the one that holds the file as strictly as
    // plugins/: nobody else can then swap the file or a folder above it after the check.
    Walked folder = WalkTo(folder_path, false);
    if (!folder.problem.empty()) return folder.problem;
    if (folder.missing) return Failure("cannot examine", at, ENOENT);
    // Examined through an O_PATH handle: its close releases no POSIX lock that the process
    // holds on the file, and the open reads nothing. Where the name is a link, the handle is
    // the link's own (O_NOFOLLOW).
    const int fd = openat(folder.fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    close(folder.fd);
    if (fd < 0) return Failure("cannot examine", at, errno);
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) {
      // A link in a folder that passed: only a trusted account could have put it there. Its
      // target is examined in the same way.
      char target[PATH_MAX];
      const ssize_t n = links < kMaxLinks ? readlinkat(fd, "", target, sizeof target - 1) : -1;
      const int cause = links < kMaxLinks ? errno : ELOOP;
      close(fd);
      if (n <= 0) return Failure("cannot examine", at, n < 0 ? cause : EINVAL);
      target[n] = '\0';
      at = target[0] == '/' ? std::string(target)
                            : (folder_path == "/" ? "" : folder_path) + "/" + target;
      continue;
    }
    std::string problem = TrustedFileProblem(fd, at);
    close(fd);
    return problem;
  }
}

std::string StateRoot() {
  Walked root = OpenFolder(nullptr, true);
  if (root.fd >= 0) close(root.fd);
  return Root();
}

std::string SystemDirectory() { return Under("system"); }
std::string PluginDirectory() { return Under("plugins"); }
std::string LogDirectory() { return Under("log"); }

std::string StateRootProblem() {
  // The root is opened and examined before anything is made inside it.
  for (const char* leaf : {"", "system", "plugins", "log"}) {
    std::string problem;
    StateFolder folder = OpenStateFolder(leaf, &problem);
    if (!folder.IsOpen()) return problem;
    if (access(folder.ProcPath().c_str(), W_OK | X_OK) != 0) {
      const int cause = errno;
      if (std::string why = ProcProblem(); !why.empty()) {
        return "cannot write in " + folder.Path() + ": " + why;
      }
      return Failure("cannot write in", folder.Path(), cause);
    }
  }
  return std::string();
}

std::string StateFolderTrustProblem(const char* leaf) {
  Walked folder = OpenFolder(leaf, false);
  if (folder.fd >= 0) close(folder.fd);
  return folder.problem;
}

std::string StateRootName() { return Root(); }

std::string ProcProblem() {
  // A descriptor of "/" and the path /proc gives for it must lead to the same folder.
  const int fd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::string();  // nothing to tell it by
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  struct stat held {};
  struct stat named {};
  std::string problem;
  if (fstat(fd, &held) == 0) {
    if (stat(path.c_str(), &named) != 0) {
      problem = path + ": " + std::strerror(errno);
    } else if (named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
      problem = path + " does not lead to the descriptor it names";
    }
  }
  close(fd);
  if (problem.empty()) return problem;
  return "the system needs the proc file system mounted at /proc, and it is not (" + problem + ")";
}

}  // namespace platform
