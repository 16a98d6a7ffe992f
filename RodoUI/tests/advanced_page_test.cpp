// The Advanced page in the sheet: the timing values' checks and the login changed through its
// dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QLineEdit>

#include "RodoUI/dlg_change_pwd.h"
#include "RodoUI/rodo_strings.h"
#include "RodoUI/tests/applet_fixture.h"
#include "config/rodo_config.h"
#include "testing/ui/ui_testing.h"

namespace rodo_ui::testing {
namespace {

using A = CPageAdvanced;

// Replaces the whole text of an editable list, whether or not it is among the list's entries. The
// id must belong to a combo box, since the cast is not checked.
void SetTiming(CRodoSheet& sheet, int id, const char* text) {
  static_cast<QComboBox*>(sheet.Advanced().GetDlgItem(id))->setEditText(text);
}

// A value that is not typed, or is refused, is expected to stay at 15, 10, 120 and 50 for period,
// time-out, invoke time-out and interval.
TEST_F(AppletTest, TimingValuesAreDigitsAndTheHeartbeatsOneByte) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, const char*>> typed;
    int refusals;
    int period, timeout, invoke, interval;
  };
  // In "5s twice" both bad values are refused one by one, yet the valid 7 still reaches the
  // configuration object. The database row nevertheless keeps 120, because a refusal stops the
  // save as a whole.
  const Case cases[] = {
      {"empty period is 0", {{A::IDC_HEARTBEAT_PERIOD, ""}}, 0, 0, 10, 120, 50},
      {"300 fits the invoke time-out", {{A::IDC_INVOKE_TIMEOUT, "300"}}, 0, 15, 10, 300, 50},
      {"255 is the largest heartbeat", {{A::IDC_HEARTBEAT_TIMEOUT, "255"}}, 0, 15, 255, 120, 50},
      {"300 is no heartbeat", {{A::IDC_HEARTBEAT_TIMEOUT, "300"}}, 1, 15, 10, 120, 50},
      {"5s twice", {{A::IDC_HEARTBEAT_PERIOD, "5s"}, {A::IDC_TRANSMISSION_INTERVAL, "5s"},
                    {A::IDC_INVOKE_TIMEOUT, "7"}}, 2, 15, 10, 7, 50},
      {"a sign is no digit", {{A::IDC_TRANSMISSION_INTERVAL, "-5"}}, 1, 15, 10, 120, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, the 300 saved by an earlier case would be loaded as the starting value of the
    // next one. LoadConfig creates a new row.
    Exec("DELETE FROM Rodo");
    boxes_->shown.clear();
    auto config = LoadConfig();
    int focusedId = -1;
    bool sheetOpenAfterOk = false;
    OpenThroughHost(config.get(), [&](CRodoSheet& sheet) {
      ASSERT_TRUE(sheet.SetActivePage(1));
      for (const auto& [id, text] : c.typed) SetTiming(sheet, id, text);
      // Set by hand, so the case does not depend on whether the text set by code was noticed as a
      // change.
      CSheetResult::Instance().modified = 1;
      boxes_->answer = ui::IDYES;
      // Apply and not OK, so that the sheet is still there when the focus is read.
      Press(sheet, ui::ID_APPLY_NOW);
      // The editable list's own edit has the focus; the list carries the id.
      QWidget* focused = sheet.Advanced().focusWidget();
      while (focused != nullptr && ui::ControlId(focused) < 0) focused = focused->parentWidget();
      if (focused != nullptr) focusedId = ui::ControlId(focused);
      sheetOpenAfterOk = sheet.isVisible();
    });
    int refusals = 0;
    // Only the plausibility message counts as a refusal; other boxes, such as a question about
    // saving, are passed over.
    for (const QString& text : Shown()) refusals += text == RodoString(IDS_PLAUSIBILITY) ? 1 : 0;
    EXPECT_EQ(refusals, c.refusals);
    EXPECT_EQ(config->iHeartbeatPeriod, c.period);
    EXPECT_EQ(config->iHeartbeatTimeout, c.timeout);
    EXPECT_EQ(config->iCSTAInvokeTimeout, c.invoke);
    EXPECT_EQ(config->iTransmissionInterval, c.interval);
    // A refusal saves nothing; the focus is on the last refused value.
    const bool saved = c.refusals == 0;
    EXPECT_EQ(Value("SELECT iCSTAInvokeTimeout FROM Rodo WHERE cntBox = 0"),
              std::to_string(saved ? c.invoke : 120));
    // With two refusals the second typed entry must have the focus, with one the first. For "5s
    // twice" that is the transmission interval.
    if (!saved) { EXPECT_EQ(focusedId, c.typed[c.refusals == 2 ? 1 : 0].first); }
  }
}

// An "x" typed behind the stored "old" makes "oldx" and brings up the dialog. Confirming "oldx"
// keeps the new password, cancelling puts "old" back.
TEST_F(AppletTest, TypingIntoThePasswordAsksForItTwice) {
  struct Case {
    const char* name;
    int field;
    std::vector<const char*> confirmations;  // typed in turn; nullptr cancels
    const char* password;
    const char* user;
    int mismatches;
  };
  const Case cases[] = {
      {"confirmed", A::IDC_PASSWORD, {"oldx"}, "oldx", "AMHOST", 0},
      {"mismatch, then confirmed", A::IDC_PASSWORD, {"", "oldx"}, "oldx", "AMHOST", 1},
      {"cancelled", A::IDC_PASSWORD, {nullptr}, "old", "AMHOST", 0},
      {"user, cancelled", A::IDC_USER, {nullptr}, "old", "AMHOST", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_->shown.clear();
    auto config = LoadConfig();
    config->sCSTAPassword = "old";
    QString prefilled, confirmation;
    bool userFocused = false;
    OpenThroughHost(config.get(), [&](CRodoSheet& sheet) {
      ASSERT_TRUE(sheet.SetActivePage(1));
      auto* edit = static_cast<QLineEdit*>(sheet.Advanced().GetDlgItem(c.field));
      size_t step = 0;
      // Calls itself for the next confirmation, which is why it is a named std::function captured
      // by reference. That works because the dialog is finished before this scope ends.
      std::function<void(QWidget*)> answer = [&](QWidget* modal) {
        auto* dialog = dynamic_cast<CDlgChangePwd*>(modal);
        ASSERT_NE(dialog, nullptr);
        auto* password = static_cast<QLineEdit*>(dialog->GetDlgItem(CDlgChangePwd::IDC_PASSWORD));
        auto* confirm = static_cast<QLineEdit*>(dialog->GetDlgItem(CDlgChangePwd::IDC_CONFIRMATION));
        // Read on the first pass only, as later passes would find the confirmation that the test
        // typed itself.
        if (step == 0) {
          prefilled = password->text();
          confirmation = confirm->text();
          userFocused = dialog->focusWidget() == dialog->GetDlgItem(CDlgChangePwd::IDC_USER);
        }
        // Takes one answer per pass, so a case needs one more entry than it has mismatches. In the
        // second case "" is refused and "oldx" is accepted.
        const char* typed = c.confirmations[step++];
        if (typed == nullptr) {
          static_cast<QDialog*>(dialog)->reject();
          return;
        }
        confirm->setText(typed);
        static_cast<QDialog*>(dialog)->accept();
        if (dialog->isVisible()) {
          // Refused: try the next answer on the same dialog.
          answer(dialog);
        }
      };
      OnNextModal(answer);
      edit->setFocus();
      // Puts the cursor behind the text without selecting it, so the key appends: "old" becomes
      // "oldx" and not "xold" or "x".
      edit->end(false);
      zudazad::testing::TypeText(edit, "x");
      // Already checked before OK, to show that the dialog's outcome has reached the page's own
      // field.
      EXPECT_EQ(static_cast<QLineEdit*>(sheet.Advanced().GetDlgItem(A::IDC_PASSWORD))->text(),
                c.password);
      CSheetResult::Instance().modified = 1;
      boxes_->answer = ui::IDYES;
      Press(sheet, IDOK);
    });
    if (c.field == A::IDC_PASSWORD) { EXPECT_EQ(prefilled, "oldx"); }
    EXPECT_EQ(confirmation, "");
    // The dialog starts on the user name only when the typing began in the user field.
    EXPECT_EQ(userFocused, c.field == A::IDC_USER);
    int mismatches = 0;
    for (const QString& text : Shown()) mismatches += text == RodoString(IDS_PASSWORDS_DIFFER) ? 1 : 0;
    EXPECT_EQ(mismatches, c.mismatches);
    EXPECT_EQ(config->sCSTAPassword, c.password);
    EXPECT_EQ(config->sCSTAUser, c.user);
  }
}

// With link 9 the switch must be disabled, with link 2 enabled. In both cases OK has to leave the
// stored flag at 1, so a disabled switch must not clear it.
TEST_F(AppletTest, TheTraceSwitchIsTheNodesOwnWithTcpIp) {
  for (int link : {9, 2}) {
    SCOPED_TRACE(link);
    auto config = LoadConfig();
    config->iSystem = 6;
    config->iLineUsage = link;
    config->bTraceFile = 1;
    bool enabled = false;
    OpenThroughHost(config.get(), [&](CRodoSheet& sheet) {
      ASSERT_TRUE(sheet.SetActivePage(1));
      enabled = sheet.Advanced().GetDlgItem(A::IDC_TRACE)->isEnabled();
      Press(sheet, IDOK);
    });
    EXPECT_EQ(enabled, link != 9);
    EXPECT_EQ(config->bTraceFile, 1);
  }
}

}  // namespace
}  // namespace rodo_ui::testing
