// One call through the provider, for tools/run: the TAPI host opens the line of a station and
// makes a call; the simulated PBX answers the makeCall with its result and plays the events of
// the call (service initiated, originated, delivered at the far end, established); the call is
// dropped and the PBX clears it. The PBX answers the line's first queries too (its device
// information and its snapshot), so the call goes out as soon as the snapshot is back; the time
// from lineOpen to the makeCall on the wire is shown. The terminal shows each TSPI call with its
// result, each message on the wire as one line and each TAPI event with its parameters by their
// TAPI names; the provider's trace, every message decoded, goes to the log.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_call_control_services.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/state_root.h"
#include "platform/tapi/tapi_names.h"
#include "platform/tapi/tspi.h"
#include "testing/pbxsim/call_events.h"
#include "testing/pbxsim/call_road.h"
#include "testing/pbxsim/invoke_result.h"
#include "testing/pbxsim/monitor_services.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/pbxsim/script.h"
#include "testing/support/demo_log.h"
#include "testing/support/wire_line.h"
#include "testing/tapihost/provider_setup.h"
#include "testing/tapihost/tapi_host.h"
#include "testing/tapihost/tapi_structures.h"

namespace {

using pbxsim::Bytes;
using namespace std::chrono_literals;

constexpr DWORD kLineBase = 0;
constexpr int32_t kMakeCall = 10;
constexpr int32_t kClearConnection = 5;

Bytes Encode(const CSTA3V6::CSTAMsg& msg) {
  Bytes out(CSTA3V6::CSTAMsg::kEncodeBlockSize);
  out.resize(msg.Encode(out.data(), out.size()));
  return out;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

int32_t InvokeIdOf(const Bytes& message) {
  CSTA3V6::CSTAMsg msg;
  if (!CSTA3V6::CSTAMsg::Decode(msg, message.data(), message.size())) return -1;
  const CSTA3V6::ROSEapdus* rose = msg.get_rOSE();
  const CSTA3V6::ROIVapdu* invoke = rose != nullptr ? rose->get_roiv_apdu() : nullptr;
  return invoke != nullptr ? static_cast<int32_t>(invoke->invokeID) : -1;
}

Bytes MakeCallResult(int32_t invokeId) {
  CSTA3V6::CSTAMsg msg;
  CSTA3V6::RORSapdu& result = msg.set_rOSE().set_rors_apdu();
  result.invokeID = invokeId;
  result.rORSapduSeq = new CSTA3V6::RORSapduSeq;
  result.rORSapduSeq->operation_value = kMakeCall;
  auto* made = new CSTA3V6::MakeCallResult;
  made->callingDevice = new CSTA3V6::ConnectionID;
  CSTA3V6::ConnectionIDSeq& both = made->callingDevice->set_both();
  const unsigned char id[1] = {0x01};
  both.callID.Assign(id, 1);
  auto* device = new CSTA3V6::DeviceID;
  device->deviceIdentifier = new CSTA3V6::DeviceIDChoice;
  device->deviceIdentifier->set_dialingNumber().Assign("3101");
  both.deviceID = new CSTA3V6::LocalDeviceID;
  both.deviceID->choiceId = CSTA3V6::LocalDeviceID::staticIDCid;
  both.deviceID->value = device;
  result.rORSapduSeq->result = made;
  return Encode(msg);
}

Bytes Event(const std::string& text, int32_t invokeId) {
  const auto event = pbxsim::ParseCallEvent(text);
  return event ? pbxsim::EventReportInvoke(*event, invokeId) : Bytes{};
}

std::vector<Bytes> Answer(const Bytes& m) {
  if (!m.empty() && m[0] == 0x60) {  // AARQ
    return {Encode(CSTA3V6::Aare(0, 0, Text("APS-1"), Text("V3"))),
            pbxsim::SystemStatusInvoke(2, 1)};
  }
  const auto invoke = pbxsim::ParseInvoke(m);
  if (!invoke) return {};
  if (invoke->operation == kMakeCall) {
    return {MakeCallResult(InvokeIdOf(m)), Event("serviceInitiated call=01 device=3101", 201),
            Event("originated call=01 device=3101 called=3102", 202),
            Event("delivered call=01 device=3102 calling=3101 called=3102", 203),
            Event("established call=01 device=3102 calling=3101 called=3102", 204)};
  }
  if (invoke->operation == kClearConnection) {
    return {pbxsim::ReturnResult(*invoke, {}), Event("connectionCleared call=01 device=3101", 205)};
  }
  // The snapshot of the line's first queries: the station has no call yet.
  static pbxsim::CallRoad road;
  return road.Answer(m);
}

// What the run showed, for its closing line.
struct Shown {
  std::atomic<int> calls{0};
  std::atomic<int> messages{0};
  std::atomic<int> events{0};
};

}  // namespace

int main(int argc, char** argv) {
  using zudazad::testing::TapiEvent;
  zudazad::testing::UseDemoStateRoot("calldemo");
  zudazad::testing::DemoLog log("calldemo", argc, argv);
  if (!log.Problem().empty()) return 1;
  if (const std::string failed = zudazad::testing::InstallLinkServer(ASN1_SERVER_FILE);
      !failed.empty()) {
    log.Fail(failed);
    return 1;
  }
  Shown shown;
  const auto print = [&](const std::string& step, LONG result) {
    ++shown.calls;
    // An asynchronous function returns its request's ID; its result comes as a completion.
    log.Step(step + " -> " + platform::tapi::ResultName(result) +
             (result > 0 ? " (the request's ID: its result comes as a completion)" : ""));
  };
  const auto wire = [&](const char* direction) {
    return [&log, &shown, direction](const Bytes& m) {
      ++shown.messages;
      log.Step(zudazad::testing::WireLine(direction, m.data(), m.size()));
    };
  };
  pbxsim::Script script;
  script.answer_monitoring = true;
  pbxsim::PbxSimulator sim(std::move(script));
  sim.SetResponder(Answer);
  // When the makeCall reached the PBX, for the time from lineOpen to it.
  std::mutex made_mutex;
  std::optional<std::chrono::steady_clock::time_point> make_call_seen;
  sim.SetMessageObserver([&, to_pbx = wire(zudazad::testing::kToPbx)](const Bytes& m) {
    to_pbx(m);
    const auto invoke = pbxsim::ParseInvoke(m);
    std::lock_guard lock(made_mutex);
    if (invoke && invoke->operation == kMakeCall && !make_call_seen) {
      make_call_seen = std::chrono::steady_clock::now();
    }
  });
  sim.SetSentObserver(wire(zudazad::testing::kFromPbx));
  log.Step("the simulated PBX answers on 127.0.0.1; station 3101 calls 3102");
  if (!sim.Start() || !zudazad::testing::WriteProviderConfiguration(
                           {.pbx_port = sim.Port(), .stations = {{"3101", "Demo"}}})
                           .empty()) {
    log.Fail("cannot start the simulated PBX");
    return 1;
  }
  zudazad::testing::InstallProvider(REVI3DE_MODULE_FILE, "Revi_3de.tsp");
  auto host = std::make_unique<zudazad::testing::TapiHost>("Revi_3de.tsp");
  if (!host->Loaded()) {
    log.Fail(host->LoadError());
    return 1;
  }
  host->SetObserver([&](const TapiEvent& e) {
    ++shown.events;
    log.Step("TAPI " + e.ToString());
  });
  print("TSPI_providerEnumDevices", host->EnumDevices(1));
  print("TSPI_providerInit", host->Init(TAPI_VERSION2_2, kLineBase, 0));
  const auto opened = std::chrono::steady_clock::now();
  const auto line = host->OpenLine(kLineBase);
  const auto open_returned = std::chrono::steady_clock::now();
  print("TSPI_lineOpen", line.result);

  // The line's capabilities as an application reads them: a summary on the terminal, every
  // field in the log.
  using zudazad::testing::FieldValue;
  using zudazad::testing::QueryStructure;
  const auto devCaps = host->Export<decltype(&TSPI_lineGetDevCaps)>("TSPI_lineGetDevCaps");
  const auto addressCaps =
      host->Export<decltype(&TSPI_lineGetAddressCaps)>("TSPI_lineGetAddressCaps");
  if (devCaps != nullptr && addressCaps != nullptr) {
    const auto caps = QueryStructure(sizeof(LINEDEVCAPS), [&](void* s) {
      return devCaps(kLineBase, TAPI_VERSION2_2, 0, static_cast<LPLINEDEVCAPS>(s));
    });
    print("TSPI_lineGetDevCaps", caps.result);
    const auto address = QueryStructure(sizeof(LINEADDRESSCAPS), [&](void* s) {
      return addressCaps(kLineBase, 0, TAPI_VERSION2_2, 0, static_cast<LPLINEADDRESSCAPS>(s));
    });
    print("TSPI_lineGetAddressCaps", address.result);
    if (caps.result == 0 && address.result == 0) {
      const auto d = zudazad::testing::DevCapsFields(caps.bytes);
      const auto a = zudazad::testing::AddressCapsFields(address.bytes);
      log.Step("line capabilities: name " + FieldValue(d, "LineName") + ", address " +
               FieldValue(a, "Address") + ", permanent ID " + FieldValue(d, "dwPermanentLineID") +
               ", classes " + FieldValue(d, "DeviceClasses") + ", " +
               FieldValue(a, "dwNumCallTreatments") + " call treatments (the log has every field)");
      log.Detail("LINEDEVCAPS\n" + zudazad::testing::FieldLines(d) + "LINEADDRESSCAPS\n" +
                 zudazad::testing::FieldLines(a));
    }
  }

  const auto makeCall = host->Export<decltype(&TSPI_lineMakeCall)>("TSPI_lineMakeCall");
  const auto lineDrop = host->Export<decltype(&TSPI_lineDrop)>("TSPI_lineDrop");
  const auto call = reinterpret_cast<HTAPICALL>(0xCA11);
  bool ok = line.result == 0 && makeCall != nullptr && lineDrop != nullptr;
  const auto state = [&](DWORD wanted) {
    return host
        ->WaitFor(
            [&](const TapiEvent& e) {
              return e.message == LINE_CALLSTATE && e.htCall == call && e.param1 == wanted;
            },
            20s)
        .has_value();
  };
  if (ok) {
    HDRVCALL hdCall = nullptr;
    const DRV_REQUESTID made = host->NextRequestID();
    log.Step("making a call to 3102 (request " + std::to_string(made) + ")");
    print("TSPI_lineMakeCall 3102", makeCall(made, line.hdLine, call, &hdCall,
                                             reinterpret_cast<LPCWSTR>(u"3102"), 0, nullptr));
    const auto completed = host->WaitForCompletion(made, 20s);
    {
      std::lock_guard lock(made_mutex);
      if (make_call_seen) {
        // The open waits for the link to the PBX; the makeCall then waits for the snapshot.
        using std::chrono::milliseconds;
        const auto total = std::chrono::duration_cast<milliseconds>(*make_call_seen - opened);
        const auto after =
            std::chrono::duration_cast<milliseconds>(*make_call_seen - open_returned);
        log.Step("lineOpen to makeCall on the wire: " + std::to_string(total.count()) + " ms (" +
                 std::to_string(after.count()) + " ms after lineOpen returned)");
      }
    }
    ok = completed && completed->result == 0 && state(LINECALLSTATE_CONNECTED);
    const auto callInfo = host->Export<decltype(&TSPI_lineGetCallInfo)>("TSPI_lineGetCallInfo");
    if (ok && callInfo != nullptr) {
      // The connected call's information: a summary on the terminal, every field in the log.
      const auto info = QueryStructure(sizeof(LINECALLINFO), [&](void* s) {
        return callInfo(hdCall, static_cast<LPLINECALLINFO>(s));
      });
      print("TSPI_lineGetCallInfo", info.result);
      if (info.result == 0) {
        const auto in = zudazad::testing::CallInfoFields(info.bytes);
        log.Step("call information: called " + FieldValue(in, "CalledID") + ", displayed " +
                 FieldValue(in, "DisplayableAddress") + ", call ID " + FieldValue(in, "dwCallID") +
                 ", origin " + FieldValue(in, "dwOrigin") + " (the log has every field)");
        log.Detail("LINECALLINFO\n" + zudazad::testing::FieldLines(in));
      }
    }
    if (ok) {
      const DRV_REQUESTID dropped = host->NextRequestID();
      log.Step("the call is connected; dropping it (request " + std::to_string(dropped) + ")");
      print("TSPI_lineDrop", lineDrop(dropped, hdCall, nullptr, 0));
      const auto done = host->WaitForCompletion(dropped, 20s);
      ok = done && done->result == 0 && state(LINECALLSTATE_IDLE);
    }
  }
  print("TSPI_lineClose", host->CloseLine(line.hdLine));
  print("TSPI_providerShutdown", host->Shutdown());
  std::string states;
  for (const TapiEvent& e : host->Events()) {
    if (e.kind != TapiEvent::Kind::kLine || e.message != LINE_CALLSTATE) continue;
    const char* name = platform::tapi::LineCallStateName(static_cast<DWORD>(e.param1));
    states += std::string(states.empty() ? "" : ", ") + (name != nullptr ? name : "?");
  }
  log.Step("call states in order: " + states);
  host.reset();
  sim.Stop();
  log.Finish(std::string("call ") + (ok ? "made, connected and dropped" : "did not complete") +
             "; shown: " + std::to_string(shown.calls) + " TSPI calls with their results, " +
             std::to_string(shown.messages) + " messages on the wire, " +
             std::to_string(shown.events) + " TAPI events");
  return ok ? 0 : 1;
}
