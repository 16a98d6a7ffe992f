#pragma once
// A help launcher that behaves as xdg-open does without a desktop's own opener: it runs the
// browser in the foreground and ends only when the browser is closed. The fake program tells its
// start (its process id and arguments) through a named pipe and then keeps running until the test
// releases it, or for 20 s at most, so a test sees what happens while the browser is open and
// never waits for the 20 s itself.
#include <sys/types.h>

#include <string>
#include <vector>

namespace zudazad::testing {

class CHeldLauncher {
 public:
  // Writes the program and its pipes into a new folder under dir.
  explicit CHeldLauncher(const std::string& dir);
  // Releases every start that is still held.
  ~CHeldLauncher();
  CHeldLauncher(const CHeldLauncher&) = delete;
  CHeldLauncher& operator=(const CHeldLauncher&) = delete;

  // The program to start; false from Ok() when it could not be written.
  const std::string& Program() const { return m_program; }
  bool Ok() const { return m_ok; }

  struct Start {
    pid_t pid = -1;  // the process that holds the browser open; -1 when no start was told
    std::vector<std::string> args;
  };
  // The next start, as the program tells it; pid -1 when none comes within a bound meant only
  // for a program that never starts.
  Start WaitForStart();
  // Lets a held start end and waits until it has ended; false when it did not.
  bool Release(pid_t pid);

  // Whether the process runs (exists and is no zombie).
  static bool Running(pid_t pid);
  // Its parent's process id; -1 when it is gone.
  static pid_t ParentOf(pid_t pid);

 private:
  std::string m_dir;
  std::string m_program;
  std::string m_report;
  std::string m_release;
  std::vector<pid_t> m_held;
  bool m_ok = false;
};

}  // namespace zudazad::testing
