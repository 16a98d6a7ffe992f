// The switch links from end to end: the engine's timer and dispatch threads, the link server
// loaded by its class from the plug-in directory, the simulated PBX over TCP, and time on a
// manual clock. The rest of the engine (device tables, request builders) is replaced by
// recorders of what the links ask of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/engine_threads.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/link_seam.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/engine/switch_connector.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "csta/asn1/acse_1.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "platform/clock.h"
#include "platform/com.h"
#include "platform/debug_output.h"
#include "platform/event_log.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "platform/tests/plugin_files.h"
#include "platform/threads.h"
#include "testing/pbxsim/monitor_services.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/pbxsim/v24_peer.h"
#include "testing/support/fake_service_manager.h"
#include "testing/support/pbx_messages.h"

namespace revi3de {
namespace {

using pbxsim::Bytes;
using namespace std::chrono_literals;
constexpr pbxsim::Millis kWait(10000);

Bytes Encode(const CSTA3V6::CSTAMsg& msg) {
  Bytes out(CSTA3V6::CSTAMsg::kEncodeBlockSize);
  out.resize(msg.Encode(out.data(), out.size()));
  return out;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes Aarq(const Bytes& user, const std::string& password) {
  return Encode(CSTA3V6::Aarq(user, Text(password)));
}
Bytes DefaultUser() { return Bytes{'G', 'W', 'I', 'Y', 'W', 'O', 0, 'T', 'A', 'P', 'I', 0}; }
const Bytes kAbrt = Encode(CSTA3V6::Abrt(0, 1));
const Bytes kRlre = Encode(CSTA3V6::Rlre(0));
Bytes SystemStatus(int32_t invokeId) { return pbxsim::SystemStatusInvoke(2, invokeId); }
// The provider's answer to a systemStatus invoke: noData.
Bytes SystemStatusResult(uint8_t invokeId) {
  return Bytes{0xA2, 0x0B, 0x02, 0x01, invokeId, 0x30, 0x06, 0x02, 0x02, 0x00, 0xD3, 0x05, 0x00};
}

void Register() {
  static const bool installed =
      (platform::testing::InstallPlugin(ASN1_SERVER_FILE, "libAsn1.so"), true);
  ASSERT_TRUE(installed);
  HMODULE module = LoadLibraryA("libAsn1.so");
  ASSERT_NE(module, nullptr);
  auto fn = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer"));
  ASSERT_NE(fn, nullptr);
  ASSERT_EQ(fn(), S_OK);
  FreeLibrary(module);
}

// What the links asked of the rest of the engine, in order, with the switch.
class Recorder {
 public:
  void Note(const std::string& what) {
    std::lock_guard lock(mutex_);
    calls_.push_back(what);
  }
  std::vector<std::string> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }
  int Count(const std::string& call) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& c : calls_) n += c == call;
    return n;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

Recorder* g_recorder = nullptr;
bool g_oneLine = false;

// The TAPI events of the test's lines and phones: "line <station> <message> <param1>".
void CALLBACK LineEventProc(HTAPILINE htLine, HTAPICALL, DWORD dwMsg, DWORD_PTR p1, DWORD_PTR,
                            DWORD_PTR) {
  if (g_recorder) {
    g_recorder->Note("line " + std::to_string(reinterpret_cast<uintptr_t>(htLine) - 1) + " " +
                     std::to_string(dwMsg) + " " + std::to_string(p1));
  }
}
void CALLBACK PhoneEventProc(HTAPIPHONE htPhone, DWORD dwMsg, DWORD_PTR p1, DWORD_PTR, DWORD_PTR) {
  if (g_recorder) {
    g_recorder->Note("phone " + std::to_string(reinterpret_cast<uintptr_t>(htPhone) - 1) + " " +
                     std::to_string(dwMsg) + " " + std::to_string(p1));
  }
}
// LINE_LINEDEVSTATE (8) with CONNECTED (4), DISCONNECTED (8), OUTOFSERVICE (0x80).
std::string LineConnected(DWORD i) { return "line " + std::to_string(i) + " 8 4"; }
std::string LineDisconnected(DWORD i) { return "line " + std::to_string(i) + " 8 8"; }

// The PBX side of the association: an AARQ is answered with an AARE of the configured result
// and, when accepted and wanted, the first systemStatus.
struct Association {
  std::atomic<int> aareResult{0};
  std::atomic<bool> statusAfterAare{true};
  std::atomic<int32_t> nextInvoke{1};
  std::vector<Bytes> Respond(const Bytes& message) {
    if (message.empty() || message[0] != 0x60) return {};
    std::vector<Bytes> out{Encode(CSTA3V6::Aare(aareResult, 0, Text("APS-1"), Text("V3")))};
    if (aareResult == 0 && statusAfterAare) out.push_back(SystemStatus(nextInvoke++));
    return out;
  }
};

class SwitchLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Register();
    std::memset(&dadi32Config, 0, sizeof dadi32Config);
    dadi32Config.dwSystem = 2;
    dadi32Config.dwPort = 9;
    dadi32Config.dwIPaddress00 = 0x7F000001;
    dadi32Config.dwCheckInterval = 10;
    dadi32Config.dwCheckTimeOut = 15;
    dadi32Config.dwGarbage = 60;
    dadi32Config.dwEstablishCSTA = 20;
    dadi32Config.dwEstablishCSTATimeOut = 24;
    dadi32Config.dwEstablishCSTAMode = 2;
    dadi32Config.dwMaxInvokeTimeOut = 120;
    dadi32Config.dwAsn1QueueMaxEstablishPercentage = 50;
    dadi32Config.dwReleaseDispatchThreadTimeOut = 3000;
    dadi32Config.dwReleaseTimerThreadTimeOut = 3000;
    dadi32Config.dwTransmissionInterval = 0;  // no pacing timer: sends go out at once
    // What provider start-up does: the switch-connected events, new and not signalled.
    for (HANDLE& event : SwitchLinks().ahSwitchConnected) {
      event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
      ASSERT_NE(event, nullptr);
    }
    ResetSwitchLinkState();
    for (DWORD i = 1; i <= kThreadTimerCount; ++i) DeleteThreadTimer(i);
    Threads().bGarbageTimerStarted = false;
    LinkEngineOps& ops = EngineOps();
    ops = LinkEngineOps{};
    // The request builders draw an invoke ID and say what they would send.
    ops.sendHeartbeatEscape = [this](DWORD sw) { return Built("heartbeat " + std::to_string(sw)); };
    ops.sendGetSwitchingFunctionCaps = [this](DWORD sw) {
      return Built("caps " + std::to_string(sw));
    };
    ops.sendStationRequest = [this](int32_t op, DWORD iLine, DWORD sw) {
      return Built("req " + std::to_string(op) + " " + std::to_string(iLine) + " " +
                   std::to_string(sw));
    };
    ops.garbageCollection = [this] { calls.Note("garbage"); };
    ResetWholeInvokeIDtable();
    SetInvokeIDCounter(0);
    g_recorder = &calls;
    sim.SetResponder([this](const Bytes& m) { return association.Respond(m); });
  }

  void TearDown() override {
    if (HasFailure()) {
      for (const auto& r : events.Records()) {
        std::fprintf(stderr, "event %u %s\n", r.id, r.strings.empty() ? "" : r.strings[0].c_str());
      }
      const std::string t = traces.Joined();
      std::fprintf(stderr, "%s\n", t.substr(t.size() > 8000 ? t.size() - 8000 : 0).c_str());
    }
    if (started_) {
      // A thread may be waiting on the clock (the pause before a link is closed): the clock
      // moves while the threads are released, but by less than the release's own time-outs
      // (3 s for the engine's threads, 5 s for a link's worker). Those end by the threads
      // ending: a clock that ran past them would leave threads running after the test, on a
      // busy machine even into the process's exit.
      std::atomic<bool> released{false};
      std::thread mover([&] {
        for (int moved = 0; !released && moved < 2000; moved += 100) {
          std::this_thread::sleep_for(2ms);
          clock.Advance(100);
        }
      });
      ReleaseTimerThread();
      ReleaseDispatchThread();
      released = true;
      mover.join();
    }
    for (DWORD i = 0; i < MAX_STATIONS; ++i) {
      if (provider.apLine[i]) FreeLineStructure(provider.apLine[i]);
      if (provider.apPhone[i]) LocalFree(provider.apPhone[i]);
      provider.apLine[i] = nullptr;
      provider.apPhone[i] = nullptr;
    }
    // and what shutdown does.
    for (HANDLE& event : SwitchLinks().ahSwitchConnected) {
      CloseHandle(event);
      event = nullptr;
    }
    EngineOps() = LinkEngineOps{};
    pfnIsOneLineMode = nullptr;
    g_recorder = nullptr;
  }

  DWORD Built(const std::string& what) {
    calls.Note(what);
    return GetNextInvokeID();
  }

  // An open line (and, when asked, phone) for station i on switch sw, with its events recorded.
  static void OpenStation(DWORD i, DWORD sw, bool phone) {
    provider.adwSwitchID[i] = sw;
    auto* line = static_cast<LINE_STRUCTURE*>(AllocZeroed(sizeof(LINE_STRUCTURE)));
    InitLineStructure(line, i);
    line->htLine = reinterpret_cast<HTAPILINE>(static_cast<uintptr_t>(i + 1));
    line->lpfnEventProc = &LineEventProc;
    provider.apLine[i] = line;
    if (!phone) return;
    auto* p = static_cast<PHONE_STRUCTURE*>(AllocZeroed(sizeof(PHONE_STRUCTURE)));
    InitPhoneStructure(p, i);
    p->htPhone = reinterpret_cast<HTAPIPHONE>(static_cast<uintptr_t>(i + 1));
    p->lpfnPhoneEventProc = &PhoneEventProc;
    provider.apPhone[i] = p;
  }

  // Starts both threads as the first line open does and arms the establishment timer.
  void Start() {
    if (dadi32Config.dwSystem == 3 || dadi32Config.dwSystem == 5) {
      for (DWORD n = 0; n < dadi32Config.dwNumNodes; ++n) {
        dadi32Config.node_id[n].dwIPAddress = 0x7F000001;
        dadi32Config.node_id[n].dwIPPort = sim.Port();
      }
    } else {
      dadi32Config.dwIPport00 = sim.Port();
    }
    for (DWORD n = 0; n < ConfiguredSwitchCount(); ++n) OpenStation(n, n, n == 0);
    ASSERT_TRUE(CreateTimerThread());
    WaitStarted(Threads().timer);
    ASSERT_TRUE(CreateDispatchThread());
    WaitStarted(Threads().dispatch);
    started_ = true;
    ahead_ = 0;  // the timer thread's first tick is a second after its start
    ASSERT_TRUE(SetThreadTimer(TIMERMSG_ESTABLISH, 0));
  }

  void WaitStarted(ENGINE_THREAD& t) {
    HANDLE handles[2] = {t.hStartEvent, t.hThread};
    ASSERT_EQ(WaitForMultipleObjects(2, handles, FALSE, INFINITE), WAIT_OBJECT_0)
        << "the thread ended without starting";
  }

  // Moves the clock to the timer thread's next tick and waits until the thread has done it:
  // each call is exactly one tick however slowly the threads run. An expiry that waits on the
  // clock itself (the pause before a link is closed) is given time in steps of 100 ms; what
  // those steps (and WaitFor's) took of the second is not given again, so that the clock stays
  // on the thread's schedule of whole seconds.
  void Tick(int seconds = 1) {
    for (int i = 0; i < seconds; ++i) {
      const DWORD target = Threads().dwTimerTicks + 1;
      clock.Advance(ahead_ < 1000 ? 1000 - ahead_ : 0);
      ahead_ = 0;
      const auto deadline = std::chrono::steady_clock::now() + kWait;
      int idle = 0;
      while (Threads().dwTimerTicks < target) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the timer thread is stuck";
        std::this_thread::sleep_for(1ms);
        if (++idle % 20 == 0) Step(100);
      }
    }
  }

  // Waits until the condition holds, giving the clock small steps meanwhile for the waits of
  // the threads; a step that would reach the timer thread's next tick is that tick, made whole.
  template <class Pred>
  bool WaitFor(Pred pred) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    int idle = 0;
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(1ms);
      if (++idle % 20 != 0) continue;
      if (!started_ || ahead_ + 50 < 1000) {
        Step(50);
      } else {
        Tick();
      }
    }
    return true;
  }

  // Moves the clock on within the current second of the timer thread's schedule.
  void Step(DWORD ms) {
    clock.Advance(ms);
    if (started_) ahead_ += ms;
  }

  bool Up(DWORD sw) { return SwitchLinks().abSwitchConnected[sw] != 0; }

  std::vector<platform::EventRecord> Events(DWORD id) const {
    std::vector<platform::EventRecord> out;
    for (auto& r : events.Records()) {
      if (r.id == id) out.push_back(r);
    }
    return out;
  }
  static DWORD DataSwitch(const platform::EventRecord& r) {
    DWORD sw = 0xFFFFFFFF;
    if (r.data.size() == sizeof sw) std::memcpy(&sw, r.data.data(), sizeof sw);
    return sw;
  }

  // Brings switch 0 up and returns the PBX's side of its connection.
  std::shared_ptr<pbxsim::SimConnection> BringUp(size_t connection = 0) {
    Tick();
    auto peer = sim.WaitForConnection(connection, kWait);
    EXPECT_TRUE(peer);
    if (!peer) return peer;
    EXPECT_EQ(peer->WaitForMessage(kWait), Aarq(DefaultUser(), "58585"));
    EXPECT_TRUE(peer->WaitForMessage(kWait).has_value());  // the systemStatus result
    EXPECT_TRUE(WaitFor([&] { return Up(0); }));
    return peer;
  }

  platform::ManualClock clock{1000000};
  platform::ScopedClock scoped{clock};
  platform::EventLogCapture events;
  platform::DebugOutputCapture traces;
  Recorder calls;
  Association association;
  pbxsim::PbxSimulator sim;
  bool started_ = false;
  DWORD ahead_ = 0;  // clock moved since the timer thread's last tick was due

 public:
  void StartSim() { ASSERT_TRUE(sim.Start()); }
};

class SwitchLinkTcpTest : public SwitchLinkTest {
 protected:
  void SetUp() override {
    SwitchLinkTest::SetUp();
    StartSim();
  }
};

// ---- association ----

TEST_F(SwitchLinkTcpTest, AcceptedAssociationComesUpOnlyWithTheFirstSystemStatus) {
  association.statusAfterAare = false;
  Start();
  Tick();
  auto peer = sim.WaitForConnection(0, kWait);
  ASSERT_TRUE(peer);
  // The default user with its "TAPI" suffix, 12 octets, and the default password.
  EXPECT_EQ(peer->WaitForMessage(kWait), Aarq(DefaultUser(), "58585"));
  ASSERT_TRUE(WaitFor([&] { return !Events(4003).empty(); }));
  EXPECT_EQ(Events(4003)[0].strings, std::vector<std::string>{"APS-1"});
  EXPECT_FALSE(Up(0)) << "the AARE does not bring the link up";
  EXPECT_EQ(WaitForSingleObject(SwitchLinks().ahSwitchConnected[0], 0), WAIT_TIMEOUT);

  // Two systemStatus invokes in a row: both answered, only the first brings the link up.
  ASSERT_TRUE(peer->SendMessage(SystemStatus(5)));
  ASSERT_TRUE(peer->SendMessage(SystemStatus(6)));
  EXPECT_EQ(peer->WaitForMessage(kWait), SystemStatusResult(5));
  EXPECT_EQ(peer->WaitForMessage(kWait), SystemStatusResult(6));
  EXPECT_TRUE(Up(0));
  EXPECT_EQ(WaitForSingleObject(SwitchLinks().ahSwitchConnected[0], 0), WAIT_OBJECT_0);
  ASSERT_EQ(Events(4002).size(), 1u);
  EXPECT_EQ(Events(4002)[0].strings, std::vector<std::string>{"3"});
  EXPECT_EQ(DataSwitch(Events(4002)[0]), 0u);
  // The devices are told, the heartbeat starts, the unmonitored line gets its monitorStart, the
  // capabilities are asked for; each request is in the invoke table.
  EXPECT_EQ(calls.Calls(), (std::vector<std::string>{LineConnected(0), "phone 0 18 2",
                                                     "heartbeat 0", "req 71 0 0", "caps 0"}));
  std::vector<std::pair<int32_t, DWORD>> recorded;
  for (DWORD id = 1; id <= 3; ++id) {
    const INVOKEIDTABLE_ENTRY& e = provider.InvokeIDtable[id];
    EXPECT_EQ(e.bInUse, 1u);
    recorded.emplace_back(e.operation_value, e.dwLinePhone);
  }
  EXPECT_EQ(recorded, (std::vector<std::pair<int32_t, DWORD>>{{51, 0}, {71, 0}, {203, 5000}}));
  EXPECT_EQ(provider.InvokeIDtable[1].dwRequestedFeature, 0x10000u);
  EXPECT_EQ(provider.apPhone[0]->dwStatusFlags, 1u);
  EXPECT_EQ(ThreadTimerSeconds(TIMERMSG_HEARTBEAT), 25) << "supervision armed at link-up";
  EXPECT_EQ(SwitchLinks().aSwitchConnector[0].m_sApsStamp, "APS-1");
}

// The operation value of a ROSE invoke, or -1.
int InvokeOperation(const Bytes& message) {
  CSTA3V6::CSTAMsg msg;
  if (!CSTA3V6::CSTAMsg::Decode(msg, message.data(), message.size())) return -1;
  const CSTA3V6::ROSEapdus* rose = msg.get_rOSE();
  const CSTA3V6::ROIVapdu* invoke = rose ? rose->get_roiv_apdu() : nullptr;
  return invoke ? static_cast<int>(invoke->operation_value) : -1;
}

TEST_F(SwitchLinkTcpTest, AtLinkUpTheEngineBuildersSendHeartbeatMonitorAndCapabilityQuery) {
  EngineOps() = LinkEngineOps{};  // the engine's own builders
  std::strcpy(dadi32Config.szStationID[0], "1000");
  Start();
  auto peer = BringUp();
  ASSERT_TRUE(peer);
  std::vector<int> operations;
  for (int i = 0; i < 3; ++i) {
    auto m = peer->WaitForMessage(kWait);
    ASSERT_TRUE(m);
    operations.push_back(InvokeOperation(*m));
  }
  EXPECT_EQ(operations, (std::vector<int>{51, 71, 203}));
  EngineLock lock;
  int recorded = 0;
  for (DWORD id = 1; id <= INVOKEID_MAX; ++id) {
    const INVOKEIDTABLE_ENTRY& e = provider.InvokeIDtable[id];
    if (!e.bInUse) continue;
    ++recorded;
    if (e.operation_value == 71) {
      EXPECT_EQ(e.dwLinePhone, 0u);
    }
    if (e.operation_value == 51) {
      EXPECT_EQ(e.dwRequestedFeature, 0x10000u);
      EXPECT_EQ(e.dwLinePhone, 0u);
    }
  }
  EXPECT_EQ(recorded, 3);
}

TEST_F(SwitchLinkTest, APhase2LinkLogsInWithThePasswordAndComesUpWithTheLogin) {
  sim.SetFraming(pbxsim::Framing::kPhase2);
  StartSim();
  dadi32Config.dwSystem = 1;
  std::memcpy(dadi32Config.szPassWord, "462913", 6);
  dadi32Config.byPassWordLength = 6;
  Start();
  Tick();
  auto peer = sim.WaitForConnection(0, kWait);
  ASSERT_TRUE(peer);
  // The line is told first, the phone after it: wait for both.
  ASSERT_TRUE(WaitFor([&] {
    return Up(0) && calls.Count(LineConnected(0)) == 1 && calls.Count("phone 0 18 2") == 1 &&
           Events(4002).size() == 1;
  }));
  // The login frame carries the password; no trace or event does.
  const auto frames = peer->ControlFrames();
  ASSERT_FALSE(frames.empty());
  const std::string login(frames[0].begin(), frames[0].end());
  EXPECT_NE(login.find("462913"), std::string::npos);
  EXPECT_EQ(traces.Joined().find("462913"), std::string::npos);
  ASSERT_EQ(Events(4003).size(), 1u);
  EXPECT_EQ(Events(4003)[0].strings, std::vector<std::string>{"SIMPBX"});
  ASSERT_EQ(Events(4002).size(), 1u);
  EXPECT_EQ(Events(4002)[0].strings, std::vector<std::string>{"2"});
  // Phase 2 sends no CSTA requests: the devices are told, nothing is built.
  EXPECT_EQ(calls.Calls(), (std::vector<std::string>{LineConnected(0), "phone 0 18 2"}));
  EXPECT_TRUE(peer->Messages().empty());
}

TEST_F(SwitchLinkTcpTest, OutsideMode2AnOutageIsReportedOnceNotOncePerRetry) {
  dadi32Config.dwEstablishCSTAMode = 3;  // the opener waits for the link
  dadi32Config.dwEstablishCSTATimeOut = 2;
  dadi32Config.dwEstablishCSTA = 5;
  association.aareResult = 1;  // the switch refuses: the link never comes up
  Start();
  for (int i = 0; i < 20 && sim.ConnectionCount() < 3; ++i) Tick();
  ASSERT_GE(sim.ConnectionCount(), 3u) << "retried";
  ASSERT_TRUE(WaitFor([&] { return Events(1032).size() >= 3u; }));
  EXPECT_EQ(Events(2004).size(), 1u);
  EXPECT_EQ(Events(2006).size(), 1u);
  EXPECT_EQ(SwitchLinks().abLinkFailureReported[0], 1u);

  // The switch takes the association again: the link comes up and the report is cleared.
  association.aareResult = 0;
  for (int i = 0; i < 20 && !Up(0); ++i) Tick();
  ASSERT_TRUE(Up(0));
  ASSERT_TRUE(WaitFor([&] { return SwitchLinks().abLinkFailureReported[0] == 0; }));
  EXPECT_EQ(Events(2004).size(), 1u);
  EXPECT_GE(ThreadTimerSeconds(TIMERMSG_HEARTBEAT), 23) << "supervised from the link-up";
  // Outside mode 2 the lines hear nothing of the link coming up.
  EXPECT_EQ(calls.Count(LineConnected(0)), 0);
}

TEST_F(SwitchLinkTest, AV24LinkAbortsAnyOldAssociationBeforeItsAarqAndComesUp) {
  const Bytes aare = Encode(CSTA3V6::Aare(0, 0, Text("APS-V"), Text("V3")));
  auto script = pbxsim::Script::Parse("on 60 reply " + pbxsim::ToHex(aare) + "\n");
  ASSERT_TRUE(script);
  pbxsim::V24Peer peer(pbxsim::Framing::kPhase3, std::make_shared<pbxsim::Script>(*script));
  std::string error;
  ASSERT_TRUE(peer.Start(&error)) << error;
  ::setenv("ZUDAZAD_COM2", peer.TerminalPath().c_str(), 1);
  dadi32Config.dwPort = 2;
  dadi32Config.dwBaudRate = 19200;
  Start();
  Tick();
  EXPECT_EQ(peer.WaitForMessage(kWait), kAbrt);
  EXPECT_EQ(peer.WaitForMessage(kWait), Aarq(DefaultUser(), "58585"));
  ASSERT_TRUE(WaitFor([&] { return !Events(4003).empty(); }));
  EXPECT_EQ(Events(4003)[0].strings, std::vector<std::string>{"APS-V"});
  ASSERT_TRUE(peer.SendMessage(SystemStatus(3)));
  EXPECT_EQ(peer.WaitForMessage(kWait), SystemStatusResult(3));
  EXPECT_TRUE(WaitFor([&] { return Up(0) && calls.Count("caps 0") == 1; }));
  ::unsetenv("ZUDAZAD_COM2");
}

struct RejectCase {
  int result;
  const char* text;  // of event 1032, or null for none
};

class RejectedAssociationTest : public SwitchLinkTcpTest,
                                public ::testing::WithParamInterface<RejectCase> {};

TEST_P(RejectedAssociationTest, StaysDownAndIsTriedAgainByTheEstablishmentTimer) {
  association.aareResult = GetParam().result;
  Start();
  Tick();
  auto peer = sim.WaitForConnection(0, kWait);
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->WaitForMessage(kWait), Aarq(DefaultUser(), "58585"));
  if (GetParam().text) {
    ASSERT_TRUE(WaitFor([&] { return !Events(1032).empty(); }));
    EXPECT_EQ(Events(1032)[0].strings, std::vector<std::string>{GetParam().text});
    EXPECT_EQ(DataSwitch(Events(1032)[0]), 0u);
  } else {
    ASSERT_TRUE(WaitFor([&] { return !Events(4003).empty(); }));
    EXPECT_TRUE(Events(1032).empty());
  }
  EXPECT_FALSE(Up(0));
  // The establishment timer asks for the link again after dwEstablishCSTA seconds: the half
  // open connection is closed and a new one made, with a new AARQ.
  Tick(20);
  auto again = sim.WaitForConnection(1, kWait);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->WaitForMessage(kWait), Aarq(DefaultUser(), "58585"));
  EXPECT_TRUE(peer->WaitForClosed(kWait));
  EXPECT_FALSE(Up(0));
  EXPECT_TRUE(calls.Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Results, RejectedAssociationTest,
                         ::testing::Values(RejectCase{1, "aCSE->aare->result = rejected_permanent"},
                                           RejectCase{2, "aCSE->aare->result = rejected_transient"},
                                           RejectCase{3, nullptr}),
                         [](const auto& info) { return "result" + std::to_string(info.param.result); });

// ---- supervision ----

TEST_F(SwitchLinkTcpTest, MessagesKeepTheLinkAliveSilenceLosesItAndTheTimerBringsItBack) {
  Start();
  auto peer = BringUp();
  ASSERT_TRUE(peer);
  // Any message of the switch restarts the 25 s of supervision: 30 s after the link came up it
  // still stands.
  Tick(15);
  ASSERT_TRUE(peer->SendMessage(SystemStatus(9)));
  EXPECT_EQ(peer->WaitForMessage(kWait), SystemStatusResult(9));
  Tick(15);
  EXPECT_TRUE(Up(0));
  EXPECT_TRUE(Events(1001).empty());

  // Silence: the supervision time-out aborts, closes and reports the switch's devices lost.
  Tick(10);
  ASSERT_TRUE(WaitFor([&] { return calls.Count(LineDisconnected(0)) == 1; }));
  EXPECT_FALSE(Up(0));
  EXPECT_EQ(WaitForSingleObject(SwitchLinks().ahSwitchConnected[0], 0), WAIT_TIMEOUT);
  EXPECT_EQ(peer->WaitForMessage(kWait), kAbrt);
  EXPECT_TRUE(peer->WaitForClosed(kWait));
  ASSERT_EQ(Events(1001).size(), 1u);
  EXPECT_EQ(DataSwitch(Events(1001)[0]), 0u);
  EXPECT_TRUE(Events(1009).empty()) << "the closing the provider made is no failure to report";
  EXPECT_EQ(SwitchLinks().adwHeartbeatRef[0], 0xFFFFFFFFu);

  // The next expiry of the establishment timer makes a new connection that comes up again.
  const size_t connectedBefore = static_cast<size_t>(calls.Count(LineConnected(0)));
  for (int i = 0; i < 25 && sim.ConnectionCount() < 2; ++i) Tick();
  auto again = sim.WaitForConnection(1, kWait);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->WaitForMessage(kWait), Aarq(DefaultUser(), "58585"));
  EXPECT_TRUE(WaitFor(
      [&] { return static_cast<size_t>(calls.Count(LineConnected(0))) == connectedBefore + 1; }));
  EXPECT_TRUE(Up(0));
  EXPECT_EQ(Events(4002).size(), 2u);
}

TEST_F(SwitchLinkTcpTest, WithoutCheckIntervalsNoSupervisionIsArmed) {
  dadi32Config.dwCheckInterval = 0;
  dadi32Config.dwCheckTimeOut = 0;
  Start();
  auto peer = BringUp();
  ASSERT_TRUE(peer);
  EXPECT_EQ(ThreadTimerSeconds(TIMERMSG_HEARTBEAT), -1);
  EXPECT_EQ(calls.Count("heartbeat 0"), 0);
  Tick(40);
  EXPECT_TRUE(Up(0));
  EXPECT_TRUE(Events(1001).empty());
}

struct EndCase {
  const char* name;
  Bytes message;                // what the switch sends
  std::vector<Bytes> answers;   // what the provider sends back before it closes
};

class LinkEndTest : public SwitchLinkTcpTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(LinkEndTest, ReleaseAndAbortOfTheSwitchEndTheLinkInOrder) {
  Start();
  auto peer = BringUp();
  ASSERT_TRUE(peer);
  ASSERT_TRUE(peer->SendMessage(GetParam().message));
  ASSERT_TRUE(WaitFor([&] { return calls.Count(LineDisconnected(0)) == 1; }));
  for (const Bytes& answer : GetParam().answers) EXPECT_EQ(peer->WaitForMessage(kWait), answer);
  EXPECT_TRUE(peer->WaitForClosed(kWait));
  EXPECT_FALSE(Up(0));
  EXPECT_EQ(Events(1001).size(), 1u);
  EXPECT_TRUE(Events(1009).empty());
  EXPECT_FALSE(peer->WaitForMessage(100ms).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Apdus, LinkEndTest,
    ::testing::Values(EndCase{"rlrq", Encode([] {
                                CSTA3V6::CSTAMsg m;
                                m.set_aCSE().set_rlrq();
                                return m;
                              }()),
                              {kRlre, kAbrt}},
                      EndCase{"rlre", kRlre, {kAbrt}}, EndCase{"abrt", Encode(CSTA3V6::Abrt(1, 1)), {kAbrt}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SwitchLinkTcpTest, ADroppedLineIsReportedOnceAndADisconnectWhileLostChangesNothing) {
  Start();
  auto peer = BringUp();
  ASSERT_TRUE(peer);
  peer->Close();
  ASSERT_TRUE(WaitFor([&] { return calls.Count(LineDisconnected(0)) == 1; }));
  ASSERT_EQ(Events(1009).size(), 1u);
  EXPECT_EQ(DataSwitch(Events(1009)[0]), 0u);
  EXPECT_EQ(Events(1001).size(), 1u);
  EXPECT_FALSE(Up(0));

  // The link is marked lost: a further disconnect writes nothing and runs no second time-out.
  // (Delivered here after the dispatch thread, to whose events it belongs, has ended.)
  ReleaseTimerThread();
  ReleaseDispatchThread();
  started_ = false;
  SwitchLinks().aSwitchConnector[0].OnDisconnect(0x2746);
  EXPECT_EQ(Events(1009).size(), 1u);
  EXPECT_EQ(Events(1001).size(), 1u);
  EXPECT_EQ(calls.Count(LineDisconnected(0)), 1);
}

// ---- 64 switches ----

TEST_F(SwitchLinkTcpTest, SixtyFourSwitchesComeUpAndOneIsLostAlone) {
  dadi32Config.dwSystem = 3;
  dadi32Config.dwNumNodes = 64;
  Start();
  Tick();
  ASSERT_TRUE(WaitFor([&] {
    for (DWORD n = 0; n < kMaxSwitches; ++n) {
      if (!Up(n)) return false;
    }
    return true;
  }));
  EXPECT_EQ(sim.ConnectionCount(), 64u);
  EXPECT_TRUE(WaitFor([&] { return Events(4002).size() >= 64u; }));
  std::vector<DWORD> up;
  for (const auto& r : Events(4002)) up.push_back(DataSwitch(r));
  std::sort(up.begin(), up.end());
  std::vector<DWORD> all(64);
  for (DWORD n = 0; n < 64; ++n) all[n] = n;
  EXPECT_EQ(up, all) << "each switch came up once";
  EXPECT_TRUE(WaitFor([&] {
    for (DWORD n = 0; n < 64; ++n) {
      if (calls.Count("caps " + std::to_string(n)) != 1) return false;
    }
    return true;
  })) << "each switch asked once for its capabilities";

  auto peer = sim.WaitForConnection(17, kWait);
  ASSERT_TRUE(peer);
  peer->Reset();
  ASSERT_TRUE(WaitFor([&] { return Events(1009).size() == 1u; }));
  const DWORD lost = DataSwitch(Events(1009)[0]);
  ASSERT_LT(lost, 64u);
  ASSERT_TRUE(WaitFor([&] { return calls.Count(LineDisconnected(lost)) == 1; }));
  for (DWORD n = 0; n < 64; ++n) EXPECT_EQ(Up(n), n != lost) << n;
}

// ---- timers ----

TEST_F(SwitchLinkTest, TimerIndexesOutsideTheTableAreRefused) {
  for (DWORD index : {0u, 71u, 1000u}) {
    EXPECT_FALSE(SetThreadTimer(index, 5000)) << index;
    EXPECT_FALSE(DeleteThreadTimer(index)) << index;
  }
  for (DWORD index = 1; index <= kThreadTimerCount; ++index) {
    EXPECT_EQ(ThreadTimerSeconds(index), -1);
  }
}

TEST_F(SwitchLinkTest, TimersCountWholeSecondsAndExpireAtTheirTick) {
  struct Case {
    DWORD ms;
    int expiresAtTick;
  };
  // Index 3 expires doing nothing; its count-down shows the arithmetic.
  for (const Case c : {Case{0, 1}, Case{999, 1}, Case{1999, 1}, Case{2000, 2}, Case{5500, 5}}) {
    ASSERT_TRUE(SetThreadTimer(3, c.ms));
    int tick = 0;
    while (ThreadTimerSeconds(3) != -1 && tick < 10) {
      CountDownThreadTimers();
      ++tick;
    }
    EXPECT_EQ(tick, c.expiresAtTick) << c.ms;
  }
  ASSERT_TRUE(SetThreadTimer(4, 3000));
  EXPECT_TRUE(DeleteThreadTimer(4));
  EXPECT_EQ(ThreadTimerSeconds(4), -1);
}

TEST_F(SwitchLinkTest, GarbageCollectionRunsAtItsIntervalAndNotEverySecondWhenOff) {
  struct Case {
    DWORD garbage;
    int runsIn10s;
  };
  for (const Case c : {Case{0, 1}, Case{1, 10}, Case{3, 4}}) {
    dadi32Config.dwGarbage = c.garbage;
    EngineOps().garbageCollection = [&] { calls.Note("garbage " + std::to_string(c.garbage)); };
    ASSERT_TRUE(SetThreadTimer(TIMERMSG_GARBAGE, 0));  // as if started
    for (int i = 0; i < 10; ++i) CountDownThreadTimers();
    EXPECT_EQ(calls.Count("garbage " + std::to_string(c.garbage)), c.runsIn10s) << c.garbage;
    DeleteThreadTimer(TIMERMSG_GARBAGE);
  }
}

TEST_F(SwitchLinkTest, SupervisionOfASwitchOutsideTheConfigurationChangesNothing) {
  struct Case {
    DWORD system;
    DWORD nodes;
    DWORD index;
    const char* text;
  };
  const Case cases[] = {
      {2, 0, TIMERMSG_HEARTBEAT + 1, "in TimeOut, dwSwitchID != 0"},
      {3, 2, TIMERMSG_HEARTBEAT + 2, "in TimeOut, dwSwitchID >= dadi32Config.dwNumNodes"},
      {5, 1, TIMERMSG_HEARTBEAT + 63, "in TimeOut, dwSwitchID >= dadi32Config.dwNumNodes"},
      {2, 0, 71, "in TimeOut, out of range"},
      {2, 0, 0, "in TimeOut, out of range"},
  };
  for (const Case& c : cases) {
    platform::EventLogCapture capture;
    dadi32Config.dwSystem = c.system;
    dadi32Config.dwNumNodes = c.nodes;
    SwitchLinks().abSwitchConnected[1] = 1;
    TimeOut(c.index);
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 1u) << c.index;
    EXPECT_EQ(records[0].id, 1006u);
    EXPECT_EQ(records[0].strings, std::vector<std::string>{c.text});
    EXPECT_EQ(SwitchLinks().abSwitchConnected[1], 1u);
    EXPECT_EQ(SwitchLinks().abSwitchLinkLost[1], 0u);
  }
  EXPECT_TRUE(calls.Calls().empty());
}

// ---- login ----

TEST_F(SwitchLinkTest, TheAarqLoginFollowsSystemAndMode) {
  const std::string longest(sizeof dadi32Config.szCSTAUser - 1, 'u');
  struct Case {
    DWORD system;
    bool oneLine;
    std::string user;
    std::string password;
    Bytes expectUser;
    std::string expectPassword;
  };
  Bytes longestSuffixed = Text(longest);
  longestSuffixed.insert(longestSuffixed.end(), {0, 'T', 'A', 'P', 'I', 0});
  const Case cases[] = {
      {2, false, "", "", DefaultUser(), "58585"},
      {3, false, "OPER", "1234", Bytes{'O', 'P', 'E', 'R', 0, 'T', 'A', 'P', 'I', 0}, "1234"},
      {2, false, longest, "", longestSuffixed, "58585"},  // nothing cut
      {2, true, "", "", Text("GWIYWO"), "58585"},
      {2, true, "OPER", "99", Text("OPER"), "99"},
      {5, false, "OPER", "1234", Text("WRAPAZWY"), "5kqMirel"},
  };
  for (const Case& c : cases) {
    dadi32Config.dwSystem = c.system;
    std::memset(dadi32Config.szCSTAUser, 0, sizeof dadi32Config.szCSTAUser);
    std::memcpy(dadi32Config.szCSTAUser, c.user.data(), c.user.size());
    std::memset(dadi32Config.szAMHOSTpassword, 0, sizeof dadi32Config.szAMHOSTpassword);
    std::memcpy(dadi32Config.szAMHOSTpassword, c.password.data(), c.password.size());
    g_oneLine = c.oneLine;
    pfnIsOneLineMode = [] { return g_oneLine ? TRUE : FALSE; };
    const AarqLogin login = ChooseAarqLogin();
    EXPECT_EQ(login.user, c.expectUser) << c.system << " " << c.user;
    EXPECT_EQ(login.password, Text(c.expectPassword)) << c.system << " " << c.user;
  }
}

TEST_F(SwitchLinkTest, TheSystem5LoginIsASettingOfTheProviderKey) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Revi_3de", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::string user = "NODEUSER", password = "n0de-pass";
  RegSetValueExA(key, kRodoUserValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(user.c_str()),
                 static_cast<DWORD>(user.size() + 1));
  RegSetValueExA(key, kRodoPasswordValue, 0, REG_SZ,
                 reinterpret_cast<const BYTE*>(password.c_str()),
                 static_cast<DWORD>(password.size() + 1));
  dadi32Config.dwSystem = 5;
  AarqLogin login = ChooseAarqLogin();
  EXPECT_EQ(login.user, Text(user));
  EXPECT_EQ(login.password, Text(password));
  RegDeleteValueA(key, kRodoUserValue);
  RegDeleteValueA(key, kRodoPasswordValue);
  RegCloseKey(key);
  login = ChooseAarqLogin();
  EXPECT_EQ(login.user, Text("WRAPAZWY"));
  EXPECT_EQ(login.password, Text("5kqMirel"));
}

TEST_F(SwitchLinkTcpTest, NoTraceOrEventShowsTheLoginPassword) {
  std::strcpy(dadi32Config.szAMHOSTpassword, "s3cr3t!");
  Start();
  Tick();
  auto peer = sim.WaitForConnection(0, kWait);
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->WaitForMessage(kWait), Aarq(DefaultUser(), "s3cr3t!")) << "sent unmasked";
  ASSERT_TRUE(WaitFor([&] { return Up(0); }));
  const std::string all = traces.Joined();
  EXPECT_NE(all.find("SendOutCstaData: SwitchID: 0"), std::string::npos) << "the hex trace ran";
  EXPECT_NE(all.find("aarq"), std::string::npos) << "the CSTA trace ran";
  EXPECT_EQ(all.find("s3cr3t!"), std::string::npos);
  EXPECT_EQ(all.find("73|33|63|72|33|74|21|"), std::string::npos) << "password in the hex trace";
  EXPECT_NE(all.find("2A|2A|2A|2A|2A|2A|2A|"), std::string::npos) << "masked in the hex trace";
  for (const auto& r : events.Records()) {
    for (const auto& s : r.strings) EXPECT_EQ(s.find("s3cr3t!"), std::string::npos);
    EXPECT_EQ(std::string(r.data.begin(), r.data.end()).find("s3cr3t!"), std::string::npos);
  }
}

// ---- events for unknown connectors, link types ----

TEST_F(SwitchLinkTest, EventsOfAConnectorOutsideTheTableAreDropped) {
  CKv3_ASN1Connector stranger;
  stranger.OnConnect();
  stranger.OnDisconnect(1);
  stranger.OnSend(0, 1);
  BYTE b = 0;
  stranger.OnReceive(0, &b, 1);
  stranger.OnError(1);
  stranger.OnPhase2Login(nullptr, nullptr, 0, 0);
  std::vector<std::string> texts;
  for (const auto& r : events.Records()) {
    EXPECT_EQ(r.id, 1006u);
    texts.push_back(r.strings.at(0));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"in ::OnConnect", "in ::OnDisconnect", "in ::OnSend",
                                             "in ::OnReceive", "in ::OnError",
                                             "in ::OnPhase2Login"}));
  EXPECT_TRUE(calls.Calls().empty());
}

TEST_F(SwitchLinkTest, AV24LinkGetsAnAbortBeforeEveryAarqATcpLinkDoesNot) {
  struct Case {
    DWORD port;
    bool abortFirst;
  };
  SwitchLinks().apSwitchConnector[0] = &SwitchLinks().aSwitchConnector[0];
  for (const Case c : {Case{1, true}, Case{8, true}, Case{9, false}, Case{0, false}}) {
    const std::size_t before = traces.Joined().size();
    dadi32Config.dwPort = c.port;
    SwitchLinks().aSwitchConnector[0].OnConnect();
    const std::string text = traces.Joined().substr(before);
    const auto abrt = text.find("aCSE.abrt");
    const auto aarq = text.find("aCSE.aarq");
    ASSERT_NE(aarq, std::string::npos) << c.port;
    if (c.abortFirst) {
      ASSERT_NE(abrt, std::string::npos) << c.port;
      EXPECT_LT(abrt, aarq) << c.port;
    } else {
      EXPECT_EQ(abrt, std::string::npos) << c.port;
    }
  }
  SwitchLinks().apSwitchConnector[0] = nullptr;
}

// ---- the devices of a switch ----

std::vector<std::string>* g_completions = nullptr;
void CALLBACK CompletionProc(DRV_REQUESTID id, LONG result) {
  if (g_completions) g_completions->push_back(std::to_string(id) + " " + std::to_string(result));
}

TEST_F(SwitchLinkTest, ALostSwitchFailsItsRequestsAndClosesItsLinesOnlyOutsideMode2) {
  struct Case {
    DWORD mode;
    std::vector<std::string> events;
  };
  const std::string lineOutOfService = "line 0 8 128", lineClose = "line 0 3 0";
  const std::string phoneDisconnected = "phone 0 18 4", phoneClose = "phone 0 15 0";
  const std::string generateCancel = "line 0 7 2";
  const Case cases[] = {
      {2, {phoneDisconnected, lineOutOfService, LineDisconnected(0), generateCancel}},
      {1, {phoneDisconnected, phoneClose, lineOutOfService, LineDisconnected(0), generateCancel,
           lineClose}},
  };
  std::vector<std::string> completions;
  g_completions = &completions;
  SetAsyncCompletionProc(&CompletionProc);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    dadi32Config.dwEstablishCSTAMode = c.mode;
    OpenStation(0, 0, true);
    OpenStation(1, 1, false);  // another switch's line hears nothing
    LINE_STRUCTURE* line = provider.apLine[0];
    line->bInService = 1;
    line->CrossRefID.length = 2;
    // The active call, on which the digits' generation is cancelled.
    line->htCall[0] = reinterpret_cast<HTAPICALL>(0x5100);
    line->dwCallState[0] = LINECALLSTATE_CONNECTED;
    line->ActiveCall = 0;
    provider.apPhone[0]->dwStatusFlags = 1;
    RecordInvokeIDtable(10, 0, 10, 77, 0, 0x2000, 0);   // makeCall of the line
    RecordInvokeIDtable(11, 0, 262, 78, 0, 0, 1);       // a phone query
    RecordInvokeIDtable(12, 0, 232, 79, 0, 0, 0);       // generateDigits, its end-to-end ID
    RecordInvokeIDtable(13, 1, 10, 80, 1, 0x2000, 0);   // the other switch's
    completions.clear();
    calls.Clear();
    SwitchLinks().abSwitchConnected[0] = 1;
    std::atomic<bool> done{false};
    std::thread timeout([&] {
      TimeOut(TIMERMSG_HEARTBEAT);
      done = true;
    });
    EXPECT_TRUE(WaitFor([&] { return done.load(); }));
    timeout.join();
    EXPECT_EQ(calls.Calls(), c.events);
    // The phone's requests first, then the line's; generateDigits is cancelled, not completed.
    EXPECT_EQ(completions, (std::vector<std::string>{"78 " + std::to_string(PHONEERR_OPERATIONFAILED),
                                                     "77 " + std::to_string(LINEERR_OPERATIONFAILED)}));
    for (DWORD id : {10u, 11u, 12u}) EXPECT_EQ(provider.InvokeIDtable[id].bInUse, 0u) << id;
    EXPECT_EQ(provider.InvokeIDtable[13].bInUse, 1u);
    EXPECT_EQ(line->bInService, 0u);
    // The monitor ended with the association in every mode: a line closed later stops none.
    EXPECT_EQ(line->CrossRefID.length, 0u);
    EXPECT_EQ(provider.apPhone[0]->dwStatusFlags, 0u);
    EXPECT_EQ(SwitchLinks().abSwitchLinkLost[0], 1u);
    EXPECT_FALSE(Up(0));
    TearDown();
    SetUp();
    g_completions = &completions;
    SetAsyncCompletionProc(&CompletionProc);
  }
  g_completions = nullptr;
  SetAsyncCompletionProc(nullptr);
}

TEST_F(SwitchLinkTest, MonitoringIsRestartedAtMost101StepsARun) {
  for (DWORD i = 0; i < 300; ++i) OpenStation(i, 0, false);
  SwitchLinks().abSwitchConnected[0] = 1;
  SwitchLinks().adwHeartbeatRef[0] = 7;  // heartbeat running
  int sent = 0;
  for (int expected : {101, 202, 300, 300}) {
    Reestablish_All_Monitoring();
    sent = 0;
    for (const auto& c : calls.Calls()) sent += c.rfind("req 71 ", 0) == 0;
    EXPECT_EQ(sent, expected);
  }
  // The first run covered the first stations in order, each recorded with its station.
  EXPECT_EQ(calls.Calls().front(), "req 71 0 0");
  EXPECT_EQ(calls.Calls()[100], "req 71 100 0");
  const INVOKEIDTABLE_ENTRY& e = provider.InvokeIDtable[101];
  EXPECT_EQ(e.operation_value, 71);
  EXPECT_EQ(e.dwLinePhone, 100u);
  EXPECT_TRUE(Events(2016).empty());
}

TEST_F(SwitchLinkTest, RepeatFlagsAreQueriedOnceAndAFullQueueSkipsTheSwitch) {
  OpenStation(0, 0, false);
  LINE_STRUCTURE* line = provider.apLine[0];
  line->CrossRefID.length = 1;  // monitored
  line->dwLineStates = 0x30;
  line->bRepeatGetPhysicalDeviceInformation = 1;
  line->bRepeatChangeMonitorFilter = 1;
  line->bRepeatGetMessageWaitingIndicator = 1;
  line->bRepeatGetForwarding = 1;  // no interest in forwarding: cleared, nothing sent
  SwitchLinks().abSwitchConnected[0] = 1;
  SwitchLinks().adwHeartbeatRef[0] = 7;
  Reestablish_All_Monitoring();
  Reestablish_All_Monitoring();
  EXPECT_EQ(calls.Calls(), (std::vector<std::string>{"req 202 0 0", "req 72 0 0", "req 267 0 0"}));
  EXPECT_EQ(line->MonitorFilterWords[3] & 0x04, 0u) << "message waiting no longer filtered";
  EXPECT_EQ(line->MonitorFilterWords[4] & 0x1800, 0x1800u) << "forwarding still filtered";
  EXPECT_EQ(line->bRepeatGetForwarding, 0u);

  dadi32Config.dwAsn1QueueMaxEstablishPercentage = 0;  // any level is at the threshold
  line->CrossRefID.length = 0;
  Reestablish_All_Monitoring();
  EXPECT_EQ(calls.Calls().size(), 3u);
  ASSERT_EQ(Events(2016).size(), 1u);
  EXPECT_EQ(Events(2016)[0].strings[0],
            "Reestablish_All_Monitoring, dwSwitchID = 00000000H (0), QueueCurrentStatusPercentage "
            "= 0 >= 0, skipping reestablishments for this dwSwitchID ");
}

// ---- sibling services ----

struct ServiceCase {
  const char* name;
  bool node;             // the node service (else the ACD service)
  bool present;
  DWORD state;
  DWORD startType;
  DWORD startError;
  BOOL result;
  bool started;
  std::vector<std::pair<DWORD, std::string>> events;
};

TEST_F(SwitchLinkTest, SiblingServicesStartOnlyWhenStoppedAndAllowedToStart) {
  const std::string missing = "The specified service does not exist as an installed service.";
  const ServiceCase cases[] = {
      {"acd running", false, true, SERVICE_RUNNING, SERVICE_AUTO_START, 0, TRUE, false,
       {{4046, "SERVICE_RUNNING"}}},
      {"acd pending", false, true, SERVICE_START_PENDING, SERVICE_DEMAND_START, 0, TRUE, false,
       {{4046, "SERVICE_START_PENDING"}}},
      {"acd auto", false, true, SERVICE_STOPPED, SERVICE_AUTO_START, 0, TRUE, true,
       {{4046, "SERVICE_STOPPED"}, {4047, "SERVICE_AUTO_START"}, {4048, "success"}}},
      {"acd demand", false, true, SERVICE_STOPPED, SERVICE_DEMAND_START, 0, FALSE, false,
       {{4046, "SERVICE_STOPPED"}, {4047, "SERVICE_DEMAND_START"}}},
      {"acd disabled", false, true, SERVICE_PAUSED, SERVICE_DISABLED, 0, FALSE, false,
       {{4046, "SERVICE_PAUSED"}, {4047, "SERVICE_DISABLED"}}},
      {"acd missing", false, false, 0, 0, 0, FALSE, false, {{1037, missing}}},
      {"acd start fails", false, true, SERVICE_STOPPED, SERVICE_AUTO_START, ERROR_PROCESS_ABORTED,
       FALSE, true,
       {{4046, "SERVICE_STOPPED"},
        {4047, "SERVICE_AUTO_START"},
        {1040, "The process terminated unexpectedly."}}},
      {"node demand", true, true, SERVICE_STOPPED, SERVICE_DEMAND_START, 0, TRUE, true,
       {{4041, "SERVICE_STOPPED"}, {4042, "success"}}},
      {"node running", true, true, SERVICE_RUNNING, SERVICE_DEMAND_START, 0, TRUE, false,
       {{4041, "SERVICE_RUNNING"}}},
      {"node missing", true, false, 0, 0, 0, FALSE, false, {{1029, missing}}},
  };
  for (const ServiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string service = c.node ? "ZaroVuduvov" : "Vizazu3Service";
    zudazad::testing::FakeServiceManager fake;
    platform::ScopedServiceManager installed(fake);
    if (c.present) {
      zudazad::testing::FakeServiceManager::Service s;
      s.state = c.state;
      s.start_type = c.startType;
      s.start_error = c.startError;
      fake.Add(service, s);
    }
    platform::EventLogCapture capture;
    EXPECT_EQ(c.node ? StartZAROvuduvov() : StartVOSKservice(), c.result);
    EXPECT_EQ(fake.starts(), c.started ? std::vector<std::string>{service}
                                       : std::vector<std::string>{});
    std::vector<std::pair<DWORD, std::string>> written;
    for (const auto& r : capture.Records()) written.emplace_back(r.id, r.strings.at(0));
    EXPECT_EQ(written, c.events);
  }
  zudazad::testing::FakeServiceManager fake;
  fake.SetReachable(false);
  platform::ScopedServiceManager installed(fake);
  platform::EventLogCapture capture;
  EXPECT_FALSE(StartVOSKservice());
  EXPECT_FALSE(StartZAROvuduvov());
  std::vector<DWORD> ids;
  for (const auto& r : capture.Records()) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<DWORD>{1036, 1028}));
}

}  // namespace
}  // namespace revi3de
