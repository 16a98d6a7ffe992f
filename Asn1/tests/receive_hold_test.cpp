// What a connection holds for a client that does not keep up: at the limit the link stops taking
// from the line and goes on once the client has taken its messages; nothing is lost and the
// order holds, a close of the peer behind the flood included.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "Asn1/tests/core_fixture.h"
#include "platform/registry.h"
#include "testing/fakecapi/fake_capi.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/pbxsim/v24_peer.h"

namespace asn1test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWait = std::chrono::seconds(20);

bool PumpUntil(TestCore& core, const std::function<bool()>& done) {
  const auto limit = Clock::now() + kWait;
  while (Clock::now() < limit) {
    core.Pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return done();
}

// Waits without taking any event, as a client whose thread hangs.
bool WaitUntil(const std::function<bool()>& done) {
  const auto limit = Clock::now() + kWait;
  while (Clock::now() < limit && !done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

Bytes Numbered(int n) {
  return {
      0xA1, 0x07, 0x02, 0x01, 0x01, 0x02, 0x02, static_cast<BYTE>(n >> 8), static_cast<BYTE>(n)};
}

int NumberOf(const Bytes& b) { return b.size() == 9 ? b[7] * 256 + b[8] : -1; }

// The first message out of order, or -1 when every one of count came once, in order.
int FirstOutOfOrder(const std::vector<Bytes>& received, int count) {
  for (int i = 0; i < count; ++i) {
    if (i >= static_cast<int>(received.size()) || NumberOf(received[i]) != i) return i;
  }
  return received.size() == static_cast<size_t>(count) ? -1 : count;
}

TEST(ReceiveHold, TcpStopsReadingAtTheLimitAndLosesNothing) {
  constexpr int kMessages = 20000;       // 1.46 MB as the limit counts them
  constexpr int64_t kLimit = 16 * 1024;  // a few hundred messages
  // One read past the limit at most: 64 KiB of 12-octet blocks.
  constexpr int64_t kBound = kLimit + 65536 / 12 * (9 + CSTA_RECEIVE_RECORD_OCTETS);
  for (bool close_behind : {false, true}) {
    const std::string what = close_behind ? "closed behind" : "left open";
    pbxsim::PbxSimulator sim;
    ASSERT_TRUE(sim.Start());
    TestCore core;
    ASSERT_TRUE(core.CreateWindow());
    EXPECT_EQ(core.GetReceiveLimit(), CSTA_DEFAULT_RECEIVE_LIMIT);
    core.SetReceiveLimit(kLimit);
    core.SetOutputQueueSize(-1);
    core.SetTransmissionInterval(0);
    ASSERT_TRUE(core.ConnectTcp(sim.Port(), "127.0.0.1"));
    ASSERT_TRUE(PumpUntil(core, [&] { return !core.log.empty(); }));
    ASSERT_EQ(core.Take(), std::vector<std::string>{"Connect"});
    auto peer = sim.WaitForConnection(0, kWait);
    ASSERT_TRUE(peer);

    std::vector<Bytes> flood;
    for (int i = 0; i < kMessages; ++i) flood.push_back(Numbered(i));
    if (close_behind) {
      ASSERT_TRUE(peer->SendThenClose(flood)) << what;
    } else {
      ASSERT_TRUE(peer->SendCoalesced(flood)) << what;
    }
    // The client takes nothing: the link fills up to the limit and stops there, with the rest
    // of the flood left in the line.
    ASSERT_TRUE(WaitUntil([&] { return core.GetReceiveHeld() >= kLimit; })) << what;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LE(core.GetReceiveHeld(), kBound) << what;

    // The client takes its messages: the link goes on, every message arrives once, in order.
    ASSERT_TRUE(PumpUntil(core, [&] { return core.received.size() >= kMessages; })) << what;
    EXPECT_EQ(FirstOutOfOrder(core.received, kMessages), -1) << what;
    if (close_behind) {
      ASSERT_TRUE(PumpUntil(core, [&] { return !core.IsConnected(); })) << what;
      core.Pump();
      EXPECT_EQ(core.log.back(), "Disconnect 00002746") << what;
      EXPECT_EQ(core.log.size(), static_cast<size_t>(kMessages) + 1) << what;
    } else {
      EXPECT_TRUE(core.IsConnected()) << what;
      ASSERT_TRUE(core.Data(7)) << what;
      auto got = peer->WaitForMessage(std::chrono::duration_cast<pbxsim::Millis>(kWait));
      ASSERT_TRUE(got) << what;
    }
    EXPECT_EQ(core.GetReceiveHeld(), 0) << what;
  }
}

// Over ISDN S0 the indications wait in the CAPI queue while the limit is reached.
TEST(ReceiveHold, S0StopsFetchingAtTheLimitAndLosesNothing) {
  fakecapi::FakeCapi& pbx = fakecapi::FakeCapi::Instance();
  pbx.Install();
  TestCore core;
  ASSERT_TRUE(core.CreateWindow());
  core.SetReceiveLimit(1);  // one message
  core.SetOutputQueueSize(-1);
  core.SetTransmissionInterval(0);
  ASSERT_TRUE(core.ConnectS0(1, "4711", nullptr));
  ASSERT_TRUE(PumpUntil(core, [&] { return !core.log.empty(); }));
  ASSERT_EQ(core.Take(), std::vector<std::string>{"Connect"});
  constexpr int kMessages = 40;
  for (int i = 0; i < kMessages; ++i) {
    Bytes block = {0x26, 0x80, 9};
    const Bytes m = Numbered(i);
    block.insert(block.end(), m.begin(), m.end());
    pbx.SendUserData(block);
  }
  ASSERT_TRUE(WaitUntil([&] { return core.GetReceiveHeld() > 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(core.GetReceiveHeld(), 9 + CSTA_RECEIVE_RECORD_OCTETS) << "one message, no more";
  ASSERT_TRUE(PumpUntil(core, [&] { return core.received.size() >= kMessages; }));
  EXPECT_EQ(FirstOutOfOrder(core.received, kMessages), -1);
  core.CloseConnection();
}

// Over V.24 the worker reads no further: the PBX's next block waits unacknowledged in the line.
TEST(ReceiveHold, V24StopsReadingAtTheLimitAndLosesNothing) {
  pbxsim::V24Peer peer;
  std::string error;
  ASSERT_TRUE(peer.Start(&error)) << error;
  ::setenv("ZUDAZAD_COM6", peer.TerminalPath().c_str(), 1);
  TestCore core;
  ASSERT_TRUE(core.CreateWindow());
  core.SetReceiveLimit(1);  // one message
  core.SetOutputQueueSize(-1);
  core.SetTransmissionInterval(0);
  ASSERT_TRUE(core.ConnectV24("COM6", 9600, 20000, 4));
  ASSERT_TRUE(PumpUntil(core, [&] { return !core.log.empty(); }));
  ASSERT_EQ(core.Take(), std::vector<std::string>{"Connect"});
  constexpr int kMessages = 20;
  for (int i = 0; i < kMessages; ++i) ASSERT_TRUE(peer.SendMessage(Numbered(i)));
  ASSERT_TRUE(WaitUntil([&] { return core.GetReceiveHeld() > 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(core.GetReceiveHeld(), 9 + CSTA_RECEIVE_RECORD_OCTETS) << "one message, no more";
  ASSERT_TRUE(PumpUntil(core, [&] { return core.received.size() >= kMessages; }));
  EXPECT_EQ(FirstOutOfOrder(core.received, kMessages), -1);
  core.CloseConnection();
  ::unsetenv("ZUDAZAD_COM6");
}

// The limit a link object starts with comes from its setting; what is not a number of octets
// leaves the default.
TEST(ReceiveHold, TheLimitIsASettingWithADefault) {
  EXPECT_EQ(Asn1ReceiveLimitSetting(), CSTA_DEFAULT_RECEIVE_LIMIT) << "no key";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, CSTA_SETTINGS_KEY, 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(Asn1ReceiveLimitSetting(), CSTA_DEFAULT_RECEIVE_LIMIT) << "no value";
  auto set_dword = [&](DWORD v) {
    return RegSetValueExA(key, CSTA_RECEIVE_LIMIT_VALUE, 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&v), sizeof v);
  };
  ASSERT_EQ(set_dword(100000), ERROR_SUCCESS);
  EXPECT_EQ(Asn1ReceiveLimitSetting(), 100000);
  ASSERT_EQ(set_dword(0), ERROR_SUCCESS);
  EXPECT_EQ(Asn1ReceiveLimitSetting(), 0) << "no limit";
  const char text[] = "1000";
  ASSERT_EQ(RegSetValueExA(key, CSTA_RECEIVE_LIMIT_VALUE, 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(text), sizeof text),
            ERROR_SUCCESS);
  EXPECT_EQ(Asn1ReceiveLimitSetting(), CSTA_DEFAULT_RECEIVE_LIMIT) << "text";
  RegDeleteValueA(key, CSTA_RECEIVE_LIMIT_VALUE);
  RegCloseKey(key);
}

}  // namespace
}  // namespace asn1test
