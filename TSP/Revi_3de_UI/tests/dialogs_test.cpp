// The provider UI's node picker against a real configuration database, and the password dialog.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "TSP/Revi_3de/store/zevo_reg.h"
#include "TSP/Revi_3de_UI/ui_messages.h"
#include "config/tests/config_db_fixture.h"
#include "testing/screens/control_screens.h"
#include "testing/screens/provider_ui_screens.h"
#include "testing/ui/ui_testing.h"

namespace zudazad::testing {
namespace {

using ::testing::ElementsAre;

// Takes every WM_ADDNODE it receives, as the Node assignment page does.
class NodeReceiver : public QObject {
 public:
  std::vector<std::unique_ptr<revi3de::CNodeIDInfo>> nodes;

 protected:
  bool event(QEvent* e) override {
    // Other events go to the base class. Posted messages end here even when they are not
    // WM_ADDNODE, since the function returns true for them.
    if (e->type() != ui::CPostedMessage::EventType()) return QObject::event(e);
    auto& m = static_cast<ui::CPostedMessage&>(*e);
    if (m.message() == WM_ADDNODE && m.lParam() == 0) {
      m.Take();
      // The node's pointer travels as an integer in wParam. From here on the vector owns the node
      // and frees it with the receiver.
      nodes.emplace_back(reinterpret_cast<revi3de::CNodeIDInfo*>(m.wParam()));
    }
    return true;
  }
};

class DlgAddNodesTest : public config::testing::ConfigDbTest {
 protected:
  void SetUp() override {
    // The base comes first because the seeding below runs SQL on its database. The application
    // must exist before a test makes a dialog, as Qt widgets need one.
    ConfigDbTest::SetUp();
    EnsureOffscreenApplication();
    SeedNodeRows([this](const std::string& sql) { Exec(sql); });
    auto* held = new revi3de::CNodeIDInfo;
    // The store already holds this node, so the picker must leave it out and offer just the
    // others.
    held->nVNodeID = kStoredVNode;
    store.AddNodeInfo(held);
  }
  std::vector<std::string> Row(const CDlgAddNodes& d, int row) {
    std::vector<std::string> out;
    // The four columns are the name, the node number, the address and the port.
    for (int c = 0; c < 4; ++c) out.push_back(d.List()->GetItemText(row, c).toStdString());
    return out;
  }
  revi3de::CZevoReg store;
  NodeReceiver receiver;
};

TEST_F(DlgAddNodesTest, ListsTheUnusedNodesWithTheirAddressesAsTheStoreReadsThem) {
  auto dialog = MakeAddNodes(&store, &receiver);
  ASSERT_EQ(dialog->List()->GetItemCount(), 2);
  EXPECT_THAT(Row(*dialog, 0), ElementsAre("Zentrale", "11", "192.168.0.10", "8001"));
  // An address from 128.0.0.0 on, which a plain conversion of the double would not give.
  EXPECT_THAT(Row(*dialog, 1), ElementsAre("Filiale", "12", "200.1.2.3", "8002"));
  const revi3de::CNodeIDInfo* node = dialog->NodeOfRow(0);
  EXPECT_EQ(node->dwIPAddress, 0xC0A8000Au);
  EXPECT_EQ(node->cntBox, 1);
  EXPECT_GT(node->cntRodo, 0);
  EXPECT_TRUE(node->bModified);
  EXPECT_TRUE(node->bLCRFlag);
  EXPECT_EQ(node->sPBXNumber, "4711");
  EXPECT_EQ(node->sCurrencyType, "EUR");
}

TEST_F(DlgAddNodesTest, InsertPostsTheSelectedNodesAndCloseDeletesTheRest) {
  // Inserted before the dialog is made, so that its list has a third row. The address in the next
  // statement, 167772165, is 0x0A000005 or 10.0.0.5.
  Exec("INSERT INTO Box(cntBox, iVNode, sBoxName) VALUES (5, 15, 'Werk')");
  Exec("INSERT INTO Rodo(biRodoIPAddress, cntBox, iRodoListenerPort) VALUES (167772165.0, 5, 8005)");
  auto dialog = MakeAddNodes(&store, &receiver);
  ASSERT_EQ(dialog->List()->GetItemCount(), 3);
  dialog->List()->SetItemSelected(0, true);
  // Rows 0 and 2 leave a gap, so removing the first must not make the dialog miss the second or
  // take row 1 in its place.
  dialog->List()->SetItemSelected(2, true);
  qobject_cast<QPushButton*>(dialog->GetDlgItem(CDlgAddNodes::IDC_INSERT))->click();
  // The nodes are posted and not handed over directly, so the receiver has none until the events
  // are delivered.
  DeliverPostedEvents();
  ASSERT_EQ(receiver.nodes.size(), 2u);
  EXPECT_EQ(receiver.nodes[0]->sBoxName, "Zentrale");
  EXPECT_EQ(receiver.nodes[1]->sBoxName, "Werk");
  EXPECT_EQ(receiver.nodes[1]->dwIPAddress, 0x0A000005u);
  ASSERT_EQ(dialog->List()->GetItemCount(), 1);
  EXPECT_EQ(dialog->List()->GetItemText(0, 0), "Filiale");

  qobject_cast<QPushButton*>(dialog->GetDlgItem(CDlgAddNodes::IDC_CLOSE))->click();
  EXPECT_EQ(dialog->result(), 0);
  // Closing empties the list, including the row that was not inserted.
  EXPECT_EQ(dialog->List()->GetItemCount(), 0);
}

TEST_F(DlgAddNodesTest, WithoutATargetTheInsertedNodesAreFreed) {
  auto dialog = MakeAddNodes(&store, nullptr);
  // With no target to post to, the rows must still leave the list, just as after a delivered
  // insert.
  dialog->OnSelectAll();
  dialog->OnInsert();
  EXPECT_EQ(dialog->List()->GetItemCount(), 0);
  PressKey(dialog.get(), Qt::Key_Escape);
  EXPECT_EQ(dialog->result(), IDCANCEL);
}

TEST_F(DlgAddNodesTest, ADatabaseWithoutTheTablesOffersNothing) {
  // The Box table and its rows remain; losing this one table is enough to leave the list empty,
  // and the dialog still opens and closes.
  Exec("DROP TABLE Rodo");
  auto dialog = MakeAddNodes(&store, &receiver);
  EXPECT_EQ(dialog->List()->GetItemCount(), 0);
  PressKey(dialog.get(), Qt::Key_Return);
  EXPECT_EQ(dialog->result(), IDOK);
}

TEST(DlgChangePwd, ClosesOnlyWhenBothTextsAreEqual) {
  struct Case {
    const char* first;
    const char* second;
    bool closes;
  };
  // Two empty texts count as equal, so the dialog closes with an empty password.
  const Case cases[] = {{"secret1", "secret2", false}, {"", "", true}, {"abc", "abc", true}};
  for (const Case& c : cases) {
    // Made anew for each case, so the count of one message below belongs to that case alone.
    CFakeMessageBoxes boxes;
    auto dialog = MakeChangePwd();
    static_cast<QLineEdit*>(dialog->GetDlgItem(CDlgChangePwd::IDC_NEW_PASSWORD))->setText(c.first);
    static_cast<QLineEdit*>(dialog->GetDlgItem(CDlgChangePwd::IDC_CONFIRMATION))->setText(c.second);
    {
      // The message appears while the key is handled, so the language has to be set around the key
      // press for the English text to match.
      ScopedLanguage english(kLangEnglish);
      PressKey(dialog.get(), Qt::Key_Return);
    }
    // On a mismatch the dialog stays open after its message, so the texts can be corrected.
    EXPECT_EQ(dialog->isVisible(), !c.closes) << c.first;
    if (c.closes) {
      EXPECT_EQ(dialog->result(), IDOK);
      EXPECT_EQ(dialog->m_strNewPassword, c.first);
      EXPECT_TRUE(boxes.shown.empty());
    } else {
      ASSERT_EQ(boxes.shown.size(), 1u);
      EXPECT_EQ(boxes.shown[0].text,
                "The passwords do not match. Please enter the new password in both text fields.");
      EXPECT_EQ(boxes.shown[0].caption, "TSP");
    }
  }
}

}  // namespace
}  // namespace zudazad::testing
