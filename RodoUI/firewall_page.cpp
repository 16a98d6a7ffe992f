/*
 * Shows the configuration's line clients in an editable grid and writes each accepted change
 * straight back to the configuration. Rows carry their entry's list index as item data, which ties
 * a row to its entry however the grid is sorted; removing entries shifts those indexes, so a
 * removal has to be followed by a refill. The add dialog and the grid reach the page through
 * posted messages, which OnMessage turns into new rows, a sort or a rebuild. While the page fills
 * the grid itself, m_bRefresh keeps the text notifications from being taken for user edits.
 */
#include "RodoUI/firewall_page.h"

#include <algorithm>

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "RodoUI/call_number_edit.h"
#include "RodoUI/conversions.h"
#include "RodoUI/grid_support.h"
#include "RodoUI/rodo_strings.h"
#include "config/rodo_config.h"
#include "controls/tab_ctrl_ex.h"

namespace rodo_ui {

// Both tests run independently, so one text can earn two messages: "12a4567890123" has a letter
// and 13 characters and yields the character message, then the length message. An empty text
// passes, because all_of holds for an empty range and the length is 0.
std::vector<UINT> CheckCallNumber(const CString& text) {
  std::vector<UINT> failed;
  const bool dialKeys = std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '*' || c == '#';
  });
  if (!dialKeys) failed.push_back(IDS_CALL_NUMBER_CHARS);
  if (text.GetLength() > 12) failed.push_back(IDS_CALL_NUMBER_LENGTH);
  return failed;
}

// --- CIPList -----------------------------------------------------------------------------------

CIPList::CIPList(CRodoConfig* config, CPageFirewall* page) : m_pConfig(config), m_pPage(page) {}

// The item data is an integer stored in a pointer, not an address to follow. A null row gives -1,
// which RemoveSelectedEntries filters out with its range check.
int CIPList::IndexOf(const CItemInfo* info) {
  return info != nullptr ? static_cast<int>(reinterpret_cast<intptr_t>(info->GetItemData())) : -1;
}

void CIPList::InitializeGrid() {
  DeleteAllColumns();
  // The scroll bar's width is taken off beforehand, so that the three equal columns still fit once
  // the list is long enough to scroll.
  const int w = ClientRect().right - kScrollBarWidth - kDialogFrame;
  int column = 0;
  // The order of these captions has to match the Column enum, whose values are used as column
  // numbers.
  for (UINT id : {IDS_COL_NAME, IDS_COL_CALL_NUMBER, IDS_COL_CLIENT_IP})
    InsertColumn(column++, ui::ToAnsi(RodoString(id)), LVCFMT_LEFT, w / 3 - kDialogFrame);
  FillFromConfig();
}

// Rebuilding from scratch renumbers the rows: each gets its entry's current position as item data,
// which is what makes the indexes valid again after a removal. Redrawing is held back meanwhile;
// the window checks allow a grid that has no window yet.
void CIPList::FillFromConfig() {
  if (Window() != nullptr) Window()->SetRedraw(false);
  RemoveAllRows();
  for (int i = 0; i < m_pConfig->GetLineClientCount(); ++i)
    AddAddressRow(m_pConfig->GetLineClient(i), i, false);
  if (Window() != nullptr) {
    Window()->SetRedraw(true);
    Window()->Invalidate();
  }
}

void CIPList::AddAddressRow(const CFwIPInfo& entry, int index, bool scroll) {
  // The sink given here is the one current at creation, so the page must have set itself as
  // default sink before rows are added.
  auto* info = new CItemInfo(DefaultSink());
  info->SetLabelText(entry.sTxt);
  info->AppendSubItemText(entry.sExtensionId);
  info->AppendSubItemText(IpToDotted(entry.dwIPAddress));
  // The label is column 0 and sub-items count from 0 after it, so column 2, the address, is
  // sub-item 1.
  info->SetColumnControlType(CItemInfo::ipaddress, kAddress - 1);
  info->SetItemData(reinterpret_cast<void*>(static_cast<intptr_t>(index)));
  AddRootRow(info);
  if (scroll) EnsureVisible(GetItemCount() - 1);
}

void CIPList::CellDoubleClicked(int row, int column) { EditCellOfKindAt(row, column); }

// Delete removes the selected entries, and OnRowEdited then refills the grid and marks the page
// changed. Page updates stay off across both steps, as the rows and the configuration disagree in
// between. Other keys go to the base class.
void CIPList::OnKeyDownNotify(UINT key) {
  if (key != VK_DELETE || m_pPage == nullptr) {
    CSuperGridCtrl::OnKeyDownNotify(key);
    return;
  }
  m_pPage->setUpdatesEnabled(false);
  m_pPage->RemoveSelectedEntries();
  m_pPage->OnRowEdited();
  m_pPage->setUpdatesEnabled(true);
  m_pPage->update();
}

// --- CPageFirewall -----------------------------------------------------------------------------

CPageFirewall::CPageFirewall(CRodoConfig* config)
    : CPropertyPage(ui::Tr("CTI-Firewall", "CTI Firewall")), m_pConfig(config), m_grid(config, this) {
  ui::SetWindowModule(this, RodoModule());
}

CPageFirewall::~CPageFirewall() {
  // The window holds a pointer to m_grid, a member that is destroyed before the QWidget base
  // deletes its children, so the window has to go first. The QPointer is null if Qt has already
  // deleted the window, and deleting null does nothing.
  delete m_pGridWnd.data();
  m_grid.ClearDefaultSink();
}

void CPageFirewall::CreateControls() {
  auto* outer = new QVBoxLayout(this);
  auto* group = new QGroupBox(ui::Tr("TAPI 410 Service Provider", "TAPI 410 Service Providers"), this);
  outer->addWidget(group);
  auto* inner = new QVBoxLayout(group);
  auto* text = new QLabel(ui::Tr("Geben Sie die IP-Adressen ein, die Zugriff auf den Rodo haben dürfen.",
                                 "Enter the IP addresses which are allowed to access the Rodo."),
                          group);
  text->setWordWrap(true);
  inner->addWidget(text);
  m_pGridWnd = new CPageGridWnd(&m_grid, this, group);
  m_pGridWnd->SetImages({}, 16, 16);
  ui::SetControlId(m_pGridWnd, IDC_GRID);
  m_pGridWnd->setMinimumSize(560, 200);
  inner->addWidget(m_pGridWnd);
  auto* buttons = new QHBoxLayout;
  inner->addLayout(buttons);
  auto* add = new QPushButton(ui::Tr("&Hinzufügen", "&Add"), group);
  auto* remove = new QPushButton(ui::Tr("&Löschen", "&Delete"), group);
  ui::SetControlId(add, IDC_ADD);
  ui::SetControlId(remove, IDC_DELETE);
  buttons->addWidget(add);
  buttons->addWidget(remove);
  buttons->addStretch(1);
  QObject::connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
  QObject::connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
}

BOOL CPageFirewall::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // The size has to be set before InitializeGrid, which works out the column widths from the
  // client rectangle. The sink is also needed by then, because InitializeGrid creates the first
  // rows.
  m_grid.SetClientSize(m_pGridWnd->minimumWidth(), m_pGridWnd->minimumHeight());
  m_grid.SetDefaultSink(this);
  m_bRefresh = true;
  m_grid.InitializeGrid();
  m_bRefresh = false;
  // The page's first data exchange, which follows, refills the grid sorted by address.
  return TRUE;
}

void CPageFirewall::DoDataExchange(ui::CDataExchange* pDX) {
  // Nothing is left to save here: edits, additions and removals have already been written to the
  // configuration when they happened.
  if (pDX->m_bSaveAndValidate) return;
  m_bRefresh = true;
  m_grid.FillFromConfig();
  Sort(CIPList::kAddress);
  m_bRefresh = false;
}

void CPageFirewall::Changed() {
  CSheetResult::Instance().modified = 1;
  SetModified(true);
}

// Decides whether an edited row is accepted. FALSE refuses the edit, after a message for each
// failed check of the call number; TRUE accepts it. The row's three cells are compared with the
// stored entry, so that leaving a cell without a change neither writes the configuration nor marks
// the sheet modified.
BOOL CPageFirewall::OnTextChanging(CItemInfo* info, int /*index*/) {
  if (m_bRefresh) return TRUE;
  if (info == nullptr) return FALSE;
  const CString callNumber = CellText(info, CIPList::kCallNumber);
  const std::vector<UINT> failed = CheckCallNumber(callNumber);
  for (UINT id : failed) ShowMessage(this, id);
  if (!failed.empty()) return FALSE;
  const int index = CIPList::IndexOf(info);
  CFwIPInfo edited;
  edited.dwIPAddress = DottedToIp(CellText(info, CIPList::kAddress));
  edited.sExtensionId = callNumber;
  edited.sTxt = CellText(info, CIPList::kName);
  const CFwIPInfo stored = m_pConfig->GetLineClient(index);
  if (edited.dwIPAddress != stored.dwIPAddress || edited.sExtensionId != stored.sExtensionId ||
      edited.sTxt != stored.sTxt) {
    m_pConfig->SetLineClient(index, edited);
    Changed();
  }
  return TRUE;
}

void CPageFirewall::OnAdd() {
  CDlgAddIP dialog(this, this);
  dialog.DoModal();
}

// Changes only the configuration. The grid's rows keep their old indexes until the caller refills
// it, which OnDelete does with UpdateData(false) and the Delete key through OnRowEdited. With rows
// 1 and 3 selected and indexes to match, 3 goes first and 1 stays valid; the other way round,
// entry 3 would have moved to 2.
void CPageFirewall::RemoveSelectedEntries() {
  std::vector<int> indexes;
  for (int row = m_grid.GetNextSelected(-1); row >= 0; row = m_grid.GetNextSelected(row))
    indexes.push_back(CIPList::IndexOf(m_grid.ItemInfoOf(m_grid.TreeItemAt(row))));
  // From the highest index down, so that no removal moves an entry still to go.
  std::sort(indexes.begin(), indexes.end(), std::greater<>());
  // Works only on sorted values, since unique drops adjacent equals. A repeated index would
  // otherwise remove a second entry that had moved into the place.
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  for (int index : indexes)
    if (index >= 0 && index < m_pConfig->GetLineClientCount()) m_pConfig->RemoveLineClient(index);
}

void CPageFirewall::OnDelete() {
  if (m_grid.Window() != nullptr) m_grid.Window()->SetRedraw(false);
  RemoveSelectedEntries();
  // Leads to DoDataExchange, which refills the grid and sorts it by address.
  UpdateData(false);
  Changed();
  if (m_grid.Window() != nullptr) {
    m_grid.Window()->SetRedraw(true);
    m_grid.Window()->Invalidate();
  }
}

void CPageFirewall::OnRowEdited() {
  UpdateData(false);
  Changed();
}

// The entry goes into the configuration first, because the index it gets there becomes the row's
// item data. The row is appended and scrolled into view, and takes its sorted place only at the
// next refill or sort.
void CPageFirewall::OnNewAddress(const CFwIPInfo& entry) {
  m_bRefresh = true;
  const int index = m_pConfig->AddLineClient(entry);
  m_grid.AddAddressRow(entry, index, true);
  m_bRefresh = false;
  Changed();
}

void CPageFirewall::Sort(int column) {
  // The address's first octet: the text's value up to its first dot.
  const auto ipKey = [](CSuperGridCtrl::CTreeItem* item) {
    return DecimalValue(CellText(item->m_lpNodeInfo, CIPList::kAddress));
  };
  const auto order = [](long a, long b) { return a < b ? -1 : a > b ? 1 : 0; };
  if (column == CIPList::kName) {
    m_grid.SortItems([&](CSuperGridCtrl::CTreeItem* a, CSuperGridCtrl::CTreeItem* b) {
      const int byName = CompareBytes(CellText(a->m_lpNodeInfo, 0), CellText(b->m_lpNodeInfo, 0));
      return byName != 0 ? byName : order(ipKey(a), ipKey(b));
    });
  } else if (column == CIPList::kCallNumber || column == CIPList::kAddress) {
    m_grid.SortItems([&](CSuperGridCtrl::CTreeItem* a, CSuperGridCtrl::CTreeItem* b) {
      return order(ipKey(a), ipKey(b));
    });
  }
}

void CPageFirewall::OnMessage(ui::CPostedMessage& message) {
  switch (message.message()) {
    case WM_GRIDSORT: {
      // The message's parameter is a pointer to a heap record. Once taken, it belongs to this
      // handler, and the unique_ptr frees it when the case ends.
      message.Take();
      std::unique_ptr<NMLISTVIEW> record(reinterpret_cast<NMLISTVIEW*>(message.wParam()));
      if (record != nullptr) Sort(record->iSubItem);
      break;
    }
    case WM_CLIENTADD: {
      message.Take();
      std::unique_ptr<CFwIPInfo> entry(reinterpret_cast<CFwIPInfo*>(message.wParam()));
      if (entry != nullptr) OnNewAddress(*entry);
      break;
    }
    case WM_CLIENTSREMOVED:
      OnRowEdited();
      break;
    default:
      break;
  }
}

// --- CDlgAddIP ---------------------------------------------------------------------------------

CDlgAddIP::CDlgAddIP(QObject* receiver, QWidget* parent)
    : CDialog(parent),
      m_name(new QLineEdit(this)),
      m_address(new ui::CIPAddressCtrl(this)),
      m_callNumber(new CCallNumberEdit(this)),
      m_pReceiver(receiver) {
  ui::SetWindowModule(this, RodoModule());
  setWindowTitle(ui::Tr("TAPI 410 IP-Adresse hinzufügen", "Insert TAPI 410 IP address"));
  ui::SetControlId(m_name, IDC_NAME);
  ui::SetControlId(m_address, IDC_ADDRESS);
  ui::SetControlId(m_callNumber, IDC_CALL_NUMBER);
  // The same limit of 12 stands in DoDataExchange and in CheckCallNumber; the three have to change
  // together.
  m_callNumber->setMaxLength(12);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  form->addRow(new QLabel("Name:", this), m_name);
  form->addRow(new QLabel(ui::Tr("TAPI 410 IP-Adresse:", "TAPI 410 IP address:"), this), m_address);
  form->addRow(new QLabel(ui::Tr("Rufnummer:", "Call Number:"), this), m_callNumber);
  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  buttons->addStretch(1);
  buttons->addWidget(AddButton(IDC_ADD, ui::Tr("&Hinzufügen", "&Add"), true));
  buttons->addWidget(AddButton(IDCANCEL, ui::Tr("&Schließen", "&Close")));
}

void CDlgAddIP::DoDataExchange(ui::CDataExchange* pDX) {
  ui::DDX_Text(pDX, IDC_NAME, m_strName);
  ui::DDX_Text(pDX, IDC_CALL_NUMBER, m_strCallNumber);
  ui::DDV_MaxChars(pDX, m_strCallNumber, 12);
}

BOOL CDlgAddIP::OnInitDialog() {
  CDialog::OnInitDialog();
  m_name->setFocus();
  return TRUE;
}

// Posts the entry instead of adding it, so the page takes it in when the message is delivered, and
// ownership of the record passes on with the post. The dialog does not close; the focus returns to
// the name for the next client.
void CDlgAddIP::OnAdd() {
  if (!UpdateData(true)) return;
  if (m_pReceiver != nullptr) {
    auto entry = std::make_unique<CFwIPInfo>();
    m_address->GetAddress(entry->dwIPAddress);
    entry->sExtensionId = m_strCallNumber;
    entry->sTxt = m_strName;
    ui::PostRecord(m_pReceiver, WM_CLIENTADD, std::move(entry));
  }
  m_name->setFocus();
}

// Enter adds, as the default button does.
void CDlgAddIP::OnOK() { OnAdd(); }

void CDlgAddIP::OnCommand(int id) {
  if (id == IDC_ADD) OnAdd();
}

}  // namespace rodo_ui
