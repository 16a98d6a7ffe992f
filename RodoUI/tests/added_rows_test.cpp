// A row added through an add dialog of the Nodes and Firewall pages shows in the page's grid as
// soon as the dialog has handed it over, with no other input.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <QDialog>
#include <QImage>

#include "RodoUI/dlg_add_node.h"
#include "RodoUI/firewall_page.h"
#include "RodoUI/nodes_page.h"
#include "RodoUI/tests/applet_fixture.h"
#include "config/rodo_config.h"
#include "controls/grid_window.h"
#include "testing/screens/control_screens.h"
#include "testing/screens/rodo_ui_screens.h"
#include "testing/ui/ui_testing.h"

namespace rodo_ui::testing {
namespace {

using zudazad::testing::ClickButton;
using zudazad::testing::DeliverPostedEvents;
using zudazad::testing::GridOnScreen;
using zudazad::testing::GridRepainted;
using zudazad::testing::ShowsRow;
using zudazad::testing::TypeEntry;

// Runs the same check along three ways of adding a row. The system type decides which dialog the
// Nodes page opens: 6 gives the one for a single node, 5 the one that offers nodes to pick from.
TEST_F(AppletTest, ARowAddedThroughAnAddDialogShowsInTheGridAtOnce) {
  constexpr int kNodesTab = 2;
  constexpr int kFirewallTab = 3;
  const struct {
    const char* path;
    int system;
    int tab;
    int addButton;
    std::function<CSuperGridCtrl&(CRodoSheet&)> grid;
    std::function<void(QWidget*)> enter;
  } paths[] = {
      {"Insert node", 6, kNodesTab, CPageNodes::IDC_ADD,
       [](CRodoSheet& s) -> CSuperGridCtrl& { return s.Nodes().Grid(); },
       [](QWidget* dialog) {
         // A failed ASSERT leaves just this lambda. The hook further down then rejects the dialog
         // that is still open, so the click that opened it can return.
         ASSERT_NE(dynamic_cast<CDlgAddNode*>(dialog), nullptr);
         EXPECT_TRUE(TypeEntry(dialog, {"42", "Lager Nord", "10.0.0.9"}));
         // This dialog ends itself once its entry is accepted; the other two stay open and need
         // their closing button.
         EXPECT_FALSE(dialog->isVisible()) << "OK closes the dialog";
       }},
      {"Insert nodes", 5, kNodesTab, CPageNodes::IDC_ADD,
       [](CRodoSheet& s) -> CSuperGridCtrl& { return s.Nodes().Grid(); },
       [](QWidget* dialog) {
         ASSERT_NE(dynamic_cast<CDlgAddNodes*>(dialog), nullptr);
         EXPECT_TRUE(ClickButton(dialog, CDlgAddNodes::IDC_SELECT_ALL));
         EXPECT_TRUE(ClickButton(dialog, CDlgAddNodes::IDC_INSERT));
         EXPECT_TRUE(ClickButton(dialog, CDlgAddNodes::IDC_CLOSE));
       }},
      // Enter adds and keeps the dialog open for the next entry; Close ends it.
      {"Insert TAPI 410 IP address", 6, kFirewallTab, CPageFirewall::IDC_ADD,
       [](CRodoSheet& s) -> CSuperGridCtrl& { return s.Firewall().Grid(); },
       [](QWidget* dialog) {
         ASSERT_NE(dynamic_cast<CDlgAddIP*>(dialog), nullptr);
         EXPECT_TRUE(TypeEntry(dialog, {"Pforte", "10.0.0.9", "300"}));
         EXPECT_TRUE(ClickButton(dialog, IDCANCEL));
       }},
  };
  for (const auto& p : paths) {
    SCOPED_TRACE(p.path);
    auto config = LoadConfig();
    zudazad::testing::AddRodoScreenData(*config);
    zudazad::testing::AddBoxRows();
    config->iSystem = p.system;
    config->iLineUsage = 9;
    auto sheet = zudazad::testing::MakeRodoSheet(config.get());
    ASSERT_TRUE(sheet->SetActivePage(p.tab));
    DeliverPostedEvents();
    CSuperGridCtrl& grid = p.grid(*sheet);
    auto* window = dynamic_cast<CSuperGridWnd*>(grid.Window());
    ASSERT_NE(window, nullptr);
    // Taken before the click, so rows that the prepared data put into the grid do not disturb the
    // comparison.
    const int rows = grid.GetItemCount();
    const QImage before = GridRepainted(window);
    // Must be in place before the click below, because a modal dialog keeps that click from
    // returning until it is closed.
    OnNextModal([&](QWidget* modal) {
      SCOPED_TRACE(modal->metaObject()->className() + std::string(" ") +
                   modal->windowTitle().toStdString());
      p.enter(modal);
      // A dialog the case could not end does not keep the test waiting.
      if (modal->isVisible()) static_cast<QDialog*>(modal)->reject();
    });
    ASSERT_TRUE(ClickButton(sheet->GetActivePage(), p.addButton));
    DeliverPostedEvents();
    // More rows, not exactly one more: selecting all nodes may insert several. The last row then
    // stands for the added ones.
    ASSERT_GT(grid.GetItemCount(), rows) << (Shown().empty() ? "" : Shown()[0].toStdString());
    const int added = grid.GetItemCount() - 1;
    // Captured before the forced repaint in the last check; a repaint first would draw the missing
    // row and hide the error this test looks for.
    const QImage after = GridOnScreen(window);
    // The counter-check: if the old picture already seemed to show the row, finding it in the new
    // one would prove nothing.
    EXPECT_FALSE(ShowsRow(before, grid, added));
    EXPECT_TRUE(ShowsRow(after, grid, added)) << "the new row is not drawn";
    EXPECT_TRUE(after == GridRepainted(window)) << "the grid on screen is not what it holds";
  }
}

}  // namespace
}  // namespace rodo_ui::testing
