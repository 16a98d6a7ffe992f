// Loading the database form of the configuration store: the data source, the wait for the service
// that fills the database, the local address, the provider's own row and what hangs off it.
#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <mutex>

#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/store/provider_tables.h"
#include "TSP/Revi_3de/store/zevo_db.h"
#include "TSP/Revi_3de/store/zevo_db_internal.h"
#include "TSP/Revi_3de/store/zevo_reg.h"
#include "config/device_recordsets.h"
#include "config/filtering_recordset.h"
#include "config/topology_recordsets.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/event_log.h"
#include "platform/odbc/database.h"
#include "platform/odbc/odbc_setup.h"
#include "platform/odbc/sql_text.h"
#include "platform/service_manager.h"
#include "platform/threads.h"
#include "platform/version.h"

namespace revi3de {

// Seams ------------------------------------------------------------------------------------

namespace {
std::mutex g_host_mutex;
std::function<HostAddresses()> g_host_source;

// Builds the address list from the C resolver. The two flags tell apart a host without a readable
// name and a name that does not resolve. resolved can be true while addresses is empty, so callers
// must test the list before taking its first entry.
HostAddresses ResolveHost() {
  HostAddresses result;
  char name[256] = {};
  // One byte less than the buffer is offered, so the zeroed last byte still ends the name if
  // gethostname cuts it without a terminator.
  if (gethostname(name, sizeof name - 1) != 0) return result;
  result.has_name = true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps the resolver from returning an entry for each type of the same
  // address.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &list) != 0 || list == nullptr) return result;
  result.resolved = true;
  for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
    if (a->ai_family != AF_INET || a->ai_addr == nullptr) continue;
    const DWORD address = ntohl(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
    bool seen = false;
    // A linear search keeps the resolver's order while dropping repeats. GetSelectedIP falls back
    // to the first entry, so the order matters.
    for (DWORD known : result.addresses) seen = seen || known == address;
    if (!seen) result.addresses.push_back(address);
  }
  freeaddrinfo(list);
  return result;
}
}  // namespace

// Copies the replacement under the mutex and calls it after the release, so a slow resolver or a
// source that sets a new source does not block on g_host_mutex.
HostAddresses QueryHostAddresses() {
  std::function<HostAddresses()> source;
  {
    std::lock_guard lock(g_host_mutex);
    source = g_host_source;
  }
  return source ? source() : ResolveHost();
}

void SetHostAddressesForTesting(std::function<HostAddresses()> source) {
  std::lock_guard lock(g_host_mutex);
  g_host_source = std::move(source);
}

// Helpers shared by the load and save files ------------------------------------------------

namespace zevo_db {

void Trace(LPCSTR text) { OutputDebugStringA(text); }

void TraceFormatted(LPCSTR format, LPCSTR argument) {
  char line[kFormatMaxChars + 1];
  wsprintf_PS(line, format, argument);
  OutputDebugStringA(line);
}

void ReportDatabaseException(LPCSTR format, const CDBException& e) {
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, format, e.m_strError.c_str());
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_DATABASE_ACCESS, 1025, text,
                 0, nullptr);
  OutputDebugStringA(text);
}

CString Left12(const CString& text) { return CString(text.substr(0, 12)); }

std::string Integer(int64_t value) { return odbc::SqlInteger(value); }

std::string Address(DWORD address) { return odbc::SqlFixed(static_cast<double>(address)); }

std::string Text(const CString& text) { return odbc::QuoteSqlText(text); }

// Turns a bi column back into an address. 3232235521.0 gives 0xC0A80001, and so does
// -1062731775.0, because the detour through a signed 64-bit integer keeps the low 32 bits of
// negative values too.
DWORD AddressOf(double column) {
  // Truncated to a 64-bit integer, low 32 bits kept; what no integer holds reads as 0.
  if (!std::isfinite(column) || column >= 9.2e18 || column <= -9.2e18) return 0;
  // The range test above has to come first: converting a NaN, an infinity or a double too large
  // for int64_t is undefined behaviour in C++.
  return static_cast<DWORD>(static_cast<uint64_t>(static_cast<int64_t>(column)));
}

CString DottedAddress(DWORD address) {
  CString text;
  text.Format("%u.%u.%u.%u", (address >> 24) & 0xFF, (address >> 16) & 0xFF,
              (address >> 8) & 0xFF, address & 0xFF);
  return text;
}

// Does nothing on an open connection, so callers can ask for it before each use. Failures leave as
// CDBException; OpenDatabase turns them into traces, WaitForDatabaseOwner into an event.
void OpenConnection(CDatabase& db) {
  if (db.IsOpen()) return;
  // OpenEx takes the connect string without the "ODBC;" prefix, so five characters are dropped.
  // The default string must therefore keep that prefix, or part of its first setting would be
  // lost.
  const std::string connect = config::DefaultConnect().substr(5);  // without "ODBC;"
  db.OpenEx(connect.c_str(), CDatabase::noOdbcDialog);
}

}  // namespace zevo_db

using namespace zevo_db;

// Connection -------------------------------------------------------------------------------

void CZevoReg::OpenDatabase() {
  // m_lock is recursive, which lets Load and GetSelectedIP come here while the lock is already
  // held.
  std::lock_guard lock(m_lock);
  try {
    // The CDatabase object is kept when opening fails, so the next call tries again with the same
    // object. No failure reaches the caller: it shows only when a recordset is opened on the
    // connection.
    if (m_pDatabase == nullptr) m_pDatabase = new CDatabase;
    OpenConnection(*m_pDatabase);
  } catch (const CDBException& e) {
    Trace("Revi_3de DBA: Caught exception opening the database\n");
    TraceFormatted("Revi_3de DBA: Database Exception:\n%s\n", e.m_strError.c_str());
  } catch (...) {
    Trace("Revi_3de DBA: ERROR, Opening database: Unknown Exception caught\n");
  }
}

void CZevoReg::CloseDatabase() {
  std::lock_guard lock(m_lock);
  if (m_pDatabase == nullptr) return;
  try {
    // The object is deleted only after Close has succeeded. If Close throws, m_pDatabase stays set
    // and a later call or the destructor deals with it.
    if (m_pDatabase->IsOpen()) m_pDatabase->Close();
    delete m_pDatabase;
    m_pDatabase = nullptr;
  } catch (const CDBException& e) {
    Trace("Revi_3de DBA: Caught exception closing the database\n");
    TraceFormatted("Revi_3de DBA: Database Exception:\n%s\n", e.m_strError.c_str());
  } catch (...) {
    Trace("Revi_3de DBA: ERROR, Closing database: Unknown Exception caught\n");
  }
}

// The sibling service ----------------------------------------------------------------------

bool CZevoReg::CheckZeziriDezeroz(bool start) {
  // Answers whether the service is running, is starting, or could be asked to start. With start
  // false it only looks. SC_MANAGER_CONNECT is enough because the rights that matter are requested
  // on the service handle.
  SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) {
    Trace("Revi_3de DBA: Could not open SCM\n");
    return false;
  }
  SC_HANDLE service = OpenService(manager, kDatabaseOwnerService, SERVICE_START | SERVICE_QUERY_STATUS);
  if (service == nullptr) {
    Trace(
        "Revi_3de DBA: Could not open service handle for the ZeziriDezeroz - the service is "
        "probably not installed\n");
    CloseServiceHandle(manager);
    return false;
  }
  bool result = true;
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(service, &status)) {
    result = false;
  } else if (status.dwCurrentState != SERVICE_RUNNING &&
             status.dwCurrentState != SERVICE_START_PENDING) {
    Trace("Revi_3de DBA: Vazore Service is not active\n");
    if (!start) {
      result = false;
    } else {
      Trace("Revi_3de DBA: Starting Vazore Service\n");
      // The service can come up between the status query and this call, so "already running"
      // counts as success. A true result means the start was accepted, not that the service has
      // finished starting.
      if (!StartService(service, 0, nullptr) && GetLastError() != ERROR_SERVICE_ALREADY_RUNNING) {
        result = false;
      }
    }
  }
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return result;
}

// Local address and version ----------------------------------------------------------------

CString CZevoReg::GetSelectedIP() {
  // Picks the address in three steps: the registry's SelectedIP if this host has it, else the
  // first host address with a provider row, else the first host address. Zero stands for "not
  // configured" and survives if the value is missing, because ReadRegDWord then leaves it alone.
  DWORD selected = 0;
  ReadRegDWord("SelectedIP", selected);
  const HostAddresses host = QueryHostAddresses();
  if (!host.has_name) {
    Trace("Revi_3de DBA: Could not read the host name - using IP=127.0.0.1\n");
    m_bNoLocalAddress = TRUE;
    return CString();
  }
  if (!host.resolved) {
    Trace("Revi_3de DBA: Could not read the IP Address - using IP=127.0.0.1\n");
    m_bNoLocalAddress = TRUE;
    return CString();
  }
  if (selected != 0 && selected != 0x7F000001) {
    for (DWORD address : host.addresses) {
      if (address == selected) {
        Trace("'SelectedIP' configured in registry matches one IP from this computer.\n");
        return DottedAddress(address);
      }
    }
  }
  for (DWORD address : host.addresses) {
    try {
      // Repeated for each address because opening is a no-op once connected, and a connection that
      // failed for one address gets another chance for the next.
      OpenDatabase();
      CTSPRecordSet tsp(m_pDatabase);
      tsp.m_strFilter = "biTSPIPAddress = " + Address(address);
      tsp.Open();
      const bool found = !tsp.IsEOF();
      tsp.Close();
      if (found) return DottedAddress(address);
    } catch (...) {
      // An address that cannot be checked is simply not the registered one.
    }
  }
  return host.addresses.empty() ? CString() : DottedAddress(host.addresses.front());
}

CString CZevoReg::GetFileVersionString(LPCSTR path) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSize(path, &handle);
  if (size == 0) return CString();
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfo(path, handle, size, block.data())) return CString();
  LPVOID value = nullptr;
  UINT length = 0;
  if (!VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &value, &length) ||
      length < 2 * sizeof(WORD)) {
    return CString();
  }
  WORD pair[2];
  // The value points into block as raw bytes. Copying the first language and code page pair avoids
  // relying on its alignment.
  std::memcpy(pair, value, sizeof pair);
  CString key;
  // The string table is named by the pair as eight hex digits: 0x0409 and 0x04B0 give
  // "\StringFileInfo\040904b0\FileVersion".
  key.Format("\\StringFileInfo\\%04x%04x\\FileVersion", pair[0], pair[1]);
  if (!VerQueryValue(block.data(), key.c_str(), &value, &length) || value == nullptr) {
    return CString();
  }
  const std::string version(static_cast<const char*>(value));
  CString result;
  for (char c : version) {
    if (c == '.') {
      result += ", ";
    } else {
      result += c;
    }
  }
  return result;
}

// Stores the version text in the provider's row, found by m_cntTSP, which must be set before the
// call. Null is stored as the empty text. Database exceptions go to the caller; Load catches them.
void CZevoReg::SetTspRowText(LPCSTR text) {
  const CString wanted = text != nullptr ? text : "";
  CTSPRecordSet tsp;  // a connection of its own
  tsp.m_strFilter = "cntTSP = " + Integer(m_cntTSP);
  tsp.Open();
  // Comparing first keeps an unchanged version from rewriting the row and moving its modification
  // time at each load.
  if (!tsp.IsEOF() && tsp.m_sVersion != wanted) {
    tsp.Edit();
    tsp.m_sVersion = wanted;
    tsp.m_dtLastLocalModified = config::DbNow();
    tsp.Update();
  }
  tsp.Close();
}

// Load -------------------------------------------------------------------------------------

namespace {

// Makes sure the data source exists in the installation's ODBC set-up; false when it cannot.
bool InstallDataSource() {
  odbc::EnsureOdbcSetup();
  return odbc::OdbcSetupProblem().empty();
}

// Reads the INI item that the database owner keeps at "0" while it fills the database; "" when
// the row is missing.
bool OwnerStillWriting(CIniTableRecordset& ini) {
  // A missing row counts as finished, so a database without the item does not hold up Load.
  return !ini.IsEOF() && ini.m_sTxt == "0";
}

}  // namespace

// Waits, on a connection of its own and without the store lock, while the database owner is
// still filling the database.
void CZevoReg::WaitForDatabaseOwner() {
  try {
    CDatabase db;
    OpenConnection(db);
    CIniTableRecordset ini(&db);
    ini.m_strFilter = "sAppId='Global' AND sTopic='System' AND sItem='GotVUZAData'";
    ini.Open();
    // The service is checked only if the flag says it is still writing. If it is absent or cannot
    // be started, nobody would change the flag, so there is no wait.
    if (OwnerStillWriting(ini) && CheckZeziriDezeroz(true)) {
      Trace("Revi_3de DBA: Waiting for Vazore to write all data in the database.\n");
      const std::uint64_t first = platform::NowMs();
      while (OwnerStillWriting(ini) && platform::NowMs() - first < kDatabaseOwnerWaitMs) {
        // Sleeps before reading again. With 3000 ms per round and a limit of 900000 ms, this makes
        // about 300 rounds at most.
        Sleep(kDatabaseOwnerPollMs);
        if (ini.IsOpen()) {
          // The recordset holds the values of its last fetch, so only a new query shows the
          // service's change to the flag.
          ini.Requery();
        } else {
          ini.Open();
        }
      }
      if (platform::NowMs() - first >= kDatabaseOwnerWaitMs) {
        Trace(
            "Revi_3de DBA: Error - Timeout. Waited 15 minutes for Vazore to write all data to the "
            "database. Data will be read anyway.\n");
      }
    }
    ini.Close();
  } catch (const CDBException& e) {
    ReportDatabaseException(
        "Revi_3de DBA: Database Exception while waiting for GotVUZAData flag:\n%s\n", e);
    // The lock is taken just for this write, since the wait itself runs without it. Load goes on
    // after this failure and sets the flag anew from its own result.
    std::lock_guard lock(m_lock);
    m_bDatabaseContentValid = FALSE;
  } catch (...) {
    Trace(
        "Revi_3de DBA: Unexpected Exception caught in Load while waiting for GotVUZAData "
        "flag\n");
  }
}

void CZevoReg::ChooseLocalAddress() {
  CString text = "127.0.0.1";
  text = m_bLocalAddressOverride ? m_sLocalAddress : GetSelectedIP();
  if (!text.empty() && text != "127.0.0.1" && text != "0.0.0.0") {
    WriteRegString("IP_ADDRESS", text.c_str());
    m_bNoLocalAddress = FALSE;
  } else {
    m_bNoLocalAddress = TRUE;
    CString stored;
    ReadRegString("IP_ADDRESS", stored);
    if (!stored.empty()) {
      TraceFormatted("Revi_3de DBA: Found IP Address in the registry. Using %s\n", stored.c_str());
      text = stored;
      m_bNoLocalAddress = FALSE;
    } else {
      text = "127.0.0.1";
    }
  }
  TraceFormatted("Revi_3de DBA: IP Successfully read - IP=%s\n", text.c_str());
  m_dwTSPIPAddress = ParseIPAddress(text.c_str());
}

void CZevoReg::LoadBoxNodes() {
  // Frees the nodes of the previous load, so a pointer obtained from GetBoxNodeInfo must not be
  // kept across a Load.
  for (CNodeIDInfo* node : m_boxNodes) delete node;
  m_boxNodes.clear();
  CBoxRecordSet box(m_pDatabase);
  box.Open();
  for (; !box.IsEOF(); box.MoveNext()) {
    auto* node = new CNodeIDInfo;
    node->nVNodeID = box.m_iVNode;
    node->dwIPAddress = ParseIPAddress(box.m_sIP.c_str());
    node->dwIPPort = static_cast<DWORD>(box.m_iIPPort);
    node->cntBox = box.m_cntBox;
    node->bLCRFlag = box.m_bLCRFlag;
    node->sBoxName = box.m_sBoxName;
    node->sCountryCode = box.m_sCountryCode;
    node->sLocalAreaCode = box.m_sLocalAreaCode;
    node->sPBXNumber = box.m_sPBXNumber;
    node->sCurrencyType = box.m_sCurrencyType;
    m_boxNodes.push_back(node);
  }
  box.Close();
}

void CZevoReg::LoadAnnouncements() {
  // Rebuilds the list by value, joining each announcement with its box and its extension through
  // two further recordsets on the same connection.
  m_announcements.clear();
  CAnnouncementRecordSet announcement(m_pDatabase);
  // The order of the list is the index that GetAnnoucement takes, so sorting keeps it steady
  // between loads.
  announcement.m_strSort = "iIndex";
  announcement.Open();
  CBoxRecordSet box(m_pDatabase);
  CExtRecordSet extension(m_pDatabase);
  for (; !announcement.IsEOF(); announcement.MoveNext()) {
    box.m_strFilter = "cntBox = " + Integer(announcement.m_cntBox);
    // Both lookup recordsets live through the whole loop. The first round opens them, and later
    // rounds run the changed filter through Requery.
    box.IsOpen() ? box.Requery() : box.Open();
    extension.m_strFilter = "cntExtension = " + Integer(announcement.m_cntExtension);
    extension.IsOpen() ? extension.Requery() : extension.Open();
    ANNOUCEMENT record{};
    // An announcement whose box row is missing is kept with node 0 instead of being dropped.
    record.nVNodeID = box.IsEOF() ? 0 : box.m_iVNode;
    record.iType = announcement.m_iType;
    record.iObject = announcement.m_iObject;
    record.iIndex = announcement.m_iIndex;
    CString number = Left12(announcement.m_sCallNumber);
    // The announcement's own number has priority. Only an empty one is replaced by the extension's
    // number, cut to the same 12 characters.
    if (number.empty() && !extension.IsEOF()) number = Left12(extension.m_sExtensionId);
    CopyTextField(record.szCallNumber, number.c_str());
    m_announcements.push_back(record);
  }
}

namespace {

// Copies the provider row into the settings. A numeric column that is null leaves its setting,
// except the thread time-outs, which take their defaults; a null text is the empty text.
void CopyProviderRow(CTSPRecordSet& tsp, CZevoReg& store) {
  ZevoSettings& s = store.m_settings;
  // IsFieldNull recognizes a field by the address of its member, so these helpers take the column
  // by reference. Passing a copy would break the null test.
  auto number = [&tsp](const LONG& column, DWORD& setting) {
    if (!tsp.IsFieldNull(&column)) setting = static_cast<DWORD>(column);
  };
  auto numberOr = [&tsp](const LONG& column, DWORD& setting, DWORD fallback) {
    setting = tsp.IsFieldNull(&column) ? fallback : static_cast<DWORD>(column);
  };
  auto flag = [&tsp](const BOOL& column, BOOL& setting) {
    if (!tsp.IsFieldNull(&column)) setting = column;
  };

  store.m_cntTSP = tsp.m_cntTSP;
  number(tsp.m_iSystem, s.System);
  if (!tsp.IsFieldNull(&tsp.m_byLink)) {
    s.Port = static_cast<DWORD>(tsp.m_byLink);
    // A preset derived from the link: 9 gives 50, others give 100. The row's own
    // m_iTransmissionInterval is copied further down and replaces it unless null, so that order
    // must stay.
    s.TransmissionInterval = tsp.m_byLink == 9 ? 50 : 100;
  }
  // System 3 forces port 9 whatever the link column said, hence after the link has been copied.
  if (s.System == 3) s.Port = 9;
  s.USBSaddr = tsp.m_sUSBSAddress;
  s.CAPI2032_DLL = tsp.m_sCapiDll;
  if (!tsp.IsFieldNull(&tsp.m_biPABXIPAddress)) s.IPaddress00 = AddressOf(tsp.m_biPABXIPAddress);
  number(tsp.m_byCapiController, s.CAPIcontroller);
  number(tsp.m_iBaudrate, s.BaudRate);
  if (!tsp.IsFieldNull(&tsp.m_biTSPIPAddress)) {
    // Replaces the address chosen by ChooseLocalAddress with the row's own. Load found the row by
    // that same address, so the two normally agree.
    store.m_dwTSPIPAddress = AddressOf(tsp.m_biTSPIPAddress);
  }
  number(tsp.m_iPABXIPPort, s.IPport00);
  s.AMHOSTpassword = tsp.m_sAMHOSTPassword;
  s.CSTAUser = tsp.m_sCSTAUser;
  // The Phase 2 login carries six characters of password: a longer one would be cut there and
  // never log in, so it is refused and the password in use stays.
  if (tsp.m_sPassword.size() <= kDatabasePasswordLength) {
    s.PassWord = tsp.m_sPassword;
  } else {
    Trace(
        "Revi_3de DBA: Error - the password of the provider row is longer than 6 characters; "
        "it is not used.\n");
  }
  number(tsp.m_iCheckInterval, s.CheckInterval);
  number(tsp.m_iCheckTimeout, s.CheckTimeOut);
  number(tsp.m_iGarbage, s.Garbage);
  number(tsp.m_iMaxInvokeTimeout, s.MaxInvokeTimeOut);
  number(tsp.m_iEstablishCSTA, s.EstablishCSTA);
  number(tsp.m_iTransmissionInterval, s.TransmissionInterval);
  flag(tsp.m_bACDSignal, store.m_bACDSignal);
  flag(tsp.m_bACDFunction, store.m_bACDFunction);
  number(tsp.m_byZuvovo, s.Zuvovo);
  s.TrunkLow = tsp.m_sTrunkLow;
  s.TrunkHigh = tsp.m_sTrunkHigh;
  s.MOH_RCA_Low = tsp.m_sMOHRCALow;
  s.MOH_RCA_High = tsp.m_sMOHRCAHigh;
  number(tsp.m_byRCAUsedByIndex, s.RCAByIndex);
  store.m_sTxt = tsp.m_sTxt;
  if (!tsp.IsFieldNull(&tsp.m_iTSPSyncPort)) store.m_iTSPSyncPort = tsp.m_iTSPSyncPort;
  number(tsp.m_byIsDerurMille, s.DerurMille);
  number(tsp.m_dMaxInvokePercentage, store.m_dwAsn1QueueMaxInvokePercentage);
  number(tsp.m_dMaxEstablishPercentage, store.m_dwAsn1QueueMaxEstablishPercentage);
  number(tsp.m_dMaxGarbagePercentage, store.m_dwAsn1QueueMaxGarbagePercentage);
  number(tsp.m_dMaxQueryPercentage, store.m_dwAsn1QueueMaxQueryPercentage);
  number(tsp.m_dInitialPhoneQueryTimeoutTickcountMulti,
         store.m_dwInitialPhoneQueryTimeoutTickcountMulti);
  if (!tsp.IsFieldNull(&tsp.m_bTrace)) s.Trace = tsp.m_bTrace != 0 ? 1 : 0;
  // Unlike number, numberOr overwrites the setting even for a null column, so a value from an
  // earlier load does not linger.
  numberOr(tsp.m_iCreateDispatchThreadTimeOut, s.CreateDispatchThreadTimeOut, 20000);
  numberOr(tsp.m_iReleaseDispatchThreadTimeOut, s.ReleaseDispatchThreadTimeOut, 20000);
  numberOr(tsp.m_iCreateTimerThreadTimeOut, s.CreateTimerThreadTimeOut, 3000);
  numberOr(tsp.m_iReleaseTimerThreadTimeOut, s.ReleaseTimerThreadTimeOut, 3000);
  numberOr(tsp.m_iEstablishCSTATimeOut, s.EstablishCSTATimeOut, 24);
  numberOr(tsp.m_iEstablishCSTAMode, s.EstablishCSTAMode, 2);
}

// Raises each thread time-out to its minimum; true when any was raised.
bool EnforceMinimums(ZevoSettings& s) {
  bool raised = false;
  // Values at or above the minimum stay as they are: 5000 with a minimum of 3000 is kept, 1000
  // becomes 3000 and sets raised, which makes Load write the settings back.
  auto atLeast = [&raised](DWORD& value, DWORD minimum) {
    if (value < minimum) {
      value = minimum;
      raised = true;
    }
  };
  atLeast(s.ReleaseDispatchThreadTimeOut, 3000);
  atLeast(s.ReleaseTimerThreadTimeOut, 3000);
  atLeast(s.CreateDispatchThreadTimeOut, 20000);
  atLeast(s.CreateTimerThreadTimeOut, 20000);
  return raised;
}

}  // namespace

// Loads the whole store and returns TRUE only if the database answered throughout. A data source
// that cannot be set up is reported but does not end the load; the steps after it then decide the
// result.
BOOL CZevoReg::Load() {
  Trace("Revi_3de DBA: > Load\n");
  if (!InstallDataSource()) {
    Trace("Revi_3de DBA: Could not install DSN - Possibly the Driver is not installed\n");
    ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_DATABASE_ACCESS, 1025,
                   "Could not install DSN - Possibly the Driver is not installed", 0, nullptr);
  }
  // The wait can take minutes: the store stays readable meanwhile.
  WaitForDatabaseOwner();

  // From here to the end the lock is held, so other threads see either the old contents or the
  // finished load. The methods called below may lock again because the mutex is recursive.
  std::lock_guard lock(m_lock);
  OpenDatabase();
  BOOL result = TRUE;
  try {
    ReadRegString("CSTA2.LIB", m_settings.CSTA2_LIB);
    ReadRegString("CSTA3.LIB", m_settings.CSTA3_LIB);
    // Must precede the provider query below, whose filter uses the address chosen here.
    ChooseLocalAddress();
    LoadBoxNodes();
    // In the user interface the announcements are not read, and the list keeps what it had.
    if (!g_bInUI) LoadAnnouncements();
    FillACDGroupsMap();
    FillGroupsMap();
    FillTrunksMap();
    FillExtensionsMap();
    FillVirtualGroupMembersMap();

    CTSPRecordSet tsp(m_pDatabase);
    tsp.m_strFilter = "biTSPIPAddress = " + Address(m_dwTSPIPAddress);
    tsp.Open();
    if (!tsp.IsEOF()) {
      Trace("Revi_3de DBA: TSP found in the database - Loading data.\n");
      // Sets m_cntTSP and the settings from the row before the stations and nodes are loaded.
      CopyProviderRow(tsp, *this);
      tsp.Close();
      LoadStations();
      LoadNodes();
    } else {
      tsp.Close();
      // No row for this address yet: the current settings are saved to create one. If that fails,
      // Load gives up at once, without the version text or the minimum check at the end.
      if (!Save(FALSE)) {
        m_bRowNotSaved = TRUE;
        CloseDatabase();
        return FALSE;
      }
      // Makes sure of a connection after the save; if it is still open, this changes nothing.
      OpenDatabase();
    }
    SetTspRowText(GetFileVersionString("Revi_3de.tsp").c_str());
    m_bDatabaseContentValid = TRUE;
  } catch (const CDBException& e) {
    ReportDatabaseException("Revi_3de DBA: Database Exception:\n%s\n", e);
    m_bDatabaseContentValid = FALSE;
    result = FALSE;
  } catch (...) {
    Trace("Revi_3de DBA: Unexpected Exception caught in Load\n");
    m_bDatabaseContentValid = FALSE;
    result = FALSE;
  }
  // Reached on success and after a caught exception alike. The minimums below are also applied in
  // both cases, but saved only when result is TRUE.
  CloseDatabase();
  // The raised values are written back only to a database that just answered.
  if (EnforceMinimums(m_settings) && result) Save(TRUE);
  Trace("Revi_3de DBA: < Load\n");
  return result;
}

}  // namespace revi3de
