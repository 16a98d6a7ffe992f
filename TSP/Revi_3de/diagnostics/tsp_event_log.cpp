#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"

#include <mutex>
#include <string>
#include <vector>

#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "platform/accounts.h"
#include "platform/event_log.h"
#include "platform/registry.h"

namespace revi3de {
namespace {

constexpr platform::MessageTableEntry kMessages[] = {
    // Categories.
    {1, "CSTA\r\n"},
    {3, "Extension\r\n"},
    {4, "DovadDB\r\n"},
    {5, "Status\r\n"},
    {6, "ASN.1\r\n"},
    {7, "Consistency Check\r\n"},
    {9, "Version\r\n"},
    {10, "COM\r\n"},
    {11, "Zuvovo\r\n"},
    {12, "Load Address\r\n"},
    {13, "PID/TID\r\n"},
    {14, "Timer\r\n"},
    {15, "Display\r\n"},
    {17, "One Line Mode\r\n"},
    {19, "UI Config Change\r\n"},
    {20, "Neutral Line\r\n"},
    {21, "DataBase Access\r\n"},
    {22, "wsprintf\r\n"},
    {23, "Rodo\r\n"},
    {24, "Normal Line\r\n"},
    {25, "PrivPartnerDevice\r\n"},
    {26, "REINIT\r\n"},
    {27, "ACD Proxy\r\n"},
    {28, "Resource unavailable\r\n"},
    {29, "CAT_LAST_ENTRY\r\n"},
    // Errors.
    {1001, "CSTA Link interrupted\r\n"},
    {1002, "CSTA%1.LIB: ASN1Stream decode FAILED\r\n"},
    {1003, "PBX: CSTA Phase %1 ROSE-reject\r\n"},
    {1004, "Asn1Connection: Create FAILED\r\n"},
    {1005, "ZEV: %1\r\n"},
    {1006, "Asn1Connector: dwSwitchID not found %1\r\n"},
    {1007, "Consistency Check: %1\r\n"},
    {1009, "Asn1Connector::OnDisconnect: %1\r\n"},
    {1010, "Asn1Connector::GetInterfacePtr: %1\r\n"},
    {1011, "COM: %1\r\n"},
    {1012, "Ruzado.DLL: %1\r\n"},
    {1013, "Asn1Connector::OnReceive: %1\r\n"},
    {1014, "Asn1Connector::OnSend: %1\r\n"},
    {1015, "CSTA: unknown ROSE-result %1\r\n"},
    {1016, "%1 FAILED(HRESULT)\r\n"},
    {1017, "%1\r\n"},
    {1018, "%1\r\n"},
    {1025, "DataBase Access: %1\r\n"},
    {1026, "wsprintf: additional argument list count doesn't match with FormatString: %1\r\n"},
    {1027, "wsprintf: this argument list is not yet implemented, FormatString: %1\r\n"},
    {1028, "Rodo (OpenSCManager): %1\r\n"},
    {1029, "Rodo (OpenService): %1\r\n"},
    {1030, "Rodo (QueryServiceStatus): %1\r\n"},
    {1031, "Rodo (StartService): %1\r\n"},
    {1032, "ACSE authentication: %1\r\n"},
    {1034, "Exception catched while processing ASN1Stream from dwSwitchID = %1\r\n"},
    {1035, "PrivPartnerDevice: %1\r\n"},
    {1036, "ACD Proxy (OpenSCManager): %1\r\n"},
    {1037, "ACD Proxy (OpenService): %1\r\n"},
    {1038, "ACD Proxy (QueryServiceStatus): %1\r\n"},
    {1039, "ACD Proxy (QueryServiceConfig): %1\r\n"},
    {1040, "ACD Proxy (StartService): %1\r\n"},
    {1041,
     "Resource unavailable: MAX_CALLS exceeded %1. This is most probably caused by a faulty TAPI "
     "application that doesn't do lineDeallocateCall(). The attched binary data contains the "
     "call states (DWORD) for all call handles.\r\n"},
    // Warnings.
    {2001, "Ruzado.DLL: %1\r\n"},
    {2004, "CSTA-Link could not be established\r\n"},
    {2005, "Limit for SetDisplay exceeded: %1\r\n"},
    {2006, "WaitForSingle/MultipleObject(s): WAIT_TIMEOUT in %1\r\n"},
    {2007, "Consistency Check: %1\r\n"},
    {2008, "WaitForSingle/MultipleObject(s): WAIT_FAILED in %1\r\n"},
    {2009, "Asn1Connector::OnError: %1\r\n"},
    {2010, "CSTA: unknown ROSE-result %1\r\n"},
    {2011, "Zuvovo?.DLL: %1\r\n"},
    {2012, "DataBase Access: %1\r\n"},
    {2013, "PrivPartnerDevice: %1\r\n"},
    {2014, "Reinit of TAPI-Interface of all attached Applications necessary\r\n"},
    {2015, "Asn1Connector Asn1QueueMaxInvokePercentage overrun: %1\r\n"},
    {2016, "Asn1Connector Asn1QueueMaxEstablishPercentage overrun: %1\r\n"},
    {2017, "Asn1Connector Asn1QueueMaxGarbagePercentage overrun: %1\r\n"},
    {2018, "Asn1Connector Asn1QueueMaxQueryPercentage overrun: %1\r\n"},
    {2019, "Device Out-Of-Service: %1\r\n"},
    // Information.
    {4000, "TSP %1\r\n"},
    {4001, "Load Address for %1\r\n"},
    {4002, "CSTA Phase %1 Link established\r\n"},
    {4003, "APS: %1\r\n"},
    {4004, "%1\r\n"},
    {4005, "ZEV: %1\r\n"},
    {4011, "Revi_3de.TSP Version: %1\r\n"},
    {4012, "Revi_3de_UI.DLL Version: %1\r\n"},
    {4013, "ASN1.DLL Version: %1\r\n"},
    {4014, "Vudavi2.DLL Version: %1\r\n"},
    {4015, "Zaduru3.DLL Version: %1\r\n"},
    {4016, "ReveroV.DLL Version: %1\r\n"},
    {4017, "CSTA2.LIB Version: %1\r\n"},
    {4018, "CSTA3.LIB Version: %1\r\n"},
    {4019, "Durivu2.DLL Version: %1\r\n"},
    {4020, "Vuziro3.DLL Version: %1\r\n"},
    {4024, "One Line Mode: %1\r\n"},
    {4026, "Configuration Changed via UI: %1\r\n"},
    {4027, "Vizazu3Service.EXE Version: %1\r\n"},
    {4028, "Zeve30_ZA.EXE Version: %1\r\n"},
    {4033, "Asn1Connector HighWaterMark: %1\r\n"},
    {4034, "Neutral Line: %1\r\n"},
    {4035, "Neutral Line assigned: %1\r\n"},
    {4036, "Neutral Line removed: %1\r\n"},
    {4037, "Neutral Line creation: %1\r\n"},
    {4038, "DataBase Access: %1\r\n"},
    {4039, "ConfigurationClass Version: %1\r\n"},
    {4040, "DaruduDaveru.mdb Version: %1\r\n"},
    {4041, "Rodo (QueryServiceStatus): %1\r\n"},
    {4042, "Rodo (StartService): %1\r\n"},
    {4043, "Rodo: %1\r\n"},
    {4044, "Normal Line removed: %1\r\n"},
    {4045, "Normal Line creation: %1\r\n"},
    {4046, "ACD Proxy (QueryServiceStatus): %1\r\n"},
    {4047, "ACD Proxy (QueryServiceConfig): %1\r\n"},
    {4048, "ACD Proxy (StartService): %1\r\n"},
    {4049, "Device In-Service: %1\r\n"},
};

constexpr const char* kApplicationKey =
    "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application";

bool SetValue(HKEY key, LPCSTR name, DWORD type, const void* data, DWORD size) {
  return RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

// The identifier of the process's account; empty when it cannot be found.
std::vector<BYTE> ProcessUserSid() {
  char user[257] = {};
  DWORD userSize = sizeof user;
  if (!GetUserNameA(user, &userSize)) return {};
  DWORD sidSize = 0;
  DWORD domainSize = 0;
  SID_NAME_USE use = SidTypeUnknown;
  LookupAccountNameA(nullptr, user, nullptr, &sidSize, nullptr, &domainSize, &use);
  if (sidSize == 0) return {};
  std::vector<BYTE> sid(sidSize);
  std::string domain(domainSize + 1, '\0');
  if (!LookupAccountNameA(nullptr, user, sid.data(), &sidSize, domain.data(), &domainSize, &use)) {
    return {};
  }
  return sid;
}

}  // namespace

void RegisterTspMessageTable() {
  static std::once_flag once;
  std::call_once(once, [] { platform::RegisterMessageTable(kTspEventSource, kMessages); });
}

void ReportTspEvent(LPCSTR server, LPCSTR source, WORD type, WORD category, DWORD eventId,
                    LPCSTR text, DWORD dataSize, LPCVOID data) {
  RegisterTspMessageTable();
  HANDLE log = RegisterEventSourceA(server, source);
  if (log == nullptr) return;
  std::vector<BYTE> sid = ProcessUserSid();
  LPCSTR strings[1] = {text != nullptr ? text : ""};
  if (data == nullptr) dataSize = 0;
  ReportEventA(log, type, category, eventId, sid.empty() ? nullptr : sid.data(), 1, dataSize,
               strings, const_cast<LPVOID>(data));
  DeregisterEventSource(log);
}

BOOL RegisterTspEventSource(LPCSTR source, LPCSTR messageFile, DWORD typesSupported) {
  char path[kFormatMaxChars + 1];
  if (wsprintf_PS(path, "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\%s",
                  source != nullptr ? source : "") == 0) {
    return FALSE;
  }
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return FALSE;
  }
  const std::string file = messageFile != nullptr ? messageFile : "";
  const DWORD fileSize = static_cast<DWORD>(file.size() + 1);
  const DWORD categories = kTspCategoryCount;
  const bool ok =
      SetValue(key, "EventMessageFile", REG_EXPAND_SZ, file.c_str(), fileSize) &&
      SetValue(key, "CategoryCount", REG_DWORD, &categories, sizeof categories) &&
      SetValue(key, "CategoryMessageFile", REG_EXPAND_SZ, file.c_str(), fileSize) &&
      SetValue(key, "TypesSupported", REG_DWORD, &typesSupported, sizeof typesSupported);
  RegCloseKey(key);
  return ok ? TRUE : FALSE;
}

BOOL UnregisterTspEventSource(LPCSTR source) {
  HKEY parent = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kApplicationKey, 0, KEY_SET_VALUE, &parent) !=
      ERROR_SUCCESS) {
    return FALSE;
  }
  RegDeleteKeyA(parent, source != nullptr ? source : "");
  RegCloseKey(parent);
  return TRUE;
}

}  // namespace revi3de
