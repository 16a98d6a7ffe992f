#include "testing/support/demo_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/state_root.h"

namespace zudazad::testing {
namespace {

bool TracingAsked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--trace") return true;
  }
  const char* env = std::getenv("ZUDAZAD_TRACE");
  return env != nullptr && *env != '\0' && std::string_view(env) != "0";
}

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Whether path lies below dir (neither needs to exist).
bool Inside(const std::filesystem::path& path, const std::filesystem::path& dir) {
  std::error_code path_error;
  std::error_code dir_error;
  const std::filesystem::path full = std::filesystem::weakly_canonical(path, path_error);
  const std::filesystem::path base = std::filesystem::weakly_canonical(dir, dir_error);
  if (path_error || dir_error) return false;
  const std::filesystem::path relative = full.lexically_relative(base);
  return !relative.empty() && relative != "." && *relative.begin() != "..";
}

}  // namespace

void UseDemoStateRoot(const char* demo) {
  const std::filesystem::path build = ZUDAZAD_BUILD_DIR;
  const char* named = std::getenv("ZUDAZAD_ROOT");
  if (named != nullptr && *named != '\0' && Inside(named, build)) return;
  const std::string own = (build / "state").string();
  if (named != nullptr && *named != '\0') {
    std::fprintf(stderr, "%s: ZUDAZAD_ROOT=%s lies outside the build folder %s: left alone, the "
                 "demo runs in %s\n", demo, named, build.c_str(), own.c_str());
  }
  ::setenv("ZUDAZAD_ROOT", own.c_str(), 1);
}

DemoLog::DemoLog(const std::string& name, int argc, char** argv)
    : name_(name), tracing_(TracingAsked(argc, argv)) {
  if (std::string problem = platform::StateRootProblem(); !problem.empty()) {
    problem_ = "state root: " + problem;
    std::fprintf(stderr, "%s: %s\n", name_.c_str(), problem_.c_str());
    return;
  }
  path_ = platform::LogDirectory() + "/" + name + ".log";
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    problem_ = "cannot open the log " + path_ + ": " + std::strerror(errno);
    std::fprintf(stderr, "%s: %s\n", name_.c_str(), problem_.c_str());
    return;
  }
  // The system's trace goes to the debugger output; each text is appended whole, so it falls
  // in between the demo's own lines in the order things happened.
  ::setenv("ZUDAZAD_DEBUG_OUTPUT", path_.c_str(), 1);
  Step("log " + path_);
}

DemoLog::~DemoLog() {
  if (!finished_ && fd_ >= 0) Finish("stopped");
  if (fd_ >= 0) ::close(fd_);
}

void DemoLog::Write(const std::string& text) {
  if (fd_ >= 0) WriteAll(fd_, text.data(), text.size());
}

void DemoLog::Step(const std::string& text) {
  const std::string line = name_ + ": " + text + "\n";
  std::lock_guard lock(mutex_);
  Write(line);
  if (!tracing_) {
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
  }
}

void DemoLog::Fail(const std::string& text) {
  const std::string line = name_ + ": " + text + "\n";
  std::lock_guard lock(mutex_);
  Write(line);
  std::fputs(line.c_str(), stderr);
}

void DemoLog::Detail(const std::string& text) {
  std::lock_guard lock(mutex_);
  Write(text.empty() || text.back() == '\n' ? text : text + "\n");
}

void DemoLog::Finish(const std::string& closing) {
  Step(closing);
  const std::string last = name_ + ": log " + path_ + "\n";
  std::lock_guard lock(mutex_);
  finished_ = true;
  Write(last);
  if (!tracing_ || fd_ < 0) {
    std::fputs(last.c_str(), stdout);
    std::fflush(stdout);
    return;
  }
  // The whole log, as it stands, to the terminal.
  std::fflush(stdout);
  const int in = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  char chunk[65536];
  ssize_t n;
  while ((n = ::read(in, chunk, sizeof chunk)) > 0) {
    WriteAll(STDOUT_FILENO, chunk, static_cast<std::size_t>(n));
  }
  ::close(in);
}

}  // namespace zudazad::testing
