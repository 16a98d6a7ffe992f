#pragma once
// The windows of the database update tool: the main window with its status label and the
// Start, Trace and Exit buttons, the trace window, the usage box and the prompts (through the
// message boxes of the user-interface library, which tests replace).
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <QPointer>
#include <QWidget>

#include "Dexmig/dexmig_run.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace dexmig {

// The lines of the trace: at most 1501; a line beyond removes the oldest first.
class TraceList {
 public:
  static constexpr std::size_t kMaxLines = 1501;
  // True when the oldest line was removed to make room.
  bool Add(const std::string& line);
  const std::deque<std::string>& lines() const { return lines_; }

 private:
  std::deque<std::string> lines_;
};

class TraceWindow : public QWidget {
 public:
  TraceWindow();
  void Add(const std::string& line);
  const TraceList& trace() const { return trace_; }
  QListWidget* list() const { return list_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  TraceList trace_;
  QListWidget* list_;
};

class MainWindow : public QWidget {
 public:
  MainWindow();
  QLabel* status() const { return status_; }
  QPushButton* start() const { return start_; }
  QPushButton* trace() const { return trace_; }
  QPushButton* exit() const { return exit_; }
  // Called instead of closing while an update runs; the run then stops at its next step.
  std::function<bool()> on_close;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* status_;
  QPushButton* start_;
  QPushButton* trace_;
  QPushButton* exit_;
};

// The text of the usage box.
inline constexpr const char* kUsageText =
    "-T = Trace-Window\n-A = Autostart database update\n-V[Version] = Database version";
// Shows the usage box (information icon, OK, caption "Dexmig").
void ShowUsage();

// The tool: its windows, its run and what the buttons do.
class Tool : public Ui {
 public:
  Tool(const Options& options, const std::string& system_dir);
  ~Tool() override;

  // The start-up: the trace window first when asked, the main window, the run's start-up;
  // with autostart also the update run, after which the tool has ended.
  void Begin();
  // The Start button.
  void OnStart();
  // True once the tool has ended (Exit, the main window closed, Abort, an unattended run done).
  bool Ended() const { return ended_; }
  // The process's exit status (ExitStatus): what became of the update.
  int ExitStatus() const { return run_.Status(); }

  MainWindow* main_window() const { return main_.get(); }
  // The trace window, null while there is none (before the first line, after it was closed).
  TraceWindow* trace_window() const { return trace_window_; }
  Run& run() { return run_; }
  // Sees every trace line as it is written (for tests that look at the windows mid-run).
  std::function<void(const std::string&)> observe_trace;

  // Ui
  void SetStatus(const std::string& text) override;
  void TraceLine(const std::string& text) override;
  Answer AbortRetryIgnore(const std::string& text) override;
  bool YesNo(const std::string& text) override;
  void Information(const std::string& text) override;
  void ProcessEvents() override;
  bool CloseRequested() override { return close_requested_; }

 private:
  TraceWindow* EnsureTraceWindow();
  void ShowTraceWindow();
  void End();

  Run run_;
  std::unique_ptr<MainWindow> main_;
  QPointer<TraceWindow> trace_window_;  // deletes itself when closed
  bool running_ = false;
  bool close_requested_ = false;
  bool ended_ = false;
};

// Message boxes for a run without a display: each box's text goes to standard error; Abort,
// No or OK is the answer, as no one can give another.
void UseConsolePrompts();

// Whether the process has a display to show its windows on: the platform that Qt will start
// reaches a display server that answers (ui::CanShowWindows). A DISPLAY that no server serves
// counts as none: xcb would fail to start there, offscreen shows nothing.
bool HasDisplay();

}  // namespace dexmig
