#pragma once
// Dialog 2012: offers the PBX nodes of the configuration database that the provider does not
// use yet and hands each one the user inserts to the Node assignment page as WM_ADDNODE.
#include "controls/pick_list_dialog.h"

namespace revi3de {
class CZevoReg;
class CNodeIDInfo;
}  // namespace revi3de

class CDlgAddNodes : public CPickListDialog<revi3de::CNodeIDInfo> {
 public:
  static constexpr int IDD = 2012;
  static constexpr int IDC_NODES = 2055;
  static constexpr int IDC_INSERT = 2049;
  static constexpr int IDC_CLOSE = 2050;
  static constexpr int IDC_SELECT_ALL = 2051;

  // store: whose nodes are left out (null: the process's configuration store).
  explicit CDlgAddNodes(QWidget* parent = nullptr, revi3de::CZevoReg* store = nullptr);
  ~CDlgAddNodes() override;

  // The window that receives the inserted nodes (the page's own).
  void SetTarget(QObject* target) { m_target = target; }
  revi3de::CNodeIDInfo* NodeOfRow(int row) const { return RecordOfRow(row); }

  void OnInsert();

 protected:
  BOOL OnInitDialog() override;
  void InsertSelected() override { OnInsert(); }

 private:
  void FillFromDatabase();

  QObject* m_target = nullptr;
  revi3de::CZevoReg* m_store;
};
