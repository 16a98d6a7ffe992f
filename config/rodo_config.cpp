#include "config/rodo_config.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "config/debug_trace.h"
#include "config/rodo_config_internal.h"
#include "config/rodo_event_log.h"
#include "config/settings_recordsets.h"
#include "config/topology_recordsets.h"
#include "platform/event_log.h"
#include "platform/odbc/config_data_source.h"
#include "platform/odbc/odbc_setup.h"
#include "platform/odbc/sql_text.h"
#include "platform/version.h"

using odbc::SqlFixed;
using odbc::SqlInteger;

namespace rodo_config {

void Trace(const std::string& text) { config::DebugTrace("CConfig:    " + text); }

std::string Connect() {
  // "DSN=MS Access Database;DBQ=<system directory>/DaruduDaveru.mdb;"
  return config::DefaultConnect().substr(5);
}

void OpenDatabase(CDatabase& db) { db.OpenEx(Connect().c_str(), CDatabase::noOdbcDialog); }

DWORD AddressFromColumn(double value) {
  if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return 0;
  return static_cast<DWORD>(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

double AddressToColumn(DWORD address) { return static_cast<double>(address); }

std::string AddressFilter(DWORD address) {
  return "biRodoIPAddress = " + SqlFixed(AddressToColumn(address));
}

}  // namespace rodo_config

using rodo_config::AddressFilter;
using rodo_config::AddressFromColumn;
using rodo_config::Trace;

namespace {

constexpr const char* kServiceFile = "ZaroVuduvov.exe";
constexpr const char* kDefaultCapiDll = "CAPI2032.DLL";

// The file name of a library named by the database: its last path element, which the module
// loader looks up in the plug-in directory only. A name without one gives the default.
CString PluginFileName(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  if (file.empty() || file == "." || file == "..") file = kDefaultCapiDll;
  return file;
}

void OpenOrRequery(CFilteringRecordSet& rs, const std::string& filter) {
  rs.m_strFilter = filter;
  if (rs.IsOpen()) {
    rs.Requery();
  } else {
    rs.Open();
  }
}

}  // namespace

CRodoConfig::CRodoConfig()
    : iLineUsage(9),
      bTraceFile(0),
      sCallNumber("891"),
      sCSTAPassword("58585"),
      sCSTAUser("AMHOST"),
      iCSTAReestablishPeriod(20),
      iHeartbeatTimeout(10),
      iHeartbeatPeriod(15),
      iSystem(5),
      iBaudrate(9600),
      iTransmissionInterval(50),
      iConsistencyTestPeriod(60),
      iCSTAInvokeTimeout(120),
      byCapiController(1),
      sCapiDll(kDefaultCapiDll),
      iRodoListenerPort(7700),
      biRodoIPAddress(0),
      m_bIpUnknown(0),
      m_nNodes(0),
      m_cntOwnRodo(0),
      m_bConfigLoaded(0),
      m_bDbReadOnly(0),
      m_bOwnRowCreated(0),
      m_bExplicitIP(0) {
  RegisterInstance(this);
}

CRodoConfig::~CRodoConfig() {
  Trace("Destructor called\n");
  m_mapNodes.RemoveAll();
  m_mapRemovedNodes.RemoveAll();
  m_arrLineClients.RemoveAll();
  m_arrRemovedLineClients.RemoveAll();
  m_mapCstaClients.RemoveAll();
  m_mapTapiClients.RemoveAll();
  m_mapLineClients.RemoveAll();
  UnregisterInstance(this);
}

CRodoConfig* CRodoConfig::GetInstance() {
  static CRodoConfig config;  // destroyed at process exit
  return static_cast<CRodoConfig*>(CConfig::GetInstance());
}

// Load ----------------------------------------------------------------------------------------

void CRodoConfig::ReportLoadError(const std::string& text) {
  rodo_log::LogEvent(EVENTLOG_ERROR_TYPE, rodo_log::kCategoryConfiguration,
                     rodo_log::MSG_CONFIGURATION_DATA, text.c_str());
}

void CRodoConfig::ReadLoginDefaults() {
  // The login of a new own row; the settings' defaults are the members' defaults.
  ReadRegistryString("CSTAUser", sCSTAUser);
  ReadRegistryString("CSTAPassword", sCSTAPassword);
}

void CRodoConfig::InstallDsn() {
  static const char kAttributes[] = "DSN=MS Access Database\0";  // and the literal's own NUL
  try {
    if (!odbc::SQLConfigDataSource(nullptr, odbc::kAddSystemDsn, odbc::kAccessDriver,
                                   kAttributes) &&
        !odbc::SQLConfigDataSource(nullptr, odbc::kAddSystemDsn, odbc::kAccessDriverAccdb,
                                   kAttributes)) {
      Trace("Could not install DSN - Possibly the Driver is not installed\n");
      ReportLoadError("Could not install DSN - Possibly the Driver is not installed");
    }
  } catch (...) {
    Trace("Could not install DSN - Exception in SQLConfigDataSource\n");
    ReportLoadError("Error adding the DSN");
  }
}

BOOL CRodoConfig::Load() {
  std::lock_guard lock(m_mutex);
  Trace("> Load\n");
  // Tells whether this load created the own row.
  m_bOwnRowCreated = 0;
  CConfig::Load();
  ReadLoginDefaults();
  InstallDsn();
  try {
    DetermineOwnIp();
    LoadGlobalSettings();

    CDatabase db;
    rodo_config::OpenDatabase(db);
    CRodoRecordSet rodo(&db);
    rodo.m_strFilter = AddressFilter(biRodoIPAddress) + " AND bFlagDelete = 0";
    rodo.m_strSort = "cntRodo";
    rodo.Open();
    rodo.MoveFirst();  // no row: missing data

    m_mapNodes.RemoveAll();
    m_mapNodes.InitHashTable(101);
    CBoxRecordSet box(&db);
    for (; !rodo.IsEOF(); rodo.MoveNext()) {
      CNodeInfo node;
      node.iRodoListenerPort = rodo.m_iRodoListenerPort;
      node.cntRodo = rodo.m_cntRodo;
      node.bTraceFile = rodo.m_bTraceFile;
      // A row without a node is the own row; another such row of this host is a node row whose
      // Box was deleted, which stays a node without its Box.
      const bool own = rodo.m_cntBox == 0 && (m_cntOwnRodo == 0 || rodo.m_cntRodo == m_cntOwnRodo);
      if (own) {
        node.cntBox = 0;
        node.iVNode = 0;
      } else if (rodo.m_cntBox != 0) {
        OpenOrRequery(box, "cntBox = " + SqlInteger(rodo.m_cntBox) + " AND bFlagDelete = 0");
        if (box.GetRecordCount() > 0) {
          box.MoveFirst();
          node.dwIPAddress = StringToIp(box.m_sIP);
          node.sBoxName = box.m_sBoxName;
          node.iVNode = box.m_iVNode;
          node.iIPPort = box.m_iIPPort;
          node.cntBox = box.m_cntBox;
        }
      }
      m_mapNodes.SetAt(rodo.m_cntRodo, node);
    }
    m_nNodes = m_mapNodes.GetCount();
    if (box.IsOpen()) box.Close();

    LoadClientLists(db);
    m_bConfigLoaded = 1;
    rodo.Close();
    StoreVersion(GetFileVersion(kServiceFile));
    db.Close();
  } catch (const CDBException& e) {
    const std::string text = "Rodo Config: Error loading data: " + std::string(e.what()) + "\n";
    config::DebugTrace(text);
    ReportLoadError(text);
    m_bConfigLoaded = 0;
  } catch (...) {
    Trace("Unknown exception caught in Load()\n");
    ReportLoadError("Unknown error loading data");
    m_bConfigLoaded = 0;
  }
  if (::access(odbc::ConfigurationDatabasePath().c_str(), W_OK) != 0) m_bDbReadOnly = 1;
  Trace("< Load\n");
  return TRUE;
}

BOOL CRodoConfig::DetermineOwnIp() {
  CString ip = GetLocalIpAddress();
  if (m_bExplicitIP) ip = m_sExplicitIP;
  if (!ip.empty() && ip != "127.0.0.1" && ip != "0.0.0.0") {
    WriteRegistryString("IP_ADDRESS", ip.c_str());
    m_bIpUnknown = 0;
  } else {
    ip.clear();
    ReadRegistryString("IP_ADDRESS", ip);
    m_bIpUnknown = ip.empty() ? 1 : 0;
  }
  biRodoIPAddress = ip.empty() ? 0 : StringToIp(ip);
  return TRUE;
}

bool CRodoConfig::QueryHostName(std::string& name) {
  char host[260] = {};
  if (::gethostname(host, sizeof host - 1) != 0) return false;
  name = host;
  return true;
}

bool CRodoConfig::QueryHostAddresses(const std::string& name, std::vector<std::string>& addresses) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0) return false;
  for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
    addresses.push_back(IpToString(ntohl(in->sin_addr.s_addr)));
  }
  ::freeaddrinfo(list);
  return true;
}

CString CRodoConfig::GetLocalIpAddress() {
  CString result;
  try {
    DWORD selected = 0;
    ReadRegistryDwordFromKey("Revi_3de", "SelectedIP", &selected);
    std::string host;
    if (!QueryHostName(host)) {
      Trace("Could not read the host name\n");
      return result;
    }
    std::vector<std::string> addresses;
    if (!QueryHostAddresses(host, addresses)) {
      Trace("Could not read the IP Address\n");
      return result;
    }
    if (addresses.empty()) return result;
    for (const std::string& address : addresses) {
      result = address;
      if (selected != 0 && selected != StringToIp("127.0.0.1") && selected == StringToIp(address)) {
        config::DebugTrace(
            "'SelectedIP' configured in registry matches one IP from this computer.\n");
        return result;
      }
    }
    for (const std::string& address : addresses) {
      result = address;
      CRodoRecordSet rodo;
      rodo.m_strFilter = AddressFilter(StringToIp(address));
      rodo.Open();
      const bool found = rodo.GetRecordCount() > 0;
      rodo.Close();
      if (found) return result;
    }
    result = addresses.front();
  } catch (...) {
    result.clear();
    config::DebugTrace("Unknown exception reading the IP address.\n");
  }
  return result;
}

BOOL CRodoConfig::LoadGlobalSettings() {
  try {
    CDatabase db;
    rodo_config::OpenDatabase(db);
    CRodoRecordSet rodo(&db);
    const std::string filter = AddressFilter(biRodoIPAddress) + " AND cntBox = 0";
    rodo.m_strFilter = filter;
    rodo.m_strSort = "cntRodo";  // the own row is the first of them
    rodo.Open();
    if (rodo.GetRecordCount() > 0) {
      rodo.MoveFirst();
      bTraceFile = rodo.m_bTraceFile;
      iLineUsage = rodo.m_iLineUsage;
      sCallNumber = rodo.m_sCallNumber;
      sCSTAPassword = rodo.m_sCSTAPassword;
      sCSTAUser = rodo.m_sCSTAUser;
      iCSTAReestablishPeriod = rodo.m_iCSTAReestablishPeriod;
      iHeartbeatTimeout = static_cast<BYTE>(rodo.m_iHeartbeatTimeout);
      iHeartbeatPeriod = static_cast<BYTE>(rodo.m_iHeartbeatPeriod);
      iBaudrate = rodo.m_iBaudrate;
      iConsistencyTestPeriod = rodo.m_iConsistencyTestPeriod;
      iCSTAInvokeTimeout = rodo.m_iCSTAInvokeTimeout;
      iSystem = rodo.m_iSystem;
      iRodoListenerPort = rodo.m_iRodoListenerPort;
      iTransmissionInterval = rodo.m_iTransmissionInterval;
      sCapiDll = PluginFileName(rodo.m_sCapiDll);
      byCapiController = rodo.m_byCapiController;
    } else {
      // The save writes the own row in its own transaction, on its own connection.
      rodo.Close();
      if (!Save(&rodo)) {
        m_bConfigLoaded = 1;
        m_bDbReadOnly = 1;
        return FALSE;
      }
      m_bOwnRowCreated = 1;
    }
    rodo.m_strFilter = filter;
    if (rodo.IsOpen()) {
      rodo.Requery();
    } else {
      rodo.Open();
    }
    if (rodo.GetRecordCount() > 0) {
      rodo.MoveFirst();
      m_cntOwnRodo = rodo.m_cntRodo;
    } else {
      Trace("Rodo CFG:  Error - Node 0 not found\n");
    }
    rodo.Close();
    return TRUE;
  } catch (const CDBException& e) {
    const std::string text = "Rodo Config: Error loading data: " + std::string(e.what()) + "\n";
    config::DebugTrace(text);
    ReportLoadError(text);
  } catch (...) {
    Trace("Unknown exception caught in Load()\n");
    ReportLoadError("Unknown error loading data");
  }
  m_bConfigLoaded = 0;
  return FALSE;
}

BOOL CRodoConfig::LoadClientLists(CDatabase& db) {
  m_mapTapiClients.RemoveAll();
  m_mapCstaClients.RemoveAll();
  m_mapLineClients.RemoveAll();
  m_arrLineClients.RemoveAll();

  CTSPRecordSet tsp(&db);
  tsp.Open();
  for (; !tsp.IsEOF(); tsp.MoveNext())
    m_mapTapiClients[AddressFromColumn(tsp.m_biTSPIPAddress)] = "";
  CVantorRecordSet vantor(&db);
  vantor.Open();
  for (; !vantor.IsEOF(); vantor.MoveNext()) {
    m_mapCstaClients[AddressFromColumn(vantor.m_biVantorIPAddress)] = "";
  }
  CTSP1LJoinRecordSet lines(&db);
  lines.m_strFilter = "TSP1Line.cntExtension = Extension.cntExtension";
  lines.Open();
  for (; !lines.IsEOF(); lines.MoveNext()) {
    const DWORD address = AddressFromColumn(lines.m_biIPAddress);
    m_mapLineClients[address] = lines.m_sExtensionId;
    CFwIPInfo info;
    info.dwIPAddress = address;
    info.sExtensionId = lines.m_sExtensionId;
    info.sTxt = lines.m_sTxt2;
    info.cntTSP1Line = lines.m_cntTSP1Line;
    m_arrLineClients.Add(info);
  }
  tsp.Close();
  vantor.Close();
  lines.Close();
  return TRUE;
}

void CRodoConfig::StoreVersion(const CString& sVersion) {
  CRodoRecordSet rodo;
  rodo.m_strFilter = "cntRodo = " + SqlInteger(m_cntOwnRodo) + " AND bFlagDelete = 0";
  rodo.Open();
  if (rodo.GetRecordCount() > 0) {
    rodo.MoveFirst();
    if (rodo.m_sVersion != sVersion) {
      rodo.Edit();
      rodo.m_sVersion = sVersion;
      rodo.m_dtLastLocalModified = config::DbNow();
      rodo.Update();
    }
  }
  rodo.Close();
}

// Read operations ------------------------------------------------------------------------------

BOOL CRodoConfig::GetNodes(CNodeInfo* pNodes) {
  Trace("> GetNodes\n");
  bool own = false;
  POSITION pos = m_mapNodes.GetStartPosition();
  while (pos != nullptr) {
    LONG key = 0;
    CNodeInfo node;
    m_mapNodes.GetNextAssoc(pos, key, node);
    if (node.cntBox == 0) {
      pNodes[0] = node;
      own = true;
    }
  }
  int next = own ? 1 : 0;
  bool nodes = false;
  pos = m_mapNodes.GetStartPosition();
  while (pos != nullptr) {
    LONG key = 0;
    CNodeInfo node;
    m_mapNodes.GetNextAssoc(pos, key, node);
    if (node.cntBox != 0) {
      pNodes[next++] = node;
      nodes = true;
    }
  }
  if (own && nodes) {
    pNodes[0].iVNode = pNodes[1].iVNode;
    pNodes[0].sBoxName = pNodes[1].sBoxName;
  }
  Trace("< GetNodes\n");
  return TRUE;
}

BOOL CRodoConfig::GetNode(LONG cntRodo, CNodeInfo& node) {
  return m_mapNodes.Lookup(cntRodo, node);
}

BOOL CRodoConfig::IsVNodeUsed(int iVNode) {
  POSITION pos = m_mapNodes.GetStartPosition();
  while (pos != nullptr) {
    LONG key = 0;
    CNodeInfo node;
    m_mapNodes.GetNextAssoc(pos, key, node);
    if (node.iVNode == iVNode) return TRUE;
  }
  return FALSE;
}

int CRodoConfig::GetNextListenerPort() {
  uint32_t largest = 8000;
  POSITION pos = m_mapNodes.GetStartPosition();
  while (pos != nullptr) {
    LONG key = 0;
    CNodeInfo node;
    m_mapNodes.GetNextAssoc(pos, key, node);
    largest = std::max(largest, static_cast<uint32_t>(node.iRodoListenerPort));
  }
  return static_cast<int>(largest + 1);
}

BOOL CRodoConfig::IsTapiClientIp(DWORD dwIP) {
  CString value;
  return m_mapTapiClients.Lookup(dwIP, value);
}

BOOL CRodoConfig::IsCstaClientIp(DWORD dwIP) {
  CString value;
  return m_mapCstaClients.Lookup(dwIP, value);
}

BOOL CRodoConfig::IsLineClientIp(DWORD dwIP) {
  CString value;
  return m_mapLineClients.Lookup(dwIP, value);
}

BOOL CRodoConfig::IsLineClientForExtension(const CString& sExtension, DWORD dwIP) {
  for (int i = 0; i < m_arrLineClients.GetSize(); ++i) {
    const CFwIPInfo& info = m_arrLineClients[i];
    if (info.dwIPAddress == dwIP && info.sExtensionId == sExtension) return TRUE;
  }
  return FALSE;
}

CFwIPInfo CRodoConfig::GetLineClient(int nIndex) {
  CFwIPInfo result;
  if (nIndex < m_arrLineClients.GetSize()) {
    const CFwIPInfo& info = m_arrLineClients.GetAt(nIndex);  // a negative index raises
    result.dwIPAddress = info.dwIPAddress;
    result.sExtensionId = info.sExtensionId;
    result.sTxt = info.sTxt;
  }
  return result;
}

CString CRodoConfig::GetDbVersion() {
  CString result;
  try {
    CIniRecordSet ini;
    ini.m_strFilter = "sAppId='Global' AND sTopic='System' AND sItem='DBVersion'";
    ini.Open();
    if (ini.GetRecordCount() > 0) result = ini.m_sTxt;
    ini.Close();
  } catch (const CDBException& e) {
    result.clear();
    config::DebugTrace("Rodo Config: Database Exception reading INI table:\n" +
                       std::string(e.what()) + "\n");
  } catch (...) {
    result.clear();
  }
  result.Replace('.', ',');
  return result;
}

void CRodoConfig::SetOwnIp(const CString& sIP) {
  m_sExplicitIP = sIP;
  m_bExplicitIP = 1;
  m_bIpUnknown = 0;
}

DWORD CRodoConfig::StringToIp(const CString& sIP) {
  DWORD result = 0;
  size_t start = 0;
  for (int part = 0; part < 4; ++part) {
    DWORD value = 0;
    if (start <= sIP.size()) {
      const size_t dot = sIP.find('.', start);
      const std::string text =
          sIP.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      value = static_cast<DWORD>(std::atoi(text.c_str())) & 0xFF;
      start = dot == std::string::npos ? sIP.size() + 1 : dot + 1;
    }
    result = (result << 8) | value;
  }
  return result;
}

CString CRodoConfig::IpToString(DWORD dwIP) {
  CString text;
  text.Format("%d.%d.%d.%d", static_cast<int>(dwIP >> 24), static_cast<int>((dwIP >> 16) & 0xFF),
              static_cast<int>((dwIP >> 8) & 0xFF), static_cast<int>(dwIP & 0xFF));
  return text;
}

CString CRodoConfig::GetFileVersion(const CString& sFile) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(sFile.c_str(), &handle);
  if (size == 0) return "";
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoA(sFile.c_str(), handle, size, block.data())) return "";
  void* translation = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &translation, &length) ||
      length < 4) {
    return "";
  }
  const auto* pair = static_cast<const WORD*>(translation);
  CString key;
  key.Format("\\StringFileInfo\\%04x%04x\\FileVersion", pair[0], pair[1]);
  void* text = nullptr;
  if (!VerQueryValueA(block.data(), key.c_str(), &text, &length) || text == nullptr) return "";
  return CString(static_cast<const char*>(text));
}

// Editing ----------------------------------------------------------------------------------------

BOOL CRodoConfig::SetNode(CNodeInfo& node) {
  m_mapNodes.SetAt(node.cntRodo, node);
  node.bChanged = 1;
  m_nNodes = m_mapNodes.GetCount();
  return TRUE;
}

void CRodoConfig::RemoveNode(LONG cntRodo) {
  CNodeInfo node;
  m_mapNodes.Lookup(cntRodo, node);
  m_mapRemovedNodes.SetAt(cntRodo, node);
  m_mapNodes.RemoveKey(cntRodo);
  m_nNodes = m_mapNodes.GetCount();
}

void CRodoConfig::RemoveAllNodes() {
  std::vector<LONG> keys;
  POSITION pos = m_mapNodes.GetStartPosition();
  while (pos != nullptr) {
    LONG key = 0;
    CNodeInfo node;
    m_mapNodes.GetNextAssoc(pos, key, node);
    keys.push_back(key);
  }
  for (LONG key : keys) RemoveNode(key);
}

int CRodoConfig::AddLineClient(const CFwIPInfo& info) {
  CFwIPInfo entry;
  entry.dwIPAddress = info.dwIPAddress;
  entry.sExtensionId = info.sExtensionId;
  entry.sTxt = info.sTxt;
  entry.bNew = 1;
  return m_arrLineClients.Add(entry);
}

void CRodoConfig::SetLineClient(int nIndex, const CFwIPInfo& info) {
  CFwIPInfo& entry = m_arrLineClients.ElementAt(nIndex);
  entry.dwIPAddress = info.dwIPAddress;
  entry.sExtensionId = info.sExtensionId;
  entry.sTxt = info.sTxt;
  entry.bChanged = 1;
}

void CRodoConfig::RemoveLineClient(int nIndex) {
  CFwIPInfo entry = m_arrLineClients.GetAt(nIndex);
  if (!entry.bNew) m_arrRemovedLineClients.Add(entry);
  m_arrLineClients.RemoveAt(nIndex);
}
