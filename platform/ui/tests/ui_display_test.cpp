// Whether a display server answers: local and TCP X displays, Wayland sockets, and the platform
// that QT_QPA_PLATFORM picks, against sockets that the tests listen on (or no longer do).
#include "platform/ui/ui_display.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/state_root.h"

namespace {

// A listening local socket at path; closed, its file stays behind as a server's that died does.
class LocalListener {
 public:
  explicit LocalListener(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          ::listen(fd_, 4) == 0;
  }
  ~LocalListener() { Close(); }
  bool ok() const { return ok_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

// A TCP listener on the loopback at the port of the first free X display number from 40 on.
class TcpDisplay {
 public:
  TcpDisplay() {
    for (int n = 40; n < 400 && number_ < 0; ++n) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<uint16_t>(6000 + n));
      if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          ::listen(fd, 4) == 0) {
        fd_ = fd;
        number_ = n;
      } else {
        ::close(fd);
      }
    }
  }
  ~TcpDisplay() { Close(); }
  int number() const { return number_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  int number_ = -1;
};

std::string Dir(const std::string& name) {
  const std::string dir = platform::StateRoot() + "/" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(Display, AnXDisplayAnswersOnlyWhereAServerListens) {
  const std::string dir = Dir("x11");
  LocalListener live(dir + "/X5");
  ASSERT_TRUE(live.ok());
  LocalListener died(dir + "/X7");
  ASSERT_TRUE(died.ok());
  died.Close();
  const struct {
    std::string display;
    bool answers;
  } cases[] = {
      {":5", true},         {":5.0", true}, {"unix:5", true},    {"unix/:5.1", true},
      {dir + "/X5", true},  {":6", false},  {":7", false},       {dir + "/X7", false},
      {dir + "/X6", false}, {"", false},    {"5", false},        {":", false},
      {":x", false},        {":5x", false}, {"bogus/:5", false}, {"unix/host:5", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::XServerAnswers(c.display, dir), c.answers) << c.display;
}

TEST(Display, ATcpDisplayAnswersWhileItsPortListens) {
  TcpDisplay tcp;
  ASSERT_GE(tcp.number(), 0);
  const std::string n = std::to_string(tcp.number());
  for (const std::string& display :
       {"127.0.0.1:" + n, "tcp/127.0.0.1:" + n + ".0", "localhost:" + n}) {
    EXPECT_TRUE(ui::XServerAnswers(display)) << display;
  }
  tcp.Close();
  EXPECT_FALSE(ui::XServerAnswers("127.0.0.1:" + n));
  EXPECT_FALSE(ui::XServerAnswers("127.0.0.1:99999"));
}

TEST(Display, AWaylandDisplayIsASocketInTheRuntimeDirectory) {
  const std::string dir = Dir("runtime");
  LocalListener live(dir + "/wayland-9");
  ASSERT_TRUE(live.ok());
  EXPECT_TRUE(ui::WaylandServerAnswers("wayland-9", dir));
  EXPECT_TRUE(ui::WaylandServerAnswers(dir + "/wayland-9", ""));
  EXPECT_FALSE(ui::WaylandServerAnswers("wayland-9", ""));
  EXPECT_FALSE(ui::WaylandServerAnswers("wayland-8", dir));
  EXPECT_FALSE(ui::WaylandServerAnswers("", dir));
}

// Sets or unsets a variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Display, WindowsShowWhereThePlatformQtStartsReachesItsServer) {
  const std::string dir = Dir("servers");
  LocalListener x(dir + "/X3");
  LocalListener wayland(dir + "/wayland-3");
  ASSERT_TRUE(x.ok() && wayland.ok());
  const std::string liveX = dir + "/X3";
  const std::string deadX = dir + "/X4";
  using Value = std::optional<std::string>;
  const struct {
    Value platform, display, wayland;
    bool shows;
  } cases[] = {
      {{}, liveX, {}, true},
      {{}, deadX, {}, false},
      {{}, {}, {}, false},
      {{}, deadX, "wayland-3", true},
      {{}, {}, "wayland-4", false},
      {"xcb", liveX, {}, true},
      {"xcb", deadX, {}, false},
      {"xcb", deadX, "wayland-3", false},
      {"wayland", liveX, {}, false},
      {"wayland", {}, "wayland-3", true},
      {"wayland;xcb", liveX, "wayland-4", true},
      {"wayland;xcb", deadX, "wayland-4", false},
      {"offscreen", liveX, "wayland-3", false},
      {"minimal", liveX, {}, false},
      {"offscreen:fontengine=freetype", liveX, {}, false},
      {"vnc", {}, {}, true},
  };
  ScopedEnv runtime("XDG_RUNTIME_DIR", dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.platform.value_or("(unset)") + " " + c.display.value_or("(unset)") + " " +
                 c.wayland.value_or("(unset)"));
    ScopedEnv p("QT_QPA_PLATFORM", c.platform);
    ScopedEnv d("DISPLAY", c.display);
    ScopedEnv w("WAYLAND_DISPLAY", c.wayland);
    EXPECT_EQ(ui::CanShowWindows(), c.shows);
  }
}

}  // namespace
