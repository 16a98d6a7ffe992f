// Call data as the applications of two stations see it: the provider module through the TAPI
// host against the simulated PBX over TCP, stations 3101 and 3102 each with its line open and
// monitored, the PBX reporting the call between them to each monitored party with that
// party's own cross reference. The garbage collection runs on the injected clock, kept in
// pace with real time and moved on by the test a second at a time: each step waits for the run
// it starts and for what the run asked the PBX. The case starts the provider once, so CTest
// runs it in a process of its own.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TSP/Revi_3de/tspi/tests/config_host_fixture.h"

#include "config/tests/config_db_fixture.h"
#include "csta/msg/csta_msg.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/registry.h"
#include "platform/tapi/tspi.h"
#include "testing/pbxsim/call_road.h"
#include "testing/pbxsim/device_answers.h"
#include "testing/pbxsim/invoke_result.h"
#include "testing/pbxsim/party_book.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/pbxsim/script.h"
#include "testing/tapihost/tapi_host.h"

namespace {

using config_host::DatabaseThroughHost;
using namespace tapihost_test;

constexpr DWORD kLineBase = 40;
constexpr DWORD kPhoneBase = 60;
constexpr int32_t kMakeCall = 10;
constexpr int32_t kSnapshotDevice = 74;
const std::vector<std::string> kBoth = {"3101", "3102"};

class CallDataThroughHost : public DatabaseThroughHost {
 protected:
  void SetUpCase() override {
    sim_ = std::make_unique<pbxsim::PbxSimulator>(pbxsim::Script{});
    sim_->SetMessageObserver([this](const Bytes& m) { received_.Note(m); });
    auto rest = devices_.Responder([this](const Bytes& m) { return road_.Answer(m); });
    sim_->SetResponder([this, rest](const Bytes& m) -> std::vector<Bytes> {
      if (tapihost_test::IsAarq(m)) return AssociationAccepted();
      if (auto monitor = parties_.Answer(m)) return {*monitor};
      const auto invoke = pbxsim::ParseInvoke(m);
      if (invoke && invoke->operation == kMakeCall) {
        // 3101 calls 3102 and 3102 answers: call 01, as each monitored party hears of it.
        std::vector<Bytes> out = {MakeCallResult(InvokeIdOf(m), 0x01, "3101")};
        for (const char* event : {"serviceInitiated call=01 device=3101",
                                  "originated call=01 device=3101 called=3102"}) {
          for (Bytes& b : parties_.ReportToEach({"3101"}, event)) out.push_back(std::move(b));
        }
        for (const char* event : {"delivered call=01 device=3102 calling=3101 called=3102",
                                  "established call=01 device=3102 calling=3101 called=3102"}) {
          for (Bytes& b : parties_.ReportToEach(kBoth, event)) out.push_back(std::move(b));
        }
        return out;
      }
      return rest(m);
    });
    ASSERT_TRUE(sim_->Start());
    ASSERT_NO_FATAL_FAILURE(LoadProvider());
    Configure({.garbage = 1, .maxInvokeTimeout = 5, .trace = 1},
              {{.port = sim_->Port(),
                .pbxNumber = "3100",
                .stations = {{"3101", "Anna"}, {"3102", "Bert"}}}});
    ASSERT_NO_FATAL_FAILURE(OpenLinesInService(2));
    ASSERT_TRUE(parties_.WaitForMonitors(kBoth, 20000));
    // Each line's start has asked for its snapshot, with no call yet.
    ASSERT_TRUE(received_.WaitFor(kSnapshotDevice, 2));
  }

  std::optional<TapiEvent> CallState(int station, DWORD state, std::size_t from = 0) const {
    return host_->WaitFor(
        [&](const TapiEvent& e) {
          return e.kind == TapiEvent::Kind::kLine && e.htLine == lines_[station].htLine &&
                 e.message == LINE_CALLSTATE && e.param1 == state;
        },
        20s, from);
  }
  // 3101 calls 3102 and 3102 answers: each station's call, as its application holds it.
  struct Call {
    HTAPICALL ht = nullptr;
    HDRVCALL hd = nullptr;
  };
  std::pair<Call, Call> CallFromAnnaToBert(HTAPICALL anna) {
    const std::size_t from = host_->EventCount();
    const auto makeCall = host_->Export<decltype(&TSPI_lineMakeCall)>("TSPI_lineMakeCall");
    Call a{anna, nullptr};
    const DRV_REQUESTID request = host_->NextRequestID();
    EXPECT_EQ(static_cast<LONG>(request),
              makeCall(request, lines_[0].hdLine, anna, &a.hd, u"3102", 0, nullptr));
    const auto done = host_->WaitForCompletion(request, 20s);
    EXPECT_TRUE(done && done->result == 0);
    EXPECT_TRUE(CallState(0, LINECALLSTATE_CONNECTED, from));
    const auto offered = host_->WaitFor(
        [&](const TapiEvent& e) {
          return e.kind == TapiEvent::Kind::kLine && e.htLine == lines_[1].htLine &&
                 e.message == LINE_NEWCALL;
        },
        20s, from);
    const auto connected = CallState(1, LINECALLSTATE_CONNECTED, from);
    EXPECT_TRUE(offered && connected);
    Call b;
    if (offered && connected) b = {connected->htCall, reinterpret_cast<HDRVCALL>(offered->param1)};
    return {a, b};
  }
  std::string CallData(HDRVCALL call) const {
    const auto getCallInfo = host_->Export<decltype(&TSPI_lineGetCallInfo)>("TSPI_lineGetCallInfo");
    std::vector<BYTE> buffer(4096);
    auto* info = reinterpret_cast<LINECALLINFO*>(buffer.data());
    info->dwTotalSize = static_cast<DWORD>(buffer.size());
    EXPECT_EQ(0, getCallInfo(call, info));
    return std::string(reinterpret_cast<const char*>(buffer.data() + info->dwCallDataOffset),
                       info->dwCallDataSize);
  }
  // Sets the call data at 3101; both applications are told that the call's data changed.
  void Set(const Call& anna, const Call& bert, std::string data) {
    const auto setCallData = host_->Export<decltype(&TSPI_lineSetCallData)>("TSPI_lineSetCallData");
    const std::size_t from = host_->EventCount();
    const DRV_REQUESTID r = host_->NextRequestID();
    EXPECT_EQ(static_cast<LONG>(r), setCallData(r, anna.hd, data.empty() ? nullptr : data.data(),
                                                static_cast<DWORD>(data.size())));
    const auto done = host_->WaitForCompletion(r, 10s);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(0, done->result);
    for (int station : {0, 1}) {
      const HTAPICALL call = station == 0 ? anna.ht : bert.ht;
      EXPECT_TRUE(host_
                      ->WaitFor(
                          [&](const TapiEvent& e) {
                            return e.kind == TapiEvent::Kind::kLine &&
                                   e.htLine == lines_[station].htLine &&
                                   e.message == LINE_CALLINFO && e.htCall == call &&
                                   e.param1 == LINECALLINFOSTATE_CALLDATA;
                          },
                          10s, from)
                      .has_value())
          << station;
    }
  }
  // An event of the call from outside, as 3101's monitor hears of it.
  Bytes OutsideCall(const std::string& event) {
    auto out = parties_.ReportToEach({"3101"}, event);
    return out.empty() ? Bytes{} : out[0];
  }
  static int CountOf(const std::vector<std::string>& texts, const std::string& part,
                     std::size_t from = 0) {
    int n = 0;
    for (std::size_t i = from; i < texts.size(); ++i) {
      n += texts[i].find(part) != std::string::npos;
    }
    return n;
  }

  platform::ManualClock clock_{1'000'000};
  platform::ScopedClock installedClock_{clock_};
  PacedClock pacedClock_{clock_};
  GarbageRuns runs_{clock_};  // its trace from before the provider starts
  pbxsim::PartyBook parties_;
  pbxsim::DeviceBook devices_;
  pbxsim::CallRoad road_;
  Received received_;
};

// Call data set at 3101 is seen at 3102, replaced and removed for both; confirmed by every
// snapshot of the call it lives on, and freed by the collection once no snapshot reports the
// call, so that a later call with the same call ID starts without it.
TEST_F(CallDataThroughHost, TwoStationsShareTheCallDataTheCollectionFreesWithTheCall) {
  for (const std::string& station : kBoth) {
    devices_.AddCall(station, {.callID = {0x01}, .simpleState = 51});
  }
  const auto [anna, bert] = CallFromAnnaToBert(reinterpret_cast<HTAPICALL>(0xA001));
  ASSERT_NE(bert.hd, nullptr);
  // A second call, offered to 3101 from outside, keeps 3101's line busy to the end: every
  // run of the collection asks for 3101's snapshot, whose result traces the length of the
  // call-data list.
  devices_.AddCall("3101", {.callID = {0x09}, .simpleState = 51});
  const auto connection = sim_->WaitForConnection(0, 10s);
  ASSERT_TRUE(connection);
  const std::size_t beforeOffer = host_->EventCount();
  ASSERT_TRUE(
      connection->SendMessage(OutsideCall("delivered call=09 device=3101 calling=0891234 "
                                          "called=3101")));
  const auto offered = CallState(0, LINECALLSTATE_OFFERING, beforeOffer);
  ASSERT_TRUE(offered.has_value());

  platform::DebugOutputCapture trace;
  Set(anna, bert, "order 4711");
  EXPECT_EQ("order 4711", CallData(bert.hd));
  EXPECT_EQ("order 4711", CallData(anna.hd));
  Set(anna, bert, "replaced");
  EXPECT_EQ("replaced", CallData(bert.hd));
  Set(anna, bert, "");
  EXPECT_EQ("", CallData(bert.hd));
  EXPECT_EQ("", CallData(anna.hd));

  // While the switch reports the call at both stations, each run confirms its data, which
  // outlives many runs.
  Set(anna, bert, "kept");
  const std::string confirmed = "valid CallData found";
  const std::size_t kept = trace.Texts().size();
  const auto confirmations = [&] { return CountOf(trace.Texts(), confirmed, kept); };
  // Each run asks both busy lines for their snapshot; each answer confirms the call's data at
  // its station.
  for (int run = 0; confirmations() < 8; ++run) {
    ASSERT_LT(run, 60);
    const int before = confirmations();
    ASSERT_TRUE(runs_.Step());
    ASSERT_TRUE(WaitUntil([&] { return confirmations() >= before + 2; }, 60s)) << before;
  }
  EXPECT_EQ("kept", CallData(bert.hd));
  EXPECT_EQ("kept", CallData(anna.hd));

  // The switch no longer has the call: the snapshots idle it at both stations, and the data
  // nothing confirms any more is freed.
  const std::size_t beforeEnd = host_->EventCount();
  for (const std::string& station : kBoth) devices_.RemoveCall(station, {0x01});
  const auto idle = [&](int station, HTAPICALL call) {
    return host_
        ->WaitFor(
            [&](const TapiEvent& e) {
              return e.htLine == lines_[station].htLine && e.htCall == call &&
                     e.message == LINE_CALLSTATE && e.param1 == LINECALLSTATE_IDLE;
            },
            0ms, beforeEnd)
        .has_value();
  };
  const auto snapshotsBack = [&] { return runs_.SnapshotsBack(); };
  ASSERT_TRUE(runs_.StepUntil([&] { return idle(0, anna.ht) && idle(1, bert.ht); }, snapshotsBack));
  const std::size_t afterEnd = trace.Texts().size();
  const std::string listLength = "globalcall_clist_all_nodes.GetCount() = ";
  ASSERT_TRUE(runs_.StepUntil(
      [&] { return CountOf(trace.Texts(), listLength + "0\n", afterEnd) > 0; }, snapshotsBack));
  EXPECT_EQ(0, CountOf(trace.Texts(), confirmed, afterEnd));

  // A later call of the two with the same call ID starts without data at either station.
  devices_.RemoveCall("3101", {0x09});
  const std::size_t beforeClear = host_->EventCount();
  ASSERT_TRUE(connection->SendMessage(OutsideCall("connectionCleared call=09 device=3101")));
  ASSERT_TRUE(host_->WaitFor(
      [&](const TapiEvent& e) {
        return e.htCall == offered->htCall && e.message == LINE_CALLSTATE &&
               e.param1 == LINECALLSTATE_IDLE;
      },
      20s, beforeClear));
  for (const std::string& station : kBoth)
    devices_.AddCall(station, {.callID = {0x01}, .simpleState = 51});
  const auto [anna2, bert2] = CallFromAnnaToBert(reinterpret_cast<HTAPICALL>(0xA002));
  ASSERT_NE(bert2.hd, nullptr);
  EXPECT_EQ("", CallData(bert2.hd));
  EXPECT_EQ("", CallData(anna2.hd));
}

}  // namespace
