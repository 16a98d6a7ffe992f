#pragma once
// The configuration of the service ZaroVuduvov: its own row and its PBX nodes in table Rodo
// (found by the host's IPv4 address), the nodes' Box rows, the allowed client addresses, and
// the values of the registry key "Software\Zudazad\Rodo".
#include <mutex>
#include <string>
#include <vector>

#include "config/config_base.h"
#include "config/node_info.h"

class CDatabase;
class CRodoRecordSet;

class CRodoConfig : public CConfig {
 public:
  CRodoConfig();
  ~CRodoConfig() override;

  // Reads the registry and the database into the model; always TRUE. m_bConfigLoaded tells
  // whether the result is usable.
  BOOL Load() override;
  CString GetSubKey() override { return "Rodo"; }
  using CConfig::Save;
  // Writes the model to the database in one transaction: all of it or, after a failure
  // (FALSE), nothing, with the model as it was. A save waits for a load that is under way.
  virtual BOOL Save(CRodoRecordSet* pRodo);

  // The process's configuration; the first call loads it.
  static CRodoConfig* GetInstance();

  // Read operations.
  // pNodes holds m_nNodes records: the own row first, then the nodes in the map's order.
  BOOL GetNodes(CNodeInfo* pNodes);
  BOOL GetNode(LONG cntRodo, CNodeInfo& node);
  BOOL IsVNodeUsed(int iVNode);
  int GetNextListenerPort();
  BOOL IsTapiClientIp(DWORD dwIP);
  BOOL IsCstaClientIp(DWORD dwIP);
  BOOL IsLineClientIp(DWORD dwIP);
  BOOL IsLineClientForExtension(const CString& sExtension, DWORD dwIP);
  // Address, extension and description of an entry; an empty record past the end, and
  // CInvalidArgException for a negative index.
  CFwIPInfo GetLineClient(int nIndex);
  int GetLineClientCount() const { return static_cast<int>(m_arrLineClients.GetSize()); }
  CString GetDbVersion();
  void SetOwnIp(const CString& sIP);

  static DWORD StringToIp(const CString& sIP);
  static CString IpToString(DWORD dwIP);
  static CString GetFileVersion(const CString& sFile);

  // Editing, in the model only.
  BOOL SetNode(CNodeInfo& node);
  void RemoveNode(LONG cntRodo);
  void RemoveAllNodes();
  int AddLineClient(const CFwIPInfo& info);
  void SetLineClient(int nIndex, const CFwIPInfo& info);
  void RemoveLineClient(int nIndex);
  BOOL ChangeLineName(const CString& sExtensionId, const CString& sName);

  // The node file: chosen with the file dialog, written from m_mapNodes or read into target.
  // Errors of the file raise CFileException or CArchiveException.
  BOOL ExportToFile();
  // FALSE when the user cancelled the dialog (target unchanged).
  BOOL ImportFromFile(CNodeMap& target);
  void ExportToFile(LPCSTR lpszPath);
  // Reads the whole file and checks it before target changes.
  void ImportFromFile(CNodeMap& target, LPCSTR lpszPath);

  // Own row, settings of the link to the PBX.
  int32_t iLineUsage;
  BOOL bTraceFile;
  CString sCallNumber;
  CString sCSTAPassword;
  CString sCSTAUser;
  int32_t iCSTAReestablishPeriod;
  BYTE iHeartbeatTimeout;
  BYTE iHeartbeatPeriod;
  int32_t iSystem;
  int32_t iBaudrate;
  int32_t iTransmissionInterval;
  int32_t iConsistencyTestPeriod;
  int32_t iCSTAInvokeTimeout;
  int32_t byCapiController;
  CString sCapiDll;
  int32_t iRodoListenerPort;
  DWORD biRodoIPAddress;

  BOOL m_bIpUnknown;
  int32_t m_nNodes;
  int32_t m_cntOwnRodo;
  BOOL m_bConfigLoaded;
  BOOL m_bDbReadOnly;
  BOOL m_bOwnRowCreated;
  CString m_sExplicitIP;
  BOOL m_bExplicitIP;

  CNodeMap m_mapNodes;
  CNodeMap m_mapRemovedNodes;
  CArray<CFwIPInfo, CFwIPInfo&> m_arrLineClients;
  CArray<CFwIPInfo, CFwIPInfo&> m_arrRemovedLineClients;
  CMap<DWORD, DWORD, CString, CString> m_mapCstaClients;
  CMap<DWORD, DWORD, CString, CString> m_mapTapiClients;
  CMap<DWORD, DWORD, CString, CString> m_mapLineClients;

 protected:
  // The host's name and its IPv4 addresses in dotted form, in the resolver's order; false when
  // either cannot be had.
  virtual bool QueryHostName(std::string& name);
  virtual bool QueryHostAddresses(const std::string& name, std::vector<std::string>& addresses);

 private:
  void InstallDsn();
  BOOL DetermineOwnIp();
  CString GetLocalIpAddress();
  BOOL LoadGlobalSettings();
  BOOL LoadClientLists(CDatabase& db);
  void StoreVersion(const CString& sVersion);
  void SaveLineClients(CDatabase& db, std::vector<std::pair<int, CFwIPInfo>>& written);
  void ReadLoginDefaults();
  void ReportLoadError(const std::string& text);

  // Load and Save, and a save inside a load (the own row), one at a time.
  std::recursive_mutex m_mutex;
};
