// The garbage collection through the TAPI host against the simulated PBX over TCP, on the
// injected clock, as an application sees it: a request the switch never answers fails once
// and the switch's late answer changes nothing, a monitor start the switch never answers takes
// the line out of service, a phone query the switch never answers resumes the phone and is
// asked again later, and the snapshot of a busy line idles the call the switch no longer has.
// (The ageing of call data is tested against the engine: no export stores call data yet.)
// Each case starts the provider once, so CTest runs each in a process of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TSP/Revi_3de/tspi/tests/tapihost_fixture.h"

#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "platform/clock.h"
#include "platform/event_log.h"
#include "platform/tapi/tspi.h"
#include "testing/pbxsim/call_road.h"
#include "testing/pbxsim/device_answers.h"
#include "testing/pbxsim/invoke_result.h"
#include "testing/pbxsim/monitor_services.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/pbxsim/phone_queries.h"
#include "testing/pbxsim/script.h"
#include "testing/tapihost/provider_setup.h"
#include "testing/tapihost/tapi_host.h"

namespace {

using namespace tapihost_test;

constexpr DWORD kLineBase = 40;
constexpr DWORD kPhoneBase = 60;
constexpr DWORD kGarbageSeconds = 1;
constexpr DWORD kInvokeTimeOutSeconds = 5;
// The heartbeat is on: the link is given up when nothing arrives from the switch for the check
// interval and time-out together.
constexpr DWORD kCheckIntervalSeconds = 3;
constexpr DWORD kCheckTimeOutSeconds = 3;
constexpr int32_t kHeartbeatRef = 0x4242;

class GarbageThroughHost : public PbxThroughHost {
 protected:
  void SetUp() override {
    if (StartedBefore()) GTEST_SKIP() << "needs a process of its own";
    ASSERT_EQ("", InstallLinkServer(ASN1_SERVER_FILE));
    for (const char* element : {"3101 hookswitch 01 onhook=no",
                                "3101 apparatus 00 type=2 volume=10",
                                "3101 button 03 label=Anna function=1"}) {
      std::string error;
      ASSERT_TRUE(phones_.Add(element, &error)) << error;
    }
    devices_.AnswerHeartbeats(kHeartbeatRef);
    auto answer = devices_.Responder([this](const Bytes& m) -> std::vector<Bytes> {
      if (IsAarq(m)) return AssociationAccepted();
      return road_.Answer(m);
    });
    const auto choose = [this, answer](const Bytes& m) -> std::vector<Bytes> {
      const auto invoke = pbxsim::ParseInvoke(m);
      if (invoke && invoke->operation == heldOperation_.load()) return {};
      if (auto monitor = pbxsim::AnswerMonitorService(m, &xref_)) return {*monitor};
      if (auto phone = phones_.Answer(m)) return {*phone};
      return answer(m);
    };
    const pbxsim::Responder respond = [this, choose](const Bytes& m) {
      std::vector<Bytes> out = choose(m);
      pbxSent_ += static_cast<int>(out.size());
      return out;
    };
    ASSERT_NO_FATAL_FAILURE(StartPbxAndLoad(false, respond, &received_));
  }
  void Start(DWORD mode) {
    StartFromRegistry(*host_, {.pbx_port = sim_->Port(),
                               .establish_mode = mode,
                               .check_interval = kCheckIntervalSeconds,
                               .check_timeout = kCheckTimeOutSeconds,
                               .trace = 1,  // the runs of the collection are seen in it
                               .garbage = kGarbageSeconds,
                               .max_invoke_timeout = kInvokeTimeOutSeconds,
                               .stations = {{"3101", "Anna"}}});
  }
  std::optional<TapiEvent> LineState(HTAPILINE line, DWORD state, std::size_t from = 0) {
    return tapihost_test::LineState(*host_, line, state, from);
  }
  std::optional<TapiEvent> PhoneState(HTAPIPHONE phone, DWORD state, std::size_t from = 0) {
    return tapihost_test::PhoneState(*host_, phone, state, from);
  }
  int PhoneStates(HTAPIPHONE phone, DWORD state) const {
    int n = 0;
    for (const TapiEvent& e : host_->Events()) {
      n += e.kind == TapiEvent::Kind::kPhone && e.htPhone == phone && e.message == PHONE_STATE &&
           e.param1 == state;
    }
    return n;
  }
  // Moves the injected clock on a second at a time beyond its pace until `done` holds; false
  // when it still does not after `seconds` runs of the collection. Each step waits for the run
  // it starts, until the PBX has received every message the provider sent so far (and the
  // provider has had each send reported) and until the provider has received every answer of
  // the PBX: a step never runs ahead of the provider's dispatch thread, so no answered request
  // times out, and an unanswered one times out counted from its send, as in real time. The switch sends its heartbeat
  // before each step, so the link supervision stays quiet however long a step waits.
  // `settled`, when given, is waited for too after each step: the answers of the run that
  // `done` looks at.
  template <class Done>
  bool SecondsPassUntil(Done done, int seconds = 60) {
    return SecondsPassUntil(done, [] { return true; }, seconds);
  }
  template <class Done, class Settled>
  bool SecondsPassUntil(Done done, Settled settled, int seconds = 60) {
    const auto connection = sim_->WaitForConnection(0, 10s);
    if (!connection) return false;
    const auto caughtUp = [&] { return PbxHasAllSent() && ProviderHasAllSent(); };
    // What the test started before is through first.
    if (!WaitUntil(caughtUp, 60s)) return false;
    for (int s = 0; s < seconds; ++s) {
      if (done()) return true;
      connection->SendMessage(pbxsim::HeartbeatInvoke(kHeartbeatRef, ++heartbeats_));
      ++pbxSent_;
      if (!runs_.Step() || !WaitUntil([&] { return caughtUp() && settled(); }, 60s)) {
        return false;
      }
    }
    return done();
  }
  // The PBX has received every message whose sending the provider's trace shows, and the
  // provider has had the link's report of each send (an invoke's time-out counts from it).
  bool PbxHasAllSent() const {
    const int sent = runs_.CountOf("SendOutCstaData: SwitchID: ");
    return static_cast<std::size_t>(sent) <= received_.Messages().size() &&
           runs_.CountOf("ASN1Connector::OnSend ") >= sent;
  }
  // The provider has received every message the PBX sent (its answers and heartbeats), as
  // its trace of each received message shows.
  bool ProviderHasAllSent() const {
    return runs_.CountOf("GetCsta3Data: SwitchID: ") >= pbxSent_.load();
  }
  // The first texts of the records, one a line.
  static std::string Texts(const std::vector<const platform::EventRecord*>& records) {
    std::string out;
    for (const auto* r : records) out += (r->strings.empty() ? "" : r->strings[0]) + "\n";
    return out;
  }
  // No link supervision gave the link up.
  static bool LinkKept(const std::vector<platform::EventRecord>& records) {
    return WithId(records, 1001).empty();
  }
  static std::vector<const platform::EventRecord*> WithId(
      const std::vector<platform::EventRecord>& records, DWORD id) {
    std::vector<const platform::EventRecord*> out;
    for (const auto& r : records) {
      if (r.id == id) out.push_back(&r);
    }
    return out;
  }

  platform::ManualClock clock_{1'000'000};
  platform::ScopedClock installedClock_{clock_};
  PacedClock pacedClock_{clock_};
  GarbageRuns runs_{clock_};  // its trace from before the provider starts
  std::atomic<int32_t> heldOperation_{-1};  // the PBX leaves this operation unanswered
  std::atomic<int> pbxSent_{0};             // its answers and the steps' heartbeats
  uint32_t xref_ = 1;
  int32_t heartbeats_ = 0;
  pbxsim::PhoneBook phones_;
  pbxsim::DeviceBook devices_;
  pbxsim::CallRoad road_;
  Received received_;
};

// A call the switch never answers: once the invoke time-out has passed, the request fails
// once, its prepared call is cleaned up, and the switch's late answer completes nothing.
TEST_F(GarbageThroughHost, AnUnansweredMakeCallFailsOnceAndItsLateAnswerChangesNothing) {
  Start(3);
  const auto line = host_->OpenLine(kLineBase);
  ASSERT_EQ(0, line.result);
  ASSERT_TRUE(LineState(line.htLine, LINEDEVSTATE_INSERVICE).has_value());
  const auto connection = sim_->WaitForConnection(0, 10s);
  ASSERT_TRUE(connection);
  platform::EventLogCapture log;
  heldOperation_ = 10;
  const auto makeCall = host_->Export<decltype(&TSPI_lineMakeCall)>("TSPI_lineMakeCall");
  ASSERT_NE(makeCall, nullptr);
  HDRVCALL hdCall = nullptr;
  const DRV_REQUESTID request = host_->NextRequestID();
  ASSERT_EQ(static_cast<LONG>(request),
            makeCall(request, line.hdLine, reinterpret_cast<HTAPICALL>(0xCA11), &hdCall,
                     reinterpret_cast<LPCWSTR>(u"3102"), 0, nullptr));
  ASSERT_TRUE(received_.WaitFor(10));
  const auto completions = [&] {
    int n = 0;
    for (const TapiEvent& e : host_->Events()) {
      n += e.kind == TapiEvent::Kind::kCompletion && e.requestId == request;
    }
    return n;
  };
  // Not before the time-out has passed.
  ASSERT_TRUE(SecondsPassUntil([&] { return completions() > 0; }));
  const auto completed = host_->WaitForCompletion(request, 0ms);
  ASSERT_TRUE(completed.has_value());
  EXPECT_EQ(LINEERR_OPERATIONFAILED, completed->result);
  const auto records = log.Records();
  const auto timeOuts = WithId(records, 1007);
  ASSERT_EQ(1u, timeOuts.size()) << Texts(timeOuts);
  EXPECT_NE(std::string::npos, timeOuts[0]->strings[0].find("operation_value: 10,"));
  EXPECT_TRUE(LinkKept(records));
  const auto cleaned = WithId(records, 2007);
  ASSERT_EQ(1u, cleaned.size());
  EXPECT_EQ(0u, cleaned[0]->strings[0].rfind("iCall-Slot cleaned up after makeCall", 0));

  // The switch answers now: nothing more reaches the application for it.
  pbxsim::InvokeHeader invoke;
  for (const auto& i : received_.Invokes()) {
    if (i.operation == 10) invoke = i;
  }
  const std::size_t before = host_->EventCount();
  ASSERT_TRUE(connection->SendMessage(pbxsim::ReturnResult(invoke, {})));
  // A call answered after it shows that the late answer has been handled.
  heldOperation_ = -1;
  HDRVCALL second = nullptr;
  const DRV_REQUESTID next = host_->NextRequestID();
  ASSERT_EQ(static_cast<LONG>(next),
            makeCall(next, line.hdLine, reinterpret_cast<HTAPICALL>(0xCA12), &second,
                     reinterpret_cast<LPCWSTR>(u"3103"), 0, nullptr));
  const auto answered = host_->WaitForCompletion(next, 10s);
  ASSERT_TRUE(answered.has_value());
  EXPECT_EQ(0, answered->result);
  EXPECT_EQ(1, completions());
  for (const TapiEvent& e : host_->Events()) {
    if (e.sequence >= before && e.kind == TapiEvent::Kind::kLine) {
      EXPECT_NE(reinterpret_cast<HTAPICALL>(0xCA11), e.htCall) << e.ToString();
    }
  }
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

// In mode 2 a monitor start the switch never answers takes the open line and its phone out of
// service when it times out; the line stays open.
TEST_F(GarbageThroughHost, AnUnansweredMonitorStartTakesTheLineOutOfServiceInModeTwo) {
  heldOperation_ = 71;
  Start(2);
  platform::EventLogCapture log;
  const auto line = host_->OpenLine(kLineBase);
  ASSERT_EQ(0, line.result);
  ASSERT_TRUE(received_.WaitFor(71));
  ASSERT_TRUE(SecondsPassUntil([&] {
    return host_->WaitFor(
                    [&](const TapiEvent& e) {
                      return e.kind == TapiEvent::Kind::kLine && e.htLine == line.htLine &&
                             e.message == LINE_LINEDEVSTATE &&
                             e.param1 == LINEDEVSTATE_OUTOFSERVICE;
                    },
                    0ms)
                               .has_value();
  }));
  const auto records = log.Records();
  const auto outOfService = WithId(records, 2019);
  ASSERT_EQ(1u, outOfService.size());
  EXPECT_EQ("\"3101\" in GarbageCollection", outOfService[0]->strings[0]);
  EXPECT_TRUE(LinkKept(records));
  for (const TapiEvent& e : host_->Events()) {
    if (e.kind != TapiEvent::Kind::kLine) continue;
    EXPECT_NE(LINE_CLOSE, e.message) << "mode 2 keeps the line open";
    if (e.message == LINE_LINEDEVSTATE) {
      EXPECT_NE(LINEDEVSTATE_DISCONNECTED, e.param1) << e.ToString();
    }
  }
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

// A phone query the switch never answers: its time-out resumes the phone, and once the wait
// for a retry is over the phone's queries go out again behind a new suspension, answered now.
TEST_F(GarbageThroughHost, AnUnansweredPhoneQueryResumesThePhoneAndIsAskedAgainLater) {
  heldOperation_ = 262;
  Start(2);
  const auto line = host_->OpenLine(kLineBase);
  ASSERT_EQ(0, line.result);
  ASSERT_TRUE(LineState(line.htLine, LINEDEVSTATE_INSERVICE).has_value());
  const auto phone = host_->OpenPhone(kPhoneBase);
  ASSERT_EQ(0, phone.result);
  ASSERT_EQ(0, host_->SetPhoneStatusMessages(phone.hdPhone, PHONESTATE_HANDSETHOOKSWITCH,
                                             PHONEBUTTONMODE_CALL, 0));
  ASSERT_TRUE(received_.WaitFor(262));
  ASSERT_TRUE(PhoneState(phone.htPhone, PHONESTATE_SUSPEND).has_value());
  // Every other query has been answered before the clock moves.
  ASSERT_TRUE(host_->WaitFor([&](const TapiEvent& e) {
    return e.kind == TapiEvent::Kind::kPhone && e.message == PHONE_STATE &&
           e.param1 == PHONESTATE_HANDSETHOOKSWITCH;
  }, 10s).has_value());
  platform::EventLogCapture log;
  ASSERT_TRUE(SecondsPassUntil([&] { return PhoneStates(phone.htPhone, PHONESTATE_RESUME) > 0; }));
  const auto records = log.Records();
  const auto timeOuts = WithId(records, 1007);
  ASSERT_EQ(1u, timeOuts.size());
  EXPECT_NE(std::string::npos, timeOuts[0]->strings[0].find("operation_value: 262,"));
  EXPECT_EQ(1, received_.Count(262));

  // The retry: the filter change and the queries again, answered this time.
  heldOperation_ = -1;
  ASSERT_TRUE(SecondsPassUntil([&] { return received_.Count(262) >= 2; }));
  EXPECT_EQ(2, received_.Count(72));
  ASSERT_TRUE(WaitUntil([&] { return PhoneStates(phone.htPhone, PHONESTATE_RESUME) == 2; }));
  EXPECT_EQ(2, PhoneStates(phone.htPhone, PHONESTATE_SUSPEND));
  EXPECT_TRUE(LinkKept(log.Records()));
  ASSERT_EQ(0, host_->ClosePhone(phone.hdPhone));
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

// The collection's snapshot of a busy line: the call the switch still reports stays, the one
// it no longer has goes idle for the application.
TEST_F(GarbageThroughHost, TheSnapshotOfABusyLineIdlesTheCallTheSwitchNoLongerHas) {
  devices_.AddCall("3101", {.callID = {0x00, 0x01}, .simpleState = 51});
  devices_.AddCall("3101", {.callID = {0x00, 0x02}, .simpleState = 52, .route = 1});
  Start(3);
  const auto line = host_->OpenLine(kLineBase);
  ASSERT_EQ(0, line.result);
  const auto state = [&](DWORD s, DWORD mode, std::size_t from) {
    return host_->WaitFor(
        [&](const TapiEvent& e) {
          return e.kind == TapiEvent::Kind::kLine && e.message == LINE_CALLSTATE &&
                 e.param1 == s && (mode == 0 || e.param2 == mode);
        },
        10s, from);
  };
  const auto kept = state(LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED, 0);
  const auto gone = state(LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVEHELD, 0);
  ASSERT_TRUE(kept.has_value());
  ASSERT_TRUE(gone.has_value());
  ASSERT_TRUE(received_.WaitFor(74));
  const std::size_t from = host_->EventCount();
  const int snapshots = received_.Count(74);
  platform::EventLogCapture log;
  devices_.RemoveCall("3101", {0x00, 0x02});
  const auto idled = [&] {
    for (const TapiEvent& e : host_->Events()) {
      if (e.sequence >= from && e.message == LINE_CALLSTATE && e.param1 == LINECALLSTATE_IDLE) {
        return true;
      }
    }
    return false;
  };
  ASSERT_TRUE(SecondsPassUntil(idled, [&] { return runs_.SnapshotsBack(); }));
  EXPECT_GT(received_.Count(74), snapshots);
  for (const TapiEvent& e : host_->Events()) {
    if (e.sequence < from || e.message != LINE_CALLSTATE) continue;
    EXPECT_EQ(gone->htCall, e.htCall) << e.ToString();
  }
  const auto records = log.Records();
  const auto invalid = WithId(records, 1007);
  ASSERT_EQ(1u, invalid.size());
  EXPECT_EQ(0u, invalid[0]->strings[0].rfind("Invalid Call State set to Idle", 0));
  EXPECT_TRUE(LinkKept(records));
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

}  // namespace
