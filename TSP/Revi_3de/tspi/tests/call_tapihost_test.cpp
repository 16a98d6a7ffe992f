// A call end to end as an application sees it: the provider module through the TAPI host
// against the simulated PBX over TCP. The PBX answers each request and plays the events of the
// call; the host records the completions and the call states in the order they came.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "TSP/Revi_3de/tspi/tests/tapihost_fixture.h"

#include "csta/asn1/csta_error_definition.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/tapi/tspi.h"
#include "testing/pbxsim/call_events.h"
#include "testing/pbxsim/invoke_result.h"
#include "testing/pbxsim/monitor_services.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/pbxsim/script.h"
#include "testing/tapihost/provider_setup.h"
#include "testing/tapihost/tapi_host.h"

namespace {

using namespace tapihost_test;

constexpr DWORD kLineBase = 40;
constexpr int32_t kMakeCall = 10;
constexpr int32_t kClearConnection = 5;

Bytes ErrorAnswer(int32_t invokeId) {
  CSTA3V6::CSTAMsg msg;
  CSTA3V6::ROERapdu& error = msg.set_rOSE().set_roer_apdu();
  error.invokeID = invokeId;
  error.error_value = 1;
  error.parameter = new CSTA3V6::UniversalFailure;
  error.parameter->set_operation() = 3;
  return Encode(msg);
}

// What the PBX does with each request of the provider: per makeCall its result and the events
// of that call, per clearConnection a result and the clearing, or an error.
class Pbx {
 public:
  std::vector<Bytes> Answer(const Bytes& m) {
    if (IsAarq(m)) return AssociationAccepted();
    const auto invoke = pbxsim::ParseInvoke(m);
    if (!invoke) return {};
    const int32_t id = InvokeIdOf(m);
    std::lock_guard lock(mutex_);
    if (invoke->operation == kMakeCall) {
      ++calls_;
      if (calls_ == 1) {
        return {MakeCallResult(id, 0x01, "3101"),
                Event("serviceInitiated call=01 device=3101", 201),
                Event("originated call=01 device=3101 called=3102", 202),
                Event("delivered call=01 device=3102 calling=3101 called=3102", 203),
                Event("established call=01 device=3102 calling=3101 called=3102", 204)};
      }
      return {MakeCallResult(id, 0x02, "3101"),
              Event("serviceInitiated call=02 device=3101", 211),
              Event("originated call=02 device=3101 called=3103", 212),
              Event("failed call=02 device=3103 calling=3101 called=3103 cause=3", 213)};
    }
    if (invoke->operation == kClearConnection) {
      ++clears_;
      if (clears_ == 1) {
        return {pbxsim::ReturnResult(*invoke, {}),
                Event("connectionCleared call=01 device=3101", 205)};
      }
      return {ErrorAnswer(id)};
    }
    return {};
  }

 private:
  std::mutex mutex_;
  int calls_ = 0;
  int clears_ = 0;
};

class CallThroughHost : public PbxThroughHost {
 protected:
  void SetUp() override {
    ASSERT_EQ("", InstallLinkServer(ASN1_SERVER_FILE));
    const pbxsim::Responder respond = [this](const Bytes& m) { return pbx_.Answer(m); };
    ASSERT_NO_FATAL_FAILURE(StartPbxAndLoad(true, respond));
    ASSERT_NO_FATAL_FAILURE(StartFromRegistry(
        *host_, {.pbx_port = sim_->Port(), .stations = {{"3101", "Anna"}}}));
  }

  int Completions(DRV_REQUESTID request) const {
    int n = 0;
    for (const TapiEvent& e : host_->Events()) {
      n += e.kind == TapiEvent::Kind::kCompletion && e.requestId == request;
    }
    return n;
  }

  Pbx pbx_;
};

TEST_F(CallThroughHost, AMadeCallRingsIsAnsweredAndDroppedAndASecondOneFails) {
  const auto line = host_->OpenLine(kLineBase);
  ASSERT_EQ(0, line.result);
  const auto makeCall = host_->Export<decltype(&TSPI_lineMakeCall)>("TSPI_lineMakeCall");
  const auto lineDrop = host_->Export<decltype(&TSPI_lineDrop)>("TSPI_lineDrop");
  ASSERT_NE(makeCall, nullptr);
  ASSERT_NE(lineDrop, nullptr);

  // The first call: dial tone, proceeding, ringback at the far end, connected.
  const auto first = reinterpret_cast<HTAPICALL>(0xCA11);
  HDRVCALL hdFirst = nullptr;
  const DRV_REQUESTID make1 = host_->NextRequestID();
  ASSERT_EQ(static_cast<LONG>(make1), makeCall(make1, line.hdLine, first, &hdFirst,
                                               reinterpret_cast<LPCWSTR>(u"3102"), 0, nullptr));
  ASSERT_NE(hdFirst, nullptr);
  const auto done1 = host_->WaitForCompletion(make1, 20s);
  ASSERT_TRUE(done1.has_value());
  EXPECT_EQ(0, done1->result);
  ASSERT_TRUE(WaitForState(first, LINECALLSTATE_CONNECTED));
  EXPECT_EQ(StatesOf(first), (std::vector<DWORD>{LINECALLSTATE_DIALTONE, LINECALLSTATE_PROCEEDING,
                                               LINECALLSTATE_RINGBACK, LINECALLSTATE_CONNECTED}));

  // The application drops it: the clearing of the station's connection ends it.
  const DRV_REQUESTID drop1 = host_->NextRequestID();
  ASSERT_EQ(static_cast<LONG>(drop1), lineDrop(drop1, hdFirst, nullptr, 0));
  const auto dropped = host_->WaitForCompletion(drop1, 20s);
  ASSERT_TRUE(dropped.has_value());
  EXPECT_EQ(0, dropped->result);
  ASSERT_TRUE(WaitForState(first, LINECALLSTATE_IDLE));

  // The second call meets a busy device.
  const auto second = reinterpret_cast<HTAPICALL>(0xCA12);
  HDRVCALL hdSecond = nullptr;
  const DRV_REQUESTID make2 = host_->NextRequestID();
  ASSERT_EQ(static_cast<LONG>(make2), makeCall(make2, line.hdLine, second, &hdSecond,
                                               reinterpret_cast<LPCWSTR>(u"3103"), 0, nullptr));
  ASSERT_TRUE(WaitForState(second, LINECALLSTATE_BUSY));
  EXPECT_EQ(StatesOf(second), (std::vector<DWORD>{LINECALLSTATE_DIALTONE, LINECALLSTATE_PROCEEDING,
                                                LINECALLSTATE_BUSY}));

  // The PBX refuses to clear it: the request fails, the call stays as it is.
  const DRV_REQUESTID drop2 = host_->NextRequestID();
  ASSERT_EQ(static_cast<LONG>(drop2), lineDrop(drop2, hdSecond, nullptr, 0));
  const auto refused = host_->WaitForCompletion(drop2, 20s);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(LINEERR_OPERATIONFAILED, refused->result);
  EXPECT_EQ(StatesOf(second).back(), LINECALLSTATE_BUSY);

  // Each request completed exactly once.
  for (const DRV_REQUESTID request : {make1, drop1, make2, drop2}) {
    EXPECT_EQ(1, Completions(request)) << request;
  }
  for (const TapiEvent& e : host_->Events()) {
    if (e.kind == TapiEvent::Kind::kLine && e.message == LINE_CALLSTATE) {
      EXPECT_NE(std::this_thread::get_id(), e.thread);  // reported by the dispatch thread
    }
  }
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

// Call data as an application sees it on a connected call: set, reported with LINE_CALLINFO
// CALLDATA and by lineGetCallInfo, replaced by the next set, removed by a set of size 0.
TEST_F(CallThroughHost, CallDataIsSetReplacedAndRemoved) {
  const auto line = host_->OpenLine(kLineBase);
  ASSERT_EQ(0, line.result);
  const auto makeCall = host_->Export<decltype(&TSPI_lineMakeCall)>("TSPI_lineMakeCall");
  const auto setCallData = host_->Export<decltype(&TSPI_lineSetCallData)>("TSPI_lineSetCallData");
  const auto getCallInfo = host_->Export<decltype(&TSPI_lineGetCallInfo)>("TSPI_lineGetCallInfo");
  ASSERT_TRUE(makeCall && setCallData && getCallInfo);
  const auto call = reinterpret_cast<HTAPICALL>(0xCA11);
  HDRVCALL hdCall = nullptr;
  const DRV_REQUESTID make = host_->NextRequestID();
  ASSERT_EQ(static_cast<LONG>(make), makeCall(make, line.hdLine, call, &hdCall,
                                              reinterpret_cast<LPCWSTR>(u"3102"), 0, nullptr));
  ASSERT_TRUE(WaitForState(call, LINECALLSTATE_CONNECTED));

  auto callData = [&]() -> std::string {
    std::vector<BYTE> buffer(4096);
    auto* info = reinterpret_cast<LINECALLINFO*>(buffer.data());
    info->dwTotalSize = static_cast<DWORD>(buffer.size());
    EXPECT_EQ(0, getCallInfo(hdCall, info));
    return std::string(reinterpret_cast<const char*>(buffer.data() + info->dwCallDataOffset),
                       info->dwCallDataSize);
  };
  auto set = [&](const std::string& data) {
    const std::size_t from = host_->EventCount();
    const DRV_REQUESTID r = host_->NextRequestID();
    std::string copy = data;
    EXPECT_EQ(static_cast<LONG>(r), setCallData(r, hdCall, copy.empty() ? nullptr : copy.data(),
                                                static_cast<DWORD>(copy.size())));
    const auto done = host_->WaitForCompletion(r, 10s);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(0, done->result);
    EXPECT_TRUE(host_->WaitFor(
                         [&](const TapiEvent& e) {
                           return e.kind == TapiEvent::Kind::kLine &&
                                  e.message == LINE_CALLINFO && e.htCall == call &&
                                  e.param1 == LINECALLINFOSTATE_CALLDATA;
                         },
                         10s, from)
                    .has_value());
  };
  set("order 4711");
  EXPECT_EQ(callData(), "order 4711");
  set("replaced");
  EXPECT_EQ(callData(), "replaced");
  set("");
  EXPECT_EQ(callData(), "");
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

}  // namespace
