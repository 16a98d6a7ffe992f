// The call events of a monitored station against the engine's tables: an open line record with
// a recording event procedure, events built with the codec's types as the decoder leaves them.
#include "TSP/Revi_3de/csta/call_events.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <functional>
#include <string>
#include <vector>

#include "TSP/Revi_3de/csta/call_events_common.h"
#include "TSP/Revi_3de/csta/call_slot_helpers.h"
#include "TSP/Revi_3de/csta/garbage_collection.h"
#include "TSP/Revi_3de/csta/receive_handlers.h"
#include "TSP/Revi_3de/csta/request_answers.h"
#include "TSP/Revi_3de/engine/crossref_map.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_call_control_services.h"
#include "csta/asn1/csta_call_control_services_more.h"
#include "csta/asn1/csta_connection_cleared_event.h"
#include "csta/asn1/csta_delivered_event.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_diverted_event.h"
#include "csta/asn1/csta_established_event.h"
#include "csta/asn1/csta_event_report_definitions.h"
#include "csta/asn1/csta_failed_event.h"
#include "csta/asn1/csta_held_event.h"
#include "csta/asn1/csta_network_reached_event.h"
#include "csta/asn1/csta_originated_event.h"
#include "csta/asn1/csta_queued_event.h"
#include "csta/asn1/csta_retrieved_event.h"
#include "csta/asn1/csta_service_initiated_event.h"
#include "csta/asn1/csta_status_reporting.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/csta_msg.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/event_log.h"

namespace revi3de {
namespace {

using namespace CSTA3V6;

// One line message as the event procedure received it.
struct Msg {
  HTAPICALL htCall;
  DWORD msg;
  DWORD_PTR p1, p2, p3;
};

std::vector<Msg> g_messages;
bool g_refuseNewCalls = false;
std::uintptr_t g_nextCall = 0x1000;

void CALLBACK Record(HTAPILINE, HTAPICALL htCall, DWORD msg, DWORD_PTR p1, DWORD_PTR p2,
                     DWORD_PTR p3) {
  g_messages.push_back({htCall, msg, p1, p2, p3});
  if (msg == LINE_NEWCALL && !g_refuseNewCalls) {
    *reinterpret_cast<HTAPICALL*>(p2) = reinterpret_cast<HTAPICALL>(g_nextCall++);
  }
}

DWORD g_askedStore = MAX_STATIONS;
DWORD g_storeFlags[8] = {};
DWORD StoreFlag(DWORD nStn) {
  g_askedStore = nStn;
  return nStn < 8 ? g_storeFlags[nStn] : 0;
}

// Decoded values ---------------------------------------------------------------------------

void FillDevice(DeviceID& d, const char* number) {
  d.deviceIdentifier = new DeviceIDChoice;
  d.deviceIdentifier->set_dialingNumber().Assign(number);
}

// The length of the call IDs that Conn builds: the call's number in the last octet, zeros
// before it.
std::size_t g_callIDLength = 2;

ConnectionID* Conn(unsigned char call, const char* number) {
  auto* c = new ConnectionID;
  ConnectionIDSeq& both = c->set_both();
  std::vector<unsigned char> id(g_callIDLength, 0x00);
  id.back() = call;
  both.callID.Assign(id.data(), id.size());
  auto* device = new DeviceID;
  FillDevice(*device, number);
  both.deviceID = new LocalDeviceID;
  both.deviceID->choiceId = LocalDeviceID::staticIDCid;
  both.deviceID->value = device;
  return c;
}

template <class T>
T* Dev(const char* number) {
  auto* d = new T;
  FillDevice(d->set_deviceIdentifier(), number);
  return d;
}

template <class T>
T* NotKnown() {
  auto* d = new T;
  d->set_notKnown();
  return d;
}

const unsigned char kCrossRef[4] = {0, 0, 0, 7};

// A cSTAEventReport for the monitor crossRef whose call-control event fill sets.
template <class Fill>
CSTAMsg Report(Fill fill, const unsigned char* crossRef = kCrossRef) {
  CSTAMsg msg;
  ROIVapdu& invoke = msg.set_rOSE().set_roiv_apdu();
  invoke.invokeID = 1;
  invoke.operation_value = 21;
  auto* report = new CSTAEventReportArgument;
  invoke.argument = report;
  report->crossRefIdentifier.Assign(crossRef, 4);
  report->eventSpecificInfo = new EventSpecificInfo;
  fill(report->eventSpecificInfo->set_callControlEvents());
  return msg;
}

CSTAMsg Delivered(unsigned char call, const char* at, const char* calling, const char* called,
                  int cause = 22) {
  return Report([&](CallControlEvents1& ev) {
    DeliveredEvent& e = ev.set_delivered();
    e.connection = Conn(call, at);
    e.alertingDevice = Dev<SubjectDeviceID>(at);
    if (calling != nullptr) e.callingDevice = Dev<CallingDeviceID>(calling);
    if (called != nullptr) e.calledDevice = Dev<CalledDeviceID>(called);
    e.cause = cause;
  });
}

CSTAMsg Established(unsigned char call, const char* at, const char* answering, const char* calling,
                    const char* called) {
  return Report([&](CallControlEvents1& ev) {
    EstablishedEvent& e = ev.set_established();
    e.establishedConnection = Conn(call, at);
    e.answeringDevice = Dev<SubjectDeviceID>(answering);
    e.callingDevice = Dev<CallingDeviceID>(calling);
    e.calledDevice = Dev<CalledDeviceID>(called);
    e.cause = 22;
  });
}

CSTAMsg Failed(unsigned char call, const char* at, int cause) {
  return Report([&](CallControlEvents1& ev) {
    FailedEvent& e = ev.set_failed();
    e.failedConnection = Conn(call, at);
    e.failingDevice = Dev<SubjectDeviceID>(at);
    e.callingDevice = Dev<CallingDeviceID>("300");
    e.calledDevice = Dev<CalledDeviceID>(at);
    e.cause = cause;
  });
}

CSTAMsg Cleared(unsigned char call, const char* dropped, const char* releasing) {
  return Report([&](CallControlEvents1& ev) {
    ConnectionClearedEvent& e = ev.set_connectionCleared();
    e.droppedConnection = Conn(call, dropped);
    e.releasingDevice =
        releasing != nullptr ? Dev<SubjectDeviceID>(releasing) : NotKnown<SubjectDeviceID>();
    e.cause = 22;
  });
}

template <class Event, class Set>
CSTAMsg Simple(Set set, unsigned char call, const char* at, int cause,
               ConnectionID* Event::*connection) {
  return Report([&](CallControlEvents1& ev) {
    Event& e = set(ev);
    e.*connection = Conn(call, at);
    e.cause = cause;
  });
}

CSTAMsg Held(unsigned char call, const char* at, int cause) {
  return Simple<HeldEvent>([](CallControlEvents1& ev) -> HeldEvent& { return ev.set_held(); }, call,
                           at, cause, &HeldEvent::heldConnection);
}

CSTAMsg Retrieved(unsigned char call, const char* at, int cause) {
  return Simple<RetrievedEvent>(
      [](CallControlEvents1& ev) -> RetrievedEvent& { return ev.set_retrieved(); }, call, at, cause,
      &RetrievedEvent::retrievedConnection);
}

CSTAMsg ServiceInitiated(unsigned char call, const char* at) {
  return Simple<ServiceInitiatedEvent>(
      [](CallControlEvents1& ev) -> ServiceInitiatedEvent& { return ev.set_serviceInitiated(); },
      call, at, 22, &ServiceInitiatedEvent::initiatedConnection);
}

// A call offered at `at` that has reached the network there (NetworkReached).
CSTAMsg NetworkReached(unsigned char call, const char* at, int cause = 22) {
  return Simple<NetworkReachedEvent>(
      [](CallControlEvents1& ev) -> NetworkReachedEvent& { return ev.set_networkReached(); },
      call, at, cause, &NetworkReachedEvent::outboundConnection);
}

// The switch rings the station for a call-back (ServiceInitiated, cause callBack).
CSTAMsg CallBack(unsigned char call, const char* at) {
  return Simple<ServiceInitiatedEvent>(
      [](CallControlEvents1& ev) -> ServiceInitiatedEvent& { return ev.set_serviceInitiated(); },
      call, at, 4, &ServiceInitiatedEvent::initiatedConnection);
}

CSTAMsg Originated(unsigned char call, const char* at, const char* called) {
  return Report([&](CallControlEvents1& ev) {
    OriginatedEvent& e = ev.set_originated();
    e.originatedConnection = Conn(call, at);
    e.callingDevice = Dev<SubjectDeviceID>(at);
    e.calledDevice = Dev<CalledDeviceID>(called);
    e.cause = 22;
  });
}

// The fixture: station 0 "100" with an open, monitored line; station 1 "200" closed.
class CallEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineLock lock;
    dadi32Config.dwSystem = 2;
    dadi32Config.dwNumStations = 2;
    std::strcpy(dadi32Config.szStationID[0], "100");
    std::strcpy(dadi32Config.szStationID[1], "200");
    provider.adwSwitchID[0] = SWITCHID_UNKNOWN;
    provider.adwSwitchID[1] = SWITCHID_UNKNOWN;
    provider.anStn[0] = 0;
    line = static_cast<LINE_STRUCTURE*>(AllocZeroed(sizeof(LINE_STRUCTURE)));
    InitLineStructure(line, 0);
    line->htLine = reinterpret_cast<HTAPILINE>(0x77);
    line->lpfnEventProc = Record;
    std::memcpy(line->CrossRefIDBuffer, kCrossRef, 4);
    line->CrossRefID.length = 4;
    provider.apLine[0] = line;
    provider.apLine[1] = nullptr;
    ResetCrossRefMap();
    RememberLineCrossRef(0, 0);  // as the monitor start's result on switch 0 does
    g_callIDLength = 2;
    g_messages.clear();
    g_refuseNewCalls = false;
    std::memset(g_storeFlags, 0, sizeof g_storeFlags);
    g_askedStore = MAX_STATIONS;
    pfnStoreStationFlag = StoreFlag;
  }
  void TearDown() override {
    // Every slot the events filled is found by its call-data key.
    EXPECT_EQ(CallKeyIndexMismatches(), "");
    provider.apLine[0] = nullptr;
    FreeLineStructure(line);
  }

  void Deliver(void (*handler)(const CSTAMsg&, DWORD), const CSTAMsg& msg, DWORD sw = 0) {
    EngineLock lock;
    handler(msg, sw);
  }

  // The call states reported, in order, as (state, mode).
  std::vector<std::pair<DWORD, DWORD>> States(HTAPICALL htCall = nullptr) const {
    std::vector<std::pair<DWORD, DWORD>> out;
    for (const Msg& m : g_messages) {
      if (m.msg == LINE_CALLSTATE && (htCall == nullptr || m.htCall == htCall)) {
        out.emplace_back(static_cast<DWORD>(m.p1), static_cast<DWORD>(m.p2));
      }
    }
    return out;
  }
  int Count(DWORD msg, DWORD p1 = 0xFFFFFFFF) const {
    int n = 0;
    for (const Msg& m : g_messages) {
      if (m.msg == msg && (p1 == 0xFFFFFFFF || m.p1 == p1)) ++n;
    }
    return n;
  }

  // A slot prepared as a request of the station prepares it: TAPI's handle, state still free,
  // marked with the kind of call the request waits for (a make call's and a consultation's
  // outgoing call, a pickup's call, a conference call) and its origin.
  HTAPICALL Prepare(DWORD iCall, DWORD origin) {
    line->htCall[iCall] = reinterpret_cast<HTAPICALL>(0x5000 + iCall);
    line->dwOrigin[iCall] = origin;
    const PreparedFor kind = origin == LINECALLORIGIN_INBOUND      ? PreparedFor::kPickup
                             : origin == LINECALLORIGIN_CONFERENCE ? PreparedFor::kConference
                                                                   : PreparedFor::kOutgoing;
    MarkSlotPrepared(line, iCall, kind, origin);
    return line->htCall[iCall];
  }

  // A slot in a state, carrying call id.
  void Place(DWORD iCall, unsigned char call, DWORD state, DWORD mode = 0) {
    line->htCall[iCall] = reinterpret_cast<HTAPICALL>(0x6000 + iCall);
    line->dwCallState[iCall] = state;
    line->dwCallStateMode[iCall] = mode;
    line->localCallIDBuffer[iCall][0] = 0;
    line->localCallIDBuffer[iCall][1] = call;
    line->localCallID[iCall].length = 2;
    NoteCallKey(line, iCall);
  }

  LINE_STRUCTURE* line = nullptr;
};

using StateList = std::vector<std::pair<DWORD, DWORD>>;

TEST_F(CallEvents, ANewCallAtTheStationIsAnnouncedWithItsInformationThenRings) {
  Deliver(C3_OnROSE_invoke_Delivered_Event, Delivered(1, "100", "300", "100"));
  const std::vector<std::pair<DWORD, DWORD_PTR>> expected = {
      {LINE_NEWCALL, reinterpret_cast<DWORD_PTR>(&line->htCall[0])},
      {LINE_ADDRESSSTATE, 0},
      {LINE_LINEDEVSTATE, LINEDEVSTATE_OTHER},
      {LINE_ADDRESSSTATE, 0},
      {LINE_LINEDEVSTATE, LINEDEVSTATE_NUMCALLS},
      {LINE_CALLSTATE, LINECALLSTATE_OFFERING},
      {LINE_CALLINFO, LINECALLINFOSTATE_ORIGIN},
      {LINE_CALLINFO, LINECALLINFOSTATE_CALLERID},
      {LINE_CALLINFO, LINECALLINFOSTATE_CALLEDID},
      {LINE_CALLINFO, LINECALLINFOSTATE_CALLID},
      {LINE_CALLINFO, LINECALLINFOSTATE_RELATEDCALLID},
      {LINE_LINEDEVSTATE, LINEDEVSTATE_RINGING},
  };
  ASSERT_EQ(g_messages.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_messages[i].msg, expected[i].first);
    EXPECT_EQ(g_messages[i].p1, expected[i].second);
  }
  EXPECT_EQ(g_messages[5].p2, LINEOFFERINGMODE_ACTIVE);
  EXPECT_EQ(g_messages.back().p2, 1u);
  EXPECT_EQ(g_messages.back().p3, 1u);
  EXPECT_STREQ(line->CGPN[0], "300");
  EXPECT_EQ(line->dwOrigin[0], LINECALLORIGIN_INTERNAL);
  EXPECT_EQ(line->ActiveCall, 0);

  // The same event again finds the slot by its call ID: no second call, no second state.
  g_messages.clear();
  Deliver(C3_OnROSE_invoke_Delivered_Event, Delivered(1, "100", "300", "100"));
  EXPECT_EQ(Count(LINE_NEWCALL), 0);
  EXPECT_EQ(Count(LINE_CALLSTATE), 0);
  EXPECT_EQ(line->dwCallState[1], CALLSTATE_FREE);
}

TEST_F(CallEvents, AnEventReachesOnlyTheOpenLineOfItsMonitorAndSwitch) {
  const unsigned char other[4] = {0, 0, 0, 8};
  struct Case {
    const char* name;
    const unsigned char* crossRef;
    DWORD stationSwitch;
    DWORD monitorSwitch;  // the switch whose monitor start result gave the line its ID
    DWORD eventSwitch;
    bool reaches;
  };
  const Case cases[] = {
      {"own monitor, switch unknown", kCrossRef, SWITCHID_UNKNOWN, 5, 5, true},
      {"own monitor, own switch", kCrossRef, 2, 2, 2, true},
      {"own monitor, other switch", kCrossRef, 2, 2, 3, false},
      {"the same ID of another switch's monitor", kCrossRef, SWITCHID_UNKNOWN, 2, 3, false},
      {"another monitor", other, SWITCHID_UNKNOWN, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_messages.clear();
    provider.adwSwitchID[0] = c.stationSwitch;
    RememberLineCrossRef(0, c.monitorSwitch);
    const CSTAMsg msg = Report(
        [](CallControlEvents1& ev) {
          DeliveredEvent& e = ev.set_delivered();
          e.connection = Conn(9, "100");
          e.alertingDevice = Dev<SubjectDeviceID>("100");
        },
        c.crossRef);
    Deliver(C3_OnROSE_invoke_Delivered_Event, msg, c.eventSwitch);
    EXPECT_EQ(Count(LINE_NEWCALL) == 1, c.reaches);
    FreeCallSlot(line, 0);
  }
  // A closed line takes no event, even with the monitor of the event.
  g_messages.clear();
  provider.adwSwitchID[0] = SWITCHID_UNKNOWN;
  RememberLineCrossRef(0, 0);
  provider.apLine[0] = nullptr;
  Deliver(C3_OnROSE_invoke_Delivered_Event, Delivered(1, "100", "300", "100"));
  provider.apLine[0] = line;
  EXPECT_TRUE(g_messages.empty());
  EXPECT_EQ(line->dwCallState[0], CALLSTATE_FREE);
  // Nor does a line whose monitor ended (its ID emptied) or that took another ID since.
  for (DWORD length : {0u, 3u}) {
    SCOPED_TRACE(length);
    RememberLineCrossRef(0, 0);
    line->CrossRefID.length = length;
    Deliver(C3_OnROSE_invoke_Delivered_Event, Delivered(1, "100", "300", "100"));
    EXPECT_TRUE(g_messages.empty());
    line->CrossRefID.length = 4;
  }
}

TEST_F(CallEvents, AnEventWhoseCallIDDoesNotFitItsSlotTakesNoSlotAndIsTraced) {
  // A call ID of nine octets, one more than a slot keeps: the call's first event and every one
  // after it are refused, so the call never takes a slot, however many events it has.
  g_callIDLength = 9;
  struct Case {
    const char* handler;
    void (*deliver)(const CSTAMsg&, DWORD);
    CSTAMsg (*make)();
  };
  const Case cases[] = {
      {"C3_OnROSE_invoke_Delivered_Event", C3_OnROSE_invoke_Delivered_Event,
       [] { return Delivered(1, "100", "300", "100"); }},
      {"C3_OnROSE_invoke_Established_Event", C3_OnROSE_invoke_Established_Event,
       [] { return Established(1, "100", "100", "300", "100"); }},
      {"C3_OnROSE_invoke_Held_Event", C3_OnROSE_invoke_Held_Event,
       [] { return Held(1, "100", 22); }},
      {"C3_OnROSE_invoke_Retrieved_Event", C3_OnROSE_invoke_Retrieved_Event,
       [] { return Retrieved(1, "100", 22); }},
      {"C3_OnROSE_invoke_Failed_Event", C3_OnROSE_invoke_Failed_Event,
       [] { return Failed(1, "100", 13); }},
      {"C3_OnROSE_invoke_Originated_Event", C3_OnROSE_invoke_Originated_Event,
       [] { return Originated(1, "100", "300"); }},
      {"C3_OnROSE_invoke_ServiceInitiated_Event", C3_OnROSE_invoke_ServiceInitiated_Event,
       [] { return ServiceInitiated(1, "100"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handler);
    platform::DebugOutputCapture debug;
    Deliver(c.deliver, c.make());
    const std::string refusal = std::string("Revi_3de.TSP: ERROR, ") + c.handler +
                                ", DeviceID = \"100\", callID of 9 octets refused (room for 8)";
    EXPECT_NE(debug.Joined().find(refusal), std::string::npos) << debug.Joined();
  }
  // Its clearing finds no slot either.
  Deliver(C3_OnROSE_invoke_ConnectionCleared_Event, Cleared(1, "100", "100"));
  EXPECT_TRUE(g_messages.empty());
  for (DWORD k = 0; k < MAX_CALLS; ++k) {
    ASSERT_EQ(line->dwCallState[k], CALLSTATE_FREE) << k;
    ASSERT_EQ(line->localCallID[k].length, 0u) << k;
  }
  // A call ID of eight octets still fits.
  g_callIDLength = 8;
  Deliver(C3_OnROSE_invoke_Delivered_Event, Delivered(1, "100", "300", "100"));
  EXPECT_EQ(Count(LINE_NEWCALL), 1);
  EXPECT_EQ(line->localCallID[0].length, 8u);
}

TEST_F(CallEvents, AbsentMembersNeverClearAStoredNumber) {
  Place(0, 1, LINECALLSTATE_OFFERING, LINEOFFERINGMODE_ACTIVE);
  std::strcpy(line->CGPN[0], "300");
  std::strcpy(line->CDPN[0], "100");
  Deliver(C3_OnROSE_invoke_Delivered_Event, Delivered(1, "100", nullptr, nullptr));
  EXPECT_STREQ(line->CGPN[0], "300");
  EXPECT_STREQ(line->CDPN[0], "100");
  EXPECT_EQ(line->dwCallState[0], LINECALLSTATE_OFFERING);
}

TEST_F(CallEvents, ANumberLongerThanItsFieldIsCutAndLeavesItsNeighboursIntact) {
  const std::string longNumber(200, '7');
  Deliver(C3_OnROSE_invoke_Delivered_Event, Delivered(1, "100", longNumber.c_str(), "100"));
  EXPECT_EQ(std::string(line->CGPN[0]), std::string(kNumberSize - 1, '7'));
  EXPECT_STREQ(line->CGPN[1], "");
  EXPECT_STREQ(line->CDPN[0], "100");
}

TEST_F(CallEvents, AnOutgoingCallGoesThroughItsStatesOnTheSlotTheRequestPrepared) {
  const HTAPICALL call = Prepare(0, LINECALLORIGIN_OUTBOUND);
  Deliver(C3_OnROSE_invoke_ServiceInitiated_Event, ServiceInitiated(4, "100"));
  Deliver(C3_OnROSE_invoke_Originated_Event, Originated(4, "100", "200"));
  Deliver(C3_OnROSE_invoke_Delivered_Event, Delivered(4, "200", "100", "200"));
  Deliver(C3_OnROSE_invoke_Established_Event, Established(4, "200", "200", "100", "200"));
  EXPECT_EQ(Count(LINE_NEWCALL), 0);
  EXPECT_EQ(States(call), (StateList{{LINECALLSTATE_DIALTONE, 0},
                                     {LINECALLSTATE_PROCEEDING, 0},
                                     {LINECALLSTATE_RINGBACK, 0},
                                     {LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED}}));
  EXPECT_STREQ(line->CDPN[0], "200");
  EXPECT_STREQ(line->ConnPN[0], "200");  // the station placed it: the answering device
  EXPECT_EQ(line->ActiveCall, 0);

  // The far end hanging up changes nothing; the station's own connection ends the call.
  Deliver(C3_OnROSE_invoke_ConnectionCleared_Event, Cleared(4, "200", "200"));
  EXPECT_EQ(line->dwCallState[0], LINECALLSTATE_CONNECTED);
  Deliver(C3_OnROSE_invoke_ConnectionCleared_Event, Cleared(4, "100", "100"));
  EXPECT_EQ(States(call).back(), std::make_pair(LINECALLSTATE_IDLE, DWORD{0}));
  // A clearing for a call no slot holds is dropped.
  g_messages.clear();
  Deliver(C3_OnROSE_invoke_ConnectionCleared_Event, Cleared(5, "100", "100"));
  EXPECT_TRUE(g_messages.empty());
  EXPECT_EQ(line->dwCallState[1], CALLSTATE_FREE);
}

TEST_F(CallEvents, AnAnsweredIncomingCallShowsTheCallerAsConnectedNumber) {
  Deliver(C3_OnROSE_invoke_Delivered_Event, Delivered(2, "100", "300", "100"));
  Deliver(C3_OnROSE_invoke_Established_Event, Established(2, "100", "100", "300", "100"));
  EXPECT_EQ(line->dwCallState[0], LINECALLSTATE_CONNECTED);
  EXPECT_STREQ(line->ConnPN[0], "300");
}

TEST_F(CallEvents, FailedByCauseAndSide) {
  struct Case {
    const char* name;
    const char* at;  // the failing connection's device
    int cause;
    DWORD state;  // CALLSTATE_FREE: no state
    DWORD mode;
  };
  const Case cases[] = {
      {"destNotObtainable at the far end", "200", 13, LINECALLSTATE_SPECIALINFO, 0},
      {"reorderTone at the station", "100", 29, LINECALLSTATE_SPECIALINFO, 0},
      {"blocked at the station", "100", 35, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL},
      {"blocked at the far end", "200", 35, LINECALLSTATE_CONNECTED, 0},
      {"busy at the far end", "200", 3, LINECALLSTATE_BUSY, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place(0, 3, LINECALLSTATE_CONNECTED);
    Deliver(C3_OnROSE_invoke_Failed_Event, Failed(3, c.at, c.cause));
    EXPECT_EQ(line->dwCallState[0], c.state);
    EXPECT_EQ(line->dwCallStateMode[0], c.mode);
    FreeCallSlot(line, 0);
  }
}

TEST_F(CallEvents, ACallThatCannotReachTheBusyStationWaitsAsAnInactiveOffering) {
  Deliver(C3_OnROSE_invoke_Failed_Event, Failed(6, "100", 3));
  EXPECT_EQ(Count(LINE_NEWCALL), 1);
  EXPECT_EQ(States(), (StateList{{LINECALLSTATE_OFFERING, LINEOFFERINGMODE_INACTIVE}}));
  EXPECT_EQ(line->dwReason[0], LINECALLREASON_CAMPEDON);
  EXPECT_EQ(line->bAnswerNotPossible[0], 1u);
  EXPECT_EQ(line->dwOrigin[0], LINECALLORIGIN_INBOUND);
}

TEST_F(CallEvents, QueuedWithoutAgentsAsksForARoute) {
  const CSTAMsg msg = Report([](CallControlEvents1& ev) {
    QueuedEvent& e = ev.set_queued();
    e.queuedConnection = Conn(7, "100");
    e.queue = Dev<SubjectDeviceID>("100");
    e.callingDevice = Dev<CallingDeviceID>("300");
    e.calledDevice = Dev<CalledDeviceID>("100");
    e.cause = 23;
  });
  Deliver(C3_OnROSE_invoke_Queued_Event, msg);
  EXPECT_EQ(line->dwCallState[0], LINECALLSTATE_OFFERING);
  EXPECT_EQ(line->dwReason[0], LINECALLREASON_ROUTEREQUEST);
  EXPECT_EQ(line->bAnswerNotPossible[0], 1u);
  EXPECT_EQ(line->bEnteringDistributionOnUCD[0], 0u);
  EXPECT_EQ(Count(LINE_LINEDEVSTATE, LINEDEVSTATE_RINGING), 1);
}

TEST_F(CallEvents, ACallTapiRefusesLeavesNothingInItsSlot) {
  g_refuseNewCalls = true;
  Deliver(C3_OnROSE_invoke_Delivered_Event, Delivered(1, "100", "300", "100"));
  Deliver(C3_OnROSE_invoke_Delivered_Event, Delivered(2, "200", "100", "200"));
  EXPECT_EQ(Count(LINE_CALLSTATE), 0);
  EXPECT_EQ(line->dwCallState[0], CALLSTATE_FREE);
  EXPECT_STREQ(line->CGPN[0], "");
  EXPECT_EQ(line->localCallID[0].length, 0u);

  // The next call in that slot shows none of it.
  g_refuseNewCalls = false;
  Deliver(C3_OnROSE_invoke_Delivered_Event, Delivered(3, "100", nullptr, "100"));
  EXPECT_EQ(line->dwCallState[0], LINECALLSTATE_OFFERING);
  EXPECT_STREQ(line->CGPN[0], "");
}

TEST_F(CallEvents, ALineWithEveryCallSlotTakenDropsANewCall) {
  for (DWORD i = 0; i < MAX_CALLS; ++i) Place(i, static_cast<unsigned char>(i), 0x100);
  Deliver(C3_OnROSE_invoke_Delivered_Event, Delivered(0xFF, "100", "300", "100"));
  Deliver(C3_OnROSE_invoke_Held_Event, Held(0xFF, "100", 22));
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(CallEvents, TheKeptCallerIsReadFromTheStoreEntryOfTheEventsStation) {
  provider.anStn[0] = 3;  // station 0 is entry 3 of the store
  g_storeFlags[0] = 0;
  g_storeFlags[3] = FLAG_KEEP_CALLER;
  Place(0, 1, LINECALLSTATE_OFFERING, LINEOFFERINGMODE_ACTIVE);
  std::strcpy(line->CGPN[0], "Reception");
  Deliver(C3_OnROSE_invoke_Established_Event, Established(1, "100", "100", "300", "100"));
  EXPECT_EQ(g_askedStore, 3u);
  EXPECT_STREQ(line->CGPN[0], "Reception");
  EXPECT_EQ(Count(LINE_CALLINFO, LINECALLINFOSTATE_CALLERID), 1);

  // A station without a store entry keeps nothing.
  provider.anStn[0] = MAX_STATIONS;
  g_askedStore = MAX_STATIONS;
  FreeCallSlot(line, 0);
  Place(0, 1, LINECALLSTATE_OFFERING, LINEOFFERINGMODE_ACTIVE);
  std::strcpy(line->CGPN[0], "Reception");
  Deliver(C3_OnROSE_invoke_Established_Event, Established(1, "100", "100", "300", "100"));
  EXPECT_EQ(g_askedStore, MAX_STATIONS);
  EXPECT_STREQ(line->CGPN[0], "300");
}

TEST_F(CallEvents, ACallOverAnotherNodeShowsItsOriginatorUnlessTheStationKeepsTheCaller) {
  struct Case {
    const char* name;
    DWORD storeFlags;
    const char *cgpn, *rgpn, *rdpn;
  };
  const Case cases[] = {
      {"substituted", 0, "250", "300", "100"},
      {"kept", FLAG_KEEP_CALLER, "300", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_messages.clear();
    provider.anStn[0] = 2;
    g_storeFlags[2] = c.storeFlags;
    const CSTAMsg msg = Report([](CallControlEvents1& ev) {
      DeliveredEvent& e = ev.set_delivered();
      e.connection = Conn(1, "100");
      e.alertingDevice = Dev<SubjectDeviceID>("100");
      e.callingDevice = Dev<CallingDeviceID>("300");
      e.calledDevice = Dev<CalledDeviceID>("100");
      e.originatingNIDConnection = Conn(1, "250");
      e.cause = 22;
    });
    Deliver(C3_OnROSE_invoke_Delivered_Event, msg);
    EXPECT_EQ(g_askedStore, 2u);
    EXPECT_STREQ(line->CGPN[0], c.cgpn);
    EXPECT_STREQ(line->RGPN[0], c.rgpn);
    EXPECT_STREQ(line->RDPN[0], c.rdpn);
    FreeCallSlot(line, 0);
  }
}

TEST_F(CallEvents, TheStartOfACallByCause) {
  // Off-hook: dial tone for an outgoing call.
  Deliver(C3_OnROSE_invoke_ServiceInitiated_Event, ServiceInitiated(1, "100"));
  EXPECT_EQ(line->dwCallState[0], LINECALLSTATE_DIALTONE);
  EXPECT_EQ(line->dwOrigin[0], LINECALLORIGIN_OUTBOUND);
  // A call-back rings the station, shown from and to the station itself.
  const CSTAMsg callBack = Simple<ServiceInitiatedEvent>(
      [](CallControlEvents1& ev) -> ServiceInitiatedEvent& { return ev.set_serviceInitiated(); }, 2,
      "100", 4, &ServiceInitiatedEvent::initiatedConnection);
  Deliver(C3_OnROSE_invoke_ServiceInitiated_Event, callBack);
  EXPECT_EQ(line->dwCallState[1], LINECALLSTATE_OFFERING);
  EXPECT_EQ(line->dwCallStateMode[1], LINEOFFERINGMODE_ACTIVE);
  EXPECT_EQ(line->dwReason[1], LINECALLREASON_CALLCOMPLETION);
  EXPECT_STREQ(line->CDPN[1], "100");
  EXPECT_STREQ(line->CGPN[1], "100");
  EXPECT_EQ(line->ActiveCall, 1);
  // Originated at another device changes nothing of the station's calls.
  g_messages.clear();
  Deliver(C3_OnROSE_invoke_Originated_Event, Originated(1, "300", "100"));
  EXPECT_EQ(Count(LINE_CALLSTATE), 0);
  EXPECT_EQ(line->dwCallState[0], LINECALLSTATE_DIALTONE);
}

TEST_F(CallEvents, TheMembersOfAMulapGroupJoinAndLeaveACallByTheirAppearance) {
  line->bMULAP = 1;
  Deliver(C3_OnROSE_invoke_Delivered_Event, Delivered(1, "N100/11", "300", "100"));
  ASSERT_EQ(line->dwCallState[0], LINECALLSTATE_OFFERING);
  EXPECT_STREQ(line->aszMULAPconnectionList[0][0], "11");
  // A second member alerting for the same call is recorded and changes nothing else; a member
  // already known changes nothing at all.
  g_messages.clear();
  Deliver(C3_OnROSE_invoke_Delivered_Event, Delivered(1, "N100/12", "300", "100"));
  Deliver(C3_OnROSE_invoke_Delivered_Event, Delivered(1, "N100/11", "300", "100"));
  EXPECT_TRUE(g_messages.empty());
  EXPECT_TRUE(C3_is_SFR_format_EXT_in_aszMULAPconnectionList(0, 0, "N100/12"));
  EXPECT_EQ(line->dwCallState[1], CALLSTATE_FREE);
  // One member leaving while the other still takes part leaves the call as it is.
  Deliver(C3_OnROSE_invoke_ConnectionCleared_Event, Cleared(1, "N100/12", "N100/12"));
  EXPECT_EQ(line->dwCallState[0], LINECALLSTATE_OFFERING);
  EXPECT_FALSE(C3_is_SFR_format_EXT_in_aszMULAPconnectionList(0, 0, "N100/12"));
  // The last one ends it.
  Deliver(C3_OnROSE_invoke_ConnectionCleared_Event, Cleared(1, "N100/11", "N100/11"));
  EXPECT_EQ(line->dwCallState[0], LINECALLSTATE_IDLE);
}

TEST_F(CallEvents, DeliveredOfACallNotSeenBefore) {
  struct Case {
    const char* name;
    const char* at;  // the alerting device
    const char* called;
    DWORD state;
    const char* rdpn;
    DWORD reason;
  };
  const Case cases[] = {
      // The station called out without a request of its own: the far end rings.
      {"at the far end", "200", "200", LINECALLSTATE_RINGBACK, "", 0},
      // The call was meant for another device and reached the station.
      {"at the station for another number", "100", "150", LINECALLSTATE_OFFERING, "100",
       LINECALLREASON_FWDUNCOND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_messages.clear();
    Deliver(C3_OnROSE_invoke_Delivered_Event, Delivered(1, c.at, "300", c.called));
    EXPECT_EQ(Count(LINE_NEWCALL), 1);
    EXPECT_EQ(line->dwCallState[0], c.state);
    EXPECT_STREQ(line->RDPN[0], c.rdpn);
    EXPECT_EQ(line->dwReason[0], c.reason);
    FreeCallSlot(line, 0);
  }
}

// Conference of slot 0 with members 1 and 2 (call 9 on the conference slot).
class Conference : public CallEvents {
 protected:
  void SetUp() override {
    CallEvents::SetUp();
    Place(0, 9, LINECALLSTATE_CONNECTED);
    Place(1, 10, LINECALLSTATE_CONFERENCED);
    Place(2, 11, LINECALLSTATE_CONFERENCED);
    std::strcpy(line->ConnPN[1], "200");
    std::strcpy(line->ConnPN[2], "300");
    line->ConfCall = 0;
    line->aConfMemberCall[0] = 1;
    line->aConfMemberCall[1] = 2;
  }
};

TEST_F(Conference, AMemberLeavingTurnsTheOtherIntoATwoPartyCall) {
  struct Case {
    const char* name;
    int consult;  // ConsultCall before: -1, or 0 for a conference set up from a transfer
    DWORD remainingState;
    int consultAfter;
  };
  const Case cases[] = {
      {"plain conference", -1, LINECALLSTATE_CONNECTED, -1},
      {"set up from a transfer", 0, LINECALLSTATE_ONHOLDPENDTRANSFER, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    line->ConsultCall = c.consult;
    Deliver(C3_OnROSE_invoke_ConnectionCleared_Event, Cleared(9, "200", "200"));
    EXPECT_EQ(line->dwCallState[1], LINECALLSTATE_IDLE);
    EXPECT_EQ(line->dwCallState[2], c.remainingState);
    EXPECT_EQ(line->dwCallState[0], LINECALLSTATE_IDLE);
    EXPECT_EQ(line->ConfCall, -1);
    EXPECT_EQ(line->aConfMemberCall[0], -1);
    EXPECT_EQ(line->ConsultCall, c.consultAfter);
    if (c.consult == -1) {
      EXPECT_EQ(line->ActiveCall, 2);
    }
  }
}

TEST_F(Conference, TheStationLeavingEndsEveryMemberAndTheConference) {
  Deliver(C3_OnROSE_invoke_ConnectionCleared_Event, Cleared(9, "100", "100"));
  for (DWORD i = 0; i < 3; ++i) EXPECT_EQ(line->dwCallState[i], LINECALLSTATE_IDLE) << i;
  EXPECT_EQ(line->ConfCall, -1);
  for (int member : line->aConfMemberCall) EXPECT_EQ(member, -1);
}

TEST_F(Conference, RetrievingWithOneMemberLeftResolvesTheConference) {
  line->aConfMemberCall[1] = -1;
  line->dwCallState[0] = LINECALLSTATE_ONHOLD;
  Deliver(C3_OnROSE_invoke_Retrieved_Event, Retrieved(9, "100", 22));
  EXPECT_EQ(line->dwCallState[1], LINECALLSTATE_CONNECTED);
  EXPECT_EQ(line->dwCallState[0], LINECALLSTATE_IDLE);
  EXPECT_EQ(line->ActiveCall, 1);
  EXPECT_EQ(line->ConfCall, -1);
}

TEST_F(CallEvents, HoldingForAConsultationPutsAnEarlierConsultationOnHold) {
  Place(0, 1, LINECALLSTATE_ONHOLDPENDTRANSFER);
  Place(1, 2, LINECALLSTATE_CONNECTED);
  Deliver(C3_OnROSE_invoke_Held_Event, Held(2, "100", 37));
  EXPECT_EQ(line->dwCallState[0], LINECALLSTATE_ONHOLD);
  EXPECT_EQ(line->dwCallState[1], LINECALLSTATE_ONHOLDPENDTRANSFER);
  EXPECT_EQ(line->ConsultCall, 1);
  // The far end holding shows the call as connected and held at the other side.
  Place(2, 3, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED);
  Deliver(C3_OnROSE_invoke_Held_Event, Held(3, "300", 22));
  EXPECT_EQ(line->dwCallStateMode[2], LINECONNECTEDMODE_ACTIVEHELD);
  EXPECT_EQ(line->ActiveCall, 2);
}

TEST_F(CallEvents, RetrievingFromParkReportsTheReasonOnce) {
  Place(0, 1, LINECALLSTATE_ONHOLD);
  Deliver(C3_OnROSE_invoke_Retrieved_Event, Retrieved(1, "100", 25));
  Deliver(C3_OnROSE_invoke_Retrieved_Event, Retrieved(1, "100", 25));
  EXPECT_EQ(line->dwReason[0], LINECALLREASON_UNPARK);
  EXPECT_EQ(Count(LINE_CALLINFO, LINECALLINFOSTATE_REASON), 1);
  EXPECT_EQ(line->dwCallState[0], LINECALLSTATE_CONNECTED);
}

TEST_F(CallEvents, ACallForwardedBeforeItWasSeenIsShownAndEnds) {
  const CSTAMsg msg = Report([](CallControlEvents1& ev) {
    DivertedEvent& e = ev.set_diverted();
    e.connection = Conn(8, "100");
    e.divertingDevice = Dev<SubjectDeviceID>("100");
    e.newDestination = Dev<SubjectDeviceID>("400");
    e.cause = 8;
  });
  Deliver(C3_OnROSE_invoke_Diverted_Event, msg);
  EXPECT_EQ(Count(LINE_NEWCALL), 1);
  EXPECT_EQ(States(), (StateList{{LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_BUSY},
                                 {LINECALLSTATE_IDLE, 0}}));
  EXPECT_STREQ(line->RDPN[0], "400");
  EXPECT_EQ(line->dwReason[0], LINECALLREASON_REDIRECT);
}

// Diverted for another party's connection (the call went from 555 to 556, both not the
// station): a call the line knows learns what the cause says of it; a call it does not know
// takes no slot, and TAPI, never offered it, hears nothing.
TEST_F(CallEvents, DivertedAtAnotherPartyByCauseAndWhetherTheLineKnowsTheCall) {
  struct Case {
    int cause;
    std::vector<DWORD> infos;  // the LINE_CALLINFO states of the known call, in order
    DWORD reason;
  };
  const Case cases[] = {
      {28,
       {LINECALLINFOSTATE_REDIRECTINGID, LINECALLINFOSTATE_REDIRECTIONID, LINECALLINFOSTATE_REASON},
       LINECALLREASON_REDIRECT},
      {7,
       {LINECALLINFOSTATE_REDIRECTINGID, LINECALLINFOSTATE_REDIRECTIONID, LINECALLINFOSTATE_REASON},
       LINECALLREASON_REDIRECT},
      {11, {LINECALLINFOSTATE_REASON}, LINECALLREASON_PICKUP},
      {27, {}, 0},
      {22, {}, 0},
  };
  for (const Case& c : cases) {
    for (bool known : {true, false}) {
      SCOPED_TRACE(testing::Message() << "cause " << c.cause << (known ? " known" : " unknown"));
      if (known) Place(3, 0x99, LINECALLSTATE_CONNECTED);
      g_messages.clear();
      const CSTAMsg msg = Report([&](CallControlEvents1& ev) {
        DivertedEvent& e = ev.set_diverted();
        e.connection = Conn(0x99, "555");
        e.divertingDevice = Dev<SubjectDeviceID>("555");
        e.newDestination = Dev<SubjectDeviceID>("556");
        e.cause = c.cause;
      });
      Deliver(C3_OnROSE_invoke_Diverted_Event, msg);
      std::vector<DWORD> infos;
      for (const Msg& m : g_messages) {
        EXPECT_EQ(m.msg, LINE_CALLINFO);
        EXPECT_EQ(m.htCall, line->htCall[3]);
        infos.push_back(static_cast<DWORD>(m.p1));
      }
      if (known) {
        EXPECT_EQ(infos, c.infos);
        EXPECT_EQ(line->dwReason[3], c.reason);
        EXPECT_EQ(line->dwCallState[3], LINECALLSTATE_CONNECTED);  // still the station's call
      } else {
        EXPECT_TRUE(g_messages.empty());
      }
      for (DWORD k = 0; k < MAX_CALLS; ++k) {
        if (known && k == 3) continue;
        EXPECT_EQ(line->dwCallState[k], CALLSTATE_FREE) << k;
        EXPECT_EQ(line->localCallID[k].length, 0u) << k;
      }
      FreeCallSlot(line, 3);
    }
  }
}

TEST_F(CallEvents, AnEventWithoutAnActiveCallNeverIndexesASlotWithMinusOne) {
  line->ActiveCall = -1;
  line->ConsultCall = -1;
  line->ConfCall = -1;
  Deliver(C3_OnROSE_invoke_Retrieved_Event, Retrieved(1, "100", 22));
  Deliver(C3_OnROSE_invoke_ConnectionCleared_Event, Cleared(1, "100", nullptr));
  Deliver(C3_OnROSE_invoke_Held_Event, Held(2, "100", 37));
  EXPECT_EQ(line->dwCallState[0], LINECALLSTATE_IDLE);
  EXPECT_EQ(line->dwCallState[1], LINECALLSTATE_ONHOLDPENDTRANSFER);
}


constexpr int32_t kMakeCall = 10;
constexpr int32_t kDirectedPickup = 220;

// A pending invoke of a make call or a directed pickup, as lineMakeCall or linePickup records
// it, holding slot k.
DWORD PendingRequest(LINE_STRUCTURE* line, DWORD k, int32_t operation) {
  const DWORD id = GetNextInvokeID();
  RecordInvokeIDtable(id, 0, operation, 0x70 + k, 0, operation == kMakeCall ? 0x2000 : 0, 0);
  NoteSlotRequest(line, k, id);
  return id;
}

// The result of a make call or a directed pickup naming its call at the station: the made
// call's calling device, the picked call.
CSTAMsg ResultNaming(DWORD invokeID, int32_t operation, unsigned char call) {
  CSTAMsg msg;
  RORSapdu& result = msg.set_rOSE().set_rors_apdu();
  result.invokeID = static_cast<int32_t>(invokeID);
  result.rORSapduSeq = new RORSapduSeq;
  result.rORSapduSeq->operation_value = operation;
  if (operation == kMakeCall) {
    auto* made = new MakeCallResult;
    made->callingDevice = Conn(call, "100");
    result.rORSapduSeq->result = made;
  } else {
    auto* picked = new DirectedPickupCallResult;
    picked->pickedCall = Conn(call, "100");
    result.rORSapduSeq->result = picked;
  }
  return msg;
}

// Two make calls wait; a call's events come before any result names it and go to the older
// request's slot. The result that names it moves it to its own request's TAPI call (which gets
// the state it has reached and its information); the older request's slot waits for its own call
// again, which then reaches it. A call the phone dialled itself meanwhile, which no result names,
// moves on as a call of its own when the request whose slot it took names another.
TEST_F(CallEvents, AResultMovesTheCallItNamesToItsOwnRequestsSlot) {
  ResetWholeInvokeIDtable();
  const HTAPICALL a = Prepare(0, LINECALLORIGIN_OUTBOUND);
  const HTAPICALL b = Prepare(1, LINECALLORIGIN_OUTBOUND);
  const DWORD first = PendingRequest(line, 0, kMakeCall);
  const DWORD second = PendingRequest(line, 1, kMakeCall);
  Deliver(C3_OnROSE_invoke_ServiceInitiated_Event, ServiceInitiated(5, "100"));
  Deliver(C3_OnROSE_invoke_Originated_Event, Originated(5, "100", "300"));
  EXPECT_EQ(States(a), (StateList{{LINECALLSTATE_DIALTONE, 0}, {LINECALLSTATE_PROCEEDING, 0}}));
  EXPECT_TRUE(States(b).empty());

  g_messages.clear();
  C3_OnROSE_result_MakeCall(ResultNaming(second, kMakeCall, 5), 0);
  EXPECT_EQ(States(b), (StateList{{LINECALLSTATE_PROCEEDING, 0}}));
  EXPECT_STREQ(line->CDPN[1], "300");
  EXPECT_EQ(line->ActiveCall, 1);
  EXPECT_TRUE(IsSlotCallNamed(line, 1));
  EXPECT_EQ(Count(LINE_CALLINFO, LINECALLINFOSTATE_CALLEDID), 1);
  EXPECT_TRUE(States(a).empty());
  EXPECT_TRUE(IsSlotWaiting(line, 0));
  EXPECT_EQ(SlotRequest(line, 0), first);
  EXPECT_EQ(line->localCallID[0].length, 0u);
  EXPECT_EQ(line->CDPN[0][0], '\0');

  // The phone dials a call of its own into the waiting slot; the result names another call.
  Deliver(C3_OnROSE_invoke_ServiceInitiated_Event, ServiceInitiated(6, "100"));
  EXPECT_EQ(States(a), (StateList{{LINECALLSTATE_DIALTONE, 0}}));
  g_messages.clear();
  C3_OnROSE_result_MakeCall(ResultNaming(first, kMakeCall, 4), 0);
  ASSERT_EQ(Count(LINE_NEWCALL), 1);
  EXPECT_EQ(States().front().first, LINECALLSTATE_DIALTONE);  // the phone's call, on its own
  EXPECT_TRUE(States(a).empty());
  EXPECT_TRUE(IsSlotPrepared(line, 0));
  Deliver(C3_OnROSE_invoke_ServiceInitiated_Event, ServiceInitiated(4, "100"));
  EXPECT_EQ(States(a), (StateList{{LINECALLSTATE_DIALTONE, 0}}));
  EXPECT_EQ(Count(LINE_NEWCALL), 1);
  EXPECT_EQ(SlotRequest(line, 0), 0u);
  EXPECT_EQ(SlotRequest(line, 1), 0u);
}

// A make call's or a pickup's answer may name a call the station already holds. The call moves
// to the request's TAPI call when it can be that call (for a make call the switch alerting the
// calling station first, the call going out or connected; for a pickup the call ringing or
// connected at the station, never one going out from it); a conference member or a call TAPI
// accepted as offered stays where it is, and the request's slot waits for its own call.
TEST_F(CallEvents, AResultTakesOnlyACallThatCanBeItsRequestsCall) {
  ResetWholeInvokeIDtable();
  struct Case {
    bool pickup;
    DWORD state;
    bool moves;
  };
  const Case cases[] = {
      {false, LINECALLSTATE_OFFERING, true},     {false, LINECALLSTATE_PROCEEDING, true},
      {false, LINECALLSTATE_CONNECTED, true},    {false, LINECALLSTATE_CONFERENCED, false},
      {false, LINECALLSTATE_ACCEPTED, false},    {true, LINECALLSTATE_OFFERING, true},
      {true, LINECALLSTATE_CONNECTED, true},     {true, LINECALLSTATE_PROCEEDING, false},
      {true, LINECALLSTATE_DIALING, false},      {true, LINECALLSTATE_ACCEPTED, false},
  };
  DWORD k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pickup ? "pickup, " : "make call, ") + std::to_string(c.state));
    const auto call = static_cast<unsigned char>(0x40 + k);
    const HTAPICALL asked =
        Prepare(k, c.pickup ? LINECALLORIGIN_INBOUND : LINECALLORIGIN_OUTBOUND);
    const int32_t operation = c.pickup ? kDirectedPickup : kMakeCall;
    const DWORD invoke = PendingRequest(line, k, operation);
    Place(k + 1, call, c.state);
    const HTAPICALL held = line->htCall[k + 1];
    g_messages.clear();
    if (c.pickup) {
      C3_OnROSE_result_directedPickupCall(ResultNaming(invoke, operation, call), 0);
    } else {
      C3_OnROSE_result_MakeCall(ResultNaming(invoke, operation, call), 0);
    }
    if (c.moves) {
      ASSERT_FALSE(States(asked).empty());
      EXPECT_EQ(States(asked).front().first, c.state);
      EXPECT_EQ(States(held), (StateList{{LINECALLSTATE_IDLE, 0}}));
    } else {
      EXPECT_TRUE(States(asked).empty());
      EXPECT_TRUE(States(held).empty());
      EXPECT_TRUE(IsSlotPrepared(line, k));
      EXPECT_FALSE(IsSlotCallNamed(line, k));
      EXPECT_EQ(line->dwCallState[k + 1], c.state);
      EXPECT_EQ(line->htCall[k + 1], held);
    }
    EXPECT_EQ(Count(LINE_NEWCALL), 0);
    k += 2;
  }
}

// A result names its call before any event of it. The call cleared at another party leaves the
// request's slot as it is; cleared at the station, it ends the request's TAPI call.
TEST_F(CallEvents, ANamedCallClearedAtTheStationBeforeItsEventsEndsItsTapiCall) {
  ResetWholeInvokeIDtable();
  const HTAPICALL asked = Prepare(0, LINECALLORIGIN_OUTBOUND);
  const DWORD invoke = PendingRequest(line, 0, kMakeCall);
  C3_OnROSE_result_MakeCall(ResultNaming(invoke, kMakeCall, 5), 0);
  ASSERT_TRUE(IsSlotCallNamed(line, 0));
  g_messages.clear();
  Deliver(C3_OnROSE_invoke_ConnectionCleared_Event, Cleared(5, "300", "300"));
  EXPECT_TRUE(g_messages.empty());
  EXPECT_TRUE(IsSlotPrepared(line, 0));
  Deliver(C3_OnROSE_invoke_ConnectionCleared_Event, Cleared(5, "100", "100"));
  EXPECT_EQ(States(asked), (StateList{{LINECALLSTATE_IDLE, 0}}));
  EXPECT_EQ(States().size(), 1u);
  EXPECT_EQ(Count(LINE_NEWCALL), 0);
}

// Two make calls wait; the second's call is reported before any result names it and takes the
// older request's slot. The older request fails (refused, or timed out while the second, sent
// later, has not): that call moves to the second's TAPI call (the failed one's gets no state),
// the failed request's slot alone is freed and recorded, and the second keeps its slot, which its
// result then names.
TEST_F(CallEvents, ACallInAFailedRequestsSlotMovesToTheOtherWaitingRequest) {
  constexpr DWORD kTimeOutSeconds = 10;
  dadi32Config.dwMaxInvokeTimeOut = kTimeOutSeconds;
  dadi32Config.dwAsn1QueueMaxGarbagePercentage = 90;
  platform::ManualClock clock{5'000'000};
  platform::ScopedClock scopedClock{clock};
  for (const bool timeOut : {false, true}) {
    SCOPED_TRACE(timeOut ? "timed out" : "refused");
    ResetWholeInvokeIDtable();
    for (DWORD k = 0; k < MAX_CALLS; ++k) FreeCallSlot(line, k);
    line->ActiveCall = -1;
    const HTAPICALL failed = Prepare(0, LINECALLORIGIN_OUTBOUND);
    const HTAPICALL waiting = Prepare(1, LINECALLORIGIN_OUTBOUND);
    const DWORD first = PendingRequest(line, 0, kMakeCall);
    const DWORD second = PendingRequest(line, 1, kMakeCall);
    g_messages.clear();
    Deliver(C3_OnROSE_invoke_ServiceInitiated_Event, ServiceInitiated(5, "100"));
    Deliver(C3_OnROSE_invoke_Originated_Event, Originated(5, "100", "300"));
    ASSERT_EQ(States(failed),
              (StateList{{LINECALLSTATE_DIALTONE, 0}, {LINECALLSTATE_PROCEEDING, 0}}));

    g_messages.clear();
    platform::EventLogCapture log;
    if (timeOut) {
      clock.Advance(kTimeOutSeconds * 1000 / 2);
      ResetInvokeIDtableTickCountOnSend(second, 0);
      clock.Advance(kTimeOutSeconds * 1000 / 2 + 1);
      GarbageCollection();
    } else {
      C3_failure(first, 0, 0);
    }
    EXPECT_FALSE(provider.InvokeIDtable[first].bInUse);
    EXPECT_TRUE(States(failed).empty());
    EXPECT_EQ(States(waiting), (StateList{{LINECALLSTATE_PROCEEDING, 0}}));
    EXPECT_STREQ(line->CDPN[1], "300");
    EXPECT_EQ(line->ActiveCall, 1);
    EXPECT_EQ(Count(LINE_NEWCALL), 0);
    EXPECT_EQ(line->htCall[0], nullptr);
    EXPECT_EQ(line->dwCallState[0], CALLSTATE_FREE);
    EXPECT_EQ(line->htCall[1], waiting);
    EXPECT_TRUE(provider.InvokeIDtable[second].bInUse);
    int cleaned = 0;
    for (const auto& r : log.Records()) {
      cleaned += r.id == 2007 && r.strings[0].rfind("iCall-Slot cleaned up", 0) == 0;
    }
    EXPECT_EQ(cleaned, 1);

    g_messages.clear();
    C3_OnROSE_result_MakeCall(ResultNaming(second, kMakeCall, 5), 0);
    EXPECT_TRUE(States(waiting).empty());
    EXPECT_EQ(Count(LINE_NEWCALL), 0);
    EXPECT_EQ(line->dwCallState[1], LINECALLSTATE_PROCEEDING);
    EXPECT_TRUE(IsSlotCallNamed(line, 1));
  }
}

// A transfer set-up with a destination goes on as a make call once its consultation's result
// came: the consultation's slot is the make call's from then on, and the make call's failure
// frees it.
TEST_F(CallEvents, AOneStepTransfersSlotGoesOverToItsMakeCall) {
  ResetWholeInvokeIDtable();
  Place(1, 0x41, LINECALLSTATE_CONNECTED);
  line->ActiveCall = 1;
  Prepare(2, LINECALLORIGIN_UNKNOWN);
  std::strcpy(line->szOneStepTransferDestAddress[1], "300");
  line->dwOneStepTransferRequestID[1] = 0x61;
  const DWORD consultation = GetNextInvokeID();
  RecordInvokeIDtable(consultation, 0, 7, 0x61, 0, 0x8000, 0);
  NoteSlotRequest(line, 2, consultation);
  CSTAMsg msg;
  RORSapdu& result = msg.set_rOSE().set_rors_apdu();
  result.invokeID = static_cast<int32_t>(consultation);
  result.rORSapduSeq = new RORSapduSeq;
  result.rORSapduSeq->operation_value = 7;
  auto* consulted = new ConsultationCallResult;
  consulted->initiatedCall = Conn(6, "100");
  result.rORSapduSeq->result = consulted;
  C3_OnROSE_result_ConsultationCall(msg, 0);
  EXPECT_FALSE(provider.InvokeIDtable[consultation].bInUse);
  DWORD made = 0;
  for (DWORD id = 0; id < INVOKEIDTABLE_SIZE; ++id) {
    if (provider.InvokeIDtable[id].bInUse && provider.InvokeIDtable[id].operation_value == 10) {
      made = id;
    }
  }
  ASSERT_NE(made, 0u);
  EXPECT_EQ(SlotRequest(line, 2), made);
  EXPECT_TRUE(IsSlotCallNamed(line, 2));
  C3_failure(made, 0, 0);
  EXPECT_EQ(line->htCall[2], nullptr);
  EXPECT_EQ(line->dwCallState[2], CALLSTATE_FREE);
}

// A slot that a pending request prepared (TAPI's handle, no state yet) waits for the request's
// call: the event of any other call that reaches the station meanwhile takes a slot of its own
// and is announced as a new call, and the request's call, when its events come, reports its
// states with the prepared handle.
struct PreparedSlotCase {
  const char* name;
  DWORD origin;  // as the request's export marks the slot
  void (*otherHandler)(const CSTAMsg&, DWORD);
  CSTAMsg (*other)();
  DWORD otherState;
  void (*requestedHandler)(const CSTAMsg&, DWORD);  // null: the request's call is not played
  CSTAMsg (*requested)();
  DWORD requestedState;
};

void PrintTo(const PreparedSlotCase& c, std::ostream* out) { *out << c.name; }

class PreparedSlot : public CallEvents, public ::testing::WithParamInterface<PreparedSlotCase> {};

TEST_P(PreparedSlot, IsTakenOnlyByTheRequestsCall) {
  const PreparedSlotCase& c = GetParam();
  const HTAPICALL prepared = Prepare(0, c.origin);
  Deliver(c.otherHandler, c.other());
  EXPECT_TRUE(IsSlotPrepared(line, 0));
  EXPECT_EQ(line->htCall[0], prepared);
  EXPECT_TRUE(States(prepared).empty());
  ASSERT_EQ(Count(LINE_NEWCALL), 1);
  ASSERT_FALSE(States().empty());
  EXPECT_EQ(States().front().first, c.otherState);
  for (const Msg& m : g_messages) {
    if (m.msg == LINE_NEWCALL) {
      EXPECT_NE(m.p1, reinterpret_cast<DWORD_PTR>(&line->htCall[0]));
    }
  }
  if (c.requestedHandler == nullptr) return;
  Deliver(c.requestedHandler, c.requested());
  ASSERT_FALSE(States(prepared).empty());
  EXPECT_EQ(States(prepared).front().first, c.requestedState);
  EXPECT_EQ(Count(LINE_NEWCALL), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreparedSlot,
    ::testing::Values(
        PreparedSlotCase{"AnIncomingCallBesideAMakeCall", LINECALLORIGIN_OUTBOUND,
                         C3_OnROSE_invoke_Delivered_Event,
                         [] { return Delivered(7, "100", "300", "100"); },
                         LINECALLSTATE_OFFERING, C3_OnROSE_invoke_ServiceInitiated_Event,
                         [] { return ServiceInitiated(4, "100"); }, LINECALLSTATE_DIALTONE},
        PreparedSlotCase{"ACallFailingAtTheStationBesideAMakeCall", LINECALLORIGIN_OUTBOUND,
                         C3_OnROSE_invoke_Failed_Event, [] { return Failed(7, "100", 22); },
                         LINECALLSTATE_OFFERING, C3_OnROSE_invoke_Originated_Event,
                         [] { return Originated(4, "100", "200"); },
                         LINECALLSTATE_PROCEEDING},
        // Another call reaching the network at the station's own connection is a call offered
        // to the station, and so is a call-back the switch rings the station for.
        PreparedSlotCase{"ANetworkReachedCallAtTheStationBesideAMakeCall",
                         LINECALLORIGIN_OUTBOUND, C3_OnROSE_invoke_NetworkReached_Event,
                         [] { return NetworkReached(7, "100"); }, LINECALLSTATE_OFFERING,
                         C3_OnROSE_invoke_ServiceInitiated_Event,
                         [] { return ServiceInitiated(4, "100"); }, LINECALLSTATE_DIALTONE},
        PreparedSlotCase{"ACallBackBesideAMakeCall", LINECALLORIGIN_OUTBOUND,
                         C3_OnROSE_invoke_ServiceInitiated_Event, [] { return CallBack(7, "100"); },
                         LINECALLSTATE_OFFERING, C3_OnROSE_invoke_Originated_Event,
                         [] { return Originated(4, "100", "200"); },
                         LINECALLSTATE_PROCEEDING},
        PreparedSlotCase{"AnOutgoingCallBesideAPickup", LINECALLORIGIN_INBOUND,
                         C3_OnROSE_invoke_ServiceInitiated_Event,
                         [] { return ServiceInitiated(7, "100"); }, LINECALLSTATE_DIALTONE,
                         C3_OnROSE_invoke_Established_Event,
                         [] { return Established(4, "100", "100", "300", "100"); },
                         LINECALLSTATE_CONNECTED},
        PreparedSlotCase{"AnIncomingCallBesideAConsultation", LINECALLORIGIN_UNKNOWN,
                         C3_OnROSE_invoke_Delivered_Event,
                         [] { return Delivered(7, "100", "300", "100"); },
                         LINECALLSTATE_OFFERING, C3_OnROSE_invoke_ServiceInitiated_Event,
                         [] { return ServiceInitiated(4, "100"); }, LINECALLSTATE_DIALTONE},
        PreparedSlotCase{"AnOutgoingCallBesideAConferenceCall", LINECALLORIGIN_CONFERENCE,
                         C3_OnROSE_invoke_ServiceInitiated_Event,
                         [] { return ServiceInitiated(7, "100"); }, LINECALLSTATE_DIALTONE,
                         nullptr, nullptr, 0}),
    [](const ::testing::TestParamInfo<PreparedSlotCase>& info) { return info.param.name; });

}  // namespace
}  // namespace revi3de
