// One phone through the provider, for tools/run: the TAPI host opens the line of a station and
// then its phone, asks for the phone's hookswitch, volume and button messages, and reads the
// phone's status once the simulated PBX has answered its queries (the handset is off hook, its
// volume at 50 of 100); then the phone and the line are closed. The terminal shows each TSPI
// call with its result, each message on the wire as one line and each TAPI event with its
// parameters by their TAPI names; the provider's trace goes to the log.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "platform/tapi/tapi_names.h"
#include "platform/tapi/tspi.h"
#include "testing/pbxsim/call_road.h"
#include "testing/pbxsim/invoke_result.h"
#include "testing/pbxsim/monitor_services.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/pbxsim/phone_queries.h"
#include "testing/pbxsim/script.h"
#include "testing/support/demo_log.h"
#include "testing/support/wire_line.h"
#include "testing/tapihost/provider_setup.h"
#include "testing/tapihost/tapi_host.h"

namespace {

using pbxsim::Bytes;
using namespace std::chrono_literals;
using platform::tapi::ConstantGroup;

// The first device IDs given to TSPI_providerInit, and therefore those of the one line and phone
// opened below.
constexpr DWORD kLineBase = 0;
constexpr DWORD kPhoneBase = 0;

// The buffer starts at the full block size and is then cut to the length that Encode returns.
Bytes Encode(const CSTA3V6::CSTAMsg& msg) {
  Bytes out(CSTA3V6::CSTAMsg::kEncodeBlockSize);
  out.resize(msg.Encode(out.data(), out.size()));
  return out;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The simulator's responder: takes one message of the provider and returns the messages to send
// back, in order.
std::vector<Bytes> Answer(const Bytes& m) {
  // The test for an empty message has to precede the look at its first octet.
  if (!m.empty() && m[0] == 0x60) {  // AARQ
    return {Encode(CSTA3V6::Aare(0, 0, Text("APS-1"), Text("V3"))),
            pbxsim::SystemStatusInvoke(2, 1)};
  }
  // The line's snapshot: the station has no call.
  static pbxsim::CallRoad road;
  // Static, so that one CallRoad answers all later messages of the run.
  return road.Answer(m);
}

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

}  // namespace

// Once the host is loaded, a failure no longer returns early. It clears ok, which skips the
// phone's queries, while the line's closing, the shutdown and the simulator's stop still run.
int main(int argc, char** argv) {
  using zudazad::testing::TapiEvent;
  using zudazad::testing::TapiHost;
  zudazad::testing::UseDemoStateRoot("phonedemo");
  zudazad::testing::DemoLog log("phonedemo", argc, argv);
  if (!log.Problem().empty()) return 1;
  // The returned text is the reason of a failure; an empty one means the server was installed.
  if (const std::string failed = zudazad::testing::InstallLinkServer(ASN1_SERVER_FILE);
      !failed.empty()) {
    log.Fail(failed);
    return 1;
  }
  // Atomic because the observers below can be called from other threads while main counts its own
  // calls.
  std::atomic<int> calls{0}, messages{0}, events{0};
  // The TSPI call is an argument and so runs before this body: events that arrive during
  // TSPI_providerInit appear above its result line.
  const auto print = [&](const std::string& step, LONG result) {
    ++calls;
    log.Step(step + " -> " + platform::tapi::ResultName(result));
  };
  // The returned observer copies the direction, whose parameter is gone by then, but refers to the
  // log and the counter. Both are declared before the simulator and outlive it.
  const auto wire = [&](const char* direction) {
    return [&log, &messages, direction](const Bytes& m) {
      ++messages;
      log.Step(zudazad::testing::WireLine(direction, m.data(), m.size()));
    };
  };
  pbxsim::Script script;
  script.answer_monitoring = true;
  // The off-hook state of hookswitch 01 is what the final check depends on. The two volumes
  // differ, so the printed one shows which apparatus it came from.
  for (const char* element : {"3101 hookswitch 01 onhook=no", "3101 apparatus 00 type=2 volume=30",
                              "3101 apparatus 01 hookswitch=01 volume=50",
                              "3101 button 03 label=Line function=1"}) {
    script.phones.Add(element);
  }
  pbxsim::PbxSimulator sim(std::move(script));
  // The responder and both observers are set before Start, so the first message is already
  // answered and shown.
  sim.SetResponder(Answer);
  sim.SetMessageObserver(wire(zudazad::testing::kToPbx));
  sim.SetSentObserver(wire(zudazad::testing::kFromPbx));
  log.Step("the simulated PBX answers on 127.0.0.1; station 3101's handset is off hook");
  // The order matters: the configuration needs the port of the started simulator, and nothing is
  // written if the start fails. An empty text from the writer means success.
  if (!sim.Start() || !zudazad::testing::WriteProviderConfiguration(
                           {.pbx_port = sim.Port(), .stations = {{"3101", "Demo"}}})
                           .empty()) {
    log.Fail("cannot start the simulated PBX");
    return 1;
  }
  zudazad::testing::InstallProvider(REVI3DE_MODULE_FILE, "Revi_3de.tsp");
  // Held by pointer so that it can be destroyed before the simulator is stopped.
  auto host = std::make_unique<TapiHost>("Revi_3de.tsp");
  if (!host->Loaded()) {
    log.Fail(host->LoadError());
    return 1;
  }
  // Set before the first TSPI call, so that events raised during initialisation are shown and
  // counted too.
  host->SetObserver([&](const TapiEvent& e) {
    ++events;
    log.Step("TAPI " + e.ToString());
  });
  print("TSPI_providerEnumDevices", host->EnumDevices(1));
  print("TSPI_providerInit", host->Init(TAPI_VERSION2_2, kLineBase, kPhoneBase));
  const auto line = host->OpenLine(kLineBase);
  print("TSPI_lineOpen", line.result);
  // A failed open skips the wait. Otherwise the line has 20 seconds to report itself in service,
  // and ok is false if it does not.
  bool ok = line.result == 0 && host->WaitFor(
                                        [](const TapiEvent& e) {
                                          return e.message == LINE_LINEDEVSTATE &&
                                                 e.param1 == LINEDEVSTATE_INSERVICE;
                                        },
                                        20s)
                                    .has_value();
  const auto phone = host->OpenPhone(kPhoneBase);
  print("TSPI_phoneOpen", phone.result);
  ok = ok && phone.result == 0;
  if (ok) {
    const DWORD states = PHONESTATE_HANDSETHOOKSWITCH | PHONESTATE_HANDSETVOLUME;
    print("TSPI_phoneSetStatusMessages " +
              platform::tapi::FlagNames(ConstantGroup::kPhoneState, states) +
              ", PHONEBUTTONMODE_CALL",
          host->SetPhoneStatusMessages(phone.hdPhone, states, PHONEBUTTONMODE_CALL, 0));
    // The device-specific part of the status says when the phone's queries are answered.
    TapiHost::Filled status;
    // Stays 0 until the provider reports its queries as answered, which is what ends the loop
    // below.
    DWORD queried = 0;
    // The steady clock keeps the limit at 20 seconds even if the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (queried == 0 && std::chrono::steady_clock::now() < deadline) {
      status = host->GetPhoneStatus(phone.hdPhone, 2000);
      // Refers into the buffer of status, which the next round replaces, so it is taken anew after
      // each call.
      const auto& s = status.As<PHONESTATUS>();
      // The size test keeps the copy within the four octets of queried; the offset counts from the
      // start of the structure.
      if (status.result == 0 && s.dwDevSpecificSize == 4) {
        std::memcpy(&queried, status.bytes.data() + s.dwDevSpecificOffset, 4);
      }
      if (queried == 0) std::this_thread::sleep_for(10ms);
    }
    print("TSPI_phoneGetStatus", status.result);
    // After a timeout this is the last status read, so the log still shows how far the phone got.
    const auto& s = status.As<PHONESTATUS>();
    // The name is printed just when CONNECTED is the sole flag; other combinations appear as a
    // number.
    log.Step(std::string("phone status: flags ") +
             (s.dwStatusFlags == PHONESTATUSFLAGS_CONNECTED ? "CONNECTED" : Hex(s.dwStatusFlags)) +
             ", handset " +
             platform::tapi::FlagNames(ConstantGroup::kPhoneHookSwitchMode,
                                       s.dwHandsetHookSwitchMode) +
             ", volume " + Hex(s.dwHandsetVolume) + ", gain " + Hex(s.dwHandsetGain) +
             ", features " + Hex(s.dwPhoneFeatures));
    // A value other than 0 or 1 also ends the loop but fails here. The volume is shown and not
    // tested.
    ok = queried == 1 && s.dwHandsetHookSwitchMode == PHONEHOOKSWITCHMODE_MICSPEAKER;
    print("TSPI_phoneClose", host->ClosePhone(phone.hdPhone));
  }
  print("TSPI_lineClose", host->CloseLine(line.hdLine));
  print("TSPI_providerShutdown", host->Shutdown());
  // The provider goes while its PBX still runs. The log and counters that the observers refer to
  // outlive both.
  host.reset();
  sim.Stop();
  log.Finish(std::string("phone ") + (ok ? "opened, queried and closed" : "did not answer") +
             "; shown: " + std::to_string(calls) + " TSPI calls with their results, " +
             std::to_string(messages) + " messages on the wire, " + std::to_string(events) +
             " TAPI events");
  return ok ? 0 : 1;
}
