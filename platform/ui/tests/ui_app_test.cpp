// Language and string tables, help launching, file-dialog filters and message boxes.
#include "platform/ui/ui_app.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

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
#include "testing/ui/ui_testing.h"

namespace {

using zudazad::testing::ScopedLanguage;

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
  const std::string script = dir + "/launcher.sh";
  const std::string out = dir + "/launcher.out";
  {
    std::ofstream s(script);
    s << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out << "'\n";
  }
  ASSERT_EQ(chmod(script.c_str(), 0700), 0);
  ui::CFixedLauncher launcher(script);
  const std::string url = "file:///help/index.htm; touch " + dir + "/injected";
  ASSERT_TRUE(launcher.Open(url));
  std::ifstream in(out);
  std::stringstream read;
  read << in.rdbuf();
  EXPECT_EQ(read.str(), "1\n" + url + "\n");
  EXPECT_NE(access((dir + "/injected").c_str(), F_OK), 0);
  EXPECT_FALSE(ui::CFixedLauncher(dir + "/missing").Open("http://x/"));
  EXPECT_FALSE(launcher.Open(""));

  zudazad::testing::CFakeHelpLauncher fake;
  EXPECT_TRUE(ui::OpenHelp("http://host/page.htm"));
  ASSERT_EQ(fake.opened.size(), 1u);
  EXPECT_EQ(fake.opened[0], "http://host/page.htm");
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
      // The address carries the folder's path percent-encoded, as any other part of it.
      const std::string folder =
          QUrl::toPercentEncoding(QString::fromStdString(dir), "/").toStdString();
      EXPECT_EQ(launcher.opened[0], "file://" + folder + "/Help/a%20page.htm?topic=X");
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
