#include "Asn1/layer5_framed.h"

#include <cstring>
#include <mutex>
#include <type_traits>

// Without a destructor: links use it up to the end of the process.
CCstaStrategyPhase2* CCstaStrategyPhase2::Instance() {
  static_assert(std::is_trivially_destructible_v<CCstaStrategyPhase2>);
  static CCstaStrategyPhase2 instance;
  return &instance;
}

// Without a destructor: links use it up to the end of the process.
CCstaStrategyPhase3H* CCstaStrategyPhase3H::Instance() {
  static_assert(std::is_trivially_destructible_v<CCstaStrategyPhase3H>);
  static CCstaStrategyPhase3H instance;
  return &instance;
}

// Without a destructor: links use it up to the end of the process.
CCstaStrategyPhase3X* CCstaStrategyPhase3X::Instance() {
  static_assert(std::is_trivially_destructible_v<CCstaStrategyPhase3X>);
  static CCstaStrategyPhase3X instance;
  return &instance;
}

// ---------------------------------------------------------------------------------------------
// Common part

CCstaLayer5Framed::CCstaLayer5Framed() { InitializeCriticalSection(&m_csLock); }

CCstaLayer5Framed::~CCstaLayer5Framed() { DeleteCriticalSection(&m_csLock); }

ULONG CCstaLayer5Framed::AddRef() {
  ++m_nObjectCount;
  return static_cast<ULONG>(++m_nUserCount);
}

ULONG CCstaLayer5Framed::Release() {
  const LONG users = --m_nUserCount;
  if (users == 0) Detach();
  ReleaseObject();
  return static_cast<ULONG>(users);
}

ULONG CCstaLayer5Framed::ReleaseObject() {
  const LONG objects = --m_nObjectCount;
  if (objects == 0) delete this;
  return static_cast<ULONG>(objects);
}

ULONG CCstaLayer5Framed::XLinkSink::AddRef() {
  return static_cast<ULONG>(++m_pOuter->m_nObjectCount);
}
ULONG CCstaLayer5Framed::XLinkSink::Release() { return m_pOuter->ReleaseObject(); }

void CCstaLayer5Framed::Detach() {
  ICstaLink* link;
  ICstaLayerSink* sink;
  {
    std::lock_guard lock(m_csLock);
    link = m_pLink;
    sink = m_pSink;
    m_pLink = nullptr;
    m_pSink = nullptr;
    m_pAllocator = nullptr;
    m_bSendAllowed = m_bLinkUp = 0;
  }
  if (link) link->Release();
  if (sink) sink->Release();
}

void CCstaLayer5Framed::Attach(ICstaLink* pLink, ICstaLayerSink* pSink,
                               ICstaByteBufferAllocator* pAllocator) {
  if (pLink) pLink->AddRef();
  if (pSink) pSink->AddRef();
  ICstaLink* old_link;
  ICstaLayerSink* old_sink;
  {
    std::lock_guard lock(m_csLock);
    old_link = m_pLink;
    old_sink = m_pSink;
    m_pLink = pLink;
    m_pSink = pSink;
    m_pAllocator = pAllocator;
  }
  if (old_link) old_link->Release();
  if (old_sink) old_sink->Release();
}

ICstaLayerSink* CCstaLayer5Framed::TakeSinkRef() {
  if (m_pSink) m_pSink->AddRef();
  return m_pSink;
}

BOOL CCstaLayer5Framed::Send(BYTE byType, CCstaByteBuffer* pBuffer) {
  std::lock_guard lock(m_csLock);
  auto fail = [&](DWORD code) {
    if (pBuffer && m_pAllocator) m_pAllocator->FreeBuffer(pBuffer);
    SetLastError(code);
    return FALSE;
  };
  BYTE header[4];
  DWORD code = 0;
  const DWORD header_length = MakeHeader(byType, pBuffer, header, &code);
  if (!header_length) return fail(code);
  if (!m_bSendAllowed) return fail(ASN1_E_NOT_READY);
  if (!m_pLink) return fail(ASN1_E_LINK_FAILURE);
  const int length = pBuffer ? pBuffer->Length() : 0;
  BYTE* frame = m_Frame.SetLength(length + static_cast<int>(header_length));
  if (!frame) return fail(ASN1_E_TOO_LONG);
  std::memcpy(frame, header, header_length);
  if (length) std::memcpy(frame + header_length, pBuffer->Data(), static_cast<size_t>(length));
  if (pBuffer && m_pAllocator) m_pAllocator->FreeBuffer(pBuffer);
  const BOOL sent = m_pLink->Send(frame, static_cast<DWORD>(m_Frame.Length()));
  if (sent) SetLastError(0);  // a frame handed on leaves no error behind
  return sent;
}

void CCstaLayer5Framed::Close() {
  ICstaLink* link;
  {
    std::lock_guard lock(m_csLock);
    m_bSendAllowed = m_bLinkUp = 0;
    link = m_pLink;
    if (link) link->AddRef();
  }
  if (link) {
    link->Close();
    link->Release();
  }
}

// Asked by the link before it takes more from the line; the answer is the core's.
bool CCstaLayer5Framed::IsReceiveHeld() {
  ICstaLayerSink* sink;
  {
    std::lock_guard lock(m_csLock);
    sink = TakeSinkRef();
  }
  if (!sink) return false;
  const bool held = sink->IsReceiveHeld();
  sink->Release();
  return held;
}

void CCstaLayer5Framed::ResumeReceive() {
  ICstaLink* link;
  {
    std::lock_guard lock(m_csLock);
    link = m_pLink;
    if (link) link->AddRef();
  }
  if (!link) return;
  link->ResumeReceive();
  link->Release();
}

void CCstaLayer5Framed::OnLinkUp() {
  ICstaLayerSink* sink;
  {
    std::lock_guard lock(m_csLock);
    m_bSendAllowed = m_bLinkUp = 1;
    sink = TakeSinkRef();
  }
  Report(sink, [](ICstaLayerSink* s) { s->OnLayerConnect(); });
}

void CCstaLayer5Framed::OnLinkDown(DWORD dwCause) {
  ICstaLayerSink* sink;
  {
    std::lock_guard lock(m_csLock);
    m_bSendAllowed = m_bLinkUp = 0;
    sink = TakeSinkRef();
  }
  Report(sink, [dwCause](ICstaLayerSink* s) { s->OnLayerDisconnect(dwCause); });
}

void CCstaLayer5Framed::OnLinkSendDone() {
  ICstaLayerSink* sink;
  {
    std::lock_guard lock(m_csLock);
    m_bSendAllowed = 1;
    sink = TakeSinkRef();
  }
  Report(sink, [](ICstaLayerSink* s) { s->OnLayerSendDone(); });
}

void CCstaLayer5Framed::OnLinkReceive(const BYTE* pData, DWORD dwLength) {
  DWORD offset = 0;
  BYTE type = CSTA_MSG_DATA;
  CCstaByteBuffer* message = nullptr;
  DWORD failure = 0;
  ICstaLayerSink* sink;
  ICstaByteBufferAllocator* allocator;
  {
    std::lock_guard lock(m_csLock);
    if (!ParseFrame(pData, dwLength, &offset, &type)) {
      failure = ASN1_E_BAD_FRAME;
    } else if (!m_pAllocator || !(message = m_pAllocator->AllocBuffer())) {
      failure = ASN1_E_LINK_FAILURE;
    } else {
      const DWORD length = dwLength - offset;
      BYTE* data = message->SetLength(static_cast<int>(length));
      if (length && !data) {
        m_pAllocator->FreeBuffer(message);
        message = nullptr;
        failure = ASN1_E_BAD_FRAME;
      } else if (length) {
        std::memcpy(data, pData + offset, length);
      }
    }
    sink = TakeSinkRef();
    allocator = m_pAllocator;
  }
  if (!sink) {
    if (message && allocator) allocator->FreeBuffer(message);
    return;
  }
  if (failure) {
    sink->OnLayerError(failure);
  } else {
    sink->OnLayerReceive(type, message);
  }
  sink->Release();
}

void CCstaLayer5Framed::OnLinkError(DWORD dwCode) {
  ICstaLayerSink* sink;
  {
    std::lock_guard lock(m_csLock);
    if (Asn1IsSendFailure(dwCode)) m_bSendAllowed = m_bLinkUp;
    sink = TakeSinkRef();
  }
  Report(sink, [dwCode](ICstaLayerSink* s) { s->OnLayerError(dwCode); });
}

// ---------------------------------------------------------------------------------------------
// Phase 2

namespace {
enum : BYTE { kKindLogin = 0, kKindResponse = 1, kKindLogoff = 2, kKindData = 3 };
const BYTE kLogoffFrame[3] = {PHASE2_FRAME_MARK, kKindLogoff, 0};
}  // namespace

void CCstaLayer5Phase2::SetOpeningLogoff(bool bOn) {
  std::lock_guard lock(m_csLock);
  m_bOpeningLogoff = bOn ? 1 : 0;
}

DWORD CCstaLayer5Phase2::MakeHeader(BYTE byType, const CCstaByteBuffer* pBuffer, BYTE* pHeader,
                                    DWORD* pCode) {
  const int length = pBuffer ? pBuffer->Length() : 0;
  if (length > PHASE2_MAX_DATA) {
    *pCode = ASN1_E_TOO_LONG;
    return 0;
  }
  BYTE kind;
  switch (byType) {
    case CSTA_MSG_PHASE2_LOGIN:
      kind = kKindLogin;
      break;
    case CSTA_MSG_PHASE2_LOGOFF:
      kind = kKindLogoff;
      break;
    case CSTA_MSG_DATA:
      kind = kKindData;
      break;
    default:
      *pCode = ASN1_E_WRONG_TYPE;
      return 0;
  }
  pHeader[0] = PHASE2_FRAME_MARK;
  pHeader[1] = kind;
  pHeader[2] = static_cast<BYTE>(length);
  return 3;
}

bool CCstaLayer5Phase2::ParseFrame(const BYTE* pData, DWORD dwLength, DWORD* pOffset, BYTE* pType) {
  if (dwLength < 3 || pData[2] != dwLength - 3 || pData[0] != PHASE2_FRAME_MARK) return false;
  if (pData[1] == kKindResponse) {
    *pType = CSTA_MSG_PHASE2_RESPONSE;
  } else if (pData[1] == kKindData) {
    *pType = CSTA_MSG_DATA;
  } else {
    return false;
  }
  *pOffset = 3;
  return true;
}

void CCstaLayer5Phase2::OnLinkUp() {
  std::unique_lock lock(m_csLock);
  if (m_bGaveUp) return;
  if (!m_bOpeningLogoff) {
    lock.unlock();
    CCstaLayer5Framed::OnLinkUp();
    return;
  }
  // The PBX may still hold a session of an earlier connection: log it off first.
  DWORD failure = 0;
  if (!m_pLink) {
    failure = ASN1_E_LINK_FAILURE;
  } else if (!m_pLink->Send(kLogoffFrame, sizeof kLogoffFrame)) {
    failure = GetLastError();
    if (!failure) failure = ASN1_E_NOT_DELIVERED;
  }
  ICstaLayerSink* sink = nullptr;
  if (failure) {
    m_bOpeningLogoff = 0;
    m_bGaveUp = 1;
    sink = TakeSinkRef();
  }
  lock.unlock();
  Report(sink, [failure](ICstaLayerSink* s) { s->OnLayerDisconnect(failure); });
}

void CCstaLayer5Phase2::OnLinkSendDone() {
  std::unique_lock lock(m_csLock);
  // A late confirmation of a logoff that was given up: nothing of the client's was sent.
  if (m_bGaveUp) return;
  const bool opening = m_bOpeningLogoff != 0;
  m_bSendAllowed = 1;
  if (opening) {
    m_bOpeningLogoff = 0;
    m_bLinkUp = 1;
  }
  ICstaLayerSink* sink = TakeSinkRef();
  lock.unlock();
  Report(sink, [opening](ICstaLayerSink* s) {
    if (opening) {
      s->OnLayerConnect();
    } else {
      s->OnLayerSendDone();
    }
  });
}

// A line lost before the opening logoff was confirmed is reported like any other: the client
// hears the disconnect and asks for a new connection.
void CCstaLayer5Phase2::OnLinkDown(DWORD dwCause) {
  bool reported;
  {
    std::lock_guard lock(m_csLock);
    reported = m_bGaveUp != 0;
    m_bOpeningLogoff = 0;
    m_bGaveUp = 0;
  }
  if (!reported) CCstaLayer5Framed::OnLinkDown(dwCause);
}

void CCstaLayer5Phase2::OnLinkReceive(const BYTE* pData, DWORD dwLength) {
  bool gave_up;
  {
    std::lock_guard lock(m_csLock);
    gave_up = m_bGaveUp != 0;
  }
  if (!gave_up) CCstaLayer5Framed::OnLinkReceive(pData, dwLength);
}

// The opening logoff given up by the link ends the opening: the connection is reported down,
// never as a failure of a client's message, and nothing more of this line is reported.
void CCstaLayer5Phase2::OnLinkError(DWORD dwCode) {
  std::unique_lock lock(m_csLock);
  if (m_bGaveUp) return;
  if (m_bOpeningLogoff && Asn1IsSendFailure(dwCode)) {
    m_bOpeningLogoff = 0;
    m_bGaveUp = 1;
    m_bSendAllowed = m_bLinkUp = 0;
    ICstaLayerSink* sink = TakeSinkRef();
    lock.unlock();
    Report(sink, [dwCode](ICstaLayerSink* s) { s->OnLayerDisconnect(dwCode); });
    return;
  }
  lock.unlock();
  CCstaLayer5Framed::OnLinkError(dwCode);
}

// ---------------------------------------------------------------------------------------------
// Phase 3H and Phase 3X

namespace {

bool CheckData(BYTE byType, const CCstaByteBuffer* pBuffer, int nMaxData, DWORD* pCode) {
  if (byType != CSTA_MSG_DATA) {
    *pCode = ASN1_E_WRONG_TYPE;
    return false;
  }
  if (pBuffer && pBuffer->Length() > nMaxData) {
    *pCode = ASN1_E_TOO_LONG;
    return false;
  }
  return true;
}

// An association APDU takes the short header. Fewer than two octets are no BER element at all,
// and their short frame would be shorter than the four octets a reader takes as the header.
bool IsAcseApdu(const CCstaByteBuffer* pBuffer) {
  if (!pBuffer || pBuffer->Length() < 2) return false;
  const BYTE first = pBuffer->Data()[0];
  return first >= 0x60 && first <= 0x64;
}

}  // namespace

DWORD CCstaLayer5Phase3H::MakeHeader(BYTE byType, const CCstaByteBuffer* pBuffer, BYTE* pHeader,
                                     DWORD* pCode) {
  if (!CheckData(byType, pBuffer, PHASE3H_MAX_DATA, pCode)) return 0;
  const DWORD length = pBuffer ? static_cast<DWORD>(pBuffer->Length()) : 0;
  pHeader[0] = static_cast<BYTE>(length >> 8);
  pHeader[1] = static_cast<BYTE>(length);
  return 2;
}

bool CCstaLayer5Phase3H::ParseFrame(const BYTE* pData, DWORD dwLength, DWORD* pOffset, BYTE*) {
  if (dwLength < 2 || pData[0] * 256u + pData[1] != dwLength - 2) return false;
  *pOffset = 2;
  return true;
}

// An empty message gets the long form: a short header 00 00 would read as the long form's mark.
DWORD CCstaLayer5Phase3X::MakeHeader(BYTE byType, const CCstaByteBuffer* pBuffer, BYTE* pHeader,
                                     DWORD* pCode) {
  if (!CheckData(byType, pBuffer, PHASE3X_MAX_DATA, pCode)) return 0;
  const DWORD length = pBuffer ? static_cast<DWORD>(pBuffer->Length()) : 0;
  if (IsAcseApdu(pBuffer)) {
    pHeader[0] = static_cast<BYTE>(length >> 8);
    pHeader[1] = static_cast<BYTE>(length);
    return 2;
  }
  pHeader[0] = pHeader[1] = 0;
  pHeader[2] = static_cast<BYTE>((length + 4) >> 8);
  pHeader[3] = static_cast<BYTE>(length + 4);
  return 4;
}

bool CCstaLayer5Phase3X::ParseFrame(const BYTE* pData, DWORD dwLength, DWORD* pOffset, BYTE*) {
  if (dwLength >= 2 && pData[0] == 0 && pData[1] == 0) {
    if (dwLength < 4 || pData[2] * 256u + pData[3] != dwLength) return false;
    *pOffset = 4;
    return true;
  }
  if (dwLength < 2 || pData[0] * 256u + pData[1] != dwLength - 2) return false;
  *pOffset = 2;
  return true;
}
