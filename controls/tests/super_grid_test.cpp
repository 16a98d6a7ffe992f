#include "controls/super_grid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "controls/tests/grid_fixture.h"

namespace controls::testing {
namespace {

using ::testing::ElementsAre;

TEST(ItemInfo, ASinkThatRefusesKeepsThePreviousText) {
  RecordingSink sink;
  CItemInfo info(nullptr);
  info.SetLabelText("old");
  info.AppendSubItemText("a");
  info.SetNotifySink(&sink);
  sink.refuseText = true;

  info.SetLabelText("new");
  info.AppendSubItemText("b");
  info.SetSubItemText(0, "changed");
  EXPECT_EQ(info.GetLabelText(), "old");
  EXPECT_EQ(info.GetSubItemCount(), 1);
  EXPECT_EQ(info.GetSubItemText(0), "a");
  // The label is asked as -1, an appended text with the index it would get.
  EXPECT_THAT(sink.calls, ElementsAre("text -1", "text 1", "text 0"));

  sink.refuseText = false;
  info.SetSubItemText(3, "far");
  EXPECT_EQ(info.GetSubItemCount(), 4);
  EXPECT_EQ(info.GetSubItemText(2), "");
  EXPECT_EQ(info.GetSubItemText(3), "far");
  EXPECT_EQ(info.GetSubItemText(9), "");
}

TEST(ItemInfo, ACheckIsStoredOnlyInACheckColumnAndAsTheSinkLeavesIt) {
  struct Case {
    int type;
    bool withSink;
    bool replaceTwoByOne;
    int state;
    BOOL result;
    int stored;
  };
  const Case cases[] = {
      {CItemInfo::edit, false, false, 1, FALSE, 0},
      {CItemInfo::ipaddress, false, false, 1, FALSE, 0},
      {CItemInfo::checkbox, false, false, 1, TRUE, 1},
      {CItemInfo::checkbox3, false, false, 2, TRUE, 2},
      {CItemInfo::checkbox3, true, true, 2, TRUE, 1},
  };
  for (const Case& c : cases) {
    RecordingSink sink;
    sink.replaceTwoByOne = c.replaceTwoByOne;
    CItemInfo info(c.withSink ? &sink : nullptr);
    info.SetColumnControlType(static_cast<CItemInfo::CONTROLTYPE>(c.type), 2);
    EXPECT_EQ(info.SetColumnCheck(3, c.state), c.result) << c.type;
    EXPECT_EQ(info.GetColumnCheck(3), c.stored) << c.type;
  }
  CItemInfo info(nullptr);
  CItemInfo::CONTROLTYPE type = CItemInfo::checkbox;
  EXPECT_FALSE(info.GetColumnControlType(5, type));
  EXPECT_EQ(type, CItemInfo::edit);
}

// Two roots with two and one children, all shown: A, A1, A2, B, B1.
class TreeGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddColumns(grid);
    a = grid.AddRootRow(MakeInfo("A"));
    a1 = grid.InsertCopyBelow(a, MakeInfo("A1"), TRUE);
    a2 = grid.InsertCopyBelow(a, MakeInfo("A2"), TRUE);
    b = grid.AddRootRow(MakeInfo("B"));
    b1 = grid.InsertCopyBelow(b, MakeInfo("B1"), TRUE);
  }
  CSuperGridCtrl grid;
  CSuperGridCtrl::CTreeItem *a, *a1, *a2, *b, *b1;
};

TEST_F(TreeGridTest, RowsFollowTheTreeInDepthFirstOrder) {
  EXPECT_THAT(Labels(grid), ElementsAre("A", "A1", "A2", "B", "B1"));
  EXPECT_EQ(grid.CountAllRows(), 5);
  EXPECT_EQ(grid.FindRowIndex(b1), 4);
  EXPECT_EQ(grid.FindRowIndex(nullptr), -1);
  EXPECT_EQ(grid.LevelOf(a2), 1);
  EXPECT_EQ(grid.ParentOf(a2), a);
  EXPECT_TRUE(grid.IsRootItem(b));
  EXPECT_FALSE(grid.IsRootItem(b1));
  EXPECT_EQ(grid.Row(2).indent, 1);
  EXPECT_EQ(grid.TreeItemAt(3), b);
  EXPECT_EQ(grid.InsertCopyBelow(nullptr, nullptr, TRUE), nullptr);
  for (int r = 0; r < grid.GetItemCount(); ++r) EXPECT_EQ(grid.TreeItemAt(r)->m_nIndex, r);
}

TEST_F(TreeGridTest, FoldingHidesTheSubtreeAndUnfoldingShowsOnlyTheChildren) {
  CSuperGridCtrl::CTreeItem* a11 = grid.InsertCopyBelow(a1, MakeInfo("A11"), TRUE);
  grid.InsertCopyBelow(a11, MakeInfo("A111"), TRUE);
  ASSERT_THAT(Labels(grid), ElementsAre("A", "A1", "A11", "A111", "A2", "B", "B1"));

  grid.FoldRow(a);
  EXPECT_THAT(Labels(grid), ElementsAre("A", "B", "B1"));
  EXPECT_EQ(grid.FindRowIndex(a11), -1);
  EXPECT_EQ(grid.FindRowIndex(b), 1);
  EXPECT_TRUE(grid.IsFolded(a1));  // expanded descendants became folded
  EXPECT_TRUE(grid.IsFolded(a11));
  EXPECT_EQ(grid.CountAllRows(), 7);
  grid.FoldRow(a);  // already folded
  EXPECT_THAT(Labels(grid), ElementsAre("A", "B", "B1"));

  EXPECT_EQ(grid.UnfoldRow(a, 0), 2);
  EXPECT_THAT(Labels(grid), ElementsAre("A", "A1", "A2", "B", "B1"));
  EXPECT_TRUE(grid.IsFolded(a1));
  EXPECT_EQ(grid.UnfoldRow(b1, 4), 4);  // no children: nothing inserted

  int last = 0;
  grid.UnfoldAll(a, last);
  EXPECT_THAT(Labels(grid), ElementsAre("A", "A1", "A11", "A111", "A2", "B", "B1"));
  EXPECT_EQ(last, 3);
}

TEST_F(TreeGridTest, InsertingHiddenFoldsTheParent) {
  CSuperGridCtrl::CTreeItem* hidden = grid.InsertCopyBelow(b1, MakeInfo("B11"), FALSE);
  EXPECT_TRUE(grid.IsFolded(b1));
  EXPECT_EQ(grid.FindRowIndex(hidden), -1);
  EXPECT_EQ(grid.GetItemCount(), 5);
  EXPECT_EQ(grid.CountAllRows(), 6);
}

TEST_F(TreeGridTest, RemovingARowRemovesItsSubtreeAndRemovingAllLeavesNothing) {
  grid.RemoveRow(a, 0);
  EXPECT_THAT(Labels(grid), ElementsAre("B", "B1"));
  EXPECT_EQ(grid.CountAllRows(), 2);
  EXPECT_EQ(b1->m_nIndex, 1);
  grid.RemoveRow(b1, 1);
  EXPECT_THAT(Labels(grid), ElementsAre("B"));
  EXPECT_FALSE(grid.RowHasChildren(b));

  grid.RemoveAllRows();
  EXPECT_EQ(grid.GetItemCount(), 0);
  EXPECT_EQ(grid.CountAllRows(), 0);
  EXPECT_TRUE(grid.Roots().empty());
}

TEST_F(TreeGridTest, ARowWithoutInfoGetsOneWithTheDefaultSink) {
  RecordingSink sink;
  grid.SetDefaultSink(&sink);
  CSuperGridCtrl::CTreeItem* item = grid.AddRootRow(nullptr);
  EXPECT_EQ(grid.ItemInfoOf(item)->GetNotifySink(), &sink);
  EXPECT_EQ(grid.ItemInfoOf(item)->GetLabelText(), "");
  EXPECT_TRUE(sink.calls.empty());  // adding a row asks no sink
  grid.ClearDefaultSink();
  EXPECT_EQ(grid.ItemInfoOf(grid.AddRootRow(nullptr))->GetNotifySink(), nullptr);
}

TEST_F(TreeGridTest, SortingReordersListRowsButNotTheRoots) {
  grid.FoldRow(a);
  grid.FoldRow(b);
  grid.SortItems([](CSuperGridCtrl::CTreeItem* x, CSuperGridCtrl::CTreeItem* y) {
    return -x->m_lpNodeInfo->GetLabelText().compare(y->m_lpNodeInfo->GetLabelText());
  });
  EXPECT_THAT(Labels(grid), ElementsAre("B", "A"));
  EXPECT_EQ(b->m_nIndex, 0);
  EXPECT_EQ(grid.Roots().front(), a);
  EXPECT_EQ(grid.FindRowIndex(b), 1);  // tree order, not list order
}

// A flat grid of rows R0 ... R4, each with a text column and a three-state check in column 2.
class FlatGridTest : public ::testing::Test {
 protected:
  class Grid : public CSuperGridCtrl {
   public:
    BOOL AllowRemoveRow(CTreeItem* item, int) override {
      asked.push_back(item->m_lpNodeInfo->GetLabelText());
      return item->m_lpNodeInfo->GetLabelText() != refuse;
    }
    BOOL HandleReturnKey() override { return handleReturn; }
    void OnCellLButtonDown(UINT, POINT, LVHITTESTINFO*) override {}
    std::vector<std::string> asked;
    std::string refuse;
    BOOL handleReturn = FALSE;
  };

  void SetUp() override {
    AddColumns(grid);
    for (int i = 0; i < 5; ++i) grid.AddRootRow(MakeInfo("R" + std::to_string(i), &sink));
  }
  void Click(int row, int column, UINT flags = 0) {
    grid.OnLButtonDown(flags, CellPoint(grid, row, column));
  }
  int Check(int row) const { return grid.TreeItemAt(row)->m_lpNodeInfo->GetColumnCheck(2); }

  RecordingSink sink;
  Grid grid;
};

TEST_F(FlatGridTest, AClickIntoACheckCellOfSelectedRowsCyclesThemAll) {
  struct Case {
    int type;
    std::vector<int> states;
  };
  const Case cases[] = {{CItemInfo::checkbox3, {2, 1, 0, 2}}, {CItemInfo::checkbox, {1, 0, 1}}};
  for (const Case& c : cases) {
    for (int r = 0; r < grid.GetItemCount(); ++r) {
      CItemInfo* info = grid.TreeItemAt(r)->m_lpNodeInfo;
      info->SetColumnControlType(static_cast<CItemInfo::CONTROLTYPE>(c.type), 1);
      info->SetNotifySink(nullptr);
      info->SetColumnCheck(2, 0);
      info->SetNotifySink(&sink);
    }
    Click(1, 0);
    Click(3, 0, MK_CONTROL);
    ASSERT_EQ(grid.GetSelectedCount(), 2);
    for (int expected : c.states) {
      Click(3, 2);
      EXPECT_EQ(grid.GetSelectedCount(), 2) << c.type;
      EXPECT_EQ(Check(1), expected) << c.type;
      EXPECT_EQ(Check(3), expected) << c.type;
      EXPECT_EQ(Check(2), 0) << c.type;
    }
  }
}

TEST_F(FlatGridTest, ARefusedCheckOfTheFirstSelectedRowStopsTheWholeClick) {
  Click(1, 0);
  Click(3, 0, MK_CONTROL);
  sink.refuseLabel = "R1";
  Click(3, 2);
  EXPECT_EQ(Check(1), 0);
  EXPECT_EQ(Check(3), 0);
  // In a text column nothing is stored either.
  sink.refuseLabel.clear();
  grid.TreeItemAt(1)->m_lpNodeInfo->SetColumnControlType(CItemInfo::edit, 1);
  Click(1, 0);
  Click(3, 0, MK_CONTROL);
  Click(3, 2);
  EXPECT_EQ(Check(1), 0);
  EXPECT_EQ(Check(3), 0);
}

// An edit that ends with the cell's own text (the editor clicked into and out of) is no change:
// the sink is not asked; a changed text is offered to it and stored.
TEST_F(FlatGridTest, AnEditEndingWithTheCellsOwnTextIsNoChange) {
  sink.calls.clear();
  grid.OnEndLabelEdit(1, 0, "R1");
  grid.OnEndLabelEdit(1, 1, "text of R1");
  EXPECT_EQ(sink.calls, std::vector<std::string>{});
  grid.OnEndLabelEdit(1, 1, "other");
  grid.OnEndLabelEdit(1, 0, "R9");
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"text 0", "text -1"}));
  EXPECT_EQ(grid.TreeItemAt(1)->m_lpNodeInfo->GetSubItemText(0), "other");
  EXPECT_EQ(grid.TreeItemAt(1)->m_lpNodeInfo->GetLabelText(), "R9");
}

TEST_F(FlatGridTest, AClickBelowTheLastRowChangesNothing) {
  Click(2, 1);
  ASSERT_EQ(grid.CurrentColumn(), 1);
  grid.OnLButtonDown(0, POINT{150, 18 * 5 + 3});
  EXPECT_EQ(grid.CurrentColumn(), 1);
  EXPECT_EQ(grid.SelectedRow(), 2);
  EXPECT_EQ(grid.GetSelectedCount(), 1);
}

TEST_F(FlatGridTest, LeftAndRightMoveTheCurrentColumnWithinTheHeader) {
  Click(0, 0);
  EXPECT_TRUE(grid.PreTranslateKeyDown(VK_LEFT));
  EXPECT_EQ(grid.CurrentColumn(), 0);
  EXPECT_TRUE(grid.PreTranslateKeyDown(VK_RIGHT));
  EXPECT_TRUE(grid.PreTranslateKeyDown(VK_RIGHT));
  EXPECT_EQ(grid.CurrentColumn(), 2);
  EXPECT_TRUE(grid.PreTranslateKeyDown(VK_RIGHT));
  EXPECT_EQ(grid.CurrentColumn(), 2);
  EXPECT_TRUE(grid.PreTranslateKeyDown(VK_LEFT));
  EXPECT_EQ(grid.CurrentColumn(), 1);
}

TEST_F(FlatGridTest, ReturnIsPassedOnWhenTheGridHandlesItOrNoRowIsSelected) {
  EXPECT_FALSE(grid.PreTranslateKeyDown(VK_RETURN));  // nothing selected
  Click(0, 1);
  grid.handleReturn = TRUE;
  EXPECT_FALSE(grid.PreTranslateKeyDown(VK_RETURN));
  grid.handleReturn = FALSE;
  EXPECT_TRUE(grid.PreTranslateKeyDown(VK_RETURN));
  EXPECT_FALSE(grid.PreTranslateKeyDown(VK_SPACE));
}

TEST_F(FlatGridTest, DeleteRemovesTheAllowedSelectedRowsAndDeselectsTheRefusedOne) {
  Click(1, 0);
  Click(2, 0, MK_CONTROL);
  Click(4, 0, MK_CONTROL);
  grid.refuse = "R2";
  grid.OnKeyDownNotify(VK_DELETE);
  EXPECT_THAT(Labels(grid), ElementsAre("R0", "R2", "R3"));
  EXPECT_THAT(grid.asked, ElementsAre("R1", "R2", "R4"));
  EXPECT_EQ(grid.GetSelectedCount(), 0);
  EXPECT_EQ(grid.CountAllRows(), 3);
}

TEST_F(FlatGridTest, NumericPadKeysOnARowWithoutChildrenChangeNothing) {
  Click(1, 0);
  for (UINT key : {VK_MULTIPLY, VK_ADD, VK_SUBTRACT}) {
    grid.OnKeyDownNotify(key);
    EXPECT_EQ(grid.GetItemCount(), 5);
    EXPECT_EQ(grid.TopRow(), 0);
  }
}

TEST_F(TreeGridTest, ADropMovesARowUnderAnotherButNeverIntoItsOwnSubtree) {
  CSuperGridCtrl::CTreeItem* a11 = grid.InsertCopyBelow(a1, MakeInfo("A11"), TRUE);
  ASSERT_THAT(Labels(grid), ElementsAre("A", "A1", "A11", "A2", "B", "B1"));
  struct Case {
    int source;
    int target;
    bool allowed;
  };
  const Case cases[] = {
      {1, 2, false},  // onto its own child
      {1, 0, false},  // onto its parent
      {0, 4, false},  // a root
      {1, 1, false},  // onto itself
      {1, 5, true},
      {2, 3, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(grid.DropAllowed(c.source, c.target), c.allowed) << c.source << "->" << c.target;

  // A refused drop changes nothing; without a window no drag image is needed to start.
  grid.OnBeginDrag(1, POINT{10, 27});
  ASSERT_TRUE(grid.Dragging());
  grid.OnMouseMove(MK_LBUTTON, CellPoint(grid, 2, 0));
  EXPECT_EQ(grid.DropTarget(), 2);
  grid.OnLButtonUp(0, CellPoint(grid, 2, 0));
  EXPECT_FALSE(grid.Dragging());
  EXPECT_THAT(Labels(grid), ElementsAre("A", "A1", "A11", "A2", "B", "B1"));
  EXPECT_EQ(grid.ParentOf(a11), a1);

  // A1 with its child goes under B1; the copies come from CloneItemInfo (null here: empty
  // infos).
  grid.OnBeginDrag(1, POINT{10, 27});
  grid.OnMouseMove(MK_LBUTTON, CellPoint(grid, 5, 0));
  grid.OnLButtonUp(0, CellPoint(grid, 5, 0));
  EXPECT_EQ(grid.CountAllRows(), 6);
  EXPECT_EQ(grid.GetItemCount(), 5);
  EXPECT_THAT(Labels(grid), ElementsAre("A", "A2", "B", "B1", ""));
  EXPECT_TRUE(grid.IsFolded(b1->m_listChild.front()));
  EXPECT_EQ(grid.SelectedRow(), 3);
}

}  // namespace
}  // namespace controls::testing
