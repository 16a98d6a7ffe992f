// The Firewall page in the sheet: the call number's checks, edits, the add dialog, removal in
// any row order and the sort by the address's first octet.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "RodoUI/conversions.h"
#include "RodoUI/firewall_page.h"
#include "RodoUI/grid_support.h"
#include "RodoUI/rodo_strings.h"
#include "RodoUI/tests/applet_fixture.h"
#include "config/rodo_config.h"
#include "testing/ui/ui_testing.h"

namespace rodo_ui::testing {
namespace {

using zudazad::testing::DeliverPostedEvents;
using zudazad::testing::PressKey;

// Drives the page through the real sheet and compares three views of the same entries: the grid's
// rows, the configuration's line clients and the modified flag of CSheetResult. The fixture fills
// a configuration with four clients, opens the sheet on page 3 and hands both to the test body,
// which runs while the sheet is open. Grid rows move when sorted while the configuration keeps its
// own order, so the tests look rows up by name and reach the entry through the index stored with
// the row.
class FirewallPageTest : public AppletTest {
 protected:
  // This PC's configuration with four allowed clients, index 0 to 3.
  std::unique_ptr<config::testing::HostConfig> ConfigWithClients() {
    auto config = LoadConfig();
    struct Client {
      const char *name, *number, *ip;
    };
    // The values are picked so that list order, name order and first-octet order all differ, and
    // so that two clients share the octet 10. The call numbers rise in list order, which tells a
    // sort by number from a sort by address.
    for (const Client& c : {Client{"Zeta", "200", "192.168.0.5"}, Client{"alpha", "201", "10.0.0.2"},
                            Client{"Mu", "202", "172.16.0.1"}, Client{"beta", "203", "10.0.0.1"}}) {
      CFwIPInfo info;
      info.sTxt = c.name;
      info.sExtensionId = c.number;
      info.dwIPAddress = DottedToIp(c.ip);
      config->AddLineClient(info);
    }
    return config;
  }

  // The test body runs inside the callback, and a failed ASSERT there leaves only the callback.
  // The check of sheetSeen_ afterwards keeps a test from passing when its body was not reached.
  void OnFirewallPage(CRodoConfig* config, const std::function<void(CRodoSheet&, CPageFirewall&)>& test) {
    OpenThroughHost(config, [&](CRodoSheet& sheet) {
      ASSERT_TRUE(sheet.SetActivePage(3));
      DeliverPostedEvents();
      test(sheet, sheet.Firewall());
    });
    EXPECT_TRUE(sheetSeen_);
  }

  static std::vector<std::string> Names(CIPList& grid) {
    std::vector<std::string> names;
    for (int row = 0; row < grid.GetItemCount(); ++row) names.push_back(grid.GetItemText(row, 0));
    return names;
  }
  // A missing name is reported as a failure here, but the caller goes on with -1.
  static int RowOf(CIPList& grid, const char* name) {
    for (int row = 0; row < grid.GetItemCount(); ++row)
      if (grid.GetItemText(row, 0) == name) return row;
    ADD_FAILURE() << "no row " << name;
    return -1;
  }
  static std::vector<std::string> ConfigNames(CRodoConfig& config) {
    std::vector<std::string> names;
    for (int i = 0; i < config.GetLineClientCount(); ++i) names.push_back(config.GetLineClient(i).sTxt);
    return names;
  }
};

TEST(CallNumberChecks, DialKeysAndAtMostTwelve) {
  struct Case {
    const char* text;
    std::vector<UINT> messages;
  };
  // Twelve characters pass and thirteen do not. A text that breaks both rules gives both messages,
  // the one about characters first; an empty number is accepted.
  const Case cases[] = {
      {"12*34#", {}},
      {"", {}},
      {"123456789012", {}},
      {"12-34", {IDS_CALL_NUMBER_CHARS}},
      {"1234567890123", {IDS_CALL_NUMBER_LENGTH}},
      {"123456789012a", {IDS_CALL_NUMBER_CHARS, IDS_CALL_NUMBER_LENGTH}},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckCallNumber(c.text), c.messages) << c.text;
}

TEST_F(FirewallPageTest, EditsAreCheckedAndStored) {
  struct Case {
    int column;
    const char* text;
    std::vector<UINT> messages;
    bool stored;
  };
  // The cases run in order on one row and build on each other: 201 is the number alpha starts
  // with, so entering it again is accepted but stores nothing, and the later name edit runs with
  // 12*34# already in place.
  const Case cases[] = {
      {CIPList::kCallNumber, "12-34", {IDS_CALL_NUMBER_CHARS}, false},
      {CIPList::kCallNumber, "1234567890123", {IDS_CALL_NUMBER_LENGTH}, false},
      {CIPList::kCallNumber, "123456789012a", {IDS_CALL_NUMBER_CHARS, IDS_CALL_NUMBER_LENGTH}, false},
      {CIPList::kCallNumber, "201", {}, false},  // unchanged
      {CIPList::kCallNumber, "12*34#", {}, true},
      {CIPList::kName, "alpha two", {}, true},  // the call number passes again
      {CIPList::kAddress, "10.9.8.7", {}, true},
  };
  auto config = ConfigWithClients();
  OnFirewallPage(config.get(), [&](CRodoSheet&, CPageFirewall& page) {
    CIPList& grid = page.Grid();
    const int row = RowOf(grid, "alpha");
    // The row found by name must still lead to configuration index 1, where alpha was added,
    // although sorting shows it in row 0.
    ASSERT_EQ(CIPList::IndexOf(grid.ItemInfoOf(grid.TreeItemAt(row))), 1);
    bool changed = false;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.column) + " '" + c.text + "'");
      boxes_->shown.clear();
      // Cleared for each case, so that the flag tells about this edit alone. The entry's bChanged
      // is not cleared and stays 1 after the first stored edit, which the variable changed
      // follows.
      CSheetResult::Instance().modified = 0;
      const CString old = grid.GetItemText(row, c.column);
      grid.OnEndLabelEdit(row, c.column, c.text);
      std::vector<QString> expected;
      for (UINT id : c.messages) expected.push_back(RodoString(id));
      EXPECT_EQ(Shown(), expected);
      const CFwIPInfo entry = config->GetLineClient(1);
      const CString now = c.column == CIPList::kName         ? entry.sTxt
                          : c.column == CIPList::kCallNumber ? entry.sExtensionId
                                                             : IpToDotted(entry.dwIPAddress);
      // A refused text leaves the old value in both the configuration and the cell.
      EXPECT_EQ(now, c.messages.empty() ? CString(c.text) : old);
      EXPECT_EQ(grid.GetItemText(row, c.column), now);
      changed = changed || c.stored;
      EXPECT_EQ(config->m_arrLineClients[1].bChanged, changed ? 1 : 0);
      EXPECT_EQ(CSheetResult::Instance().modified, c.stored ? 1 : 0);
    }
  });
}

TEST_F(FirewallPageTest, TheFirstDisplayIsSortedByTheFirstOctetOnly) {
  auto config = ConfigWithClients();
  OnFirewallPage(config.get(), [&](CRodoSheet&, CPageFirewall& page) {
    // 10.0.0.2 and 10.0.0.1 compare equal: they keep the order of the list.
    EXPECT_EQ(Names(page.Grid()), (std::vector<std::string>{"alpha", "beta", "Mu", "Zeta"}));
    // Names compare by byte, so capitals come before small letters.
    page.Grid().OnColumnClick(CIPList::kName);
    DeliverPostedEvents();
    EXPECT_EQ(Names(page.Grid()), (std::vector<std::string>{"Mu", "Zeta", "alpha", "beta"}));
    // This column does not sort by its own values: by number the order would be Zeta, alpha, Mu,
    // beta, but the rows go back to the order by first octet.
    page.Grid().OnColumnClick(CIPList::kCallNumber);
    DeliverPostedEvents();
    EXPECT_EQ(Names(page.Grid()), (std::vector<std::string>{"alpha", "beta", "Mu", "Zeta"}));
  });
}

TEST_F(FirewallPageTest, DeleteRemovesExactlyTheSelectedEntriesInAnyRowOrder) {
  for (const bool key : {true, false}) {
    SCOPED_TRACE(key ? "Delete key" : "Delete button");
    auto config = ConfigWithClients();
    OnFirewallPage(config.get(), [&](CRodoSheet& sheet, CPageFirewall& page) {
      CIPList& grid = page.Grid();
      // Sorting by name puts the rows in the order Mu, Zeta, alpha, beta, that is, configuration
      // indexes 2, 0, 1, 3. Row numbers used as indexes would remove the wrong entries.
      grid.OnColumnClick(CIPList::kName);
      DeliverPostedEvents();
      // The entries with the indexes 1 and 3.
      grid.SetItemSelected(RowOf(grid, "alpha"), true);
      grid.SetItemSelected(RowOf(grid, "beta"), true);
      if (key) {
        grid.OnKeyDownNotify(VK_DELETE);
      } else {
        Press(sheet, CPageFirewall::IDC_DELETE);
      }
      EXPECT_EQ(ConfigNames(*config), (std::vector<std::string>{"Zeta", "Mu"}));
      EXPECT_EQ(Names(grid), (std::vector<std::string>{"Mu", "Zeta"})) << "sorted by address again";
      // Removing index 1 moves Mu from 2 to 1, so the index kept with each row must be renewed, or
      // later edits would reach another client.
      for (int row = 0; row < grid.GetItemCount(); ++row) {
        const int index = CIPList::IndexOf(grid.ItemInfoOf(grid.TreeItemAt(row)));
        EXPECT_EQ(config->GetLineClient(index).sTxt, grid.GetItemText(row, 0)) << "renumbered";
      }
      EXPECT_EQ(CSheetResult::Instance().modified, 1);
      EXPECT_TRUE(page.IsModified());
    });
  }
}

TEST_F(FirewallPageTest, TheAddDialogPostsEachEntryAndStaysOpen) {
  auto config = ConfigWithClients();
  OnFirewallPage(config.get(), [&](CRodoSheet& sheet, CPageFirewall& page) {
    // Registered before the button is pressed, because the dialog is modal and Press returns only
    // after it has closed.
    OnNextModal([&](QWidget* modal) {
      auto* dialog = dynamic_cast<CDlgAddIP*>(modal);
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->focusWidget(), dialog->GetDlgItem(CDlgAddIP::IDC_NAME));
      static_cast<QLineEdit*>(dialog->GetDlgItem(CDlgAddIP::IDC_NAME))->setText("Omega");
      static_cast<QLineEdit*>(dialog->GetDlgItem(CDlgAddIP::IDC_CALL_NUMBER))->setText("77*");
      dialog->Address()->SetAddress(DottedToIp("10.0.0.1"));
      // The same address twice: the button, then Enter.
      static_cast<QPushButton*>(dialog->GetDlgItem(CDlgAddIP::IDC_ADD))->click();
      // The dialog posts its entry, and the page takes it only when the posted events are
      // delivered.
      DeliverPostedEvents();
      PressKey(dialog, Qt::Key_Return);
      DeliverPostedEvents();
      EXPECT_TRUE(dialog->isVisible());
      EXPECT_EQ(static_cast<QLineEdit*>(dialog->GetDlgItem(CDlgAddIP::IDC_NAME))->text(), "Omega");
      // Escape ends the modal dialog without adding a third entry.
      PressKey(dialog, Qt::Key_Escape);
    });
    Press(sheet, CPageFirewall::IDC_ADD);
    DeliverPostedEvents();
    // Four clients plus two: neither the same name nor the same address makes the second entry a
    // duplicate.
    ASSERT_EQ(config->GetLineClientCount(), 6);
    for (int i : {4, 5}) {
      const CFwIPInfo entry = config->GetLineClient(i);
      EXPECT_EQ(entry.sTxt, "Omega");
      EXPECT_EQ(entry.sExtensionId, "77*");
      EXPECT_EQ(entry.dwIPAddress, DottedToIp("10.0.0.1"));
    }
    // The new rows stay at the end until the next refill.
    EXPECT_EQ(Names(page.Grid()),
              (std::vector<std::string>{"alpha", "beta", "Mu", "Zeta", "Omega", "Omega"}));
    // Two additions still give 1, so this is a flag and not a count.
    EXPECT_EQ(CSheetResult::Instance().modified, 1);
    // OK asks before it saves; the answer has to be set before the press.
    boxes_->answer = ui::IDYES;
    Press(sheet, IDOK);
  });
  EXPECT_EQ(Value("SELECT COUNT(*) FROM TSP1Line WHERE bFlagDelete = 0 AND sTxt = 'Omega'"), "2");
}

}  // namespace
}  // namespace rodo_ui::testing
