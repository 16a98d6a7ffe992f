#include "testing/support/fuzz_state_root.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The sanitizers' death callback (a process built without them has none), and libFuzzer's
// driver, there only in a libFuzzer target.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)(void));
extern "C" __attribute__((weak)) int LLVMFuzzerRunDriver(int* argc, char*** argv,
                                                         int (*test)(const std::uint8_t* data,
                                                                     std::size_t size));

namespace zudazad::testing {
namespace {

// The folders, kept in fixed storage: they are removed from a signal handler or a sanitizer's
// report, where nothing may be allocated.
constexpr int kMaxFolders = 4;
char g_folders[kMaxFolders][PATH_MAX];
pid_t g_owners[kMaxFolders];  // the process that made each: a forked child leaves its parent's
int g_count = 0;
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
    // Small: the removal may run on a sanitizer's signal stack (its report of a deadly
    // signal), with a frame of this for each level of the folder. An entry takes at most 280.
    alignas(8) char buffer[1024];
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

// Every sanitizer runtime of the process gets the callback: g++ loads UndefinedBehaviorSanitizer
// as a library of its own beside AddressSanitizer, each with its own callback.
void SetDeathCallbacks() {
  using Setter = void (*)(void (*)(void));
  Setter first = __sanitizer_set_death_callback;
  if (first != nullptr) first(RemoveFuzzFolders);
  if (void* ubsan = ::dlopen("libubsan.so.1", RTLD_LAZY | RTLD_NOLOAD)) {
    auto other = reinterpret_cast<Setter>(::dlsym(ubsan, "__sanitizer_set_death_callback"));
    if (other != nullptr && other != first) other(RemoveFuzzFolders);
    ::dlclose(ubsan);
  }
}

}  // namespace

void RemoveFuzzFolders() {
  const pid_t self = ::getpid();
  for (int i = 0; i < g_count; ++i) {
    if (g_owners[i] == self) RemoveAt(AT_FDCWD, g_folders[i], 0);
  }
}

std::string FuzzTempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

bool RemoveWhenProcessEnds(const std::string& folder) {
  if (g_count == kMaxFolders || folder.size() >= PATH_MAX) return false;
  if (g_count == 0) {
    std::atexit(RemoveFuzzFolders);
    // A sanitizer ends the process through its death callback. libFuzzer keeps that for itself
    // (it saves the input there), so in a libFuzzer target the sanitizer's report (below) and
    // the _Exit wrapper remove the folders; elsewhere (a test, a seed replay) the callback does,
    // also where a sanitizer ends the process without a report's summary.
    if (LLVMFuzzerRunDriver == nullptr) SetDeathCallbacks();
  }
  std::memcpy(g_folders[g_count], folder.c_str(), folder.size() + 1);
  g_owners[g_count] = ::getpid();
  ++g_count;
  return true;
}

std::string MakeFuzzFolder(std::initializer_list<std::string> folders, const std::string& name) {
  for (const std::string& folder : folders) {
    std::string dir = folder + "/" + name + "-XXXXXX";
    if (dir.size() >= PATH_MAX || ::mkdtemp(dir.data()) == nullptr) continue;
    if (!RemoveWhenProcessEnds(dir)) {
      ::rmdir(dir.c_str());
      return {};
    }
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
