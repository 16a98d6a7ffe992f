#include "RodoUI/dlg_add_node.h"

#include <memory>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "RodoUI/conversions.h"
#include "RodoUI/grid_support.h"
#include "RodoUI/rodo_strings.h"
#include "config/debug_trace.h"
#include "config/node_info.h"
#include "config/rodo_config.h"
#include "config/topology_recordsets.h"

namespace rodo_ui {

// --- CDlgAddNode -------------------------------------------------------------------------------

CDlgAddNode::CDlgAddNode(int systemType, int listenerPort, QObject* receiver, QWidget* parent)
    : CDialog(parent),
      m_nNodePort(systemType == 10 ? 8800 : 7001),
      m_nListenerPort(listenerPort),
      m_pReceiver(receiver) {
  ui::SetWindowModule(this, RodoModule());
  setWindowTitle(ui::Tr("Node hinzufügen", "Insert node"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  // Made in the order they stand in, which is the order Tab goes through them.
  m_id = new QLineEdit(this);
  auto* name = new QLineEdit(this);
  m_address = new ui::CIPAddressCtrl(this);
  auto* nodePort = new QLineEdit(this);
  auto* rodoPort = new QLineEdit(this);
  ui::SetControlId(m_id, IDC_NODE_ID);
  ui::SetControlId(name, IDC_NODE_NAME);
  ui::SetControlId(m_address, IDC_NODE_IP);
  ui::SetControlId(nodePort, IDC_NODE_PORT);
  ui::SetControlId(rodoPort, IDC_RODO_PORT);
  form->addRow(new QLabel("Node ID:", this), m_id);
  form->addRow(new QLabel("Node Name:", this), name);
  form->addRow(new QLabel("Node IP:", this), m_address);
  form->addRow(new QLabel("Node Port:", this), nodePort);
  form->addRow(new QLabel("Rodo Port:", this), rodoPort);
  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  buttons->addStretch(1);
  buttons->addWidget(AddButton(IDOK, "OK", true));
  buttons->addWidget(AddButton(IDC_APPLY, ui::Tr("&Übernehmen", "&Apply")));
  buttons->addWidget(AddButton(IDCANCEL, ui::Tr("Abbrechen", "Cancel")));
}

void CDlgAddNode::DoDataExchange(ui::CDataExchange* pDX) {
  ui::DDX_Text(pDX, IDC_NODE_ID, m_nNodeId);
  ui::DDV_MinMaxInt(pDX, m_nNodeId, 0, 255);
  ui::DDX_Text(pDX, IDC_NODE_NAME, m_strName);
  ui::DDV_MaxChars(pDX, m_strName, 16);
  // Both are TCP ports: a number above 65535 names none.
  ui::DDX_Text(pDX, IDC_NODE_PORT, m_nNodePort);
  ui::DDV_MinMaxInt(pDX, m_nNodePort, 1024, 65535);
  ui::DDX_Text(pDX, IDC_RODO_PORT, m_nListenerPort);
  ui::DDV_MinMaxInt(pDX, m_nListenerPort, 1, 65535);
}

BOOL CDlgAddNode::OnInitDialog() {
  CDialog::OnInitDialog();
  // The node ID is the user's to give.
  m_id->clear();
  m_id->setFocus();
  return TRUE;
}

bool CDlgAddNode::PostNode() {
  if (!UpdateData(true)) return false;
  auto node = std::make_unique<CNodeInfo>();
  node->iVNode = m_nNodeId;
  node->sBoxName = m_strName;
  m_address->GetAddress(node->dwIPAddress);
  node->iIPPort = m_nNodePort;
  node->iRodoListenerPort = m_nListenerPort;
  ui::PostRecord(m_pReceiver, WM_NODEADD, std::move(node));
  m_id->setFocus();
  return true;
}

void CDlgAddNode::OnOK() {
  if (PostNode()) EndDialog(IDOK);
}

void CDlgAddNode::OnCommand(int id) {
  if (id != IDC_APPLY || !PostNode()) return;
  ++m_nListenerPort;
  m_strName.clear();
  UpdateData(false);
  m_id->clear();
  m_address->ClearAddress();
}

// --- CDlgAddNodes ------------------------------------------------------------------------------

CDlgAddNodes::CDlgAddNodes(CRodoConfig* config, QObject* receiver, QWidget* parent)
    : CPickListDialog(parent, {IDC_INSERT, IDC_SELECT_ALL, IDC_CLOSE, IDCANCEL}),
      m_pConfig(config),
      m_pReceiver(receiver) {
  ui::SetWindowModule(this, RodoModule());
  setWindowTitle(ui::Tr("Nodes Hinzufügen", "Insert nodes"));
  ui::SetControlId(m_list, IDC_LIST);
  m_list->setMinimumSize(420, 200);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(m_list, 1);
  auto* buttons = new QVBoxLayout;
  layout->addLayout(buttons);
  const Buttons made = MakeButtons();
  buttons->addWidget(made.insert);
  buttons->addWidget(made.selectAll);
  buttons->addWidget(made.close);
  buttons->addStretch(1);
  const int width = (m_list->minimumWidth() - kScrollBarWidth - kDialogFrame) / 4;
  int column = 0;
  for (UINT id : {IDS_COL_VNODE_ID, IDS_COL_NAME, IDS_COL_NODE_IP, IDS_COL_NODE_PORT})
    m_list->InsertColumn(column++, RodoString(id), LVCFMT_LEFT, width);
}

CDlgAddNodes::~CDlgAddNodes() = default;

BOOL CDlgAddNodes::OnInitDialog() {
  CDialog::OnInitDialog();
  FillFromBoxTable();
  return TRUE;
}

void CDlgAddNodes::FillFromBoxTable() {
  int port = m_pConfig->GetNextListenerPort();
  try {
    CBoxRecordSet box;
    box.m_strFilter = "bFlagDelete = 0";
    box.Open();
    for (; !box.IsEOF(); box.MoveNext()) {
      if (m_pConfig->IsVNodeUsed(box.m_iVNode)) continue;
      auto node = std::make_unique<CNodeInfo>();
      node->iVNode = box.m_iVNode;
      node->dwIPAddress = DottedToIp(box.m_sIP);
      node->iIPPort = box.m_iIPPort;
      node->sBoxName = box.m_sBoxName;
      node->cntBox = box.m_cntBox;
      node->bChanged = 1;  // taken from the Box table
      node->iRodoListenerPort = port++;
      const int row = m_list->InsertItem(m_list->GetItemCount(), ui::FromAnsi(Decimal(node->iVNode)));
      m_list->SetItemText(row, 1, ui::FromAnsi(node->sBoxName));
      m_list->SetItemText(row, 2, ui::FromAnsi(IpToDotted(node->dwIPAddress)));
      m_list->SetItemText(row, 3, ui::FromAnsi(Decimal(node->iIPPort)));
      m_list->SetItemData(row, node.release());
    }
    box.Close();
  } catch (const std::exception& e) {
    // The rows read so far stay listed.
    config::DebugTrace(std::string("Insert nodes: the Box table cannot be read: ") + e.what() + "\n");
  }
}

void CDlgAddNodes::OnInsert() {
  m_list->SetRedraw(false);
  for (int row; (row = m_list->GetNextSelected(-1)) >= 0;) {
    std::unique_ptr<CNodeInfo> node(RecordOfRow(row));
    m_list->SetItemData(row, nullptr);
    m_list->DeleteItem(row);
    if (node != nullptr) ui::PostRecord(m_pReceiver, WM_NODEADD, std::move(node));
  }
  m_list->SetRedraw(true);
}

}  // namespace rodo_ui
