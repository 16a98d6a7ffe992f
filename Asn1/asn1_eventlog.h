#pragma once
// Event log of the link server: source "Asn1" with its own message table.
#include <string>
#include <vector>

#include "Asn1/asn1_base.h"

constexpr WORD ASN1_CATEGORY = 1;                            // "ASN.1"
constexpr DWORD ASN1_MSG_DLLMAIN = 0x400003E8;               // 1000, informational
constexpr DWORD ASN1_MSG_RECEIVE_WITHOUT_DATA = 0xC00003E9;  // 1001, error

class CAsn1EventLog {
 public:
  CAsn1EventLog() = default;
  ~CAsn1EventLog();
  CAsn1EventLog(const CAsn1EventLog&) = delete;
  CAsn1EventLog& operator=(const CAsn1EventLog&) = delete;

  // Opens the source (no server: this computer) and looks up the calling user's account and its
  // security identifier. Any failure closes the handle again: false.
  BOOL RegisterAsn1EventSource(LPCSTR pszServer, LPCSTR pszSource);
  // One event with one insertion string and no user identifier attached.
  BOOL ReportAsn1Event(WORD wType, WORD wCategory, DWORD dwEventId, LPCSTR pszString,
                       LPVOID pRawData, DWORD dwRawDataSize);

 private:
  void Close();

  HANDLE m_hEventLog = nullptr;
  std::string m_strUser;
  std::string m_strDomain;
  std::vector<BYTE> m_Sid;
};

// A received message without data: event 1001, category 1, error. Written at most 3 times a
// tick-count second; the first one written after some were left out carries their count as its
// insertion string.
void Asn1ReportReceiveWithoutData();
