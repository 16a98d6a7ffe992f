#pragma once
// Fixtures of the provider UI's dialogs: the node picker against a configuration database with
// a few nodes, and the password dialog.
#include <functional>
#include <memory>
#include <string>

#include "TSP/Revi_3de_UI/dlg_add_nodes.h"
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
// The user picks the entry with that item data from list id of the General page.
void PickGeneralEntry(revi3de_ui::CMainSheet& sheet, int id, DWORD data);

}  // namespace zudazad::testing
