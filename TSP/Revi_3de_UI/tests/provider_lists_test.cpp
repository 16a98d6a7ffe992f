// The line and node grids held in memory: what they show of the store and which edits, keys
// and removals they allow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TSP/Revi_3de/store/zevo_reg.h"
#include "TSP/Revi_3de_UI/provider_lists.h"
#include "controls/tests/grid_fixture.h"
#include "testing/ui/ui_testing.h"

namespace zudazad::testing {
namespace {

using controls::testing::CellPoint;
using controls::testing::RecordingSink;
using revi3de_ui::CExtList;
using revi3de_ui::CIdsList;

// Records the editors a grid asks for.
class EditorWindow : public IGridWindow {
 public:
  // The grid's calls on its window do nothing here except where a test needs a record, so the
  // grids run without a real window.
  void SetRedraw(bool) override {}
  void Invalidate() override {}
  void RedrawRow(int row) override { redrawn.push_back(row); }
  void ScrollChanged() override {}
  // Focus is reported at all times, so the grids under test see themselves as focused.
  bool HasFocus() const override { return true; }
  void SetFocus() override {}
  // Success is reported without creating a control. The rectangle, the text and the two unnamed
  // numbers are dropped, so the tests can compare only kind, row and column.
  bool CreateEditor(EditorKind kind, int, int row, int column, const RECT&, const CString&,
                    int) override {
    editors.push_back({kind, row, column});
    return true;
  }
  // The notification arrives by value, so it is destroyed on return and nothing reaches a parent.
  bool PostToParent(UINT, std::unique_ptr<NMLISTVIEW>) override { return true; }
  void SetTimer(int, int) override {}
  void KillTimer(int) override {}
  void SetCapture(bool) override {}
  bool HasCapture() const override { return false; }
  bool EscapeDown() const override { return false; }
  void SetWaitCursor(bool) override {}
  void BeginDragImage(int, const CDragImage&, POINT) override {}
  void MoveDragImage(POINT) override {}
  void EndDragImage() override {}

  // The defaulted comparison lets a test check the whole list of requests, order included, in one
  // EXPECT_EQ.
  struct Editor {
    EditorKind kind;
    int row;
    int column;
    bool operator==(const Editor&) const = default;
  };
  std::vector<Editor> editors;
  std::vector<int> redrawn;
};

// Returns a raw pointer for AddStation; no test deletes it, since the stations are the store's.
revi3de::CStation* Station(const char* id, const char* name, int link, int type, DWORD flags) {
  auto* s = new revi3de::CStation;
  s->StationID = id;
  s->StationName = name;
  s->cntLink = link;
  s->iType = type;
  s->dwFlag = flags;
  return s;
}

// Slots: 0 the neutral line, 1 an extension the user made an ACD line, 2 a trunk the provider
// made one, 3 no station, 4 both ACD bits, 5 the provider's bit among others.
class ExtListTest : public ::testing::Test {
 protected:
  // The order of the AddStation calls fixes the slot numbers the tests use. System 2 is one of the
  // types that permit editing. The grid has no columns or rows yet: each test calls InitializeGrid
  // itself, after any filter or system type it wants.
  void SetUp() override {
    store.m_settings.System = 2;
    store.AddStation(Station("", "", 0, 0, 0));
    store.AddStation(Station("201", "Meier", 7, 0, 2));
    store.AddStation(Station("0", "Amt", 8, 1, 4));
    // The empty slot still gets a row of blank text, so without a filter row numbers and slot
    // numbers stay equal.
    store.AddStation(nullptr);
    // 6 is 2 | 4. The grid is expected to show state 1, so the user's bit wins over the
    // provider's.
    store.AddStation(Station("202", "Huber", 9, 0, 6));
    // 0x14 is 0x10 | 4. The extra bit must neither hide the provider's bit, which gives state 2,
    // nor be lost on a refill.
    store.AddStation(Station("203", "Kurz", -1, 0, 0x14));
    list.SetDefaultSink(&sink);
    list.SetClientSize(500, 300);
    list.AttachWindow(&window);
  }
  // The list keeps a pointer to the store, so the store is declared first and outlives it.
  revi3de::CZevoReg store;
  CExtList list{&store};
  RecordingSink sink;
  EditorWindow window;
  ScopedLanguage english{1033};
};

TEST_F(ExtListTest, ShowsEveryStationSlotWithItsNumberNameAndAcdState) {
  list.InitializeGrid();
  ASSERT_EQ(list.GetColumnCount(), 3);
  EXPECT_EQ(std::string(list.GetColumn(0).heading), "Call Number");
  // 500 - 17 - 3 leaves 480, so integer division gives widths of 96, 120 and 68.
  EXPECT_EQ(list.GetColumn(0).width, (500 - 17 - 3) / 5);
  EXPECT_EQ(list.GetColumn(1).width, (500 - 17 - 3) / 4);
  EXPECT_EQ(list.GetColumn(2).width, (500 - 17 - 3) / 7);
  struct Expected {
    const char* label;
    const char* name;
    int acd;
  };
  // The third value is the check state derived from dwFlag: 0 gives 0, 2 gives 1, 4 gives 2, 6
  // gives 1 and 0x14 gives 2. The slot without a station gives 0.
  const Expected rows[] = {{"---", "neutral line", 0}, {"201", "Meier", 1}, {"0", "Amt", 2},
                           {"", "", 0},                {"202", "Huber", 1}, {"203", "Kurz", 2}};
  ASSERT_EQ(list.GetItemCount(), 6);
  for (int r = 0; r < 6; ++r) {
    SCOPED_TRACE(r);
    CItemInfo* info = list.ItemInfoOf(list.TreeItemAt(r));
    EXPECT_EQ(std::string(list.GetItemText(r, 0)), rows[r].label);
    EXPECT_EQ(std::string(list.GetItemText(r, 1)), rows[r].name);
    EXPECT_EQ(info->GetColumnCheck(2), rows[r].acd);
    // The row carries the store's own pointer, not a copy, so a change made through the item data
    // reaches the station itself.
    EXPECT_EQ(info->GetItemData(), store.GetStation(r));
    EXPECT_EQ(list.GetRowImage(list.TreeItemAt(r)), -1);
  }
  // The stations themselves are the store's: refilling leaves them as they were.
  list.FillFromStore();
  EXPECT_EQ(store.GetStation(1)->dwFlag, 2u);
  EXPECT_EQ(store.GetStation(5)->dwFlag, 0x14u);
}

TEST_F(ExtListTest, ARowFilterShowsOnlyItsSlot) {
  list.SetRowFilter(4);
  list.InitializeGrid();
  ASSERT_EQ(list.GetItemCount(), 1);
  // The single row is row 0 although it shows slot 4: under a filter, row and slot numbers no
  // longer agree.
  EXPECT_EQ(std::string(list.GetItemText(0, 0)), "202");
  // -1 stands for no filter. The grid is refilled after the change to bring the six rows back.
  list.SetRowFilter(-1);
  list.FillFromStore();
  EXPECT_EQ(list.GetItemCount(), 6);
}

TEST_F(ExtListTest, EditsOnlyTextCellsOfRealStationsOutsideMultiNodeSystems) {
  struct Case {
    DWORD system;
    int filter;
    int slot;
    int column;
    bool editable;
  };
  // Systems 1 and 2 permit edits, 3 and 5 refuse them even for an ordinary station. A filter on
  // slot 1 locks the call number but leaves the name editable.
  const Case cases[] = {
      {2, -1, 1, 0, true},  {2, -1, 1, 1, true},   {2, -1, 1, 2, false},  // ACD column
      {2, -1, 2, 0, true},  {2, -1, 2, 1, false},                         // a trunk's name
      {2, -1, 0, 0, false}, {2, -1, 0, 1, false},                         // the neutral line
      {2, -1, 3, 0, false},                                               // no station
      {3, -1, 1, 0, false}, {5, -1, 1, 1, false},  {1, -1, 1, 1, true},
      {2, 1, 1, 0, false},  {2, 1, 1, 1, true},                           // filtered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "system " << c.system << " filter " << c.filter
                                    << " slot " << c.slot << " column " << c.column);
    // One list serves all the cases, so system and filter are set anew before each InitializeGrid.
    store.m_settings.System = c.system;
    list.SetRowFilter(c.filter);
    list.InitializeGrid();
    // A filtered grid has one row, so its slot is addressed as row 0.
    const int row = c.filter == -1 ? c.slot : 0;
    EXPECT_EQ(list.MayEditCell(row, c.column), c.editable);
  }
}

TEST_F(ExtListTest, ADoubleClickOpensTheEditorOfTheClickedCellOnlyWhereEditable) {
  list.InitializeGrid();
  list.SetRowHeight(18);
  // A double click follows the press that selected the row and its column.
  auto doubleClick = [&](int row, int column) {
    list.OnLButtonDown(0, CellPoint(list, row, column));
    list.OnDblClk(CellPoint(list, row, column));
  };
  doubleClick(1, 0);
  doubleClick(1, 1);
  doubleClick(2, 1);  // a trunk's name
  doubleClick(0, 0);  // the neutral line
  doubleClick(1, 2);  // the ACD column
  using E = EditorWindow::Editor;
  // Of five double clicks only the first two leave a record. The call number opens the label
  // editor and the name the text editor, so the kind follows the column.
  EXPECT_EQ(window.editors, (std::vector<E>{{IGridWindow::kLabelEditor, 1, 0},
                                             {IGridWindow::kTextEditor, 1, 1}}));
}

TEST_F(ExtListTest, NeitherASingleClickNorReturnOpensAnEditor) {
  list.InitializeGrid();
  list.OnLButtonDown(0, CellPoint(list, 1, 1));
  // False means the grid leaves Return unhandled, whereas Space is reported as handled below.
  EXPECT_FALSE(list.PreTranslateKeyDown(VK_RETURN));
  EXPECT_TRUE(window.editors.empty());
  EXPECT_EQ(list.CreateRowDragImage(1), nullptr);
}

TEST_F(ExtListTest, SpaceMovesTheAcdCheckThroughItsThreeStates) {
  list.InitializeGrid();
  // The click makes column 1 the current one; clearing the selection afterwards leaves no row for
  // Space to act on.
  list.OnLButtonDown(0, CellPoint(list, 0, 1));  // select the neutral line on its name
  list.SetItemSelected(0, false);
  // Space with no row selected is still handled.
  EXPECT_TRUE(list.PreTranslateKeyDown(VK_SPACE));
  list.OnLButtonDown(0, CellPoint(list, 0, 1));
  // On a text cell nothing changes.
  EXPECT_TRUE(list.PreTranslateKeyDown(VK_SPACE));
  CItemInfo* info = list.ItemInfoOf(list.TreeItemAt(0));
  EXPECT_EQ(info->GetColumnCheck(1), 0);
  // The click on the check cell moves it 0 -> 2; Space goes on 2 -> 1 -> 0 -> 2.
  list.OnLButtonDown(0, CellPoint(list, 0, 2));
  std::vector<int> states{info->GetColumnCheck(2)};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(list.PreTranslateKeyDown(VK_SPACE));
    states.push_back(info->GetColumnCheck(2));
  }
  EXPECT_EQ(states, (std::vector<int>{2, 1, 0, 2}));
  EXPECT_FALSE(window.redrawn.empty());
}

TEST_F(ExtListTest, DeleteRemovesStationsButNeverTheNeutralLineOrAFilteredRow) {
  list.InitializeGrid();
  // Drops whatever the sink recorded while the grid was filled, so that only the removal is
  // compared later.
  sink.calls.clear();
  // Row 0 is refused while rows 1 and 3 go, which takes the count from 6 to 4. One protected row
  // in the selection does not stop the others.
  for (int r : {0, 1, 3}) list.SetItemSelected(r, true);
  list.OnKeyDownNotify(VK_DELETE);
  // The row without a station goes silently, the station's row tells the sink.
  EXPECT_EQ(list.GetItemCount(), 4);
  EXPECT_EQ(std::string(list.GetItemText(0, 0)), "---");
  EXPECT_EQ(sink.calls, std::vector<std::string>{"removing 201"});

  list.SetRowFilter(2);
  list.FillFromStore();
  // Row 0 is slot 2 here, not the neutral line, and still stays.
  list.SetItemSelected(0, true);
  list.OnKeyDownNotify(VK_DELETE);
  EXPECT_EQ(list.GetItemCount(), 1);
}

// Nodes of a multi-box system (System 3), which only a load fills otherwise.
class NodeStore : public revi3de::CZevoReg {
 public:
  // Appends straight to the inherited box node list, which is separate from the one AddNodeInfo
  // fills.
  void AddBoxNode(revi3de::CNodeIDInfo* node) { m_boxNodes.push_back(node); }
};

// The address holds its first part in the highest byte: 0xC0A8000A reads 192.168.0.10.
revi3de::CNodeIDInfo* Node(const char* name, int vnode, DWORD address, DWORD port) {
  auto* n = new revi3de::CNodeIDInfo;
  n->sBoxName = name;
  n->nVNodeID = vnode;
  n->dwIPAddress = address;
  n->dwIPPort = port;
  return n;
}

class IdsListTest : public ::testing::Test {
 protected:
  // Two nodes go into one list and one into the other, so the row count alone tells which list the
  // grid has read.
  void SetUp() override {
    store.AddNodeInfo(Node("Nord", 12, 0xC0A8000A, 7001));
    // Values near the limits: 65535 is the highest port, and the address has its top bit set, so
    // it must be treated as unsigned to read 200.1.2.3.
    store.AddNodeInfo(Node("Süd", 4000000, 0xC8010203, 65535));
    store.AddBoxNode(Node("Box", 3, 0x0A000001, 8800));
    list.SetDefaultSink(&sink);
    list.SetClientSize(500, 300);
    list.AttachWindow(&window);
  }
  std::vector<std::string> Row(int r) {
    std::vector<std::string> out;
    for (int c = 0; c < list.GetColumnCount(); ++c) out.emplace_back(list.GetItemText(r, c));
    return out;
  }
  NodeStore store;
  CIdsList list{&store};
  RecordingSink sink;
  EditorWindow window;
  ScopedLanguage english{1033};
};

TEST_F(IdsListTest, ColumnsAndRowsFollowTheSystemType) {
  struct Case {
    int system;
    std::vector<std::string> headings;
    std::vector<std::vector<std::string>> rows;
  };
  // The cases run on one list in this order, so each InitializeGrid must also clear what the
  // previous type left. Types 2 and 0 must end with neither columns nor rows.
  const Case cases[] = {
      {5,
       {"Name", "V-Node IDs", "Rodo IP address", "Rodo IP port"},
       {{"Nord", "12", "192.168.0.10", "7001"}, {"Süd", "4000000", "200.1.2.3", "65535"}}},
      {3, {"Name", "V-Node IDs", "IP address", "IP port"}, {{"Box", "3", "10.0.0.1", "8800"}}},
      {2, {}, {}},
      {0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system);
    list.InitializeGrid(c.system);
    EXPECT_EQ(list.SystemType(), c.system);
    std::vector<std::string> headings;
    for (int i = 0; i < list.GetColumnCount(); ++i) {
      headings.emplace_back(list.GetColumn(i).heading);
      EXPECT_EQ(list.GetColumn(i).width, (500 - 17 - 3) / 4);
    }
    EXPECT_EQ(headings, c.headings);
    ASSERT_EQ(list.GetItemCount(), static_cast<int>(c.rows.size()));
    for (int r = 0; r < list.GetItemCount(); ++r) {
      EXPECT_EQ(Row(r), c.rows[static_cast<size_t>(r)]);
      CItemInfo* info = list.ItemInfoOf(list.TreeItemAt(r));
      // Preset to another kind, so a call that left it untouched would fail the check.
      CItemInfo::CONTROLTYPE type = CItemInfo::edit;
      info->GetColumnControlType(1, type);
      EXPECT_EQ(type, CItemInfo::ipaddress);
    }
  }
  // The last case left the grid empty, so it is filled again before the item data is compared.
  list.InitializeGrid(5);
  EXPECT_EQ(list.ItemInfoOf(list.TreeItemAt(1))->GetItemData(), store.GetNodeInfo(1));
}

TEST_F(IdsListTest, TheMultiBoxListKeepsItsRowsAndIgnoresSpace) {
  list.InitializeGrid(3);
  sink.calls.clear();
  list.SetItemSelected(0, true);
  list.OnKeyDownNotify(VK_DELETE);
  EXPECT_EQ(list.GetItemCount(), 1);
  EXPECT_TRUE(sink.calls.empty());
  list.OnLButtonDown(0, CellPoint(list, 0, 1));
  EXPECT_FALSE(list.PreTranslateKeyDown(VK_SPACE));
  // Even a direct edit call opens nothing for this system type.
  list.EditCell(CItemInfo::edit);
  EXPECT_TRUE(window.editors.empty());
}

TEST_F(IdsListTest, TheRodoListRemovesRowsAfterTellingTheSinkAndNeverEditsOnADoubleClick) {
  list.InitializeGrid(5);
  sink.calls.clear();
  list.OnLButtonDown(0, CellPoint(list, 0, 2));
  list.OnDblClk(CellPoint(list, 0, 2));
  EXPECT_TRUE(window.editors.empty());
  // The page's own edit call opens the editor of the cell's kind.
  list.OnLButtonDown(0, CellPoint(list, 1, 2));
  list.EditCell(CItemInfo::ipaddress);
  list.OnLButtonDown(0, CellPoint(list, 1, 0));
  list.EditCell(CItemInfo::edit);
  using E = EditorWindow::Editor;
  EXPECT_EQ(window.editors,
            (std::vector<E>{{IGridWindow::kIPEditor, 1, 2}, {IGridWindow::kLabelEditor, 1, 0}}));
  // The last click left row 1 selected, so Delete takes that row.
  list.OnKeyDownNotify(VK_DELETE);
  EXPECT_EQ(list.GetItemCount(), 1);
  EXPECT_EQ(sink.calls, std::vector<std::string>{"removing Süd"});
  // The node record stays the store's.
  EXPECT_EQ(store.GetNodeInfo(1)->nVNodeID, 4000000);
}

}  // namespace
}  // namespace zudazad::testing
