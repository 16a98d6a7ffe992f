// A line's monitor start and its chain of queries through the TAPI host against the simulated
// PBX over TCP: the line in service as an application sees it, in each establish mode, the
// calls that exist at the station when the line opens, a MULAP group, and a call made right
// after the open. Each case starts the provider once, so CTest runs each in a process of its
// own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TSP/Revi_3de/tspi/tests/tapihost_fixture.h"

#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "platform/tapi/tspi.h"
#include "testing/pbxsim/call_road.h"
#include "testing/pbxsim/device_answers.h"
#include "testing/pbxsim/invoke_result.h"
#include "testing/pbxsim/monitor_services.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/pbxsim/script.h"
#include "testing/tapihost/provider_setup.h"
#include "testing/tapihost/tapi_host.h"

namespace {

using namespace tapihost_test;

constexpr DWORD kLineBase = 40;

class MonitorChainThroughHost : public PbxThroughHost {
 protected:
  void SetUp() override {
    if (StartedBefore()) GTEST_SKIP() << "needs a process of its own";
    ASSERT_EQ("", InstallLinkServer(ASN1_SERVER_FILE));
    auto answer = devices_.Responder([this](const Bytes& m) -> std::vector<Bytes> {
      if (IsAarq(m)) return AssociationAccepted();
      return road_.Answer(m);
    });
    const pbxsim::Responder respond = [this, answer](const Bytes& m) -> std::vector<Bytes> {
      const auto invoke = pbxsim::ParseInvoke(m);
      if (holdSnapshots_ && invoke && invoke->operation == 74) return {};
      return answer(m);
    };
    ASSERT_NO_FATAL_FAILURE(StartPbxAndLoad(true, respond, &received_));
  }
  void Start(DWORD mode) {
    StartFromRegistry(*host_, {.pbx_port = sim_->Port(),
                               .establish_mode = mode,
                               .stations = {{"3101", "Anna"}}});
  }
  std::optional<TapiEvent> LineEvent(HTAPILINE line, DWORD message, DWORD state,
                                     std::size_t from = 0) {
    return host_->WaitFor(
        [&](const TapiEvent& e) {
          if (e.kind != TapiEvent::Kind::kLine || e.htLine != line || e.message != message) {
            return false;
          }
          return (message == LINE_ADDRESSSTATE ? e.param2 : e.param1) == state;
        },
        10s, from);
  }

  std::atomic<bool> holdSnapshots_{false};  // the snapshots stay unanswered
  pbxsim::DeviceBook devices_;
  pbxsim::CallRoad road_;
  Received received_;
};

TEST_F(MonitorChainThroughHost, ModeOneDeclaresTheLineInServiceAndSendsItsQueries) {
  Start(1);
  const auto line = host_->OpenLine(kLineBase);
  ASSERT_EQ(0, line.result);
  const auto connected = LineEvent(line.htLine, LINE_LINEDEVSTATE, LINEDEVSTATE_CONNECTED);
  ASSERT_TRUE(connected.has_value());
  const auto inService =
      LineEvent(line.htLine, LINE_LINEDEVSTATE, LINEDEVSTATE_INSERVICE, connected->sequence);
  ASSERT_TRUE(inService.has_value());
  EXPECT_TRUE(LineEvent(line.htLine, LINE_ADDRESSSTATE, LINEADDRESSSTATE_INUSEONE,
                        inService->sequence)
                  .has_value());
  ASSERT_TRUE(received_.WaitFor(74));
  std::vector<int32_t> chain;
  for (int32_t op : received_.Operations()) {
    if (op == 201 || op == 202 || op == 74) chain.push_back(op);
  }
  EXPECT_EQ(chain, (std::vector<int32_t>{201, 202, 74}));
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

TEST_F(MonitorChainThroughHost, ModeTwoGoesInServiceWithTheSnapshot) {
  Start(2);
  const auto line = host_->OpenLine(kLineBase);
  ASSERT_EQ(0, line.result);
  ASSERT_TRUE(LineEvent(line.htLine, LINE_LINEDEVSTATE, LINEDEVSTATE_INSERVICE).has_value());
  EXPECT_TRUE(received_.WaitFor(74));
  EXPECT_TRUE(LineEvent(line.htLine, LINE_ADDRESSSTATE, LINEADDRESSSTATE_INUSEONE).has_value());
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

TEST_F(MonitorChainThroughHost, ALineOpenedWhileTheStationHasTwoCallsReportsBoth) {
  devices_.AddCall("3101", {.callID = {0x00, 0x01}, .simpleState = 51});
  devices_.AddCall("3101", {.callID = {0x00, 0x02}, .simpleState = 52, .route = 1});
  Start(3);
  const auto line = host_->OpenLine(kLineBase);
  ASSERT_EQ(0, line.result);
  const auto state = [&](DWORD s, DWORD mode) {
    return host_->WaitFor(
        [&](const TapiEvent& e) {
          return e.kind == TapiEvent::Kind::kLine && e.message == LINE_CALLSTATE &&
                 e.param1 == s && e.param2 == mode;
        },
        10s);
  };
  const auto established = state(LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED);
  const auto held = state(LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVEHELD);
  ASSERT_TRUE(established.has_value());
  ASSERT_TRUE(held.has_value());
  EXPECT_NE(established->htCall, held->htCall);
  int newCalls = 0;
  for (const TapiEvent& e : host_->Events()) newCalls += e.message == LINE_NEWCALL;
  EXPECT_EQ(newCalls, 2);
  // The outgoing call's origin from the private data of the snapshot.
  EXPECT_TRUE(host_->WaitFor([&](const TapiEvent& e) {
    return e.message == LINE_CALLINFO && e.htCall == held->htCall &&
           e.param1 == LINECALLINFOSTATE_ORIGIN;
  }).has_value());
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

// The group's device information, not its snapshot, puts it in service.
TEST_F(MonitorChainThroughHost, AMulapGroupInModeTwoIsInServiceByItsDeviceInformation) {
  devices_.AddMulapGroup("3101", {"3201", "3202"});
  holdSnapshots_ = true;
  Start(2);
  const auto line = host_->OpenLine(kLineBase);
  ASSERT_EQ(0, line.result);
  ASSERT_TRUE(LineEvent(line.htLine, LINE_LINEDEVSTATE, LINEDEVSTATE_INSERVICE).has_value());
  EXPECT_TRUE(
      LineEvent(line.htLine, LINE_ADDRESSSTATE, LINEADDRESSSTATE_CAPSCHANGE).has_value());
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

TEST_F(MonitorChainThroughHost, ACallMadeRightAfterTheOpenGoesOutBehindTheSnapshot) {
  Start(3);
  const auto line = host_->OpenLine(kLineBase);
  ASSERT_EQ(0, line.result);
  const auto makeCall = host_->Export<decltype(&TSPI_lineMakeCall)>("TSPI_lineMakeCall");
  ASSERT_NE(makeCall, nullptr);
  HDRVCALL hdCall = nullptr;
  const DRV_REQUESTID request = host_->NextRequestID();
  EXPECT_EQ(static_cast<LONG>(request),
            makeCall(request, line.hdLine, reinterpret_cast<HTAPICALL>(0xCA11), &hdCall,
                     reinterpret_cast<LPCWSTR>(u"3102"), 0, nullptr));
  const auto completed = host_->WaitForCompletion(request, 10s);
  ASSERT_TRUE(completed.has_value());
  EXPECT_EQ(0, completed->result);
  const std::vector<int32_t> ops = received_.Operations();
  const auto at = [&](int32_t op) { return std::find(ops.begin(), ops.end(), op) - ops.begin(); };
  ASSERT_LT(at(10), static_cast<long>(ops.size()));
  EXPECT_LT(at(74), at(10));
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

// The station leaves service and comes back, as the application sees its line: outside mode 2
// the line is disconnected and connected again; in mode 2 it stays connected, leaves service
// and returns to it with its address in use. (The phone's side of the cycle is in
// phone_tapihost_test.cpp.)
struct OutageCase {
  DWORD mode;
  std::vector<DWORD> outage;  // the line device states, in order
  std::vector<DWORD> back;
};

class OutageThroughHost : public MonitorChainThroughHost,
                          public ::testing::WithParamInterface<OutageCase> {};

TEST_P(OutageThroughHost, AnOutageAndTheReturnAsTheApplicationSeesItsLine) {
  const OutageCase& c = GetParam();
  Start(c.mode);
  const auto line = host_->OpenLine(kLineBase);
  ASSERT_EQ(0, line.result);
  const auto inService = LineEvent(line.htLine, LINE_LINEDEVSTATE, LINEDEVSTATE_INSERVICE);
  ASSERT_TRUE(inService.has_value());
  // The snapshot's answer has been applied.
  ASSERT_TRUE(LineEvent(line.htLine, LINE_ADDRESSSTATE, LINEADDRESSSTATE_INUSEONE).has_value());
  const auto connection = sim_->WaitForConnection(0, 10s);
  ASSERT_TRUE(connection);
  // The line's monitor is the first the simulator started: cross reference 1.
  const auto states = [&](std::size_t from, std::size_t count) {
    std::vector<DWORD> seen;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (seen.size() < count && std::chrono::steady_clock::now() < deadline) {
      seen.clear();
      for (const TapiEvent& e : host_->Events()) {
        if (e.sequence < from || e.kind != TapiEvent::Kind::kLine || e.htLine != line.htLine) {
          continue;
        }
        if (e.message == LINE_LINEDEVSTATE) seen.push_back(static_cast<DWORD>(e.param1));
        if (e.message == LINE_ADDRESSSTATE) seen.push_back(0xADD00000 | static_cast<DWORD>(e.param2));
      }
      if (seen.size() < count) std::this_thread::sleep_for(5ms);
    }
    return seen;
  };
  std::size_t from = host_->EventCount();
  ASSERT_TRUE(connection->SendEvents({{.kind = "outOfService", .device = "3101"}}));
  EXPECT_EQ(states(from, c.outage.size()), c.outage);
  from = host_->EventCount();
  ASSERT_TRUE(connection->SendEvents({{.kind = "backInService", .device = "3101"}}));
  EXPECT_EQ(states(from, c.back.size()), c.back);
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

INSTANTIATE_TEST_SUITE_P(
    EstablishModes, OutageThroughHost,
    ::testing::Values(
        OutageCase{1,
                   {LINEDEVSTATE_OUTOFSERVICE, LINEDEVSTATE_DISCONNECTED},
                   {LINEDEVSTATE_CONNECTED, LINEDEVSTATE_INSERVICE}},
        OutageCase{2,
                   {LINEDEVSTATE_OUTOFSERVICE},
                   {LINEDEVSTATE_INSERVICE, 0xADD00000 | LINEADDRESSSTATE_INUSEONE}}),
    [](const ::testing::TestParamInfo<OutageCase>& info) {
      return "Mode" + std::to_string(info.param.mode);
    });

}  // namespace
