#include "Asn1/v24_link.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "Asn1/post_scope.h"
#include "platform/debug_output.h"
#include "platform/serial.h"

namespace {

constexpr DWORD kReadTimeout = 1000;   // an empty read ends after this
constexpr DWORD kWriteTimeout = 5000;  // a write that cannot go on ends after this
constexpr DWORD kNotReady = 21;        // ERROR_NOT_READY
constexpr DWORD kAlreadyOpen = 1247;   // ERROR_ALREADY_INITIALIZED
// A busy line is read in growing chunks, up to this size.
constexpr size_t kMaxReadChunk = 4096;

bool Reached(DWORD deadline) { return static_cast<LONG>(GetTickCount() - deadline) >= 0; }
DWORD Remaining(DWORD deadline) {
  const LONG left = static_cast<LONG>(deadline - GetTickCount());
  return left > 0 ? static_cast<DWORD>(left) : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Port

CCommPort::CCommPort() = default;

CCommPort::~CCommPort() { Close(); }

BOOL CCommPort::Open(const char* pszName, LONG lBaudRate) {
  if (m_fd >= 0) {
    SetLastError(kAlreadyOpen);
    return FALSE;
  }
  const int fd = platform::OpenSerialPort(pszName, lBaudRate);
  if (fd < 0) return FALSE;
  m_fd = fd;
  m_hWriteEvent = platform::CreateFdEvent(fd, POLLOUT);
  m_hReadEvent = platform::CreateFdEvent(fd, POLLIN);
  if (!m_hWriteEvent || !m_hReadEvent) {
    const DWORD code = GetLastError();
    Close();
    SetLastError(code ? code : 31);
    return FALSE;
  }
  return TRUE;
}

void CCommPort::Close() {
  if (m_hWriteEvent) CloseHandle(m_hWriteEvent);
  if (m_hReadEvent) CloseHandle(m_hReadEvent);
  m_hWriteEvent = m_hReadEvent = nullptr;
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_bWritePending = m_bReadPending = 0;
  m_WriteData.clear();
  m_nWritten = 0;
}

bool CCommPort::WriteMore() {
  while (m_nWritten < m_WriteData.size()) {
    const ssize_t n =
        ::write(m_fd, m_WriteData.data() + m_nWritten, m_WriteData.size() - m_nWritten);
    if (n > 0) {
      m_nWritten += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    SetLastError(platform::SerialError(n < 0 ? errno : EIO));
    return false;
  }
  return true;
}

BOOL CCommPort::Write(const BYTE* pData, DWORD dwLength) {
  if (m_bWritePending) {
    SetLastError(kNotReady);
    return FALSE;
  }
  if (m_fd < 0) {
    SetLastError(6);  // ERROR_INVALID_HANDLE
    return FALSE;
  }
  m_WriteData.assign(pData, pData + dwLength);
  m_nWritten = 0;
  if (!WriteMore()) {
    m_bWritePending = 0;
    return FALSE;
  }
  if (m_nWritten == m_WriteData.size()) {
    OnWriteComplete(dwLength);
    return TRUE;
  }
  m_bWritePending = 1;
  m_dwWriteDeadline = GetTickCount() + kWriteTimeout;
  return TRUE;
}

int CCommPort::ReadNow() {
  while (true) {
    const ssize_t n = ::read(m_fd, m_pReadBuffer, m_dwReadSize);
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      SetLastError(platform::SerialError(errno));
      return -1;
    }
    // Nothing there (a raw terminal reads 0 then), unless the other side has hung up.
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR))) {
      SetLastError(platform::SerialError(EIO));
      return -1;
    }
    return 0;
  }
}

BOOL CCommPort::Read(BYTE* pBuffer, DWORD dwSize) {
  if (m_bReadPending) {
    SetLastError(kNotReady);
    return FALSE;
  }
  if (m_fd < 0) {
    SetLastError(6);
    return FALSE;
  }
  m_pReadBuffer = pBuffer;
  m_dwReadSize = dwSize;
  const int n = ReadNow();
  if (n < 0) return FALSE;
  if (n > 0) {
    OnReadComplete(static_cast<DWORD>(n));
    return TRUE;
  }
  m_bReadPending = 1;
  m_dwReadDeadline = GetTickCount() + kReadTimeout;
  return TRUE;
}

BOOL CCommPort::Wait(DWORD dwTimeout, DWORD dwWakeMask) {
  HANDLE handles[2];
  bool is_write[2];
  DWORD count = 0;
  DWORD timeout = dwTimeout;
  if (m_bWritePending) {
    handles[count] = m_hWriteEvent;
    is_write[count++] = true;
    const DWORD left = Remaining(m_dwWriteDeadline);
    if (timeout == INFINITE || left < timeout) timeout = left;
  }
  if (m_bReadPending) {
    handles[count] = m_hReadEvent;
    is_write[count++] = false;
    const DWORD left = Remaining(m_dwReadDeadline);
    if (timeout == INFINITE || left < timeout) timeout = left;
  }
  if (count == 0) return TRUE;
  const DWORD result = MsgWaitForMultipleObjects(count, handles, FALSE, timeout, dwWakeMask);
  if (result == WAIT_FAILED) return FALSE;
  if (result < WAIT_OBJECT_0 + count) {
    if (is_write[result - WAIT_OBJECT_0]) {
      if (!WriteMore()) return FALSE;
      if (m_nWritten == m_WriteData.size()) {
        m_bWritePending = 0;
        OnWriteComplete(static_cast<DWORD>(m_nWritten));
      }
    } else {
      const int n = ReadNow();
      if (n < 0) return FALSE;
      if (n > 0) {
        m_bReadPending = 0;
        OnReadComplete(static_cast<DWORD>(n));
      }
    }
  }
  // Operations whose time is up end with what they did.
  if (m_bWritePending && Reached(m_dwWriteDeadline)) {
    m_bWritePending = 0;
    OnWriteComplete(static_cast<DWORD>(m_nWritten));
  }
  if (m_bReadPending && Reached(m_dwReadDeadline)) m_bReadPending = 0;
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Block protocol on the port

CBscComm::CBscComm() : m_ReadBuffer(16) {}

BOOL CBscComm::Open(const char* pszName, LONG lBaudRate) {
  if (!CCommPort::Open(pszName, lBaudRate)) return FALSE;
  Reset();
  m_bLinkUpReported = m_bReady = 0;
  return TRUE;
}

void CBscComm::Close() {
  CCommPort::Close();
  Reset();
  m_bLinkUpReported = m_bReady = 0;
}

BOOL CBscComm::Send(const BYTE* pData, DWORD dwLength) {
  if (!m_bReady) {
    SetLastError(kNotReady);
    return FALSE;
  }
  m_bReady = 0;
  return BuildFrame(pData, dwLength) ? TRUE : FALSE;
}

void CBscComm::PortFailed() {
  DWORD code = GetLastError();
  if (!code) code = 31;
  Close();
  OnPortDown(code);
}

BOOL CBscComm::IoCycle(DWORD dwTimeout, DWORD dwWakeMask) {
  if (!ReadPending() && !IsReadHeld() &&
      !Read(m_ReadBuffer.data(), static_cast<DWORD>(m_ReadBuffer.size()))) {
    PortFailed();
    return FALSE;
  }
  if (!IsOpen()) return FALSE;  // closed from a report of the read
  if (!RunSendState() || !Wait(dwTimeout, dwWakeMask)) {
    PortFailed();
    return FALSE;
  }
  return TRUE;
}

void CBscComm::OnReadComplete(DWORD dwRead) {
  const size_t size = m_ReadBuffer.size();
  // The bytes are taken from a copy of the size: a block delivered from here may close the port.
  OnRxByte(m_ReadBuffer.data(), dwRead);
  if (dwRead == size && size < kMaxReadChunk) m_ReadBuffer.resize((dwRead / 16 + 1) * 16);
}

void CBscComm::OnBlockAcknowledged() {
  m_lRetryCount = 0;
  m_bReady = 1;
  OnSendDone();
}

void CBscComm::OnBlockFailed() {
  m_lRetryCount = 0;
  m_bReady = 1;
  OnSendFailed();
}

void CBscComm::OnStartAcknowledged() {
  if (m_bLinkUpReported) return;
  m_bLinkUpReported = 1;
  m_bReady = 1;
  OnLinkUp();
}

void CBscComm::OnBlockReceived(const BYTE* pData, DWORD dwLength) { OnReceive(pData, dwLength); }

bool CBscComm::WriteBytes(const BYTE* pData, DWORD dwLength) {
  return CCommPort::Write(pData, dwLength) != FALSE;
}

void CBscComm::StartAckTimer() { m_dwAckDeadline = GetTickCount() + m_dwAckTimeout; }

bool CBscComm::AckTimerExpired() {
  if (m_dwAckTimeout == 0xFFFFFFFF) return false;
  return Reached(m_dwAckDeadline);
}

bool CBscComm::Retry() {
  if (m_lRetryCount == m_lRetryLimit) return false;
  ++m_lRetryCount;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Worker

struct CCstaV24Thread::V24StartParams {
  HANDLE hThread;
  HANDLE hStarted;
  const char* pszPort;
  LONG lBaudRate;
  DWORD dwAckTimeout;
  LONG lRetryLimit;
  ICstaLinkSink* pSink;
  CCstaV24Thread* pWorker;
  DWORD dwError;
};

CCstaV24Thread::CCstaV24Thread(HANDLE hThread, ICstaLinkSink* pSink)
    : m_hThread(hThread), m_dwThreadId(GetCurrentThreadId()), m_pSink(pSink) {
  m_pSink->AddRef();
  InitializeCriticalSection(&m_csLock);
}

CCstaV24Thread::~CCstaV24Thread() {
  CBscComm::Close();
  m_pSink->Release();
  DeleteCriticalSection(&m_csLock);
}

CCstaV24Thread* CCstaV24Thread::Start(const char* pszPort, LONG lBaudRate, DWORD dwAckTimeout,
                                      LONG lRetryLimit, ICstaLinkSink* pSink) {
  V24StartParams params{nullptr,     nullptr, pszPort, lBaudRate, dwAckTimeout,
                        lRetryLimit, pSink,   nullptr, 0};
  params.hStarted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!params.hStarted) return nullptr;
  params.hThread =
      CreateThread(nullptr, 0, &CCstaV24Thread::ThreadProc, &params, CREATE_SUSPENDED, nullptr);
  if (!params.hThread) {
    const DWORD code = GetLastError();
    CloseHandle(params.hStarted);
    SetLastError(code);
    return nullptr;
  }
  ResumeThread(params.hThread);  // normal priority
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

DWORD CCstaV24Thread::ThreadProc(void* pParams) {
  auto* params = static_cast<V24StartParams*>(pParams);
  MSG msg;
  PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // own a queue before anyone posts
  CCstaV24Thread worker(params->hThread, params->pSink);
  params->pWorker = &worker;
  DWORD error = 0;
  if (!worker.CBscComm::Open(params->pszPort, params->lBaudRate)) {
    error = GetLastError();
    if (!error) error = 31;
  } else if (!platform::RaiseDtr(worker.Descriptor())) {
    // A pseudo-terminal has no modem lines; the link works without them.
    OutputDebugStringA("CCstaV24Link: the port takes no modem-line control; DTR is not raised\n");
  }
  worker.SetProtocol(params->dwAckTimeout, params->lRetryLimit);
  params->dwError = error;
  SetEvent(params->hStarted);  // from here on params is gone
  if (!error) worker.Run();
  return 0;
}

void CCstaV24Thread::Run() {
  SetStartPending();
  MSG msg;
  while (m_nRunning) {
    bool took = false;
    while (m_nRunning && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      took = true;
      if (msg.message == WM_V24_SEND) {
        HandBlockOver();
      } else if (msg.message == WM_V24_RESUME) {
        m_bReadHeld = false;
      } else if (msg.message != WM_V24_STOP) {
        DispatchMessageA(&msg);
      }
    }
    if (!m_nRunning) break;
    if (took) continue;  // a message may have changed what is due: look again first
    if (!m_bFailed) {
      if (!IoCycle(INFINITE, QS_ALLEVENTS)) m_bFailed = 1;
    } else {
      // A failed worker does no more input or output: it sleeps until a message (the stop) comes.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLEVENTS);
    }
  }
}

void CCstaV24Thread::HandBlockOver() {
  if (m_bFailed) return;
  const CCstaByteBuffer& tx = m_TxBuffer;
  DWORD length;
  {
    std::lock_guard lock(m_csLock);
    length = static_cast<DWORD>(tx.Length());
  }
  // The buffer is not touched by the caller until send-ready is set again.
  if (!CBscComm::Send(tx.Data(), length)) {
    PortFailed();
    m_bFailed = 1;
  }
}

BOOL CCstaV24Thread::Send(const BYTE* pData, DWORD dwLength) {
  {
    std::lock_guard lock(m_csLock);
    if (!m_bSendReady) {
      SetLastError(ASN1_E_NOT_READY);
      return FALSE;
    }
    if (dwLength > static_cast<DWORD>(CBscEngine::kMaxBlockData)) {
      SetLastError(ASN1_E_TOO_LONG);
      return FALSE;
    }
    m_bSendReady = 0;
    BYTE* data = m_TxBuffer.SetLength(static_cast<int>(dwLength));
    if (dwLength) std::memcpy(data, pData, dwLength);
  }
  CCstaPostScope::PostThreadMessage(m_dwThreadId, WM_V24_SEND, 0, 0);
  return TRUE;
}

// While the receiver holds as much as it may, no read is started: the PBX's next block stays
// in the port unread and unacknowledged, and the block protocol holds the PBX back.
bool CCstaV24Thread::IsReadHeld() {
  if (!m_bReadHeld && m_pSink->IsReceiveHeld()) m_bReadHeld = true;
  return m_bReadHeld;
}

// Called under the core's lock: the wake-up goes out once it has been left.
void CCstaV24Thread::ResumeReceive() {
  CCstaPostScope::PostThreadMessage(m_dwThreadId, WM_V24_RESUME, 0, 0);
}

void CCstaV24Thread::Stop() {
  HANDLE thread = m_hThread;
  const DWORD id = m_dwThreadId;
  m_nRunning.exchange(0);
  // The worker may end at any moment from here on: no member is touched below.
  if (thread) {
    PostThreadMessageA(id, WM_V24_STOP, 0, 0);
    if (id != GetCurrentThreadId()) WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
  }
}

void CCstaV24Thread::SetSendReady(BYTE bReady) {
  std::lock_guard lock(m_csLock);
  m_bSendReady = bReady;
}

void CCstaV24Thread::OnLinkUp() {
  SetSendReady(1);
  m_pSink->OnLinkUp();
}

void CCstaV24Thread::OnSendDone() {
  SetSendReady(1);
  m_pSink->OnLinkSendDone();
}

void CCstaV24Thread::OnReceive(const BYTE* pData, DWORD dwLength) {
  m_pSink->OnLinkReceive(pData, dwLength);
}

void CCstaV24Thread::OnSendFailed() {
  SetSendReady(1);
  m_pSink->OnLinkError(ASN1_E_NOT_DELIVERED);
}

void CCstaV24Thread::OnPortDown(DWORD dwCause) {
  SetSendReady(0);
  m_bFailed = 1;
  m_pSink->OnLinkDown(dwCause);
}

// ---------------------------------------------------------------------------------------------
// Link

BOOL CCstaV24Link::Connect(const char* pszPort, LONG lBaudRate, DWORD dwAckTimeout,
                           LONG lRetryLimit) {
  const std::string port = pszPort ? pszPort : "";
  // The port must open with these settings before a worker is started for it.
  const int fd = platform::OpenSerialPort(port.c_str(), lBaudRate);
  if (fd < 0) return FALSE;
  ::close(fd);
  CCstaV24Thread* worker;
  DWORD code;
  {
    std::lock_guard lock(m_csLock);
    if (m_bConnecting || m_pWorker) {
      SetLastError(ASN1_E_STARTED);
      return FALSE;
    }
    if (!m_pSink) {
      SetLastError(ASN1_E_LINK_FAILURE);
      return FALSE;
    }
    m_bConnecting = 1;
    // The lock stays held while the worker starts: a line that comes up at once makes the
    // layer send (the Phase 2 opening logoff) from the worker's first report, and that send
    // must find the worker. The worker takes the lock only from its reports, after its start.
    worker = CCstaV24Thread::Start(port.c_str(), lBaudRate, dwAckTimeout, lRetryLimit, m_pSink);
    code = GetLastError();
    EndConnecting(worker);
  }
  SetLastError(worker ? 0 : code);
  return worker ? TRUE : FALSE;
}

BOOL CCstaV24Link::Send(const BYTE* pData, DWORD dwLength) {
  std::lock_guard lock(m_csLock);
  if (!m_pWorker) {
    SetLastError(ASN1_E_NOT_CONNECTED);
    return FALSE;
  }
  return m_pWorker->Send(pData, dwLength);
}

void CCstaV24Link::Close() {
  CCstaV24Thread* worker;
  {
    std::lock_guard lock(m_csLock);
    worker = m_pWorker;
    m_pWorker = nullptr;
  }
  if (worker) worker->Stop();
}
