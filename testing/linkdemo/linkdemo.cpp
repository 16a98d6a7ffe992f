// linkdemo: one client session through the link server against the simulated PBX.
//
// The link server is installed into the plug-in directory of the state root and registered by
// its own DllRegisterServer; the client creates it by CLSID, connects over TCP to a simulated
// PBX on 127.0.0.1, associates with an AARQ, answers the system status, starts a monitor, makes
// a call, takes the events the call brings and closes. The terminal shows each step and each
// message as one line; the log holds every message as hex and decoded by the codec.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Rodo/asn1_mfc_client.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/association.h"
#include "platform/messages.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/state_root.h"
#include "platform/threads.h"
#include "testing/pbxsim/call_events.h"
#include "testing/pbxsim/call_road.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/support/demo_log.h"
#include "testing/support/pbx_messages.h"
#include "testing/support/plugin_install.h"
#include "testing/support/wire_line.h"

namespace {

using pbxsim::Bytes;
using zudazad::testing::kMonitorStart;
using zudazad::testing::kMonitorStartResult;
using zudazad::testing::kSystemStatus;
using zudazad::testing::kSystemStatusResult;

// makeCall from "100" to "2001", invoke 3.
const Bytes kMakeCall = *pbxsim::ParseHex(
    "A1 1A 02 01 03 02 01 0A 30 12 30 05 80 03 31 30 30 30 06 80 04 32 30 30 31 83 01 00");

// The events the simulated PBX reports for the call that the makeCall sets up: the calling
// device originates it, the called device rings and answers.
constexpr int kCallEvents = 3;

std::vector<Bytes> EventsOfTheCall(const pbxsim::MadeCall& call) {
  const std::string calling(call.callingDevice.begin(), call.callingDevice.end());
  const std::string called(call.calledDevice.begin(), call.calledDevice.end());
  const Bytes monitor = {0x00, 0x01};  // the cross reference of the monitor start result
  std::vector<Bytes> events;
  int32_t invoke = 1;
  for (const char* kind : {"originated", "delivered", "established"}) {
    pbxsim::CallEvent event;
    event.kind = kind;
    event.call = call.callID;
    event.device = event.kind == "originated" ? calling : called;
    event.calling = calling;
    event.called = called;
    event.state = event.kind == "delivered" ? 2 : 3;  // alerting, connected
    event.xref = monitor;
    events.push_back(pbxsim::EventReportInvoke(event, invoke++));
  }
  return events;
}

// The operation value of a ROSE invoke, or of a result with its invoke ID; 0 for anything else.
int32_t InvokeOperation(const Bytes& message) {
  CSTA3V6::CSTAMsg msg;
  if (!CSTA3V6::CSTAMsg::Decode(msg, message.data(), message.size())) return 0;
  if (msg.choiceId != CSTA3V6::CSTAMsg::rOSECid || msg.value == nullptr) return 0;
  const auto& rose = static_cast<const CSTA3V6::ROSEapdus&>(*msg.value);
  if (rose.choiceId != CSTA3V6::ROSEapdus::roiv_apduCid || rose.value == nullptr) return 0;
  return static_cast<const CSTA3V6::ROIVapdu&>(*rose.value).operation_value;
}

// Whether the message is the result of invoke 3, the makeCall.
bool IsMakeCallResult(const Bytes& message) {
  CSTA3V6::CSTAMsg msg;
  if (!CSTA3V6::CSTAMsg::Decode(msg, message.data(), message.size())) return false;
  if (msg.choiceId != CSTA3V6::CSTAMsg::rOSECid || msg.value == nullptr) return false;
  const auto& rose = static_cast<const CSTA3V6::ROSEapdus&>(*msg.value);
  if (rose.choiceId != CSTA3V6::ROSEapdus::rors_apduCid || rose.value == nullptr) return false;
  const auto& result = static_cast<const CSTA3V6::RORSapdu&>(*rose.value);
  return result.invokeID == 3 && result.rORSapduSeq != nullptr &&
         result.rORSapduSeq->operation_value == 10;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::string Hex32(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

zudazad::testing::DemoLog* g_log = nullptr;

// Counts the messages on the wire that the codec does not decode whole: the demo fails on any.
int g_undecoded = 0;

// One message: a line on the terminal, and in the log the direction mark, the hex and the
// decoded value. The octets of an association request are not dumped, since they carry the
// password in the clear; its printed value masks it.
void Trace(const char* direction, const char* mark, const BYTE* data, LONG length) {
  const auto size = static_cast<std::size_t>(length);
  CSTA3V6::CSTAMsg decoded;
  if (!CSTA3V6::CSTAMsg::Decode(decoded, data, size)) ++g_undecoded;
  g_log->Step(zudazad::testing::WireLine(direction, data, size));
  std::string detail = mark;
  if (length > 0 && data[0] == 0x60) {
    detail += " (" + std::to_string(length) + " octets of AARQ)\n";
  } else {
    detail += " " + pbxsim::ToHex(Bytes(data, data + length)) + "\n";
  }
  g_log->Detail(detail + zudazad::testing::DecodedText(data, size));
}

class DemoClient : public CAsn1MfcClient {
 public:
  explicit DemoClient(Bytes password) : password_(std::move(password)) {}

  void OnConnect() override {
    g_log->Step("connected; sending the association request");
    Bytes aarq(CSTA3V6::CSTAMsg::kEncodeBlockSize);
    aarq.resize(CSTA3V6::Aarq(Text("CSTAHOST"), password_).Encode(aarq.data(), aarq.size()));
    Request(aarq, 1);
  }
  void OnDisconnect(DWORD cause) override {
    g_log->Step("disconnected, cause " + Hex32(cause));
    Quit();
  }
  void OnError(DWORD error) override {
    g_log->Fail("link error " + Hex32(error));
    failed_ = true;
    Quit();
  }
  void OnReceive(HRESULT hr, BYTE* data, LONG length) override {
    if (FAILED(hr) || length <= 0) {
      g_log->Fail("receive failed " + Hex32(static_cast<DWORD>(hr)));
      return;
    }
    ++messages_;
    Trace(zudazad::testing::kFromPbx, "R_from_N:", data, length);
    const Bytes message(data, data + length);
    if (message[0] == 0x61) {
      accepted_ = true;
    } else if (message == kSystemStatus) {
      Request(kSystemStatusResult, 2);
      Request(kMonitorStart, 3);
    } else if (message == kMonitorStartResult) {
      ++results_;
      Request(kMakeCall, 4);
    } else if (IsMakeCallResult(message)) {
      ++results_;
    } else if (InvokeOperation(message) == 21 && ++events_ == kCallEvents) {
      IQueueInfo* queue = nullptr;
      INT high_water_mark = -1;
      if (SUCCEEDED(m_pAsn1Connection->QueryInterface(IID_IQueueInfo,
                                                      reinterpret_cast<void**>(&queue)))) {
        queue->GetQueueHighWaterMark(&high_water_mark);
        queue->Release();
      }
      g_log->Step("the call's events are in; send queue high-water mark " +
                  std::to_string(high_water_mark) + "; closing the link");
      m_pAsn1Connection->CloseConnection();
      closed_ = true;
      Quit();
    }
  }

  void Request(const Bytes& message, ULONG id) {
    ++messages_;
    Trace(zudazad::testing::kToPbx, "S_to_N:", message.data(), static_cast<LONG>(message.size()));
    if (id == 2) ++results_;  // the system status result the client answers with
    const HRESULT hr = m_pAsn1Connection->ReqSend(const_cast<BYTE*>(message.data()),
                                                  static_cast<LONG>(message.size()), id);
    if (hr != S_OK) {
      g_log->Fail("ReqSend failed " + Hex32(static_cast<DWORD>(hr)));
      failed_ = true;
      Quit();
    }
  }
  IAsn1Connection* Link() { return m_pAsn1Connection; }

  bool Succeeded() const {
    return accepted_ && results_ == 3 && events_ == kCallEvents && closed_ && !failed_;
  }
  int Results() const { return results_; }
  int Messages() const { return messages_; }
  int Events() const { return events_; }

 private:
  static void Quit() { PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 0, 0); }

  Bytes password_;
  bool accepted_ = false;
  bool closed_ = false;
  bool failed_ = false;
  int results_ = 0;
  int events_ = 0;
  int messages_ = 0;
};

// Every failure names the path and the system's reason.
bool InstallAndRegisterServer() {
  const std::filesystem::path target =
      std::filesystem::path(platform::PluginDirectory()) / "libAsn1.so";
  try {
    zudazad::testing::InstallIntoPluginDirectory(ASN1_SERVER_FILE, "libAsn1.so");
  } catch (const std::filesystem::filesystem_error& e) {
    g_log->Fail("cannot install the link server as " + target.string() + ": " +
                e.code().message());
    return false;
  }
  HMODULE module = LoadLibraryA("libAsn1.so");
  if (module == nullptr) {
    const DWORD error = GetLastError();
    const std::string why = platform::LastLoadProblem();
    g_log->Fail(why.empty() ? "cannot load " + target.string() + ": error " + std::to_string(error)
                            : why + " (error " + std::to_string(error) + ")");
    return false;
  }
  auto reg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer"));
  const HRESULT hr = reg != nullptr ? reg() : E_FAIL;
  FreeLibrary(module);
  if (hr != S_OK) {
    const std::string why = platform::RegistryOpenError();
    g_log->Fail("registering the link server failed (" + Hex32(static_cast<DWORD>(hr)) +
                "): " + (why.empty() ? "the registry refused a write" : why));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  zudazad::testing::UseDemoStateRoot("linkdemo");
  zudazad::testing::DemoLog log("linkdemo", argc, argv);
  if (!log.Problem().empty()) return 1;
  g_log = &log;
  if (!InstallAndRegisterServer()) return 1;
  log.Step("the link server is installed and registered");

  // The simulated PBX accepts the association, reports its system status, answers the monitor
  // start and, on its call road, the makeCall, followed by the events of the call.
  Bytes aare(CSTA3V6::CSTAMsg::kEncodeBlockSize);
  aare.resize(CSTA3V6::Aare(0, 0, Text("APS-1"), Text("V3")).Encode(aare.data(), aare.size()));
  std::string error;
  auto script = pbxsim::Script::Parse(
      "on A1??020102020147 reply " + pbxsim::ToHex(kMonitorStartResult) + "\n" +
          "expect 60\n"
          "send " +
          pbxsim::ToHex(aare) + "\n" + "send " + pbxsim::ToHex(kSystemStatus) + "\n",
      &error);
  if (!script) {
    log.Fail(error);
    return 1;
  }
  pbxsim::CallRoad road;
  road.SetAfterMakeCall(&EventsOfTheCall);
  pbxsim::PbxSimulator sim(*script);
  sim.SetResponder(road.Responder());
  if (!sim.Start(0, &error)) {
    log.Fail("simulator: " + error);
    return 1;
  }
  log.Step("simulated PBX on 127.0.0.1:" + std::to_string(sim.Port()) +
           "; the client creates the link by its class and connects");

  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const char* pw = std::getenv("LINKDEMO_PASSWORD");
  DemoClient client(Text(pw != nullptr ? pw : "demo"));
  bool ok = false;
  if (!client.Create()) {
    log.Fail("creating Asn1Connection failed " + Hex32(GetLastError()));
  } else {
    client.Link()->put_CstaPhase(3);
    BSTR host = SysAllocString(u"127.0.0.1");
    const HRESULT hr = client.Link()->ReqTcpConnection(sim.Port(), host);
    SysFreeString(host);
    if (hr != S_OK) {
      log.Fail("ReqTcpConnection failed " + Hex32(static_cast<DWORD>(hr)));
    } else {
      // A watchdog ends the loop if the exchange stalls.
      const DWORD self = GetCurrentThreadId();
      std::mutex mutex;
      std::condition_variable done;
      bool finished = false;
      bool timed_out = false;
      std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!done.wait_for(lock, std::chrono::seconds(10), [&] { return finished; })) {
          timed_out = true;
          PostThreadMessageA(self, WM_QUIT, 0, 0);
        }
      });
      MSG m;
      while (GetMessageA(&m, nullptr, 0, 0)) DispatchMessageA(&m);
      {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
      }
      done.notify_one();
      watchdog.join();
      if (timed_out) log.Fail("no answer within 10 s");
      ok = client.Succeeded();
    }
  }
  client.ReleaseConnection();
  CoUninitialize();
  sim.Stop();
  const std::string shown = "; shown: " + std::to_string(client.Messages()) +
                            " messages on the wire, one line each (hex and decoded in the log)";
  if (g_undecoded > 0) {
    log.Fail(std::to_string(g_undecoded) + " of the messages do not decode");
    ok = false;
  }
  if (ok) {
    log.Finish("association accepted, " + std::to_string(client.Results()) + " ROSE results, " +
               std::to_string(client.Events()) + " event reports, link closed" + shown);
    return 0;
  }
  log.Finish("the session did not complete" + shown);
  return 1;
}
