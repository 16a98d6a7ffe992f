// Language and string tables, help launching, file-dialog filters and message boxes.
#include "platform/ui/ui_app.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "testing/support/temp_state_root.h"
#include "testing/ui/held_launcher.h"
#include "testing/ui/ui_testing.h"

namespace {

using zudazad::testing::ScopedLanguage;

// A path as a file address carries it: every byte but the unreserved ones and "/" as %XX, so
// that a temporary folder with a space in its path reads "%20" there.
std::string UrlPath(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

TEST(Language, TheLocaleDecidesBetweenGermanAndEnglish) {
  struct Case {
    const char* all;
    const char* messages;
    const char* lang;
    LANGID expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", kLangGerman},
      {nullptr, nullptr, "en_US.UTF-8", kLangEnglish},
      {nullptr, "de_AT", "en_US", kLangGerman},
      {"C", "de_DE", "de_DE", kLangEnglish},
      {nullptr, nullptr, nullptr, kLangEnglish},
  };
  for (const Case& c : cases) {
    for (auto [name, value] :
         {std::pair{"LC_ALL", c.all}, {"LC_MESSAGES", c.messages}, {"LANG", c.lang}}) {
      if (value != nullptr) {
        setenv(name, value, 1);
      } else {
        unsetenv(name);
      }
    }
    EXPECT_EQ(ui::CLocaleLanguage().UiLanguage(), c.expected) << (c.lang ? c.lang : "-");
  }
}

TEST(Language, StringsComeInTheCurrentLanguageOrTheOtherWhereOneIsMissing) {
  static const ui::StringResource table[] = {{9001, "Abbrechen", "Cancel"},
                                             {9002, "nur deutsch", nullptr}};
  ui::CResourceModule module("Test");
  module.AddStrings(table, 2);
  QString text;
  {
    ScopedLanguage german(kLangGerman);
    ASSERT_TRUE(ui::LoadResString(module, 9001, text));
    EXPECT_EQ(text, "Abbrechen");
  }
  ScopedLanguage english(kLangEnglish);
  ASSERT_TRUE(ui::LoadResString(module, 9001, text));
  EXPECT_EQ(text, "Cancel");
  ASSERT_TRUE(ui::LoadResString(module, 9002, text));
  EXPECT_EQ(text, "nur deutsch");
  EXPECT_FALSE(ui::LoadResString(module, 9999, text));
  EXPECT_TRUE(text.isEmpty());
  EXPECT_EQ(ui::FromAnsi("Gr\xFC\xDF"
                         "e"),
            QString::fromUtf8("Grüße"));
  EXPECT_EQ(ui::ToAnsi(QString::fromUtf8("Grüße")),
            "Gr\xFC\xDF"
            "e");
}

// Two modules with texts of their own under the same ids, in one process: each window reads
// the table and the application name of the module it belongs to, whichever module came last.
TEST(Language, EachModuleReadsItsOwnTableWhateverTheOthersHold) {
  zudazad::testing::EnsureOffscreenApplication();
  static const ui::StringResource first[] = {{108, "Erster", "First"},
                                             {109, "Nur hier", "Only here"}};
  static const ui::StringResource second[] = {{108, "Zweiter", "Second"}};
  ui::CResourceModule one("One");
  one.AddStrings(first, std::size(first));
  ui::CResourceModule two("Two");
  two.AddStrings(second, std::size(second));
  ScopedLanguage english(kLangEnglish);
  QString text;
  ASSERT_TRUE(one.LoadString(108, text));
  EXPECT_EQ(text, "First");
  ASSERT_TRUE(two.LoadString(108, text));
  EXPECT_EQ(text, "Second");
  EXPECT_FALSE(two.LoadString(109, text));

  QWidget window;
  auto* inner = new QWidget(new QWidget(&window));
  QWidget stranger;
  ui::SetWindowModule(&window, two);
  EXPECT_EQ(ui::WindowModule(inner), &two);
  EXPECT_EQ(ui::AppNameOf(inner), "Two");
  EXPECT_EQ(ui::WindowModule(&stranger), nullptr);
  EXPECT_EQ(ui::AppNameOf(&stranger), QCoreApplication::applicationName());
  two.SetAppName("Renamed");
  EXPECT_EQ(ui::AppNameOf(inner), "Renamed");
}

TEST(Help, TheLauncherGetsTheAddressAsItsOneArgumentWithoutAShell) {
  const std::string dir = zudazad::testing::TempStateRoot();
  zudazad::testing::CHeldLauncher held(dir);
  ASSERT_TRUE(held.Ok());
  ui::CFixedLauncher launcher(held.Program());
  const std::string url = "file:///help/index.htm; touch " + dir + "/injected";
  ASSERT_TRUE(launcher.Open(url));
  const auto start = held.WaitForStart();
  ASSERT_GT(start.pid, 0);
  EXPECT_EQ(start.args, std::vector<std::string>{url});
  EXPECT_TRUE(held.Release(start.pid));
  EXPECT_NE(access((dir + "/injected").c_str(), F_OK), 0);
  EXPECT_FALSE(ui::CFixedLauncher(dir + "/missing").Open("http://x/"));
  EXPECT_FALSE(launcher.Open(""));

  zudazad::testing::CFakeHelpLauncher fake;
  EXPECT_TRUE(ui::OpenHelp("http://host/page.htm"));
  ASSERT_EQ(fake.opened.size(), 1u);
  EXPECT_EQ(fake.opened[0], "http://host/page.htm");
}

// Without a desktop's own opener xdg-open runs the browser and ends only when it is closed:
// Open returns while the launcher still runs, and leaves no child of this process behind, not
// even once the launcher has ended. The launcher inherits none of this process's handles.
TEST(Help, OpenReturnsWhileTheLauncherStillRunsAndLeavesNoChildBehind) {
  const std::string dir = zudazad::testing::TempStateRoot();
  zudazad::testing::CHeldLauncher held(dir);
  ASSERT_TRUE(held.Ok());
  // A handle that an exec would pass on.
  const std::string marker = dir + "/inherited";
  const int handle = open(marker.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(handle, 0);
  ui::CFixedLauncher launcher(held.Program());
  const bool opened = launcher.Open("file:///help/index.htm");
  close(handle);
  ASSERT_TRUE(opened);
  const auto start = held.WaitForStart();
  ASSERT_GT(start.pid, 0);
  // Held until released below: Open did not wait for it.
  EXPECT_TRUE(zudazad::testing::CHeldLauncher::Running(start.pid));
  EXPECT_NE(zudazad::testing::CHeldLauncher::ParentOf(start.pid), getpid());
  std::error_code error;
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(start.pid) + "/fd", error)) {
    EXPECT_NE(std::filesystem::read_symlink(fd.path(), error).string(), marker) << fd.path();
  }
  EXPECT_FALSE(error) << error.message();
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  ASSERT_TRUE(held.Release(start.pid));
  EXPECT_FALSE(zudazad::testing::CHeldLauncher::Running(start.pid));
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// A launcher that is there to be run but cannot be started fails at once, and Help says so.
TEST(Help, ALauncherThatCannotBeStartedIsTold) {
  zudazad::testing::EnsureOffscreenApplication();
  ScopedLanguage english(kLangEnglish);
  const std::string dir = zudazad::testing::TempStateRoot() + "/unstartable";
  std::filesystem::create_directories(dir + "/a folder");
  const std::string page = dir + "/index.htm";
  std::ofstream(page) << "<html></html>";
  struct Case {
    const char* name;
    const char* content;  // null: the folder itself
  };
  const Case cases[] = {
      {"interpreter missing", "#!/nonexistent/sh\n"},
      {"no program", "\x7f" "ELF but not a program\n"},
      {"a folder", nullptr},
  };
  ui::CResourceModule module("Help test");
  QWidget window;
  ui::SetWindowModule(&window, module);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string program = dir + "/a folder";
    if (c.content != nullptr) {
      program = dir + "/" + c.name;
      std::ofstream(program) << c.content;
      ASSERT_EQ(chmod(program.c_str(), 0700), 0);
    }
    ui::CFixedLauncher launcher(program);
    ASSERT_TRUE(launcher.Installed());
    EXPECT_FALSE(launcher.Open("file://" + page));
    ui::SetHelpLauncher(&launcher);
    zudazad::testing::CFakeMessageBoxes boxes;
    EXPECT_FALSE(ui::ShowHelp(&window, {page, ""}));
    ui::SetHelpLauncher(nullptr);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text.toStdString(),
              "The help page " + page + " could not be opened with " + program + ".");
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  }
}

// A page is opened only when it and the launcher are there; otherwise, or when the launcher
// fails, one box over the window names what is missing, captioned with its module's name.
TEST(Help, AMissingPageOrLauncherOrAFailedStartIsToldAndNamed) {
  zudazad::testing::EnsureOffscreenApplication();
  ScopedLanguage english(kLangEnglish);
  const std::string dir = zudazad::testing::TempStateRoot();
  const std::string page = dir + "/Help/a page.htm";
  struct Case {
    bool page, installed, opens;
    bool result;
    std::vector<std::string> named;  // in the box; none: no box
  };
  const std::string noPage = "The help page " + page + " is not installed.";
  const std::string noLauncher =
      "The program /usr/bin/xdg-open that opens help pages is not installed (package xdg-utils).";
  const std::string failed =
      "The help page " + page + " could not be opened with /usr/bin/xdg-open.";
  const Case cases[] = {
      {true, true, true, true, {}},
      {false, true, true, false, {noPage}},
      {true, false, true, false, {noLauncher}},
      {false, false, true, false, {noPage, noLauncher}},
      {true, true, false, false, {failed}},
  };
  ui::CResourceModule module("Help test");
  QWidget window;
  ui::SetWindowModule(&window, module);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + std::to_string(c.installed) + std::to_string(c.opens));
    std::filesystem::remove_all(dir + "/Help");
    if (c.page) {
      std::filesystem::create_directories(dir + "/Help");
      std::ofstream(page) << "<html></html>";
    }
    zudazad::testing::CFakeHelpLauncher launcher;
    zudazad::testing::CFakeMessageBoxes boxes;
    launcher.installed = c.installed;
    launcher.opens = c.opens;
    EXPECT_EQ(ui::ShowHelp(&window, {page, "?topic=X"}), c.result);
    const bool tried = c.page && c.installed;
    ASSERT_EQ(launcher.opened.size(), tried ? 1u : 0u);
    if (tried) {
      EXPECT_EQ(launcher.opened[0], "file://" + UrlPath(dir) + "/Help/a%20page.htm?topic=X");
    }
    ASSERT_EQ(boxes.shown.size(), c.named.empty() ? 0u : 1u);
    if (c.named.empty()) continue;
    for (const std::string& n : c.named)
      EXPECT_TRUE(boxes.shown[0].text.contains(QString::fromStdString(n)))
          << boxes.shown[0].text.toStdString();
    EXPECT_EQ(boxes.shown[0].caption, "Help test");
  }
  EXPECT_FALSE(ui::CFixedLauncher(dir + "/missing").Installed());
  EXPECT_TRUE(ui::CFixedLauncher("/bin/sh").Installed());
}

TEST(FileDialog, FiltersOfTheClassLibraryBecomeQtNameFilters) {
  EXPECT_EQ(ui::QtNameFilters("All (*.*)|*.*|Text (*.txt)|*.TXT||"), "All (*.*);;Text (*.TXT)");
  EXPECT_EQ(ui::QtNameFilters("Lines|*.csv;*.txt||"), "Lines (*.csv *.txt)");
  EXPECT_EQ(ui::QtNameFilters(""), "");
}

}  // namespace

namespace {

TEST(MessageBoxes, TheSecondButtonIsTheDefaultOnlyWhenAskedFor) {
  zudazad::testing::EnsureOffscreenApplication();
  auto plain = ui::MakeMessageBox(nullptr, "?", "Export", ui::MB_YESNO | ui::MB_ICONQUESTION);
  EXPECT_NE(static_cast<QAbstractButton*>(plain->defaultButton()), plain->button(QMessageBox::No));
  auto second = ui::MakeMessageBox(
      nullptr, "?", "Export",
      ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2 | ui::MB_SYSTEMMODAL);
  EXPECT_EQ(static_cast<QAbstractButton*>(second->defaultButton()),
            second->button(QMessageBox::No));
  EXPECT_EQ(second->icon(), QMessageBox::Question);
  EXPECT_EQ(second->standardButtons(), QMessageBox::Yes | QMessageBox::No);
}

}  // namespace
