/*
 * Lists the nodes found by joining two database tables by hand and posts each selected one to a
 * target object. OnInitDialog sets up the columns and calls FillFromDatabase, which creates a node
 * record per usable row and stores its pointer as the row's item data. OnInsert takes that pointer
 * back, deletes the row and gives the record away with the message. SetTarget must have been
 * called before then.
 */
#include "TSP/Revi_3de_UI/dlg_add_nodes.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "TSP/Revi_3de/store/config_store.h"
#include "TSP/Revi_3de/store/zevo_db_internal.h"
#include "TSP/Revi_3de/store/zevo_reg.h"
#include "TSP/Revi_3de_UI/ui_messages.h"
#include "TSP/Revi_3de_UI/ui_strings.h"
#include "config/topology_recordsets.h"
#include "platform/debug_output.h"

using revi3de::CNodeIDInfo;

CDlgAddNodes::CDlgAddNodes(QWidget* parent, revi3de::CZevoReg* store)
    : CPickListDialog(parent, {IDC_INSERT, IDC_SELECT_ALL, IDC_CLOSE, 0}), m_store(store) {
  ui::SetWindowModule(this, revi3de_ui::UiModule());
  setWindowTitle(ui::Tr("Nodes hinzufügen", "Insert nodes"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(
      ui::Tr("Wählen Sie die Nodes, die Sie hinzufügen wollen", "Choose the nodes you want to add"),
      this));
  ui::SetControlId(m_list, IDC_NODES);
  m_list->setMinimumSize(460, 200);
  layout->addWidget(m_list, 1);
  layout->addLayout(ButtonRow());
}

CDlgAddNodes::~CDlgAddNodes() = default;

BOOL CDlgAddNodes::OnInitDialog() {
  const UINT headings[] = {revi3de_ui::IDS_NAME, revi3de_ui::IDS_VNODE_ID,
                           revi3de_ui::IDS_RODO_IP_ADDRESS, revi3de_ui::IDS_RODO_IP_PORT};
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // Four equal columns share the width that the scroll bar and frame leave: 460 with 16 and 2
  // taken off gives 442 / 4 = 110 pixels.
  const int width = (m_list->width() - scroll - frame) / 4;
  for (int i = 0; i < 4; ++i) {
    QString heading;
    ui::LoadResString(revi3de_ui::UiModule(), headings[i], heading);
    m_list->InsertColumn(i, heading, LVCFMT_LEFT, width);
  }
  FillFromDatabase();
  return TRUE;
}

// Walks the outer record set and looks up the matching box for every row. The box supplies the
// names and codes, the outer row the address and port.
void CDlgAddNodes::FillFromDatabase() {
  revi3de::CZevoReg* store = m_store != nullptr ? m_store : revi3de::GetConfigStore();
  try {
    CRodoRecordSet rodo;
    CBoxRecordSet box;
    rodo.Open();
    for (; !rodo.IsEOF(); rodo.MoveNext()) {
      // A row with key 0 refers to no box, so it is skipped without a query.
      if (rodo.m_cntBox == 0) continue;
      // Boxes flagged as deleted are filtered out, which makes the lookup come back empty and the
      // row is passed over below.
      box.m_strFilter = "cntBox = " + std::to_string(rodo.m_cntBox) + " AND bFlagDelete = 0";
      // One box record set serves the whole loop: the first lookup opens it, later ones rerun it
      // with the new filter.
      box.IsOpen() ? box.Requery() : box.Open();
      if (box.IsEOF()) continue;
      // Without a store there is nothing to compare with, so every node found is offered.
      if (store != nullptr && store->FindNodeIndexByVNode(box.m_iVNode) != -1) continue;
      auto* node = new CNodeIDInfo;
      node->nVNodeID = box.m_iVNode;
      // As the store reads the column when it loads its nodes: truncated, the low 32 bits kept.
      node->dwIPAddress = revi3de::zevo_db::AddressOf(rodo.m_biRodoIPAddress);
      node->dwIPPort = static_cast<DWORD>(rodo.m_iRodoListenerPort);
      node->bModified = TRUE;
      node->cntBox = box.m_cntBox;
      node->cntRodo = rodo.m_cntRodo;
      node->bLCRFlag = box.m_bLCRFlag;
      node->sBoxName = box.m_sBoxName;
      node->sCountryCode = box.m_sCountryCode;
      node->sLocalAreaCode = box.m_sLocalAreaCode;
      node->sPBXNumber = box.m_sPBXNumber;
      node->sCurrencyType = box.m_sCurrencyType;
      const int row = m_list->InsertItem(m_list->GetItemCount(), ui::FromAnsi(node->sBoxName));
      m_list->SetItemText(row, 1, QString::number(node->nVNodeID));
      m_list->SetItemText(row, 2, ui::FromAnsi(revi3de::zevo_db::DottedAddress(node->dwIPAddress)));
      m_list->SetItemText(row, 3, QString::number(node->dwIPPort));
      // From here the row's item data is the only pointer to the node.
      m_list->SetItemData(row, node);
    }
    box.Close();
    rodo.Close();
  } catch (const CDBException& e) {
    // A database that cannot be read offers nothing.
    OutputDebugStringA(("CDlgAddNodes: " + std::string(e.what()) + "\n").c_str());
    DeleteRemaining();
  }
}

// Posts one message per node, in list order, where the line dialog sends a single array.
void CDlgAddNodes::OnInsert() {
  m_list->SetRedraw(false);
  for (int row; (row = m_list->GetNextSelected(-1)) >= 0;) {
    // The node is taken over before its row goes, because the pointer can no longer be read from
    // the list afterwards.
    std::unique_ptr<CNodeIDInfo> node(NodeOfRow(row));
    m_list->DeleteItem(row);
    ui::PostRecord(m_target, WM_ADDNODE, std::move(node));
  }
  m_list->SetRedraw(true);
}
