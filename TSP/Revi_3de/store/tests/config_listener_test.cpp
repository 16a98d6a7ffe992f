// The store's change listener over real TCP connections on this machine: what a connection must
// send to be a change notice, the notify thread that owns the port with its start, stop and
// traces, the read time-out of a connection that stalls, and who may talk to the port.
#include "TSP/Revi_3de/store/config_listener.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/store/config_client.h"
#include "TSP/Revi_3de/store/zevo_reg.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/event_log.h"
#include "platform/registry.h"

namespace revi3de {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;
const Bytes kNotice = {0x26, 0x80, 0x01, 0x41};

// Counts what happens, and lets a test wait for a count.
class Counter {
 public:
  void Bump() {
    std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
  }
  bool WaitFor(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return count_ >= count; });
  }
  int Count() {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

class CountingTarget : public CListenNotifyTarget {
 public:
  void OnListenNotify() override { notices.Bump(); }
  Counter notices;
};

class CountingClient : public CConfigNotificationClient {
 public:
  void OnConfigChange() override { changes.Bump(); }
  Counter changes;
};

// A store whose reload only counts.
class ReloadingStore : public CZevoReg {
 public:
  BOOL Load() override {
    loads.Bump();
    return TRUE;
  }
  Counter loads;
};

DWORD AddressOf(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  return ntohl(a.s_addr);
}

// A TCP port of the loopback that nobody listens on just now.
// A port of the loopback address kept for one test: bound with SO_REUSEADDR and never
// listening, so the listener under test binds and listens on it beside this socket, and while
// the listener is stopped no other program's bind or connect is given the port.
class ReservedPort {
 public:
  ReservedPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
  }
  ~ReservedPort() { ::close(fd_); }
  ReservedPort(const ReservedPort&) = delete;
  ReservedPort& operator=(const ReservedPort&) = delete;
  int Port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

// A connection to the port, from `from` when given; -1 when it was refused.
int Connect(int port, std::optional<DWORD> from = std::nullopt, DWORD to = INADDR_LOOPBACK) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (from) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(*from);
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(to);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void Send(int fd, const Bytes& bytes) { ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

// Whether the other side closed the connection (within a generous bound).
bool ClosedByPeer(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 10000) <= 0) return false;
  char c;
  return ::recv(fd, &c, 1, 0) <= 0;
}

std::vector<platform::EventRecord> Events4038(const platform::EventLogCapture& log) {
  std::vector<platform::EventRecord> found;
  for (const auto& r : log.Records()) {
    if (r.id == 4038) found.push_back(r);
  }
  return found;
}

// Waits until the debugger output holds `text`.
// How often `text` has been traced while any capture was open.
size_t TracedCount(const platform::DebugOutputCapture& trace, const std::string& text) {
  const std::string all = trace.Joined();
  size_t count = 0;
  for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size()))
    ++count;
  return count;
}

// Waits until `text` has been traced `times` times.
bool Traced(const platform::DebugOutputCapture& trace, const std::string& text, size_t times = 1) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (TracedCount(trace, text) < times) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// A non-loopback IPv4 address of this machine, when it has one.
std::optional<DWORD> OtherLocalAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  std::optional<DWORD> found;
  for (ifaddrs* a = list; a != nullptr && !found; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
    const DWORD address = ntohl(reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
    if ((address >> 24) != 127) found = address;
  }
  freeifaddrs(list);
  return found;
}

TEST(IPToString, WritesTheOctetsFromTheMostSignificantDown) {
  EXPECT_EQ("127.0.0.1", IPToString(0x7F000001));
  EXPECT_EQ("192.168.1.20", IPToString(0xC0A80114));
  EXPECT_EQ("0.0.0.0", IPToString(0));
  EXPECT_EQ("255.255.255.255", IPToString(0xFFFFFFFF));
}

// One connection against the port, handled on a thread of the test as the notify thread
// handles it.
class ListenerPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(port_.Create(0, "127.0.0.1"));
    ASSERT_TRUE(port_.Listen(5));
    port_.SetNotifyTarget(&target_);
    port_.SetReadTimeOut(10000);
  }
  // Sends the pieces, pausing between them so that each goes as a segment of its own, while
  // the port takes the connection; closes the connection at the end unless told otherwise.
  void Deliver(const std::vector<Bytes>& pieces, bool close = true) {
    const int fd = Connect(static_cast<int>(port_.BoundPort()));
    ASSERT_GE(fd, 0);
    std::thread accept([this] { port_.OnAccept(0); });
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      if (k > 0) std::this_thread::sleep_for(20ms);
      Send(fd, pieces[k]);
    }
    if (close) ::close(fd);
    accept.join();
    if (!close) ::close(fd);
  }

  CConfigListenerPort port_;
  CountingTarget target_;
};

TEST_F(ListenerPortTest, OnlyTheFourOctetsOfTheNoticeInTheirOrderAreANotice) {
  struct Case {
    const char* name;
    std::vector<Bytes> pieces;
    int notices;
  };
  const std::vector<Case> cases = {
      {"in one piece", {kNotice}, 1},
      {"split over three segments", {{0x26}, {0x80, 0x01}, {0x41}}, 1},
      {"with more data behind it", {{0x26, 0x80, 0x01, 0x41, 0x26, 0x80, 0x01, 0x41, 0x99}}, 1},
      {"four other octets", {{0x26, 0x80, 0x01, 0x42}}, 0},
      {"the octets reversed", {{0x41, 0x01, 0x80, 0x26}}, 0},
      {"closed after three octets", {{0x26, 0x80, 0x01}}, 0},
      {"closed without a word", {}, 0},
  };
  int expected = 0;
  for (const Case& c : cases) {
    platform::EventLogCapture log;
    Deliver(c.pieces);
    expected += c.notices;
    EXPECT_EQ(expected, target_.notices.Count()) << c.name;
    // Every connection taken is written to the event log, a notice or not.
    const auto events = Events4038(log);
    ASSERT_EQ(1u, events.size()) << c.name;
    EXPECT_EQ("Revi_3de DBA: CConfigListenerPort::OnAccept callback function called",
              events[0].strings.at(0));
    EXPECT_EQ(CAT_UI_CONFIG_CHANGE, events[0].category);
  }
}

TEST_F(ListenerPortTest, ANoticeWithoutATargetChangesNothing) {
  port_.SetNotifyTarget(nullptr);
  Deliver({kNotice});
  EXPECT_EQ(0, target_.notices.Count());
}

// Moves the clock on a second at a time until `done` holds; each step wakes the waits that have
// a time-out. However slowly the listener's thread gets to each step, the steps go on until
// `done` holds: only a minute of wall time without it ends the (failing) wait.
template <class Done>
bool AdvanceUntil(platform::ManualClock& clock, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    clock.Advance(1000);
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A connection that stalls is closed after the read time-out, so the next one is heard.
TEST_F(ListenerPortTest, AConnectionThatStallsIsClosedAfterTheReadTimeOut) {
  platform::ManualClock clock;
  platform::ScopedClock installed(clock);
  port_.SetReadTimeOut(5000);
  const int stalled = Connect(static_cast<int>(port_.BoundPort()));
  ASSERT_GE(stalled, 0);
  Send(stalled, {0x26, 0x80});
  std::atomic<bool> returned{false};
  std::thread accept([&] {
    port_.OnAccept(0);
    returned.store(true);
  });
  EXPECT_TRUE(AdvanceUntil(clock, [&] { return returned.load(); }));
  accept.join();
  EXPECT_TRUE(ClosedByPeer(stalled));
  ::close(stalled);
  EXPECT_EQ(0, target_.notices.Count());
  Deliver({kNotice});
  EXPECT_EQ(1, target_.notices.Count());
}

// Only this machine's loopback and the configured machines are heard.
TEST(ListenerPeers, AConnectionFromAMachineNotConfiguredIsRefused) {
  const std::optional<DWORD> other = OtherLocalAddress();
  if (!other) GTEST_SKIP() << "this machine has no address besides the loopback";
  for (bool allowed : {false, true}) {
    CConfigListenerPort port;
    ASSERT_TRUE(port.Create(0, "0.0.0.0"));
    ASSERT_TRUE(port.Listen(5));
    CountingTarget target;
    port.SetNotifyTarget(&target);
    if (allowed) port.SetAllowedPeers({0x0A000001, *other});
    platform::EventLogCapture log;
    platform::DebugOutputCapture trace;
    const int fd = Connect(static_cast<int>(port.BoundPort()), other);
    ASSERT_GE(fd, 0);
    Send(fd, kNotice);
    port.OnAccept(0);
    EXPECT_TRUE(ClosedByPeer(fd));
    ::close(fd);
    EXPECT_EQ(allowed ? 1 : 0, target.notices.Count()) << allowed;
    EXPECT_EQ(allowed ? 1u : 0u, Events4038(log).size()) << allowed;
    const std::string refused = "Revi_3de DBA: Configuration listener port: connection from " +
                                IPToString(*other) + " refused\n";
    EXPECT_EQ(!allowed, trace.Joined().find(refused) != std::string::npos) << allowed;
  }
}

// The notify thread of a store: started and stopped by the store's notify target, it reloads
// the store and calls the client for each notice.
class NotifyThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kProviderKey);
    store_ = std::make_unique<ReloadingStore>();
    store_->m_dwTSPIPAddress = AddressOf("127.0.0.1");
    store_->m_iTSPSyncPort = port_;
  }
  void TearDown() override { store_->SetNotifyTarget(nullptr); }
  // Starts the thread and waits until its port listens. A capture the test holds keeps the
  // texts of an earlier start, so this start's own trace line is the one waited for.
  void Start() {
    platform::DebugOutputCapture trace;
    const std::string listening = "Revi_3de DBA: Configuration listener port Listening - ok\n";
    const size_t before = TracedCount(trace, listening);
    store_->SetNotifyTarget(&client_);
    ASSERT_TRUE(Traced(trace, listening, before + 1));
  }

  std::unique_ptr<ReloadingStore> store_;
  CountingClient client_;
  // The listener's port stays this test's while the listener is stopped and started again.
  ReservedPort reserved_;
  int port_ = reserved_.Port();
};

TEST_F(NotifyThreadTest, EachNoticeReloadsTheStoreAndTellsTheClientInTurn) {
  platform::EventLogCapture log;
  ASSERT_NO_FATAL_FAILURE(Start());
  for (int k = 1; k <= 2; ++k) {
    const int fd = Connect(port_);
    ASSERT_GE(fd, 0);
    Send(fd, kNotice);
    ASSERT_TRUE(client_.changes.WaitFor(k));
    EXPECT_EQ(k, store_->loads.Count());
    EXPECT_TRUE(ClosedByPeer(fd));
    ::close(fd);
  }
  store_->SetNotifyTarget(nullptr);  // the thread's last event is written once it has ended
  std::vector<std::string> texts;
  for (const auto& r : Events4038(log)) texts.push_back(r.strings.at(0));
  const std::string accepted =
      "Revi_3de DBA: CConfigListenerPort::OnAccept callback function called";
  const std::string called = "Revi_3de DBA: TSP's OnConfigChange callback function called";
  EXPECT_EQ((std::vector<std::string>{accepted, called, accepted, called}), texts);
}

// The fault this guards against: a connection that sends part of a notice and stays open held
// the thread for ever, and every later notice was lost.
TEST_F(NotifyThreadTest, AConnectionThatSendsTwoOctetsAndStaysOpenDoesNotStopTheNextNotice) {
  platform::ManualClock clock;
  platform::ScopedClock installed(clock);
  ASSERT_NO_FATAL_FAILURE(Start());
  const int stalled = Connect(port_);
  ASSERT_GE(stalled, 0);
  Send(stalled, {0x26, 0x80});
  const int next = Connect(port_);
  ASSERT_GE(next, 0);
  Send(next, kNotice);
  ASSERT_TRUE(AdvanceUntil(clock, [&] { return client_.changes.Count() >= 1; }));
  EXPECT_TRUE(ClosedByPeer(stalled));
  EXPECT_EQ(1, client_.changes.Count());
  ::close(stalled);
  ::close(next);
}

TEST_F(NotifyThreadTest, StartingTracesThePortAndStoppingClosesIt) {
  platform::DebugOutputCapture trace;
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_TRUE(Traced(trace, "Revi_3de DBA: CConfigNotifyThread::InitInstance\n"));
  EXPECT_TRUE(Traced(trace, "CConfigListenerPort::CConfigListenerPort()\n"));
  EXPECT_TRUE(Traced(trace, "Revi_3de DBA: Created Configuration listener port\n"));
  // A second target while the thread runs starts nothing more.
  CountingClient other;
  store_->SetNotifyTarget(&other);
  store_->SetNotifyTarget(nullptr);
  EXPECT_EQ(-1, Connect(port_));
  // Started again, it listens again.
  ASSERT_NO_FATAL_FAILURE(Start());
  const int fd = Connect(port_);
  ASSERT_GE(fd, 0);
  Send(fd, kNotice);
  EXPECT_TRUE(client_.changes.WaitFor(1));
  EXPECT_EQ(0, other.changes.Count());
  ::close(fd);
}

TEST_F(NotifyThreadTest, APortInUseIsTracedWithItsErrorAndTheThreadStillStops) {
  const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  ::setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);  // beside the reservation
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port_));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, ::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a));
  ASSERT_EQ(0, ::listen(holder, 1));
  platform::DebugOutputCapture trace;
  store_->SetNotifyTarget(&client_);
  EXPECT_TRUE(Traced(trace, "Revi_3de DBA: Failed creating Configuration listener port\n"
                            "Revi_3de DBA: GetLastError: 10048\n"));
  EXPECT_EQ(std::string::npos, trace.Joined().find("Listening"));
  store_->SetNotifyTarget(nullptr);
  ::close(holder);
}

}  // namespace
}  // namespace revi3de
