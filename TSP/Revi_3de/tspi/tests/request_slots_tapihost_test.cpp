// Two requests of one line waiting for the calls they asked for, the provider module through the
// TAPI host against the simulated PBX over TCP, on the injected clock: each call goes to the
// TAPI call of the request that asked for it, whichever the PBX answers first; a refused or
// timed-out request gives up its own call alone; a request that ended without its call leaves
// nothing that would take the next request's call. Every case checks each TAPI call's states,
// its call information and the clearConnection that lineDrop sends for it. Each case starts the
// provider once, so CTest runs each in a process of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "TSP/Revi_3de/tspi/tests/tapihost_fixture.h"

#include "platform/clock.h"
#include "platform/event_log.h"
#include "platform/tapi/tspi.h"
#include "testing/pbxsim/call_road.h"
#include "testing/pbxsim/invoke_result.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/tapihost/tapi_host.h"
#include "testing/tapihost/tapi_structures.h"

namespace {

using namespace tapihost_test;
using zudazad::testing::CallInfoFields;
using zudazad::testing::FieldValue;
using zudazad::testing::QueryStructure;

constexpr DWORD kLineBase = 40;
constexpr int32_t kClearConnection = 5;
constexpr int32_t kConsultationCall = 7;
constexpr int32_t kMakeCall = 10;
constexpr int32_t kSnapshotDevice = 74;
constexpr DWORD kInvokeTimeOutSeconds = 5;

// The PBX: the snapshot at the line's start is answered (the switch knows no call), later ones
// are not (so no snapshot corrects a call behind the test's back); every make call waits until
// the test answers it, unless the test has it answered at once; a consultation is refused; each
// clearConnection gets its result and the clearing of the named call at the station.
class Pbx {
 public:
  std::vector<Bytes> Answer(const Bytes& m) {
    if (IsAarq(m)) return AssociationAccepted();
    const auto invoke = pbxsim::ParseInvoke(m);
    if (!invoke) return {};
    std::lock_guard lock(mutex_);
    switch (invoke->operation) {
      case kSnapshotDevice:
        if (snapshots_++ == 0) return road_.Answer(m);
        return {};
      case kMakeCall:
        makeCalls_.push_back(*invoke);
        makeCallIds_.push_back(InvokeIdOf(m));
        if (answerNext_) {
          std::vector<Bytes> out = answerNext_(makeCallIds_.back());
          answerNext_ = nullptr;
          return out;
        }
        return {};
      case kConsultationCall:
        consultations_.push_back(*invoke);
        return {pbxsim::OperationErrorOf(*invoke)};
      case kClearConnection: {
        const auto cleared = ClearedConnection(m);
        const std::string call = cleared ? cleared->first : "";
        cleared_.push_back(call);
        return {pbxsim::ReturnResult(*invoke, {}),
                Event("connectionCleared call=" + call + " device=3101", 300 + InvokeIdOf(m))};
      }
      default:
        return {};
    }
  }
  // The next make call is answered at once with what `answer` gives for its invoke ID.
  void AnswerNextMakeCall(std::function<std::vector<Bytes>(int32_t)> answer) {
    std::lock_guard lock(mutex_);
    answerNext_ = std::move(answer);
  }
  std::vector<pbxsim::InvokeHeader> MakeCalls() const {
    std::lock_guard lock(mutex_);
    return makeCalls_;
  }
  std::vector<int32_t> MakeCallIds() const {
    std::lock_guard lock(mutex_);
    return makeCallIds_;
  }
  std::vector<pbxsim::InvokeHeader> Consultations() const {
    std::lock_guard lock(mutex_);
    return consultations_;
  }
  std::vector<std::string> Cleared() const {
    std::lock_guard lock(mutex_);
    return cleared_;
  }

 private:
  mutable std::mutex mutex_;
  pbxsim::CallRoad road_;
  int snapshots_ = 0;
  std::function<std::vector<Bytes>(int32_t)> answerNext_;
  std::vector<pbxsim::InvokeHeader> makeCalls_;
  std::vector<int32_t> makeCallIds_;
  std::vector<pbxsim::InvokeHeader> consultations_;
  std::vector<std::string> cleared_;
};

// What the PBX sends for a made call: the result naming the call at the station, then its
// events up to its ringing at the called device.
std::vector<Bytes> MadeCall(int32_t invokeId, unsigned char call, const std::string& called) {
  char id[3];
  std::snprintf(id, sizeof id, "%02x", call);
  const std::string c = id;
  return {MakeCallResult(invokeId, call, "3101"),
          Event("serviceInitiated call=" + c + " device=3101", 1000 + call * 4),
          Event("originated call=" + c + " device=3101 called=" + called, 1001 + call * 4),
          Event("delivered call=" + c + " device=" + called + " calling=3101 called=" + called,
                1002 + call * 4)};
}

// One call the application asked for.
struct Asked {
  HTAPICALL ht = nullptr;
  HDRVCALL hd = nullptr;
  DRV_REQUESTID request = 0;
};

using States = std::vector<DWORD>;
const States kRinging = {LINECALLSTATE_DIALTONE, LINECALLSTATE_PROCEEDING,
                         LINECALLSTATE_RINGBACK};

class RequestSlotsThroughHost : public PbxThroughHost {
 protected:
  void SetUp() override {
    if (StartedBefore()) GTEST_SKIP() << "needs a process of its own";
    ASSERT_EQ("", InstallLinkServer(ASN1_SERVER_FILE));
    const pbxsim::Responder respond = [this](const Bytes& m) { return pbx_.Answer(m); };
    ASSERT_NO_FATAL_FAILURE(StartPbxAndLoad(true, respond));
  }
  // The provider started with its line open; with timeOuts, the collection runs every second
  // and an invoke times out after kInvokeTimeOutSeconds.
  void Start(bool timeOuts = false) {
    zudazad::testing::ProviderConfiguration config{.pbx_port = sim_->Port(),
                                                   .trace = 1,
                                                   .stations = {{"3101", "Anna"}}};
    if (timeOuts) {
      config.garbage = 1;
      config.max_invoke_timeout = kInvokeTimeOutSeconds;
    }
    ASSERT_NO_FATAL_FAILURE(StartFromRegistry(*host_, config));
    const auto line = host_->OpenLine(kLineBase);
    ASSERT_EQ(0, line.result);
    hdLine_ = line.hdLine;
    makeCall_ = host_->Export<decltype(&TSPI_lineMakeCall)>("TSPI_lineMakeCall");
    lineDrop_ = host_->Export<decltype(&TSPI_lineDrop)>("TSPI_lineDrop");
    callInfo_ = host_->Export<decltype(&TSPI_lineGetCallInfo)>("TSPI_lineGetCallInfo");
    ASSERT_TRUE(makeCall_ && lineDrop_ && callInfo_);
  }
  void TearDown() override {
    if (hdLine_ != nullptr) {
      EXPECT_EQ(0, host_->CloseLine(hdLine_));
      EXPECT_EQ(0, host_->Shutdown());
    }
    PbxThroughHost::TearDown();
  }

  // lineMakeCall to `called`; the PBX has received it when this returns.
  Asked MakeCall(std::uintptr_t ht, const char16_t* called) {
    Asked a;
    a.ht = reinterpret_cast<HTAPICALL>(ht);
    a.request = host_->NextRequestID();
    const std::size_t before = pbx_.MakeCalls().size();
    EXPECT_EQ(static_cast<LONG>(a.request), makeCall_(a.request, hdLine_, a.ht, &a.hd,
                                                      reinterpret_cast<LPCWSTR>(called), 0,
                                                      nullptr));
    EXPECT_NE(a.hd, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return pbx_.MakeCalls().size() > before; }));
    return a;
  }
  std::optional<LONG> Completion(const Asked& a) {
    const auto done = host_->WaitForCompletion(a.request, 20s);
    if (!done) return std::nullopt;
    return done->result;
  }
  // The call information of a TAPI call: its called number and its call ID.
  std::pair<std::string, std::string> CalledAndCallID(HDRVCALL hd) {
    const auto info = QueryStructure(sizeof(LINECALLINFO), [&](void* s) {
      return callInfo_(hd, static_cast<LPLINECALLINFO>(s));
    });
    EXPECT_EQ(0, info.result);
    const auto fields = CallInfoFields(info.bytes);
    return {FieldValue(fields, "CalledID"), FieldValue(fields, "dwCallID")};
  }
  // lineDrop of the call: the clearConnection it sends names this call ID, and the call ends.
  void DropClears(const Asked& a, const std::string& call) {
    const std::size_t before = pbx_.Cleared().size();
    const DRV_REQUESTID drop = host_->NextRequestID();
    ASSERT_EQ(static_cast<LONG>(drop), lineDrop_(drop, a.hd, nullptr, 0));
    ASSERT_TRUE(WaitUntil([&] { return pbx_.Cleared().size() > before; }));
    EXPECT_EQ(pbx_.Cleared()[before], call);
    const auto dropped = host_->WaitForCompletion(drop, 20s);
    ASSERT_TRUE(dropped.has_value());
    EXPECT_EQ(0, dropped->result);
    EXPECT_TRUE(WaitForState(a.ht, LINECALLSTATE_IDLE));
  }
  // The made call's states and information: ringing at `called`, under call ID `callID`.
  void ExpectRinging(const Asked& a, const std::string& called, const std::string& callID) {
    ASSERT_TRUE(WaitForState(a.ht, LINECALLSTATE_RINGBACK));
    EXPECT_EQ(StatesOf(a.ht), kRinging);
    EXPECT_EQ(CalledAndCallID(a.hd),
              std::make_pair("\"" + called + "\"", callID));
  }
  static int SlotsCleanedUp(const platform::EventLogCapture& log) {
    int n = 0;
    for (const auto& r : log.Records()) {
      n += r.id == 2007 && !r.strings.empty() &&
           r.strings[0].rfind("iCall-Slot cleaned up after makeCall", 0) == 0;
    }
    return n;
  }

  platform::ManualClock clock_{1'000'000};
  platform::ScopedClock installedClock_{clock_};
  PacedClock pacedClock_{clock_};
  GarbageRuns runs_{clock_};
  Pbx pbx_;
  HDRVLINE hdLine_ = nullptr;
  decltype(&TSPI_lineMakeCall) makeCall_ = nullptr;
  decltype(&TSPI_lineDrop) lineDrop_ = nullptr;
  decltype(&TSPI_lineGetCallInfo) callInfo_ = nullptr;
};

// Two make calls wait; the PBX answers them in the order given (each with its result, then its
// call's events): each TAPI call gets its own call's states and information only, and lineDrop
// on each clears its own call.
struct AnswerOrder {
  const char* name;
  bool firstFirst;
};
void PrintTo(const AnswerOrder& o, std::ostream* out) { *out << o.name; }

class TwoMakeCallsThroughHost : public RequestSlotsThroughHost,
                                public ::testing::WithParamInterface<AnswerOrder> {};

TEST_P(TwoMakeCallsThroughHost, EachTapiCallGetsTheCallItAskedFor) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const Asked first = MakeCall(0xCA110000, u"3199");
  const Asked second = MakeCall(0xCA120000, u"3198");
  const auto invokes = pbx_.MakeCalls();
  ASSERT_EQ(invokes.size(), 2u);
  const auto ids = pbx_.MakeCallIds();
  const auto answerFirst = MadeCall(ids[0], 0x21, "3199");
  const auto answerSecond = MadeCall(ids[1], 0x22, "3198");
  if (GetParam().firstFirst) {
    ASSERT_TRUE(SendToProvider(answerFirst));
    ASSERT_TRUE(WaitForState(first.ht, LINECALLSTATE_RINGBACK));
    ASSERT_TRUE(SendToProvider(answerSecond));
  } else {
    ASSERT_TRUE(SendToProvider(answerSecond));
    ASSERT_TRUE(WaitForState(second.ht, LINECALLSTATE_RINGBACK));
    ASSERT_TRUE(SendToProvider(answerFirst));
  }
  EXPECT_EQ(Completion(first), 0);
  EXPECT_EQ(Completion(second), 0);
  ExpectRinging(first, "3199", "0x00000021");
  ExpectRinging(second, "3198", "0x00000022");
  EXPECT_TRUE(NewCalls().empty());

  DropClears(first, "21");
  DropClears(second, "22");
  EXPECT_EQ(StatesOf(first.ht).size(), 4u);
  EXPECT_EQ(StatesOf(second.ht).size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoMakeCallsThroughHost,
                         ::testing::Values(AnswerOrder{"InOrder", true},
                                           AnswerOrder{"OutOfOrder", false}),
                         [](const ::testing::TestParamInfo<AnswerOrder>& info) {
                           return info.param.name;
                         });

// The PBX refuses the first of two make calls: the first fails alone (one slot cleaned up, its
// own), and the second's call reaches the second's TAPI call.
TEST_F(RequestSlotsThroughHost, TheFirstMakeCallRefusedLeavesTheSecondItsCall) {
  ASSERT_NO_FATAL_FAILURE(Start());
  platform::EventLogCapture log;
  const Asked first = MakeCall(0xCA110000, u"3199");
  const Asked second = MakeCall(0xCA120000, u"3198");
  const auto invokes = pbx_.MakeCalls();
  ASSERT_EQ(invokes.size(), 2u);
  ASSERT_TRUE(SendToProvider({pbxsim::OperationErrorOf(invokes[0])}));
  EXPECT_EQ(Completion(first), LINEERR_OPERATIONFAILED);
  ASSERT_TRUE(SendToProvider(MadeCall(pbx_.MakeCallIds()[1], 0x22, "3198")));
  EXPECT_EQ(Completion(second), 0);
  ExpectRinging(second, "3198", "0x00000022");
  EXPECT_EQ(SlotsCleanedUp(log), 1);
  EXPECT_TRUE(StatesOf(first.ht).empty());
  EXPECT_TRUE(NewCalls().empty());
  DropClears(second, "22");
}

// The first of two make calls is never answered and times out: it fails alone (one slot
// cleaned up, its own), and the second's call, answered at once, stays the second's.
TEST_F(RequestSlotsThroughHost, TheFirstMakeCallTimingOutLeavesTheSecondItsCall) {
  ASSERT_NO_FATAL_FAILURE(Start(true));
  platform::EventLogCapture log;
  const Asked first = MakeCall(0xCA110000, u"3199");
  pbx_.AnswerNextMakeCall([](int32_t id) { return MadeCall(id, 0x22, "3198"); });
  const Asked second = MakeCall(0xCA120000, u"3198");
  EXPECT_EQ(Completion(second), 0);
  ASSERT_TRUE(WaitForState(second.ht, LINECALLSTATE_RINGBACK));
  ASSERT_TRUE(runs_.StepUntil(
      [&] { return host_->WaitForCompletion(first.request, 0ms).has_value(); }));
  EXPECT_EQ(Completion(first), LINEERR_OPERATIONFAILED);
  ExpectRinging(second, "3198", "0x00000022");
  EXPECT_EQ(SlotsCleanedUp(log), 1);
  EXPECT_TRUE(StatesOf(first.ht).empty());
  EXPECT_TRUE(NewCalls().empty());
  DropClears(second, "22");
}

// A consultation the PBX refuses ends the application's consultation call: its slot takes no
// later call. The connected call is dropped, and the next make call's states reach its own TAPI
// call.
TEST_F(RequestSlotsThroughHost, ARefusedSetupTransferLeavesTheNextMakeCallItsStates) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const auto setupTransfer =
      host_->Export<decltype(&TSPI_lineSetupTransfer)>("TSPI_lineSetupTransfer");
  ASSERT_NE(setupTransfer, nullptr);
  pbx_.AnswerNextMakeCall([](int32_t id) {
    auto out = MadeCall(id, 0x21, "3199");
    out.push_back(Event("established call=21 device=3199 calling=3101 called=3199", 1200));
    return out;
  });
  const Asked talking = MakeCall(0xCA110000, u"3199");
  ASSERT_TRUE(WaitForState(talking.ht, LINECALLSTATE_CONNECTED));

  Asked consultation;
  consultation.ht = reinterpret_cast<HTAPICALL>(0xC0C0);
  consultation.request = host_->NextRequestID();
  ASSERT_EQ(static_cast<LONG>(consultation.request),
            setupTransfer(consultation.request, talking.hd, consultation.ht, &consultation.hd,
                          nullptr));
  EXPECT_EQ(Completion(consultation), LINEERR_OPERATIONFAILED);
  ASSERT_EQ(pbx_.Consultations().size(), 1u);
  DropClears(talking, "21");

  pbx_.AnswerNextMakeCall([](int32_t id) { return MadeCall(id, 0x22, "3198"); });
  const Asked next = MakeCall(0xCA120000, u"3198");
  EXPECT_EQ(Completion(next), 0);
  ExpectRinging(next, "3198", "0x00000022");
  EXPECT_TRUE(StatesOf(consultation.ht).empty());
  EXPECT_TRUE(NewCalls().empty());
  DropClears(next, "22");
}

// A make call whose call the PBX first reports at the station's own connection (alerting the
// station before the call goes out), before or after its result names it: the call is the
// make call's TAPI call all the same, and the next make call's states reach the next one's.
struct OwnConnection {
  const char* name;
  bool eventFirst;  // the station's own connection is reported before the result
};
void PrintTo(const OwnConnection& o, std::ostream* out) { *out << o.name; }

class OwnConnectionThroughHost : public RequestSlotsThroughHost,
                                 public ::testing::WithParamInterface<OwnConnection> {};

TEST_P(OwnConnectionThroughHost, TheNextMakeCallsStatesReachItsOwnTapiCall) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const Asked first = MakeCall(0xCA110000, u"3199");
  const int32_t invoke = pbx_.MakeCallIds().at(0);
  const Bytes atStation = Event("delivered call=21 device=3101 calling=3101 called=3101", 1100);
  const Bytes result = MakeCallResult(invoke, 0x21, "3101");
  if (GetParam().eventFirst) {
    ASSERT_TRUE(SendToProvider({atStation}));
    ASSERT_TRUE(WaitUntil([&] { return !NewCalls().empty(); }));  // a call of its own first
    ASSERT_TRUE(SendToProvider({result}));
  } else {
    ASSERT_TRUE(SendToProvider({result, atStation}));
  }
  EXPECT_EQ(Completion(first), 0);
  ASSERT_TRUE(WaitForState(first.ht, LINECALLSTATE_OFFERING));
  // The call goes out: it rings at the called party.
  ASSERT_TRUE(SendToProvider(
      {Event("delivered call=21 device=3199 calling=3101 called=3199", 1101)}));
  ASSERT_TRUE(WaitForState(first.ht, LINECALLSTATE_RINGBACK));
  EXPECT_EQ(StatesOf(first.ht), (States{LINECALLSTATE_OFFERING, LINECALLSTATE_RINGBACK}));
  EXPECT_EQ(CalledAndCallID(first.hd), std::make_pair(std::string("\"3199\""),
                                                      std::string("0x00000021")));
  // The TAPI call the station's connection was first reported in, if any, has ended.
  for (const auto& [ht, hd] : NewCalls()) {
    EXPECT_NE(hd, first.hd);
    EXPECT_EQ(StatesOf(ht), (States{LINECALLSTATE_OFFERING, LINECALLSTATE_IDLE}));
  }
  EXPECT_EQ(NewCalls().size(), GetParam().eventFirst ? 1u : 0u);

  pbx_.AnswerNextMakeCall([](int32_t id) { return MadeCall(id, 0x22, "3198"); });
  const Asked next = MakeCall(0xCA120000, u"3198");
  EXPECT_EQ(Completion(next), 0);
  ExpectRinging(next, "3198", "0x00000022");
  EXPECT_EQ(StatesOf(first.ht), (States{LINECALLSTATE_OFFERING, LINECALLSTATE_RINGBACK}));
  DropClears(first, "21");
  DropClears(next, "22");
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnConnectionThroughHost,
                         ::testing::Values(OwnConnection{"ReportedBeforeItsResult", true},
                                           OwnConnection{"ReportedAfterItsResult", false}),
                         [](const ::testing::TestParamInfo<OwnConnection>& info) {
                           return info.param.name;
                         });

}  // namespace
