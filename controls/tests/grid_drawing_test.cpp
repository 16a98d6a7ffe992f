#include "controls/grid_drawing.h"

#include <gtest/gtest.h>

#include "controls/tests/grid_fixture.h"

namespace controls::testing {
namespace {

// Every character 7 pixels wide, "..." 9.
class FixedMetric : public ITextMetric {
 public:
  int TextWidth(const CString& text) const override {
    return text == "..." ? 9 : 7 * text.GetLength();
  }
};

TEST(FitTextWithEllipsis, ShortensToTheLongestFrontThatFitsWithTheEllipsis) {
  struct Case {
    const char* text;
    int width;
    int offset;
    const char* expected;
  };
  const Case cases[] = {
      {"", 0, 4, ""},
      {"abc", 26, 4, "abc"},        // 21 + 4 < 26
      {"abc", 25, 4, "a..."},       // as wide as the area minus the offset: shortened
      {"abcdef", 40, 4, "abc..."},  // 4 + 28 + 9 = 41 is too wide, 4 + 21 + 9 = 34 fits
      {"x", 0, 4, "x..."},          // a one-character text in a zero-width column
      {"abcdef", 0, 12, "a..."},    // nothing fits: the first character stays
  };
  const FixedMetric metric;
  for (const Case& c : cases) {
    EXPECT_EQ(FitTextWithEllipsis(c.text, c.width, c.offset, metric), c.expected)
        << c.text << " in " << c.width;
  }
}

TEST(FoldBox, IsCentredHalfAnIndentLeftOfTheIcon) {
  const RECT bounds{0, 36, 300, 54};  // a row 18 high
  const CFoldBox root(0, bounds, 16, 16);
  EXPECT_EQ(Width(root.rect), 11);
  EXPECT_EQ(Height(root.rect), 11);
  EXPECT_EQ(root.centre.x, -8);
  EXPECT_EQ(root.centre.y, 36 + 8 + 1);
  const CFoldBox child(2, bounds, 16, 16);
  EXPECT_EQ(child.centre.x, 24);
  EXPECT_EQ(child.rect.left, 24 - 5);
  EXPECT_EQ(child.rect.top, 45 - 5);
  // A row lower than the indent unit halves towards minus infinity.
  const CFoldBox low(1, RECT{0, 0, 100, 13}, 16, 16);
  EXPECT_EQ(low.centre.y, 8 - 2);
}

TEST(CheckBoxRect, IsCentredInTheCell) {
  const RECT r = CheckBoxRect(RECT{100, 18, 160, 36}, 13, 13);
  EXPECT_EQ(r.left, (260 - 13) / 2);
  EXPECT_EQ(r.right, (260 + 13) / 2);
  EXPECT_EQ(r.top, (54 - 13) / 2);
}

class TreeLinesTest : public ::testing::Test {
 protected:
  // A, A1 (children A11), A2, B
  void SetUp() override {
    AddColumns(grid);
    a = grid.AddRootRow(MakeInfo("A"));
    a1 = grid.InsertCopyBelow(a, MakeInfo("A1"), TRUE);
    a11 = grid.InsertCopyBelow(a1, MakeInfo("A11"), TRUE);
    a2 = grid.InsertCopyBelow(a, MakeInfo("A2"), TRUE);
    grid.AddRootRow(MakeInfo("B"));
  }
  TreeLinePlan Plan(int row) { return PlanTreeLines(grid, row, grid.GetItemRect(row)); }
  static bool Has(const TreeLinePlan& plan, POINT from, POINT to) {
    for (const GridLine& l : plan.lines)
      if (l.from.x == from.x && l.from.y == from.y && l.to.x == to.x && l.to.y == to.y) return true;
    return false;
  }
  CSuperGridCtrl grid;
  CSuperGridCtrl::CTreeItem *a, *a1, *a11, *a2;
};

TEST_F(TreeLinesTest, ConnectorsShowLastChildrenAndLaterSiblings) {
  // Row 1, A1: has a later sibling: a full line and a stub (T), and a fold box with a minus and
  // the line down to its child.
  const TreeLinePlan t = Plan(1);
  const LONG top1 = 18, mid1 = 18 + 8 + 1;
  EXPECT_TRUE(Has(t, {8, mid1}, {16, mid1}));
  EXPECT_TRUE(Has(t, {8, top1}, {8, top1 + 18}));
  EXPECT_TRUE(t.hasBox);
  // Row 2, A11: the last child of A1 (L), and A2 below carries A's line through.
  const TreeLinePlan l = Plan(2);
  const LONG top2 = 36, mid2 = 36 + 9;
  EXPECT_TRUE(Has(l, {24, top2}, {24, mid2}));
  EXPECT_TRUE(Has(l, {24, mid2}, {32, mid2}));
  EXPECT_TRUE(Has(l, {8, top2}, {8, top2 + 18}));
  EXPECT_FALSE(l.hasBox);
  // Row 3, A2: the last child of A: an L only.
  const TreeLinePlan last = Plan(3);
  EXPECT_EQ(last.lines.size(), 2u);
  // Row 0, A: a root draws no connector, only its box with the minus and the line to A1.
  const TreeLinePlan root = Plan(0);
  EXPECT_TRUE(root.hasBox);
  EXPECT_EQ(root.box.left, -8 - 5);
  EXPECT_EQ(root.lines.size(), 2u);
  grid.FoldRow(a);
  const TreeLinePlan folded = Plan(0);
  EXPECT_EQ(folded.lines.size(), 2u);  // the plus: two strokes, no line down
  EXPECT_EQ(folded.lines[1].from.x, folded.lines[1].to.x);
}

TEST_F(TreeLinesTest, TheIconIsClippedByColumnZero) {
  const RECT bounds = grid.GetItemRect(0);
  EXPECT_EQ(PlaceIcon(grid, 0, bounds, grid.GetLabelRect(0)).drawWidth, 16);
  grid.SetColumnWidth(0, 20);
  EXPECT_EQ(PlaceIcon(grid, 1, bounds, grid.GetLabelRect(0)).drawWidth, 16 - 12);
  grid.SetColumnWidth(0, 10);
  EXPECT_LT(PlaceIcon(grid, 2, bounds, grid.GetLabelRect(0)).drawWidth, 0);
}

}  // namespace
}  // namespace controls::testing
