// The transferred and conferenced events of a monitored station against the engine's tables,
// and the trunk rules of their connection lists on a small multi-node fixture.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "TSP/Revi_3de/csta/call_events_common.h"
#include "TSP/Revi_3de/csta/receive_handlers.h"
#include "TSP/Revi_3de/csta/transfer_rules.h"
#include "TSP/Revi_3de/engine/crossref_map.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/tests/fake_number_directory.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_call_control.h"
#include "csta/asn1/csta_conferenced_event.h"
#include "csta/asn1/csta_connection_states.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_event_report_definitions.h"
#include "csta/asn1/csta_status_reporting.h"
#include "csta/asn1/csta_transferred_event.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/csta_msg.h"
#include "testing/pbxsim/call_events.h"

namespace revi3de {
namespace {

using namespace CSTA3V6;

struct Msg {
  HTAPICALL htCall;
  DWORD msg;
  DWORD_PTR p1, p2, p3;
};

std::vector<Msg> g_messages;
std::uintptr_t g_nextCall = 0x1000;

void CALLBACK Record(HTAPILINE, HTAPICALL htCall, DWORD msg, DWORD_PTR p1, DWORD_PTR p2,
                     DWORD_PTR p3) {
  g_messages.push_back({htCall, msg, p1, p2, p3});
  if (msg == LINE_NEWCALL) *reinterpret_cast<HTAPICALL*>(p2) = reinterpret_cast<HTAPICALL>(g_nextCall++);
}

void FillDevice(DeviceID& d, const char* number) {
  d.deviceIdentifier = new DeviceIDChoice;
  d.deviceIdentifier->set_dialingNumber().Assign(number);
}

ConnectionID* Conn(unsigned char call, const char* number) {
  auto* c = new ConnectionID;
  ConnectionIDSeq& both = c->set_both();
  const unsigned char id[2] = {0x00, call};
  both.callID.Assign(id, 2);
  auto* device = new DeviceID;
  FillDevice(*device, number);
  both.deviceID = new LocalDeviceID;
  both.deviceID->choiceId = LocalDeviceID::staticIDCid;
  both.deviceID->value = device;
  return c;
}

SubjectDeviceID* Subject(const char* number) {
  auto* d = new SubjectDeviceID;
  if (number == nullptr) {
    d->set_notKnown();
  } else {
    FillDevice(d->set_deviceIdentifier(), number);
  }
  return d;
}

// A party of a connection list: its new connection (call, device) and its endpoint (nullptr:
// not known).
struct Element {
  unsigned char call;
  const char* device;
  const char* endpoint;
};

void FillList(AsnList<ConnectionListSeq>& list, const std::vector<Element>& elements) {
  for (const Element& el : elements) {
    ConnectionListSeq* seq = list.Append();
    seq->newConnection = Conn(el.call, el.device);
    seq->endpoint = new ConnectionListSeqChoice;
    if (el.endpoint == nullptr) {
      seq->endpoint->set_notKnown();
    } else {
      FillDevice(seq->endpoint->set_deviceID(), el.endpoint);
    }
  }
}

CallLinkageDataList* Linkage(const char* linkage) {
  auto* list = new CallLinkageDataList;
  list->newCallLinkageData = new CallLinkageData;
  list->newCallLinkageData->globalCallData = new GlobalCallData;
  list->newCallLinkageData->globalCallData->globalCallLinkageID = new GlobalCallLinkageID;
  AsnOcts value;
  value.Set(linkage);
  list->newCallLinkageData->globalCallData->globalCallLinkageID->set_globallyUniqueCallLinkageID(
      value);
  return list;
}

const unsigned char kCrossRef[4] = {0, 0, 0, 7};

template <class Fill>
CSTAMsg Report(Fill fill) {
  CSTAMsg msg;
  ROIVapdu& invoke = msg.set_rOSE().set_roiv_apdu();
  invoke.invokeID = 1;
  invoke.operation_value = 21;
  auto* report = new CSTAEventReportArgument;
  invoke.argument = report;
  report->crossRefIdentifier.Assign(kCrossRef, 4);
  report->eventSpecificInfo = new EventSpecificInfo;
  fill(report->eventSpecificInfo->set_callControlEvents());
  return msg;
}

constexpr int kCauseTransfer = 32;
constexpr int kCauseSingleStep = 52;
constexpr int kCauseConference = 7;
constexpr int kCauseSilent = 31;

// primary and secondary: (call, device); secondary call 0: absent.
CSTAMsg Transferred(std::pair<unsigned char, const char*> primary,
                    std::pair<unsigned char, const char*> secondary, const char* transferring,
                    const char* transferredTo, const std::vector<Element>& list, int cause) {
  return Report([&](CallControlEvents1& ev) {
    TransferredEvent& e = ev.set_transferred();
    e.primaryOldCall = Conn(primary.first, primary.second);
    if (secondary.first != 0) e.secondaryOldCall = Conn(secondary.first, secondary.second);
    e.transferringDevice = Subject(transferring);
    e.transferredToDevice = Subject(transferredTo);
    FillList(e.transferredConnections, list);
    e.cause = cause;
    e.callLinkageDataList = Linkage("LNK-NEW");
  });
}

CSTAMsg Conferenced(std::pair<unsigned char, const char*> primary,
                    std::pair<unsigned char, const char*> secondary, const char* conferencing,
                    const char* added, const std::vector<Element>& list, int cause) {
  return Report([&](CallControlEvents1& ev) {
    ConferencedEvent& e = ev.set_conferenced();
    e.primaryOldCall = Conn(primary.first, primary.second);
    if (secondary.first != 0) e.secondaryOldCall = Conn(secondary.first, secondary.second);
    e.conferencingDevice = Subject(conferencing);
    e.addedParty = Subject(added);
    FillList(e.conferenceConnections, list);
    e.cause = cause;
    e.callLinkageDataList = Linkage("LNK-CONF");
  });
}

// Station 0 "100" with an open, monitored line.
class TransferEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineLock lock;
    saved_ = new ZEVO_CFG_t(dadi32Config);
    dadi32Config.dwSystem = 2;
    dadi32Config.dwNumStations = 1;
    std::strcpy(dadi32Config.szStationID[0], "100");
    provider.adwSwitchID[0] = SWITCHID_UNKNOWN;
    line = static_cast<LINE_STRUCTURE*>(AllocZeroed(sizeof(LINE_STRUCTURE)));
    InitLineStructure(line, 0);
    line->htLine = reinterpret_cast<HTAPILINE>(0x77);
    line->lpfnEventProc = Record;
    std::memcpy(line->CrossRefIDBuffer, kCrossRef, 4);
    line->CrossRefID.length = 4;
    provider.apLine[0] = line;
    ResetCrossRefMap();
    RememberLineCrossRef(0, 0);  // as the monitor start's result on switch 0 does
    g_messages.clear();
  }
  void TearDown() override {
    // Every slot the events filled is found by its call-data key.
    EXPECT_EQ(CallKeyIndexMismatches(), "");
    ResetCrossRefMap();
    provider.apLine[0] = nullptr;
    FreeLineStructure(line);
    dadi32Config = *saved_;
    delete saved_;
  }

  void Deliver(void (*handler)(const CSTAMsg&, DWORD), const CSTAMsg& msg) {
    EngineLock lock;
    handler(msg, 0);
  }

  void Place(DWORD iCall, unsigned char call, DWORD state, DWORD mode = 0) {
    line->htCall[iCall] = reinterpret_cast<HTAPICALL>(0x6000 + iCall);
    line->dwCallState[iCall] = state;
    line->dwCallStateMode[iCall] = mode;
    line->localCallIDBuffer[iCall][0] = 0;
    line->localCallIDBuffer[iCall][1] = call;
    line->localCallID[iCall].length = 2;
    NoteCallKey(line, iCall);
  }
  unsigned char CallOf(DWORD iCall) const {
    return line->localCallID[iCall].length == 2 ? line->localCallIDBuffer[iCall][1] : 0xFF;
  }
  std::vector<std::pair<DWORD, DWORD_PTR>> States(DWORD iCall) const {
    std::vector<std::pair<DWORD, DWORD_PTR>> out;
    for (const Msg& m : g_messages) {
      if (m.msg == LINE_CALLSTATE && m.htCall == line->htCall[iCall]) out.emplace_back(m.p1, m.p2);
    }
    return out;
  }
  int Count(DWORD msg) const {
    int n = 0;
    for (const Msg& m : g_messages) n += m.msg == msg ? 1 : 0;
    return n;
  }
  // The slots that hold a call (a state, a handle or a call ID), in order.
  std::vector<DWORD> SlotsHoldingACall() const {
    std::vector<DWORD> out;
    for (DWORD k = 0; k < MAX_CALLS; ++k) {
      if (line->dwCallState[k] != CALLSTATE_FREE || line->htCall[k] != nullptr ||
          line->localCallID[k].length != 0) {
        out.push_back(k);
      }
    }
    return out;
  }
  // Every call state and call information went to a call TAPI holds.
  void ExpectEveryCallMessageNamesACall() const {
    for (const Msg& m : g_messages) {
      if (m.msg == LINE_CALLSTATE || m.msg == LINE_CALLINFO) {
        EXPECT_NE(m.htCall, nullptr) << m.msg;
      }
    }
  }
  void ClearLine() {
    for (DWORD k = 0; k < MAX_CALLS; ++k) FreeCallSlot(line, k);
    line->ActiveCall = line->ConsultCall = line->ConfCall = -1;
    for (int& m : line->aConfMemberCall) m = -1;
    g_messages.clear();
  }

  LINE_STRUCTURE* line = nullptr;
  ZEVO_CFG_t* saved_ = nullptr;
};

using StateList = std::vector<std::pair<DWORD, DWORD_PTR>>;

TEST_F(TransferEvents, TheTransferringStationSeesBothCallsIdleWithReasonTransfer) {
  for (bool withConference : {false, true}) {
    SCOPED_TRACE(withConference);
    for (DWORD k = 0; k < 3; ++k) FreeCallSlot(line, k);
    g_messages.clear();
    Place(0, 1, LINECALLSTATE_ONHOLDPENDTRANSFER);
    Place(1, 2, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED);
    line->ActiveCall = 1;
    line->ConsultCall = 0;
    if (withConference) {
      Place(2, 1, LINECALLSTATE_ONHOLDPENDCONF);
      line->ConfCall = 2;
      line->aConfMemberCall[0] = 0;
    }
    Deliver(C3_OnROSE_invoke_Transferred_Event,
            Transferred({1, "100"}, {2, "100"}, "100", "300",
                        {{5, "200", "200"}, {5, "300", "300"}}, kCauseTransfer));
    EXPECT_EQ(line->ConsultCall, -1);
    for (DWORD k : {0u, 1u}) {
      EXPECT_EQ(line->dwReason[k], LINECALLREASON_TRANSFER);
      EXPECT_STREQ(line->RDPN[k], "300");
    }
    EXPECT_EQ(Count(LINE_CALLSTATE), withConference ? 3 : 2);
    for (const Msg& m : g_messages) {
      if (m.msg == LINE_CALLSTATE) {
        EXPECT_EQ(m.p1, LINECALLSTATE_IDLE);
      }
    }
    EXPECT_EQ(line->ConfCall, -1);
    EXPECT_EQ(line->aConfMemberCall[0], -1);
  }
}

TEST_F(TransferEvents, TheFarPartyTakesTheNewCallIDAndTheNewPartner) {
  Place(0, 1, LINECALLSTATE_ONHOLD);
  const HTAPICALL kept = line->htCall[0];
  Deliver(C3_OnROSE_invoke_Transferred_Event,
          Transferred({1, "100"}, {0, nullptr}, "300", "400",
                      {{5, "100", "100"}, {5, "400", "400"}}, kCauseTransfer));
  EXPECT_EQ(line->htCall[0], kept);
  EXPECT_EQ(CallOf(0), 5);
  EXPECT_STREQ(line->CDPN[0], "400");
  EXPECT_STREQ(line->ConnPN[0], "400");
  EXPECT_EQ(line->dwOrigin[0], LINECALLORIGIN_OUTBOUND);
  EXPECT_EQ(line->dwReason[0], LINECALLREASON_TRANSFER);
  EXPECT_EQ(States(0), (StateList{{LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED}}));
  EXPECT_EQ(line->globalCallLinkageID[0].length, 7u);
}

TEST_F(TransferEvents, TheTransferTargetKeepsItsStateAndLearnsTheOtherParty) {
  Place(0, 2, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED);
  Deliver(C3_OnROSE_invoke_Transferred_Event,
          Transferred({2, "100"}, {0, nullptr}, "300", "100",
                      {{5, "200", "200"}, {5, "100", "100"}}, kCauseTransfer));
  EXPECT_EQ(CallOf(0), 5);
  EXPECT_STREQ(line->CGPN[0], "200");
  EXPECT_STREQ(line->ConnPN[0], "200");
  EXPECT_EQ(line->dwOrigin[0], LINECALLORIGIN_INTERNAL);
  EXPECT_EQ(line->dwCallState[0], LINECALLSTATE_CONNECTED);
  EXPECT_EQ(Count(LINE_CALLSTATE), 0);
}

TEST_F(TransferEvents, ASingleStepTransferIsANewCallAtItsTarget) {
  Deliver(C3_OnROSE_invoke_Transferred_Event,
          Transferred({9, "100"}, {0, nullptr}, "300", "100",
                      {{5, "200", "200"}, {5, "100", "100"}}, kCauseSingleStep));
  EXPECT_EQ(Count(LINE_NEWCALL), 1);
  EXPECT_EQ(States(0), (StateList{{LINECALLSTATE_OFFERING, LINEOFFERINGMODE_ACTIVE}}));
  EXPECT_EQ(CallOf(0), 5);
  EXPECT_STREQ(line->CGPN[0], "200");
}

TEST_F(TransferEvents, ASingleStepTransferEndsTheTransferringStationsCall) {
  Place(0, 1, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED);
  Deliver(C3_OnROSE_invoke_Transferred_Event,
          Transferred({1, "100"}, {0, nullptr}, "100", "400", {{5, "200", "200"}},
                      kCauseSingleStep));
  EXPECT_EQ(States(0), (StateList{{LINECALLSTATE_IDLE, 0}}));
  EXPECT_EQ(line->dwReason[0], LINECALLREASON_TRANSFER);
}

TEST_F(TransferEvents, WithOneListElementTheStationIsTheFarParty) {
  Place(0, 1, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED);
  Deliver(C3_OnROSE_invoke_Transferred_Event,
          Transferred({1, "100"}, {0, nullptr}, "300", "400", {{5, "400", "400"}},
                      kCauseTransfer));
  EXPECT_STREQ(line->ConnPN[0], "400");
  EXPECT_EQ(line->dwOrigin[0], LINECALLORIGIN_OUTBOUND);
}

TEST_F(TransferEvents, ATransferWithoutPrimaryCallIsDropped) {
  Place(0, 1, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED);
  CSTAMsg msg = Transferred({1, "100"}, {0, nullptr}, "300", "400", {{5, "400", "400"}},
                            kCauseTransfer);
  TransferredEvent* e = msg.get_rOSE()->get_roiv_apdu()->argument == nullptr
                            ? nullptr
                            : static_cast<CSTAEventReportArgument*>(
                                  msg.get_rOSE()->get_roiv_apdu()->argument)
                                  ->eventSpecificInfo->get_callControlEvents()
                                  ->get_transferred();
  ASSERT_NE(e, nullptr);
  delete e->primaryOldCall;
  e->primaryOldCall = nullptr;
  Deliver(C3_OnROSE_invoke_Transferred_Event, msg);
  EXPECT_TRUE(g_messages.empty());
  EXPECT_EQ(CallOf(0), 1);
}

TEST_F(TransferEvents, TheControllerBuildsTheConferenceCallFromItsTwoCalls) {
  Place(0, 1, LINECALLSTATE_ONHOLD);
  Place(1, 2, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED);
  // Prepared by the request, as the completion of a transfer in conference mode does.
  line->htCall[2] = reinterpret_cast<HTAPICALL>(0x7002);
  line->dwOrigin[2] = LINECALLORIGIN_CONFERENCE;
  MarkSlotPrepared(line, 2, PreparedFor::kConference, LINECALLORIGIN_CONFERENCE);
  Deliver(C3_OnROSE_invoke_Conferenced_Event,
          Conferenced({1, "100"}, {2, "100"}, "100", "300",
                      {{9, "100", "100"}, {9, "200", "200"}, {9, "300", "300"}},
                      kCauseConference));
  ASSERT_EQ(line->ConfCall, 2);
  EXPECT_EQ(line->dwCallState[2], LINECALLSTATE_CONNECTED);
  EXPECT_EQ(line->dwOrigin[2], LINECALLORIGIN_CONFERENCE);
  const DWORD_PTR conf = reinterpret_cast<DWORD_PTR>(line->htCall[2]);
  EXPECT_EQ(States(0), (StateList{{LINECALLSTATE_CONFERENCED, conf}}));
  EXPECT_EQ(States(1), (StateList{{LINECALLSTATE_CONFERENCED, conf}}));
  EXPECT_EQ(line->aConfMemberCall[0], 0);
  EXPECT_EQ(line->aConfMemberCall[1], 1);
  EXPECT_EQ(line->ActiveCall, 2);
  EXPECT_EQ(line->ConsultCall, -1);
  for (DWORD k : {0u, 1u, 2u}) EXPECT_EQ(CallOf(k), 9) << k;
}

TEST_F(TransferEvents, AConferenceOfSixPartiesStaysInsideTheMemberList) {
  // At the controller: the added party is the sixth, beyond the four entries.
  Place(0, 1, LINECALLSTATE_ONHOLD);
  Place(1, 2, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED);
  line->dwReason[0] = 0x4711;  // the word behind the member list
  const std::vector<Element> six = {{9, "100", "100"}, {9, "200", "200"}, {9, "201", "201"},
                                    {9, "202", "202"}, {9, "203", "203"}, {9, "300", "300"}};
  Deliver(C3_OnROSE_invoke_Conferenced_Event,
          Conferenced({1, "100"}, {2, "100"}, "100", "300", six, kCauseConference));
  EXPECT_EQ(line->dwReason[0], 0x4711u);
  EXPECT_EQ(line->aConfMemberCall[0], 0);
  for (DWORD k = 1; k < MAX_CONF_MEMBERS; ++k) EXPECT_EQ(line->aConfMemberCall[k], -1) << k;
  EXPECT_EQ(line->dwCallState[1], LINECALLSTATE_CONFERENCED);

  // At a member: one slot per other party, the first four recorded.
  for (DWORD k = 0; k < MAX_CALLS; ++k) FreeCallSlot(line, k);
  line->ConfCall = -1;
  for (int& m : line->aConfMemberCall) m = -1;
  g_messages.clear();
  Place(0, 1, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED);
  std::strcpy(line->ConnPN[0], "200");
  line->dwReason[0] = 0x4711;  // the word behind the member list
  const std::vector<Element> atMember = {{9, "200", "200"}, {9, "100", "100"}, {9, "201", "201"},
                                         {9, "202", "202"}, {9, "203", "203"}, {9, "204", "204"}};
  Deliver(C3_OnROSE_invoke_Conferenced_Event,
          Conferenced({1, "100"}, {0, nullptr}, "200", "100", atMember, kCauseConference));
  ASSERT_EQ(line->ConfCall, 1);
  EXPECT_EQ(line->aConfMemberCall[0], 0);
  EXPECT_EQ(line->aConfMemberCall[1], 2);
  EXPECT_EQ(line->aConfMemberCall[2], 3);
  EXPECT_EQ(line->aConfMemberCall[3], 4);
  EXPECT_EQ(line->dwReason[0], 0x4711u);
  for (DWORD k : {2u, 3u, 4u, 5u}) {
    EXPECT_EQ(line->dwCallState[k], LINECALLSTATE_CONFERENCED) << k;
    EXPECT_EQ(CallOf(k), 9) << k;
  }
  EXPECT_STREQ(line->ConnPN[5], "204");
  EXPECT_EQ(line->ActiveCall, 1);
}

TEST_F(TransferEvents, AMemberFindsAKnownPartyByItsConnectedNumber) {
  Place(0, 1, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED);
  std::strcpy(line->ConnPN[0], "200");
  Place(3, 4, LINECALLSTATE_ONHOLD);
  std::strcpy(line->ConnPN[3], "300");
  Deliver(C3_OnROSE_invoke_Conferenced_Event,
          Conferenced({1, "100"}, {0, nullptr}, "200", "100",
                      {{9, "200", "200"}, {9, "300", "300"}, {9, "100", "100"}},
                      kCauseConference));
  ASSERT_EQ(line->ConfCall, 1);
  EXPECT_EQ(line->dwCallState[3], LINECALLSTATE_CONFERENCED);
  EXPECT_EQ(CallOf(3), 9);
  EXPECT_EQ(line->dwCallState[2], CALLSTATE_FREE);
}

TEST_F(TransferEvents, SilentParticipationIsAnIntrusion) {
  Place(0, 1, LINECALLSTATE_DIALING);
  Deliver(C3_OnROSE_invoke_Conferenced_Event,
          Conferenced({1, "100"}, {0, nullptr}, "100", "200",
                      {{6, "200", "200"}, {6, "100", "100"}}, kCauseSilent));
  EXPECT_EQ(States(0), (StateList{{LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED}}));
  EXPECT_EQ(line->dwOrigin[0], LINECALLORIGIN_OUTBOUND);
  EXPECT_EQ(line->dwReason[0], LINECALLREASON_INTRUDE);
  EXPECT_STREQ(line->CDPN[0], "200");
  EXPECT_STREQ(line->CGPN[0], "100");
  EXPECT_EQ(CallOf(0), 6);
  EXPECT_EQ(line->ActiveCall, 0);
}

// The trunk rules on a multi-node fixture: 200 and 300 are stations; T1.. are trunks of
// transport 1, T2.. of transport 2.
void KnownNumbers(FakeNumberDirectory& directory) {
  FakeNumberDirectory::NameNodes();
  dadi32Config.dwNumNodes = 1;
  directory.extensions["200"] = 0;
  directory.extensions["300"] = 0;
  directory.anyTrunk = [](const char* number, int transport, BOOL selected) {
    if (number[0] != 'T') return -1;
    if (!selected) return 0;
    return number[1] - '0' == transport ? 0 : -1;
  };
}

ListParty PartyFor(const char* e, const char* n, bool notKnown, bool associated) {
  ListParty p;
  std::strcpy(p.e, e);
  std::strcpy(p.n, n);
  std::strcpy(p.N, n);
  p.endpointNotKnown = notKnown;
  p.associated = associated;
  return p;
}

TEST_F(TransferEvents, TrunkRulesOfTheConnectionList) {
  FakeNumberDirectory directory;
  KnownNumbers(directory);
  struct Case {
    const char* name;
    DWORD system;
    bool in;  // the rule of a partner that reached the station
    const char* e;
    const char* n;
    bool notKnown;
    bool associated;
    const char* trunk;
    const char* hxgTrunk;
    DWORD origin;  // 0: unchanged
  } cases[] = {
      // Partner reached by the station.
      {"out, not known, transport 2", 3, false, "", "T2A", true, false, "T2A", "", 0},
      {"out, not known, transport 1", 3, false, "", "T1A", true, false, "", "T1A", 0},
      {"out, not known, no trunk", 3, false, "", "555", true, false, "", "", 0},
      {"out, known number over transport 1", 3, false, "200", "T1A", false, false, "", "T1A", 0},
      {"out, known number over transport 2", 3, false, "200", "T2A", false, false, "", "", 0},
      {"out, unknown number over transport 2", 3, false, "555", "T2A", false, false, "T2A", "", 0},
      {"out, unknown number over transport 1", 3, false, "555", "T1A", false, false, "", "T1A", 0},
      {"out, no trunk", 3, false, "555", "556", false, false, "", "", 0},
      {"out single node, not known", 2, false, "", "T2A", true, false, "T2A", "", 0},
      {"out single node, associated", 2, false, "555", "T2A", false, true, "T2A", "", 0},
      {"out single node, plain", 2, false, "555", "T2A", false, false, "", "", 0},
      // Partner that reached the station.
      {"in, not known, transport 2", 3, true, "", "T2A", true, false, "T2A", "",
       LINECALLORIGIN_EXTERNAL},
      {"in, not known, transport 1", 3, true, "", "T1A", true, false, "", "T1A",
       LINECALLORIGIN_EXTERNAL},
      // A trunk's number is a known call number of the configuration.
      {"in, same trunk, transport 2", 3, true, "T2A", "T2A", false, false, "", "",
       LINECALLORIGIN_INTERNAL},
      {"in, same trunk, transport 1", 3, true, "T1A", "T1A", false, false, "", "T1A",
       LINECALLORIGIN_INTERNAL},
      {"in, same, known", 3, true, "200", "200", false, false, "", "", LINECALLORIGIN_INTERNAL},
      {"in, differs, known, transport 1", 3, true, "200", "T1A", false, false, "", "T1A",
       LINECALLORIGIN_INTERNAL},
      {"in, differs, known, transport 2", 3, true, "200", "T2A", false, false, "", "",
       LINECALLORIGIN_INTERNAL},
      {"in, differs, unknown, transport 1", 3, true, "555", "T1A", false, false, "", "T1A",
       LINECALLORIGIN_EXTERNAL},
      {"in, differs, unknown, other", 3, true, "555", "T2A", false, false, "T2A", "",
       LINECALLORIGIN_EXTERNAL},
      {"in single node, not known", 2, true, "", "T9", true, false, "T9", "",
       LINECALLORIGIN_EXTERNAL},
      {"in single node, same, associated", 2, true, "555", "555", false, true, "555", "",
       LINECALLORIGIN_EXTERNAL},
      {"in single node, same", 2, true, "555", "555", false, false, "", "",
       LINECALLORIGIN_INTERNAL},
      {"in single node, differs", 2, true, "555", "556", false, false, "556", "",
       LINECALLORIGIN_EXTERNAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dadi32Config.dwSystem = c.system;
    FreeCallSlot(line, 0);
    line->dwOrigin[0] = 0;
    const ListParty p = PartyFor(c.e, c.n, c.notKnown, c.associated);
    if (c.in) {
      ApplyTrunkRuleIn(line, 0, p);
    } else {
      ApplyTrunkRuleOut(line, 0, p, false);
    }
    EXPECT_STREQ(line->szTrunk[0], c.trunk);
    EXPECT_STREQ(line->szHXGTrunk[0], c.hxgTrunk);
    EXPECT_EQ(line->dwOrigin[0], c.origin);
  }
  // A member's parties take the row of a known endpoint even when it is not known.
  dadi32Config.dwSystem = 3;
  FreeCallSlot(line, 0);
  ApplyTrunkRuleOut(line, 0, PartyFor("", "T2A", true, false), true);
  EXPECT_STREQ(line->szTrunk[0], "T2A");
}

// The events as the simulated PBX plays them to one monitored station, through the decoder.
CSTAMsg Played(const std::string& text) {
  auto event = pbxsim::ParseCallEvent(text + " xref=00000007");
  EXPECT_TRUE(event) << text;
  const pbxsim::Bytes invoke = pbxsim::EventReportInvoke(*event, 9);
  CSTAMsg msg;
  EXPECT_TRUE(CSTAMsg::Decode(msg, invoke.data(), invoke.size()));
  return msg;
}

// 100 consulted 300 while 200 waited on hold, and completes the transfer: the switch reports it
// to each of the three monitored stations with that station's old call and the new call 05.
TEST_F(TransferEvents, AConsultationTransferAsTheThreeStationsSeeIt) {
  // 100: both calls end with reason transfer.
  Place(0, 1, LINECALLSTATE_ONHOLDPENDTRANSFER);
  Place(1, 2, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED);
  line->ConsultCall = 0;
  line->ActiveCall = 1;
  Deliver(C3_OnROSE_invoke_Transferred_Event,
          Played("transferred call=0001 secondary=0002 device=100 to=300 newcall=0005 "
                 "parties=200,300"));
  EXPECT_EQ(States(0), (StateList{{LINECALLSTATE_IDLE, 0}}));
  EXPECT_EQ(States(1), (StateList{{LINECALLSTATE_IDLE, 0}}));
  EXPECT_EQ(line->dwReason[0], LINECALLREASON_TRANSFER);
  EXPECT_EQ(line->dwReason[1], LINECALLREASON_TRANSFER);
  EXPECT_EQ(line->ConsultCall, -1);

  // 200: its call now goes to 300, with the new call ID.
  for (DWORD k = 0; k < 2; ++k) FreeCallSlot(line, k);
  g_messages.clear();
  std::strcpy(dadi32Config.szStationID[0], "200");
  Place(0, 1, LINECALLSTATE_ONHOLD);
  std::strcpy(line->ConnPN[0], "100");
  Deliver(C3_OnROSE_invoke_Transferred_Event,
          Played("transferred call=0001 device=100 to=300 newcall=0005 parties=200,300"));
  EXPECT_EQ(States(0), (StateList{{LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED}}));
  EXPECT_EQ(CallOf(0), 5);
  EXPECT_STREQ(line->ConnPN[0], "300");

  // 300: its call keeps its state and takes the new call ID and 200 as the other party.
  FreeCallSlot(line, 0);
  g_messages.clear();
  std::strcpy(dadi32Config.szStationID[0], "300");
  Place(0, 2, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED);
  std::strcpy(line->ConnPN[0], "100");
  Deliver(C3_OnROSE_invoke_Transferred_Event,
          Played("transferred call=0002 device=100 to=300 newcall=0005 parties=200,300"));
  EXPECT_EQ(Count(LINE_CALLSTATE), 0);
  EXPECT_EQ(CallOf(0), 5);
  EXPECT_STREQ(line->ConnPN[0], "200");
  EXPECT_STREQ(line->CGPN[0], "200");
}

// The same transfer from a switch that names the old calls as the standard defines them: to
// every party the transferring station's held call 01 as the primary old call and its
// consultation call 02 as the secondary one, and the joined call keeps the ID 01. Each station
// ends as with the switch above, and no slot keeps a call the switch no longer has.
TEST_F(TransferEvents, AConsultationTransferNamedTheStandardWayAsTheThreeStationsSeeIt) {
  const std::string transferred =
      "transferred call=0001 secondary=0002 device=100 to=300 newcall=0001 parties=200,300";
  // 100: both calls end with reason transfer.
  Place(0, 1, LINECALLSTATE_ONHOLDPENDTRANSFER);
  Place(1, 2, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED);
  line->ConsultCall = 0;
  line->ActiveCall = 1;
  Deliver(C3_OnROSE_invoke_Transferred_Event, Played(transferred));
  EXPECT_EQ(States(0), (StateList{{LINECALLSTATE_IDLE, 0}}));
  EXPECT_EQ(States(1), (StateList{{LINECALLSTATE_IDLE, 0}}));
  EXPECT_EQ(line->ConsultCall, -1);
  EXPECT_EQ(SlotsHoldingACall(), (std::vector<DWORD>{0, 1}));

  // 200: its call goes to 300; the consultation call, none of its own, takes no slot.
  ClearLine();
  std::strcpy(dadi32Config.szStationID[0], "200");
  Place(0, 1, LINECALLSTATE_ONHOLD);
  std::strcpy(line->ConnPN[0], "100");
  Deliver(C3_OnROSE_invoke_Transferred_Event, Played(transferred));
  EXPECT_EQ(States(0), (StateList{{LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED}}));
  EXPECT_EQ(CallOf(0), 1);
  EXPECT_STREQ(line->ConnPN[0], "300");
  EXPECT_EQ(SlotsHoldingACall(), (std::vector<DWORD>{0}));
  ExpectEveryCallMessageNamesACall();

  // 300: its consultation call becomes the transferred call: the joined call's ID, 200 as the
  // other party, its state kept; when 300 hangs up, the call ends.
  ClearLine();
  std::strcpy(dadi32Config.szStationID[0], "300");
  Place(0, 2, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED);
  std::strcpy(line->ConnPN[0], "100");
  Deliver(C3_OnROSE_invoke_Transferred_Event, Played(transferred));
  EXPECT_EQ(Count(LINE_CALLSTATE), 0);
  EXPECT_EQ(Count(LINE_NEWCALL), 0);
  EXPECT_EQ(CallOf(0), 1);
  EXPECT_STREQ(line->ConnPN[0], "200");
  EXPECT_STREQ(line->CGPN[0], "200");
  EXPECT_EQ(line->dwReason[0], LINECALLREASON_TRANSFER);
  EXPECT_EQ(SlotsHoldingACall(), (std::vector<DWORD>{0}));
  ExpectEveryCallMessageNamesACall();
  Deliver(C3_OnROSE_invoke_ConnectionCleared_Event,
          Played("connectionCleared call=0001 device=200"));
  EXPECT_EQ(line->dwCallState[0], LINECALLSTATE_CONNECTED);  // the partner left first
  Deliver(C3_OnROSE_invoke_ConnectionCleared_Event,
          Played("connectionCleared call=0001 device=300"));
  EXPECT_EQ(States(0), (StateList{{LINECALLSTATE_IDLE, 0}}));
}

// A three-party conference of 100 from the standard way's switch (primary old call 01 and
// secondary 02 to every party, the joined call keeps 01), at the two added members: each joins
// with its own call, found by whichever old call names it, creates its conference call and one
// call for the other member, as with a switch that names each party's own old call. 300 is
// then removed.
TEST_F(TransferEvents, AConferenceNamedTheStandardWayAtItsMembers) {
  const std::string conferenced =
      "conferenced call=0001 secondary=0002 device=100 to=300 newcall=0001 parties=100,200,300";
  struct Case {
    const char* station;
    unsigned char ownCall;
    const char* other;  // the other member
  } cases[] = {{"200", 1, "300"}, {"300", 2, "200"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.station);
    ClearLine();
    std::strcpy(dadi32Config.szStationID[0], c.station);
    Place(0, c.ownCall, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED);
    std::strcpy(line->ConnPN[0], "100");
    Deliver(C3_OnROSE_invoke_Conferenced_Event, Played(conferenced));
    ASSERT_EQ(line->ConfCall, 1);
    const DWORD_PTR conf = reinterpret_cast<DWORD_PTR>(line->htCall[1]);
    EXPECT_EQ(States(1), (StateList{{LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED}}));
    EXPECT_EQ(line->dwOrigin[1], LINECALLORIGIN_CONFERENCE);
    EXPECT_EQ(States(0), (StateList{{LINECALLSTATE_CONFERENCED, conf}}));
    EXPECT_EQ(States(2), (StateList{{LINECALLSTATE_CONFERENCED, conf}}));
    EXPECT_STREQ(line->ConnPN[2], c.other);
    EXPECT_EQ(line->aConfMemberCall[0], 0);
    EXPECT_EQ(line->aConfMemberCall[1], 2);
    EXPECT_EQ(line->aConfMemberCall[2], -1);
    EXPECT_EQ(SlotsHoldingACall(), (std::vector<DWORD>{0, 1, 2}));
    for (DWORD k : {0u, 1u, 2u}) EXPECT_EQ(CallOf(k), 1) << k;
    ExpectEveryCallMessageNamesACall();

    g_messages.clear();
    Deliver(C3_OnROSE_invoke_ConnectionCleared_Event,
            Played("connectionCleared call=0001 device=300"));
    EXPECT_EQ(line->ConfCall, -1);
    EXPECT_EQ(States(1), (StateList{{LINECALLSTATE_IDLE, 0}}));
    if (std::string(c.station) == "200") {
      // 200 talks to 100 again.
      EXPECT_EQ(States(2), (StateList{{LINECALLSTATE_IDLE, 0}}));
      EXPECT_EQ(States(0), (StateList{{LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED}}));
    } else {
      // 300 itself was removed: every call of its conference ends.
      EXPECT_EQ(States(0), (StateList{{LINECALLSTATE_IDLE, 0}}));
      EXPECT_EQ(States(2), (StateList{{LINECALLSTATE_IDLE, 0}}));
    }
  }
}

// A member finds the slot of another party by its connected number among the calls in use and
// the free slots: a call already reported IDLE, not yet closed by TAPI, is never conferenced
// again.
TEST_F(TransferEvents, AMemberNeverConferencesAnIdleCallAgain) {
  std::strcpy(dadi32Config.szStationID[0], "200");
  Place(0, 0x0A, LINECALLSTATE_IDLE);  // an earlier call with 300, over
  std::strcpy(line->ConnPN[0], "300");
  Place(1, 1, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED);
  std::strcpy(line->ConnPN[1], "100");
  Deliver(C3_OnROSE_invoke_Conferenced_Event,
          Played("conferenced call=0001 device=100 to=300 newcall=0007 parties=100,200,300"));
  EXPECT_TRUE(States(0).empty());
  EXPECT_EQ(line->dwCallState[0], LINECALLSTATE_IDLE);
  EXPECT_EQ(CallOf(0), 0x0A);
  ASSERT_EQ(line->ConfCall, 2);
  EXPECT_EQ(line->dwCallState[1], LINECALLSTATE_CONFERENCED);
  EXPECT_EQ(line->dwCallState[3], LINECALLSTATE_CONFERENCED);
  EXPECT_STREQ(line->ConnPN[3], "300");
  EXPECT_EQ(line->aConfMemberCall[0], 1);
  EXPECT_EQ(line->aConfMemberCall[1], 3);
}

TEST_F(TransferEvents, ASixPartyConferenceAsTheSimulatedSwitchPlaysIt) {
  Place(0, 1, LINECALLSTATE_ONHOLD);
  Place(1, 2, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED);
  line->dwReason[0] = 0x4711;  // the word behind the member list
  Deliver(C3_OnROSE_invoke_Conferenced_Event,
          Played("conferenced call=0001 secondary=0002 device=100 to=600 newcall=0007 "
                 "parties=100,200,300,400,500,600"));
  ASSERT_EQ(line->ConfCall, 2);
  EXPECT_EQ(line->dwReason[0], 0x4711u);
  EXPECT_EQ(line->dwCallState[0], LINECALLSTATE_CONFERENCED);
  EXPECT_EQ(line->dwCallState[1], LINECALLSTATE_CONFERENCED);
  EXPECT_EQ(CallOf(2), 7);
  EXPECT_EQ(CallOf(1), 7);
}


// A Conferenced event at a station that has none of the old calls it names (the station takes
// part as a member): its own call, the conference call and each other party the event lists
// get a slot of their own, each once, and no call is ever reported CONFERENCED into itself. A
// slot a pending make call prepared stays the make call's. When the station's party leaves, the
// switch's clearing ends every call of the line.
struct UnknownOldCallsCase {
  const char* name;
  const char* event;
  bool makeCallPending;
};

void PrintTo(const UnknownOldCallsCase& c, std::ostream* out) { *out << c.name; }

class ConferenceOfUnknownCalls : public TransferEvents,
                                 public ::testing::WithParamInterface<UnknownOldCallsCase> {};

TEST_P(ConferenceOfUnknownCalls, GivesEachCallItsOwnSlotAndEndsThemAll) {
  const UnknownOldCallsCase& c = GetParam();
  const HTAPICALL made = reinterpret_cast<HTAPICALL>(0x6A00);
  if (c.makeCallPending) {
    line->htCall[0] = made;  // as TSPI_lineMakeCall prepares its slot
    line->dwOrigin[0] = LINECALLORIGIN_OUTBOUND;
    MarkSlotPrepared(line, 0, PreparedFor::kOutgoing, LINECALLORIGIN_OUTBOUND);
  }
  Deliver(C3_OnROSE_invoke_Conferenced_Event, Played(c.event));

  // The calls TAPI was told of: one per slot, none of them its own conference call.
  std::vector<HTAPICALL> announced;
  for (const Msg& m : g_messages) {
    if (m.msg == LINE_NEWCALL) announced.push_back(*reinterpret_cast<HTAPICALL*>(m.p2));
  }
  ASSERT_EQ(announced.size(), 3u);  // the station's call, the conference call, the party 300
  for (std::size_t i = 0; i < announced.size(); ++i) {
    for (std::size_t j = i + 1; j < announced.size(); ++j) EXPECT_NE(announced[i], announced[j]);
    EXPECT_NE(announced[i], made);
  }
  ASSERT_TRUE(IsSlotIndex(line->ConfCall));
  const HTAPICALL conference = line->htCall[line->ConfCall];
  for (const Msg& m : g_messages) {
    if (m.msg != LINE_CALLSTATE) continue;
    if (m.p1 == LINECALLSTATE_CONFERENCED) {
      EXPECT_NE(m.htCall, conference);
      EXPECT_EQ(reinterpret_cast<HTAPICALL>(m.p2), conference);
    }
    EXPECT_NE(m.htCall, made);
  }
  int members = 0;
  for (int member : line->aConfMemberCall) {
    if (!IsSlotIndex(member)) continue;
    ++members;
    EXPECT_NE(member, line->ConfCall);
    EXPECT_EQ(line->dwCallState[member], LINECALLSTATE_CONFERENCED) << member;
  }
  EXPECT_EQ(members, 2);
  EXPECT_EQ(line->dwCallState[line->ConfCall], LINECALLSTATE_CONNECTED);
  if (c.makeCallPending) {
    EXPECT_TRUE(IsSlotPrepared(line, 0));
    EXPECT_EQ(line->htCall[0], made);
  }
  ExpectEveryCallMessageNamesACall();

  // The station's party leaves the conference: each of its calls ends IDLE.
  Deliver(C3_OnROSE_invoke_ConnectionCleared_Event,
          Played("connectionCleared call=0007 device=100"));
  for (HTAPICALL call : announced) {
    HTAPICALL last = nullptr;
    DWORD lastState = 0;
    for (const Msg& m : g_messages) {
      if (m.msg == LINE_CALLSTATE && m.htCall == call) {
        last = call;
        lastState = static_cast<DWORD>(m.p1);
      }
    }
    EXPECT_EQ(last, call);
    EXPECT_EQ(lastState, LINECALLSTATE_IDLE) << call;
  }
  if (c.makeCallPending) {
    EXPECT_TRUE(IsSlotPrepared(line, 0));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConferenceOfUnknownCalls,
    ::testing::Values(
        UnknownOldCallsCase{"BothOldCallsUnknown",
                            "conferenced call=0001 secondary=0002 device=200 to=100 "
                            "newcall=0007 parties=200,100,300",
                            false},
        UnknownOldCallsCase{"PrimaryOldCallUnknown",
                            "conferenced call=0001 device=200 to=100 newcall=0007 "
                            "parties=200,100,300",
                            false},
        UnknownOldCallsCase{"BothUnknownWhileAMakeCallWaits",
                            "conferenced call=0001 secondary=0002 device=200 to=100 "
                            "newcall=0007 parties=200,100,300",
                            true},
        UnknownOldCallsCase{"PrimaryUnknownWhileAMakeCallWaits",
                            "conferenced call=0001 device=200 to=100 newcall=0007 "
                            "parties=200,100,300",
                            true}),
    [](const ::testing::TestParamInfo<UnknownOldCallsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace revi3de
