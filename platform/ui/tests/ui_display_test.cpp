// Whether a display takes this process as a client: X servers that answer the connection set-up,
// refuse it, close at once or never answer, on local sockets and over TCP; the authority file's
// cookie; Wayland compositors and Qt's plug-in for them; the platform that QT_QPA_PLATFORM
// picks; the check kept until the application connects; and a real X server (Xvfb) with and
// without the cookie, running, stopped and resetting when its last client leaves.
#include "platform/ui/ui_display.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/state_root.h"
#include "testing/ui/fake_display.h"

namespace {

using zudazad::testing::AuthEntry;
using zudazad::testing::FakeWaylandServer;
using zudazad::testing::FakeXServer;
using zudazad::testing::HostName;
using zudazad::testing::kFamilyInternet;
using zudazad::testing::kFamilyLocal;
using zudazad::testing::kFamilyWild;
using zudazad::testing::NewCookie;
using zudazad::testing::ServerMode;
using zudazad::testing::WriteAuthority;
using zudazad::testing::XReset;
using zudazad::testing::Xvfb;

// The wait for a server that never answers; the check returns false once it has passed.
constexpr int kShortWaitMs = 200;
constexpr const char* kCookieName = "MIT-MAGIC-COOKIE-1";

std::string Dir(const std::string& name) {
  const std::string dir = platform::StateRoot() + "/" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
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

// A socket file whose server has died: it is left, and no one listens.
void LeaveDeadSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
  ::close(fd);
}

const char* ModeName(ServerMode mode) {
  switch (mode) {
    case ServerMode::kAnswer: return "answers";
    case ServerMode::kRefuse: return "refuses";
    case ServerMode::kAuthenticate: return "asks to authenticate";
    case ServerMode::kClose: return "closes";
    case ServerMode::kSilent: return "never answers";
    case ServerMode::kKeep: return "answers and keeps the client";
  }
  return "?";
}

// Only a server that answers the set-up with Success counts; each other one was reached (it
// took the connection) and still counts as none.
TEST(Display, AnXDisplayCountsOnlyWhenItsServerAcceptsTheSetUp) {
  const std::string dir = Dir("x11");
  ScopedEnv auth("XAUTHORITY", dir + "/none");
  for (ServerMode mode : {ServerMode::kAnswer, ServerMode::kRefuse, ServerMode::kAuthenticate,
                          ServerMode::kClose, ServerMode::kSilent}) {
    SCOPED_TRACE(ModeName(mode));
    const bool answers = mode == ServerMode::kAnswer;
    {
      FakeXServer local(dir + "/X5", mode);
      ASSERT_TRUE(local.ok());
      EXPECT_EQ(ui::XServerAnswers(":5", dir, kShortWaitMs), answers);
      EXPECT_EQ(local.Clients(1), 1);
    }
    FakeXServer tcp(mode);
    ASSERT_TRUE(tcp.ok());
    EXPECT_EQ(ui::XServerAnswers("127.0.0.1:" + std::to_string(tcp.number()), dir, kShortWaitMs),
              answers);
    EXPECT_EQ(tcp.Clients(1), 1);
  }
}

// Asking whether windows can show and then starting the platform sets up one connection: a
// platform found is kept while the environment that names the display stays the same; that
// none was found is never kept, and a display named anew is looked at anew.
TEST(Display, APlatformFoundIsKeptWhileTheEnvironmentNamingItStays) {
  const std::string dir = Dir("x11");
  ScopedEnv auth("XAUTHORITY", dir + "/none");
  ScopedEnv qpa("QT_QPA_PLATFORM", "xcb");
  FakeXServer answering(ServerMode::kAnswer);
  ASSERT_TRUE(answering.ok());
  {
    ScopedEnv display("DISPLAY", "127.0.0.1:" + std::to_string(answering.number()));
    EXPECT_TRUE(ui::CanShowWindows());
    EXPECT_EQ(ui::StartablePlatform(), "xcb");
    EXPECT_EQ(answering.Clients(1), 1);
  }
  FakeXServer refusing(ServerMode::kRefuse);
  ASSERT_TRUE(refusing.ok());
  ScopedEnv display("DISPLAY", "127.0.0.1:" + std::to_string(refusing.number()));
  EXPECT_FALSE(ui::CanShowWindows());
  EXPECT_EQ(ui::StartablePlatform(), "");
  EXPECT_EQ(refusing.Clients(2), 2);
}

// An X server resets once its last client leaves and drops a client that comes meanwhile, so the
// kept check holds its connection until the application has its own: the application's client
// comes and goes while the check's stays, and a new environment's check connects before the
// earlier one leaves.
TEST(Display, AKeptCheckHoldsItsConnectionUntilTheApplicationHasItsOwn) {
  const std::string dir = Dir("kept");
  ScopedEnv auth("XAUTHORITY", dir + "/none");
  ScopedEnv qpa("QT_QPA_PLATFORM", "xcb");
  FakeXServer server(ServerMode::kKeep);
  ASSERT_TRUE(server.ok());
  const std::string display = "127.0.0.1:" + std::to_string(server.number());
  ScopedEnv d("DISPLAY", display);
  ASSERT_EQ(ui::StartablePlatform(), "xcb");
  EXPECT_TRUE(ui::XServerAnswers(display));
  EXPECT_EQ(server.Departures(1), std::vector<int>{2});
  {
    ScopedEnv home("HOME", dir);
    ASSERT_EQ(ui::StartablePlatform(), "xcb");
    EXPECT_EQ(server.Departures(2), (std::vector<int>{2, 1}));
    // The new check (the third client) was let in before the earlier one left.
    EXPECT_EQ(server.ConnectedWhenLeft(1), 3);
  }
  ui::CloseDisplayCheck();
  EXPECT_EQ(server.Departures(3), (std::vector<int>{2, 1, 3}));
  // The check that finds no server holds nothing.
  ScopedEnv none("DISPLAY", dir + "/X9");
  EXPECT_EQ(ui::StartablePlatform(), "");
  ui::CloseDisplayCheck();
}

// The forms of DISPLAY reach the server they name, or none.
TEST(Display, AnXDisplayIsReachedWhereItsNameSays) {
  const std::string dir = Dir("x11");
  ScopedEnv auth("XAUTHORITY", dir + "/none");
  FakeXServer live(dir + "/X5", ServerMode::kAnswer);
  ASSERT_TRUE(live.ok());
  LeaveDeadSocket(dir + "/X7");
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

  FakeXServer tcp(ServerMode::kAnswer);
  ASSERT_TRUE(tcp.ok());
  const std::string n = std::to_string(tcp.number());
  for (const std::string& display :
       {"127.0.0.1:" + n, "tcp/127.0.0.1:" + n + ".0", "localhost:" + n}) {
    EXPECT_TRUE(ui::XServerAnswers(display)) << display;
  }
  EXPECT_FALSE(ui::XServerAnswers("127.0.0.1:99999"));
}

// The cookie goes to the server as Xlib finds it in the authority file: the first
// MIT-MAGIC-COOKIE-1 entry of this host (or any host) for the display number (or any).
TEST(Display, TheSetUpCarriesTheCookieOfTheAuthorityFile) {
  const std::string dir = Dir("auth");
  const std::string cookie = NewCookie();
  const std::string other = NewCookie();
  const std::string host = HostName();
  const std::string loopback("\x7F\x00\x00\x01", 4);
  const auto entry = [&](uint16_t family, const std::string& address, const std::string& number,
                         const std::string& data, const std::string& name = kCookieName) {
    return AuthEntry{family, address, number, name, data};
  };
  const struct {
    const char* what;
    std::vector<AuthEntry> entries;
    bool write;
    bool accepted;
  } cases[] = {
      {"no file", {}, false, false},
      {"empty file", {}, true, false},
      {"this host, this display", {entry(kFamilyLocal, host, "5", cookie)}, true, true},
      {"this host, any display", {entry(kFamilyLocal, host, "", cookie)}, true, true},
      {"any host", {entry(kFamilyWild, "", "5", cookie)}, true, true},
      {"another host", {entry(kFamilyLocal, host + "x", "5", cookie)}, true, false},
      {"another display", {entry(kFamilyLocal, host, "6", cookie)}, true, false},
      {"an internet address", {entry(kFamilyInternet, loopback, "5", cookie)}, true, false},
      {"another cookie", {entry(kFamilyLocal, host, "5", other)}, true, false},
      {"after another display's and another method's",
       {entry(kFamilyLocal, host, "6", other), entry(kFamilyLocal, host, "5", other, "XDM-X"),
        entry(kFamilyLocal, host, "5", cookie)},
       true, true},
      {"the first match counts",
       {entry(kFamilyLocal, host, "5", other), entry(kFamilyLocal, host, "5", cookie)}, true,
       false},
      {"cut short", {entry(kFamilyLocal, host, "5", cookie)}, true, false},
  };
  FakeXServer local(dir + "/X5", ServerMode::kAnswer, cookie);
  // On the loopback, too, the server is this host's.
  FakeXServer tcp(ServerMode::kAnswer, cookie);
  ASSERT_TRUE(local.ok() && tcp.ok());
  const std::string file = dir + "/authority";
  ScopedEnv auth("XAUTHORITY", file);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The case's file with its entries, the last octet cut off where the case says.
    const auto put = [&](const std::vector<AuthEntry>& entries) {
      if (!c.write) return;
      WriteAuthority(file, entries);
      if (std::string(c.what) == "cut short") {
        std::filesystem::resize_file(file, std::filesystem::file_size(file) - 1);
      }
    };
    std::filesystem::remove(file);
    put(c.entries);
    EXPECT_EQ(ui::XServerAnswers(":5", dir), c.accepted);
    std::vector<AuthEntry> tcpEntries = c.entries;
    for (AuthEntry& e : tcpEntries) {
      if (e.number == "5") e.number = std::to_string(tcp.number());
    }
    put(tcpEntries);
    EXPECT_EQ(ui::XServerAnswers("localhost:" + std::to_string(tcp.number()), dir), c.accepted);
  }
  // A client without a cookie sends no authorization at all.
  std::filesystem::remove(file);
  EXPECT_FALSE(ui::XServerAnswers(":5", dir));
  EXPECT_EQ(local.LastAuthName(), "");
  EXPECT_EQ(local.LastAuthData(), "");
}

// The reader takes the entries up to the first one the file ends inside of, whichever field that
// is in, and no length reaches past the end.
TEST(Display, TheAuthorityReaderStopsAtAnEntryCutShort) {
  const auto field = [](const std::string& octets) {
    return std::string{static_cast<char>(octets.size() >> 8), static_cast<char>(octets.size())} +
           octets;
  };
  const std::string cookie(16, '\x5A');
  const std::string whole = std::string("\x01\x00", 2) + field("host") + field("5") +
                            field(kCookieName) + field(cookie);
  const ui::XAuthorityEntry entry{kFamilyLocal, "host", "5", kCookieName, cookie};
  const struct {
    const char* what;
    std::string text;
    std::vector<ui::XAuthorityEntry> entries;
  } cases[] = {
      {"empty", "", {}},
      {"one entry", whole, {entry}},
      {"two entries", whole + whole, {entry, entry}},
      {"half a family", whole + "\x01", {entry}},
      {"no address length", whole + std::string("\x01\x00", 2), {entry}},
      {"an address length past the end", whole + std::string("\x01\x00\xFF\xFFhost", 8), {entry}},
      {"no data", whole + whole.substr(0, whole.size() - cookie.size() - 2), {entry}},
      {"the data cut short", whole + whole.substr(0, whole.size() - 1), {entry}},
      {"a data length past the end",
       whole.substr(0, whole.size() - cookie.size() - 2) + "\xFF\xFF" + cookie, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::ReadXAuthority(c.text), c.entries) << c.what;
}

TEST(Display, TheAuthorityFileIsXauthorityElseTheHomeFolders) {
  const std::string dir = Dir("home");
  const std::string cookie = NewCookie();
  WriteAuthority(dir + "/.Xauthority", {{kFamilyLocal, HostName(), "5", kCookieName, cookie}});
  FakeXServer server(dir + "/X5", ServerMode::kAnswer, cookie);
  ASSERT_TRUE(server.ok());
  ScopedEnv home("HOME", dir);
  {
    ScopedEnv auth("XAUTHORITY", std::nullopt);
    EXPECT_EQ(ui::XAuthorityFile(), dir + "/.Xauthority");
    EXPECT_TRUE(ui::XServerAnswers(":5", dir));
    EXPECT_EQ(server.LastAuthName(), kCookieName);
    EXPECT_EQ(server.LastAuthData(), cookie);
  }
  ScopedEnv auth("XAUTHORITY", dir + "/elsewhere");
  EXPECT_EQ(ui::XAuthorityFile(), dir + "/elsewhere");
  EXPECT_FALSE(ui::XServerAnswers(":5", dir));
}

TEST(Display, AWaylandDisplayCountsOnlyWhenItsCompositorAnswers) {
  const std::string dir = Dir("runtime");
  for (ServerMode mode : {ServerMode::kAnswer, ServerMode::kClose, ServerMode::kSilent}) {
    SCOPED_TRACE(ModeName(mode));
    FakeWaylandServer server(dir + "/wayland-9", mode);
    ASSERT_TRUE(server.ok());
    EXPECT_EQ(ui::WaylandServerAnswers("wayland-9", dir, kShortWaitMs),
              mode == ServerMode::kAnswer);
    EXPECT_EQ(server.Clients(1), 1);
  }
  FakeWaylandServer live(dir + "/wayland-9", ServerMode::kAnswer);
  ASSERT_TRUE(live.ok());
  EXPECT_TRUE(ui::WaylandServerAnswers(dir + "/wayland-9", ""));
  EXPECT_FALSE(ui::WaylandServerAnswers("wayland-9", ""));
  EXPECT_FALSE(ui::WaylandServerAnswers("wayland-8", dir));
  EXPECT_FALSE(ui::WaylandServerAnswers("", dir));
}

TEST(Display, APlatformNeedsItsPlugInInOneOfQtsFolders) {
  const std::string empty = Dir("plugins-none");
  const std::string full = Dir("plugins-all");
  for (const char* file : {"libqxcb.so", "libqwayland-generic.so", "libqvnc.so"}) {
    std::ofstream(full + "/" + file) << "";
  }
  std::ofstream(empty + "/libqwayland.txt") << "";
  for (const char* name : {"xcb", "wayland", "wayland-egl", "vnc"}) {
    EXPECT_TRUE(ui::HasPlatformPlugin(name, {empty, full})) << name;
    EXPECT_FALSE(ui::HasPlatformPlugin(name, {empty, empty + "/missing"})) << name;
  }
  EXPECT_FALSE(ui::HasPlatformPlugin("eglfs", {full}));
  // Qt's own folder, where this system's install puts the X and offscreen plug-ins.
  EXPECT_TRUE(ui::HasPlatformPlugin("xcb", ui::PlatformPluginFolders()));
  EXPECT_TRUE(ui::HasPlatformPlugin("offscreen", ui::PlatformPluginFolders()));
  ScopedEnv extra("QT_PLUGIN_PATH", Dir("extra"));
  std::filesystem::create_directories(platform::StateRoot() + "/extra/platforms");
  std::ofstream(platform::StateRoot() + "/extra/platforms/libqwayland-egl.so") << "";
  EXPECT_TRUE(ui::HasPlatformPlugin("wayland", ui::PlatformPluginFolders()));
}

TEST(Display, ThePlatformIsTheFirstThatCanStart) {
  const std::string dir = Dir("servers");
  ScopedEnv auth("XAUTHORITY", dir + "/none");
  FakeXServer x(dir + "/X3", ServerMode::kAnswer);
  FakeXServer refusing(dir + "/X5", ServerMode::kRefuse);
  FakeWaylandServer wayland(dir + "/wayland-3", ServerMode::kAnswer);
  ASSERT_TRUE(x.ok() && refusing.ok() && wayland.ok());
  const std::string liveX = dir + "/X3";
  const std::string refusedX = dir + "/X5";
  const std::string deadX = dir + "/X4";
  const std::string none = Dir("plugins-none");
  const std::string all = Dir("plugins-all");
  for (const char* file : {"libqxcb.so", "libqwayland-generic.so"}) {
    std::ofstream(all + "/" + file) << "";
  }
  using Value = std::optional<std::string>;
  const struct {
    Value platform, display, wayland, session;
    std::string plugins;
    std::string starts;
  } cases[] = {
      {{}, liveX, {}, {}, all, "xcb"},
      {{}, refusedX, {}, {}, all, ""},
      {{}, deadX, {}, {}, all, ""},
      {{}, {}, {}, {}, all, ""},
      {{}, liveX, {}, {}, none, ""},
      {{}, refusedX, "wayland-3", {}, all, "wayland"},
      // A live compositor without Qt's plug-in for it is no display.
      {{}, {}, "wayland-3", {}, none, ""},
      {{}, refusedX, "wayland-3", {}, none, ""},
      {{}, {}, "wayland-4", {}, all, ""},
      {{}, liveX, "wayland-3", {}, all, "xcb"},
      {{}, liveX, "wayland-3", "wayland", all, "wayland"},
      {{}, liveX, "wayland-4", "wayland", all, "xcb"},
      {"xcb", liveX, {}, {}, all, "xcb"},
      {"xcb", refusedX, "wayland-3", {}, all, ""},
      {"wayland", liveX, {}, {}, all, ""},
      {"wayland", {}, "wayland-3", {}, all, "wayland"},
      {"wayland", {}, "wayland-3", {}, none, ""},
      {"wayland;xcb", liveX, "wayland-4", {}, all, "xcb"},
      {"wayland;xcb", refusedX, "wayland-4", {}, all, ""},
      {"xcb;offscreen", refusedX, {}, {}, all, "offscreen"},
      {"offscreen", liveX, "wayland-3", {}, all, "offscreen"},
      {"minimal", {}, {}, {}, none, "minimal"},
      {"offscreen:fontengine=freetype", {}, {}, {}, none, "offscreen:fontengine=freetype"},
      {"vnc", {}, {}, {}, none, "vnc"},
  };
  ScopedEnv runtime("XDG_RUNTIME_DIR", dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.platform.value_or("(unset)") + " " + c.display.value_or("(unset)") + " " +
                 c.wayland.value_or("(unset)") + " " + c.session.value_or("(unset)") + " " +
                 (c.plugins == all ? "plug-ins" : "no plug-ins"));
    ScopedEnv p("QT_QPA_PLATFORM", c.platform);
    ScopedEnv d("DISPLAY", c.display);
    ScopedEnv w("WAYLAND_DISPLAY", c.wayland);
    ScopedEnv s("XDG_SESSION_TYPE", c.session);
    EXPECT_EQ(ui::StartablePlatform({c.plugins}), c.starts);
    const bool shows = !c.starts.empty() && c.starts.rfind("offscreen", 0) != 0 &&
                       c.starts.rfind("minimal", 0) != 0;
    EXPECT_EQ(ui::CanShowWindows({c.plugins}), shows);
  }
}

// A real X server: with an authority file of its own it lets in the client that has its cookie
// (written by this system's writer or by xauth) and refuses the one that lacks it; stopped, it
// counts as none until it goes on.
class RealXServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed (tools/install-deps)";
  }
};

TEST_F(RealXServer, LetsInTheClientWithItsCookieOnly) {
  const std::string dir = Dir("xvfb");
  const std::string cookie = NewCookie();
  WriteAuthority(dir + "/server", {{kFamilyWild, "", "", kCookieName, cookie}});
  // Checked again and again as a session's server, which its own clients keep from resetting.
  Xvfb server(dir + "/server", XReset::kNever);
  ASSERT_TRUE(server.Started());
  const std::string n = std::to_string(server.number());
  const std::string client = dir + "/client";
  ScopedEnv auth("XAUTHORITY", client);
  EXPECT_FALSE(ui::XServerAnswers(server.Display())) << "no authority file";
  WriteAuthority(client, {{kFamilyLocal, HostName(), n, kCookieName, NewCookie()}});
  EXPECT_FALSE(ui::XServerAnswers(server.Display())) << "another cookie";
  WriteAuthority(client, {{kFamilyLocal, HostName(), n, kCookieName, cookie}});
  EXPECT_TRUE(ui::XServerAnswers(server.Display()));
  EXPECT_TRUE(ui::XServerAnswers("unix" + server.Display() + ".0"));
  if (::access("/usr/bin/xauth", X_OK) == 0) {
    std::filesystem::remove(client);
    const std::string add = "/usr/bin/xauth -q -f '" + client + "' add " + server.Display() +
                            " . " + zudazad::testing::CookieHex(cookie) + " 2>/dev/null";
    ASSERT_EQ(std::system(add.c_str()), 0) << add;
    EXPECT_TRUE(ui::XServerAnswers(server.Display())) << "written by xauth";
  }
}

// A server with no other client resets when the check leaves and drops a client that comes
// meanwhile; the check is never that leaving client just before the application connects.
TEST_F(RealXServer, TheApplicationRightAfterTheCheckIsLetIn) {
  Xvfb server;
  ASSERT_TRUE(server.Started());
  const std::string dir = Dir("reset");
  ScopedEnv auth("XAUTHORITY", dir + "/none");
  ScopedEnv qpa("QT_QPA_PLATFORM", "xcb");
  ScopedEnv display("DISPLAY", server.Display());
  for (int round = 0; round < 20; ++round) {
    // Each round's environment is new, so each makes a check of its own.
    ScopedEnv home("HOME", dir + "/" + std::to_string(round % 2));
    ASSERT_EQ(ui::StartablePlatform(), "xcb") << round;
    EXPECT_TRUE(ui::XServerAnswers(server.Display())) << round;
  }
  ui::CloseDisplayCheck();
}

TEST_F(RealXServer, WithoutAnAuthorityFileLetsInEveryLocalClient) {
  Xvfb server;
  ASSERT_TRUE(server.Started());
  ScopedEnv auth("XAUTHORITY", Dir("open") + "/none");
  EXPECT_TRUE(ui::XServerAnswers(server.Display()));
}

TEST_F(RealXServer, StoppedCountsAsNoneWithinTheWait) {
  // Once going on, the server takes the check that waited in vain and sees it leave: a server
  // that reset then would drop the next check, which this one is not about.
  Xvfb server("", XReset::kNever);
  ASSERT_TRUE(server.Started());
  ScopedEnv auth("XAUTHORITY", Dir("stopped") + "/none");
  server.Stop();
  EXPECT_FALSE(ui::XServerAnswers(server.Display(), ui::kXSocketDir, kShortWaitMs));
  server.Continue();
  EXPECT_TRUE(ui::XServerAnswers(server.Display()));
}

}  // namespace
