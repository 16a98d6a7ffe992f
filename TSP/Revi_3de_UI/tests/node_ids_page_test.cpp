// The Node assignment page: the grid of the store's nodes for the two multi-node systems, new
// nodes from the pickers (with the duplicate and the 64-node refusals), deletion, the text
// checks, sorting and the hand entry dialog.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "TSP/Revi_3de_UI/dlg_add_nodes.h"
#include "TSP/Revi_3de_UI/node_ids_page.h"
#include "TSP/Revi_3de_UI/tests/pages_fixture.h"
#include "TSP/Revi_3de_UI/ui_messages.h"
#include "controls/grid_window.h"
#include "platform/ui/ui_controls.h"

namespace revi3de_ui::testing {
namespace {

using N = CNodeIdsPage;

// Builds a node that the caller owns. It is either moved into Post() or released into the store's
// AddNodeInfo(). The address has its first part in the highest byte: 0xC0A8000A is 192.168.0.10.
std::unique_ptr<revi3de::CNodeIDInfo> Node(int vnode, DWORD address, DWORD port,
                                           const char* name = "") {
  auto node = std::make_unique<revi3de::CNodeIDInfo>();
  node->nVNodeID = vnode;
  node->dwIPAddress = address;
  node->dwIPPort = port;
  node->sBoxName = name;
  return node;
}

class NodeIdsPageTest : public PagesTest {
 protected:
  // Opens the sheet on the Nodes tab. System, DerurMille and V4Mode have to be set before Open(),
  // as they decide whether the tab is offered. The tab check is an EXPECT because ASSERT cannot be
  // used in a function that returns a value.
  CNodeIdsPage& OpenNodes(DWORD system) {
    Stored().System = system;
    Stored().DerurMille = system == 3 ? 2 : 0;
    testing::SetProviderText("V4Mode", "ShowRidiza");  // lists System 5
    Open();
    EXPECT_TRUE(Select(kNodesTab));
    return sheet_->NodeIds();
  }
  CNodeIdsPage& Page() { return sheet_->NodeIds(); }
  CIdsList& Grid() { return Page().Grid(); }
  // A picker's new node, as it arrives.
  void Post(std::unique_ptr<revi3de::CNodeIDInfo> node) {
    // The record travels through the event queue and ownership goes with it. The page sees it when
    // the events are delivered, and may still refuse it.
    ui::PostRecord(&Page(), WM_ADDNODE, std::move(node));
    zudazad::testing::DeliverPostedEvents();
  }
  // The four cells in column order: name, V-node, IP address, port.
  std::vector<std::string> Row(int row) {
    std::vector<std::string> out{Grid().GetItemText(row, 0)};
    for (int c = 1; c <= 3; ++c) out.push_back(Grid().GetItemText(row, c));
    return out;
  }
  std::vector<std::string> Headings() {
    std::vector<std::string> out;
    for (int c = 0; c < Grid().GetColumnCount(); ++c) out.push_back(Grid().GetColumn(c).heading);
    return out;
  }
  // In the order of the store, which sorting the grid need not change; comparing it with Row()
  // shows whether both sides agree.
  std::vector<int> StoredVNodes() {
    std::vector<int> out;
    for (int i = 0; i < store_->NodeCount(); ++i) out.push_back(store_->GetNodeVNode(i));
    return out;
  }
};

TEST_P(NodeIdsPageTest, NewNodesAreAddedOnceAndDeletedFromTheStore) {
  OpenNodes(5);
  EXPECT_EQ(Headings(), (std::vector<std::string>{"Name", "V-Node IDs", "Rodo IP address",
                                                  "Rodo IP port"}));
  EXPECT_TRUE(Page().GetDlgItem(N::IDC_ADD)->isEnabled());
  Post(Node(11, 0xC0A8000A, 8001, "Zentrale"));
  Post(Node(12, 0xC8010203, 8002, "Filiale"));
  ASSERT_EQ(Grid().GetItemCount(), 2);
  EXPECT_EQ(Row(0), (std::vector<std::string>{"Zentrale", "11", "192.168.0.10", "8001"}));
  EXPECT_EQ(Row(1), (std::vector<std::string>{"Filiale", "12", "200.1.2.3", "8002"}));
  EXPECT_EQ(StoredVNodes(), (std::vector<int>{11, 12}));
  // Adding marks the node itself and the settings as a whole; the latter makes OK ask whether to
  // save.
  EXPECT_TRUE(store_->GetNodeInfo(0)->bModified);
  EXPECT_TRUE(settings_->m_bModified);
  EXPECT_TRUE(boxes_->shown.empty());

  // The same V-node again: refused, the record goes.
  Post(Node(12, 0x0A000001, 9000, "Doppelt"));
  // The address, port and name of the refused node are all new, so the V-node number alone decides
  // what counts as a duplicate.
  EXPECT_EQ(Shown(), (std::vector<QString>{"A node with this ID already exists."}));
  EXPECT_EQ(Grid().GetItemCount(), 2);
  EXPECT_EQ(StoredVNodes(), (std::vector<int>{11, 12}));

  // Row 0 is V-node 11. Deletion goes by the selection and has to remove the node from the grid
  // and from the store.
  Grid().SetItemSelected(0, true);
  static_cast<QPushButton*>(Page().GetDlgItem(N::IDC_DELETE))->click();
  ASSERT_EQ(Grid().GetItemCount(), 1);
  EXPECT_EQ(Row(0)[1], "12");
  EXPECT_EQ(StoredVNodes(), (std::vector<int>{12}));
}

TEST_P(NodeIdsPageTest, ANodeBeyondTheBlocksSixtyFourIsRefused) {
  OpenNodes(5);
  // Fills all places but one, with V-nodes 1 to 63. The numbers must differ, or the duplicate
  // check would refuse them before the limit is reached.
  for (int v = 1; v < revi3de::kMaxNodes; ++v) Post(Node(v, 0x0A000000u + v, 7000));
  ASSERT_EQ(store_->NodeCount(), revi3de::kMaxNodes - 1);
  Post(Node(64, 0x0A000040, 7000));
  ASSERT_EQ(store_->NodeCount(), revi3de::kMaxNodes);
  EXPECT_TRUE(boxes_->shown.empty());
  // One node too many, with an unused number, so the refusal is due to the limit. Neither store
  // nor grid may grow.
  Post(Node(65, 0x0A000041, 7000));
  EXPECT_EQ(Shown(), (std::vector<QString>{"Too many lines.."}));
  EXPECT_EQ(store_->NodeCount(), revi3de::kMaxNodes);
  EXPECT_EQ(Grid().GetItemCount(), revi3de::kMaxNodes);
  // After a deletion there is room again.
  Grid().SetItemSelected(0, true);
  Page().OnDelete();
  Post(Node(65, 0x0A000041, 7000));
  EXPECT_EQ(store_->NodeCount(), revi3de::kMaxNodes);
  // The new node is found at the last index: the deletion closed the gap at the front and the
  // later nodes moved up.
  EXPECT_EQ(store_->GetNodeVNode(revi3de::kMaxNodes - 1), 65);
  // Still the one box from the refusal above, so the second attempt with 65 raised none.
  EXPECT_EQ(boxes_->shown.size(), 1u);
}

TEST_P(NodeIdsPageTest, SystemThreeOnlyShowsItsNodesAndAChangeOfTypeRebuilds) {
  Stored().System = 3;
  Stored().DerurMille = 2;
  OpenNodes(3);
  EXPECT_EQ(Headings(), (std::vector<std::string>{"Name", "V-Node IDs", "IP address", "IP port"}));
  // For system 3 the grid is for viewing: neither Add nor Delete can be used.
  EXPECT_FALSE(Page().GetDlgItem(N::IDC_ADD)->isEnabled());
  EXPECT_FALSE(Page().GetDlgItem(N::IDC_DELETE)->isEnabled());
  // The General page picks Ridiza-type 5 (stored on leaving); back here the grid is rebuilt.
  ASSERT_TRUE(Select(0));
  Stored().System = 5;
  // release() gives up the pointer, so the store has to take ownership of the node.
  store_->AddNodeInfo(Node(21, 0x7F000001, 7001, "Neu").release());
  // Called directly to stand for a return to the page; it compares the system type with the one
  // the grid was built for and rebuilds on a change.
  Page().OnSetActive();
  EXPECT_EQ(Headings(), (std::vector<std::string>{"Name", "V-Node IDs", "Rodo IP address",
                                                  "Rodo IP port"}));
  ASSERT_EQ(Grid().GetItemCount(), 1);
  EXPECT_EQ(Row(0), (std::vector<std::string>{"Neu", "21", "127.0.0.1", "7001"}));
  EXPECT_TRUE(Page().GetDlgItem(N::IDC_ADD)->isEnabled());
  // Another activation without a change of type keeps the rows.
  store_->AddNodeInfo(Node(22, 0x7F000001, 7001).release());
  Page().OnSetActive();
  // The store now holds two nodes and the grid still one, which proves that the rows were not
  // built again.
  EXPECT_EQ(Grid().GetItemCount(), 1);
}

TEST_P(NodeIdsPageTest, SortingComparesWithoutOverflow) {
  OpenNodes(5);
  // Port 4000000000 is beyond the signed 32-bit range; taken as signed it would turn negative and
  // sort first. Likewise a comparison by subtraction would give wrong signs for such values.
  Post(Node(30, 1, 4000000000u, "b"));
  Post(Node(10, 2, 7001, "c"));
  Post(Node(20, 3, 7001, "a"));
  Post(Node(2000000000, 4, 1, "d"));
  const auto vnodes = [this] {
    std::vector<std::string> out;
    for (int r = 0; r < Grid().GetItemCount(); ++r) out.push_back(Grid().GetItemText(r, 1));
    return out;
  };
  // A click on the port heading: by port, equal ports by V-node.
  Grid().OnColumnClick(3);
  zudazad::testing::DeliverPostedEvents();
  // The ports in order are 1, 7001, 7001 and 4000000000. The two equal ones are decided by V-node,
  // so 10 comes before 20.
  EXPECT_EQ(vnodes(), (std::vector<std::string>{"2000000000", "10", "20", "30"}));
  Page().SortByColumn(1);
  // Compared as numbers: as text, "2000000000" would come before "30".
  EXPECT_EQ(vnodes(), (std::vector<std::string>{"10", "20", "30", "2000000000"}));
  Page().SortByColumn(0);
  // By name, a to d, which gives the V-nodes 20, 30, 10 and 2000000000.
  EXPECT_EQ(vnodes(), (std::vector<std::string>{"20", "30", "10", "2000000000"}));
}

TEST_P(NodeIdsPageTest, EditedTextsAreCheckedBeforeTheRecordTakesThem) {
  OpenNodes(5);
  Post(Node(11, 0x0A000001, 8001, "eins"));
  Post(Node(12, 0x0A000002, 8002, "zwei"));
  // Points at the store's own record, so the checks below show whether an edit got through to it
  // and not just into the grid.
  revi3de::CNodeIDInfo* node = store_->GetNodeInfo(0);
  CItemInfo* info = Grid().ItemInfoOf(Grid().TreeItemAt(0));
  // Each edit as the grid's editor ends it: a refusal puts the old text back.
  const struct {
    // Counts from the V-node column: 0 is the V-node, 1 the IP address, 2 the port. This is one
    // less than the column number used by GetItemText(); the name is the item's label and has no
    // sub-item.
    int subItem;
    const char* text;
    const char* message;
  } cases[] = {
      {0, "1a", "The ID must be a positive number."},
      {2, "-1", "'Port' must be a positive number."},
      {2, "", "Please enter a port."},
      {0, "", "Please enter an ID."},
      {0, "12", "A node with this ID already exists."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    boxes_->shown.clear();
    // Setting the text runs the page's check at once. On a refusal both the displayed text and the
    // record must have their old values, which is why all four are compared.
    info->SetSubItemText(c.subItem, c.text);
    EXPECT_EQ(Shown(), (std::vector<QString>{c.message}));
    EXPECT_EQ(info->GetSubItemText(0), "11");
    EXPECT_EQ(info->GetSubItemText(2), "8001");
    EXPECT_EQ(node->nVNodeID, 11);
    EXPECT_EQ(node->dwIPPort, 8001u);
  }
  boxes_->shown.clear();
  info->SetSubItemText(0, "15");
  info->SetSubItemText(1, "10.9.8.7");
  info->SetSubItemText(2, "9001");
  info->SetLabelText("umbenannt");
  EXPECT_TRUE(boxes_->shown.empty());
  EXPECT_EQ(node->nVNodeID, 15);
  EXPECT_EQ(node->dwIPAddress, 0x0A090807u);
  EXPECT_EQ(node->dwIPPort, 9001u);
  EXPECT_EQ(node->sBoxName, "umbenannt");
}

TEST_P(NodeIdsPageTest, TheHandEntryDialogPostsAndStaysOpenOnApply) {
  // Another system type: the sheet opened on the page itself, as its tab is not offered.
  Stored().System = 2;
  // The tab cannot be selected for this system, so the page is given as the start page instead of
  // going through OpenNodes().
  Open(kNodesTab);
  CDlgIDs dialog(&Page());
  // The page that receives the posted nodes.
  dialog.SetTarget(&Page());
  dialog.show();
  zudazad::testing::DeliverPostedEvents();
  static_cast<QLineEdit*>(dialog.GetDlgItem(CDlgIDs::IDC_NODE_ID))->setText("12");
  static_cast<ui::CIPAddressCtrl*>(dialog.GetDlgItem(CDlgIDs::IDC_NODE_IP))->SetAddress(0x0A010203);
  static_cast<QLineEdit*>(dialog.GetDlgItem(CDlgIDs::IDC_NODE_PORT))->setText("7001");
  static_cast<QPushButton*>(dialog.GetDlgItem(CDlgIDs::IDC_APPLY))->click();
  // Apply only posts the node; without this delivery the store would still be empty in the checks
  // below.
  zudazad::testing::DeliverPostedEvents();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(static_cast<QLineEdit*>(dialog.GetDlgItem(CDlgIDs::IDC_NODE_ID))->text(), "12");
  ASSERT_EQ(store_->NodeCount(), 1);
  EXPECT_EQ(store_->GetNodeVNode(0), 12);
  EXPECT_EQ(static_cast<DWORD>(store_->GetNodeIPAddress(0)), 0x0A010203u);
  EXPECT_EQ(store_->GetNodePort(0), 7001);
  // The dialog was given no name, so the node is stored with an empty one.
  EXPECT_EQ(store_->GetNodeInfo(0)->sBoxName, "");
  // A field that is no number: the prompt, nothing posted, the dialog stays.
  static_cast<QLineEdit*>(dialog.GetDlgItem(CDlgIDs::IDC_NODE_PORT))->setText("70x1");
  // OK this time, which would normally close the dialog: the failed number check has to stop both
  // the closing and the posting.
  static_cast<QPushButton*>(dialog.GetDlgItem(IDOK))->click();
  zudazad::testing::DeliverPostedEvents();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(Shown(), (std::vector<QString>{"Please enter an integer."}));
  // The class library's prompt carries the application's name, not the dialog's title.
  EXPECT_EQ(boxes_->shown[0].caption, "TSP");
  EXPECT_EQ(store_->NodeCount(), 1);
}

// Runs each TEST_P above once with the database store and once with the registry store.
INSTANTIATE_TEST_SUITE_P(Stores, NodeIdsPageTest,
                         ::testing::Values(StoreKind::kDatabase, StoreKind::kRegistry), KindName);

// Fixes the kind of store, so that TEST_F tests, which have no parameter, can use the helpers of
// NodeIdsPageTest.
class DatabaseNodesTest : public NodeIdsPageTest {
 protected:
  StoreKind Kind() const override { return StoreKind::kDatabase; }
};

// The database store's own nodes, shown, deleted and saved.
TEST_F(DatabasePagesTest, TheLoadedNodesAreShownAndADeletionIsSaved) {
  const int64_t box = AddBox(11, "eleven", "10.0.0.11");
  const int64_t rodo = Insert("INSERT INTO Rodo(biRodoIPAddress, iRodoListenerPort, cntBox) VALUES "
                              "(167772171.0, 8001, " + std::to_string(box) + ")");
  // Links the new row to the TSP row, as the store is to load it as one of its nodes.
  Insert("INSERT INTO TSPRodoLink(cntTSP, cntRodo) VALUES ((SELECT cntTSP FROM TSP), " +
         std::to_string(rodo) + ")");
  // The rows were inserted behind the back of the existing store, so a new one is loaded, and the
  // settings are built again on top of it.
  store_ = Fresh();
  settings_ = std::make_unique<CSettings>(store_.get());
  ASSERT_EQ(store_->NodeCount(), 1);
  Stored().System = 5;
  Stored().DerurMille = 0;
  testing::SetProviderText("V4Mode", "ShowRidiza");
  Open();
  ASSERT_TRUE(Select(kNodesTab));
  CIdsList& grid = sheet_->NodeIds().Grid();
  ASSERT_EQ(grid.GetItemCount(), 1);
  EXPECT_EQ(grid.GetItemText(0, 0), "eleven");
  EXPECT_EQ(grid.GetItemText(0, 2), "10.0.0.11");
  grid.SetItemSelected(0, true);
  sheet_->NodeIds().OnDelete();
  EXPECT_EQ(store_->NodeCount(), 0);
  // Saves and loads once more, which shows that the deletion reached the database and not just the
  // list in memory.
  const auto reloaded = SavedAndReloaded();
  EXPECT_EQ(reloaded->NodeCount(), 0);
}

// The picker's nodes reach the page while the picker is still open.
TEST_F(DatabaseNodesTest, NodesInsertedInThePickerAreAddedWhileItIsOpen) {
  zudazad::testing::SeedNodeRows([this](const std::string& sql) { Exec(sql); });
  Stored().System = 5;
  Stored().DerurMille = 0;
  testing::SetProviderText("V4Mode", "ShowRidiza");
  Open();
  ASSERT_TRUE(Select(kNodesTab));
  // Starts at -1, so a picker that never opened cannot be mistaken for one that added nothing.
  int rowsWhileOpen = -1;
  OnNextModal([&](QWidget* modal) {
    auto* picker = dynamic_cast<CDlgAddNodes*>(modal);
    ASSERT_NE(picker, nullptr);
    picker->OnSelectAll();
    picker->OnInsert();
    // Delivers the inserted nodes to the page while the picker's modal loop is still running; the
    // rows are counted before the picker is closed.
    zudazad::testing::DeliverPostedEvents();
    rowsWhileOpen = Grid().GetItemCount();
    static_cast<QDialog*>(picker)->reject();
  });
  // Returns after the picker has been closed, so the hook above must already be in place.
  static_cast<QPushButton*>(Page().GetDlgItem(N::IDC_ADD))->click();
  EXPECT_EQ(rowsWhileOpen, 3);
  // The nodes stay although the picker was ended by cancelling: each insert takes effect at once
  // and is not undone.
  EXPECT_EQ(StoredVNodes(), (std::vector<int>{11, 12, 13}));
  EXPECT_EQ(Row(0), (std::vector<std::string>{"Zentrale", "11", "192.168.0.10", "8001"}));
}

}  // namespace
}  // namespace revi3de_ui::testing
