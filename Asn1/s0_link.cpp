#include "Asn1/s0_link.h"

#include <cstring>
#include <mutex>
#include <string>

#include "Asn1/post_scope.h"
#include "platform/clock.h"

namespace {
// Info values from 0x1000 on are errors; below, the PBX took the block (maybe with a note).
bool IsCapiError(WORD wInfo) { return wInfo >= 0x1000; }
}  // namespace

struct CCstaS0Thread::S0StartParams {
  HANDLE hThread;
  HANDLE hStarted;
  BYTE byController;
  const char* pszCalledNumber;
  const char* pszDllName;
  ICstaLinkSink* pSink;
  ICstaRawBufferTracer* pTracer;
  ICstaPhaseStrategy* pStrategy;
  CCstaS0Thread* pWorker;
  DWORD dwError;
};

CCstaS0Thread::CCstaS0Thread(HANDLE hThread, ICstaLinkSink* pSink, ICstaRawBufferTracer* pTracer,
                             ICstaPhaseStrategy* pStrategy)
    : m_hThread(hThread),
      m_dwThreadId(GetCurrentThreadId()),
      m_pSink(pSink),
      m_pTracer(pTracer),
      m_pStrategy(pStrategy) {
  m_pSink->AddRef();
  InitializeCriticalSection(&m_csLock);
}

CCstaS0Thread::~CCstaS0Thread() {
  Close();
  m_pSink->Release();
  DeleteCriticalSection(&m_csLock);
}

CCstaS0Thread* CCstaS0Thread::Start(BYTE byController, const char* pszCalledNumber,
                                    const char* pszDllName, ICstaLinkSink* pSink,
                                    ICstaRawBufferTracer* pTracer, ICstaPhaseStrategy* pStrategy) {
  S0StartParams params{nullptr,    nullptr, byController, pszCalledNumber ? pszCalledNumber : "",
                       pszDllName, pSink,   pTracer,      pStrategy,
                       nullptr,    0};
  params.hStarted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!params.hStarted) return nullptr;
  params.hThread =
      CreateThread(nullptr, 0, &CCstaS0Thread::ThreadProc, &params, CREATE_SUSPENDED, nullptr);
  if (!params.hThread) {
    const DWORD code = GetLastError();
    CloseHandle(params.hStarted);
    SetLastError(code);
    return nullptr;
  }
  ResumeThread(params.hThread);
  WaitForSingleObject(params.hStarted, INFINITE);
  CloseHandle(params.hStarted);
  if (params.dwError) {
    WaitForSingleObject(params.hThread, 5000);
    CloseHandle(params.hThread);
    SetLastError(params.dwError);
    return nullptr;
  }
  return params.pWorker;
}

DWORD CCstaS0Thread::ThreadProc(void* pParams) {
  auto* params = static_cast<S0StartParams*>(pParams);
  MSG msg;
  PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // own a queue before anyone posts
  CCstaS0Thread worker(params->hThread, params->pSink, params->pTracer, params->pStrategy);
  params->pWorker = &worker;
  if (!worker.Open(params->byController, params->pszCalledNumber, params->pszDllName)) {
    const DWORD error = GetLastError();
    params->pWorker = nullptr;
    params->dwError = error ? error : static_cast<DWORD>(ASN1_E_LINK_FAILURE);
    SetEvent(params->hStarted);
    return 0;
  }
  params->dwError = 0;
  SetEvent(params->hStarted);  // from here on params is gone
  worker.Run();
  worker.Close();
  return 0;
}

void CCstaS0Thread::Run() {
  MSG msg;
  while (m_nRunning) {
    if (WaitForWork() == 1) TrySendPending();
    while (m_nRunning && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      switch (msg.message) {
        case WM_S0_SEND:
          TrySendPending();
          break;
        case WM_S0_STOP:
          break;
        case WM_S0_RESUME:
          m_bFetchHeld = false;
          [[fallthrough]];
        case WM_S0_CAPI:
          ProcessMessages();
          break;  // a failed pass: the next signal goes on
        case WM_QUIT:
          m_nRunning.exchange(0);
          break;
        default:
          DispatchMessageA(&msg);
          break;
      }
    }
  }
}

int CCstaS0Thread::WaitForWork() {
  bool congested;
  DWORD deadline;
  {
    std::lock_guard lock(m_csLock);
    congested = m_bNotReady != 0;
    deadline = m_dwCongestionDeadline;
  }
  if (!congested) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLEVENTS);
    return 0;
  }
  // Signed difference of the wrapping tick count: right across the wrap-around.
  const LONG left = static_cast<LONG>(deadline - GetTickCount());
  if (left > 0 && MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left),
                                            QS_ALLEVENTS) != WAIT_TIMEOUT) {
    return 0;
  }
  std::lock_guard lock(m_csLock);
  m_bNotReady = 0;
  return 1;
}

void CCstaS0Thread::TrySendPending() {
  bool send;
  {
    std::lock_guard lock(m_csLock);
    send = m_bBlockPending && !m_bNotReady;
    if (send) m_bBlockPending = 0;
  }
  if (!send) return;
  if (!InfoReqUserData(m_TxBuffer.Data(), static_cast<DWORD>(m_TxBuffer.Length()))) {
    const DWORD code = GetLastError();
    SetSendReady(false);
    m_pSink->OnLinkDown(code ? code : static_cast<DWORD>(ASN1_E_LINK_FAILURE));
  }
}

BOOL CCstaS0Thread::Send(const BYTE* pData, DWORD dwLength) {
  {
    std::lock_guard lock(m_csLock);
    if (!m_bSendReady) {
      SetLastError(ASN1_E_NOT_READY);
      return FALSE;
    }
    // One block is one user-user element, whose length octets bound it.
    if (dwLength > CAPI_MAX_USER_DATA) {
      SetLastError(ASN1_E_TOO_LONG);
      return FALSE;
    }
    m_bSendReady = 0;
    m_bBlockPending = 1;
    BYTE* data = m_TxBuffer.SetLength(static_cast<int>(dwLength));
    if (dwLength) std::memcpy(data, pData, dwLength);
  }
  CCstaPostScope::PostThreadMessage(m_dwThreadId, WM_S0_SEND, 0, 0);
  return TRUE;
}

// While the receiver holds as much as it may, nothing more is fetched: the indications wait in
// the CAPI queue (and the signal thread for them to be fetched), in order.
bool CCstaS0Thread::IsFetchHeld() {
  if (!m_bFetchHeld && m_pSink->IsReceiveHeld()) m_bFetchHeld = true;
  return m_bFetchHeld;
}

// Called under the core's lock: the wake-up goes out once it has been left.
void CCstaS0Thread::ResumeReceive() {
  CCstaPostScope::PostThreadMessage(m_dwThreadId, WM_S0_RESUME, 0, 0);
}

void CCstaS0Thread::Stop() {
  HANDLE thread = m_hThread;
  const DWORD id = m_dwThreadId;
  m_nRunning.exchange(0);
  // The worker may end at any moment from here on: no member is touched below.
  if (thread) {
    PostThreadMessageA(id, WM_S0_STOP, 0, 0);
    if (id != GetCurrentThreadId()) WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
  }
}

void CCstaS0Thread::SetSendReady(bool bReady) {
  std::lock_guard lock(m_csLock);
  m_bSendReady = bReady ? 1 : 0;
}

void CCstaS0Thread::OnSignal(DWORD dwResult) {
  PostThreadMessageA(m_dwThreadId, WM_S0_CAPI, dwResult, 0);
}

void CCstaS0Thread::OnConnected() {
  SetSendReady(true);
  m_pSink->OnLinkUp();
}

void CCstaS0Thread::OnDisconnected() {
  m_pSink->OnLinkDown(static_cast<DWORD>(ASN1_E_ISDN_CLEARED));
}

void CCstaS0Thread::OnData(const BYTE* pData, DWORD dwLength) {
  if (m_pTracer) m_pTracer->TraceRawRx(pData, dwLength);
  m_pSink->OnLinkReceive(pData, dwLength);
}

// A block the PBX refused is reported as not delivered, never as sent; the call stays up and
// the next block may go.
void CCstaS0Thread::OnSendConfirmed(WORD wInfo) {
  bool in_flight;
  {
    std::lock_guard lock(m_csLock);
    in_flight = !m_bSendReady && !m_bBlockPending;
    if (in_flight) m_bSendReady = 1;
  }
  if (!in_flight) return;
  if (IsCapiError(wInfo)) {
    m_pSink->OnLinkError(static_cast<DWORD>(ASN1_E_NOT_DELIVERED));
    return;
  }
  if (m_pTracer) m_pTracer->TraceRawTx(m_TxBuffer.Data(), static_cast<DWORD>(m_TxBuffer.Length()));
  m_pSink->OnLinkSendDone();
}

void CCstaS0Thread::OnFlowControl(bool bNotReady) {
  if (bNotReady) {
    {
      std::lock_guard lock(m_csLock);
      m_bNotReady = 1;
      m_dwCongestionDeadline = GetTickCount() + kCongestionMs;
    }
    m_pSink->OnLinkError(static_cast<DWORD>(ASN1_E_PBX_NOT_READY));
    return;
  }
  {
    std::lock_guard lock(m_csLock);
    m_bNotReady = 0;
  }
  PostThreadMessageA(m_dwThreadId, WM_S0_SEND, 0, 0);
  m_pSink->OnLinkError(static_cast<DWORD>(ASN1_E_PBX_READY));
}

// ---------------------------------------------------------------------------------------------

BOOL CCstaS0Link::Connect(BYTE byController, const char* pszCalledNumber, const char* pszDllName) {
  std::unique_lock lock(m_csLock);
  if (m_bConnecting || m_pWorker) {
    SetLastError(ASN1_E_STARTED);
    return FALSE;
  }
  if (!m_pSink) {
    SetLastError(ASN1_E_LINK_FAILURE);
    return FALSE;
  }
  m_bConnecting = 1;
  ICstaLinkSink* sink = m_pSink;
  ICstaRawBufferTracer* tracer = m_pTracer;
  ICstaPhaseStrategy* strategy = m_pStrategy;
  const std::string number = pszCalledNumber ? pszCalledNumber : "";
  const std::string dll = pszDllName ? pszDllName : "";
  lock.unlock();
  CCstaS0Thread* worker = CCstaS0Thread::Start(
      byController, number.c_str(), dll.empty() ? nullptr : dll.c_str(), sink, tracer, strategy);
  const DWORD code = GetLastError();
  lock.lock();
  EndConnecting(worker);
  lock.unlock();
  SetLastError(worker ? 0 : code);
  return worker ? TRUE : FALSE;
}

BOOL CCstaS0Link::Send(const BYTE* pData, DWORD dwLength) {
  std::unique_lock lock(m_csLock);
  WaitWhileConnecting(lock);
  if (!m_pWorker) {
    SetLastError(ASN1_E_NOT_CONNECTED);
    return FALSE;
  }
  return m_pWorker->Send(pData, dwLength);
}

// The worker is forgotten under the lock and stopped after it, as on the TCP link.
void CCstaS0Link::Close() {
  std::unique_lock lock(m_csLock);
  CCstaS0Thread* worker = m_pWorker;
  m_pWorker = nullptr;
  lock.unlock();
  if (worker) worker->Stop();
}
