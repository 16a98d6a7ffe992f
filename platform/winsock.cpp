#include "platform/winsock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/detail/thread_context.h"
#include "platform/messages.h"

namespace platform {
namespace {

// One socket registered with WSAAsyncSelect. Readiness arrives through the epoll set of the
// thread that owns the window, registered one-shot: after each report the socket stays quiet
// until the rules below arm it again, so a condition is reported once, as Winsock does.
struct AsyncSocket {
  enum class Phase { kIdle, kConnecting, kConnected, kDone };
  SOCKET s;
  std::uint64_t key;
  HWND hwnd;
  UINT message;
  LONG mask;
  std::shared_ptr<detail::ThreadContext> owner;
  Phase phase = Phase::kIdle;
  bool read_armed = false;     // FD_READ may be posted
  bool write_pending = false;  // FD_WRITE is owed once the socket can take data
  bool close_armed = false;    // FD_CLOSE not yet posted
  bool registered = false;     // in the owner's epoll set
};

struct SocketTable {
  std::mutex mutex;
  std::uint64_t next_key = 1;
  int startups = 0;
  std::unordered_map<SOCKET, std::shared_ptr<AsyncSocket>> by_socket;
  std::unordered_map<std::uint64_t, std::shared_ptr<AsyncSocket>> by_key;
};

SocketTable& Table() {
  static auto* table = new SocketTable;
  return *table;
}

int Fd(SOCKET s) { return s > static_cast<SOCKET>(INT32_MAX) ? -1 : static_cast<int>(s); }

void FailWith(int wsa_error) { SetLastError(static_cast<DWORD>(wsa_error)); }
void FailWithErrno() { FailWith(WsaErrorFromErrno(errno)); }

bool Started() {
  SocketTable& table = Table();
  std::lock_guard lock(table.mutex);
  if (table.startups > 0) return true;
  FailWith(WSANOTINITIALISED);
  return false;
}

int SocketError(int fd) {
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

int BytesWaiting(int fd) {
  int n = 0;
  return ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

void Notify(const AsyncSocket& a, LONG event, int error) {
  if ((a.mask & event) == 0) return;
  PostMessageA(a.hwnd, a.message, a.s,
               WSAMAKESELECTREPLY(static_cast<WORD>(event), static_cast<WORD>(error)));
}

std::uint32_t Interest(const AsyncSocket& a) {
  switch (a.phase) {
    case AsyncSocket::Phase::kConnecting:
      return EPOLLOUT;
    case AsyncSocket::Phase::kConnected:
      return (a.read_armed ? EPOLLIN | EPOLLRDHUP : 0u) | (a.write_pending ? EPOLLOUT : 0u);
    default:
      return 0;
  }
}

void Unregister(AsyncSocket& a) {
  if (a.registered) epoll_ctl(a.owner->epoll_fd(), EPOLL_CTL_DEL, Fd(a.s), nullptr);
  a.registered = false;
}

void Arm(AsyncSocket& a) {
  const std::uint32_t interest = Interest(a);
  if (interest == 0) {
    Unregister(a);
    return;
  }
  epoll_event ev{};
  ev.events = interest | EPOLLONESHOT;
  ev.data.u64 = detail::kTagSocket | a.key;
  const int ep = a.owner->epoll_fd();
  if (epoll_ctl(ep, a.registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, Fd(a.s), &ev) != 0) {
    epoll_ctl(ep, a.registered ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, Fd(a.s), &ev);
  }
  a.registered = true;
}

std::shared_ptr<AsyncSocket> FindLocked(SocketTable& table, SOCKET s) {
  auto it = table.by_socket.find(s);
  return it == table.by_socket.end() ? nullptr : it->second;
}

void RemoveLocked(SocketTable& table, SOCKET s) {
  auto it = table.by_socket.find(s);
  if (it == table.by_socket.end()) return;
  Unregister(*it->second);
  table.by_key.erase(it->second->key);
  table.by_socket.erase(it);
}

// --- the entry points ---

int WsStartup(WORD version, LPWSADATA data) {
  if (data == nullptr) return WSAEFAULT;
  if ((version & 0xFF) < 1) return WSAVERNOTSUPPORTED;
  const WORD highest = 0x0202;
  const bool above = (version & 0xFF) > 2 || ((version & 0xFF) == 2 && (version >> 8) > 2);
  *data = WSADATA{};
  data->wVersion = above ? highest : version;
  data->wHighVersion = highest;
  data->iMaxSockets = 0x7FFF;
  SocketTable& table = Table();
  std::lock_guard lock(table.mutex);
  ++table.startups;
  return 0;
}

int WsCleanup() {
  SocketTable& table = Table();
  std::lock_guard lock(table.mutex);
  if (table.startups == 0) {
    FailWith(WSANOTINITIALISED);
    return SOCKET_ERROR;
  }
  --table.startups;
  return 0;
}

int WsGetLastError() { return static_cast<int>(GetLastError()); }
void WsSetLastError(int error) { SetLastError(static_cast<DWORD>(error)); }

SOCKET WsSocket(int af, int type, int protocol) {
  if (!Started()) return INVALID_SOCKET;
  int fd = ::socket(af, type | SOCK_CLOEXEC, protocol);
  if (fd < 0) {
    FailWithErrno();
    return INVALID_SOCKET;
  }
  return static_cast<SOCKET>(fd);
}

int WsBind(SOCKET s, const sockaddr* address, int length) {
  if (!Started()) return SOCKET_ERROR;
  if (::bind(Fd(s), address, static_cast<socklen_t>(length)) != 0) {
    FailWithErrno();
    return SOCKET_ERROR;
  }
  return 0;
}

ULONG WsInetAddr(const char* text) {
  if (text == nullptr || *text == '\0') return INADDR_NONE;
  return ::inet_addr(text);
}

ULONG WsHtonl(ULONG value) { return ::htonl(value); }
USHORT WsHtons(USHORT value) { return ::htons(value); }

int WsConnect(SOCKET s, const sockaddr* address, int length) {
  if (!Started()) return SOCKET_ERROR;
  const int result = ::connect(Fd(s), address, static_cast<socklen_t>(length));
  const int error = errno;
  SocketTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto a = FindLocked(table, s);
  if (a && (result == 0 || error == EINPROGRESS)) {
    // Completion, immediate or not, is seen as writability: FD_CONNECT, then FD_WRITE.
    a->phase = AsyncSocket::Phase::kConnecting;
    Arm(*a);
  }
  if (result != 0) {
    FailWith(error == EINPROGRESS ? WSAEWOULDBLOCK : WsaErrorFromErrno(error));
    return SOCKET_ERROR;
  }
  return 0;
}

// Winsock hands each thread its own host entry; so do we.
hostent* WsGetHostByName(const char* name) {
  struct Entry {
    hostent host;
    std::vector<char> buffer = std::vector<char>(1024);
  };
  thread_local Entry entry;
  if (!Started()) return nullptr;
  if (name == nullptr) {
    FailWith(WSAEFAULT);
    return nullptr;
  }
  hostent* result = nullptr;
  int h_error = 0;
  for (;;) {
    int rc = gethostbyname_r(name, &entry.host, entry.buffer.data(), entry.buffer.size(), &result,
                             &h_error);
    if (rc == ERANGE) {
      entry.buffer.resize(entry.buffer.size() * 2);
      continue;
    }
    break;
  }
  if (result == nullptr) {
    switch (h_error) {
      case TRY_AGAIN:
        FailWith(WSATRY_AGAIN);
        break;
      case NO_RECOVERY:
        FailWith(WSANO_RECOVERY);
        break;
      case NO_DATA:
        FailWith(WSANO_DATA);
        break;
      default:
        FailWith(WSAHOST_NOT_FOUND);
        break;
    }
    return nullptr;
  }
  return result;
}

int WsCloseSocket(SOCKET s) {
  if (!Started()) return SOCKET_ERROR;
  {
    SocketTable& table = Table();
    std::lock_guard lock(table.mutex);
    RemoveLocked(table, s);
  }
  if (::close(Fd(s)) != 0) {
    FailWithErrno();
    return SOCKET_ERROR;
  }
  return 0;
}

int WsIoctlSocket(SOCKET s, LONG command, ULONG* argument) {
  if (!Started()) return SOCKET_ERROR;
  if (argument == nullptr) {
    FailWith(WSAEFAULT);
    return SOCKET_ERROR;
  }
  const int fd = Fd(s);
  if (command == WSA_FIONREAD) {
    int n = 0;
    if (ioctl(fd, FIONREAD, &n) != 0) {
      FailWithErrno();
      return SOCKET_ERROR;
    }
    *argument = static_cast<ULONG>(n);
    return 0;
  }
  if (command == WSA_FIONBIO) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) {
      FailWithErrno();
      return SOCKET_ERROR;
    }
    if (*argument == 0) {
      SocketTable& table = Table();
      std::lock_guard lock(table.mutex);
      if (FindLocked(table, s)) {  // asynchronous sockets stay non-blocking
        FailWith(WSAEINVAL);
        return SOCKET_ERROR;
      }
    }
    fcntl(fd, F_SETFL, *argument != 0 ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK));
    return 0;
  }
  FailWith(WSAEINVAL);
  return SOCKET_ERROR;
}

int WsRecv(SOCKET s, char* buffer, int length, int flags) {
  if (!Started()) return SOCKET_ERROR;
  const ssize_t n = ::recv(Fd(s), buffer, static_cast<std::size_t>(std::max(length, 0)), flags);
  const int error = errno;
  {
    // recv re-enables FD_READ, whatever it returned.
    SocketTable& table = Table();
    std::lock_guard lock(table.mutex);
    auto a = FindLocked(table, s);
    if (a && a->phase == AsyncSocket::Phase::kConnected && !a->read_armed) {
      a->read_armed = true;
      Arm(*a);
    }
  }
  if (n < 0) {
    FailWith(WsaErrorFromErrno(error));
    return SOCKET_ERROR;
  }
  return static_cast<int>(n);
}

int WsSend(SOCKET s, const char* buffer, int length, int flags) {
  if (!Started()) return SOCKET_ERROR;
  const ssize_t n =
      ::send(Fd(s), buffer, static_cast<std::size_t>(std::max(length, 0)), flags | MSG_NOSIGNAL);
  if (n >= 0) return static_cast<int>(n);
  const int error = errno;
  if (error == EAGAIN || error == EWOULDBLOCK) {
    // A send that would block owes an FD_WRITE for when the socket takes data again.
    SocketTable& table = Table();
    std::lock_guard lock(table.mutex);
    auto a = FindLocked(table, s);
    if (a && a->phase == AsyncSocket::Phase::kConnected) {
      a->write_pending = true;
      Arm(*a);
    }
  }
  FailWith(WsaErrorFromErrno(error));
  return SOCKET_ERROR;
}

int WsAsyncSelect(SOCKET s, HWND hwnd, UINT message, LONG events) {
  if (!Started()) return SOCKET_ERROR;
  const int fd = Fd(s);
  const int flags = fd < 0 ? -1 : fcntl(fd, F_GETFL);
  if (flags < 0) {
    FailWith(WSAENOTSOCK);
    return SOCKET_ERROR;
  }
  std::shared_ptr<detail::ThreadContext> owner;
  if (events != 0) {
    owner = detail::WindowOwner(hwnd);
    if (!owner) {
      FailWith(WSAEINVAL);
      return SOCKET_ERROR;
    }
  }
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  SocketTable& table = Table();
  std::lock_guard lock(table.mutex);
  RemoveLocked(table, s);
  if (events == 0) return 0;
  auto a = std::make_shared<AsyncSocket>();
  a->s = s;
  a->key = table.next_key++;
  a->hwnd = hwnd;
  a->message = message;
  a->mask = events;
  a->owner = std::move(owner);
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
    // Already connected: data waiting is reported, and FD_WRITE once since a send is possible.
    a->phase = AsyncSocket::Phase::kConnected;
    a->read_armed = true;
    a->close_armed = true;
    a->write_pending = true;
  }
  table.by_socket[s] = a;
  table.by_key[a->key] = a;
  Arm(*a);
  return 0;
}

template <class F>
FARPROC Export(F f) {
  return reinterpret_cast<FARPROC>(f);
}

}  // namespace

int WsaErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return 0;
    case EINTR:
      return WSAEINTR;
    case EBADF:
      return WSAENOTSOCK;
    case EACCES:
    case EPERM:
      return WSAEACCES;
    case EFAULT:
      return WSAEFAULT;
    case EINVAL:
      return WSAEINVAL;
    case EMFILE:
    case ENFILE:
      return WSAEMFILE;
    case EAGAIN:
    case EINPROGRESS:
      return WSAEWOULDBLOCK;
    case EALREADY:
      return WSAEALREADY;
    case ENOTSOCK:
      return WSAENOTSOCK;
    case EDESTADDRREQ:
      return WSAEDESTADDRREQ;
    case EMSGSIZE:
      return WSAEMSGSIZE;
    case EPROTOTYPE:
      return WSAEPROTOTYPE;
    case ENOPROTOOPT:
      return WSAENOPROTOOPT;
    case EPROTONOSUPPORT:
      return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT:
      return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP:
      return WSAEOPNOTSUPP;
    case EPFNOSUPPORT:
      return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT:
      return WSAEAFNOSUPPORT;
    case EADDRINUSE:
      return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
      return WSAEADDRNOTAVAIL;
    case ENETDOWN:
      return WSAENETDOWN;
    case ENETUNREACH:
      return WSAENETUNREACH;
    case ENETRESET:
      return WSAENETRESET;
    case ECONNABORTED:
      return WSAECONNABORTED;
    case ECONNRESET:
    // Our stream sockets never shut down their own sending side, so a broken pipe means the
    // peer has torn the connection down.
    case EPIPE:
      return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM:
      return WSAENOBUFS;
    case EISCONN:
      return WSAEISCONN;
    case ENOTCONN:
      return WSAENOTCONN;
    case ESHUTDOWN:
      return WSAESHUTDOWN;
    case ETIMEDOUT:
      return WSAETIMEDOUT;
    case ECONNREFUSED:
      return WSAECONNREFUSED;
    case EHOSTDOWN:
      return WSAEHOSTDOWN;
    case EHOSTUNREACH:
      return WSAEHOSTUNREACH;
    default:
      return WSAEINVAL;
  }
}

std::vector<ModuleExport> WinsockExports() {
  return {
      {"WSAStartup", Export<PFN_WSAStartup>(WsStartup)},
      {"WSACleanup", Export<PFN_WSACleanup>(WsCleanup)},
      {"WSAAsyncSelect", Export<PFN_WSAAsyncSelect>(WsAsyncSelect)},
      {"WSAGetLastError", Export<PFN_WSAGetLastError>(WsGetLastError)},
      {"WSASetLastError", Export<PFN_WSASetLastError>(WsSetLastError)},
      {"socket", Export<PFN_socket>(WsSocket)},
      {"bind", Export<PFN_bind>(WsBind)},
      {"inet_addr", Export<PFN_inet_addr>(WsInetAddr)},
      {"htonl", Export<PFN_htonl>(WsHtonl)},
      {"htons", Export<PFN_htons>(WsHtons)},
      {"connect", Export<PFN_connect>(WsConnect)},
      {"gethostbyname", Export<PFN_gethostbyname>(WsGetHostByName)},
      {"closesocket", Export<PFN_closesocket>(WsCloseSocket)},
      {"ioctlsocket", Export<PFN_ioctlsocket>(WsIoctlSocket)},
      {"recv", Export<PFN_recv>(WsRecv)},
      {"send", Export<PFN_send>(WsSend)},
  };
}

namespace detail {

// Runs on the thread that owns the window, from its waits.
void HandleSocketEvent(std::uint64_t key, std::uint32_t events) {
  SocketTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto it = table.by_key.find(key);
  if (it == table.by_key.end()) return;
  AsyncSocket& a = *it->second;
  const int fd = Fd(a.s);
  bool posted = false;
  using Phase = AsyncSocket::Phase;
  if (a.phase == Phase::kConnecting) {
    const int error = SocketError(fd);
    if (error != 0) {
      Notify(a, FD_CONNECT, WsaErrorFromErrno(error));
      a.phase = Phase::kDone;
    } else {
      Notify(a, FD_CONNECT, 0);
      a.phase = Phase::kConnected;
      a.read_armed = true;
      a.close_armed = true;
      a.write_pending = false;
      Notify(a, FD_WRITE, 0);
    }
    posted = true;
  } else if (a.phase == Phase::kConnected) {
    if ((events & EPOLLERR) != 0 && a.close_armed) {
      int error = SocketError(fd);
      Notify(a, FD_CLOSE, error != 0 ? WsaErrorFromErrno(error) : WSAECONNRESET);
      a.close_armed = false;
      a.phase = Phase::kDone;
      posted = true;
    } else {
      if (a.read_armed && (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP)) != 0) {
        if (BytesWaiting(fd) > 0) {
          Notify(a, FD_READ, 0);
          a.read_armed = false;
          posted = true;
        } else if ((events & (EPOLLRDHUP | EPOLLHUP)) != 0 && a.close_armed) {
          Notify(a, FD_CLOSE, 0);
          a.close_armed = false;
          a.read_armed = false;
          a.phase = Phase::kDone;
          posted = true;
        }
      }
      if (a.phase == Phase::kConnected && a.write_pending && (events & EPOLLOUT) != 0) {
        Notify(a, FD_WRITE, 0);
        a.write_pending = false;
        posted = true;
      }
    }
  }
  // A hang-up that produced nothing to report would be reported again at once: stay quiet
  // until a re-enabling call.
  if (!posted && (events & (EPOLLHUP | EPOLLERR)) != 0) {
    Unregister(a);
    return;
  }
  // With nothing to watch for the socket stays in the set, disabled by its one-shot report, and
  // the call that re-enables a notification arms it again.
  if (Interest(a) != 0) Arm(a);
}

}  // namespace detail
}  // namespace platform
