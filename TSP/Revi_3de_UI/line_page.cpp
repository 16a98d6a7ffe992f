#include "TSP/Revi_3de_UI/line_page.h"

#include <cstring>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "TSP/Revi_3de/store/zevo_reg.h"
#include "TSP/Revi_3de_UI/dlg_add_lines.h"
#include "TSP/Revi_3de_UI/gen_funcs.h"
#include "TSP/Revi_3de_UI/ui_messages.h"
#include "TSP/Revi_3de_UI/ui_strings.h"
#include "controls/grid_window.h"

using revi3de::CStation;

namespace revi3de_ui {
namespace {

constexpr int kMaxCallNumber = 12;

CStation* StationOf(const CItemInfo* info) {
  return info != nullptr ? static_cast<CStation*>(info->GetItemData()) : nullptr;
}

bool IsNeutral(const CItemInfo* info) {
  const CStation* station = StationOf(info);
  return station != nullptr && station->cntLink == 0;
}

int Sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

int CompareLeadingNumbers(const CString& a, const CString& b) {
  // The leading digits without their leading zeros: the longer run is the greater number, runs
  // of one length compare digit by digit.
  const auto digits = [](const CString& text) {
    size_t end = 0;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    size_t begin = 0;
    while (begin < end && text[begin] == '0') ++begin;
    return std::string(text.c_str() + begin, end - begin);
  };
  const std::string x = digits(a);
  const std::string y = digits(b);
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  return Sign(x.compare(y));
}

int CompareLineRows(LineOrder order, const CItemInfo* a, const CItemInfo* b) {
  const bool neutralA = IsNeutral(a);
  const bool neutralB = IsNeutral(b);
  if (neutralA || neutralB) return neutralA == neutralB ? 0 : neutralA ? -1 : 1;
  const CString labelA = a != nullptr ? a->GetLabelText() : CString();
  const CString labelB = b != nullptr ? b->GetLabelText() : CString();
  const int byNumber = CompareLeadingNumbers(labelA, labelB);
  switch (order) {
    case LineOrder::kCallNumber: return byNumber;
    case LineOrder::kName: {
      const CString nameA = a != nullptr ? a->GetSubItemText(0) : CString();
      const CString nameB = b != nullptr ? b->GetSubItemText(0) : CString();
      const int byName = Sign(std::strcmp(nameA.c_str(), nameB.c_str()));
      return byName != 0 ? byName : byNumber;
    }
    case LineOrder::kAcd: {
      const int stateA = a != nullptr ? a->GetColumnCheck(CTspUiPage2::kAcdColumn) : 0;
      const int stateB = b != nullptr ? b->GetColumnCheck(CTspUiPage2::kAcdColumn) : 0;
      if (stateA != stateB) return stateA > stateB ? -1 : 1;
      return byNumber;
    }
  }
  return byNumber;
}

// --- CTspUiPage2 ------------------------------------------------------------------------------

CTspUiPage2::CTspUiPage2(CSettings* settings)
    : CPropertyPage("Linedevices"),
      m_pSettings(settings != nullptr ? settings : &CSettings::Instance()),
      m_grid(m_pSettings->Store()) {
  ui::SetWindowModule(this, UiModule());
}

CTspUiPage2::~CTspUiPage2() {
  // The grid's window goes before the grid it draws.
  delete m_window;
  m_window = nullptr;
  m_grid.ClearDefaultSink();
}

void CTspUiPage2::CreateControls() {
  auto* outer = new QVBoxLayout(this);
  auto* group = new QGroupBox("Linedevices", this);
  outer->addWidget(group);
  auto* layout = new QGridLayout(group);
  // The grid's window lives in the group box; its sort requests are the page's.
  group->installEventFilter(this);
  m_window = new CSuperGridWnd(&m_grid, this);
  m_window->SetImages({}, 16, 16);
  ui::SetControlId(m_window, IDC_GRID);
  // The grid keeps its room; the page is never narrower than its buttons.
  m_window->setMinimumSize(440, 200);
  layout->addWidget(m_window, 0, 0, 1, 4);
  const auto button = [&](int id, const QString& text, int row, int column) {
    auto* b = new QPushButton(text, group);
    ui::SetControlId(b, id);
    layout->addWidget(b, row, column);
    QObject::connect(b, &QPushButton::clicked, this, [this, id] {
      switch (id) {
        case IDC_ADD: OnAdd(); break;
        case IDC_DELETE: OnDelete(); break;
        case IDC_IMPORT: OnImport(); break;
        case IDC_EXPORT: OnExport(); break;
        default: break;
      }
    });
  };
  button(IDC_ADD, ui::Tr("&Hinzufügen", "&Add"), 1, 0);
  button(IDC_DELETE, ui::Tr("&Löschen", "&Delete"), 1, 1);
  button(IDC_IMPORT, "Linedevices &Import", 1, 2);
  button(IDC_EXPORT, "Linedevices &Export", 1, 3);
  m_countLabel = new QLabel(ui::Tr("Anzahl Linedevices:", "No. of Linedevices:"), group);
  ui::SetControlId(m_countLabel, IDC_COUNT_LABEL);
  m_count = new QLabel("0", group);
  ui::SetControlId(m_count, IDC_COUNT);
  layout->addWidget(m_countLabel, 2, 0);
  layout->addWidget(m_count, 2, 1);
}

BOOL CTspUiPage2::OnInitDialog() {
  CPropertyPage::OnInitDialog();

  if (m_nPreset != -1) {
    for (int id : {IDC_ADD, IDC_DELETE, IDC_IMPORT, IDC_EXPORT}) GetDlgItem(id)->setEnabled(false);
    m_countLabel->hide();
    m_count->hide();
    m_grid.SetRowFilter(m_nPreset);
  }
  m_grid.SetDefaultSink(this);
  m_grid.InitializeGrid();
  SortRows(LineOrder::kCallNumber);
  UpdateCounters(false);
  m_bLoading = false;
  return TRUE;
}

BOOL CTspUiPage2::OnSetActive() {
  const DWORD system = Store()->m_settings.System;
  const bool files = system != 3 && system != 5 && m_nPreset == -1;
  GetDlgItem(IDC_IMPORT)->setEnabled(files);
  GetDlgItem(IDC_EXPORT)->setEnabled(files);
  SortRows(LineOrder::kCallNumber);
  return CPropertyPage::OnSetActive();
}

bool CTspUiPage2::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == ui::CPostedMessage::EventType()) return CPropertyPage::event(event);
  return CPropertyPage::eventFilter(watched, event);
}

void CTspUiPage2::MarkModified() {
  SetModified(true);
  m_pSettings->m_bModified = TRUE;
}

void CTspUiPage2::Warn(const QString& text) {
  ui::MessageBox(this, text, kMessageCaption, ui::MB_OK);
}

BOOL CTspUiPage2::OnTextChanging(CItemInfo* info, int index) {
  if (m_bLoading) return TRUE;
  bool accepted = true;
  if ((index == -1 || index == 0) && m_grid.GetItemCount() > 0) {
    const CString number = info->GetLabelText();
    const CString name = info->GetSubItemText(0);
    if (!CGenFuncs::IsCallNumber(number.c_str())) {
      Warn(UiString(IDS_LINE_CALL_NUMBER_CHARS));
      accepted = false;
    }
    if (number.empty()) {
      Warn(UiString(IDS_LINE_CALL_NUMBER_EMPTY));
      accepted = false;
    }
    if (number.size() > static_cast<size_t>(kMaxCallNumber)) {
      Warn(UiString(IDS_LINE_CALL_NUMBER_LENGTH).replace("%d", QString::number(kMaxCallNumber)));
      accepted = false;
    }
    if (name.empty()) {
      Warn(UiString(IDS_LINE_NAME_EMPTY));
      accepted = false;
    }
    if (accepted) {
      for (int row = 0; row < m_grid.GetItemCount(); ++row) {
        const CItemInfo* other = m_grid.ItemInfoOf(m_grid.TreeItemAt(row));
        if (other == info || other == nullptr || other->GetLabelText() != number) continue;
        Warn(UiString(IDS_LINE_EXISTS));
        accepted = false;
        break;
      }
    }
    // The texts only: the flags are the ACD check's, and bits the provider set stay.
    if (CStation* station = StationOf(info); accepted && station != nullptr) {
      station->bModified = TRUE;
      station->StationID = number;
      station->StationName = name;
    }
  }
  MarkModified();
  return accepted ? TRUE : FALSE;
}

BOOL CTspUiPage2::OnCheckChanging(CItemInfo* info, int column, int* state) {
  UpdateCounters(false);
  if (m_bLoading) return TRUE;
  CStation* station = StationOf(info);
  if (station == nullptr) return FALSE;
  if (column == kAcdColumn) {
    // The user switches between clear and ticked; the third state is the provider's.
    if (*state == 2) *state = 1;
    if (*state == 0) {
      station->dwFlag &= ~DWORD{6};
    } else {
      station->dwFlag |= 2;
    }
  }
  station->bModified = TRUE;
  MarkModified();
  return TRUE;
}

void CTspUiPage2::OnItemRemoving(CItemInfo* info) {
  // The row's own station leaves the store's list (kept there until the next save).
  if (CStation* station = StationOf(info); station != nullptr) Store()->RemoveStationObject(station);
  UpdateCounters(true);
  MarkModified();
}

bool CTspUiPage2::FitsInBlock(int more) { return Store()->StationCount() + more <= kMaxBlockStations; }

void CTspUiPage2::AppendStation(CStation* station) {
  m_bLoading = true;
  auto* info = new CItemInfo(this);
  info->SetLabelText(station->StationID);
  info->AppendSubItemText(station->StationName);
  info->SetColumnControlType(CItemInfo::checkbox3, 1);
  m_grid.AddRootRow(info);
  station->bModified = TRUE;
  Store()->AddStation(station);
  info->SetItemData(station);
  m_grid.EnsureVisible(m_grid.GetItemCount() - 1);
  m_bLoading = false;
}

void CTspUiPage2::OnMessage(ui::CPostedMessage& message) {
  switch (message.message()) {
    case WM_ADDLINE: {
      message.Take();
      std::unique_ptr<CStation> station(reinterpret_cast<CStation*>(message.wParam()));
      if (station == nullptr) return;
      bool duplicate = false;
      for (int row = 0; row < m_grid.GetItemCount() && !duplicate; ++row) {
        const CItemInfo* info = m_grid.ItemInfoOf(m_grid.TreeItemAt(row));
        duplicate = info != nullptr && info->GetLabelText() == station->StationID;
      }
      if (duplicate) {
        Warn(UiString(IDS_LINE_EXISTS));
      } else if (!FitsInBlock(1)) {
        Warn(QString::fromUtf8(GetMsgText(2)));
      } else {
        AppendStation(station.release());
      }
      MarkModified();
      UpdateCounters(false);
      return;
    }
    case WM_ADDLINES: {
      message.Take();
      std::unique_ptr<StationArray> stations(reinterpret_cast<StationArray*>(message.wParam()));
      if (stations == nullptr) return;
      int count = 0;
      for (const auto& station : *stations) count += station != nullptr ? 1 : 0;
      // All or none: a batch that the block cannot carry adds nothing.
      if (!FitsInBlock(count)) {
        Warn(QString::fromUtf8(GetMsgText(2)));
        return;
      }
      for (auto& station : *stations) {
        if (station != nullptr) AppendStation(station.release());
      }
      m_grid.EnsureVisible(m_grid.GetItemCount() - 1);
      MarkModified();
      UpdateCounters(false);
      return;
    }
    case WM_GRIDSORT: {
      message.Take();
      std::unique_ptr<NMLISTVIEW> record(reinterpret_cast<NMLISTVIEW*>(message.wParam()));
      if (record == nullptr) return;
      if (record->iSubItem == 0) {
        SortRows(LineOrder::kCallNumber);
      } else if (record->iSubItem == 1) {
        SortRows(LineOrder::kName);
      } else if (record->iSubItem == kAcdColumn) {
        SortRows(LineOrder::kAcd);
      }
      return;
    }
    default: return;
  }
}

void CTspUiPage2::SortRows(LineOrder order) {
  m_grid.SortItems([this, order](CSuperGridCtrl::CTreeItem* a, CSuperGridCtrl::CTreeItem* b) {
    return CompareLineRows(order, m_grid.ItemInfoOf(a), m_grid.ItemInfoOf(b));
  });
}

void CTspUiPage2::OnAdd() {
  const DWORD system = Store()->m_settings.System;
  if (system == 3 || system == 5) {
    if (m_window != nullptr) m_window->SetRedraw(false);
    CDlgAddLines dialog(this, Store());
    dialog.SetTarget(this);
    RunModal(dialog);
    if (m_window != nullptr) {
      m_window->SetRedraw(true);
      m_window->Invalidate();
    }
  } else {
    CDlgLines dialog(this);
    dialog.SetTarget(this);
    RunModal(dialog);
  }
}

void CTspUiPage2::OnDelete() { RemoveStationRows(true); }

void CTspUiPage2::DeleteAllUsedRows() { RemoveStationRows(false); }

void CTspUiPage2::RemoveStationRows(bool selectedOnly) {
  if (m_window != nullptr) m_window->SetRedraw(false);
  // The neutral line stays, deselected; from is the first row still to look at.
  for (int from = 0;;) {
    const int row = selectedOnly ? m_grid.GetNextSelected(-1)
                                 : (from < m_grid.GetItemCount() ? from : -1);
    if (row < 0) break;
    CSuperGridCtrl::CTreeItem* item = m_grid.TreeItemAt(row);
    CItemInfo* info = m_grid.ItemInfoOf(item);
    if (IsNeutral(info)) {
      m_grid.SetItemSelected(row, false);
      from = row + 1;
      continue;
    }
    OnItemRemoving(info);
    m_grid.RemoveRow(item, row);
  }
  if (m_window != nullptr) {
    m_window->SetRedraw(true);
    m_window->Invalidate();
  }
}

void CTspUiPage2::OnImport() {
  char path[MAX_PATH] = {};
  if (!CGenFuncs::ConfirmImport(path, this)) return;
  CDlgSep separator(this);
  if (RunModal(separator) != IDOK) return;
  m_bLoading = true;
  int line = 0;
  // The rows and their stations go only once the whole file has been read and checked.
  const int result = m_pSettings->ImportLines(path, separator.m_cSeparator, line,
                                              [this] { DeleteAllUsedRows(); });
  CGenFuncs::ReportImportResult(path, result, line);
  if (result > 0) {
    m_grid.RemoveAllRows();
    m_grid.FillFromStore();
    MarkModified();
    UpdateCounters(false);
  }
  m_bLoading = false;
}

void CTspUiPage2::OnExport() {
  char path[MAX_PATH] = {};
  if (!CGenFuncs::ConfirmExport(path, this)) return;
  CDlgSep separator(this);
  if (RunModal(separator) != IDOK) return;
  const int result = m_pSettings->ExportLines(path, separator.m_cSeparator, *this);
  CGenFuncs::ReportExportResult(path, result);
}

void CTspUiPage2::UpdateCounters(bool removing) {
  if (m_count == nullptr) return;
  m_count->setText(QString::number(m_grid.GetItemCount() - (removing ? 2 : 1)));
}

CString CTspUiPage2::GetRowCallNumber(int row) {
  // A row the grid does not have is no station; the export leaves it out.
  if (row < 0 || row >= m_grid.GetItemCount()) return "---";
  const CItemInfo* info = m_grid.ItemInfoOf(m_grid.TreeItemAt(row));
  return info != nullptr ? info->GetLabelText() : CString("---");
}

CString CTspUiPage2::GetRowName(int row) {
  if (row < 0 || row >= m_grid.GetItemCount()) return CString();
  const CItemInfo* info = m_grid.ItemInfoOf(m_grid.TreeItemAt(row));
  return info != nullptr ? info->GetSubItemText(0) : CString();
}

DWORD CTspUiPage2::GetRowFlags(int row) {
  if (row < 0 || row >= m_grid.GetItemCount()) return 0;
  const CItemInfo* info = m_grid.ItemInfoOf(m_grid.TreeItemAt(row));
  return info != nullptr && info->GetColumnCheck(kAcdColumn) != 0 ? 2 : 0;
}

// --- CDlgLines --------------------------------------------------------------------------------

CDlgLines::CDlgLines(QWidget* parent) : CDialog(parent) {
  ui::SetWindowModule(this, UiModule());
  setWindowTitle(ui::Tr("Linedevice hinzufügen", "Insert line"));
  auto* layout = new QGridLayout(this);
  auto* numberLabel = new QLabel(ui::Tr("Rufnummer:", "Call number:"), this);
  ui::SetControlId(numberLabel, 1054);
  auto* number = new QLineEdit(this);
  number->setMaxLength(kMaxCallNumber);
  ui::SetControlId(number, IDC_CALL_NUMBER);
  auto* nameLabel = new QLabel("Name:", this);
  ui::SetControlId(nameLabel, 1056);
  auto* name = new QLineEdit(this);
  ui::SetControlId(name, IDC_NAME);
  layout->addWidget(numberLabel, 0, 0);
  layout->addWidget(number, 0, 1);
  layout->addWidget(nameLabel, 1, 0);
  layout->addWidget(name, 1, 1);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(AddButton(IDOK, "OK", true));
  buttons->addWidget(AddButton(IDC_APPLY, ui::Tr("&Übernehmen", "&Apply")));
  buttons->addWidget(AddButton(IDCANCEL, ui::Tr("Abbrechen", "Cancel")));
  buttons->addStretch(1);
  layout->addLayout(buttons, 0, 2, 3, 1);
}

BOOL CDlgLines::OnInitDialog() {
  GetDlgItem(IDC_CALL_NUMBER)->setFocus();
  return FALSE;
}

void CDlgLines::DoDataExchange(ui::CDataExchange* pDX) {
  ui::DDX_Text(pDX, IDC_NAME, m_strName);
  ui::DDX_Text(pDX, IDC_CALL_NUMBER, m_strCallNumber);
  ui::DDV_MaxChars(pDX, m_strCallNumber, kMaxCallNumber);
}

BOOL CDlgLines::PostEntry() {
  UpdateData(true);
  const bool filled = !m_strCallNumber.empty() && !m_strName.empty();
  if (m_target != nullptr && filled && CGenFuncs::IsCallNumber(m_strCallNumber.c_str())) {
    auto station = std::make_unique<CStation>();
    station->StationID = m_strCallNumber;
    station->StationName = m_strName;
    station->dwFlag = 0;
    station->bModified = TRUE;
    ui::PostRecord(m_target, WM_ADDLINE, std::move(station));
    m_strCallNumber.Empty();
    m_strName.Empty();
    GetDlgItem(IDC_CALL_NUMBER)->setFocus();
    UpdateData(false);
    return TRUE;
  }
  const UINT text = m_target == nullptr || !filled ? IDS_LINE_FIELDS_EMPTY : IDS_LINE_CALL_NUMBER_CHARS;
  ui::MessageBox(this, UiString(text), kMessageCaption, ui::MB_OK);
  GetDlgItem(IDC_CALL_NUMBER)->setFocus();
  return FALSE;
}

void CDlgLines::OnOK() {
  if (PostEntry()) EndDialog(IDOK);
}

void CDlgLines::OnCommand(int id) {
  if (id == IDC_APPLY) PostEntry();
}

// --- CDlgSep ----------------------------------------------------------------------------------

namespace {

struct Separator {
  const char* text;
  char character;
};
constexpr Separator kSeparators[] = {
    {"Blank", ' '},          {"Tab (0x09)", '\t'}, {"Semicolon (;)", ';'},
    {"Pipe (|)", '|'},       {"Dollar ($)", '$'},  {"Prozent (%)", '%'},
};

}  // namespace

CDlgSep::CDlgSep(QWidget* parent) : CDialog(parent), m_list(new QComboBox(this)) {
  ui::SetWindowModule(this, UiModule());
  setWindowTitle(
      ui::Tr("Trennzeichen zwischen Rufnummer und Name", "Separator between callnumber and name"));
  auto* layout = new QHBoxLayout(this);
  auto* group = new QGroupBox("Separator", this);
  ui::SetControlId(group, 1058);
  auto* inner = new QVBoxLayout(group);
  ui::SetControlId(m_list, IDC_SEPARATOR);
  m_list->setParent(group);
  inner->addWidget(m_list);
  layout->addWidget(group, 1);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(AddButton(IDOK, "OK", true));
  buttons->addWidget(AddButton(IDCANCEL, ui::Tr("Abbrechen", "Cancel")));
  buttons->addStretch(1);
  layout->addLayout(buttons);
}

BOOL CDlgSep::OnInitDialog() {
  m_list->clear();
  for (int i = 0; i < static_cast<int>(std::size(kSeparators)); ++i)
    m_list->addItem(kSeparators[i].text, i);
  m_list->setCurrentIndex(0);
  return TRUE;
}

void CDlgSep::OnOK() {
  const int entry = m_list->currentData().toInt();
  if (entry >= 0 && entry < static_cast<int>(std::size(kSeparators)))
    m_cSeparator = kSeparators[entry].character;
  EndDialog(IDOK);
}

}  // namespace revi3de_ui
