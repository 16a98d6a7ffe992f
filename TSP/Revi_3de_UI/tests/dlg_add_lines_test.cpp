// The database line picker against a real configuration database, per System, and its hand-over
// to the Line devices page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <QPushButton>

#include "TSP/Revi_3de/store/zevo_reg.h"
#include "TSP/Revi_3de_UI/dlg_add_lines.h"
#include "TSP/Revi_3de_UI/line_page.h"
#include "TSP/Revi_3de_UI/ui_messages.h"
#include "config/tests/config_db_fixture.h"
#include "testing/screens/provider_ui_screens.h"
#include "testing/ui/ui_testing.h"

namespace zudazad::testing {
namespace {

using revi3de_ui::CDlgAddLines;
using revi3de_ui::StationArray;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Takes every WM_ADDLINES, as the Line devices page does.
class BatchReceiver : public QObject {
 public:
  // Owns the arrays received. batches[i] and counts[i] belong to the same message, because both
  // are appended together.
  std::vector<std::unique_ptr<StationArray>> batches;
  std::vector<LPARAM> counts;

 protected:
  // Any posted message is reported as handled, also one with another number, which is dropped
  // here. Other kinds of event go on to QObject.
  bool event(QEvent* e) override {
    if (e->type() != ui::CPostedMessage::EventType()) return QObject::event(e);
    auto& m = static_cast<ui::CPostedMessage&>(*e);
    if (m.message() == WM_ADDLINES) {
      m.Take();
      // wParam carries a raw pointer made into an integer. From here the receiver owns the array
      // and deletes it, so no one else may.
      batches.emplace_back(reinterpret_cast<StationArray*>(m.wParam()));
      counts.push_back(m.lParam());
    }
    return true;
  }
};

class DlgAddLinesTest : public config::testing::ConfigDbTest {
 protected:
  void SetUp() override {
    ConfigDbTest::SetUp();
    EnsureOffscreenApplication();
    SeedNodeRows([this](const std::string& sql) { Exec(sql); });
    SeedLineRows([this](const std::string& sql) { Exec(sql); });
  }
  // "number|name|node" of every row.
  static std::vector<std::string> Rows(const CDlgAddLines& d) {
    std::vector<std::string> out;
    // Rows are read in display order, so a comparison with this list checks the sorting as well as
    // the contents.
    for (int r = 0; r < d.List()->GetItemCount(); ++r) {
      out.push_back(d.List()->GetItemText(r, 0).toStdString() + "|" +
                    d.List()->GetItemText(r, 1).toStdString() + "|" +
                    d.List()->GetItemText(r, 2).toStdString());
    }
    return out;
  }
  // Looks the key up with a query, so the tests depend on no fixed key values. stoll throws when
  // the text does not start with a number.
  int64_t Key(const std::string& sql) const { return std::stoll(Value(sql)); }

  ScopedLanguage language_{kLangEnglish};
  CFakeMessageBoxes boxes_;
  // Outlives the dialogs, which are locals of the test bodies, so a message posted to it still
  // finds its target.
  BatchReceiver receiver_;
};

TEST_F(DlgAddLinesTest, EachSystemListsTheDevicesThatAreNoStationsYet) {
  const struct {
    DWORD system;
    std::vector<std::string> rows;
  } cases[] = {
      // Every node; the trunk of transport 1, the deleted extension, the station 101 and the
      // virtual group are left out; one call number on two nodes is listed twice.
      {3,
       {"80|Trunk-80|Zentrale", "100|Anna|Zentrale", "100|Anna Filiale|Filiale", "200|Carla|Filiale",
        "300|Vertrieb|Zentrale", "400|Hotline|Zentrale", "401|Service|Filiale"}},
      // The assigned node (box 2) only.
      {5, {"100|Anna Filiale|Filiale", "200|Carla|Filiale", "401|Service|Filiale"}},
  };
  for (const auto& c : cases) {
    revi3de::CZevoReg store;
    PreparePickerStore(store, c.system);
    auto dialog = MakeAddLines(&store, &receiver_);
    EXPECT_EQ(Rows(*dialog), c.rows) << c.system;
    EXPECT_EQ(dialog->List()->GetColumnCount(), 3);
    EXPECT_EQ(dialog->List()->headerItem()->text(2), "Node");
  }
  EXPECT_TRUE(boxes_.shown.empty());
}

// The node filter of System 5 has nothing to match once the assigned node is removed. The list
// must then be empty and not fall back to every node, as System 3 would show.
TEST_F(DlgAddLinesTest, System5WithoutANodeListsNothing) {
  revi3de::CZevoReg store;
  PreparePickerStore(store, 5);
  store.RemoveNode(0);
  auto dialog = MakeAddLines(&store, &receiver_);
  EXPECT_THAT(Rows(*dialog), IsEmpty());
}

TEST_F(DlgAddLinesTest, TheStationsCarryTheirRowsKeyKindAndNode) {
  revi3de::CZevoReg store;
  PreparePickerStore(store, 3);
  auto dialog = MakeAddLines(&store, &receiver_);
  // The row numbers follow the System 3 list of the first test: 0 is trunk 80, 1 is Anna on 100, 4
  // is group 300 and 5 is group 400. The types are 0 for an extension, 1 for a trunk, 2 for an ACD
  // group and 3 for an extension group.
  const struct {
    int row;
    int type;
    std::string key;
  } cases[] = {
      {0, 1, "SELECT cntTrunk FROM Trunk WHERE sTrunk = '80'"},
      {1, 0, "SELECT cntExtension FROM Extension WHERE sName = 'Anna'"},
      {4, 3, "SELECT cntExtensionGroup FROM ExtensionGroup WHERE sExtensionId = '300'"},
      {5, 2, "SELECT cntACDGroup FROM ACDGroup WHERE sExtensionId = '400'"},
  };
  for (const auto& c : cases) {
    const revi3de_ui::CStationExt* s = dialog->StationOfRow(c.row);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->iType, c.type) << c.row;
    EXPECT_EQ(s->cntLink, Key(c.key)) << c.row;
    EXPECT_EQ(s->cntLinkCandidate, s->cntLink) << c.row;
    EXPECT_EQ(s->dwFlag, 0u);
    EXPECT_TRUE(s->bModified);
  }
  EXPECT_EQ(dialog->StationOfRow(0)->m_sBoxName, "Zentrale");
}

TEST_F(DlgAddLinesTest, TheNameAndNodeHeadersSortWithCallNumberOrderForEqualTexts) {
  // A second "Anna" makes a tie in the name column. 90 must come before 100, which a plain text
  // comparison would reverse.
  Exec("INSERT INTO Extension(sExtensionId, sName, cntBox) VALUES ('90', 'Anna', 2)");
  revi3de::CZevoReg store;
  PreparePickerStore(store, 3);
  auto dialog = MakeAddLines(&store, &receiver_);
  dialog->OnColumnClick(1);
  EXPECT_THAT(Rows(*dialog),
              ElementsAre("90|Anna|Filiale", "100|Anna|Zentrale", "100|Anna Filiale|Filiale",
                          "200|Carla|Filiale", "400|Hotline|Zentrale", "401|Service|Filiale",
                          "80|Trunk-80|Zentrale", "300|Vertrieb|Zentrale"));
  // Equal nodes fall back to the call number and not to the order left by the previous click:
  // Zentrale gives 80, 100, 300, 400, where the name order would have kept 100, 400, 80, 300.
  dialog->OnColumnClick(2);
  EXPECT_THAT(Rows(*dialog),
              ElementsAre("90|Anna|Filiale", "100|Anna Filiale|Filiale", "200|Carla|Filiale",
                          "401|Service|Filiale", "80|Trunk-80|Zentrale", "100|Anna|Zentrale",
                          "300|Vertrieb|Zentrale", "400|Hotline|Zentrale"));
}

TEST_F(DlgAddLinesTest, SelectAllAndInsertHandOverEveryRowAtOnce) {
  revi3de::CZevoReg store;
  PreparePickerStore(store, 5);
  auto dialog = MakeAddLines(&store, &receiver_);
  static_cast<QPushButton*>(dialog->GetDlgItem(CDlgAddLines::IDC_SELECT_ALL))->click();
  static_cast<QPushButton*>(dialog->GetDlgItem(CDlgAddLines::IDC_INSERT))->click();
  // The batch is posted, not sent, so it reaches the receiver only once the queue is run.
  DeliverPostedEvents();
  EXPECT_EQ(dialog->List()->GetItemCount(), 0);
  ASSERT_EQ(receiver_.batches.size(), 1u);
  // The three rows travel in one message: lParam holds the count and must agree with the size of
  // the array.
  EXPECT_EQ(receiver_.counts[0], 3);
  ASSERT_EQ(receiver_.batches[0]->size(), 3u);
  EXPECT_EQ((*receiver_.batches[0])[2]->StationID, "401");
  // Nothing selected: nothing is posted.
  static_cast<QPushButton*>(dialog->GetDlgItem(CDlgAddLines::IDC_INSERT))->click();
  // Without running the queue again, a batch posted by mistake would still be waiting and the
  // check below would pass anyway.
  DeliverPostedEvents();
  EXPECT_EQ(receiver_.batches.size(), 1u);
}

TEST_F(DlgAddLinesTest, ADatabaseThatCannotBeOpenedOffersNothing) {
  // A folder where the database file should be.
  ASSERT_EQ(std::remove(path_.c_str()), 0);
  // mkdir fails on an existing path, so the database file has to be removed first.
  ASSERT_EQ(mkdir(path_.c_str(), 0700), 0);
  revi3de::CZevoReg store;
  PreparePickerStore(store, 3);
  auto dialog = MakeAddLines(&store, &receiver_);
  EXPECT_EQ(dialog->List()->GetItemCount(), 0);
  const std::vector<std::string> trace = Trace();
  ASSERT_GE(trace.size(), 2u);
  // The entry may stand anywhere in the trace, but must match as a whole, line break included.
  EXPECT_NE(std::find(trace.begin(), trace.end(),
                      "CDlgAddLines: Caught exception opening the database\n"),
            trace.end());
  EXPECT_EQ(boxes_.shown.size(), 1u);
  rmdir(path_.c_str());
}

// The page's Add for System 3: the picker's rows become stations and are not offered again.
class PickingPage : public revi3de_ui::CTspUiPage2 {
 public:
  using CTspUiPage2::CTspUiPage2;
  int opened = 0;
  // The number of rows at each opening, taken before anything is selected or inserted.
  std::vector<int> offered;

 protected:
  // Takes the place of the modal loop, which would wait for a user: it shows the picker, inserts
  // two rows, closes it and returns its result. The cast holds only while the page opens no other
  // dialog through here.
  INT_PTR RunModal(ui::CDialog& dialog) override {
    auto& picker = static_cast<CDlgAddLines&>(dialog);
    ++opened;
    picker.show();
    DeliverPostedEvents();
    offered.push_back(picker.List()->GetItemCount());
    // At the first opening rows 0 and 2 are trunk 80 and "Anna Filiale" on 100, so the selection
    // has a gap.
    picker.List()->SetItemSelected(0, true);
    picker.List()->SetItemSelected(2, true);
    static_cast<QPushButton*>(picker.GetDlgItem(CDlgAddLines::IDC_INSERT))->click();
    static_cast<QPushButton*>(picker.GetDlgItem(CDlgAddLines::IDC_CLOSE))->click();
    return picker.result();
  }
};

TEST_F(DlgAddLinesTest, InsertedRowsAreStationsOfThePageAndNotOfferedAgain) {
  revi3de::CZevoReg store;
  PreparePickerStore(store, 3);
  // Each object is given the address of the one before it. Destruction runs in reverse, so the
  // sheet goes before the page, and the page before the settings and the store.
  revi3de_ui::CSettings settings(&store);
  PickingPage page(&settings);
  ui::CPropertySheet sheet("TSP");
  sheet.AddPage(&page);
  sheet.show();
  DeliverPostedEvents();
  page.OnAdd();
  DeliverPostedEvents();
  // Two stations were there already, so the picked ones follow at index 2 and 3.
  ASSERT_EQ(store.StationCount(), 4);
  EXPECT_EQ(store.GetStation(2)->StationID, "80");
  EXPECT_EQ(store.GetStation(3)->StationID, "100");
  // Two rows share the number 100, and only the name tells that the selected one was taken.
  EXPECT_EQ(store.GetStation(3)->StationName, "Anna Filiale");
  EXPECT_EQ(page.Grid().GetItemCount(), 4);
  // The second opening offers 4 of the 7 rows: 80 was inserted, and the station 100 hides both
  // rows with that number, also the one not selected.
  page.OnAdd();
  DeliverPostedEvents();
  // Both rows of call number 100 are gone now that 100 is a station.
  EXPECT_THAT(page.offered, ElementsAre(7, 4));
}

}  // namespace
}  // namespace zudazad::testing
