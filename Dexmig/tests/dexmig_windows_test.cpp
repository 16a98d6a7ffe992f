#include "Dexmig/dexmig_windows.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "Dexmig/tests/dexmig_fixture.h"
#include "platform/odbc/database.h"
#include "platform/mfc/afx_file_dialog.h"
#include "platform/odbc/tests/odbc_test_support.h"
#include "platform/ui/ui_display.h"
#include "testing/ui/fake_display.h"
#include "testing/ui/ui_testing.h"

namespace {

using dexmig::testing::BackupPath;
using dexmig::testing::OldPath;
using dexmig::testing::SystemDir;
using odbc::testing::SqliteProbe;

// Message boxes answered from a script; each answer may first do something (as a user who
// fixes the cause before pressing Retry).
class ScriptedBoxes : public ui::IMessageBoxes {
 public:
  struct Step {
    int answer;
    std::function<void()> before = nullptr;
  };
  struct Shown {
    std::string text, caption;
    UINT type;
  };
  ScriptedBoxes() { ui::SetMessageBoxes(this); }
  ~ScriptedBoxes() override { ui::SetMessageBoxes(nullptr); }
  int Show(QWidget*, const QString& text, const QString& caption, UINT type) override {
    shown.push_back({text.toStdString(), caption.toStdString(), type});
    if (script.empty()) return (type & 0xF) == ui::MB_ABORTRETRYIGNORE ? ui::IDABORT : IDOK;
    Step s = script.front();
    script.pop_front();
    if (s.before) s.before();
    return s.answer;
  }
  std::deque<Step> script;
  std::vector<Shown> shown;
};

struct Buttons {
  bool start, trace, exit;
  friend bool operator==(const Buttons&, const Buttons&) = default;
};
Buttons StateOf(const dexmig::MainWindow* w) {
  return {w->start()->isEnabled(), w->trace()->isEnabled(), w->exit()->isEnabled()};
}

bool Rebuilt() {
  SqliteProbe probe(OldPath());
  return probe.Value("SELECT count(*) FROM pragma_table_info('Box') WHERE name = 'iNew'") == "1";
}

class DexmigWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    zudazad::testing::EnsureOffscreenApplication();
    dexmig::testing::WriteFixtureFiles();
  }
  ScriptedBoxes boxes_;
};

TEST_F(DexmigWindows, AutostartDisablesStartAndExitAndEndsAfterTheRun) {
  dexmig::Tool tool(dexmig::ParseCommandLine("-A"), SystemDir());
  std::vector<Buttons> seen;
  tool.observe_trace = [&](const std::string&) { seen.push_back(StateOf(tool.main_window())); };
  tool.Begin();
  EXPECT_TRUE(tool.Ended());
  EXPECT_FALSE(tool.main_window()->isVisible());
  ASSERT_FALSE(seen.empty());
  for (const Buttons& b : seen) EXPECT_EQ(b, (Buttons{false, true, false}));
  EXPECT_TRUE(Rebuilt());
  EXPECT_TRUE(boxes_.shown.empty());
}

// Records the order in which windows are shown.
class ShowOrder : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow()) {
      titles.push_back(static_cast<QWidget*>(watched)->windowTitle().toStdString());
    }
    return false;
  }
  std::vector<std::string> titles;
};

TEST_F(DexmigWindows, TraceShowsTheTraceWindowFirstAndDisablesTrace) {
  ShowOrder order;
  qApp->installEventFilter(&order);
  dexmig::Tool tool(dexmig::ParseCommandLine("-T"), SystemDir());
  tool.Begin();
  qApp->removeEventFilter(&order);
  ASSERT_GE(order.titles.size(), 2u);
  EXPECT_EQ(order.titles[0], "Trace");
  EXPECT_EQ(order.titles[1], "Database Update");
  EXPECT_FALSE(tool.Ended());
  EXPECT_EQ(StateOf(tool.main_window()), (Buttons{true, false, true}));
  ASSERT_NE(tool.trace_window(), nullptr);
  EXPECT_EQ(tool.trace_window()->list()->item(3)->text().toStdString(), "Connect new database");
  EXPECT_FALSE(Rebuilt()) << "nothing before Start";
  EXPECT_EQ(tool.ExitStatus(), dexmig::kExitNotRun);

  std::vector<Buttons> seen;
  tool.observe_trace = [&](const std::string&) { seen.push_back(StateOf(tool.main_window())); };
  tool.main_window()->start()->click();
  ASSERT_FALSE(seen.empty());
  for (const Buttons& b : seen) EXPECT_EQ(b, (Buttons{false, false, false}));
  // One run per start: Start stays disabled, Exit is enabled again.
  EXPECT_EQ(StateOf(tool.main_window()), (Buttons{false, false, true}));
  EXPECT_EQ(tool.main_window()->status()->text().toStdString(), "Database updated!");
  EXPECT_TRUE(Rebuilt());
  tool.main_window()->exit()->click();
  EXPECT_TRUE(tool.Ended());
  EXPECT_EQ(tool.ExitStatus(), dexmig::kExitDone);
}

TEST_F(DexmigWindows, TraceListKeepsAtMost1501LinesAndStartsAnewWhenClosed) {
  dexmig::TraceList list;
  for (int i = 0; i < 1501; ++i) EXPECT_FALSE(list.Add(std::to_string(i)));
  EXPECT_TRUE(list.Add("1501"));
  EXPECT_EQ(list.lines().size(), 1501u);
  EXPECT_EQ(list.lines().front(), "1");

  dexmig::Tool tool(dexmig::Options{}, SystemDir());
  for (int i = 0; i < 1600; ++i) tool.TraceLine("line " + std::to_string(i));
  QListWidget* shown = tool.trace_window()->list();
  EXPECT_EQ(shown->count(), 1501);
  EXPECT_EQ(shown->item(0)->text().toStdString(), "line 99");
  EXPECT_EQ(shown->currentRow(), 1500) << "the last line is selected, so it is in view";
  tool.main_window()->trace()->click();
  EXPECT_TRUE(tool.trace_window()->isVisible());
  tool.trace_window()->close();
  zudazad::testing::DeliverPostedEvents();
  EXPECT_EQ(tool.trace_window(), nullptr);
  tool.TraceLine("after");
  EXPECT_EQ(tool.trace_window()->list()->count(), 1);
  // The list fills the window whatever its size.
  tool.trace_window()->resize(300, 200);
  tool.trace_window()->show();
  zudazad::testing::DeliverPostedEvents();
  EXPECT_EQ(tool.trace_window()->list()->geometry(), tool.trace_window()->rect());
}

// The backup's prompt when the database is missing.
std::string CopyPrompt() {
  return "2\nThe system cannot find the file specified.\n" + OldPath() +
         "\n\nDatabase can not saved!\nDatabase update aborted!";
}

TEST_F(DexmigWindows, FailedBackupAnsweredAbortRetryOrIgnore) {
  std::string database;
  {
    std::ifstream in(OldPath(), std::ios::binary);
    database.assign(std::istreambuf_iterator<char>(in), {});
  }
  struct Case {
    const char* what;
    std::vector<ScriptedBoxes::Step> script;
    const char* status;
    size_t boxes;
    bool connected;
  };
  auto put_back = [&] { std::ofstream(OldPath(), std::ios::binary) << database; };
  const Case cases[] = {
      {"abort", {{ui::IDABORT}, {IDOK}}, "Backup database", 2, false},
      {"retry", {{ui::IDRETRY, put_back}}, "Connect new database", 1, true},
      // Ignore goes on as if saved; the old database then cannot be connected either.
      {"ignore", {{ui::IDIGNORE}, {ui::IDIGNORE}}, "Connect new database", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dexmig::testing::WriteFixtureFiles();
    std::filesystem::remove(OldPath());
    boxes_.shown.clear();
    boxes_.script.assign(c.script.begin(), c.script.end());
    dexmig::Tool tool(dexmig::Options{}, SystemDir());
    tool.Begin();
    EXPECT_FALSE(tool.Ended()) << "an interactive run keeps its window";
    EXPECT_EQ(tool.main_window()->status()->text().toStdString(), c.status);
    ASSERT_EQ(boxes_.shown.size(), c.boxes);
    EXPECT_EQ(boxes_.shown[0].text, CopyPrompt());
    EXPECT_EQ(boxes_.shown[0].caption, "Error");
    EXPECT_EQ(boxes_.shown[0].type, ui::MB_ABORTRETRYIGNORE | ui::MB_ICONERROR);
    EXPECT_EQ(tool.run().old_db().IsOpen(), c.connected);
    EXPECT_EQ(std::filesystem::exists(BackupPath()), c.connected);
  }
  EXPECT_EQ(boxes_.shown.size(), 2u);
  // After Abort the user is told to start the set-up again.
  dexmig::testing::WriteFixtureFiles();
  std::filesystem::remove(OldPath());
  boxes_.shown.clear();
  boxes_.script = {{ui::IDABORT}, {IDOK}};
  dexmig::Tool unattended(dexmig::ParseCommandLine("-A"), SystemDir());
  unattended.Begin();
  EXPECT_TRUE(unattended.Ended()) << "an unattended run ends";
  ASSERT_EQ(boxes_.shown.size(), 2u);
  EXPECT_EQ(boxes_.shown[1].text, "Plesae start Setup again!");
  EXPECT_EQ(boxes_.shown[1].caption, "Dexmig");
  EXPECT_EQ(boxes_.shown[1].type, ui::MB_OK | ui::MB_ICONINFORMATION);
}

TEST_F(DexmigWindows, ClosingTheMainWindowDuringARunEndsTheToolWithTheTableAsItWas) {
  dexmig::Tool tool(dexmig::Options{}, SystemDir());
  tool.Begin();
  tool.observe_trace = [&](const std::string& line) {
    if (line == "Copy data from TMP_Box to Box") tool.main_window()->close();
  };
  tool.main_window()->start()->click();
  EXPECT_TRUE(tool.Ended());
  EXPECT_EQ(tool.ExitStatus(), dexmig::kExitAborted);
  EXPECT_FALSE(tool.main_window()->isVisible());
  EXPECT_FALSE(Rebuilt());
  SqliteProbe probe(OldPath());
  EXPECT_EQ(probe.Value("SELECT count(*) FROM Box"), "3");
}

TEST_F(DexmigWindows, UsageBoxShowsTheThreeOptionLines) {
  dexmig::ShowUsage();
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].text,
            "-T = Trace-Window\n-A = Autostart database update\n-V[Version] = Database version");
  EXPECT_EQ(boxes_.shown[0].caption, "Dexmig");
  EXPECT_EQ(boxes_.shown[0].type, ui::MB_OK | ui::MB_ICONINFORMATION);
}

struct ProgramRun {
  int status = -1;
  std::string err;
};

// The program without a display (or with the one given): what it writes to standard error,
// and its exit status. platform is QT_QPA_PLATFORM, nullptr for none; extra: further variables
// ("NAME=value"). None of the variables that name a display or its authorization is inherited.
// It waits for the program's end: one that hangs fails the test by the runner's time-out.
ProgramRun RunProgram(const std::vector<std::string>& args, const char* platform = nullptr,
                      const char* display = nullptr,
                      const std::vector<std::string>& extra = {}) {
  const std::string err_path = SystemDir() + "/dexmig.err";
  // The caches that Qt's font and platform libraries keep until exit are no leak of the tool.
  const std::string suppressions = SystemDir() + "/lsan.supp";
  std::ofstream(suppressions) << "leak:libfontconfig\nleak:libQt6Gui\nleak:libQt6Core\n"
                                 "leak:libQt6Widgets\nleak:libglib\nleak:libfreetype\n"
                                 "leak:libgobject\nleak:libxcb\nleak:libX11\n";
  // The child's environment and arguments are made before the fork: Qt's threads run in this
  // process, so the child may not allocate (another thread may have held the allocator's lock).
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM" &&
        name != "LSAN_OPTIONS" && name != "XAUTHORITY" && name != "XDG_RUNTIME_DIR" &&
        name != "XDG_SESSION_TYPE") {
      env.push_back(entry);
    }
  }
  env.insert(env.end(), extra.begin(), extra.end());
  if (display != nullptr) env.push_back(std::string("DISPLAY=") + display);
  if (platform != nullptr) env.push_back(std::string("QT_QPA_PLATFORM=") + platform);
  // Quoted: the sanitizers part their options at blanks, and the path may hold some.
  env.push_back("LSAN_OPTIONS=suppressions='" + suppressions + "'");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> argv{const_cast<char*>(DEXMIG_PROGRAM)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    execve(DEXMIG_PROGRAM, argv.data(), envp.data());
    _exit(120);
  }
  ProgramRun r;
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(err_path);
  r.err.assign(std::istreambuf_iterator<char>(in), {});
  return r;
}

// Whatever platform is asked for, a run without a display ends by itself: the usage box and
// every prompt go to standard error, answered OK, Abort or No.
TEST_F(DexmigWindows, ProgramWithoutADisplayRunsUnattendedAndPutsItsBoxesOnStandardError) {
  struct Case {
    std::vector<std::string> args;
    bool remove_database;
    std::vector<std::string> err_has;
    int status;
    bool rebuilt;
    bool backup;
    const char* version;  // written by the run, or nullptr
  };
  const Case cases[] = {
      {{"-?"}, false, {"Dexmig: -T = Trace-Window\n-A = Autostart database update\n"}, 0, false,
       false, nullptr},
      {{"-Help"}, false, {"-V[Version] = Database version"}, 0, false, false, nullptr},
      // The version runs up to the next "-": one blank included.
      {{"-V4.0.20", "-A"}, false, {}, dexmig::kExitDone, true, true, "4.0.20 "},
      // A box it cannot show counts as Abort.
      {{"-A"}, true, {"Error: " + CopyPrompt(), "Dexmig: Plesae start Setup again!"},
       dexmig::kExitAborted, false, false, nullptr},
  };
  struct Display {
    const char* platform;
    const char* display;
  };
  // The socket of an X server that died: its file is left, no one listens.
  const std::string died = SystemDir() + "/X0";
  {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, died.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << died;
    ASSERT_EQ(listen(fd, 1), 0);
    close(fd);
  }
  ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X97")) << "display :97 has a server";
  // xcb fails to start without a display, or with one that no server serves; offscreen with
  // one still shows nothing.
  const Display displays[] = {{nullptr, nullptr},     {"offscreen", nullptr}, {"xcb", nullptr},
                              {"offscreen", ":77"},   {nullptr, ":97"},       {"xcb", ":97.0"},
                              {nullptr, died.c_str()}};
  for (const Display& d : displays) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.args[0] + " QT_QPA_PLATFORM=" + (d.platform ? d.platform : "(unset)") +
                   " DISPLAY=" + (d.display ? d.display : "(unset)"));
      dexmig::testing::WriteFixtureFiles();
      if (c.remove_database) std::filesystem::remove(OldPath());
      const ProgramRun r = RunProgram(c.args, d.platform, d.display);
      EXPECT_EQ(r.status, c.status) << r.err;
      for (const std::string& s : c.err_has) EXPECT_NE(r.err.find(s), std::string::npos) << r.err;
      EXPECT_EQ(std::filesystem::exists(BackupPath()), c.backup);
      if (c.remove_database) {
        EXPECT_FALSE(std::filesystem::exists(OldPath()));
        continue;
      }
      EXPECT_EQ(Rebuilt(), c.rebuilt);
      SqliteProbe probe(OldPath());
      EXPECT_EQ(probe.Value("SELECT sTxt FROM INI WHERE sItem = 'DBVersion'"),
                c.version != nullptr ? c.version : "4.0.15");
    }
  }
}

// An installer tells from the exit status whether the update completed; a failure names
// what failed on standard error.
TEST_F(DexmigWindows, ProgramExitStatusTellsWhetherTheUpdateCompleted) {
  struct Case {
    const char* what;
    std::string new_script;
    const char* old_version;  // nullptr: as the fixture has it
    bool remove_update;
    int status;
    std::string err_has;
  };
  const Case cases[] = {
      {"update", dexmig::testing::NewScript(), nullptr, false, dexmig::kExitDone, ""},
      {"current", dexmig::testing::OldScript(), nullptr, false, dexmig::kExitDone, ""},
      {"crafted type", dexmig::testing::CraftedTypeScript(), nullptr, false,
       dexmig::kExitAborted,
       std::string("Error: ") + dexmig::testing::kCraftedTypePrompt + "\n"},
      {"no update file", dexmig::testing::NewScript(), nullptr, true, dexmig::kExitAborted,
       "Error: 2\nThe system cannot find the file specified.\n" + dexmig::testing::NewPath() +
           "\n"},
      {"too old, not replaced", dexmig::testing::NewScript(), "4.0.14", false,
       dexmig::kExitNotReplaced,
       "Dexmig: Replace existing database by new database?\n\nConfiguration data will be lost!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dexmig::testing::WriteFixtureFiles(dexmig::testing::OldScript(), c.new_script);
    if (c.old_version != nullptr) {
      SqliteProbe(OldPath()).Exec(std::string("UPDATE INI SET sTxt = '") + c.old_version +
                                  "' WHERE sItem = 'DBVersion'");
    }
    if (c.remove_update) std::filesystem::remove(dexmig::testing::NewPath());
    const ProgramRun r = RunProgram({"-A"});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
    // Box keeps its rows whatever became of the run.
    SqliteProbe probe(OldPath());
    EXPECT_EQ(
        probe.Value("SELECT group_concat(sName) FROM (SELECT sName FROM Box ORDER BY cntBox)"),
        "Zentrale,O'Neil,Lager");
    EXPECT_EQ(probe.Value("SELECT count(*) FROM sqlite_master WHERE name = 'Zzz'"), "0");
  }
}

// A display that takes no client is no display: an X server that refuses the set-up (as to a
// shell reached through su or sudo that kept DISPLAY without the cookie), a forward that closes
// at once, a listener that never answers, a stopped X server, a Wayland compositor that Qt has
// no plug-in for. The unattended run and the usage box go on without it, each within the wait
// of the display check; the interactive run, which needs its window, ends at once changing
// nothing.
TEST_F(DexmigWindows, ProgramWithADisplayThatTakesNoClientRunsWithout) {
  using zudazad::testing::FakeWaylandServer;
  using zudazad::testing::FakeXServer;
  using zudazad::testing::ServerMode;
  const std::string dir = SystemDir() + "/displays";
  std::filesystem::create_directories(dir);
  const std::string noAuthority = "XAUTHORITY=" + dir + "/none";
  FakeXServer refusing(dir + "/X0", ServerMode::kRefuse);
  FakeXServer closing(ServerMode::kClose);
  FakeXServer silent(ServerMode::kSilent);
  FakeWaylandServer compositor(dir + "/wayland-0", ServerMode::kAnswer);
  ASSERT_TRUE(refusing.ok() && closing.ok() && silent.ok() && compositor.ok());
  struct Display {
    std::string what;
    std::string display;  // empty: none
    std::vector<std::string> env;
  };
  std::vector<Display> displays = {
      {"refused", dir + "/X0", {noAuthority}},
      {"closed", "127.0.0.1:" + std::to_string(closing.number()), {noAuthority}},
      {"silent", "127.0.0.1:" + std::to_string(silent.number()), {noAuthority}},
  };
  if (ui::HasPlatformPlugin("wayland", ui::PlatformPluginFolders())) {
    std::cout << "[ NOTE     ] Qt's Wayland plug-in is installed: no case of a compositor "
                 "without it\n";
  } else {
    displays.push_back(
        {"Wayland without plug-in", "", {"WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR=" + dir}});
  }
  // A real X server with an authority file whose cookie the run lacks, and one that is stopped.
  std::unique_ptr<zudazad::testing::Xvfb> guarded, stopped;
  if (zudazad::testing::Xvfb::Installed()) {
    zudazad::testing::WriteAuthority(
        dir + "/server",
        {{zudazad::testing::kFamilyWild, "", "", "MIT-MAGIC-COOKIE-1", zudazad::testing::NewCookie()}});
    guarded = std::make_unique<zudazad::testing::Xvfb>(dir + "/server");
    stopped = std::make_unique<zudazad::testing::Xvfb>();
    ASSERT_TRUE(guarded->Started() && stopped->Started());
    stopped->Stop();
    displays.push_back({"Xvfb without the cookie", guarded->Display(), {noAuthority}});
    displays.push_back({"Xvfb stopped", stopped->Display(), {noAuthority}});
  } else {
    std::cout << "[ NOTE     ] Xvfb is not installed: no case of a real X server\n";
  }
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err_has;
    bool rebuilt;
  };
  const Case cases[] = {
      {{"-A"}, dexmig::kExitDone, "", true},
      {{"-?"}, 0, "Dexmig: -T = Trace-Window\n", false},
      {{}, dexmig::kExitNotRun, "Dexmig: no display to show the window on", false},
  };
  for (const Display& d : displays) {
    for (const Case& c : cases) {
      SCOPED_TRACE(d.what + (c.args.empty() ? " (interactive)" : " " + c.args[0]));
      dexmig::testing::WriteFixtureFiles();
      const ProgramRun r =
          RunProgram(c.args, nullptr, d.display.empty() ? nullptr : d.display.c_str(), d.env);
      EXPECT_EQ(r.status, c.status) << r.err;
      EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
      EXPECT_EQ(Rebuilt(), c.rebuilt);
      EXPECT_EQ(std::filesystem::exists(BackupPath()), c.rebuilt);
    }
  }
  if (stopped) stopped->Continue();
}

}  // namespace
