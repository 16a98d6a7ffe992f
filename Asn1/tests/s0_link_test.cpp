// The ISDN S0 link under the connection core, against the fake CAPI module playing the PBX.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "Asn1/capi_messages.h"
#include "Asn1/s0_link.h"
#include "Asn1/tests/core_fixture.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "testing/fakecapi/fake_capi.h"

namespace asn1test {
namespace {

using fakecapi::Config;
using fakecapi::FakeCapi;
using Log = std::vector<std::string>;

constexpr auto kWait = std::chrono::seconds(10);

bool PumpUntil(TestCore& core, const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + kWait;
  while (std::chrono::steady_clock::now() < limit) {
    core.Pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return done();
}

// A CSTA block of Phase 3 as the PBX sends it.
Bytes Block(const Bytes& data) {
  Bytes b{0x26, static_cast<BYTE>(0x80 | (data.size() >> 8)), static_cast<BYTE>(data.size())};
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

class S0Link : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core.CreateWindow());
    core.SetOutputQueueSize(-1);
    core.SetTransmissionInterval(0);
  }
  void Install(const Config& config = {}) { Pbx().Install(config); }
  FakeCapi& Pbx() { return FakeCapi::Instance(); }
  void Connect() {
    ASSERT_TRUE(core.ConnectS0(1, "4711", nullptr)) << std::hex << GetLastError();
    ASSERT_TRUE(PumpUntil(core, [&] { return !core.log.empty(); }));
    ASSERT_EQ(core.Take(), Log{"Connect"});
  }
  bool WaitLog(size_t n) {
    return PumpUntil(core, [&] { return core.log.size() >= n; });
  }

  TestCore core;
};

TEST_F(S0Link, MessagesTravelBothWaysAsUserUserInformation) {
  Install();
  Connect();
  ASSERT_TRUE(core.Data(1, 3));
  ASSERT_TRUE(core.Data(2, 2));
  ASSERT_TRUE(WaitLog(2));
  EXPECT_EQ(core.Take(), (Log{"Send 00000000 1", "Send 00000000 2"}));
  EXPECT_EQ(Pbx().UserData(), (std::vector<Bytes>{Block({1, 1, 1}), Block({2, 2})}));
  // The element sent starts with the discriminator 0x00; the one received loses its own.
  const auto infos = Pbx().SentOf(CAPI_INFO_REQ);
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[0][19], 0x00);
  EXPECT_EQ(infos[0][9], 1);  // the call's PLCI
  Pbx().SendUserData(Block({0xA1, 0x02, 0x05, 0x00}), 0x08);
  ASSERT_TRUE(WaitLog(1));
  EXPECT_EQ(core.Take(), Log{"Receive 00000000 4"});
  EXPECT_EQ(core.received.back(), (Bytes{0xA1, 0x02, 0x05, 0x00}));
}

TEST_F(S0Link, TheLinkIsUpOnlyOnceTheCallIs) {
  Config config;
  config.answer = Config::kSilent;
  Install(config);
  ASSERT_TRUE(core.ConnectS0(1, "4711", nullptr));
  ASSERT_TRUE(Pbx().WaitUntil([&] { return Pbx().SentCountLocked() >= 2; }));  // CONNECT_REQ
  core.Pump();
  EXPECT_TRUE(core.log.empty());
  EXPECT_FALSE(core.Data(1));                                            // nothing to send on
  Pbx().Inject({0x0F, 0, 1, 0, 0x03, 0x82, 0, 0, 1, 1, 0, 0, 0, 0, 0});  // CONNECT_ACTIVE_IND
  ASSERT_TRUE(WaitLog(1));
  EXPECT_EQ(core.Take(), Log{"Connect"});
}

TEST_F(S0Link, ARefusedCallAndALostLineBringTheLinkDown) {
  Config refuse;
  refuse.answer = Config::kRefuse;
  Install(refuse);
  ASSERT_TRUE(core.ConnectS0(1, "4711", nullptr));
  ASSERT_TRUE(WaitLog(1));
  EXPECT_EQ(core.Take(), Log{"Disconnect 8004100D"});
  core.CloseConnection();

  Install();
  Connect();
  Pbx().ClearCall();
  ASSERT_TRUE(WaitLog(1));
  EXPECT_EQ(core.Take(), Log{"Disconnect 8004100D"});
  EXPECT_EQ(Pbx().SentOf(CAPI_DISCONNECT_RESP).size(), 1u);
}

// User data the PBX indicates after it cleared the call reaches no client: the disconnect is the
// last event of the connection, and the dropped block is traced.
TEST_F(S0Link, DataIndicatedAfterTheCallIsClearedIsDroppedAndTraced) {
  platform::DebugOutputCapture trace;
  Install();
  Connect();
  Pbx().SendUserData(Block({0xA1, 0x02, 0x05, 0x00}));
  Pbx().ClearCall();
  Pbx().SendUserData(Block({0xA1, 0x02, 0x05, 0x01}));
  // The link answers an indication before it looks at the data, so the second answer alone
  // does not show the block handled: the trace written after it does.
  const auto dropped = [&] {
    return trace.Joined().find("CCstaS0Link: 7 octets of user data without a call dropped") !=
           std::string::npos;
  };
  ASSERT_TRUE(PumpUntil(core, [&] {
    return Pbx().SentOf(CAPI_INFO_RESP).size() >= 2 && dropped();
  })) << trace.Joined();
  core.Pump();
  EXPECT_EQ(core.Take(), (Log{"Receive 00000000 4", "Disconnect 8004100D"}));
  ASSERT_EQ(core.received.size(), 1u);
  EXPECT_EQ(core.received[0], (Bytes{0xA1, 0x02, 0x05, 0x00}));
  EXPECT_EQ(Pbx().SentOf(CAPI_INFO_RESP).size(), 2u);
  EXPECT_TRUE(dropped()) << trace.Joined();
}

TEST_F(S0Link, ABlockThePbxRefusesIsReportedAsNotDelivered) {
  Config refuse;
  refuse.info_conf = 0x2002;
  Install(refuse);
  Connect();
  ASSERT_TRUE(core.Data(1));
  ASSERT_TRUE(WaitLog(1));
  EXPECT_EQ(core.Take(), Log{"Send 80041015 1"});
  Pbx().SetConfig(Config{});
  ASSERT_TRUE(core.Data(2));  // the call stays up
  ASSERT_TRUE(WaitLog(1));
  EXPECT_EQ(core.Take(), Log{"Send 00000000 2"});
}

TEST_F(S0Link, ABlockThatCannotBePutBringsTheLinkDown) {
  Config config;
  config.put_result = 0x1108;
  Install(config);
  Connect();
  ASSERT_TRUE(core.Data(1));
  ASSERT_TRUE(WaitLog(2));
  EXPECT_EQ(core.Take(), (Log{"Disconnect 00001108", "Send 80041015 1"}));
}

TEST_F(S0Link, ABlockTooLongForOneElementIsRefused) {
  Install();
  Connect();
  ASSERT_TRUE(core.Data(1, CAPI_MAX_USER_DATA - 3));  // 248 octets with the block header
  ASSERT_TRUE(WaitLog(1));
  EXPECT_EQ(core.Take(), Log{"Send 00000000 1"});
  // Refused as the request is made, so it never counts as sent.
  EXPECT_FALSE(core.Data(2, CAPI_MAX_USER_DATA - 2));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ASN1_E_TOO_LONG));
  core.Pump();
  EXPECT_TRUE(core.log.empty());
  ASSERT_TRUE(core.Data(3));  // and the link goes on
  ASSERT_TRUE(WaitLog(1));
  EXPECT_EQ(core.Take(), Log{"Send 00000000 3"});
}

TEST_F(S0Link, CongestionHoldsBackTheBlockUntilReadyOrTheDeadline) {
  platform::ManualClock clock(5000);
  platform::ScopedClock use(clock);
  Install();
  Connect();
  // Ready without a pending block: only the report.
  Pbx().SendCongestion(false);
  ASSERT_TRUE(WaitLog(1));
  EXPECT_EQ(core.Take(), Log{"Error 8004100F"});

  // Held until the ready report.
  Pbx().SendCongestion(true);
  ASSERT_TRUE(WaitLog(1));
  EXPECT_EQ(core.Take(), Log{"Error 8004100E"});
  ASSERT_TRUE(core.Data(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(Pbx().UserData().empty());
  Pbx().SendCongestion(false);
  ASSERT_TRUE(WaitLog(2));
  EXPECT_EQ(core.Take(), (Log{"Error 8004100F", "Send 00000000 1"}));

  // Held until 11000 ms after the last not-ready report.
  Pbx().SendCongestion(true);
  ASSERT_TRUE(WaitLog(1));
  core.Take();
  ASSERT_TRUE(core.Data(2));
  clock.Advance(6000);
  Pbx().SendCongestion(true);  // starts the 11000 ms anew
  ASSERT_TRUE(WaitLog(1));
  core.Take();
  clock.Advance(10000);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Pbx().UserData().size(), 1u);
  clock.Advance(1000);
  ASSERT_TRUE(WaitLog(1));
  EXPECT_EQ(core.Take(), Log{"Send 00000000 2"});
  EXPECT_EQ(Pbx().UserData().size(), 2u);
}

TEST_F(S0Link, CloseClearsTheCallWithoutALinkDown) {
  Install();
  Connect();
  core.CloseConnection();
  EXPECT_EQ(Pbx().SentOf(CAPI_DISCONNECT_REQ).size(), 1u);
  EXPECT_EQ(Pbx().Releases(), 1);
  core.Pump();
  EXPECT_TRUE(core.log.empty());
}

TEST_F(S0Link, ConnectFailsWhenTheModuleCannotBeOpened) {
  Config config;
  config.installed = 0x1009;
  Install(config);
  EXPECT_FALSE(core.ConnectS0(1, "4711", nullptr));
  EXPECT_EQ(GetLastError(), 0x1009u);
  EXPECT_FALSE(core.ConnectS0(1, "4711", "missing.dll"));
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

}  // namespace
}  // namespace asn1test
