#include "testing/ui/held_launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace zudazad::testing {
namespace {

// How long a start or an end may take before it counts as not coming at all.
constexpr std::chrono::seconds kBound{30};

// The program: a shell of its own, limited to 20 s, makes a pipe that releases it, tells its
// process id and arguments, and waits on that pipe. Its folder is the program's own.
constexpr const char* kScript =
    "#!/bin/sh\n"
    "exec /usr/bin/timeout 20 /bin/sh -c '"
    "mkfifo \"$0/release.$$\" && printf \"%s\\n\" \"$$\" \"$#\" \"$@\" > \"$0/report\" && "
    "read held < \"$0/release.$$\"; rm -f \"$0/release.$$\"' \"${0%/*}\" \"$@\"\n";

int RemainingMs(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// The fields of /proc/<pid>/stat after the command's name: state, parent, ...; empty when the
// process is gone.
std::vector<std::string> StatFields(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return {};
  const size_t name = line.rfind(')');
  if (name == std::string::npos) return {};
  std::istringstream rest(line.substr(name + 1));
  std::vector<std::string> fields;
  for (std::string f; rest >> f && fields.size() < 2;) fields.push_back(f);
  return fields;
}

}  // namespace

CHeldLauncher::CHeldLauncher(const std::string& dir) {
  static std::atomic<int> made{0};
  m_dir = dir + "/held launcher " + std::to_string(++made);
  m_program = m_dir + "/browser.sh";
  m_report = m_dir + "/report";
  std::error_code error;
  std::filesystem::create_directories(m_dir, error);
  if (error || mkfifo(m_report.c_str(), 0600) != 0) return;
  {
    std::ofstream script(m_program);
    script << kScript;
    if (!script) return;
  }
  m_ok = chmod(m_program.c_str(), 0700) == 0;
}

CHeldLauncher::~CHeldLauncher() {
  for (pid_t pid : std::vector<pid_t>(m_held)) Release(pid);
}

CHeldLauncher::Start CHeldLauncher::WaitForStart() {
  Start start;
  const int fd = open(m_report.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return start;
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  std::string text;
  bool ended = false;
  while (!ended) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, RemainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[512];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<size_t>(got));
    } else if (got == 0) {
      // The writer has closed its end: the report is whole.
      ended = !text.empty();
      if (!ended && RemainingMs(deadline) == 0) break;
    } else if (errno != EAGAIN && errno != EINTR) {
      break;
    }
  }
  close(fd);
  std::istringstream lines(text);
  std::string pid, count;
  if (!ended || !std::getline(lines, pid) || !std::getline(lines, count)) return start;
  for (std::string arg; std::getline(lines, arg);) start.args.push_back(arg);
  if (start.args.size() != static_cast<size_t>(std::stoi(count))) return start;
  start.pid = static_cast<pid_t>(std::stoi(pid));
  m_held.push_back(start.pid);
  return start;
}

bool CHeldLauncher::Release(pid_t pid) {
  m_held.erase(std::remove(m_held.begin(), m_held.end(), pid), m_held.end());
  const std::string release = m_dir + "/release." + std::to_string(pid);
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  // The held program opens its pipe for reading right after telling its start; until it has,
  // a writer cannot open the pipe without blocking.
  for (;;) {
    const int fd = open(release.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      const ssize_t written = write(fd, "\n", 1);
      close(fd);
      if (written == 1) break;
    }
    if (!Running(pid) || RemainingMs(deadline) == 0) return !Running(pid);
    std::this_thread::yield();
  }
  const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (process < 0) return errno == ESRCH;
  pollfd p{process, POLLIN, 0};
  int ready;
  do {
    ready = poll(&p, 1, RemainingMs(deadline));
  } while (ready < 0 && errno == EINTR);
  close(process);
  return ready == 1;
}

bool CHeldLauncher::Running(pid_t pid) {
  const std::vector<std::string> fields = StatFields(pid);
  return !fields.empty() && fields[0] != "Z" && fields[0] != "X";
}

pid_t CHeldLauncher::ParentOf(pid_t pid) {
  const std::vector<std::string> fields = StatFields(pid);
  return fields.size() < 2 ? -1 : static_cast<pid_t>(std::stoi(fields[1]));
}

}  // namespace zudazad::testing
