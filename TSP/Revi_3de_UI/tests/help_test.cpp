// Help of the sheet and of the single dialog while its browser runs: the launcher is started
// and left to run, and the window goes on taking the user's input.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "TSP/Revi_3de_UI/dlg_main0l.h"
#include "TSP/Revi_3de_UI/tests/pages_fixture.h"
#include "TSP/Revi_3de_UI/ui_strings.h"
#include "platform/ui/ui_app.h"
#include "testing/support/temp_state_root.h"
#include "testing/ui/held_launcher.h"
#include "testing/ui/ui_testing.h"

namespace revi3de_ui::testing {
namespace {

using zudazad::testing::CHeldLauncher;
using zudazad::testing::PostClick;
using zudazad::testing::PostKey;

void Press(QWidget* window, int id) {
  auto* button = qobject_cast<QPushButton*>(ui::FindControl(window, id));
  ASSERT_NE(button, nullptr) << id;
  button->click();
}

// The real launcher over a program that keeps its browser open until the test releases it.
class HeldHelp {
 public:
  HeldHelp() : held(zudazad::testing::TempStateRoot()), launcher(held.Program()) {
    ui::SetHelpLauncher(&launcher);
  }
  ~HeldHelp() { ui::SetHelpLauncher(nullptr); }
  CHeldLauncher held;
  ui::CFixedLauncher launcher;
};

class SheetHelpTest : public DatabasePagesTest {
 protected:
  void SetUp() override {
    DatabasePagesTest::SetUp();
    store_->m_bLoaded = TRUE;
    store_->m_bNoLocalAddress = FALSE;
  }
};

// A click on the Advanced tab changes the page while the browser of Help runs, not when it
// closes.
TEST_F(SheetHelpTest, TheSheetTakesInputWhileTheBrowserOfHelpRuns) {
  HeldHelp help;
  ASSERT_TRUE(help.held.Ok());
  ASSERT_TRUE(zudazad::testing::InstallHelpPages());
  store_->m_settings.System = 2;
  CMainSheet sheet(IDS_SHEET_CAPTION, nullptr, 0, settings_.get());
  bool ran = false;
  OnNextModal([&](QWidget* modal) {
    auto* s = dynamic_cast<CMainSheet*>(modal);
    ASSERT_NE(s, nullptr);
    ran = true;
    EXPECT_EQ(s->GetActiveIndex(), 0);
    Press(s, CMainSheet::ID_HELP);
    const CHeldLauncher::Start start = help.held.WaitForStart();
    if (start.pid > 0) {
      EXPECT_TRUE(start.args.at(0).ends_with("&topic=IDD_TSPUI_PAGE1")) << start.args[0];
      ui::CTabCtrl* tabs = s->GetTabControl();
      PostClick(tabs, tabs->tabRect(1).center());
      zudazad::testing::DeliverPostedEvents();
      EXPECT_EQ(s->GetActiveIndex(), 1);
      EXPECT_TRUE(CHeldLauncher::Running(start.pid));
      EXPECT_TRUE(help.held.Release(start.pid));
    } else {
      ADD_FAILURE() << "the launcher did not start";
    }
    static_cast<QDialog*>(s)->reject();
  });
  sheet.AddPages();
  sheet.DoModal();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(boxes_->shown.empty());
}

class SingleDialogHelpTest : public PagesTest {
 protected:
  StoreKind Kind() const override { return StoreKind::kRegistry; }
};

// Typing into the name field reaches it while the browser of Help runs.
TEST_F(SingleDialogHelpTest, TheDialogTakesInputWhileTheBrowserOfHelpRuns) {
  HeldHelp help;
  ASSERT_TRUE(help.held.Ok());
  ASSERT_TRUE(zudazad::testing::InstallHelpPages());
  CDlgMain0L dialog(nullptr, settings_.get());
  dialog.SetStationIndex(1);
  bool ran = false;
  OnNextModal([&](QWidget* modal) {
    auto* d = dynamic_cast<CDlgMain0L*>(modal);
    ASSERT_NE(d, nullptr);
    ran = true;
    auto* name = static_cast<QLineEdit*>(d->GetDlgItem(CDlgMain0L::IDC_NAME));
    name->setText("Anna");
    Press(d, CDlgMain0L::IDC_HELP);
    const CHeldLauncher::Start start = help.held.WaitForStart();
    if (start.pid > 0) {
      EXPECT_TRUE(start.args.at(0).ends_with("&topic=IDD_DLGMAIN_OL")) << start.args[0];
      name->setFocus();
      PostKey(name, Qt::Key_X, "x");
      zudazad::testing::DeliverPostedEvents();
      EXPECT_EQ(name->text().toStdString(), "Annax");
      EXPECT_TRUE(CHeldLauncher::Running(start.pid));
      EXPECT_TRUE(help.held.Release(start.pid));
    } else {
      ADD_FAILURE() << "the launcher did not start";
    }
    static_cast<QDialog*>(d)->reject();
  });
  dialog.DoModal();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(boxes_->shown.empty());
}

}  // namespace
}  // namespace revi3de_ui::testing
