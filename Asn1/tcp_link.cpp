#include "Asn1/tcp_link.h"

#include <cstring>
#include <mutex>
#include <string>

#include "Asn1/post_scope.h"

struct CCstaTcpThread::TcpStartParams {
  HANDLE hThread;
  HANDLE hStarted;
  LONG lPort;
  const char* pszHost;
  ICstaLinkSink* pSink;
  ICstaRawBufferTracer* pTracer;
  ICstaPhaseStrategy* pStrategy;
  CCstaTcpThread* pWorker;
  DWORD dwError;
};

CCstaTcpThread::CCstaTcpThread(HANDLE hThread, ICstaLinkSink* pSink, ICstaRawBufferTracer* pTracer,
                               ICstaPhaseStrategy* pStrategy)
    : m_hThread(hThread),
      m_dwThreadId(GetCurrentThreadId()),
      m_Reader(pStrategy),
      m_pSink(pSink),
      m_pTracer(pTracer) {
  m_pSink->AddRef();
  InitializeCriticalSection(&m_csLock);
}

CCstaTcpThread::~CCstaTcpThread() {
  m_pSink->Release();
  DeleteCriticalSection(&m_csLock);
}

CCstaTcpThread* CCstaTcpThread::Start(LONG lPort, const char* pszHost, ICstaLinkSink* pSink,
                                      ICstaRawBufferTracer* pTracer,
                                      ICstaPhaseStrategy* pStrategy) {
  TcpStartParams params{nullptr,   nullptr, lPort, pszHost ? pszHost : "", pSink, pTracer,
                        pStrategy, nullptr, 0};
  params.hStarted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!params.hStarted) return nullptr;
  params.hThread =
      CreateThread(nullptr, 0, &CCstaTcpThread::ThreadProc, &params, CREATE_SUSPENDED, nullptr);
  if (!params.hThread) {
    const DWORD code = GetLastError();
    CloseHandle(params.hStarted);
    SetLastError(code);
    return nullptr;
  }
  SetThreadPriority(params.hThread, THREAD_PRIORITY_ABOVE_NORMAL);
  ResumeThread(params.hThread);
  WaitForSingleObject(params.hStarted, INFINITE);
  CloseHandle(params.hStarted);
  if (params.dwError) {
    // The worker ends by itself; it is waited for, so that none of its code runs once the
    // caller (and the module with it) may be gone.
    WaitForSingleObject(params.hThread, 5000);
    CloseHandle(params.hThread);
    SetLastError(params.dwError);
    return nullptr;
  }
  return params.pWorker;
}

DWORD CCstaTcpThread::ThreadProc(void* pParams) {
  auto* params = static_cast<TcpStartParams*>(pParams);
  MSG msg;
  PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // own a queue before anyone posts
  HANDLE thread = params->hThread;
  CCstaTcpThread worker(thread, params->pSink, params->pTracer, params->pStrategy);
  params->pWorker = &worker;
  DWORD error = 0;
  if (!worker.CreateSocket()) {
    error = GetLastError();
    if (!error) error = static_cast<DWORD>(ASN1_E_LINK_FAILURE);
    params->dwError = error;
    SetEvent(params->hStarted);
    return 0;
  }
  if (worker.Connect(params->lPort, params->pszHost)) {
    PostThreadMessageA(worker.m_dwThreadId, WM_TCP_CONNECTED, 0, 0);
  } else {
    const int code = worker.m_pfnWSAGetLastError();
    if (code != WSAEWOULDBLOCK)
      error = code ? static_cast<DWORD>(code) : static_cast<DWORD>(WSAEINVAL);
  }
  params->dwError = error;
  SetEvent(params->hStarted);  // from here on params is gone
  if (!error) worker.Run();
  worker.CloseSocket();
  worker.Destroy();
  return 0;
}

// A message that follows closely on the last one (the PBX's answer, the next block of a burst)
// is taken without the thread going to sleep: waking a sleeping thread costs many times the
// link's own work on a message. So the queue, and with it the socket, is polled for a short
// while (some 50 microseconds) before the thread blocks.
constexpr int kPollRounds = 160;

bool CCstaTcpThread::NextMessage(MSG* pMsg) {
  for (int i = 0; i < kPollRounds; ++i) {
    if (PeekMessageA(pMsg, nullptr, 0, 0, PM_REMOVE)) return pMsg->message != WM_QUIT;
  }
  return GetMessageA(pMsg, nullptr, 0, 0) != FALSE;
}

void CCstaTcpThread::Run() {
  MSG msg;
  while (m_nRunning) {
    if (!NextMessage(&msg)) break;
    switch (msg.message) {
      case WM_TCP_SEND:
        OnFdWrite(0);
        break;
      case WM_TCP_STOP:
        break;
      case WM_TCP_CONNECTED:
        OnFdConnect(0);
        break;
      case WM_TCP_RESUME:
        OnResume();
        break;
      case WM_TCP_LINK_DOWN:
        SetSendReady(false);
        m_pSink->OnLinkDown(static_cast<DWORD>(msg.wParam));
        break;
      default:
        DispatchMessageA(&msg);
        break;
    }
  }
}

void CCstaTcpThread::SetSendReady(bool bReady) {
  std::lock_guard lock(m_csLock);
  m_bSendReady = bReady ? 1 : 0;
}

BOOL CCstaTcpThread::Send(const BYTE* pData, DWORD dwLength) {
  {
    std::lock_guard lock(m_csLock);
    if (!m_bSendReady) {
      SetLastError(ASN1_E_NOT_READY);
      return FALSE;
    }
    if (dwLength > static_cast<DWORD>(CCstaByteBuffer::kMaxLength)) {
      SetLastError(ASN1_E_TOO_LONG);
      return FALSE;
    }
    m_bSendReady = 0;
    const LONG length = static_cast<LONG>(dwLength);
    BYTE* data = m_TxBuffer.SetLength(length);
    if (length) std::memcpy(data, pData, dwLength);
    m_nTxLength = length;
  }
  // Called under the locks of the layer and the core: the worker is woken once they are left.
  CCstaPostScope::PostThreadMessage(m_dwThreadId, WM_TCP_SEND, 0, 0);
  return TRUE;
}

void CCstaTcpThread::Stop() {
  HANDLE thread = m_hThread;
  const DWORD id = m_dwThreadId;
  m_nRunning.exchange(0);
  // The worker may end at any moment from here on: no member is touched below.
  if (thread) {
    PostThreadMessageA(id, WM_TCP_STOP, 0, 0);
    if (id != GetCurrentThreadId()) WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
  }
}

void CCstaTcpThread::PostLinkDown(DWORD dwCode) {
  PostThreadMessageA(m_dwThreadId, WM_TCP_LINK_DOWN, dwCode, 0);
}

// Called under the core's lock: the wake-up goes out once it has been left.
void CCstaTcpThread::ResumeReceive() {
  CCstaPostScope::PostThreadMessage(m_dwThreadId, WM_TCP_RESUME, 0, 0);
}

// Reads what waited in the socket while the receiver was full; a close that came meanwhile
// follows once all of it has been taken.
void CCstaTcpThread::OnResume() {
  if (!m_bReadHeld) return;
  m_bReadHeld = false;
  if (!m_bClosePending) {
    ReadFrames();
    return;
  }
  ReadToTheEnd();
  if (m_bReadHeld || m_hSocket == INVALID_SOCKET) return;
  m_bClosePending = false;
  PostLinkDown(static_cast<DWORD>(WSAECONNRESET));
}

// Once the line has been closed here, notifications still on their way mean nothing.
void CCstaTcpThread::OnFdRead(int nError) {
  if (m_hSocket == INVALID_SOCKET) return;
  if (nError) {
    PostLinkDown(static_cast<DWORD>(nError));
    return;
  }
  ReadFrames();
}

// Delivers every whole frame the socket holds. A stream that has lost its step cannot be read
// any further: the line is closed, and the link goes down with the bad-frame code as its cause,
// so that the client hears why and connects anew.
void CCstaTcpThread::ReadFrames() {
  if (m_hSocket == INVALID_SOCKET) return;
  const auto result = m_Reader.Read(&CCstaTcpThread::Recv, this, m_pSink, m_pTracer);
  if (result != CCstaFrameReader::kOutOfStep) return;
  CloseSocket();
  PostLinkDown(static_cast<DWORD>(ASN1_E_BAD_FRAME));
}

// Everything the peer wrote before its close, unless the receiver holds first.
void CCstaTcpThread::ReadToTheEnd() {
  do {
    m_bSourceEmpty = false;
    ReadFrames();
  } while (!m_bSourceEmpty && !m_bReadHeld && m_nRunning && m_hSocket != INVALID_SOCKET);
}

// While the receiver holds as much as it may, nothing is taken: the socket's buffers fill, and
// TCP's window holds the PBX back.
int CCstaTcpThread::Recv(void* pContext, BYTE* pDest, int nWant) {
  auto* self = static_cast<CCstaTcpThread*>(pContext);
  if (!self->m_nRunning) return 0;  // stopped from a sink call: nothing more is taken
  if (self->m_bReadHeld || self->m_pSink->IsReceiveHeld()) {
    self->m_bReadHeld = true;
    return 0;
  }
  const int got = self->m_pfnRecv(self->m_hSocket, reinterpret_cast<char*>(pDest), nWant, 0);
  if (got <= 0) self->m_bSourceEmpty = true;
  return got;
}

void CCstaTcpThread::OnFdWrite(int nError) {
  if (m_hSocket == INVALID_SOCKET) return;
  if (nError) {
    PostLinkDown(static_cast<DWORD>(nError));
    return;
  }
  if (!m_bConnected) {
    m_bConnected = 1;
    SetSendReady(true);
    m_pSink->OnLinkUp();
    return;
  }
  // Only a block that was handed over and not yet written goes out: a notification with
  // nothing pending writes nothing, and neither does a line that has been closed.
  // The length is read under the lock: the link's caller sets it there, with the block.
  LONG total;
  {
    std::lock_guard lock(m_csLock);
    total = m_nTxLength;
  }
  if (total == 0 || m_hSocket == INVALID_SOCKET) return;
  while (m_nBytesSent < total) {
    const int sent =
        m_pfnSend(m_hSocket, reinterpret_cast<const char*>(m_TxBuffer.Data() + m_nBytesSent),
                  total - m_nBytesSent, 0);
    if (sent == SOCKET_ERROR || sent == 0) break;
    m_nBytesSent += sent;
  }
  if (m_nBytesSent < total) {
    const int error = m_pfnWSAGetLastError();
    if (error != WSAEWOULDBLOCK) PostLinkDown(static_cast<DWORD>(error ? error : WSAECONNRESET));
    return;
  }
  m_nBytesSent = 0;
  // Traced while the block is still ours: once send-ready is set the next one may overwrite it.
  if (m_pTracer) m_pTracer->TraceRawTx(m_TxBuffer.Data(), static_cast<DWORD>(total));
  {
    std::lock_guard lock(m_csLock);
    m_nTxLength = 0;
    m_bSendReady = 1;
  }
  m_pSink->OnLinkSendDone();
}

void CCstaTcpThread::OnFdOob(int nError) {
  if (nError && m_hSocket != INVALID_SOCKET) PostLinkDown(static_cast<DWORD>(nError));
}
void CCstaTcpThread::OnFdAccept(int nError) {
  if (nError && m_hSocket != INVALID_SOCKET) PostLinkDown(static_cast<DWORD>(nError));
}
void CCstaTcpThread::OnFdConnect(int nError) {
  if (nError && m_hSocket != INVALID_SOCKET) PostLinkDown(static_cast<DWORD>(nError));
}
// What the peer wrote before it closed is delivered before the link goes down.
void CCstaTcpThread::OnFdClose(int nError) {
  if (m_hSocket == INVALID_SOCKET) return;
  if (!nError) ReadToTheEnd();
  if (m_hSocket == INVALID_SOCKET) return;  // out of step: already going down
  if (!nError && m_bReadHeld) {
    m_bClosePending = true;  // the rest is read first, at the resume
    return;
  }
  PostLinkDown(static_cast<DWORD>(nError ? nError : WSAECONNRESET));
}

// ---------------------------------------------------------------------------------------------

BOOL CCstaTcpLink::Connect(LONG lPort, const char* pszHost) {
  std::unique_lock lock(m_csLock);
  if (m_bConnecting || m_pWorker) {
    SetLastError(ASN1_E_STARTED);
    return FALSE;
  }
  if (!m_pSink || !m_pStrategy) {
    SetLastError(ASN1_E_LINK_FAILURE);
    return FALSE;
  }
  m_bConnecting = 1;
  ICstaLinkSink* sink = m_pSink;
  ICstaRawBufferTracer* tracer = m_pTracer;
  ICstaPhaseStrategy* strategy = m_pStrategy;
  const std::string host = pszHost ? pszHost : "";
  lock.unlock();
  CCstaTcpThread* worker = CCstaTcpThread::Start(lPort, host.c_str(), sink, tracer, strategy);
  const DWORD code = GetLastError();
  lock.lock();
  EndConnecting(worker);
  lock.unlock();
  SetLastError(worker ? 0 : code);
  return worker ? TRUE : FALSE;
}

BOOL CCstaTcpLink::Send(const BYTE* pData, DWORD dwLength) {
  std::unique_lock lock(m_csLock);
  WaitWhileConnecting(lock);
  if (!m_pWorker) {
    SetLastError(ASN1_E_NOT_CONNECTED);
    return FALSE;
  }
  return m_pWorker->Send(pData, dwLength);
}

// The worker is forgotten under the lock and stopped after it: a worker that is handing the link
// its next block from a sink call needs the lock to hear that the link is closing, and the stop
// waits for that worker to end.
void CCstaTcpLink::Close() {
  std::unique_lock lock(m_csLock);
  CCstaTcpThread* worker = m_pWorker;
  m_pWorker = nullptr;
  lock.unlock();
  if (worker) worker->Stop();
}
