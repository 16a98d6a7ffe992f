#pragma once
// The record locks (fcntl) that this process holds on a file: SQLite keeps its transactions'
// locks there, and a process that closes any descriptor of the file loses every one of them.
#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace platform::testing {

// The number of locks this process holds on the file at path; -1 when it cannot be told. Read
// from the lock lines of the process's descriptors of the file (/proc/self/fdinfo), which the
// kernel writes whole for each descriptor; /proc/locks, read while other processes lock and
// unlock, can show a lock twice or miss one.
inline int LocksHeldOn(const std::string& path) {
  struct stat file {};
  if (stat(path.c_str(), &file) != 0) return -1;
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  // One owner's locks never overlap: a lock is its kind and its range.
  std::set<std::string> locks;
  while (const dirent* entry = readdir(fds)) {
    if (entry->d_name[0] == '.') continue;
    // By the descriptor's path, which another thread's descriptors may come and go under.
    struct stat st {};
    const std::string fd = std::string("/proc/self/fd/") + entry->d_name;
    if (stat(fd.c_str(), &st) != 0 || st.st_dev != file.st_dev || st.st_ino != file.st_ino) {
      continue;
    }
    // "lock:	1: POSIX  ADVISORY  WRITE 4711 fe:00:1234 1073741825 1073741825"
    std::ifstream info(std::string("/proc/self/fdinfo/") + entry->d_name);
    std::string line;
    while (std::getline(info, line)) {
      std::istringstream fields(line);
      std::string tag, number, kind, advisory, mode, owner, id, start, end;
      fields >> tag >> number >> kind >> advisory >> mode >> owner >> id >> start >> end;
      if (tag == "lock:" && kind == "POSIX") locks.insert(mode + " " + start + " " + end);
    }
  }
  closedir(fds);
  return static_cast<int>(locks.size());
}

}  // namespace platform::testing
