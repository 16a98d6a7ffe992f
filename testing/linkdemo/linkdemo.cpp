// linkdemo: one client session through the link server against the simulated PBX.
//
// The link server is installed into the plug-in directory of the state root and registered by
// its own DllRegisterServer; the client creates it by CLSID, connects over TCP to a simulated
// PBX on 127.0.0.1, associates with an AARQ, answers the system status, starts a monitor, makes
// a call, takes the events the call brings and closes. Every message is traced as hex and
// printed by the codec.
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
#include "testing/support/pbx_messages.h"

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

// Writes one message as the trace does: direction mark, hex, then the decoded value. The octets
// of an association request are not dumped, since they carry the password in the clear; its
// printed value masks it.
void Trace(const char* mark, const BYTE* data, LONG length) {
  if (length > 0 && data[0] == 0x60) {
    std::printf("%s (%ld octets of AARQ)\n", mark, static_cast<long>(length));
  } else {
    std::printf("%s %s\n", mark, pbxsim::ToHex(Bytes(data, data + length)).c_str());
  }
  CSTA3V6::CSTAMsg msg;
  std::ostringstream err;
  std::size_t consumed = 0;
  if (CSTA3V6::CSTAMsg::Decode(msg, data, static_cast<std::size_t>(length), &err, &consumed)) {
    msg.PrintText(std::cout, false, 2);
    std::cout << "\n";
  } else {
    // Arguments and results of operations whose types the codec does not have yet do not
    // decode; the message is still carried as octets.
    std::string text = err.str();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    std::cout << "  (not decoded, stopped after " << consumed << " octets: " << text << ")\n";
  }
  std::cout.flush();
}

class DemoClient : public CAsn1MfcClient {
 public:
  explicit DemoClient(Bytes password) : password_(std::move(password)) {}

  void OnConnect() override {
    std::printf("linkdemo: connected\n");
    Bytes aarq(CSTA3V6::CSTAMsg::kEncodeBlockSize);
    aarq.resize(CSTA3V6::Aarq(Text("CSTAHOST"), password_).Encode(aarq.data(), aarq.size()));
    Request(aarq, 1);
  }
  void OnDisconnect(DWORD cause) override {
    std::printf("linkdemo: disconnected, cause %08X\n", static_cast<unsigned>(cause));
    Quit();
  }
  void OnError(DWORD error) override {
    std::printf("linkdemo: link error %08X\n", static_cast<unsigned>(error));
    failed_ = true;
    Quit();
  }
  void OnReceive(HRESULT hr, BYTE* data, LONG length) override {
    if (FAILED(hr) || length <= 0) {
      std::printf("linkdemo: receive failed %08X\n", static_cast<unsigned>(hr));
      return;
    }
    Trace("R_from_N:", data, length);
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
      std::printf("linkdemo: send queue high-water mark %d\n", high_water_mark);
      m_pAsn1Connection->CloseConnection();
      closed_ = true;
      Quit();
    }
  }

  void Request(const Bytes& message, ULONG id) {
    Trace("S_to_N:", message.data(), static_cast<LONG>(message.size()));
    if (id == 2) ++results_;  // the system status result the client answers with
    const HRESULT hr = m_pAsn1Connection->ReqSend(const_cast<BYTE*>(message.data()),
                                                  static_cast<LONG>(message.size()), id);
    if (hr != S_OK) {
      std::printf("linkdemo: ReqSend failed %08X\n", static_cast<unsigned>(hr));
      failed_ = true;
      Quit();
    }
  }
  IAsn1Connection* Link() { return m_pAsn1Connection; }

  bool Succeeded() const {
    return accepted_ && results_ == 3 && events_ == kCallEvents && closed_ && !failed_;
  }
  int Results() const { return results_; }
  int Events() const { return events_; }

 private:
  static void Quit() { PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 0, 0); }

  Bytes password_;
  bool accepted_ = false;
  bool closed_ = false;
  bool failed_ = false;
  int results_ = 0;
  int events_ = 0;
};

// Every failure names the path and the system's reason.
bool InstallAndRegisterServer() {
  if (const std::string problem = platform::StateRootProblem(); !problem.empty()) {
    std::fprintf(stderr, "linkdemo: state root: %s\n", problem.c_str());
    return false;
  }
  const std::filesystem::path target =
      std::filesystem::path(platform::PluginDirectory()) / "libAsn1.so";
  std::error_code ec;
  std::filesystem::copy_file(ASN1_SERVER_FILE, target,
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    std::fprintf(stderr, "linkdemo: cannot install the link server as %s: %s\n", target.c_str(),
                 ec.message().c_str());
    return false;
  }
  HMODULE module = LoadLibraryA("libAsn1.so");
  if (module == nullptr) {
    std::fprintf(stderr, "linkdemo: cannot load %s: error %u\n", target.c_str(),
                 static_cast<unsigned>(GetLastError()));
    return false;
  }
  auto reg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer"));
  const HRESULT hr = reg != nullptr ? reg() : E_FAIL;
  FreeLibrary(module);
  if (hr != S_OK) {
    const std::string why = platform::RegistryOpenError();
    std::fprintf(stderr, "linkdemo: registering the link server failed (%08X): %s\n",
                 static_cast<unsigned>(hr),
                 why.empty() ? "the registry refused a write" : why.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main() {
  std::printf("linkdemo: state root %s\n", platform::StateRoot().c_str());
  if (!InstallAndRegisterServer()) return 1;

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
    std::fprintf(stderr, "linkdemo: %s\n", error.c_str());
    return 1;
  }
  pbxsim::CallRoad road;
  road.SetAfterMakeCall(&EventsOfTheCall);
  pbxsim::PbxSimulator sim(*script);
  sim.SetResponder(road.Responder());
  if (!sim.Start(0, &error)) {
    std::fprintf(stderr, "linkdemo: simulator: %s\n", error.c_str());
    return 1;
  }
  std::printf("linkdemo: simulated PBX on 127.0.0.1:%u\n", sim.Port());

  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const char* pw = std::getenv("LINKDEMO_PASSWORD");
  DemoClient client(Text(pw != nullptr ? pw : "demo"));
  bool ok = false;
  if (!client.Create()) {
    std::fprintf(stderr, "linkdemo: creating Asn1Connection failed %08X\n",
                 static_cast<unsigned>(GetLastError()));
  } else {
    client.Link()->put_CstaPhase(3);
    BSTR host = SysAllocString(u"127.0.0.1");
    const HRESULT hr = client.Link()->ReqTcpConnection(sim.Port(), host);
    SysFreeString(host);
    if (hr != S_OK) {
      std::fprintf(stderr, "linkdemo: ReqTcpConnection failed %08X\n", static_cast<unsigned>(hr));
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
      if (timed_out) std::printf("linkdemo: no answer within 10 s\n");
      ok = client.Succeeded();
    }
  }
  client.ReleaseConnection();
  CoUninitialize();
  sim.Stop();
  if (ok) {
    std::printf("linkdemo: association accepted, %d ROSE results, %d event reports, link closed\n",
                client.Results(), client.Events());
    return 0;
  }
  std::printf("linkdemo: the session did not complete\n");
  return 1;
}
