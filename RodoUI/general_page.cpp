/*
 * Edits the system type, the CSTA link and the settings that belong to the link. LoadFromConfig
 * fills the controls from the configuration and SaveToConfig writes them back, both when the page
 * is left and when it is applied. The system type can dictate the link, and the link in turn
 * decides which fields and whether the Nodes tab are enabled; EnableFields works out this chain
 * after loading and after each change of either box. User changes mark both the page and the
 * shared sheet result as modified.
 */
#include "RodoUI/general_page.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "RodoUI/call_number_edit.h"
#include "RodoUI/rodo_sheet.h"
#include "RodoUI/rodo_strings.h"
#include "config/rodo_config.h"
#include "controls/data_combo_box.h"
#include "controls/tab_ctrl_ex.h"

namespace {

// Link values as iLineUsage holds them; the values 1 to 8 between these two are the COM ports.
constexpr DWORD kLinkS0 = 0;
constexpr DWORD kLinkTcpIp = 9;

}  // namespace

CGeneralPage::CGeneralPage(CRodoConfig* config)
    : CPropertyPage(ui::Tr("Allgemein", "General")), m_pConfig(config) {
  ui::SetWindowModule(this, rodo_ui::RodoModule());
}

void CGeneralPage::CreateControls() {
  auto* outer = new QVBoxLayout(this);
  auto* group = new QGroupBox(ui::Tr("Einstellungen", "Settings"), this);
  outer->addWidget(group);
  outer->addStretch(1);
  auto* form = new QFormLayout(group);
  const auto add = [&](QWidget* control, int id, const char* german, const char* english) {
    ui::SetControlId(control, id);
    form->addRow(new QLabel(ui::Tr(german, english), group), control);
  };
  m_comboSystem = new CDataComboBox(group);
  add(m_comboSystem, IDC_SYSTEM, "System:", "System:");
  m_comboLink = new CDataComboBox(group);
  add(m_comboLink, IDC_LINK, "CSTA-Link:", "CSTA link:");
  m_editCallNumber = new CCallNumberEdit(group);
  m_editCallNumber->setMaxLength(12);
  add(m_editCallNumber, IDC_CALL_NUMBER, "Rufnummer:", "Call number:");
  m_editCapiDll = new QLineEdit(group);
  add(m_editCapiDll, IDC_CAPI_DLL, "CAPI-DLL:", "CAPI DLL:");
  m_editCapiController = new QLineEdit(group);
  add(m_editCapiController, IDC_CAPI_CONTROLLER, "CAPI-Controller:", "CAPI controller:");
  m_comboBaudrate = new CDataComboBox(group);
  add(m_comboBaudrate, IDC_BAUDRATE, "Baudrate:", "Baud rate:");
  m_editListenerPort = new QLineEdit(group);
  add(m_editListenerPort, IDC_LISTENER_PORT, "Rodo IP-Port:", "Rodo IP port:");

  for (DWORD rate : {2400u, 9600u, 19200u}) {
    m_comboBaudrate->AddStringData(QString::number(rate), rate);
  }
  m_comboSystem->AddResString(rodo_ui::IDS_SYSTEM_DOZUDEZ, 10);
  m_comboSystem->AddResString(rodo_ui::IDS_SYSTEM_VERUDOD, 9);
  m_comboSystem->AddResString(rodo_ui::IDS_SYSTEM_CENTO, 8);
  m_comboSystem->AddResString(rodo_ui::IDS_SYSTEM_MILLE, 6);
  m_comboSystem->AddResString(rodo_ui::IDS_SYSTEM_MULTI, 5);
  m_comboLink->AddResString(rodo_ui::IDS_LINK_S0, kLinkS0);
  // The string IDs of the COM ports must be consecutive: com 3 takes IDS_LINK_COM1 + 2.
  for (DWORD com = 1; com <= 8; ++com) m_comboLink->AddResString(rodo_ui::IDS_LINK_COM1 + com - 1, com);
  m_comboLink->AddResString(rodo_ui::IDS_LINK_TCPIP, kLinkTcpIp);
}

BOOL CGeneralPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_comboBaudrate->SelectByData(19200);
  // A system type the list does not offer leaves it without a selection.
  m_comboSystem->setCurrentIndex(-1);
  m_comboSystem->SelectByData(static_cast<DWORD>(m_pConfig->iSystem));
  m_comboLink->SelectByData(static_cast<DWORD>(m_pConfig->iLineUsage));
  // Loading comes before EnableFields, which reads the selections, and both come before the
  // connections below, so that filling the page does not mark it modified.
  LoadFromConfig();
  EnableFields();

  // Only what the user does counts: selections made from code raise nothing.
  QObject::connect(m_comboSystem, &QComboBox::activated, this, [this] { OnSystemChange(); });
  QObject::connect(m_comboLink, &QComboBox::activated, this, [this] { OnLinkChange(); });
  QObject::connect(m_comboBaudrate, &QComboBox::activated, this, [this] { OnValueChange(); });
  for (QLineEdit* edit : {static_cast<QLineEdit*>(m_editCallNumber), m_editCapiController,
                          m_editListenerPort, m_editCapiDll}) {
    // Unlike activated, textChanged is also raised when code sets the text, which is why
    // OnValueChange checks for locked notifications.
    QObject::connect(edit, &QLineEdit::textChanged, this, [this] { OnValueChange(); });
  }
  return TRUE;
}

// Runs in both directions. The DLL name is fetched from the configuration before the fields are
// filled and stored after they are read; call number and listener port only reach the members, and
// LoadFromConfig and SaveToConfig carry them to and from the configuration.
void CGeneralPage::DoDataExchange(ui::CDataExchange* pDX) {
  if (!pDX->m_bSaveAndValidate) m_strCapiDll = m_pConfig->sCapiDll;
  ui::DDX_Text(pDX, IDC_CALL_NUMBER, m_strCallNumber);
  ui::DDV_MaxChars(pDX, m_strCallNumber, 12);
  ui::DDX_Text(pDX, IDC_LISTENER_PORT, m_nListenerPort);
  // The controller goes straight into the configuration, before its range check.
  int controller = m_pConfig->byCapiController;
  ui::DDX_Text(pDX, IDC_CAPI_CONTROLLER, controller);
  m_pConfig->byCapiController = controller;
  ui::DDX_Text(pDX, IDC_CAPI_DLL, m_strCapiDll);
  if (pDX->m_bSaveAndValidate) m_pConfig->sCapiDll = m_strCapiDll;
  ui::DDV_MinMaxInt(pDX, controller, 0, 999);
}

BOOL CGeneralPage::LoadFromConfig() {
  m_comboLink->SelectByData(static_cast<DWORD>(m_pConfig->iLineUsage));
  m_comboSystem->SelectByData(static_cast<DWORD>(m_pConfig->iSystem));
  m_comboBaudrate->SelectByData(static_cast<DWORD>(m_pConfig->iBaudrate));
  m_strCallNumber = m_pConfig->sCallNumber;
  m_nListenerPort = m_pConfig->iRodoListenerPort;
  // The members must be set before this call, which copies them into the fields.
  return UpdateData(false) ? TRUE : FALSE;
}

// A failed exchange clears the sheet result's valid flag and returns before the assignments below.
// The CAPI controller and DLL are missing here because DoDataExchange stores them itself.
BOOL CGeneralPage::SaveToConfig() {
  if (!UpdateData(true)) {
    CSheetResult::Instance().valid = 0;
    return FALSE;
  }
  m_pConfig->iLineUsage = static_cast<int32_t>(m_comboLink->GetSelectedData());
  m_pConfig->sCallNumber = m_strCallNumber;
  // A system type the list does not offer stays as it is.
  if (m_comboSystem->currentIndex() >= 0) {
    m_pConfig->iSystem = static_cast<int32_t>(m_comboSystem->GetSelectedData());
  }
  m_pConfig->iBaudrate = static_cast<int32_t>(m_comboBaudrate->GetSelectedData());
  m_pConfig->iRodoListenerPort = m_nListenerPort;
  return TRUE;
}

// Example: system 10 forces the link to TCP/IP (9) and locks the link box. Call number, both CAPI
// fields, listener port and baud rate are then disabled, and the Nodes tab is enabled. With no
// system selected the value is -1, which forces nothing and leaves the link to the user.
void CGeneralPage::EnableFields() {
  const int system =
      m_comboSystem->currentIndex() >= 0 ? static_cast<int>(m_comboSystem->GetSelectedData()) : -1;
  if (system == 3 || system == 5 || system == 8 || system == 9 || system == 10) {
    m_comboLink->SelectByData(kLinkTcpIp);
    m_comboLink->setEnabled(false);
  } else if (system == 4) {
    m_comboLink->SelectByData(kLinkS0);
    m_comboLink->setEnabled(false);
  } else {
    m_comboLink->setEnabled(true);
  }
  // Read only after the system type has had its say, so that the fields follow a forced link and
  // not the earlier one.
  const DWORD link = m_comboLink->GetSelectedData();
  m_editCallNumber->setEnabled(link == kLinkS0);
  m_editCapiController->setEnabled(link == kLinkS0);
  m_editCapiDll->setEnabled(link == kLinkS0);
  m_editListenerPort->setEnabled(link != kLinkTcpIp);
  m_comboBaudrate->setEnabled(link >= 1 && link <= 8);
  // The sheet is optional: without SetSheet the pointer stays null and only the page's own fields
  // are switched.
  if (m_pSheet != nullptr) m_pSheet->EnableNodesTab(link == kLinkTcpIp);
}

void CGeneralPage::OnSystemChange() {
  EnableFields();
  CSheetResult::Instance().modified = 1;
  SetModified(true);
}

void CGeneralPage::OnLinkChange() {
  CSheetResult::Instance().modified = 1;
  SetModified(true);
  EnableFields();
}

void CGeneralPage::OnValueChange() {
  if (NotificationsLocked()) return;
  CSheetResult::Instance().modified = 1;
  SetModified(true);
}

// Leaving the page stores its values but keeps it marked as modified; only OnApply clears that
// mark. A failed check returns FALSE in both.
BOOL CGeneralPage::OnKillActive() {
  if (!SaveToConfig()) return FALSE;
  return TRUE;
}

BOOL CGeneralPage::OnApply() {
  if (!SaveToConfig()) return FALSE;
  SetModified(false);
  return TRUE;
}
