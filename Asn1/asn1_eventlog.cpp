#include "Asn1/asn1_eventlog.h"

#include "platform/accounts.h"
#include "platform/event_log.h"

namespace {

// The module's message table.
constexpr platform::MessageTableEntry kMessages[] = {
    {ASN1_CATEGORY, "ASN.1"},
    {ASN1_MSG_DLLMAIN, "ASN.1: DllMain, load address %1"},
    {ASN1_MSG_RECEIVE_WITHOUT_DATA,
     "ASN.1: pBuffer is NULL in received data. The message header is probably false"},
};

}  // namespace

CAsn1EventLog::~CAsn1EventLog() { Close(); }

void CAsn1EventLog::Close() {
  if (m_hEventLog) DeregisterEventSource(m_hEventLog);
  m_hEventLog = nullptr;
  m_Sid.clear();
}

BOOL CAsn1EventLog::RegisterAsn1EventSource(LPCSTR pszServer, LPCSTR pszSource) {
  Close();
  platform::RegisterMessageTable(pszSource ? pszSource : "", kMessages);
  m_hEventLog = RegisterEventSourceA(pszServer, pszSource);
  if (!m_hEventLog) return FALSE;
  char user[256];
  DWORD user_size = sizeof user;
  if (!GetUserNameA(user, &user_size)) {
    Close();
    return FALSE;
  }
  m_strUser = user;
  DWORD sid_size = 0;
  DWORD domain_size = 0;
  SID_NAME_USE use;
  LookupAccountNameA(nullptr, user, nullptr, &sid_size, nullptr, &domain_size, &use);
  if (sid_size == 0) {
    Close();
    return FALSE;
  }
  m_Sid.resize(sid_size);
  std::string domain(domain_size ? domain_size : 1, '\0');
  if (!LookupAccountNameA(nullptr, user, m_Sid.data(), &sid_size, domain.data(), &domain_size, &use)) {
    Close();
    return FALSE;
  }
  m_strDomain = domain.c_str();
  return TRUE;
}

BOOL CAsn1EventLog::ReportAsn1Event(WORD wType, WORD wCategory, DWORD dwEventId, LPCSTR pszString,
                                    LPVOID pRawData, DWORD dwRawDataSize) {
  if (!m_hEventLog) return FALSE;
  LPCSTR strings[1] = {pszString ? pszString : ""};
  return ReportEventA(m_hEventLog, wType, wCategory, dwEventId, nullptr, 1, dwRawDataSize, strings,
                      pRawData);
}

void Asn1ReportReceiveWithoutData() {
  CAsn1EventLog log;
  if (log.RegisterAsn1EventSource(nullptr, "Asn1")) {
    log.ReportAsn1Event(EVENTLOG_ERROR_TYPE, ASN1_CATEGORY, ASN1_MSG_RECEIVE_WITHOUT_DATA, "", nullptr, 0);
  }
}
