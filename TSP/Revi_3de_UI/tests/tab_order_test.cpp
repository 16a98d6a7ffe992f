// Tab goes through every page and dialog of the provider's UI, its single dialog and the shared
// address dialog in the order their controls stand on screen, and an entry typed with Tab
// between the fields lands in the fields it was typed for.
#include <gtest/gtest.h>

#include <QPushButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TSP/Revi_3de_UI/dlg_main0l.h"
#include "TSP/Revi_3de_UI/gen_funcs.h"
#include "TSP/Revi_3de_UI/line_page.h"
#include "TSP/Revi_3de_UI/node_ids_page.h"
#include "TSP/Revi_3de_UI/ui_messages.h"
#include "TSP/Revi_3de_UI/tests/pages_fixture.h"
#include "controls/dlg_enter_ip.h"
#include "testing/screens/provider_ui_screens.h"
#include "testing/ui/ui_testing.h"

namespace revi3de_ui::testing {
namespace {

using zudazad::testing::DeliverPostedEvents;
using zudazad::testing::ShowAtItsSize;
using zudazad::testing::TabStops;

using Stops = std::vector<std::string>;

// The sheet's own stops around a page: the tab strip above it, its buttons below it from left to
// right (OK, Cancel, Apply, Info, Help).
Stops OnSheet(const Stops& page) {
  Stops stops{"tabs"};
  stops.insert(stops.end(), page.begin(), page.end());
  stops.insert(stops.end(), {"1", "2", "12321", "2100", "57670"});
  return stops;
}

const Stops kGeneral{"1001", "1000", "1027", "1030", "1062", "1031", "1004", "1052", "2003", "2004"};
// The trunk codes and the CSTA2 password are hidden.
const Stops kAdvanced{"1048", "1051", "1053", "2000", "2001", "2002", "2056", "2066",
                      "1066", "1046", "1047", "2010", "2060", "2003", "2004"};
// The status is a static text and the take-over check is hidden.
const Stops kAcd{"1002", "1003", "2044", "2045"};
const Stops kNodes{"2001", "2038", "2039"};
const Stops kLines{"2537", "4", "5", "7", "8"};

// Each page of the sheet of the whole provider, on a single-node system type (the Node
// assignment tab disabled) and on both multi-node ones.
TEST_F(DatabasePagesTest, TabGoesThroughEveryPageInTheOrderOfItsControls) {
  const struct {
    const char* page;
    Stops stops;
  } pages[] = {
      {"General", OnSheet(kGeneral)},     {"Advanced", OnSheet(kAdvanced)},
      {"ACD", OnSheet(kAcd)},             {"Node assignment", OnSheet(kNodes)},
      {"Linedevices", OnSheet(kLines)},   {"Version", OnSheet({})},
  };
  for (DWORD system : {2u, 3u, 5u}) {
    Stored().System = system;
    CMainSheet& sheet = Open();
    ASSERT_EQ(sheet.GetPageCount(), static_cast<int>(std::size(pages)));
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
      SCOPED_TRACE("System " + std::to_string(system) + ", " + pages[i].page);
      sheet.SetActivePage(i);
      DeliverPostedEvents();
      // The Node assignment tab is disabled on the single-node types.
      if (sheet.GetActiveIndex() != i) continue;
      EXPECT_EQ(TabStops(&sheet), pages[i].stops);
    }
  }
}

// The sheet opened for one line: its Linedevices page (buttons disabled) and its Version page.
TEST_F(DatabasePagesTest, TabGoesThroughTheSheetOfOneLineInTheOrderOfItsControls) {
  zudazad::testing::FillLineStore(*store_);
  CMainSheet& sheet = OpenLine(1);
  EXPECT_EQ(TabStops(&sheet), OnSheet(kLines));
  sheet.SetActivePage(1);
  DeliverPostedEvents();
  EXPECT_EQ(TabStops(&sheet), OnSheet({}));
}

// Tab through every control of every page and a click into and out of each list, without
// typing, in the sheet of the whole provider and in the sheet of one line: nothing counts as a
// change, Apply stays disabled, and OK closes the sheet without asking whether to save.
TEST_F(DatabasePagesTest, PassingThroughEveryPageWithoutTypingChangesNothing) {
  zudazad::testing::FillLineStore(*store_);
  for (int line : {-1, 1}) {
    for (DWORD system : {2u, 3u, 5u}) {
      if (line != -1 && system != 2) continue;
      Stored().System = system;
      settings_->m_bModified = FALSE;
      boxes_->shown.clear();
      CMainSheet& sheet = line == -1 ? Open() : OpenLine(line);
      ui::CTabCtrl* tabs = sheet.GetTabControl();
      for (int i = 0; i < sheet.GetPageCount(); ++i) {
        SCOPED_TRACE((line == -1 ? "System " + std::to_string(system) : std::string("One line")) +
                     ", " + sheet.GetPage(i)->Caption().toStdString());
        // The Node assignment tab is disabled on the single-node types.
        if (!Select(i)) continue;
        ASSERT_TRUE(zudazad::testing::PassThrough(&sheet, tabs, tabs->tabRect(i).center()));
        EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
        EXPECT_FALSE(settings_->m_bModified);
      }
      ASSERT_TRUE(zudazad::testing::ClickButton(&sheet, IDOK));
      EXPECT_EQ(Shown(), std::vector<QString>{});
      EXPECT_FALSE(sheet.isVisible());
    }
  }
}

TEST_F(DatabasePagesTest, TabGoesThroughEveryDialogInTheOrderOfItsControls) {
  zudazad::testing::PreparePickerStore(*store_, 3);
  QObject target;
  using Make = std::function<std::unique_ptr<QWidget>()>;
  const struct {
    const char* dialog;
    Make make;
    Stops stops;
  } dialogs[] = {
      {"Insert line", [] { return std::make_unique<CDlgLines>(); },
       {"1055", "1057", "1", "1044", "2"}},
      {"Separator", [] { return std::make_unique<CDlgSep>(); }, {"1061", "1", "2"}},
      {"Add linedevices",
       [&] { return zudazad::testing::MakeAddLines(store_.get(), &target); },
       {"2052", "2049", "2051", "2050"}},
      {"Insert nodes",
       [&] { return zudazad::testing::MakeAddNodes(store_.get(), &target); },
       {"2055", "2049", "2051", "2050"}},
      {"Insert node", [] { return std::make_unique<CDlgIDs>(); },
       {"2040", "2043", "2041", "1", "1044", "2"}},
      {"Change password", [] { return zudazad::testing::MakeChangePwd(); },
       {"1041", "1042", "1", "2"}},
      // The text stands above its button.
      {"Info", [] { return zudazad::testing::MakeAbout(); }, {"2026", "1"}},
      {"Progress", [] { return zudazad::testing::MakeProgress(); }, {}},
      {"Error reading IP address", [] { return std::make_unique<CDlgEnterIP>(); },
       {"2068", "1", "2"}},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.dialog);
    std::unique_ptr<QWidget> dialog = d.make();
    ShowAtItsSize(dialog.get());
    EXPECT_EQ(TabStops(dialog.get()), d.stops);
  }
}

class SingleDialogTabsTest : public PagesTest {
 protected:
  StoreKind Kind() const override { return StoreKind::kRegistry; }
};

// The hidden S0 and trunk code fields are no stops.
TEST_F(SingleDialogTabsTest, TabGoesThroughTheSingleDialogInTheOrderOfItsControls) {
  CDlgMain0L dialog(nullptr, settings_.get());
  dialog.SetStationIndex(1);
  ShowAtItsSize(&dialog);
  EXPECT_EQ(TabStops(&dialog), (Stops{"1078", "1079", "1097", "1098", "1004", "1087", "2061", "1",
                                      "1103", "1099", "1100", "1104", "2072", "2"}));
}

// Takes what an entry dialog posts and writes it down as text.
class Receiver : public QObject {
 public:
  std::vector<std::string> received;

 protected:
  bool event(QEvent* e) override {
    if (e->type() != ui::CPostedMessage::EventType()) return QObject::event(e);
    auto& m = static_cast<ui::CPostedMessage&>(*e);
    if (m.message() == WM_ADDNODE) {
      const auto* node = reinterpret_cast<const revi3de::CNodeIDInfo*>(m.wParam());
      received.push_back(std::to_string(node->nVNodeID) + "|" +
                         CGenFuncs::IpToString(node->dwIPAddress) + "|" +
                         std::to_string(node->dwIPPort));
    } else if (m.message() == WM_ADDLINE) {
      const auto* station = reinterpret_cast<const revi3de::CStation*>(m.wParam());
      received.push_back(station->StationID + "|" + station->StationName);
    }
    return true;  // the record goes with the message
  }
};

TEST_F(DatabasePagesTest, AnEntryTypedWithTabBetweenTheFieldsIsTheEntryPosted) {
  Receiver receiver;
  using Make = std::function<std::unique_ptr<QWidget>()>;
  const struct {
    const char* dialog;
    Make make;
    std::vector<QString> typed;
    std::string posted;
  } cases[] = {
      {"Insert node",
       [&] {
         auto dialog = std::make_unique<CDlgIDs>();
         dialog->SetTarget(&receiver);
         return std::unique_ptr<QWidget>(std::move(dialog));
       },
       {"12", "10.0.0.9", "7012"}, "12|10.0.0.9|7012"},
      {"Insert line",
       [&] {
         auto dialog = std::make_unique<CDlgLines>();
         dialog->SetTarget(&receiver);
         return std::unique_ptr<QWidget>(std::move(dialog));
       },
       {"300", "Pforte"}, "300|Pforte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialog);
    receiver.received.clear();
    std::unique_ptr<QWidget> dialog = c.make();
    ASSERT_TRUE(zudazad::testing::TypeEntry(dialog.get(), c.typed));
    EXPECT_EQ(receiver.received, std::vector<std::string>{c.posted});
  }
}

}  // namespace
}  // namespace revi3de_ui::testing
