// The handlers of the switch's answers against the engine: results complete their requests and
// update the line and phone, errors and rejects fail them, and every TAPI request is completed
// exactly once whatever answers arrive.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "TSP/Revi_3de/csta/request_answers.h"
#include "TSP/Revi_3de/tspi/tests/call_control_fixture.h"
#include "csta/asn1/csta_capability_components.h"
#include "csta/asn1/csta_error_definition.h"
#include "csta/asn1/csta_get_do_not_disturb.h"
#include "csta/asn1/csta_get_message_waiting_indicator.h"
#include "csta/asn1/csta_get_physical_device_information.h"
#include "platform/event_log.h"

namespace revi3de::testing {
namespace {

using AnswerTest = CallControlTest;

// Builds the error answer for one invoke. `alternative` picks which arm of the failure is set and
// `value` goes into that arm. With an alternative other than the two named cases the failure is
// unspecified and `value` is ignored, as in `Error(id, 7, 0)`.
CSTA3V6::CSTAMsg Error(DWORD invokeID, int alternative, int32_t value) {
  CSTA3V6::CSTAMsg message;
  CSTA3V6::ROERapdu& error = message.set_rOSE().set_roer_apdu();
  error.invokeID = static_cast<int32_t>(invokeID);
  error.parameter = new CSTA3V6::UniversalFailure;
  switch (alternative) {
    case CSTA3V6::UniversalFailure::operationCid:
      error.parameter->set_operation() = value;
      break;
    case CSTA3V6::UniversalFailure::systemResourceAvailabilityCid:
      error.parameter->set_systemResourceAvailability() = value;
      break;
    default:
      error.parameter->set_unspecified();
  }
  return message;
}

// Builds a reject whose problem is an invoke problem. The invoke ID comes as a pointer so that a
// reject naming no invoke can be told from one naming an ID: nullptr selects the null arm of the
// choice.
CSTA3V6::CSTAMsg Reject(const DWORD* invokeID, int32_t problem) {
  CSTA3V6::CSTAMsg message;
  CSTA3V6::RORJapdu& reject = message.set_rOSE().set_rorj_apdu();
  reject.invokeID = new CSTA3V6::RORJapduChoice;
  if (invokeID != nullptr) {
    reject.invokeID->set_integer() = static_cast<int32_t>(*invokeID);
  } else {
    reject.invokeID->set_null();
  }
  reject.problem = new CSTA3V6::RORJapduChoice1;
  reject.problem->set_invokeProblem() = problem;
  return message;
}

// Reduces the recorded messages to the codes of those sent for the line, in their order of
// arrival. Phone messages are left out, but an index into this list matches `g_messages` only
// while no phone message was recorded.
std::vector<DWORD> LineMessages() {
  std::vector<DWORD> out;
  for (const Message& m : g_messages) {
    if (!m.phone) out.push_back(m.message);
  }
  return out;
}

// The feature recorded with the invoke decides what a make call result does. 0x2000 completes the
// request and sends four line messages, 0x4000 completes it without a message, and 0 completes
// nothing but still releases the entry.
TEST_F(AnswerTest, MakeCallResultByRequestedFeature) {
  const DWORD make = Pending(10, 31, 0x2000);
  C3_OnROSE_result_MakeCall(Result(make), 0);
  ASSERT_EQ(g_completions.size(), 1u);
  EXPECT_EQ(g_completions[0].request, 31u);
  EXPECT_EQ(g_completions[0].result, 0);
  ASSERT_EQ(g_messages.size(), 4u);
  // The order counts as well as the content: each address state comes directly before the device
  // state of the same kind, first OTHER, then NUMCALLS.
  const DWORD expected[4][2] = {{LINE_ADDRESSSTATE, LINEADDRESSSTATE_OTHER},
                                {LINE_LINEDEVSTATE, LINEDEVSTATE_OTHER},
                                {LINE_ADDRESSSTATE, LINEADDRESSSTATE_NUMCALLS},
                                {LINE_LINEDEVSTATE, LINEDEVSTATE_NUMCALLS}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g_messages[i].message, expected[i][0]) << i;
    // TAPI carries the state in a different parameter for each message: LINE_ADDRESSSTATE has the
    // address ID in p1 and the state in p2, while LINE_LINEDEVSTATE has the state in p1.
    const DWORD_PTR state = g_messages[i].message == LINE_ADDRESSSTATE ? g_messages[i].p2
                                                                        : g_messages[i].p1;
    EXPECT_EQ(state, expected[i][1]) << i;
    EXPECT_EQ(g_messages[i].htCall, nullptr);
  }
  EXPECT_EQ(OnlyEntry(), nullptr);

  g_messages.clear();
  g_completions.clear();
  C3_OnROSE_result_MakeCall(Result(Pending(10, 32, 0x4000)), 0);
  ASSERT_EQ(g_completions.size(), 1u);
  EXPECT_TRUE(g_messages.empty());

  g_completions.clear();
  C3_OnROSE_result_MakeCall(Result(Pending(10, 33, 0)), 0);
  EXPECT_TRUE(g_completions.empty());
  EXPECT_EQ(OnlyEntry(), nullptr);
}

// Whatever answers arrive for a request, it is completed once, with the first answer's code.
TEST_F(AnswerTest, EveryRequestIsCompletedExactlyOnce) {
  using Step = std::function<void(DWORD invokeID)>;
  const Step result = [](DWORD id) { C3_OnROSE_result_HoldCall(Result(id), 0); };
  const Step error = [](DWORD id) { C3_OnROSE_error(Error(id, 0, 12), 0); };
  const Step reject = [](DWORD id) { C3_OnROSE_reject(Reject(&id, 1), 0); };
  // A time-out has no message from the switch. It goes straight to the completion by invoke ID, so
  // it competes with the answers for the same table entry.
  const Step timeout = [](DWORD id) { asyncCompletion(id, LINEERR_OPERATIONFAILED); };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    LONG first;
  } cases[] = {
      {"result, error", {result, error}, 0},
      {"result, result", {result, result}, 0},
      {"result, time-out", {result, timeout}, 0},
      {"error, result", {error, result}, LINEERR_OPERATIONFAILED},
      {"reject, time-out, result", {reject, timeout, result}, LINEERR_OPERATIONFAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_completions.clear();
    // The cases share request 41, so the table is emptied to keep an entry of one case from
    // deciding the outcome of the next.
    ResetWholeInvokeIDtable();
    const DWORD id = Pending(9, 41);
    // The steps all use the one invoke ID, so those after the first reach the handlers when the
    // entry has already been used up. In "error, result" the late result must not turn
    // LINEERR_OPERATIONFAILED into 0.
    for (const Step& step : c.steps) step(id);
    ASSERT_EQ(g_completions.size(), 1u);
    EXPECT_EQ(g_completions[0].request, 41u);
    EXPECT_EQ(g_completions[0].result, c.first);
  }
}

// Two invokes sent for one request (or the invoke ID of a request drawn again): the second
// completion of the same request is dropped.
TEST_F(AnswerTest, ASecondCompletionOfTheSameRequestIsDropped) {
  // Both entries carry request 51 under separate invoke IDs, so releasing the first does not
  // remove the second. The error for the second must therefore release its own entry while leaving
  // the completion count at one.
  const DWORD first = Pending(5, 51);
  const DWORD second = Pending(5, 51);
  C3_OnROSE_result_ClearConnection(Result(first), 0);
  C3_OnROSE_error(Error(second, 0, 12), 0);
  ASSERT_EQ(g_completions.size(), 1u);
  EXPECT_EQ(g_completions[0].result, 0);
  EXPECT_EQ(OnlyEntry(), nullptr);
  // TAPI may hand out the ID again once it is completed: a new invoke for it completes anew.
  C3_OnROSE_result_ClearConnection(Result(Pending(5, 51)), 0);
  EXPECT_EQ(g_completions.size(), 2u);
}

TEST_F(AnswerTest, AnAnswerFromAnotherSwitchLeavesTheEntryAlone) {
  // The entry belongs to switch 1, while the next two answers are handled as coming from switch 0.
  // An invoke ID identifies an entry only together with its switch, so neither answer may complete
  // or release it.
  const DWORD id = Pending(2, 61, 0, kStation, 0, /*dwSwitchID=*/1);
  C3_OnROSE_result_AnswerCall(Result(id), 0);
  C3_OnROSE_error(Error(id, 0, 12), 0);
  EXPECT_TRUE(g_completions.empty());
  EXPECT_NE(FindInvokeIDtableEntry(id, 1), nullptr);
  C3_OnROSE_result_AnswerCall(Result(id), 1);
  EXPECT_EQ(g_completions.size(), 1u);
}

// The generateDigits entry holds the end-to-end ID: reported by LINE_GENERATE, never as a
// request's completion, and never through a call slot of index -1.
TEST_F(AnswerTest, GenerateDigitsReportsTheEndToEndIdOnly) {
  Call(3, LINECALLSTATE_CONNECTED);
  // The active call supplies the TAPI call handle for LINE_GENERATE: index 3 here gives `Ht(3)` in
  // the checks below.
  line_->ActiveCall = 3;
  struct Case {
    const char* name;
    std::function<void(DWORD)> answer;
    DWORD termination;
  } cases[] = {
      {"result", [](DWORD id) { C3_OnROSE_result_generateDigits(Result(id), 0); },
       LINEGENERATETERM_DONE},
      {"error", [](DWORD id) { C3_OnROSE_error(Error(id, 0, 12), 0); }, LINEGENERATETERM_CANCEL},
      {"reject", [](DWORD id) { C3_OnROSE_reject(Reject(&id, 2), 0); }, LINEGENERATETERM_CANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_messages.clear();
    // 77 stands where other invokes record their TAPI request ID. It must come back as p2 of
    // LINE_GENERATE; passing it to the completion would complete a request TAPI never issued under
    // that number.
    const DWORD id = Pending(232, 77);
    c.answer(id);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].message, LINE_GENERATE);
    EXPECT_EQ(g_messages[0].htCall, Ht(3));
    EXPECT_EQ(g_messages[0].p1, c.termination);
    EXPECT_EQ(g_messages[0].p2, 77u);
    EXPECT_TRUE(g_completions.empty());
    EXPECT_EQ(OnlyEntry(), nullptr);
  }
  // End-to-end ID 0: nothing is reported.
  g_messages.clear();
  C3_OnROSE_error(Error(Pending(232, 0), 0, 12), 0);
  EXPECT_TRUE(g_messages.empty());
  // No active call: nothing is reported, no slot is touched.
  line_->ActiveCall = -1;
  C3_OnROSE_result_generateDigits(Result(Pending(232, 78)), 0);
  C3_OnROSE_error(Error(Pending(232, 79), 0, 12), 0);
  EXPECT_TRUE(g_messages.empty());
  // A time-out or lost link fails the entry through the completion: no request gets the ID.
  asyncCompletion(Pending(232, 80), LINEERR_OPERATIONFAILED);
  EXPECT_TRUE(g_completions.empty());
  EXPECT_EQ(OnlyEntry(), nullptr);
}

// Results that complete only the requests that recorded a given feature.
TEST_F(AnswerTest, FeatureResultsCompleteOnlyTheirOwnRequests) {
  // The accepted features belong to the handler and have no common meaning: 4 completes for
  // setDoNotDisturb but not for setForwarding, and 0 completes for setDoNotDisturb but not for
  // buttonPress.
  struct Case {
    void (*handler)(const CSTA3V6::CSTAMsg&, DWORD);
    int32_t operation;
    DWORD feature;
    bool completes;
  } cases[] = {
      {C3_OnROSE_result_setDoNotDisturb, 316, 4, true},
      {C3_OnROSE_result_setDoNotDisturb, 316, 0, true},  // a reset half, its partner answered
      {C3_OnROSE_result_setForwarding, 317, 2, true},
      {C3_OnROSE_result_setForwarding, 317, 6, true},
      {C3_OnROSE_result_setForwarding, 317, 4, false},
      {C3_OnROSE_result_buttonPress, 260, 0x40000, true},
      {C3_OnROSE_result_buttonPress, 260, 0, false},
      {C3_OnROSE_result_changeMonitorFilter, 72, 0, false},
      {C3_OnROSE_result_getSwitchingFunctionCapabilities, 203, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.operation) + "/" + std::to_string(c.feature));
    g_completions.clear();
    c.handler(Result(Pending(c.operation, 171, c.feature)), 0);
    EXPECT_EQ(g_completions.size(), c.completes ? 1u : 0u);
    // The entry is released even where the request is not completed. Otherwise an answered invoke
    // would keep occupying the table.
    EXPECT_EQ(OnlyEntry(), nullptr);
    EXPECT_TRUE(g_messages.empty());
  }
}

// Only the feature tells a conference consultation from another one, since both are operation 7.
// The failure with 0x8 leaves `ConfCall` at 2; the one with 0x40 resets it and the first member to
// -1. Both requests are completed with an error.
TEST_F(AnswerTest, FailedConferenceConsultationForgetsTheConference) {
  line_->ConfCall = 2;
  line_->aConfMemberCall[0] = 3;
  C3_OnROSE_error(Error(Pending(7, 181, 0x8), 0, 12), 0);
  EXPECT_EQ(line_->ConfCall, 2);  // another consultation: kept
  C3_OnROSE_error(Error(Pending(7, 182, 0x40), 0, 12), 0);
  EXPECT_EQ(line_->ConfCall, -1);
  EXPECT_EQ(line_->aConfMemberCall[0], -1);
  ASSERT_EQ(g_completions.size(), 2u);
  EXPECT_EQ(g_completions[1].result, LINEERR_OPERATIONFAILED);
}

// One request may be sent as two button presses. The first result finds the partner with request
// 90 still outstanding and completes nothing; the second finds none left and completes the
// request.
TEST_F(AnswerTest, ButtonPressesOfOneRequestCompleteItWithTheLast) {
  const DWORD first = Pending(260, 90, 0x20000);
  const DWORD second = Pending(260, 90, 0x20000);
  C3_OnROSE_result_buttonPress(Result(first), 0);
  EXPECT_TRUE(g_completions.empty());
  C3_OnROSE_result_buttonPress(Result(second), 0);
  ASSERT_EQ(g_completions.size(), 1u);
  EXPECT_EQ(OnlyEntry(), nullptr);
}

TEST_F(AnswerTest, ClosedLineNoStationAndFreeEntryEndQuietly) {
  // INVOKE_NONE_LINEPHONE marks an entry that belongs to no station, so there is no line to
  // complete it on. Result and error must both release it without a completion.
  const DWORD noStation = Pending(2, 91, 0, INVOKE_NONE_LINEPHONE);
  C3_OnROSE_result_AnswerCall(Result(noStation), 0);
  C3_OnROSE_error(Error(Pending(2, 92, 0, INVOKE_NONE_LINEPHONE), 0, 12), 0);
  C3_OnROSE_result_AnswerCall(Result(0x1234), 0);  // never recorded
  // Recorded while the line is still open, so the answer below meets an entry whose line has since
  // gone.
  const DWORD closed = Pending(2, 93);
  FreeLineStructure(line_);
  // The station's place in the provider is emptied too, so that the handler finds no line there.
  // `line_` must not be used after this point.
  provider.apLine[kStation] = nullptr;
  C3_OnROSE_result_AnswerCall(Result(closed), 0);
  EXPECT_TRUE(g_completions.empty());
  EXPECT_TRUE(g_messages.empty());
  EXPECT_EQ(OnlyEntry(), nullptr);
}

TEST_F(AnswerTest, LineQueriesUpdateTheLine) {
  // Message waiting: a change is announced, the same value is not.
  auto mwi = [](bool on) {
    auto* value = new CSTA3V6::GetMessageWaitingIndicatorResult;
    value->messageWaitingOn = on;
    return Result(Pending(267, 0), 267, value);
  };
  C3_OnROSE_result_getMessageWaitingIndicator(mwi(true), 0);
  C3_OnROSE_result_getMessageWaitingIndicator(mwi(true), 0);
  C3_OnROSE_result_getMessageWaitingIndicator(mwi(false), 0);
  // Three answers (on, on, off) give two messages, since the second repeats the known value.
  EXPECT_EQ(LineMessages(), (std::vector<DWORD>{LINE_LINEDEVSTATE, LINE_LINEDEVSTATE}));
  EXPECT_EQ(g_messages[0].p1, LINEDEVSTATE_MSGWAITON);
  EXPECT_EQ(g_messages[1].p1, LINEDEVSTATE_MSGWAITOFF);
  // This flag says that a value has been received, not what it is: it stays 1 although the last
  // answer was off.
  EXPECT_EQ(line_->bMessageWaitingKnown, 1u);

  // Do not disturb: stored and announced every time.
  g_messages.clear();
  // The same value is sent twice on purpose. Unlike message waiting, the repeated value must give
  // a second message.
  for (bool on : {true, true}) {
    auto* value = new CSTA3V6::GetDoNotDisturbResult;
    value->doNotDisturbOn = on;
    C3_OnROSE_result_getDoNotDisturb(Result(Pending(308, 0), 308, value), 0);
  }
  EXPECT_EQ(line_->bDoNotDisturb, 1u);
  ASSERT_EQ(g_messages.size(), 2u);
  EXPECT_EQ(g_messages[1].p2, LINEADDRESSSTATE_FORWARD);

  // A result without its value changes nothing and frees the entry.
  g_messages.clear();
  C3_OnROSE_result_getDoNotDisturb(Result(Pending(308, 0)), 0);
  C3_OnROSE_result_getPhysicalDeviceInformation(Result(Pending(202, 0)), 0);
  EXPECT_TRUE(g_messages.empty());
  EXPECT_EQ(OnlyEntry(), nullptr);
}

// The category answers build on each other, as the line is not reset between them. Category 1 sets
// the group flag and is announced once although it arrives twice, 4 sets the trunk flag, and 7
// affects the service state depending on the establish mode.
TEST_F(AnswerTest, PhysicalDeviceCategory) {
  auto info = [](int32_t category) {
    auto* value = new CSTA3V6::GetPhysicalDeviceInformationResult;
    value->deviceCategory = new CSTA3V6::DeviceCategory(category);
    return Result(Pending(202, 0), 202, value);
  };
  C3_OnROSE_result_getPhysicalDeviceInformation(info(1), 0);
  C3_OnROSE_result_getPhysicalDeviceInformation(info(1), 0);
  EXPECT_EQ(line_->bGroupDevice, 1u);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].p2, LINEADDRESSSTATE_CAPSCHANGE);
  C3_OnROSE_result_getPhysicalDeviceInformation(info(4), 0);
  EXPECT_EQ(line_->bTrunkDevice, 1u);
  // Category other: out of service only in establish mode 2.
  C3_OnROSE_result_getPhysicalDeviceInformation(info(7), 0);
  EXPECT_EQ(line_->bInService, 1u);
  dadi32Config.dwEstablishCSTAMode = 2;
  // Capturing starts just before the last answer, so the single record expected below can only
  // come from the line going out of service.
  platform::EventLogCapture capture;
  C3_OnROSE_result_getPhysicalDeviceInformation(info(7), 0);
  EXPECT_EQ(line_->bInService, 0u);
  // The earlier messages were not cleared, so the newest one is checked instead of the first.
  EXPECT_EQ(g_messages.back().p1, LINEDEVSTATE_OUTOFSERVICE);
  ASSERT_EQ(capture.Records().size(), 1u);
  EXPECT_EQ(capture.Records()[0].id, 2019u);
  EXPECT_TRUE(g_completions.empty());
}

TEST_F(AnswerTest, PhoneResults) {
  OpenPhone();
  // The final argument 1 records the invoke for the phone of the station; 0 stands for the line.
  // It decides which device the result is reported on.
  C3_OnROSE_result_setDisplay(Result(Pending(274, 101, 0, kStation, 1)), 0);
  EXPECT_TRUE(g_completions.empty());  // not the display request
  C3_OnROSE_result_setDisplay(Result(Pending(274, 102, 8, kStation, 1)), 0);
  C3_OnROSE_result_setMicrophoneMute(Result(Pending(279, 103, 0, kStation, 1)), 0);
  C3_OnROSE_result_setSpeakerMute(Result(Pending(281, 104, 0, kStation, 1)), 0);
  C3_OnROSE_result_setSpeakerVolume(Result(Pending(282, 105, 0x1000, kStation, 1)), 0);
  C3_OnROSE_result_setSpeakerVolume(Result(Pending(282, 106, 0x800, kStation, 1)), 0);
  // Each half of a pair whose partner is no longer outstanding completes its request.
  ASSERT_EQ(g_completions.size(), 5u);
  EXPECT_EQ(g_completions[0].request, 102u);
  EXPECT_EQ(g_completions[1].request, 103u);
  EXPECT_EQ(g_completions[2].request, 104u);
  EXPECT_EQ(g_completions[3].request, 105u);
  EXPECT_EQ(g_completions[4].request, 106u);
  std::vector<DWORD> states;
  for (const Message& m : g_messages) {
    EXPECT_TRUE(m.phone);
    EXPECT_EQ(m.message, PHONE_STATE);
    states.push_back(static_cast<DWORD>(m.p1));
  }
  // The six results give ten states: one for the display, three for the gains, then the three
  // volume states twice. The second display result is thus not announced a second time, and the
  // order within each group is fixed.
  EXPECT_EQ(states, (std::vector<DWORD>{PHONESTATE_DISPLAY, PHONESTATE_HANDSETGAIN,
                                        PHONESTATE_SPEAKERGAIN, PHONESTATE_HEADSETGAIN,
                                        PHONESTATE_HANDSETVOLUME, PHONESTATE_SPEAKERVOLUME,
                                        PHONESTATE_HEADSETVOLUME, PHONESTATE_HANDSETVOLUME,
                                        PHONESTATE_SPEAKERVOLUME, PHONESTATE_HEADSETVOLUME}));
  EXPECT_EQ(OnlyEntry(), nullptr);
}

TEST_F(AnswerTest, MonitorStopReachesTheExtensionAfterTheLineClosed) {
  // The hook below is a plain function pointer, so its lambda cannot capture a local variable. The
  // list is static for that reason, and is cleared because it would keep its contents if the test
  // ran again in the same process.
  static std::vector<std::string> stopped;
  stopped.clear();
  pfn_pex_MonitorStop = [](DWORD, LPCSTR number) {
    stopped.push_back(number);
    return 0;
  };
  const DWORD id = Pending(73, 0);
  // The line is gone before the answer arrives, yet the extension must still be given the number
  // "3001". The handler therefore cannot depend on the open line for it.
  FreeLineStructure(line_);
  provider.apLine[kStation] = nullptr;
  C3_OnROSE_result_MonitorStop(Result(id), 0);
  // The hook is global, so it is taken out again to keep later tests from calling this lambda.
  pfn_pex_MonitorStop = nullptr;
  EXPECT_EQ(stopped, (std::vector<std::string>{"3001"}));
  EXPECT_EQ(OnlyEntry(), nullptr);
}

// A failed snapshot takes the line out of service only for resourceOutOfService (value 4 of
// any alternative, or a reject problem 4).
TEST_F(AnswerTest, FailedSnapshotByIssue) {
  struct Case {
    const char* name;
    std::function<void(DWORD)> fail;
    bool outOfService;
  } cases[] = {
      {"invalidDeviceID", [](DWORD id) { C3_OnROSE_error(Error(id, 0, 12), 0); }, false},
      {"unspecified", [](DWORD id) { C3_OnROSE_error(Error(id, 7, 0), 0); }, false},
      {"resourceOutOfService",
       [](DWORD id) {
         C3_OnROSE_error(Error(id, CSTA3V6::UniversalFailure::systemResourceAvailabilityCid, 4),
                         0);
       },
       true},
      {"objectNotKnown", [](DWORD id) { C3_OnROSE_error(Error(id, 0, 4), 0); }, true},
      {"reject problem 4", [](DWORD id) { C3_OnROSE_reject(Reject(&id, 4), 0); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_completions.clear();
    g_messages.clear();
    // A preceding case may have taken the line out of service, so each case starts from in
    // service. Without this, a case expecting 0 could pass without the handler doing anything.
    line_->bInService = 1;
    c.fail(Pending(74, 111));
    ASSERT_EQ(g_completions.size(), 1u);
    EXPECT_EQ(g_completions[0].result, LINEERR_OPERATIONFAILED);
    EXPECT_EQ(line_->bInService, c.outOfService ? 0u : 1u);
    if (c.outOfService) {
      // The two device states have a fixed order: out of service first, then disconnected. The
      // request itself fails the same way whether or not the line stays in service.
      EXPECT_EQ(LineMessages(), (std::vector<DWORD>{LINE_LINEDEVSTATE, LINE_LINEDEVSTATE}));
      EXPECT_EQ(g_messages[0].p1, LINEDEVSTATE_OUTOFSERVICE);
      EXPECT_EQ(g_messages[1].p1, LINEDEVSTATE_DISCONNECTED);
    } else {
      EXPECT_TRUE(g_messages.empty());
    }
  }
}

// Without an invoke ID there is nothing to look up, so the outstanding hold must stay recorded and
// keep waiting for its own answer. The reject leaves just one event log record.
TEST_F(AnswerTest, ARejectWithoutInvokeIdFailsNothing) {
  const DWORD id = Pending(9, 121);
  platform::EventLogCapture capture;
  C3_OnROSE_reject(Reject(nullptr, 1), 0);
  EXPECT_TRUE(g_completions.empty());
  EXPECT_NE(FindInvokeIDtableEntry(id, 0), nullptr);
  ASSERT_EQ(capture.Records().size(), 1u);
  EXPECT_EQ(capture.Records()[0].id, 1003u);
}

TEST_F(AnswerTest, FailedMakeCallFreesTheWaitingSlotOnly) {
  line_->htCall[2] = Ht(2);  // prepared by the export, never reached a state
  MarkSlotPrepared(line_, 2, PreparedFor::kOutgoing, LINECALLORIGIN_OUTBOUND);
  // A second, connected call in slot 4 shows that the cleanup does not reach beyond the slot of
  // the failed request.
  Call(4, LINECALLSTATE_CONNECTED);
  platform::EventLogCapture capture;
  const DWORD id = Pending(10, 131, 0x2000);
  // Ties slot 2 to this invoke. That link is what lets the error find the slot to free, since a
  // prepared call has no state to recognise it by.
  NoteSlotRequest(line_, 2, id);
  C3_OnROSE_error(Error(id, 0, 12), 0);
  ASSERT_EQ(g_completions.size(), 1u);
  EXPECT_EQ(g_completions[0].result, LINEERR_OPERATIONFAILED);
  EXPECT_EQ(line_->htCall[2], nullptr);
  EXPECT_EQ(line_->htCall[4], Ht(4));
  EXPECT_EQ(line_->dwCallState[4], LINECALLSTATE_CONNECTED);
  ASSERT_EQ(capture.Records().size(), 1u);
  EXPECT_EQ(capture.Records()[0].id, 2007u);
  EXPECT_TRUE(g_messages.empty());  // no call state for a call that never had one
}

// In establish mode 1 a failed monitor start ends the station: its outstanding requests fail, then
// the phone and the line are closed. The monitor start has request 0 and adds no completion, so
// the three completions are those of requests 141 to 143.
TEST_F(AnswerTest, FailedMonitorStartFailsTheWholeDevice) {
  OpenPhone();
  dadi32Config.dwEstablishCSTAMode = 1;
  const DWORD monitor = Pending(71, 0);
  Pending(9, 141);
  Pending(5, 142);
  Pending(274, 143, 8, kStation, 1);
  Pending(9, 144, 0, 2);  // another station
  C3_OnROSE_error(Error(monitor, 0, 12), 0);
  ASSERT_EQ(g_completions.size(), 3u);
  // The phone's request fails first, although it was recorded after the two line requests, and it
  // gets the phone error code instead of the line one.
  EXPECT_EQ(g_completions[0].request, 143u);
  EXPECT_EQ(g_completions[0].result, PHONEERR_OPERATIONFAILED);
  EXPECT_EQ(g_completions[1].result, LINEERR_OPERATIONFAILED);
  EXPECT_EQ(g_completions[2].result, LINEERR_OPERATIONFAILED);
  EXPECT_EQ(line_->bInService, 0u);
  std::vector<DWORD> seen;
  for (const Message& m : g_messages) seen.push_back(m.message);
  // The phone is reported and closed before the line, and each device gets its state messages
  // ahead of its close.
  EXPECT_EQ(seen, (std::vector<DWORD>{PHONE_STATE, PHONE_CLOSE, LINE_LINEDEVSTATE,
                                      LINE_LINEDEVSTATE, LINE_CLOSE}));
  ASSERT_NE(OnlyEntry(), nullptr);  // the other station's entry
}

// In establish mode 2 the same error sends no LINE_CLOSE. It leaves the line open with an empty
// cross reference ID.
TEST_F(AnswerTest, FailedMonitorStartInModeTwoKeepsTheLineOpen) {
  dadi32Config.dwEstablishCSTAMode = 2;
  line_->bInService = 0;
  platform::EventLogCapture capture;
  C3_OnROSE_error(Error(Pending(71, 0), 0, 12), 0);
  EXPECT_EQ(line_->CrossRefID.length, 0u);
  EXPECT_TRUE(g_messages.empty());
  EXPECT_TRUE(capture.Records().empty());  // already out of service: no event 2019
}

TEST_F(AnswerTest, PhoneFailures) {
  OpenPhone();
  // The whole buffer is filled, leaving no terminator, so the check below takes an explicit length
  // of 25. It shows that exactly the first 24 characters are blanked and the next is left alone.
  std::memset(phone_->szDisplay, 'x', sizeof phone_->szDisplay);
  C3_OnROSE_error(Error(Pending(274, 151, 8, kStation, 1), 0, 12), 0);
  EXPECT_EQ(std::string(phone_->szDisplay, 25), std::string(24, ' ') + "x");
  ASSERT_EQ(g_completions.size(), 1u);
  EXPECT_EQ(g_completions[0].result, PHONEERR_OPERATIONFAILED);
  // A suspended phone whose button query failed resumes; that request is not completed.
  phone_->dwStatusFlags = 2 | 1;
  C3_OnROSE_error(Error(Pending(262, 152, 0, kStation, 1), 0, 12), 0);
  EXPECT_EQ(phone_->dwStatusFlags, 1u);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].p1, PHONESTATE_RESUME);
  // This is still the completion of the failed display request from above; request 152 has added
  // none.
  EXPECT_EQ(g_completions.size(), 1u);
  EXPECT_EQ(OnlyEntry(), nullptr);
}

}  // namespace
}  // namespace revi3de::testing

namespace revi3de::testing {
namespace {

// The exports run on the application's threads while the dispatch thread answers: an answer
// is only ever handled for a recorded invoke, and each request is completed once although
// every invoke is answered twice.
TEST_F(AnswerTest, RequestsAndTheirAnswersOnTwoThreadsCompleteEachRequestOnce) {
  constexpr DWORD kRequests = 300;
  const HDRVCALL call = Call(0, LINECALLSTATE_CONNECTED);
  std::atomic<bool> done{false};
  // This thread plays the switch: it scans the table by invoke ID and answers whatever is
  // recorded, while the main thread keeps adding holds.
  std::thread dispatch([&] {
    for (;;) {
      // `done` is read before the scan, not after it. A scan that starts with it set sees all
      // holds recorded, whereas reading it afterwards could end the thread with an entry added
      // behind the scan position.
      const bool last = done.load();
      for (DWORD id = 1; id <= INVOKEID_MAX; ++id) {
        // The lock is taken anew for each ID, so the exports can get in between. It covers the
        // check for use and both answers, so the entry cannot change between them.
        EngineLock lock;
        if (!provider.InvokeIDtable[id].bInUse) continue;
        C3_OnROSE_result_HoldCall(Result(id), 0);
        // The result has already completed the request, so this error must have no effect. That is
        // why each completion below is expected to carry 0.
        C3_OnROSE_error(Error(id, 0, 12), 0);
      }
      if (last) return;
    }
  });
  // An asynchronous TSPI function returns its request ID once it has accepted the request; the
  // outcome follows through the completion.
  for (DWORD r = 1; r <= kRequests; ++r) EXPECT_EQ(TSPI_lineHold(r, call), static_cast<LONG>(r));
  done = true;
  dispatch.join();
  EngineLock lock;
  ASSERT_EQ(g_completions.size(), kRequests);
  std::vector<DRV_REQUESTID> requests;
  for (const Completion& c : g_completions) {
    requests.push_back(c.request);
    EXPECT_EQ(c.result, 0);
  }
  // Completions arrive in the order the scan meets the invoke IDs, which need not be the order of
  // the requests. After sorting, 300 entries equal to 1 to 300 prove that no request is missing or
  // doubled.
  std::sort(requests.begin(), requests.end());
  for (DWORD r = 0; r < kRequests; ++r) EXPECT_EQ(requests[r], r + 1);
}

}  // namespace
}  // namespace revi3de::testing
