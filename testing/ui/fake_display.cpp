/*
 * Plays display servers for tests over real sockets, and can also run a real Xvfb as a child
 * process. A derived server's constructor calls Listen, which opens the socket and starts a thread
 * in Run; that thread polls for new clients, the stop pipe and kept clients, and passes accepted
 * sockets to the derived Serve. Clients are served one after another, so one that is slow with its
 * request holds up the next. Tests wait on counts that the thread updates under lock_ and
 * announces through taken_. A derived destructor must call Shutdown itself, while its Serve and
 * members still exist. The remaining helpers write authority files and make cookies.
 */
#include "testing/ui/fake_display.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>

extern char** environ;

namespace zudazad::testing {
namespace {

// A stream socket may deliver a request in pieces, so this loops until size bytes are in. It
// returns false on an error or when the client closes early. A size of 0 succeeds without reading,
// which is what a client sending no authorization name or data needs.
bool ReadAll(int fd, char* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::recv(fd, out + done, size - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// MSG_NOSIGNAL turns a write to a client that has already gone into an error instead of a SIGPIPE,
// which would end the test process. The remaining data is then dropped silently.
void WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Rounds up to a multiple of four: 18 gives 21 / 4 * 4 = 20, while 16 stays 16 and 0 stays 0.
size_t Padded(size_t n) { return (n + 3) / 4 * 4; }

// fd bound to address and listening, or closed and -1.
int BindAndListen(int fd, const sockaddr* address, socklen_t length) {
  if (::bind(fd, address, length) == 0 && ::listen(fd, 16) == 0) return fd;
  ::close(fd);
  return -1;
}

}  // namespace

FakeServer::~FakeServer() { Shutdown(); }

// The stop pipe comes first because Shutdown needs it to wake the thread. On any failure listener_
// stays -1, no thread starts and ok() is false.
void FakeServer::Listen(const std::string& path, int firstPort) {
  if (::pipe2(stop_, O_CLOEXEC) != 0) return;
  if (!path.empty()) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ::unlink(path.c_str());
    // The unlink above clears a socket file left by an earlier run, on which bind would fail with
    // the address in use.
    listener_ = BindAndListen(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (listener_ >= 0) path_ = path;
  } else {
    // Each attempt needs a new socket, because BindAndListen closes the one that failed. Starting
    // from 6040 this tries ports 6040 to 6439 and stops at the first that binds.
    for (int port = firstPort; port < firstPort + 400 && listener_ < 0; ++port) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<uint16_t>(port));
      listener_ = BindAndListen(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      if (listener_ >= 0) port_ = port;
    }
  }
  // Started last, so the thread sees listener_ and the pipe already set and can read them without
  // the lock.
  if (listener_ >= 0) thread_ = std::thread([this] { Run(); });
}

// May run twice, from the derived destructor and again from ~FakeServer: by then the thread is not
// joinable, the lists are empty and the descriptors are -1. The join has to come before the
// closing, because held_ and kept_ belong to the thread and have no lock.
void FakeServer::Shutdown() {
  if (thread_.joinable()) {
    // Run polls without a timeout, so only a byte in the pipe makes it return when no client is
    // active.
    const char stop = 1;
    while (::write(stop_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  for (int fd : held_) ::close(fd);
  held_.clear();
  for (const Kept& k : kept_) ::close(k.fd);
  kept_.clear();
  for (int& fd : stop_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
}

// After ten seconds this returns the count reached, even if it is below awaited, so the caller
// still has to compare it.
int FakeServer::Clients(int awaited) const {
  std::unique_lock<std::mutex> hold(lock_);
  taken_.wait_for(hold, std::chrono::seconds(10), [&] { return clients_ >= awaited; });
  return clients_;
}

std::vector<int> FakeServer::Departures(size_t awaited) const {
  std::unique_lock<std::mutex> hold(lock_);
  taken_.wait_for(hold, std::chrono::seconds(10), [&] { return departures_.size() >= awaited; });
  std::vector<int> numbers;
  for (const Departure& d : departures_) numbers.push_back(d.number);
  return numbers;
}

// Shows the order of two events: if client 1 left after client 2 was accepted the result is 2, and
// if it left before, 1.
int FakeServer::ConnectedWhenLeft(int number) const {
  std::unique_lock<std::mutex> hold(lock_);
  const auto left = [&] {
    return std::find_if(departures_.begin(), departures_.end(),
                        [&](const Departure& d) { return d.number == number; });
  };
  taken_.wait_for(hold, std::chrono::seconds(10), [&] { return left() != departures_.end(); });
  const auto found = left();
  return found != departures_.end() ? found->connected : 0;
}

// In the poll array, slot 0 is the listener, slot 1 the stop pipe, and kept_[i] sits at slot i +
// 2. The array is rebuilt every round because kept_ changes. The stop pipe is checked before any
// client, so a waiting connection does not delay Shutdown.
void FakeServer::Run() {
  for (;;) {
    std::vector<pollfd> p = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    for (const Kept& k : kept_) p.push_back({k.fd, POLLIN, 0});
    if (::poll(p.data(), p.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents != 0) return;
    // The kept clients first: one that left before a new one came is seen to leave first.
    for (size_t i = p.size(); i-- > 2;) {
      if (p[i].revents == 0) continue;
      char octets[256];
      // Whatever a kept client sends after its set-up is read and dropped. A result of 0 means it
      // closed the connection; errors other than an interruption or nothing to read count as
      // leaving too.
      const ssize_t n = ::recv(p[i].fd, octets, sizeof octets, MSG_DONTWAIT);
      if (n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN))) continue;
      const Kept gone = kept_[i - 2];
      ::close(gone.fd);
      kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(i - 2));
      {
        // clients_ does not yet include a connection still waiting to be accepted in this round.
        std::lock_guard<std::mutex> hold(lock_);
        departures_.push_back({gone.number, clients_});
      }
      taken_.notify_all();
    }
    if ((p[0].revents & POLLIN) == 0) continue;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int number = 0;
    {
      // Counted before the client is served, so Clients can return while the reply has not been
      // sent yet.
      std::lock_guard<std::mutex> hold(lock_);
      number = ++clients_;
    }
    taken_.notify_all();
    switch (mode_) {
      case ServerMode::kClose:
        ::close(fd);
        break;
      // Serve is not called, so the client gets neither an answer nor an end of stream until
      // Shutdown closes the socket.
      case ServerMode::kSilent:
        held_.push_back(fd);
        break;
      // The client is kept even if Serve gave up on its request; if it has closed, the next round
      // records its departure.
      case ServerMode::kKeep:
        Serve(fd);
        kept_.push_back({fd, number});
        break;
      // kAnswer, kRefuse and kAuthenticate differ only in what Serve replies.
      default:
        Serve(fd);
        ::close(fd);
        break;
    }
  }
}

FakeXServer::FakeXServer(const std::string& path, ServerMode mode, std::string cookie)
    : FakeServer(mode), cookie_(std::move(cookie)) {
  // Called from the constructor body, once cookie_ is set and the virtual Serve resolves to this
  // class, because the new thread may call it at once.
  Listen(path, 0);
}

FakeXServer::FakeXServer(ServerMode mode, std::string cookie)
    : FakeServer(mode), cookie_(std::move(cookie)) {
  Listen("", 6040);
}

// The thread has to end here: after this body, cookie_ and the recorded authorization data that
// Serve uses are destroyed.
FakeXServer::~FakeXServer() { Shutdown(); }

std::string FakeXServer::LastAuthName() const {
  std::lock_guard<std::mutex> hold(auth_lock_);
  return auth_name_;
}

std::string FakeXServer::LastAuthData() const {
  std::lock_guard<std::mutex> hold(auth_lock_);
  return auth_data_;
}

// Reads one set-up request, records its authorization and sends one reply in the client's byte
// order. A request that breaks off gets no reply and is not recorded.
void FakeXServer::Serve(int fd) {
  // The set-up request: byte order, unused, major, minor, name length, data length, unused,
  // then the name and the data, each padded to four octets.
  unsigned char head[12];
  if (!ReadAll(fd, reinterpret_cast<char*>(head), sizeof head)) return;
  const bool little = head[0] == 'l';
  // Puts the octets together by hand, so the host's own byte order plays no part: 0x12 0x00 from a
  // little-endian client gives 18, the length of "MIT-MAGIC-COOKIE-1".
  const auto u16 = [&](int at) {
    return little ? head[at] | (head[at + 1] << 8) : (head[at] << 8) | head[at + 1];
  };
  const size_t nameLength = static_cast<size_t>(u16(6));
  const size_t dataLength = static_cast<size_t>(u16(8));
  std::string name(Padded(nameLength), '\0');
  std::string data(Padded(dataLength), '\0');
  if (!ReadAll(fd, name.data(), name.size()) || !ReadAll(fd, data.data(), data.size())) return;
  // The padding had to be read off the socket, but must go before the comparison with cookie_.
  name.resize(nameLength);
  data.resize(dataLength);
  {
    // Stored before the reply is sent, for refused clients as well, so a client that has its
    // answer can count on LastAuthName and LastAuthData being current.
    std::lock_guard<std::mutex> hold(auth_lock_);
    auth_name_ = name;
    auth_data_ = data;
  }
  // An empty cookie_ means no authorization is asked for, and any name and data will do. Other
  // modes that get here never accept.
  const bool accepted = (mode() == ServerMode::kAnswer || mode() == ServerMode::kKeep) &&
                        (cookie_.empty() || (name == "MIT-MAGIC-COOKIE-1" && data == cookie_));
  const auto put16 = [&](std::string& out, int value) {
    const char a = static_cast<char>(value & 0xFF), b = static_cast<char>((value >> 8) & 0xFF);
    out += little ? a : b;
    out += little ? b : a;
  };
  std::string reply;
  if (accepted) {
    // Success with no further data: enough for a client that only asks whether it may connect.
    reply += '\1';
    reply += '\0';
    put16(reply, 11);
    put16(reply, 0);
    put16(reply, 0);
  } else {
    // The reply gives the reason's length in units of four octets, hence the padding:
    // "Authorization required" grows from 22 to 24 and is sent as 6. Only a Failed reply also
    // carries the length in octets, in its second octet.
    std::string reason = mode() == ServerMode::kAuthenticate ? "More authentication needed"
                                                             : "Authorization required";
    reason.resize(Padded(reason.size()), '\0');
    reply += mode() == ServerMode::kAuthenticate ? '\2' : '\0';
    reply += mode() == ServerMode::kAuthenticate ? '\0' : static_cast<char>(reason.size());
    put16(reply, 11);
    put16(reply, 0);
    put16(reply, static_cast<int>(reason.size() / 4));
    reply += reason;
  }
  WriteAll(fd, reply);
}

FakeWaylandServer::FakeWaylandServer(const std::string& path, ServerMode mode)
    : FakeServer(mode) {
  Listen(path, 0);
}

FakeWaylandServer::~FakeWaylandServer() { Shutdown(); }

// The mode is not looked at here: whichever mode leads Run to call this gets the same answer.
// Anything but a sync request is dropped without a reply.
void FakeWaylandServer::Serve(int fd) {
  // wl_display.sync (object 1, opcode 0) with the callback's new id; answered by the
  // callback's done event and wl_display.delete_id, in host byte order.
  uint32_t request[3];
  if (!ReadAll(fd, reinterpret_cast<char*>(request), sizeof request)) return;
  // The low half of the second word is the opcode and the high half the message size, which is not
  // checked.
  if (request[0] != 1 || (request[1] & 0xFFFF) != 0) return;
  const uint32_t callback = request[2];
  // Two messages of three words, 12 octets each: the callback's event 0 with the value 1, then
  // event 1 of object 1 naming the callback's id as free again.
  const uint32_t events[6] = {callback, (12u << 16) | 0u, 1, 1, (12u << 16) | 1u, callback};
  WriteAll(fd, std::string(reinterpret_cast<const char*>(events), sizeof events));
}

// Numbers are written high octet first whatever the host, so family 256 becomes 01 00. Each text
// follows its own two-octet length without padding: "40" is written as 00 02 34 30.
void WriteAuthority(const std::string& path, const std::vector<AuthEntry>& entries) {
  std::string out;
  const auto u16 = [&](size_t value) {
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
  };
  const auto field = [&](const std::string& text) {
    u16(text.size());
    out += text;
  };
  for (const AuthEntry& e : entries) {
    u16(e.family);
    field(e.address);
    field(e.number);
    field(e.name);
    field(e.data);
  }
  ::unlink(path.c_str());
  // The mode applies only when open creates the file, which is why any older file is unlinked
  // first.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

std::string HostName() {
  // Passing one less than the size keeps the last zero in place, so the name is terminated even if
  // gethostname cuts it.
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  return host;
}

std::string NewCookie() {
  std::random_device random;
  std::string cookie(16, '\0');
  // Any octet may come up, zero included, so a cookie has to be handled by its size and not as a C
  // string.
  for (char& c : cookie) c = static_cast<char>(random() & 0xFF);
  return cookie;
}

std::string CookieHex(const std::string& octets) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // The octet is taken as unsigned char, since a negative char would index before digits. 0xA3
  // gives "a3".
  for (unsigned char c : octets) {
    out += digits[c >> 4];
    out += digits[c & 0xF];
  }
  return out;
}

namespace {
constexpr const char* kXvfb = "/usr/bin/Xvfb";
}

bool Xvfb::Installed() { return ::access(kXvfb, X_OK) == 0; }

// Returns only once the server has named its display or ended. pid_ and number_ are separate: a
// server that started but gave no number has a pid_, which the destructor still reaps, while
// Started() is false.
Xvfb::Xvfb(const std::string& authFile, XReset reset) {
  if (!Installed()) return;
  int ready[2];
  // Both ends close on exec, so the child keeps only the copy made as descriptor 3, which dup2
  // leaves open.
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  // The server writes its display number to descriptor 3 once it takes clients.
  std::vector<std::string> args = {kXvfb, "-displayfd", "3", "-nolisten", "tcp", "-screen", "0",
                                   "640x480x24"};
  if (reset == XReset::kNever) args.push_back("-noreset");
  if (!authFile.empty()) {
    args.push_back("-auth");
    args.push_back(authFile);
  }
  // argv points into the strings of args, so args must not change or go away before the spawn.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = ::posix_spawn(&pid_, kXvfb, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ready[1]);
  // The write end was closed above in this process too; otherwise the read loop below would never
  // see the end of the pipe when the server dies without writing.
  if (spawned != 0) {
    pid_ = -1;
    ::close(ready[0]);
    return;
  }
  // Waits for the number, or for the end of the pipe when the server ends without one.
  std::string text;
  char c;
  for (;;) {
    const ssize_t n = ::read(ready[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    text += c;
  }
  ::close(ready[0]);
  // Anything but plain digits leaves number_ at -1, and the check also keeps std::stoi from
  // throwing on empty text.
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
    number_ = std::stoi(text);
  }
}

// A server left stopped by Stop would not act on SIGTERM until continued, and the wait would hang,
// so SIGCONT goes first. Waiting also keeps the child from remaining a zombie.
Xvfb::~Xvfb() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGCONT);
  ::kill(pid_, SIGTERM);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Each returns once the server has stopped or goes on.
void Xvfb::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGSTOP);
  int status = 0;
  // Without WUNTRACED, waitpid would report only the server's end and block here while it is
  // stopped.
  while (::waitpid(pid_, &status, WUNTRACED) < 0 && errno == EINTR) {
  }
}

void Xvfb::Continue() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGCONT);
  int status = 0;
  // WCONTINUED does the same for the resumption, so a caller can rely on the server running again.
  while (::waitpid(pid_, &status, WCONTINUED) < 0 && errno == EINTR) {
  }
}

}  // namespace zudazad::testing
