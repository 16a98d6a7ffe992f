// The provider's receive path per event report: from the link's receive event to the TAPI
// callback, with 10, 1000 and 5000 lines open. The lines are opened through TSPI_lineOpen
// against the simulated PBX over TCP (link server, association, one monitor per line); each
// iteration hands one encoded event report of one of the open lines to the switch connector's
// receive event, which decodes it and finds the line by the monitor's cross-reference ID:
//   - an out-of-service report, which the line reports as LINEDEVSTATE_OUTOFSERVICE and
//     DISCONNECTED;
//   - the call-event road: each line has one call, and its held and retrieved reports take
//     turns, each a LINE_CALLSTATE of the call (ONHOLD, then CONNECTED);
//   - a held report of a call the line does not have, which its handler finds nothing for.
// The trace is off, as a site runs it; the call-event road also runs with the trace on (second
// argument 1), its texts written to the debugger output file (ZUDAZAD_DEBUG_OUTPUT, /dev/null
// unless set), so that the trace's cost stands beside the road's in one run.
// The cost per event should not grow with the number of lines: at 5000 lines the call-event
// road should cost at most 1.5 times what it costs at 10, and less than 20 microseconds.
//
// Each step also reports the resident memory that an open line without calls costs: the growth
// of the process's resident anonymous memory while the step's lines opened, were monitored and
// had their first queries answered, per line (the first line, which starts the engine's threads
// and the link, is not counted). It should be at most 32 KB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TSP/Revi_3de/csta/call_events_common.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/engine/switch_connector.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_event_report_definitions.h"
#include "csta/asn1/csta_held_event.h"
#include "csta/asn1/csta_out_of_service_event.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "platform/modules.h"
#include "platform/tapi/tspi.h"
#include "testing/pbxsim/call_events.h"
#include "testing/pbxsim/monitor_services.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/pbxsim/script.h"
#include "testing/support/plugin_install.h"

namespace revi3de {
namespace {

using pbxsim::Bytes;

std::atomic<long> g_callbacks{0};
std::atomic<long> g_callStates{0};
std::atomic<long> g_monitorStartsSeen{0};
std::atomic<bool> g_takeNewCalls{false};
std::uintptr_t g_nextCall = 0x100000;
// TAPI's event procedure: counts the messages; takes a new call only while the lines are given
// their calls, and refuses it otherwise.
void CountLineEvent(HTAPILINE, HTAPICALL, DWORD msg, DWORD_PTR, DWORD_PTR p2, DWORD_PTR) {
  g_callbacks.fetch_add(1, std::memory_order_relaxed);
  if (msg == LINE_CALLSTATE) g_callStates.fetch_add(1, std::memory_order_relaxed);
  if (msg == LINE_NEWCALL && g_takeNewCalls.load()) {
    *reinterpret_cast<HTAPICALL*>(p2) = reinterpret_cast<HTAPICALL>(g_nextCall++);
  }
}

// The process's resident anonymous memory (its heap and mappings, not the pages of its code
// and libraries that running a path for the first time brings in), in octets.
double ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "RssAnon:") {
      double kilobytes = 0;
      status >> kilobytes;
      return kilobytes * 1024;
    }
    std::string rest;
    std::getline(status, rest);
  }
  return 0;
}

Bytes Encode(const CSTA3V6::CSTAMsg& msg) {
  Bytes out(CSTA3V6::CSTAMsg::kEncodeBlockSize);
  out.resize(msg.Encode(out.data(), out.size()));
  return out;
}
Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

Bytes OutOfServiceReport(const OCTETS& crossRef) {
  CSTA3V6::CSTAMsg message;
  CSTA3V6::ROIVapdu& invoke = message.set_rOSE().set_roiv_apdu();
  invoke.invokeID = 1;
  invoke.operation_value = 21;
  auto* report = new CSTA3V6::CSTAEventReportArgument;
  report->crossRefIdentifier.Assign(crossRef.data, crossRef.length);
  report->eventSpecificInfo = new CSTA3V6::EventSpecificInfo;
  CSTA3V6::OutOfServiceEvent& event =
      report->eventSpecificInfo->set_deviceMaintenanceEvents().set_outOfService();
  event.device = new CSTA3V6::SubjectDeviceID;
  event.device->set_notKnown();
  invoke.argument = report;
  return Encode(message);
}

// A held report of the monitor: its handler finds the line through the map and traces (the
// trace is off), without an event-log record or a TAPI message.
Bytes HeldReport(const OCTETS& crossRef) {
  CSTA3V6::CSTAMsg message;
  CSTA3V6::ROIVapdu& invoke = message.set_rOSE().set_roiv_apdu();
  invoke.invokeID = 1;
  invoke.operation_value = 21;
  auto* report = new CSTA3V6::CSTAEventReportArgument;
  report->crossRefIdentifier.Assign(crossRef.data, crossRef.length);
  report->eventSpecificInfo = new CSTA3V6::EventSpecificInfo;
  CSTA3V6::HeldEvent& held = report->eventSpecificInfo->set_callControlEvents().set_held();
  held.heldConnection = new CSTA3V6::ConnectionID;
  held.heldConnection->set_callID().Assign("\x00\x01", 2);
  held.holdingDevice = new CSTA3V6::SubjectDeviceID;
  held.holdingDevice->set_notKnown();
  held.cause = 0;
  invoke.argument = report;
  Bytes octets = Encode(message);
  if (octets.empty()) std::fprintf(stderr, "provider_receive: the held report does not encode\n");
  return octets;
}

// A report of the call of line i, as the simulated PBX sends it: the call's ID is the line's
// index, the station's own connection is the one that changed.
Bytes CallReport(const char* kind, DWORD i, const OCTETS& crossRef) {
  pbxsim::CallEvent event;
  event.kind = kind;
  event.call = {0x20, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)};
  event.device = dadi32Config.szStationID[i];
  event.calling = "900";
  event.called = event.device;
  event.xref.assign(crossRef.data, crossRef.data + crossRef.length);
  return pbxsim::EventReportInvoke(event);
}

// The provider's engine with its lines against one simulated PBX, for the whole process.
class Provider {
 public:
  static Provider& Get() {
    static Provider* provider = new Provider;  // outlives the engine's threads
    return *provider;
  }
  // Opens lines until `count` are open and monitored; false when that fails.
  bool OpenLines(DWORD count) {
    if (opened_ >= count) return true;
    // The first line starts the engine's threads and the link; the lines after it are what an
    // open line costs.
    if (opened_ == 0 && !OpenLinesUpTo(1)) return false;
    const DWORD before = opened_;
    const double residentBefore = ResidentBytes();
    // In steps of a few hundred, each monitored before the next, as a telephony service opens
    // its lines one application after the other.
    while (opened_ < count) {
      if (!OpenLinesUpTo(std::min<DWORD>(count, opened_ + 250))) return false;
    }
    residentPerLine_ = (ResidentBytes() - residentBefore) / (opened_ - before);
    EngineLock lock;
    reports_.clear();
    held_.clear();
    for (DWORD i = 0; i < opened_; ++i) {
      reports_.push_back(OutOfServiceReport(provider.apLine[i]->CrossRefID));
      held_.push_back(HeldReport(provider.apLine[i]->CrossRefID));
    }
    return true;
  }
  const std::vector<Bytes>& Reports() const { return reports_; }
  const std::vector<Bytes>& HeldReports() const { return held_; }
  // Resident octets per line of the lines the last step opened.
  double ResidentPerLine() const { return residentPerLine_; }

  // Gives every open line its one call (a delivered report, then established), and the held
  // and retrieved reports of each; false when a call did not come to be.
  bool GiveEveryLineACall(CKv3_ASN1Connector& connector) {
    while (withCall_ < opened_) {
      const DWORD i = withCall_;
      const OCTETS& crossRef = provider.apLine[i]->CrossRefID;
      g_takeNewCalls = true;
      for (const char* kind : {"delivered", "established"}) {
        Bytes report = CallReport(kind, i, crossRef);
        connector.OnReceive(S_OK, report.data(), static_cast<LONG>(report.size()));
      }
      g_takeNewCalls = false;
      EngineLock lock;
      if (provider.apLine[i]->dwCallState[0] != LINECALLSTATE_CONNECTED) return false;
      callReports_.push_back({CallReport("held", i, crossRef), CallReport("retrieved", i, crossRef)});
      ++withCall_;
    }
    return true;
  }
  // Per line with a call: its held and its retrieved report.
  std::vector<std::array<Bytes, 2>>& CallReports() { return callReports_; }

 private:
  bool OpenLinesUpTo(DWORD count) {
    while (opened_ < count) {
      const DWORD i = opened_;
      HDRVLINE hd = nullptr;
      const LONG result = TSPI_lineOpen(i, reinterpret_cast<HTAPILINE>(std::uintptr_t{i} + 1), &hd,
                                        TAPI_VERSION2_2, &CountLineEvent);
      if (result != 0) {
        std::fprintf(stderr, "provider_receive: line %lu did not open: %lx\n",
                     static_cast<unsigned long>(i), static_cast<unsigned long>(result));
        return false;
      }
      ++opened_;
    }
    // Every monitor started, and its first queries answered: the answers arrive on the dispatch
    // thread. Only the lines not yet seen monitored are looked at, and seldom: a line record is
    // large, and a scan of thousands of them under the engine lock would hold up the dispatch
    // thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    for (;;) {
      {
        EngineLock lock;
        while (monitored_ < opened_ && provider.apLine[monitored_]->CrossRefID.length > 0) {
          ++monitored_;
        }
      }
      const DWORD monitored = monitored_;
      if (monitored == opened_ && LineQueriesAnswered()) break;
      if (std::chrono::steady_clock::now() > deadline) {
        std::fprintf(stderr,
                     "provider_receive: %lu of %lu lines monitored, %ld monitor starts reached "
                     "the PBX\n",
                     static_cast<unsigned long>(monitored), static_cast<unsigned long>(opened_),
                     g_monitorStartsSeen.load());
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // Every request of a line (its monitor start and its first queries) has its answer, so the
  // lines' memory is measured with their traffic done.
  static bool LineQueriesAnswered() {
    EngineLock lock;
    for (DWORD id = 1; id <= INVOKEID_MAX; ++id) {
      const INVOKEIDTABLE_ENTRY& entry = provider.InvokeIDtable[id];
      if (entry.bInUse != 0 && entry.bPhone == 0 && entry.dwLinePhone < MAX_STATIONS) return false;
    }
    return true;
  }

  Provider() {
    char root[] = "/tmp/provider-receive-XXXXXX";
    if (mkdtemp(root) != nullptr) setenv("ZUDAZAD_ROOT", root, 1);
    zudazad::testing::InstallIntoPluginDirectory(ASN1_SERVER_FILE, "libAsn1.so");
    HMODULE module = LoadLibraryA("libAsn1.so");
    auto reg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer"));
    if (reg != nullptr) reg();
    FreeLibrary(module);

    pbxsim::Script script;
    script.answer_monitoring = true;
    // The first queries of each line are answered (without data), so their invoke-table
    // entries are freed as they are at a real switch.
    for (int32_t op : {74, 201, 202}) script.invoke_results.push_back({op, {}});
    sim_ = new pbxsim::PbxSimulator(std::move(script));
    sim_->SetMessageObserver([](const Bytes& m) {
      // ROSE invoke (A1) of operation 71 with a one-octet invoke ID or a two-octet one.
      if (m.size() > 8 && m[0] == 0xA1) {
        const std::size_t idLength = m[3];
        const std::size_t op = 4 + idLength;
        if (op + 2 < m.size() && m[op] == 0x02 && m[op + 1] == 0x01 && m[op + 2] == 71) {
          g_monitorStartsSeen.fetch_add(1);
        }
      }
    });
    sim_->SetResponder([](const Bytes& m) -> std::vector<Bytes> {
      if (m.empty() || m[0] != 0x60) return {};
      return {Encode(CSTA3V6::Aare(0, 0, Text("APS-1"), Text("V3"))),
              pbxsim::SystemStatusInvoke(2, 1)};
    });
    sim_->Start();

    SetTraceSwitch(false);
    setenv("ZUDAZAD_DEBUG_OUTPUT", "/dev/null", 0);
    // No configuration store runs here: the stations' flags, which call events read, are 0.
    pfnStoreStationFlag = [](DWORD) -> DWORD { return 0; };
    ZEVO_CFG_t& c = dadi32Config;
    c.dwSystem = 2;
    c.dwPort = 9;
    c.dwIPaddress00 = 0x7F000001;
    c.dwIPport00 = sim_->Port();
    c.dwEstablishCSTAMode = 3;
    c.dwEstablishCSTATimeOut = 10;
    c.dwEstablishCSTA = 20;
    c.dwCheckInterval = 0;
    c.dwCheckTimeOut = 0;
    c.dwGarbage = 0;
    c.dwMaxInvokeTimeOut = 120;
    c.dwTransmissionInterval = 0;
    c.dwAsn1QueueMaxInvokePercentage = 90;
    c.dwAsn1QueueMaxEstablishPercentage = 50;
    c.dwCreateDispatchThreadTimeOut = 5000;
    c.dwCreateTimerThreadTimeOut = 5000;
    c.dwReleaseDispatchThreadTimeOut = 3000;
    c.dwReleaseTimerThreadTimeOut = 3000;
    c.dwNumStations = MAX_STATIONS;
    for (DWORD i = 0; i < MAX_STATIONS; ++i) {
      std::snprintf(c.szStationID[i], sizeof c.szStationID[i], "%lu",
                    static_cast<unsigned long>(10000 + i));
      provider.adwDeviceIDLine[i] = i;
      provider.adwSwitchID[i] = 0;
      provider.adwStationFlags[i] = 0;
    }
    for (DWORD n = 0; n < MAX_SWITCHES; ++n) provider.adwDeviceIDExtServicesLine[n] = DEVICEID_NONE;
    // What provider start-up does: the switch-connected events, new and not signalled.
    for (HANDLE& event : SwitchLinks().ahSwitchConnected) {
      event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
  }

  pbxsim::PbxSimulator* sim_ = nullptr;
  DWORD opened_ = 0;
  DWORD monitored_ = 0;  // lines 0 .. monitored_ - 1 have their monitor
  DWORD withCall_ = 0;    // lines 0 .. withCall_ - 1 have their call
  double residentPerLine_ = 0;
  std::vector<Bytes> reports_;
  std::vector<Bytes> held_;
  std::vector<std::array<Bytes, 2>> callReports_;
};

void BM_EventReportToTapiCallback(benchmark::State& state) {
  Provider& p = Provider::Get();
  if (!p.OpenLines(static_cast<DWORD>(state.range(0)))) {
    state.SkipWithError("the lines did not open against the simulated PBX");
    return;
  }
  const std::vector<Bytes>& reports = p.Reports();
  CKv3_ASN1Connector& connector = SwitchLinks().aSwitchConnector[0];
  // Every line in turn, so the look-up cannot profit from one hot entry.
  std::vector<Bytes> copies = reports;
  std::size_t next = 0;
  const long before = g_callbacks.load();
  for (auto _ : state) {
    Bytes& report = copies[next];
    connector.OnReceive(S_OK, report.data(), static_cast<LONG>(report.size()));
    if (++next == copies.size()) next = 0;
  }
  const long callbacks = g_callbacks.load() - before;
  if (callbacks < static_cast<long>(state.iterations())) {
    state.SkipWithError("an event report did not reach its TAPI callback");
  }
  state.counters["lines"] = static_cast<double>(state.range(0));
  state.counters["resident_KB_per_line"] = p.ResidentPerLine() / 1024;
  state.SetItemsProcessed(state.iterations());
}

// One report of the call-event road handed to the connector's receive; kept out of line so that
// a profiler can count this road alone (callgrind --toggle-collect=*DeliverCallEvent*).
[[gnu::noinline]] void DeliverCallEvent(CKv3_ASN1Connector& connector, Bytes& report) {
  connector.OnReceive(S_OK, report.data(), static_cast<LONG>(report.size()));
}

// The call-event road: a held or retrieved report of a line's call, through its handler to the
// call's LINE_CALLSTATE; the second argument turns the trace on.
void BM_CallEventToTapiCallback(benchmark::State& state) {
  Provider& p = Provider::Get();
  CKv3_ASN1Connector& connector = SwitchLinks().aSwitchConnector[0];
  if (!p.OpenLines(static_cast<DWORD>(state.range(0))) || !p.GiveEveryLineACall(connector)) {
    state.SkipWithError("the lines and their calls did not come to be against the simulated PBX");
    return;
  }
  const bool trace = state.range(1) != 0;
  SetTraceSwitch(trace);
  auto& reports = p.CallReports();
  // Every line in turn; each line's held report, then at its next turn its retrieved one.
  const std::size_t lines = reports.size();
  std::vector<std::uint8_t> next(lines, 0);
  std::size_t line = 0;
  const long before = g_callStates.load();
  for (auto _ : state) {
    DeliverCallEvent(connector, reports[line][next[line]]);
    next[line] ^= 1;
    if (++line == lines) line = 0;
  }
  // Leave every call connected for the next step.
  for (std::size_t i = 0; i < lines; ++i) {
    if (next[i] == 0) continue;
    Bytes& report = reports[i][1];
    connector.OnReceive(S_OK, report.data(), static_cast<LONG>(report.size()));
  }
  SetTraceSwitch(false);
  if (g_callStates.load() - before < static_cast<long>(state.iterations())) {
    state.SkipWithError("a call event did not reach its TAPI callback");
  }
  state.counters["lines"] = static_cast<double>(state.range(0));
  state.counters["trace"] = trace ? 1 : 0;
  state.SetItemsProcessed(state.iterations());
}

// The same road to the handler of a call event, without the out-of-service report's event-log
// record.
void BM_EventReportToHandler(benchmark::State& state) {
  Provider& p = Provider::Get();
  if (!p.OpenLines(static_cast<DWORD>(state.range(0)))) {
    state.SkipWithError("the lines did not open against the simulated PBX");
    return;
  }
  std::vector<Bytes> copies = p.HeldReports();
  CKv3_ASN1Connector& connector = SwitchLinks().aSwitchConnector[0];
  std::size_t next = 0;
  for (auto _ : state) {
    Bytes& report = copies[next];
    connector.OnReceive(S_OK, report.data(), static_cast<LONG>(report.size()));
    if (++next == copies.size()) next = 0;
  }
  state.counters["lines"] = static_cast<double>(state.range(0));
  state.SetItemsProcessed(state.iterations());
}
// All at each number of open lines before more lines are opened.
BENCHMARK(BM_EventReportToTapiCallback)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EventReportToHandler)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallEventToTapiCallback)->Args({10, 0})->Args({10, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EventReportToTapiCallback)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EventReportToHandler)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallEventToTapiCallback)->Args({1000, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EventReportToTapiCallback)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EventReportToHandler)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallEventToTapiCallback)
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace revi3de
