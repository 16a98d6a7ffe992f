// providerdemo: the TAPI service provider Revi_3de driven through the TAPI host against the
// simulated PBX.
//
// The link server and the provider module are installed into the plug-in directory of the
// state root; a registry-only configuration names one station and the simulated PBX on
// 127.0.0.1. The host enumerates and initialises the provider and opens the station's line:
// the first open starts the provider's threads and its link, waits for the association and
// starts the station's monitor, whose result puts the line in service. The PBX then reports
// three events of the monitored device; the provider dispatches each. The line is closed and the
// provider shut down. The terminal shows each TSPI call with its result, each message on the
// wire as one line and each TAPI event with its parameters by their TAPI names; the provider's
// trace, every message decoded, goes to the log.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_event_report_definitions.h"
#include "csta/asn1/csta_out_of_service_event.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/state_root.h"
#include "platform/tapi/tapi_names.h"
#include "platform/tapi/tspi.h"
#include "testing/pbxsim/call_events.h"
#include "testing/pbxsim/monitor_services.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/pbxsim/script.h"
#include "testing/support/demo_log.h"
#include "testing/support/wire_line.h"
#include "testing/tapihost/provider_setup.h"
#include "testing/tapihost/tapi_host.h"

namespace {

using pbxsim::Bytes;
using zudazad::testing::TapiEvent;
using zudazad::testing::TapiHost;

constexpr DWORD kLineBase = 40;

Bytes Encode(const CSTA3V6::CSTAMsg& msg) {
  Bytes out(CSTA3V6::CSTAMsg::kEncodeBlockSize);
  out.resize(msg.Encode(out.data(), out.size()));
  return out;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The event reports of the monitored device: a call delivered and held, then the device out
// of service. The monitor's cross reference is the first the PBX hands out, 00 00 00 01.
std::vector<Bytes> DeviceEvents() {
  std::vector<Bytes> events;
  int32_t invoke = 1;
  for (const char* kind : {"delivered", "held"}) {
    pbxsim::CallEvent event;
    event.kind = kind;
    event.device = "100";
    event.calling = "200";
    event.called = "100";
    events.push_back(pbxsim::EventReportInvoke(event, invoke++));
  }
  CSTA3V6::CSTAMsg message;
  CSTA3V6::ROIVapdu& report = message.set_rOSE().set_roiv_apdu();
  report.invokeID = invoke;
  report.operation_value = 21;
  auto* argument = new CSTA3V6::CSTAEventReportArgument;
  const BYTE xref[] = {0x00, 0x00, 0x00, 0x01};
  argument->crossRefIdentifier.Assign(xref, sizeof xref);
  argument->eventSpecificInfo = new CSTA3V6::EventSpecificInfo;
  CSTA3V6::OutOfServiceEvent& outOfService =
      argument->eventSpecificInfo->set_deviceMaintenanceEvents().set_outOfService();
  outOfService.device = new CSTA3V6::SubjectDeviceID;
  outOfService.device->set_notKnown();
  report.argument = argument;
  events.push_back(Encode(message));
  return events;
}

bool IsDevState(const TapiEvent& e, HTAPILINE line, DWORD state) {
  return e.kind == TapiEvent::Kind::kLine && e.htLine == line && e.message == LINE_LINEDEVSTATE &&
         e.param1 == state;
}

int Run(zudazad::testing::DemoLog& log) {
  std::atomic<int> calls{0}, messages{0}, reports{0};
  const auto print = [&](const std::string& step, LONG result) {
    ++calls;
    log.Step(step + " -> " + platform::tapi::ResultName(result));
    return result;
  };
  const auto wire = [&](const char* direction) {
    return [&log, &messages, direction](const Bytes& m) {
      ++messages;
      log.Step(zudazad::testing::WireLine(direction, m.data(), m.size()));
    };
  };
  if (const std::string failed = zudazad::testing::InstallLinkServer(ASN1_SERVER_FILE);
      !failed.empty()) {
    log.Fail(failed);
    return 1;
  }
  pbxsim::Script script;
  script.answer_monitoring = true;
  pbxsim::PbxSimulator sim(std::move(script));
  sim.SetResponder([](const Bytes& m) -> std::vector<Bytes> {
    if (m.empty() || m[0] != 0x60) return {};  // the AARQ: accepted, then the system status
    return {Encode(CSTA3V6::Aare(0, 0, Text("SIMPBX"), Text("V3"))),
            pbxsim::SystemStatusInvoke(2, 1)};
  });
  sim.SetMessageObserver(wire(zudazad::testing::kToPbx));
  sim.SetSentObserver(wire(zudazad::testing::kFromPbx));
  if (!sim.Start()) {
    log.Fail("the simulated PBX does not listen");
    return 1;
  }
  log.Step("the simulated PBX answers on 127.0.0.1; station 100 is configured");
  // The open waits for the link.
  if (const std::string failed =
          zudazad::testing::WriteProviderConfiguration({.pbx_port = sim.Port(),
                                                        .establish_timeout = 5,
                                                        .trace = 1,
                                                        .stations = {{"100", "Demo"}}});
      !failed.empty()) {
    log.Fail(failed);
    return 1;
  }
  zudazad::testing::InstallProvider(REVI3DE_MODULE_FILE, "Revi_3de.tsp");
  auto host = std::make_unique<TapiHost>("Revi_3de.tsp");
  if (!host->Loaded()) {
    log.Fail(host->LoadError());
    return 1;
  }
  host->SetObserver([&](const TapiEvent& e) {
    ++reports;
    log.Step("TAPI " + e.ToString());
  });
  if (print("TSPI_providerEnumDevices", host->EnumDevices(1)) != 0 ||
      print("TSPI_providerInit", host->Init(TAPI_VERSION2_2, kLineBase, 60)) != 0) {
    log.Fail("the provider did not start");
    return 1;
  }
  log.Step("provider started with " + std::to_string(host->NumLines()) + " line(s)");
  const auto line = host->OpenLine(kLineBase);
  if (print("TSPI_lineOpen", line.result) != 0) {
    host->Shutdown();
    return 1;
  }
  const auto inService = host->WaitFor(
      [&](const TapiEvent& e) { return IsDevState(e, line.htLine, LINEDEVSTATE_INSERVICE); });
  if (!inService) {
    log.Fail("the line's monitor did not start");
    host->Shutdown();
    return 1;
  }
  log.Step("line " + std::to_string(kLineBase) +
           " opened, its monitor started: in service; the PBX reports a call delivered and "
           "held, then the device out of service");
  auto connection = sim.WaitForConnection(0, std::chrono::seconds(5));
  const std::vector<Bytes> events = DeviceEvents();
  const std::size_t from = host->EventCount();
  for (const Bytes& event : events) {
    if (!connection || !connection->SendMessage(event)) {
      log.Fail("the PBX could not send its event");
      host->Shutdown();
      return 1;
    }
  }
  const auto outOfService = host->WaitFor(
      [&](const TapiEvent& e) { return IsDevState(e, line.htLine, LINEDEVSTATE_OUTOFSERVICE); },
      TapiHost::kDefaultWait, from);
  const bool closed = print("TSPI_lineClose", host->CloseLine(line.hdLine)) == 0;
  const bool shutDown = print("TSPI_providerShutdown", host->Shutdown()) == 0;
  const std::string shown = "; shown: " + std::to_string(calls) +
                            " TSPI calls with their results, " + std::to_string(messages) +
                            " messages on the wire, " + std::to_string(reports) + " TAPI events";
  if (!outOfService || !closed || !shutDown) {
    log.Fail("the run did not complete");
    log.Finish("the run did not complete" + shown);
    return 1;
  }
  log.Finish("line opened, monitor started, " + std::to_string(events.size()) +
             " event reports dispatched, line closed, provider shut down" + shown);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  zudazad::testing::UseDemoStateRoot("providerdemo");
  zudazad::testing::DemoLog log("providerdemo", argc, argv);
  if (!log.Problem().empty()) return 1;
  return Run(log);
}
