// The garbage collection on the injected clock: invokes the switch never answered are failed
// once with what they leave repaired, the call slots of an open line are checked (what is
// repaired and what only reported), busy lines are snapshot, call data nobody confirms is freed
// at the second run, phones' queries are retried, and a filled send queue skips the run.
#include "TSP/Revi_3de/csta/garbage_collection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "TSP/Revi_3de/csta/phone_queries.h"
#include "TSP/Revi_3de/csta/receive_dispatch.h"
#include "TSP/Revi_3de/csta/request_answers.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/engine/tests/fake_link.h"
#include "TSP/Revi_3de/tspi/tests/call_control_fixture.h"
#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_call_control_services.h"
#include "csta/asn1/csta_call_control_services_more.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "platform/clock.h"
#include "platform/event_log.h"
#include "platform/tapi/tspi.h"

namespace revi3de::testing {
namespace {

using namespace CSTA3V6;

constexpr DWORD kTimeOutSeconds = 10;
constexpr DWORD kTimeOutMs = kTimeOutSeconds * 1000;

class GarbageTest : public CallControlTest {
 protected:
  void SetUp() override {
    CallControlTest::SetUp();
    dadi32Config.dwMaxInvokeTimeOut = kTimeOutSeconds;
    dadi32Config.dwTransmissionInterval = 100;
    dadi32Config.dwAsn1QueueMaxGarbagePercentage = 90;
    dadi32Config.dwAsn1QueueMaxQueryPercentage = 70;
    dadi32Config.dwInitialPhoneQueryTimeoutTickcountMulti = 2;
    std::strcpy(dadi32Config.szStationID[0], "3000");
    std::strcpy(dadi32Config.szStationID[2], "3002");
    switches_.links[0] = &link_;
    SetSwitchLinkAccess(&switches_);  // the fixture's start-up put the connector's own in place
  }
  void TearDown() override {
    FreeGlobalCalls();
    CallControlTest::TearDown();
  }
  // A send queue of the switch that takes `percent` of the invoke time-out to leave.
  void QueueAt(DWORD percent) { link_.queue.current = static_cast<INT>(percent); }

  void Run() { GarbageCollection(); }
  void Later(DWORD ms) { clock_.Advance(ms); }

  static std::vector<DWORD> EventIds(const platform::EventLogCapture& log) {
    std::vector<DWORD> ids;
    for (const auto& r : log.Records()) ids.push_back(r.id);
    return ids;
  }
  static std::vector<int32_t> SentOperations() {
    std::vector<int32_t> out;
    for (const Sent& s : g_sent) out.push_back(s.operation);
    return out;
  }
  static int Count(DWORD message, DWORD_PTR p1) {
    int n = 0;
    for (const Message& m : g_messages) n += m.message == message && m.p1 == p1;
    return n;
  }

  platform::ManualClock clock_{5'000'000};

 public:
  void CallAt(DWORD k, DWORD state) { Call(k, state); }

 protected:
  platform::ScopedClock scopedClock_{clock_};
  FakeSwitches switches_;
  FakeLink link_;
};

GLOBALCALL_CLIST_ENTRY* AddCallData(BYTE key, bool withData) {
  auto* e = new GLOBALCALL_CLIST_ENTRY{};
  e->CallLinkageID.data = new BYTE[CALLLINKAGEID_SIZE]();
  e->CallLinkageID.data[0] = key;
  e->CallLinkageID.length = 1;
  if (withData) {
    e->lpCallData = new BYTE[4]();
    e->dwCallDataSize = 4;
  }
  globalcall_clist_all_nodes.push_back(e);
  return e;
}

bool Listed(const GLOBALCALL_CLIST_ENTRY* e) {
  for (const GLOBALCALL_CLIST_ENTRY* x : globalcall_clist_all_nodes) {
    if (x == e) return true;
  }
  return false;
}

TEST_F(GarbageTest, AFullSendQueueMakesTheRunANoOpButForItsWarning) {
  const DWORD id = Pending(10, 0x77);
  Call(3, CALLSTATE_FREE);
  line_->htCall[3] = Ht(3);
  GLOBALCALL_CLIST_ENTRY* data = AddCallData(1, true);
  Call(0, LINECALLSTATE_CONNECTED);
  Later(kTimeOutMs + 1);
  QueueAt(90);
  platform::EventLogCapture log;
  Run();
  Run();
  ASSERT_EQ(EventIds(log), (std::vector<DWORD>{2017, 2017}));
  const auto records = log.Records();
  EXPECT_EQ(records[0].strings[0],
            "GarbageCollection, dwSwitchID = 00000000H (0), QueueCurrentStatusPercentage = 90 >= "
            "90, skipping GarbageCollection ");
  EXPECT_EQ(records[0].category, CAT_ASN1);
  EXPECT_TRUE(provider.InvokeIDtable[id].bInUse);
  EXPECT_EQ(line_->htCall[3], Ht(3));
  EXPECT_TRUE(Listed(data));
  EXPECT_TRUE(g_sent.empty());
  EXPECT_TRUE(g_completions.empty());
  // Below the threshold the run does its work.
  QueueAt(89);
  Run();
  EXPECT_FALSE(provider.InvokeIDtable[id].bInUse);
  EXPECT_EQ(g_completions.size(), 1u);
}

TEST_F(GarbageTest, AMakeCallTimeOutFreesItsPreparedSlotWithOneCompletion) {
  const DWORD id = Pending(10, 0x77, REQUESTED_FEATURE_MAKECALL);
  line_->htCall[5] = Ht(5);  // prepared by lineMakeCall, no state yet
  line_->dwNewCallTickCount[5] = GetTickCount();
  MarkSlotPrepared(line_, 5, PreparedFor::kOutgoing, LINECALLORIGIN_OUTBOUND);
  NoteSlotRequest(line_, 5, id);
  // Not yet: the age must exceed the time-out.
  Later(kTimeOutMs);
  Run();
  EXPECT_TRUE(provider.InvokeIDtable[id].bInUse);
  EXPECT_EQ(line_->htCall[5], Ht(5));
  Later(1);
  platform::EventLogCapture log;
  Run();
  EXPECT_EQ(line_->htCall[5], nullptr);
  EXPECT_EQ(line_->dwCallState[5], CALLSTATE_FREE);
  ASSERT_EQ(g_completions.size(), 1u);
  EXPECT_EQ(g_completions[0].request, 0x77u);
  EXPECT_EQ(g_completions[0].result, LINEERR_OPERATIONFAILED);
  EXPECT_EQ(EventIds(log), (std::vector<DWORD>{1007, 2007}));
  const auto records = log.Records();
  EXPECT_EQ(records[0].type, EVENTLOG_ERROR_TYPE);
  EXPECT_EQ(records[0].category, CAT_CONSISTENCY_CHECK);
  EXPECT_EQ(records[0].strings[0],
            "CSTA-Invoke Time-Out,\n invokeID: " + std::to_string(id) +
                ",\n Line/Phone: 1,\n SwitchID: 0,\n operation_value: 10,\n RequestedFeature: "
                "2000H,\n dwRequestID: 77H");
  EXPECT_EQ(records[0].data.size(), 7 * sizeof(DWORD));
  EXPECT_EQ(records[1].type, EVENTLOG_INFORMATION_TYPE);
  EXPECT_EQ(records[1].strings[0].rfind(
                "iCall-Slot cleaned up after makeCall / directedPickupCall / groupPickupCall failed,", 0),
            0u);
  // The next run finds nothing more to do for it.
  Run();
  EXPECT_EQ(g_completions.size(), 1u);
}

// The slot a request prepared is counted from before its invoke was sent, the request from the
// send: between the two time-outs the slot stays while the request waits, so a late answer still
// finds its call's slot, and the request's own time-out settles it. A slot whose line waits for
// no such request ages as before.
TEST_F(GarbageTest, APreparedSlotStaysWhileItsRequestWaits) {
  constexpr DWORD kSendDelayMs = 300;
  struct Case {
    const char* name;
    int32_t operation;
    DWORD bPhone;
    std::vector<DWORD> whileWaiting;  // the run after the slot's time-out
    std::vector<DWORD> atTimeOut;     // the run after the request's
  } cases[] = {
      {"makeCall", 10, 0, {}, {1007, 2007}},
      {"directedPickupCall", 220, 0, {}, {1007, 2007}},
      {"groupPickupCall", 221, 0, {}, {1007, 2007}},
      // Their own time-out frees their slots too (TAPI gives their calls up), without a record
      // of its own.
      {"consultationCall", 7, 0, {}, {1007}},
      {"conferenceCall", 6, 0, {}, {1007}},
      {"a request that prepares no slot", 202, 0, {1007}, {1007}},
      {"a request of the phone", 10, 1, {1007}, {1007}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWholeInvokeIDtable();
    g_completions.clear();
    line_->htCall[5] = Ht(5);
    line_->dwNewCallTickCount[5] = GetTickCount();
    MarkSlotPrepared(line_, 5, PreparedFor::kOutgoing, LINECALLORIGIN_OUTBOUND);
    Later(kSendDelayMs);
    const DWORD id = Pending(c.operation, 0x77, 0, kStation, c.bPhone);
    // The slot is the request's when the request is one that prepares slots (as its export
    // names it); the other two only wait beside it.
    if (c.whileWaiting.empty()) NoteSlotRequest(line_, 5, id);
    Later(kTimeOutMs - kSendDelayMs + 1);
    {
      platform::EventLogCapture log;
      Run();
      EXPECT_EQ(EventIds(log), c.whileWaiting);
      EXPECT_EQ(line_->htCall[5], c.whileWaiting.empty() ? Ht(5) : nullptr);
      EXPECT_TRUE(provider.InvokeIDtable[id].bInUse);
    }
    Later(kSendDelayMs);
    platform::EventLogCapture log;
    Run();
    EXPECT_EQ(EventIds(log), c.atTimeOut);
    EXPECT_EQ(line_->htCall[5], nullptr);
    EXPECT_FALSE(provider.InvokeIDtable[id].bInUse);
    if (c.bPhone == 0) {
      EXPECT_EQ(g_completions.size(), 1u);
    }
  }
}

// The connection of a call at a device, as an answer names it.
ConnectionID* ConnectionAt(BYTE call, const char* device) {
  auto* connection = new ConnectionID;
  ConnectionIDSeq& both = connection->set_both();
  both.callID.Assign(&call, 1);
  auto* d = new DeviceID;
  d->deviceIdentifier = new DeviceIDChoice;
  d->deviceIdentifier->set_dialingNumber().Assign(device);
  both.deviceID = new LocalDeviceID;
  both.deviceID->choiceId = LocalDeviceID::staticIDCid;
  both.deviceID->value = d;
  return connection;
}

// The invoke the request of dwRequestID is pending under; 0 when none.
DWORD InvokeOfRequest(DWORD dwRequestID) {
  for (DWORD id = 1; id <= INVOKEID_MAX; ++id) {
    const INVOKEIDTABLE_ENTRY& e = provider.InvokeIDtable[id];
    if (e.bInUse && e.dwRequestID == dwRequestID) return id;
  }
  return 0;
}

// Every request that prepares call slots, ended by its result, its error or its time-out while
// a make call of the same line still waits: the slots it prepared are its own and end with it
// (freed when it fails, since TAPI gives its calls up; kept for the call a result names, or
// still waiting for the call a result did not name), and the waiting make call keeps its slot
// and its request. One 2007 record is written for each slot a failed make call or pickup leaves,
// none for another request's. The waiting make call's own end then leaves the ended request's
// slots as they are.
TEST_F(GarbageTest, EachRequestEndsOnlyItsOwnPreparedSlots) {
  enum class Request {
    kMakeCall,
    kDirectedPickup,
    kGroupPickup,
    kSetupTransfer,
    kSetupConference,
    kPrepareAddToConference,
    kCompleteAsConference
  };
  enum class End { kResult, kError, kTimeOut };
  enum class Kept { kNamed, kWaiting, kStated };  // what a result leaves in each slot
  const struct Case {
    const char* name;
    Request request;
    int32_t operation;
    std::vector<Kept> afterResult;  // per slot the request prepared
    bool slotRecords;               // a failure writes 2007 for each of its slots
  } cases[] = {
      {"makeCall", Request::kMakeCall, 10, {Kept::kNamed}, true},
      {"directedPickupCall", Request::kDirectedPickup, 220, {Kept::kNamed}, true},
      // The group pickup's result names no call: its slot waits for the picked call.
      {"groupPickupCall", Request::kGroupPickup, 221, {Kept::kWaiting}, true},
      {"consultationCall of a transfer", Request::kSetupTransfer, 7, {Kept::kNamed}, false},
      // The consultation call, and the conference call, which the result reports on hold.
      {"consultationCall of a conference", Request::kSetupConference, 7,
       {Kept::kNamed, Kept::kStated}, false},
      {"consultationCall of a further party", Request::kPrepareAddToConference, 7,
       {Kept::kNamed}, false},
      // The conference call waits for the Conferenced event that reports it.
      {"conferenceCall", Request::kCompleteAsConference, 6, {Kept::kWaiting}, false},
  };
  const HDRVLINE hdLine = reinterpret_cast<HDRVLINE>(line_);
  for (const Case& c : cases) {
    for (const End end : {End::kResult, End::kError, End::kTimeOut}) {
      SCOPED_TRACE(std::string(c.name) + (end == End::kResult  ? ", result"
                                          : end == End::kError ? ", error"
                                                               : ", time-out"));
      ResetWholeInvokeIDtable();
      for (DWORD k = 0; k < MAX_CALLS; ++k) FreeCallSlot(line_, k);
      line_->ActiveCall = line_->ConsultCall = line_->ConfCall = -1;
      for (int& m : line_->aConfMemberCall) m = -1;
      g_completions.clear();

      // The make call that waits beside the request.
      HDRVCALL waiting = nullptr;
      ASSERT_EQ(TSPI_lineMakeCall(8, hdLine, Ht(80), &waiting, u"23", 0, nullptr), 8);
      DWORD w = MAX_CALLS;
      DWORD wLine = 0;
      ASSERT_TRUE(FindCallSlot(waiting, &wLine, &w));
      const DWORD waitingInvoke = InvokeOfRequest(8);
      ASSERT_NE(waitingInvoke, 0u);

      // The request, with the calls its export needs.
      HDRVCALL first = nullptr;
      HDRVCALL second = nullptr;
      LONG result = 0;
      switch (c.request) {
        case Request::kMakeCall:
          result = TSPI_lineMakeCall(7, hdLine, Ht(70), &first, u"22", 0, nullptr);
          break;
        case Request::kDirectedPickup:
          result = TSPI_linePickup(7, hdLine, 0, Ht(70), &first, u"22", nullptr);
          break;
        case Request::kGroupPickup:
          result = TSPI_linePickup(7, hdLine, 0, Ht(70), &first, nullptr, nullptr);
          break;
        case Request::kSetupTransfer:
          result = TSPI_lineSetupTransfer(7, Active(20), Ht(70), &first, nullptr);
          break;
        case Request::kSetupConference:
          result = TSPI_lineSetupConference(7, Active(20), nullptr, Ht(71), &second,
                                            Ht(70), &first, 3, nullptr);
          break;
        case Request::kPrepareAddToConference: {
          const HDRVCALL conf = Active(20);
          line_->ConfCall = 20;
          result = TSPI_linePrepareAddToConference(7, conf, Ht(70), &first, nullptr);
          break;
        }
        case Request::kCompleteAsConference: {
          const HDRVCALL held = Call(20, LINECALLSTATE_ONHOLDPENDTRANSFER, 0x41);
          line_->ConsultCall = 20;
          result = TSPI_lineCompleteTransfer(7, held, Active(21, 0x42), Ht(70), &first,
                                             LINETRANSFERMODE_CONFERENCE);
          break;
        }
      }
      ASSERT_EQ(result, 7);
      const DWORD invoke = InvokeOfRequest(7);
      ASSERT_NE(invoke, 0u);
      std::vector<DWORD> slots;
      for (HDRVCALL h : {first, second}) {
        DWORD iLine = 0;
        DWORD k = MAX_CALLS;
        if (h != nullptr && FindCallSlot(h, &iLine, &k)) slots.push_back(k);
      }
      ASSERT_EQ(slots.size(), c.afterResult.size());
      for (DWORD k : slots) {
        EXPECT_NE(k, w);
        EXPECT_EQ(SlotRequest(line_, k), invoke) << k;
      }
      EXPECT_EQ(SlotRequest(line_, w), waitingInvoke);

      // The request ends; the waiting make call's send was reported later, so its time-out
      // has not passed when the request's has.
      Later(kTimeOutMs / 2);
      ResetInvokeIDtableTickCountOnSend(waitingInvoke, 0);
      platform::EventLogCapture log;
      switch (end) {
        case End::kResult: {
          AsnType* value = nullptr;
          if (c.operation == 10) {
            auto* r = new MakeCallResult;
            r->callingDevice = ConnectionAt(0x51, "3001");
            value = r;
          } else if (c.operation == 220) {
            auto* r = new DirectedPickupCallResult;
            r->pickedCall = ConnectionAt(0x51, "3001");
            value = r;
          } else if (c.operation == 221) {
            value = new GroupPickupCallResult;
          } else if (c.operation == 7) {
            auto* r = new ConsultationCallResult;
            r->initiatedCall = ConnectionAt(0x51, "3001");
            value = r;
          } else {
            auto* r = new ConferenceCallResult;
            r->conferenceCall = ConnectionAt(0x51, "3001");
            value = r;
          }
          const CSTAMsg answer = Result(invoke, c.operation, value);
          if (c.operation == 10) C3_OnROSE_result_MakeCall(answer, 0);
          if (c.operation == 220) C3_OnROSE_result_directedPickupCall(answer, 0);
          if (c.operation == 221) C3_OnROSE_result_groupPickupCall(answer, 0);
          if (c.operation == 7) C3_OnROSE_result_ConsultationCall(answer, 0);
          if (c.operation == 6) C3_OnROSE_result_ConferenceCall(answer, 0);
          break;
        }
        case End::kError:
          C3_OnROSE_error(Failure(invoke), 0);
          break;
        case End::kTimeOut:
          Later(kTimeOutMs / 2 + 1);
          Run();
          break;
      }
      ASSERT_EQ(g_completions.size(), 1u);
      EXPECT_EQ(g_completions[0].request, 7u);
      EXPECT_EQ(g_completions[0].result, end == End::kResult ? 0 : LINEERR_OPERATIONFAILED);
      for (std::size_t i = 0; i < slots.size(); ++i) {
        const DWORD k = slots[i];
        SCOPED_TRACE(k);
        EXPECT_EQ(SlotRequest(line_, k), 0u);  // no slot outlives its request's hold
        if (end != End::kResult) {
          EXPECT_EQ(line_->htCall[k], nullptr);
          EXPECT_EQ(line_->dwCallState[k], CALLSTATE_FREE);
          continue;
        }
        EXPECT_EQ(line_->htCall[k], i == 0 ? Ht(70) : Ht(71));
        switch (c.afterResult[i]) {
          case Kept::kNamed:
            EXPECT_TRUE(IsSlotPrepared(line_, k));
            EXPECT_TRUE(IsSlotCallNamed(line_, k));
            ASSERT_EQ(line_->localCallID[k].length, 1u);
            EXPECT_EQ(line_->localCallID[k].data[0], 0x51);
            break;
          case Kept::kWaiting:
            EXPECT_TRUE(IsSlotWaiting(line_, k));
            break;
          case Kept::kStated:
            EXPECT_EQ(line_->dwCallState[k], LINECALLSTATE_ONHOLDPENDCONF);
            break;
        }
      }
      int cleaned = 0;
      for (const auto& r : log.Records()) {
        cleaned += r.id == 2007 && r.strings[0].rfind("iCall-Slot cleaned up", 0) == 0;
      }
      EXPECT_EQ(cleaned, end != End::kResult && c.slotRecords ? 1 : 0);
      // The waiting make call keeps its slot and its request.
      EXPECT_EQ(line_->htCall[w], Ht(80));
      EXPECT_EQ(SlotRequest(line_, w), waitingInvoke);
      EXPECT_TRUE(provider.InvokeIDtable[waitingInvoke].bInUse);

      // The waiting make call's own failure frees its slot alone.
      std::vector<HTAPICALL> kept;
      for (DWORD k : slots) kept.push_back(line_->htCall[k]);
      C3_OnROSE_error(Failure(waitingInvoke), 0);
      EXPECT_EQ(line_->htCall[w], nullptr);
      for (std::size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(line_->htCall[slots[i]], kept[i]);
    }
  }
}

// The switch answers an invoke after the collection failed it: the answer completes nothing,
// not even the request of an invoke sent after the time-out.
TEST_F(GarbageTest, ALateAnswerToAFailedInvokeCompletesNoLaterRequest) {
  SetInvokeIDCounter(40);
  const DWORD old = Pending(10, 0x77);
  ASSERT_EQ(old, 41u);
  Later(kTimeOutMs + 1);
  Run();
  ASSERT_EQ(g_completions.size(), 1u);
  // The counter comes round to the same ID within one time-out: it is passed over.
  SetInvokeIDCounter(40);
  const DWORD next = Pending(10, 0x78);
  EXPECT_NE(next, old);
  {
    EngineLock lock;
    C3_DispatchCsta3Message(Result(old, 10), 0);
  }
  EXPECT_EQ(g_completions.size(), 1u);
  EXPECT_TRUE(provider.InvokeIDtable[next].bInUse);
  // After one more time-out the ID is drawn again.
  Later(kTimeOutMs);
  SetInvokeIDCounter(40);
  EXPECT_EQ(GetNextInvokeID(), old);
}

TEST_F(GarbageTest, CallDataNobodyConfirmsIsFreedAtTheSecondRun) {
  GLOBALCALL_CLIST_ENTRY* confirmed = AddCallData(1, true);
  GLOBALCALL_CLIST_ENTRY* forgotten = AddCallData(2, true);
  GLOBALCALL_CLIST_ENTRY* empty = AddCallData(3, false);
  confirmed->bValidCallData = 1;
  forgotten->bValidCallData = 1;
  Run();
  EXPECT_TRUE(Listed(confirmed));
  EXPECT_TRUE(Listed(forgotten));
  EXPECT_EQ(forgotten->bValidCallData, 0u);
  confirmed->bValidCallData = 1;  // a snapshot still finds its call
  Run();
  EXPECT_TRUE(Listed(confirmed));
  EXPECT_FALSE(Listed(forgotten));
  EXPECT_TRUE(Listed(empty));  // holds no data, nothing to free
  Run();
  EXPECT_FALSE(Listed(confirmed));
  EXPECT_EQ(globalcall_clist_all_nodes.size(), 1u);
}

// Data an application set lives while a snapshot still reports its call, and is freed at the
// second run after the last one did.
TEST_F(GarbageTest, CallDataSetOnACallIsFreedOnceNoSnapshotReportsTheCall) {
  const HDRVCALL call = Call(0, LINECALLSTATE_CONNECTED, 0x31);
  char data[] = "order";
  ASSERT_GT(TSPI_lineSetCallData(0x61, call, data, 5), 0);
  ASSERT_EQ(globalcall_clist_all_nodes.size(), 1u);
  GLOBALCALL_CLIST_ENTRY* entry = globalcall_clist_all_nodes.front();
  Run();
  entry->bValidCallData = 1;  // what the run's snapshot result does while the call is there
  Run();
  ASSERT_TRUE(Listed(entry));
  EXPECT_EQ(FindCallData(line_, 0), entry);
  Run();
  Run();
  EXPECT_TRUE(globalcall_clist_all_nodes.empty());
  EXPECT_EQ(FindCallData(line_, 0), nullptr);
}

// An application removes a call's data while the ageing walk has given the lock up between its
// steps, at the very entry where the walk stands: the walk ends instead of using its place.
HDRVCALL g_removedCall = nullptr;
bool g_removedOnce = false;
void RemoveCallDataBetweenSteps(GarbageHold step, std::uint64_t, std::uint64_t) {
  if (step != GarbageHold::kCallData || g_removedOnce) return;
  g_removedOnce = true;
  EXPECT_GT(TSPI_lineSetCallData(0x62, g_removedCall, nullptr, 0), 0);
}

TEST_F(GarbageTest, CallDataRemovedBetweenTheStepsOfTheAgeingEndsTheWalk) {
  g_removedCall = Call(0, LINECALLSTATE_CONNECTED, 0x31);
  g_removedOnce = false;
  for (int k = 0; k < 256; ++k) AddCallData(0x01, true);  // the first step frees these
  GLOBALCALL_CLIST_ENTRY* call = AddCallData(0x31, true);  // where the second step would start
  AddCallData(0x02, true);
  ASSERT_EQ(FindCallData(line_, 0), call);
  SetGarbageLockHoldObserver(&RemoveCallDataBetweenSteps);
  Run();
  SetGarbageLockHoldObserver(nullptr);
  EXPECT_TRUE(g_removedOnce);
  EXPECT_EQ(FindCallData(line_, 0), nullptr);
  EXPECT_EQ(globalcall_clist_all_nodes.size(), 1u);  // the last one is left to the next run
}

TEST_F(GarbageTest, EachTimedOutLineOperationLeavesItsRepairAndOneFailure) {
  struct Case {
    const char* name;
    int32_t operation;
    DWORD feature;
    std::function<bool(const LINE_STRUCTURE*)> repaired;
  } cases[] = {
      {"changeMonitorFilter", 72, 0, [](auto* l) { return l->bRepeatChangeMonitorFilter == 1; }},
      {"snapshot of the open", 74, 0x100, [](auto* l) { return l->bRepeatSnapshotDevice == 1; }},
      {"snapshot of the collection", 74, 0x200,
       [](auto* l) { return l->bRepeatSnapshotDevice == 0; }},
      {"physical device information", 202, 0,
       [](auto* l) { return l->bRepeatGetPhysicalDeviceInformation == 1; }},
      {"message waiting", 267, 0,
       [](auto* l) { return l->bRepeatGetMessageWaitingIndicator == 1; }},
      {"do not disturb", 308, 0, [](auto* l) { return l->bRepeatGetDoNotDisturb == 1; }},
      {"forwarding", 309, 0, [](auto* l) { return l->bRepeatGetForwarding == 1; }},
      {"conference set-up", 7, REQUESTED_FEATURE_SETUPCONFERENCE,
       [](auto* l) { return l->ConfCall == -1 && l->aConfMemberCall[0] == -1; }},
      {"another consultation", 7, 0x20,
       [](auto* l) { return l->ConfCall == 4 && l->aConfMemberCall[0] == 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_completions.clear();
    line_->bRepeatChangeMonitorFilter = line_->bRepeatSnapshotDevice = 0;
    line_->bRepeatGetPhysicalDeviceInformation = line_->bRepeatGetMessageWaitingIndicator = 0;
    line_->bRepeatGetDoNotDisturb = line_->bRepeatGetForwarding = 0;
    line_->ConfCall = 4;
    line_->aConfMemberCall[0] = 2;
    const DWORD id = Pending(c.operation, 0x300, c.feature);
    Later(kTimeOutMs + 1);
    Run();
    EXPECT_TRUE(c.repaired(line_));
    EXPECT_FALSE(provider.InvokeIDtable[id].bInUse);
    ASSERT_EQ(g_completions.size(), 1u);
    EXPECT_EQ(g_completions[0].result, LINEERR_OPERATIONFAILED);
    // The conference set-up left ConfCall at 4 with its member: a warning of the check, not of
    // the time-out; put the line back.
    line_->ConfCall = -1;
    line_->aConfMemberCall[0] = -1;
  }
}

TEST_F(GarbageTest, ATimedOutGenerateDigitsIsCancelledTowardsTheActiveCallOnly) {
  for (const bool active : {true, false}) {
    SCOPED_TRACE(active);
    g_messages.clear();
    line_->ActiveCall = active ? 2 : -1;
    if (active) Call(2, LINECALLSTATE_CONNECTED);
    const DWORD id = Pending(232, 0xE2E);  // the end-to-end ID, no request
    Later(kTimeOutMs + 1);
    Run();
    EXPECT_FALSE(provider.InvokeIDtable[id].bInUse);
    EXPECT_TRUE(g_completions.empty());
    ASSERT_EQ(Count(LINE_GENERATE, LINEGENERATETERM_CANCEL), active ? 1 : 0);
    if (active) {
      for (const Message& m : g_messages) {
        if (m.message != LINE_GENERATE) continue;
        EXPECT_EQ(m.htCall, Ht(2));
        EXPECT_EQ(m.p2, 0xE2Eu);
      }
    }
    FreeCallSlot(line_, 2);
  }
}

TEST_F(GarbageTest, EntriesOfNoStationOrAClosedDeviceAreFreedSilently) {
  const DWORD none = Pending(51, 0x10, 0, INVOKE_NONE_LINEPHONE);
  const DWORD closedPhone = Pending(274, 0x11, 8, kStation, 1);
  Later(kTimeOutMs + 1);
  platform::EventLogCapture log;
  Run();
  EXPECT_FALSE(provider.InvokeIDtable[none].bInUse);
  EXPECT_FALSE(provider.InvokeIDtable[closedPhone].bInUse);
  EXPECT_TRUE(g_completions.empty());
  EXPECT_EQ(EventIds(log), (std::vector<DWORD>{1007, 1007}));
}

TEST_F(GarbageTest, APhoneRequestTimeOutFailsItAndBlanksTheDisplayItWasWriting) {
  OpenPhone();
  std::memset(phone_->szDisplay, 'x', sizeof phone_->szDisplay);
  const DWORD display = Pending(274, 0x21, REQUESTED_FEATURE_FASTDATA_PHONE, kStation, 1);
  const DWORD volume = Pending(250, 0x22, 0, kStation, 1);
  Later(kTimeOutMs + 1);
  Run();
  EXPECT_FALSE(provider.InvokeIDtable[display].bInUse);
  EXPECT_FALSE(provider.InvokeIDtable[volume].bInUse);
  EXPECT_EQ(std::string(phone_->szDisplay, 25), std::string(24, ' ') + "x");
  ASSERT_EQ(g_completions.size(), 2u);
  for (const Completion& c : g_completions) EXPECT_EQ(c.result, PHONEERR_OPERATIONFAILED);
  EXPECT_EQ(phone_->dwQueryTimeOutTick, 0u);
}

// A phone's initial query that timed out: the phone resumes at once, and after the configured
// multiple of the time-out its queries are sent again (mode 2, in service, link up).
TEST_F(GarbageTest, ATimedOutPhoneQueryResumesThePhoneAndIsRetriedLater) {
  dadi32Config.dwEstablishCSTAMode = 2;
  OpenPhone();
  phone_->dwPhoneStates = kPhoneStatesSpeakerVolume;
  SendInitialPhoneQueries(kStation, 0);
  ASSERT_EQ(SentOperations(), (std::vector<int32_t>{272}));
  ASSERT_EQ(phone_->dwStatusFlags & PHONESTATUSFLAGS_SUSPENDED, PHONESTATUSFLAGS_SUSPENDED);
  g_sent.clear();
  g_messages.clear();
  Later(kTimeOutMs + 1);
  Run();
  EXPECT_NE(phone_->dwQueryTimeOutTick, 0u);
  EXPECT_EQ(Count(PHONE_STATE, PHONESTATE_RESUME), 1);
  EXPECT_TRUE(phone_->bInitialPhoneQueryCompleted);
  EXPECT_TRUE(g_sent.empty());
  // Not before twice the time-out.
  Later(2 * kTimeOutMs - 1);
  Run();
  EXPECT_TRUE(g_sent.empty());
  Later(1);
  // A queue at the query threshold keeps the stamp.
  QueueAt(70);
  platform::EventLogCapture log;
  Run();
  EXPECT_EQ(EventIds(log), (std::vector<DWORD>{2018}));
  EXPECT_NE(phone_->dwQueryTimeOutTick, 0u);
  EXPECT_TRUE(g_sent.empty());
  QueueAt(0);
  Run();
  EXPECT_EQ(phone_->dwQueryTimeOutTick, 0u);
  EXPECT_EQ(SentOperations(), (std::vector<int32_t>{72, 272}));
  EXPECT_EQ(Count(PHONE_STATE, PHONESTATE_SUSPEND), 1);
  EXPECT_FALSE(phone_->bInitialPhoneQueryCompleted);
  // The answer resumes it.
  {
    EngineLock lock;
    C3_DispatchCsta3Message(Result(g_sent[1].ulReqId, 272), 0);
  }
  EXPECT_EQ(Count(PHONE_STATE, PHONESTATE_RESUME), 2);
}

TEST_F(GarbageTest, AMonitorStartTimeOutTakesTheDeviceOutOfService) {
  struct Case {
    DWORD mode;
    std::vector<std::string> seen;
    bool crossRefKept;
  } cases[] = {
      {1,
       {"phone PHONE_STATE DISCONNECTED", "phone PHONE_CLOSE", "line LINEDEVSTATE OUTOFSERVICE",
        "line LINEDEVSTATE DISCONNECTED", "line LINE_CLOSE"},
       true},
      {2, {"line LINEDEVSTATE OUTOFSERVICE"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    dadi32Config.dwEstablishCSTAMode = c.mode;
    OpenPhone();
    g_messages.clear();
    g_completions.clear();
    line_->bInService = 1;
    line_->CrossRefID.length = 4;
    line_->CrossRefID.data[3] = 9;
    const DWORD monitor = Pending(71, 0);
    const DWORD phoneRequest = Pending(270, 0x31, 0, kStation, 1);
    Later(kTimeOutMs + 1);
    const DWORD lineRequest = Pending(11, 0x32);  // young, failed as a consequence
    platform::EventLogCapture log;
    Run();
    std::vector<std::string> seen;
    for (const Message& m : g_messages) {
      std::string what = m.phone ? "phone " : "line ";
      if (m.message == PHONE_STATE && m.p1 == PHONESTATE_DISCONNECTED) {
        what += "PHONE_STATE DISCONNECTED";
      } else if (m.message == PHONE_CLOSE) {
        what += "PHONE_CLOSE";
      } else if (m.message == LINE_LINEDEVSTATE && m.p1 == LINEDEVSTATE_OUTOFSERVICE) {
        what += "LINEDEVSTATE OUTOFSERVICE";
      } else if (m.message == LINE_LINEDEVSTATE && m.p1 == LINEDEVSTATE_DISCONNECTED) {
        what += "LINEDEVSTATE DISCONNECTED";
      } else if (m.message == LINE_CLOSE) {
        what += "LINE_CLOSE";
      } else {
        what += std::to_string(m.message);
      }
      seen.push_back(what);
    }
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(line_->bInService, 0u);
    EXPECT_EQ(line_->CrossRefID.length, c.crossRefKept ? 4u : 0u);
    for (const DWORD id : {monitor, phoneRequest, lineRequest}) {
      EXPECT_FALSE(provider.InvokeIDtable[id].bInUse);
    }
    ASSERT_EQ(g_completions.size(), 2u);
    EXPECT_EQ(g_completions[0].request, 0x31u);
    EXPECT_EQ(g_completions[0].result, PHONEERR_OPERATIONFAILED);
    EXPECT_EQ(g_completions[1].request, 0x32u);
    EXPECT_EQ(g_completions[1].result, LINEERR_OPERATIONFAILED);
    // The monitor's own time-out, then the phone request, the out-of-service report and the
    // line request, both requests failed as its consequence.
    EXPECT_EQ(EventIds(log), (std::vector<DWORD>{1007, 1007, 2019, 1007}));
    const auto records = log.Records();
    EXPECT_EQ(records[2].strings[0], "\"3001\" in GarbageCollection");
    EXPECT_EQ(records[3].type, EVENTLOG_WARNING_TYPE);
    EXPECT_EQ(records[3].strings[0].rfind(
                  "CSTA-Invoke Time-Out (as consequence from pending monitorStart),", 0),
              0u);
    ClosePhone();
  }
}

// The warnings of the check, by number, from the texts of the events 2007 of one run.
std::vector<int> Warnings(const platform::EventLogCapture& log) {
  static const struct {
    int number;
    const char* start;
  } kTexts[] = {
      {1, "multiple OnHoldPendingTransfer call handles (problem can not be fixed"},
      {2, "OnHoldPendingTransfer call handle not registered as ConsultCall (problem has been fixed"},
      {3, "multiple OnHoldPendingConference call handles (problem can not be fixed"},
      {4, "OnHoldPendingConference call handle not registered as ConfCall (problem has been fixed"},
      {5, "ConsultCall not reset after OnHoldPendingTransfer / OnHoldPendingConference call handle "
          "has changed its state (problem has been fixed"},
      {6, "ActiveCall points to unused call handle but there is at least one call handle used "
          "(problem can not be fixed"},
      {10, "ConfCall not reset after OnHoldPendingConference call handle has changed its state "
           "(problem has been fixed"},
      {11, "Conferenced call handle not registered as ConfMembers (problem can not be fixed"},
      {12, "ConfMembers list is corrupt (problem can not be fixed"},
  };
  std::vector<int> out;
  for (const auto& r : log.Records()) {
    if (r.id != 2007) continue;
    EXPECT_EQ(r.type, EVENTLOG_WARNING_TYPE);
    EXPECT_EQ(r.category, CAT_CONSISTENCY_CHECK);
    int number = 0;
    for (const auto& t : kTexts) {
      if (r.strings[0].rfind(t.start, 0) == 0) number = t.number;
    }
    out.push_back(number);
  }
  return out;
}

TEST_F(GarbageTest, TheConsistencyCheckRepairsWhatItCanAndReportsTheRest) {
  struct Case {
    const char* name;
    std::function<void(GarbageTest&)> setUp;  // slots and indexes of the fixture line
    std::vector<int> first, second;  // warnings of two runs in a row
    std::function<bool(const LINE_STRUCTURE*)> after;
  } cases[] = {
      {"a consistent line", [](GarbageTest& t) { t.CallAt(0, LINECALLSTATE_CONNECTED); }, {}, {},
       [](auto* l) { return l->ActiveCall == 0; }},
      {"transfer not registered",
       [](GarbageTest& t) {
         t.CallAt(0, LINECALLSTATE_CONNECTED);
         t.CallAt(3, LINECALLSTATE_ONHOLDPENDTRANSFER);
       },
       {2}, {}, [](auto* l) { return l->ConsultCall == 3; }},
      {"two transfers",
       [](GarbageTest& t) {
         t.CallAt(0, LINECALLSTATE_CONNECTED);
         t.CallAt(2, LINECALLSTATE_ONHOLDPENDTRANSFER);
         t.CallAt(5, LINECALLSTATE_ONHOLDPENDTRANSFER);
         t.line_->ConsultCall = 2;
       },
       {1, 2}, {2, 1, 2}, [](auto* l) { return l->ConsultCall == 5; }},
      {"conference not registered",
       [](GarbageTest& t) {
         t.CallAt(0, LINECALLSTATE_CONNECTED);
         t.CallAt(2, LINECALLSTATE_ONHOLDPENDCONF);
         t.line_->aConfMemberCall[0] = 0;
       },
       {4}, {}, [](auto* l) { return l->ConfCall == 2; }},
      {"two conferences",
       [](GarbageTest& t) {
         t.CallAt(0, LINECALLSTATE_CONNECTED);
         t.CallAt(1, LINECALLSTATE_ONHOLDPENDCONF);
         t.CallAt(4, LINECALLSTATE_ONHOLDPENDCONF);
         t.line_->ConfCall = 1;
         t.line_->aConfMemberCall[0] = 0;
       },
       {3, 4}, {4, 3, 4}, [](auto* l) { return l->ConfCall == 4; }},
      {"consultation left behind",
       [](GarbageTest& t) {
         t.CallAt(0, LINECALLSTATE_CONNECTED);
         t.line_->ConsultCall = 3;
       },
       {5}, {}, [](auto* l) { return l->ConsultCall == -1; }},
      {"active call on a free slot",
       [](GarbageTest& t) {
         t.CallAt(1, LINECALLSTATE_CONNECTED);
         t.line_->ActiveCall = 7;
       },
       {6}, {6}, [](auto* l) { return l->ActiveCall == 7; }},
      {"no active call at all",
       [](GarbageTest& t) {
         t.CallAt(1, LINECALLSTATE_ONHOLD);
         t.line_->ActiveCall = -1;
       },
       {}, {}, [](auto* l) { return l->ActiveCall == -1; }},
      {"conference left behind",
       [](GarbageTest& t) {
         t.CallAt(0, LINECALLSTATE_CONNECTED);
         t.line_->ConfCall = 2;
       },
       {10}, {},
       [](auto* l) {
         bool reset = l->ConfCall == -1;
         for (int m : l->aConfMemberCall) reset = reset && m == -1;
         return reset;
       }},
      {"conferenced call that is no member",
       [](GarbageTest& t) {
         t.CallAt(0, LINECALLSTATE_CONNECTED);
         t.CallAt(1, LINECALLSTATE_CONFERENCED);
         t.CallAt(4, LINECALLSTATE_CONFERENCED);
         t.line_->ConfCall = 0;
         t.line_->aConfMemberCall[0] = 1;
         t.line_->aConfMemberCall[1] = 6;
       },
       {11}, {11},
       [](auto* l) { return l->aConfMemberCall[0] == 1 && l->aConfMemberCall[1] == 6; }},
      {"member list longer than the conference",
       [](GarbageTest& t) {
         t.CallAt(0, LINECALLSTATE_CONNECTED);
         t.CallAt(1, LINECALLSTATE_CONFERENCED);
         t.line_->ConfCall = 0;
         t.line_->aConfMemberCall[0] = 1;
         t.line_->aConfMemberCall[1] = 2;
         t.line_->aConfMemberCall[2] = 3;
       },
       {12}, {12}, [](auto* l) { return l->aConfMemberCall[2] == 3 && l->ConfCall == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (DWORD k = 0; k < MAX_CALLS; ++k) FreeCallSlot(line_, k);
    line_->ActiveCall = 0;
    line_->ConsultCall = line_->ConfCall = -1;
    for (int& m : line_->aConfMemberCall) m = -1;
    c.setUp(*this);
    {
      platform::EventLogCapture log;
      Run();
      EXPECT_EQ(Warnings(log), c.first);
    }
    EXPECT_TRUE(c.after(line_));
    platform::EventLogCapture log;
    Run();
    EXPECT_EQ(Warnings(log), c.second);
  }
}

TEST_F(GarbageTest, ABusyLineIsSnapshotAndAStaleFreeSlotIsFreed) {
  Call(0, LINECALLSTATE_CONNECTED);
  line_->htCall[6] = Ht(6);  // handed to TAPI, never reached a state
  line_->dwNewCallTickCount[6] = GetTickCount();
  Run();
  ASSERT_EQ(SentOperations(), (std::vector<int32_t>{74}));
  const INVOKEIDTABLE_ENTRY& e = provider.InvokeIDtable[g_sent[0].ulReqId];
  EXPECT_EQ(e.operation_value, 74);
  EXPECT_EQ(e.dwRequestedFeature, 0x200u);
  EXPECT_EQ(e.dwLinePhone, kStation);
  EXPECT_EQ(e.dwRequestID, 0u);
  EXPECT_EQ(line_->htCall[6], Ht(6));
  Later(kTimeOutMs + 1);
  platform::EventLogCapture log;
  Run();
  EXPECT_EQ(line_->htCall[6], nullptr);
  bool reported = false;
  for (const auto& r : log.Records()) {
    reported = reported || (r.id == 1007 && r.strings[0].rfind(
                                                "Call State Time-Out (Call State set to Idle),", 0) == 0);
  }
  EXPECT_TRUE(reported);
  EXPECT_TRUE(g_messages.empty());  // nothing goes to TAPI for it

  struct Case {
    const char* name;
    DWORD system, mode;
    bool linkUp;
    bool snapshot;
  } cases[] = {
      {"mode 2, link up", 2, 2, true, true},
      {"mode 2, link down", 2, 2, false, false},
      {"mode 1, link down", 2, 1, false, true},
      {"Phase 2", 1, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dadi32Config.dwSystem = c.system;
    dadi32Config.dwEstablishCSTAMode = c.mode;
    SetSwitchesConnected(c.linkUp);
    ResetWholeInvokeIDtable();
    g_sent.clear();
    Run();
    EXPECT_EQ(g_sent.size(), c.snapshot ? 1u : 0u);
  }
}

TEST_F(GarbageTest, AStationOfAnUnknownSwitchIsReportedAndNotSnapshot) {
  dadi32Config.dwSystem = 3;
  dadi32Config.dwNumNodes = 2;
  provider.adwSwitchID[kStation] = 7;
  Call(0, LINECALLSTATE_CONNECTED);
  platform::EventLogCapture log;
  Run();
  provider.adwSwitchID[kStation] = 0;
  std::vector<std::string> reported;
  for (const auto& r : log.Records()) {
    if (r.id == 1006) reported.push_back(r.strings[0]);
  }
  EXPECT_EQ(reported, (std::vector<std::string>{"in GarbageCollection for DeviceID = \"3001\""}));
  EXPECT_TRUE(g_sent.empty());
}

// The run takes the lock per station: exports running meanwhile interleave with it and see
// consistent tables. Each hold is answered, even when the run timed it out first; the run's own
// snapshots may be sent between a hold and its answer, so the answer goes to the last hold sent
// (only this thread sends holds), not to the last invoke sent.
TEST_F(GarbageTest, RunsWhileExportsAndReceivedMessagesUseTheTables) {
  dadi32Config.dwAsn1QueueMaxInvokePercentage = 100;
  Call(0, LINECALLSTATE_CONNECTED);
  std::atomic<bool> stop{false};
  std::thread exports([&] {
    DWORD n = 0;
    while (!stop.load()) {
      if (TSPI_lineHold(0x1000 + (n++ % 100), CallHandleOf(line_, 0)) <= 0) continue;
      EngineLock lock;
      const auto hold = std::find_if(g_sent.rbegin(), g_sent.rend(),
                                     [](const Sent& s) { return s.operation == 9; });
      ASSERT_NE(hold, g_sent.rend());
      C3_DispatchCsta3Message(Result(hold->ulReqId, 9), 0);
    }
  });
  for (int run = 0; run < 20; ++run) {
    {
      EngineLock lock;
      Pending(74, 0, 0x200);
    }
    Later(kTimeOutMs + 1);
    Run();
  }
  stop = true;
  exports.join();
  EngineLock lock;
  for (DWORD id = 0; id < INVOKEIDTABLE_SIZE; ++id) {
    const INVOKEIDTABLE_ENTRY& e = provider.InvokeIDtable[id];
    if (e.bInUse) {
      EXPECT_EQ(e.operation_value, 74);
    }
  }
}

// Between two holds of a run, what a test does in place of another thread.
std::function<void(GarbageHold)> g_betweenHolds;
void AfterHold(GarbageHold step, std::uint64_t, std::uint64_t) {
  if (g_betweenHolds) g_betweenHolds(step);
}

class GarbageInStepsTest : public GarbageTest {
 protected:
  void SetUp() override {
    GarbageTest::SetUp();
    SetGarbageLockHoldObserver(&AfterHold);
  }
  void TearDown() override {
    SetGarbageLockHoldObserver(nullptr);
    g_betweenHolds = nullptr;
    GarbageTest::TearDown();
  }
  static DWORD PendingAt(DWORD id, DWORD dwRequestID) {
    SetInvokeIDCounter(id - 1);
    return Pending(202, dwRequestID);
  }
};

// The call-data list and the invoke table are gone through in several holds of the lock: every
// entry is still visited once, on either side of the steps' bounds.
TEST_F(GarbageInStepsTest, LongListsAreWorkedThroughWholeInShortHolds) {
  std::vector<GLOBALCALL_CLIST_ENTRY*> confirmed;
  for (DWORD n = 0; n < 1100; ++n) {
    GLOBALCALL_CLIST_ENTRY* e = AddCallData(static_cast<BYTE>(n), true);
    e->bValidCallData = n % 2;
    if (e->bValidCallData) confirmed.push_back(e);
  }
  std::vector<DWORD> ids = {1, 2047, 2048, 2049, 4095, 4096, 30000, INVOKEID_MAX};
  for (DWORD id = 100; id < 120; ++id) ids.push_back(id);  // more than one hold fails
  std::sort(ids.begin(), ids.end());
  std::vector<DWORD> requests;
  for (DWORD id : ids) {
    ASSERT_EQ(PendingAt(id, 0x1000 + id), id);
    requests.push_back(0x1000 + id);
  }
  std::map<GarbageHold, int> holds;
  g_betweenHolds = [&](GarbageHold step) { ++holds[step]; };
  Later(kTimeOutMs + 1);
  platform::EventLogCapture log;
  Run();
  EXPECT_GT(holds[GarbageHold::kCallData], 1);
  EXPECT_GT(holds[GarbageHold::kInvokeTimeOuts], 1);
  EXPECT_EQ(globalcall_clist_all_nodes.size(), confirmed.size());
  for (GLOBALCALL_CLIST_ENTRY* e : confirmed) {
    ASSERT_TRUE(Listed(e));
    EXPECT_EQ(e->bValidCallData, 0u);
  }
  std::vector<DWORD> completed;
  for (const Completion& c : g_completions) {
    EXPECT_EQ(c.result, LINEERR_OPERATIONFAILED);
    completed.push_back(c.request);
  }
  EXPECT_EQ(completed, requests);
  EXPECT_EQ(EventIds(log), std::vector<DWORD>(ids.size(), 1007));
  for (DWORD id : ids) EXPECT_FALSE(provider.InvokeIDtable[id].bInUse) << id;
}

// An invoke sent while the run had given the lock up is younger than the clock the run read
// before: it is not taken for one that waited longer than the time-out.
TEST_F(GarbageInStepsTest, AnInvokeSentBetweenTwoHoldsIsNotTimedOut) {
  const DWORD old = PendingAt(10, 0x10);
  Later(kTimeOutMs + 1);
  DWORD fresh = 0;
  g_betweenHolds = [&](GarbageHold step) {
    if (step != GarbageHold::kInvokeTimeOuts || fresh != 0) return;
    Later(5);
    fresh = PendingAt(30000, 0x20);
  };
  Run();
  ASSERT_EQ(fresh, 30000u);
  EXPECT_FALSE(provider.InvokeIDtable[old].bInUse);
  EXPECT_TRUE(provider.InvokeIDtable[fresh].bInUse);
  ASSERT_EQ(g_completions.size(), 1u);
  EXPECT_EQ(g_completions[0].request, 0x10u);
}

// The provider shuts down, emptying the call-data list, while the run has given the lock up in
// the middle of the list: the run goes on without it.
TEST_F(GarbageInStepsTest, TheCallDataListEmptiedBetweenTwoHoldsEndsItsWalk) {
  for (DWORD n = 0; n < 1000; ++n) AddCallData(static_cast<BYTE>(n), true);
  const DWORD id = PendingAt(10, 0x10);
  Later(kTimeOutMs + 1);
  g_betweenHolds = [&](GarbageHold step) {
    if (step != GarbageHold::kCallData || globalcall_clist_all_nodes.empty()) return;
    FreeGlobalCalls();
    ++globalcall_clist_removals;
  };
  Run();
  EXPECT_TRUE(globalcall_clist_all_nodes.empty());
  EXPECT_FALSE(provider.InvokeIDtable[id].bInUse);
  EXPECT_EQ(g_completions.size(), 1u);
}

}  // namespace
}  // namespace revi3de::testing
