#pragma once
// The two dialogs that add nodes to the Nodes page: one node by hand (dialog 1003) and nodes of
// the Box table (dialog 1008, the applet's own; the provider's UI has another of this name).
// Both post each new node with WM_NODEADD to their receiver, which owns it.
#include "controls/pick_list_dialog.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_dialog.h"

class CRodoConfig;
struct CNodeInfo;
class QLineEdit;

namespace rodo_ui {

class CDlgAddNode : public ui::CDialog {
 public:
  static constexpr int IDD = 1003;
  static constexpr int IDC_NODE_ID = 1003;
  static constexpr int IDC_NODE_NAME = 1004;
  static constexpr int IDC_NODE_IP = 1005;
  static constexpr int IDC_NODE_PORT = 1006;
  static constexpr int IDC_RODO_PORT = 1007;
  static constexpr int IDC_APPLY = 1002;

  // systemType chooses the node port's preset; listenerPort presets the listener port.
  CDlgAddNode(int systemType, int listenerPort, QObject* receiver, QWidget* parent = nullptr);

  // Checks the fields and posts their node: false (a prompt shown) when a field failed.
  bool PostNode();
  ui::CIPAddressCtrl* Address() const { return m_address; }

  int m_nNodeId = 0;
  CString m_strName;
  int m_nNodePort;
  int m_nListenerPort;

 protected:
  void DoDataExchange(ui::CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCommand(int id) override;

 private:
  QLineEdit* m_id = nullptr;
  ui::CIPAddressCtrl* m_address = nullptr;
  QObject* m_pReceiver;
};

class CDlgAddNodes : public CPickListDialog<CNodeInfo> {
 public:
  static constexpr int IDD = 1008;
  static constexpr int IDC_LIST = 1025;
  static constexpr int IDC_SELECT_ALL = 1026;
  static constexpr int IDC_INSERT = 1027;
  static constexpr int IDC_CLOSE = 1028;

  CDlgAddNodes(CRodoConfig* config, QObject* receiver, QWidget* parent = nullptr);
  ~CDlgAddNodes() override;

  void OnInsert();

 protected:
  BOOL OnInitDialog() override;
  void InsertSelected() override { OnInsert(); }

 private:
  // The Box rows that no entry uses yet, each with the next free listener port.
  void FillFromBoxTable();

  CRodoConfig* m_pConfig;
  QObject* m_pReceiver;
};

}  // namespace rodo_ui
