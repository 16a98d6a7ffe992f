#include "RodoUI/advanced_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "RodoUI/dlg_change_pwd.h"
#include "RodoUI/rodo_strings.h"
#include "config/rodo_config.h"
#include "controls/tab_ctrl_ex.h"

namespace {

constexpr int kLinkTcpIp = 9;

// Digits only; the empty text counts as 0.
bool IsDigits(const CString& text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

CPageAdvanced::CPageAdvanced(CRodoConfig* config)
    : CPropertyPage(ui::Tr("Erweitert", "Advanced")), m_pConfig(config) {
  ui::SetWindowModule(this, rodo_ui::RodoModule());
}

void CPageAdvanced::CreateControls() {
  auto* outer = new QVBoxLayout(this);
  auto* group = new QGroupBox(ui::Tr("Parameter", "Parameters"), this);
  outer->addWidget(group);
  outer->addStretch(1);
  auto* form = new QFormLayout(group);
  const auto add = [&](QWidget* control, int id, const char* german, const char* english) {
    ui::SetControlId(control, id);
    form->addRow(new QLabel(ui::Tr(german, english), group), control);
  };
  m_user = new QLineEdit(group);
  add(m_user, IDC_USER, "CSTA3-Benutzer:", "CSTA3 user:");
  m_password = new QLineEdit(group);
  m_password->setEchoMode(QLineEdit::Password);
  add(m_password, IDC_PASSWORD, "CSTA3-Kennwort:", "CSTA3 password:");
  struct Row {
    int id;
    const char* german;
    const char* english;
  };
  const Row rows[] = {
      {IDC_HEARTBEAT_PERIOD, "Heartbeat Periode (s):", "Heartbeat period (s):"},
      {IDC_HEARTBEAT_TIMEOUT, "Heartbeat Timeout (s):", "Heartbeat timeout (s):"},
      {IDC_CONSISTENCY_PERIOD, "Konsistenztest Periode (s):", "Consistency check period (s):"},
      {IDC_REESTABLISH_PERIOD, "CSTA Reestablish Period (s):", "CSTA reestablish period (s):"},
      {IDC_INVOKE_TIMEOUT, "CSTA Invoke Timeout (s):", "CSTA invoke timeout (s):"},
      {IDC_TRANSMISSION_INTERVAL, "Transmission Intervall (ms):", "Transmission interval (ms):"},
  };
  for (const Row& row : rows) {
    auto* combo = new QComboBox(group);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    for (int v = 5; v <= 250; v += 5) combo->addItem(QString::number(v));
    add(combo, row.id, row.german, row.english);
    for (size_t i = 0; i < kTimingIds.size(); ++i)
      if (kTimingIds[i] == row.id) m_combos[i] = combo;
  }
  m_trace = new QCheckBox("Trace", group);
  ui::SetControlId(m_trace, IDC_TRACE);
  form->addRow(m_trace);
}

BOOL CPageAdvanced::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  LoadFromConfig();
  for (QComboBox* combo : m_combos) {
    QObject::connect(combo, &QComboBox::editTextChanged, this, [this] { OnValueChange(); });
    QObject::connect(combo, &QComboBox::activated, this, [this] { OnValueChange(); });
  }
  QObject::connect(m_trace, &QCheckBox::clicked, this, [this] { OnValueChange(); });
  QObject::connect(m_password, &QLineEdit::textEdited, this, [this] { OnLoginEdit(false); });
  QObject::connect(m_user, &QLineEdit::textEdited, this, [this] { OnLoginEdit(true); });
  return TRUE;
}

void CPageAdvanced::DoDataExchange(ui::CDataExchange* pDX) {
  ui::DDX_Text(pDX, IDC_USER, m_strUser);
  ui::DDX_Text(pDX, IDC_PASSWORD, m_strPassword);
  ui::DDX_Check(pDX, IDC_TRACE, m_bTrace);
  for (size_t i = 0; i < kTimingIds.size(); ++i) ui::DDX_Text(pDX, kTimingIds[i], m_strTiming[i]);
}

BOOL CPageAdvanced::LoadFromConfig() {
  const int values[6] = {m_pConfig->iHeartbeatPeriod,       m_pConfig->iHeartbeatTimeout,
                         m_pConfig->iConsistencyTestPeriod, m_pConfig->iCSTAInvokeTimeout,
                         m_pConfig->iCSTAReestablishPeriod, m_pConfig->iTransmissionInterval};
  for (size_t i = 0; i < 6; ++i) m_strTiming[i] = std::to_string(values[i]);
  m_bTrace = m_pConfig->bTraceFile ? 1 : 0;
  m_strPassword = m_pConfig->sCSTAPassword;
  m_strUser = m_pConfig->sCSTAUser;
  return UpdateData(false) ? TRUE : FALSE;
}

BOOL CPageAdvanced::SaveToConfig() {
  if (!UpdateData(true)) {
    CSheetResult::Instance().valid = 0;
    return FALSE;
  }
  bool refused = false;
  for (size_t i = 0; i < kTimingIds.size(); ++i) {
    const CString& text = m_strTiming[i];
    // The heartbeat values are held in one byte: a number above 255 is refused like a letter.
    const bool oneByte = i < 2;
    const bool digits = IsDigits(text) && text.size() <= 9;
    const long value = digits && !text.empty() ? std::stol(text) : 0;
    if (!digits || (oneByte && value > 255)) {
      ui::MessageBox(this, rodo_ui::RodoString(rodo_ui::IDS_PLAUSIBILITY),
                     rodo_ui::RodoString(rodo_ui::IDS_SHEET_CAPTION), ui::MB_OK | ui::MB_ICONERROR);
      if (m_combos[i] != nullptr) m_combos[i]->setFocus();
      refused = true;
      continue;
    }
    switch (kTimingIds[i]) {
      case IDC_HEARTBEAT_PERIOD: m_pConfig->iHeartbeatPeriod = static_cast<BYTE>(value); break;
      case IDC_HEARTBEAT_TIMEOUT: m_pConfig->iHeartbeatTimeout = static_cast<BYTE>(value); break;
      case IDC_CONSISTENCY_PERIOD: m_pConfig->iConsistencyTestPeriod = static_cast<int32_t>(value); break;
      case IDC_INVOKE_TIMEOUT: m_pConfig->iCSTAInvokeTimeout = static_cast<int32_t>(value); break;
      case IDC_REESTABLISH_PERIOD: m_pConfig->iCSTAReestablishPeriod = static_cast<int32_t>(value); break;
      case IDC_TRANSMISSION_INTERVAL: m_pConfig->iTransmissionInterval = static_cast<int32_t>(value); break;
    }
  }
  m_pConfig->bTraceFile = m_bTrace;
  m_pConfig->sCSTAPassword = m_strPassword;
  m_pConfig->sCSTAUser = m_strUser;
  if (refused) {
    CSheetResult::Instance().valid = 0;
    return FALSE;
  }
  return TRUE;
}

BOOL CPageAdvanced::OnSetActive() {
  EnableTrace();
  return CPropertyPage::OnSetActive();
}

void CPageAdvanced::EnableTrace() {
  if (m_trace != nullptr) m_trace->setEnabled(m_pConfig->iLineUsage != kLinkTcpIp);
}

BOOL CPageAdvanced::OnApply() {
  if (!SaveToConfig()) return FALSE;
  SetModified(false);
  return TRUE;
}

void CPageAdvanced::OnValueChange() {
  if (NotificationsLocked()) return;
  CSheetResult::Instance().modified = 1;
  SetModified(true);
}

void CPageAdvanced::OnLoginEdit(bool user) {
  if (NotificationsLocked()) return;
  const CString before = user ? m_strUser : m_strPassword;
  UpdateData(true);
  if (!AskPassword(user)) {
    (user ? m_strUser : m_strPassword) = before;
  }
  UpdateData(false);
}

BOOL CPageAdvanced::AskPassword(bool focusUser) {
  UpdateData(true);
  rodo_ui::CDlgChangePwd dialog(this);
  dialog.m_strPassword = m_strPassword;
  dialog.m_strUser = m_strUser;
  dialog.m_bFocusUser = focusUser;
  if (dialog.DoModal() != IDOK) return FALSE;
  m_strPassword = dialog.m_strPassword;
  m_strUser = dialog.m_strUser;
  CSheetResult::Instance().modified = 1;
  SetModified(true);
  return TRUE;
}
