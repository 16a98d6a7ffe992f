/*
 * Shows the store's nodes in a grid and writes each accepted change to the store at once, leaving
 * only the saving to the sheet. Rows carry raw pointers to node records that the store owns, so
 * additions and removals must keep both sides in step. The system type decides what is shown and
 * whether nodes can be added or deleted. CDlgIDs does not touch the grid: it posts a record, which
 * OnMessage passes to AddNode for the duplicate and capacity checks. While m_bLoading is set, the
 * text checks stand aside so that the page can fill rows itself.
 */
#include "TSP/Revi_3de_UI/node_ids_page.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>
#include <memory>
#include <string>

#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "TSP/Revi_3de/store/zevo_reg.h"
#include "TSP/Revi_3de_UI/dlg_add_nodes.h"
#include "TSP/Revi_3de_UI/gen_funcs.h"
#include "TSP/Revi_3de_UI/page_strings.h"
#include "TSP/Revi_3de_UI/settings.h"
#include "TSP/Revi_3de_UI/ui_messages.h"
#include "TSP/Revi_3de_UI/ui_strings.h"
#include "controls/grid_window.h"
#include "platform/commctrl.h"
#include "platform/ui/ui_controls.h"

namespace revi3de_ui {
namespace {

// The group box around the grid hands the grid's posted messages on to the page.
class CForwardingGroup : public QGroupBox {
 public:
  CForwardingGroup(const QString& title, QWidget* page) : QGroupBox(title, page), m_page(page) {}

 protected:
  bool event(QEvent* e) override {
    // The grid window is a child of this group, so its posted messages arrive here. sendEvent
    // delivers them synchronously, while the event is still alive, and returns the page's answer.
    if (e->type() == ui::CPostedMessage::EventType()) return QCoreApplication::sendEvent(m_page, e);
    return QGroupBox::event(e);
  }

 private:
  QWidget* m_page;
};

// An empty text passes, so callers that need a value must test for emptiness themselves. Signs and
// blanks fail.
bool AllDigits(const CString& text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// An empty text gives 0, the same as a node number of 0.
long long DecimalOf(const CString& text) { return std::strtoll(text.c_str(), nullptr, 10); }

template <typename T>
int Compare(const T& a, const T& b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

revi3de::CNodeIDInfo* NodeOf(const CItemInfo* info) {
  return info != nullptr ? static_cast<revi3de::CNodeIDInfo*>(info->GetItemData()) : nullptr;
}

void Show(QWidget* parent, const QString& text) {
  ui::MessageBox(parent, text, kMessageCaption, ui::MB_OK);
}

}  // namespace

CNodeIdsPage::CNodeIdsPage(CSettings* settings)
    : CPropertyPage(ui::Tr("Zuordnung", "Assignment")),
      m_pSettings(settings),
      m_grid(settings != nullptr ? settings->Store() : nullptr) {
  ui::SetWindowModule(this, UiModule());
}

// Qt would delete the window as a child only in the base class destructor, after the member m_grid
// is already gone, hence the explicit delete. If CreateControls never ran, the pointer is null and
// the delete does nothing.
CNodeIdsPage::~CNodeIdsPage() {
  // The grid's window goes before the grid it draws.
  delete m_gridWnd;
  m_grid.ClearDefaultSink();
  m_grid.RemoveAllRows();
}

CSettings& CNodeIdsPage::Settings() const {
  return m_pSettings != nullptr ? *m_pSettings : CSettings::Instance();
}

revi3de::CZevoReg& CNodeIdsPage::Store() const { return *Settings().Store(); }

void CNodeIdsPage::CreateControls() {
  auto* outer = new QVBoxLayout(this);
  auto* group = new CForwardingGroup(ui::Tr("Knoten", "Nodes"), this);
  outer->addWidget(group, 1);
  auto* layout = new QVBoxLayout(group);
  m_gridWnd = new CSuperGridWnd(&m_grid, group);
  m_gridWnd->SetImages({}, 16, 16);
  ui::SetControlId(m_gridWnd, IDC_GRID);
  m_gridWnd->setMinimumSize(420, 200);
  m_gridWnd->resize(420, 200);
  layout->addWidget(m_gridWnd, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_add = new QPushButton(ui::Tr("&Hinzufügen", "&Add"), group);
  ui::SetControlId(m_add, IDC_ADD);
  m_delete = new QPushButton(ui::Tr("&Löschen", "&Delete"), group);
  ui::SetControlId(m_delete, IDC_DELETE);
  buttons->addWidget(m_add);
  buttons->addWidget(m_delete);
  layout->addLayout(buttons);
  QObject::connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
  QObject::connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
}

BOOL CNodeIdsPage::OnInitDialog() {
  m_bLoading = true;
  CPropertyPage::OnInitDialog();
  // The sink must be set before the grid is filled, because CIdsList::FillFromStore gives
  // DefaultSink() to each row it creates.
  m_grid.SetDefaultSink(this);
  RefreshGrid();
  m_bLoading = false;
  return TRUE;
}

// Needs the buttons from CreateControls. System 3 shows the box nodes for reading only, so both
// buttons are off. The refresh picks up a system type changed on another page in the meantime.
BOOL CNodeIdsPage::OnSetActive() {
  const bool editable = Store().m_settings.System != 3;
  m_add->setEnabled(editable);
  m_delete->setEnabled(editable);
  RefreshGrid();
  return CPropertyPage::OnSetActive();
}

// Rebuilds only when the type moves into or out of 3 or 5. From 3 to 5 both comparisons differ and
// the grid is filled anew; from 1 to 2 neither does and nothing happens. Leaving 5 for 1 just
// removes the rows. As m_nShownSystem starts at 0, the first call for type 3 or 5 builds the grid.
void CNodeIdsPage::RefreshGrid() {
  const DWORD system = Store().m_settings.System;
  const bool rebuild = (system == 3) != (m_nShownSystem == 3) || (system == 5) != (m_nShownSystem == 5);
  if (rebuild) {
    // The earlier value is restored rather than set to false, since OnInitDialog calls this with
    // loading already switched on.
    const bool loading = m_bLoading;
    m_bLoading = true;
    m_grid.RemoveAllRows();
    if (system == 5) {
      if (m_gridWnd != nullptr) m_gridWnd->setEnabled(true);
      m_grid.InitializeGrid(5);
    } else if (system == 3) {
      m_grid.InitializeGrid(3);
    }
    m_bLoading = loading;
  }
  m_nShownSystem = system;
}

void CNodeIdsPage::OnAdd() {
  if (Store().m_settings.System == 5) {
    CDlgAddNodes dialog(this, &Store());
    dialog.SetTarget(this);
    dialog.DoModal();
  } else {
    CDlgIDs dialog(this);
    dialog.SetTarget(this);
    dialog.DoModal();
  }
}

void CNodeIdsPage::OnDelete() {
  if (m_gridWnd != nullptr) m_gridWnd->SetRedraw(false);
  // The search starts from the top on each pass because a removal shifts the rows below it: with
  // rows 2 and 4 selected, the second is found at 3. The store's record is dropped first, while
  // the row can still tell which node it shows.
  for (int row; (row = m_grid.GetNextSelected(-1)) >= 0;) {
    CSuperGridCtrl::CTreeItem* item = m_grid.TreeItemAt(row);
    OnItemRemoving(m_grid.ItemInfoOf(item));
    m_grid.RemoveRow(item, row);
  }
  if (m_gridWnd != nullptr) {
    m_gridWnd->SetRedraw(true);
    m_gridWnd->Invalidate();
  }
}

void CNodeIdsPage::OnMessage(ui::CPostedMessage& message) {
  if (message.message() == WM_ADDNODE) {
    // The message gives up its record here, and AddNode becomes the owner.
    message.Take();
    AddNode(reinterpret_cast<revi3de::CNodeIDInfo*>(message.wParam()));
  } else if (message.message() == WM_GRIDSORT) {
    // The record goes with the message.
    SortByColumn(reinterpret_cast<const NMLISTVIEW*>(message.wParam())->iSubItem);
  }
}

// Sub item 0 is grid column 1, the node number, as the label fills column 0. The row in except is
// passed over so that an edited row does not clash with itself.
bool CNodeIdsPage::HasRowWithVNode(int vnode, const CItemInfo* except) const {
  for (int row = 0; row < m_grid.GetItemCount(); ++row) {
    const CItemInfo* info = m_grid.ItemInfoOf(m_grid.TreeItemAt(row));
    if (info == nullptr || info == except) continue;
    if (DecimalOf(info->GetSubItemText(0)) == vnode) return true;
  }
  return false;
}

// The unique_ptr frees the record on both refusals. The duplicate test comes first, so a known
// number is reported as such even when the list is full. With kMaxNodes nodes in the store, the
// next one is refused.
void CNodeIdsPage::AddNode(revi3de::CNodeIDInfo* node) {
  std::unique_ptr<revi3de::CNodeIDInfo> record(node);
  record->bModified = TRUE;
  if (HasRowWithVNode(record->nVNodeID, nullptr)) {
    Show(this, PageString(IDS_NODE_EXISTS));
    MarkModified();
    return;
  }
  // The configuration block the provider receives has room for no more nodes.
  if (Store().NodeCount() >= revi3de::kMaxNodes) {
    Show(this, QString::fromUtf8(GetMsgText(2)));
    return;
  }
  // Keeps OnTextChanging from checking the row while it is still being put together.
  m_bLoading = true;
  auto* info = new CItemInfo(this);
  info->SetLabelText(record->sBoxName);
  info->AppendSubItemText(std::to_string(record->nVNodeID));
  info->AppendSubItemText(CGenFuncs::IpToString(record->dwIPAddress));
  info->AppendSubItemText(std::to_string(record->dwIPPort));
  info->SetColumnControlType(CItemInfo::ipaddress, 1);
  info->SetItemData(record.get());
  m_grid.AddRootRow(info);
  // Ownership passes to the store only now; the row keeps the bare pointer set above.
  Store().AddNodeInfo(record.release());
  m_grid.EnsureVisible(m_grid.GetItemCount() - 1);
  m_bLoading = false;
  MarkModified();
}

void CNodeIdsPage::SortByColumn(int column) {
  using Item = CSuperGridCtrl::CTreeItem;
  // Sub items count from 0 after the label, so grid column 1 is sub item 0 and column 3 is sub
  // item 2.
  const auto sub = [](Item* item, int n) { return item->m_lpNodeInfo->GetSubItemText(n); };
  switch (column) {
    case 0:
      m_grid.SortItems([](Item* a, Item* b) {
        return Compare(a->m_lpNodeInfo->GetLabelText(), b->m_lpNodeInfo->GetLabelText());
      });
      break;
    case 1:
      m_grid.SortItems([&](Item* a, Item* b) {
        // Compared as numbers: 9 comes before 10, which a text comparison would reverse.
        return Compare(DecimalOf(sub(a, 0)), DecimalOf(sub(b, 0)));
      });
      break;
    case 3:
      m_grid.SortItems([&](Item* a, Item* b) {
        // Equal ports fall back to the node number: nodes 7 and 3 on the same port are listed as
        // 3, 7.
        const int byPort = Compare(DecimalOf(sub(a, 2)), DecimalOf(sub(b, 2)));
        return byPort != 0 ? byPort : Compare(DecimalOf(sub(a, 0)), DecimalOf(sub(b, 0)));
      });
      break;
    default:  // the address column gives no order
      break;
  }
  if (m_gridWnd != nullptr) m_gridWnd->Invalidate();
}

BOOL CNodeIdsPage::OnCheckChanging(CItemInfo*, int, int*) {
  MarkModified();
  return TRUE;
}

// Checks the whole row, whichever cell was edited, and copies it to the node record only if all
// tests pass; FALSE refuses the edit and leaves the record as it was. The order matters: AllDigits
// accepts empty texts, so these are caught separately, and the empty ID must be refused before the
// duplicate search, where it would count as 0.
BOOL CNodeIdsPage::OnTextChanging(CItemInfo* info, int /*index*/) {
  if (m_bLoading) return TRUE;
  const CString id = info->GetSubItemText(0);
  const CString port = info->GetSubItemText(2);
  UINT refusal = 0;
  if (!AllDigits(id)) {
    refusal = IDS_NODE_ID_NUMBER;
  } else if (!AllDigits(port)) {
    refusal = IDS_NODE_PORT_NUMBER;
  } else if (port.IsEmpty()) {
    refusal = IDS_NODE_PORT_EMPTY;
  } else if (id.IsEmpty()) {
    refusal = IDS_NODE_ID_EMPTY;
  } else if (HasRowWithVNode(static_cast<int>(DecimalOf(id)), info)) {
    refusal = IDS_NODE_EXISTS;
  }
  if (refusal != 0) {
    Show(this, PageString(refusal));
    return FALSE;
  }
  if (revi3de::CNodeIDInfo* node = NodeOf(info)) {
    node->bModified = TRUE;
    node->dwIPAddress = CGenFuncs::StringToIp(info->GetSubItemText(1).c_str());
    node->nVNodeID = static_cast<int>(DecimalOf(id));
    node->dwIPPort = static_cast<DWORD>(DecimalOf(port));
    node->sBoxName = info->GetLabelText();
  }
  MarkModified();
  return TRUE;
}

void CNodeIdsPage::OnItemRemoving(CItemInfo* info) {
  if (const revi3de::CNodeIDInfo* node = NodeOf(info)) {
    // The store index comes from the node number, not from the row, because sorting changes the
    // row order without touching the store.
    const int index = Settings().FindNodeIndex(node->nVNodeID);
    if (index >= 0) Store().RemoveNode(index);
  }
  MarkModified();
}

// Two flags are needed: SetModified marks the page, while m_bModified is what the sheet reads on
// OK and before its save question.
void CNodeIdsPage::MarkModified() {
  SetModified(true);
  Settings().m_bModified = TRUE;
}

// --- CDlgIDs ----------------------------------------------------------------------------------

CDlgIDs::CDlgIDs(QWidget* parent) : CDialog(parent) {
  ui::SetWindowModule(this, UiModule());
  setWindowTitle(ui::Tr("Node hinzufügen", "Insert node"));
  auto* form = new QFormLayout(this);
  auto* id = new QLineEdit(this);
  ui::SetControlId(id, IDC_NODE_ID);
  form->addRow("Node ID:", id);
  m_ip = new ui::CIPAddressCtrl(this);
  ui::SetControlId(m_ip, IDC_NODE_IP);
  form->addRow("Node IP:", m_ip);
  auto* port = new QLineEdit(this);
  ui::SetControlId(port, IDC_NODE_PORT);
  form->addRow("Node Port:", port);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(AddButton(IDOK, "OK", true));
  buttons->addWidget(AddButton(IDC_APPLY, ui::Tr("&Übernehmen", "&Apply")));
  buttons->addWidget(AddButton(IDCANCEL, ui::Tr("Abbrechen", "Cancel")));
  form->addRow(buttons);
}

// FALSE tells the dialog code that the focus has been set here and should not be moved to the
// first control.
BOOL CDlgIDs::OnInitDialog() {
  GetDlgItem(IDC_NODE_ID)->setFocus();
  return FALSE;
}

// Only the two numbers are exchanged; PostEntry reads the address straight from its control.
void CDlgIDs::DoDataExchange(ui::CDataExchange* pDX) {
  ui::DDX_Text(pDX, IDC_NODE_ID, m_nNodeID);
  ui::DDX_Text(pDX, IDC_NODE_PORT, m_nPort);
}

// TRUE means that the fields were read, not that the node was accepted: the record is only posted,
// and AddNode may still refuse it later. Without a target nothing is posted and the result is
// still TRUE, so OK closes the dialog.
BOOL CDlgIDs::PostEntry() {
  if (!UpdateData(true)) return FALSE;
  if (m_target == nullptr) return TRUE;
  auto node = std::make_unique<revi3de::CNodeIDInfo>();
  node->nVNodeID = m_nNodeID;
  m_ip->GetAddress(node->dwIPAddress);
  node->dwIPPort = static_cast<DWORD>(m_nPort);
  ui::PostRecord(m_target, WM_ADDNODE, std::move(node));
  GetDlgItem(IDC_NODE_ID)->setFocus();
  UpdateData(false);
  return TRUE;
}

void CDlgIDs::OnOK() {
  if (PostEntry()) EndDialog(IDOK);
}

// Apply posts the entry and leaves the dialog open for the next node.
void CDlgIDs::OnCommand(int id) {
  if (id == IDC_APPLY) PostEntry();
}

}  // namespace revi3de_ui
