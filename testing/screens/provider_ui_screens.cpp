#include "testing/screens/provider_ui_screens.h"

#include "controls/data_combo_box.h"
#include "testing/ui/ui_testing.h"

namespace zudazad::testing {

void SeedNodeRows(const std::function<void(const std::string&)>& exec) {
  struct Node {
    int box;
    int vnode;
    const char* name;
    const char* address;  // the host-order address as the bi column's double
    int port;
    int deleted;
  };
  const Node nodes[] = {
      {1, 11, "Zentrale", "3232235530.0", 8001, 0},  // 192.168.0.10
      {2, 12, "Filiale", "3355509251.0", 8002, 0},   // 200.1.2.3
      {3, 13, "Lager", "167772163.0", 8003, 0},      // 10.0.0.3
      {4, 14, "Alt", "167772164.0", 8004, 1},
  };
  for (const Node& n : nodes) {
    exec("INSERT INTO Box(cntBox, iVNode, sBoxName, sIP, iIPPort, sCountryCode, sLocalAreaCode, "
         "sPBXNumber, bLCRFlag, sCurrencyType) VALUES (" +
         std::to_string(n.box) + ", " + std::to_string(n.vnode) + ", '" + n.name +
         "', '10.1.1.1', 7001, '49', '89', '4711', 1, 'EUR')");
    exec("INSERT INTO Rodo(biRodoIPAddress, cntBox, iRodoListenerPort, bFlagDelete) VALUES (" +
         std::string(n.address) + ", " + std::to_string(n.box) + ", " + std::to_string(n.port) +
         ", " + std::to_string(n.deleted) + ")");
  }
  exec("INSERT INTO Rodo(biRodoIPAddress, cntBox, iRodoListenerPort, bFlagDelete) VALUES "
       "(3232235530.0, 0, 7700, 0)");
}

std::unique_ptr<CDlgAddNodes> MakeAddNodes(revi3de::CZevoReg* store, QObject* target) {
  EnsureOffscreenApplication();
  auto dialog = std::make_unique<CDlgAddNodes>(nullptr, store);
  dialog->SetTarget(target);
  dialog->show();
  DeliverPostedEvents();
  return dialog;
}

std::unique_ptr<CDlgChangePwd> MakeChangePwd() {
  EnsureOffscreenApplication();
  auto dialog = std::make_unique<CDlgChangePwd>();
  dialog->show();
  DeliverPostedEvents();
  return dialog;
}

VersionSheet MakeVersionSheet(revi3de::CZevoReg* store) {
  EnsureOffscreenApplication();
  VersionSheet v;
  v.page = std::make_unique<CVersionInfoPage>(store);
  v.sheet = std::make_unique<ui::CPropertySheet>("TSP");
  v.sheet->AddPage(v.page.get());
  v.sheet->show();
  DeliverPostedEvents();
  return v;
}

std::unique_ptr<CAboutDlg> MakeAbout() {
  EnsureOffscreenApplication();
  auto dialog = std::make_unique<CAboutDlg>();
  dialog->show();
  DeliverPostedEvents();
  return dialog;
}

std::unique_ptr<CProgressDialog> MakeProgress() {
  EnsureOffscreenApplication();
  auto dialog = std::make_unique<CProgressDialog>();
  dialog->Create();
  dialog->SetPos(30);
  DeliverPostedEvents();
  return dialog;
}

std::unique_ptr<revi3de_ui::CMainSheet> MakeMainSheet(revi3de_ui::CSettings* settings,
                                                      int firstPage) {
  EnsureOffscreenApplication();
  auto sheet =
      std::make_unique<revi3de_ui::CMainSheet>("Vuzize TAPI 460 V2.0", nullptr, firstPage, settings);
  sheet->AddPages();
  sheet->show();
  DeliverPostedEvents();
  return sheet;
}

void PickGeneralEntry(revi3de_ui::CMainSheet& sheet, int id, DWORD data) {
  auto* combo = static_cast<CDataComboBox*>(sheet.General().GetDlgItem(id));
  const int index = combo->FindByData(data);
  if (index < 0) return;
  combo->setCurrentIndex(index);
  emit combo->activated(index);
  DeliverPostedEvents();
}

}  // namespace zudazad::testing
