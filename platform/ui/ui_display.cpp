#include "platform/ui/ui_display.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ui {
namespace {

// How long a TCP display may take to accept; a local socket answers at once or not at all.
constexpr int kConnectTimeoutMs = 3000;

// Connects a socket of the given address within the time-out; true when the peer accepted.
bool Accepts(int family, const sockaddr* address, socklen_t length) {
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  bool accepted = ::connect(fd, address, length) == 0;
  if (!accepted && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    accepted = ::poll(&p, 1, kConnectTimeoutMs) == 1 &&
               ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }
  ::close(fd);
  return accepted;
}

// A local socket by path; abstract: the same name in the abstract namespace.
bool LocalAccepts(const std::string& path, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t offset = abstract ? 1 : 0;
  if (path.empty() || path.size() + offset >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                                  path.size() + (abstract ? 0 : 1));
  return Accepts(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length);
}

bool TcpAccepts(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool accepted = false;
  for (const addrinfo* a = found; a != nullptr && !accepted; a = a->ai_next) {
    accepted = Accepts(a->ai_family, a->ai_addr, a->ai_addrlen);
  }
  ::freeaddrinfo(found);
  return accepted;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

bool XServerAnswers(const std::string& display, const std::string& socketDir) {
  if (display.empty()) return false;
  if (display.front() == '/') return LocalAccepts(display, false);
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = display.substr(0, colon);
  std::string protocol;
  if (const std::size_t slash = host.find('/'); slash != std::string::npos) {
    protocol = host.substr(0, slash);
    host.erase(0, slash + 1);
  }
  // The display number, then an optional ".screen".
  const std::string rest = display.substr(colon + 1);
  std::size_t digits = 0;
  while (digits < rest.size() && digits < 6 && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  if (digits == 0 || (digits < rest.size() && rest[digits] != '.')) return false;
  const int number = std::atoi(rest.substr(0, digits).c_str());
  if (protocol == "unix" || host.empty() || host == "unix") {
    if (!protocol.empty() && protocol != "unix") return false;
    const std::string path = socketDir + "/X" + std::to_string(number);
    return LocalAccepts(path, true) || LocalAccepts(path, false);
  }
  if (!protocol.empty() && protocol != "tcp" && protocol != "inet" && protocol != "inet6") {
    return false;
  }
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  if (number > 65535 - 6000) return false;
  return TcpAccepts(host, 6000 + number);
}

bool WaylandServerAnswers(const std::string& name, const std::string& runtimeDir) {
  if (name.empty()) return false;
  if (name.front() == '/') return LocalAccepts(name, false);
  if (runtimeDir.empty()) return false;
  return LocalAccepts(runtimeDir + "/" + name, false);
}

bool CanShowWindows() {
  const auto x = [] { return XServerAnswers(Env("DISPLAY")); };
  const auto wayland = [] {
    return WaylandServerAnswers(Env("WAYLAND_DISPLAY"), Env("XDG_RUNTIME_DIR"));
  };
  const std::string platforms = Env("QT_QPA_PLATFORM");
  if (platforms.empty()) return x() || wayland();
  std::size_t start = 0;
  while (start <= platforms.size()) {
    std::size_t end = platforms.find(';', start);
    if (end == std::string::npos) end = platforms.size();
    const std::string entry = platforms.substr(start, end - start);
    const std::string name = entry.substr(0, entry.find(':'));
    if (name == "xcb") {
      if (x()) return true;
    } else if (name.rfind("wayland", 0) == 0) {
      if (wayland()) return true;
    } else if (!name.empty() && name != "offscreen" && name != "minimal" && name != "minimalegl") {
      return true;
    }
    start = end + 1;
  }
  return false;
}

}  // namespace ui
