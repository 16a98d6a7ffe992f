// A library that tells, by making the file that PLANTED_MARKER names, that a process loaded it:
// the tests plant it where a set-up file names the library of a data source's driver.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

__attribute__((constructor)) static void MarkLoaded() {
  if (const char* marker = std::getenv("PLANTED_MARKER")) {
    const int fd = ::open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }
}
