#include "config/config_base.h"

#include <memory>
#include <vector>

#include "platform/registry.h"

namespace {

constexpr const char* kProductKey = "Software\\Zudazad\\";

CConfig*& Instance() {
  static CConfig* instance = nullptr;
  return instance;
}

DWORD QueryDword(HKEY key, LPCSTR name, DWORD* value) {
  DWORD data = 0;
  DWORD size = sizeof data;
  if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size) ==
          ERROR_SUCCESS &&
      size == sizeof data) {
    *value = data;
  }
  return *value;
}

CString QueryString(HKEY key, LPCSTR name, CString& value) {
  DWORD type = REG_NONE;
  DWORD size = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return value;
  }
  std::vector<BYTE> buffer(size + 1, 0);
  if (RegQueryValueExA(key, name, nullptr, &type, buffer.data(), &size) == ERROR_SUCCESS &&
      type == REG_SZ) {
    // Bounded by the stored size; the text ends at its terminating zero.
    const auto* text = reinterpret_cast<const char*>(buffer.data());
    size_t n = 0;
    while (n < size && text[n] != '\0') ++n;
    value.assign(text, n);
  }
  return value;
}

}  // namespace

CConfig::CConfig() : m_bLoaded(0) {}

CConfig::~CConfig() = default;

BOOL CConfig::Load() { return TRUE; }
BOOL CConfig::Save() { return TRUE; }
CString CConfig::GetSubKey() { return "General Data"; }

void CConfig::RegisterInstance(CConfig* pConfig) {
  if (Instance() == nullptr) Instance() = pConfig;
}

void CConfig::UnregisterInstance(CConfig* pConfig) {
  if (Instance() == pConfig) Instance() = nullptr;
}

CConfig* CConfig::GetInstance() {
  if (Instance() == nullptr) {
    static CConfig fallback;  // destroyed at process exit
    RegisterInstance(&fallback);
  }
  CConfig* config = Instance();
  if (!config->m_bLoaded) {
    config->Load();
    config->m_bLoaded = 1;
  }
  return config;
}

HKEY CConfig::OpenKeyForWrite() {
  const CString path = kProductKey + GetSubKey();
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, const_cast<LPSTR>(""), 0, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

HKEY CConfig::OpenKeyForRead(LPCSTR lpszSubKey) {
  const CString path = kProductKey + (lpszSubKey != nullptr ? CString(lpszSubKey) : GetSubKey());
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

DWORD CConfig::ReadRegistryDword(LPCSTR lpszValue, DWORD* pdwValue) {
  HKEY key = OpenKeyForRead();
  if (key == nullptr) return *pdwValue;
  QueryDword(key, lpszValue, pdwValue);
  RegCloseKey(key);
  return *pdwValue;
}

BYTE CConfig::ReadRegistryByte(LPCSTR lpszValue, BYTE* pbyValue) {
  DWORD value = 0;
  HKEY key = OpenKeyForRead();
  if (key != nullptr) {
    QueryDword(key, lpszValue, &value);
    RegCloseKey(key);
  }
  *pbyValue = static_cast<BYTE>(value);
  return *pbyValue;
}

DWORD CConfig::ReadRegistryDwordFromKey(LPCSTR lpszSubKey, LPCSTR lpszValue, DWORD* pdwValue) {
  HKEY key = OpenKeyForRead(lpszSubKey);
  if (key == nullptr) return *pdwValue;
  QueryDword(key, lpszValue, pdwValue);
  RegCloseKey(key);
  return *pdwValue;
}

CString CConfig::ReadRegistryString(LPCSTR lpszValue, CString& strValue) {
  HKEY key = OpenKeyForRead();
  if (key == nullptr) return strValue;
  QueryString(key, lpszValue, strValue);
  RegCloseKey(key);
  return strValue;
}

CString CConfig::ReadRegistryStringFromKey(LPCSTR lpszSubKey, LPCSTR lpszValue, CString& strValue) {
  HKEY key = OpenKeyForRead(lpszSubKey);
  if (key == nullptr) return strValue;
  QueryString(key, lpszValue, strValue);
  RegCloseKey(key);
  return strValue;
}

BOOL CConfig::WriteRegistryDword(LPCSTR lpszValue, DWORD dwValue) {
  HKEY key = OpenKeyForWrite();
  if (key == nullptr) return FALSE;
  const LSTATUS rc = RegSetValueExA(key, lpszValue, 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&dwValue), sizeof dwValue);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

BOOL CConfig::WriteRegistryByte(LPCSTR lpszValue, BYTE byValue) {
  return WriteRegistryDword(lpszValue, byValue);
}

BOOL CConfig::WriteRegistryString(LPCSTR lpszValue, LPCSTR lpszText) {
  HKEY key = OpenKeyForWrite();
  if (key == nullptr) return FALSE;
  const std::string text = lpszText != nullptr ? lpszText : "";
  const LSTATUS rc =
      RegSetValueExA(key, lpszValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>(text.size() + 1));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

BOOL CConfig::DeleteRegistryValue(LPCSTR lpszValue) {
  HKEY key = OpenKeyForWrite();
  if (key == nullptr) return FALSE;
  const LSTATUS rc = RegDeleteValueA(key, lpszValue);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}
