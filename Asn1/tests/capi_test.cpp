// The CAPI 2.0 access against the fake CAPI module: the octets of every message it puts, what
// it makes of each message it reads, and how it opens and closes.
#include "Asn1/capi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Asn1/asn1_errors.h"
#include "platform/clock.h"
#include "testing/fakecapi/fake_capi.h"

namespace {

using fakecapi::Bytes;
using fakecapi::Config;
using fakecapi::FakeCapi;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

template <typename F>
Config With(F change) {
  Config config;
  change(config);
  return config;
}

class RecordingCapi : public CCstaCapi {
 public:
  ~RecordingCapi() override { Close(); }
  std::vector<std::string> events;
  std::vector<Bytes> data;
  std::vector<WORD> confirmations;

 protected:
  void OnSignal(DWORD) override {}
  void OnConnected() override { events.push_back("connected"); }
  void OnDisconnected() override { events.push_back("disconnected"); }
  void OnData(const BYTE* p, DWORD n) override {
    events.push_back("data");
    data.emplace_back(p, p + n);
  }
  void OnSendConfirmed(WORD info) override {
    events.push_back("confirmed");
    confirmations.push_back(info);
  }
  void OnFlowControl(bool not_ready) override {
    events.push_back(not_ready ? "not ready" : "ready");
  }
};

class CapiTest : public ::testing::Test {
 protected:
  void SetUp() override { FakeCapi::Instance().Install(); }
  FakeCapi& Pbx() { return FakeCapi::Instance(); }
  // Opens towards "12" and brings the call up.
  void Connect(RecordingCapi& capi) {
    ASSERT_TRUE(capi.Open(1, "12", nullptr));
    ASSERT_TRUE(capi.ProcessMessages());  // LISTEN_CONF, CONNECT_CONF, CONNECT_ACTIVE_IND
    ASSERT_THAT(capi.events, ElementsAre("connected"));
    capi.events.clear();
  }
  size_t Count(WORD command) { return Pbx().SentOf(command).size(); }
};

TEST(CapiMessages, TheOctetsOfEveryMessageSent) {
  const CapiAddress call{1, 1, 0};
  const BYTE ab[] = {0x41, 0x42};
  struct Case {
    const char* name;
    CapiMessage built;
    Bytes expected;
  } cases[] = {
      {"CONNECT_REQ to 12",
       CapiConnectReq(1, 1, 1, "12"),
       {0x24, 0x00, 0x01, 0x00, 0x02, 0x80, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x07, 0x00, 0x03, 0x81, 0x31, 0x32, 0x00, 0x00, 0x00, 0x00, 0x04, 0x88,
        0xC0, 0xC2, 0xE2, 0x00, 0x00, 0x06, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00}},
      {"CONNECT_REQ to an empty number",
       CapiConnectReq(1, 1, 1, ""),
       {0x22, 0x00, 0x01, 0x00, 0x02, 0x80, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x07, 0x00, 0x01, 0x81, 0x00, 0x00, 0x00, 0x00, 0x04, 0x88, 0xC0, 0xC2,
        0xE2, 0x00, 0x00, 0x06, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00}},
      {"INFO_REQ with 41 42",
       CapiInfoReq(1, 1, call, ab, 2),
       {0x17, 0x00, 0x01, 0x00, 0x08, 0x80, 0x01, 0x00, 0x01, 0x01, 0x00, 0x00,
        0x00, 0x09, 0x02, 0x01, 0x00, 0x00, 0x03, 0x00, 0x41, 0x42, 0x00}},
      {"LISTEN_REQ", CapiListenReq(1, 0, 1), {0x1A, 0x00, 0x01, 0x00, 0x05, 0x80, 0x00, 0x00, 0x01,
                                              0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00,
                                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"DISCONNECT_REQ",
       CapiDisconnectReq(1, 5, call),
       {0x0D, 0x00, 0x01, 0x00, 0x04, 0x80, 0x05, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00}},
      {"INFO_RESP",
       CapiResponse(1, CAPI_INFO_RESP, 0x1234, call),
       {0x0E, 0x00, 0x01, 0x00, 0x08, 0x83, 0x34, 0x12, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) EXPECT_THAT(c.built, ElementsAreArray(c.expected)) << c.name;
}

TEST(CapiMessages, LengthsThatWouldWrapTheirOctetAreRefused) {
  const Bytes data(249, 0x55);
  EXPECT_TRUE(CapiInfoReq(1, 0, {}, data.data(), 249).empty());
  const CapiMessage longest = CapiInfoReq(1, 0, {}, data.data(), 248);
  ASSERT_EQ(longest.size(), 21u + 248u);
  EXPECT_EQ(longest[13], 255);  // Additional Info
  EXPECT_EQ(longest[18], 249);  // user-user data
  EXPECT_TRUE(CapiConnectReq(1, 0, 1, std::string(255, '1')).empty());
  EXPECT_EQ(CapiConnectReq(1, 0, 1, std::string(254, '1'))[14], 255);
}

TEST(CapiMessages, EveryLengthIsCheckedAgainstTheMessage) {
  CapiIndication out;
  // Header too short, total length beyond what is there, below the header.
  const Bytes short_header{0x0B, 0, 1, 0, 8, 0x82, 0, 0, 1, 1, 0};
  EXPECT_FALSE(CapiDecode(short_header.data(), 11, &out));
  Bytes info_ind{0x13, 0, 1, 0, 0x08, 0x82, 0, 0, 1, 1, 0, 0, 0x7E, 0, 0x04, 0, 'a', 'b', 'c'};
  EXPECT_FALSE(CapiDecode(info_ind.data(), 18, &out));
  ASSERT_TRUE(CapiDecode(info_ind.data(), 19, &out));
  EXPECT_TRUE(out.bHasUserData);
  EXPECT_EQ(Bytes(out.pUserData, out.pUserData + out.dwUserDataLength), (Bytes{'a', 'b', 'c'}));
  // An element longer than the message, an empty element, no element at all.
  info_ind[14] = 0x05;
  ASSERT_TRUE(CapiDecode(info_ind.data(), 19, &out));
  EXPECT_FALSE(out.bHasUserData);
  info_ind[14] = 0x00;
  ASSERT_TRUE(CapiDecode(info_ind.data(), 19, &out));
  EXPECT_FALSE(out.bHasUserData);
  const Bytes no_element{0x0E, 0, 1, 0, 0x08, 0x82, 0, 0, 1, 1, 0, 0, 0x7E, 0};
  ASSERT_TRUE(CapiDecode(no_element.data(), 14, &out));
  EXPECT_TRUE(out.bHasInfo);
  EXPECT_FALSE(out.bHasUserData);
  const Bytes no_info{0x0D, 0, 1, 0, 0x08, 0x82, 0, 0, 1, 1, 0, 0, 0x7E};
  ASSERT_TRUE(CapiDecode(no_info.data(), 13, &out));
  EXPECT_FALSE(out.bHasInfo);
  // CONNECT_IND whose calling number struct runs past the end.
  const Bytes connect_ind{0x13, 0, 1, 0, 0x02, 0x82, 0, 0, 1, 2, 0, 0, 7, 0, 0, 0x06, 1, 0x80, '1'};
  ASSERT_TRUE(CapiDecode(connect_ind.data(), 19, &out));
  EXPECT_FALSE(out.bHasCallingNumber);
}

TEST_F(CapiTest, OpenListensThenCallsTheNumberAndAnswersTheCall) {
  RecordingCapi capi;
  Connect(capi);
  const auto sent = Pbx().Sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], CapiListenReq(1, 0, 1));
  EXPECT_EQ(sent[1], CapiConnectReq(1, 1, 1, "12"));
  EXPECT_EQ(sent[2][4], 0x03);  // CONNECT_ACTIVE_RESP, with the indication's number
  EXPECT_EQ(sent[2][5], 0x83);
  EXPECT_EQ(sent[2].size(), 14u);
  // The call's PLCI goes into the data that follows.
  const BYTE ab[] = {0x41, 0x42};
  ASSERT_TRUE(capi.InfoReqUserData(ab, 2));
  EXPECT_EQ(Pbx().SentOf(CAPI_INFO_REQ).at(0), CapiInfoReq(1, 2, {1, 1, 0}, ab, 2));
}

TEST_F(CapiTest, IndicationsAreAnsweredAndReported) {
  RecordingCapi capi;
  Connect(capi);
  Pbx().SendUserData({0x26, 0x80, 0x01, 0x41});
  Pbx().SendUserData({}, 0x00);  // discriminator only: nothing to deliver
  Pbx().SendInfo(0x7E, {});      // an empty element
  Pbx().SendInfo(0x18, {0x89});  // another element: answered, ignored
  Pbx().SendCongestion(true);
  Pbx().SendCongestion(false);
  Pbx().Inject({0x0F, 0, 1, 0, 0x03, 0x82, 9, 0, 1, 1, 0, 0, 0, 0, 0});  // second active: ignored
  ASSERT_TRUE(capi.ProcessMessages());
  EXPECT_THAT(capi.events, ElementsAre("data", "not ready", "ready"));
  EXPECT_THAT(capi.data, ElementsAre(Bytes{0x26, 0x80, 0x01, 0x41}));
  EXPECT_EQ(Count(CAPI_INFO_RESP), 6u);
  EXPECT_EQ(Count(CAPI_CONNECT_ACTIVE_RESP), 1u);
}

TEST_F(CapiTest, ConfirmationsCarryTheirInfo) {
  RecordingCapi capi;
  Connect(capi);
  Pbx().Confirm(0x0000);
  Pbx().Confirm(0x2002);
  Pbx().Inject({0x0C, 0, 1, 0, 0x08, 0x81, 0, 0, 1, 1, 0, 0});  // too short for its Info
  ASSERT_TRUE(capi.ProcessMessages());
  EXPECT_THAT(capi.confirmations, ElementsAre(0x0000, 0x2002, 0xFFFF));
}

TEST_F(CapiTest, OnlyThePbxNumberMayCallIn) {
  RecordingCapi capi;
  Connect(capi);
  Pbx().CallIn("12");
  Pbx().CallIn("99");
  Pbx().CallIn("123");
  Pbx().CallIn("");
  ASSERT_TRUE(capi.ProcessMessages());
  const auto responses = Pbx().SentOf(CAPI_CONNECT_RESP);
  ASSERT_EQ(responses.size(), 4u);
  const WORD rejects[] = {0, 2, 2, 2};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(responses[i].size(), 14u);
    EXPECT_EQ(responses[i][12] | (responses[i][13] << 8), rejects[i]) << i;
  }
}

TEST_F(CapiTest, ACallClearedByThePbxIsReportedOnce) {
  RecordingCapi capi;
  Connect(capi);
  Pbx().ClearCall();
  ASSERT_TRUE(capi.ProcessMessages());
  EXPECT_THAT(capi.events, ElementsAre("disconnected"));
  EXPECT_EQ(Count(CAPI_DISCONNECT_RESP), 1u);
  capi.Close();  // no call: released at once, no DISCONNECT_REQ
  EXPECT_EQ(Count(CAPI_DISCONNECT_REQ), 0u);
  EXPECT_EQ(Pbx().Releases(), 1);
}

TEST_F(CapiTest, CloseClearsAnActiveCallWithoutReportingIt) {
  RecordingCapi capi;
  Connect(capi);
  capi.Close();
  EXPECT_EQ(Count(CAPI_DISCONNECT_REQ), 1u);
  EXPECT_EQ(Count(CAPI_DISCONNECT_RESP), 1u);
  EXPECT_THAT(capi.events, IsEmpty());
  EXPECT_EQ(Pbx().Releases(), 1);
  EXPECT_FALSE(Pbx().Registered());
  capi.Close();  // nothing open: nothing happens
  EXPECT_EQ(Pbx().Releases(), 1);
}

TEST_F(CapiTest, CloseGivesUpOnADisconnectThatNeverComes) {
  Config config;
  config.answer_disconnect = false;
  Pbx().SetConfig(config);
  RecordingCapi capi;
  Connect(capi);
  platform::ManualClock clock(1000);
  platform::ScopedClock use(clock);
  std::atomic<bool> done{false};
  std::thread mover([&] {
    while (!done) {
      clock.Advance(100);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const std::uint64_t start = clock.NowMs();
  capi.Close();
  const std::uint64_t waited = clock.NowMs() - start;
  done = true;
  mover.join();
  EXPECT_GE(waited, CCstaCapi::kCloseWaitMs);
  EXPECT_EQ(Pbx().Releases(), 1);
  EXPECT_FALSE(Pbx().Registered());
}

TEST_F(CapiTest, OpenFailsWithTheErrorOfTheStepThatFailed) {
  struct Case {
    const char* name;
    Config config;
    BYTE controller;
    const char* dll;
    DWORD error;
  } cases[] = {
      {"no such module", {}, 1, "nocapi.dll", ERROR_MOD_NOT_FOUND},
      {"outside the plug-in directory", {}, 1, "/etc/passwd", ERROR_ACCESS_DENIED},
      {"an entry point missing", With([](Config& c) { c.omit_entry = "CAPI_GET_SERIAL_NUMBER"; }),
       1, nullptr, ERROR_PROC_NOT_FOUND},
      {"not installed", With([](Config& c) { c.installed = 0x1009; }), 1, nullptr, 0x1009},
      {"too few controllers", With([](Config& c) { c.controllers = 1; }), 2, nullptr, 0x2002},
      {"registration refused", With([](Config& c) { c.register_result = 0x1008; }), 1, nullptr,
       0x1008},
  };
  for (const Case& c : cases) {
    FakeCapi::Instance().Install(c.config);
    RecordingCapi capi;
    SetLastError(0);
    EXPECT_FALSE(capi.Open(c.controller, "12", c.dll)) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
    EXPECT_FALSE(Pbx().Registered()) << c.name;
    EXPECT_THAT(Pbx().Sent(), IsEmpty()) << c.name;
  }
}

}  // namespace
