/*
 * Builds the demo property sheet and the address dialog, and turns grid cells into click points
 * and pictures. The sheet's constructor adds its pages and then greys the third tab, while the
 * grid page makes its window, columns and rows only in OnInitDialog, so its window pointer is null
 * until then. Callers get a usable sheet from MakeDemoSheet, which shows it and delivers the
 * posted events, and only then click cells or take pictures. A column click comes back to the grid
 * page as a posted message, which the page records and answers by sorting.
 */
#include "testing/screens/control_screens.h"

#include <QApplication>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "testing/ui/ui_testing.h"

namespace zudazad::testing {

// The label is recorded before the answer is worked out, so removalsAsked also holds the refused
// rows, in the order of asking.
BOOL CDemoGrid::AllowRemoveRow(CTreeItem* item, int) {
  const std::string label = item->m_lpNodeInfo->GetLabelText();
  removalsAsked.push_back(label);
  return label != refuseRemoval;
}

// Copies through the copy constructor into a new heap object; a null info gives null.
CItemInfo* CDemoGrid::CloneItemInfo(CItemInfo* info) {
  return info != nullptr ? new CItemInfo(*info) : nullptr;
}

// The second argument is a place in the header's display order, not a column number. With the
// order 0, 2, 1, a double click at position 1 gives column 2, the address, and opens the IP
// editor. A row without an item or a position outside the header is ignored.
void CDemoGrid::CellDoubleClicked(int row, int position) {
  CTreeItem* item = TreeItemAt(row);
  if (item == nullptr || position < 0 || position >= static_cast<int>(HeaderOrder().size())) return;
  const int column = HeaderOrder()[static_cast<size_t>(position)];
  // Starts as edit, so that a lookup that leaves type alone ends in the text editor. The item
  // counts its sub-items without the label, hence column - 1. Types other than edit and ipaddress,
  // such as the check boxes, open no editor.
  CItemInfo::CONTROLTYPE type = CItemInfo::edit;
  item->m_lpNodeInfo->GetColumnControlType(column - 1, type);
  if (column == 0) {
    EditLabel(row);
  } else if (type == CItemInfo::ipaddress) {
    EditSubItemIP(row, column);
  } else if (type == CItemInfo::edit) {
    EditSubItemText(row, column);
  }
}

CGridDemoPage::CGridDemoPage() : CPropertyPage(ui::Tr("Leitungen", "Lines")) {}

// OnInitDialog made this page the grid's default sink. The link is cut here while grid still
// exists, since members are destroyed only after this body.
CGridDemoPage::~CGridDemoPage() { grid.ClearDefaultSink(); }

BOOL CGridDemoPage::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  window = new CSuperGridWnd(&grid, this);
  window->SetImages({}, 16, 16);
  ui::SetControlId(window, 1020);
  layout->addWidget(window);
  grid.InsertColumn(kColName, ui::ToAnsi(ui::Tr("Name", "Name")), LVCFMT_LEFT, 150);
  grid.InsertColumn(kColNumber, ui::ToAnsi(ui::Tr("Rufnummer", "Call number")), LVCFMT_RIGHT, 90);
  grid.InsertColumn(kColAddress, ui::ToAnsi(ui::Tr("IP-Adresse", "IP address")), LVCFMT_LEFT, 110);
  grid.InsertColumn(kColAcd, "ACD", LVCFMT_CENTER, 50);
  grid.InsertColumn(kColActive, ui::ToAnsi(ui::Tr("Aktiv", "Active")), LVCFMT_CENTER, 50);
  grid.SetDefaultSink(this);
  Fill();
  setMinimumSize(480, 260);
  return TRUE;
}

// The order of the rows matters to the tests: with the sub-rows below "Vertrieb", "Buchhaltung" is
// row 6 and "Lager" row 7, which are kCheckRowA and kCheckRowB. A line added before them moves
// both.
void CGridDemoPage::Fill() {
  struct Line {
    const char* name;
    const char* number;
    const char* address;
    int acd;
    int active;
  };
  const Line lines[] = {
      {"---", "---", "0.0.0.0", 0, 1},
      {"Empfang", "200", "192.168.0.10", 1, 1},
      {"Vertrieb", "210", "192.168.0.11", 2, 0},
      {"Buchhaltung mit einem sehr langen Namen", "2201234567890", "10.0.0.1", 0, 1},
      {"Lager", "230", "10.0.0.2", 0, 0},
  };
  CSuperGridCtrl::CTreeItem* second = nullptr;
  for (const Line& l : lines) {
    auto* info = new CItemInfo(nullptr);
    info->SetLabelText(l.name);
    info->AppendSubItemText(l.number);
    info->AppendSubItemText(l.address);
    // Columns 3 and 4 show checks but still get a text each, so that the item has sub-items 0 to 3
    // for columns 1 to 4.
    info->AppendSubItemText("");
    info->AppendSubItemText("");
    info->SetColumnControlType(CItemInfo::ipaddress, kColAddress - 1);
    info->SetColumnControlType(CItemInfo::checkbox3, kColAcd - 1);
    info->SetColumnControlType(CItemInfo::checkbox, kColActive - 1);
    // Unlike the control types above, checks are set under the full column number: ACD has its
    // type at 2 and its check at 3.
    info->SetColumnCheck(kColAcd, l.acd);
    info->SetColumnCheck(kColActive, l.active);
    info->SetNotifySink(this);
    CSuperGridCtrl::CTreeItem* item = grid.AddRootRow(info);
    // The parent of the sub-rows is found by its number, so one line must keep "210".
    if (second == nullptr && std::string(l.number) == "210") second = item;
  }
  // Two sub-rows, one of them with a row of its own, below "Vertrieb".
  for (const char* name : {"Vertrieb Nord", "Vertrieb Süd"}) {
    auto* info = new CItemInfo(this);
    info->SetLabelText(ui::ToAnsi(QString::fromUtf8(name)));
    CSuperGridCtrl::CTreeItem* child = grid.InsertCopyBelow(second, info, TRUE);
    if (std::string(name) == "Vertrieb Nord") {
      auto* leaf = new CItemInfo(this);
      leaf->SetLabelText("Team 1");
      grid.InsertCopyBelow(child, leaf, TRUE);
    }
  }
}

void CGridDemoPage::OnMessage(ui::CPostedMessage& message) {
  if (message.message() != WM_GRIDSORT) return;
  message.Take();
  // The message carries a heap record in wParam; the unique_ptr takes it over and deletes it at
  // the end, so each message must be handled once.
  std::unique_ptr<NMLISTVIEW> record(reinterpret_cast<NMLISTVIEW*>(message.wParam()));
  const int column = record->iSubItem;
  sortedColumns.push_back(column);
  // Compares as text, not by value: "2201234567890" comes before "230", because the second
  // characters differ as 2 and 3.
  grid.SortItems([column](CSuperGridCtrl::CTreeItem* a, CSuperGridCtrl::CTreeItem* b) {
    const CString x = column == 0 ? a->m_lpNodeInfo->GetLabelText() : a->m_lpNodeInfo->GetSubItemText(column - 1);
    const CString y = column == 0 ? b->m_lpNodeInfo->GetLabelText() : b->m_lpNodeInfo->GetSubItemText(column - 1);
    return x.compare(y);
  });
}

CComboDemoPage::CComboDemoPage() : CPropertyPage(ui::Tr("Allgemein", "General")) {}

BOOL CComboDemoPage::OnInitDialog() {
  auto* form = new QFormLayout(this);
  systems = new CDataComboBox(this);
  ui::SetControlId(systems, 1001);
  systems->AddStringData("System 1", 1);
  systems->AddStringData("System 3", 3);
  systems->AddStringData("System 5", 5);
  // Selects by item data, not by index: 5 is the third entry, so the entries must be there first.
  systems->SelectByData(5);
  form->addRow(ui::Tr("Systemtyp:", "System type:"), systems);
  return TRUE;
}

CDemoSheet::CDemoSheet()
    : CPropertySheet(ui::Tr("Eigenschaften", "Properties")), nodePage(ui::Tr("Nodes", "Nodes")) {
  AddPage(&gridPage);
  AddPage(&comboPage);
  AddPage(&nodePage);
  // The tabs are taken over after all pages are added; index 2 counts from 0 and is nodePage.
  tabs.Install(this);
  tabs.EnableTab(2, FALSE);
}

std::unique_ptr<CDemoSheet> MakeDemoSheet() {
  EnsureOffscreenApplication();
  auto sheet = std::make_unique<CDemoSheet>();
  sheet->show();
  DeliverPostedEvents();
  // expandedTo takes the larger value in each direction: a hint of 500 x 400 gives 560 x 400. The
  // second delivery lets the new size take effect.
  sheet->resize(sheet->sizeHint().expandedTo(QSize(560, 360)));
  DeliverPostedEvents();
  return sheet;
}

QPoint CellCentre(const CSuperGridCtrl& grid, int row, int column) {
  const RECT r = grid.GetSubItemRect(row, column);
  return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// The selection is made on the name cells, so that only the loop's clicks reach the ACD check.
// With clicks 0 just the two rows are selected.
void ClickCheckOfTwoRows(CDemoSheet& sheet, int clicks) {
  CGridDemoPage& page = sheet.gridPage;
  QWidget* client = page.window->Client();
  ClickAt(client, CellCentre(page.grid, kCheckRowA, kColName));
  ClickAt(client, CellCentre(page.grid, kCheckRowB, kColName), Qt::ControlModifier);
  for (int i = 0; i < clicks; ++i) ClickAt(client, CellCentre(page.grid, kCheckRowB, kColAcd));
}

std::unique_ptr<CDlgEnterIP> MakeEnterIP() {
  EnsureOffscreenApplication();
  auto dialog = std::make_unique<CDlgEnterIP>();
  dialog->show();
  DeliverPostedEvents();
  return dialog;
}

QImage GridOnScreen(CSuperGridWnd* window) {
  QWidget* client = window->Client();
  QWidget* top = client->window();
  return OnScreen(top, QRect(client->mapTo(top, QPoint(0, 0)), client->size()));
}

// repaint() paints at once and so replaces what the last paint left; take GridOnScreen first when
// the two are to be compared.
QImage GridRepainted(CSuperGridWnd* window) {
  window->Client()->repaint();
  return GridOnScreen(window);
}

// The row is cut to the picture first, so pixel() is never asked for a point outside, and a row
// scrolled out of view gives false. RECT excludes its bottom edge while QRect::bottom() includes
// it: top 20 and bottom 38 scan y from 20 to 37.
bool ShowsRow(const QImage& client, const CSuperGridCtrl& grid, int row) {
  const RECT r = grid.GetItemRect(row);
  const QRect rect = QRect(r.left, r.top, r.right - r.left, r.bottom - r.top) & client.rect();
  if (rect.isEmpty()) return false;
  const QRgb first = client.pixel(rect.topLeft());
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (client.pixel(x, y) != first) return true;
  return false;
}

}  // namespace zudazad::testing
