#pragma once
// Fixtures of the provider UI's dialogs: the node picker against a configuration database with
// a few nodes, and the password dialog.
#include <functional>
#include <memory>
#include <string>

#include "TSP/Revi_3de_UI/acd_page.h"
#include "TSP/Revi_3de_UI/dlg_add_lines.h"
#include "TSP/Revi_3de_UI/dlg_add_nodes.h"
#include "TSP/Revi_3de_UI/line_page.h"
#include "TSP/Revi_3de_UI/dlg_change_pwd.h"
#include "TSP/Revi_3de_UI/main_sheet.h"
#include "TSP/Revi_3de_UI/version_dialogs.h"
#include "platform/ui/ui_sheet.h"

namespace zudazad::testing {

// The nodes of the picker's database, written through exec (one SQL statement per call):
//   Box 1 "Zentrale" (V-Node 11) with a Rodo row at 192.168.0.10, port 8001;
//   Box 2 "Filiale" (V-Node 12) with a Rodo row at 200.1.2.3, port 8002;
//   Box 3 "Lager" (V-Node 13) with a Rodo row at 10.0.0.3, port 8003;
//   Box 4 "Alt" (V-Node 14) with a soft-deleted Rodo row;
//   a Rodo row of the dispatcher itself (no box).
void SeedNodeRows(const std::function<void(const std::string&)>& exec);
// The V-Node of Box 3, which the store of the tests already holds.
inline constexpr int kStoredVNode = 13;

// The devices of the line picker's database, on the boxes of SeedNodeRows (call it first):
//   Box 1 "Zentrale": extensions 100 "Anna", 101 "Bert" and a soft-deleted 102; trunks 80
//   (transport 0) and 81 (transport 1); extension groups 300 "Vertrieb" and 301 "Virtuell";
//   ACD group 400 "Hotline";
//   Box 2 "Filiale": extensions 200 "Carla" and 100 "Anna Filiale"; ACD group 401 "Service".
void SeedLineRows(const std::function<void(const std::string&)>& exec);
// The picker's store: System as given, the neutral line, station 101, the virtual group 301
// and, for System 5, a node record of box 2.
void PreparePickerStore(revi3de::CZevoReg& store, DWORD system);
std::unique_ptr<revi3de_ui::CDlgAddLines> MakeAddLines(revi3de::CZevoReg* store, QObject* target);

// Fills store with the neutral line, a user's ACD line, a provider's ACD line and a plain one.
void FillLineStore(revi3de::CZevoReg& store);
std::unique_ptr<revi3de_ui::CDlgLines> MakeDlgLines();
std::unique_ptr<revi3de_ui::CDlgSep> MakeDlgSep();

// The ACD page in a sheet of its own; its timer is the caller's.
struct AcdSheet {
  std::unique_ptr<revi3de_ui::CSettings> settings;
  std::unique_ptr<revi3de_ui::CDaviUIPage> page;
  std::unique_ptr<ui::CPropertySheet> sheet;
  ui::CPropertySheet* get() const { return sheet.get(); }
};
AcdSheet MakeAcdSheet(revi3de::CZevoReg* store, revi3de_ui::IRefreshTimer* timer);

std::unique_ptr<CDlgAddNodes> MakeAddNodes(revi3de::CZevoReg* store, QObject* target);
std::unique_ptr<CDlgChangePwd> MakeChangePwd();

// The Version page in a sheet of its own, reading store; its page is owned by the sheet's
// holder and goes with it.
struct VersionSheet {
  std::unique_ptr<CVersionInfoPage> page;
  std::unique_ptr<ui::CPropertySheet> sheet;
  ui::CPropertySheet* operator->() const { return sheet.get(); }
  ui::CPropertySheet* get() const { return sheet.get(); }
};
VersionSheet MakeVersionSheet(revi3de::CZevoReg* store);
std::unique_ptr<CAboutDlg> MakeAbout();
std::unique_ptr<CProgressDialog> MakeProgress();

// The provider's sheet on settings with its pages added, shown (not modal) on firstPage.
std::unique_ptr<revi3de_ui::CMainSheet> MakeMainSheet(revi3de_ui::CSettings* settings,
                                                      int firstPage = 0);
// The provider's sheet opened for one line on settings (its Linedevices and Version pages),
// shown (not modal) on the Linedevices page.
std::unique_ptr<revi3de_ui::CMainSheet> MakeLineSheet(revi3de_ui::CSettings* settings, int line);
// The user picks the entry with that item data from list id of the General page.
void PickGeneralEntry(revi3de_ui::CMainSheet& sheet, int id, DWORD data);

}  // namespace zudazad::testing
