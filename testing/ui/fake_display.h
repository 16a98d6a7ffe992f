#pragma once
// Display servers for the tests of the display check: fake X servers and Wayland compositors on
// real sockets, each served by a thread of its own, that answer the connection set-up, refuse
// it, close at once or never answer; authority files; and a real X server (Xvfb) on a display
// number it picks itself.
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zudazad::testing {

// How a fake server treats each client.
enum class ServerMode {
  kAnswer,        // reads the request and answers it (X: Success, unless a cookie is required)
  kRefuse,        // X: answers the set-up with Failed
  kAuthenticate,  // X: answers the set-up with Authenticate
  kClose,         // accepts and closes at once, as a forward with nothing behind it
  kSilent,        // accepts, reads, and never answers until the server is destroyed
  kKeep,          // answers as kAnswer and keeps each client until it leaves, as a real server
};

// A listening socket served by a thread: a local socket at a path, or TCP on the loopback.
class FakeServer {
 public:
  virtual ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  bool ok() const { return listener_ >= 0; }
  // The TCP port, 0 for a local socket.
  int port() const { return port_; }
  // How many clients connected so far, once at least `awaited` have (a client's connect can
  // return before the server's thread has taken it); waits 10 s at the most, which only a
  // failing test ever does.
  int Clients(int awaited) const;
  // The clients that left a kKeep server, by the order in which they connected (1 for the
  // first), in the order of their leaving, once at least `awaited` have left; waits as Clients.
  std::vector<int> Departures(size_t awaited) const;
  // How many clients had connected when the client `number` (as Departures counts) left a kKeep
  // server, once it has; 0 when it never left; waits as Clients.
  int ConnectedWhenLeft(int number) const;

 protected:
  explicit FakeServer(ServerMode mode) : mode_(mode) {}
  // Listens on path, or on the loopback at the first free port from firstPort on (path empty).
  void Listen(const std::string& path, int firstPort);
  // Serves one accepted client by the mode; returns when done with it (not for kSilent).
  virtual void Serve(int fd) = 0;
  // Ends the thread and closes every socket; each derived server calls it first when it goes.
  void Shutdown();
  ServerMode mode() const { return mode_; }

 private:
  void Run();

  ServerMode mode_;
  int listener_ = -1;
  int port_ = 0;
  int stop_[2] = {-1, -1};
  std::string path_;
  std::vector<int> held_;
  struct Kept {
    int fd;
    int number;
  };
  std::vector<Kept> kept_;
  // Each client that left, with the number of clients connected by then.
  struct Departure {
    int number;
    int connected;
  };
  std::vector<Departure> departures_;
  mutable std::mutex lock_;
  mutable std::condition_variable taken_;
  int clients_ = 0;
  std::thread thread_;
};

// An X server that plays the connection set-up. With a required cookie, kAnswer accepts only a
// client that sends MIT-MAGIC-COOKIE-1 with that cookie, and refuses every other.
class FakeXServer : public FakeServer {
 public:
  // On the local socket at path.
  FakeXServer(const std::string& path, ServerMode mode, std::string cookie = "");
  // On the loopback at port 6000 + the first free display number from 40 on.
  FakeXServer(ServerMode mode, std::string cookie = "");
  ~FakeXServer() override;
  int number() const { return port() - 6000; }
  // The authorization name and data that the last client sent.
  std::string LastAuthName() const;
  std::string LastAuthData() const;

 private:
  void Serve(int fd) override;
  std::string cookie_;
  mutable std::mutex auth_lock_;
  std::string auth_name_;
  std::string auth_data_;
};

// A Wayland compositor: kAnswer answers wl_display.sync with its callback's done event.
class FakeWaylandServer : public FakeServer {
 public:
  FakeWaylandServer(const std::string& path, ServerMode mode);
  ~FakeWaylandServer() override;

 private:
  void Serve(int fd) override;
};

// One entry of an authority file.
struct AuthEntry {
  std::uint16_t family;  // 256 local (address: the host name), 0 internet, 65535 any
  std::string address;
  std::string number;  // the display number as text; empty for any
  std::string name;    // "MIT-MAGIC-COOKIE-1"
  std::string data;
};
inline constexpr std::uint16_t kFamilyLocal = 256;
inline constexpr std::uint16_t kFamilyInternet = 0;
inline constexpr std::uint16_t kFamilyWild = 65535;
// Writes an authority file (mode 0600) with the entries, in the format of Xau.
void WriteAuthority(const std::string& path, const std::vector<AuthEntry>& entries);
// This host's name, as local entries carry it.
std::string HostName();
// A cookie of 16 random octets.
std::string NewCookie();
// The octets as lower-case hex digits, as xauth takes a cookie.
std::string CookieHex(const std::string& octets);

// Whether an X server resets when its last client leaves, as every X server does by default
// (dropping a client that comes meanwhile), or goes on as a session's server whose own clients
// keep it from resetting (-noreset).
enum class XReset { kWhenLastClientLeaves, kNever };

// A real X server, Xvfb, on a display number it picks itself (-displayfd), listening on its
// local socket only; with an authority file (-auth), whose cookies alone it lets in. Started()
// is false where Xvfb is not installed or did not start.
class Xvfb {
 public:
  explicit Xvfb(const std::string& authFile = "", XReset reset = XReset::kWhenLastClientLeaves);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  static bool Installed();
  bool Started() const { return number_ >= 0; }
  int number() const { return number_; }
  std::string Display() const { return ":" + std::to_string(number_); }
  // Stops and continues the server (SIGSTOP, SIGCONT).
  void Stop();
  void Continue();

 private:
  pid_t pid_ = -1;
  int number_ = -1;
};

}  // namespace zudazad::testing
