/*
 * Seeds the configuration database and the in-memory stores, and opens the provider UI's dialogs
 * and sheets on them. The seeding functions write SQL through a callback, so they don't depend on
 * how the database is reached. Most Make functions follow one path: ensure the application,
 * construct, set what the window needs before it appears, show it and deliver the posted events.
 * Stores, targets, settings and timers passed in as pointers stay the caller's and must outlive
 * the window.
 */
#include "testing/screens/provider_ui_screens.h"

#include "TSP/Revi_3de_UI/ui_strings.h"
#include "controls/data_combo_box.h"
#include "testing/ui/ui_testing.h"

namespace zudazad::testing {

// Box and Rodo rows are tied by cntBox. The names go into the SQL text as they are, so keep
// apostrophes out of them.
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
  // Shares the address of "Zentrale", but its cntBox 0 matches none of the boxes 1 to 4, so a join
  // on cntBox leaves it out.
  exec("INSERT INTO Rodo(biRodoIPAddress, cntBox, iRodoListenerPort, bFlagDelete) VALUES "
       "(3232235530.0, 0, 7700, 0)");
}

// Number 100 exists on both boxes, so a number names a device only together with its cntBox. Only
// 102 sets bFlagDelete; the other rows take the column's default.
void SeedLineRows(const std::function<void(const std::string&)>& exec) {
  exec("INSERT INTO Extension(sExtensionId, sName, cntBox) VALUES ('100', 'Anna', 1)");
  exec("INSERT INTO Extension(sExtensionId, sName, cntBox) VALUES ('101', 'Bert', 1)");
  exec("INSERT INTO Extension(sExtensionId, sName, cntBox, bFlagDelete) VALUES ('102', 'Weg', 1, 1)");
  exec("INSERT INTO Extension(sExtensionId, sName, cntBox) VALUES ('200', 'Carla', 2)");
  exec("INSERT INTO Extension(sExtensionId, sName, cntBox) VALUES ('100', 'Anna Filiale', 2)");
  exec("INSERT INTO Trunk(sTrunk, cntBox, iTransport) VALUES ('80', 1, 0)");
  exec("INSERT INTO Trunk(sTrunk, cntBox, iTransport) VALUES ('81', 1, 1)");
  exec("INSERT INTO ExtensionGroup(sExtensionId, sName, cntBox) VALUES ('300', 'Vertrieb', 1)");
  exec("INSERT INTO ExtensionGroup(sExtensionId, sName, cntBox) VALUES ('301', 'Virtuell', 1)");
  exec("INSERT INTO ACDGroup(sExtensionId, sName, cntBox) VALUES ('400', 'Hotline', 1)");
  exec("INSERT INTO ACDGroup(sExtensionId, sName, cntBox) VALUES ('401', 'Service', 2)");
}

// The store is matched to the seeded rows: station 101 is "Bert" of box 1 and also the one member
// of virtual group 301, and the node added for System 5 is V-Node 12 on box 2, "Filiale".
void PreparePickerStore(revi3de::CZevoReg& store, DWORD system) {
  store.m_settings.System = system;
  auto* neutral = new revi3de::CStation;
  neutral->cntLink = 0;
  store.AddStation(neutral);
  auto* bert = new revi3de::CStation;
  bert->StationID = "101";
  bert->StationName = "Bert";
  store.AddStation(bert);
  store.m_virtualGroupMembers["301"] = "101";
  if (system == 5) {
    auto* node = new revi3de::CNodeIDInfo;
    node->nVNodeID = 12;
    node->cntBox = 2;
    store.AddNodeInfo(node);
  }
}

std::unique_ptr<revi3de_ui::CDlgAddLines> MakeAddLines(revi3de::CZevoReg* store, QObject* target) {
  // Qt needs its application object before the first widget is constructed, so this call comes
  // first here and in the functions below.
  EnsureOffscreenApplication();
  auto dialog = std::make_unique<revi3de_ui::CDlgAddLines>(nullptr, store);
  dialog->SetTarget(target);
  dialog->show();
  DeliverPostedEvents();
  return dialog;
}

void FillLineStore(revi3de::CZevoReg& store) {
  store.m_settings.System = 2;
  // The neutral line comes first and is the only one with link 0. The numbers differ in length, so
  // the kind of sort shows: as text 1000, 200, 31, by value 31, 200, 1000.
  const struct {
    const char* number;
    const char* name;
    DWORD flags;
    int link;
  } stations[] = {
      {"", "", 0, 0},
      {"200", "Empfang", 2, -1},
      {"31", "Hotline", 4, -1},
      {"1000", "Lager", 0, -1},
  };
  for (const auto& s : stations) {
    auto* station = new revi3de::CStation;
    station->StationID = s.number;
    station->StationName = s.name;
    station->dwFlag = s.flags;
    station->cntLink = s.link;
    store.AddStation(station);
  }
}

std::unique_ptr<revi3de_ui::CDlgLines> MakeDlgLines() {
  EnsureOffscreenApplication();
  auto dialog = std::make_unique<revi3de_ui::CDlgLines>();
  dialog->show();
  DeliverPostedEvents();
  return dialog;
}

std::unique_ptr<revi3de_ui::CDlgSep> MakeDlgSep() {
  EnsureOffscreenApplication();
  auto dialog = std::make_unique<revi3de_ui::CDlgSep>();
  dialog->show();
  DeliverPostedEvents();
  return dialog;
}

// The page points to the settings, and the members are destroyed in reverse order: sheet, page,
// settings. Moving the struct out moves only the unique_ptrs, so the pointers taken here stay
// valid.
AcdSheet MakeAcdSheet(revi3de::CZevoReg* store, revi3de_ui::IRefreshTimer* timer) {
  EnsureOffscreenApplication();
  AcdSheet a;
  a.settings = std::make_unique<revi3de_ui::CSettings>(store);
  a.page = std::make_unique<revi3de_ui::CDaviUIPage>(a.settings.get(), timer);
  a.sheet = std::make_unique<ui::CPropertySheet>("TSP");
  a.sheet->AddPage(a.page.get());
  a.sheet->show();
  DeliverPostedEvents();
  return a;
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

// As with AcdSheet, the sheet member is declared last and so goes before the page it shows.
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
  // Create() stands where the other functions call show(), and comes before the position is set.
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

// Uses the same class as MakeMainSheet; the line index makes the difference and must be set before
// AddPages, which builds the pages.
std::unique_ptr<revi3de_ui::CMainSheet> MakeLineSheet(revi3de_ui::CSettings* settings, int line) {
  EnsureOffscreenApplication();
  auto sheet =
      std::make_unique<revi3de_ui::CMainSheet>(revi3de_ui::IDS_SHEET_CAPTION, nullptr, 0, settings);
  sheet->SetLineIndex(line);
  sheet->AddPages();
  sheet->show();
  DeliverPostedEvents();
  return sheet;
}

// Finds the entry by item data. If the list has no such entry, nothing is picked and no error is
// reported. The id must belong to a CDataComboBox, as the cast isn't checked.
void PickGeneralEntry(revi3de_ui::CMainSheet& sheet, int id, DWORD data) {
  auto* combo = static_cast<CDataComboBox*>(sheet.General().GetDlgItem(id));
  const int index = combo->FindByData(data);
  if (index < 0) return;
  combo->setCurrentIndex(index);
  // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so it is
  // emitted by hand to run the page's handler.
  emit combo->activated(index);
  DeliverPostedEvents();
}

}  // namespace zudazad::testing
