/*
 * Edits the system, the link and the connection values of one property page. LoadFromStore copies
 * the store's settings into the lists and members, and UpdateData moves the members into the
 * edits; SaveToStore goes the opposite way. Entering the page loads and leaving it saves, so the
 * store is what this page shares with the rest of the sheet. The chosen system and then the chosen
 * link decide which fields are enabled, and that order matters because a system can force the
 * link.
 */
#include "TSP/Revi_3de_UI/general_page.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "TSP/Revi_3de_UI/advanced_page.h"
#include "TSP/Revi_3de_UI/gen_funcs.h"
#include "TSP/Revi_3de_UI/main_sheet.h"
#include "TSP/Revi_3de_UI/page_strings.h"
#include "TSP/Revi_3de_UI/settings.h"
#include "TSP/Revi_3de_UI/system_codes.h"
#include "TSP/Revi_3de_UI/ui_strings.h"
#include "controls/data_combo_box.h"
#include "controls/tab_ctrl_ex.h"
#include "platform/ui/ui_controls.h"

namespace revi3de_ui {

CTspUiPage1::CTspUiPage1(CSettings* settings)
    : CPropertyPage(ui::Tr("Allgemein", "General")), m_pSettings(settings) {
  ui::SetWindowModule(this, UiModule());
}

// Resolved on each call, so a page built without settings works on the process-wide instance.
CSettings& CTspUiPage1::Settings() const {
  return m_pSettings != nullptr ? *m_pSettings : CSettings::Instance();
}

revi3de::CZevoReg& CTspUiPage1::Store() const { return *Settings().Store(); }

void CTspUiPage1::CreateControls() {
  Settings();  // fetches the store on first use
  auto* outer = new QVBoxLayout(this);
  auto* group = new QGroupBox(ui::Tr("Einstellungen", "Settings"), this);
  outer->addWidget(group);
  auto* form = new QFormLayout(group);
  const auto add = [&](QWidget* control, int id, const char* german, const char* english) {
    ui::SetControlId(control, id);
    form->addRow(new QLabel(ui::Tr(german, english), group), control);
  };
  // The validator restricts characters only, and empty text passes; the controller's range is
  // checked in DoDataExchange.
  const auto digits = [this](QLineEdit* edit) {
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
  };
  m_comboSystem = new CDataComboBox(group);
  add(m_comboSystem, IDC_SYSTEM, "System:", "System:");
  m_comboLink = new CDataComboBox(group);
  add(m_comboLink, IDC_LINK, "CSTA-Link:", "CSTA link:");
  m_editCallNumber = new QLineEdit(group);
  // The same limit of 12 is checked again in DoDataExchange; change both together.
  m_editCallNumber->setMaxLength(12);
  add(m_editCallNumber, IDC_CALL_NUMBER, "Rufnummer:", "Call number:");
  m_editCapiDll = new QLineEdit(group);
  add(m_editCapiDll, IDC_CAPI_DLL, "CAPI-DLL:", "CAPI DLL:");
  m_editCapiController = new QLineEdit(group);
  digits(m_editCapiController);
  add(m_editCapiController, IDC_CAPI_CONTROLLER, "CAPI-Controller:", "CAPI controller:");
  m_comboBaudrate = new CDataComboBox(group);
  add(m_comboBaudrate, IDC_BAUDRATE, "Baudrate:", "Baud rate:");
  m_ipAddress = new ui::CIPAddressCtrl(group);
  add(m_ipAddress, IDC_IP_ADDRESS, "IP-Adresse:", "IP address:");
  m_editIPPort = new QLineEdit(group);
  digits(m_editIPPort);
  add(m_editIPPort, IDC_IP_PORT, "IP-Port:", "IP port:");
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
  QObject::connect(import, &QPushButton::clicked, this, [this] { OnConfigImport(); });
  QObject::connect(exportButton, &QPushButton::clicked, this, [this] { OnConfigExport(); });

  for (DWORD rate : {2400u, 9600u, 19200u}) m_comboBaudrate->AddStringData(QString::number(rate), rate);
  // Each entry carries its system code as data, so selection goes by code and not by position,
  // which shifts when an entry is left out.
  for (const SystemCodeRule& rule : kSystemCodes) {
    // This system is offered only when the registry's "V4Mode" has the expected text.
    // LoadFromStore has a fallback for a stored system that is not in the list.
    if (rule.code == SystemCode::kRidiza) {
      CString mode;
      Store().ReadRegString("V4Mode", mode);
      if (mode != kShowRidiza) continue;
    }
    m_comboSystem->AddResString(rule.textId, static_cast<DWORD>(rule.code));
  }
  m_comboLink->AddResString(IDS_LINK_S0, kLinkS0);
  // The COM texts must have consecutive ids: com 3 takes IDS_LINK_COM1 + 2 and carries 3 as its
  // data.
  for (DWORD com = 1; com <= 8; ++com) m_comboLink->AddResString(IDS_LINK_COM1 + com - 1, com);
  m_comboLink->AddResString(IDS_LINK_TCPIP, kLinkTcpIp);
}

BOOL CTspUiPage1::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // Index 2 is 19200, the third rate added in CreateControls.
  m_comboBaudrate->setCurrentIndex(2);
  // The lists start without a selection, as the stored values may select none.
  m_comboSystem->setCurrentIndex(-1);
  m_comboLink->setCurrentIndex(-1);

  // Only what the user does counts for the lists; a text written into an edit counts too.
  QObject::connect(m_comboSystem, &QComboBox::activated, this, [this] { OnSystemChange(); });
  QObject::connect(m_comboLink, &QComboBox::activated, this, [this] { OnLinkChange(); });
  QObject::connect(m_comboBaudrate, &QComboBox::activated, this, [this] { MarkModified(); });
  for (int i = 0; i < 4; ++i) {
    QObject::connect(m_ipAddress->Field(i), &QLineEdit::textEdited, this, [this] { MarkModified(); });
  }
  for (QLineEdit* edit : {m_editCapiDll, m_editCapiController, m_editIPPort, m_editCallNumber}) {
    QObject::connect(edit, &QLineEdit::textChanged, this, [this] {
      // textChanged also fires when code sets the text, so the lock is checked before the page
      // counts as changed.
      if (!NotificationsLocked()) MarkModified();
    });
  }

  LoadFromStore();
  // Needs the system that LoadFromStore has just selected. FALSE leaves the stored trunk range
  // alone.
  ApplySystemType(FALSE);
  // ApplySystemType may have put the system's default port into the edit; this writes the stored
  // port back over it.
  UpdateData(false);
  return TRUE;
}

void CTspUiPage1::DoDataExchange(ui::CDataExchange* pDX) {
  pDX->PrepareCtrl(IDC_IP_ADDRESS);
  // The address control is exchanged by hand, in the direction that the flag gives.
  if (pDX->m_bSaveAndValidate) {
    m_ipAddress->GetAddress(m_dwIPAddress);
  } else {
    m_ipAddress->SetAddress(m_dwIPAddress);
  }
  ui::DDX_Text(pDX, IDC_CALL_NUMBER, m_strCallNumber);
  ui::DDV_MaxChars(pDX, m_strCallNumber, 12);
  ui::DDX_Text(pDX, IDC_CAPI_DLL, m_strCapiDll);
  // A refused controller keeps the value it had.
  int controller = m_nCapiController;
  // Read into a local first, so the member changes only after the range check of 0 to 999.
  ui::DDX_Text(pDX, IDC_CAPI_CONTROLLER, controller);
  ui::DDV_MinMaxInt(pDX, controller, 0, 999);
  m_nCapiController = controller;
  ui::DDX_Text(pDX, IDC_IP_PORT, m_nIPPort);
}

void CTspUiPage1::LoadFromStore() {
  const revi3de::ZevoSettings& s = Store().m_settings;
  m_comboBaudrate->SelectByData(s.BaudRate);
  m_nCapiController = static_cast<int>(s.CAPIcontroller);
  m_dwIPAddress = s.IPaddress00;
  m_nIPPort = static_cast<int>(s.IPport00);
  m_comboLink->SelectByData(s.Port);
  // Two stored values, System and DerurMille, together give one list code. A code missing from the
  // list selects the first entry; a pair without a code leaves the selection as it is.
  if (const std::optional<int> code = CodeOfStored(s.System, s.DerurMille)) {
    if (m_comboSystem->SelectByData(static_cast<DWORD>(*code)) < 0) m_comboSystem->setCurrentIndex(0);
  }
  m_strCapiDll = s.CAPI2032_DLL;
  m_strCallNumber = s.USBSaddr;
  UpdateData(false);
}

// Writes the settings one by one and checks the call number last. When that check fails, the other
// values are already in the store and only the old call number remains.
BOOL CTspUiPage1::SaveToStore() {
  UpdateData(true);  // a refused value keeps its previous content; the rest goes on
  revi3de::ZevoSettings& s = Store().m_settings;
  if (m_comboBaudrate->currentIndex() >= 0) s.BaudRate = m_comboBaudrate->GetSelectedData();
  s.CAPIcontroller = static_cast<DWORD>(m_nCapiController);
  s.IPaddress00 = m_dwIPAddress;
  // Without a selection (a stored value the lists do not offer) the stored value stays.
  if (m_comboLink->currentIndex() >= 0) {
    const DWORD link = m_comboLink->GetSelectedData();
    // Compared before Port is overwritten: only a changed link brings its own transmission
    // interval, so an interval set by hand survives a save with the same link. The advanced page
    // is told at once, so that it shows the new value.
    if (link != s.Port) {
      s.TransmissionInterval = TransmissionIntervalFor(static_cast<int>(link));
      if (m_pSheet != nullptr) m_pSheet->Advanced().ShowTransmissionInterval(s.TransmissionInterval);
    }
    s.Port = link;
  }
  s.IPport00 = static_cast<DWORD>(m_nIPPort);
  if (m_comboSystem->currentIndex() >= 0) {
    // The reverse of CodeOfStored: one list code becomes the two stored values.
    const StoredSystem stored = StoredOfCode(static_cast<int>(m_comboSystem->GetSelectedData()));
    s.System = stored.system;
    s.DerurMille = stored.derurMille;
  }
  s.CAPI2032_DLL = m_strCapiDll;
  if (!CGenFuncs::IsCallNumber(m_strCallNumber.c_str())) {
    ui::MessageBox(this, PageString(IDS_LINE_CALL_NUMBER_CHARS), kMessageCaption, ui::MB_OK);
    m_editCallNumber->setFocus();
    // Marks the sheet's shared result as not valid, besides the FALSE that the caller gets.
    CSheetResult::Instance().valid = 0;
    return FALSE;
  }
  s.USBSaddr = m_strCallNumber;
  return TRUE;
}

// Adapts the page to the selected system: the nodes tab, the default port, the link and the
// enabled fields. With reset it also replaces the stored trunk range, which is meant for a system
// the user has just picked and not for loading. Without a selection or a known rule nothing
// changes.
void CTspUiPage1::ApplySystemType(BOOL reset) {
  if (m_comboSystem->currentIndex() < 0) return;
  const SystemCodeRule* rule = RuleOfCode(static_cast<int>(m_comboSystem->GetSelectedData()));
  if (rule == nullptr) return;
  if (m_pSheet != nullptr) m_pSheet->EnableNodesTab(rule->nodesTab ? TRUE : FALSE);
  // The system's default port is a text the page writes itself: it raises no change (the
  // user's pick of a system marks the change itself).
  if (rule->port != nullptr) {
    const QSignalBlocker quiet(m_editIPPort);
    m_editIPPort->setText(rule->port);
  }
  if (rule->tcpOnly) {
    // The link is selected before EnableLinkFields runs, because that method reads the selection.
    m_comboLink->SelectByData(kLinkTcpIp);
    m_comboLink->setEnabled(false);
  } else {
    m_comboLink->setEnabled(true);
  }
  EnableLinkFields();
  // Has to follow EnableLinkFields, which would otherwise enable the address and port again for a
  // TCP/IP link.
  if (!rule->directAddress) {
    m_ipAddress->setEnabled(false);
    m_editIPPort->setEnabled(false);
  }
  if (reset) {
    // The trunk range has no control on this page, so it goes straight into the store.
    Store().m_settings.TrunkLow = rule->trunkLow;
    Store().m_settings.TrunkHigh = rule->trunkHigh;
  }
}

// Enables each group of fields by the link's own flags. Without a selection or with an unknown
// link, the fields keep their state.
void CTspUiPage1::EnableLinkFields() {
  if (m_comboLink->currentIndex() < 0) return;
  const std::optional<LinkFields> fields = LinkFieldsOf(static_cast<int>(m_comboLink->GetSelectedData()));
  if (!fields) return;
  for (QWidget* w : {static_cast<QWidget*>(m_editCallNumber), static_cast<QWidget*>(m_editCapiDll),
                     static_cast<QWidget*>(m_editCapiController)}) {
    w->setEnabled(fields->s0);
  }
  m_comboBaudrate->setEnabled(fields->baud);
  m_ipAddress->setEnabled(fields->tcp);
  m_editIPPort->setEnabled(fields->tcp);
}

// Sets two flags: the page's own and the one in the settings object, which outlasts the page's.
void CTspUiPage1::MarkModified() {
  SetModified(true);
  Settings().m_bModified = TRUE;
}

void CTspUiPage1::OnSystemChange() {
  // TRUE because the user picked the system: its trunk range replaces the stored one.
  ApplySystemType(TRUE);
  MarkModified();
}

void CTspUiPage1::OnLinkChange() {
  EnableLinkFields();
  MarkModified();
}

BOOL CTspUiPage1::OnSetActive() {
  // Takes over whatever was written to the store while another page was active.
  LoadFromStore();
  // A system that forces TCP/IP shows it whatever link was stored; the list stays disabled.
  if (m_comboSystem->currentIndex() >= 0) {
    const SystemCodeRule* rule = RuleOfCode(static_cast<int>(m_comboSystem->GetSelectedData()));
    // Changes only the display; the store gets this link, and the interval that belongs to it, at
    // the next SaveToStore.
    if (rule != nullptr && rule->tcpOnly) m_comboLink->SelectByData(kLinkTcpIp);
  }
  return CPropertyPage::OnSetActive();
}

// FALSE for a refused call number keeps this page active, so the user can correct it.
BOOL CTspUiPage1::OnKillActive() { return SaveToStore(); }

BOOL CTspUiPage1::OnApply() {
  // The base class applies only after the values have reached the store.
  if (!SaveToStore()) return FALSE;
  return CPropertyPage::OnApply();
}

void CTspUiPage1::OnConfigImport() {
  // A failed import also gets past this line, and the page then shows whatever the store holds.
  if (!CGenFuncs::ImportConfigFile(Settings(), this)) return;
  LoadFromStore();
  ApplySystemType(FALSE);
  // As in OnInitDialog, puts the store's port back over the default that ApplySystemType wrote.
  UpdateData(false);
}

void CTspUiPage1::OnConfigExport() {
  // Saving first makes the file match what the page shows; a refused call number stops the export
  // before a file is asked for.
  if (SaveToStore()) CGenFuncs::ExportConfigFile(Settings(), this);
}

}  // namespace revi3de_ui
