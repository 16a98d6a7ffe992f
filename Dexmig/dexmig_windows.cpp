/*
 * Puts the update run behind a main window, a trace window and message boxes, and gives it the
 * answers it asks for. Tool owns the run and is also the Ui the run calls back, so a button click
 * starts the run and the run's status, trace lines and prompts return through Tool. Each trace
 * line also processes pending window events, so clicks can arrive in the middle of a run; the
 * running and ended flags decide what they may do. Exit, an abort and an unattended run all finish
 * in End, which releases the run before closing the windows.
 */
#include "Dexmig/dexmig_windows.h"

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "platform/mfc/afx_file_dialog.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/ui_display.h"

namespace dexmig {
namespace {

// Positions are given in twips, 15 to a pixel at 96 dots per inch.
constexpr int Px(int twips) { return (twips + 7) / 15; }

// Px rounds to the nearest pixel, here for each value on its own: a height of 1000 twips gives
// (1000 + 7) / 15 = 67.
QRect Twips(int left, int top, int width, int height) {
  return QRect(Px(left), Px(top), Px(width), Px(height));
}

class ConsoleMessageBoxes : public ui::IMessageBoxes {
 public:
  int Show(QWidget*, const QString& text, const QString& caption, UINT type) override {
    std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
    // The low four bits hold the button set; the mask drops the icon flags, which would otherwise
    // keep a type from matching a case.
    switch (type & 0xF) {
      case ui::MB_ABORTRETRYIGNORE: return ui::IDABORT;
      case ui::MB_YESNO: return ui::IDNO;
      case ui::MB_OKCANCEL: return IDCANCEL;
      default: return IDOK;
    }
  }
};

}  // namespace

// At 1501 lines the next call drops the front line before appending, so the count stays 1501 and
// the caller learns that its own first row must go too.
bool TraceList::Add(const std::string& line) {
  bool removed = false;
  if (lines_.size() >= kMaxLines) {
    lines_.pop_front();
    removed = true;
  }
  lines_.push_back(line);
  return removed;
}

TraceWindow::TraceWindow() {
  // Closing frees the window and its list, so Tool's QPointer turns null and a later trace line
  // starts a new, empty window.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Trace");
  resize(Px(8985), Px(5505));
  list_ = new QListWidget(this);
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPointSize(9);
  list_->setFont(fixed);
  list_->setGeometry(rect());
}

void TraceWindow::Add(const std::string& line) {
  // takeItem hands the row over to the caller, hence the delete; this keeps the rows in step with
  // trace_.
  if (trace_.Add(line)) delete list_->takeItem(0);
  list_->addItem(QString::fromStdString(line));
  list_->setCurrentRow(list_->count() - 1);
}

void TraceWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  list_->setGeometry(rect());
}

MainWindow::MainWindow() {
  setWindowTitle("Database Update");
  setFixedSize(Px(5580), Px(2325));
  auto* band = new QWidget(this);
  band->setGeometry(Twips(0, 0, 5640, 1000));
  // Without this a plain child widget would not paint the white palette set below.
  band->setAutoFillBackground(true);
  QPalette white = band->palette();
  white.setColor(QPalette::Window, Qt::white);
  band->setPalette(white);
  auto* title = new QLabel("TSP Database-Update", band);
  QFont bold("Sans Serif");
  bold.setPointSizeF(8.25);
  bold.setBold(true);
  title->setFont(bold);
  title->move(Px(120), Px(240));
  title->adjustSize();
  auto* second = new QLabel(band);
  second->move(Px(120), Px(600));

  auto* frame = new QGroupBox("Description", this);
  frame->setGeometry(Twips(80, 1080, 5460, 735));
  status_ = new QLabel(frame);
  status_->setObjectName("lblMain");
  QFont status_font = status_->font();
  status_font.setBold(true);
  status_->setFont(status_font);
  status_->setGeometry(Twips(120, 240, 5175, 375));

  start_ = new QPushButton("&Start", this);
  start_->setGeometry(Twips(1320, 1920, 1355, 330));
  trace_ = new QPushButton("&Trace", this);
  trace_->setGeometry(Twips(2760, 1920, 1355, 330));
  exit_ = new QPushButton("&Exit", this);
  exit_->setGeometry(Twips(4200, 1920, 1335, 330));
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (on_close && !on_close()) {
    event->ignore();
    return;
  }
  event->accept();
}

void ShowUsage() {
  ui::MessageBox(nullptr, kUsageText, "Dexmig", ui::MB_OK | ui::MB_ICONINFORMATION);
}

bool HasDisplay() { return ui::CanShowWindows(); }

void UseConsolePrompts() {
  // Static because only the address is handed over, and the boxes are used after this function
  // returns.
  static ConsoleMessageBoxes boxes;
  ui::SetMessageBoxes(&boxes);
}

// run_ is built before main_, so the Run constructor must not call back into the Ui.
Tool::Tool(const Options& options, const std::string& system_dir)
    : run_(*this, options, system_dir), main_(std::make_unique<MainWindow>()) {
  QObject::connect(main_->start(), &QPushButton::clicked, [this] { OnStart(); });
  QObject::connect(main_->trace(), &QPushButton::clicked, [this] { ShowTraceWindow(); });
  QObject::connect(main_->exit(), &QPushButton::clicked, [this] { main_->close(); });
  // Closing the main window ends the tool; during a run the run stops first, at its next step,
  // with the table it was rebuilding rolled back.
  main_->on_close = [this] {
    if (running_) {
      close_requested_ = true;
      return false;
    }
    End();
    return true;
  };
  if (options.autostart) {
    main_->start()->setEnabled(false);
    main_->exit()->setEnabled(false);
  }
  if (options.trace) main_->trace()->setEnabled(false);
}

Tool::~Tool() {
  main_->on_close = nullptr;
  if (trace_window_) delete trace_window_.data();
}

TraceWindow* Tool::EnsureTraceWindow() {
  // A window made here stays hidden until ShowTraceWindow, but already collects lines.
  if (!trace_window_) trace_window_ = new TraceWindow();
  return trace_window_;
}

void Tool::ShowTraceWindow() { EnsureTraceWindow()->show(); }

void Tool::End() {
  if (ended_) return;
  // Set before anything closes, so a nested call returns at once.
  ended_ = true;
  run_.Release();
  if (trace_window_) trace_window_->close();
  // With the handler gone, the close below is accepted without asking again.
  main_->on_close = nullptr;
  main_->close();
  QCoreApplication::exit(0);
}

void Tool::Begin() {
  if (run_.options().trace) ShowTraceWindow();
  main_->show();
  bool connected = false;
  try {
    // Covers the start-up too: a close then becomes a request, and OnStart returns at once.
    running_ = true;
    connected = run_.StartUp();
    if (connected && run_.options().autostart) run_.UpdateDatabase();
    running_ = false;
  } catch (const AbortRequested&) {
    running_ = false;
    End();
    return;
  }
  if (run_.options().autostart) End();
}

void Tool::OnStart() {
  if (running_ || ended_) return;
  main_->start()->setEnabled(false);
  main_->exit()->setEnabled(false);
  running_ = true;
  try {
    run_.UpdateDatabase();
  } catch (const AbortRequested&) {
    running_ = false;
    End();
    return;
  }
  running_ = false;
  // The connections are closed now, so Start stays disabled and only Exit comes back.
  run_.Release();
  main_->exit()->setEnabled(true);
}

void Tool::SetStatus(const std::string& text) {
  main_->status()->setText(QString::fromStdString(text));
}

void Tool::TraceLine(const std::string& text) {
  EnsureTraceWindow()->Add(text);
  if (observe_trace) observe_trace(text);
  ProcessEvents();
}

Answer Tool::AbortRetryIgnore(const std::string& text) {
  switch (ui::MessageBox(main_.get(), QString::fromStdString(text), "Error",
                         ui::MB_ABORTRETRYIGNORE | ui::MB_ICONERROR)) {
    case ui::IDRETRY: return Answer::Retry;
    case ui::IDIGNORE: return Answer::Ignore;
    // Any result other than Retry or Ignore counts as Abort.
    default: return Answer::Abort;
  }
}

bool Tool::YesNo(const std::string& text) {
  return ui::MessageBox(main_.get(), QString::fromStdString(text), "Dexmig",
                        ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES;
}

void Tool::Information(const std::string& text) {
  ui::MessageBox(main_.get(), QString::fromStdString(text), "Dexmig",
                 ui::MB_OK | ui::MB_ICONINFORMATION);
}

void Tool::ProcessEvents() { QCoreApplication::processEvents(); }

}  // namespace dexmig
