// Another account racing the test: a child process that drops to another uid, sets itself up
// once, then runs its round again and again until the test stops it, and reports how often a
// round succeeded. Starting it needs root.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zudazad::testing {

class OtherAccount {
 public:
  // As `account` (groups none, group and user `account`), the child runs `start` once (false:
  // it failed), tells the test it has started after its first round, then runs `round` (true:
  // it succeeded) until Stop(). Both run in the child of a process with threads: system calls
  // only.
  template <typename Start, typename Round>
  OtherAccount(uid_t account, Start start, Round round) {
    if (pipe2(stop_, O_CLOEXEC) != 0 || pipe2(report_, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) Run(account, start, round);
    close(stop_[0]);
    close(report_[1]);
    long started = -1;
    started_ = read(report_[0], &started, sizeof started) == sizeof started && started == 0;
  }
  ~OtherAccount() {
    if (pid_ > 0 && !stopped_) Stop();
  }
  OtherAccount(const OtherAccount&) = delete;
  OtherAccount& operator=(const OtherAccount&) = delete;

  bool Started() const { return started_; }

  // Tells the child to end and returns its count of successful rounds, -1 if it failed.
  long Stop() {
    stopped_ = true;
    close(stop_[1]);
    long rounds = -1;
    if (read(report_[0], &rounds, sizeof rounds) != sizeof rounds) rounds = -1;
    close(report_[0]);
    int status = 0;
    waitpid(pid_, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? rounds : -1;
  }

 private:
  // Only system calls from here on.
  template <typename Start, typename Round>
  [[noreturn]] void Run(uid_t account, Start& start, Round& round) {
    close(stop_[1]);
    close(report_[0]);
    fcntl(stop_[0], F_SETFL, O_NONBLOCK);
    if (setgroups(0, nullptr) != 0 || setgid(account) != 0 || setuid(account) != 0) _exit(2);
    if (!start()) _exit(4);
    long rounds = 0;
    bool told = false;
    for (;;) {
      if (round()) ++rounds;
      if (!told) {
        const long zero = 0;
        if (write(report_[1], &zero, sizeof zero) != sizeof zero) _exit(3);
        told = true;
      }
      char byte;
      if (read(stop_[0], &byte, 1) == 0) break;  // the test closed its end
    }
    if (write(report_[1], &rounds, sizeof rounds) != sizeof rounds) _exit(3);
    _exit(0);
  }

  int stop_[2] = {-1, -1};
  int report_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool started_ = false;
  bool stopped_ = false;
};

}  // namespace zudazad::testing
