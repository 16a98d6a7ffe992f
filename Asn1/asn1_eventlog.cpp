#include "Asn1/asn1_eventlog.h"

#include <mutex>
#include <type_traits>

#include "platform/accounts.h"
#include "platform/clock.h"
#include "platform/event_log.h"

namespace {

// A peer that sends nothing but bad frames must not flood the event log: each event is written
// at most a few times a tick-count second; the rest are counted, and the next one written says
// how many were left out.
constexpr DWORD kEventsPerSecond = 3;

class CEventThrottle {
 public:
  // True when the event may be written now; pdwSkipped receives how many were left out before.
  bool Admit(DWORD dwEventId, DWORD* pdwSkipped) {
    std::lock_guard lock(m_mutex);
    State* found = nullptr;
    for (State& entry : m_states) {
      if (entry.dwEventId == dwEventId || entry.dwEventId == 0) {
        found = &entry;
        break;
      }
    }
    if (!found) {  // more kinds of event than slots: written unthrottled
      *pdwSkipped = 0;
      return true;
    }
    State& state = *found;
    state.dwEventId = dwEventId;
    const DWORD second = GetTickCount() / 1000;
    if (second != state.dwSecond) {
      state.dwSecond = second;
      state.dwWritten = 0;
    }
    if (state.dwWritten >= kEventsPerSecond) {
      ++state.dwSkipped;
      return false;
    }
    ++state.dwWritten;
    *pdwSkipped = state.dwSkipped;
    state.dwSkipped = 0;
    return true;
  }

 private:
  struct State {
    DWORD dwEventId = 0;  // 0: a free slot
    DWORD dwSecond = 0xFFFFFFFF;
    DWORD dwWritten = 0;
    DWORD dwSkipped = 0;
  };
  std::mutex m_mutex;
  State m_states[4];
};

// Without a destructor, so that links a client lets go of at process exit can still report.
CEventThrottle g_throttle;
static_assert(std::is_trivially_destructible_v<CEventThrottle>);

CEventThrottle& Throttle() { return g_throttle; }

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
  if (!LookupAccountNameA(nullptr, user, m_Sid.data(), &sid_size, domain.data(), &domain_size,
                          &use)) {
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
  DWORD skipped = 0;
  if (!Throttle().Admit(ASN1_MSG_RECEIVE_WITHOUT_DATA, &skipped)) return;
  const std::string note =
      skipped ? std::to_string(skipped) + " more of this event were not written" : std::string();
  CAsn1EventLog log;
  if (log.RegisterAsn1EventSource(nullptr, "Asn1")) {
    log.ReportAsn1Event(EVENTLOG_ERROR_TYPE, ASN1_CATEGORY, ASN1_MSG_RECEIVE_WITHOUT_DATA,
                        note.c_str(), nullptr, 0);
  }
}
