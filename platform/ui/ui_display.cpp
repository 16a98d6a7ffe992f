#include "platform/ui/ui_display.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QLibraryInfo>
#include <QString>

namespace ui {
namespace {

using Clock = std::chrono::steady_clock;

// The milliseconds left until deadline, 0 once it has passed.
int LeftMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for events on fd until deadline; true when one came.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, LeftMs(deadline));
    if (n > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
    if (n == 0 || errno != EINTR) return false;
  }
}

// A socket connected to address by deadline, or -1. Non-blocking, so that no step waits past it.
int Connect(int family, const sockaddr* address, socklen_t length, Clock::time_point deadline) {
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (::connect(fd, address, length) == 0) return fd;
  if (errno == EINPROGRESS && WaitFor(fd, POLLOUT, deadline)) {
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) return fd;
  }
  ::close(fd);
  return -1;
}

int ConnectLocal(const std::string& path, bool abstract, Clock::time_point deadline) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t offset = abstract ? 1 : 0;
  if (path.empty() || path.size() + offset >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                                  path.size() + (abstract ? 0 : 1));
  return Connect(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length, deadline);
}

// Moves size octets through step (a send or a receive from an offset) by deadline, waiting for
// events while the socket is not ready; false when the peer closes first or is silent.
template <typename Step>
bool TransferAll(int fd, short events, std::size_t size, Clock::time_point deadline, Step step) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = step(done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(fd, events, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Writes all of data by deadline; a peer that has gone raises no signal.
bool SendAll(int fd, const std::string& data, Clock::time_point deadline) {
  return TransferAll(fd, POLLOUT, data.size(), deadline, [&](std::size_t done) {
    return ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
  });
}

// Reads exactly size octets by deadline.
bool ReceiveAll(int fd, char* out, std::size_t size, Clock::time_point deadline) {
  return TransferAll(fd, POLLIN, size, deadline,
                     [&](std::size_t done) { return ::recv(fd, out + done, size - done, 0); });
}

// The families of the authority file's entries (Xau).
constexpr std::uint16_t kFamilyInternet = 0;
constexpr std::uint16_t kFamilyInternet6 = 6;
constexpr std::uint16_t kFamilyLocal = 256;
constexpr std::uint16_t kFamilyWild = 65535;
constexpr const char* kCookieName = "MIT-MAGIC-COOKIE-1";

// The cookie that the authority file holds for a display, as Xlib finds it: the first
// MIT-MAGIC-COOKIE-1 entry whose family is wild, or is the connection's with the same address,
// and whose display number is empty or the same.
std::string FindCookie(const std::string& file, std::uint16_t family, const std::string& address,
                       const std::string& number) {
  if (file.empty()) return {};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const XAuthorityEntry& e : ReadXAuthority(text)) {
    const bool sameHost = e.family == kFamilyWild || (e.family == family && e.address == address);
    if (sameHost && (e.number.empty() || e.number == number) && e.name == kCookieName) {
      return e.data;
    }
  }
  return {};
}

// The family and address under which the authority file keeps the server at the other end of
// fd: a local socket, or a TCP peer on the loopback, is this host by its name; another TCP peer
// is its internet address. False for a family that has no entries.
bool AuthorityAddress(int fd, std::uint16_t& family, std::string& address) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
    // An abstract or unnamed local peer has no name to give: it is local all the same.
    if (errno != ENOTCONN) return false;
    peer.ss_family = AF_UNIX;
  }
  family = kFamilyLocal;
  if (peer.ss_family == AF_INET6) {
    const in6_addr& a = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&a)) {
      in_addr v4{};
      std::memcpy(&v4, a.s6_addr + 12, sizeof v4);
      if (v4.s_addr != htonl(INADDR_LOOPBACK)) {
        family = kFamilyInternet;
        address.assign(reinterpret_cast<const char*>(&v4), sizeof v4);
      }
    } else if (!IN6_IS_ADDR_LOOPBACK(&a)) {
      family = kFamilyInternet6;
      address.assign(reinterpret_cast<const char*>(a.s6_addr), sizeof a.s6_addr);
    }
  } else if (peer.ss_family == AF_INET) {
    const in_addr& a = reinterpret_cast<const sockaddr_in&>(peer).sin_addr;
    if (a.s_addr != htonl(INADDR_LOOPBACK)) {
      family = kFamilyInternet;
      address.assign(reinterpret_cast<const char*>(&a), sizeof a);
    }
  } else if (peer.ss_family != AF_UNIX) {
    return false;
  }
  if (family == kFamilyLocal) {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) return false;
    address = host;
  }
  return true;
}

void AppendPadded(std::string& out, const std::string& data) {
  out += data;
  out.append((4 - data.size() % 4) % 4, '\0');
}

// The X connection set-up over a connected socket: the request (this host's byte order,
// protocol 11.0, the authorization's name and data, each padded to four octets) and the first
// eight octets of the reply, whose first tells Failed (0), Success (1) or Authenticate (2).
bool SetUpAccepted(int fd, int number, Clock::time_point deadline) {
  std::uint16_t family = kFamilyLocal;
  std::string address;
  std::string cookie;
  if (AuthorityAddress(fd, family, address)) {
    cookie = FindCookie(XAuthorityFile(), family, address, std::to_string(number));
  }
  const std::string name = cookie.empty() ? "" : kCookieName;
  const auto u16 = [](std::string& out, std::uint16_t value) {
    out.append(reinterpret_cast<const char*>(&value), 2);  // in the byte order announced
  };
  std::string request;
  const std::uint16_t probe = 1;
  request += *reinterpret_cast<const char*>(&probe) == 1 ? 'l' : 'B';
  request += '\0';
  u16(request, 11);
  u16(request, 0);
  u16(request, static_cast<std::uint16_t>(name.size()));
  u16(request, static_cast<std::uint16_t>(cookie.size()));
  u16(request, 0);
  AppendPadded(request, name);
  AppendPadded(request, cookie);
  char reply[8];
  return SendAll(fd, request, deadline) && ReceiveAll(fd, reply, sizeof reply, deadline) &&
         reply[0] == 1;
}

// The connection, or -1, once the server at the other end of fd has accepted its set-up; fd is
// closed otherwise.
int Accepted(int fd, int number, Clock::time_point deadline) {
  if (fd < 0) return -1;
  if (SetUpAccepted(fd, number, deadline)) return fd;
  ::close(fd);
  return -1;
}

// Each address of host at port in turn until one connects; that one's set-up decides.
int TcpSetUpAccepted(const std::string& host, int port, int number, Clock::time_point deadline) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (const addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = Connect(a->ai_family, a->ai_addr, a->ai_addrlen, deadline);
  }
  ::freeaddrinfo(found);
  return Accepted(fd, number, deadline);
}

int LocalSetUpAccepted(const std::string& path, bool tryAbstract, int number,
                       Clock::time_point deadline) {
  int fd = tryAbstract ? ConnectLocal(path, true, deadline) : -1;
  if (fd < 0) fd = ConnectLocal(path, false, deadline);
  return Accepted(fd, number, deadline);
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The display number of a socket path given as the display: after its last ":", else 0.
int PathDisplayNumber(const std::string& path) {
  const std::size_t colon = path.rfind(':');
  if (colon == std::string::npos || colon + 1 == path.size()) return 0;
  int number = 0;
  for (std::size_t i = colon + 1; i < path.size() && path[i] != '.'; ++i) {
    if (path[i] < '0' || path[i] > '9' || number > 99999) return 0;
    number = number * 10 + (path[i] - '0');
  }
  return number;
}

bool IsOffscreen(const std::string& name) {
  return name == "offscreen" || name == "minimal" || name == "minimalegl";
}

}  // namespace

std::string XAuthorityFile() {
  if (const char* file = std::getenv("XAUTHORITY")) return file;
  const std::string home = Env("HOME");
  return home.empty() ? "" : home + "/.Xauthority";
}

std::vector<XAuthorityEntry> ReadXAuthority(const std::string& text) {
  std::vector<XAuthorityEntry> entries;
  std::size_t at = 0;
  const auto u16 = [&](std::uint16_t& value) {
    if (text.size() - at < 2) return false;
    value = static_cast<std::uint16_t>((static_cast<unsigned char>(text[at]) << 8) |
                                       static_cast<unsigned char>(text[at + 1]));
    at += 2;
    return true;
  };
  const auto field = [&](std::string& value) {
    std::uint16_t length = 0;
    if (!u16(length) || text.size() - at < length) return false;
    value = text.substr(at, length);
    at += length;
    return true;
  };
  for (;;) {
    XAuthorityEntry e;
    if (!u16(e.family) || !field(e.address) || !field(e.number) || !field(e.name) ||
        !field(e.data)) {
      return entries;
    }
    entries.push_back(std::move(e));
  }
}

namespace {

// The connection to the X server of display once it has accepted the set-up, or -1.
int XServerConnection(const std::string& display, const std::string& socketDir, int timeoutMs) {
  if (display.empty()) return -1;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  if (display.front() == '/') {
    // The path of a socket, which may carry the display number as ":number[.screen]".
    std::string path = display;
    int number = 0;
    if (const std::size_t colon = path.rfind(':');
        colon != std::string::npos && ::access(path.c_str(), F_OK) != 0) {
      number = PathDisplayNumber(path);
      path.erase(colon);
    }
    return LocalSetUpAccepted(path, false, number, deadline);
  }
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return -1;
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
  if (digits == 0 || (digits < rest.size() && rest[digits] != '.')) return -1;
  const int number = std::atoi(rest.substr(0, digits).c_str());
  if (protocol == "unix" || host.empty() || host == "unix") {
    if (!protocol.empty() && protocol != "unix") return -1;
    if (protocol == "unix" && !host.empty() && host != "unix") return -1;
    return LocalSetUpAccepted(socketDir + "/X" + std::to_string(number), true, number, deadline);
  }
  if (!protocol.empty() && protocol != "tcp" && protocol != "inet" && protocol != "inet6") {
    return -1;
  }
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  if (number > 65535 - 6000) return -1;
  return TcpSetUpAccepted(host, 6000 + number, number, deadline);
}

}  // namespace

bool XServerAnswers(const std::string& display, const std::string& socketDir, int timeoutMs) {
  const int fd = XServerConnection(display, socketDir, timeoutMs);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool WaylandServerAnswers(const std::string& name, const std::string& runtimeDir, int timeoutMs) {
  if (name.empty()) return false;
  if (name.front() != '/' && runtimeDir.empty()) return false;
  const std::string path = name.front() == '/' ? name : runtimeDir + "/" + name;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const int fd = ConnectLocal(path, false, deadline);
  if (fd < 0) return false;
  // wl_display (object 1) sync, opcode 0, 12 octets, with the new callback object 2; the
  // compositor answers with the callback's done event (object 2, opcode 0). Host byte order.
  const std::uint32_t sync[3] = {1, (12u << 16) | 0u, 2};
  bool answered = SendAll(fd, std::string(reinterpret_cast<const char*>(sync), sizeof sync), deadline);
  while (answered) {
    std::uint32_t header[2];
    if (!ReceiveAll(fd, reinterpret_cast<char*>(header), sizeof header, deadline)) {
      answered = false;
      break;
    }
    const std::uint32_t size = header[1] >> 16;
    const std::uint32_t opcode = header[1] & 0xFFFF;
    if (header[0] == 2 && opcode == 0) break;
    // wl_display.error, or a message too short to be one: no use to Qt either.
    if ((header[0] == 1 && opcode == 0) || size < 8 || size > 4096) {
      answered = false;
      break;
    }
    std::string skip(size - 8, '\0');
    if (!ReceiveAll(fd, skip.data(), skip.size(), deadline)) answered = false;
  }
  ::close(fd);
  return answered;
}

std::vector<std::string> PlatformPluginFolders() {
  std::vector<std::string> folders;
  if (const std::string platforms = Env("QT_QPA_PLATFORM_PLUGIN_PATH"); !platforms.empty()) {
    folders.push_back(platforms);
  }
  const std::string paths = Env("QT_PLUGIN_PATH");
  for (std::size_t start = 0; start < paths.size();) {
    std::size_t end = paths.find(':', start);
    if (end == std::string::npos) end = paths.size();
    if (end > start) folders.push_back(paths.substr(start, end - start) + "/platforms");
    start = end + 1;
  }
  folders.push_back(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms");
  return folders;
}

bool HasPlatformPlugin(const std::string& name, const std::vector<std::string>& folders) {
  const bool wayland = name.rfind("wayland", 0) == 0;
  const std::string file = "libq" + name + ".so";
  for (const std::string& folder : folders) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) continue;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string f = entry->d_name;
      found = wayland ? f.rfind("libqwayland", 0) == 0 && f.size() > 14 &&
                            f.compare(f.size() - 3, 3, ".so") == 0
                      : f == file;
      if (found) break;
    }
    ::closedir(dir);
    if (found) return true;
  }
  return false;
}

namespace {

// The platform that can start, as StartablePlatform tells; where it is an X server's, *held
// gets the connection whose set-up it accepted (the caller closes it), else -1.
std::string FindPlatform(const std::vector<std::string>& pluginFolders, int* held) {
  *held = -1;
  std::vector<std::string> entries;
  const std::string platforms = Env("QT_QPA_PLATFORM");
  for (std::size_t start = 0; start < platforms.size();) {
    std::size_t end = platforms.find(';', start);
    if (end == std::string::npos) end = platforms.size();
    if (end > start) entries.push_back(platforms.substr(start, end - start));
    start = end + 1;
  }
  if (entries.empty()) {
    entries = {"xcb", "wayland"};
    if (Env("XDG_SESSION_TYPE") == "wayland") std::swap(entries[0], entries[1]);
  }
  for (const std::string& entry : entries) {
    const std::string name = entry.substr(0, entry.find(':'));
    if (name.empty()) continue;
    if (name == "xcb") {
      if (!HasPlatformPlugin(name, pluginFolders)) continue;
      *held = XServerConnection(Env("DISPLAY"), kXSocketDir, kDisplayTimeoutMs);
      if (*held >= 0) return entry;
    } else if (name.rfind("wayland", 0) == 0) {
      if (HasPlatformPlugin(name, pluginFolders) &&
          WaylandServerAnswers(Env("WAYLAND_DISPLAY"), Env("XDG_RUNTIME_DIR"))) {
        return entry;
      }
    } else {
      return entry;
    }
  }
  return {};
}

bool ShowsWindows(const std::string& platform) {
  return !platform.empty() && !IsOffscreen(platform.substr(0, platform.find(':')));
}

// The platform kept by StartablePlatform(), the environment it was found in, and the connection
// to the X server that its check made, held until the application has a connection of its own.
std::mutex g_found_lock;
std::string g_environment;
std::string g_found;
int g_check = -1;

}  // namespace

std::string StartablePlatform(const std::vector<std::string>& pluginFolders) {
  int held = -1;
  std::string found = FindPlatform(pluginFolders, &held);
  if (held >= 0) ::close(held);
  return found;
}

std::string StartablePlatform() {
  // A platform found to start is kept for the environment it was found in, so that asking
  // whether windows can show and then making the application sets up one connection, not two.
  // That none was found is never kept: a later call looks again.
  std::string now;
  for (const char* name : {"QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "DISPLAY", "XAUTHORITY", "HOME",
                           "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "QT_PLUGIN_PATH",
                           "QT_QPA_PLATFORM_PLUGIN_PATH"}) {
    now += Env(name);
    now += '\0';
  }
  const std::lock_guard<std::mutex> hold(g_found_lock);
  if (g_found.empty() || now != g_environment) {
    // The earlier check's connection is closed only after the new one is made, so that a server
    // that both reach never loses its last client in between.
    int held = -1;
    g_found = FindPlatform(PlatformPluginFolders(), &held);
    g_environment = std::move(now);
    if (g_check >= 0) ::close(g_check);
    g_check = held;
  }
  return g_found;
}

void CloseDisplayCheck() {
  const std::lock_guard<std::mutex> hold(g_found_lock);
  if (g_check >= 0) ::close(g_check);
  g_check = -1;
}

bool CanShowWindows(const std::vector<std::string>& pluginFolders) {
  return ShowsWindows(StartablePlatform(pluginFolders));
}

bool CanShowWindows() { return ShowsWindows(StartablePlatform()); }

}  // namespace ui
