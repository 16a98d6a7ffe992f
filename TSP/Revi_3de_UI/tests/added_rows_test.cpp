// A row added through an add dialog of the provider's pages shows in the page's grid as soon as
// the dialog has handed it over, with no other input.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QDialog>
#include <QImage>

#include "TSP/Revi_3de_UI/dlg_add_lines.h"
#include "TSP/Revi_3de_UI/dlg_add_nodes.h"
#include "TSP/Revi_3de_UI/line_page.h"
#include "TSP/Revi_3de_UI/node_ids_page.h"
#include "TSP/Revi_3de_UI/tests/pages_fixture.h"
#include "controls/grid_window.h"
#include "testing/screens/control_screens.h"
#include "testing/screens/provider_ui_screens.h"
#include "testing/ui/ui_testing.h"

namespace revi3de_ui::testing {
namespace {

using zudazad::testing::ClickButton;
using zudazad::testing::DeliverPostedEvents;
using zudazad::testing::GridOnScreen;
using zudazad::testing::GridRepainted;
using zudazad::testing::ShowsRow;
using zudazad::testing::TypeEntry;

// The user picks every row of a picker, inserts them and closes it.
void PickAll(QWidget* picker) {
  EXPECT_TRUE(ClickButton(picker, 2051));  // Select all
  EXPECT_TRUE(ClickButton(picker, 2049));  // Insert
  EXPECT_TRUE(ClickButton(picker, 2050));  // Close
}

TEST_F(DatabasePagesTest, ARowAddedThroughAnAddDialogShowsInTheGridAtOnce) {
  zudazad::testing::SeedNodeRows([this](const std::string& sql) { Exec(sql); });
  zudazad::testing::SeedLineRows([this](const std::string& sql) { Exec(sql); });
  testing::SetProviderText("V4Mode", "ShowRidiza");
  constexpr int kLinesTab = 4;
  const struct {
    const char* path;
    DWORD system;
    DWORD model;  // as the General page's system list maps it
    int tab;
    int addButton;
    std::function<CSuperGridCtrl&(CMainSheet&)> grid;
    std::function<void(QWidget*)> enter;
  } paths[] = {
      {"Insert line", 2, 1, kLinesTab, CTspUiPage2::IDC_ADD,
       [](CMainSheet& s) -> CSuperGridCtrl& { return s.Lines().Grid(); },
       [](QWidget* dialog) {
         ASSERT_NE(dynamic_cast<CDlgLines*>(dialog), nullptr);
         EXPECT_TRUE(TypeEntry(dialog, {"300", "Pforte"}));
         EXPECT_FALSE(dialog->isVisible()) << "OK closes the dialog";
       }},
      {"Add linedevices", 3, 2, kLinesTab, CTspUiPage2::IDC_ADD,
       [](CMainSheet& s) -> CSuperGridCtrl& { return s.Lines().Grid(); },
       [](QWidget* dialog) {
         ASSERT_NE(dynamic_cast<CDlgAddLines*>(dialog), nullptr);
         PickAll(dialog);
       }},
      {"Insert nodes", 5, 0, kNodesTab, CNodeIdsPage::IDC_ADD,
       [](CMainSheet& s) -> CSuperGridCtrl& { return s.NodeIds().Grid(); },
       [](QWidget* dialog) {
         ASSERT_NE(dynamic_cast<CDlgAddNodes*>(dialog), nullptr);
         PickAll(dialog);
       }},
  };
  for (const auto& p : paths) {
    SCOPED_TRACE(p.path);
    Stored().System = p.system;
    Stored().DerurMille = p.model;
    CMainSheet& sheet = Open();
    ASSERT_TRUE(Select(p.tab));
    CSuperGridCtrl& grid = p.grid(sheet);
    auto* window = dynamic_cast<CSuperGridWnd*>(grid.Window());
    ASSERT_NE(window, nullptr);
    const int rows = grid.GetItemCount();
    const QImage before = GridRepainted(window);
    OnNextModal([&](QWidget* modal) {
      SCOPED_TRACE(modal->metaObject()->className() + std::string(" ") +
                   modal->windowTitle().toStdString());
      p.enter(modal);
      // A dialog the case could not end does not keep the test waiting.
      if (modal->isVisible()) static_cast<QDialog*>(modal)->reject();
    });
    ASSERT_TRUE(ClickButton(sheet.GetActivePage(), p.addButton));
    DeliverPostedEvents();
    ASSERT_GT(grid.GetItemCount(), rows);
    const int added = grid.GetItemCount() - 1;
    const QImage after = GridOnScreen(window);
    EXPECT_FALSE(ShowsRow(before, grid, added));
    EXPECT_TRUE(ShowsRow(after, grid, added)) << "the new row is not drawn";
    EXPECT_TRUE(after == GridRepainted(window)) << "the grid on screen is not what it holds";
  }
}

}  // namespace
}  // namespace revi3de_ui::testing
