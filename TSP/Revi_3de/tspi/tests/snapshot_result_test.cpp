// The device snapshot's result: the initial query rebuilds the station's calls by the state
// table, with the routes and call IDs of the private data; the garbage collection's query
// confirms the line's calls and their call data and idles the calls the switch no longer
// reports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TSP/Revi_3de/csta/call_events_common.h"
#include "TSP/Revi_3de/csta/request_answers.h"
#include "TSP/Revi_3de/tspi/tests/call_control_fixture.h"
#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_common_arguments.h"
#include "csta/asn1/csta_connection_states.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_media_routeing_snapshot_services.h"
#include "csta/asn1/csta_status_reporting.h"
#include "csta/private/dozudez_private_data.h"
#include "platform/event_log.h"

namespace revi3de::testing {
namespace {

using namespace CSTA3V6;

// The feature that Answer hands to Pending with the request; it decides whether the result builds
// up calls or checks the existing ones.
constexpr DWORD kInitial = 0x100;
constexpr DWORD kGarbage = 0x200;

// One entry of a snapshot: a call ID at a device with its state, simple or compound.
struct Entry {
  // The whole call ID is this one octet.
  BYTE call;
  int simple = -1;                // -1: a compound state
  std::vector<int> compound = {};  // used when simple is -1
  // The station's own number by default; an entry with another one ends the initial query's result
  // early.
  const char* device = "3001";
};

// Private data elements: PrivCallQLen (qlen >= 0) and PrivSDConnectionID (call, route).
struct Private {
  // -1 leaves the element out, while 0 is sent as a real length of zero.
  int qlen = -1;
  // Pairs of call ID and route, where route 0 makes the call inbound and 1 outbound.
  std::vector<std::pair<BYTE, int>> routes = {};
};

// Builds the switch's answer to request id. With withData the result carries a list of entries,
// which may be empty; without it, only a service cross reference. The two must stay distinct,
// since in the garbage check an empty list idles calls and a cross reference idles none.
CSTAMsg Snapshot(DWORD id, const std::vector<Entry>& entries, const Private& priv = {},
                 bool withData = true) {
  auto* r = new SnapshotDeviceResult;
  r->crossRefIDorSnapshotData = new SnapshotDeviceResultChoice;
  if (withData) {
    AsnList<SnapshotDeviceResponseInfo>& data = r->crossRefIDorSnapshotData->set_snapshotData();
    for (const Entry& e : entries) {
      SnapshotDeviceResponseInfo& info = *data.Append();
      info.connectionIdentifier = new ConnectionID;
      ConnectionIDSeq& both = info.connectionIdentifier->set_both();
      both.callID.Assign(&e.call, 1);
      both.deviceID = new LocalDeviceID;
      auto* device = new DeviceID;
      device->deviceIdentifier = new DeviceIDChoice;
      device->deviceIdentifier->set_dialingNumber().Assign(e.device);
      both.deviceID->choiceId = LocalDeviceID::staticIDCid;
      both.deviceID->value = device;
      info.localCallState = new CallState;
      // The test is for 0 and above because 0 is itself a simple state, callNull.
      if (e.simple >= 0) {
        info.localCallState->set_simpleCallState() = e.simple;
      } else {
        // The compound choice is made before the loop, so an entry with no states still arrives as
        // a compound state with an empty list.
        AsnList<LocalConnectionState>& states = info.localCallState->set_compoundCallState();
        for (int s : e.compound) *states.Append() = s;
      }
    }
  } else {
    r->crossRefIDorSnapshotData->set_serviceCrossRefID().Assign("\x01", 1);
  }
  // With neither a length nor a route the result has no extensions at all, so the handler is also
  // run on answers without private data.
  if (priv.qlen >= 0 || !priv.routes.empty()) {
    r->extensions = new CSTACommonArguments;
    r->extensions->privateData = new AsnList<CSTAPrivateData>;
    PrivateDataChoiceSeq& seq =
        r->extensions->privateData->Append()->set_private().set_comPrivateData();
    seq.manufacturer = CstaPrivateOid();
    seq.pnPrivateData.choiceId = DozudezPrivateData::PrivateDataListCid;
    seq.pnPrivateData.dozudezPrivateDataElementList =
        std::make_unique<DozudezPrivateDataElementList>();
    DozudezPrivateDataElementList& list = *seq.pnPrivateData.dozudezPrivateDataElementList;
    if (priv.qlen >= 0) {
      list.Append()->Make<AsnInt>(DozudezPrivateDataElement::PrivCallQLenCid) = priv.qlen;
    }
    for (const auto& [call, route] : priv.routes) {
      auto& sd = list.Append()->Make<PrivSDConnectionID>(
          DozudezPrivateDataElement::PrivSDConnectionIDCid);
      sd.callID.Assign(&call, 1);
      sd.route = route;
    }
  }
  // 74 is the operation number that Answer gives to Pending as well; request and result have to
  // agree on it.
  return Result(id, 74, r);
}

class SnapshotTest : public CallControlTest {
 protected:
  void SetUp() override {
    CallControlTest::SetUp();
    // The line starts with the initial query still open, so that a test can see whether the answer
    // completes it.
    line_->bInitialQueryDone = 0;
    for (auto& c : calls_) c = nullptr;
  }
  void TearDown() override {
    // Frees the entries that AddCallData made and empties the global list before the base class
    // cleans up, so that no pointer to a deleted entry stays in it. lpCallData points back at the
    // entry itself and is not freed separately.
    for (GLOBALCALL_CLIST_ENTRY* e : globalcall_clist_all_nodes) {
      delete[] e->CallLinkageID.data;
      delete e;
    }
    globalcall_clist_all_nodes.clear();
    CallControlTest::TearDown();
  }
  // Pending opens the request and returns its ID, Snapshot builds the result for that ID, and the
  // handler is called directly with it. Afterwards the tests expect OnlyEntry() to give null, also
  // when the result was ended early.
  void Answer(const std::vector<Entry>& entries, const Private& priv = {}, DWORD feature = kInitial,
              bool withData = true) {
    C3_OnROSE_result_SnapshotDevice(Snapshot(Pending(74, 0, feature), entries, priv, withData), 0);
  }
  // The call states reported, as (slot, state, mode); the slot from the call handle TAPI gave.
  struct Report {
    DWORD slot;
    DWORD state;
    DWORD_PTR mode;
    // Lets EXPECT_EQ compare whole vectors of reports, so order and number count as well as
    // content.
    bool operator==(const Report&) const = default;
  };
  // Turns the recorded LINE_CALLSTATE messages into reports, in the order they were sent. A
  // message whose handle belongs to no slot of the line is left out.
  std::vector<Report> States() const {
    std::vector<Report> out;
    for (const Message& m : g_messages) {
      if (m.phone || m.message != LINE_CALLSTATE) continue;
      for (DWORD k = 0; k < MAX_CALLS; ++k) {
        // A slot without a call can have a null handle, so a message with a null handle would
        // otherwise match it.
        if (line_->htCall[k] == m.htCall && m.htCall != nullptr) {
          out.push_back({k, static_cast<DWORD>(m.p1), m.p2});
        }
      }
    }
    return out;
  }
  // The LINE_CALLINFO changes sent for one slot, in order, matched by the handle the slot has now.
  std::vector<DWORD> CallInfos(DWORD slot) const {
    std::vector<DWORD> out;
    for (const Message& m : g_messages) {
      if (!m.phone && m.message == LINE_CALLINFO && m.htCall == line_->htCall[slot]) {
        out.push_back(static_cast<DWORD>(m.p1));
      }
    }
    return out;
  }
  int NewCalls() const {
    int n = 0;
    for (const Message& m : g_messages) n += !m.phone && m.message == LINE_NEWCALL;
    return n;
  }
  HTAPICALL calls_[4];
};

// The host answers LINE_NEWCALL by writing its handle where the second parameter points.
void AcceptingLine(HTAPILINE line, HTAPICALL call, DWORD message, DWORD_PTR p1, DWORD_PTR p2,
                   DWORD_PTR p3) {
  // Each new call gets a handle of its own, from 0x7001 upwards and going on across the tests, so
  // that a later message can be traced to exactly one slot. The message is recorded after the
  // handle has been written.
  if (message == LINE_NEWCALL) {
    static std::uintptr_t next = 0x7000;
    *reinterpret_cast<HTAPICALL*>(p2) = reinterpret_cast<HTAPICALL>(++next);
  }
  RecordLineEvent(line, call, message, p1, p2, p3);
}

// Calls of the initial query are new to TAPI, so the line needs an event procedure that gives them
// handles; States() finds a slot by nothing else.
class InitialSnapshotTest : public SnapshotTest {
 protected:
  void SetUp() override {
    SnapshotTest::SetUp();
    line_->lpfnEventProc = &AcceptingLine;
  }
};

TEST_F(InitialSnapshotTest, EveryRowOfTheStateTable) {
  struct Row {
    const char* name;
    Entry entry;
    // When this is UNKNOWN no route element is sent, so the private data is absent.
    DWORD origin;  // of the slot, by a PrivSDConnectionID route when not UNKNOWN
    // False for a null state and an empty compound list: no call is made of them.
    bool reported;
    DWORD state = 0;
    DWORD mode = 0;
  };
  const DWORD IN = LINECALLORIGIN_INBOUND, OUT = LINECALLORIGIN_OUTBOUND,
              ANY = LINECALLORIGIN_UNKNOWN;
  // A simple value packs two connection states numbered as in the compound rows: the low four bits
  // are the station's, the next four the other side's. 35 is 2 * 16 + 3, connected here and
  // alerting there, hence RINGBACK; 50 is 3 * 16 + 2, alerting here, hence OFFERING. A compound
  // state of one alerting entry has no such other side, so the origin decides: outbound gives
  // RINGBACK, inbound OFFERING, and an unknown origin UNKNOWN.
  const Row rows[] = {
      {"callNull", {1, 0}, ANY, false},
      {"callPending", {1, 1}, ANY, true, LINECALLSTATE_DIALTONE},
      {"callOriginated", {1, 3}, ANY, true, LINECALLSTATE_PROCEEDING},
      {"callDelivered", {1, 35}, ANY, true, LINECALLSTATE_RINGBACK},
      {"callQueued", {1, 83}, ANY, true, LINECALLSTATE_RINGBACK},
      {"callDeliveredHeld", {1, 36}, ANY, true, LINECALLSTATE_CONNECTED,
       LINECONNECTEDMODE_ACTIVEHELD},
      {"callEstablishedHeld", {1, 52}, ANY, true, LINECALLSTATE_CONNECTED,
       LINECONNECTEDMODE_ACTIVEHELD},
      {"callQueuedHeld", {1, 84}, ANY, true, LINECALLSTATE_CONNECTED,
       LINECONNECTEDMODE_ACTIVEHELD},
      {"callReceived", {1, 50}, ANY, true, LINECALLSTATE_OFFERING, LINEOFFERINGMODE_ACTIVE},
      {"callReceivedOnHold", {1, 66}, ANY, true, LINECALLSTATE_OFFERING,
       LINEOFFERINGMODE_ACTIVE},
      {"callEstablished", {1, 51}, ANY, true, LINECALLSTATE_CONNECTED,
       LINECONNECTEDMODE_CONFIRMED},
      {"callEstablishedOnHold", {1, 67}, ANY, true, LINECALLSTATE_ONHOLD},
      {"callFailed", {1, 99}, ANY, true, LINECALLSTATE_DISCONNECTED},
      {"callFailedHeld", {1, 100}, ANY, true, LINECALLSTATE_BUSY},
      {"callBlocked, another simple value", {1, 96}, ANY, true, LINECALLSTATE_UNKNOWN},
      {"compound initiated", {1, -1, {1, 3}}, ANY, true, LINECALLSTATE_DIALTONE},
      {"compound alerting, outbound", {1, -1, {2}}, OUT, true, LINECALLSTATE_RINGBACK},
      {"compound alerting, inbound", {1, -1, {2}}, IN, true, LINECALLSTATE_OFFERING,
       LINEOFFERINGMODE_ACTIVE},
      {"compound alerting, origin unknown", {1, -1, {2}}, ANY, true, LINECALLSTATE_UNKNOWN},
      {"compound queued, outbound", {1, -1, {5}}, OUT, true, LINECALLSTATE_RINGBACK},
      {"compound queued, inbound", {1, -1, {5}}, IN, true, LINECALLSTATE_OFFERING,
       LINEOFFERINGMODE_ACTIVE},
      {"compound connected", {1, -1, {3}}, ANY, true, LINECALLSTATE_CONNECTED,
       LINECONNECTEDMODE_CONFIRMED},
      {"compound hold", {1, -1, {4}}, ANY, true, LINECALLSTATE_UNKNOWN},
      {"compound fail, outbound", {1, -1, {6}}, OUT, true, LINECALLSTATE_BUSY},
      {"compound fail, inbound", {1, -1, {6}}, IN, true, LINECALLSTATE_UNKNOWN},
      {"compound empty", {1, -1, {}}, ANY, false},
      {"compound null", {1, -1, {0, 3}}, ANY, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    g_messages.clear();
    // With all slots freed, the call of each row has to land in slot 0.
    for (DWORD k = 0; k < MAX_CALLS; ++k) FreeCallSlot(line_, k);
    Private priv;
    if (row.origin != ANY) priv.routes.push_back({row.entry.call, row.origin == IN ? 0 : 1});
    Answer({row.entry}, priv);
    if (!row.reported) {
      EXPECT_TRUE(States().empty());
      EXPECT_EQ(NewCalls(), 0);
      EXPECT_TRUE(IsSlotFree(line_, 0));
      EXPECT_EQ(line_->localCallID[0].length, 0u);  // nothing of it stays behind
    } else {
      EXPECT_EQ(States(), (std::vector<Report>{{0, row.state, row.mode}}));
      EXPECT_EQ(NewCalls(), 1);
      // The call ID is reported first; the origin follows only when a route gave one.
      std::vector<DWORD> infos = {LINECALLINFOSTATE_CALLID};
      if (row.origin != ANY) infos.push_back(LINECALLINFOSTATE_ORIGIN);
      EXPECT_EQ(CallInfos(0), infos);
    }
    // The query counts as done even when its only entry made no call.
    EXPECT_EQ(line_->bInitialQueryDone, 1u);
    EXPECT_EQ(OnlyEntry(), nullptr);
  }
}

TEST_F(InitialSnapshotTest, TwoCallsAtTheStationBecomeTwoCalls) {
  // The entries fill the slots in the order they come: 0x21 goes to slot 0 and 0x22 to slot 1.
  Answer({{0x21, 51}, {0x22, 52}}, {.qlen = 2});
  EXPECT_EQ(NewCalls(), 2);
  EXPECT_EQ(States(), (std::vector<Report>{
                          {0, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED},
                          {1, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVEHELD}}));
  EXPECT_EQ(CallInfos(0), std::vector<DWORD>{LINECALLINFOSTATE_CALLID});
  EXPECT_EQ(CallInfos(1), std::vector<DWORD>{LINECALLINFOSTATE_CALLID});
  EXPECT_EQ(line_->localCallID[1].data[0], 0x22);
  // The same snapshot again: both calls are known, no state changes.
  g_messages.clear();
  // The states differ from the first answer, 51 to 67 for 0x21 and 52 to 51 for 0x22, yet no
  // message is sent: a call ID that already has a slot is passed over.
  Answer({{0x21, 67}, {0x22, 51}});
  EXPECT_TRUE(g_messages.empty());
}

// The routes of the private data go with their call IDs, whatever order the entries come in.
TEST_F(InitialSnapshotTest, EachRouteGoesWithItsOwnCall) {
  // The routes are listed in the opposite order to the entries. Pairing them by position would
  // make 0x32 outbound and 0x31 inbound, and with both calls alerting the states would be swapped
  // as well.
  Answer({{0x32, -1, {2}}, {0x31, -1, {2}}}, {.routes = {{0x31, 1}, {0x32, 0}}});
  ASSERT_EQ(NewCalls(), 2);
  // MAX_CALLS stands for not found, and is ruled out below before either value is used as an
  // index.
  DWORD inbound = MAX_CALLS, outbound = MAX_CALLS;
  for (DWORD k = 0; k < 2; ++k) {
    if (line_->localCallID[k].data[0] == 0x32) inbound = k;
    if (line_->localCallID[k].data[0] == 0x31) outbound = k;
  }
  ASSERT_LT(inbound, MAX_CALLS);
  ASSERT_LT(outbound, MAX_CALLS);
  EXPECT_EQ(line_->dwOrigin[inbound], LINECALLORIGIN_INBOUND);
  EXPECT_EQ(line_->dwCallState[inbound], LINECALLSTATE_OFFERING);
  EXPECT_EQ(line_->dwOrigin[outbound], LINECALLORIGIN_OUTBOUND);
  EXPECT_EQ(line_->dwCallState[outbound], LINECALLSTATE_RINGBACK);
}

TEST_F(InitialSnapshotTest, AnotherDeviceEndsTheResultAndAPreparedSlotIsLeftAlone) {
  // A slot that a request of the application prepared is no place for a call of the switch.
  line_->htCall[0] = Ht(0);
  // 0x41 takes slot 1 because slot 0 already has a handle. 0x42 is at another device and ends the
  // result, so 0x43 is not taken either, although its device is the station's.
  Answer({{0x41, 51}, {0x42, 51, {}, "3999"}, {0x43, 51}});
  EXPECT_EQ(States(), (std::vector<Report>{{1, LINECALLSTATE_CONNECTED,
                                            LINECONNECTEDMODE_CONFIRMED}}));
  // Slot 0 still counts as free by IsSlotFree, so that test alone does not make a slot fit for a
  // call of the switch.
  EXPECT_TRUE(IsSlotFree(line_, 0));
  EXPECT_EQ(line_->bInitialQueryDone, 0u);  // ended early
  EXPECT_EQ(OnlyEntry(), nullptr);
}

TEST_F(InitialSnapshotTest, ModeTwoGoesInServiceWithTheSnapshot) {
  dadi32Config.dwEstablishCSTAMode = 2;
  line_->bInService = 0;
  platform::EventLogCapture log;
  // A cross reference without any snapshot data is enough to put the line in service and to
  // complete the query.
  Answer({}, {}, kInitial, /*withData=*/false);
  EXPECT_EQ(line_->bInService, 1u);
  EXPECT_EQ(line_->bInitialQueryDone, 1u);
  ASSERT_EQ(g_messages.size(), 2u);
  // The line message has its state in the first parameter; the address message has the address
  // there and its state in the second.
  EXPECT_EQ(g_messages[0].p1, LINEDEVSTATE_INSERVICE);
  EXPECT_EQ(g_messages[1].p2, LINEADDRESSSTATE_INUSEONE);
  ASSERT_EQ(log.Records().size(), 1u);
  EXPECT_EQ(log.Records()[0].id, 4049u);
}

TEST_F(InitialSnapshotTest, NoFreeSlotDropsTheRestWithEvent1041) {
  // Every slot is taken by a call with ID 0x01, so 0x51 neither matches a known call nor finds a
  // place.
  for (DWORD k = 0; k < MAX_CALLS; ++k) Call(k, LINECALLSTATE_CONNECTED, 0x01);
  platform::EventLogCapture log;
  Answer({{0x51, 51}});
  EXPECT_TRUE(g_messages.empty());
  bool reported = false;
  for (const auto& r : log.Records()) reported = reported || r.id == 1041;
  EXPECT_TRUE(reported);
  // As with an entry of another device, a result that is cut short leaves the initial query open.
  EXPECT_EQ(line_->bInitialQueryDone, 0u);
  EXPECT_EQ(OnlyEntry(), nullptr);
}

// The garbage check against two calls of the line (slots 0 and 1), slot 2 held and exempt.
class GarbageSnapshotTest : public SnapshotTest {
 protected:
  void SetUp() override {
    SnapshotTest::SetUp();
    Arrange();
  }
  // Restores the same four calls before each case, since a garbage check idles slots and clears
  // the conference. Slot 3 is already idle and must not be reported as idled again.
  void Arrange() {
    for (DWORD k = 0; k < MAX_CALLS; ++k) FreeCallSlot(line_, k);
    Call(0, LINECALLSTATE_CONNECTED, 0x61);
    Call(1, LINECALLSTATE_ONHOLDPENDCONF, 0x62);
    Call(2, LINECALLSTATE_ONHOLD, 0x63);
    Call(3, LINECALLSTATE_IDLE, 0x64);
    // Only ONHOLD is exempt. Slot 1 is in ONHOLDPENDCONF, a different state, and can therefore be
    // idled.
    dadi32Config.dwSnapshotExemptCallStates = LINECALLSTATE_ONHOLD;
    // Consultation and conference both refer to slot 1, with slot 0 as the conference's first
    // member. Idling slot 1 has to reset all three to -1, also when slot 0 lives on.
    line_->ConsultCall = 1;
    line_->ConfCall = 1;
    line_->aConfMemberCall[0] = 0;
  }
  // Slots reported idle, in message order; the cases expect the lower slot first.
  std::vector<DWORD> Idled() const {
    std::vector<DWORD> out;
    for (const Report& r : States()) {
      if (r.state == LINECALLSTATE_IDLE) out.push_back(r.slot);
    }
    return out;
  }
};

// Calls are idled for a missing ID only if PrivCallQLen shows the list to be complete. With 0x61
// and 0x99 listed and a length of 2, 0x62 is missing and slot 1 is idled; with 3, or no length, an
// entry may be lacking and nothing happens. A null state needs no such proof: one entry with
// callNull idles slots 0 and 1 although the length says 2.
TEST_F(GarbageSnapshotTest, CallsTheSwitchNoLongerReportsAreIdled) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    int qlen;
    bool withData;
    std::vector<DWORD> idled;
    bool conferenceForgotten;
    // Part of the text of event 1007, or null where no call is idled and no such event may appear.
    const char* cause;
  } cases[] = {
      {"PrivCallQLen 2, two entries: the other call idled", {{0x61, 51}, {0x99, 51}}, 2, true,
       {1}, true, "(CallID not found)"},
      {"PrivCallQLen 3, two entries: nothing", {{0x61, 51}, {0x99, 51}}, 3, true, {}, false,
       nullptr},
      {"no PrivCallQLen: nothing", {{0x61, 51}, {0x99, 51}}, -1, true, {}, false, nullptr},
      {"both calls confirmed", {{0x61, 51}, {0x62, 51}}, 2, true, {}, false, nullptr},
      {"an empty list: every active call", {}, 0, true, {0, 1}, true,
       "(no valid SnapshotData)"},
      {"a service cross reference instead of data: nothing", {}, 2, false, {}, false, nullptr},
      {"callNull: the station has no call", {{0x61, 0}}, 2, true, {0, 1}, true,
       "(SimpleCallState::callNull)"},
      {"compound null", {{0x61, -1, {0}}}, -1, true, {0, 1}, true,
       "(LocalConnectionState::null)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Arrange();
    g_messages.clear();
    platform::EventLogCapture log;
    Private priv;
    priv.qlen = c.qlen;
    Answer(c.entries, priv, kGarbage, c.withData);
    EXPECT_EQ(Idled(), c.idled);
    EXPECT_EQ(line_->dwCallState[2], LINECALLSTATE_ONHOLD);  // exempt
    EXPECT_EQ(line_->ConfCall, c.conferenceForgotten ? -1 : 1);
    EXPECT_EQ(line_->aConfMemberCall[0], c.conferenceForgotten ? -1 : 0);
    EXPECT_EQ(line_->ConsultCall, c.conferenceForgotten ? -1 : 1);
    size_t events = 0;
    for (const auto& r : log.Records()) {
      if (r.id != 1007) continue;
      ++events;
      // Stops here if an event comes in a case that expects none, because the null cause must not
      // be joined to the string below.
      ASSERT_NE(c.cause, nullptr);
      EXPECT_NE(r.strings[0].find(std::string("Invalid Call State set to Idle ") + c.cause),
                std::string::npos);
    }
    // One event 1007 for each idled call.
    EXPECT_EQ(events, c.idled.size());
    EXPECT_EQ(OnlyEntry(), nullptr);
  }
}

// Adds an entry to the global list, which TearDown frees. The key must fit in CALLLINKAGEID_SIZE
// octets. The entry starts zeroed, so bValidCallData is FALSE until a check confirms it.
GLOBALCALL_CLIST_ENTRY* AddCallData(const std::string& key) {
  auto* e = new GLOBALCALL_CLIST_ENTRY{};
  e->CallLinkageID.data = new BYTE[CALLLINKAGEID_SIZE]();
  std::memcpy(e->CallLinkageID.data, key.data(), key.size());
  e->CallLinkageID.length = static_cast<DWORD>(key.size());
  e->lpCallData = e;  // any data
  e->dwCallDataSize = 1;
  globalcall_clist_all_nodes.push_back(e);
  return e;
}

// Call data is found by its exact key: the same length and the same octets.
TEST_F(GarbageSnapshotTest, ConfirmedCallsKeepExactlyTheirOwnCallData) {
  // The near misses come before the right entries: an empty key, a shorter one and a longer one
  // around "GL1". A search that compared only the common octets would stop at one of them.
  GLOBALCALL_CLIST_ENTRY* empty = AddCallData("");
  GLOBALCALL_CLIST_ENTRY* prefix = AddCallData("G");
  GLOBALCALL_CLIST_ENTRY* longer = AddCallData("GL1x");
  GLOBALCALL_CLIST_ENTRY* linkage = AddCallData("GL1");
  GLOBALCALL_CLIST_ENTRY* callID = AddCallData("\x62");
  std::memcpy(line_->globalCallLinkageID[0].data, "GL1", 3);
  line_->globalCallLinkageID[0].length = 3;
  Answer({{0x61, 51}, {0x62, 51}}, {.qlen = 2}, kGarbage);
  EXPECT_EQ(linkage->bValidCallData, TRUE);  // by the linkage ID slot 0 has
  EXPECT_EQ(callID->bValidCallData, TRUE);   // by the call ID of slot 1, which has no linkage
  EXPECT_EQ(empty->bValidCallData, FALSE);
  EXPECT_EQ(prefix->bValidCallData, FALSE);
  EXPECT_EQ(longer->bValidCallData, FALSE);
  EXPECT_EQ(FindCallData(line_, 0), linkage);
  EXPECT_EQ(FindCallData(line_, 1), callID);
  EXPECT_EQ(FindCallData(line_, 5), nullptr);  // a slot without either ID has no call data
}

}  // namespace
}  // namespace revi3de::testing
