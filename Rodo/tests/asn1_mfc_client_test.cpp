// A client of the link server from end to end: the server loaded by CLSID from the plug-in
// directory, the client's sink on a thread of its own that runs a message loop, the association
// and ROSE traffic with the simulated PBX over TCP.
#include "Rodo/asn1_mfc_client.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "csta/msg/tests/association.h"
#include "platform/messages.h"
#include "platform/modules.h"
#include "platform/tests/plugin_files.h"
#include "platform/threads.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/support/pbx_messages.h"

namespace {

using Log = std::vector<std::string>;
using pbxsim::Bytes;
using zudazad::testing::kMonitorStart;
using zudazad::testing::kMonitorStartResult;
using zudazad::testing::kSystemStatus;
using zudazad::testing::kSystemStatusResult;
constexpr pbxsim::Millis kWait(10000);

std::string Hex(DWORD v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

// Hex without blanks, as a script's patterns are written.
std::string Compact(std::string hex) {
  std::erase(hex, ' ');
  return hex;
}

std::string ServerPath() { return platform::PluginDirectory() + "/libAsn1.so"; }

// Puts the server into the plug-in directory (once: a loaded library is never overwritten) and
// registers or unregisters it through its own exports.
void Register(bool on) {
  static const bool installed =
      (platform::testing::InstallPlugin(ASN1_SERVER_FILE, "libAsn1.so"), true);
  ASSERT_TRUE(installed);
  HMODULE module = LoadLibraryA("libAsn1.so");
  ASSERT_NE(module, nullptr);
  auto fn = reinterpret_cast<HRESULT (*)()>(
      GetProcAddress(module, on ? "DllRegisterServer" : "DllUnregisterServer"));
  ASSERT_NE(fn, nullptr);
  ASSERT_EQ(fn(), S_OK);
  FreeLibrary(module);
}

bool ServerLoaded() {
  void* handle = dlopen(ServerPath().c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return false;
  dlclose(handle);
  return true;
}

Bytes Encode(const CSTA3V6::CSTAMsg& msg) {
  Bytes out(CSTA3V6::CSTAMsg::kEncodeBlockSize);
  out.resize(msg.Encode(out.data(), out.size()));
  return out;
}

Bytes Octets(const CSTA3V6::AsnOcts& o) {
  return o.data ? Bytes(o.data, o.data + o.length) : Bytes();
}

// The traffic of the test, as the simulated PBX and the client see it.
const Bytes kLoginName = {'T', 'A', 'P', 'I', 'H', 'O', 'S', 'T'};
const Bytes kPassword = {'s', 'e', 'c', 'r', 'e', 't'};
const Bytes kApsStamp = {'A', 'P', 'S', '-', '7'};

// The client: associates after Connect, answers the system status, starts a monitor and, with
// its result, reads the queue state and closes. Every event is written down with its thread.
class EndToEndClient : public CAsn1MfcClient {
 public:
  void OnConnect() override {
    Note("Connect");
    Bytes aarq = Encode(CSTA3V6::Aarq(kLoginName, kPassword));
    Request(aarq, 1);
  }
  void OnDisconnect(DWORD dwCause) override { Note("Disconnect " + Hex(dwCause)); }
  void OnSend(HRESULT hResult, ULONG ulReqId) override {
    Note("Send " + Hex(static_cast<DWORD>(hResult)) + " " + std::to_string(ulReqId));
  }
  void OnError(DWORD dwError) override { Note("Error " + Hex(dwError)); }
  void OnReceive(HRESULT hResult, BYTE* pData, LONG nLen) override {
    const Bytes message(pData, pData + nLen);
    if (FAILED(hResult) || message.empty()) {
      Note("Receive " + Hex(static_cast<DWORD>(hResult)));
      return;
    }
    if (message[0] == 0x61) {  // [APPLICATION 1]: the AARE, read with the codec
      CSTA3V6::CSTAMsg msg;
      if (!CSTA3V6::CSTAMsg::Decode(msg, pData, static_cast<std::size_t>(nLen)) ||
          msg.choiceId != CSTA3V6::CSTAMsg::aCSECid) {
        Note("AARE undecodable " + pbxsim::ToHex(message));
        return;
      }
      const auto& aare = CSTA3V6::testing::Apdu<CSTA3V6::AARE_apdu>(msg);
      const auto& auth = CSTA3V6::testing::AuthenticationOf(*aare.responding_authentication_value);
      aps_stamp = Octets(auth.responding_authentication->aps_stamp);
      Note("AARE result " + std::to_string(static_cast<std::int32_t>(aare.result)));
      return;
    }
    Note("ROSE " + pbxsim::ToHex(message));
    if (message == kSystemStatus) {
      Request(kSystemStatusResult, 2);
      Request(kMonitorStart, 3);
    } else if (message == kMonitorStartResult) {
      IQueueInfo* queue = nullptr;
      if (SUCCEEDED(m_pAsn1Connection->QueryInterface(IID_IQueueInfo,
                                                      reinterpret_cast<void**>(&queue)))) {
        queue->GetQueueCurrentStatus(&queued);
        queue->GetQueueHighWaterMark(&high_water_mark);
        queue->Release();
      }
      m_pAsn1Connection->CloseConnection();
      PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 0, 0);
    }
  }

  void Request(const Bytes& message, ULONG id) {
    const HRESULT hr = m_pAsn1Connection->ReqSend(const_cast<BYTE*>(message.data()),
                                                  static_cast<LONG>(message.size()), id);
    if (hr != S_OK) Note("ReqSend " + std::to_string(id) + " " + Hex(static_cast<DWORD>(hr)));
  }
  void Note(const std::string& text) {
    log.push_back(text);
    threads.push_back(GetCurrentThreadId());
  }
  IAsn1Connection* Link() { return m_pAsn1Connection; }
  LONG Refs() {
    AddRef();
    return static_cast<LONG>(Release());
  }

  Log log;
  std::vector<DWORD> threads;
  Bytes aps_stamp;
  INT queued = -1;
  INT high_water_mark = -1;
};

TEST(Asn1MfcClient, AssociatesAndExchangesRoseTrafficWithEveryEventOnTheSinkThread) {
  Register(true);
  const Bytes aare = Encode(CSTA3V6::Aare(0, 0, kApsStamp, {'V', '3'}));
  std::string error;
  auto script = pbxsim::Script::Parse("define AARE " + pbxsim::ToHex(aare) + "\n" +
                                          "on A1??020102020147 reply " +
                                          pbxsim::ToHex(kMonitorStartResult) + "\n" +
                                          "expect 60\n"
                                          "send $AARE\n"
                                          "send " +
                                          pbxsim::ToHex(kSystemStatus) + "\n" + "expect " +
                                          Compact(pbxsim::ToHex(kSystemStatusResult)) + "\n",
                                      &error);
  ASSERT_TRUE(script) << error;
  pbxsim::PbxSimulator sim(*script);
  ASSERT_TRUE(sim.Start());

  EndToEndClient client;
  std::promise<DWORD> sink_thread;
  std::promise<void> finished;
  std::thread sink([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    sink_thread.set_value(GetCurrentThreadId());
    // As the clients do: the sink on this thread, phase 3, no queue limit, then the line.
    if (!client.Create()) {
      client.Note("Create " + Hex(GetLastError()));
    } else {
      client.Link()->put_CstaPhase(3);
      client.Link()->put_OutputQueueSize(-1);
      BSTR host = SysAllocString(u"127.0.0.1");
      const HRESULT hr = client.Link()->ReqTcpConnection(sim.Port(), host);
      SysFreeString(host);
      if (hr != S_OK) client.Note("ReqTcpConnection " + Hex(static_cast<DWORD>(hr)));
      MSG m;
      if (hr == S_OK) {
        while (GetMessageA(&m, nullptr, 0, 0)) DispatchMessageA(&m);
      }
    }
    client.ReleaseConnection();
    CoUninitialize();
    finished.set_value();
  });
  const DWORD sink_id = sink_thread.get_future().get();
  auto done = finished.get_future();
  if (done.wait_for(kWait) != std::future_status::ready) {
    PostThreadMessageA(sink_id, WM_QUIT, 0, 0);
    ADD_FAILURE() << "the exchange did not end";
  }
  sink.join();

  const std::string monitor_result = "ROSE " + pbxsim::ToHex(kMonitorStartResult);
  EXPECT_EQ(client.log, (Log{"Connect", "Send 00000000 1", "AARE result 0",
                             "ROSE " + pbxsim::ToHex(kSystemStatus), "Send 00000000 2",
                             "Send 00000000 3", monitor_result}));
  for (DWORD id : client.threads) EXPECT_EQ(id, sink_id);
  EXPECT_EQ(client.aps_stamp, kApsStamp);
  // Nothing waits at the end; at most the two messages sent back to back ever waited (behind a
  // message in flight or the pacing timer of the default interval).
  EXPECT_EQ(client.queued, 0);
  EXPECT_GE(client.high_water_mark, 0);
  EXPECT_LE(client.high_water_mark, 2);

  // The PBX got the AARQ as the codec encodes it, then the two ROSE messages; the line is closed.
  auto peer = sim.WaitForConnection(0, kWait);
  ASSERT_TRUE(peer);
  EXPECT_TRUE(peer->WaitForScriptEnd(kWait)) << peer->ScriptError();
  EXPECT_TRUE(peer->WaitForClosed(kWait));
  EXPECT_EQ(peer->Messages(), (std::vector<Bytes>{Encode(CSTA3V6::Aarq(kLoginName, kPassword)),
                                                  kSystemStatusResult, kMonitorStart}));
  EXPECT_EQ(client.Refs(), 0) << "the link still holds the sink";
}

TEST(Asn1MfcClient, CreateFailsWithTheReasonWhenTheServerIsNotRegistered) {
  Register(false);
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  EndToEndClient client;
  SetLastError(0);
  EXPECT_FALSE(client.Create());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(REGDB_E_CLASSNOTREG));
  EXPECT_EQ(client.Link(), nullptr);
  client.ReleaseConnection();  // nothing to release
  CoUninitialize();
}

TEST(Asn1MfcClient, TheSinkIsHeldOnlyWhileTheLinkLivesAndTheClientOutlivesItsLastRelease) {
  Register(true);
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  {
    EndToEndClient client;
    ASSERT_TRUE(client.Create());
    ASSERT_NE(client.Link(), nullptr);
    EXPECT_EQ(client.Refs(), 1);
    IUnknown* sink = nullptr;
    ASSERT_EQ(client.Link()->get_EventSink(&sink), S_OK);
    EXPECT_EQ(static_cast<void*>(sink),
              static_cast<void*>(static_cast<IAsn1ConnectionEvent*>(&client)));
    sink->Release();
    client.ReleaseConnection();
    EXPECT_EQ(client.Link(), nullptr);
    EXPECT_EQ(client.Refs(), 0);
    EXPECT_EQ(client.Release(), static_cast<ULONG>(-1)) << "a release past zero deletes nothing";
    client.AddRef();

    // A second link object; the destructor lets it go.
    ASSERT_TRUE(client.Create());
    EXPECT_EQ(client.Refs(), 1);
  }
  CoFreeUnusedLibraries();
  EXPECT_FALSE(ServerLoaded()) << "the link object outlived its client";
  CoUninitialize();
}

}  // namespace
