// The link against peers that close abruptly, send garbage or stop reading: what was received
// before a close reaches the sink, every accepted request ends with exactly one Send event, and
// a stream out of step closes the line with an error.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "Asn1/tests/core_fixture.h"
#include "testing/pbxsim/pbx_simulator.h"

namespace asn1test {
namespace {

using pbxsim::Millis;
using Log = std::vector<std::string>;

constexpr Millis kWait(20000);

bool PumpUntil(TestCore& core, const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + kWait;
  while (std::chrono::steady_clock::now() < limit) {
    core.Pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return done();
}

// A message that carries its number.
Bytes Numbered(int n, size_t size = 6) {
  Bytes b(size, 0xA1);
  b[0] = static_cast<BYTE>(n >> 16);
  b[1] = static_cast<BYTE>(n >> 8);
  b[2] = static_cast<BYTE>(n);
  return b;
}

class LinkFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core.CreateWindow());
    core.SetOutputQueueSize(-1);
    core.SetTransmissionInterval(0);
  }
  // Connects to the simulator (started on first use) as its index-th connection.
  void Connect(int receive_buffer = 0) {
    if (!started) {
      if (receive_buffer) sim.SetReceiveBufferSize(receive_buffer);
      ASSERT_TRUE(sim.Start());
      started = true;
    }
    ASSERT_TRUE(core.ConnectTcp(sim.Port(), "127.0.0.1")) << std::hex << GetLastError();
    ASSERT_TRUE(PumpUntil(core, [&] { return !core.log.empty(); }));
    ASSERT_EQ(core.Take(), Log{"Connect"});
    conn = sim.WaitForConnection(connections++, kWait);
    ASSERT_TRUE(conn);
  }
  bool Logged(const std::string& entry) {
    for (const std::string& s : core.log) {
      if (s == entry) return true;
    }
    return false;
  }
  // The Send events of the log, by request id, in the order they came.
  std::vector<std::pair<DWORD, std::string>> Sends() {
    std::vector<std::pair<DWORD, std::string>> out;
    for (const std::string& s : core.log) {
      if (s.rfind("Send ", 0) != 0) continue;
      out.emplace_back(static_cast<DWORD>(std::stoul(s.substr(14))), s.substr(5, 8));
    }
    return out;
  }

  pbxsim::PbxSimulator sim;
  bool started = false;
  size_t connections = 0;
  TestCore core;
  std::shared_ptr<pbxsim::SimConnection> conn;
};

// The peer's last message and its close arrive together, again and again: the message always
// reaches the sink, before the disconnect.
TEST_F(LinkFaults, TheLastMessageBeforeAPeerCloseIsAlwaysReceived) {
  const Bytes rlre = {0x63, 0x03, 0x80, 0x01, 0x00};
  const Bytes abrt = {0x64, 0x03, 0x80, 0x01, 0x01};
  for (int i = 0; i < 20; ++i) {
    Connect();
    ASSERT_TRUE(conn->SendThenClose({i % 2 ? abrt : rlre}));
    ASSERT_TRUE(PumpUntil(core, [&] { return Logged("Disconnect 00002746"); })) << i;
    EXPECT_EQ(core.Take(), (Log{"Receive 00000000 5", "Disconnect 00002746"})) << i;
    ASSERT_FALSE(core.received.empty()) << i;
    EXPECT_EQ(core.received.back(), i % 2 ? abrt : rlre);
    core.CloseConnection();
  }
}

// A flood the sink has not taken yet when the peer closes is delivered whole and in order.
TEST_F(LinkFaults, AFloodThePeerClosesBehindReachesASlowSinkWhole) {
  Connect();
  constexpr int kMessages = 20000;
  std::vector<Bytes> flood;
  for (int i = 0; i < kMessages; ++i) flood.push_back(Numbered(i));
  ASSERT_TRUE(conn->SendThenClose(flood));
  // The sink looks only once the link has seen the close.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(PumpUntil(core, [&] { return Logged("Disconnect 00002746"); }));
  ASSERT_EQ(core.received.size(), static_cast<size_t>(kMessages));
  for (int i = 0; i < kMessages; ++i) ASSERT_EQ(core.received[i], Numbered(i)) << i;
  EXPECT_EQ(core.log.back(), "Disconnect 00002746");
}

// Segments out of sequence arrive while requests wait behind a peer that does not read: the
// requests are still sent once each, in order, and each is confirmed exactly once.
TEST_F(LinkFaults, AFailedReassemblyNeverEndsARequest) {
  Connect(4096);
  conn->StopReading();
  constexpr int kRequests = 300;
  for (int id = 1; id <= kRequests; ++id) ASSERT_TRUE(core.Data(static_cast<DWORD>(id), 20000));
  core.Pump();
  for (int i = 0; i < 5; ++i) {
    conn->SendRaw({0x26, 0x02, 0x02, 0xA1, 0x00});  // the first of three segments
    conn->SendRaw({0x26, 0x00, 0x02, 0xA1, 0x00});  // the last: the middle one is missing
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    core.Pump();
  }
  conn->SendMessage({0xA1, 0x03, 0x02, 0x01, 0x07});
  conn->ResumeReading();
  ASSERT_TRUE(PumpUntil(core, [&] { return Sends().size() >= kRequests; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  core.Pump();
  const auto sends = Sends();
  ASSERT_EQ(sends.size(), static_cast<size_t>(kRequests));
  for (int id = 1; id <= kRequests; ++id) {
    EXPECT_EQ(sends[id - 1], (std::pair<DWORD, std::string>(id, "00000000"))) << id;
  }
  EXPECT_TRUE(Logged("Receive 00000000 5"));
  for (int id = 1; id <= kRequests; ++id) {
    auto got = conn->WaitForMessage(kWait);
    ASSERT_TRUE(got) << id;
    ASSERT_EQ(got->size(), 20000u);
    EXPECT_EQ((*got)[0], static_cast<BYTE>(id)) << id;
  }
  EXPECT_FALSE(conn->WaitForMessage(Millis(20)));
  EXPECT_TRUE(core.IsConnected());
}

// Garbage where a block should begin, or a stream of zeros: the client hears an error, the line
// is closed (the link cannot find its step again) and the event log gets a line, not thousands.
TEST_F(LinkFaults, AStreamOutOfStepIsAnErrorAndClosesTheLine) {
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"random octets", pbxsim::Garbage(3000, 7)},
      {"zeros", Bytes(32 * 1024, 0)},
  };
  ASSERT_NE(cases[0].bytes[0], pbxsim::kBlockMark);
  for (const Case& c : cases) {
    Connect();
    conn->SendMessage({0xA1, 0x03, 0x02, 0x01, 0x01});
    Bytes stream = c.bytes;
    for (int i = 0; i < 1000; ++i) {
      const Bytes block = pbxsim::SingleBlock(Numbered(i));
      stream.insert(stream.end(), block.begin(), block.end());
    }
    conn->SendRaw(stream);
    ASSERT_TRUE(PumpUntil(core, [&] { return Logged("Disconnect 8004101A"); })) << c.what;
    EXPECT_EQ(core.Take(),
              (Log{"Receive 00000000 5", "event 1001", "Error 8004101A", "Disconnect 8004101A"}))
        << c.what;
    EXPECT_TRUE(conn->WaitForClosed(kWait)) << c.what;
    SetLastError(0);
    EXPECT_FALSE(core.Data(1));
    EXPECT_EQ(GetLastError(), 0x80041002u);
    core.CloseConnection();
  }
}

// Requests waiting behind a peer that does not read, when the line goes down or the client
// closes: each ends with exactly one Send event, successes first, in the order accepted.
TEST_F(LinkFaults, EveryAcceptedRequestEndsWithExactlyOneSendEvent) {
  for (bool reset : {true, false}) {
    Connect(4096);
    conn->StopReading();
    constexpr int kRequests = 400;
    for (int id = 1; id <= kRequests; ++id) ASSERT_TRUE(core.Data(static_cast<DWORD>(id), 20000));
    // Let the line take what it can.
    for (int i = 0; i < 20; ++i) {
      core.Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (reset) {
      conn->Reset();
      ASSERT_TRUE(PumpUntil(core, [&] { return Sends().size() >= kRequests; }));
    } else {
      core.CloseConnection();
      core.Pump();
    }
    const auto sends = Sends();
    ASSERT_EQ(sends.size(), static_cast<size_t>(kRequests)) << reset;
    size_t delivered = 0;
    while (delivered < sends.size() && sends[delivered].second == "00000000") ++delivered;
    EXPECT_LT(delivered, static_cast<size_t>(kRequests)) << "the peer did not read";
    for (size_t i = 0; i < sends.size(); ++i) {
      EXPECT_EQ(sends[i].first, i + 1) << reset;
      if (i >= delivered) {
        EXPECT_EQ(sends[i].second, "80041015") << reset << " " << i;
      }
    }
    core.CloseConnection();
    core.Take();
  }
}

// A message longer than a block holds is refused by the request even when it would wait.
TEST_F(LinkFaults, AMessageLongerThanABlockIsRefusedAtOnce) {
  core.SetTransmissionInterval(100);
  Connect();
  ASSERT_TRUE(core.Data(1));  // goes at once and starts the pacing timer: the next ones wait
  SetLastError(0);
  EXPECT_FALSE(core.Data(2, 31751));
  EXPECT_EQ(GetLastError(), 0x80041009u);
  ASSERT_TRUE(core.Data(3, 31750));
  ASSERT_TRUE(PumpUntil(core, [&] { return Sends().size() >= 2; }));
  EXPECT_EQ(core.Take(), (Log{"Send 00000000 1", "Send 00000000 3"}));
  auto first = conn->WaitForMessage(kWait);
  auto second = conn->WaitForMessage(kWait);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second->size(), 31750u);
}

// Without an interval the budget of 50 a second is used up at once; the queue limit still holds
// while the core waits for the next second.
TEST_F(LinkFaults, WithoutIntervalTheQueueNeverGrowsBeyondItsLimit) {
  core.SetOutputQueueSize(100);
  Connect();
  int refused = 0;
  for (int id = 1; id <= 2000; ++id) {
    SetLastError(0);
    if (!core.Data(static_cast<DWORD>(id))) {
      EXPECT_EQ(GetLastError(), 0x80041003u);
      ++refused;
    }
    if (id % 20 == 0) core.Pump();
  }
  EXPECT_LE(core.GetHighWaterMark(), 100);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace asn1test
