/*
 * Runs the property sheet from its start-up checks to saving the configuration and telling the
 * service about it. The five pages are built on the same CRodoConfig and report through the shared
 * CSheetResult flags. OK and Apply both go through PressButton: the pages apply first, then the
 * user is asked, the configuration is saved and the service is notified. If the notice cannot be
 * delivered to a running service, a restart is offered.
 */
#include "RodoUI/rodo_sheet.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QBoxLayout>
#include <QPushButton>
#include <vector>

#include "RodoUI/rodo_strings.h"
#include "RodoUI/service_restart.h"
#include "config/debug_trace.h"
#include "config/rodo_config.h"
#include "controls/dlg_enter_ip.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "platform/state_root.h"

namespace {

constexpr char kServiceName[] = "ZaroVuduvov";
constexpr int kLinkTcpIp = 9;

int Message(QWidget* parent, UINT id, UINT type) {
  return ui::MessageBox(parent, rodo_ui::RodoString(id), rodo_ui::RodoString(rodo_ui::IDS_SHEET_CAPTION),
                        type);
}

CString ReadProviderString(CRodoConfig* config, const char* name, const char* fallback) {
  // The fallback is put in beforehand, so it stands when the read leaves the text alone.
  CString value = fallback;
  config->ReadRegistryStringFromKey("Revi_3de", name, value);
  return value;
}

}  // namespace

CRodoSheet::CRodoSheet(CRodoConfig* config, const QString& caption, QWidget* parent)
    : CPropertySheet(caption, parent, 0),
      m_pConfig(config),
      m_pageGeneral(config),
      m_pageNodes(config),
      m_pageAdvanced(config),
      m_pageVersion(config),
      m_pageFirewall(config) {
  ui::SetWindowModule(this, rodo_ui::RodoModule());
  // These calls fix the page order, which differs from that of the members. The topic list in
  // HelpOnDisplay is indexed by the same order, so the two must change together.
  AddPage(&m_pageGeneral);
  AddPage(&m_pageAdvanced);
  AddPage(&m_pageNodes);
  AddPage(&m_pageFirewall);
  AddPage(&m_pageVersion);
  m_pageGeneral.SetSheet(this);
  // The sheet and every page have help: a Help button beside Apply.
  if (auto* buttons = qobject_cast<QBoxLayout*>(layout()->itemAt(layout()->count() - 1)->layout())) {
    // The last item of the sheet's layout is taken as the button row; if it is not a box layout,
    // no Help button is added.
    buttons->addWidget(AddButton(ID_HELP, ui::Tr("Hilfe", "Help")));
  }
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

bool CRodoSheet::StartupChecks() {
  if (m_pConfig->m_bIpUnknown) {
    CDlgEnterIP dialog;
    if (dialog.DoModal() != IDOK) return false;
    m_pConfig->SetOwnIp(CRodoConfig::IpToString(dialog.m_dwIPAddress));
    // Loading again with the address just entered comes before the two checks below, so that they
    // judge the result of this load.
    m_pConfig->Load();
  }
  if (m_pConfig->m_bDbReadOnly) {
    Message(this, rodo_ui::IDS_DB_NOT_WRITABLE, ui::MB_OK | ui::MB_ICONERROR);
    return false;
  }
  if (!m_pConfig->m_bConfigLoaded) {
    Message(this, rodo_ui::IDS_DB_NOT_READ, ui::MB_OK | ui::MB_ICONERROR);
    return false;
  }
  return true;
}

INT_PTR CRodoSheet::DoModal() {
  if (!StartupChecks()) return 0;
  return CPropertySheet::DoModal();
}

BOOL CRodoSheet::OnInitDialog() {
  CPropertySheet::OnInitDialog();
  // The tab control must be installed on the sheet before tabs can be selected or disabled.
  m_tabCtrl.Install(this);
  m_tabCtrl.SelectTab(0);
  EnableNodesTab(m_pConfig->iLineUsage == kLinkTcpIp);
  return TRUE;
}

void CRodoSheet::EnableNodesTab(BOOL enable) {
  for (int i = 0; i < GetPageCount(); ++i) {
    // The tab is found by its page, not by a fixed index, so it stays right if the order of the
    // pages changes.
    if (GetPage(i) == &m_pageNodes) m_tabCtrl.EnableTab(i, enable);
  }
}

// The base class is not called, so the sheet stays open when a page refuses to apply.
void CRodoSheet::OnOK() { PressButton(true); }

void CRodoSheet::OnCommand(int id) {
  if (id == ui::ID_APPLY_NOW) {
    PressButton(false);
  } else if (id == ID_HELP) {
    OnHelp();
  } else {
    CPropertySheet::OnCommand(id);
  }
}

void CRodoSheet::PressButton(bool ok) {
  CSheetResult& result = CSheetResult::Instance();
  const bool applied = ApplyAll();
  if (applied && result.valid) SaveAndNotify();
  // The flag counts for one press only; without this reset, one refusal would block saving at
  // later presses too.
  result.valid = 1;
  if (applied && ok) EndDialog(IDOK);
}

void CRodoSheet::SaveAndNotify() {
  CSheetResult& result = CSheetResult::Instance();
  // Without a change the question is skipped and nothing is saved.
  if (!result.modified ||
      Message(this, rodo_ui::IDS_SAVE_QUESTION, ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES) {
    m_pageGeneral.SetModified(true);
    return;
  }
  if (!m_pConfig->Save(nullptr)) {
    Message(this, rodo_ui::IDS_SAVE_FAILED, ui::MB_OK | ui::MB_ICONERROR);
    return;
  }
  // The flag is cleared only after a successful save. After a No or a failed save it stays set, so
  // the next press asks again.
  result.modified = 0;
  NotifyService();
}

// Returns TRUE only when the notice was sent; a service that is not running gives FALSE without
// any question, and so does a restart. Both handles are closed before the socket is used.
BOOL CRodoSheet::NotifyService() {
  {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (manager == nullptr) return FALSE;
    SC_HANDLE service = OpenServiceA(manager, kServiceName, SERVICE_QUERY_STATUS);
    SERVICE_STATUS status{};
    const bool running = service != nullptr && QueryServiceStatus(service, &status) &&
                         status.dwCurrentState == SERVICE_RUNNING;
    if (service != nullptr) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    if (!running) return FALSE;
  }
  std::vector<CNodeInfo> nodes(static_cast<size_t>(std::max(m_pConfig->m_nNodes, 0)));
  if (!nodes.empty()) m_pConfig->GetNodes(nodes.data());
  // The only entry's port, else the first PBX node's; without an entry the General page's.
  int port = m_pConfig->iRodoListenerPort;
  if (nodes.size() == 1) port = nodes[0].iRodoListenerPort;
  if (nodes.size() >= 2) port = nodes[1].iRodoListenerPort;

  bool delivered = false;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The range is checked before the cast to 16 bits, where 65536 would turn into 0.
  if (fd >= 0 && port > 0 && port <= 65535) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // The notice goes to the local machine only, where the service was just found running.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      // The change notice: one block with header 26 80 01 and the payload "A".
      static const unsigned char kNotice[4] = {0x26, 0x80, 0x01, 0x41};
      // MSG_NOSIGNAL turns a connection closed by the other side into an error instead of a
      // SIGPIPE that would end the process. No reply is awaited, so success means that the socket
      // accepted all four bytes.
      delivered = ::send(fd, kNotice, sizeof kNotice, MSG_NOSIGNAL) == sizeof kNotice;
    }
  }
  if (fd >= 0) ::close(fd);
  if (delivered) return TRUE;
  config::DebugTrace("CConfig:    Notify changes: could not contact Rodo.\n");
  if (Message(this, rodo_ui::IDS_RESTART_QUESTION, ui::MB_YESNO | ui::MB_ICONQUESTION) ==
      ui::IDYES) {
    if (!RestartService(kServiceName, m_sleep)) {
      Message(this, rodo_ui::IDS_RESTART_FAILED, ui::MB_OK | ui::MB_ICONERROR);
    }
  }
  return FALSE;
}

ui::HelpPage CRodoSheet::HelpOnDisplay() const {
  const bool german = ReadProviderString(m_pConfig, "SetupUserLng", "GB") == "D";
  const bool single = ReadProviderString(m_pConfig, "Vuzize460", "Yes") == "No";
  std::string folder, context;
  // The single setting takes precedence over the system type. For example, system 5 with German
  // and the third tab active gives a folder ending in DE/460MN/ and the topic IDD_NODES.
  if (single) {
    folder = "/Help/Vuzize TAPI/EN/410/";
    context = "?single=true&context=tapi410";
  } else if (m_pConfig->iSystem == 5 || m_pConfig->iSystem == 3) {
    folder = "/Help/Vuzize TAPI/EN/460MN/";
    context = "?single=true&context=tapi460multinode";
  } else {
    folder = "/Help/Vuzize TAPI/EN/460SN/";
    context = "?single=true&context=tapi460singlenode";
  }
  // Each of the three folders contains /EN/, so find succeeds here; a new folder without it would
  // make replace throw.
  if (german) folder.replace(folder.find("/EN/"), 4, "/DE/");
  static const char* const kTopics[] = {"IDD_GENERAL", "IDD_ADVANCED", "IDD_NODES",
                                        "IDD_CTI_FIREWALL", "IDD_VERSION"};
  const int active = GetActiveIndex();
  // An index outside the list falls back to the General topic.
  std::string topic = active >= 0 && active < 5 ? kTopics[active] : kTopics[0];
  // The help pages lie below the state root.
  return {platform::StateRoot() + folder + "index.htm", context + "&topic=" + topic};
}

void CRodoSheet::OnHelp() { ui::ShowHelp(this, HelpOnDisplay()); }
