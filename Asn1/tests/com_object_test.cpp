// The link server as its clients see it: the module installed in the plug-in directory and
// registered by its own export, objects created by CLSID, events on the sink's thread.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Asn1/asn1_connection.h"
#include "platform/clock.h"
#include "platform/event_log.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/tests/plugin_files.h"
#include "platform/winsock.h"
#include "testing/fakecapi/fake_capi.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/pbxsim/v24_peer.h"
#include "testing/support/hex.h"

namespace {

using Log = std::vector<std::string>;
constexpr pbxsim::Millis kWait(10000);

using zudazad::testing::HexWord;

// A client's sink that writes down every event, with the thread it came on.
class RecordingSink : public IAsn1ConnectionEvent {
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
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  HRESULT Connect() override { return Note("Connect"); }
  HRESULT Disconnect(HRESULT h) override { return Note("Disconnect " + HexWord(h)); }
  HRESULT Send(HRESULT h, ULONG id) override {
    return Note("Send " + HexWord(h) + " " + std::to_string(id));
  }
  HRESULT Receive(HRESULT h, BYTE* data, LONG size) override {
    received.emplace_back(data, data + size);
    return Note("Receive " + HexWord(h) + " " + std::to_string(size));
  }
  HRESULT Error(HRESULT h) override { return Note("Error " + HexWord(h)); }
  HRESULT Phase2Login(BSTR stamp, BSTR part, DATE created, DATE) override {
    std::string text = "Phase2Login";
    for (BSTR s : {stamp, part}) {
      text += ' ';
      for (const OLECHAR* c = s; c && *c; ++c) text += static_cast<char>(*c);
    }
    if (created == -1.0) text += " no-date";
    return Note(text);
  }
  HRESULT RawTxBuffer(BYTE*, LONG size) override { return Note("RawTx " + std::to_string(size)); }
  HRESULT RawRxBuffer(BYTE*, LONG size) override { return Note("RawRx " + std::to_string(size)); }

  HRESULT Note(const std::string& text) {
    log.push_back(text);
    threads.push_back(GetCurrentThreadId());
    return S_OK;
  }
  Log Take() {
    Log out;
    out.swap(log);
    return out;
  }

  int refs = 0;
  Log log;
  std::vector<DWORD> threads;
  std::vector<pbxsim::Bytes> received;
};

// A sink that speaks only the dispatch form of the events.
class DispatchOnlySink : public IAsn1ConnectionEventDisp {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAsn1ConnectionEventDisp) {
      *ppv = static_cast<IAsn1ConnectionEventDisp*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  HRESULT GetTypeInfoCount(UINT*) override { return ++calls, E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return ++calls, E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return ++calls, E_NOTIMPL;
  }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return ++calls, E_NOTIMPL;
  }
  int refs = 0;
  int calls = 0;
};

// A sink that answers neither event interface.
class NoSink : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (riid == IID_IUnknown) {
      *ppv = this;
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
};

void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

bool PumpUntil(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + kWait;
  while (std::chrono::steady_clock::now() < limit) {
    Pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return done();
}

BSTR Text(const char16_t* text) { return SysAllocString(text); }

using RegisterFn = HRESULT (*)();

class Asn1Server : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    path_ = platform::testing::InstallPlugin(ASN1_SERVER_FILE, "libAsn1.so");
    ASSERT_EQ(Call("DllRegisterServer"), S_OK);
  }
  static HRESULT Call(const char* name) {
    HMODULE module = LoadLibraryA("libAsn1.so");
    if (!module) return E_FAIL;
    auto fn = reinterpret_cast<RegisterFn>(GetProcAddress(module, name));
    const HRESULT hr = fn ? fn() : E_FAIL;
    FreeLibrary(module);
    return hr;
  }
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_EQ(CoCreateInstance(CLSID_Asn1Connection, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IAsn1Connection, reinterpret_cast<void**>(&link)),
              S_OK);
  }
  void TearDown() override {
    if (link) {
      link->put_EventSink(nullptr);
      link->Release();
    }
    Pump();
    CoFreeUnusedLibraries();
    CoUninitialize();
  }
  void Connect(pbxsim::PbxSimulator& sim) {
    ASSERT_TRUE(sim.Start());
    ASSERT_EQ(link->put_EventSink(&sink), S_OK);
    ASSERT_EQ(link->put_OutputQueueSize(-1), S_OK);
    ASSERT_EQ(link->put_TransmissionInterval(0), S_OK);
    BSTR host = Text(u"127.0.0.1");
    ASSERT_EQ(link->ReqTcpConnection(sim.Port(), host), S_OK);
    SysFreeString(host);
    ASSERT_TRUE(PumpUntil([&] { return !sink.log.empty(); }));
    ASSERT_EQ(sink.Take(), Log{"Connect"});
    peer = sim.WaitForConnection(0, kWait);
    ASSERT_TRUE(peer);
  }

  static std::string path_;
  IAsn1Connection* link = nullptr;
  RecordingSink sink;
  std::shared_ptr<pbxsim::SimConnection> peer;
};
std::string Asn1Server::path_;

TEST_F(Asn1Server, ANewObjectHasItsDefaults) {
  SHORT phase = 0, raw = 7;
  LONG nacks = 0, queue = 7, interval = 0;
  ULONG timeout = 0;
  BSTR capi = nullptr;
  EXPECT_EQ(link->get_CstaPhase(&phase), S_OK);
  EXPECT_EQ(link->get_V24NackCounter(&nacks), S_OK);
  EXPECT_EQ(link->get_V24AckTimeout(&timeout), S_OK);
  EXPECT_EQ(link->get_CapiDllName(&capi), S_OK);
  EXPECT_EQ(link->get_RawDataEvent(&raw), S_OK);
  EXPECT_EQ(link->get_OutputQueueSize(&queue), S_OK);
  EXPECT_EQ(link->get_TransmissionInterval(&interval), S_OK);
  EXPECT_EQ(phase, -1);
  EXPECT_EQ(nacks, 4);
  EXPECT_EQ(timeout, 20000u);
  ASSERT_NE(capi, nullptr);
  EXPECT_EQ(std::u16string(capi, SysStringLen(capi)), u"CAPI2032.DLL");
  SysFreeString(capi);
  EXPECT_EQ(raw, 0);
  EXPECT_EQ(queue, 0);
  EXPECT_EQ(interval, 100);
  IUnknown* none = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(link->get_EventSink(&none), S_OK);
  EXPECT_EQ(none, nullptr);
}

TEST_F(Asn1Server, PropertiesAreStoredAsGivenAndOnlyThePhaseIsChecked) {
  EXPECT_EQ(link->put_V24NackCounter(-3), S_OK);
  EXPECT_EQ(link->put_V24AckTimeout(0xFFFFFFFFu), S_OK);
  EXPECT_EQ(link->put_RawDataEvent(-5), S_OK);
  EXPECT_EQ(link->put_OutputQueueSize(-9), S_OK);
  EXPECT_EQ(link->put_TransmissionInterval(-1), S_OK);
  EXPECT_EQ(link->put_CapiDllName(nullptr), S_OK);
  LONG nacks = 0, queue = 0, interval = 0;
  ULONG timeout = 0;
  SHORT raw = 0;
  BSTR capi = Text(u"x");
  link->get_V24NackCounter(&nacks);
  link->get_V24AckTimeout(&timeout);
  link->get_RawDataEvent(&raw);
  link->get_OutputQueueSize(&queue);
  link->get_TransmissionInterval(&interval);
  SysFreeString(capi);
  link->get_CapiDllName(&capi);
  EXPECT_EQ(nacks, -3);
  EXPECT_EQ(timeout, 0xFFFFFFFFu);
  EXPECT_EQ(raw, 1);
  EXPECT_EQ(queue, -9);
  EXPECT_EQ(interval, -1);
  EXPECT_EQ(capi, nullptr);

  for (SHORT bad : {SHORT{1}, SHORT{6}, SHORT{0}, SHORT{-1}})
    EXPECT_EQ(link->put_CstaPhase(bad), E_FAIL) << bad;
  for (SHORT good : {SHORT{2}, SHORT{4}, SHORT{5}, SHORT{3}})
    EXPECT_EQ(link->put_CstaPhase(good), S_OK) << good;
}

TEST_F(Asn1Server, InterfacesAndTheirIdentity) {
  IUnknown* unknown = nullptr;
  IDispatch* dispatch = nullptr;
  IQueueInfo* queue = nullptr;
  ISupportErrorInfo* errors = nullptr;
  ASSERT_EQ(link->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  ASSERT_EQ(link->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
  ASSERT_EQ(link->QueryInterface(IID_IQueueInfo, reinterpret_cast<void**>(&queue)), S_OK);
  ASSERT_EQ(link->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&errors)), S_OK);
  EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(link));
  EXPECT_EQ(static_cast<void*>(dispatch), static_cast<void*>(link));
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(queue->QueryInterface(IID_IAsn1ConnectionEvent, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);

  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IAsn1Connection), S_OK);
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IQueueInfo), S_FALSE);

  struct Name {
    const char16_t* name;
    DISPID id;
  } names[] = {{u"EventSink", 1},
               {u"cstaphase", 2},
               {u"Version", 8},
               {u"TransmissionInterval", 9},
               {u"ReqTcpConnection", 10},
               {u"ReqPhase2Logoff", 17},
               {u"GetQueueCurrentStatus", 3}};
  for (const Name& n : names) {
    std::u16string text = n.name;
    LPOLESTR one = text.data();
    DISPID id = 0;
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, &one, 1, 0, &id), S_OK);
    EXPECT_EQ(id, n.id);
  }
  std::u16string unknown_name = u"Dial";
  LPOLESTR one = unknown_name.data();
  DISPID id = 0;
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, &one, 1, 0, &id), static_cast<HRESULT>(0x80020006u));
  EXPECT_EQ(id, -1);

  errors->Release();
  queue->Release();
  dispatch->Release();
  unknown->Release();
}

// A CSTA block of Phase 3 as it travels in one user-user element.
pbxsim::Bytes S0Block(const pbxsim::Bytes& data) {
  pbxsim::Bytes b{0x26, static_cast<BYTE>(0x80 | (data.size() >> 8)),
                  static_cast<BYTE>(data.size())};
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

TEST_F(Asn1Server, AnS0ConnectionAssociatesExchangesMessagesAndCloses) {
  auto& pbx = fakecapi::FakeCapi::Instance();
  pbx.Install({}, "CAPI2032.DLL");
  ASSERT_EQ(link->put_EventSink(&sink), S_OK);
  ASSERT_EQ(link->put_OutputQueueSize(-1), S_OK);
  ASSERT_EQ(link->put_TransmissionInterval(0), S_OK);
  BSTR number = Text(u"4711");
  ASSERT_EQ(link->ReqS0Connection(1, number), S_OK);
  SysFreeString(number);
  ASSERT_TRUE(PumpUntil([&] { return !sink.log.empty(); }));
  ASSERT_EQ(sink.Take(), Log{"Connect"});
  const auto connects = pbx.SentOf(0x8002);
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(pbxsim::Bytes(connects[0].begin() + 14, connects[0].begin() + 20),
            (pbxsim::Bytes{0x05, 0x81, '4', '7', '1', '1'}));

  const pbxsim::Bytes aarq{0x60, 0x0B, 0xA1, 0x09, 0x06, 0x07, 0x2B,
                           0x0C, 0x00, 0x81, 0x5A, 0x81, 0x48};
  const pbxsim::Bytes aare{0x61, 0x10, 0xA1, 0x09, 0x06, 0x07, 0x2B, 0x0C, 0x00,
                           0x81, 0x5A, 0x81, 0x48, 0xA2, 0x03, 0x02, 0x01, 0x00};
  const pbxsim::Bytes status{0xA1, 0x0C, 0x02, 0x01, 0x01, 0x02, 0x02,
                             0x00, 0xD3, 0x30, 0x03, 0x0A, 0x01, 0x02};
  const pbxsim::Bytes result{0xA2, 0x0B, 0x02, 0x01, 0x01, 0x30, 0x06,
                             0x02, 0x02, 0x00, 0xD3, 0x05, 0x00};
  pbxsim::Bytes copy = aarq;
  ASSERT_EQ(link->ReqSend(copy.data(), static_cast<LONG>(copy.size()), 1), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return sink.log.size() >= 1; }));
  EXPECT_EQ(sink.Take(), Log{"Send 00000000 1"});
  pbx.SendUserData(S0Block(aare));
  pbx.SendUserData(S0Block(status));
  ASSERT_TRUE(PumpUntil([&] { return sink.log.size() >= 2; }));
  EXPECT_EQ(sink.Take(), (Log{"Receive 00000000 18", "Receive 00000000 14"}));
  EXPECT_EQ(sink.received.at(0), aare);
  EXPECT_EQ(sink.received.at(1), status);
  copy = result;
  ASSERT_EQ(link->ReqSend(copy.data(), static_cast<LONG>(copy.size()), 2), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return sink.log.size() >= 1; }));
  EXPECT_EQ(sink.Take(), Log{"Send 00000000 2"});
  EXPECT_EQ(pbx.UserData(), (std::vector<pbxsim::Bytes>{S0Block(aarq), S0Block(result)}));

  EXPECT_EQ(link->CloseConnection(), S_OK);
  EXPECT_EQ(pbx.SentOf(0x8004).size(), 1u);  // DISCONNECT_REQ
  EXPECT_EQ(pbx.Releases(), 1);
  Pump();
  EXPECT_TRUE(sink.log.empty());
  pbx.Uninstall("CAPI2032.DLL");
}

TEST_F(Asn1Server, SettingTheSink) {
  // Neither event interface: the second query's failure, and nothing changes.
  NoSink neither;
  EXPECT_EQ(link->put_EventSink(&neither), E_NOINTERFACE);

  EXPECT_EQ(link->put_EventSink(&sink), S_OK);
  EXPECT_EQ(sink.refs, 1);
  IUnknown* got = nullptr;
  EXPECT_EQ(link->get_EventSink(&got), S_OK);
  EXPECT_EQ(static_cast<void*>(got), static_cast<void*>(static_cast<IAsn1ConnectionEvent*>(&sink)));
  got->Release();

  // A dispatch-only sink is accepted and given back, replaces the other, and hears nothing.
  DispatchOnlySink disp;
  EXPECT_EQ(link->put_EventSink(&disp), S_OK);
  EXPECT_EQ(sink.refs, 0);
  EXPECT_EQ(link->get_EventSink(&got), S_OK);
  EXPECT_EQ(static_cast<void*>(got), static_cast<void*>(&disp));
  got->Release();
  pbxsim::PbxSimulator sim;
  ASSERT_TRUE(sim.Start());
  BSTR host = Text(u"127.0.0.1");
  ASSERT_EQ(link->ReqTcpConnection(sim.Port(), host), S_OK);
  SysFreeString(host);
  auto peer = sim.WaitForConnection(0, kWait);
  ASSERT_TRUE(peer);
  peer->SendMessage({0xA1, 0x03, 0x02, 0x01, 0x01});
  peer->Close();
  for (int i = 0; i < 50; ++i) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(disp.calls, 0);

  // None clears both.
  EXPECT_EQ(link->put_EventSink(nullptr), S_OK);
  EXPECT_EQ(disp.refs, 0);
  EXPECT_EQ(link->get_EventSink(&got), S_OK);
  EXPECT_EQ(got, nullptr);
}

TEST_F(Asn1Server, AConnectionRequestBeforeAnySinkHasNoWindow) {
  BSTR host = Text(u"127.0.0.1");
  EXPECT_EQ(link->ReqTcpConnection(1, host), static_cast<HRESULT>(0x80041005u));
  SysFreeString(host);
  BYTE byte = 0;
  EXPECT_EQ(link->ReqSend(&byte, 1, 1), static_cast<HRESULT>(0x80041002u));
}

// A request that fails in a system call returns that call's error as a failure HRESULT, never
// as a positive number that reads as success.
TEST_F(Asn1Server, AConnectionRequestFailingInTheSystemIsAFailureResult) {
  ASSERT_EQ(link->put_EventSink(&sink), S_OK);
  struct Case {
    const char16_t* host;
    bool without_winsock;
    HRESULT expected;
  } cases[] = {
      {u"no-such-host.invalid", false, HRESULT_FROM_WIN32(WSAEINVAL)},
      {nullptr, false, HRESULT_FROM_WIN32(WSAEINVAL)},
      {u"127.0.0.1", true, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
  };
  for (const Case& c : cases) {
    if (c.without_winsock) platform::UnregisterBuiltinModule("wsock32.dll");
    BSTR host = c.host ? Text(c.host) : nullptr;
    const HRESULT hr = link->ReqTcpConnection(1, host);
    SysFreeString(host);
    if (c.without_winsock)
      platform::RegisterBuiltinModule("wsock32.dll", platform::WinsockExports());
    EXPECT_TRUE(FAILED(hr)) << HexWord(static_cast<DWORD>(hr));
    EXPECT_EQ(hr, c.expected) << HexWord(static_cast<DWORD>(hr));
    SHORT phase = 0;
    link->get_CstaPhase(&phase);
    EXPECT_EQ(phase, -1);
  }
  Pump();
  EXPECT_TRUE(sink.log.empty());
}

TEST(Asn1FailureResult, EveryFailureIsNegative) {
  struct Case {
    DWORD code;
    HRESULT result;
  } cases[] = {
      {0, E_FAIL},
      {10054, static_cast<HRESULT>(0x80072746u)},
      {1117, static_cast<HRESULT>(0x8007045Du)},
      {0x80041005u, static_cast<HRESULT>(0x80041005u)},
      {static_cast<DWORD>(E_INVALIDARG), E_INVALIDARG},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Asn1FailureResult(c.code), c.result) << c.code;
    EXPECT_TRUE(FAILED(Asn1FailureResult(c.code))) << c.code;
  }
}

TEST_F(Asn1Server, ThePhaseIsThatOfTheRequestFromItsStartToTheClose) {
  pbxsim::PbxSimulator sim;
  EXPECT_EQ(link->put_CstaPhase(6), E_FAIL);  // the default 3 stays
  ASSERT_NO_FATAL_FAILURE(Connect(sim));
  SHORT phase = 0;
  link->get_CstaPhase(&phase);
  EXPECT_EQ(phase, 3);
  EXPECT_EQ(link->CloseConnection(), S_OK);
  link->get_CstaPhase(&phase);
  EXPECT_EQ(phase, -1);
  EXPECT_EQ(link->CloseConnection(), S_OK);
}

TEST_F(Asn1Server, LoginRequestsOnAPhase3Connection) {
  pbxsim::PbxSimulator sim;
  ASSERT_NO_FATAL_FAILURE(Connect(sim));
  BYTE password[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  EXPECT_EQ(link->ReqPhase2SysLogin(password, 13, 1), static_cast<HRESULT>(0x80041006u));
  EXPECT_EQ(link->ReqPhase2SysLogin(password, 12, 2), static_cast<HRESULT>(0x8004100Au));
  BSTR user = Text(u"0123456789ABCDEF");  // 16 bytes
  BSTR pwd = Text(u"pw");
  EXPECT_EQ(link->ReqPhase2UserLogin(user, pwd, 3), static_cast<HRESULT>(0x80041006u));
  SysFreeString(user);
  user = Text(u"user");
  EXPECT_EQ(link->ReqPhase2UserLogin(user, pwd, 4), static_cast<HRESULT>(0x8004100Au));
  EXPECT_EQ(link->ReqPhase2UserLogin(nullptr, nullptr, 5), static_cast<HRESULT>(0x8004100Au));
  SysFreeString(user);
  SysFreeString(pwd);
  EXPECT_EQ(link->ReqPhase2Logoff(6), static_cast<HRESULT>(0x8004100Au));
  // Nothing went out, no event came.
  BYTE message[] = {0xA1, 0x03, 0x02, 0x01, 0x07};
  ASSERT_EQ(link->ReqSend(message, sizeof message, 7), S_OK);
  auto got = peer->WaitForMessage(kWait);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, pbxsim::Bytes(message, message + sizeof message));
  ASSERT_TRUE(PumpUntil([&] { return !sink.log.empty(); }));
  EXPECT_EQ(sink.Take(), Log{"Send 00000000 7"});
}

TEST_F(Asn1Server, Phase2LoginOnAPhase2Connection) {
  pbxsim::PbxSimulator sim;
  sim.SetFraming(pbxsim::Framing::kPhase2);
  ASSERT_EQ(link->put_CstaPhase(2), S_OK);
  ASSERT_NO_FATAL_FAILURE(Connect(sim));
  SHORT phase = 0;
  link->get_CstaPhase(&phase);
  EXPECT_EQ(phase, 2);
  BYTE password[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  EXPECT_EQ(link->ReqPhase2SysLogin(password, 13, 1), static_cast<HRESULT>(0x80041006u));
  ASSERT_EQ(link->ReqPhase2SysLogin(password, 12, 2), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return sink.log.size() >= 2; }));
  EXPECT_EQ(sink.Take(), (Log{"Send 00000000 2", "Phase2Login SIMPBX P30152-SIM no-date"}));
  ASSERT_EQ(link->ReqPhase2Logoff(3), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return !sink.log.empty(); }));
  EXPECT_EQ(sink.Take(), Log{"Send 00000000 3"});
  std::vector<pbxsim::Bytes> sysLogin = {pbxsim::Bytes{0x20, 0x00, 0x0D, 0x01}};
  sysLogin[0].insert(sysLogin[0].end(), password, password + 12);
  sysLogin.push_back({0x20, 0x02, 0x00});
  ASSERT_TRUE(PumpUntil([&] { return peer->ControlFrames().size() == 2; }));
  EXPECT_EQ(peer->ControlFrames(), sysLogin);
}

// A client on a serial line: the port by its COM name, the protocol settings of the object.
TEST_F(Asn1Server, AV24ConnectionCarriesMessagesBothWays) {
  auto script = pbxsim::Script::Parse("on 60 reply 61 03 A2 01 00\n");
  ASSERT_TRUE(script);
  pbxsim::V24Peer pbx(pbxsim::Framing::kPhase3, std::make_shared<pbxsim::Script>(*script));
  std::string error;
  ASSERT_TRUE(pbx.Start(&error)) << error;
  ::setenv("ZUDAZAD_COM6", pbx.TerminalPath().c_str(), 1);
  ASSERT_EQ(link->put_EventSink(&sink), S_OK);
  ASSERT_EQ(link->put_TransmissionInterval(0), S_OK);
  ASSERT_EQ(link->put_V24AckTimeout(5000), S_OK);
  BSTR port = Text(u"COM6");
  EXPECT_EQ(link->ReqV24Connection(port, 38400), S_OK);
  SysFreeString(port);
  ::unsetenv("ZUDAZAD_COM6");
  ASSERT_TRUE(PumpUntil([&] { return !sink.log.empty(); }));
  ASSERT_EQ(sink.Take(), Log{"Connect"});
  BYTE aarq[] = {0x60, 0x02, 0x80, 0x00};
  ASSERT_EQ(link->ReqSend(aarq, sizeof aarq, 9), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return sink.log.size() >= 2; }));
  EXPECT_EQ(sink.Take(), (Log{"Send 00000000 9", "Receive 00000000 5"}));
  ASSERT_TRUE(pbx.SendMessage({0xA1, 0x03, 0x02, 0x01, 0x10}));
  ASSERT_TRUE(PumpUntil([&] { return !sink.log.empty(); }));
  EXPECT_EQ(sink.Take(), Log{"Receive 00000000 5"});
  EXPECT_EQ(link->CloseConnection(), S_OK);
  BSTR none = Text(u"COM9");
  EXPECT_EQ(link->ReqV24Connection(none, 9600), static_cast<HRESULT>(0x80070002u));  // no such port
  SysFreeString(none);
}

TEST_F(Asn1Server, TheHighWaterMarkOutlivesTheConnectionUntilReset) {
  platform::ManualClock clock(5000);
  platform::ScopedClock use(clock);
  pbxsim::PbxSimulator sim;
  ASSERT_NO_FATAL_FAILURE(Connect(sim));
  // One message a second: the first goes, three wait for a pacing timer that the stopped clock
  // never lets fire.
  ASSERT_EQ(link->put_TransmissionInterval(1000), S_OK);
  IQueueInfo* queue = nullptr;
  ASSERT_EQ(link->QueryInterface(IID_IQueueInfo, reinterpret_cast<void**>(&queue)), S_OK);
  BYTE message[] = {0xA1, 0x03, 0x02, 0x01, 0x01};
  for (ULONG id = 1; id <= 4; ++id) ASSERT_EQ(link->ReqSend(message, sizeof message, id), S_OK);
  ASSERT_TRUE(peer->WaitForMessage(kWait));
  INT mark = 0, now = 0;
  EXPECT_EQ(queue->GetQueueHighWaterMark(&mark), S_OK);
  EXPECT_EQ(queue->GetQueueCurrentStatus(&now), S_OK);
  EXPECT_EQ(mark, 3);
  EXPECT_EQ(now, 3);
  EXPECT_EQ(link->CloseConnection(), S_OK);
  queue->GetQueueCurrentStatus(&now);
  queue->GetQueueHighWaterMark(&mark);
  EXPECT_EQ(now, 0);
  EXPECT_EQ(mark, 3);
  EXPECT_EQ(queue->ResetQueueHighWaterMark(), S_OK);
  queue->GetQueueHighWaterMark(&mark);
  EXPECT_EQ(mark, 0);
  queue->Release();
}

TEST_F(Asn1Server, ReleasingTheLastReferenceClosesTheLinkAndSilencesIt) {
  pbxsim::PbxSimulator sim;
  ASSERT_NO_FATAL_FAILURE(Connect(sim));
  peer->SendMessage({0xA1, 0x03, 0x02, 0x01, 0x01});
  // The message may already wait in the object; the client goes before it is drained.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(link->Release(), 0u);
  link = nullptr;
  EXPECT_TRUE(peer->WaitForClosed(kWait)) << "the line was not closed";
  for (int i = 0; i < 20; ++i) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(sink.log.empty());
  EXPECT_EQ(sink.refs, 0) << "the sink was not let go";
}

// A block without its mark means the stream has lost its step: what follows cannot be told
// apart from data, so the client hears of it and the line is closed.
TEST_F(Asn1Server, AStreamOutOfStepIsAnErrorAndClosesTheLine) {
  platform::EventLogCapture capture;
  pbxsim::PbxSimulator sim;
  ASSERT_NO_FATAL_FAILURE(Connect(sim));
  peer->SendMessage({0xA1, 0x03, 0x02, 0x01, 0x08});
  peer->SendRaw({0x20, 0x80, 0x01, 0x41});
  peer->SendMessage({0xA1, 0x03, 0x02, 0x01, 0x09});
  ASSERT_TRUE(PumpUntil([&] { return sink.log.size() >= 3; }));
  EXPECT_EQ(sink.Take(), (Log{"Receive 00000000 5", "Error 8004101A", "Disconnect 8004101A"}));
  EXPECT_TRUE(peer->WaitForClosed(kWait));
  const auto records = capture.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].source, "Asn1");
  EXPECT_EQ(records[0].id, 0xC00003E9u);
  EXPECT_EQ(records[0].category, 1);
  EXPECT_EQ(records[0].type, EVENTLOG_ERROR_TYPE);
}

TEST_F(Asn1Server, VersionIsTheModulesFileVersionInFourBytes) {
  unsigned parts[4] = {};
  ASSERT_EQ(std::sscanf(ASN1_VERSION, "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]),
            4);
  LONG version = 0;
  EXPECT_EQ(link->get_Version(&version), S_OK);
  EXPECT_EQ(static_cast<DWORD>(version), (parts[0] & 0xFF) << 24 | (parts[1] & 0xFF) << 16 |
                                             (parts[2] & 0xFF) << 8 | (parts[3] & 0xFF));
}

// ---------------------------------------------------------------------------------------------
// The module

std::string ReadText(HKEY root, const std::string& key, const char* value) {
  HKEY h;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return "<no key>";
  char data[512];
  DWORD size = sizeof data, type = 0;
  const LSTATUS status =
      RegQueryValueExA(h, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(h);
  if (status != ERROR_SUCCESS) return "<no value>";
  if (type == REG_DWORD) return "dword " + std::to_string(*reinterpret_cast<DWORD*>(data));
  return std::string(data, size ? size - 1 : 0);
}

bool KeyExists(HKEY root, const std::string& key) {
  HKEY h;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

const std::string kClsidKey = "CLSID\\{24ECA933-8151-11D3-A392-00104B4DFB35}";
const std::string kEventKey = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Asn1";

TEST_F(Asn1Server, RegistrationWritesTheClassItsNamesAndTheEventSourceAndTakesThemAway) {
  struct Entry {
    HKEY root;
    std::string key;
    const char* value;
    std::string expected;
  } entries[] = {
      {HKEY_CLASSES_ROOT, "Asn1.Asn1Connection.1", nullptr, "Asn1Connection Class"},
      {HKEY_CLASSES_ROOT, "Asn1.Asn1Connection.1\\CLSID", nullptr,
       "{24ECA933-8151-11D3-A392-00104B4DFB35}"},
      {HKEY_CLASSES_ROOT, "Asn1.Asn1Connection\\CLSID", nullptr,
       "{24ECA933-8151-11D3-A392-00104B4DFB35}"},
      {HKEY_CLASSES_ROOT, "Asn1.Asn1Connection\\CurVer", nullptr, "Asn1.Asn1Connection.1"},
      {HKEY_CLASSES_ROOT, kClsidKey, nullptr, "Asn1Connection Class"},
      {HKEY_CLASSES_ROOT, kClsidKey + "\\ProgID", nullptr, "Asn1.Asn1Connection.1"},
      {HKEY_CLASSES_ROOT, kClsidKey + "\\VersionIndependentProgID", nullptr, "Asn1.Asn1Connection"},
      {HKEY_CLASSES_ROOT, kClsidKey + "\\InprocServer32", nullptr, path_},
      {HKEY_CLASSES_ROOT, kClsidKey + "\\InprocServer32", "ThreadingModel", "Both"},
      {HKEY_LOCAL_MACHINE, kEventKey, "EventMessageFile", path_},
      {HKEY_LOCAL_MACHINE, kEventKey, "CategoryMessageFile", path_},
      {HKEY_LOCAL_MACHINE, kEventKey, "TypesSupported", "dword 7"},
      {HKEY_LOCAL_MACHINE, kEventKey, "CategoryCount", "dword 1"},
  };
  for (const Entry& e : entries) EXPECT_EQ(ReadText(e.root, e.key, e.value), e.expected) << e.key;
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kClsidKey + "\\Programmable"));
  // The module has no type library: nothing may point at one.
  const std::string typelib_keys[] = {
      kClsidKey + "\\TypeLib",
      "TypeLib\\{24ECA921-8151-11D3-A392-00104B4DFB35}",
      "Interface\\{24ECA932-8151-11D3-A392-00104B4DFB35}",
      "Interface\\{860AE3C1-F8AF-44A9-BEBE-C49D83675C4F}",
      "Interface\\{24ECA939-8151-11D3-A392-00104B4DFB35}",
  };
  for (const std::string& key : typelib_keys) {
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, key)) << key;
  }
  // ...also where an older registration left them.
  for (const std::string& key : typelib_keys) {
    HKEY h;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, (key + "\\0").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(h);
  }
  ASSERT_EQ(Call("DllRegisterServer"), S_OK);
  for (const std::string& key : typelib_keys) {
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, key)) << key;
  }

  // Registration replaces the class key whole: what was left below it goes.
  HKEY stray;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, (kClsidKey + "\\Stray").c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &stray, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(stray);
  ASSERT_EQ(Call("DllRegisterServer"), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClsidKey + "\\Stray"));

  ASSERT_EQ(Call("DllUnregisterServer"), S_OK);
  for (const Entry& e : entries) EXPECT_FALSE(KeyExists(e.root, e.key)) << e.key;
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID"));
  EXPECT_TRUE(
      KeyExists(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application"));
  IAsn1Connection* none = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_Asn1Connection, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IAsn1Connection, reinterpret_cast<void**>(&none)),
            REGDB_E_CLASSNOTREG);
  ASSERT_EQ(Call("DllRegisterServer"), S_OK);
}

// The window of a sink set from a thread that has ended went with that thread: it keeps nothing.
TEST_F(Asn1Server, AWindowWhoseThreadHasEndedDoesNotKeepTheModule) {
  HMODULE module = LoadLibraryA("libAsn1.so");
  ASSERT_NE(module, nullptr);
  auto can_unload = reinterpret_cast<RegisterFn>(GetProcAddress(module, "DllCanUnloadNow"));
  ASSERT_TRUE(can_unload);
  HRESULT set = E_FAIL;
  std::thread([&] { set = link->put_EventSink(&sink); }).join();
  ASSERT_EQ(set, S_OK);
  EXPECT_EQ(can_unload(), S_FALSE);  // the object
  link->Release();
  link = nullptr;
  EXPECT_EQ(can_unload(), S_OK);
  EXPECT_EQ(sink.refs, 0);
  FreeLibrary(module);
}

TEST_F(Asn1Server, TheModuleStaysWhileAnObjectOrALockLives) {
  HMODULE module = LoadLibraryA("libAsn1.so");
  ASSERT_NE(module, nullptr);
  auto can_unload = reinterpret_cast<RegisterFn>(GetProcAddress(module, "DllCanUnloadNow"));
  auto get_class = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, LPVOID*)>(
      GetProcAddress(module, "DllGetClassObject"));
  ASSERT_TRUE(can_unload && get_class);
  EXPECT_EQ(can_unload(), S_FALSE);  // the fixture's object
  link->Release();
  link = nullptr;
  EXPECT_EQ(can_unload(), S_OK);

  IClassFactory* factory = nullptr;
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(get_class(IID_IAsn1Connection, IID_IClassFactory, &none), CLASS_E_CLASSNOTAVAILABLE);
  ASSERT_EQ(get_class(CLSID_Asn1Connection, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
            S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(can_unload(), S_FALSE);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(can_unload(), S_OK);
  RecordingSink outer;
  IUnknown* object = nullptr;
  EXPECT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&object)),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(
      factory->CreateInstance(nullptr, IID_IAsn1ConnectionEvent, reinterpret_cast<void**>(&object)),
      E_NOINTERFACE);
  EXPECT_EQ(can_unload(), S_OK) << "an object that was refused is gone";
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IQueueInfo, reinterpret_cast<void**>(&object)),
            S_OK);
  EXPECT_EQ(can_unload(), S_FALSE);
  object->Release();
  EXPECT_EQ(can_unload(), S_OK);
  factory->Release();
  FreeLibrary(module);

  // With nothing left the module goes, and comes back for the next object.
  CoFreeUnusedLibraries();
  void* loaded = dlopen(path_.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  EXPECT_EQ(loaded, nullptr) << "the module stayed loaded";
  if (loaded) dlclose(loaded);
  ASSERT_EQ(CoCreateInstance(CLSID_Asn1Connection, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IAsn1Connection, reinterpret_cast<void**>(&link)),
            S_OK);
}

}  // namespace
