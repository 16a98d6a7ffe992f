// A call the application makes while another call reaches the same station before the PBX has
// answered the make call: the provider module through the TAPI host against the simulated PBX
// over TCP. The PBX holds the make call's result back; the test plays the other call's events
// first, then the result and the made call's own events. Each call keeps a TAPI call of its own,
// and lineDrop on each handle clears that call and no other. Each case starts the provider once,
// so CTest runs each in a process of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "TSP/Revi_3de/tspi/tests/tapihost_fixture.h"

#include "platform/tapi/tspi.h"
#include "testing/pbxsim/invoke_result.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/pbxsim/script.h"
#include "testing/tapihost/tapi_host.h"

namespace {

using namespace tapihost_test;

constexpr DWORD kLineBase = 40;
constexpr int32_t kMakeCall = 10;
constexpr int32_t kClearConnection = 5;

// The PBX: it keeps every make call unanswered (the test answers it when it likes), and answers
// each clearConnection with its result and the clearing of the named call at the station.
class Pbx {
 public:
  std::vector<Bytes> Answer(const Bytes& m) {
    if (IsAarq(m)) return AssociationAccepted();
    const auto invoke = pbxsim::ParseInvoke(m);
    if (!invoke) return {};
    std::lock_guard lock(mutex_);
    if (invoke->operation == kMakeCall) {
      makeCalls_.push_back(InvokeIdOf(m));
      return {};
    }
    if (invoke->operation == kClearConnection) {
      const auto cleared = ClearedConnection(m);
      const std::string call = cleared ? cleared->first : "";
      cleared_.push_back(call);
      return {pbxsim::ReturnResult(*invoke, {}),
              Event("connectionCleared call=" + call + " device=3101", 300)};
    }
    return {};
  }
  std::vector<int32_t> MakeCalls() const {
    std::lock_guard lock(mutex_);
    return makeCalls_;
  }
  std::vector<std::string> Cleared() const {
    std::lock_guard lock(mutex_);
    return cleared_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<int32_t> makeCalls_;
  std::vector<std::string> cleared_;
};

// The other call that reaches the station while its make call waits for the PBX.
struct OtherCall {
  const char* name;
  std::vector<std::string> events;
  DWORD state;       // the state of the TAPI call the application drops
  std::string call;  // the call ID its clearConnection names
  int newCalls;      // the TAPI calls the other call's events give the station
};

void PrintTo(const OtherCall& c, std::ostream* out) { *out << c.name; }

class PendingCallThroughHost : public PbxThroughHost,
                               public ::testing::WithParamInterface<OtherCall> {
 protected:
  void SetUp() override {
    if (StartedBefore()) GTEST_SKIP() << "needs a process of its own";
    ASSERT_EQ("", InstallLinkServer(ASN1_SERVER_FILE));
    const pbxsim::Responder respond = [this](const Bytes& m) { return pbx_.Answer(m); };
    ASSERT_NO_FATAL_FAILURE(StartPbxAndLoad(true, respond));
    ASSERT_NO_FATAL_FAILURE(StartFromRegistry(
        *host_, {.pbx_port = sim_->Port(), .stations = {{"3101", "Anna"}}}));
  }

  std::vector<TapiEvent> CallStates() const {
    std::vector<TapiEvent> out;
    for (const TapiEvent& e : host_->Events()) {
      if (e.kind == TapiEvent::Kind::kLine && e.message == LINE_CALLSTATE) out.push_back(e);
    }
    return out;
  }
  std::optional<TapiEvent> WaitForState(DWORD state, bool (*which)(HTAPICALL, HTAPICALL),
                                        HTAPICALL made) const {
    return host_->WaitFor(
        [&](const TapiEvent& e) {
          return e.kind == TapiEvent::Kind::kLine && e.message == LINE_CALLSTATE &&
                 e.param1 == state && which(e.htCall, made);
        },
        20s);
  }

  Pbx pbx_;
};

bool Same(HTAPICALL call, HTAPICALL made) { return call == made; }
bool Other(HTAPICALL call, HTAPICALL made) { return call != made; }

TEST_P(PendingCallThroughHost, EachCallKeepsItsOwnTapiCallAndIsDroppedByItsHandle) {
  const OtherCall& c = GetParam();
  const auto line = host_->OpenLine(kLineBase);
  ASSERT_EQ(0, line.result);
  const auto makeCall = host_->Export<decltype(&TSPI_lineMakeCall)>("TSPI_lineMakeCall");
  const auto lineDrop = host_->Export<decltype(&TSPI_lineDrop)>("TSPI_lineDrop");
  ASSERT_TRUE(makeCall && lineDrop);

  // The application makes a call; the PBX does not answer yet.
  const auto made = reinterpret_cast<HTAPICALL>(0xCA11);
  HDRVCALL hdMade = nullptr;
  const DRV_REQUESTID make = host_->NextRequestID();
  ASSERT_EQ(static_cast<LONG>(make), makeCall(make, line.hdLine, made, &hdMade,
                                              reinterpret_cast<LPCWSTR>(u"3102"), 0, nullptr));
  ASSERT_NE(hdMade, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return !pbx_.MakeCalls().empty(); }));

  // Meanwhile the other call's events: it becomes a TAPI call of its own.
  std::vector<Bytes> other;
  int32_t invoke = 200;
  for (const std::string& text : c.events) other.push_back(Event(text, invoke++));
  ASSERT_TRUE(SendToProvider(other));
  const auto reached = WaitForState(c.state, Other, made);
  ASSERT_TRUE(reached.has_value()) << c.name;
  const HTAPICALL incoming = reached->htCall;
  ASSERT_TRUE(WaitUntil([&] { return static_cast<int>(NewCalls().size()) >= c.newCalls; }));
  HDRVCALL hdIncoming = nullptr;
  for (const auto& [ht, hd] : NewCalls()) {
    EXPECT_NE(hd, hdMade) << "the other call took the make call's slot";
    EXPECT_NE(ht, made);
    if (ht == incoming) hdIncoming = hd;
  }
  ASSERT_NE(hdIncoming, nullptr);
  EXPECT_TRUE(StatesOf(made).empty());

  // Now the PBX answers the make call, and the made call's own events follow.
  ASSERT_TRUE(SendToProvider({MakeCallResult(pbx_.MakeCalls().front(), 0x01, "3101"),
                              Event("serviceInitiated call=01 device=3101", 211),
                              Event("originated call=01 device=3101 called=3102", 212),
                              Event("delivered call=01 device=3102 calling=3101 called=3102",
                                    213)}));
  const auto done = host_->WaitForCompletion(make, 20s);
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(0, done->result);
  ASSERT_TRUE(WaitForState(LINECALLSTATE_RINGBACK, Same, made).has_value());
  EXPECT_EQ(StatesOf(made), (std::vector<DWORD>{LINECALLSTATE_DIALTONE, LINECALLSTATE_PROCEEDING,
                                              LINECALLSTATE_RINGBACK}));
  EXPECT_EQ(static_cast<int>(NewCalls().size()), c.newCalls);  // no call announced twice

  // lineDrop on each handle clears that call.
  const DRV_REQUESTID dropMade = host_->NextRequestID();
  ASSERT_EQ(static_cast<LONG>(dropMade), lineDrop(dropMade, hdMade, nullptr, 0));
  ASSERT_TRUE(WaitForState(LINECALLSTATE_IDLE, Same, made).has_value());
  const DRV_REQUESTID dropIncoming = host_->NextRequestID();
  ASSERT_EQ(static_cast<LONG>(dropIncoming), lineDrop(dropIncoming, hdIncoming, nullptr, 0));
  ASSERT_TRUE(WaitUntil([&] { return pbx_.Cleared().size() >= 2; }));
  EXPECT_EQ(pbx_.Cleared(), (std::vector<std::string>{"01", c.call}));
  for (const DRV_REQUESTID request : {dropMade, dropIncoming}) {
    const auto dropped = host_->WaitForCompletion(request, 20s);
    ASSERT_TRUE(dropped.has_value()) << request;
    EXPECT_EQ(0, dropped->result) << request;
  }

  // Every call of the line ends IDLE; none was ever conferenced into itself.
  for (const auto& [ht, hd] : NewCalls()) {
    ASSERT_TRUE(WaitUntil([&, ht = ht] {
      const auto states = StatesOf(ht);
      return !states.empty() && states.back() == LINECALLSTATE_IDLE;
    })) << ht;
  }
  EXPECT_EQ(StatesOf(made).back(), static_cast<DWORD>(LINECALLSTATE_IDLE));
  EXPECT_EQ(StatesOf(made).size(), 4u);
  for (const TapiEvent& e : CallStates()) {
    if (e.param1 == LINECALLSTATE_CONFERENCED) {
      EXPECT_NE(reinterpret_cast<HTAPICALL>(e.param2), e.htCall) << e.ToString();
    }
  }
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PendingCallThroughHost,
    ::testing::Values(
        OtherCall{"Delivered",
                  {"delivered call=05 device=3101 calling=3105 called=3101"},
                  LINECALLSTATE_OFFERING,
                  "05",
                  1},
        // The station has none of the old calls: its own call, the conference call and the
        // party 3106 each become a TAPI call; the application drops the conference call.
        OtherCall{"ConferencedOfUnknownCalls",
                  {"conferenced call=06 secondary=07 device=3105 to=3101 newcall=08 "
                   "parties=3105,3101,3106"},
                  LINECALLSTATE_CONNECTED,
                  "08",
                  3},
        OtherCall{"ConferencedOfAnUnknownCall",
                  {"conferenced call=06 device=3105 to=3101 newcall=08 parties=3105,3101,3106"},
                  LINECALLSTATE_CONNECTED,
                  "08",
                  3},
        OtherCall{"SingleStepTransfer",
                  {"transferred call=06 device=3105 to=3101 newcall=08 parties=3107,3101 "
                   "cause=52"},
                  LINECALLSTATE_OFFERING,
                  "08",
                  1}),
    [](const ::testing::TestParamInfo<OtherCall>& info) { return info.param.name; });

}  // namespace
