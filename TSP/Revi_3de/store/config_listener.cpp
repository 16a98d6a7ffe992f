/*
 * Runs a small TCP listener on a thread of its own and turns a valid four-octet notice into a
 * reload of the store and a call to the client. Start creates the thread, Run sets up its message
 * queue, InitInstance binds the port, and MessageLoop then waits for connections and thread
 * messages together. A connection passes through OnAccept, the peer check and ReadNotice before
 * OnListenNotify reloads. All of this happens on the notify thread, so the port's members need no
 * lock, and a slow client callback delays the next connection. Stop ends the loop with WM_QUIT,
 * after which Run deletes the object.
 */
#include "TSP/Revi_3de/store/config_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/store/config_client.h"
#include "TSP/Revi_3de/store/zevo_reg.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/event_log.h"
#include "platform/messages.h"
#include "platform/threads.h"
#include "platform/winsock.h"

namespace revi3de {
namespace {

void TraceLastError(DWORD error) {
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, "Revi_3de DBA: GetLastError: %d\n", error);
  OutputDebugString(text);
}

void Event4038(LPCSTR text) {
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_INFORMATION_TYPE, CAT_UI_CONFIG_CHANGE, 4038,
                 text, 0, nullptr);
}

bool IsLoopback(DWORD address) { return (address >> 24) == 127; }

}  // namespace

std::string IPToString(DWORD address) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>((address >> 24) & 0xFF),
                static_cast<int>((address >> 16) & 0xFF), static_cast<int>((address >> 8) & 0xFF),
                static_cast<int>(address & 0xFF));
  return text;
}

CConfigListenerPort::CConfigListenerPort() {
  OutputDebugString("CConfigListenerPort::CConfigListenerPort()\n");
}

CConfigListenerPort::~CConfigListenerPort() { Close(); }

// Any socket held before is closed first, and m_fd is set after bind has succeeded, so a failure
// at any step leaves the port closed.
BOOL CConfigListenerPort::Create(UINT port, const std::string& address) {
  Close();
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) {
    SetLastError(WSAEINVAL);
    return FALSE;
  }
  // Non-blocking, so that a connection that went away before it was taken never stalls the
  // thread in accept.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    SetLastError(platform::WsaErrorFromErrno(errno));
    return FALSE;
  }
  // SO_REUSEADDR lets bind succeed while connections of an earlier listener on the same port still
  // linger in TIME_WAIT.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    // The error is taken before close, which may overwrite errno.
    SetLastError(platform::WsaErrorFromErrno(errno));
    ::close(fd);
    return FALSE;
  }
  m_fd = fd;
  return TRUE;
}

BOOL CConfigListenerPort::Listen(int backlog) {
  if (m_fd < 0) {
    SetLastError(WSAENOTSOCK);
    return FALSE;
  }
  if (::listen(m_fd, backlog) != 0) {
    SetLastError(platform::WsaErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

void CConfigListenerPort::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

UINT CConfigListenerPort::BoundPort() const {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  // A return of 0 means that there is no socket or that its name could not be read.
  if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  return ntohs(local.sin_port);
}

bool CConfigListenerPort::PeerAllowed(DWORD address) const {
  return IsLoopback(address) ||
         std::find(m_allowedPeers.begin(), m_allowedPeers.end(), address) != m_allowedPeers.end();
}

// One deadline covers all four octets, so a sender that delivers them one by one gains no extra
// time. The value is written when all four have come and is left alone otherwise.
bool CConfigListenerPort::ReadNotice(int connection, DWORD* value) const {
  // Measured on the platform's clock, like every wait of the provider.
  const std::uint64_t deadline = platform::NowMs() + m_dwReadTimeOut;
  const HANDLE readable = platform::CreateFdEvent(connection, POLLIN);
  if (readable == nullptr) return false;
  BYTE octets[4];
  std::size_t got = 0;
  bool complete = true;
  while (got < sizeof octets) {
    const std::uint64_t now = platform::NowMs();
    // The first test keeps the subtraction from wrapping below zero; the remainder is at most the
    // read time-out and so fits a DWORD.
    if (now >= deadline ||
        WaitForSingleObject(readable, static_cast<DWORD>(deadline - now)) != WAIT_OBJECT_0) {
      complete = false;
      break;
    }
    // Asks for no more than is still missing: after a first read of 1 octet, the next asks for 3.
    // MSG_DONTWAIT is needed because the accepted socket itself is blocking, and a wake without
    // data would otherwise hold the thread past the deadline.
    const ssize_t n = ::recv(connection, octets + got, sizeof octets - got, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) {  // closed early, or the read failed
      complete = false;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  CloseHandle(readable);
  if (!complete) return false;
  *value = static_cast<DWORD>(octets[0]) | static_cast<DWORD>(octets[1]) << 8 |
           static_cast<DWORD>(octets[2]) << 16 | static_cast<DWORD>(octets[3]) << 24;
  return true;
}

void CConfigListenerPort::OnAccept(int) {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  const int connection =
      ::accept4(m_fd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
  if (connection < 0) return;
  // Converted to host order, the form that IsLoopback, IPToString and the allowed list work with.
  const DWORD address = ntohl(peer.sin_addr.s_addr);
  if (!PeerAllowed(address)) {
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text, "Revi_3de DBA: Configuration listener port: connection from %s refused\n",
                IPToString(address).c_str());
    OutputDebugString(text);
    ::close(connection);
    return;
  }
  Event4038("Revi_3de DBA: CConfigListenerPort::OnAccept callback function called");
  DWORD value = 0;
  const bool read = ReadNotice(connection, &value);
  // Whatever follows the first four octets goes with the connection.
  ::close(connection);
  // The connection is already closed here, so the sender is not kept waiting while the store
  // reloads. A complete notice with another value is dropped silently.
  if (read && value == kChangeNotice && m_pTarget != nullptr) m_pTarget->OnListenNotify();
}

CConfigNotifyThread::Handle CConfigNotifyThread::Start(CZevoReg* store,
                                                       CConfigNotificationClient* client) {
  Handle handle;
  auto* thread = new CConfigNotifyThread(store, client);
  thread->m_hStarted = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // Created suspended so that the priority is set and the event handle copied before Run can
  // start, and possibly delete the object.
  handle.thread = CreateThread(nullptr, 0, &CConfigNotifyThread::Run, thread, CREATE_SUSPENDED,
                               &handle.threadId);
  if (handle.thread == nullptr) {
    CloseHandle(thread->m_hStarted);
    delete thread;
    return Handle{};
  }
  const HANDLE started = thread->m_hStarted;
  SetThreadPriority(handle.thread, THREAD_PRIORITY_BELOW_NORMAL);
  ResumeThread(handle.thread);
  // Until its queue exists a posted WM_QUIT would be lost; the thread object may be gone once
  // the event is set, so only the event is touched here.
  WaitForSingleObject(started, INFINITE);
  CloseHandle(started);
  return handle;
}

// A null thread, as Start returns on failure, counts as already stopped. When the wait times out,
// the thread goes on running and still deletes its own object later; the caller merely loses the
// handle.
bool CConfigNotifyThread::Stop(const Handle& handle, DWORD timeout) {
  if (handle.thread == nullptr) return true;
  PostThreadMessage(handle.threadId, WM_QUIT, 0, 0);
  const bool ended = WaitForSingleObject(handle.thread, timeout) == WAIT_OBJECT_0;
  CloseHandle(handle.thread);
  return ended;
}

DWORD CConfigNotifyThread::Run(LPVOID parameter) {
  auto* thread = static_cast<CConfigNotifyThread*>(parameter);
  MSG msg;
  // Peeking makes the system create the queue of the calling thread, so it has to come before the
  // event that releases Start.
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue
  SetEvent(thread->m_hStarted);
  if (thread->InitInstance()) thread->MessageLoop();
  thread->ExitInstance();
  delete thread;
  return 0;
}

void CConfigNotifyThread::TakeAllowedPeers() {
  // The machines of the configuration: this provider's own address and the PBX nodes.
  std::vector<DWORD> peers;
  // An address of 0 means none is set and is left out. The new list replaces the old one as a
  // whole, so a node removed from the configuration loses its access at the next reload.
  if (m_pStore->m_dwTSPIPAddress != 0) peers.push_back(m_pStore->m_dwTSPIPAddress);
  const int nodes = m_pStore->NodeCount();
  for (int i = 0; i < nodes; ++i) {
    const DWORD address = static_cast<DWORD>(m_pStore->GetNodeIPAddress(i));
    if (address != 0) peers.push_back(address);
  }
  m_port.SetAllowedPeers(std::move(peers));
}

BOOL CConfigNotifyThread::InitInstance() {
  OutputDebugString("Revi_3de DBA: CConfigNotifyThread::InitInstance\n");
  m_port.SetNotifyTarget(this);
  // Without a client no port is opened, yet the thread still enters its loop and waits for
  // WM_QUIT.
  if (m_pClient != nullptr && !m_bCreated) {
    const std::string address = IPToString(m_pStore->m_dwTSPIPAddress);
    m_port.SetReadTimeOut(m_pStore->m_dwNoticeReadTimeOut);
    TakeAllowedPeers();
    if (m_port.Create(static_cast<UINT>(m_pStore->m_iTSPSyncPort), address)) {
      m_bCreated = TRUE;
      OutputDebugString("Revi_3de DBA: Created Configuration listener port\n");
    } else {
      OutputDebugString("Revi_3de DBA: Failed creating Configuration listener port\n");
      TraceLastError(GetLastError());
    }
    if (m_bCreated) {
      if (!m_port.Listen(5)) {
        OutputDebugString("Revi_3de DBA: Configuration listener port not listening - error\n");
        TraceLastError(GetLastError());
      } else {
        OutputDebugString("Revi_3de DBA: Configuration listener port Listening - ok\n");
      }
    }
  }
  return TRUE;
}

void CConfigNotifyThread::MessageLoop() {
  HANDLE accept = m_bCreated ? platform::CreateFdEvent(m_port.Descriptor(), POLLIN) : nullptr;
  const DWORD count = accept != nullptr ? 1 : 0;
  for (;;) {
    const DWORD woke = MsgWaitForMultipleObjects(count, &accept, FALSE, INFINITE, QS_ALLINPUT);
    // The meaning of WAIT_OBJECT_0 depends on count. With 1 handle it is the socket, and messages
    // are WAIT_OBJECT_0 + 1; with 0 handles it already stands for messages, hence the test of
    // count.
    if (count == 1 && woke == WAIT_OBJECT_0) {
      m_port.OnAccept(0);
      continue;
    }
    if (woke == WAIT_FAILED) break;
    MSG msg;
    bool quit = false;
    // The queue is emptied completely, since one wake can stand for several posted messages.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        break;
      }
      DispatchMessage(&msg);
    }
    if (quit) break;
  }
  if (accept != nullptr) CloseHandle(accept);
}

void CConfigNotifyThread::OnListenNotify() {
  if (m_pClient == nullptr) return;
  try {
    m_pStore->Load();
  } catch (...) {
    // A reload that failed leaves the running configuration as it is.
    OutputDebugString("Revi_3de DBA: CConfigNotifyThread::OnListenNotify: reload failed\n");
    return;
  }
  // Follows the reload so that the list comes from the new configuration, and precedes the
  // client's callback. The bound address, port and read time-out are not renewed here;
  // InitInstance sets them.
  TakeAllowedPeers();
  m_pClient->OnConfigChange();
  Event4038("Revi_3de DBA: TSP's OnConfigChange callback function called");
}

int CConfigNotifyThread::ExitInstance() {
  if (m_bCreated) m_port.Close();
  m_bCreated = FALSE;
  // With the client cleared, OnListenNotify returns at once.
  m_pClient = nullptr;
  return 0;
}

}  // namespace revi3de
