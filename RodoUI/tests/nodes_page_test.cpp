// The Nodes page in the sheet: the checks of an edited row, nodes handed over by the dialogs,
// sorting, the editors of each system type, removal, and the node file.
#include <gtest/gtest.h>

#include <cstdio>

#include <QLineEdit>
#include <QPushButton>

#include "RodoUI/conversions.h"
#include "RodoUI/dlg_add_node.h"
#include "RodoUI/grid_support.h"
#include "RodoUI/rodo_strings.h"
#include "RodoUI/tests/applet_fixture.h"
#include "config/rodo_config.h"
#include "platform/mfc/afx_file_dialog.h"
#include "platform/state_root.h"
#include "testing/ui/ui_testing.h"

namespace rodo_ui::testing {
namespace {

using zudazad::testing::DeliverPostedEvents;
using zudazad::testing::PressKey;

// Tests the Nodes page by comparing its grid with the nodes in the configuration, and with the
// database where a test saves. NodeSpec rows feed a configuration of three nodes; the fixture
// opens the sheet on page 2 and passes the page to the test body. Edits go straight into the grid,
// while the add dialogs post node records that reach the page only when posted events are
// delivered. Each grid row leads to its node by a key, so sorting does not break the link. The
// refused cases check that row, node and modified flag all stay as they were.
struct NodeSpec {
  int id;
  const char* name;
  const char* ip;
  int port;
  int listener;
};

class NodesPageTest : public AppletTest {
 protected:
  void TearDown() override {
    // The presenter belongs to the dialog class and not to this test, so it would otherwise answer
    // the file dialogs of later tests.
    CFileDialog::SetPresenter(nullptr);
    std::remove(file_.c_str());
    AppletTest::TearDown();
  }

  // This PC's configuration with three PBX nodes beside its own entry (listener port 7700).
  std::unique_ptr<config::testing::HostConfig> ConfigWithNodes(int system = 6) {
    auto config = LoadConfig();
    config->iSystem = system;
    // Link 9 is TCP/IP. With system 6 it is what enables the Nodes tab; without it page 2 could
    // not be used.
    config->iLineUsage = 9;
    // IDs 1, 7, 3 are added out of order, so that the order of insertion, of IDs and of names can
    // be told apart. The listener ports 8001 to 8003 make 8004 the next free one.
    for (const NodeSpec& n : std::initializer_list<NodeSpec>{{1, "alpha", "10.0.0.1", 7001, 8001},
                                                              {7, "Beta", "10.0.0.2", 7002, 8002},
                                                              {3, "gamma", "10.0.0.3", 7003, 8003}}) {
      CNodeInfo node;
      node.iVNode = n.id;
      node.sBoxName = n.name;
      node.dwIPAddress = DottedToIp(n.ip);
      node.iIPPort = n.port;
      node.iRodoListenerPort = n.listener;
      config->SetNode(node);
    }
    return config;
  }

  // Opens the sheet on the Nodes page.
  void OnNodesPage(CRodoConfig* config, const std::function<void(CRodoSheet&, CPageNodes&)>& test) {
    OpenThroughHost(config, [&](CRodoSheet& sheet) {
      ASSERT_TRUE(sheet.SetActivePage(2));
      // Work the page posted to itself while opening is done before the test looks at the grid.
      DeliverPostedEvents();
      test(sheet, sheet.Nodes());
    });
    EXPECT_TRUE(sheetSeen_);
  }

  static std::vector<std::string> Names(CIdsList& grid) {
    std::vector<std::string> names;
    for (int row = 0; row < grid.GetItemCount(); ++row) names.push_back(grid.GetItemText(row, 0));
    return names;
  }
  static int RowOf(CIdsList& grid, const char* name) {
    for (int row = 0; row < grid.GetItemCount(); ++row)
      if (grid.GetItemText(row, 0) == name) return row;
    ADD_FAILURE() << "no row " << name;
    return -1;
  }
  // Goes from the row to its tree item, from there to the stored key and then to the
  // configuration's node. It returns a copy, so a test can keep it and compare it after an edit.
  static CNodeInfo NodeOfRow(CRodoConfig& config, CIdsList& grid, int row) {
    CNodeInfo node;
    EXPECT_TRUE(config.GetNode(CIdsList::KeyOf(grid.ItemInfoOf(grid.TreeItemAt(row))), node));
    return node;
  }
  static int PbxNodeCount(CRodoConfig& config) {
    // GetNodes fills the whole array, so it must have room for m_nNodes entries. That number
    // includes this PC's own entry, which is recognised by cntBox 0 and left out of the count.
    std::vector<CNodeInfo> nodes(static_cast<size_t>(config.m_nNodes));
    config.GetNodes(nodes.data());
    int count = 0;
    for (const CNodeInfo& n : nodes) count += n.cntBox != 0 ? 1 : 0;
    return count;
  }
  // Sets the path the next file dialogs return; an empty path stands for Cancel. In this fixture
  // the name hides the Choose with three arguments that the General page's tests use for combo
  // boxes.
  void Choose(const std::string& path) {
    CFileDialog::SetPresenter([path](const CFileDialog&, std::string& chosen) {
      chosen = path;
      return !path.empty();
    });
  }

  std::string file_ = platform::StateRoot() + "/nodes-page.txt";
};

TEST(NodeRowChecks, TheFirstFailingCheckGivesTheMessage) {
  struct Case {
    const char *name, *id, *nodePort, *listener;
    UINT message;
  };
  // The digits of the ID are checked first, then the two ports, and only then whether the ID is
  // missing or above 255. Ports above 65535 count as not a number. The ID goes by value and not by
  // length, so 0000000000255 passes, while 4294967297, which is 2^32 + 1 and would wrap to 1 in 32
  // bits, is out of range. A name may have 16 characters.
  const Case cases[] = {
      {"a", "12", "7001", "8001", 0},
      {"a", "1a", "", "", IDS_ID_NOT_NUMBER},  // the ID is checked first
      {"a", "-1", "7001", "8001", IDS_ID_NOT_NUMBER},
      {"a", "1", "70x1", "8001", IDS_PORT_NOT_NUMBER},
      {"a", "1", "", "8001", IDS_PORT_MISSING},
      {"a", "1", "65536", "8001", IDS_PORT_NOT_NUMBER},
      {"a", "1", "65535", "8001", 0},
      {"a", "1", "99999999999999", "8001", IDS_PORT_NOT_NUMBER},
      {"a", "1", "7001", "8 01", IDS_PORT_NOT_NUMBER},
      {"a", "1", "7001", "", IDS_PORT_MISSING},
      {"a", "1", "7001", "70000", IDS_PORT_NOT_NUMBER},
      {"a", "", "", "8001", IDS_PORT_MISSING},  // ports before the missing ID
      {"a", "", "7001", "8001", IDS_ID_MISSING},
      {"a", "256", "7001", "8001", IDS_ID_RANGE},
      {"a", "0000000000255", "7001", "8001", 0},
      {"a", "4294967297", "7001", "8001", IDS_ID_RANGE},
      {"abcdefghijklmnop", "1", "7001", "8001", 0},
      {"abcdefghijklmnopq", "1", "7001", "8001", IDS_NAME_TOO_LONG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + "/" + c.nodePort + "/" + c.listener + "/" + c.name);
    EXPECT_EQ(CheckNodeRowTexts({c.name, c.id, c.nodePort, c.listener}), c.message);
  }
}

TEST(AddNodeDialog, TheNodePortPresetFollowsTheSystemType) {
  // Qt needs an application object before any widget is built, and this test has no fixture to
  // provide one.
  zudazad::testing::EnsureOffscreenApplication();
  // System 10 presets port 8800; the other two types tried here get 7001.
  for (const auto& [system, port] : {std::pair{10, 8800}, std::pair{6, 7001}, std::pair{9, 7001}}) {
    CDlgAddNode dialog(system, 8001, nullptr);
    EXPECT_EQ(dialog.m_nNodePort, port) << system;
  }
}

TEST_F(NodesPageTest, ARefusedEditShowsItsMessageAndRestoresTheCell) {
  struct Case {
    int column;
    const char* text;
    UINT message;  // 0: refused without a message
  };
  const Case cases[] = {
      {CIdsList::kVNode, "256", IDS_ID_RANGE},
      {CIdsList::kVNode, "", IDS_ID_MISSING},
      {CIdsList::kVNode, "1a", IDS_ID_NOT_NUMBER},
      {CIdsList::kNodePort, "70a1", IDS_PORT_NOT_NUMBER},
      {CIdsList::kNodePort, "", IDS_PORT_MISSING},
      {CIdsList::kNodePort, "70000", IDS_PORT_NOT_NUMBER},
      {CIdsList::kListenerPort, "65536", IDS_PORT_NOT_NUMBER},
      {CIdsList::kListenerPort, "", IDS_PORT_MISSING},
      {CIdsList::kName, "abcdefghijklmnopq", IDS_NAME_TOO_LONG},
      {CIdsList::kVNode, "7", IDS_NODE_ID_EXISTS},
      {CIdsList::kListenerPort, "8002", IDS_PORT_CONFLICT},
      {CIdsList::kListenerPort, "7700", IDS_PORT_RESERVED},
      {CIdsList::kVNode, "1", 0},
      {CIdsList::kAddress, "10.0.0.1", 0},
  };
  auto config = ConfigWithNodes();
  OnNodesPage(config.get(), [&](CRodoSheet&, CPageNodes& page) {
    CIdsList& grid = page.Grid();
    const int row = RowOf(grid, "alpha");
    // Taken once before all cases. Comparing the whole node each time shows that no refused edit
    // changed another field either.
    const CNodeInfo before = NodeOfRow(*config, grid, row);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.column) + " '" + c.text + "'");
      boxes_->shown.clear();
      const CString old = grid.GetItemText(row, c.column);
      grid.OnEndLabelEdit(row, c.column, c.text);
      const std::vector<QString> expected =
          c.message != 0 ? std::vector<QString>{RodoString(c.message)} : std::vector<QString>{};
      EXPECT_EQ(Shown(), expected);
      EXPECT_EQ(grid.GetItemText(row, c.column), old);
      EXPECT_TRUE(NodeOfRow(*config, grid, row) == before);
      // Never reset in this loop, so a flag set by one of the refused edits would also fail the
      // cases after it.
      EXPECT_EQ(CSheetResult::Instance().modified, 0);
      EXPECT_FALSE(page.IsModified());
    }
  });
}

TEST_F(NodesPageTest, AnAcceptedEditGoesIntoTheConfiguration) {
  auto config = ConfigWithNodes();
  OnNodesPage(config.get(), [&](CRodoSheet&, CPageNodes& page) {
    CIdsList& grid = page.Grid();
    const int row = RowOf(grid, "alpha");
    // Textual comparison: 07 is not the 7 of Beta's row.
    grid.OnEndLabelEdit(row, CIdsList::kVNode, "07");
    // 65535 is the highest port accepted; 65536 is refused in the test above.
    grid.OnEndLabelEdit(row, CIdsList::kListenerPort, "65535");
    grid.OnEndLabelEdit(row, CIdsList::kAddress, "10.1.2.3");
    grid.OnEndLabelEdit(row, CIdsList::kName, "alpha2");
    EXPECT_TRUE(Shown().empty());
    const CNodeInfo node = NodeOfRow(*config, grid, row);
    EXPECT_EQ(node.iVNode, 7);
    EXPECT_EQ(node.iRodoListenerPort, 65535);
    EXPECT_EQ(node.dwIPAddress, DottedToIp("10.1.2.3"));
    EXPECT_EQ(node.sBoxName, "alpha2");
    // The cell keeps the text as it was typed, while the configuration holds the number 7.
    EXPECT_EQ(grid.GetItemText(row, CIdsList::kVNode), "07");
    EXPECT_EQ(CSheetResult::Instance().modified, 1);
    EXPECT_TRUE(page.IsModified());

    // A node with ID 7 is refused against the row holding 07: that comparison is numeric.
    auto seven = std::make_unique<CNodeInfo>();
    seven->iVNode = 7;
    seven->iRodoListenerPort = 9000;
    // The record is handed over with the message. Nothing is checked until the events are
    // delivered, so the message box can only be looked for after that.
    ui::PostRecord(&page, WM_NODEADD, std::move(seven));
    DeliverPostedEvents();
    EXPECT_EQ(Shown(), std::vector<QString>{RodoString(IDS_NODE_ID_EXISTS)});
    EXPECT_EQ(grid.GetItemCount(), 3);
  });
}

TEST_F(NodesPageTest, AReceivedNodeIsCheckedAgainstTheOwnPortAndEveryRow) {
  struct Case {
    int id, listener;
    UINT message;
  };
  // 7700 is the own entry's listener port, 3 is gamma's ID and 8003 gamma's listener port. The
  // accepted node comes last, so that the refused cases all meet the same three rows. It may use 9
  // and 9000 because refused nodes leave nothing behind.
  const Case cases[] = {
      {9, 7700, IDS_PORT_RESERVED},
      {3, 9000, IDS_NODE_ID_EXISTS},
      {9, 8003, IDS_PORT_CONFLICT},
      {9, 9000, 0},
  };
  auto config = ConfigWithNodes();
  OnNodesPage(config.get(), [&](CRodoSheet&, CPageNodes& page) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.listener));
      boxes_->shown.clear();
      const int rows = page.Grid().GetItemCount();
      auto node = std::make_unique<CNodeInfo>();
      node->iVNode = c.id;
      node->sBoxName = "delta";
      node->iRodoListenerPort = c.listener;
      // The key has to be read here: after the move below the pointer is empty.
      const LONG key = node->cntRodo;
      ui::PostRecord(&page, WM_NODEADD, std::move(node));
      DeliverPostedEvents();
      CNodeInfo stored;
      if (c.message != 0) {
        EXPECT_EQ(Shown(), std::vector<QString>{RodoString(c.message)});
        EXPECT_EQ(page.Grid().GetItemCount(), rows);
        // The key was given to the record before it was posted, so looking it up shows whether the
        // page stored that very node.
        EXPECT_FALSE(config->GetNode(key, stored));
        EXPECT_EQ(CSheetResult::Instance().modified, 0);
      } else {
        EXPECT_TRUE(Shown().empty());
        ASSERT_EQ(page.Grid().GetItemCount(), rows + 1);
        // A new node is appended and not sorted in, so its row is the former row count.
        EXPECT_EQ(page.Grid().GetItemText(rows, 0), "delta");
        EXPECT_TRUE(config->GetNode(key, stored));
        EXPECT_EQ(CSheetResult::Instance().modified, 1);
      }
    }
  });
}

TEST_F(NodesPageTest, AHeaderClickSortsByItsKey) {
  struct Case {
    int column;
    std::vector<std::string> names;
  };
  // The clicks follow one another in one grid. The Trace column leaves the rows as the click on
  // the address column put them, which is why both expect the same names. By node port the order
  // is 7001, 7002, 7003, and by ID it is 1, 3, 7.
  const Case cases[] = {
      {CIdsList::kName, {"Beta", "alpha", "gamma"}},  // byte order: capitals first
      {CIdsList::kAddress, {"alpha", "gamma", "Beta"}},  // by V-Node ID
      {CIdsList::kTrace, {"alpha", "gamma", "Beta"}},  // no sorting
      {CIdsList::kNodePort, {"alpha", "Beta", "gamma"}},
      {CIdsList::kVNode, {"alpha", "gamma", "Beta"}},
  };
  auto config = ConfigWithNodes();
  OnNodesPage(config.get(), [&](CRodoSheet&, CPageNodes& page) {
    EXPECT_EQ(Names(page.Grid()), (std::vector<std::string>{"alpha", "gamma", "Beta"}))
        << "first shown by V-Node ID";
    for (const Case& c : cases) {
      SCOPED_TRACE(c.column);
      page.Grid().OnColumnClick(c.column);
      // The new order is only looked at after posted events have run.
      DeliverPostedEvents();
      EXPECT_EQ(Names(page.Grid()), c.names);
    }
  });
}

TEST_F(NodesPageTest, ADoubleClickOpensTheEditorsTheSystemAllows) {
  struct Case {
    int system, column;
    bool opens;
  };
  // With system 5 the listener port opens an editor, but the name and the ID do not. System 6
  // opens the name and the address. Trace is a check mark and has no text editor.
  const Case cases[] = {
      {5, CIdsList::kName, false},         {5, CIdsList::kListenerPort, true},
      {5, CIdsList::kVNode, false},        {6, CIdsList::kName, true},
      {6, CIdsList::kAddress, true},       {6, CIdsList::kTrace, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.system) + "/" + std::to_string(c.column));
    auto config = ConfigWithNodes(c.system);
    OnNodesPage(config.get(), [&](CRodoSheet&, CPageNodes& page) {
      CIdsList& grid = page.Grid();
      grid.SetItemSelected(0, true);
      grid.SetItemFocused(0);
      // The current column starts at the first one, and each Right key moves it by one. This
      // relies on the column constants being positions counted from 0.
      for (int i = 0; i < c.column; ++i) grid.PreTranslateKeyDown(VK_RIGHT);
      grid.CellDoubleClicked(0, grid.CurrentColumn());
      CListEditCtrl* editor = page.GridWindow()->Editor();
      EXPECT_EQ(editor != nullptr, c.opens);
      if (editor != nullptr) {
        EXPECT_EQ(editor->Column(), c.column);
        // Closes the editor without storing anything before the sheet goes away.
        PressKey(editor, Qt::Key_Escape);
      }
    });
  }
}

TEST_F(NodesPageTest, TheTraceCheckAndTheRemovalsChangeTheConfiguration) {
  auto config = ConfigWithNodes();
  OnNodesPage(config.get(), [&](CRodoSheet&, CPageNodes& page) {
    CIdsList& grid = page.Grid();
    grid.SetItemSelected(RowOf(grid, "gamma"), true);
    // Moves to the Trace column, since the space key acts on the current cell.
    for (int i = 0; i < CIdsList::kTrace; ++i) grid.PreTranslateKeyDown(VK_RIGHT);
    EXPECT_TRUE(grid.PreTranslateKeyDown(VK_SPACE));
    EXPECT_EQ(NodeOfRow(*config, grid, RowOf(grid, "gamma")).bTraceFile, 1);
    EXPECT_EQ(CSheetResult::Instance().modified, 1);

    // The Delete button removes the selected rows, the Delete key the ones selected then.
    grid.SetItemSelected(RowOf(grid, "alpha"), true);
    // gamma is still selected from above and alpha has just been added to the selection, so one
    // press removes both and leaves Beta.
    Press(*static_cast<CRodoSheet*>(page.Sheet()), CPageNodes::IDC_DELETE);
    EXPECT_EQ(Names(grid), std::vector<std::string>{"Beta"});
    grid.SetItemSelected(0, true);
    grid.OnKeyDownNotify(VK_DELETE);
    EXPECT_EQ(grid.GetItemCount(), 0);
    EXPECT_EQ(PbxNodeCount(*config), 0);
    // Removed nodes are not simply dropped: the configuration keeps them in this map, whichever
    // way they were deleted.
    EXPECT_EQ(config->m_mapRemovedNodes.GetCount(), 3);
  });
}

TEST_F(NodesPageTest, TheAddNodeDialogChecksItsFieldsAndPostsEachNode) {
  auto config = ConfigWithNodes();
  OnNodesPage(config.get(), [&](CRodoSheet&, CPageNodes& page) {
    // The handler has to be in place before the Add button is pressed at the end, because that
    // press does not return until the dialog closes.
    OnNextModal([&](QWidget* modal) {
      auto* dialog = dynamic_cast<CDlgAddNode*>(modal);
      ASSERT_NE(dialog, nullptr);
      const auto field = [&](int id) { return static_cast<QLineEdit*>(dialog->GetDlgItem(id)); };
      EXPECT_EQ(field(CDlgAddNode::IDC_NODE_PORT)->text(), "7001");
      EXPECT_EQ(field(CDlgAddNode::IDC_RODO_PORT)->text(), "8004") << "the next free port";
      EXPECT_EQ(dialog->focusWidget(), field(CDlgAddNode::IDC_NODE_ID));
      // The click posts the node, and delivering the events lets the page add the row while the
      // dialog is still open.
      const auto apply = [&] {
        static_cast<QPushButton*>(dialog->GetDlgItem(CDlgAddNode::IDC_APPLY))->click();
        DeliverPostedEvents();
      };
      struct Refused {
        const char *id, *port, *prompt;
      };
      // Each row has one bad field. 300 is above the ID limit of 255, 70000 and 1023 lie just
      // outside or beyond the port range of 1024 to 65535, and 9x is no number at all, which gives
      // a prompt without a range.
      const Refused refused[] = {
          {"300", "7001", "Please enter an integer between 0 and 255."},
          {"9", "70000", "Please enter an integer between 1024 and 65535."},
          {"9", "1023", "Please enter an integer between 1024 and 65535."},
          {"9x", "7001", "Please enter an integer."},
      };
      for (const Refused& r : refused) {
        SCOPED_TRACE(std::string(r.id) + "/" + r.port);
        boxes_->shown.clear();
        field(CDlgAddNode::IDC_NODE_ID)->setText(r.id);
        field(CDlgAddNode::IDC_NODE_PORT)->setText(r.port);
        apply();
        EXPECT_EQ(Shown(), std::vector<QString>{r.prompt});
        // The class library's prompts carry the application's name, not a window's title.
        ASSERT_FALSE(boxes_->shown.empty());
        EXPECT_EQ(boxes_->shown[0].caption, "Rodo");
        // A refused node does not use up the proposed listener port.
        EXPECT_EQ(field(CDlgAddNode::IDC_RODO_PORT)->text(), "8004");
        EXPECT_EQ(page.Grid().GetItemCount(), 3);
      }
      boxes_->shown.clear();
      field(CDlgAddNode::IDC_NODE_ID)->setText("9");
      field(CDlgAddNode::IDC_NODE_NAME)->setText("delta");
      field(CDlgAddNode::IDC_NODE_PORT)->setText("7009");
      dialog->Address()->SetAddress(DottedToIp("10.0.0.9"));
      apply();
      EXPECT_TRUE(Shown().empty());
      ASSERT_EQ(page.Grid().GetItemCount(), 4);
      // After an accepted node the dialog prepares the next one: the listener port moves on from
      // 8004 to 8005 and the node port stays as typed, while name, ID and address are emptied.
      EXPECT_EQ(field(CDlgAddNode::IDC_RODO_PORT)->text(), "8005");
      EXPECT_EQ(field(CDlgAddNode::IDC_NODE_PORT)->text(), "7009");
      EXPECT_EQ(field(CDlgAddNode::IDC_NODE_NAME)->text(), "");
      EXPECT_EQ(field(CDlgAddNode::IDC_NODE_ID)->text(), "");
      EXPECT_TRUE(dialog->Address()->IsBlank());
      // OK posts the next one and closes.
      field(CDlgAddNode::IDC_NODE_ID)->setText("10");
      static_cast<QPushButton*>(dialog->GetDlgItem(IDOK))->click();
    });
    Press(*static_cast<CRodoSheet*>(page.Sheet()), CPageNodes::IDC_ADD);
    // The node posted by OK may still be waiting when the dialog has closed, so it is delivered
    // before the rows are counted.
    DeliverPostedEvents();
    CIdsList& grid = page.Grid();
    ASSERT_EQ(grid.GetItemCount(), 5);
    // The new nodes stand after the three old ones in the order they were posted, so delta is row
    // 3 and the node added by OK is row 4.
    const CNodeInfo delta = NodeOfRow(*config, grid, 3);
    EXPECT_EQ(delta.sBoxName, "delta");
    EXPECT_EQ(delta.iVNode, 9);
    EXPECT_EQ(delta.dwIPAddress, DottedToIp("10.0.0.9"));
    EXPECT_EQ(delta.iIPPort, 7009);
    EXPECT_EQ(delta.iRodoListenerPort, 8004);
    EXPECT_LT(delta.cntRodo, 0) << "a temporary key";
    EXPECT_EQ(NodeOfRow(*config, grid, 4).iRodoListenerPort, 8005);
  });
}

TEST_F(NodesPageTest, TheBoxSystemsAddTheBoxRowsNotConfiguredYet) {
  // Of the four boxes only 4 and 5 may be offered: 1 is already configured as alpha, and 6 is
  // flagged as deleted.
  Exec("INSERT INTO Box(iVNode, sBoxName, sIP, iIPPort, bFlagDelete) VALUES "
       "(1, 'alpha', '10.0.0.1', 7001, 0), (4, 'delta', '10.0.0.4', 7004, 0), "
       "(6, 'gone', '10.0.0.6', 7006, 1), (5, 'eps', '10.0.0.5', 7005, 0)");
  auto config = ConfigWithNodes(5);
  OnNodesPage(config.get(), [&](CRodoSheet& sheet, CPageNodes& page) {
    // With system 5 the nodes come from the Box table, and the node file's buttons are disabled.
    EXPECT_FALSE(page.GetDlgItem(CPageNodes::IDC_IMPORT)->isEnabled());
    EXPECT_FALSE(page.GetDlgItem(CPageNodes::IDC_EXPORT)->isEnabled());
    OnNextModal([&](QWidget* modal) {
      auto* dialog = dynamic_cast<CDlgAddNodes*>(modal);
      ASSERT_NE(dialog, nullptr);
      ui::CListCtrl* list = dialog->List();
      ASSERT_EQ(list->GetItemCount(), 2);
      const char* const expected[2][4] = {{"4", "delta", "10.0.0.4", "7004"},
                                           {"5", "eps", "10.0.0.5", "7005"}};
      for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 4; ++column)
          EXPECT_EQ(list->GetItemText(row, column), expected[row][column]);
        // Each listed row carries its node as item data, with a listener port already chosen: 8004
        // for the first and 8005 for the second, following the ports in use.
        EXPECT_EQ(static_cast<CNodeInfo*>(list->GetItemData(row))->iRodoListenerPort, 8004 + row);
      }
      static_cast<QPushButton*>(dialog->GetDlgItem(CDlgAddNodes::IDC_SELECT_ALL))->click();
      // Inserting takes the selected rows out of the list, so the same box cannot be inserted
      // twice from this dialog.
      static_cast<QPushButton*>(dialog->GetDlgItem(CDlgAddNodes::IDC_INSERT))->click();
      EXPECT_EQ(list->GetItemCount(), 0);
      static_cast<QPushButton*>(dialog->GetDlgItem(CDlgAddNodes::IDC_CLOSE))->click();
    });
    Press(sheet, CPageNodes::IDC_ADD);
    DeliverPostedEvents();
    CIdsList& grid = page.Grid();
    ASSERT_EQ(grid.GetItemCount(), 5);
    const CNodeInfo delta = NodeOfRow(*config, grid, RowOf(grid, "delta"));
    EXPECT_EQ(delta.iVNode, 4);
    EXPECT_EQ(delta.iRodoListenerPort, 8004);
    EXPECT_EQ(delta.bChanged, 1) << "taken from the Box table";
    // The node must refer to the box by its key in the table and not by its V-Node ID, so the
    // expected value is read from there.
    EXPECT_EQ(delta.cntBox, std::stoi(Value("SELECT cntBox FROM Box WHERE iVNode = 4")));
    EXPECT_EQ(NodeOfRow(*config, grid, RowOf(grid, "eps")).iRodoListenerPort, 8005);
  });
}

TEST_F(NodesPageTest, ClosingTheBoxDialogFreesWhatItStillLists) {
  Exec("INSERT INTO Box(iVNode, sBoxName, sIP, iIPPort) VALUES (4, 'delta', '10.0.0.4', 7004)");
  // System 3 opens the same dialog of Box rows as system 5.
  auto config = ConfigWithNodes(3);
  OnNodesPage(config.get(), [&](CRodoSheet& sheet, CPageNodes& page) {
    OnNextModal([&](QWidget* modal) {
      auto* dialog = dynamic_cast<CDlgAddNodes*>(modal);
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->List()->GetItemCount(), 1);
      // Closed with its one row still listed and not inserted, so no node reaches the page and its
      // three rows stay.
      PressKey(dialog, Qt::Key_Escape);
    });
    Press(sheet, CPageNodes::IDC_ADD);
    DeliverPostedEvents();
    EXPECT_EQ(page.Grid().GetItemCount(), 3);
  });
}

TEST_F(NodesPageTest, AnImportReplacesThePbxNodesAndKeepsTheOwnEntry) {
  auto config = ConfigWithNodes();
  const LONG own = config->m_cntOwnRodo;
  OnNodesPage(config.get(), [&](CRodoSheet& sheet, CPageNodes& page) {
    Choose(file_);
    // Exported while all three nodes are there. Beta is deleted afterwards, so that the later
    // import has something visible to bring back.
    Press(sheet, CPageNodes::IDC_EXPORT);
    CIdsList& grid = page.Grid();
    grid.SetItemSelected(RowOf(grid, "Beta"), true);
    grid.OnKeyDownNotify(VK_DELETE);
    // The deletion has set the flag; it is cleared so that only an import can set it again.
    CSheetResult::Instance().modified = 0;

    // Cancelled: nothing changes.
    Choose("");
    Press(sheet, CPageNodes::IDC_IMPORT);
    EXPECT_EQ(grid.GetItemCount(), 2);
    EXPECT_EQ(CSheetResult::Instance().modified, 0);

    // A broken file: its message, nothing changes.
    const std::string broken = file_ + ".broken";
    if (FILE* f = std::fopen(broken.c_str(), "wb")) {
      // fputs stops at the first zero byte, so the file holds the single byte 5 and ends there.
      std::fputs("\x05\x00\x00", f);
      std::fclose(f);
    }
    Choose(broken);
    Press(sheet, CPageNodes::IDC_IMPORT);
    std::remove(broken.c_str());
    EXPECT_EQ(Shown(), std::vector<QString>{RodoString(IDS_FILE_READ_FAILED)});
    EXPECT_EQ(grid.GetItemCount(), 2);
    EXPECT_EQ(CSheetResult::Instance().modified, 0);

    boxes_->shown.clear();
    Choose(file_);
    Press(sheet, CPageNodes::IDC_IMPORT);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(grid.GetItemCount(), 3);
    // Three nodes in place of the two left, not five: the import replaces the old nodes and does
    // not add to them.
    EXPECT_EQ(PbxNodeCount(*config), 3);
    EXPECT_EQ(config->m_nNodes, 4) << "the file's own entry is not taken, this one stays";
    CNodeInfo kept;
    // The own entry is found under the key noted before the export, so it was neither replaced nor
    // given a new key.
    ASSERT_TRUE(config->GetNode(own, kept));
    EXPECT_EQ(kept.cntBox, 0);
    EXPECT_EQ(CSheetResult::Instance().modified, 1);
  });
}

TEST_F(NodesPageTest, ANodeImportKeepsTheOwnRowAndItsProviderLinksAcrossASave) {
  auto config = LoadConfig();
  config->iSystem = 6;
  config->iLineUsage = 9;
  const std::string own = std::to_string(config->m_cntOwnRodo);
  Exec("INSERT INTO TSP(cntTSP) VALUES (40)");
  // Ties a provider to this PC's own row by its key. If the import replaced that row, the link
  // would point to a row that is gone or be flagged as deleted by the save.
  Exec("INSERT INTO TSPRodoLink(cntTSP, cntRodo, bFlagDelete) VALUES (40, " + own + ", 0)");
  // A node file of another installation: its own entry and two nodes.
  {
    CRodoConfig other;
    CNodeInfo self;
    // cntBox 0 marks this as the other installation's own entry, the one the import must leave
    // out.
    self.cntBox = 0;
    self.iRodoListenerPort = 7700;
    other.SetNode(self);
    for (int id : {21, 22}) {
      CNodeInfo node;
      node.iVNode = id;
      node.sBoxName = "node" + std::to_string(id);
      node.dwIPAddress = DottedToIp("10.0.1." + std::to_string(id));
      node.iRodoListenerPort = 8000 + id;
      other.SetNode(node);
    }
    other.ExportToFile(file_.c_str());
    // Reading the file back proves that it holds all three entries. The two rows expected in the
    // grid later therefore mean that the foreign own entry was left out, not that the file lacked
    // it.
    CNodeMap check;
    other.ImportFromFile(check, file_.c_str());
    ASSERT_EQ(check.GetCount(), 3);
  }
  OnNodesPage(config.get(), [&](CRodoSheet& sheet, CPageNodes& page) {
    Choose(file_);
    Press(sheet, CPageNodes::IDC_IMPORT);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(page.Grid().GetItemCount(), 2);
    // The import alone changes only the configuration; OK with this answer writes it to the tables
    // checked below.
    boxes_->answer = ui::IDYES;
    Press(sheet, IDOK);
  });
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Rodo WHERE cntBox = 0 AND bFlagDelete = 0"), "1");
  // One own row is not enough: it must be the same one as before, with the key the provider link
  // uses.
  EXPECT_EQ(Value("SELECT cntRodo FROM Rodo WHERE cntBox = 0 AND bFlagDelete = 0"), own);
  EXPECT_EQ(Value("SELECT bFlagDelete FROM TSPRodoLink WHERE cntTSP = 40"), "0");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Rodo WHERE cntBox <> 0 AND bFlagDelete = 0"), "2");
  // Saving also created a box for each imported node. The inner query sorts them, so that the
  // joined text does not depend on the order of the rows.
  EXPECT_EQ(Value("SELECT group_concat(iVNode) FROM (SELECT iVNode FROM Box WHERE bFlagDelete = 0 "
                  "ORDER BY iVNode)"),
            "21,22");
}

TEST_F(NodesPageTest, AnExportThatCannotBeWrittenShowsItsMessage) {
  auto config = ConfigWithNodes();
  OnNodesPage(config.get(), [&](CRodoSheet& sheet, CPageNodes&) {
    // The folder does not exist, so the file cannot be created. The path is chosen without
    // trouble, and the failure comes only when the export writes.
    Choose(platform::StateRoot() + "/no-such-folder/nodes.txt");
    Press(sheet, CPageNodes::IDC_EXPORT);
    EXPECT_EQ(Shown(), std::vector<QString>{RodoString(IDS_FILE_WRITE_FAILED)});
  });
}

}  // namespace
}  // namespace rodo_ui::testing
