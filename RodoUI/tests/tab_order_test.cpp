// Tab goes through every page and dialog of the applet in the order their controls stand on
// screen, and an entry typed with Tab between the fields lands in the fields it was typed for.
#include <gtest/gtest.h>

#include <QPushButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RodoUI/conversions.h"
#include "RodoUI/dlg_add_node.h"
#include "RodoUI/dlg_change_pwd.h"
#include "RodoUI/firewall_page.h"
#include "RodoUI/grid_support.h"
#include "RodoUI/tests/applet_fixture.h"
#include "config/node_info.h"
#include "config/rodo_config.h"
#include "testing/screens/rodo_ui_screens.h"
#include "testing/ui/ui_testing.h"

namespace rodo_ui::testing {
namespace {

using zudazad::testing::DeliverPostedEvents;
using zudazad::testing::ShowAtItsSize;
using zudazad::testing::TabStops;

using Stops = std::vector<std::string>;

// The sheet's own stops around a page: the tab strip above it, its buttons below it from left to
// right (OK, Cancel, Apply, Help).
Stops OnSheet(const Stops& page) {
  Stops stops{"tabs"};
  stops.insert(stops.end(), page.begin(), page.end());
  stops.insert(stops.end(), {"1", "2", "12321", "57670"});
  return stops;
}

// The system types and links whose sheets differ: the multi-node type, a single-node type over
// TCP/IP and over a COM port.
struct Configuration {
  int system;
  int link;
};
constexpr Configuration kConfigurations[] = {{5, 9}, {6, 9}, {6, 3}};

// Gives config the screens' data and the configuration c.
void Configure(CRodoConfig& config, const Configuration& c) {
  zudazad::testing::AddRodoScreenData(config);
  config.iSystem = c.system;
  config.iLineUsage = c.link;
}

// Each page as the sheet shows it: on the multi-node system type (the Nodes page without its
// file buttons' use, the General page with all its fields), on a single-node type over TCP/IP
// and over a COM port.
TEST_F(AppletTest, TabGoesThroughEveryPageInTheOrderOfItsControls) {
  const struct {
    const char* page;
    Stops stops;
  } pages[] = {
      {"General", OnSheet({"1019", "1000", "1001", "1033", "1024", "1020", "1021"})},
      {"Advanced",
       OnSheet({"1034", "1066", "1048", "1051", "1053", "2000", "2001", "2002", "1023"})},
      {"Nodes", OnSheet({"3200", "2038", "2039", "7", "8"})},
      {"Firewall", OnSheet({"3200", "1014", "1010"})},
      {"Version", OnSheet({})},
  };
  for (const Configuration& c : kConfigurations) {
    auto config = LoadConfig();
    Configure(*config, c);
    auto sheet = zudazad::testing::MakeRodoSheet(config.get());
    ASSERT_EQ(sheet->GetPageCount(), static_cast<int>(std::size(pages)));
    for (int i = 0; i < sheet->GetPageCount(); ++i) {
      SCOPED_TRACE(std::to_string(c.system) + "/" + std::to_string(c.link) + ", " + pages[i].page);
      sheet->SetActivePage(i);
      DeliverPostedEvents();
      // The Nodes tab is disabled on a COM link.
      if (sheet->GetActiveIndex() != i) continue;
      EXPECT_EQ(TabStops(sheet.get()), pages[i].stops);
    }
  }
}

// Tab through every control of every page and a click into and out of each list, without
// typing: nothing counts as a change, Apply stays disabled, and OK closes the sheet without
// asking whether to save.
TEST_F(AppletTest, PassingThroughEveryPageWithoutTypingChangesNothing) {
  for (const Configuration& c : kConfigurations) {
    auto config = LoadConfig();
    Configure(*config, c);
    CSheetResult::Instance().modified = 0;
    auto sheet = zudazad::testing::MakeRodoSheet(config.get());
    ui::CTabCtrl* tabs = sheet->GetTabControl();
    for (int i = 0; i < sheet->GetPageCount(); ++i) {
      SCOPED_TRACE(std::to_string(c.system) + "/" + std::to_string(c.link) + ", " +
                   sheet->GetPage(i)->Caption().toStdString());
      zudazad::testing::ClickAt(tabs, tabs->tabRect(i).center());
      // The Nodes tab is disabled on a COM link.
      if (sheet->GetActiveIndex() != i) continue;
      ASSERT_TRUE(zudazad::testing::PassThrough(sheet.get(), tabs, tabs->tabRect(i).center()));
      EXPECT_FALSE(sheet->ApplyButton()->isEnabled());
      EXPECT_EQ(CSheetResult::Instance().modified, 0);
    }
    Press(*sheet, IDOK);
    DeliverPostedEvents();
    EXPECT_EQ(Shown(), std::vector<QString>{});
    EXPECT_FALSE(sheet->isVisible());
  }
}

TEST_F(AppletTest, TabGoesThroughEveryDialogInTheOrderOfItsControls) {
  auto config = LoadConfig();
  zudazad::testing::AddRodoScreenData(*config);
  config->iSystem = 6;
  zudazad::testing::AddBoxRows();
  auto sheet = zudazad::testing::MakeRodoSheet(config.get());
  using Make = std::function<std::unique_ptr<QWidget>()>;
  const struct {
    const char* dialog;
    Make make;
    Stops stops;
  } dialogs[] = {
      {"Insert node",
       [&] {
         return std::make_unique<CDlgAddNode>(config->iSystem, config->GetNextListenerPort(),
                                              &sheet->Nodes());
       },
       {"1003", "1004", "1005", "1006", "1007", "1", "1002", "2"}},
      {"Insert nodes", [&] { return std::make_unique<CDlgAddNodes>(config.get(), &sheet->Nodes()); },
       {"1025", "1027", "1026", "1028"}},
      {"Insert TAPI 410 IP address", [&] { return std::make_unique<CDlgAddIP>(&sheet->Firewall()); },
       {"1044", "1011", "1041", "1009", "2"}},
      // The user field stands below the buttons.
      {"Change CSTA3 password and user", [] { return std::make_unique<CDlgChangePwd>(); },
       {"1041", "1042", "1", "2", "1043"}},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.dialog);
    std::unique_ptr<QWidget> dialog = d.make();
    ShowAtItsSize(dialog.get());
    EXPECT_EQ(TabStops(dialog.get()), d.stops);
  }
}

// Takes what an add dialog posts and writes it down as text.
class Receiver : public QObject {
 public:
  std::vector<std::string> received;

 protected:
  bool event(QEvent* e) override {
    if (e->type() != ui::CPostedMessage::EventType()) return QObject::event(e);
    auto& m = static_cast<ui::CPostedMessage&>(*e);
    if (m.message() == WM_NODEADD) {
      const auto* node = reinterpret_cast<const CNodeInfo*>(m.wParam());
      received.push_back(std::to_string(node->iVNode) + "|" + node->sBoxName + "|" +
                         IpToDotted(node->dwIPAddress) + "|" + std::to_string(node->iIPPort) +
                         "|" + std::to_string(node->iRodoListenerPort));
    } else if (m.message() == WM_CLIENTADD) {
      const auto* client = reinterpret_cast<const CFwIPInfo*>(m.wParam());
      received.push_back(client->sTxt + "|" + IpToDotted(client->dwIPAddress) + "|" +
                         client->sExtensionId);
    }
    return true;  // the record goes with the message
  }
};

TEST_F(AppletTest, AnEntryTypedWithTabBetweenTheFieldsIsTheEntryPosted) {
  Receiver receiver;
  using Make = std::function<std::unique_ptr<QWidget>()>;
  const struct {
    const char* dialog;
    Make make;
    std::vector<QString> typed;
    std::string posted;
  } cases[] = {
      {"Insert node", [&] { return std::make_unique<CDlgAddNode>(6, 8004, &receiver); },
       {"12", "Filiale", "10.0.0.9"}, "12|Filiale|10.0.0.9|7001|8004"},
      {"Insert node, every field", [&] { return std::make_unique<CDlgAddNode>(10, 8004, &receiver); },
       {"13", "Lager", "10.0.0.13", "7013", "8013"},
       "13|Lager|10.0.0.13|7013|8013"},
      {"Insert TAPI 410 IP address", [&] { return std::make_unique<CDlgAddIP>(&receiver); },
       {"Empfang", "192.168.1.50", "200*1"}, "Empfang|192.168.1.50|200*1"},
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
}  // namespace rodo_ui::testing
