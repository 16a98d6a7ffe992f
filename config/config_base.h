#pragma once
// The process-wide configuration object: one instance per process, loaded on first use, with
// the values of one registry key of the product, HKLM "Software\Zudazad\" + GetSubKey().
#include "platform/mfc/afx_string.h"
#include "platform/win_types.h"

class CConfig {
 public:
  CConfig();
  virtual BOOL Load();
  virtual BOOL Save();
  virtual ~CConfig();
  virtual CString GetSubKey();
  // The product key opened with all access, created when missing; nullptr on failure.
  virtual HKEY OpenKeyForWrite();
  // "Software\Zudazad\" + the subkey (GetSubKey() without one) opened for reading; nullptr when
  // the key does not exist.
  virtual HKEY OpenKeyForRead(LPCSTR lpszSubKey = nullptr);

  // The instance; the first call loads it. Without a registered object, a plain CConfig.
  static CConfig* GetInstance();
  // Makes pConfig the instance unless one is registered already.
  static void RegisterInstance(CConfig* pConfig);

  // The readers leave the caller's value as it was when the key or value is missing.
  DWORD ReadRegistryDword(LPCSTR lpszValue, DWORD* pdwValue);
  BYTE ReadRegistryByte(LPCSTR lpszValue, BYTE* pbyValue);
  DWORD ReadRegistryDwordFromKey(LPCSTR lpszSubKey, LPCSTR lpszValue, DWORD* pdwValue);
  // Only a REG_SZ value is taken.
  CString ReadRegistryString(LPCSTR lpszValue, CString& strValue);
  CString ReadRegistryStringFromKey(LPCSTR lpszSubKey, LPCSTR lpszValue, CString& strValue);

  BOOL WriteRegistryDword(LPCSTR lpszValue, DWORD dwValue);
  BOOL WriteRegistryByte(LPCSTR lpszValue, BYTE byValue);
  BOOL WriteRegistryString(LPCSTR lpszValue, LPCSTR lpszText);
  BOOL DeleteRegistryValue(LPCSTR lpszValue);

  BOOL m_bLoaded;

 protected:
  // Forgets the instance if it is pConfig (an instance that is going away).
  static void UnregisterInstance(CConfig* pConfig);
};
