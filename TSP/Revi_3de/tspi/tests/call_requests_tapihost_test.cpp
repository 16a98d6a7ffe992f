// Call requests through the TAPI host against the simulated PBX over TCP: the provider module
// from the plug-in directory opens a line, sends a pickup to the PBX, and the PBX's answers
// (a result, an error, or both for the same invoke) complete the TAPI request exactly once.
// Each case starts the provider once, so CTest runs each in a process of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TSP/Revi_3de/tspi/tests/tapihost_fixture.h"

#include "csta/asn1/csta_error_definition.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "platform/event_log.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/tapi/tspi.h"
#include "testing/pbxsim/invoke_result.h"
#include "testing/pbxsim/monitor_services.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/tapihost/provider_setup.h"
#include "testing/tapihost/tapi_host.h"

namespace {

using namespace tapihost_test;

constexpr DWORD kLineBase = 40;
constexpr int32_t kGroupPickup = 221;

// A CSTA error (operation failure invalidDeviceID) for the invoke.
Bytes ErrorFor(const Bytes& invoke) {
  CSTA3V6::CSTAMsg received;
  if (!CSTA3V6::CSTAMsg::Decode(received, invoke.data(), invoke.size())) return {};
  CSTA3V6::CSTAMsg error;
  CSTA3V6::ROERapdu& e = error.set_rOSE().set_roer_apdu();
  e.invokeID = received.get_rOSE()->get_roiv_apdu()->invokeID;
  e.error_value = 1;
  e.parameter = new CSTA3V6::UniversalFailure;
  e.parameter->set_operation() = 12;
  return Encode(error);
}

class CallRequestsThroughHost : public PbxThroughHost {
 protected:
  // How the PBX answers the n-th pickup (0, 1, ...).
  using Answer = std::function<std::vector<Bytes>(const Bytes& invoke, const pbxsim::InvokeHeader&,
                                                  int n)>;

  void SetUp() override {
    if (StartedBefore()) GTEST_SKIP() << "needs a process of its own";
    ASSERT_EQ("", InstallLinkServer(ASN1_SERVER_FILE));
    const pbxsim::Responder respond = [this](const Bytes& m) -> std::vector<Bytes> {
      if (IsAarq(m)) return AssociationAccepted();
      const auto invoke = pbxsim::ParseInvoke(m);
      if (!invoke || invoke->operation != kGroupPickup) return {};
      std::lock_guard lock(mutex_);
      return answer_(m, *invoke, pickups_++);
    };
    ASSERT_NO_FATAL_FAILURE(StartPbxAndLoad(true, respond));
    ASSERT_NO_FATAL_FAILURE(StartFromRegistry(
        *host_, {.pbx_port = sim_->Port(), .stations = {{"3101", "Anna"}}}));
  }

  LONG Pickup(HDRVLINE hdLine, DRV_REQUESTID request) {
    auto pickup = host_->Export<decltype(&TSPI_linePickup)>("TSPI_linePickup");
    HDRVCALL call = nullptr;
    return pickup(request, hdLine, 0, reinterpret_cast<HTAPICALL>(0x7000 + request), &call,
                  nullptr, nullptr);
  }

  // The completions of the request received within a short while after the first.
  std::vector<LONG> CompletionsOf(DRV_REQUESTID request) {
    if (!host_->WaitForCompletion(request, 10s)) return {};
    std::this_thread::sleep_for(300ms);  // room for a wrong second completion to arrive
    std::vector<LONG> out;
    for (const TapiEvent& e : host_->Events()) {
      if (e.kind == TapiEvent::Kind::kCompletion && e.requestId == request) {
        out.push_back(e.result);
      }
    }
    return out;
  }

  std::mutex mutex_;
  Answer answer_;
  int pickups_ = 0;
};

TEST_F(CallRequestsThroughHost, EachRequestCompletesOnceWhateverThePbxAnswers) {
  {
    std::lock_guard lock(mutex_);
    answer_ = [](const Bytes& m, const pbxsim::InvokeHeader& h, int n) -> std::vector<Bytes> {
      switch (n) {
        case 0: return {pbxsim::ReturnResult(h, {}), ErrorFor(m)};  // a result, then an error
        case 1: return {ErrorFor(m), pbxsim::ReturnResult(h, {})};  // an error, then a result
        default: return {pbxsim::ReturnResult(h, {}), pbxsim::ReturnResult(h, {})};
      }
    };
  }
  const auto line = host_->OpenLine(kLineBase);
  ASSERT_EQ(0, line.result);
  ASSERT_TRUE(host_->WaitFor(
      [&](const TapiEvent& e) {
        return e.kind == TapiEvent::Kind::kLine && e.message == LINE_LINEDEVSTATE &&
               e.param1 == LINEDEVSTATE_INSERVICE;
      },
      10s));

  ASSERT_EQ(11, Pickup(line.hdLine, 11));
  EXPECT_EQ(CompletionsOf(11), (std::vector<LONG>{0}));

  platform::EventLogCapture log;
  ASSERT_EQ(12, Pickup(line.hdLine, 12));
  EXPECT_EQ(CompletionsOf(12), (std::vector<LONG>{LINEERR_OPERATIONFAILED}));
  // The slot prepared for the picked-up call is given back.
  bool cleaned = false;
  for (const auto& r : log.Records()) cleaned = cleaned || r.id == 2007;
  EXPECT_TRUE(cleaned);

  ASSERT_EQ(13, Pickup(line.hdLine, 13));
  EXPECT_EQ(CompletionsOf(13), (std::vector<LONG>{0}));

  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

}  // namespace
