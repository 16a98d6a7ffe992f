#pragma once
// What a demo shows and what it keeps. The terminal gets the steps a person follows, one line
// each; the log file (<state root>/log/<demo>.log, started fresh) gets those lines and every
// detail besides: messages whole, decoded, and the trace that the system writes to the debugger
// output, which the log takes over for the run. With --trace among the arguments, or the
// environment variable ZUDAZAD_TRACE set to anything but "0", the terminal gets the whole log
// instead, when the demo ends. The log's path is shown first and last.
#include <cstdio>
#include <mutex>
#include <string>

namespace zudazad::testing {

// Points ZUDAZAD_ROOT at the demo's own state root, before anything reads it: the one the
// environment names when it lies inside the build folder the demo was built in (tools/run's,
// a test's), else <build folder>/state. A demo never reads or writes an installation's state
// root, whatever the shell exports; when it leaves the named one alone, it says so.
void UseDemoStateRoot(const char* demo);

class DemoLog {
 public:
  // Opens the log of the demo `name` ("calldemo") and takes over the debugger output; the
  // arguments are the demo's own (for --trace). Check Problem() before going on.
  DemoLog(const std::string& name, int argc, char** argv);
  // Ends the output as Finish does, when the demo did not.
  ~DemoLog();
  DemoLog(const DemoLog&) = delete;
  DemoLog& operator=(const DemoLog&) = delete;

  // Empty when the log is open, else what stands in the way, with the path.
  const std::string& Problem() const { return problem_; }
  const std::string& Path() const { return path_; }
  bool Tracing() const { return tracing_; }

  // A step: "<name>: <text>" on the terminal and in the log.
  void Step(const std::string& text);
  // A failure: "<name>: <text>" on standard error and in the log.
  void Fail(const std::string& text);
  // Text for the log only, written as it is (several lines at once are fine).
  void Detail(const std::string& text);
  // The closing line, then the log's path; with tracing, the log goes to the terminal first.
  void Finish(const std::string& closing);

 private:
  void Write(const std::string& text);

  std::string name_;
  std::string path_;
  std::string problem_;
  bool tracing_ = false;
  bool finished_ = false;
  int fd_ = -1;
  std::mutex mutex_;
};

}  // namespace zudazad::testing
