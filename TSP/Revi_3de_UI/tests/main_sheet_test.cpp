// The main sheet: its start checks, OK and Apply with the save question, the Info button and
// Help; and the single dialog of the registry-only variant.
#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <fstream>

#include "TSP/Revi_3de_UI/dlg_main0l.h"
#include "TSP/Revi_3de_UI/ui_strings.h"
#include "TSP/Revi_3de_UI/tests/pages_fixture.h"
#include "TSP/Revi_3de_UI/version_dialogs.h"
#include "controls/data_combo_box.h"
#include "controls/dlg_enter_ip.h"
#include "platform/mfc/afx_file_dialog.h"

namespace revi3de_ui::testing {
namespace {

// Shared by both fixtures: the store's callback is a plain function pointer and can capture
// nothing, so the count has to be global. SetUp zeroes it, and tests that save in a loop zero it
// again, so that each case counts its own saves.
int g_handOvers = 0;
// Given to the store through SetUICallback. The arguments are ignored; the number of calls is what
// the tests read as the number of saves.
LONG CountHandOver(DWORD_PTR, DWORD, LPVOID, DWORD) {
  ++g_handOvers;
  return 0;
}

// The posted events are delivered after the click, so work the handler merely queued is done when
// this returns. A failed ASSERT leaves this helper alone, not the calling test. A disabled button
// ignores click(), so the caller must see to it that the button is enabled.
void Press(QWidget* window, int id) {
  auto* button = qobject_cast<QPushButton*>(ui::FindControl(window, id));
  ASSERT_NE(button, nullptr) << id;
  button->click();
  zudazad::testing::DeliverPostedEvents();
}

class MainSheetTest : public DatabasePagesTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, because the lines below already use store_.
    DatabasePagesTest::SetUp();
    g_handOvers = 0;
    store_->SetUICallback(&CountHandOver, 3, TUISPIDLL_OBJECT_PROVIDERID);
    // These two values let the sheet pass its start checks. Tests of the checks change them again:
    // with m_bLoaded FALSE the sheet reports a read error, with m_bNoLocalAddress TRUE it asks for
    // an address.
    store_->m_bLoaded = TRUE;
    store_->m_bNoLocalAddress = FALSE;
  }
  // Runs the sheet modally; `whileOpen` acts on it (the sheet is cancelled afterwards when
  // still open). The modal result.
  INT_PTR Run(CMainSheet& sheet, const std::function<void(CMainSheet&)>& whileOpen) {
    // The hook must be registered before DoModal(), which does not return until the sheet is
    // closed; whileOpen runs inside that call.
    OnNextModal([&](QWidget* modal) {
      if (auto* s = dynamic_cast<CMainSheet*>(modal)) {
        whileOpen(*s);
        // A sheet that whileOpen has closed is left alone, so the result of an OK reaches the
        // caller. One still open is rejected, as otherwise DoModal() would not return.
        if (s->isVisible()) static_cast<QDialog*>(s)->reject();
      } else {
        ADD_FAILURE() << "a modal window other than the sheet";
        static_cast<QDialog*>(modal)->reject();
      }
    });
    sheet.AddPages();
    return sheet.DoModal();
  }
  zudazad::testing::CFakeHelpLauncher help_;
};

// OK and Apply: what is saved, and when the question comes.
TEST_F(MainSheetTest, OkAndApplySaveAsTheUserAnswers) {
  struct Case {
    const char* name;
    int button;
    // Value given to m_bModified just before the button is pressed.
    BOOL modified;
    // What the faked message box replies. The unchanged cases carry a Yes too, but with no
    // question expected it has no effect.
    int answer;
    int questions;
    // Expected number of hand-overs counted by CountHandOver.
    int saves;
    BOOL modifiedAfter;
  };
  // OK and Apply differ when nothing changed: OK skips the save, Apply saves once without asking.
  // With changes both ask first. A No saves nothing and leaves the flag TRUE, so the changes still
  // count as unsaved.
  const Case cases[] = {
      {"OK unchanged", IDOK, FALSE, ui::IDYES, 0, 0, FALSE},
      {"Apply unchanged", ui::ID_APPLY_NOW, FALSE, ui::IDYES, 0, 1, FALSE},
      {"OK changed, Yes", IDOK, TRUE, ui::IDYES, 1, 1, FALSE},
      {"OK changed, No", IDOK, TRUE, ui::IDNO, 1, 0, TRUE},
      {"Apply changed, Yes", ui::ID_APPLY_NOW, TRUE, ui::IDYES, 1, 1, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter, the boxes and the settings outlive a case, while the sheet is built anew, so
    // what the previous case left is cleared here.
    g_handOvers = 0;
    boxes_->shown.clear();
    boxes_->answer = c.answer;
    CMainSheet sheet(IDS_SHEET_CAPTION, nullptr, 0, settings_.get());
    bool closed = false;
    const INT_PTR result = Run(sheet, [&](CMainSheet& s) {
      // Set while the sheet is open, so that the click meets exactly the case's value, whatever
      // opening the pages did to the flag.
      settings_->m_bModified = c.modified;
      if (c.button == ui::ID_APPLY_NOW) {
        // The flag was set directly and not by editing a control, so the button is enabled by
        // hand; a click on a disabled button would do nothing.
        s.ApplyButton()->setEnabled(true);
        Press(&s, ui::ID_APPLY_NOW);
      } else {
        Press(&s, IDOK);
      }
      // Read inside the callback: once it returns, Run() rejects a sheet that is still visible,
      // and then every case would look closed.
      closed = !s.isVisible();
    });
    EXPECT_EQ(static_cast<int>(boxes_->shown.size()), c.questions);
    if (c.questions > 0) {
      EXPECT_EQ(boxes_->shown[0].text, "Save values in the database?");
    }
    EXPECT_EQ(g_handOvers, c.saves);
    EXPECT_EQ(settings_->m_bModified, c.modifiedAfter);
    EXPECT_EQ(closed, c.button == IDOK);
    // OK ends with IDOK even when the question was answered No. After Apply the sheet is still
    // open, so IDCANCEL comes from the reject in Run().
    EXPECT_EQ(result, c.button == IDOK ? IDOK : IDCANCEL);
  }
}

// The start checks close the sheet before it shows, with result 0.
TEST_F(MainSheetTest, TheStartChecksCloseTheSheet) {
  struct Case {
    const char* name;
    BOOL rowNotSaved;
    BOOL loaded;
    const char* message;
  };
  // The first case keeps loaded TRUE, so its message can come from the row flag alone; the second
  // clears the row flag, so its message comes from the failed load.
  const Case cases[] = {
      {"row not written", TRUE, TRUE, "Error writing in the database."},
      {"not loaded", FALSE, FALSE, "The database could not be read."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_->shown.clear();
    // Both flags are written in each case, as the store is shared and would otherwise carry the
    // first case's TRUE into the second.
    store_->m_bRowNotSaved = c.rowNotSaved;
    store_->m_bLoaded = c.loaded;
    CMainSheet sheet(IDS_SHEET_CAPTION, nullptr, 0, settings_.get());
    sheet.AddPages();
    // No modal hook is registered, because the sheet is expected to end before it shows.
    EXPECT_EQ(sheet.DoModal(), 0);
    // An ASSERT, since the next lines index the first box.
    ASSERT_EQ(boxes_->shown.size(), 1u);
    EXPECT_TRUE(boxes_->shown[0].text.startsWith(c.message)) << boxes_->shown[0].text.toStdString();
    EXPECT_EQ(boxes_->shown[0].caption, "TSP");
  }
}

// This PC's address asked for: cancelled, the sheet closes; entered, it becomes this PC's
// address only and the PBX link address stays.
TEST_F(MainSheetTest, TheAskedAddressIsThisPcsAddressOnly) {
  SetProviderText("IP_ADDRESS", "");
  // Makes the sheet ask for the address with a CDlgEnterIP before it shows itself.
  store_->m_bNoLocalAddress = TRUE;
  {
    CMainSheet sheet(IDS_SHEET_CAPTION, nullptr, 0, settings_.get());
    sheet.AddPages();
    bool asked = false;
    // In this first half the address dialog is cancelled, which must end the sheet with 0.
    OnNextModal([&](QWidget* modal) {
      asked = dynamic_cast<CDlgEnterIP*>(modal) != nullptr;
      static_cast<QDialog*>(modal)->reject();
    });
    EXPECT_EQ(sheet.DoModal(), 0);
    EXPECT_TRUE(asked);
  }
  store_->m_settings.IPaddress00 = 0x0A000001;
  // Set again so that the second sheet asks, whatever the first run left in the flag.
  store_->m_bNoLocalAddress = TRUE;
  CMainSheet sheet(IDS_SHEET_CAPTION, nullptr, 0, settings_.get());
  sheet.AddPages();
  bool asked = false;
  OnNextModal([&](QWidget* modal) {
    auto* ip = dynamic_cast<CDlgEnterIP*>(modal);
    asked = ip != nullptr;
    // An unexpected window is closed before leaving, so that DoModal() can return and the test
    // fails on `asked` instead of hanging.
    if (ip == nullptr) {
      static_cast<QDialog*>(modal)->reject();
      return;
    }
    ip->Address()->SetAddress(0xC0A80107);
    // Whatever follows the answer is closed.
    OnNextModal([](QWidget* next) { static_cast<QDialog*>(next)->reject(); });
    // The hook for the next window is registered before this click, because the hook now running
    // has served its one window and the sheet may open modally as soon as the address is accepted.
    static_cast<QPushButton*>(ip->GetDlgItem(IDOK))->click();
  });
  sheet.DoModal();
  EXPECT_TRUE(asked);
  EXPECT_EQ(store_->m_sLocalAddress, "192.168.1.7");
  // The entered address is marked as an override of the local address, while the link address
  // checked next keeps its old value.
  EXPECT_TRUE(store_->m_bLocalAddressOverride);
  EXPECT_EQ(store_->m_settings.IPaddress00, 0x0A000001u);
}

// Help opens the topic of the page on display, in the folder of the system and the language.
TEST_F(MainSheetTest, HelpOpensThePageOnDisplay) {
  struct Case {
    DWORD system;
    const char* language;  // "SetupUserLng"; null: none
    // When set, the sheet gets a line index before its pages are added. The same page numbers then
    // stand for other pages: 0 gives IDD_TSPUI_PAGE2 instead of PAGE1, and 1 gives IDD_VERSIONINFO
    // instead of PAGE3.
    bool presetLine;
    int page;
    // The part of the URL that follows the encoded help folder name.
    const char* expected;
  };
  ASSERT_TRUE(zudazad::testing::InstallHelpPages());
  // Systems 5 and 3 lead to the 460MN folder with the multinode context, system 2 to 460SN with
  // the singlenode one. The language letter is case-sensitive: "D" gives DE, while "d" and "GB"
  // end in EN.
  const Case cases[] = {
      {5, "D", false, 0, "/DE/460MN/index.htm?single=true&context=tapi460multinode&topic=IDD_TSPUI_PAGE1"},
      {2, "d", false, 1, "/EN/460SN/index.htm?single=true&context=tapi460singlenode&topic=IDD_TSPUI_PAGE3"},
      {3, nullptr, false, 2, "/EN/460MN/index.htm?single=true&context=tapi460multinode&topic=IDD_DAVI_UI_PAGE"},
      {2, "GB", true, 0, "/EN/460SN/index.htm?single=true&context=tapi460singlenode&topic=IDD_TSPUI_PAGE2"},
      {2, "GB", true, 1, "/EN/460SN/index.htm?single=true&context=tapi460singlenode&topic=IDD_VERSIONINFO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    help_.opened.clear();
    if (c.language != nullptr) SetProviderText("SetupUserLng", c.language);
    CMainSheet sheet(IDS_SHEET_CAPTION, nullptr, c.page, settings_.get());
    // Must come before AddPages(), as the line index decides which pages the sheet gets.
    if (c.presetLine) sheet.SetLineIndex(0);
    sheet.AddPages();
    // Shown without a modal loop, so the button can be pressed directly from the test and no hook
    // is needed.
    sheet.show();
    zudazad::testing::DeliverPostedEvents();
    // Written after the sheet is on display, so the expected folder shows that Help goes by the
    // value stored when the button is pressed.
    store_->m_settings.System = c.system;
    Press(&sheet, CMainSheet::ID_HELP);
    ASSERT_EQ(help_.opened.size(), 1u);
    const std::string& url = help_.opened[0];
    // rfind with position 0 can match at the very start alone, which makes this a test for the
    // prefix.
    EXPECT_EQ(url.rfind("file:///", 0), 0u) << url;
    EXPECT_NE(url.find("/Help/Vuzize%20TAPI" + std::string(c.expected)), std::string::npos) << url;
    // The folder name contains a space, which must arrive as %20; a raw one anywhere in the URL
    // fails here.
    EXPECT_EQ(url.find(' '), std::string::npos) << url;
  }
  EXPECT_TRUE(boxes_->shown.empty());
}

// Help without its page or without the launcher opens nothing and says what is missing.
TEST_F(MainSheetTest, HelpWithoutItsPageOrLauncherSaysWhatIsMissing) {
  struct Case {
    bool pages;
    bool launcher;
    const char* named;
  };
  // The order of the rows matters: the second installs the help pages and nothing in the loop
  // removes them, so the case without pages has to run first.
  const Case cases[] = {
      {false, true, "/Help/Vuzize TAPI/EN/460SN/index.htm is not installed."},
      {true, false, "The program /usr/bin/xdg-open that opens help pages is not installed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    // The braces keep the if/else inside the ASSERT macro from pairing with this if.
    if (c.pages) { ASSERT_TRUE(zudazad::testing::InstallHelpPages()); }
    // Tells the fake whether the launcher program counts as installed; with FALSE the pages exist,
    // but nothing can open them.
    help_.installed = c.launcher;
    help_.opened.clear();
    boxes_->shown.clear();
    CMainSheet sheet(IDS_SHEET_CAPTION, nullptr, 0, settings_.get());
    sheet.AddPages();
    sheet.show();
    zudazad::testing::DeliverPostedEvents();
    // System 2 selects the 460SN folder named in the first message. The message shows a plain file
    // path, so the space is not encoded as it is in the URL.
    store_->m_settings.System = 2;
    Press(&sheet, CMainSheet::ID_HELP);
    EXPECT_TRUE(help_.opened.empty());
    ASSERT_EQ(boxes_->shown.size(), 1u);
    EXPECT_TRUE(boxes_->shown[0].text.contains(c.named)) << boxes_->shown[0].text.toStdString();
    EXPECT_EQ(boxes_->shown[0].caption, "TSP");
  }
}

// The Info button sits where Apply was, before Help, and opens the Info dialog.
TEST_F(MainSheetTest, TheInfoButtonOpensTheInfoDialog) {
  CMainSheet& sheet = Open();
  ASSERT_NE(sheet.InfoButton(), nullptr);
  EXPECT_EQ(sheet.InfoButton()->text(), "&Info");
  // The row of buttons is taken to be the last item of the sheet's layout. A layout added after it
  // makes the cast or the index checks below fail.
  auto* buttons = qobject_cast<QBoxLayout*>(sheet.layout()->itemAt(sheet.layout()->count() - 1)->layout());
  ASSERT_NE(buttons, nullptr);
  // The positions must follow one another directly: Apply, Info, Help.
  EXPECT_EQ(buttons->indexOf(sheet.InfoButton()), buttons->indexOf(sheet.ApplyButton()) + 1);
  EXPECT_EQ(buttons->indexOf(sheet.GetDlgItem(CMainSheet::ID_HELP)),
            buttons->indexOf(sheet.InfoButton()) + 1);
  bool info = false;
  // Registered before the press, since the Info dialog is modal and Press() returns after it has
  // been closed here.
  OnNextModal([&](QWidget* modal) {
    info = dynamic_cast<CAboutDlg*>(modal) != nullptr;
    static_cast<QDialog*>(modal)->reject();
  });
  Press(&sheet, CMainSheet::IDC_INFO);
  EXPECT_TRUE(info);
}

// --- The single dialog ---------------------------------------------------------------------

class SingleDialogTest : public PagesTest {
 protected:
  // Selects the registry store; the cast in Registry() relies on it.
  StoreKind Kind() const override { return StoreKind::kRegistry; }
  void SetUp() override {
    PagesTest::SetUp();
    g_handOvers = 0;
    store_->SetUICallback(&CountHandOver, 3, TUISPIDLL_OBJECT_PROVIDERID);
    settings_->m_bModified = FALSE;
  }
  // An unchecked cast, valid because Kind() makes the store a COLMReg. A subclass that returns
  // another kind must not use it.
  revi3de::COLMReg& Registry() { return static_cast<revi3de::COLMReg&>(*store_); }
  // Runs the dialog for station 1; `whileOpen` acts on it. The modal result.
  INT_PTR Run(const std::function<void(CDlgMain0L&)>& whileOpen) {
    // The dialog lives as long as this call, so tests have to read its controls inside whileOpen,
    // not after Run() returns.
    CDlgMain0L dialog(nullptr, settings_.get());
    dialog.SetStationIndex(1);
    OnNextModal([&](QWidget* modal) {
      auto* d = dynamic_cast<CDlgMain0L*>(modal);
      ASSERT_NE(d, nullptr);
      whileOpen(*d);
      // As with the sheet, a dialog closed by OK keeps its result and one still open is cancelled
      // to end the modal loop.
      if (d->isVisible()) static_cast<QDialog*>(d)->reject();
    });
    return dialog.DoModal();
  }
  static QString Text(CDlgMain0L& d, int id) {
    return static_cast<QLineEdit*>(d.GetDlgItem(id))->text();
  }
  static void SetText(CDlgMain0L& d, int id, const QString& text) {
    static_cast<QLineEdit*>(d.GetDlgItem(id))->setText(text);
  }
  static QString SystemShown(CDlgMain0L& d) {
    return static_cast<CDataComboBox*>(d.GetDlgItem(CDlgMain0L::IDC_SYSTEM))->currentText();
  }
  static void ChooseSystem(CDlgMain0L& d, DWORD system) {
    auto* combo = static_cast<CDataComboBox*>(d.GetDlgItem(CDlgMain0L::IDC_SYSTEM));
    // The entries carry the system number as their data, so the choice depends neither on the
    // displayed text nor on the order of the list.
    const int index = combo->FindByData(system);
    ASSERT_GE(index, 0);
    combo->setCurrentIndex(index);
    // Qt sends activated for a choice made by the user, not for setCurrentIndex(), so it is
    // emitted by hand to act like one.
    emit combo->activated(index);
  }
  // Stores one station at index 1, the station Run() opens, and writes it to the registry. Texts
  // set earlier for this station are replaced, so tests call it again to start a case afresh.
  void Station(const char* number, const char* name) {
    Registry().SetStation(1, number, name, 0);
    Stored().NumStations = 1;
    Registry().WriteRegistry();
  }
};

// What the dialog shows for the stored system, link and port, and what the next save stores.
TEST_F(SingleDialogTest, TheStoredSystemLinkAndPortAsShownAndSaved) {
  struct Case {
    DWORD systemUI;
    DWORD port;
    // Zero means that no IP port is stored and the dialog has to show a default.
    DWORD ipPort;
    const char* shown;
    const char* portShown;
    DWORD savedSystemUI;
    DWORD savedSystem;
  };
  // SystemUI 1 and 8 are shown as Rodo and saved as 3, while 2, 3 and 7 keep their value; System
  // is saved as 2 throughout. A stored IP port such as 7002 is shown as it is. For a zero the
  // first row shows 7001, but the row with SystemUI 3 and Port 9 shows 8001.
  const Case cases[] = {
      {1, 0, 0, "Rodo", "7001", 3, 2},    {8, 5, 7002, "Rodo", "7002", 3, 2},
      {3, 9, 0, "Rodo", "8001", 3, 2},    {7, 3, 0, "Rezuzeze Dozudez", "7001", 7, 2},
      {2, 9, 7005, "Vuzize Duo", "7005", 2, 2},
  };
  Station("3101", "Anna");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown + std::string(" ") + std::to_string(c.systemUI));
    Stored().SystemUI = c.systemUI;
    Stored().Port = c.port;
    Stored().IPport00 = c.ipPort;
    // Written out as well as set in memory, so the dialog meets the same values whether it takes
    // them from the registry or from the store.
    Registry().WriteRegistry();
    boxes_->answer = ui::IDYES;
    Run([&](CDlgMain0L& d) {
      EXPECT_EQ(SystemShown(d), c.shown);
      EXPECT_EQ(static_cast<CDataComboBox*>(d.GetDlgItem(CDlgMain0L::IDC_LINK))->currentText(),
                "TCP/IP");
      EXPECT_EQ(Text(d, CDlgMain0L::IDC_IP_PORT), c.portShown);
      // No field is edited here, so the flag is set by hand to make OK ask and save.
      settings_->m_bModified = TRUE;
      Press(&d, IDOK);
      EXPECT_FALSE(d.isVisible());
    });
    // A second store reads back what really reached the registry; the values in store_ would match
    // even if nothing had been written.
    revi3de::COLMReg reloaded;
    ASSERT_TRUE(reloaded.ReadRegistry());
    EXPECT_EQ(reloaded.m_settings.SystemUI, c.savedSystemUI);
    EXPECT_EQ(reloaded.m_settings.System, c.savedSystem);
    // Whatever the port was (0, 3, 5 or 9), the save stores 9, in line with the single link
    // "TCP/IP" that the dialog shows.
    EXPECT_EQ(reloaded.m_settings.Port, 9u);
  }
}

// A change of the system sets its defaults.
TEST_F(SingleDialogTest, AChangeOfTheSystemSetsItsDefaults) {
  Station("3101", "Anna");
  Run([&](CDlgMain0L& d) {
    EXPECT_FALSE(d.GetDlgItem(CDlgMain0L::IDC_APPLY)->isEnabled());
    // A change of the system puts in its defaults: 8800 and the trunk range ##700 to ##949 for 7.
    // Opening the dialog with a stored 7 and no IP port shows 7001 instead, as the test above
    // expects, so the two paths must not be merged.
    ChooseSystem(d, 7);
    EXPECT_EQ(Text(d, CDlgMain0L::IDC_IP_PORT), "8800");
    EXPECT_EQ(Text(d, CDlgMain0L::IDC_TRUNK_LOW), "##700");
    EXPECT_EQ(Text(d, CDlgMain0L::IDC_TRUNK_HIGH), "##949");
    EXPECT_TRUE(settings_->m_bModified);
    EXPECT_TRUE(d.GetDlgItem(CDlgMain0L::IDC_APPLY)->isEnabled());
    // System 3 brings its own port, 8001. The trunk field is merely hidden and keeps ##700 from
    // the system before.
    ChooseSystem(d, 3);
    EXPECT_EQ(Text(d, CDlgMain0L::IDC_IP_PORT), "8001");
    EXPECT_EQ(Text(d, CDlgMain0L::IDC_TRUNK_LOW), "##700");
    EXPECT_FALSE(d.GetDlgItem(CDlgMain0L::IDC_TRUNK_LOW)->isVisible());
  });
}

// The station's values reach the registry only when every check passed.
TEST_F(SingleDialogTest, RefusedValuesWriteNoStationValues) {
  struct Case {
    const char* number;
    const char* name;
    std::vector<QString> messages;
  };
  // Each row breaks one rule: a letter in the number, an empty number, an empty name. In the last
  // row the number 3102 is valid, so it shows whether a good value is written before a later check
  // fails.
  const Case cases[] = {
      {"31a1", "Anna Berg", {"Plausibility error. The Call number must contain just numbers, '*' and '#'."}},
      {"", "Anna Berg", {"The field Call Number cannot be empty"}},
      {"3102", "", {"The field Name cannot be empty"}},
  };
  const QString question = "Save values in the database?";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    Station("3101", "Anna");
    g_handOvers = 0;
    boxes_->shown.clear();
    boxes_->answer = ui::IDYES;
    Run([&](CDlgMain0L& d) {
      SetText(d, CDlgMain0L::IDC_CALL_NUMBER, c.number);
      SetText(d, CDlgMain0L::IDC_NAME, c.name);
      // Cleared once the texts are set, so that the list holds just the boxes raised by OK.
      boxes_->shown.clear();
      Press(&d, IDOK);
      EXPECT_TRUE(d.isVisible());  // a refused check keeps the dialog open
    });
    // The save question comes before the checks, so it stands first and the refusal follows it,
    // even though nothing is saved in the end.
    std::vector<QString> expected{question};
    expected.insert(expected.end(), c.messages.begin(), c.messages.end());
    EXPECT_EQ(Shown(), expected);
    // Still the old number, also where the new one was valid and the name alone was refused: the
    // station is written as a whole or not at all.
    EXPECT_EQ(Registry().GetStationID(1), "3101");
    EXPECT_EQ(Registry().GetStationName(1), "Anna");
    EXPECT_EQ(g_handOvers, 0);
  }
}

// The class library's range and number prompts of the dialog carry the application's name.
TEST_F(SingleDialogTest, ThePromptsOfTheFieldsCarryTheApplicationsName) {
  const struct {
    const char* controller;
    const char* port;
    const char* prompt;
  } cases[] = {
      {"1000", "7001", "Please enter an integer between 0 and 999."},
      {"1", "70x1", "Please enter a positive integer."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prompt);
    Station("3101", "Anna");
    boxes_->answer = ui::IDYES;
    Run([&](CDlgMain0L& d) {
      SetText(d, CDlgMain0L::IDC_CAPI_CONTROLLER, c.controller);
      SetText(d, CDlgMain0L::IDC_IP_PORT, c.port);
      boxes_->shown.clear();
      Press(&d, CDlgMain0L::IDC_APPLY);
    });
    // Box 0 is the save question and box 1 the prompt. More boxes may follow, hence "at least
    // two".
    ASSERT_GE(boxes_->shown.size(), 2u);
    EXPECT_EQ(boxes_->shown[1].text, c.prompt);
    EXPECT_EQ(boxes_->shown[1].caption, "TSP");
  }
}

// A successful import marks the dialog modified: OK asks and saves what was imported.
TEST_F(SingleDialogTest, AnImportIsSavedByTheNextOk) {
  Station("3101", "Anna");
  const std::string path = ::testing::TempDir() + "single-dialog-config.txt";
  // The file is exported with 7123, then store and registry go back to 7001. A 7123 seen later can
  // therefore come from the import alone.
  Stored().IPport00 = 7123;
  ASSERT_EQ(settings_->ExportConfig(path.c_str()), 1);
  Stored().IPport00 = 7001;
  Registry().WriteRegistry();
  // Takes the place of the file dialog: it fills in the path and returns true, as if the user had
  // chosen the file.
  CFileDialog::SetPresenter([&](const CFileDialog&, std::string& chosen) {
    chosen = path;
    return true;
  });
  boxes_->answer = ui::IDYES;
  g_handOvers = 0;
  Run([&](CDlgMain0L& d) {
    Press(&d, CDlgMain0L::IDC_IMPORT);
    EXPECT_EQ(Text(d, CDlgMain0L::IDC_IP_PORT), "7123");
    EXPECT_TRUE(settings_->m_bModified);
    // Drops whatever the import itself displayed, so that the list below holds the boxes of OK
    // alone.
    boxes_->shown.clear();
    Press(&d, IDOK);
  });
  // The presenter is static and refers to `path` by reference, so it has to be removed before this
  // test ends. For the same reason no ASSERT, which would return early, stands between setting and
  // removing it.
  CFileDialog::SetPresenter(nullptr);
  std::remove(path.c_str());
  EXPECT_EQ(Shown(), (std::vector<QString>{"Save values in the database?"}));
  EXPECT_EQ(g_handOvers, 1);
  // Read by a new store, which proves that the imported port went to the registry and not just
  // into memory.
  revi3de::COLMReg reloaded;
  ASSERT_TRUE(reloaded.ReadRegistry());
  EXPECT_EQ(reloaded.m_settings.IPport00, 7123u);
}

// Help of the single dialog, and a provider key that cannot be read.
TEST_F(SingleDialogTest, HelpAndAnUnreadableKey) {
  // This fixture has no launcher of its own, so the test creates one; it must live through both
  // runs.
  zudazad::testing::CFakeHelpLauncher help;
  SetProviderText("SetupUserLng", "D");
  // Without the page: nothing opens, the box names the page.
  Run([&](CDlgMain0L& d) { Press(&d, CDlgMain0L::IDC_HELP); });
  EXPECT_TRUE(help.opened.empty());
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_TRUE(Shown()[0].contains("/Help/Vuzize TAPI/DE/410/index.htm is not installed."))
      << Shown()[0].toStdString();
  EXPECT_EQ(boxes_->shown[0].caption, "TSP");
  boxes_->shown.clear();
  // Installed after the first run, which needs the page to be missing.
  ASSERT_TRUE(zudazad::testing::InstallHelpPages());
  Run([&](CDlgMain0L& d) { Press(&d, CDlgMain0L::IDC_HELP); });
  EXPECT_TRUE(Shown().empty());
  ASSERT_EQ(help.opened.size(), 1u);
  EXPECT_NE(help.opened[0].find("/Help/Vuzize%20TAPI/DE/410/index.htm?single=true&context=tapi410"
                                "&topic=IDD_DLGMAIN_OL"),
            std::string::npos)
      << help.opened[0];
  // Done last, since the runs above need the key. The dialog then ends with 0 before it shows, so
  // no modal hook is registered.
  DeleteProviderKey();
  boxes_->shown.clear();
  CDlgMain0L dialog(nullptr, settings_.get());
  EXPECT_EQ(dialog.DoModal(), 0);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_TRUE(Shown()[0].startsWith("It was not possible to read from the registry."));
}

}  // namespace
}  // namespace revi3de_ui::testing
