/*
 * Shows the settings of a single station and its system in one dialog and writes them back through
 * the settings facade. DoModal reads the registry first; OnInitDialog then copies store values to
 * members and members to controls. Edits set the shared modified flag and enable Apply.
 * OnApplyButton asks for confirmation, SaveToStore checks and copies the values into the store,
 * and only then is the registry written. OnOK goes the same way and uses the shared sheet result
 * to learn whether a check failed.
 */
#include "TSP/Revi_3de_UI/dlg_main0l.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Asn1/asn1_file.h"
#include "TSP/Revi_3de/store/zevo_reg.h"
#include "TSP/Revi_3de_UI/gen_funcs.h"
#include "TSP/Revi_3de_UI/settings.h"
#include "TSP/Revi_3de_UI/ui_strings.h"
#include "TSP/Revi_3de_UI/version_dialogs.h"
#include "controls/data_combo_box.h"
#include "controls/tab_ctrl_ex.h"
#include "platform/state_root.h"
#include "platform/ui/ui_controls.h"

namespace revi3de_ui {
namespace {

// The link values double as offsets from IDS_LINK_FIRST, so value 9 has its text at IDS_LINK_FIRST
// + 9. OnInitDialog adds 1 to 8 between these two.
constexpr DWORD kLinkS0 = 0;
constexpr DWORD kLinkTcpIp = 9;
// Applied twice: as the limit of the edit fields and again as a check in DoDataExchange.
constexpr int kMaxCallNumber = 12;

// The systems of the list, in list order: item data and text.
struct SystemEntry {
  // The value kept as SystemUI in the store; it is not the position in the list.
  DWORD data;
  UINT text;
};
// The order matters: LoadFromStore selects the first entry, system 3, when the stored value is not
// in the list.
constexpr SystemEntry kSystems[] = {{3, IDS_SYSTEM_RODO},       {2, IDS_SYSTEM_DUO},
                                    {6, IDS_SYSTEM_VERUDOD_EE}, {5, IDS_SYSTEM_CENTO},
                                    {4, IDS_SYSTEM_MILLE},      {7, IDS_SYSTEM_DOZUDEZ}};

QLabel* Label(QWidget* parent, const QString& text, int id = 0) {
  auto* label = new QLabel(text, parent);
  if (id != 0) ui::SetControlId(label, id);
  return label;
}

// A maxLength of 0 leaves the limit that Qt sets itself.
QLineEdit* Edit(QWidget* parent, int id, int maxLength = 0) {
  auto* edit = new QLineEdit(parent);
  ui::SetControlId(edit, id);
  if (maxLength > 0) edit->setMaxLength(maxLength);
  return edit;
}

}  // namespace

CDlgMain0L::CDlgMain0L(QWidget* parent, CSettings* settings)
    : CDialog(parent), m_pSettings(settings) {
  ui::SetWindowModule(this, UiModule());
  setWindowTitle("Vuzize TAPI 410 V2.0");
  // Above every other window.
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  auto* grid = new QGridLayout;
  int row = 0;
  // Captures row by reference, so every call moves on to the next grid line, as do the direct uses
  // of row++ further down.
  auto addRow = [&](QWidget* label, QWidget* field) {
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    ++row;
  };
  m_system = new CDataComboBox(this);
  ui::SetControlId(m_system, IDC_SYSTEM);
  addRow(Label(this, "System:"), m_system);
  m_link = new CDataComboBox(this);
  ui::SetControlId(m_link, IDC_LINK);
  addRow(Label(this, ui::Tr("CSTA-Link:", "CSTA link:")), m_link);
  addRow(Label(this, ui::Tr("Rufnummer:", "Call number:"), 1027), Edit(this, IDC_CALL_NUMBER, kMaxCallNumber));
  addRow(Label(this, "Name:", 1028), Edit(this, IDC_NAME));
  // The S0 and trunk code fields exist for the exchange but are never shown.
  struct Hidden {
    const char* german;
    const char* english;
    int labelId;
    int id;
    int maxLength;
  };
  const Hidden hidden[] = {{"USBSRufnummer:", "USBS Call number:", 1108, IDC_USBS, kMaxCallNumber},
                           {"CAPI-DLL:", "CAPI DLL:", 1109, IDC_CAPI_DLL, 0},
                           {"CAPI-Controller:", "CAPI controller:", 1110, IDC_CAPI_CONTROLLER, 0},
                           {"Ltg. Kennzahl Start:", "Trunk access code start:", 1113, IDC_TRUNK_LOW, 0},
                           {"Ltg. Kennzahl Ende:", "Trunk access code end:", 1114, IDC_TRUNK_HIGH, 0}};
  // EnableLinkFields, SaveToStore and the signal connections below also fetch some of these by id,
  // so the controls have to exist even though nobody sees them. They are put in no layout.
  for (const Hidden& h : hidden) {
    QLabel* label = Label(this, ui::Tr(h.german, h.english), h.labelId);
    QLineEdit* edit = Edit(this, h.id, h.maxLength);
    label->hide();
    edit->hide();
  }
  m_ipAddress = new ui::CIPAddressCtrl(this);
  ui::SetControlId(m_ipAddress, IDC_IP_ADDRESS);
  addRow(Label(this, ui::Tr("IP-Adresse:", "IP address:"), 1111), m_ipAddress);
  addRow(Label(this, ui::Tr("IP-Port:", "IP port:"), 1112), Edit(this, IDC_IP_PORT));
  auto* trace = new QCheckBox("Trace", this);
  ui::SetControlId(trace, IDC_TRACE);
  grid->addWidget(trace, row++, 1);

  // The versions of the components.
  auto* versions = new QGridLayout;
  struct VersionRow {
    const char* label;
    int id;
  };
  const VersionRow rows[] = {{"Version:", IDC_VERSION},          {"TSP-Version:", IDC_TSP_VERSION},
                             {"UI-Version:", IDC_UI_VERSION},    {"ASN1-Version:", IDC_ASN1_VERSION},
                             {"LIB2-Version:", IDC_LIB2_VERSION}, {"LIB3-Version:", IDC_LIB3_VERSION}};
  int v = 0;
  for (const VersionRow& r : rows) {
    QLabel* label = Label(this, r.label);
    QLabel* text = Label(this, QString(), r.id);
    // Every version except the product's own is shown greyed.
    if (r.id != IDC_VERSION) text->setEnabled(false);
    if (r.id == IDC_LIB2_VERSION) {
      label->hide();
      text->hide();
    }
    versions->addWidget(label, v, 0);
    versions->addWidget(text, v, 1);
    ++v;
  }
  grid->addLayout(versions, row++, 0, 1, 2);

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(AddButton(IDOK, ui::Tr("OK", "&OK"), true));
  m_apply = AddButton(IDC_APPLY, ui::Tr("&Übernehmen", "&Apply"));
  buttons->addWidget(m_apply);
  buttons->addWidget(AddButton(IDC_IMPORT, ui::Tr("Konfig &Import", "Config I&mport")));
  buttons->addWidget(AddButton(IDC_EXPORT, ui::Tr("Konfig &Export", "Config E&xport")));
  buttons->addWidget(AddButton(IDC_INFO, "I&nfo"));
  buttons->addWidget(AddButton(IDC_HELP, ui::Tr("&Hilfe", "&Help")));
  buttons->addWidget(AddButton(IDCANCEL, ui::Tr("Abbrechen", "&Cancel")));
  buttons->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(grid, 1);
  layout->addLayout(buttons);

  // activated is emitted only when the user picks an entry. Selecting an entry from LoadFromStore
  // therefore does not run OnSystemChange, which would replace the stored port with a default.
  QObject::connect(m_system, &QComboBox::activated, this, [this](int) { OnSystemChange(); });
  QObject::connect(m_link, &QComboBox::activated, this, [this](int) { OnLinkChange(); });
  for (int id : {IDC_CALL_NUMBER, IDC_NAME, IDC_USBS, IDC_CAPI_DLL, IDC_CAPI_CONTROLLER,
                 IDC_IP_PORT, IDC_TRUNK_LOW, IDC_TRUNK_HIGH}) {
    // The cast is unchecked, so only ids of line edits may be added to this list.
    auto* edit = static_cast<QLineEdit*>(GetDlgItem(id));
    // textChanged also fires when the program sets the text, hence the check for locked
    // notifications before the settings count as modified.
    QObject::connect(edit, &QLineEdit::textChanged, this, [this] {
      if (!NotificationsLocked()) OnFieldChange();
    });
  }
  for (int i = 0; i < 4; ++i) {
    // textEdited reports only what the user types, so SetAddress needs no such check.
    QObject::connect(m_ipAddress->Field(i), &QLineEdit::textEdited, this, [this] { OnFieldChange(); });
  }
  QObject::connect(trace, &QCheckBox::clicked, this, [this] { OnFieldChange(); });
}

CSettings& CDlgMain0L::Settings() const {
  return m_pSettings != nullptr ? *m_pSettings : CSettings::Instance();
}

// Gives null when the facade holds a store of another type. LoadFromStore uses the result without
// testing it and relies on DoModal having turned that case away.
revi3de::COLMReg* CDlgMain0L::Store() const {
  return dynamic_cast<revi3de::COLMReg*>(Settings().Store());
}

void CDlgMain0L::Message(UINT id) {
  QString text;
  ui::LoadResString(revi3de_ui::UiModule(), id, text);
  ui::MessageBox(this, text, kMessageCaption, ui::MB_OK);
}

// Returns 0 after a message, without showing the dialog, if the store has the wrong type or its
// registry values cannot be read.
INT_PTR CDlgMain0L::DoModal() {
  revi3de::COLMReg* store = Store();
  if (store == nullptr || !store->ReadRegistry()) {
    Message(IDS_REGISTRY_NOT_READ);
    return 0;
  }
  return CDialog::DoModal();
}

// Fills the lists before LoadFromStore, because SelectByData can only find entries that are
// already there.
BOOL CDlgMain0L::OnInitDialog() {
  // The caption of every box of the class library that the dialog shows.
  UiModule().SetAppName(kMessageCaption);
  revi3de::COLMReg* store = Store();
  // The product version in bold.
  auto* version = static_cast<QLabel*>(GetDlgItem(IDC_VERSION));
  QFont bold("MS Sans Serif");
  bold.setPixelSize(12);
  bold.setWeight(QFont::Bold);
  bold.setStyleHint(QFont::SansSerif);
  version->setFont(bold);
  if (store != nullptr) {
    CString product;
    store->ReadRegString("ITILVersion", product);
    // Without a stored product version the version of the provider file stands in.
    if (product.empty()) product = CGenFuncs::GetFileVersion("Revi_3de.tsp");
    SetDlgItemText(IDC_VERSION, product);
    SetDlgItemText(IDC_TSP_VERSION, CGenFuncs::GetFileVersion("Revi_3de.tsp"));
    SetDlgItemText(IDC_UI_VERSION, CGenFuncs::GetFileVersion("Vad3orIR.dll"));
    SetDlgItemText(IDC_ASN1_VERSION, CGenFuncs::GetFileVersion(kAsn1ServerFile));
    SetDlgItemText(IDC_LIB3_VERSION, store->m_settings.CSTA3_LIB);
    m_strCallNumber = store->GetStationID(m_nStationIndex);
    m_strName = store->GetStationName(m_nStationIndex);
    // There is no control for the flags; they are kept so that SaveToStore can pass them back
    // unchanged.
    m_dwStationFlags = store->GetStationFlag(m_nStationIndex);
  }
  for (const SystemEntry& e : kSystems) m_system->AddResString(e.text, e.data);
  m_link->AddResString(IDS_LINK_FIRST, kLinkS0);
  for (DWORD com = 1; com <= 8; ++com) m_link->AddResString(IDS_LINK_FIRST + com, com);
  m_link->AddResString(IDS_LINK_FIRST + kLinkTcpIp, kLinkTcpIp);
  // The user cannot choose the link directly; ApplySystem derives it from the system.
  m_link->setEnabled(false);
  if (store != nullptr) {
    LoadFromStore();
    ApplySystem();
  }
  // Has to come after ApplySystem, which enables Apply through EnableLinkFields although nothing
  // has been edited yet.
  m_apply->setEnabled(false);
  UpdateData(false);
  return TRUE;
}

// Copies between controls and members in the direction pDX gives. Each range or length check
// follows the exchange of its own field, so that it sees the new value.
void CDlgMain0L::DoDataExchange(ui::CDataExchange* pDX) {
  ui::DDX_Text(pDX, IDC_CAPI_DLL, m_strCapiDll);
  ui::DDX_Text(pDX, IDC_CAPI_CONTROLLER, m_dwCapiController);
  ui::DDV_MinMaxInt(pDX, static_cast<int>(m_dwCapiController), 0, 999);
  ui::DDX_Text(pDX, IDC_IP_PORT, m_dwIpPort);
  ui::DDX_Text(pDX, IDC_USBS, m_strUsbs);
  ui::DDV_MaxChars(pDX, m_strUsbs, kMaxCallNumber);
  ui::DDX_Text(pDX, IDC_TRUNK_LOW, m_strTrunkLow);
  ui::DDX_Text(pDX, IDC_TRUNK_HIGH, m_strTrunkHigh);
  ui::DDX_Text(pDX, IDC_NAME, m_strName);
  ui::DDX_Text(pDX, IDC_CALL_NUMBER, m_strCallNumber);
  ui::DDV_MaxChars(pDX, m_strCallNumber, kMaxCallNumber);
  // The Trace box is the store's value itself.
  if (revi3de::COLMReg* store = Store()) {
    int trace = store->m_settings.Trace != 0 ? 1 : 0;
    ui::DDX_Check(pDX, IDC_TRACE, trace);
    // A save exchange changes the store's value in memory at once, also when it comes from
    // OnSystemChange. The registry gets it only with the store's Save.
    if (pDX->m_bSaveAndValidate) store->m_settings.Trace = static_cast<DWORD>(trace);
  }
}

// Brings the store's settings into the members and controls. The station's number and name are not
// among them; OnInitDialog reads those.
void CDlgMain0L::LoadFromStore() {
  revi3de::ZevoSettings& s = Store()->m_settings;
  m_dwCapiController = s.CAPIcontroller;
  m_ipAddress->SetAddress(s.IPaddress00);
  // Port 0 means none was set. The default, 8001 for system 3 and 7001 for the others, is written
  // to the store as well as shown.
  if (s.IPport00 == 0) s.IPport00 = s.SystemUI == 3 ? 8001 : 7001;
  m_dwIpPort = s.IPport00;
  // An unknown link leaves the list without a selection, while an unknown system falls back to the
  // first entry.
  if (m_link->SelectByData(s.Port) == CB_ERR) m_link->setCurrentIndex(-1);
  if (m_system->SelectByData(s.SystemUI) == CB_ERR) m_system->setCurrentIndex(0);
  m_strCapiDll = s.CAPI2032_DLL;
  m_strUsbs = s.USBSaddr;
  m_strTrunkLow = s.TrunkLow;
  m_strTrunkHigh = s.TrunkHigh;
  UpdateData(false);
}

// Selects the link that belongs to the chosen system: 0 for system 1, 9 for systems 2 to 7. With
// any other value, such as CB_ERR when nothing is selected, link and fields stay as they are.
void CDlgMain0L::ApplySystem() {
  const DWORD system = m_system->GetSelectedData();
  DWORD link;
  if (system == 1) {
    link = kLinkS0;
  } else if (system >= 2 && system <= 7) {
    link = kLinkTcpIp;
  } else {
    return;
  }
  m_link->SelectByData(link);
  EnableLinkFields();
}

// Enables the fields that fit the selected link. Links 1 to 8 are neither S0 nor TCP/IP, so both
// groups are disabled for them. Apply is enabled whatever the link is.
void CDlgMain0L::EnableLinkFields() {
  const DWORD link = m_link->GetSelectedData();
  // CB_ERR is negative and the data is unsigned, so it has to be cast before the comparison.
  if (link != static_cast<DWORD>(CB_ERR)) {
    const bool s0 = link == kLinkS0;
    const bool tcp = link == kLinkTcpIp;
    for (int id : {IDC_USBS, IDC_CAPI_DLL, IDC_CAPI_CONTROLLER}) GetDlgItem(id)->setEnabled(s0);
    for (int id : {IDC_IP_ADDRESS, IDC_IP_PORT}) GetDlgItem(id)->setEnabled(tcp);
  }
  m_apply->setEnabled(true);
}

void CDlgMain0L::OnSystemChange() {
  // Fetches what the user has typed before the defaults are set. Otherwise the UpdateData(false)
  // at the end would put older member values back into the fields.
  UpdateData(true);
  ApplySystem();
  struct Defaults {
    DWORD system;
    const char* low;  // null: unchanged
    const char* high;
    DWORD port;  // 0: unchanged
  };
  static const Defaults kDefaults[] = {{1, "7801", "7920", 0}, {2, "801", "816", 7001},
                                       {3, nullptr, nullptr, 8001}, {4, "7801", "7920", 7001},
                                       {5, "7801", "7840", 7001}, {6, "7801", "7840", 7001},
                                       {7, "##700", "##949", 8800}};
  const DWORD system = m_system->GetSelectedData();
  // Used when no table entry matches. A match replaces it: system 7 sets the codes "##700" to
  // "##949" and port 8800, system 3 sets port 8001 and keeps the codes, and system 1 has port 0,
  // which keeps the port shown.
  DWORD port = 7001;
  for (const Defaults& d : kDefaults) {
    if (d.system != system) continue;
    if (d.low != nullptr) {
      m_strTrunkLow = d.low;
      m_strTrunkHigh = d.high;
    }
    port = d.port;
  }
  if (port != 0) m_dwIpPort = port;
  UpdateData(false);
  Settings().m_bModified = TRUE;
  m_apply->setEnabled(true);
}

void CDlgMain0L::OnLinkChange() {
  EnableLinkFields();
  Settings().m_bModified = TRUE;
  m_apply->setEnabled(true);
}

void CDlgMain0L::OnFieldChange() {
  Settings().m_bModified = TRUE;
  m_apply->setEnabled(true);
}

// Copies the dialog's values into the store in memory and returns FALSE if a station check fails.
// The general settings are assigned before those checks, so they are in the store even then; the
// callers save or export only after TRUE.
BOOL CDlgMain0L::SaveToStore() {
  revi3de::COLMReg* store = Store();
  if (store == nullptr) return FALSE;
  revi3de::ZevoSettings& s = store->m_settings;
  UpdateData(true);
  s.CAPIcontroller = m_dwCapiController;
  DWORD address = 0;
  m_ipAddress->GetAddress(address);
  // The restart message appears only when the address differs from the stored one, so applying
  // twice does not repeat it.
  if (address != s.IPaddress00) {
    s.IPaddress00 = address;
    Message(IDS_RESTART_NEEDED);
  }
  s.IPport00 = m_dwIpPort;
  s.Port = m_link->GetSelectedData();
  s.SystemUI = m_system->GetSelectedData();
  // The dialog's systems 3 to 7 are all stored as System 2, while SystemUI keeps the exact choice.
  // Picking 5 gives SystemUI 5 and System 2; 1 and 2 are the same in both.
  s.System = s.SystemUI >= 3 && s.SystemUI <= 7 ? 2 : s.SystemUI;
  s.CAPI2032_DLL = m_strCapiDll;
  s.TrunkLow = m_strTrunkLow;
  s.TrunkHigh = m_strTrunkHigh;
  // The checks do not stop at the first failure. Each one shows its own message and moves the
  // focus, so the last field that failed ends up with it.
  BOOL result = TRUE;
  if (CGenFuncs::IsCallNumber(m_strUsbs.c_str())) {
    s.USBSaddr = m_strUsbs;
  } else {
    Message(IDS_LINE_CALL_NUMBER_CHARS);
    GetDlgItem(IDC_USBS)->setFocus();
    result = FALSE;
  }
  if (CGenFuncs::IsCallNumber(m_strCallNumber.c_str())) {
    store->m_sOLMStationID = m_strCallNumber;
  } else {
    Message(IDS_LINE_CALL_NUMBER_CHARS);
    GetDlgItem(IDC_CALL_NUMBER)->setFocus();
    result = FALSE;
  }
  store->m_sOLMStationName = m_strName;
  if (m_strCallNumber.empty()) {
    Message(IDS_LINE_CALL_NUMBER_EMPTY);
    GetDlgItem(IDC_CALL_NUMBER)->setFocus();
    result = FALSE;
  } else if (m_strName.empty()) {
    // An empty name is reported only once the call number is filled in.
    Message(IDS_LINE_NAME_EMPTY);
    GetDlgItem(IDC_NAME)->setFocus();
    result = FALSE;
  }
  // The station's values reach the registry only with values that passed every check.
  if (result) {
    store->SetStation(m_nStationIndex, m_strCallNumber.c_str(), m_strName.c_str(),
                      m_dwStationFlags);
  }
  return result;
}

// Saves only if something was modified and the user answers Yes. After No the modified flag stays
// set, so the next attempt asks again.
void CDlgMain0L::OnApplyButton() {
  CSettings& settings = Settings();
  // Cleared first so that a Yes from an earlier call cannot count for this one.
  settings.m_bConfirmed = FALSE;
  if (settings.m_bModified) {
    QString text;
    ui::LoadResString(revi3de_ui::UiModule(), IDS_SAVE_QUESTION, text);
    if (ui::MessageBox(this, text, kMessageCaption, ui::MB_YESNO | ui::MB_ICONQUESTION) ==
        ui::IDYES) {
      settings.m_bConfirmed = TRUE;
    }
    settings.m_bAsked = TRUE;
  }
  if (!settings.m_bConfirmed) return;
  if (!SaveToStore()) {
    // Tells OnOK to keep the dialog open so that the user can correct the field.
    CSheetResult::Instance().valid = 0;
    return;
  }
  revi3de::COLMReg* store = Store();
  // The outcome is read from m_bWriteFailed afterwards. A failed write closes the dialog with
  // result 0.
  store->Save(TRUE);
  if (store->m_bWriteFailed) {
    Message(IDS_REGISTRY_NOT_WRITTEN);
    EndDialog(0);
    return;
  }
  m_apply->setEnabled(false);
  // Reached only after a successful write; every earlier exit leaves the values marked as unsaved.
  settings.m_bModified = FALSE;
}

void CDlgMain0L::OnOK() {
  CSheetResult& result = CSheetResult::Instance();
  // Must be set before OnApplyButton, which only ever clears it. When nothing was modified or the
  // user answers No it stays 1, and the dialog closes without saving.
  result.valid = 1;
  OnApplyButton();
  if (!isVisible()) return;  // closed by a failed write
  if (result.valid) EndDialog(IDOK);
}

void CDlgMain0L::OnCommand(int id) {
  switch (id) {
    case IDC_APPLY:
      OnApplyButton();
      break;
    case IDC_IMPORT:
      OnConfigImport();
      break;
    case IDC_EXPORT:
      OnConfigExport();
      break;
    case IDC_INFO:
      OnInfo();
      break;
    case IDC_HELP:
      OnHelpButton();
      break;
    default:
      break;
  }
}

// Qt passes a key event on to the parent when the focused control ignores it, so F1 pressed in a
// field can arrive here. Returning true ends its handling.
bool CDlgMain0L::event(QEvent* e) {
  // The help key.
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1) {
    OnHelpButton();
    return true;
  }
  return CDialog::event(e);
}

void CDlgMain0L::OnConfigImport() {
  char path[MAX_PATH + 1] = {};
  if (!CGenFuncs::ConfirmImport(path, this)) return;
  // The values go into the store, and LoadFromStore then refreshes the controls whatever the
  // result was. Only result 1 marks the settings as modified.
  const int result = Settings().ImportConfig(path);
  CGenFuncs::ReportImportResult(path, result, 0);
  LoadFromStore();
  // What was imported is saved by the next OK or Apply, as in the sheet.
  if (result == 1) OnFieldChange();
}

void CDlgMain0L::OnConfigExport() {
  // The export reads from the store, so the values on screen must get there first. If a check
  // fails, no file name is asked for.
  if (!SaveToStore()) return;
  char path[MAX_PATH + 1] = {};
  if (!CGenFuncs::ConfirmExport(path, this)) return;
  CGenFuncs::ReportExportResult(path, Settings().ExportConfig(path));
}

void CDlgMain0L::OnInfo() {
  CAboutDlg dialog(this);
  dialog.DoModal();
}

// Chooses the help folder by the stored setup language. Only "D" leads to the German pages; every
// other value, including the preset "GB", leads to the English ones.
ui::HelpPage CDlgMain0L::HelpOnDisplay() const {
  CString language = "GB";
  if (revi3de::COLMReg* store = Store()) store->ReadRegString("SetupUserLng", language);
  const std::string folder =
      language == "D" ? "/Help/Vuzize TAPI/DE/410/" : "/Help/Vuzize TAPI/EN/410/";
  // The help pages lie below the state root.
  return {platform::StateRoot() + folder + "index.htm",
          "?single=true&context=tapi410&topic=IDD_DLGMAIN_OL"};
}

void CDlgMain0L::OnHelpButton() { ui::ShowHelp(this, HelpOnDisplay()); }

}  // namespace revi3de_ui
