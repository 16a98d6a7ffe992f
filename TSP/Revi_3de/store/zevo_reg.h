#pragma once
// The provider's configuration store: its settings (registry values of the provider key with
// their defaults), the stations it presents as lines, the PBX nodes, the lookups filled by a load
// and the device-specific and announcement records. CZevoReg is the database form, COLMReg the
// registry-only form.
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "platform/mfc/afx_string.h"
#include "platform/registry.h"
#include "platform/tapi/tspi.h"

class CDatabase;

namespace revi3de {

class CConfigNotificationClient;

inline constexpr const char* kProviderKey = "Software\\Zudazad\\Revi_3de";

// Set by the configuration UI before its first store is made: a store made then defaults
// SystemUI to 4, and its load leaves out the announcement list, which only the provider uses.
extern bool g_bInUI;


class CStation {
 public:
  CStation();
  virtual ~CStation() = default;

  DWORD dwFlag = 0;
  CString StationName;
  CString StationID;
  BOOL bModified = FALSE;
  int cntBox = 0;
  int cntLinkCandidate = -1;  // -1: look the row up by the call number
  int iType = 0;              // 0 extension, 1 trunk, 2 ACD group, 3 extension group
  int cntLink = -1;           // 0 marks the neutral line
  CStation* pSelf = nullptr;
  int cntTSPLink = -1;
};

class CNodeIDInfo {
 public:
  CNodeIDInfo();

  int nVNodeID = 0;
  DWORD dwIPAddress = 0;
  DWORD dwIPPort = 0;
  BOOL bModified = FALSE;
  int cntBox = 0;
  CString sBoxName;
  CString sCountryCode;
  CString sLocalAreaCode;
  CString sPBXNumber;
  BOOL bLCRFlag = FALSE;
  CString sCurrencyType;
  CNodeIDInfo* pSelf = nullptr;
  int cntRodo = -1;
  int cntTSPRodoLink = -1;
};

struct TrunkInfo {
  int nVNodeID = 0;
  int iTransport = 0;
};

// The settings, each named after its registry value.
struct ZevoSettings {
  DWORD System = 3;
  DWORD SystemUI = 5;
  DWORD DerurMille = 2;
  DWORD Port = 9;
  CString USBSaddr = "891";
  CString CAPI2032_DLL = "CAPI2032.DLL";
  DWORD BaudRate = 9600;
  DWORD CAPIcontroller = 1;
  DWORD IPaddress00 = 0x7F000001;
  DWORD IPport00 = 7001;
  DWORD Garbage = 60;
  CString PassWord = "462913";
  DWORD PassWordLength = 6;
  CString AMHOSTpassword = "58585";
  CString CSTAUser = "GWIYWO";
  DWORD CheckInterval = 10;
  DWORD CheckTimeOut = 15;
  DWORD EstablishCSTA = 20;
  DWORD MaxInvokeTimeOut = 120;
  CString MOH_RCA_Low;
  CString MOH_RCA_High;
  CString TrunkLow = "7801";
  CString TrunkHigh = "7920";
  DWORD TransmissionInterval = 50;
  DWORD Zuvovo = 0;
  DWORD Trace = 1;
  DWORD RCAByIndex = 1;
  DWORD CreateDispatchThreadTimeOut = 20000;
  DWORD ReleaseDispatchThreadTimeOut = 3000;
  DWORD CreateTimerThreadTimeOut = 20000;
  DWORD ReleaseTimerThreadTimeOut = 3000;
  DWORD EstablishCSTATimeOut = 24;
  DWORD EstablishCSTAMode = 2;
  int NumStations = -1;
  CString CSTA2_LIB;
  CString CSTA3_LIB;
};

// One registry value of the provider key and the setting it fills.
struct RegistrySetting {
  const char* name;
  DWORD type;                   // as the registry-only store keeps it
  DWORD ZevoSettings::*dword;   // a 4-byte setting, else null
  int ZevoSettings::*integer;   // a signed 4-byte setting, else null
  CString ZevoSettings::*text;  // a text setting, else null
};
extern const RegistrySetting kRegistrySettings[36];

class CZevoReg {
 public:
  CZevoReg();
  virtual ~CZevoReg();
  CZevoReg(const CZevoReg&) = delete;
  CZevoReg& operator=(const CZevoReg&) = delete;

  virtual void AddStation(CStation* station);
  virtual void AddNodeInfo(CNodeIDInfo* node);
  virtual HKEY CreateRegKey();
  virtual HKEY OpenRegKey();
  // Reads a REG_SZ value whole: an absent value gives "", a value of another type or a key that
  // does not open leaves the text as it was.
  virtual CString ReadRegString(LPCSTR name, CString& text);
  virtual DWORD ReadRegDWord(LPCSTR name, DWORD& value);
  virtual void ReadRegFlag(LPCSTR name, BYTE& value);
  virtual int FindNodeIndexByVNode(int nVNodeID);
  virtual int GetNodeVNode(int i);
  virtual int GetNodeIPAddress(int i);
  virtual int GetNodePort(int i);
  virtual CNodeIDInfo* SetNode(int i, int nVNodeID, DWORD dwIPAddress, DWORD dwIPPort);
  virtual void RemoveNode(int i);
  virtual int FindStationIndex(CStation* station);
  virtual int FindNodeIndex(CNodeIDInfo* node);
  // Fills the store: from the configuration database here, from the provider key alone in the
  // registry-only store.
  virtual BOOL Load();
  // Writes the store back; closeAfter closes the database connection when done.
  virtual BOOL Save(BOOL closeAfter);
  virtual int FindStationByID(LPCSTR id);
  virtual void SetStationFlag(int i, DWORD flag);
  virtual CStation* SetStation(int i, LPCSTR stationID, LPCSTR stationName, DWORD flag);
  virtual void RemoveStation(int i);
  // Removes that station object from the list (it is kept on the list of removed stations)
  // without touching the registry; false when the list does not hold it.
  bool RemoveStationObject(CStation* station);
  virtual void RemoveAllStations();
  virtual CString GetStationName(int i);
  virtual CString GetStationID(int i);
  virtual DWORD GetStationFlag(int i);
  DWORD GetStationFlag1(int i) { return GetStationFlag(i + 1); }
  void SetStationFlag1(int i, DWORD flag) { SetStationFlag(i + 1, flag); }
  // Fills a caller's configuration block from the store; in one-line mode with the registry-only
  // station and the one directly reached PBX.
  virtual void GetConfigStructure(ZEVO_CFG_t* block);

  // Hands a freshly filled block to the running provider through the UI callback; 0 when no
  // callback is set or no block could be had, else 1.
  BOOL NotifyTspConfigChange();
  // Set by the configuration UI before it shows its dialog, so that a save reaches the running
  // provider as the object the UI was opened for (a TUISPIDLL_OBJECT_ type); a null callback
  // turns the notification off.
  void SetUICallback(TUISPIDLLCALLBACK callback, DWORD_PTR objectID,
                     DWORD objectType = TUISPIDLL_OBJECT_PROVIDERID);

  BOOL WriteRegString(LPCSTR name, LPCSTR text);

  // Starts the change listener's thread for `target` (none running yet), or stops it (null
  // target): WM_QUIT, then at most 5000 ms of waiting, and the thread is forgotten.
  void SetNotifyTarget(CConfigNotificationClient* target);
  // The listener keeps no per-thread socket state, so there is nothing to release.
  void TermThreadSockets() {}

  CStation* GetStation(int i);
  CNodeIDInfo* GetNodeInfo(int i);
  int StationCount();
  int NodeCount();
  // The node records of a multi-box system (System 3), in store order; null beyond the list.
  CNodeIDInfo* GetBoxNodeInfo(int i);
  int BoxNodeCount();

  int FindExtension(LPCSTR id);
  int FindGroup(LPCSTR id);
  int FindACDGroup(LPCSTR id);
  int FindTrunk(LPCSTR id, int transport, BOOL checkTransport);
  CString FindVirtualGroupMember(LPCSTR id);
  // Copies record n; false beyond the list. A negative n is the caller's error and throws.
  bool GetDevSpecificStruct(int n, _CAPS_DEVSPECIFIC& record);
  bool GetAnnoucement(int a, ANNOUCEMENT& record);
  int GetNumAnnoucements();

  void SetIPAddress(LPCSTR text);
  static DWORD ParseIPAddress(LPCSTR text);

  // The database side. OpenDatabase and CloseDatabase trace a failure and report nothing.
  void OpenDatabase();
  void CloseDatabase();
  // This machine's address as dotted text; empty when the host has none.
  CString GetSelectedIP();
  // True when the service that fills the database runs (or, with start, was started).
  bool CheckZeziriDezeroz(bool start);
  // The file version of a module as "a, b, c, d"; empty without a version record.
  static CString GetFileVersionString(LPCSTR path);
  // Writes text into sVersion of the provider row when it differs.
  void SetTspRowText(LPCSTR text);
  // Fills record from the database for a call number; always TRUE.
  BOOL GetDevSpecificStruct(LPCSTR id, _CAPS_DEVSPECIFIC& record);
  // Appends the call numbers of the group's members to list; the number appended.
  int FindAllGroupMembers(LPCSTR groupID, std::vector<CString>& list);

  ZevoSettings m_settings;

  // Database-only settings.
  int m_cntTSP = 0;
  DWORD m_dwTSPIPAddress = 0;
  int m_iTSPSyncPort = 8503;
  BOOL m_bACDFunction = FALSE;
  BOOL m_bACDSignal = FALSE;
  CString m_sTxt;
  DWORD m_dwAsn1QueueMaxInvokePercentage = 90;
  DWORD m_dwAsn1QueueMaxEstablishPercentage = 50;
  DWORD m_dwAsn1QueueMaxGarbagePercentage = 50;
  DWORD m_dwAsn1QueueMaxQueryPercentage = 50;
  DWORD m_dwInitialPhoneQueryTimeoutTickcountMulti = 3;
  BOOL m_bLocalAddressOverride = FALSE;
  CString m_sLocalAddress;
  BOOL m_bNoLocalAddress = FALSE;
  BOOL m_bDatabaseContentValid = FALSE;
  BOOL m_bRowNotSaved = FALSE;
  BOOL m_bLoaded = FALSE;
  TUISPIDLLCALLBACK m_lpfnUIDLLCallback = nullptr;
  DWORD_PTR m_dwUIObjectID = 0;
  DWORD m_dwUIObjectType = TUISPIDLL_OBJECT_PROVIDERID;
  // Station 1 of the registry-only store, which the block carries in one-line mode.
  CString m_sOLMStationID;
  CString m_sOLMStationName;
  DWORD m_dwOLMStationFlag = 0;
  // How long the change listener waits for the four octets of one connection.
  DWORD m_dwNoticeReadTimeOut = 5000;

  // Filled by a load.
  std::unordered_map<std::string, int> m_extensions;
  std::unordered_map<std::string, int> m_groups;
  std::unordered_map<std::string, int> m_acdGroups;
  std::unordered_map<std::string, TrunkInfo> m_trunks;
  std::unordered_map<std::string, std::string> m_virtualGroupMembers;
  std::vector<_CAPS_DEVSPECIFIC> m_devSpecific;
  std::vector<ANNOUCEMENT> m_announcements;

 protected:
  void WaitForDatabaseOwner();
  void ChooseLocalAddress();
  void LoadStations();
  void LoadExtensionStations();
  void LoadACDGroupStations();
  void LoadGroupStations();
  void LoadTrunkStations();
  void LoadNodes();
  void LoadBoxNodes();
  void LoadAnnouncements();
  void FillACDGroupsMap();
  void FillGroupsMap();
  void FillTrunksMap();
  void FillExtensionsMap();
  void FillVirtualGroupMembersMap();
  void SaveStations();
  void DeleteRemovedStations();
  void LookupStationLink(CStation* station);
  void WriteStationLink(CStation* station);
  void SaveNodes();
  void DeleteRemovedNodes();
  void AddNode(CNodeIDInfo* node);
  void ChangeNode(CNodeIDInfo* node);

  std::recursive_mutex m_lock;
  CDatabase* m_pDatabase = nullptr;  // the store's connection, made on first use
  std::vector<CStation*> m_stations;  // null entries are no station
  std::vector<CNodeIDInfo*> m_nodes;
  std::vector<CNodeIDInfo*> m_boxNodes;
  std::vector<CStation*> m_removedStations;
  std::vector<CNodeIDInfo*> m_removedNodes;
  int m_nodeCount = 0;
  // The change listener's thread while it runs.
  HANDLE m_hNotifyThread = nullptr;
  DWORD m_dwNotifyThreadId = 0;
};

// The registry-only store: every setting and the stations as values of the provider key; it
// never opens the database. Its stations are the triples "StationID", "StationName" and
// "StationFlag" followed by the index in five digits, from 1.
class COLMReg : public CZevoReg {
 public:
  COLMReg();

  BOOL Load() override { return ReadRegistry(); }
  BOOL Save(BOOL) override { return WriteRegistry(); }
  int FindStationByID(LPCSTR id) override;
  void SetStationFlag(int i, DWORD flag) override;
  // Writes the triple of index i; there is no station object to return.
  CStation* SetStation(int i, LPCSTR stationID, LPCSTR stationName, DWORD flag) override;
  // Deletes the triple of index i; NumStations stays as it is.
  void RemoveStation(int i) override;
  CString GetStationName(int i) override;
  CString GetStationID(int i) override;
  DWORD GetStationFlag(int i) override;

  // Reads every setting and the registry-only station; 0 when the key does not open.
  BOOL ReadRegistry();
  // Writes every setting and the registry-only station, then notifies the running provider; 0
  // when the key cannot be created or a value could not be written.
  BOOL WriteRegistry();

  BOOL m_bReadFailed = FALSE;
  BOOL m_bWriteFailed = FALSE;

 private:
  HKEY OpenKey();
  bool WriteStation(int i, LPCSTR stationID, LPCSTR stationName, DWORD flag);
};

// True only when the provider key's "Vuzize460" holds exactly "No".
bool IsRegistryConfigMode();

}  // namespace revi3de
