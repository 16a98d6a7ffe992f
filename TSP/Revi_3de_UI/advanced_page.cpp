/*
 * Edits the advanced connection settings, moving each value between the store, a member and a
 * control. LoadFromStore fills the members from the store and UpdateData(false) shows them;
 * SaveToStore runs the other way with checks, when the page is left, applied or exported. Each
 * activation reloads the values and then lets EnableFields choose the usable fields from the
 * system settings in the store. The synchronisation port and the trace switch bypass the checks,
 * because DoDataExchange binds them to the store directly. Passwords are not typed in place: an
 * edit opens a dialog that supplies the new text.
 */
#include "TSP/Revi_3de_UI/advanced_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cstdlib>
#include <string>

#include "TSP/Revi_3de_UI/dlg_change_pwd.h"
#include "TSP/Revi_3de_UI/gen_funcs.h"
#include "TSP/Revi_3de_UI/page_strings.h"
#include "TSP/Revi_3de_UI/settings.h"
#include "TSP/Revi_3de_UI/ui_strings.h"
#include "controls/tab_ctrl_ex.h"

namespace revi3de_ui {
namespace {

// The decimal value of a text of digits; an empty text is 0, a longer one than a DWORD holds
// its largest value.
DWORD DecimalOf(const CString& text) {
  // strtoull returns its largest value on overflow, so even a text too long for 64 bits ends at
  // the DWORD limit: "4294967296" gives 4294967295.
  const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(v);
}

}  // namespace

// A derurMille other than 0 decides alone and system is ignored; with 0 the system picks the row.
// So (4, 0) gives the same fields as (1, 0), while (4, 2) gives those of derurMille 2. Unknown
// values give no result, and EnableFields then leaves the controls as they are. The rows are
// filled by position, so they depend on the member order of AdvancedFields.
std::optional<AdvancedFields> AdvancedFieldsOf(DWORD system, DWORD derurMille) {
  switch (derurMille) {
    case 0:
      switch (system) {
        case 1:
        case 4: return AdvancedFields{true, false, true, false, true, false, false};
        case 2: return AdvancedFields{false, true, true, true, true, false, false};
        case 3: return AdvancedFields{false, true, false, true, true, false, false};
        case 5: return AdvancedFields{false, true, false, false, true, false, false};
        default: return std::nullopt;
      }
    case 1:
    case 3:
    case 5: return AdvancedFields{false, true, true, true, true, true, false};
    case 2: return AdvancedFields{false, true, false, true, true, true, false};
    case 4: return AdvancedFields{false, true, true, true, false, true, true};
    default: return std::nullopt;
  }
}

CTspUiPage3::CTspUiPage3(CSettings* settings)
    : CPropertyPage(ui::Tr("Erweitert", "Advanced")), m_pSettings(settings) {
  ui::SetWindowModule(this, UiModule());
}

CSettings& CTspUiPage3::Settings() const {
  // Looked up on each call and not stored, so a page built without settings uses the process's
  // instance.
  return m_pSettings != nullptr ? *m_pSettings : CSettings::Instance();
}

revi3de::CZevoReg& CTspUiPage3::Store() const { return *Settings().Store(); }

void CTspUiPage3::CreateControls() {
  auto* outer = new QVBoxLayout(this);
  auto* group = new QGroupBox(ui::Tr("Parameter", "Parameters"), this);
  outer->addWidget(group);
  auto* grid = new QGridLayout(group);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  int row = 0;
  int column = 0;
  // Two columns of labelled fields, filled row by row.
  const auto add = [&](QWidget* control, int id, const char* german, const char* english) {
    ui::SetControlId(control, id);
    grid->addWidget(new QLabel(ui::Tr(german, english), group), row, column * 2);
    grid->addWidget(control, row, column * 2 + 1);
    if (++column == 2) {
      column = 0;
      ++row;
    }
  };
  const auto edit = [&](int id, const char* german, const char* english, bool digitsOnly) {
    auto* e = new QLineEdit(group);
    e->setMinimumWidth(110);
    if (digitsOnly) {
      // The pattern also accepts an empty text, which SaveToStore needs for a port range that is
      // not set.
      e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
    }
    add(e, id, german, english);
    return e;
  };
  struct Timing {
    int id;
    const char* german;
    const char* english;
  };
  const Timing timings[] = {
      {IDC_HEARTBEAT_PERIOD, "Heartbeat Periode (s):", "Heartbeat period (s):"},
      {IDC_HEARTBEAT_TIMEOUT, "Heartbeat Timeout (s):", "Heartbeat timeout (s):"},
      {IDC_CONSISTENCY, "Konsistenztest Periode (s):", "Consistency check (s):"},
      {IDC_REESTABLISH, "CSTA Reestablish Periode (s):", "CSTA reestablish period (s):"},
      {IDC_INVOKE_TIMEOUT, "CSTA Invoke Timeout (s):", "CSTA invoke timeout (s):"},
      {IDC_TRANSMISSION_INTERVAL, "Transmission Intervall (ms):", "Transmission interval (ms):"},
  };
  for (const Timing& t : timings) {
    auto* combo = new QComboBox(group);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->lineEdit()->setMaxLength(5);
    // The list offers 5 to 300 in steps of 5, 60 entries. The box is editable, so other values can
    // be typed, up to five characters.
    for (int v = 5; v <= 300; v += 5) combo->addItem(QString::number(v));
    add(combo, t.id, t.german, t.english);
    for (size_t i = 0; i < kTimingIds.size(); ++i) {
      // The position is found by id, so m_combos[i] belongs to m_strTiming[i] whatever the display
      // order of timings is. Each id in kTimingIds must occur in timings, since the connecting
      // loop below uses every entry of m_combos.
      if (kTimingIds[i] == t.id) m_combos[i] = combo;
    }
  }
  QLineEdit* syncPort = edit(IDC_SYNC_PORT, "IP-Port Datensynchronisation:",
                             "IP port data synchronisation:", false);
  QLineEdit* user = edit(IDC_CSTA3_USER, "CSTA3-Benutzer:", "CSTA3 user:", false);
  QLineEdit* csta3 = edit(IDC_CSTA3_PASSWORD, "CSTA3-Kennwort:", "CSTA3 password:", false);
  csta3->setEchoMode(QLineEdit::Password);
  // The six timings fill rows 0 to 2 and the three edits end in the left half of row 4. Moving on
  // to row 5 keeps the start and end of the port range side by side.
  if (column != 0) {
    column = 0;
    ++row;
  }
  QLineEdit* rcaLow = edit(IDC_RCA_LOW, "Ansage-Port Start:", "RCA port start:", true);
  QLineEdit* rcaHigh = edit(IDC_RCA_HIGH, "Ansage-Port Ende:", "RCA port end:", true);
  auto* byIndex = new QCheckBox(ui::Tr("Ansage-Auswahl durch Index", "RCA choice by index"), group);
  ui::SetControlId(byIndex, IDC_RCA_BY_INDEX);
  // The port pair has already moved row on to 6, so the increment places this box in row 7, where
  // the trace box joins it.
  grid->addWidget(byIndex, ++row, 0, 1, 2);
  auto* trace = new QCheckBox("Trace", group);
  ui::SetControlId(trace, IDC_TRACE);
  grid->addWidget(trace, row, 2, 1, 2);

  // The fields the dialog keeps hidden: the trunk access codes and the CSTA2 password.
  auto* hidden = new QWidget(this);
  // These controls stay out of sight but must exist, because DoDataExchange and EnableFields
  // address them by id.
  hidden->hide();
  auto* hiddenForm = new QFormLayout(hidden);
  const auto hiddenEdit = [&](int id, int labelId, const char* german, const char* english) {
    auto* e = new QLineEdit(hidden);
    ui::SetControlId(e, id);
    auto* label = new QLabel(ui::Tr(german, english), hidden);
    ui::SetControlId(label, labelId);
    hiddenForm->addRow(label, e);
    return e;
  };
  QLineEdit* trunkLow = hiddenEdit(IDC_TRUNK_LOW, 1041, "Ltg. Kennzahl Start:", "Trunk access code start:");
  trunkLow->setMaxLength(12);
  QLineEdit* trunkHigh = hiddenEdit(IDC_TRUNK_HIGH, 1042, "Ltg. Kennzahl Ende:", "Trunk access code end:");
  trunkHigh->setMaxLength(12);
  QLineEdit* csta2 = hiddenEdit(IDC_CSTA2_PASSWORD, 1034, "CSTA2-Kennwort:", "CSTA2 password:");
  csta2->setEchoMode(QLineEdit::Password);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* import = new QPushButton(ui::Tr("Konfig &Import", "Config &Import"), this);
  ui::SetControlId(import, IDC_CONFIG_IMPORT);
  auto* exportButton = new QPushButton(ui::Tr("Konfig &Export", "Config &Export"), this);
  ui::SetControlId(exportButton, IDC_CONFIG_EXPORT);
  buttons->addWidget(import);
  buttons->addWidget(exportButton);
  outer->addLayout(buttons);
  outer->addStretch(1);

  // Qt emits the text signals for changes made by code too, so the lock keeps UpdateData from
  // marking the page modified. The signals are connected after the lists are filled, so that
  // filling them has no effect here either.
  const auto changed = [this] {
    if (!NotificationsLocked()) MarkModified();
  };
  for (QComboBox* combo : m_combos) {
    QObject::connect(combo, &QComboBox::editTextChanged, this, changed);
    QObject::connect(combo, &QComboBox::activated, this, changed);
  }
  for (QLineEdit* e : {trunkLow, trunkHigh, rcaLow, rcaHigh, syncPort, user}) {
    QObject::connect(e, &QLineEdit::textChanged, this, changed);
  }
  for (QCheckBox* box : {byIndex, trace}) QObject::connect(box, &QCheckBox::clicked, this, changed);
  // textEdited fires for user input and not for setText. With textChanged, showing the password
  // again would itself count as an edit.
  QObject::connect(csta3, &QLineEdit::textEdited, this, [this] { OnPasswordEdit(true); });
  QObject::connect(csta2, &QLineEdit::textEdited, this, [this] { OnPasswordEdit(false); });
  QObject::connect(import, &QPushButton::clicked, this, [this] { OnConfigImport(); });
  QObject::connect(exportButton, &QPushButton::clicked, this, [this] { OnConfigExport(); });
}

BOOL CTspUiPage3::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  LoadFromStore();
  return TRUE;
}

void CTspUiPage3::DoDataExchange(ui::CDataExchange* pDX) {
  // The index ties the three parts together: kTimingIds[i] is the control of m_strTiming[i], and
  // LoadFromStore and SaveToStore list the store fields in that same order.
  for (size_t i = 0; i < kTimingIds.size(); ++i) {
    ui::DDX_Text(pDX, kTimingIds[i], m_strTiming[i]);
    ui::DDV_MaxChars(pDX, m_strTiming[i], 5);
  }
  ui::DDX_Text(pDX, IDC_TRUNK_HIGH, m_strTrunkHigh);
  ui::DDV_MaxChars(pDX, m_strTrunkHigh, 12);
  ui::DDX_Text(pDX, IDC_TRUNK_LOW, m_strTrunkLow);
  ui::DDV_MaxChars(pDX, m_strTrunkLow, 12);
  ui::DDX_Text(pDX, IDC_CSTA2_PASSWORD, m_strCsta2Password);
  ui::DDX_Text(pDX, IDC_CSTA3_PASSWORD, m_strCsta3Password);
  ui::DDX_Text(pDX, IDC_RCA_HIGH, m_strRcaHigh);
  ui::DDX_Text(pDX, IDC_RCA_LOW, m_strRcaLow);
  ui::DDX_Check(pDX, IDC_RCA_BY_INDEX, m_bRcaByIndex);
  ui::DDX_Text(pDX, IDC_CSTA3_USER, m_strCsta3User);
  ui::DDX_Check(pDX, IDC_TRACE, m_bTrace);
  ui::DDX_Text(pDX, IDC_SYNC_PORT, m_strSyncPort);
  // The listener port and the trace switch go straight to the store with every exchange.
  revi3de::CZevoReg& store = Store();
  // The same control is exchanged a second time. Towards the screen the store's port replaces the
  // text m_strSyncPort has just put there, so LoadFromStore need not set that member. Keep this
  // call after the one for m_strSyncPort.
  ui::DDX_Text(pDX, IDC_SYNC_PORT, store.m_iTSPSyncPort);
  // The check box exchange works on an int, so the DWORD goes through a local. Towards the screen
  // the value is written back unchanged; from the screen it takes the box's state.
  int trace = static_cast<int>(store.m_settings.Trace);
  ui::DDX_Check(pDX, IDC_TRACE, trace);
  store.m_settings.Trace = static_cast<DWORD>(trace);
}

void CTspUiPage3::LoadFromStore() {
  const revi3de::ZevoSettings& s = Store().m_settings;
  const DWORD timing[6] = {s.CheckInterval,    s.CheckTimeOut,  s.Garbage,
                           s.MaxInvokeTimeOut, s.EstablishCSTA, s.TransmissionInterval};
  // Store numbers become decimal text, since the combo boxes are exchanged as strings; SaveToStore
  // turns them back with DecimalOf.
  for (size_t i = 0; i < 6; ++i) m_strTiming[i] = std::to_string(timing[i]);
  m_strTrunkHigh = s.TrunkHigh;
  m_strTrunkLow = s.TrunkLow;
  m_strCsta2Password = s.PassWord;
  m_strCsta3Password = s.AMHOSTpassword;
  m_strRcaHigh = s.MOH_RCA_High;
  m_strRcaLow = s.MOH_RCA_Low;
  m_strCsta3User = s.CSTAUser;
  m_bRcaByIndex = static_cast<int>(s.RCAByIndex);
  m_bTrace = static_cast<int>(s.Trace);
  UpdateData(false);
}

BOOL CTspUiPage3::SaveToStore() {
  // If the exchange itself fails, none of the checks below run. The shared valid flag tells the
  // sheet, and the return value tells the caller.
  if (!UpdateData(true)) {
    CSheetResult::Instance().valid = 0;
    return FALSE;
  }
  revi3de::ZevoSettings& s = Store().m_settings;
  BOOL result = TRUE;
  // A refusal shows its message, moves the focus and records the failure, but does not leave the
  // function. The later fields are still checked and stored, the refused one keeps its old store
  // value, and after several refusals the focus is on the last.
  const auto refuse = [&](UINT message, int focusId) {
    ui::MessageBox(this, PageString(message), kMessageCaption, ui::MB_OK);
    if (QWidget* control = GetDlgItem(focusId)) control->setFocus();
    result = FALSE;
  };
  // The order must equal that in LoadFromStore, or a value would be saved into another field than
  // it was read from.
  DWORD* const timing[6] = {&s.CheckInterval,    &s.CheckTimeOut,  &s.Garbage,
                            &s.MaxInvokeTimeOut, &s.EstablishCSTA, &s.TransmissionInterval};
  for (size_t i = 0; i < kTimingIds.size(); ++i) {
    if (CGenFuncs::IsAllDigits(m_strTiming[i].c_str())) {
      *timing[i] = DecimalOf(m_strTiming[i]);
    } else {
      refuse(IDS_PLAUSIBILITY, kTimingIds[i]);
    }
  }
  const std::pair<CString*, int> trunks[] = {{&m_strTrunkHigh, IDC_TRUNK_HIGH},
                                             {&m_strTrunkLow, IDC_TRUNK_LOW}};
  for (const auto& [text, id] : trunks) {
    if (CGenFuncs::IsCallNumber(text->c_str())) {
      (id == IDC_TRUNK_HIGH ? s.TrunkHigh : s.TrunkLow) = *text;
    } else {
      refuse(IDS_LINE_CALL_NUMBER_CHARS, id);
    }
  }
  s.PassWord = m_strCsta2Password;
  // The length is stored beside the text and has to be updated with it.
  s.PassWordLength = static_cast<DWORD>(m_strCsta2Password.GetLength());
  s.AMHOSTpassword = m_strCsta3Password;
  // The port range is taken only as a whole: both or neither set, the end not below the start.
  bool rangeValid = true;
  if (m_strRcaLow.IsEmpty() != m_strRcaHigh.IsEmpty()) {
    refuse(IDS_RCA_BOTH_OR_NONE, IDC_RCA_LOW);
    rangeValid = false;
  }
  // Equal ports pass, so 5000 to 5000 is a range of one. A start of 6000 with an end of 5000 is
  // refused. Two empty fields compare as 0 and 0, pass, and clear the stored range.
  if (DecimalOf(m_strRcaHigh) < DecimalOf(m_strRcaLow)) {
    refuse(IDS_RCA_START_BELOW_END, IDC_RCA_LOW);
  } else if (rangeValid) {
    s.MOH_RCA_High = m_strRcaHigh;
    s.MOH_RCA_Low = m_strRcaLow;
  }
  s.RCAByIndex = static_cast<DWORD>(m_bRcaByIndex);
  s.CSTAUser = m_strCsta3User;
  if (!result) CSheetResult::Instance().valid = 0;
  return result;
}

void CTspUiPage3::EnableFields() {
  const revi3de::ZevoSettings& s = Store().m_settings;
  const std::optional<AdvancedFields> f = AdvancedFieldsOf(s.System, s.DerurMille);
  // Without a row for this combination, the enabled states and members stay as they were.
  if (!f) return;
  const auto enable = [this](int id, bool on) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(on);
  };
  enable(IDC_CSTA2_PASSWORD, f->csta2Password);
  enable(IDC_CSTA3_PASSWORD, f->csta3Password);
  enable(IDC_TRUNK_LOW, f->trunkCodes);
  enable(IDC_TRUNK_HIGH, f->trunkCodes);
  enable(IDC_CSTA3_USER, f->csta3User);
  for (int id : {IDC_RCA_BY_INDEX, IDC_RCA_LOW, IDC_RCA_HIGH}) enable(id, f->announcements);
  // Here the choice by index is forced and the port range emptied in the members; the store takes
  // this over at the next SaveToStore.
  if (f->byIndexOnly) {
    m_bRcaByIndex = 1;
    m_strRcaLow.Empty();
    m_strRcaHigh.Empty();
  }
  // Forced members must reach the controls here, because OnSetActive then reads the controls back
  // and would otherwise replace them with the old contents.
  if (f->writeMembers) UpdateData(false);
}

void CTspUiPage3::ShowTransmissionInterval(DWORD interval) {
  if (!IsCreated()) return;  // the page shows the store's value when it is first activated
  // Index 5 is TransmissionInterval in the timing arrays of LoadFromStore and SaveToStore.
  m_strTiming[5] = std::to_string(interval);
  UpdateData(false);
}

void CTspUiPage3::MarkModified() {
  SetModified(true);
  // The page's own flag and the one shared through the settings are set together.
  Settings().m_bModified = TRUE;
}

void CTspUiPage3::OnPasswordEdit(bool csta3) {
  if (NotificationsLocked()) return;
  CString& member = csta3 ? m_strCsta3Password : m_strCsta2Password;
  // The field takes no typing: it shows the old password again and asks for a new one.
  const CString copy = member;
  // Reading all controls first saves pending edits in the other fields, which UpdateData(false)
  // would otherwise overwrite with old members. It also puts the typed character into the password
  // member, so the copy goes back before the page is redrawn.
  UpdateData(true);
  member = copy;
  UpdateData(false);
  if (csta3 ? AskCsta3Password() : AskCsta2Password()) {
    MarkModified();
  } else {
    // After a cancelled dialog the old password is put back and shown again, and this edit does
    // not mark the page modified.
    member = copy;
    UpdateData(false);
  }
}

BOOL CTspUiPage3::AskCsta3Password() {
  CDlgChangePwd dialog;
  // Cancelling returns before the member is touched, and the caller uses that result to decide
  // whether to restore.
  if (dialog.DoModal() != IDOK) return FALSE;
  m_strCsta3Password = dialog.m_strNewPassword;
  UpdateData(false);
  MarkModified();
  return TRUE;
}

BOOL CTspUiPage3::AskCsta2Password() {
  CDlgChangePwd dialog;
  if (dialog.DoModal() != IDOK) return FALSE;
  m_strCsta2Password = dialog.m_strNewPassword;
  UpdateData(false);
  MarkModified();
  return TRUE;
}

// The order matters: the values must be loaded before EnableFields may force some of them, and the
// final read brings the members into line with what the controls show. Loading on each activation
// also picks up store changes made since the last visit.
BOOL CTspUiPage3::OnSetActive() {
  LoadFromStore();
  EnableFields();
  UpdateData(true);
  return CPropertyPage::OnSetActive();
}

// Leaving the page writes it to the store, and a refused value is returned as FALSE.
BOOL CTspUiPage3::OnKillActive() { return SaveToStore(); }

BOOL CTspUiPage3::OnApply() {
  // The base class is told to apply only after every check has passed.
  if (!SaveToStore()) return FALSE;
  return CPropertyPage::OnApply();
}

void CTspUiPage3::OnConfigImport() {
  // The controls are reloaded only after a successful import, so a failed or cancelled one keeps
  // what the page shows.
  if (CGenFuncs::ImportConfigFile(Settings(), this)) LoadFromStore();
}

void CTspUiPage3::OnConfigExport() {
  // The page is saved first, so that the export works on the values on screen. A refused value
  // stops the export.
  if (SaveToStore()) CGenFuncs::ExportConfigFile(Settings(), this);
}

}  // namespace revi3de_ui
