// The registry-only store: settings and stations as values of the provider key.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TSP/Revi_3de/store/zevo_reg.h"
#include "platform/debug_output.h"

namespace revi3de {
namespace {

// Texts are read into a buffer of this size, one octet of it always left for the terminating
// zero; a longer value is not taken.
constexpr DWORD kTextBuffer = 261;

const RegistrySetting& SettingNamed(const char* name) {
  for (const RegistrySetting& s : kRegistrySettings) {
    if (std::strcmp(s.name, name) == 0) return s;
  }
  // Every name below is one of the table's; reaching here is a fault of this file.
  std::abort();
}

// The value as text: its octets up to the first zero. False when it is absent or does not fit
// the buffer.
bool QueryText(HKEY key, const char* name, std::string& text) {
  char buffer[kTextBuffer] = {};
  DWORD size = kTextBuffer - 1;
  DWORD type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  text.assign(buffer, strnlen(buffer, size));
  return true;
}

// A 4-byte value; false when it is absent or of another size.
bool QueryDWord(HKEY key, const char* name, DWORD& value) {
  DWORD read = 0;
  DWORD size = sizeof read;
  DWORD type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) !=
          ERROR_SUCCESS ||
      size != sizeof read) {
    return false;
  }
  value = read;
  return true;
}

void ReadSetting(HKEY key, const char* name, ZevoSettings& settings) {
  const RegistrySetting& s = SettingNamed(name);
  if (s.text != nullptr) {
    std::string text;
    if (QueryText(key, name, text)) settings.*s.text = CString(std::move(text));
    return;
  }
  DWORD value = 0;
  if (!QueryDWord(key, name, value)) return;
  if (s.dword != nullptr) {
    settings.*s.dword = value;
  } else {
    settings.*s.integer = static_cast<int>(value);
  }
}

bool WriteDWord(HKEY key, const char* name, DWORD value) {
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                        sizeof value) == ERROR_SUCCESS;
}

// Written with the text's length, without its terminating zero.
bool WriteText(HKEY key, const char* name, DWORD type, const std::string& text) {
  return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(text.data()),
                        static_cast<DWORD>(text.size())) == ERROR_SUCCESS;
}

bool WriteSetting(HKEY key, const char* name, const ZevoSettings& settings) {
  const RegistrySetting& s = SettingNamed(name);
  if (s.text != nullptr) return WriteText(key, name, s.type, settings.*s.text);
  if (s.dword != nullptr) return WriteDWord(key, name, settings.*s.dword);
  return WriteDWord(key, name, static_cast<DWORD>(settings.*s.integer));
}

std::string StationValue(const char* name, int i) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%05d", name, i);
  return text;
}

}  // namespace

HKEY COLMReg::OpenKey() {
  HKEY key = CreateRegKey();
  if (key != nullptr) return key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProviderKey, 0,
                    KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

CString COLMReg::GetStationID(int i) {
  HKEY key = OpenKey();
  if (key == nullptr) return CString();
  std::string text;
  QueryText(key, StationValue("StationID", i).c_str(), text);
  RegCloseKey(key);
  return CString(std::move(text));
}

CString COLMReg::GetStationName(int i) {
  HKEY key = OpenKey();
  if (key == nullptr) return CString();
  std::string text;
  QueryText(key, StationValue("StationName", i).c_str(), text);
  RegCloseKey(key);
  return CString(std::move(text));
}

DWORD COLMReg::GetStationFlag(int i) {
  HKEY key = OpenKey();
  if (key == nullptr) return 0;
  DWORD flag = 0;  // a value of another size counts as absent
  QueryDWord(key, StationValue("StationFlag", i).c_str(), flag);
  RegCloseKey(key);
  return flag;
}

// Station 1 is also the registry-only station that the store keeps in memory for its block and
// writes back at every save; a change of it through the station operations reaches both, so a
// later save does not put back the old values.

void COLMReg::SetStationFlag(int i, DWORD flag) {
  HKEY key = OpenKey();
  if (key == nullptr) return;
  const bool written = WriteDWord(key, StationValue("StationFlag", i).c_str(), flag);
  RegCloseKey(key);
  if (written && i == 1) {
    std::lock_guard lock(m_lock);
    m_dwOLMStationFlag = flag;
  }
}

bool COLMReg::WriteStation(int i, LPCSTR stationID, LPCSTR stationName, DWORD flag) {
  HKEY key = OpenKey();
  if (key == nullptr) return false;
  bool written = WriteText(key, StationValue("StationName", i).c_str(), REG_SZ,
                           stationName != nullptr ? stationName : "");
  written = WriteText(key, StationValue("StationID", i).c_str(), REG_SZ,
                      stationID != nullptr ? stationID : "") &&
            written;
  written = WriteDWord(key, StationValue("StationFlag", i).c_str(), flag) && written;
  RegCloseKey(key);
  return written;
}

CStation* COLMReg::SetStation(int i, LPCSTR stationID, LPCSTR stationName, DWORD flag) {
  if (WriteStation(i, stationID, stationName, flag) && i == 1) {
    std::lock_guard lock(m_lock);
    m_sOLMStationID = stationID != nullptr ? stationID : "";
    m_sOLMStationName = stationName != nullptr ? stationName : "";
    m_dwOLMStationFlag = flag;
  }
  return nullptr;
}

void COLMReg::RemoveStation(int i) {
  HKEY key = OpenKey();
  if (key == nullptr) return;
  for (const char* name : {"StationID", "StationName", "StationFlag"}) {
    RegDeleteValueA(key, StationValue(name, i).c_str());
  }
  RegCloseKey(key);
  if (i == 1) {
    std::lock_guard lock(m_lock);
    m_sOLMStationID.Empty();
    m_sOLMStationName.Empty();
    m_dwOLMStationFlag = 0;
  }
}

int COLMReg::FindStationByID(LPCSTR id) {
  const std::string wanted = id != nullptr ? id : "";
  const int count = m_settings.NumStations;
  for (int i = 1; i <= count; ++i) {
    if (GetStationID(i) == wanted) return i;
  }
  return -1;
}

BOOL COLMReg::ReadRegistry() {
  OutputDebugString("Revi_3de Reg: > ReadRegistry\n");
  HKEY key = OpenRegKey();
  std::lock_guard lock(m_lock);
  if (key == nullptr) {
    m_bReadFailed = TRUE;
    return FALSE;
  }
  m_bReadFailed = FALSE;
  static constexpr const char* kOrder[] = {
      "CSTA2.LIB",
      "CSTA3.LIB",
      "System",
      "SystemUI",
      "CreateDispatchThreadTimeOut",
      "ReleaseDispatchThreadTimeOut",
      "CreateTimerThreadTimeOut",
      "ReleaseTimerThreadTimeOut",
      "EstablishCSTATimeOut",
      "EstablishCSTAMode",
      "Port",
      "USBSaddr",
      "CAPI2032.DLL",
      "BaudRate",
      "CAPIcontroller",
      "IPaddress00",
      "IPport00",
      "AMHOSTpassword",
      "CSTAUser",
      "PassWordLength",
      "PassWord",
      "CheckInterval",
      "DerurMille",
      "CheckTimeOut",
      "Garbage",
      "EstablishCSTA",
      "MaxInvokeTimeOut",
      "TransmissionInterval",
      "Zuvovo",
      "Trace",
      "TrunkLow",
      "TrunkHigh",
      "MOH_RCA_Low",
      "MOH_RCA_High",
      "RCAByIndex",
      "NumStations",
  };
  for (const char* name : kOrder) {
    if (std::strcmp(name, "PassWord") != 0) {
      ReadSetting(key, name, m_settings);
      continue;
    }
    // The password travels in a field of the configuration block; one that does not fit it is
    // not taken, and the setting keeps what it held.
    std::string password;
    if (!QueryText(key, name, password)) continue;
    if (password.size() >= sizeof(ZEVO_CFG_t::szPassWord)) {
      OutputDebugString("Revi_3de Reg: PassWord longer than its field, not taken\n");
      continue;
    }
    m_settings.PassWord = CString(std::move(password));
  }
  RegCloseKey(key);
  m_sOLMStationID = GetStationID(1);
  m_sOLMStationName = GetStationName(1);
  m_dwOLMStationFlag = GetStationFlag(1);
  OutputDebugString("Revi_3de Reg: < ReadRegistry\n");
  return TRUE;
}

BOOL COLMReg::WriteRegistry() {
  OutputDebugString("Revi_3de Reg: > WriteRegistry\n");
  std::lock_guard lock(m_lock);
  HKEY key = CreateRegKey();
  if (key == nullptr) {
    m_bWriteFailed = TRUE;
    return FALSE;
  }
  // The stored length follows the password written, so that reading back gives the same.
  m_settings.PassWordLength = static_cast<DWORD>(m_settings.PassWord.size());
  static constexpr const char* kOrder[] = {
      "System",
      "SystemUI",
      "Port",
      "USBSaddr",
      "CAPI2032.DLL",
      "BaudRate",
      "CAPIcontroller",
      "IPaddress00",
      "IPport00",
      "AMHOSTpassword",
      "CSTAUser",
      "PassWord",
      "PassWordLength",
      "CheckInterval",
      "CheckTimeOut",
      "Garbage",
      "EstablishCSTA",
      "MaxInvokeTimeOut",
      "TransmissionInterval",
      "Zuvovo",
      "Trace",
      "TrunkLow",
      "TrunkHigh",
      "MOH_RCA_Low",
      "MOH_RCA_High",
      "RCAByIndex",
      "NumStations",
      "DerurMille",
      "CreateDispatchThreadTimeOut",
      "ReleaseDispatchThreadTimeOut",
      "CreateTimerThreadTimeOut",
      "ReleaseTimerThreadTimeOut",
      "EstablishCSTATimeOut",
      "EstablishCSTAMode",
  };
  bool written = true;
  for (const char* name : kOrder) {
    if (!WriteSetting(key, name, m_settings)) written = false;
  }
  // The registry-only station is station 1.
  if (!WriteStation(1, m_sOLMStationID.c_str(), m_sOLMStationName.c_str(), m_dwOLMStationFlag)) {
    written = false;
  }
  if (RegFlushKey(key) != ERROR_SUCCESS) written = false;
  RegCloseKey(key);
  m_bWriteFailed = written ? FALSE : TRUE;
  if (!written) OutputDebugString("Revi_3de Reg: WriteRegistry: not every value was written\n");
  // What was written reaches the running provider even when some of it failed.
  NotifyTspConfigChange();
  OutputDebugString("Revi_3de Reg: < WriteRegistry\n");
  return written ? TRUE : FALSE;
}

}  // namespace revi3de
