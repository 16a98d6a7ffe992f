#include "Asn1/asn1_impl.h"

#include <cstring>
#include <mutex>
#include <string>

#include "Asn1/asn1_eventlog.h"
#include "Asn1/layer5_framed.h"
#include "Asn1/layer5_phase3.h"
#include "Asn1/phase2_login.h"
#include "Asn1/post_scope.h"
#include "Asn1/s0_link.h"
#include "Asn1/tcp_link.h"
#include "Asn1/v24_link.h"
#include "platform/registry.h"

// The layer's upper sink and the link's tracer for one connection. It carries the generation
// of its connection, so that reports of a connection that was closed never reach the next one.
class CCstaAsn1Impl::CConnectionSink final : public ICstaLayerSink, public ICstaRawBufferTracer {
 public:
  CConnectionSink(CCstaAsn1Impl* pCore, DWORD dwGen) : m_pCore(pCore), m_dwGen(dwGen) {
    m_pCore->InternalAddRef();
  }
  ULONG AddRef() override { return static_cast<ULONG>(++m_nRefs); }
  ULONG Release() override {
    const LONG n = --m_nRefs;
    if (n == 0) {
      CCstaAsn1Impl* core = m_pCore;
      delete this;
      core->InternalRelease();
    }
    return static_cast<ULONG>(n);
  }
  void OnLayerConnect() override { m_pCore->OnLayerConnect(m_dwGen); }
  void OnLayerDisconnect(DWORD dwCause) override { m_pCore->OnLayerDisconnect(m_dwGen, dwCause); }
  void OnLayerSendDone() override { m_pCore->OnLayerSendDone(m_dwGen); }
  void OnLayerReceive(BYTE byType, CCstaByteBuffer* pBuffer) override {
    m_pCore->OnLayerReceive(m_dwGen, byType, pBuffer);
  }
  void OnLayerReceiveRun(const CCstaSpan* pMessages, DWORD dwCount, CCstaRxChunk* pChunk) override {
    m_pCore->OnLayerReceiveRun(m_dwGen, pMessages, dwCount, pChunk);
  }
  void OnLayerError(DWORD dwCode) override { m_pCore->OnLayerError(m_dwGen, dwCode); }
  bool IsReceiveHeld() override { return m_pCore->IsReceiveHeld(m_dwGen); }
  void TraceRawTx(const BYTE* pData, DWORD dwLength) override {
    m_pCore->TraceRaw(m_dwGen, EV_RAW_TX, pData, dwLength);
  }
  void TraceRawRx(const BYTE* pData, DWORD dwLength) override {
    m_pCore->TraceRaw(m_dwGen, EV_RAW_RX, pData, dwLength);
  }

 private:
  ~CConnectionSink() = default;
  std::atomic<LONG> m_nRefs{1};
  CCstaAsn1Impl* m_pCore;
  DWORD m_dwGen;
};

namespace {

// The core's main lock. What it posts while held goes out once it has been left, so that the
// woken thread (the worker, the window's thread) does not run into it.
class CMainLock {
 public:
  explicit CMainLock(CRITICAL_SECTION* cs) : m_lock(*cs) {}

 private:
  CCstaPostScope m_scope;  // ends after the lock
  std::lock_guard<CRITICAL_SECTION> m_lock;
};

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

}  // namespace

CCstaAsn1Impl::CCstaAsn1Impl() {
  InitializeCriticalSection(&m_csMain);
  InitializeCriticalSection(&m_csPool);
  InitializeCriticalSection(&m_csPacing);
}

CCstaAsn1Impl::~CCstaAsn1Impl() {
  Destroy();
  ReleaseChunks(m_Events);
  m_Events.clear();
  m_SendQueue.clear();
  while (m_pBlocks) {
    PoolBlock* next = m_pBlocks->pNext;
    delete m_pBlocks;  // frees the storage of buffers still in use
    m_pBlocks = next;
  }
  DeleteCriticalSection(&m_csPacing);
  DeleteCriticalSection(&m_csPool);
  DeleteCriticalSection(&m_csMain);
}

// ---------------------------------------------------------------------------------------------
// Buffer pool

CCstaByteBuffer* CCstaAsn1Impl::AllocBuffer() {
  std::lock_guard lock(m_csPool);
  if (!m_pFreeSlots) {
    auto* block = new PoolBlock;
    block->pNext = m_pBlocks;
    m_pBlocks = block;
    for (PoolSlot& slot : block->slots) {
      slot.pNext = m_pFreeSlots;
      m_pFreeSlots = &slot;
    }
  }
  PoolSlot* slot = m_pFreeSlots;
  m_pFreeSlots = slot->pNext;
  slot->pNext = slot;  // in use
  slot->buffer.Empty();
  return &slot->buffer;
}

// A slot keeps the storage of a small message for the next one, so that steady traffic of
// small messages allocates nothing; larger storage goes back at once.
constexpr int kKeptStorage = 256;

void CCstaAsn1Impl::FreeBufferLocked(CCstaByteBuffer* pBuffer) {
  auto* slot = reinterpret_cast<PoolSlot*>(pBuffer);
  if (slot->pNext != slot) return;  // not in use: freed twice
  if (slot->buffer.Capacity() > kKeptStorage) {
    slot->buffer.Free();
  } else {
    slot->buffer.Empty();
  }
  slot->pNext = m_pFreeSlots;
  m_pFreeSlots = slot;
}

void CCstaAsn1Impl::FreeBuffer(CCstaByteBuffer* pBuffer) {
  if (!pBuffer) return;
  std::lock_guard lock(m_csPool);
  FreeBufferLocked(pBuffer);
}

// Gives up the chunk references of the records; the records of one run share a chunk, so one
// release serves each stretch of them.
void CCstaAsn1Impl::ReleaseChunks(std::vector<EventRecord>& batch) {
  CCstaRxChunk* chunk = nullptr;
  LONG refs = 0;
  for (EventRecord& e : batch) {
    if (!e.pChunk) continue;
    if (e.pChunk != chunk) {
      if (chunk) chunk->Release(refs);
      chunk = e.pChunk;
      refs = 0;
    }
    ++refs;
    e.pChunk = nullptr;
  }
  if (chunk) chunk->Release(refs);
}

// Gives the buffers of a drained batch back at once. The slots belong to the drain until they
// are back, so they are emptied and chained outside the lock, which the link's worker needs for
// every message it receives; under it the chain only joins the free list.
void CCstaAsn1Impl::ReturnBuffers(std::vector<EventRecord>& batch) {
  ReleaseChunks(batch);
  PoolSlot* head = nullptr;
  PoolSlot* tail = nullptr;
  for (EventRecord& e : batch) {
    if (!e.pBuffer) continue;
    auto* slot = reinterpret_cast<PoolSlot*>(e.pBuffer);
    e.pBuffer = nullptr;
    if (slot->pNext != slot) continue;  // not in use: freed twice
    if (slot->buffer.Capacity() > kKeptStorage) {
      slot->buffer.Free();
    } else {
      slot->buffer.Empty();
    }
    slot->pNext = nullptr;
    if (tail) {
      tail->pNext = slot;
    } else {
      head = slot;
    }
    tail = slot;
  }
  if (!head) return;
  std::lock_guard lock(m_csPool);
  tail->pNext = m_pFreeSlots;
  m_pFreeSlots = head;
}

// ---------------------------------------------------------------------------------------------
// Configuration

void CCstaAsn1Impl::SetPhase(LONG nPhase) {
  CMainLock l(&m_csMain);
  m_nPhase = nPhase;
}
LONG CCstaAsn1Impl::GetPhase() {
  CMainLock l(&m_csMain);
  return m_nPhase;
}
LONG CCstaAsn1Impl::GetActivePhase() {
  CMainLock l(&m_csMain);
  return m_nActivePhase;
}
void CCstaAsn1Impl::SetOutputQueueSize(LONG n) {
  CMainLock l(&m_csMain);
  m_nOutputQueueSize = n;
}
LONG CCstaAsn1Impl::GetOutputQueueSize() {
  CMainLock l(&m_csMain);
  return m_nOutputQueueSize;
}
void CCstaAsn1Impl::SetRawDataEvent(bool bOn) {
  CMainLock l(&m_csMain);
  m_bRawDataEvent = bOn;
}
bool CCstaAsn1Impl::GetRawDataEvent() {
  CMainLock l(&m_csMain);
  return m_bRawDataEvent != 0;
}
void CCstaAsn1Impl::SetTransmissionInterval(LONG n) {
  CMainLock l(&m_csMain);
  m_nTransmissionInterval = n;
}
LONG CCstaAsn1Impl::GetTransmissionInterval() {
  CMainLock l(&m_csMain);
  return m_nTransmissionInterval;
}
LONG CCstaAsn1Impl::GetHighWaterMark() {
  CMainLock l(&m_csMain);
  return m_nHighWaterMark;
}
void CCstaAsn1Impl::ResetHighWaterMark() {
  CMainLock l(&m_csMain);
  m_nHighWaterMark = 0;
}
LONG CCstaAsn1Impl::GetQueued() {
  CMainLock l(&m_csMain);
  return m_nQueued;
}
bool CCstaAsn1Impl::IsConnected() {
  CMainLock l(&m_csMain);
  return m_bConnected != 0;
}
void CCstaAsn1Impl::SetReceiveLimit(int64_t nOctets) {
  CMainLock l(&m_csMain);
  m_nRxLimit = nOctets;
  ReleaseHeld(0);  // a raised limit may let a held link go on
}
int64_t CCstaAsn1Impl::GetReceiveLimit() const { return m_nRxLimit; }

int64_t Asn1ReceiveLimitSetting() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, CSTA_SETTINGS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return CSTA_DEFAULT_RECEIVE_LIMIT;
  }
  DWORD type = REG_NONE;
  DWORD value = 0;
  DWORD size = sizeof value;
  const bool found = RegQueryValueExA(key, CSTA_RECEIVE_LIMIT_VALUE, nullptr, &type,
                                      reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
                     type == REG_DWORD && size == sizeof value;
  RegCloseKey(key);
  return found ? static_cast<int64_t>(value) : CSTA_DEFAULT_RECEIVE_LIMIT;
}
int64_t CCstaAsn1Impl::GetReceiveHeld() const { return m_nRxHeld; }

// ---------------------------------------------------------------------------------------------
// What a connection holds for its client

int64_t CCstaAsn1Impl::HeldOctets(const EventRecord& e) {
  if (e.pChunk) return e.lLength + CSTA_RECEIVE_RECORD_OCTETS;
  if (e.byType < EV_RECEIVE) return 0;
  return (e.pBuffer ? e.pBuffer->Length() : 0) + CSTA_RECEIVE_RECORD_OCTETS;
}

int64_t CCstaAsn1Impl::HeldOctets(const std::vector<EventRecord>& batch) {
  int64_t n = 0;
  for (const EventRecord& e : batch) n += HeldOctets(e);
  return n;
}

// Asked by the link's worker before it reads. A link told to hold is marked before the count is
// read again, so that a drain that brings the count down meanwhile sees the mark and resumes it.
bool CCstaAsn1Impl::IsReceiveHeld(DWORD dwGen) {
  const int64_t limit = m_nRxLimit;
  if (limit <= 0 || m_nRxHeld < limit || dwGen != m_dwGeneration) return false;
  m_bRxPaused = true;
  if (m_nRxHeld >= limit) return true;
  m_bRxPaused = false;
  return false;
}

// Octets fired or dropped. Once half the limit is free again a held link goes on.
void CCstaAsn1Impl::ReleaseHeld(int64_t nOctets) {
  const int64_t held = m_nRxHeld -= nOctets;
  const int64_t limit = m_nRxLimit;
  if (limit > 0 && held > limit / 2) return;
  if (!m_bRxPaused.exchange(false)) return;
  if (m_pLayer) m_pLayer->ResumeReceive();
}

// ---------------------------------------------------------------------------------------------
// Message window

bool CCstaAsn1Impl::CreateWindow() {
  CMainLock lock(&m_csMain);
  Destroy();  // the old window's timer goes with it
  const bool created = Create();
  m_dwWindowThread = created ? GetCurrentThreadId() : 0;
  if (!created) {
    m_bTimerRunning = 0;
    return false;
  }
  if (!m_Events.empty()) Post(WM_CSTA_DRAIN);
  // A pacing timer that was running goes on on the new window.
  if (m_bTimerRunning) {
    m_bTimerRunning = 0;
    ArmTimer(m_uTimerPeriod ? m_uTimerPeriod : 1);
  }
  return true;
}

void CCstaAsn1Impl::DestroyWindowLocked() {
  CMainLock lock(&m_csMain);
  Destroy();
  m_dwWindowThread = 0;
}

LRESULT CCstaAsn1Impl::WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CSTA_DRAIN:
      DrainEvents();
      return 0;
    case WM_TIMER:
      OnPacingTimer();
      return 0;
    case WM_CSTA_ARM_TIMER: {
      CMainLock lock(&m_csMain);
      if (m_bTimerRunning && HasWindow()) {
        if (!SetTimer(Handle(), CSTA_PACING_TIMER, m_uTimerPeriod, nullptr)) {
          m_bTimerRunning = 0;
          ResumeQueue();
        }
      }
      return 0;
    }
    default:
      return CCstaWndMsgTarget::WindowProc(uMsg, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------------------------
// Connections

BOOL CCstaAsn1Impl::BeginConnect() {
  ICstaLayer* old_layer;
  bool started;
  {
    CMainLock lock(&m_csMain);
    if (m_bConnecting) return Fail(ASN1_E_CONNECTING);
    old_layer = m_pLayer;
    m_pLayer = nullptr;
    if (old_layer) {
      ++m_dwGeneration;
      m_nActivePhase = 0;
      m_bConnected = m_bReady = 0;
      DropQueues();
    }
    started = HasWindow();
    if (started) {
      m_bConnecting = 1;
      ++m_dwGeneration;
    }
  }
  // The old connection is closed outside the lock; its link may be waiting for its worker.
  if (old_layer) {
    old_layer->Close();
    old_layer->Release();
  }
  return started ? TRUE : Fail(ASN1_E_NO_WINDOW);
}

void CCstaAsn1Impl::EndConnect(BOOL bResult) {
  ICstaLayer* failed = nullptr;
  {
    CMainLock lock(&m_csMain);
    m_bConnecting = 0;
    if (bResult) {
      m_nActivePhase = m_nPhase;
    } else {
      failed = m_pLayer;
      m_pLayer = nullptr;
    }
  }
  if (failed) failed->Release();
}

namespace {

// The framing object of one phase, wired to its link, its upper sink and the core's buffers.
struct LayerParts {
  ICstaLayer* pLayer = nullptr;
  ICstaLinkSink* pLinkSink = nullptr;
  ICstaPhaseStrategy* pStrategy = nullptr;
};

template <class Layer>
LayerParts Wire(Layer* layer, ICstaPhaseStrategy* strategy, ICstaLink* link, ICstaLayerSink* sink,
                ICstaByteBufferAllocator* allocator) {
  layer->Attach(link, sink, allocator);
  return {layer, layer->LinkSink(), strategy};
}

bool CreateLayer(LONG nPhase, bool bV24Line, ICstaLink* pLink, ICstaLayerSink* pSink,
                 ICstaByteBufferAllocator* pAllocator, LayerParts* pParts) {
  switch (nPhase) {
    case 2: {
      auto* layer = new CCstaLayer5Phase2;
      layer->SetOpeningLogoff(bV24Line);
      *pParts = Wire(layer, CCstaStrategyPhase2::Instance(), pLink, pSink, pAllocator);
      return true;
    }
    case 3:
      *pParts =
          Wire(new CCstaLayer5Phase3, CCstaStrategyPhase3::Instance(), pLink, pSink, pAllocator);
      return true;
    case 4:
      *pParts =
          Wire(new CCstaLayer5Phase3H, CCstaStrategyPhase3H::Instance(), pLink, pSink, pAllocator);
      return true;
    case 5:
      *pParts =
          Wire(new CCstaLayer5Phase3X, CCstaStrategyPhase3X::Instance(), pLink, pSink, pAllocator);
      return true;
    default:
      return false;
  }
}

}  // namespace

BOOL CCstaAsn1Impl::ConnectLink(ICstaLink* pLink, const SetSinkFn& setSink,
                                const ConnectFn& connect, bool bV24Line) {
  if (!BeginConnect()) {
    pLink->Release();
    return FALSE;
  }
  DWORD gen;
  LONG phase;
  bool raw;
  {
    CMainLock lock(&m_csMain);
    gen = m_dwGeneration;
    phase = m_nPhase;
    raw = m_bRawDataEvent != 0;
    m_bV24Line = bV24Line ? 1 : 0;
  }
  auto* sink = new CConnectionSink(this, gen);
  LayerParts parts;
  if (!CreateLayer(phase, bV24Line, pLink, sink, this, &parts)) {
    sink->Release();
    pLink->Release();
    EndConnect(FALSE);
    return Fail(ASN1_E_BAD_PHASE);
  }
  sink->Release();  // the layer holds it
  BOOL result = setSink(parts.pLinkSink, raw ? sink : nullptr, parts.pStrategy);
  DWORD code = GetLastError();
  {
    CMainLock lock(&m_csMain);
    m_pLayer = parts.pLayer;
  }
  if (result) {
    result = connect();
    code = GetLastError();
  }
  pLink->Release();
  EndConnect(result);
  SetLastError(result ? 0 : code);
  return result;
}

BOOL CCstaAsn1Impl::ConnectTcp(LONG lPort, const char* pszHost) {
  auto* link = new CCstaTcpLink;
  const std::string host = pszHost ? pszHost : "";
  return ConnectLink(
      link,
      [link](ICstaLinkSink* sink, ICstaRawBufferTracer* tracer, ICstaPhaseStrategy* strategy) {
        return link->SetSink(sink, tracer, strategy);
      },
      [link, lPort, &host] { return link->Connect(lPort, host.c_str()); });
}

BOOL CCstaAsn1Impl::ConnectS0(BYTE byController, const char* pszCalledNumber,
                              const char* pszDllName) {
  auto* link = new CCstaS0Link;
  const std::string number = pszCalledNumber ? pszCalledNumber : "";
  const std::string dll = pszDllName ? pszDllName : "";
  return ConnectLink(
      link,
      [link](ICstaLinkSink* sink, ICstaRawBufferTracer* tracer, ICstaPhaseStrategy* strategy) {
        return link->SetSink(sink, tracer, strategy);
      },
      [link, byController, &number, &dll] {
        return link->Connect(byController, number.c_str(), dll.c_str());
      });
}

BOOL CCstaAsn1Impl::ConnectV24(const char* pszPort, LONG lBaudRate, DWORD dwAckTimeout,
                               LONG lRetryLimit) {
  auto* link = new CCstaV24Link;
  const std::string port = pszPort ? pszPort : "";
  return ConnectLink(
      link,
      [link](ICstaLinkSink* sink, ICstaRawBufferTracer*, ICstaPhaseStrategy*) {
        return link->SetSink(sink);
      },
      [link, &port, lBaudRate, dwAckTimeout, lRetryLimit] {
        return link->Connect(port.c_str(), lBaudRate, dwAckTimeout, lRetryLimit);
      },
      true);
}

void CCstaAsn1Impl::CloseConnection() {
  ICstaLayer* layer;
  {
    CMainLock lock(&m_csMain);
    layer = m_pLayer;
    m_pLayer = nullptr;
    ++m_dwGeneration;
    m_nActivePhase = 0;
    m_bConnected = m_bReady = 0;
    DropQueues();
  }
  if (layer) {
    layer->Close();
    layer->Release();
  }
}

// The events of a connection that is closed are not fired, except the Send results: every
// request that was accepted ends with exactly one. What was not confirmed ends with a failure.
void CCstaAsn1Impl::DropQueues() {
  std::vector<EventRecord> kept;
  ReleaseHeld(HeldOctets(m_Events));
  for (EventRecord& e : m_Events) {
    if (e.byType == EV_SEND) {
      kept.push_back(e);
    } else if (e.byType >= EV_RECEIVE) {
      FreeBuffer(e.pBuffer);
      if (e.pChunk) e.pChunk->Release();
    }
  }
  m_Events.swap(kept);
  FailSends();
}

// The message in flight and every waiting one will not go out on this connection: each ends
// with its own Send failure, in the order they were accepted.
void CCstaAsn1Impl::FailSends() {
  if (m_bInFlight) QueueEvent(EV_SEND, ASN1_E_NOT_DELIVERED, m_dwReqIdInFlight, nullptr);
  m_bInFlight = 0;
  for (SendRecord& s : m_SendQueue) {
    FreeBuffer(s.pBuffer);
    QueueEvent(EV_SEND, ASN1_E_NOT_DELIVERED, s.dwReqId, nullptr);
  }
  m_SendQueue.clear();
  m_nQueued = 0;
}

// ---------------------------------------------------------------------------------------------
// Sending

BOOL CCstaAsn1Impl::SendData(const BYTE* pData, LONG lSize, DWORD dwReqId) {
  if (lSize < 0 || (lSize > 0 && !pData)) return Fail(E_INVALIDARG);
  if (lSize > CCstaByteBuffer::kMaxLength) return Fail(ASN1_E_TOO_LONG);
  CMainLock lock(&m_csMain);
  CCstaByteBuffer* buffer = AllocBuffer();
  if (lSize > 0) std::memcpy(buffer->SetLength(lSize), pData, static_cast<size_t>(lSize));
  return Send(CSTA_MSG_DATA, buffer, dwReqId);
}

BOOL CCstaAsn1Impl::SendSysLogin(const BYTE* pPassword, LONG lSize, DWORD dwReqId) {
  if (lSize > PHASE2_MAX_SYS_PASSWORD) return Fail(ASN1_E_LOGIN_TOO_LONG);
  if (lSize < 0 || (lSize > 0 && !pPassword)) return Fail(E_INVALIDARG);
  const int length = BuildPhase2SysLogin(pPassword, lSize, nullptr);
  CMainLock lock(&m_csMain);
  CCstaByteBuffer* buffer = AllocBuffer();
  BuildPhase2SysLogin(pPassword, lSize, buffer->SetLength(length));
  return Send(CSTA_MSG_PHASE2_LOGIN, buffer, dwReqId);
}

BOOL CCstaAsn1Impl::SendUserLogin(const char* pszUserId, const char* pszPassword, DWORD dwReqId) {
  const char* user = pszUserId ? pszUserId : "";
  const char* password = pszPassword ? pszPassword : "";
  if (std::strlen(user) > PHASE2_MAX_USER_FIELD || std::strlen(password) > PHASE2_MAX_USER_FIELD) {
    return Fail(ASN1_E_LOGIN_TOO_LONG);
  }
  const int length = BuildPhase2UserLogin(user, password, nullptr);
  CMainLock lock(&m_csMain);
  CCstaByteBuffer* buffer = AllocBuffer();
  BuildPhase2UserLogin(user, password, buffer->SetLength(length));
  return Send(CSTA_MSG_PHASE2_LOGIN, buffer, dwReqId);
}

BOOL CCstaAsn1Impl::SendLogoff(DWORD dwReqId) {
  CMainLock lock(&m_csMain);
  return Send(CSTA_MSG_PHASE2_LOGOFF, nullptr, dwReqId);
}

namespace {

// The longest message the framing of a phase carries; one that waited in the queue and then
// turned out too long could only be dropped, so it is refused at once.
int MaxMessageLength(LONG nPhase) {
  switch (nPhase) {
    case 2:
      return 255;
    case 3:
      return CSTA_PHASE3_MAX_SEND;
    case 4:
      return PHASE3H_MAX_DATA;
    default:
      return PHASE3X_MAX_DATA;  // one limit for both of its forms
  }
}

}  // namespace

BOOL CCstaAsn1Impl::Send(BYTE byType, CCstaByteBuffer* pBuffer, DWORD dwReqId) {
  if (!m_bConnected || !m_pLayer) {
    FreeBuffer(pBuffer);
    return Fail(ASN1_E_NOT_CONNECTED);
  }
  if (pBuffer && pBuffer->Length() > MaxMessageLength(m_nActivePhase)) {
    FreeBuffer(pBuffer);
    return Fail(ASN1_E_TOO_LONG);
  }
  if (m_SendQueue.empty() && m_bReady && !m_bTimerRunning) return SendNow(byType, pBuffer, dwReqId);
  // While the pacing timer runs messages wait without limit; the timer that only waits for the
  // next second's budget (no interval) lifts no limit.
  const bool pacing = m_bTimerRunning && m_nTransmissionInterval != 0;
  if (!pacing && m_nOutputQueueSize >= 0 && m_nQueued >= m_nOutputQueueSize) {
    FreeBuffer(pBuffer);
    return Fail(ASN1_E_NOT_READY);
  }
  m_SendQueue.push_back({byType, dwReqId, pBuffer});
  ++m_nQueued;
  if (m_nHighWaterMark < m_nQueued) m_nHighWaterMark = m_nQueued;
  ResumeQueue();
  SetLastError(0);
  return TRUE;
}

BOOL CCstaAsn1Impl::SendNow(BYTE byType, CCstaByteBuffer* pBuffer, DWORD dwReqId) {
  if (!m_pLayer->Send(byType, pBuffer)) return FALSE;
  StartPacingTimer();
  BudgetUsedUp(true);
  m_bReady = 0;
  m_bInFlight = 1;
  m_dwReqIdInFlight = dwReqId;
  return TRUE;
}

void CCstaAsn1Impl::SendHead() {
  SendRecord head = m_SendQueue.front();
  m_SendQueue.pop_front();
  --m_nQueued;
  if (m_pLayer && m_pLayer->Send(head.byType, head.pBuffer)) {
    m_bReady = 0;
    m_bInFlight = 1;
    m_dwReqIdInFlight = head.dwReqId;
    StartPacingTimer();
    BudgetUsedUp(true);
  } else {
    // The request ends here, with the refusal as its result.
    DWORD code = m_pLayer ? GetLastError() : static_cast<DWORD>(ASN1_E_NOT_CONNECTED);
    if (!m_pLayer) FreeBuffer(head.pBuffer);
    if (!code) code = static_cast<DWORD>(ASN1_E_NOT_DELIVERED);
    QueueEvent(EV_SEND, code, head.dwReqId, nullptr);
  }
}

// Budget of one tick-count second: 1000 / interval messages, 50 with no interval. An interval
// above 1000 ms or below 0 still lets one message a second go, so the queue never stalls.
// With bCount the message just handed to the layer is counted in the current second.
bool CCstaAsn1Impl::BudgetUsedUp(bool bCount) {
  std::lock_guard lock(m_csPacing);
  const DWORD interval = static_cast<DWORD>(m_nTransmissionInterval);
  DWORD budget = interval == 0 ? 50 : 1000 / interval;
  if (budget == 0) budget = 1;
  const DWORD second = GetTickCount() / 1000;
  if (second != m_dwCurrentSecond) {
    m_dwCurrentSecond = second;
    m_dwSentThisSecond = 0;
  }
  if (bCount) ++m_dwSentThisSecond;
  return m_dwSentThisSecond >= budget;
}

void CCstaAsn1Impl::StartPacingTimer() {
  if (m_nTransmissionInterval == 0) {
    m_bTimerRunning = 0;
    return;
  }
  ArmTimer(m_nTransmissionInterval > 0 ? static_cast<UINT>(m_nTransmissionInterval) : 1000);
}

// (Re)starts timer 1000 with the period. A timer belongs to the thread of its window, so from
// any other thread the window is asked to set it; it counts as running from now on.
void CCstaAsn1Impl::ArmTimer(UINT uPeriod) {
  if (!HasWindow()) {
    m_bTimerRunning = 0;
    return;
  }
  m_uTimerPeriod = uPeriod;
  if (m_dwWindowThread == GetCurrentThreadId()) {
    m_bTimerRunning = SetTimer(Handle(), CSTA_PACING_TIMER, uPeriod, nullptr) != 0;
  } else {
    m_bTimerRunning = Post(WM_CSTA_ARM_TIMER) ? 1 : 0;
  }
}

void CCstaAsn1Impl::KillPacingTimer() {
  if (HasWindow()) KillTimer(Handle(), CSTA_PACING_TIMER);
  m_bTimerRunning = 0;
}

// A message waits, nothing is in flight and no timer will move it: send it now if the budget
// allows, else wake up when the next second begins.
void CCstaAsn1Impl::ResumeQueue() {
  if (!m_bConnected || !m_bReady || m_nQueued <= 0 || m_bTimerRunning) return;
  if (!BudgetUsedUp(false)) {
    while (m_bReady && m_nQueued > 0) SendHead();
    return;
  }
  const UINT until_next_second = 1000 - GetTickCount() % 1000;
  ArmTimer(until_next_second);
}

void CCstaAsn1Impl::OnPacingTimer() {
  CMainLock lock(&m_csMain);
  KillPacingTimer();
  if (!BudgetUsedUp(false)) {
    while (m_bReady && m_nQueued > 0) SendHead();
  } else if (m_bReady && m_nQueued > 0) {
    StartPacingTimer();
  }
  ResumeQueue();
}

// ---------------------------------------------------------------------------------------------
// Reports from the layer

void CCstaAsn1Impl::OnLayerConnect(DWORD dwGen) {
  CMainLock lock(&m_csMain);
  if (dwGen != m_dwGeneration) return;
  m_bReady = m_bConnected = 1;
  QueueEvent(EV_CONNECT, 0, 0, nullptr);
}

void CCstaAsn1Impl::OnLayerDisconnect(DWORD dwGen, DWORD dwCause) {
  CMainLock lock(&m_csMain);
  if (dwGen != m_dwGeneration) return;
  m_bReady = m_bConnected = 0;
  if (dwCause == static_cast<DWORD>(ASN1_E_BAD_FRAME)) {
    // The link closed the line because the stream lost its step: a bad frame as ever (the event
    // log), and an error the client hears before the disconnect.
    QueueEvent(EV_RECEIVE, dwCause, 0, nullptr);
    QueueEvent(EV_ERROR, dwCause, 0, nullptr);
  }
  QueueEvent(EV_DISCONNECT, dwCause, 0, nullptr);
  FailSends();
}

void CCstaAsn1Impl::OnLayerSendDone(DWORD dwGen) {
  CMainLock lock(&m_csMain);
  if (dwGen != m_dwGeneration) return;
  if (!m_bInFlight) return;  // no request of ours was waiting for it
  m_bInFlight = 0;
  m_bReady = 1;
  QueueEvent(EV_SEND, S_OK, m_dwReqIdInFlight, nullptr);
  if (!BudgetUsedUp(false)) {
    while (m_bReady && m_nQueued > 0) SendHead();
  }
  ResumeQueue();
}

void CCstaAsn1Impl::OnLayerReceive(DWORD dwGen, BYTE byType, CCstaByteBuffer* pBuffer) {
  CMainLock lock(&m_csMain);
  if (dwGen != m_dwGeneration) {
    FreeBuffer(pBuffer);
    return;
  }
  if (byType == CSTA_MSG_PHASE2_RESPONSE) {
    QueueEvent(EV_PHASE2_LOGIN, 0, 0, pBuffer);
  } else if (byType == CSTA_MSG_DATA) {
    QueueEvent(EV_RECEIVE, S_OK, 0, pBuffer);
  } else {
    FreeBuffer(pBuffer);
  }
}

// A run of received messages costs one lock and at most one wake-up of the window's thread; each
// record keeps its message's chunk.
void CCstaAsn1Impl::OnLayerReceiveRun(DWORD dwGen, const CCstaSpan* pMessages, DWORD dwCount,
                                      CCstaRxChunk* pChunk) {
  if (dwCount == 0) return;
  CMainLock lock(&m_csMain);
  if (dwGen != m_dwGeneration) return;
  if (m_Events.empty() && HasWindow()) Post(WM_CSTA_DRAIN);
  pChunk->AddRef(static_cast<LONG>(dwCount));
  const DWORD gen = m_dwGeneration;
  int64_t held = 0;
  for (DWORD i = 0; i < dwCount; ++i) {
    m_Events.push_back({EV_RECEIVE, static_cast<DWORD>(S_OK), 0, nullptr, gen, pChunk,
                        pMessages[i].pData, static_cast<LONG>(pMessages[i].dwLength)});
    held += pMessages[i].dwLength + CSTA_RECEIVE_RECORD_OCTETS;
  }
  m_nRxHeld += held;
}

void CCstaAsn1Impl::OnLayerError(DWORD dwGen, DWORD dwCode) {
  CMainLock lock(&m_csMain);
  if (dwGen != m_dwGeneration) return;
  // 0x80041019 from a layer is a reassembly given up: a failure of what is being received, which
  // must never end the request in flight.
  if (Asn1IsSendFailure(dwCode) && dwCode != static_cast<DWORD>(ASN1_E_LINK_FAILURE)) {
    if (!m_bInFlight) {
      // Nothing is in flight: no request may be ended by it.
      if (m_bConnected) QueueEvent(EV_ERROR, dwCode, 0, nullptr);
      return;
    }
    m_bInFlight = 0;
    m_bReady = m_bConnected;
    QueueEvent(EV_SEND, dwCode, m_dwReqIdInFlight, nullptr);
    while (!m_bTimerRunning && m_bReady && m_nQueued > 0) SendHead();
    ResumeQueue();
  } else if (Asn1IsReceiveFailure(dwCode) || dwCode == static_cast<DWORD>(ASN1_E_LINK_FAILURE)) {
    QueueEvent(EV_RECEIVE, dwCode, 0, nullptr);
  } else {
    QueueEvent(EV_ERROR, dwCode, 0, nullptr);
  }
}

void CCstaAsn1Impl::TraceRaw(DWORD dwGen, BYTE byEvent, const BYTE* pData, DWORD dwLength) {
  CMainLock lock(&m_csMain);
  if (dwGen != m_dwGeneration) return;
  CCstaByteBuffer* buffer = AllocBuffer();
  const int length = dwLength > static_cast<DWORD>(CCstaByteBuffer::kMaxLength)
                         ? CCstaByteBuffer::kMaxLength
                         : static_cast<int>(dwLength);
  if (length > 0) std::memcpy(buffer->SetLength(length), pData, static_cast<size_t>(length));
  QueueEvent(byEvent, 0, 0, buffer);
}

// ---------------------------------------------------------------------------------------------
// Events

void CCstaAsn1Impl::QueueEvent(BYTE byType, DWORD dwValue, DWORD dwValue2,
                               CCstaByteBuffer* pBuffer) {
  if (m_Events.empty() && HasWindow()) Post(WM_CSTA_DRAIN);
  m_Events.push_back({byType, dwValue, dwValue2, pBuffer, m_dwGeneration});
  if (byType >= EV_RECEIVE) m_nRxHeld += HeldOctets(m_Events.back());
}

// Takes every waiting record at once and fires them in order, so that one wake-up serves a whole
// burst. A record of a connection that was closed meanwhile (by a request, or from a handler) is
// dropped, except a Send result.
void CCstaAsn1Impl::DrainEvents() {
  // A handler may drain again (a nested message loop); each level takes a batch of its own.
  std::vector<EventRecord> batch;
  batch.swap(m_Drained);
  int64_t fired = 0;  // octets of the batch before, given up with the next lock
  while (true) {
    {
      CMainLock lock(&m_csMain);
      if (fired) ReleaseHeld(fired);
      if (m_Events.empty()) break;
      batch.swap(m_Events);
    }
    for (EventRecord& e : batch) {
      if (e.byType == EV_SEND || e.dwGen == m_dwGeneration.load()) Fire(e);
    }
    fired = HeldOctets(batch);
    ReturnBuffers(batch);
    batch.clear();
  }
  if (batch.capacity() > m_Drained.capacity()) batch.swap(m_Drained);
}

// Everything received before a disconnect is fired, before the disconnect itself.
void CCstaAsn1Impl::Fire(EventRecord& e) {
  if (e.pChunk) {  // a message of a run
    FireReceive(static_cast<HRESULT>(e.dwValue), e.lLength > 0 ? e.pData : nullptr, e.lLength);
    return;
  }
  const LONG length = e.pBuffer ? e.pBuffer->Length() : 0;
  const BYTE* data = length > 0 ? e.pBuffer->Data() : nullptr;
  switch (e.byType) {
    case EV_CONNECT:
      FireConnect();
      break;
    case EV_DISCONNECT:
      FireDisconnect(e.dwValue);
      break;
    case EV_SEND:
      FireSend(static_cast<HRESULT>(e.dwValue), e.dwValue2);
      break;
    case EV_ERROR:
      FireError(static_cast<HRESULT>(e.dwValue));
      break;
    case EV_RECEIVE:
      if (e.pBuffer) {
        FireReceive(static_cast<HRESULT>(e.dwValue), data, length);
      } else {
        ReportReceiveWithoutData();
      }
      break;
    case EV_PHASE2_LOGIN: {
      CPhase2LoginResponse response;
      bool parsed = false;
      if (e.pBuffer) {
        parsed = ParsePhase2LoginResponse(&response, data, length);
      } else {
        ReportReceiveWithoutData();
      }
      if (!parsed) {
        FireError(ASN1_E_BAD_FRAME);
      } else if (response.byResult != 0) {
        FireError(ASN1_E_LOGIN_REFUSED);
      } else {
        FirePhase2Login(response.szStamp, response.szPartNumber, response.dtCreated,
                        response.dtLastUsed);
      }
      break;
    }
    case EV_RAW_TX:
    case EV_RAW_RX:
      if (!e.pBuffer) {
        ReportReceiveWithoutData();
      } else if (e.byType == EV_RAW_TX) {
        FireRawTxBuffer(data, length);
      } else {
        FireRawRxBuffer(data, length);
      }
      break;
    default:
      break;
  }
}

void CCstaAsn1Impl::ReportReceiveWithoutData() { Asn1ReportReceiveWithoutData(); }
