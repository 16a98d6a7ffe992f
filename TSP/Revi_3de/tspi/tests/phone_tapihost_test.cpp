// A station's phone through the TAPI host against the simulated PBX over TCP, as an
// application sees it: opened on a station whose line is in service, its status messages with
// the one filter change and the state queries (behind a suspension in establish mode 2), its
// status with what the queries learnt, its IDs and capabilities, and its close while a query is
// still out. The switch lists the handset's volume second. Each case starts the provider once, so CTest runs each in a process of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TSP/Revi_3de/tspi/tests/tapihost_fixture.h"

#include "csta/asn1/csta_application_context_information_csta3.h"
#include "csta/asn1/csta_change_monitor_filter.h"
#include "csta/asn1/csta_status_reporting.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "platform/tapi/tapi_names.h"
#include "platform/tapi/tspi.h"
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

// Drives a TAPI service provider through its exported entry points and checks both ends: the
// events and structures an application receives, and the CSTA operations the simulated PBX
// receives. The fixture answers each PBX message from a responder that shares atomics with the
// test body, so a test can silence or refuse one operation at run time. A test calls Start once
// after SetUp, opens its line and phone in the order under test, and closes both before Shutdown.
// Waits are bounded, so a missing event fails a check instead of hanging.
constexpr DWORD kLineBase = 40;
constexpr DWORD kPhoneBase = 60;
// The state mask most of these tests pass to SetPhoneStatusMessages. It leaves out the connected,
// suspend and resume states, yet the tests expect those to arrive: they do not depend on the mask.
constexpr DWORD kHookswitchAndVolume = PHONESTATE_HANDSETHOOKSWITCH | PHONESTATE_HANDSETVOLUME;

// The first octet of the physical-device filter of a changeMonitorFilter invoke; nothing for
// another message.
std::optional<int> PhysicalFilterOctet(const Bytes& message) {
  // The argument pointers are read while this local object is alive, and only an int copied from
  // them leaves the function.
  CSTA3V6::CSTAMsg decoded;
  if (!CSTA3V6::CSTAMsg::Decode(decoded, message.data(), message.size())) return std::nullopt;
  const auto* rose = decoded.get_rOSE();
  const auto* invoke = rose != nullptr ? rose->get_roiv_apdu() : nullptr;
  // Operation 72 is the filter change; returning nothing for the others lets PhysicalFilters run
  // over all received traffic without sorting it first.
  if (invoke == nullptr || invoke->operation_value != 72) return std::nullopt;
  // The cast checks the decoded argument's real type, so an argument of another type gives null
  // and the message is passed over.
  const auto* argument = dynamic_cast<const CSTA3V6::ChangeMonitorFilterArgument*>(invoke->argument);
  if (argument == nullptr || argument->requestedFilterList == nullptr ||
      argument->requestedFilterList->physicalDeviceFeature == nullptr ||
      argument->requestedFilterList->physicalDeviceFeature->data == nullptr) {
    return std::nullopt;
  }
  return argument->requestedFilterList->physicalDeviceFeature->data[0];
}

// Fixture with a PBX that knows one station, 3101, and its phone. SetUp starts the PBX and loads
// the provider but configures nothing, so a test can still set heldOperation_ or choose an
// establish mode before it calls Start.
class PhoneThroughHost : public PbxThroughHost {
 protected:
  void SetUp() override {
    // The skip returns from SetUp at once, so a second case in the same process neither installs
    // nor loads anything.
    if (StartedBefore()) GTEST_SKIP() << "needs a process of its own";
    ASSERT_EQ("", InstallLinkServer(ASN1_SERVER_FILE));
    // The values differ on purpose: apparatus 00 has volume 10 and apparatus 01, tied to
    // hookswitch 01, has 50, so a status built from the wrong entry shows up as another number.
    // Hookswitch 01 is off hook, and button 03 is the one whose lamp is set later.
    for (const char* element : {"3101 hookswitch 01 onhook=no",
                                "3101 apparatus 00 type=2 volume=10",
                                "3101 apparatus 01 hookswitch=01 volume=50",
                                "3101 button 03 label=Anna function=1"}) {
      std::string error;
      ASSERT_TRUE(phones_.Add(element, &error)) << error;
    }
    // This is the last resort of the responder below. It accepts the association request and gives
    // an empty list, meaning no reply, for a message it does not handle.
    auto answer = devices_.Responder([this](const Bytes& m) -> std::vector<Bytes> {
      if (IsAarq(m)) return AssociationAccepted();
      return {};
    });
    // The order of the checks matters: holding and refusing come before the ordinary answers, so a
    // chosen operation never reaches the books that would answer it. The lambda reads the atomics
    // on each message, so a change made by a test applies from the next invoke on.
    const pbxsim::Responder respond = [this, answer](const Bytes& m) -> std::vector<Bytes> {
      const auto invoke = pbxsim::ParseInvoke(m);
      // A held invoke gets no reply and is not counted in pairInvokesAnswered_; it still counts as
      // received, which is how a test knows that the query is out.
      if (invoke && invoke->operation == heldOperation_.load()) return {};
      // The PBX refuses the n-th invoke of the chosen operation.
      if (invoke && invoke->operation == failedOperation_.load() &&
          ++failedSeen_ == failedNth_.load()) {
        // A refusal counts as an answer too, so a pair adds two to the counter whether or not one
        // half is refused.
        ++pairInvokesAnswered_;
        return {pbxsim::OperationErrorOf(*invoke)};
      }
      if (invoke && (invoke->operation == 279 || invoke->operation == 281 ||
                     invoke->operation == 282)) {
        ++pairInvokesAnswered_;  // counted once its answer is decided
      }
      // The first source that knows the message answers it: monitor services, then the phone's
      // elements, then the device answers.
      if (auto monitor = pbxsim::AnswerMonitorService(m, &xref_)) return {*monitor};
      if (auto phone = phones_.Answer(m)) return {*phone};
      return answer(m);
    };
    // Monitoring and the phone's queries are answered here, not by the simulator's script.
    ASSERT_NO_FATAL_FAILURE(StartPbxAndLoad(false, respond, &received_));
  }
  // Needs the running simulator, because the provider is configured with the port that it listens
  // on. The mode decides whether the phone is suspended while its queries run.
  void Start(DWORD mode) {
    StartFromRegistry(*host_, {.pbx_port = sim_->Port(),
                               .establish_mode = mode,
                               .stations = {{"3101", "Anna"}}});
  }
  // Returns only after the in-service message or ten seconds. It uses EXPECT because gtest's
  // ASSERT macros need a void function, so after a failure the caller goes on with the line as it
  // is.
  TapiHost::OpenedLine OpenLineInService() {
    const auto line = host_->OpenLine(kLineBase);
    EXPECT_EQ(0, line.result);
    EXPECT_TRUE(host_->WaitFor(
        [&](const TapiEvent& e) {
          return e.kind == TapiEvent::Kind::kLine && e.message == LINE_LINEDEVSTATE &&
                 e.param1 == LINEDEVSTATE_INSERVICE;
        },
        10s));
    return line;
  }
  // Looks for a state from the given event sequence on; the default 0 takes in everything since
  // the start. The qualified call is needed because this member hides the free function of the
  // same name.
  std::optional<TapiEvent> PhoneState(HTAPIPHONE phone, DWORD state, std::size_t from = 0) {
    return tapihost_test::PhoneState(*host_, phone, state, from);
  }
  // The phone's states as the application received them, by name.
  std::vector<std::string> PhoneStates(HTAPIPHONE phone) const {
    std::vector<std::string> out;
    for (const TapiEvent& e : host_->Events()) {
      // Messages for another handle are dropped, so a phone that is closed and opened again does
      // not mix its states with those of the earlier handle.
      if (e.kind != TapiEvent::Kind::kPhone || e.htPhone != phone || e.message != PHONE_STATE) {
        continue;
      }
      out.push_back(platform::tapi::FlagNames(platform::tapi::ConstantGroup::kPhoneState,
                                              static_cast<DWORD>(e.param1)));
    }
    return out;
  }
  // The operations received from the first changeMonitorFilter on.
  std::vector<int32_t> OperationsFromTheFilterChange() const {
    // Once the first 72 is stored the list is no longer empty, and everything after it is kept:
    // 201, 202, 72, 264 gives 72, 264. Without a 72 the result is empty.
    std::vector<int32_t> out;
    for (int32_t op : received_.Operations()) {
      if (op == 72 || !out.empty()) out.push_back(op);
    }
    return out;
  }
  // One octet for each filter change received, in order of arrival, so the list shows how the
  // filter developed from opening to closing.
  std::vector<int> PhysicalFilters() const {
    std::vector<int> out;
    for (const Bytes& m : received_.Messages()) {
      if (auto octet = PhysicalFilterOctet(m)) out.push_back(*octet);
    }
    return out;
  }
  // Waits until the phone's initial queries count as completed (the device-specific part of
  // its status); the last status read.
  PHONESTATUS StatusOnceQueried(HDRVPHONE phone) {
    // The deadline ends the polling but raises no failure of its own: the last status is returned
    // and the caller's checks decide.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      // The buffer must hold the variable part as well, since the completion mark lies behind the
      // fixed structure. The first test expects a needed size of 1129, which fits in 2000.
      const TapiHost::Filled filled = host_->GetPhoneStatus(phone, 2000);
      EXPECT_EQ(0, filled.result);
      const auto& status = filled.As<PHONESTATUS>();
      DWORD completed = 0;
      // Unless the device-specific part has exactly the size of a DWORD the mark stays 0 and the
      // polling goes on, so nothing is copied from an offset that was not filled.
      if (status.dwDevSpecificSize == 4) {
        std::memcpy(&completed, filled.bytes.data() + status.dwDevSpecificOffset, 4);
      }
      // The reference points into this round's buffer, and returning by value copies the fixed
      // structure out before the buffer goes. The offsets in the copy therefore lead to no data
      // any more.
      if (completed == 1 || std::chrono::steady_clock::now() > deadline) return status;
      std::this_thread::sleep_for(5ms);
    }
  }

  // Waits for the completion of a request; its result.
  LONG CompletedOnce(DRV_REQUESTID request) {
    // Noted before the wait, so ExpectEachCompletedOnce also examines a request whose completion
    // came late or not at all.
    requests_.push_back(request);
    const auto done = host_->WaitForCompletion(request, 10s);
    EXPECT_TRUE(done.has_value()) << "request " << request;
    // The 1 stands for a timeout: it is neither 0 for success nor one of the PHONEERR codes, which
    // are negative, so it matches no expected result.
    return done ? done->result : 1;
  }
  // Once a last request has completed, the switch's answers to every earlier invoke have been
  // handled (they arrive and are handled in order): each request completed exactly once.
  void ExpectEachCompletedOnce(const std::function<DRV_REQUESTID()>& last) {
    // The closing request is sent only here, after all the others, and is not in requests_ itself.
    // Its completion marks the point after which a second completion of an earlier request would
    // already be among the events.
    EXPECT_TRUE(host_->WaitForCompletion(last(), 10s).has_value());
    for (DRV_REQUESTID request : requests_) {
      int n = 0;
      for (const TapiEvent& e : host_->Events()) {
        // The comparison adds 1 for each matching completion; a total of 0 means a lost request
        // and 2 a request completed by both halves of a pair.
        n += e.kind == TapiEvent::Kind::kCompletion && e.requestId == request;
      }
      EXPECT_EQ(n, 1) << "request " << request;
    }
  }
  std::vector<DRV_REQUESTID> requests_;

  // These values are atomic because the test body changes and polls them while the PBX side is
  // answering. The initial -1 switches holding and refusing off.
  std::atomic<int32_t> heldOperation_{-1};  // the PBX leaves this operation unanswered
  std::atomic<int32_t> failedOperation_{-1};  // the PBX refuses the failedNth_-th invoke of it
  std::atomic<int> failedNth_{0};
  // Invokes of the refused operation since the last reset. The refusal needs equality with
  // failedNth_, so later invokes of the same operation are answered normally.
  std::atomic<int> failedSeen_{0};
  std::atomic<int> pairInvokesAnswered_{0};  // mute and volume invokes the PBX has answered
  uint32_t xref_ = 1;
  pbxsim::PhoneBook phones_;
  pbxsim::DeviceBook devices_;
  Received received_;
};

TEST_F(PhoneThroughHost, APhoneOnAStationInServiceAsAnApplicationSeesIt) {
  Start(3);
  const auto line = OpenLineInService();
  const auto phone = host_->OpenPhone(kPhoneBase);
  ASSERT_EQ(0, phone.result);
  ASSERT_TRUE(PhoneState(phone.htPhone, PHONESTATE_CONNECTED).has_value());

  ASSERT_EQ(0, host_->SetPhoneStatusMessages(phone.hdPhone, kHookswitchAndVolume,
                                             PHONEBUTTONMODE_CALL, 0));
  // 262 is the last of the five expected operations, so once it has arrived the whole sequence can
  // be read without a race.
  ASSERT_TRUE(received_.WaitFor(262));
  const std::vector<int32_t> ops = OperationsFromTheFilterChange();
  // Guards the iterator range below. Operations after the first five are left open.
  ASSERT_GE(ops.size(), 5u);
  EXPECT_EQ(std::vector<int32_t>(ops.begin(), ops.begin() + 5),
            (std::vector<int32_t>{72, 264, 269, 272, 262}));
  // Hookswitch, button press and button information reported; message waiting stays filtered.
  EXPECT_EQ(PhysicalFilters(), std::vector<int>{0x04});

  const PHONESTATUS status = StatusOnceQueried(phone.hdPhone);
  EXPECT_EQ(status.dwStatusFlags, PHONESTATUSFLAGS_CONNECTED);
  EXPECT_EQ(status.dwHandsetHookSwitchMode, PHONEHOOKSWITCHMODE_MICSPEAKER);
  // The volume expected next comes from apparatus 01: 50 * 656 = 32800, about half of the 0xFFFF
  // range. Apparatus 00 would give 10 * 656 = 6560. Handset and headset show the same volume.
  EXPECT_EQ(status.dwHandsetGain, 0x7FFFu);
  EXPECT_EQ(status.dwHandsetVolume, 50u * 656u);
  EXPECT_EQ(status.dwHeadsetVolume, 50u * 656u);
  EXPECT_EQ(status.dwNeededSize, 1129u);
  EXPECT_EQ(status.dwPhoneFeatures, 0xFEB9FFu);
  // Outside mode 2 nothing is suspended.
  for (const std::string& s : PhoneStates(phone.htPhone)) EXPECT_NE(s, "PHONESTATE_SUSPEND");
  EXPECT_TRUE(host_->WaitFor([&](const TapiEvent& e) {
    return e.kind == TapiEvent::Kind::kPhone && e.message == PHONE_STATE &&
           e.param1 == PHONESTATE_HANDSETHOOKSWITCH && e.param2 == PHONEHOOKSWITCHMODE_MICSPEAKER;
  }).has_value());

  // Its IDs and its capabilities.
  const TapiHost::Filled lineID = host_->GetPhoneID(phone.hdPhone, u"tapi/line", 28);
  ASSERT_EQ(0, lineID.result);
  DWORD id = 0;
  std::memcpy(&id, lineID.bytes.data() + 24, 4);
  EXPECT_EQ(id, kLineBase);
  EXPECT_EQ(PHONEERR_NODEVICE,
            host_->GetPhoneID(phone.hdPhone, u"tapi/phone/neutral/free", 28).result);
  // The buffer is too short on purpose: the call succeeds, reports 156 + 3248 = 3404 bytes as
  // needed and marks all 196 as used. With 100 bytes it fails instead.
  const TapiHost::Filled caps = host_->GetPhoneDevCaps(kPhoneBase, 196);
  ASSERT_EQ(0, caps.result);
  EXPECT_EQ(caps.As<PHONECAPS>().dwNeededSize, 156u + 3248u);  // "Anna", System 2
  EXPECT_EQ(caps.As<PHONECAPS>().dwUsedSize, 196u);
  EXPECT_EQ(PHONEERR_STRUCTURETOOSMALL, host_->GetPhoneDevCaps(kPhoneBase, 100).result);

  // Closing filters the phone's events again.
  ASSERT_EQ(0, host_->ClosePhone(phone.hdPhone));
  // The second 72 is the one sent by the close. Waiting for it before reading the filters keeps
  // the comparison from running ahead of the PBX.
  ASSERT_TRUE(received_.WaitFor(72, 2));
  EXPECT_EQ(PhysicalFilters(), (std::vector<int>{0x04, 0xD4}));
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

TEST_F(PhoneThroughHost, ModeTwoSuspendsThePhoneUntilItsQueriesAreAnswered) {
  Start(2);
  const auto line = OpenLineInService();
  const auto phone = host_->OpenPhone(kPhoneBase);
  ASSERT_EQ(0, phone.result);
  ASSERT_TRUE(PhoneState(phone.htPhone, PHONESTATE_CONNECTED).has_value());
  ASSERT_EQ(0, host_->SetPhoneStatusMessages(phone.hdPhone, kHookswitchAndVolume,
                                             PHONEBUTTONMODE_CALL, 0));
  const auto suspend = PhoneState(phone.htPhone, PHONESTATE_SUSPEND);
  ASSERT_TRUE(suspend.has_value());
  // Searching from the suspension's sequence makes sure that the resume found is the one that
  // follows it.
  ASSERT_TRUE(PhoneState(phone.htPhone, PHONESTATE_RESUME, suspend->sequence).has_value());
  // The suspend and the resume asserted above guarantee at least two entries, which front() and
  // index 1 rely on.
  const std::vector<std::string> states = PhoneStates(phone.htPhone);
  EXPECT_EQ(states.front(), "PHONESTATE_CONNECTED");
  EXPECT_EQ(states[1], "PHONESTATE_SUSPEND");
  EXPECT_EQ(std::count(states.begin(), states.end(), "PHONESTATE_SUSPEND"), 1);
  EXPECT_EQ(std::count(states.begin(), states.end(), "PHONESTATE_RESUME"), 1);
  const std::vector<int32_t> ops = received_.Operations();
  // Enabling the messages must change the filter once only; the phone is still open, so the change
  // that closing sends is not in this list yet.
  EXPECT_EQ(std::count(ops.begin(), ops.end(), 72), 1);
  const PHONESTATUS status = StatusOnceQueried(phone.hdPhone);
  EXPECT_EQ(status.dwStatusFlags, PHONESTATUSFLAGS_CONNECTED);
  EXPECT_EQ(status.dwHandsetHookSwitchMode, PHONEHOOKSWITCHMODE_MICSPEAKER);
  EXPECT_EQ(status.dwHandsetVolume, 50u * 656u);
  ASSERT_EQ(0, host_->ClosePhone(phone.hdPhone));
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

TEST_F(PhoneThroughHost, APhoneClosesWhileItsQueryIsStillOut) {
  // Set before the provider starts, so the very first 262 goes unanswered. As it is the last query
  // of the chain, the others complete and the phone stays suspended on this one.
  heldOperation_ = 262;
  Start(2);
  const auto line = OpenLineInService();
  const auto phone = host_->OpenPhone(kPhoneBase);
  ASSERT_EQ(0, phone.result);
  // A mask of 0 asks for no phone states, yet the queries still go out and the suspension is still
  // reported.
  ASSERT_EQ(0, host_->SetPhoneStatusMessages(phone.hdPhone, 0, PHONEBUTTONMODE_CALL, 0));
  ASSERT_TRUE(received_.WaitFor(262));
  ASSERT_TRUE(PhoneState(phone.htPhone, PHONESTATE_SUSPEND).has_value());
  // The fixed part is enough here, since the test reads only the status flags; the completion mark
  // could not be waited for while a query is held.
  const TapiHost::Filled status = host_->GetPhoneStatus(phone.hdPhone, 104);
  EXPECT_EQ(status.As<PHONESTATUS>().dwStatusFlags,
            PHONESTATUSFLAGS_CONNECTED | PHONESTATUSFLAGS_SUSPENDED);

  // The event count serves as a boundary: events with this sequence number or a higher one came
  // after the close began.
  const std::size_t before = host_->EventCount();
  ASSERT_EQ(0, host_->ClosePhone(phone.hdPhone));
  // The handle is used up by the first close, so closing it again is refused although the query is
  // still unanswered.
  EXPECT_EQ(PHONEERR_OPERATIONFAILED, host_->ClosePhone(phone.hdPhone));
  // The filter change of the close goes out without waiting for the held query. With the empty
  // mask the octet was 0x14, the first test's 0x04 plus bit 0x10; closing adds 0xC0 and ends at
  // the same 0xD4.
  ASSERT_TRUE(received_.WaitFor(72, 2));
  EXPECT_EQ(PhysicalFilters(), (std::vector<int>{0x14, 0xD4}));
  // The phone is gone: no resume comes for it, and it opens again as new.
  for (const TapiEvent& e : host_->Events()) {
    if (e.sequence >= before) {
      EXPECT_NE(e.kind, TapiEvent::Kind::kPhone) << e.ToString();
    }
  }
  // The new phone must not inherit the suspension. No status messages are requested for it, so it
  // is simply connected although 262 is still being held.
  const auto again = host_->OpenPhone(kPhoneBase);
  ASSERT_EQ(0, again.result);
  EXPECT_EQ(host_->GetPhoneStatus(again.hdPhone, 104).As<PHONESTATUS>().dwStatusFlags,
            PHONESTATUSFLAGS_CONNECTED);
  ASSERT_EQ(0, host_->ClosePhone(again.hdPhone));
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

// The phone is open with its status messages before its line: the line's monitor start brings
// the line and the phone into service and sends the phone's queries behind one suspension.
TEST_F(PhoneThroughHost, ALineOpenedInModeOneWithItsPhoneOpenAsAnApplicationSeesIt) {
  Start(1);
  const auto phone = host_->OpenPhone(kPhoneBase);
  ASSERT_EQ(0, phone.result);
  // The request is accepted while the line is still closed and takes effect when the line opens;
  // the filter change and the queries then appear after the monitor start in the chain below.
  ASSERT_EQ(0, host_->SetPhoneStatusMessages(phone.hdPhone, 0x0003FE00, PHONEBUTTONMODE_CALL, 0));
  EXPECT_TRUE(PhoneStates(phone.htPhone).empty());  // not connected while the line is closed
  const auto line = OpenLineInService();
  const auto resume = PhoneState(phone.htPhone, PHONESTATE_RESUME);
  ASSERT_TRUE(resume.has_value());
  // Line and phone events go into one list because their order relative to each other is the
  // point: the line is in service before the phone connects. Other states are left out, so they
  // cannot disturb the comparison.
  std::vector<std::string> seen;
  for (const TapiEvent& e : host_->Events()) {
    // Events are walked in sequence order, so the first one past the resume ends the part under
    // test.
    if (e.sequence > resume->sequence) break;
    if (e.kind == TapiEvent::Kind::kLine && e.message == LINE_LINEDEVSTATE &&
        (e.param1 == LINEDEVSTATE_CONNECTED || e.param1 == LINEDEVSTATE_INSERVICE)) {
      seen.push_back(platform::tapi::FlagNames(platform::tapi::ConstantGroup::kLineDevState,
                                               static_cast<DWORD>(e.param1)));
    } else if (e.kind == TapiEvent::Kind::kPhone && e.message == PHONE_STATE &&
               (e.param1 == PHONESTATE_CONNECTED || e.param1 == PHONESTATE_SUSPEND ||
                e.param1 == PHONESTATE_RESUME)) {
      seen.push_back(platform::tapi::FlagNames(platform::tapi::ConstantGroup::kPhoneState,
                                               static_cast<DWORD>(e.param1)));
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"LINEDEVSTATE_CONNECTED", "LINEDEVSTATE_INSERVICE",
                                            "PHONESTATE_CONNECTED", "PHONESTATE_SUSPEND",
                                            "PHONESTATE_RESUME"}));
  // Only the operations that matter for the order are kept, so unrelated requests in between do
  // not break it. Unlike the chain in the first test, this one has 271 between 264 and 269.
  std::vector<int32_t> chain;
  for (int32_t op : received_.Operations()) {
    if (op == 201 || op == 202 || op == 74 || op == 72 || (op >= 262 && op <= 272)) {
      chain.push_back(op);
    }
  }
  // Makes sure that nine entries exist before the iterator is moved by nine.
  ASSERT_GE(chain.size(), 9u);
  EXPECT_EQ(std::vector<int32_t>(chain.begin(), chain.begin() + 9),
            (std::vector<int32_t>{201, 202, 74, 72, 264, 271, 269, 272, 262}));
  const PHONESTATUS status = StatusOnceQueried(phone.hdPhone);
  EXPECT_EQ(status.dwStatusFlags, PHONESTATUSFLAGS_CONNECTED);
  EXPECT_EQ(status.dwHandsetHookSwitchMode, PHONEHOOKSWITCHMODE_MICSPEAKER);
  ASSERT_EQ(0, host_->ClosePhone(phone.hdPhone));
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

// The phone's display, lamp, hookswitch, volume and gain as an application drives them: each
// request reaches the PBX and completes once by its answers.
TEST_F(PhoneThroughHost, PhoneControlRequestsCompleteByTheSwitchsAnswers) {
  Start(3);
  const auto line = OpenLineInService();
  const auto phone = host_->OpenPhone(kPhoneBase);
  ASSERT_EQ(0, phone.result);
  ASSERT_TRUE(PhoneState(phone.htPhone, PHONESTATE_CONNECTED).has_value());

  const auto setDisplay = host_->Export<decltype(&TSPI_phoneSetDisplay)>("TSPI_phoneSetDisplay");
  const auto getDisplay = host_->Export<decltype(&TSPI_phoneGetDisplay)>("TSPI_phoneGetDisplay");
  const auto setLamp = host_->Export<decltype(&TSPI_phoneSetLamp)>("TSPI_phoneSetLamp");
  const auto setHookSwitch =
      host_->Export<decltype(&TSPI_phoneSetHookSwitch)>("TSPI_phoneSetHookSwitch");
  const auto setVolume = host_->Export<decltype(&TSPI_phoneSetVolume)>("TSPI_phoneSetVolume");
  const auto getVolume = host_->Export<decltype(&TSPI_phoneGetVolume)>("TSPI_phoneGetVolume");
  const auto setGain = host_->Export<decltype(&TSPI_phoneSetGain)>("TSPI_phoneSetGain");
  // The exported functions are looked up by name at run time, so all must be present before the
  // first one is called.
  ASSERT_TRUE(setDisplay && getDisplay && setLamp && setHookSwitch && setVolume && getVolume &&
              setGain);

  // An asynchronous request returns its own positive ID when it is accepted; the result comes
  // later as a completion. Each step therefore checks the return value against r and then waits
  // for the completion of r.
  DRV_REQUESTID r = host_->NextRequestID();
  ASSERT_EQ(static_cast<LONG>(r), setDisplay(r, phone.hdPhone, 0, 0, "Hello", 5));
  EXPECT_EQ(0, CompletedOnce(r));
  EXPECT_TRUE(PhoneState(phone.htPhone, PHONESTATE_DISPLAY).has_value());
  std::vector<BYTE> buffer(64);
  // The caller has to state the buffer size in the structure before the call. The text then starts
  // behind the 24-byte header.
  reinterpret_cast<VARSTRING*>(buffer.data())->dwTotalSize = 64;
  ASSERT_EQ(0, getDisplay(phone.hdPhone, reinterpret_cast<VARSTRING*>(buffer.data())));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data() + 24), 5), "Hello");

  r = host_->NextRequestID();
  ASSERT_EQ(static_cast<LONG>(r), setLamp(r, phone.hdPhone, 3, PHONELAMPMODE_STEADY));
  EXPECT_EQ(0, CompletedOnce(r));
  EXPECT_TRUE(PhoneState(phone.htPhone, PHONESTATE_LAMP).has_value());

  r = host_->NextRequestID();
  ASSERT_EQ(static_cast<LONG>(r),
            setHookSwitch(r, phone.hdPhone, PHONEHOOKSWITCHDEV_SPEAKER, PHONEHOOKSWITCHMODE_MIC));
  EXPECT_EQ(0, CompletedOnce(r));
  // Setting the hookswitch takes two different operations, 281 and 279, and both must have reached
  // the PBX.
  EXPECT_TRUE(received_.WaitFor(281));
  EXPECT_TRUE(received_.WaitFor(279));

  r = host_->NextRequestID();
  ASSERT_EQ(static_cast<LONG>(r), setVolume(r, phone.hdPhone, PHONEHOOKSWITCHDEV_HEADSET, 0xFFFF));
  EXPECT_EQ(0, CompletedOnce(r));
  // Setting the volume sends the same operation twice, so the second arrival shows that both
  // halves went out.
  EXPECT_TRUE(received_.WaitFor(282, 2));
  EXPECT_TRUE(PhoneState(phone.htPhone, PHONESTATE_HEADSETVOLUME).has_value());
  DWORD volume = 0;
  // The headset was set, but the handset is read: the two share one volume, as the equal values in
  // the first test already show.
  ASSERT_EQ(0, getVolume(phone.hdPhone, PHONEHOOKSWITCHDEV_HANDSET, &volume));
  EXPECT_EQ(volume, 0xFFFFu);

  r = host_->NextRequestID();
  ASSERT_EQ(static_cast<LONG>(r), setGain(r, phone.hdPhone, PHONEHOOKSWITCHDEV_HANDSET, 0));
  EXPECT_EQ(0, CompletedOnce(r));
  EXPECT_TRUE(PhoneState(phone.htPhone, PHONESTATE_HANDSETGAIN).has_value());
  // Lamp 4 belongs to no button added in SetUp. That does not matter here, because only the
  // arrival of this completion is checked and not its result.
  ExpectEachCompletedOnce([&] {
    const DRV_REQUESTID last = host_->NextRequestID();
    EXPECT_EQ(static_cast<LONG>(last), setLamp(last, phone.hdPhone, 4, PHONELAMPMODE_OFF));
    return last;
  });

  ASSERT_EQ(0, host_->ClosePhone(phone.hdPhone));
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

// One half of a pair refused by the PBX fails the request once, whichever half it is.
TEST_F(PhoneThroughHost, AHalfOfAPairRefusedFailsTheRequestOnce) {
  Start(3);
  const auto line = OpenLineInService();
  const auto phone = host_->OpenPhone(kPhoneBase);
  ASSERT_EQ(0, phone.result);
  ASSERT_TRUE(PhoneState(phone.htPhone, PHONESTATE_CONNECTED).has_value());
  const auto setVolume = host_->Export<decltype(&TSPI_phoneSetVolume)>("TSPI_phoneSetVolume");
  const auto setHookSwitch =
      host_->Export<decltype(&TSPI_phoneSetHookSwitch)>("TSPI_phoneSetHookSwitch");
  ASSERT_TRUE(setVolume && setHookSwitch);

  // The volume pair uses 282 twice, so nth picks the half to refuse. The hookswitch pair uses 281
  // and 279 once each, so there the operation picks it. With 282/2 the first invoke counts to 1
  // and is answered, the second counts to 2 and is refused.
  struct Case {
    int32_t operation;
    int nth;
  } cases[] = {{282, 1}, {282, 2}, {281, 1}, {279, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.operation) + "/" + std::to_string(c.nth));
    // The counter must start at 0 for each case, or a count left by the previous one would shift
    // which invoke is refused. No invoke is under way at this point, because the loop has waited
    // for both earlier halves.
    failedSeen_ = 0;
    failedNth_ = c.nth;
    failedOperation_ = c.operation;
    // Taken before the request is sent, so that both of its halves count towards the two awaited
    // below.
    const int answeredBefore = pairInvokesAnswered_.load();
    const DRV_REQUESTID r = host_->NextRequestID();
    const LONG accepted =
        c.operation == 282
            ? setVolume(r, phone.hdPhone, PHONEHOOKSWITCHDEV_SPEAKER, 1000)
            : setHookSwitch(r, phone.hdPhone, PHONEHOOKSWITCHDEV_SPEAKER,
                            PHONEHOOKSWITCHMODE_SPEAKER);
    ASSERT_EQ(accepted, static_cast<LONG>(r));
    EXPECT_EQ(PHONEERR_OPERATIONFAILED, CompletedOnce(r));
    // A first failure completes the request while its partner may still be on its way; the
    // next case may change what the PBX refuses only once both halves are answered.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (pairInvokesAnswered_.load() < answeredBefore + 2 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_GE(pairInvokesAnswered_.load(), answeredBefore + 2);
  }
  // Refusing is switched off so that the closing hookswitch request is answered normally.
  failedOperation_ = -1;
  ExpectEachCompletedOnce([&] {
    const DRV_REQUESTID last = host_->NextRequestID();
    EXPECT_EQ(static_cast<LONG>(last),
              setHookSwitch(last, phone.hdPhone, PHONEHOOKSWITCHDEV_HANDSET,
                            PHONEHOOKSWITCHMODE_MICSPEAKER));
    return last;
  });
  ASSERT_EQ(0, host_->ClosePhone(phone.hdPhone));
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

// Forwarding on, do-not-disturb and the reset of both as an application asks for them: each
// request completes once by the PBX's answers.
TEST_F(PhoneThroughHost, ForwardingDoNotDisturbAndResetCompleteOnce) {
  Start(3);
  const auto line = OpenLineInService();
  const auto forward = host_->Export<decltype(&TSPI_lineForward)>("TSPI_lineForward");
  ASSERT_TRUE(forward);
  // Builds a forward list with one entry and the destination behind the structure. For "+49 3102"
  // that is 8 characters and a terminator, 18 bytes at offset sizeof(LINEFORWARDLIST). An empty
  // destination leaves size and offset at 0, which asks for do-not-disturb.
  auto list = [](DWORD mode, const std::u16string& destination) {
    std::vector<BYTE> bytes(sizeof(LINEFORWARDLIST) + (destination.size() + 1) * 2, 0);
    auto* l = reinterpret_cast<LINEFORWARDLIST*>(bytes.data());
    l->dwTotalSize = static_cast<DWORD>(bytes.size());
    l->dwNumEntries = 1;
    l->ForwardList[0].dwForwardMode = mode;
    if (!destination.empty()) {
      l->ForwardList[0].dwDestAddressSize = static_cast<DWORD>((destination.size() + 1) * 2);
      l->ForwardList[0].dwDestAddressOffset = sizeof(LINEFORWARDLIST);
      std::memcpy(bytes.data() + sizeof(LINEFORWARDLIST), destination.c_str(),
                  (destination.size() + 1) * 2);
    }
    return bytes;
  };
  std::vector<BYTE> on = list(LINEFORWARDMODE_UNCOND, u"+49 3102");
  std::vector<BYTE> dnd = list(LINEFORWARDMODE_UNCOND, u"");
  HDRVCALL consult = nullptr;
  // A null list asks for the reset, so it comes last, when forwarding and do-not-disturb are both
  // on. The cast gives all three elements one type, which the braced list needs.
  for (std::vector<BYTE>* l : {&on, &dnd, static_cast<std::vector<BYTE>*>(nullptr)}) {
    const DRV_REQUESTID r = host_->NextRequestID();
    const LONG accepted =
        forward(r, line.hdLine, 1, 0,
                l == nullptr ? nullptr : reinterpret_cast<LINEFORWARDLIST*>(l->data()), 0,
                nullptr, &consult, nullptr);
    ASSERT_EQ(accepted, static_cast<LONG>(r));
    EXPECT_EQ(0, CompletedOnce(r));
  }
  ExpectEachCompletedOnce([&] {
    const DRV_REQUESTID last = host_->NextRequestID();
    EXPECT_EQ(static_cast<LONG>(last),
              forward(last, line.hdLine, 1, 0, reinterpret_cast<LINEFORWARDLIST*>(dnd.data()), 0,
                      nullptr, &consult, nullptr));
    return last;
  });
  // The reset's two invokes both reached the PBX, and the forwarding's destination its digits.
  EXPECT_TRUE(received_.WaitFor(316, 2));
  EXPECT_TRUE(received_.WaitFor(317, 2));
  // The destination is given as "+49 3102" and looked for as "493102", so the plus sign and the
  // space must be gone by the time it is sent. The search runs over the raw message bytes, in
  // which the digits stand as text.
  bool digits = false;
  for (const Bytes& m : received_.Messages()) {
    const std::string text(m.begin(), m.end());
    digits = digits || text.find("493102") != std::string::npos;
  }
  EXPECT_TRUE(digits);
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

// The station leaves service and comes back, as the application sees its phone. In mode 2 the
// phone is suspended, a button pressed meanwhile is held back, and the phone resumes once its
// queries have been answered again; outside mode 2 the phone is disconnected and connected
// again, and its buttons are reported throughout.
struct PhoneOutageCase {
  DWORD mode;
  std::vector<std::string> seen;  // the phone's states and buttons, in order
};

// Adds only the parameter to the phone fixture; each mode becomes a test case of its own and so
// can run in its own process.
class PhoneOutageThroughHost : public PhoneThroughHost,
                               public ::testing::WithParamInterface<PhoneOutageCase> {};

TEST_P(PhoneOutageThroughHost, AnOutageAndTheReturnAsTheApplicationSeesItsPhone) {
  const PhoneOutageCase& c = GetParam();
  Start(c.mode);
  const auto line = OpenLineInService();
  const auto phone = host_->OpenPhone(kPhoneBase);
  ASSERT_EQ(0, phone.result);
  ASSERT_EQ(0, host_->SetPhoneStatusMessages(phone.hdPhone, kHookswitchAndVolume,
                                             PHONEBUTTONMODE_CALL, 0));
  // The initial queries must be finished before the starting points below are taken; otherwise
  // their suspension and their 264 would be counted as part of the outage.
  ASSERT_EQ(StatusOnceQueried(phone.hdPhone).dwStatusFlags, PHONESTATUSFLAGS_CONNECTED);
  const auto connection = sim_->WaitForConnection(0, 10s);
  ASSERT_TRUE(connection);
  const std::size_t from = host_->EventCount();
  const std::vector<int32_t> opsBefore = received_.Operations();
  // 264 occurs once in each round of phone queries, so the number of times it was received tells
  // how often the phone has been queried.
  const auto queriesBefore = std::count(opsBefore.begin(), opsBefore.end(), 264);
  // Builds the list afresh from the events since the starting point, for this phone only.
  // Hookswitch and volume changes are left out, since they are not part of the expected order.
  const auto seen = [&] {
    std::vector<std::string> out;
    for (const TapiEvent& e : host_->Events()) {
      if (e.sequence < from || e.kind != TapiEvent::Kind::kPhone || e.htPhone != phone.htPhone) {
        continue;
      }
      if (e.message == PHONE_BUTTON) out.push_back("button " + std::to_string(e.param1));
      if (e.message == PHONE_STATE &&
          (e.param1 & (PHONESTATE_CONNECTED | PHONESTATE_DISCONNECTED | PHONESTATE_SUSPEND |
                       PHONESTATE_RESUME)) != 0) {
        out.push_back(platform::tapi::FlagNames(platform::tapi::ConstantGroup::kPhoneState,
                                                static_cast<DWORD>(e.param1)));
      }
    }
    return out;
  };
  // Waits until at least count entries are there and returns all of them, or what there is after
  // ten seconds. The callers compare the whole list, so a surplus entry fails as well as a missing
  // one.
  const auto until = [&](std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (seen().size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
    }
    return seen();
  };
  // The press is sent between the two service changes, so it reaches the provider during the
  // outage. In mode 2 it never shows in the expected list; in mode 1 it stands between
  // disconnected and connected.
  ASSERT_TRUE(connection->SendEvents({{.kind = "outOfService", .device = "3101"},
                                      {.kind = "buttonPress", .device = "3101"},
                                      {.kind = "backInService", .device = "3101"}}));
  // Back in service, with the phone's queries answered where they were asked again.
  const std::size_t beforeLastPress = c.seen.size() - 1;
  // Everything but the final press must be there first: 3 - 1 = 2 entries in mode 2, 4 - 1 = 3 in
  // mode 1. Sending the last press earlier could let it fall into the suspension.
  const std::vector<std::string> back = until(beforeLastPress);
  ASSERT_EQ(std::vector<std::string>(c.seen.begin(), c.seen.begin() + beforeLastPress), back);
  EXPECT_EQ(StatusOnceQueried(phone.hdPhone).dwStatusFlags, PHONESTATUSFLAGS_CONNECTED);
  // This press shows that buttons are reported after the return; in mode 2 it is the only one the
  // application sees.
  ASSERT_TRUE(connection->SendEvents({{.kind = "buttonPress", .device = "3101"}}));
  EXPECT_EQ(c.seen, until(c.seen.size()));
  const std::vector<int32_t> ops = received_.Operations();
  // Mode 2 asks the phone's queries once more after the return; mode 1 reconnects without asking
  // again, so the count stays the same.
  EXPECT_EQ(std::count(ops.begin(), ops.end(), 264), queriesBefore + (c.mode == 2 ? 1 : 0));
  ASSERT_EQ(0, host_->ClosePhone(phone.hdPhone));
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

// The simulator's button press names button "1" (0x31).
INSTANTIATE_TEST_SUITE_P(
    EstablishModes, PhoneOutageThroughHost,
    ::testing::Values(PhoneOutageCase{2,
                                      {"PHONESTATE_SUSPEND", "PHONESTATE_RESUME", "button 49"}},
                      PhoneOutageCase{1,
                                      {"PHONESTATE_DISCONNECTED", "button 49",
                                       "PHONESTATE_CONNECTED", "button 49"}}),
    [](const ::testing::TestParamInfo<PhoneOutageCase>& info) {
      return "Mode" + std::to_string(info.param.mode);
    });

}  // namespace
