#include "controls/tab_ctrl_ex.h"

#include <gtest/gtest.h>

namespace {

// A tab control of five tabs inside a sheet whose active page may refuse to be left.
class FakeTabWindow : public ITabWindow {
 public:
  int GetItemCount() const override { return count; }
  int GetCurSel() const override { return current; }
  int DefSetCurSel(int tab) override {
    const int previous = current;
    current = tab;
    return previous;
  }
  void RepaintTab(int tab) override { repainted.push_back(tab); }
  bool ParentIsSheet() const override { return inSheet; }
  bool KillActive() override {
    ++killActives;
    return pageValid;
  }
  void NotifySelChange() override { ++selChanges; }

  int count = 5;
  int current = 0;
  bool inSheet = true;
  bool pageValid = true;
  int killActives = 0;
  int selChanges = 0;
  std::vector<int> repainted;
};

class TabCtrlExTest : public ::testing::Test {
 protected:
  void SetUp() override { tabs.AttachWindow(&window); }
  FakeTabWindow window;
  CTabCtrlEx tabs;
};

TEST_F(TabCtrlExTest, ArrowKeysSkipDisabledTabsAndWrapAround) {
  struct Case {
    std::vector<int> disabled;
    int from;
    UINT key;
    int to;
  };
  const Case cases[] = {
      {{2}, 1, VK_RIGHT, 3},
      {{2}, 3, VK_LEFT, 1},
      {{2}, 1, VK_DOWN, 3},
      {{2}, 3, VK_UP, 1},
      {{4}, 3, VK_RIGHT, 0},
      {{4}, 0, VK_LEFT, 3},
      {{}, 4, VK_RIGHT, 0},
      {{}, 0, VK_LEFT, 4},
      {{1, 2}, 0, VK_RIGHT, 3},
  };
  for (const Case& c : cases) {
    CTabCtrlEx t;
    FakeTabWindow w;
    w.current = c.from;
    for (int d : c.disabled) t.EnableTab(d, FALSE);  // before the window: no selection checks
    t.AttachWindow(&w);
    EXPECT_TRUE(t.OnKeyDown(c.key));
    EXPECT_EQ(w.current, c.to) << "from " << c.from << " key " << c.key;
  }
  EXPECT_FALSE(tabs.OnKeyDown(VK_SPACE));
}

TEST_F(TabCtrlExTest, AProgrammaticSelectionOfADisabledTabIsRedirectedOrRefused) {
  struct Case {
    int current;
    int requested;
    int result;
    int selected;
  };
  tabs.EnableTab(3, FALSE);
  const Case cases[] = {
      {0, 3, 0, 2},    // from tab 0: the search runs backward from 3
      {1, 3, -1, 1},   // neither a step nor a jump from or to tab 0
      {2, 3, 0, 4},    // a step forward
      {4, 3, 0, 2},    // a step backward
      {0, 2, 0, 2},    // an enabled tab: the normal path (previous selection 0)
      {0, 7, -1, 0},
  };
  for (const Case& c : cases) {
    window.current = c.current;
    EXPECT_EQ(tabs.OnSetCurSel(c.requested), c.result) << c.current << "->" << c.requested;
    EXPECT_EQ(window.current, c.selected) << c.current << "->" << c.requested;
  }
}

TEST_F(TabCtrlExTest, DisablingTheSelectedTabMovesTheSelectionFirst) {
  window.current = 4;
  tabs.EnableTab(0, FALSE);
  EXPECT_TRUE(tabs.EnableTab(4, FALSE));
  EXPECT_EQ(window.current, 1);  // wrapped past the disabled tab 0
  EXPECT_EQ(window.selChanges, 1);
  EXPECT_FALSE(tabs.IsTabEnabled(4));
  int position = -1;
  EXPECT_FALSE(tabs.IsTabEnabled(4, &position));
  EXPECT_EQ(position, 1);
  EXPECT_TRUE(tabs.EnableTab(4, FALSE));  // already disabled
  EXPECT_EQ(tabs.DisabledTabs(), (std::vector<int>{0, 4}));
  EXPECT_TRUE(tabs.EnableTab(0, TRUE));
  EXPECT_EQ(tabs.DisabledTabs(), (std::vector<int>{4}));
}

TEST_F(TabCtrlExTest, TheOnlyEnabledTabCannotBeDisabled) {
  for (int t : {1, 2, 3, 4}) tabs.EnableTab(t, FALSE);
  EXPECT_FALSE(tabs.EnableTab(0, FALSE));
  EXPECT_TRUE(tabs.IsTabEnabled(0));
  EXPECT_EQ(window.current, 0);
  EXPECT_FALSE(tabs.EnableTab(-1, FALSE));
  EXPECT_FALSE(tabs.EnableTab(5, FALSE));
  EXPECT_FALSE(tabs.IsTabEnabled(5));
  EXPECT_EQ(tabs.FindEnabledTab(3, TRUE), 0);
  EXPECT_EQ(tabs.FindEnabledTab(3, FALSE), 0);
}

TEST_F(TabCtrlExTest, WithoutAWindowOnlyTheListChanges) {
  CTabCtrlEx t;
  EXPECT_TRUE(t.EnableTab(9, FALSE));
  EXPECT_FALSE(t.IsTabEnabled(9));
  EXPECT_FALSE(t.EnableTab(-1, FALSE));
  EXPECT_TRUE(t.EnableTab(9, TRUE));
  EXPECT_TRUE(t.DisabledTabs().empty());
}

TEST_F(TabCtrlExTest, APageThatDoesNotValidateKeepsTheSheetOnItsTab) {
  window.current = 1;
  window.pageValid = false;
  EXPECT_TRUE(tabs.OnKeyDown(VK_RIGHT));
  EXPECT_EQ(window.current, 1);
  EXPECT_TRUE(tabs.OnSelChanging(3));
  tabs.SelectTab(2);
  EXPECT_EQ(window.current, 1);
  EXPECT_EQ(window.selChanges, 0);

  window.pageValid = true;
  EXPECT_FALSE(tabs.OnSelChanging(3));
  tabs.EnableTab(3, FALSE);
  EXPECT_TRUE(tabs.OnSelChanging(3));   // a disabled tab
  EXPECT_TRUE(tabs.OnSelChanging(-1));  // no tab under the point
  // Outside a sheet no page is asked.
  window.inSheet = false;
  window.pageValid = false;
  const int asked = window.killActives;
  EXPECT_TRUE(tabs.CanLeavePage());
  EXPECT_EQ(window.killActives, asked);
}

TEST(SheetResult, OneInstanceStartsValidAndUnmodified) {
  CSheetResult& a = CSheetResult::Instance();
  EXPECT_EQ(&a, &CSheetResult::Instance());
  EXPECT_EQ(a.valid, 1);
  EXPECT_EQ(a.modified, 0);
}

}  // namespace
