#include "testing/support/fuzz_state_root.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zudazad::testing {
namespace {

// The folders, kept in fixed storage: they are removed from a signal handler or a sanitizer's
// report, where nothing may be allocated.
constexpr int kMaxFolders = 4;
char g_folders[kMaxFolders][PATH_MAX];
int g_count = 0;
pid_t g_owner = 0;  // the process that made them; a forked child leaves them alone
char g_input[256] = "";  // the input that runs now, when one was named

void SayInput() {
  if (g_input[0] == '\0') return;
  const char prefix[] = "finding in input: ";
  (void)!::write(STDERR_FILENO, prefix, sizeof prefix - 1);
  (void)!::write(STDERR_FILENO, g_input, std::strlen(g_input));
  (void)!::write(STDERR_FILENO, "\n", 1);
}

// Removes the entry `name` of the folder open as `parent`, a folder with everything in it.
void RemoveAt(int parent, const char* name, int depth) {
  if (::unlinkat(parent, name, 0) == 0) return;
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  // Entries removed while the folder is read may hide others: it is read again until it can go.
  for (int pass = 0; pass < 8; ++pass) {
    alignas(8) char buffer[4096];
    long n = 0;
    while ((n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
      for (long at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
        at += entry->d_reclen;
        const char* entryName = entry->d_name;
        if (std::strcmp(entryName, ".") == 0 || std::strcmp(entryName, "..") == 0) continue;
        if (depth < 16) RemoveAt(fd, entryName, depth + 1);
      }
    }
    if (::unlinkat(parent, name, AT_REMOVEDIR) == 0) break;
    ::lseek(fd, 0, SEEK_SET);
  }
  ::close(fd);
}

}  // namespace

void RemoveFuzzFolders() {
  if (g_count == 0 || ::getpid() != g_owner) return;
  for (int i = 0; i < g_count; ++i) RemoveAt(AT_FDCWD, g_folders[i], 0);
  g_count = 0;
}

std::string FuzzTempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

std::string MakeFuzzFolder(std::initializer_list<std::string> folders, const std::string& name) {
  if (g_count == kMaxFolders) return {};
  for (const std::string& folder : folders) {
    std::string dir = folder + "/" + name + "-XXXXXX";
    if (dir.size() >= PATH_MAX || ::mkdtemp(dir.data()) == nullptr) continue;
    if (g_count == 0) {
      g_owner = ::getpid();
      std::atexit(RemoveFuzzFolders);
    }
    std::memcpy(g_folders[g_count], dir.c_str(), dir.size() + 1);
    ++g_count;
    return dir;
  }
  return {};
}

bool UseFuzzStateRoot(std::initializer_list<std::string> folders, const std::string& name) {
  static std::string* root = new std::string;
  if (root->empty()) *root = MakeFuzzFolder(folders, name);
  if (root->empty()) return false;
  ::setenv("ZUDAZAD_ROOT", root->c_str(), 1);
  return true;
}

void FuzzFinding(const char* what) {
  std::fprintf(stderr, "finding: %s\n", what);
  SayInput();
  RemoveFuzzFolders();
  std::abort();
}

void NameFuzzInput(const char* name) {
  g_input[0] = '\0';
  if (name != nullptr) std::snprintf(g_input, sizeof g_input, "%s", name);
}

}  // namespace zudazad::testing

// A sanitizer calls this when it has reported a finding, before the process ends (through its
// death callback, which libFuzzer keeps for itself to save the input). The folders go first;
// then the summary is written as the sanitizer's own version writes it.
extern "C" void __sanitizer_report_error_summary(const char* summary) {
  zudazad::testing::RemoveFuzzFolders();
  zudazad::testing::SayInput();
  const std::size_t length = std::strlen(summary);
  (void)!::write(STDERR_FILENO, summary, length);
  (void)!::write(STDERR_FILENO, "\n", 1);
}
