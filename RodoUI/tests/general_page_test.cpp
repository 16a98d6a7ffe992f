// The General page in the sheet: which fields each system and link enable, the call number's
// keys, the values' checks, and OK as a user tries it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "RodoUI/rodo_strings.h"
#include "RodoUI/tests/applet_fixture.h"
#include "config/rodo_config.h"
#include "controls/data_combo_box.h"
#include "testing/ui/ui_testing.h"

namespace rodo_ui::testing {
namespace {

using P = CGeneralPage;

// Opens the General page with a prepared configuration, acts on its controls as a user would, and
// then checks the controls, the configuration and the Rodo table. A choice or an edit marks the
// page changed, and Apply or OK then asks and writes to the database. The answer to that question
// is set in boxes_ before the button is pressed, and the message boxes shown are collected there
// too. Results in the database are mostly read after the sheet has closed.
bool Enabled(CRodoSheet& sheet, int id) { return sheet.General().GetDlgItem(id)->isEnabled(); }
// Reads either kind of field; an ID that is not a line edit must be a combo box, since the second
// cast is not checked.
QString Text(CRodoSheet& sheet, int id) {
  if (auto* edit = qobject_cast<QLineEdit*>(sheet.General().GetDlgItem(id))) return edit->text();
  return static_cast<QComboBox*>(sheet.General().GetDlgItem(id))->currentText();
}

TEST_F(AppletTest, EachSystemAndLinkEnableTheirFields) {
  struct Case {
    DWORD system, link;
    const char* linkShown;
    bool linkFree, callNumber, capi, listener, baud, nodesTab;
  };
  // Systems 5 and 10 fix the link to TCP/IP and lock it, whatever link the row names. System 6
  // leaves it free: link 0 is S0 and needs the call number and CAPI fields, 3 is COM 3 and needs
  // the baud rate, 9 is TCP/IP and opens the Nodes tab. All rows run in one sheet, so each must
  // also undo what the previous one enabled.
  const Case cases[] = {
      {5, 0, "TCP/IP", false, false, false, false, false, true},
      {10, 3, "TCP/IP", false, false, false, false, false, true},
      {6, 0, "S0", true, true, true, true, false, false},
      {6, 3, "COM 3", true, false, false, true, true, false},
      {6, 9, "TCP/IP", true, false, false, false, false, true},
  };
  auto config = LoadConfig();
  config->iLineUsage = 9;
  OpenThroughHost(config.get(), [&](CRodoSheet& sheet) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.system) + "/" + std::to_string(c.link));
      Choose(sheet, P::IDC_SYSTEM, c.system);
      // The link can only be chosen where the system leaves it free, so it is skipped for systems
      // 5 and 10.
      if (Enabled(sheet, P::IDC_LINK)) Choose(sheet, P::IDC_LINK, c.link);
      EXPECT_EQ(Text(sheet, P::IDC_LINK), c.linkShown);
      EXPECT_EQ(Enabled(sheet, P::IDC_LINK), c.linkFree);
      EXPECT_EQ(Enabled(sheet, P::IDC_CALL_NUMBER), c.callNumber);
      EXPECT_EQ(Enabled(sheet, P::IDC_CAPI_DLL), c.capi);
      EXPECT_EQ(Enabled(sheet, P::IDC_CAPI_CONTROLLER), c.capi);
      EXPECT_EQ(Enabled(sheet, P::IDC_LISTENER_PORT), c.listener);
      EXPECT_EQ(Enabled(sheet, P::IDC_BAUDRATE), c.baud);
      EXPECT_EQ(sheet.TabCtrl().IsTabEnabled(2), c.nodesTab);
    }
  });
  EXPECT_TRUE(sheetSeen_);
}

TEST_F(AppletTest, CallNumberTakesOnlyDialKeys) {
  auto config = LoadConfig();
  // System 6 with link 0 is a combination that enables the call number; a disabled field would
  // take no keys.
  config->iSystem = 6;
  config->iLineUsage = 0;
  config->sCallNumber = "";
  OpenThroughHost(config.get(), [&](CRodoSheet& sheet) {
    QWidget* edit = sheet.General().GetDlgItem(P::IDC_CALL_NUMBER);
    edit->setFocus();
    zudazad::testing::TypeText(edit, "12a#*9x");
    EXPECT_EQ(Text(sheet, P::IDC_CALL_NUMBER), "12#*9");
    zudazad::testing::PressKey(edit, Qt::Key_Backspace);
    EXPECT_EQ(Text(sheet, P::IDC_CALL_NUMBER), "12#*");
    // Set as a paste would: not filtered, only limited in length.
    static_cast<QLineEdit*>(edit)->insert("ab34567890123");
    EXPECT_EQ(Text(sheet, P::IDC_CALL_NUMBER).size(), 12);
  });
}

TEST_F(AppletTest, AnUnlistedBaudRateShowsAndStores19200) {
  auto config = LoadConfig();
  config->iSystem = 6;
  config->iLineUsage = 2;
  // 4800 is not among the rates the list offers.
  config->iBaudrate = 4800;
  boxes_->answer = ui::IDYES;
  OpenThroughHost(config.get(), [&](CRodoSheet& sheet) {
    EXPECT_EQ(Text(sheet, P::IDC_BAUDRATE), "19200");
    // Going from link 2 to 3 marks the page changed. Without a change OK would save nothing, and
    // the table would not get the 19200.
    Choose(sheet, P::IDC_LINK, 3);
    Press(sheet, IDOK);
  });
  EXPECT_EQ(config->iBaudrate, 19200);
  EXPECT_EQ(config->iLineUsage, 3);
  EXPECT_EQ(Value("SELECT iBaudrate FROM Rodo WHERE cntBox = 0"), "19200");
}

TEST_F(AppletTest, AControllerOutOfRangeKeepsThePageAndSavesNothing) {
  auto config = LoadConfig();
  config->iSystem = 6;
  config->iLineUsage = 0;
  boxes_->answer = ui::IDYES;
  OpenThroughHost(config.get(), [&](CRodoSheet& sheet) {
    auto* edit = static_cast<QLineEdit*>(sheet.General().GetDlgItem(P::IDC_CAPI_CONTROLLER));
    edit->setText("1000");
    ui::CTabCtrl* tabs = sheet.GetTabControl();
    // Leaving the page runs its check, which refuses 1000 because the limit is 999, so page 0
    // stays active.
    zudazad::testing::ClickAt(tabs, tabs->tabRect(1).center());
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    ASSERT_EQ(boxes_->shown.size(), 1u);
    EXPECT_TRUE(boxes_->shown[0].text.contains("999")) << boxes_->shown[0].text.toStdString();
    // The exchange stored it before its check; OK refuses and saves nothing.
    EXPECT_EQ(config->byCapiController, 1000);
    Press(sheet, IDOK);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(CSheetResult::Instance().valid, 1);
    // With a value in range the same button saves and closes.
    edit->setText("2");
    Press(sheet, IDOK);
  });
  EXPECT_EQ(Value("SELECT byCapiController FROM Rodo WHERE cntBox = 0"), "2");
}

TEST_F(AppletTest, OkWithNothingChangedAsksAndSavesNothing) {
  auto config = LoadConfig();
  Exec("UPDATE Rodo SET sCallNumber = 'db' WHERE cntBox = 0");
  config->Load();
  OpenThroughHost(config.get(), [&](CRodoSheet& sheet) { Press(sheet, IDOK); });
  EXPECT_TRUE(boxes_->shown.empty());
  EXPECT_EQ(Value("SELECT sCallNumber FROM Rodo WHERE cntBox = 0"), "db");
}

TEST_F(AppletTest, ANewUserChangesTheSystemAndSavesIt) {
  struct Case {
    const char* name;
    int answer;
    const char* stored;
  };
  const Case cases[] = {{"Yes", ui::IDYES, "6"}, {"No", ui::IDNO, "5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM Rodo");
    boxes_->shown.clear();
    auto config = LoadConfig();
    config->iSystem = 5;
    // Saved before the sheet opens, so that the table holds 5 for a declined change to fall back
    // on.
    config->Save(nullptr);
    boxes_->answer = c.answer;
    bool applyEnabledAfter = false;
    OpenThroughHost(config.get(), [&](CRodoSheet& sheet) {
      Choose(sheet, P::IDC_SYSTEM, 6);
      Press(sheet, ui::ID_APPLY_NOW);
      // Read while the sheet is still open; the button is gone once OpenThroughHost returns.
      applyEnabledAfter = sheet.ApplyButton()->isEnabled();
    });
    EXPECT_EQ(Shown(), std::vector<QString>{RodoString(IDS_SAVE_QUESTION)});
    EXPECT_EQ(Value("SELECT iSystem FROM Rodo WHERE cntBox = 0"), c.stored);
    // Declined, the page stays marked changed so that Apply can be pressed again.
    EXPECT_EQ(applyEnabledAfter, c.answer == ui::IDNO);
  }
}

TEST_F(AppletTest, AFailedSaveShowsItsMessageAndKeepsTheChange) {
  auto config = LoadConfig();
  config->iSystem = 5;
  boxes_->answer = ui::IDYES;
  OpenThroughHost(config.get(), [&](CRodoSheet& sheet) {
    Choose(sheet, P::IDC_SYSTEM, 6);
    // Without its table the save fails. The name is restored below, and OK then succeeds only
    // because the change was kept as modified.
    Exec("ALTER TABLE Rodo RENAME TO RodoGone");
    Press(sheet, ui::ID_APPLY_NOW);
    EXPECT_EQ(Shown(), (std::vector<QString>{RodoString(IDS_SAVE_QUESTION),
                                              RodoString(IDS_SAVE_FAILED)}));
    EXPECT_EQ(CSheetResult::Instance().modified, 1);
    Exec("ALTER TABLE RodoGone RENAME TO Rodo");
    Press(sheet, IDOK);
  });
  EXPECT_EQ(Value("SELECT iSystem FROM Rodo WHERE cntBox = 0"), "6");
}

}  // namespace
}  // namespace rodo_ui::testing
