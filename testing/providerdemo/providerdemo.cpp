// providerdemo: the TAPI service provider Revi_3de driven through the TAPI host against the
// simulated PBX.
//
// The link server and the provider module are installed into the plug-in directory of the
// state root; a registry-only configuration names one station and the simulated PBX on
// 127.0.0.1. The host enumerates and initialises the provider and opens the station's line:
// the first open starts the provider's threads and its link, waits for the association and
// starts the station's monitor, whose result puts the line in service. The PBX then reports
// three events of the monitored device; the provider traces each message and dispatches it,
// and the host prints every line event it receives. The line is closed and the provider shut
// down.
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
#include "platform/tapi/tspi.h"
#include "testing/pbxsim/call_events.h"
#include "testing/pbxsim/monitor_services.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/pbxsim/script.h"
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
  return e.kind == TapiEvent::Kind::kLine && e.htLine == line &&
         e.message == LINE_LINEDEVSTATE && e.param1 == state;
}

int Run() {
  std::printf("providerdemo: state root %s\n", platform::StateRoot().c_str());
  if (const std::string failed = zudazad::testing::InstallLinkServer(ASN1_SERVER_FILE);
      !failed.empty()) {
    std::fprintf(stderr, "providerdemo: %s\n", failed.c_str());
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
  if (!sim.Start()) {
    std::fprintf(stderr, "providerdemo: the simulated PBX does not listen\n");
    return 1;
  }
  // The open waits for the link.
  if (const std::string failed = zudazad::testing::WriteProviderConfiguration(
          {.pbx_port = sim.Port(), .establish_timeout = 5, .trace = 1,
           .stations = {{"100", "Demo"}}});
      !failed.empty()) {
    std::fprintf(stderr, "providerdemo: %s\n", failed.c_str());
    return 1;
  }
  zudazad::testing::InstallProvider(REVI3DE_MODULE_FILE, "Revi_3de.tsp");
  auto host = std::make_unique<TapiHost>("Revi_3de.tsp");
  if (!host->Loaded()) {
    std::fprintf(stderr, "providerdemo: %s\n", host->LoadError().c_str());
    return 1;
  }
  if (host->EnumDevices(1) != 0 || host->Init(TAPI_VERSION2_2, kLineBase, 60) != 0) {
    std::fprintf(stderr, "providerdemo: the provider did not start\n");
    return 1;
  }
  std::printf("providerdemo: provider started with %lu line(s)\n",
              static_cast<unsigned long>(host->NumLines()));
  const auto line = host->OpenLine(kLineBase);
  if (line.result != 0) {
    std::fprintf(stderr, "providerdemo: TSPI_lineOpen failed: %lx\n",
                 static_cast<unsigned long>(line.result));
    host->Shutdown();
    return 1;
  }
  const auto inService = host->WaitFor(
      [&](const TapiEvent& e) { return IsDevState(e, line.htLine, LINEDEVSTATE_INSERVICE); });
  if (!inService) {
    std::fprintf(stderr, "providerdemo: the line's monitor did not start\n");
    host->Shutdown();
    return 1;
  }
  std::printf("providerdemo: line %lu opened, its monitor started: in service\n",
              static_cast<unsigned long>(kLineBase));
  auto connection = sim.WaitForConnection(0, std::chrono::seconds(5));
  const std::vector<Bytes> events = DeviceEvents();
  const std::size_t from = host->EventCount();
  for (const Bytes& event : events) {
    if (!connection || !connection->SendMessage(event)) {
      std::fprintf(stderr, "providerdemo: the PBX could not send its event\n");
      host->Shutdown();
      return 1;
    }
  }
  const auto outOfService = host->WaitFor(
      [&](const TapiEvent& e) { return IsDevState(e, line.htLine, LINEDEVSTATE_OUTOFSERVICE); },
      TapiHost::kDefaultWait, from);
  const bool closed = host->CloseLine(line.hdLine) == 0;
  const bool shutDown = host->Shutdown() == 0;
  std::printf("providerdemo: what the provider reported to TAPI:\n");
  for (const TapiEvent& e : host->Events()) std::printf("  %s\n", e.ToString().c_str());
  if (!outOfService || !closed || !shutDown) {
    std::fprintf(stderr, "providerdemo: the run did not complete\n");
    return 1;
  }
  std::printf(
      "providerdemo: line opened, monitor started, %zu event reports dispatched, line closed, "
      "provider shut down\n",
      events.size());
  return 0;
}

}  // namespace

int main() { return Run(); }
