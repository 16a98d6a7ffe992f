/*
 * Holds the configuration store in memory and gives access to it: settings, stations, nodes,
 * boxes, announcements and number lookups, plus the registry helpers that the loading code also
 * uses. Access to the lists goes through the recursive m_lock, so a method may call another while
 * holding it. The store owns its stations and nodes; removal moves them to separate lists instead
 * of deleting them, and the destructor frees both kinds. Getters hand out raw pointers that
 * outlive the lock, so callers must allow for null and for changes by other threads. The
 * notification thread works on the same store and has to end before it is destroyed.
 */
#include "TSP/Revi_3de/store/zevo_reg.h"

#include <stdexcept>

#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/store/config_listener.h"
#include "platform/odbc/database.h"

namespace revi3de {

ZEVO_CFG_t dadi32Config{};

// Expands to a table row whose registry name is the member's name: REVI3DE_DW(Port) gives "Port"
// with &ZevoSettings::Port. Renaming such a member therefore also renames its registry value.
#define REVI3DE_DW(name) \
  { #name, REG_DWORD, &ZevoSettings::name, nullptr, nullptr }
#define REVI3DE_SZ(name) \
  { #name, REG_SZ, nullptr, nullptr, &ZevoSettings::name }

// Maps registry values to settings. Each row sets exactly one of the three member pointers: DWORD,
// int or text. Names with a dot cannot be identifiers and are written out. Keep the size in step
// with the rows, since a larger one would add rows without a name.
const RegistrySetting kRegistrySettings[36] = {
    REVI3DE_DW(System),
    REVI3DE_DW(SystemUI),
    REVI3DE_DW(DerurMille),
    REVI3DE_DW(Port),
    REVI3DE_SZ(USBSaddr),
    {"CAPI2032.DLL", REG_SZ, nullptr, nullptr, &ZevoSettings::CAPI2032_DLL},
    REVI3DE_DW(BaudRate),
    REVI3DE_DW(CAPIcontroller),
    REVI3DE_DW(IPaddress00),
    REVI3DE_DW(IPport00),
    REVI3DE_DW(Garbage),
    {"PassWord", REG_BINARY, nullptr, nullptr, &ZevoSettings::PassWord},
    REVI3DE_DW(PassWordLength),
    REVI3DE_SZ(AMHOSTpassword),
    REVI3DE_SZ(CSTAUser),
    REVI3DE_DW(CheckInterval),
    REVI3DE_DW(CheckTimeOut),
    REVI3DE_DW(EstablishCSTA),
    REVI3DE_DW(MaxInvokeTimeOut),
    REVI3DE_SZ(MOH_RCA_Low),
    REVI3DE_SZ(MOH_RCA_High),
    REVI3DE_SZ(TrunkLow),
    REVI3DE_SZ(TrunkHigh),
    REVI3DE_DW(TransmissionInterval),
    REVI3DE_DW(Zuvovo),
    REVI3DE_DW(Trace),
    REVI3DE_DW(RCAByIndex),
    REVI3DE_DW(CreateDispatchThreadTimeOut),
    REVI3DE_DW(ReleaseDispatchThreadTimeOut),
    REVI3DE_DW(CreateTimerThreadTimeOut),
    REVI3DE_DW(ReleaseTimerThreadTimeOut),
    REVI3DE_DW(EstablishCSTATimeOut),
    REVI3DE_DW(EstablishCSTAMode),
    {"NumStations", REG_DWORD, nullptr, &ZevoSettings::NumStations, nullptr},
    {"CSTA2.LIB", REG_SZ, nullptr, nullptr, &ZevoSettings::CSTA2_LIB},
    {"CSTA3.LIB", REG_SZ, nullptr, nullptr, &ZevoSettings::CSTA3_LIB},
};

#undef REVI3DE_DW
#undef REVI3DE_SZ

// Each object records its own address. A memberwise copy would still point at its source, so these
// objects are created with new and passed by pointer.
CStation::CStation() : pSelf(this) {}
CNodeIDInfo::CNodeIDInfo() : pSelf(this) {}

// Set it before a store is constructed: the constructors read it for SystemUI, and Load reads it
// to skip the announcements.
bool g_bInUI = false;

// True only if the value is a string that reads exactly "No". A missing key or value, another
// type, or a text too long for the buffer gives false, which means database mode.
bool IsRegistryConfigMode() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProviderKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  char text[261] = {};
  DWORD size = 260;
  DWORD type = 0;
  const LSTATUS rc =
      RegQueryValueExA(key, "Vuzize460", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return false;
  // The registry does not promise a terminating zero, so the text ends at the first zero or at the
  // returned size, whichever comes first.
  return std::string(text, strnlen(text, size)) == "No";
}

CZevoReg::CZevoReg() {
  if (g_bInUI) m_settings.SystemUI = 4;
  if (IsRegistryConfigMode()) {
    m_settings.TrunkLow = "801";
    m_settings.TrunkHigh = "816";
  }
  // Matches the interval to the default port by the rule CopyProviderRow applies to a loaded link:
  // 50 for port 9, otherwise 100.
  m_settings.TransmissionInterval = m_settings.Port == 9 ? 50 : 100;
}

CZevoReg::~CZevoReg() {
  // The listener's thread uses the store; it ends first.
  SetNotifyTarget(nullptr);
  // Taken only after the listener has been stopped. Holding it during the stop could block a
  // listener that is waiting for the lock, and the stop would wait on it in turn.
  std::lock_guard lock(m_lock);
  for (CStation* s : m_stations) delete s;
  for (CStation* s : m_removedStations) delete s;
  for (CNodeIDInfo* n : m_nodes) delete n;
  for (CNodeIDInfo* n : m_removedNodes) delete n;
  for (CNodeIDInfo* n : m_boxNodes) delete n;
  delete m_pDatabase;  // closes a connection that a save left open
}

// Starts with system 2 and a fixed trunk range, here without asking IsRegistryConfigMode.
COLMReg::COLMReg() {
  m_settings.System = 2;
  m_settings.SystemUI = g_bInUI ? 4 : 3;
  m_settings.TrunkLow = "801";
  m_settings.TrunkHigh = "816";
}

// Opens the provider key for writing and creates it if needed. The caller closes the handle;
// nullptr means failure, for instance for lack of rights.
HKEY CZevoReg::CreateRegKey() {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProviderKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

// Opens the key for reading only and does not create it, so nullptr also covers a key that does
// not exist. The caller closes the handle.
HKEY CZevoReg::OpenRegKey() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProviderKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

// Result and parameter carry the same text. A missing value empties it, while a missing key,
// another type or a failed read leaves the caller's text as it was, so a default survives those
// cases.
CString CZevoReg::ReadRegString(LPCSTR name, CString& text) {
  HKEY key = OpenRegKey();
  if (key == nullptr) return text;
  DWORD type = 0;
  DWORD size = 0;
  // The first query only fetches type and size; the second reads into a buffer of that size.
  LSTATUS rc = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  if (rc == ERROR_FILE_NOT_FOUND) {
    text = "";
  } else if (rc == ERROR_SUCCESS && type == REG_SZ) {
    // Read with the size the value has; a value written without its terminating zero is taken
    // to its size, one with it up to the zero.
    std::string buffer(size, '\0');
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                         &size) == ERROR_SUCCESS) {
      buffer.resize(strnlen(buffer.data(), size));
      text = CString(buffer.c_str());
    }
  }
  RegCloseKey(key);
  return text;
}

// Only a value of exactly four bytes replaces the caller's. In other cases the default passed in
// stays and is returned.
DWORD CZevoReg::ReadRegDWord(LPCSTR name, DWORD& value) {
  HKEY key = OpenRegKey();
  if (key == nullptr) return value;
  DWORD type = 0;
  DWORD read = 0;
  DWORD size = sizeof read;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) ==
          ERROR_SUCCESS &&
      size == sizeof read) {
    value = read;
  }
  RegCloseKey(key);
  return value;
}

// Differs from ReadRegDWord in that a value which cannot be read becomes 0 instead of keeping the
// default.
void CZevoReg::ReadRegFlag(LPCSTR name, BYTE& value) {
  DWORD read = 0;
  HKEY key = OpenRegKey();
  if (key != nullptr) {
    DWORD type = 0;
    DWORD size = sizeof read;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) !=
            ERROR_SUCCESS ||
        size != sizeof read) {
      read = 0;
    }
    RegCloseKey(key);
  }
  // Only the low byte counts: 0x101 gives 1, and 0x100 gives 0.
  value = static_cast<BYTE>(read & 0xFF);
}

BOOL CZevoReg::WriteRegString(LPCSTR name, LPCSTR text) {
  HKEY key = CreateRegKey();
  if (key == nullptr) return FALSE;
  const std::string value = text != nullptr ? text : "";
  // Written with the text's length, without the terminating zero.
  const LSTATUS rc =
      RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.data()),
                     static_cast<DWORD>(value.size()));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? TRUE : FALSE;
}

// Stations.

void CZevoReg::AddStation(CStation* station) {
  std::lock_guard lock(m_lock);
  // The store owns the station from here on and deletes it in its destructor, so it must come from
  // new.
  m_stations.push_back(station);
  // Index 0 is not counted as a configured station, so NumStations is also the last valid index:
  // four entries give 3, an empty list gives -1.
  m_settings.NumStations = static_cast<int>(m_stations.size()) - 1;
}

// Null means an index out of range or an empty entry, such as SetStation leaves when it pads the
// list.
CStation* CZevoReg::GetStation(int i) {
  std::lock_guard lock(m_lock);
  if (i < 0 || i >= static_cast<int>(m_stations.size())) return nullptr;
  return m_stations[i];
}

int CZevoReg::StationCount() {
  std::lock_guard lock(m_lock);
  return static_cast<int>(m_stations.size());
}

// A negative index appends and 0 inserts at the front. An index past the end pads with empty
// entries: with 3 stations, index 5 grows the list to 5, inserts at 5 and leaves NumStations at 5.
// An index of an existing station updates it in place.
CStation* CZevoReg::SetStation(int i, LPCSTR stationID, LPCSTR stationName, DWORD flag) {
  std::lock_guard lock(m_lock);
  const int size = static_cast<int>(m_stations.size());
  const CString id = stationID != nullptr ? stationID : "";
  const CString name = stationName != nullptr ? stationName : "";
  CStation* result = nullptr;
  if (i <= 0 || i > size) {
    auto* station = new CStation;
    station->dwFlag = flag;
    station->StationID = id;
    station->StationName = name;
    station->bModified = TRUE;
    if (i < 0) {
      m_stations.push_back(station);
    } else {
      if (i > size) m_stations.resize(i, nullptr);
      m_stations.insert(m_stations.begin() + i, station);
    }
    result = station;
  } else if (i < size && m_stations[i] != nullptr) {
    CStation* s = m_stations[i];
    // Compared before the fields are overwritten, so setting the same values again does not mark
    // the station as modified.
    if (s->dwFlag != flag || s->StationID != id || s->StationName != name) s->bModified = TRUE;
    s->dwFlag = flag;
    s->StationID = id;
    s->StationName = name;
    result = s;
  }
  m_settings.NumStations = static_cast<int>(m_stations.size()) - 1;
  return result;
}

void CZevoReg::RemoveStation(int i) {
  std::lock_guard lock(m_lock);
  if (i < 0 || i >= static_cast<int>(m_stations.size())) return;
  CStation* s = m_stations[i];
  if (s == nullptr) return;
  m_stations.erase(m_stations.begin() + i);
  // The object is kept, so pointers to it held elsewhere stay valid after the removal. Later
  // stations move down by one index.
  m_removedStations.push_back(s);
  m_settings.NumStations = static_cast<int>(m_stations.size()) - 1;
}

// Matches the object itself, not its ID. False means null or a station that is not in the list,
// and then nothing changes.
bool CZevoReg::RemoveStationObject(CStation* station) {
  std::lock_guard lock(m_lock);
  if (station == nullptr) return false;
  for (std::size_t i = 0; i < m_stations.size(); ++i) {
    if (m_stations[i] != station) continue;
    m_stations.erase(m_stations.begin() + static_cast<std::ptrdiff_t>(i));
    m_removedStations.push_back(station);
    m_settings.NumStations = static_cast<int>(m_stations.size()) - 1;
    return true;
  }
  return false;
}

void CZevoReg::RemoveAllStations() {
  // Removes the configured stations, from index 1 on. A removal that shifts the list (and lowers
  // NumStations) takes the same index again; one that leaves the count as it was (an empty
  // entry, or the registry-only store, which deletes the values of the index) goes on to the
  // next.
  int i = 1;
  // With NumStations 3, index 1 is removed three times and the entry at index 0 stays.
  while (i <= m_settings.NumStations) {
    const int before = m_settings.NumStations;
    RemoveStation(i);
    if (m_settings.NumStations == before) ++i;
  }
}

// Null gives -1 even if the list has empty entries, because those are skipped.
int CZevoReg::FindStationIndex(CStation* station) {
  std::lock_guard lock(m_lock);
  for (std::size_t i = 0; i < m_stations.size(); ++i) {
    if (m_stations[i] != nullptr && m_stations[i] == station) return static_cast<int>(i);
  }
  return -1;
}

// Returns the first station with exactly this ID, including index 0. A null id is searched as the
// empty text.
int CZevoReg::FindStationByID(LPCSTR id) {
  std::lock_guard lock(m_lock);
  const std::string wanted = id != nullptr ? id : "";
  for (std::size_t i = 0; i < m_stations.size(); ++i) {
    if (m_stations[i] != nullptr && m_stations[i]->StationID == wanted) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

CString CZevoReg::GetStationName(int i) {
  CStation* s = GetStation(i);
  return s != nullptr ? s->StationName : CString();
}

CString CZevoReg::GetStationID(int i) {
  CStation* s = GetStation(i);
  return s != nullptr ? s->StationID : CString();
}

DWORD CZevoReg::GetStationFlag(int i) {
  try {
    CStation* s = GetStation(i);
    return s != nullptr ? s->dwFlag : 0;
  } catch (...) {
    DebugTrace("Exception caught reading extension flag.\n");
    return 0;
  }
}

void CZevoReg::SetStationFlag(int i, DWORD flag) {
  try {
    // Held across lookup and change, so the station cannot be removed in between. GetStation locks
    // the same mutex again.
    std::lock_guard lock(m_lock);
    CStation* s = GetStation(i);
    if (s == nullptr) return;
    s->dwFlag = flag;
    s->bModified = TRUE;
  } catch (...) {
    DebugTrace("Exception caught setting extension flag.\n");
  }
}

// Nodes.

void CZevoReg::AddNodeInfo(CNodeIDInfo* node) {
  std::lock_guard lock(m_lock);
  m_nodes.push_back(node);
  // m_nodeCount is the full size of the list, unlike NumStations, which is one less.
  m_nodeCount = static_cast<int>(m_nodes.size());
}

CNodeIDInfo* CZevoReg::GetNodeInfo(int i) {
  std::lock_guard lock(m_lock);
  if (i < 0 || i >= static_cast<int>(m_nodes.size())) return nullptr;
  return m_nodes[i];
}

// A target starts the notification thread and null stops it. While a thread runs, a further target
// is ignored, so changing targets takes a call with null first.
void CZevoReg::SetNotifyTarget(CConfigNotificationClient* target) {
  if (target != nullptr) {
    if (m_hNotifyThread != nullptr) return;
    const CConfigNotifyThread::Handle thread = CConfigNotifyThread::Start(this, target);
    m_hNotifyThread = thread.thread;
    m_dwNotifyThreadId = thread.threadId;
    return;
  }
  if (m_hNotifyThread == nullptr) return;
  CConfigNotifyThread::Stop({m_hNotifyThread, m_dwNotifyThreadId}, kNotifyThreadStopWait);
  // Clearing both members lets a later call start a new thread and makes a second stop do nothing.
  m_hNotifyThread = nullptr;
  m_dwNotifyThreadId = 0;
}

CNodeIDInfo* CZevoReg::GetBoxNodeInfo(int i) {
  std::lock_guard lock(m_lock);
  if (i < 0 || i >= static_cast<int>(m_boxNodes.size())) return nullptr;
  return m_boxNodes[static_cast<size_t>(i)];
}

int CZevoReg::BoxNodeCount() {
  std::lock_guard lock(m_lock);
  return static_cast<int>(m_boxNodes.size());
}

int CZevoReg::NodeCount() {
  std::lock_guard lock(m_lock);
  return m_nodeCount;
}

// Follows the index rules of SetStation, but marks the node as modified even if the values are the
// same. An empty entry is not filled, and the result is then nullptr.
CNodeIDInfo* CZevoReg::SetNode(int i, int nVNodeID, DWORD dwIPAddress, DWORD dwIPPort) {
  std::lock_guard lock(m_lock);
  const int size = static_cast<int>(m_nodes.size());
  CNodeIDInfo* node = nullptr;
  if (i <= 0 || i > size) {
    node = new CNodeIDInfo;
    if (i < 0) {
      m_nodes.push_back(node);
    } else {
      if (i > size) m_nodes.resize(i, nullptr);
      m_nodes.insert(m_nodes.begin() + i, node);
    }
  } else if (i < size) {
    node = m_nodes[i];
  }
  if (node != nullptr) {
    node->nVNodeID = nVNodeID;
    node->dwIPAddress = dwIPAddress;
    node->dwIPPort = dwIPPort;
    node->bModified = TRUE;
  }
  m_nodeCount = static_cast<int>(m_nodes.size());
  return node;
}

void CZevoReg::RemoveNode(int i) {
  std::lock_guard lock(m_lock);
  if (i < 0 || i >= static_cast<int>(m_nodes.size()) || m_nodes[i] == nullptr) return;
  // Moved to the removed list before the erase, which would otherwise lose the only pointer the
  // store has to it.
  m_removedNodes.push_back(m_nodes[i]);
  m_nodes.erase(m_nodes.begin() + i);
  m_nodeCount = static_cast<int>(m_nodes.size());
}

int CZevoReg::FindNodeIndex(CNodeIDInfo* node) {
  std::lock_guard lock(m_lock);
  for (std::size_t i = 0; i < m_nodes.size(); ++i) {
    if (m_nodes[i] != nullptr && m_nodes[i] == node) return static_cast<int>(i);
  }
  return -1;
}

int CZevoReg::FindNodeIndexByVNode(int nVNodeID) {
  std::lock_guard lock(m_lock);
  for (std::size_t i = 0; i < m_nodes.size(); ++i) {
    if (m_nodes[i] != nullptr && m_nodes[i]->nVNodeID == nVNodeID) return static_cast<int>(i);
  }
  return -1;
}

int CZevoReg::GetNodeVNode(int i) {
  CNodeIDInfo* n = GetNodeInfo(i);
  return n != nullptr ? n->nVNodeID : -1;
}

int CZevoReg::GetNodeIPAddress(int i) {
  CNodeIDInfo* n = GetNodeInfo(i);
  return n != nullptr ? static_cast<int>(n->dwIPAddress) : -1;
}

int CZevoReg::GetNodePort(int i) {
  CNodeIDInfo* n = GetNodeInfo(i);
  return n != nullptr ? static_cast<int>(n->dwIPPort) : -1;
}

// Lookups.

namespace {
// Shared by the three number lookups. The mutex is passed in because the template is not a member,
// and the map is searched under it. -1 means not found; a null id is looked up as the empty text.
template <class Map>
int FindVNode(std::recursive_mutex& lock, const Map& map, LPCSTR id) {
  std::lock_guard guard(lock);
  auto it = map.find(id != nullptr ? id : "");
  return it != map.end() ? it->second : -1;
}
}  // namespace

int CZevoReg::FindExtension(LPCSTR id) { return FindVNode(m_lock, m_extensions, id); }
int CZevoReg::FindGroup(LPCSTR id) { return FindVNode(m_lock, m_groups, id); }
int CZevoReg::FindACDGroup(LPCSTR id) { return FindVNode(m_lock, m_acdGroups, id); }

int CZevoReg::FindTrunk(LPCSTR id, int transport, BOOL checkTransport) {
  std::lock_guard lock(m_lock);
  auto it = m_trunks.find(id != nullptr ? id : "");
  if (it == m_trunks.end()) return -1;
  // A trunk on another transport is reported like an unknown one, but only if the caller asks for
  // the check.
  if (checkTransport && it->second.iTransport != transport) return -1;
  return it->second.nVNodeID;
}

CString CZevoReg::FindVirtualGroupMember(LPCSTR id) {
  // Under the lock: a reload on the listener's thread rebuilds the map.
  std::lock_guard lock(m_lock);
  auto it = m_virtualGroupMembers.find(id != nullptr ? id : "");
  return it != m_virtualGroupMembers.end() ? CString(it->second.c_str()) : CString();
}

bool CZevoReg::GetDevSpecificStruct(int n, _CAPS_DEVSPECIFIC& record) {
  std::lock_guard lock(m_lock);
  // A negative index is a programming error and throws, while one past the end returns false.
  // Callers can thus count up from 0 until the first false.
  if (n < 0) throw std::out_of_range("device-specific record index");
  if (n >= static_cast<int>(m_devSpecific.size())) return false;
  record = m_devSpecific[n];
  return true;
}

bool CZevoReg::GetAnnoucement(int a, ANNOUCEMENT& record) {
  std::lock_guard lock(m_lock);
  if (a < 0) throw std::out_of_range("announcement index");
  if (a >= static_cast<int>(m_announcements.size())) return false;
  // Copied out under the lock, so the caller's record stays intact when a reload rebuilds the
  // list.
  record = m_announcements[a];
  return true;
}

int CZevoReg::GetNumAnnoucements() {
  std::lock_guard lock(m_lock);
  return static_cast<int>(m_announcements.size());
}

// Fixes the local address by hand. ChooseLocalAddress then takes this text instead of asking
// GetSelectedIP, so it takes effect at the next Load.
void CZevoReg::SetIPAddress(LPCSTR text) {
  std::lock_guard lock(m_lock);
  m_sLocalAddress = text != nullptr ? text : "";
  m_bLocalAddressOverride = TRUE;
  m_bNoLocalAddress = FALSE;
}

DWORD CZevoReg::ParseIPAddress(LPCSTR text) {
  const std::string s = text != nullptr ? text : "";
  DWORD parts[4] = {0, 0, 0, 0};
  std::size_t pos = 0;
  for (int k = 0; k < 4; ++k) {
    // The fourth part takes the rest of the text. Its digits end at the first other character, so
    // "1.2.3.4.5" reads as 1.2.3.4.
    std::size_t end = k < 3 ? s.find('.', pos) : std::string::npos;
    const std::string part =
        s.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    DWORD value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') break;
      // Reduced at each digit, so long input cannot overflow and a part cannot spill into its
      // neighbour: "300" goes 3, 30, then 300 % 256 = 44.
      value = (value * 10 + static_cast<DWORD>(c - '0')) % 256;
    }
    parts[k] = value;
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
}

}  // namespace revi3de
