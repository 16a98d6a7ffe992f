// The Advanced page in the provider's sheet: the checks of its values and their messages, the
// fields each system type and model value enables, the password fields and the values reaching
// both forms of the store.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "TSP/Revi_3de_UI/advanced_page.h"
#include "TSP/Revi_3de_UI/dlg_change_pwd.h"
#include "TSP/Revi_3de_UI/tests/pages_fixture.h"

namespace revi3de_ui::testing {
namespace {

using A = CTspUiPage3;

constexpr const char* kPlausibility = "Plausibility error.";
constexpr const char* kCallNumber =
    "Plausibility error. The Call number must contain just numbers, '*' and '#'.";
constexpr const char* kBothOrNone = "Please assign values to both RCA-Ports or to none of them.";
// Equal ports pass the check behind this text: 100 and 100 is taken, while 200 and 100 is refused.
constexpr const char* kStartBelowEnd = "'RCA Port start' must be smaller than 'RCA Port end'.";

class AdvancedPageTest : public PagesTest {
 protected:
  // The sheet opened on the Advanced page, so that the General page stores nothing before.
  CTspUiPage3& OpenAdvanced() {
    // Item, Type, Text and Apply all work through sheet_, so a test opens the sheet here before
    // using them, and again after it has reset sheet_.
    Open(1);
    EXPECT_EQ(sheet_->GetActiveIndex(), 1);
    return sheet_->Advanced();
  }
  CTspUiPage3& Advanced() { return sheet_->Advanced(); }
  QWidget* Item(int id) { return Advanced().GetDlgItem(id); }
  void Type(int id, const char* text) {
    // The combo box is found by a checked cast. Whatever else the id names is taken for a line
    // edit without a check, so pass ids of these two kinds and no check boxes.
    if (auto* combo = qobject_cast<QComboBox*>(Item(id))) {
      combo->setEditText(text);
    } else {
      static_cast<QLineEdit*>(Item(id))->setText(text);
    }
  }
  QString Text(int id) {
    if (auto* combo = qobject_cast<QComboBox*>(Item(id))) return combo->currentText();
    return static_cast<QLineEdit*>(Item(id))->text();
  }
  // Apply on the Advanced page: false when it refused.
  bool Apply() {
    // A refused Apply leaves valid at 0 in this shared instance. Setting it back to 1 lets the
    // next case show its own outcome.
    CSheetResult::Instance().valid = 1;
    return sheet_->ApplyAll();
  }
  // A pair for which the field table below expects the trunk codes, the CSTA3 user and the
  // announcement ports to be enabled, so the checks can be run on them.
  void StoreMille() {
    Stored().System = 2;
    Stored().DerurMille = 1;
    Stored().Port = 9;
  }
};

TEST_P(AdvancedPageTest, TheChecksAndTheirMessages) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, const char*>> typed;
    std::vector<const char*> messages;
    // Doubles as the expected outcome: -1 means that Apply succeeds, while an id means that it
    // refuses and puts the focus on that field.
    int focus;  // -1: taken
    // The values from here on are what the store holds after Apply, also when it refused: a faulty
    // field keeps its seeded value and a valid one beside it is still stored.
    DWORD period, interval;
    const char* trunkLow;
    const char* rcaLow;
    const char* rcaHigh;
  };
  // Each case starts from period 10, interval 50, trunk code "7801" and no ports, so a differing
  // column is what the typing changed. With two faulty letters the interval is typed first and
  // still gets the focus, so the focus does not follow the order of typing. A start port alone
  // brings two messages, an end port alone just one, and both put the focus on the start port.
  const Case cases[] = {
      {"7 taken", {{A::IDC_HEARTBEAT_PERIOD, "7"}}, {}, -1, 7, 50, "7801", "", ""},
      {"empty is 0", {{A::IDC_HEARTBEAT_PERIOD, ""}}, {}, -1, 0, 50, "7801", "", ""},
      {"a letter", {{A::IDC_HEARTBEAT_PERIOD, "1a"}}, {kPlausibility}, A::IDC_HEARTBEAT_PERIOD,
       10, 50, "7801", "", ""},
      {"two letters, the later one focused",
       {{A::IDC_TRANSMISSION_INTERVAL, "x"}, {A::IDC_HEARTBEAT_PERIOD, "y"}, {A::IDC_CONSISTENCY, "61"}},
       {kPlausibility, kPlausibility}, A::IDC_TRANSMISSION_INTERVAL, 10, 50, "7801", "", ""},
      {"trunk code with a hyphen", {{A::IDC_TRUNK_LOW, "78-1"}}, {kCallNumber}, A::IDC_TRUNK_LOW,
       10, 50, "7801", "", ""},
      {"trunk codes with star and hash", {{A::IDC_TRUNK_LOW, "*#7"}}, {}, -1, 10, 50, "*#7", "", ""},
      {"start without end", {{A::IDC_RCA_LOW, "100"}}, {kBothOrNone, kStartBelowEnd}, A::IDC_RCA_LOW,
       10, 50, "7801", "", ""},
      {"end without start", {{A::IDC_RCA_HIGH, "100"}}, {kBothOrNone}, A::IDC_RCA_LOW, 10, 50,
       "7801", "", ""},
      {"end below start", {{A::IDC_RCA_LOW, "200"}, {A::IDC_RCA_HIGH, "100"}}, {kStartBelowEnd},
       A::IDC_RCA_LOW, 10, 50, "7801", "", ""},
      {"equal start and end", {{A::IDC_RCA_LOW, "100"}, {A::IDC_RCA_HIGH, "100"}}, {}, -1, 10, 50,
       "7801", "100", "100"},
      {"a value with a refusal elsewhere is taken",
       {{A::IDC_TRANSMISSION_INTERVAL, "60"}, {A::IDC_HEARTBEAT_PERIOD, "z"}}, {kPlausibility},
       A::IDC_HEARTBEAT_PERIOD, 10, 60, "7801", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The message boxes outlive the sheet of one case, so their texts are cleared before the next
    // one is compared.
    boxes_->shown.clear();
    // Taken values are written to the store, so each case seeds it again before the page is opened
    // and reads it.
    StoreMille();
    Stored().CheckInterval = 10;
    Stored().TransmissionInterval = 50;
    Stored().TrunkLow = "7801";
    Stored().MOH_RCA_Low = "";
    Stored().MOH_RCA_High = "";
    OpenAdvanced();
    for (const auto& [id, text] : c.typed) Type(id, text);
    const bool taken = Apply();
    EXPECT_EQ(taken, c.focus == -1);
    EXPECT_EQ(CSheetResult::Instance().valid, taken ? 1 : 0);
    std::vector<QString> expected(c.messages.begin(), c.messages.end());
    EXPECT_EQ(Shown(), expected);
    // A refusal must also keep the user on the page, with the field to correct focused.
    if (!taken) {
      EXPECT_EQ(FocusedId(&Advanced()), c.focus);
      EXPECT_EQ(sheet_->GetActiveIndex(), 1);
    }
    EXPECT_EQ(Stored().CheckInterval, c.period);
    EXPECT_EQ(Stored().TransmissionInterval, c.interval);
    EXPECT_EQ(Stored().TrunkLow, c.trunkLow);
    EXPECT_EQ(Stored().MOH_RCA_Low, c.rcaLow);
    EXPECT_EQ(Stored().MOH_RCA_High, c.rcaHigh);
    // Closes the sheet so that the next case opens a new one on freshly seeded values.
    sheet_.reset();
  }
}

TEST_P(AdvancedPageTest, TheFieldsOfEachSystemAndModel) {
  struct Case {
    DWORD system, derurMille;
    bool csta2, csta3, trunks, user, announcements;
  };
  // The two password fields are opposites in these rows: CSTA2 for systems 1 and 4, CSTA3 for 2, 3
  // and 5. Trunk codes are off for systems 3 and 5. The model matters in one row, 2/4, which turns
  // the announcement fields off.
  const Case cases[] = {
      {1, 0, true, false, true, false, true},  {2, 0, false, true, true, true, true},
      {3, 0, false, true, false, true, true},  {4, 0, true, false, true, false, true},
      {5, 0, false, true, false, false, true}, {2, 1, false, true, true, true, true},
      {3, 2, false, true, false, true, true},  {2, 3, false, true, true, true, true},
      {2, 4, false, true, true, true, false},  {2, 5, false, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.system) + "/" + std::to_string(c.derurMille));
    Stored().System = c.system;
    Stored().DerurMille = c.derurMille;
    Stored().Port = 9;
    OpenAdvanced();
    EXPECT_EQ(Item(A::IDC_CSTA2_PASSWORD)->isEnabled(), c.csta2);
    EXPECT_EQ(Item(A::IDC_CSTA3_PASSWORD)->isEnabled(), c.csta3);
    EXPECT_EQ(Item(A::IDC_TRUNK_LOW)->isEnabled(), c.trunks);
    EXPECT_EQ(Item(A::IDC_TRUNK_HIGH)->isEnabled(), c.trunks);
    EXPECT_EQ(Item(A::IDC_CSTA3_USER)->isEnabled(), c.user);
    for (int id : {A::IDC_RCA_BY_INDEX, A::IDC_RCA_LOW, A::IDC_RCA_HIGH}) {
      EXPECT_EQ(Item(id)->isEnabled(), c.announcements) << id;
    }
    // Enabled and visible are separate here: for system 1 both of these fields are enabled and
    // still not shown.
    EXPECT_FALSE(Item(A::IDC_TRUNK_LOW)->isVisible());
    EXPECT_FALSE(Item(A::IDC_CSTA2_PASSWORD)->isVisible());
    sheet_.reset();
  }
  // Values outside the table leave every field as the page has it.
  for (const auto& [system, derurMille] : {std::pair<DWORD, DWORD>{6, 0}, {2, 6}}) {
    // 6/0 has a system beyond the table and 2/6 a known system with a model beyond it. Fields that
    // 2/0 would disable, such as the CSTA2 password, stay enabled for 2/6.
    Stored().System = system;
    Stored().DerurMille = derurMille;
    OpenAdvanced();
    for (int id : {A::IDC_CSTA2_PASSWORD, A::IDC_CSTA3_PASSWORD, A::IDC_TRUNK_LOW,
                   A::IDC_CSTA3_USER, A::IDC_RCA_LOW}) {
      EXPECT_TRUE(Item(id)->isEnabled()) << system << "/" << derurMille << " " << id;
    }
    sheet_.reset();
  }
}

TEST_P(AdvancedPageTest, ModelFourAnnouncesByIndexWithoutAPortRange) {
  Stored().System = 2;
  Stored().DerurMille = 4;
  // These three are seeded with the opposite of what model 4 shows, so the checks below prove that
  // the page overrides the stored values.
  Stored().RCAByIndex = 0;
  Stored().MOH_RCA_Low = "100";
  Stored().MOH_RCA_High = "200";
  OpenAdvanced();
  auto* byIndex = static_cast<QCheckBox*>(Item(A::IDC_RCA_BY_INDEX));
  EXPECT_TRUE(byIndex->isChecked());
  EXPECT_FALSE(byIndex->isEnabled());
  EXPECT_EQ(Text(A::IDC_RCA_LOW), "");
  EXPECT_EQ(Text(A::IDC_RCA_HIGH), "");
  // Leaving the page writes its values to the store. The override is therefore not just displayed:
  // 0, "100" and "200" come back from the saved store as 1 and two empty texts.
  ASSERT_TRUE(Select(0));
  const auto reloaded = SavedAndReloaded();
  EXPECT_EQ(reloaded->m_settings.RCAByIndex, 1u);
  EXPECT_EQ(reloaded->m_settings.MOH_RCA_Low, "");
  EXPECT_EQ(reloaded->m_settings.MOH_RCA_High, "");
}

TEST_P(AdvancedPageTest, TimingTextsAreShownExactly) {
  StoreMille();
  // 24 is not a multiple of 5, and it must appear as it is rather than be moved to a nearby round
  // value.
  Stored().TransmissionInterval = 24;
  Stored().CheckInterval = 15;
  OpenAdvanced();
  EXPECT_EQ(Text(A::IDC_TRANSMISSION_INTERVAL), "24");
  // The figures checked fit a list in steps of 5, where entry i reads (i + 1) * 5: entry 2 is 15
  // and entry 59 is 300.
  auto* period = static_cast<QComboBox*>(Item(A::IDC_HEARTBEAT_PERIOD));
  EXPECT_EQ(period->currentIndex(), 2);  // the entry "15"
  EXPECT_EQ(period->count(), 60);
  EXPECT_EQ(period->itemText(59), "300");
}

TEST_P(AdvancedPageTest, ASyncPortThatIsNoNumberStopsEverything) {
  StoreMille();
  Stored().CheckInterval = 10;
  OpenAdvanced();
  Type(A::IDC_HEARTBEAT_PERIOD, "30");
  Type(A::IDC_SYNC_PORT, "85o3");
  EXPECT_FALSE(Select(0));
  EXPECT_EQ(sheet_->GetActiveIndex(), 1);
  ASSERT_EQ(boxes_->shown.size(), 1u);
  EXPECT_EQ(boxes_->shown[0].text, "Please enter an integer.");
  // The period 30 was valid, yet it is not stored. This differs from the checks above, where a
  // valid value is taken although another field is refused.
  EXPECT_EQ(Stored().CheckInterval, 10u);
  EXPECT_EQ(CSheetResult::Instance().valid, 0);
}

TEST_P(AdvancedPageTest, TheListenerPortAndTraceReachTheSavedStore) {
  StoreMille();
  OpenAdvanced();
  Type(A::IDC_SYNC_PORT, "8600");
  Type(A::IDC_CSTA3_USER, "OPERATOR");
  static_cast<QCheckBox*>(Item(A::IDC_TRACE))->setChecked(false);
  ASSERT_TRUE(Select(0));
  const auto reloaded = SavedAndReloaded();
  EXPECT_EQ(reloaded->m_settings.Trace, 0u);
  EXPECT_EQ(reloaded->m_settings.CSTAUser, "OPERATOR");
  // The listener port is compared for the database store alone; the other values must come back
  // from both kinds.
  if (Kind() == StoreKind::kDatabase) { EXPECT_EQ(reloaded->m_iTSPSyncPort, 8600); }
}

TEST_P(AdvancedPageTest, ThePasswordFieldsChangeOnlyThroughTheDialog) {
  struct Case {
    const char* name;
    int field;
    const char* entered;  // null cancels
    const char* csta3;
    const char* csta2;
  };
  const Case cases[] = {
      {"CSTA3 cancelled", A::IDC_CSTA3_PASSWORD, nullptr, "58585", "462913"},
      {"CSTA3 confirmed", A::IDC_CSTA3_PASSWORD, "neu3", "neu3", "462913"},
      {"CSTA2 confirmed", A::IDC_CSTA2_PASSWORD, "neu22", "58585", "neu22"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stored().System = 1;  // both password fields are enabled on one system or the other
    Stored().DerurMille = 0;
    Stored().AMHOSTpassword = "58585";
    Stored().PassWord = "462913";
    OpenAdvanced();
    // System 1 enables just the CSTA2 field, so the CSTA3 field is enabled by hand to let it take
    // the typed character.
    Item(A::IDC_CSTA3_PASSWORD)->setEnabled(true);
    // Clears the flag so that the check after the dialog sees a change made by the dialog and not
    // one left from opening the page.
    Advanced().SetModified(false);
    QString shownWhileAsked;
    // Must be set up before the typing below, because the typed character is what opens the
    // dialog.
    OnNextModal([&](QWidget* modal) {
      auto* dialog = dynamic_cast<CDlgChangePwd*>(modal);
      ASSERT_NE(dialog, nullptr);
      shownWhileAsked = Text(c.field);
      if (c.entered == nullptr) {
        static_cast<QDialog*>(dialog)->reject();
        return;
      }
      static_cast<QLineEdit*>(dialog->GetDlgItem(CDlgChangePwd::IDC_NEW_PASSWORD))->setText(c.entered);
      static_cast<QLineEdit*>(dialog->GetDlgItem(CDlgChangePwd::IDC_CONFIRMATION))->setText(c.entered);
      static_cast<QPushButton*>(dialog->GetDlgItem(IDOK))->click();
    });
    auto* edit = static_cast<QLineEdit*>(Item(c.field));
    edit->setFocus();
    // Puts the cursor behind the text without selecting it, so an "x" that stayed would show as
    // "58585x".
    edit->end(false);
    zudazad::testing::TypeText(edit, "x");
    // The typed character is gone while the dialog asks.
    EXPECT_EQ(shownWhileAsked, c.field == A::IDC_CSTA3_PASSWORD ? "58585" : "462913");
    // Cancelling must not mark the page as modified, although a character was typed into the
    // field.
    EXPECT_EQ(Advanced().IsModified(), c.entered != nullptr);
    // The store takes the password when the page is left.
    EXPECT_EQ(Stored().AMHOSTpassword, "58585");
    ASSERT_TRUE(Select(0));
    EXPECT_EQ(Stored().AMHOSTpassword, c.csta3);
    EXPECT_EQ(Stored().PassWord, c.csta2);
    // The length is stored beside the CSTA2 password and follows it: "neu22" gives 5, the
    // unchanged "462913" gives 6.
    EXPECT_EQ(Stored().PassWordLength, std::string(c.csta2).size());
    sheet_.reset();
  }
}

// Runs each test of the suite once per kind of store.
INSTANTIATE_TEST_SUITE_P(Stores, AdvancedPageTest,
                         ::testing::Values(StoreKind::kDatabase, StoreKind::kRegistry), KindName);

}  // namespace
}  // namespace revi3de_ui::testing
