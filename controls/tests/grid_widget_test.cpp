// The tree grid in its window on the offscreen platform, driven by mouse and keys.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QImage>
#include <QMouseEvent>

#include <functional>

#include "testing/screens/control_screens.h"
#include "testing/ui/ui_testing.h"

namespace zudazad::testing {
namespace {

using ::testing::ElementsAre;

// Sends mouse and key events to the demo sheet's widgets, then compares the grid's data, the
// page's records or the painted image with what the user should get. Row numbers are positions in
// the list of shown rows, so folding a row moves those after it. The demo list starts with eight
// rows: 1 is Empfang, 2 is Vertrieb with its descendants in 3 to 5, 6 is Buchhaltung and 7 is
// Lager. Events that were posted are delivered before results that may depend on them are read.
std::vector<std::string> Labels(const CSuperGridCtrl& grid) {
  std::vector<std::string> out;
  for (int r = 0; r < grid.GetItemCount(); ++r) out.push_back(grid.GetItemText(r, 0));
  return out;
}

class GridWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sheet = MakeDemoSheet();
    page = &sheet->gridPage;
    grid = &page->grid;
    client = page->window->Client();
  }
  // Reads the state from the row's node data, not from what is painted.
  int Acd(int row) const { return grid->TreeItemAt(row)->m_lpNodeInfo->GetColumnCheck(kColAcd); }
  // Double-clicks a cell, which opens its editor.
  QLineEdit* OpenEditor(int row, int column) {
    // A real double click begins with an ordinary click, so the cell gets one before the
    // double-click event.
    ClickAt(client, CellCentre(*grid, row, column));
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(CellCentre(*grid, row, column)),
                    QPointF(client->mapToGlobal(CellCentre(*grid, row, column))), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(client, &dbl);
    // Whatever the double click posted has to run before the editor is looked up. Callers check
    // the result for null, which means that no editor is open.
    DeliverPostedEvents();
    return page->window->Editor();
  }

  // Holds the page and, inside it, the grid, so the pointers below are good only while the sheet
  // lives.
  std::unique_ptr<CDemoSheet> sheet;
  CGridDemoPage* page = nullptr;
  CDemoGrid* grid = nullptr;
  QWidget* client = nullptr;
};

TEST_F(GridWidgetTest, AClickIntoAThreeStateCellOfTwoSelectedRowsCyclesBoth) {
  ASSERT_EQ(Acd(kCheckRowA), 0);
  ASSERT_EQ(Acd(kCheckRowB), 0);
  ClickCheckOfTwoRows(*sheet, 0);
  ASSERT_EQ(grid->GetSelectedCount(), 2);
  // Each pass is one click on row B alone: both rows go from 0 to 2, then to 1, then back to 0.
  for (int expected : {2, 1, 0}) {
    ClickAt(client, CellCentre(*grid, kCheckRowB, kColAcd));
    EXPECT_EQ(Acd(kCheckRowA), expected);
    EXPECT_EQ(Acd(kCheckRowB), expected);
    // The click must not reduce the selection to the clicked row, or the next pass would change
    // only one of the two.
    EXPECT_EQ(grid->GetSelectedCount(), 2);
  }
  EXPECT_EQ(Acd(1), 1);  // an unselected row keeps its state
}

TEST_F(GridWidgetTest, DeleteRemovesSelectedRowsThatTheGridAllows) {
  ClickAt(client, CellCentre(*grid, 1, kColName));
  ClickAt(client, CellCentre(*grid, 6, kColName), Qt::ControlModifier);
  ClickAt(client, CellCentre(*grid, 7, kColName), Qt::ControlModifier);
  grid->refuseRemoval = "Buchhaltung mit einem sehr langen Namen";
  PressKey(page->window, Qt::Key_Delete);
  // The refused row is asked about as well, and the questions follow list order. Comparing names
  // instead of row numbers also shows that removing Empfang, which moves the later rows up, does
  // not lead to the wrong rows being asked about.
  EXPECT_THAT(grid->removalsAsked,
              ElementsAre("Empfang", "Buchhaltung mit einem sehr langen Namen", "Lager"));
  // The literal is split after the escape because a hex escape takes in every hex digit that
  // follows, and d is one.
  EXPECT_THAT(Labels(*grid), ElementsAre("---", "Vertrieb", "Vertrieb Nord", "Team 1",
                                         "Vertrieb S\xFC" "d",  // Windows-1252
                                         "Buchhaltung mit einem sehr langen Namen"));
  // The row that was refused stays in the list but loses its selection too.
  EXPECT_EQ(grid->GetSelectedCount(), 0);
  EXPECT_TRUE(sheet->isVisible());
}

TEST_F(GridWidgetTest, ReturnStoresAnEditAndEscapeDropsItInBothEditors) {
  struct Case {
    int column;
    const char* typed;
    const char* stored;  // after Return
  };
  // The number editor keeps its text, so 99 typed in front of 200 gives 99200. The address editor
  // is cleared first, and the lone octet 10 is filled up to 10.0.0.0.
  const Case cases[] = {{kColNumber, "99", "99200"}, {kColAddress, "10", "10.0.0.0"}};
  for (const Case& c : cases) {
    // Escape is tried before Return because Return changes the cell, and this text would then no
    // longer be the one to expect.
    const CString before = grid->GetItemText(1, c.column);
    QLineEdit* editor = OpenEditor(1, c.column);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->objectName(), c.column == kColAddress ? "4693" : "4660");
    if (c.column == kColAddress) editor->clear();
    TypeText(editor, c.typed);
    PressKey(editor, Qt::Key_Escape);
    EXPECT_EQ(page->window->Editor(), nullptr);
    EXPECT_EQ(grid->GetItemText(1, c.column), before);
    EXPECT_TRUE(sheet->isVisible());  // Escape did not cancel the sheet

    editor = OpenEditor(1, c.column);
    ASSERT_NE(editor, nullptr);
    if (c.column == kColAddress) editor->clear();
    TypeText(editor, c.typed);
    PressKey(editor, Qt::Key_Return);
    EXPECT_EQ(page->window->Editor(), nullptr);
    EXPECT_EQ(grid->GetItemText(1, c.column), c.stored);
    // The node data counts its texts from the first column after the label, hence column - 1. Both
    // the grid and the node data must hold the new text.
    EXPECT_EQ(grid->TreeItemAt(1)->m_lpNodeInfo->GetSubItemText(c.column - 1), c.stored);
    EXPECT_TRUE(sheet->isVisible());  // Return did not press OK
  }
}

TEST_F(GridWidgetTest, AColumnClickReachesThePageWhichSorts) {
  // Folding Vertrieb takes its three descendants out of the list, so the order expected below is
  // that of the five top-level rows.
  grid->FoldRow(grid->TreeItemAt(2));
  QWidget* header = page->window->Header();
  // The cell supplies only the horizontal position of the column; the height comes from the
  // header, which is a widget of its own.
  const RECT cell = grid->GetSubItemRect(0, kColName);
  ClickAt(header, QPoint((cell.left + cell.right) / 2, header->height() / 2));
  EXPECT_THAT(page->sortedColumns, ElementsAre(kColName));
  EXPECT_THAT(Labels(*grid), ElementsAre("---", "Buchhaltung mit einem sehr langen Namen",
                                         "Empfang", "Lager", "Vertrieb"));
}

TEST_F(GridWidgetTest, ADropOntoADescendantChangesNothing) {
  const std::vector<std::string> before = Labels(*grid);
  const int rows = grid->CountAllRows();
  // "Vertrieb Nord" (row 3) dragged onto its own child "Team 1" (row 4).
  const QPoint from = CellCentre(*grid, 3, kColName);
  const QPoint to = CellCentre(*grid, 4, kColName);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), QPointF(client->mapToGlobal(from)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(client, &press);
  // The first move goes 6 pixels away from the press point to get the drag going, the second
  // reaches the target. Qt reports a held button in the buttons argument, while the button of a
  // move event itself is NoButton.
  for (const QPoint& p : {from + QPoint(0, 6), to}) {
    QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(client->mapToGlobal(p)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(client, &move);
  }
  EXPECT_TRUE(grid->Dragging());
  EXPECT_TRUE(page->window->ShowsDragImage());
  // The child is still tracked as the target while the drag hovers over it; the check that follows
  // the release shows that the drop has no effect.
  EXPECT_EQ(grid->DropTarget(), 4);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), QPointF(client->mapToGlobal(to)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(client, &release);
  DeliverPostedEvents();
  EXPECT_FALSE(grid->Dragging());
  EXPECT_FALSE(page->window->ShowsDragImage());
  EXPECT_EQ(Labels(*grid), before);
  EXPECT_EQ(grid->CountAllRows(), rows);
}

TEST_F(GridWidgetTest, ARepaintDrawsOnlyTheVisibleRows) {
  // Far more rows than the window can show, so that drawing them all would break the upper limit
  // below.
  for (int i = 0; i < 300; ++i) {
    auto* info = new CItemInfo(nullptr);
    info->SetLabelText("Line " + std::to_string(i));
    grid->AddRootRow(info);
  }
  page->window->Invalidate();
  // repaint() paints before it returns, so the count read next belongs to this paint.
  page->window->Client()->repaint();
  const int visible = grid->VisibleRowCount();
  EXPECT_GT(page->window->RowsDrawn(), 0);
  // One more than the visible count is allowed, which leaves room for a row cut off at the lower
  // edge.
  EXPECT_LE(page->window->RowsDrawn(), visible + 1);
}

// Every change of the rows shows on screen at once, with no other input: what the screen shows
// of the grid after the change has changed, and it is what a full repaint draws.
TEST(GridWindow, EveryChangeOfTheRowsShowsAtOnce) {
  const auto labelled = [](const char* label) {
    auto* info = new CItemInfo(nullptr);
    info->SetLabelText(label);
    info->AppendSubItemText("999");
    return info;
  };
  using Change = std::function<void(CDemoGrid&)>;
  const Change nothing = [](CDemoGrid&) {};
  const Change fold = [](CDemoGrid& g) { g.FoldRow(g.TreeItemAt(2)); };
  const struct {
    const char* change;
    Change before;  // the state the change starts from, shown first
    Change make;
  } changes[] = {
      {"a row added at the end", nothing, [&](CDemoGrid& g) { g.AddRootRow(labelled("Neu")); }},
      {"a row inserted below another", nothing,
       [&](CDemoGrid& g) { g.InsertCopyBelow(g.TreeItemAt(1), labelled("Neu"), TRUE); }},
      {"a row given a folded row below it", nothing,
       [&](CDemoGrid& g) { g.InsertCopyBelow(g.TreeItemAt(5), labelled("Neu"), FALSE); }},
      {"a row removed", nothing, [](CDemoGrid& g) { g.RemoveRow(g.TreeItemAt(6), 6); }},
      {"every row removed", nothing, [](CDemoGrid& g) { g.RemoveAllRows(); }},
      {"a label changed", nothing, [](CDemoGrid& g) { g.SetItemText(1, 0, "Pforte"); }},
      {"a cell's text changed", nothing, [](CDemoGrid& g) { g.SetItemText(1, kColNumber, "201"); }},
      {"a row folded", nothing, fold},
      {"a row unfolded", fold, [](CDemoGrid& g) { g.UnfoldRow(g.TreeItemAt(2), 2); }},
      {"every row below a row unfolded", fold,
       [](CDemoGrid& g) {
         int last = 2;
         g.UnfoldAll(g.TreeItemAt(2), last);
       }},
      {"the rows sorted", nothing,
       [](CDemoGrid& g) {
         g.SortItems([](CSuperGridCtrl::CTreeItem* a, CSuperGridCtrl::CTreeItem* b) {
           // Comparing b with a reverses the order, so Vertrieb comes before Empfang and the
           // picture is bound to change.
           return b->m_lpNodeInfo->GetLabelText().compare(a->m_lpNodeInfo->GetLabelText());
         });
       }},
      {"a row selected", nothing, [](CDemoGrid& g) { g.SetItemSelected(1, true); }},
      {"a row deselected", [](CDemoGrid& g) { g.SetItemSelected(1, true); },
       [](CDemoGrid& g) { g.SetItemSelected(1, false); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.change);
    // Each change gets a fresh sheet, so that none starts from the rows another one left behind.
    std::unique_ptr<CDemoSheet> sheet = MakeDemoSheet();
    CSuperGridWnd* window = sheet->gridPage.window;
    c.before(sheet->gridPage.grid);
    // Taken from a full repaint after the starting state is set up, so a difference found later
    // comes from the change alone.
    const QImage before = GridRepainted(window);
    ASSERT_FALSE(before.isNull());
    c.make(sheet->gridPage.grid);
    DeliverPostedEvents();
    // No repaint is forced here: only a paint requested by the change itself can alter this image.
    // It must be taken before GridRepainted is called again, which would hide a missing update.
    const QImage after = GridOnScreen(window);
    // The first check catches a change that never reached the screen, the second one that was
    // painted only in part.
    EXPECT_TRUE(after != before) << "nothing changed on screen";
    EXPECT_TRUE(after == GridRepainted(window)) << "the screen is not what the grid holds";
  }
}

TEST(GridWindow, AGridWithoutASmallImageListPaintsNoRows) {
  EnsureOffscreenApplication();
  CSuperGridCtrl grid;
  // Declared after the grid it points to, so it is destroyed first.
  CSuperGridWnd window(&grid);
  grid.InsertColumn(0, "Name", LVCFMT_LEFT, 100);
  grid.AddRootRow(nullptr);
  window.resize(200, 100);
  window.show();
  DeliverPostedEvents();
  window.Client()->repaint();
  EXPECT_EQ(window.RowsDrawn(), 0);
  // The list of images is empty; the 16 x 16 size alone is enough for the row to be painted.
  window.SetImages({}, 16, 16);
  window.Client()->repaint();
  EXPECT_EQ(window.RowsDrawn(), 1);
}

TEST_F(GridWidgetTest, TheSheetsTabBarSkipsTheDisabledTab) {
  ui::CTabCtrl* tabs = sheet->GetTabControl();
  // Tab 2 is the disabled one: the click is refused and page 0 stays active.
  ClickAt(tabs, tabs->tabRect(2).center());
  EXPECT_EQ(sheet->GetActiveIndex(), 0);
  tabs->setFocus();
  PressKey(tabs, Qt::Key_Left);  // from 0 backward past the disabled last tab
  EXPECT_EQ(sheet->GetActiveIndex(), 1);
  PressKey(tabs, Qt::Key_Right);  // wraps past tab 2 to tab 0
  EXPECT_EQ(sheet->GetActiveIndex(), 0);
  ClickAt(tabs, tabs->tabRect(1).center());
  EXPECT_EQ(sheet->GetActiveIndex(), 1);
  EXPECT_TRUE(sheet->comboPage.IsCreated());
  // A page is created when it is first shown, so this proves that the disabled tab was not
  // activated even for a moment on the way past it.
  EXPECT_FALSE(sheet->nodePage.IsCreated());
}

}  // namespace
}  // namespace zudazad::testing
