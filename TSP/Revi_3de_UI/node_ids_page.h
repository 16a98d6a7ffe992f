#pragma once
// The Node assignment page: the PBX nodes of a multi-node system in a grid, added from the
// configuration database or by hand (dialog 2007) and deleted; a live view of the store's node
// list. The configuration block carries at most 64 nodes, so a node beyond them is refused.
#include "TSP/Revi_3de_UI/provider_lists.h"
#include "controls/item_info.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_sheet.h"

class CSuperGridWnd;
class QPushButton;
namespace ui {
class CIPAddressCtrl;
}

namespace revi3de {
class CZevoReg;
class CNodeIDInfo;
}  // namespace revi3de

namespace revi3de_ui {

class CSettings;

class CNodeIdsPage : public ui::CPropertyPage, public CItemInfoNotifySink {
 public:
  static constexpr int IDD = 2006;
  static constexpr int IDC_GRID = 2001;
  static constexpr int IDC_ADD = 2038;
  static constexpr int IDC_DELETE = 2039;

  // settings: null means the process's settings facade.
  explicit CNodeIdsPage(CSettings* settings = nullptr);
  ~CNodeIdsPage() override;

  void CreateControls() override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;

  void RefreshGrid();
  void OnAdd();
  void OnDelete();
  // A new node record, which the page owns from here on.
  void AddNode(revi3de::CNodeIDInfo* node);
  // Orders the rows by the clicked column.
  void SortByColumn(int column);

  BOOL OnCheckChanging(CItemInfo* info, int column, int* state) override;
  BOOL OnTextChanging(CItemInfo* info, int index) override;
  void OnItemRemoving(CItemInfo* info) override;

  CIdsList& Grid() { return m_grid; }
  CSuperGridWnd* GridWindow() const { return m_gridWnd; }

 protected:
  void OnMessage(ui::CPostedMessage& message) override;

 private:
  void MarkModified();
  bool HasRowWithVNode(int vnode, const CItemInfo* except) const;
  CSettings& Settings() const;
  revi3de::CZevoReg& Store() const;

  CSettings* m_pSettings;
  CIdsList m_grid;
  CSuperGridWnd* m_gridWnd = nullptr;
  QPushButton* m_add = nullptr;
  QPushButton* m_delete = nullptr;
  bool m_bLoading = false;
  DWORD m_nShownSystem = 0;
};

// Dialog 2007: one node entered by hand, posted to the target as WM_ADDNODE.
class CDlgIDs : public ui::CDialog {
 public:
  static constexpr int IDD = 2007;
  static constexpr int IDC_NODE_ID = 2040;
  static constexpr int IDC_NODE_PORT = 2041;
  static constexpr int IDC_NODE_IP = 2043;
  static constexpr int IDC_APPLY = 1044;

  explicit CDlgIDs(QWidget* parent = nullptr);

  void SetTarget(QObject* target) { m_target = target; }
  // Posts the entered node: FALSE when a field is no integer.
  BOOL PostEntry();

  int m_nNodeID = 0;
  int m_nPort = 0;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(ui::CDataExchange* pDX) override;
  void OnOK() override;
  void OnCommand(int id) override;

 private:
  ui::CIPAddressCtrl* m_ip;
  QObject* m_target = nullptr;
};

}  // namespace revi3de_ui
