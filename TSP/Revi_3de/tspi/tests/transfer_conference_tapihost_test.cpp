// A consultation transfer and a three-party conference as the applications of the three
// stations 100, 200 and 300 see them: the provider module through the TAPI host against the
// simulated PBX over TCP, running System 3 from a configuration database with the three
// stations on one node, each line open and monitored. The PBX answers each request of 100
// and reports what happens to each monitored party with that party's own cross reference, as a
// switch does; each case runs against a switch that names each party's own old calls in the
// transfer and conference events and against one that names them as the standard defines them
// (the same held and consultation call to every party, the joined call keeping the held call's
// ID). Each case starts the provider once, so CTest runs each in a process of its own.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "TSP/Revi_3de/tspi/tests/config_host_fixture.h"

#include "config/tests/config_db_fixture.h"
#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_call_control_services.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "platform/registry.h"
#include "platform/tapi/tspi.h"
#include "testing/pbxsim/call_road.h"
#include "testing/pbxsim/device_answers.h"
#include "testing/pbxsim/invoke_result.h"
#include "testing/pbxsim/monitor_services.h"
#include "testing/pbxsim/party_book.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/pbxsim/script.h"
#include "testing/tapihost/tapi_host.h"

namespace pbxsim {
// The switch's way of naming old calls, in the names of the test cases.
void PrintTo(OldCalls naming, std::ostream* out) {
  *out << (naming == OldCalls::kStandard ? "the standard's old calls"
                                         : "each party's own old call");
}
}  // namespace pbxsim

namespace {

using config_host::DatabaseThroughHost;
using namespace tapihost_test;

constexpr DWORD kLineBase = 40;
constexpr int32_t kConferenceCall = 6;
constexpr int32_t kConsultationCall = 7;
constexpr int32_t kClearConnection = 5;
constexpr int32_t kMakeCall = 10;
constexpr int32_t kTransferCall = 16;
const std::vector<std::string> kAll = {"100", "200", "300"};

// A result whose value is the station's connection of a call: makeCall's calling device,
// consultationCall's initiated call.
Bytes CallResult(int32_t invokeId, int32_t operation, unsigned char call) {
  CSTA3V6::CSTAMsg msg;
  CSTA3V6::RORSapdu& result = msg.set_rOSE().set_rors_apdu();
  result.invokeID = invokeId;
  result.rORSapduSeq = new CSTA3V6::RORSapduSeq;
  result.rORSapduSeq->operation_value = operation;
  if (operation == kMakeCall) {
    auto* made = new CSTA3V6::MakeCallResult;
    made->callingDevice = ConnectionAt(call, "100");
    result.rORSapduSeq->result = made;
  } else {
    auto* consulted = new CSTA3V6::ConsultationCallResult;
    consulted->initiatedCall = ConnectionAt(call, "100");
    result.rORSapduSeq->result = consulted;
  }
  return Encode(msg);
}

void Append(std::vector<Bytes>* out, std::vector<Bytes> more) {
  for (Bytes& b : more) out->push_back(std::move(b));
}

// The switch of the three stations. 100 calls 200 (call 01), consults 300 (call 02) and then
// transfers or conferences. The switch names the old calls of the joined calls as `naming`
// says; one that names each party's own gives the joined call a new ID (05 for the transfer,
// 07 for the conference), the standard's way here keeps the held call's (01).
class Switch {
 public:
  explicit Switch(pbxsim::OldCalls naming) : naming_(naming) {}

  std::vector<Bytes> Answer(const Bytes& m) {
    if (IsAarq(m)) return AssociationAccepted();
    if (auto monitor = parties.Answer(m)) return {*monitor};
    const auto invoke = pbxsim::ParseInvoke(m);
    if (!invoke) return {};
    const int32_t id = InvokeIdOf(m);
    std::vector<Bytes> out;
    std::lock_guard lock(mutex_);
    switch (invoke->operation) {
      case kMakeCall:
        operations_.push_back(invoke->operation);
        if (++makeCalls_ == 1) {
          out.push_back(CallResult(id, kMakeCall, 0x01));
          Append(&out, parties.ReportToEach({"100"}, "serviceInitiated call=01 device=100"));
          Append(&out, parties.ReportToEach({"100"}, "originated call=01 device=100 called=200"));
          Append(&out, parties.ReportToEach(
                           {"100", "200"}, "delivered call=01 device=200 calling=100 called=200"));
          Append(&out, parties.ReportToEach(
                           {"100", "200"}, "established call=01 device=200 calling=100 called=200"));
        } else {  // the digits dialled on the consultation call
          out.push_back(CallResult(id, kMakeCall, 0x02));
          Append(&out, parties.ReportToEach({"100"}, "originated call=02 device=100 called=300"));
          Append(&out, parties.ReportToEach(
                           {"100", "300"}, "delivered call=02 device=300 calling=100 called=300"));
          Append(&out, parties.ReportToEach(
                           {"100", "300"}, "established call=02 device=300 calling=100 called=300"));
        }
        return out;
      case kConsultationCall:
        operations_.push_back(invoke->operation);
        out.push_back(CallResult(id, kConsultationCall, 0x02));
        Append(&out, parties.ReportToEach({"100", "200"}, "held call=01 device=100 cause=37"));
        Append(&out, parties.ReportToEach({"100"}, "serviceInitiated call=02 device=100"));
        return out;
      case kTransferCall:
        operations_.push_back(invoke->operation);
        joined_ = naming_ == pbxsim::OldCalls::kStandard ? "01" : "05";
        out.push_back(pbxsim::ReturnResult(*invoke, {}));
        Append(&out, parties.ReportJoin("transferred call=01 secondary=02 device=100 to=300 " +
                                            Joined() + " parties=200,300",
                                        {"200"}, {"300"}, naming_));
        return out;
      case kConferenceCall:
        operations_.push_back(invoke->operation);
        joined_ = naming_ == pbxsim::OldCalls::kStandard ? "01" : "07";
        out.push_back(pbxsim::ReturnResult(*invoke, {}));
        Append(&out, parties.ReportJoin("conferenced call=01 secondary=02 device=100 to=300 " +
                                            Joined() + " parties=100,200,300",
                                        {"200"}, {"300"}, naming_));
        return out;
      case kClearConnection: {
        operations_.push_back(invoke->operation);
        const auto cleared = ClearedConnection(m);
        if (!cleared) return {pbxsim::OperationErrorOf(*invoke)};
        out.push_back(pbxsim::ReturnResult(*invoke, {}));
        Append(&out, parties.ReportToEach(kAll, "connectionCleared call=" + cleared->first +
                                                    " device=" + cleared->second));
        return out;
      }
      default:
        break;
    }
    return {};
  }
  std::vector<int32_t> Operations() const {
    std::lock_guard lock(mutex_);
    return operations_;
  }
  // A party of the joined call hangs up: its connection is cleared, reported to every party.
  std::vector<Bytes> HangUp(const std::string& device) {
    std::lock_guard lock(mutex_);
    return parties.ReportToEach(kAll, "connectionCleared call=" + joined_ + " device=" + device);
  }

  pbxsim::PartyBook parties;

 private:
  std::string Joined() const { return "newcall=" + joined_; }

  const pbxsim::OldCalls naming_;
  mutable std::mutex mutex_;
  std::vector<int32_t> operations_;
  int makeCalls_ = 0;
  std::string joined_;
};

class TransferAndConferenceThroughHost : public DatabaseThroughHost,
                                         public ::testing::WithParamInterface<pbxsim::OldCalls> {
 protected:
  void SetUpCase() override {
    sim_ = std::make_unique<pbxsim::PbxSimulator>(pbxsim::Script{});
    auto rest = devices_.Responder([this](const Bytes& m) { return road_.Answer(m); });
    sim_->SetResponder([this, rest](const Bytes& m) {
      std::vector<Bytes> out = switch_.Answer(m);
      return out.empty() ? rest(m) : out;
    });
    ASSERT_TRUE(sim_->Start());
    ASSERT_NO_FATAL_FAILURE(LoadProvider());
    Configure({}, {{.port = sim_->Port(),
                    .stations = {{"100", "Anna"}, {"200", "Bert"}, {"300", "Carl"}}}});
    ASSERT_NO_FATAL_FAILURE(OpenLinesInService(3));
    ASSERT_TRUE(switch_.parties.WaitForMonitors(kAll, 20000));
  }

  // Everything each station's application was told of calls, one line per event.
  std::string Dump() const {
    std::string out;
    for (const TapiEvent& e : host_->Events()) {
      if (e.kind == TapiEvent::Kind::kLine && e.message != LINE_LINEDEVSTATE &&
          e.message != LINE_ADDRESSSTATE) {
        out += e.ToString() + "\n";
      }
      if (e.kind == TapiEvent::Kind::kCompletion) out += e.ToString() + "\n";
    }
    return out;
  }
  using CallStates = std::vector<std::pair<DWORD, DWORD>>;  // state, mode
  // The call states a station's application saw, per TAPI call, in the order the calls came.
  std::vector<std::pair<HTAPICALL, CallStates>> StatesAt(int station) const {
    std::vector<std::pair<HTAPICALL, CallStates>> out;
    for (const TapiEvent& e : host_->Events()) {
      if (e.kind != TapiEvent::Kind::kLine || e.htLine != lines_[station].htLine ||
          e.message != LINE_CALLSTATE) {
        continue;
      }
      auto at = out.begin();
      while (at != out.end() && at->first != e.htCall) ++at;
      if (at == out.end()) at = out.insert(out.end(), {e.htCall, {}});
      at->second.emplace_back(static_cast<DWORD>(e.param1), static_cast<DWORD>(e.param2));
    }
    return out;
  }
  // Waits for the state of a call of the station, reported at or after the event `from`; any
  // call when none is named.
  bool WaitForState(int station, DWORD state, HTAPICALL call = nullptr,
                    std::size_t from = 0) const {
    return host_
        ->WaitFor(
            [&](const TapiEvent& e) {
              return e.kind == TapiEvent::Kind::kLine && e.htLine == lines_[station].htLine &&
                     e.message == LINE_CALLSTATE && e.param1 == state &&
                     (call == nullptr || e.htCall == call);
            },
            20s, from)
        .has_value();
  }
  static DWORD Handle(HTAPICALL call) {
    return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(call));
  }
  static std::vector<DWORD> StatesOnly(const CallStates& states) {
    std::vector<DWORD> out;
    for (const auto& s : states) out.push_back(s.first);
    return out;
  }
  // Waits until no call is left on any line: every call each station's application was given
  // has reached IDLE as its last state, at or after the event `from`.
  bool NoCallLeftSince(std::size_t from) const {
    std::map<std::pair<HTAPILINE, HTAPICALL>, DWORD> last;
    return host_
        ->WaitFor(
            [&](const TapiEvent& e) {
              if (e.kind != TapiEvent::Kind::kLine || e.message != LINE_CALLSTATE) return false;
              last[{e.htLine, e.htCall}] = static_cast<DWORD>(e.param1);
              if (e.sequence < from) return false;
              for (const auto& call : last) {
                if (call.second != LINECALLSTATE_IDLE) return false;
              }
              return true;
            },
            20s)
        .has_value();
  }
  // The parties of the joined call hang up at their phones, one after the other.
  void HangUp(const std::vector<std::string>& devices) {
    const auto link = sim_->WaitForConnection(sim_->ConnectionCount() - 1, 5s);
    ASSERT_NE(link, nullptr);
    for (const std::string& device : devices) {
      ASSERT_TRUE(link->SendCoalesced(switch_.HangUp(device)));
    }
  }
  void ExpectEachRequestCompletedOnce() const {
    for (const DRV_REQUESTID request : requests_) EXPECT_EQ(1, Completions(request)) << request;
  }
  LONG Completed(DRV_REQUESTID request) const {
    const auto done = host_->WaitForCompletion(request, 20s);
    return done ? done->result : 0x7FFFFFFF;
  }
  int Completions(DRV_REQUESTID request) const {
    int n = 0;
    for (const TapiEvent& e : host_->Events()) {
      n += e.kind == TapiEvent::Kind::kCompletion && e.requestId == request;
    }
    return n;
  }
  // 100 calls 200 and 200 answers: the call as 100's application holds it.
  HDRVCALL CallFromAnnaToBert() {
    const std::size_t from = host_->EventCount();
    const auto makeCall = host_->Export<decltype(&TSPI_lineMakeCall)>("TSPI_lineMakeCall");
    HDRVCALL hd = nullptr;
    const DRV_REQUESTID request = host_->NextRequestID();
    EXPECT_EQ(static_cast<LONG>(request),
              makeCall(request, lines_[0].hdLine, kAnnaFirst, &hd, u"200", 0, nullptr));
    EXPECT_EQ(0, Completed(request));
    EXPECT_TRUE(WaitForState(0, LINECALLSTATE_CONNECTED, kAnnaFirst));
    EXPECT_TRUE(WaitForState(1, LINECALLSTATE_CONNECTED, nullptr, from));
    requests_.push_back(request);
    return hd;
  }
  // 100 dials 300 on its consultation call, and 300 answers.
  void DialCarl(HDRVCALL consult) {
    const std::size_t from = host_->EventCount();
    const auto dial = host_->Export<decltype(&TSPI_lineDial)>("TSPI_lineDial");
    const DRV_REQUESTID request = host_->NextRequestID();
    EXPECT_EQ(static_cast<LONG>(request), dial(request, consult, u"300", 0));
    EXPECT_EQ(0, Completed(request));
    EXPECT_TRUE(WaitForState(2, LINECALLSTATE_CONNECTED, nullptr, from));
    requests_.push_back(request);
  }

  // 100 sets up a conference from its call with 200, dials 300 and adds it, then removes 300
  // again; returns once 300 has heard of its removal.
  void ConferenceWithCarlThenRemoveCarl(HDRVCALL first) {
    const std::size_t from = host_->EventCount();
    const auto setup =
        host_->Export<decltype(&TSPI_lineSetupConference)>("TSPI_lineSetupConference");
    HDRVCALL conference = nullptr;
    HDRVCALL consult = nullptr;
    const DRV_REQUESTID setupRequest = host_->NextRequestID();
    ASSERT_EQ(static_cast<LONG>(setupRequest),
              setup(setupRequest, first, nullptr, kAnnaConference, &conference, kAnnaConsult,
                    &consult, 3, nullptr));
    ASSERT_NE(conference, nullptr);
    ASSERT_NE(consult, nullptr);
    EXPECT_EQ(0, Completed(setupRequest));
    requests_.push_back(setupRequest);
    ASSERT_TRUE(WaitForState(0, LINECALLSTATE_DIALTONE, kAnnaConsult)) << Dump();
    DialCarl(consult);

    const auto add = host_->Export<decltype(&TSPI_lineAddToConference)>("TSPI_lineAddToConference");
    const DRV_REQUESTID addRequest = host_->NextRequestID();
    ASSERT_EQ(static_cast<LONG>(addRequest), add(addRequest, conference, consult)) << Dump();
    EXPECT_EQ(0, Completed(addRequest));
    requests_.push_back(addRequest);
    ASSERT_TRUE(WaitForState(0, LINECALLSTATE_CONFERENCED, kAnnaConsult)) << Dump();
    ASSERT_TRUE(WaitForState(0, LINECALLSTATE_CONNECTED, kAnnaConference)) << Dump();

    const auto remove =
        host_->Export<decltype(&TSPI_lineRemoveFromConference)>("TSPI_lineRemoveFromConference");
    const DRV_REQUESTID removeRequest = host_->NextRequestID();
    ASSERT_EQ(static_cast<LONG>(removeRequest), remove(removeRequest, consult)) << Dump();
    EXPECT_EQ(0, Completed(removeRequest));
    requests_.push_back(removeRequest);
    ASSERT_TRUE(WaitForState(0, LINECALLSTATE_IDLE, kAnnaConsult)) << Dump();
    // 300 is cleared from the call as the last of the three hears of it.
    ASSERT_TRUE(host_->WaitFor(
        [&, idle = 0](const TapiEvent& e) mutable {
          idle += e.htLine == lines_[2].htLine && e.message == LINE_CALLSTATE &&
                  e.param1 == LINECALLSTATE_IDLE;
          return idle == 3;
        },
        20s, from))
        << Dump();
  }

  const HTAPICALL kAnnaFirst = reinterpret_cast<HTAPICALL>(0xA001);
  const HTAPICALL kAnnaConsult = reinterpret_cast<HTAPICALL>(0xA002);
  const HTAPICALL kAnnaConference = reinterpret_cast<HTAPICALL>(0xA003);
  Switch switch_{GetParam()};
  pbxsim::DeviceBook devices_;
  pbxsim::CallRoad road_;
  std::vector<DRV_REQUESTID> requests_;
};

TEST_P(TransferAndConferenceThroughHost, AConsultationTransferAsTheThreeStationsSeeIt) {
  const HDRVCALL first = CallFromAnnaToBert();
  ASSERT_NE(first, nullptr);

  const auto setup = host_->Export<decltype(&TSPI_lineSetupTransfer)>("TSPI_lineSetupTransfer");
  HDRVCALL consult = nullptr;
  const DRV_REQUESTID setupRequest = host_->NextRequestID();
  ASSERT_EQ(static_cast<LONG>(setupRequest),
            setup(setupRequest, first, kAnnaConsult, &consult, nullptr));
  ASSERT_NE(consult, nullptr);
  EXPECT_EQ(0, Completed(setupRequest));
  requests_.push_back(setupRequest);
  ASSERT_TRUE(WaitForState(0, LINECALLSTATE_DIALTONE, kAnnaConsult));
  DialCarl(consult);

  const auto complete =
      host_->Export<decltype(&TSPI_lineCompleteTransfer)>("TSPI_lineCompleteTransfer");
  const DRV_REQUESTID completeRequest = host_->NextRequestID();
  ASSERT_EQ(static_cast<LONG>(completeRequest),
            complete(completeRequest, first, consult, nullptr, nullptr,
                     LINETRANSFERMODE_TRANSFER));
  const auto done = host_->WaitForCompletion(completeRequest, 20s);
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(0, done->result);
  requests_.push_back(completeRequest);
  ASSERT_TRUE(WaitForState(0, LINECALLSTATE_IDLE, kAnnaFirst));
  ASSERT_TRUE(WaitForState(0, LINECALLSTATE_IDLE, kAnnaConsult));
  // 200's call is connected to 300, and 300, the last of the three to hear of the transfer,
  // learns the reason of its call.
  ASSERT_TRUE(host_->WaitFor(
      [&](const TapiEvent& e) {
        return e.htLine == lines_[1].htLine && e.message == LINE_CALLSTATE &&
               e.param2 == LINECONNECTEDMODE_CONFIRMED;
      },
      20s, done->sequence));
  ASSERT_TRUE(host_->WaitFor(
      [&](const TapiEvent& e) {
        return e.htLine == lines_[2].htLine && e.message == LINE_CALLINFO &&
               e.param1 == LINECALLINFOSTATE_REASON;
      },
      20s, done->sequence))
      << Dump();

  // 100: its first call held for the transfer, the consultation call dialled; both end.
  const auto anna = StatesAt(0);
  ASSERT_EQ(anna.size(), 2u) << Dump();
  EXPECT_EQ(anna[0].first, kAnnaFirst);
  EXPECT_EQ(StatesOnly(anna[0].second),
            (std::vector<DWORD>{LINECALLSTATE_DIALTONE, LINECALLSTATE_PROCEEDING,
                                LINECALLSTATE_RINGBACK, LINECALLSTATE_CONNECTED,
                                LINECALLSTATE_ONHOLDPENDTRANSFER, LINECALLSTATE_IDLE}))
      << Dump();
  EXPECT_EQ(anna[1].first, kAnnaConsult);
  EXPECT_EQ(StatesOnly(anna[1].second),
            (std::vector<DWORD>{LINECALLSTATE_DIALTONE, LINECALLSTATE_PROCEEDING,
                                LINECALLSTATE_RINGBACK, LINECALLSTATE_CONNECTED,
                                LINECALLSTATE_IDLE}))
      << Dump();
  // 200: one call, offered and answered, held by 100 and then talking to 300.
  const auto bert = StatesAt(1);
  ASSERT_EQ(bert.size(), 1u) << Dump();
  EXPECT_EQ(bert[0].second,
            (CallStates{{LINECALLSTATE_OFFERING, LINEOFFERINGMODE_ACTIVE},
                        {LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED},
                        {LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVEHELD},
                        {LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED}}))
      << Dump();
  // 300: offered and answered; the transfer changes nothing of its state.
  const auto carl = StatesAt(2);
  ASSERT_EQ(carl.size(), 1u) << Dump();
  EXPECT_EQ(carl[0].second, (CallStates{{LINECALLSTATE_OFFERING, LINEOFFERINGMODE_ACTIVE},
                                        {LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED}}))
      << Dump();
  ExpectEachRequestCompletedOnce();
  EXPECT_EQ(switch_.Operations(),
            (std::vector<int32_t>{kMakeCall, kConsultationCall, kMakeCall, kTransferCall}));

  // 200 and then 300 hang up: no call is left on any line.
  const std::size_t hangUp = host_->EventCount();
  ASSERT_NO_FATAL_FAILURE(HangUp({"200", "300"}));
  EXPECT_TRUE(NoCallLeftSince(hangUp)) << Dump();
}

// 100 talks to 200, sets up a conference, dials 300 and adds it, then removes 300 again.
TEST_P(TransferAndConferenceThroughHost, AThreePartyConferenceAndAMemberRemoved) {
  const HDRVCALL first = CallFromAnnaToBert();
  ASSERT_NE(first, nullptr);

  ASSERT_NO_FATAL_FAILURE(ConferenceWithCarlThenRemoveCarl(first));

  // 100: the conference call holds the two members until 300 leaves; then 200's call is a plain
  // call again and the conference call ends.
  const auto anna = StatesAt(0);
  ASSERT_EQ(anna.size(), 3u) << Dump();
  EXPECT_EQ(anna[0].first, kAnnaFirst);
  EXPECT_EQ(anna[0].second,
            (CallStates{{LINECALLSTATE_DIALTONE, 0},
                        {LINECALLSTATE_PROCEEDING, 0},
                        {LINECALLSTATE_RINGBACK, 0},
                        {LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED},
                        {LINECALLSTATE_CONFERENCED, Handle(kAnnaConference)},
                        {LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED}}))
      << Dump();
  EXPECT_EQ(anna[1].first, kAnnaConference);
  EXPECT_EQ(anna[1].second, (CallStates{{LINECALLSTATE_ONHOLDPENDCONF, 0},
                                        {LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED},
                                        {LINECALLSTATE_IDLE, 0}}))
      << Dump();
  EXPECT_EQ(anna[2].first, kAnnaConsult);
  EXPECT_EQ(anna[2].second,
            (CallStates{{LINECALLSTATE_DIALTONE, 0},
                        {LINECALLSTATE_PROCEEDING, 0},
                        {LINECALLSTATE_RINGBACK, 0},
                        {LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED},
                        {LINECALLSTATE_CONFERENCED, Handle(kAnnaConference)},
                        {LINECALLSTATE_IDLE, 0}}))
      << Dump();
  // 200 and 300 are members: each sees a new conference call, its own call conferenced in it
  // and a call for the other member. 200 gets its plain call back; 300 is cleared.
  for (int station : {1, 2}) {
    const auto member = StatesAt(station);
    ASSERT_EQ(member.size(), 3u) << station << Dump();
    const DWORD_PTR conf = Handle(member[1].first);
    CallStates own = {{LINECALLSTATE_OFFERING, LINEOFFERINGMODE_ACTIVE},
                      {LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED}};
    if (station == 1) {
      own.push_back({LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVEHELD});
      own.push_back({LINECALLSTATE_CONFERENCED, conf});
      own.push_back({LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED});
    } else {
      own.push_back({LINECALLSTATE_CONFERENCED, conf});
      own.push_back({LINECALLSTATE_IDLE, 0});
    }
    EXPECT_EQ(member[0].second, own) << station << Dump();
    EXPECT_EQ(member[1].second, (CallStates{{LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED},
                                            {LINECALLSTATE_IDLE, 0}}))
        << station << Dump();
    EXPECT_EQ(member[2].second,
              (CallStates{{LINECALLSTATE_CONFERENCED, conf}, {LINECALLSTATE_IDLE, 0}}))
        << station << Dump();
  }
  ExpectEachRequestCompletedOnce();
  EXPECT_EQ(switch_.Operations(), (std::vector<int32_t>{kMakeCall, kConsultationCall, kMakeCall,
                                                        kConferenceCall, kClearConnection}));

  // 100 and then 200 hang up: no call is left on any line.
  const std::size_t hangUp = host_->EventCount();
  ASSERT_NO_FATAL_FAILURE(HangUp({"100", "200"}));
  EXPECT_TRUE(NoCallLeftSince(hangUp)) << Dump();
}

// 200 and 300 had a call of their own, which has ended; their applications have not closed it
// yet. Then 100 calls 200, consults 300 and joins the three: at each member the other member's
// party is a new call, never the old call with the same party, which stays IDLE.
TEST_P(TransferAndConferenceThroughHost, AnEndedCallIsNeverConferencedAgain) {
  const auto link = sim_->WaitForConnection(sim_->ConnectionCount() - 1, 5s);
  ASSERT_NE(link, nullptr);
  std::vector<Bytes> earlier;
  Append(&earlier, switch_.parties.ReportToEach({"300"}, "serviceInitiated call=09 device=300"));
  Append(&earlier,
         switch_.parties.ReportToEach({"300"}, "originated call=09 device=300 called=200"));
  for (const char* event :
       {"delivered call=09 device=200 calling=300 called=200",
        "established call=09 device=200 calling=300 called=200",
        "connectionCleared call=09 device=300", "connectionCleared call=09 device=200"}) {
    Append(&earlier, switch_.parties.ReportToEach({"200", "300"}, event));
  }
  ASSERT_TRUE(link->SendCoalesced(earlier));
  ASSERT_TRUE(WaitForState(1, LINECALLSTATE_IDLE)) << Dump();
  ASSERT_TRUE(WaitForState(2, LINECALLSTATE_IDLE)) << Dump();
  const auto bert = StatesAt(1);
  const auto carl = StatesAt(2);
  ASSERT_EQ(bert.size(), 1u) << Dump();
  ASSERT_EQ(carl.size(), 1u) << Dump();

  const HDRVCALL first = CallFromAnnaToBert();
  ASSERT_NE(first, nullptr);
  ASSERT_NO_FATAL_FAILURE(ConferenceWithCarlThenRemoveCarl(first));
  for (int station : {1, 2}) {
    const auto calls = StatesAt(station);
    // The old call, the own call, the conference call and the call of the other member.
    ASSERT_EQ(calls.size(), 4u) << station << Dump();
    EXPECT_EQ(calls[0], (station == 1 ? bert : carl)[0]) << station << Dump();
    EXPECT_EQ(calls[3].second.front().first, LINECALLSTATE_CONFERENCED) << station << Dump();
  }

  const std::size_t hangUp = host_->EventCount();
  ASSERT_NO_FATAL_FAILURE(HangUp({"100", "200"}));
  EXPECT_TRUE(NoCallLeftSince(hangUp)) << Dump();
}

INSTANTIATE_TEST_SUITE_P(OldCalls, TransferAndConferenceThroughHost,
                         ::testing::Values(pbxsim::OldCalls::kEachOwn, pbxsim::OldCalls::kStandard),
                         [](const ::testing::TestParamInfo<pbxsim::OldCalls>& info) {
                           return info.param == pbxsim::OldCalls::kStandard ? "StandardNaming"
                                                                            : "EachOwnOldCall";
                         });

}  // namespace
