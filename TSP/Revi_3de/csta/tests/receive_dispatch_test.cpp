// The receive routeing: results by the operation their invoke-table entry remembers (or the
// message names), event reports by group and type to the line their monitor belongs to, the
// MonitorStart result that makes a line usable, and the reject for undecodable octets.
#include "TSP/Revi_3de/csta/receive_dispatch.h"
#include "TSP/Revi_3de/engine/switch_connector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/crossref_map.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/invoke_builders.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/engine/tests/fake_link.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "csta/asn1/csta_event_report_definitions.h"
#include "csta/asn1/csta_monitor_start.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "platform/debug_output.h"
#include "platform/event_log.h"

namespace revi3de {
namespace {

using namespace CSTA3V6;

// One message that reached the line's event callback. The call handle and the third parameter are
// dropped, because the tests compare only the message code and its first two parameters.
struct LineMsg {
  HTAPILINE htLine;
  DWORD message;
  DWORD_PTR param1;
  DWORD_PTR param2;
};
// Global because the callback is a plain function pointer with no context argument. The fixture
// clears it before each test, and tests that dispatch several messages clear it again between
// them, since the checks count entries from index 0.
std::vector<LineMsg> g_lineMessages;
void RecordLine(HTAPILINE htLine, HTAPICALL, DWORD message, DWORD_PTR p1, DWORD_PTR p2,
                DWORD_PTR) {
  g_lineMessages.push_back({htLine, message, p1, p2});
}

struct Sent {
  std::vector<BYTE> octets;
  DWORD dwSwitchID;
  ULONG invokeID;
};
std::vector<Sent> g_invokes;
// Stands in for the real invoke sender. The octets are copied, so a record does not depend on how
// long the caller keeps its buffer, and the result true tells the caller that the invoke went out.
bool RecordInvoke(const BYTE* data, std::size_t length, DWORD dwSwitchID, ULONG reqId) {
  g_invokes.push_back({std::vector<BYTE>(data, data + length), dwSwitchID, reqId});
  return true;
}

// The operation value of a sent invoke.
std::int32_t OperationOf(const Sent& sent) {
  CSTAMsg message;
  // Octets that do not decode and messages that are no invoke both give -1. In a list of sent
  // operations that value matches no expected number, so such a send makes the comparison fail
  // instead of vanishing.
  if (!CSTAMsg::Decode(message, sent.octets.data(), sent.octets.size())) return -1;
  const ROIVapdu* invoke = message.get_rOSE()->get_roiv_apdu();
  return invoke == nullptr ? -1 : static_cast<std::int32_t>(invoke->operation_value);
}

std::vector<std::int32_t> SentOperations() {
  std::vector<std::int32_t> ops;
  for (const Sent& sent : g_invokes) ops.push_back(OperationOf(sent));
  return ops;
}

// A message as it arrives: encoded and decoded again.
void Arrive(const CSTAMsg& built, CSTAMsg& arrived) {
  std::vector<BYTE> octets(CSTAMsg::kEncodeBlockSize);
  // The buffer shrinks to the length Encode returns, so a return of 0 leaves it empty and the next
  // check reports it. The ASSERT macros need a function returning void, which is why the decoded
  // message comes back through a parameter.
  octets.resize(built.Encode(octets.data(), octets.size()));
  ASSERT_FALSE(octets.empty());
  ASSERT_TRUE(CSTAMsg::Decode(arrived, octets.data(), octets.size()));
}

// A MonitorStart result, with or without its operation value and result.
void MonitorStartResultMessage(CSTAMsg& message, std::int32_t invokeID,
                               const std::vector<BYTE>& crossRef, bool withOperation = true) {
  CSTAMsg built;
  RORSapdu& result = built.set_rOSE().set_rors_apdu();
  result.invokeID = invokeID;
  if (withOperation) {
    result.rORSapduSeq = new RORSapduSeq;
    result.rORSapduSeq->operation_value = 71;
    auto* monitor = new MonitorStartResult;
    monitor->crossRefIdentifier.Assign(crossRef.data(), static_cast<AsnLen>(crossRef.size()));
    result.rORSapduSeq->result = monitor;
  }
  Arrive(built, message);
}

// The message is used as built, without the encode and decode of Arrive. A negative operation
// leaves the optional sequence null, and otherwise the sequence holds the operation value but no
// result body, so handlers reached this way run without result data.
void ResultMessage(CSTAMsg& message, std::int32_t invokeID, std::int32_t operation) {
  RORSapdu& result = message.set_rOSE().set_rors_apdu();
  result.invokeID = invokeID;
  if (operation >= 0) {
    result.rORSapduSeq = new RORSapduSeq;
    result.rORSapduSeq->operation_value = operation;
  }
}

// An event report of the monitor crossRef; `choose` picks the group and type.
template <class Choose>
void EventMessage(CSTAMsg& message, const std::vector<BYTE>& crossRef, Choose&& choose) {
  ROIVapdu& invoke = message.set_rOSE().set_roiv_apdu();
  invoke.invokeID = 9;
  invoke.operation_value = 21;
  auto* report = new CSTAEventReportArgument;
  report->crossRefIdentifier.Assign(crossRef.data(), static_cast<AsnLen>(crossRef.size()));
  report->eventSpecificInfo = new EventSpecificInfo;
  // The callback only selects a group and a type. The chosen event keeps its default fields, so
  // handlers reached through this helper must cope with an event that carries no details beyond
  // its kind.
  choose(*report->eventSpecificInfo);
  invoke.argument = report;
}

bool HasEvent(const std::vector<platform::EventRecord>& records, DWORD id) {
  for (const auto& r : records) {
    if (r.id == id) return true;
  }
  return false;
}

// Puts one open station into the engine's process-wide state: the configuration, the provider
// record, the invoke table, the cross-reference map and the invoke sender. As all of these outlive
// a test, SetUp starts from empty tables and TearDown puts back the saved configuration and
// sender.
class ReceiveDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Several tests recognise the handler that ran by its name in the trace, so tracing has to be
    // on before anything is dispatched.
    SetTraceSwitch(true);
    ResetWholeInvokeIDtable();
    ResetCrossRefMap();
    previousSender_ = SetCstaInvokeSender(&RecordInvoke);
    g_invokes.clear();
    g_lineMessages.clear();
    saved_ = dadi32Config;
    // These values are the baseline: system 2 and mode 3 lead to the in-service messages and the
    // full set of start queries. Tests that need another system or mode overwrite them after
    // SetUp.
    dadi32Config.dwSystem = 2;
    dadi32Config.dwNumStations = 10;
    dadi32Config.dwEstablishCSTAMode = 3;
    std::strcpy(dadi32Config.szStationID[kStation], "3101");
    provider.adwDeviceIDLine[kStation] = 7;
    // The structure is allocated as the engine's own lines are released, so that FreeLineStructure
    // can take it back. It starts zeroed, and the tests rely on an ID length and an in-service
    // flag of 0 before the first result.
    line_ = static_cast<LINE_STRUCTURE*>(AllocZeroed(sizeof(LINE_STRUCTURE)));
    InitLineStructure(line_, kStation);
    line_->htLine = reinterpret_cast<HTAPILINE>(0x51);
    line_->lpfnEventProc = &RecordLine;
    provider.apLine[kStation] = line_;
  }
  void TearDown() override {
    // The slot may already be empty, because a test can close the line itself. Freeing through the
    // slot and not through line_ keeps such a line from being freed twice.
    if (provider.apLine[kStation] != nullptr) FreeLineStructure(provider.apLine[kStation]);
    provider.apLine[kStation] = nullptr;
    provider.adwDeviceIDLine[kStation] = DEVICEID_NONE;
    dadi32Config = saved_;
    SetCstaInvokeSender(previousSender_);
    ResetWholeInvokeIDtable();
    ResetCrossRefMap();
  }
  // The MonitorStart invoke of the station's open, as the open records it.
  void RecordMonitorStart(DWORD invokeID, DWORD dwSwitchID = 0) {
    RecordInvokeIDtable(invokeID, dwSwitchID, 71, 0, kStation, 0, 0);
  }
  void Dispatch(const CSTAMsg& message, DWORD dwSwitchID = 0) {
    // The engine lock is held for the dispatch only and is released on return, so the checks that
    // follow run without it.
    EngineLock lock;
    C3_DispatchCsta3Message(message, dwSwitchID);
  }
  // The station's monitor started with crossRef.
  void StartMonitor(const std::vector<BYTE>& crossRef) {
    // The result needs a matching table entry to find its station, so the entry is recorded first.
    // Afterwards the queries and line messages of the start are cleared, and the test sees only
    // what its own messages cause. The table entries of those queries stay in use.
    RecordMonitorStart(40);
    CSTAMsg message;
    MonitorStartResultMessage(message, 40, crossRef);
    Dispatch(message);
    g_invokes.clear();
    g_lineMessages.clear();
  }

  // The index lies inside the ten configured stations. It serves as the index into the provider's
  // arrays, as the station noted in invoke-table entries and as the result expected from the
  // cross-reference lookup.
  static constexpr DWORD kStation = 3;
  LINE_STRUCTURE* line_ = nullptr;
  ZEVO_CFG_t saved_{};
  CstaInvokeSender previousSender_ = nullptr;
};

TEST_F(ReceiveDispatchTest, MonitorStartResultStoresTheIdDeclaresInServiceAndQueries) {
  platform::EventLogCapture events;
  RecordMonitorStart(40);
  CSTAMsg message;
  MonitorStartResultMessage(message, 40, {0x00, 0x2A});
  Dispatch(message);

  // The leading zero octet counts, so 00 2A is stored with length 2 and not as the single octet
  // 2A. The check is fatal because the next one reads the second octet.
  ASSERT_EQ(2u, line_->CrossRefID.length);
  EXPECT_EQ(0x2A, line_->CrossRefID.data[1]);
  EXPECT_EQ(1u, line_->bInService);
  ASSERT_EQ(3u, g_lineMessages.size());
  EXPECT_EQ(LINE_LINEDEVSTATE, g_lineMessages[0].message);
  EXPECT_EQ(LINEDEVSTATE_CONNECTED, g_lineMessages[0].param1);
  EXPECT_EQ(LINEDEVSTATE_INSERVICE, g_lineMessages[1].param1);
  EXPECT_EQ(LINE_ADDRESSSTATE, g_lineMessages[2].message);
  // TAPI passes the address ID in the first parameter of LINE_ADDRESSSTATE and the state in the
  // second, whereas LINE_LINEDEVSTATE has its state in the first. That is why this check looks at
  // param2.
  EXPECT_EQ(LINEADDRESSSTATE_INUSEONE, g_lineMessages[2].param2);
  EXPECT_TRUE(HasEvent(events.Records(), 4049));
  EXPECT_EQ(0u, provider.InvokeIDtable[40].bInUse);
  // System 2: logical and physical device information, then the snapshot; each recorded.
  EXPECT_EQ((std::vector<std::int32_t>{201, 202, 74}), SentOperations());
  // The invoke ID given to the sender is also the index of the table entry, which is how a later
  // answer finds its station again. An ID that was sent but not recorded would show here as an
  // entry not in use.
  for (const Sent& sent : g_invokes) {
    const INVOKEIDTABLE_ENTRY& entry = provider.InvokeIDtable[sent.invokeID];
    EXPECT_EQ(1u, entry.bInUse);
    EXPECT_EQ(kStation, entry.dwLinePhone);
  }
  EXPECT_EQ(0x100u, provider.InvokeIDtable[g_invokes[2].invokeID].dwRequestedFeature);
  EXPECT_EQ(kStation, FindLineByCrossRefID(0, line_->CrossRefID.data, 2));
}

TEST_F(ReceiveDispatchTest, MonitorStartInModeTwoSendsNoDeviceStateAndMultiNodeNoDeviceInfo) {
  dadi32Config.dwEstablishCSTAMode = 2;
  dadi32Config.dwSystem = 3;
  line_->dwAddressStates = LINEADDRESSSTATE_FORWARD;
  line_->dwLineStates = LINEDEVSTATE_MSGWAITON;
  RecordMonitorStart(41);
  CSTAMsg message;
  MonitorStartResultMessage(message, 41, {0x07});
  Dispatch(message);
  EXPECT_TRUE(g_lineMessages.empty());
  // Mode 2 leaves the line out of service, yet the monitor ID is stored, so event reports can
  // still be matched to the line.
  EXPECT_EQ(0u, line_->bInService);
  EXPECT_EQ(1u, line_->CrossRefID.length);
  // Mode 2 asks for the device information even in a multi-node System; the filter reports
  // forwarding and message waiting.
  EXPECT_EQ((std::vector<std::int32_t>{201, 202, 74, 72, 308, 309, 267}), SentOperations());

  g_invokes.clear();
  // Only the mode changes, from 2 to 1, while the system stays 3 and the filters stay set. The
  // missing 201 and 202 therefore come from the mode alone. The line already holds the ID 07 when
  // the second result brings 08.
  dadi32Config.dwEstablishCSTAMode = 1;
  RecordMonitorStart(42);
  CSTAMsg again;
  MonitorStartResultMessage(again, 42, {0x08});
  Dispatch(again);
  EXPECT_EQ((std::vector<std::int32_t>{74, 72, 308, 309, 267}), SentOperations());
}

TEST_F(ReceiveDispatchTest, AnOrphanedOrOversizedMonitorIsStopped) {
  struct Case {
    const char* name;
    bool recorded;
    bool lineOpen;
    std::vector<BYTE> crossRef;
  };
  const Case cases[] = {
      {"entry freed by a time-out", false, true, {0x01, 0x02}},
      {"line closed meanwhile", true, false, {0x01, 0x02}},
      {"ID longer than its field", true, true, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_invokes.clear();
    g_lineMessages.clear();
    // Without an entry nothing links the result to a station, and only the operation value 71 in
    // the message shows that a monitor was started.
    if (c.recorded) RecordMonitorStart(43);
    LINE_STRUCTURE* held = provider.apLine[kStation];
    // The line is taken out of its slot but not freed, so line_ can still be inspected below and
    // the next case can use it.
    if (!c.lineOpen) provider.apLine[kStation] = nullptr;
    CSTAMsg message;
    MonitorStartResultMessage(message, 43, c.crossRef);
    Dispatch(message);
    // The line goes back before the first fatal check. If that check ended the test with the slot
    // empty, TearDown would skip the line and never free it.
    provider.apLine[kStation] = held;

    ASSERT_EQ(1u, g_invokes.size());
    EXPECT_EQ(73, OperationOf(g_invokes[0]));
    // The stop names the ID the switch returned and is not recorded.
    EXPECT_EQ(0u, provider.InvokeIDtable[g_invokes[0].invokeID].bInUse);
    EXPECT_EQ(0u, provider.InvokeIDtable[43].bInUse);
    EXPECT_EQ(0u, line_->CrossRefID.length);
    EXPECT_TRUE(g_lineMessages.empty());
  }
}

TEST_F(ReceiveDispatchTest, ResultsWithoutAnEntryOfTheirOwn) {
  // The event text tells where the operation value was taken from. With 11 recorded for ID 18 and
  // none in the message it names the table, and with no entry for ID 19 and 11 in the message it
  // names the message.
  struct Case {
    const char* name;
    std::int32_t invokeID;
    std::int32_t recordedOperation;  // -1: entry free
    std::int32_t messageOperation;   // -1: no operation in the message
    DWORD event;                     // 0: none
    const char* eventText;
  };
  const Case cases[] = {
      {"invoke ID 0x8000", 0x8000, -1, 9, 0, ""},
      {"negative invoke ID", -1, -1, 9, 0, ""},
      {"free entry, no operation", 17, -1, -1, 1015, "(no operation_value available)"},
      {"operation without handler, from the table", 18, 11, -1, 2010,
       "(provider.InvokeIDtable[invokeID].operation_value)"},
      {"operation without handler, from the message", 19, -1, 11, 2010,
       "(Msg.rOSE->rors_apdu->rORSapduSeq->operation_value)"},
      {"parkCall has no handler and no event", 20, 18, 18, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case keeps an event of an earlier case from satisfying or breaking
    // the checks of a later one.
    platform::EventLogCapture events;
    if (c.recordedOperation >= 0) {
      RecordInvokeIDtable(static_cast<DWORD>(c.invokeID), 0, c.recordedOperation, 0, kStation, 0,
                          0);
    }
    CSTAMsg message;
    ResultMessage(message, c.invokeID, c.messageOperation);
    Dispatch(message);
    const auto records = events.Records();
    if (c.event == 0) {
      EXPECT_FALSE(HasEvent(records, 1015));
      EXPECT_FALSE(HasEvent(records, 2010));
    } else {
      ASSERT_TRUE(HasEvent(records, c.event));
      for (const auto& r : records) {
        if (r.id != c.event) continue;
        ASSERT_FALSE(r.strings.empty());
        EXPECT_EQ(c.eventText, r.strings[0]);
        // The event data is the invoke ID as a raw DWORD in the machine's byte order, so ID 17 is
        // stored as 11 00 00 00 on a little-endian machine. The size is checked first because the
        // copy below reads four bytes.
        ASSERT_EQ(4u, r.data.size());
        DWORD id = 0;
        std::memcpy(&id, r.data.data(), 4);
        EXPECT_EQ(static_cast<DWORD>(c.invokeID), id);
      }
    }
    if (c.recordedOperation >= 0) {
      // Without a handler the entry waits for the garbage collection.
      EXPECT_EQ(1u, provider.InvokeIDtable[c.invokeID].bInUse);
      reset_invokeIDtable(static_cast<DWORD>(c.invokeID));
    }
  }
}

TEST_F(ReceiveDispatchTest, TheEntryDecidesTheHandlerAndOnlyForItsOwnSwitch) {
  platform::DebugOutputCapture trace;
  // The entry says holdCall; the message claims makeCall.
  RecordInvokeIDtable(50, 0, 9, 0, kStation, 0, 0);
  CSTAMsg message;
  ResultMessage(message, 50, 10);
  Dispatch(message);
  EXPECT_NE(std::string::npos, trace.Joined().find("C3_OnROSE_result_HoldCall"));
  // The trace grows over both halves of the test. The absence of MakeCall has to be checked here,
  // or finding it after the second dispatch would prove nothing.
  EXPECT_EQ(std::string::npos, trace.Joined().find("C3_OnROSE_result_MakeCall"));
  EXPECT_EQ(0u, provider.InvokeIDtable[50].bInUse);

  // The same ID answered by another switch: the entry is not its own.
  RecordInvokeIDtable(51, 0, 9, 0, kStation, 0, 0);
  CSTAMsg other;
  ResultMessage(other, 51, 10);
  // The entry belongs to switch 0 and the answer comes from switch 5, so the recorded 9 is ignored
  // and the message's own 10 selects the handler. The entry stays in use because the answer of its
  // own switch is still outstanding.
  Dispatch(other, 5);
  EXPECT_NE(std::string::npos, trace.Joined().find("C3_OnROSE_result_MakeCall"));
  EXPECT_EQ(1u, provider.InvokeIDtable[51].bInUse);
}

TEST_F(ReceiveDispatchTest, EventReportsReachTheirHandlerByGroupAndType) {
  // Reports carry only the monitor's ID, so the station must own 00 2A before any of them can be
  // matched to it.
  StartMonitor({0x00, 0x2A});
  struct Case {
    const char* handler;  // nullptr: ignored
    void (*choose)(EventSpecificInfo&);
  };
  const Case cases[] = {
      {nullptr, [](EventSpecificInfo& e) { e.set_callControlEvents().set_offered(); }},
      {"C3_OnROSE_invoke_Charging_Event",
       [](EventSpecificInfo& e) { e.set_callAssociatedEvents().set_charging(); }},
      {nullptr, [](EventSpecificInfo& e) { e.set_callAssociatedEvents().set_callInformation(); }},
      {nullptr, [](EventSpecificInfo& e) { e.set_mediaAttachmentEvents().set_mediaAttached(); }},
      {"C3_OnROSE_invoke_MessageWaiting_Event",
       [](EventSpecificInfo& e) { e.set_physicalDevicFeatureeEvents().set_messageWaiting(); }},
      {nullptr,
       [](EventSpecificInfo& e) { e.set_physicalDevicFeatureeEvents().set_speakerVolume(); }},
      {"C3_OnROSE_invoke_Forward_Event",
       [](EventSpecificInfo& e) { e.set_logicalDeviceFeatureEvents().set_forwarding(); }},
      {nullptr, [](EventSpecificInfo& e) { e.set_logicalDeviceFeatureEvents().set_agentReady(); }},
      {"C3_OnROSE_invoke_BackInService_Event",
       [](EventSpecificInfo& e) { e.set_deviceMaintenanceEvents().set_backInService(); }},
      {"C3_OnROSE_invoke_Stop",
       [](EventSpecificInfo& e) { e.set_voiceUnitEvents().set_stop(); }},
      {nullptr, [](EventSpecificInfo& e) { e.set_voiceUnitEvents().set_record(); }},
      {nullptr, [](EventSpecificInfo& e) { e.set_vendorSpecEvents().set_privateEvent(); }},
  };
  for (const Case& c : cases) {
    platform::DebugOutputCapture trace;
    CSTAMsg message;
    EventMessage(message, {0x00, 0x2A}, c.choose);
    Dispatch(message);
    const std::string text = trace.Joined();
    if (c.handler == nullptr) {
      // The common prefix of the handler names is searched, so an ignored event must reach no
      // invoke handler at all, not merely avoid a particular one.
      EXPECT_EQ(std::string::npos, text.find("C3_OnROSE_invoke_")) << text;
    } else {
      SCOPED_TRACE(c.handler);
      // The device ID in the trace is the station's configured number. Matching it together with
      // the name shows that the report was resolved to the right line as well as to the right
      // handler.
      EXPECT_NE(std::string::npos, text.find(std::string(c.handler) + ", DeviceID = \"3101\""))
          << text;
    }
    // No event is answered; the message-waiting report asks for the indicator.
    std::vector<int32_t> sent;
    for (const Sent& invoke : g_invokes) sent.push_back(OperationOf(invoke));
    EXPECT_EQ(sent, c.handler != nullptr &&
                            std::string(c.handler) == "C3_OnROSE_invoke_MessageWaiting_Event"
                        ? std::vector<int32_t>{267}
                        : std::vector<int32_t>{});
    // Cleared for each case, so the 267 sent for the message-waiting report is not counted again
    // for the events after it.
    g_invokes.clear();
  }
}

TEST_F(ReceiveDispatchTest, AnEventFindsItsLineOnlyByItsOwnSwitchAndId) {
  StartMonitor({0x00, 0x2A});
  const auto outOfService = [](EventSpecificInfo& e) {
    e.set_deviceMaintenanceEvents().set_outOfService();
  };
  struct Case {
    const char* name;
    std::vector<BYTE> crossRef;
    DWORD dwSwitchID;
    bool reaches;
  };
  const Case cases[] = {
      {"another ID", {0x00, 0x2B}, 0, false},
      {"the same value, other length", {0x2A}, 0, false},
      {"another switch", {0x00, 0x2A}, 1, false},
      {"its own", {0x00, 0x2A}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_lineMessages.clear();
    CSTAMsg message;
    EventMessage(message, c.crossRef, outOfService);
    Dispatch(message, c.dwSwitchID);
    if (!c.reaches) {
      EXPECT_TRUE(g_lineMessages.empty());
      continue;
    }
    // Two messages are expected, the counterparts of the two device states a successful start
    // reports, and the in-service flag that the start had set to 1 falls back to 0.
    ASSERT_EQ(2u, g_lineMessages.size());
    EXPECT_EQ(LINEDEVSTATE_OUTOFSERVICE, g_lineMessages[0].param1);
    EXPECT_EQ(LINEDEVSTATE_DISCONNECTED, g_lineMessages[1].param1);
    EXPECT_EQ(0u, line_->bInService);
  }

  // A closed line is found no more, even without being forgotten explicitly.
  FreeLineStructure(provider.apLine[kStation]);
  provider.apLine[kStation] = nullptr;
  EXPECT_EQ(MAX_STATIONS, FindLineByCrossRefID(0, std::vector<BYTE>{0x00, 0x2A}.data(), 2));
}

TEST_F(ReceiveDispatchTest, InvokesAndAssociationMessagesThatNeedNoAnswerGetNone) {
  platform::EventLogCapture events;
  platform::DebugOutputCapture trace;
  const BYTE user[] = {'U'};
  const BYTE password[] = {'p'};
  CSTAMsg aarq;
  Arrive(Aarq(std::vector<BYTE>(user, user + 1), std::vector<BYTE>(password, password + 1)),
         aarq);
  Dispatch(aarq);
  // None of these operations leads to a handler. The checks after the loop cover the association
  // request and all four invokes together, since nothing is cleared in between.
  for (std::int32_t operation : {110, 211, 361, 999}) {
    SCOPED_TRACE(operation);
    CSTAMsg message;
    ROIVapdu& invoke = message.set_rOSE().set_roiv_apdu();
    invoke.invokeID = 5;
    invoke.operation_value = operation;
    Dispatch(message);
  }
  EXPECT_TRUE(g_invokes.empty());
  EXPECT_TRUE(events.Records().empty());
  EXPECT_EQ(std::string::npos, trace.Joined().find("C3_OnROSE_"));
}

TEST_F(ReceiveDispatchTest, UndecodableOctetsAreRejectedWithEvent1002) {
  SwitchLinks();  // the receive path's table is in place before the fake links are installed
  testing::FakeLink link;
  testing::FakeSwitches switches;
  // The link is installed under switch 2, the same number given to the receive call below, so the
  // reject is expected back on the switch that delivered the octets.
  switches.links[2] = &link;
  platform::EventLogCapture events;
  const BYTE garbage[] = {0xA1, 0x05, 0x02, 0x01};
  {
    // As the switch's receive path hands them over.
    EngineLock lock;
    EXPECT_FALSE(GetCsta3Data(sizeof garbage, garbage, 2));
  }
  // The reject is read from the link itself and not from the recorded invokes, because it is no
  // invoke and has no entry in the invoke table. It carries a request ID constant of its own.
  ASSERT_EQ(1u, link.sent.size());
  // Reject: invoke ID NULL, general problem badlyStructuredAPDU.
  EXPECT_EQ((std::vector<BYTE>{0xA4, 0x05, 0x05, 0x00, 0x80, 0x01, 0x02}), link.sent[0].data);
  EXPECT_EQ(ASN1_REQID_REJECT_CSTA3, link.sent[0].reqId);
  bool found = false;
  for (const auto& r : events.Records()) {
    if (r.id != 1002) continue;
    found = true;
    // The event keeps the octets exactly as received, all four of them. The flag set above is
    // needed because a loop that meets no event 1002 would otherwise pass without checking
    // anything.
    EXPECT_EQ(std::vector<BYTE>(garbage, garbage + sizeof garbage), r.data);
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace revi3de
