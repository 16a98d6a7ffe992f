#pragma once
// The Nodes page: the PBX nodes the service links to over TCP/IP, in a grid that edits them in
// place, with the dialogs that add nodes and the node file's export and import.
#include <memory>

#include <QPointer>

#include "config/node_info.h"
#include "RodoUI/grid_support.h"
#include "controls/page_grid.h"
#include "platform/ui/ui_sheet.h"

class CRodoConfig;
class QPushButton;

namespace rodo_ui {


// The texts of an edited node row.
struct NodeRowTexts {
  CString name;
  CString id;
  CString nodePort;
  CString listenerPort;
};
// The first check that the row's own texts fail, as the id of its message; 0 when they pass.
UINT CheckNodeRowTexts(const NodeRowTexts& row);

// The grid of the nodes (the applet's own; the provider's UI has another of this name). Each
// row's item data is the node's cntRodo.
class CIdsList : public CPageGridCtrl {
 public:
  enum Column { kName, kVNode, kAddress, kNodePort, kListenerPort, kTrace };

  explicit CIdsList(CRodoConfig* config);

  void InitializeGrid();
  // Every entry but the dispatcher's own, in the order the configuration gives them.
  void FillFromConfig();
  void AddNodeRow(const CNodeInfo& node, bool scroll);
  static LONG KeyOf(const CItemInfo* info);

  void CellDoubleClicked(int row, int column) override;

 private:
  CRodoConfig* m_pConfig;
};

class CPageNodes : public ui::CPropertyPage, public CItemInfoNotifySink {
 public:
  static constexpr int IDD = 1002;
  static constexpr int IDC_ADD = 2038;
  static constexpr int IDC_DELETE = 2039;
  static constexpr int IDC_IMPORT = 7;
  static constexpr int IDC_EXPORT = 8;
  static constexpr int IDC_GRID = 3200;

  explicit CPageNodes(CRodoConfig* config);
  ~CPageNodes() override;

  void CreateControls() override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnApply() override;

  BOOL OnCheckChanging(CItemInfo* info, int column, int* state) override;
  BOOL OnTextChanging(CItemInfo* info, int index) override;
  void OnItemRemoving(CItemInfo* info) override;

  void OnAdd();
  void OnDelete();
  void OnImportNodes();
  void OnExportNodes();
  // Orders the rows by the key of a click on column.
  void Sort(int column);
  // A node handed over with WM_NODEADD: true when it was taken.
  bool ReceiveNode(std::unique_ptr<CNodeInfo> node);

  CIdsList& Grid() { return m_grid; }
  CPageGridWnd* GridWindow() const { return m_pGridWnd; }

 protected:
  void OnMessage(ui::CPostedMessage& message) override;

 private:
  void Changed();
  // The listener port of the dispatcher's own entry; false when there is none.
  bool OwnListenerPort(int& port);

  CRodoConfig* m_pConfig;
  CIdsList m_grid;
  QPointer<CPageGridWnd> m_pGridWnd;
  bool m_bRefresh = false;
};

}  // namespace rodo_ui
