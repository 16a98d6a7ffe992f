#include "platform/winsock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/detail/thread_context.h"
#include "platform/messages.h"

namespace platform {

int WsaErrorFromErrno(int error) {
  switch (error) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case EACCES: case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: case ENFILE: return WSAEMFILE;
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEWOULDBLOCK;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: case EPIPE: return WSAECONNRESET;
    case ENOBUFS: case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
  }
}

}  // namespace platform

namespace {

void SetWsaError(int error) { SetLastError(static_cast<DWORD>(error)); }
int Errno() { return platform::WsaErrorFromErrno(errno); }

// Who wants which notification of each socket, and the thread that watches them all.
struct SelectState {
  HWND hwnd = nullptr;
  UINT msg = 0;
  long mask = 0;
  bool connecting = false;
  bool want_write = false;
  bool want_read = false;
  bool close_reported = false;
  uint32_t armed = 0;  // events registered with epoll, 0 = not registered
};

class Poller {
 public:
  static Poller& Instance() {
    static Poller* poller = new Poller;  // lives to process end
    return *poller;
  }

  void Select(int fd, HWND hwnd, UINT msg, long mask) {
    std::lock_guard lock(mutex_);
    if (mask == 0) {
      Forget(fd);
      return;
    }
    SelectState& s = states_[fd];
    s.hwnd = hwnd;
    s.msg = msg;
    s.mask = mask;
    sockaddr_storage peer;
    socklen_t len = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0) {
      s.want_read = s.want_write = true;  // already connected
    }
    Update(fd, s);
  }

  void Forget(int fd) {
    std::lock_guard lock(mutex_);
    auto it = states_.find(fd);
    if (it == states_.end()) return;
    if (it->second.armed) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    states_.erase(it);
  }

  template <class F>
  void Change(int fd, F f) {
    std::lock_guard lock(mutex_);
    auto it = states_.find(fd);
    if (it == states_.end()) return;
    f(it->second);
    Update(fd, it->second);
  }

 private:
  Poller() {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    std::thread([this] { Run(); }).detach();
  }

  void Update(int fd, SelectState& s) {
    uint32_t events = 0;
    if (s.connecting || s.want_write) events |= EPOLLOUT;
    if (s.want_read && !s.close_reported) events |= EPOLLIN | EPOLLRDHUP;
    if (events == s.armed) return;
    if (events == 0) {
      ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    } else {
      epoll_event ev{};
      ev.events = events;
      ev.data.fd = fd;
      if (::epoll_ctl(epoll_, s.armed ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &ev) != 0) return;
    }
    s.armed = events;
  }

  void Notify(const SelectState& s, int fd, long event, int error) {
    if (s.mask & event) {
      PostMessageA(s.hwnd, s.msg, static_cast<WPARAM>(fd), WSAMAKESELECTREPLY(static_cast<int>(event), error));
    }
  }

  void Run() {
    epoll_event events[64];
    while (true) {
      const int n = ::epoll_wait(epoll_, events, 64, -1);
      if (n < 0) continue;
      std::lock_guard lock(mutex_);
      for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        auto it = states_.find(fd);
        if (it == states_.end()) continue;
        SelectState& s = it->second;
        const uint32_t got = events[i].events;
        if (s.connecting && (got & (EPOLLOUT | EPOLLERR | EPOLLHUP))) {
          int error = 0;
          socklen_t len = sizeof error;
          ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
          s.connecting = false;
          const int wsa = platform::WsaErrorFromErrno(error);
          Notify(s, fd, FD_CONNECT, wsa);
          if (wsa == 0) {
            Notify(s, fd, FD_WRITE, 0);
            s.want_read = true;
          }
        } else if (s.want_write && (got & (EPOLLOUT | EPOLLERR | EPOLLHUP))) {
          s.want_write = false;
          Notify(s, fd, FD_WRITE, 0);
        }
        if (s.want_read && !s.close_reported && (got & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))) {
          char byte;
          const ssize_t peeked = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
          if (peeked > 0) {
            s.want_read = false;  // again after the next recv
            Notify(s, fd, FD_READ, 0);
          } else if (peeked == 0) {
            s.close_reported = true;
            Notify(s, fd, FD_CLOSE, 0);
          } else if (errno != EAGAIN && errno != EINTR) {
            s.close_reported = true;
            Notify(s, fd, FD_CLOSE, Errno());
          }
        }
        Update(fd, s);
      }
    }
  }

  std::mutex mutex_;
  std::map<int, SelectState> states_;
  int epoll_ = -1;
};

int Fd(SOCKET s) { return s == INVALID_SOCKET || s > 0x7FFFFFFF ? -1 : static_cast<int>(s); }

int WsStartup(WORD version, WSADATA* data) {
  if (!data) return WSAEFAULT;
  std::memset(data, 0, sizeof *data);
  data->wVersion = (version & 0xFF) >= 1 ? 0x0101 : version;
  data->wHighVersion = 0x0202;
  std::strcpy(data->szDescription, "WinSock 2.0");
  std::strcpy(data->szSystemStatus, "Running");
  return 0;
}

int WsCleanup() { return 0; }

int WsAsyncSelect(SOCKET s, HWND hwnd, UINT msg, long mask) {
  const int fd = Fd(s);
  if (fd < 0) {
    SetWsaError(WSAENOTSOCK);
    return SOCKET_ERROR;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
    SetWsaError(Errno());
    return SOCKET_ERROR;
  }
  Poller::Instance().Select(fd, hwnd, msg, mask);
  return 0;
}

int WsGetLastError() { return static_cast<int>(GetLastError()); }
void WsSetLastError(int error) { SetWsaError(error); }

SOCKET WsSocket(int af, int type, int protocol) {
  const int fd = ::socket(af, type | SOCK_CLOEXEC, protocol);
  if (fd < 0) {
    SetWsaError(Errno());
    return INVALID_SOCKET;
  }
  return static_cast<SOCKET>(fd);
}

int WsBind(SOCKET s, const sockaddr* addr, int len) {
  if (::bind(Fd(s), addr, static_cast<socklen_t>(len)) != 0) {
    SetWsaError(Errno());
    return SOCKET_ERROR;
  }
  return 0;
}

unsigned long WsInetAddr(const char* text) {
  if (!text) return INADDR_NONE;
  return ::inet_addr(text);
}

unsigned long WsHtonl(unsigned long v) { return htonl(static_cast<uint32_t>(v)); }
unsigned short WsHtons(unsigned short v) { return htons(v); }

int WsConnect(SOCKET s, const sockaddr* addr, int len) {
  const int fd = Fd(s);
  const int result = ::connect(fd, addr, static_cast<socklen_t>(len));
  const int error = result == 0 ? 0 : errno;
  if (result == 0 || error == EINPROGRESS) {
    Poller::Instance().Change(fd, [](SelectState& st) { st.connecting = true; });
  }
  if (result == 0) return 0;
  SetWsaError(platform::WsaErrorFromErrno(error));
  return SOCKET_ERROR;
}

WS_HOSTENT* WsGetHostByName(const char* name) {
  thread_local WS_HOSTENT host;
  thread_local std::string host_name;
  thread_local std::vector<in_addr> addresses;
  thread_local std::vector<char*> address_list;
  thread_local char* no_aliases[1] = {nullptr};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (!name || ::getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) {
    SetWsaError(WSAHOST_NOT_FOUND);
    return nullptr;
  }
  addresses.clear();
  for (addrinfo* a = found; a; a = a->ai_next) {
    addresses.push_back(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr);
  }
  ::freeaddrinfo(found);
  address_list.clear();
  for (in_addr& a : addresses) address_list.push_back(reinterpret_cast<char*>(&a));
  address_list.push_back(nullptr);
  host_name = name;
  host.h_name = host_name.data();
  host.h_aliases = no_aliases;
  host.h_addrtype = AF_INET;
  host.h_length = 4;
  host.h_addr_list = address_list.data();
  return &host;
}

int WsCloseSocket(SOCKET s) {
  const int fd = Fd(s);
  if (fd < 0) {
    SetWsaError(WSAENOTSOCK);
    return SOCKET_ERROR;
  }
  Poller::Instance().Forget(fd);
  if (::close(fd) != 0) {
    SetWsaError(Errno());
    return SOCKET_ERROR;
  }
  return 0;
}

int WsIoctlSocket(SOCKET s, long command, unsigned long* arg) {
  const int fd = Fd(s);
  if (!arg) {
    SetWsaError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  if (static_cast<unsigned long>(command) == WS_FIONREAD) {
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) != 0) {
      SetWsaError(Errno());
      return SOCKET_ERROR;
    }
    *arg = static_cast<unsigned long>(waiting);
    return 0;
  }
  if (static_cast<unsigned long>(command) == WS_FIONBIO) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, *arg ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) < 0) {
      SetWsaError(Errno());
      return SOCKET_ERROR;
    }
    return 0;
  }
  SetWsaError(WSAEINVAL);
  return SOCKET_ERROR;
}

int WsRecv(SOCKET s, char* buffer, int length, int flags) {
  const int fd = Fd(s);
  const ssize_t n = ::recv(fd, buffer, static_cast<size_t>(length < 0 ? 0 : length), flags);
  const int error = n < 0 ? errno : 0;
  Poller::Instance().Change(fd, [](SelectState& st) { st.want_read = true; });
  if (n < 0) {
    SetWsaError(platform::WsaErrorFromErrno(error));
    return SOCKET_ERROR;
  }
  return static_cast<int>(n);
}

int WsSend(SOCKET s, const char* buffer, int length, int flags) {
  const int fd = Fd(s);
  const ssize_t n = ::send(fd, buffer, static_cast<size_t>(length < 0 ? 0 : length), flags | MSG_NOSIGNAL);
  if (n < 0) {
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK) {
      Poller::Instance().Change(fd, [](SelectState& st) { st.want_write = true; });
    }
    SetWsaError(platform::WsaErrorFromErrno(error));
    return SOCKET_ERROR;
  }
  return static_cast<int>(n);
}

struct Entry {
  const char* name;
  void* fn;
};

const Entry kEntries[] = {
    {"WSAStartup", reinterpret_cast<void*>(&WsStartup)},
    {"WSACleanup", reinterpret_cast<void*>(&WsCleanup)},
    {"WSAAsyncSelect", reinterpret_cast<void*>(&WsAsyncSelect)},
    {"WSAGetLastError", reinterpret_cast<void*>(&WsGetLastError)},
    {"WSASetLastError", reinterpret_cast<void*>(&WsSetLastError)},
    {"socket", reinterpret_cast<void*>(&WsSocket)},
    {"bind", reinterpret_cast<void*>(&WsBind)},
    {"inet_addr", reinterpret_cast<void*>(&WsInetAddr)},
    {"htonl", reinterpret_cast<void*>(&WsHtonl)},
    {"htons", reinterpret_cast<void*>(&WsHtons)},
    {"connect", reinterpret_cast<void*>(&WsConnect)},
    {"gethostbyname", reinterpret_cast<void*>(&WsGetHostByName)},
    {"closesocket", reinterpret_cast<void*>(&WsCloseSocket)},
    {"ioctlsocket", reinterpret_cast<void*>(&WsIoctlSocket)},
    {"recv", reinterpret_cast<void*>(&WsRecv)},
    {"send", reinterpret_cast<void*>(&WsSend)},
};

}  // namespace

namespace platform {
void* WinsockEntry(const char* name) {
  if (!name) return nullptr;
  for (const Entry& e : kEntries) {
    if (std::strcmp(e.name, name) == 0) return e.fn;
  }
  return nullptr;
}
}  // namespace platform

namespace platform::detail {
// Sockets are watched by the Winsock poller above, not by the thread contexts.
void HandleSocketEvent(std::uint64_t, std::uint32_t) {}
}  // namespace platform::detail
