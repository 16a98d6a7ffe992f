// The send path over a real link: the link server loaded by CLSID from the plug-in directory,
// its events on a thread of their own with a message loop, the simulated PBX over TCP. The AARQ
// and an invoke go out through SendOutCstaData, the invoke's answer finds its entry for the
// switch it came from and completes the TAPI request; after the link is closed a send runs the
// switch's supervision once.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/send_path.h"
#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "platform/debug_output.h"
#include "platform/messages.h"
#include "platform/modules.h"
#include "platform/tests/plugin_files.h"
#include "platform/threads.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/support/pbx_messages.h"

namespace revi3de {
namespace {

using pbxsim::Bytes;
using zudazad::testing::kMonitorStart;
using zudazad::testing::kMonitorStartResult;
constexpr pbxsim::Millis kWait(10000);

const Bytes kLoginName = {'T', 'A', 'P', 'I', 'U', 'S', 'E', 'R'};
const Bytes kPassword = {'5', 'k', 'q', 'M', 'i', 'r', 'e', 'l'};

// The buffer starts at the full encode block size and is then cut to the length Encode returns, so
// an encoder that returns 0 yields an empty vector.
Bytes Encode(const CSTA3V6::CSTAMsg& msg) {
  Bytes out(CSTA3V6::CSTAMsg::kEncodeBlockSize);
  out.resize(msg.Encode(out.data(), out.size()));
  return out;
}

void RegisterServer() {
  // The comma expression lets a static initializer run the plug-in installation once per process.
  // The registration below it runs again on each call.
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

// Filled on the sink thread while the completion runs. The test reads it after joining that
// thread, so it needs no lock of its own.
std::vector<std::pair<DWORD, LONG>> g_completions;
void CALLBACK RecordCompletion(DRV_REQUESTID id, LONG result) {
  g_completions.emplace_back(id, result);
}

// Switch 0 of the engine, as the switch connector will hold it: the link object created by its
// class, and the sink of its events.
class Switch0 : public IAsn1ConnectionEvent, public SwitchLinkAccess {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IAsn1ConnectionEvent) {
      *ppv = static_cast<IAsn1ConnectionEvent*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The count does not own the object, which lives on the test's stack: reaching zero deletes
  // nothing. It is kept so that the test can check that the link gave back every reference it
  // took.
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  HRESULT Connect() override {
    OnConnect();
    return S_OK;
  }
  HRESULT Disconnect(HRESULT) override { return S_OK; }
  HRESULT Send(HRESULT hr, ULONG reqId) override {
    OnSend(hr, reqId);
    return S_OK;
  }
  HRESULT Receive(HRESULT hr, BYTE* data, LONG size) override {
    OnReceive(hr, data, size);
    return S_OK;
  }
  HRESULT Error(HRESULT) override { return S_OK; }
  HRESULT Phase2Login(BSTR, BSTR, DATE, DATE) override { return S_OK; }
  HRESULT RawTxBuffer(BYTE*, LONG) override { return S_OK; }
  HRESULT RawRxBuffer(BYTE*, LONG) override { return S_OK; }

  bool Create() {
    if (FAILED(CoCreateInstance(CLSID_Asn1Connection, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAsn1Connection, reinterpret_cast<void**>(&m_pAsn1Connection))))
      return false;
    return SUCCEEDED(m_pAsn1Connection->put_EventSink(static_cast<IAsn1ConnectionEvent*>(this)));
  }
  // The sink is taken out before the link is released, so that the link drops its reference to
  // this object. Clearing the pointer makes LinkOf(0) return null and a second call do nothing.
  void ReleaseConnection() {
    if (m_pAsn1Connection == nullptr) return;
    m_pAsn1Connection->put_EventSink(nullptr);
    m_pAsn1Connection->Release();
    m_pAsn1Connection = nullptr;
  }

  IAsn1Connection* LinkOf(DWORD id) override { return id == 0 ? m_pAsn1Connection : nullptr; }
  bool IsSwitchLinkLost(DWORD) override { return lost; }
  // Setting lost here is what limits the supervision to one run: the next refused send finds
  // IsSwitchLinkLost true and does not call this again.
  void SupervisionTimeOut(DWORD id) override {
    timeOuts.push_back(id);
    lost = true;
  }

  void OnConnect() {
    EngineLock lock;
    log.push_back("Connect");
    const Bytes aarq = Encode(CSTA3V6::Aarq(kLoginName, kPassword));
    // The extra log entry appears only when the send is refused, and it then breaks the comparison
    // with the expected sequence.
    if (!SendOutCstaData(aarq.data(), aarq.size(), 0, ASN1_REQID_AARQ)) log.push_back("AARQ?");
  }
  void OnSend(HRESULT hr, ULONG reqId) {
    EngineLock lock;
    log.push_back("Send " + std::to_string(hr) + " " + std::to_string(reqId));
    // Restarts the entry's age at the moment the invoke has really gone out. The check keeps
    // request IDs that are not invokes, such as the one of the AARQ, away from the table.
    if (SUCCEEDED(hr) && IsInvokeReqId(reqId)) ResetInvokeIDtableTickCountOnSend(reqId, 0);
  }
  void OnReceive(HRESULT hr, BYTE* data, LONG size) {
    EngineLock lock;
    // Five bytes are the least the code below needs, since it reads the invoke ID from data[4].
    if (FAILED(hr) || size < 5) return;
    if (data[0] == 0x61) {  // the AARE: the association is up, start a monitor
      log.push_back("AARE");
      // The ID is encoded in the fixed bytes of kMonitorStart, so the counter is set to make the
      // next drawn ID match it: 1 gives 2.
      SetInvokeIDCounter(1);
      const DWORD id = GetNextInvokeID();  // 2, the ID inside kMonitorStart
      SendOutCstaData(kMonitorStart.data(), kMonitorStart.size(), 0, id);
      // Recording after the send is in order because the engine lock is held over both: OnReceive
      // takes the same lock, so the answer cannot be looked up before the entry exists. 0x99 is
      // the request ID that the completion must report.
      RecordInvokeIDtable(id, 71, 0x99, 0, 0, 0);
      return;
    }
    if (data[0] == 0xA2) {  // a result: its invoke ID is the first element
      // With a one-byte length and a one-byte ID the message reads A2, length, 02, 01, ID, which
      // puts the ID at index 4.
      const DWORD id = data[4];
      log.push_back("Result " + std::to_string(id));
      // Looked up before the completion: afterwards the entry may be free, and a null result would
      // no longer show that the switch was compared.
      matchedOtherSwitch = FindInvokeIDtableEntry(id, 1) != nullptr;
      if (FindInvokeIDtableEntry(id, 0) != nullptr) asyncCompletion(id, 0);
      // Read while the connection is still open, before the close below.
      queueLevel = ASN1Connector_GetQueueCurrentStatus(0);
      m_pAsn1Connection->CloseConnection();
      // The link is down now: a send is refused and runs the supervision at once, once only.
      sentAfterClose = SendOutCstaData(kMonitorStart.data(), kMonitorStart.size(), 0, 3);
      // By now lost is true, so this refusal must add no second entry to timeOuts.
      SendOutCstaData(kMonitorStart.data(), kMonitorStart.size(), 0, 4);
      // Ends the GetMessageA loop of the sink thread, on which this event is handled.
      PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 0, 0);
    }
  }

  IAsn1Connection* m_pAsn1Connection = nullptr;
  std::atomic<LONG> refs{0};
  std::vector<std::string> log;
  std::vector<DWORD> timeOuts;
  bool lost = false;
  // This flag and the two members after it start with values the test rejects, so an exchange that
  // stops before the result cannot pass by default.
  bool matchedOtherSwitch = true;
  bool sentAfterClose = true;
  int queueLevel = -100;
};

TEST(SendPathLink, AnInvokeGoesOutAndItsAnswerCompletesTheRequestOfItsSwitch) {
  RegisterServer();
  ResetWholeInvokeIDtable();
  SetAsyncCompletionProc(RecordCompletion);
  SetTraceSwitch(true);
  const Bytes aare = Encode(CSTA3V6::Aare(0, 0, {'A', 'P', 'S'}, {'V', '3'}));
  std::string error;
  // The first step names just the leading byte 60 of the AARQ; the whole message is compared at
  // the end through peer->Messages().
  auto script = pbxsim::Script::Parse("expect 60\nsend " + pbxsim::ToHex(aare) + "\nexpect " +
                                          pbxsim::ToHex(kMonitorStart) + "\nsend " +
                                          pbxsim::ToHex(kMonitorStartResult) + "\n",
                                      &error);
  ASSERT_TRUE(script) << error;
  pbxsim::PbxSimulator sim(*script);
  ASSERT_TRUE(sim.Start());

  Switch0 sw;
  SetSwitchLinkAccess(&sw);
  platform::DebugOutputCapture output;
  std::promise<DWORD> sinkThread;
  std::promise<void> finished;
  std::thread sink([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // Published before anything can fail, so that the test thread has an ID to post WM_QUIT to.
    sinkThread.set_value(GetCurrentThreadId());
    if (sw.Create()) {
      sw.LinkOf(0)->put_CstaPhase(3);
      BSTR host = SysAllocString(u"127.0.0.1");
      const HRESULT hr = sw.LinkOf(0)->ReqTcpConnection(sim.Port(), host);
      SysFreeString(host);
      MSG m;
      // Without an accepted connection request no event would come to post the quit, so the loop
      // is skipped and the thread ends at once.
      if (hr == S_OK) {
        while (GetMessageA(&m, nullptr, 0, 0)) DispatchMessageA(&m);
      }
    }
    {
      // The inner scope gives the lock back, and the link is released, before COM is shut down on
      // this thread.
      EngineLock lock;
      sw.ReleaseConnection();
    }
    CoUninitialize();
    finished.set_value();
  });
  const DWORD sinkId = sinkThread.get_future().get();
  auto done = finished.get_future();
  if (done.wait_for(kWait) != std::future_status::ready) {
    // The quit lets the join below return after a time-out. The failure is a non-fatal one because
    // leaving here with the thread still joinable would terminate the process.
    PostThreadMessageA(sinkId, WM_QUIT, 0, 0);
    ADD_FAILURE() << "the exchange did not end";
  }
  sink.join();
  // sw and the callback's use end with this test, so the engine's global pointers to them are
  // cleared first.
  SetSwitchLinkAccess(nullptr);
  SetAsyncCompletionProc(nullptr);

  // The two sends made after the close leave no "Send" entry, because they are refused before the
  // link takes them.
  const std::vector<std::string> expected = {"Connect", "Send 0 " + std::to_string(ASN1_REQID_AARQ),
                                             "AARE", "Send 0 2", "Result 2"};
  EXPECT_EQ(sw.log, expected);
  EXPECT_EQ(g_completions, (std::vector<std::pair<DWORD, LONG>>{{0x99, 0}}));
  EXPECT_FALSE(sw.matchedOtherSwitch);
  EXPECT_EQ(provider.InvokeIDtable[2].bInUse, 0u);
  EXPECT_EQ(sw.refs.load(), 0) << "the link still holds the sink";
  EXPECT_GE(sw.queueLevel, 0);
  EXPECT_FALSE(sw.sentAfterClose);
  EXPECT_EQ(sw.timeOuts, std::vector<DWORD>{0});

  auto peer = sim.WaitForConnection(0, kWait);
  ASSERT_TRUE(peer);
  EXPECT_TRUE(peer->WaitForScriptEnd(kWait)) << peer->ScriptError();
  EXPECT_EQ(peer->Messages(),
            (std::vector<Bytes>{Encode(CSTA3V6::Aarq(kLoginName, kPassword)), kMonitorStart}));
  const std::string trace = output.Joined();
  // Shows that the hex trace was written at all; without it the missing password in the next check
  // would prove nothing.
  EXPECT_NE(trace.find("SendOutCstaData: SwitchID: 0,  len: "), std::string::npos);
  EXPECT_EQ(trace.find(BytesToHexString(kPassword.data(), kPassword.size())), std::string::npos);
  ResetWholeInvokeIDtable();
}

}  // namespace
}  // namespace revi3de
