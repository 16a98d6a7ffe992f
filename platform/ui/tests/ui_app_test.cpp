// Language and string tables, help launching, file-dialog filters and message boxes.
#include "platform/ui/ui_app.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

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
  static const ui::StringResource first[] = {{108, "Erster", "First"}, {109, "Nur hier", "Only here"}};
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
