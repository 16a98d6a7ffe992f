/*
 * Shows the configured nodes as grid rows and writes accepted edits back to the configuration
 * object in memory. FillFromConfig turns entries into rows, and each row carries its node's
 * cntRodo, by which the sink callbacks find the entry again when a text, a check box or a row
 * changes. While the page itself fills rows, m_bRefresh makes the text and check callbacks accept
 * everything unchecked. Sort clicks and new nodes arrive as posted records in OnMessage. Saving is
 * left to the sheet, which learns of a change from the flag that Changed raises.
 */
#include "RodoUI/nodes_page.h"

#include <vector>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "RodoUI/conversions.h"
#include "RodoUI/dlg_add_node.h"
#include "RodoUI/grid_support.h"
#include "RodoUI/rodo_strings.h"
#include "config/rodo_config.h"
#include "controls/tab_ctrl_ex.h"

namespace rodo_ui {
namespace {

constexpr int kHighestPort = 65535;

// The system types whose nodes come from the Box table and are edited only in their port.
bool IsBoxSystem(int system) { return system == 5 || system == 3; }

// Whether a text of digits stands for a number above limit (leading zeros do not count).
bool DigitsAbove(const CString& text, long limit) {
  size_t first = 0;
  while (first < text.size() && text[first] == '0') ++first;
  // Ten or more significant digits are above both limits used here, 65535 and 255, so they need no
  // conversion. Nine digits still fit a 32-bit long. For example, 0000000080 has two significant
  // digits and is compared as 80.
  if (text.size() - first > 9) return true;
  return DecimalValue(text) > limit;
}

// A port text: 113 for a character other than a digit or a number no port has, 114 when empty.
UINT CheckPortText(const CString& text) {
  if (!IsDigits(text)) return IDS_PORT_NOT_NUMBER;
  if (text.empty()) return IDS_PORT_MISSING;
  // 65535 passes; 65536 gets the same message as a letter would.
  if (DigitsAbove(text, kHighestPort)) return IDS_PORT_NOT_NUMBER;
  return 0;
}

std::vector<CNodeInfo> AllNodes(CRodoConfig& config) {
  // A negative count would become an enormous size_t, hence the floor of 0. GetNodes is given no
  // length, so the array has to be sized from m_nNodes beforehand.
  std::vector<CNodeInfo> nodes(static_cast<size_t>(std::max(0, config.m_nNodes)));
  if (!nodes.empty()) config.GetNodes(nodes.data());
  return nodes;
}

}  // namespace

// The order of the checks decides which message a row with several mistakes gets. An empty id
// passes IsDigits, so when a port is empty too, the port is reported first. Id 255 and a name of
// 16 characters still pass; 256 and 17 do not.
UINT CheckNodeRowTexts(const NodeRowTexts& row) {
  if (!IsDigits(row.id)) return IDS_ID_NOT_NUMBER;
  if (const UINT failed = CheckPortText(row.nodePort); failed != 0) return failed;
  if (const UINT failed = CheckPortText(row.listenerPort); failed != 0) return failed;
  if (row.id.empty()) return IDS_ID_MISSING;
  if (DigitsAbove(row.id, 255)) return IDS_ID_RANGE;
  if (row.name.GetLength() > 16) return IDS_NAME_TOO_LONG;
  return 0;
}

// --- CIdsList ----------------------------------------------------------------------------------

CIdsList::CIdsList(CRodoConfig* config) : m_pConfig(config) {}

LONG CIdsList::KeyOf(const CItemInfo* info) {
  // The pointer-sized item data holds the key itself, not an address, so it must not be
  // dereferenced or freed. A missing item gives 0.
  return info != nullptr ? static_cast<LONG>(reinterpret_cast<intptr_t>(info->GetItemData())) : 0;
}

void CIdsList::InitializeGrid() {
  DeleteAllColumns();
  const double w = ClientRect().right - kScrollBarWidth - kDialogFrame;
  struct Heading {
    UINT id;
    double fortieths;
  };
  // The headings must stay in the order of the Column enum, since cells are read by those numbers.
  // The shares add up to 40: with a client width of 560, w is 540 and the name column gets 540 *
  // 7.5 / 40 = 101 pixels, the fraction cut off.
  const Heading headings[] = {{IDS_COL_NAME, 7.5},      {IDS_COL_VNODE_ID, 6},  {IDS_COL_NODE_IP, 9.5},
                              {IDS_COL_NODE_PORT, 6},   {IDS_COL_RODO_PORT, 7}, {IDS_COL_TRACE, 4}};
  int column = 0;
  for (const Heading& h : headings) {
    InsertColumn(column++, ui::ToAnsi(RodoString(h.id)), LVCFMT_LEFT,
                 static_cast<int>(w * h.fortieths / 40));
  }
  FillFromConfig();
}

void CIdsList::FillFromConfig() {
  // Redrawing is off while the rows are replaced, so the grid repaints once at the end. The window
  // may not exist yet, hence the null checks.
  if (Window() != nullptr) Window()->SetRedraw(false);
  RemoveAllRows();
  for (const CNodeInfo& node : AllNodes(*m_pConfig))
    if (node.cntBox != 0) AddNodeRow(node, false);
  if (Window() != nullptr) {
    Window()->SetRedraw(true);
    Window()->Invalidate();
  }
}

void CIdsList::AddNodeRow(const CNodeInfo& node, bool scroll) {
  auto* info = new CItemInfo(DefaultSink());
  // The label is column 0 and each append fills the next column, so these calls must follow the
  // Column enum. SetColumnControlType counts sub-items, which is why it takes the column less one.
  info->SetLabelText(node.sBoxName);
  info->AppendSubItemText(Decimal(node.iVNode));
  info->AppendSubItemText(IpToDotted(node.dwIPAddress));
  info->SetColumnControlType(CItemInfo::ipaddress, kAddress - 1);
  info->AppendSubItemText(Decimal(node.iIPPort));
  info->AppendSubItemText(Decimal(node.iRodoListenerPort));
  info->SetItemData(reinterpret_cast<void*>(static_cast<intptr_t>(node.cntRodo)));
  // The trace column shows a check box, but its empty text is still needed to create the sub-item.
  info->AppendSubItemText("");
  info->SetColumnControlType(CItemInfo::checkbox, kTrace - 1);
  info->SetColumnCheck(kTrace, node.bTraceFile ? 1 : 0);
  AddRootRow(info);
  if (scroll) EnsureVisible(GetItemCount() - 1);
}

void CIdsList::CellDoubleClicked(int row, int column) {
  // A box system lets only the listener port be edited.
  if (IsBoxSystem(m_pConfig->iSystem) && HeaderIndexAt(column) != kListenerPort) return;
  EditCellOfKindAt(row, column);
}

// --- CPageNodes --------------------------------------------------------------------------------

CPageNodes::CPageNodes(CRodoConfig* config)
    : CPropertyPage(ui::Tr("Zuordnung", "Assignment")), m_pConfig(config), m_grid(config) {
  ui::SetWindowModule(this, RodoModule());
}

CPageNodes::~CPageNodes() {
  // The window goes before the rows it shows.
  delete m_pGridWnd.data();
  // m_grid is destroyed only after this body has run, so its link to the page as sink is cut here;
  // otherwise it would still point at a page being torn down.
  m_grid.ClearDefaultSink();
}

void CPageNodes::CreateControls() {
  auto* outer = new QVBoxLayout(this);
  auto* group = new QGroupBox(ui::Tr("Knoten", "Nodes"), this);
  outer->addWidget(group);
  auto* inner = new QVBoxLayout(group);
  // The group box is the Qt parent, while the page is passed separately as the receiver of the
  // column clicks.
  m_pGridWnd = new CPageGridWnd(&m_grid, this, group);
  m_pGridWnd->SetImages({}, 16, 16);
  ui::SetControlId(m_pGridWnd, IDC_GRID);
  // OnInitDialog takes this minimum size as the client size from which the column widths are
  // worked out.
  m_pGridWnd->setMinimumSize(560, 220);
  inner->addWidget(m_pGridWnd);
  auto* buttons = new QHBoxLayout;
  inner->addLayout(buttons);
  struct Button {
    int id;
    const char* german;
    const char* english;
    void (CPageNodes::*handler)();
  };
  const Button list[] = {{IDC_ADD, "&Hinzufügen", "&Add", &CPageNodes::OnAdd},
                         {IDC_DELETE, "&Löschen", "&Delete", &CPageNodes::OnDelete},
                         {IDC_IMPORT, "Nodes &Import", "Nodes &Import", &CPageNodes::OnImportNodes},
                         {IDC_EXPORT, "Nodes &Export", "Nodes &Export", &CPageNodes::OnExportNodes}};
  for (const Button& b : list) {
    auto* button = new QPushButton(ui::Tr(b.german, b.english), group);
    ui::SetControlId(button, b.id);
    buttons->addWidget(button);
    // The handler is copied into the lambda because the button list is gone once this method
    // returns, long before a click.
    QObject::connect(button, &QPushButton::clicked, this, [this, handler = b.handler] { (this->*handler)(); });
  }
  buttons->addStretch(1);
}

BOOL CPageNodes::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // The columns take their widths from the grid's size.
  m_grid.SetClientSize(m_pGridWnd->minimumWidth(), m_pGridWnd->minimumHeight());
  // The sink has to be set before the grid is filled, since AddNodeRow hands the current default
  // sink to each new item.
  m_grid.SetDefaultSink(this);
  // Rows built from stored data must not be checked as edits or mark the page as modified.
  m_bRefresh = true;
  m_grid.InitializeGrid();
  Sort(CIdsList::kVNode);
  m_bRefresh = false;
  return TRUE;
}

BOOL CPageNodes::OnSetActive() {
  // The system type is read anew at each activation, so a change made to it meanwhile shows in the
  // two buttons.
  const bool files = !IsBoxSystem(m_pConfig->iSystem);
  for (int id : {IDC_IMPORT, IDC_EXPORT})
    if (QWidget* button = GetDlgItem(id)) button->setEnabled(files);
  return CPropertyPage::OnSetActive();
}

BOOL CPageNodes::OnApply() {
  // This clears the page's own mark only. The modified flag in CSheetResult stays set, because the
  // sheet reads it afterwards to decide whether to ask about saving.
  SetModified(false);
  return CPropertyPage::OnApply();
}

void CPageNodes::Changed() {
  // Two marks are needed: the shared flag leads the sheet to offer saving, and SetModified marks
  // this page.
  CSheetResult::Instance().modified = 1;
  SetModified(true);
}

bool CPageNodes::OwnListenerPort(int& port) {
  const std::vector<CNodeInfo> nodes = AllNodes(*m_pConfig);
  // Entry 0 is the dispatcher's own only when there is one; a PBX node there reserves nothing.
  if (nodes.empty() || nodes.front().cntBox != 0) return false;
  port = nodes.front().iRodoListenerPort;
  return true;
}

// TRUE accepts the edit and FALSE refuses it. The texts are read from the item, so it must already
// hold the new text. Nothing is written to the configuration until all the checks have passed.
BOOL CPageNodes::OnTextChanging(CItemInfo* info, int /*index*/) {
  if (m_bRefresh) return TRUE;
  if (info == nullptr) return FALSE;
  const NodeRowTexts texts{CellText(info, CIdsList::kName), CellText(info, CIdsList::kVNode),
                           CellText(info, CIdsList::kNodePort), CellText(info, CIdsList::kListenerPort)};
  if (const UINT failed = CheckNodeRowTexts(texts); failed != 0) {
    ShowMessage(this, failed);
    return FALSE;
  }
  CNodeInfo stored;
  if (!m_pConfig->GetNode(CIdsList::KeyOf(info), stored)) return FALSE;
  // Starting from a copy of the stored node keeps the fields that the edit does not touch, such as
  // the trace flag.
  CNodeInfo changed = stored;
  changed.iRodoListenerPort = static_cast<int32_t>(DecimalValue(texts.listenerPort));
  changed.iVNode = static_cast<int32_t>(DecimalValue(texts.id));
  changed.dwIPAddress = DottedToIp(CellText(info, CIdsList::kAddress));
  changed.iIPPort = static_cast<int32_t>(DecimalValue(texts.nodePort));
  changed.sBoxName = texts.name;
  // An edit that leaves the node as it was ends here without a message, so it does not mark the
  // page as modified.
  if (changed == stored) return FALSE;
  // The dispatcher's own entry has no row in the grid, so the loop below could not find a clash
  // with its port.
  if (int own = 0; OwnListenerPort(own) && own == changed.iRodoListenerPort) {
    ShowMessage(this, IDS_PORT_RESERVED);
    return FALSE;
  }
  for (int row = 0; row < m_grid.GetItemCount(); ++row) {
    const CItemInfo* other = m_grid.ItemInfoOf(m_grid.TreeItemAt(row));
    // The edited row is skipped, as it would otherwise clash with its own id and port.
    if (other == nullptr || other == info) continue;
    if (CellText(other, CIdsList::kVNode) == texts.id) {
      ShowMessage(this, IDS_NODE_ID_EXISTS);
      return FALSE;
    }
    if (CellText(other, CIdsList::kListenerPort) == texts.listenerPort) {
      ShowMessage(this, IDS_PORT_CONFLICT);
      return FALSE;
    }
  }
  m_pConfig->SetNode(changed);
  Changed();
  return TRUE;
}

BOOL CPageNodes::OnCheckChanging(CItemInfo* info, int /*column*/, int* state) {
  if (m_bRefresh) return TRUE;
  CNodeInfo node;
  // With no stored node behind the row, the tick is accepted but nothing is saved.
  if (info == nullptr || !m_pConfig->GetNode(CIdsList::KeyOf(info), node)) return TRUE;
  node.bTraceFile = (state != nullptr && *state != 0) ? 1 : 0;
  m_pConfig->SetNode(node);
  Changed();
  return TRUE;
}

void CPageNodes::OnItemRemoving(CItemInfo* info) {
  if (info == nullptr) return;
  m_pConfig->RemoveNode(CIdsList::KeyOf(info));
  Changed();
}

void CPageNodes::OnAdd() {
  if (IsBoxSystem(m_pConfig->iSystem)) {
    // The dialog's result is not used: new nodes come back to this page as WM_NODEADD records and
    // pass through ReceiveNode.
    CDlgAddNodes dialog(m_pConfig, this, this);
    dialog.DoModal();
  } else {
    CDlgAddNode dialog(m_pConfig->iSystem, m_pConfig->GetNextListenerPort(), this, this);
    dialog.DoModal();
  }
}

void CPageNodes::OnDelete() {
  if (m_grid.Window() != nullptr) m_grid.Window()->SetRedraw(false);
  // Each removal shifts the rows below it, so the search starts again from the top. With rows 2
  // and 3 selected, removing row 2 moves the other to 2, where the next pass finds it.
  for (int row; (row = m_grid.GetNextSelected(-1)) >= 0;) {
    CSuperGridCtrl::CTreeItem* item = m_grid.TreeItemAt(row);
    // The configuration entry goes first, while the item still exists to supply its key.
    OnItemRemoving(m_grid.ItemInfoOf(item));
    m_grid.RemoveRow(item, row);
  }
  if (m_grid.Window() != nullptr) {
    m_grid.Window()->SetRedraw(true);
    m_grid.Window()->Invalidate();
  }
}

// Equal names are ordered by node id. A click on the address column also orders by node id, and
// the trace column leaves the order as it is. Ports compare as numbers, so 80 comes before 443,
// which a text comparison would reverse.
void CPageNodes::Sort(int column) {
  const auto id = [](CSuperGridCtrl::CTreeItem* item) {
    return DecimalValue(CellText(item->m_lpNodeInfo, CIdsList::kVNode));
  };
  const auto number = [](CSuperGridCtrl::CTreeItem* item, int c) {
    return DecimalValue(CellText(item->m_lpNodeInfo, c));
  };
  // Comparing instead of subtracting avoids overflow.
  const auto order = [](long a, long b) { return a < b ? -1 : a > b ? 1 : 0; };
  switch (column) {
    case CIdsList::kName:
      m_grid.SortItems([&](CSuperGridCtrl::CTreeItem* a, CSuperGridCtrl::CTreeItem* b) {
        const int byName = CompareBytes(CellText(a->m_lpNodeInfo, 0), CellText(b->m_lpNodeInfo, 0));
        return byName != 0 ? byName : order(id(a), id(b));
      });
      break;
    case CIdsList::kVNode:
    case CIdsList::kAddress:
      m_grid.SortItems([&](auto* a, auto* b) { return order(id(a), id(b)); });
      break;
    case CIdsList::kNodePort:
    case CIdsList::kListenerPort:
      m_grid.SortItems([&](auto* a, auto* b) { return order(number(a, column), number(b, column)); });
      break;
    default:
      break;
  }
}

// The page owns the record from here on, and it is freed on each return, also when the node is
// refused. Ids and ports are compared as numbers with the texts of the existing rows.
bool CPageNodes::ReceiveNode(std::unique_ptr<CNodeInfo> node) {
  if (node == nullptr) return false;
  if (int own = 0; OwnListenerPort(own) && own == node->iRodoListenerPort) {
    ShowMessage(this, IDS_PORT_RESERVED);
    return false;
  }
  for (int row = 0; row < m_grid.GetItemCount(); ++row) {
    const CItemInfo* info = m_grid.ItemInfoOf(m_grid.TreeItemAt(row));
    if (DecimalValue(CellText(info, CIdsList::kVNode)) == node->iVNode) {
      ShowMessage(this, IDS_NODE_ID_EXISTS);
      return false;
    }
    if (DecimalValue(CellText(info, CIdsList::kListenerPort)) == node->iRodoListenerPort) {
      ShowMessage(this, IDS_PORT_CONFLICT);
      return false;
    }
  }
  // Without this flag, callbacks raised by adding the row would be treated as user edits.
  m_bRefresh = true;
  m_grid.AddNodeRow(*node, true);
  m_bRefresh = false;
  Changed();
  m_pConfig->SetNode(*node);
  return true;
}

void CPageNodes::OnMessage(ui::CPostedMessage& message) {
  if (message.message() == WM_GRIDSORT) {
    message.Take();
    // The record arrives as a raw pointer, so it goes into a unique_ptr at once and is freed even
    // when Sort ignores the column.
    std::unique_ptr<NMLISTVIEW> record(reinterpret_cast<NMLISTVIEW*>(message.wParam()));
    if (record != nullptr) Sort(record->iSubItem);
  } else if (message.message() == WM_NODEADD) {
    message.Take();
    ReceiveNode(std::unique_ptr<CNodeInfo>(reinterpret_cast<CNodeInfo*>(message.wParam())));
  }
}

void CPageNodes::OnExportNodes() {
  try {
    m_pConfig->ExportToFile();
  } catch (...) {
    ShowMessage(this, IDS_FILE_WRITE_FAILED);
  }
}

void CPageNodes::OnImportNodes() {
  m_bRefresh = true;
  try {
    // The file is read into a separate map first, so a read that throws or returns false gets no
    // further than this and removes no node.
    CNodeMap read;
    if (m_pConfig->ImportFromFile(read)) {
      // The PBX nodes are replaced; the dispatcher's own entry, and the provider links that
      // hang on its row, stay. An own entry in the file belongs to another dispatcher.
      for (const CNodeInfo& node : AllNodes(*m_pConfig))
        if (node.cntBox != 0) m_pConfig->RemoveNode(node.cntRodo);
      m_grid.RemoveAllRows();
      POSITION pos = read.GetStartPosition();
      while (pos != nullptr) {
        LONG key = 0;
        CNodeInfo node;
        read.GetNextAssoc(pos, key, node);
        if (node.cntBox == 0) continue;
        // The key from the file is replaced by that of a fresh CNodeInfo, since it could equal the
        // key of an entry kept here.
        node.cntRodo = CNodeInfo().cntRodo;
        m_pConfig->SetNode(node);
      }
      // The rows are rebuilt from the configuration rather than from the file, so they carry the
      // keys stored there.
      m_grid.FillFromConfig();
      Changed();
    }
  } catch (...) {
    ShowMessage(this, IDS_FILE_READ_FAILED);
  }
  // This line is reached after a failed import too; a flag left on would let later edits through
  // unchecked and unsaved.
  m_bRefresh = false;
}

}  // namespace rodo_ui
