// The extension bridge and the extension-version and device-specific exports against the
// engine, with the fake extension library as a module without a file and a recorder in place
// of the send step.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "TSP/Revi_3de/csta/receive_dispatch.h"
#include "TSP/Revi_3de/csta/receive_handlers.h"
#include "TSP/Revi_3de/csta/request_answers.h"
#include "TSP/Revi_3de/engine/link_seam.h"
#include "TSP/Revi_3de/engine/request_completion.h"
#include "TSP/Revi_3de/tspi/extension_bridge.h"
#include "TSP/Revi_3de/tspi/tests/call_control_fixture.h"
#include "csta/asn1/csta_button_press.h"
#include "platform/event_log.h"
#include "platform/modules.h"
#include "testing/fake_extension/fake_extension.h"

namespace revi3de::testing {
namespace {

// The buffer starts out as zeros and the returned string ends at the first zero byte, so an empty
// log reads as "". Tests call FakeExtension_Reset when they want to compare only the calls that
// follow.
std::string FakeCalls() {
  std::vector<char> buffer(1 << 16);
  FakeExtension_Calls(buffer.data(), static_cast<int>(buffer.size()));
  return buffer.data();
}

// The button octet of a buttonPress that was sent.
int ButtonOf(const Sent& sent) {
  CSTA3V6::CSTAMsg message;
  // Bytes that do not decode give -1, the same answer as an argument of another type or a button
  // identifier that is not exactly one octet. A comparison with an expected key therefore fails
  // instead of reading a wrong byte.
  if (!CSTA3V6::CSTAMsg::Decode(message, sent.bytes.data(), sent.bytes.size())) return -1;
  const auto* invoke = message.get_rOSE()->get_roiv_apdu();
  const auto* press = dynamic_cast<const CSTA3V6::ButtonPressArgument*>(invoke->argument);
  return press != nullptr && press->button.length == 1 ? press->button.data[0] : -1;
}

// The matching records are copied in the order of the capture, so the result can be indexed and
// outlives the list it was taken from.
std::vector<platform::EventRecord> WithId(const platform::EventLogCapture& log, DWORD id) {
  std::vector<platform::EventRecord> found;
  for (const auto& r : log.Records()) {
    if (r.id == id) found.push_back(r);
  }
  return found;
}

// Stands in for the startup services and keeps each ACD auto flag call as a pair of station number
// and value. A test can then check which entry was addressed and how often.
class AcdServices : public PumpServices {
 public:
  std::vector<std::pair<int, bool>> acdFlags;
  void SetACDautoFlag(int nStn, bool set) override { acdFlags.emplace_back(nStn, set); }
};

// Puts the provider's global tables into a known state on top of the call control fixture. Tests
// that need the library call Load themselves; the station line tests run without it.
class ExtensionTest : public CallControlTest {
 protected:
  void SetUp() override {
    CallControlTest::SetUp();
    SetStartupServices(&acd_);
    dadi32Config.dwSystem = 3;
    dadi32Config.dwNumNodes = 2;
    // This number differs from the MAX_STATIONS value that TearDown puts back. The ACD auto flag
    // test expects exactly 7 to arrive at the recorder.
    provider.anStn[kStation] = 7;
    FakeExtension_Reset();
  }
  void TearDown() override {
    // The extended-services entries point at members of this fixture, so they must be cleared
    // before the fixture is destroyed. Two passes match the two nodes set in SetUp.
    for (DWORD s = 0; s < 2; ++s) {
      provider.apExtServicesLine[s] = nullptr;
      provider.apExtServicesPhone[s] = nullptr;
      provider.adwDeviceIDExtServicesLine[s] = DEVICEID_NONE;
      provider.adwDeviceIDExtServicesPhone[s] = DEVICEID_NONE;
    }
    provider.adwDeviceIDLine[kStation] = DEVICEID_NONE;
    provider.adwDeviceIDPhone[kStation] = DEVICEID_NONE;
    provider.adwStationFlags[kStation] = 0;
    provider.anStn[kStation] = MAX_STATIONS;
    // The library is unloaded while its module is still registered, and only then are the names
    // removed. Both names go, whichever one a test registered.
    ZaraBox_UnLoad();
    platform::UnregisterBuiltinModule("ReveroV.dll");
    platform::UnregisterBuiltinModule("Zaduru3.dll");
    CallControlTest::TearDown();
  }

  // The fake loaded as the library of System 3, with switch 1's extended-services line and
  // phone open.
  void Load() {
    // The module has to be registered before ZaraBox_Load looks for it by name. The name must fit
    // the configured system, which SetUp leaves at 3.
    platform::RegisterBuiltinModule("ReveroV.dll", FakeExtensionExports());
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(ZaraBox_Load());
    // The hooks reach the library only while this flag is set, and the loading test shows that
    // ZaraBox_UnLoad leaves it clear.
    ProviderStartup().bExtendedServicesAvailable = TRUE;
    // Index 1 is the switch. The IDs 41 and 51 are the ones the negotiation table uses for the
    // extended-services line and phone.
    provider.adwDeviceIDExtServicesLine[1] = 41;
    provider.adwDeviceIDExtServicesPhone[1] = 51;
    // The trailing zeros leave dwExtVersion at 0, so the devices are open but no extension version
    // is selected until a test does so.
    extLine_ = {reinterpret_cast<HTAPILINE>(0x6100), &RecordLineEvent, 0, 0, 0};
    extPhone_ = {reinterpret_cast<HTAPIPHONE>(0x6200), &RecordPhoneEvent, 0, 0, 0, 0};
    provider.apExtServicesLine[1] = &extLine_;
    provider.apExtServicesPhone[1] = &extPhone_;
  }
  // A driver handle is the address of the structure itself, so it stays valid for as long as the
  // fixture does.
  HDRVLINE ExtLine() { return reinterpret_cast<HDRVLINE>(&extLine_); }
  HDRVPHONE ExtPhone() { return reinterpret_cast<HDRVPHONE>(&extPhone_); }
  HDRVLINE Line() { return reinterpret_cast<HDRVLINE>(line_); }

  // A dial-digits structure of `size` bytes with the keys.
  static std::vector<BYTE> DialDigits(const std::string& keys, DWORD size = 105) {
    // The type 1 fills the first four bytes and the keys follow at offset 4. The default 105 bytes
    // leave 101 for keys; longer input is cut and shorter input is followed by zeros. The size
    // must be at least 4, because size - 4 is unsigned.
    std::vector<BYTE> s(size, 0);
    const DWORD type = 1;
    std::memcpy(s.data(), &type, 4);
    std::memcpy(s.data() + 4, keys.data(), std::min<std::size_t>(keys.size(), size - 4));
    return s;
  }
  static std::vector<BYTE> Struct(DWORD type, DWORD size, const std::string& text = "",
                                  DWORD word = 0) {
    // The word and the text share offset 4, so a text overwrites the word. A size below 4 keeps
    // only part of the type, which builds the "shorter than its type" case, and below 8 the word
    // is left out. With a text the size must be at least 4.
    std::vector<BYTE> s(size, 0);
    std::memcpy(s.data(), &type, std::min<DWORD>(size, 4));
    if (size >= 8) std::memcpy(s.data() + 4, &word, 4);
    if (!text.empty()) std::memcpy(s.data() + 4, text.data(), std::min<std::size_t>(text.size(), size - 4));
    return s;
  }

  AcdServices acd_;
  EXT_SERVICES_LINE extLine_{};
  EXT_SERVICES_PHONE extPhone_{};
};

// Systems 3 and 5 take one library, 2 and 7 the other, and 1 and 4 take none. The last column but
// one names an entry point the fake leaves out, so that a single absent function makes the whole
// load fail.
TEST_F(ExtensionTest, TheLibraryOfTheSystemLoadsOnlyWithAllNineEntryPoints) {
  struct Case {
    DWORD system;
    const char* registered;
    const char* without;
    bool loads;
  } cases[] = {
      {3, "ReveroV.dll", "", true},
      {5, "ReveroV.dll", "", true},
      {2, "Zaduru3.dll", "", true},
      {7, "Zaduru3.dll", "", true},
      {3, "Zaduru3.dll", "", false},  // System 3 takes the other library
      {4, "Zaduru3.dll", "", false},
      {1, "ReveroV.dll", "", false},
      {3, "ReveroV.dll", "fn_pex_MonitorClear", false},
      {3, "ReveroV.dll", "fn_pex_phoneOpenAndSelectExtVersion", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.system) + " " + c.registered + " " + c.without);
    dadi32Config.dwSystem = c.system;
    // One name is registered per pass and removed at its end, so a later case cannot find the
    // library of an earlier one.
    platform::RegisterBuiltinModule(c.registered, FakeExtensionExports(c.without));
    platform::EventLogCapture log;
    EXPECT_EQ(ZaraBox_Load(), c.loads);
    // Event 4001 reports that the module was mapped, not that it was accepted. The two cases with
    // an absent entry point therefore expect one event although the load returns false.
    const auto loads = WithId(log, 4001);
    // True when the registered name is the one the system takes. For system 3 with Zaduru3.dll the
    // comparison is false == true, so nothing is mapped. Systems 1 and 4 need their own test,
    // since for 4 with Zaduru3.dll the comparison alone would give false == false, which is true.
    const bool mapped = c.system != 1 && c.system != 4 &&
                        (std::string(c.registered) == "ReveroV.dll") ==
                            (c.system == 3 || c.system == 5);
    ASSERT_EQ(loads.size(), mapped ? 1u : 0u);
    if (mapped) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test
      // on the event's first string.
      EXPECT_EQ(loads[0].strings.at(0).rfind(std::string(c.registered) + ": ", 0), 0u);
    }
    EXPECT_EQ(pfn_pex_CSTAfromDerur != nullptr, c.loads) << "the hooks only for a whole library";
    EXPECT_EQ(Extension().MonitorClear != nullptr, c.loads);
    // Unloading also succeeds after a load that failed, and in both cases it leaves the hooks null
    // and the flag clear.
    EXPECT_TRUE(ZaraBox_UnLoad());
    EXPECT_EQ(pfn_pex_CSTAfromDerur, nullptr);
    EXPECT_FALSE(ProviderStartup().bExtendedServicesAvailable);
    platform::UnregisterBuiltinModule(c.registered);
  }
}

TEST_F(ExtensionTest, TheHooksReachTheLibraryOnlyWhileItIsLoaded) {
  Load();
  // Three routes lead to the library: an incoming message, the engine's monitorClear operation and
  // the direct MonitorStop hook. The log further down shows each arriving once, with its switch
  // and in call order.
  C3_ShowMessageToExtension(Result(3), 1);
  ASSERT_TRUE(EngineOps().monitorClear);
  EXPECT_TRUE(EngineOps().monitorClear(1));
  EXPECT_EQ(pfn_pex_MonitorStop(0, "3001"), 1);
  EXPECT_EQ(FakeCalls(), "CSTAfromDerur 1\nMonitorClear 1\nMonitorStop 0 3001\n");
  // Only the flag changes here; the library stays loaded. The message is then not passed on and
  // monitorClear answers false, and the emptied log proves that neither call got through.
  ProviderStartup().bExtendedServicesAvailable = FALSE;
  FakeExtension_Reset();
  C3_ShowMessageToExtension(Result(3), 1);
  EXPECT_FALSE(EngineOps().monitorClear(1));
  EXPECT_EQ(FakeCalls(), "");
}

TEST_F(ExtensionTest, CompletionsAndEventsOfTheLibrary) {
  Load();
  // Completions: a non-negative result is success; a switch beyond the table does nothing; a
  // request completes once.
  NoteTapiRequestPending(70);
  // A request must be noted as pending before it can complete. The first completion of 70 uses up
  // that note.
  NoteTapiRequestPending(71);
  // The library's 5 reaches the application as 0, while the negative LINEERR_INVALPARAM in the
  // next call passes through unchanged.
  EXPECT_EQ(fn_pex_Async_Completion_Ext_Services_Line(3, 70, 5), 1);
  EXPECT_EQ(fn_pex_Async_Completion_Ext_Services_Phone(3, 71, LINEERR_INVALPARAM), 1);
  EXPECT_EQ(fn_pex_Async_Completion_Ext_Services_Line(64, 72, 0), 0);
  // The repeated completion still returns 1 but adds nothing, which is why the list holds two
  // entries and not three.
  EXPECT_EQ(fn_pex_Async_Completion_Ext_Services_Line(3, 70, 0), 1);
  ASSERT_EQ(g_completions.size(), 2u);
  EXPECT_EQ(g_completions[0].request, 70u);
  EXPECT_EQ(g_completions[0].result, 0);
  EXPECT_EQ(g_completions[1].result, LINEERR_INVALPARAM);

  // Events reach a device only once the application selected the expected version.
  EXPECT_EQ(fn_pex_LineEventProc_DevSpecific(1, 1, 2, 3), 0);
  EXPECT_EQ(fn_pex_PhoneEventProc_DevSpecific(1, 1, 2, 3), 0);
  // This is the version that the extended-services devices negotiate in System 3. It is written
  // straight into the structures, so the test does not depend on the selection calls.
  extLine_.dwExtVersion = 0x40000;
  extPhone_.dwExtVersion = 0x40000;
  EXPECT_EQ(fn_pex_LineEventProc_DevSpecific(1, 1, 2, 3), 1);
  EXPECT_EQ(fn_pex_LineEventProc_DevSpecificFeature(1, 4, 5, 6), 1);
  EXPECT_EQ(fn_pex_PhoneEventProc_DevSpecific(1, 7, 8, 9), 1);
  EXPECT_EQ(fn_pex_LineEventProc_DevSpecific(0, 1, 2, 3), 0) << "no line open at switch 0";
  EXPECT_EQ(fn_pex_LineEventProc_DevSpecific(64, 1, 2, 3), 0);
  // Only the three calls that returned 1 have posted a message; the refused ones left no trace.
  // Their order is line, line feature, phone.
  ASSERT_EQ(g_messages.size(), 3u);
  EXPECT_EQ(g_messages[0].message, LINE_DEVSPECIFIC);
  // The event belongs to the line as a whole, so no call handle goes with it.
  EXPECT_EQ(g_messages[0].htCall, nullptr);
  EXPECT_EQ(g_messages[1].message, LINE_DEVSPECIFICFEATURE);
  EXPECT_EQ(g_messages[1].p3, 6u);
  EXPECT_TRUE(g_messages[2].phone);
  EXPECT_EQ(g_messages[2].message, PHONE_DEVSPECIFIC);
  EXPECT_EQ(g_messages[2].p1, 7u);
}

TEST_F(ExtensionTest, TheSendCallbackRefusesWhatCouldHarmTheProvidersRequests) {
  Load();
  // Builds an invoke without an argument, so that the cases differ only in the invoke ID.
  auto invoke = [](DWORD id) {
    CSTA3V6::CSTAMsg m;
    CSTA3V6::ROIVapdu& roiv = m.set_rOSE().set_roiv_apdu();
    roiv.invokeID = static_cast<int32_t>(id);
    roiv.operation_value = 211;
    return m;
  };
  // A key press with a long button identifier does not fit 256 octets.
  CSTA3V6::CSTAMsg large = invoke(0x9000);
  {
    CSTA3V6::ROIVapdu& roiv = *large.get_rOSE()->get_roiv_apdu();
    roiv.operation_value = 260;
    auto* press = new CSTA3V6::ButtonPressArgument;
    press->device = C3_new_DeviceID("3001");
    // 300 octets of button identifier alone exceed the limit of 256, whatever the rest of the
    // encoding adds.
    const std::vector<BYTE> big(300, 0x41);
    press->button.Set(big.data(), static_cast<CSTA3V6::AsnLen>(big.size()));
    roiv.argument = press;
  }
  std::vector<BYTE> scratch(CSTA3V6::CSTAMsg::kEncodeBlockSize);
  // Confirms that the message really is too long. Its invoke ID 0x9000 lies in the library's
  // range, so the refusal below can come only from the length.
  ASSERT_GT(large.Encode(scratch.data(), scratch.size()), 256u) << "the fixture's large message";
  struct Case {
    const char* name;
    DWORD sw;
    const CSTA3V6::CSTAMsg* message;
    DWORD mode;
    bool linkUp;
    int sent;
  };
  // The IDs 5, 0x7FFF and 0x8000 mark the boundary: the first two are refused as the provider's,
  // and 0x8000 is the lowest the library may use. A library invoke with a provider ID could have
  // its answer matched to the wrong request.
  const CSTA3V6::CSTAMsg own = invoke(5);
  const CSTA3V6::CSTAMsg top = invoke(0x7FFF);
  const CSTA3V6::CSTAMsg first = invoke(0x8000);
  // A result answering the switch carries the switch's own invoke ID; only invokes are checked.
  const CSTA3V6::CSTAMsg answer = Result(12);
  const Case cases[] = {
      {"an invoke of the library's range", 1, &first, 3, true, 1},
      {"a result under the switch's invoke ID", 1, &answer, 3, true, 1},
      {"an invoke in the provider's range", 1, &own, 3, true, 0},
      {"the provider's last invoke ID", 1, &top, 3, true, 0},
      {"a switch beyond the table", 64, &first, 3, true, 0},
      {"longer than 256 octets", 1, &large, 3, true, 0},
      {"link down in mode 2", 1, &first, 2, false, 0},
      {"link down in another mode", 1, &first, 3, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_sent.clear();
    dadi32Config.dwEstablishCSTAMode = c.mode;
    SetSwitchesConnected(c.linkUp);
    platform::EventLogCapture log;
    // The return value equals the number of messages sent, 1 or 0, so one column checks both.
    EXPECT_EQ(fn_pex_CSTAtoDerur_C3(c.sw, c.message), c.sent);
    ASSERT_EQ(g_sent.size(), static_cast<std::size_t>(c.sent));
    if (c.sent == 1) {
      // Each message sent for the library carries this same request ID.
      EXPECT_EQ(g_sent[0].ulReqId, 0x80000004u);
      EXPECT_EQ(g_sent[0].dwSwitchID, c.sw);
    }
    // Event 1012 is expected only for the link that is down in mode 2. The refusals for ID range,
    // switch and length do not log it.
    EXPECT_EQ(WithId(log, 1012).size(), c.mode == 2 && !c.linkUp ? 1u : 0u);
  }
  EXPECT_EQ(fn_pex_CSTAtoDerur_C3(1, nullptr), 0);
}

TEST_F(ExtensionTest, NegotiatingTheExtensionVersions) {
  Load();
  // 7 and 17 are the station's line and phone, whose versions are negotiated differently from
  // those of the extended-services devices 41 and 51.
  provider.adwDeviceIDLine[kStation] = 7;
  provider.adwDeviceIDPhone[kStation] = 17;
  // A station line in System 2 offers 0x18000: the range 0x10000 to 0x20000 contains it and
  // succeeds, while a low of 0x19000 is refused. The extended-services line offers 0x40000,
  // 0x30000 or 0x20000 in Systems 3, 2 and 4.
  struct Case {
    DWORD system, device, tspi, low, high;
    bool phone;
    LONG result;
    DWORD version;
  } cases[] = {
      {2, 7, 0x20000, 0x10000, 0x20000, false, 0, 0x18000},
      {2, 7, 0x20000, 0x19000, 0x20000, false, LINEERR_INCOMPATIBLEEXTVERSION, 0x18000},
      {2, 7, 0x30000, 0x10000, 0x20000, false, LINEERR_INCOMPATIBLEAPIVERSION, 0x18000},
      {4, 7, 0x10000, 0, 0, false, 0, 0},  // no TSPI check without a version
      {4, 7, 0x20000, 1, 5, false, LINEERR_INCOMPATIBLEEXTVERSION, 0},
      {3, 41, 0x20002, 0x40000, 0x50000, false, 0, 0x40000},
      {2, 41, 0x20002, 0x40000, 0x50000, false, LINEERR_INCOMPATIBLEEXTVERSION, 0x30000},
      {4, 41, 0x20002, 0x10000, 0x20000, false, 0, 0x20000},
      {3, 99, 0x20002, 0, 0x50000, false, LINEERR_OPERATIONFAILED, 0xEEEE},
      {3, 0xFFFFFFFF, 0x20002, 0, 0x50000, false, LINEERR_OPERATIONFAILED, 0xEEEE},
      {3, 17, 0x30000, 0, 0x50000, true, 0, 0},  // a station phone has no extension
      {3, 17, 0x20000, 1, 0x50000, true, PHONEERR_INCOMPATIBLEEXTVERSION, 0},
      {3, 51, 0x20000, 0x40000, 0x40000, true, 0, 0x40000},
      {3, 51, 0x10000, 0x40000, 0x40000, true, PHONEERR_INCOMPATIBLEAPIVERSION, 0x40000},
      {3, 51, 0x20000, 0x41000, 0x50000, true, PHONEERR_INCOMPATIBLEEXTVERSION, 0x40000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.system) + "/" + std::to_string(c.device) + "/" +
                 std::to_string(c.low));
    dadi32Config.dwSystem = c.system;
    // The marker shows whether the output was written. A refused version still reports the one on
    // offer, but an unknown device leaves 0xEEEE in place.
    DWORD version = 0xEEEE;
    const LONG r = c.phone ? TSPI_phoneNegotiateExtVersion(c.device, c.tspi, c.low, c.high, &version)
                           : TSPI_lineNegotiateExtVersion(c.device, c.tspi, c.low, c.high, &version);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(version, c.version);
  }
  LINEEXTENSIONID id{};
  // No test device has the ID 12345, yet the call succeeds: the extension ID does not depend on
  // the device.
  EXPECT_EQ(TSPI_lineGetExtensionID(12345, 0, &id), 0);
  EXPECT_EQ(id.dwExtensionID0, 0x3AB39627u);
  EXPECT_EQ(id.dwExtensionID3, 0x046786EBu);
  PHONEEXTENSIONID phoneID{};
  EXPECT_EQ(TSPI_phoneGetExtensionID(1, 0, &phoneID), 0);
  EXPECT_EQ(phoneID.dwExtensionID1, 0x9FA111D3u);
}

TEST_F(ExtensionTest, SelectingAVersionHandsTheExtendedServicesDeviceToTheLibrary) {
  Load();
  EXPECT_EQ(TSPI_lineSelectExtVersion(ExtLine(), 0), 0) << "version 0 is handed on as well";
  // A version that does not match is refused before the library hears of it, so the log below
  // holds two line calls and not three.
  EXPECT_EQ(TSPI_lineSelectExtVersion(ExtLine(), 0x30000), LINEERR_INCOMPATIBLEEXTVERSION);
  EXPECT_EQ(TSPI_lineSelectExtVersion(ExtLine(), 0x40000), 0);
  EXPECT_EQ(extLine_.dwExtVersion, 0x40000u);
  EXPECT_EQ(TSPI_phoneSelectExtVersion(ExtPhone(), 0x40000), 0);
  EXPECT_EQ(FakeCalls(),
            "lineOpenAndSelectExtVersion 1 0 mapping\nlineOpenAndSelectExtVersion 1 40000 "
            "mapping\nphoneOpenAndSelectExtVersion 1 40000 mapping\n");
  // The mapping handed over is the provider's station look-up.
  provider.adwSwitchID[kStation] = 1;
  // The fake calls the look-up it was handed: the station's own number gives 1 and an unknown
  // number gives -1.
  EXPECT_EQ(FakeExtension_MapDevice("3001"), 1);
  EXPECT_EQ(FakeExtension_MapDevice("3002"), -1);

  platform::EventLogCapture log;
  // From here on the library answers 0 to a selection, which the provider treats as a failure.
  FakeExtension_SetSelectResult(0);
  // Clearing the version first proves that the failing call itself stored 0x40000, and not the
  // successful one before it.
  extPhone_.dwExtVersion = 0;
  EXPECT_EQ(TSPI_phoneSelectExtVersion(ExtPhone(), 0x40000), PHONEERR_OPERATIONFAILED);
  EXPECT_EQ(extPhone_.dwExtVersion, 0x40000u) << "the stored version stays";
  ASSERT_EQ(WithId(log, 1012).size(), 1u);
  EXPECT_EQ(WithId(log, 1012)[0].strings.at(0),
            "TSPI_phoneSelectExtVersion / fn_pex_phoneOpenAndSelectExtVersion FAILED");

  // Station lines keep 0 or 0x18000; a switch outside the nodes is refused with 1006.
  EXPECT_EQ(TSPI_lineSelectExtVersion(Line(), 0x40000), LINEERR_INCOMPATIBLEEXTVERSION);
  EXPECT_EQ(TSPI_lineSelectExtVersion(Line(), 0x18000), 0);
  EXPECT_EQ(line_->dwExtVersion, 0x18000u);
  provider.adwSwitchID[kStation] = 5;
  // Version 0 is valid for a station line, so the refusal comes from switch 5 alone, with only two
  // nodes configured.
  EXPECT_EQ(TSPI_lineSelectExtVersion(Line(), 0), LINEERR_OPERATIONFAILED);
  EXPECT_EQ(WithId(log, 1006).size(), 1u);
  // An arbitrary value is recognised as no line handle and is refused with an error code, not used
  // as a pointer.
  EXPECT_EQ(TSPI_lineSelectExtVersion(reinterpret_cast<HDRVLINE>(0x77), 0),
            LINEERR_INVALLINEHANDLE);
}

TEST_F(ExtensionTest, DialDigitsPressOneKeyEachAndCompleteOnceWithTheLastAnswer) {
  // The library is not loaded in this test: the provider serves dial digits on a station line
  // itself, once 0x18000 is selected.
  line_->dwExtVersion = 0x18000;
  // The answers come back in three different orders, because completion must depend on how many
  // are outstanding and not on which key press is answered last.
  const std::vector<std::array<int, 3>> orders = {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}};
  DRV_REQUESTID request = 90;
  for (const auto& order : orders) {
    g_sent.clear();
    g_completions.clear();
    // Three keys become three buttonPress messages in key order: 1 gives 0x01, 2 gives 0x02 and #
    // gives 0x0C.
    auto s = DialDigits("12#");
    ASSERT_EQ(TSPI_lineDevSpecific(request, Line(), 0, nullptr, s.data(), 105),
              static_cast<LONG>(request));
    ASSERT_EQ(g_sent.size(), 3u);
    EXPECT_EQ(ButtonOf(g_sent[0]), 0x01);
    EXPECT_EQ(ButtonOf(g_sent[1]), 0x02);
    EXPECT_EQ(ButtonOf(g_sent[2]), 0x0C);
    EXPECT_TRUE(g_sent[0].Holds("3001"));
    std::vector<DWORD> ids;
    // Each key press holds its own invoke ID until it is answered, so the entries in use are
    // exactly the three outstanding presses.
    for (DWORD id = 1; id < INVOKEIDTABLE_SIZE; ++id) {
      if (provider.InvokeIDtable[id].bInUse) ids.push_back(id);
    }
    ASSERT_EQ(ids.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
      // Runs before each of the three answers, so it also proves that the first and second answer
      // complete nothing.
      EXPECT_TRUE(g_completions.empty()) << "completed before its last key press";
      C3_OnROSE_result_buttonPress(Result(ids[order[k]]), 0);
    }
    ASSERT_EQ(g_completions.size(), 1u);
    EXPECT_EQ(g_completions[0].request, request);
    EXPECT_EQ(g_completions[0].result, 0);
    // Each pass uses a new request ID, since a request completes only once.
    ++request;
  }
}

TEST_F(ExtensionTest, DeviceSpecificStructuresOfAStationLine) {
  line_->dwExtVersion = 0x18000;
  const HDRVCALL own = Call(3, LINECALLSTATE_CONNECTED);
  // A second line, entered at index 2, owns the foreign call. It is set up by hand and therefore
  // has to be removed by hand at the end.
  auto* other = static_cast<LINE_STRUCTURE*>(AllocZeroed(sizeof(LINE_STRUCTURE)));
  InitLineStructure(other, 2);
  provider.apLine[2] = other;
  const HDRVCALL foreign = CallHandleOf(other, 3);
  provider.adwStationFlags[2] = 0;

  // A request that sends key presses completes with their answers, so completedAtOnce is false for
  // it. One that succeeds without sending anything has to complete during the call itself.
  struct Case {
    const char* name;
    DWORD system;
    std::vector<BYTE> params;
    HDRVCALL hdCall;
    DWORD stationFlags;
    LONG result;  // 0: the request ID
    int sent;
    bool completedAtOnce;
  };
  const std::string longNumber(100, '7');
  // The sizes sit right at the limits: 104 instead of 105 bytes for the dial digits and 7 instead
  // of 8 for the ACD auto flag are refused. Characters that are no keys, such as dashes and
  // blanks, are skipped, so "--- -" succeeds with nothing sent.
  const Case cases[] = {
      {"dashes only: nothing to press", 3, DialDigits("--- -"), nullptr, 0, 0, 0, true},
      {"one byte short", 3, DialDigits("12", 104), nullptr, 0, LINEERR_OPERATIONFAILED, 0, false},
      {"keys of the other kind", 3, Struct(0xFBFBFBFB, 105, "*0"), nullptr, 0, 0, 2, false},
      {"dial digits for a call", 3, DialDigits("1"), own, 0, LINEERR_INVALCALLHANDLE, 0, false},
      {"ACD auto flag", 3, Struct(0xFCFCFCFC, 8, "", 1), nullptr, 0, 0, 0, true},
      {"ACD auto flag of a neutral line", 3, Struct(0xFCFCFCFC, 8, "", 1), nullptr, 2,
       LINEERR_OPERATIONUNAVAIL, 0, false},
      {"ACD auto flag of a free neutral line", 3, Struct(0xFCFCFCFC, 8, "", 0), nullptr, 1,
       LINEERR_OPERATIONUNAVAIL, 0, false},
      {"ACD auto flag too short", 3, Struct(0xFCFCFCFC, 7), nullptr, 0, LINEERR_OPERATIONFAILED,
       0, false},
      {"first destination", 3, Struct(0xFDFDFDFD, 84, longNumber), own, 0, 0, 0, true},
      {"first destination in System 2", 2, Struct(0xFDFDFDFD, 84, "55"), own, 0,
       LINEERR_OPERATIONUNAVAIL, 0, false},
      {"first destination of another line's call", 3, Struct(0xFDFDFDFD, 84, "55"), foreign, 0,
       LINEERR_INVALCALLHANDLE, 0, false},
      {"first destination without a call", 3, Struct(0xFDFDFDFD, 84, "55"), nullptr, 0,
       LINEERR_INVALCALLHANDLE, 0, false},
      {"an unknown structure", 3, Struct(0x12345678, 84), nullptr, 0, LINEERR_OPERATIONFAILED, 0,
       false},
      {"shorter than its type", 3, Struct(1, 3), nullptr, 0, LINEERR_OPERATIONFAILED, 0, false},
  };
  DRV_REQUESTID request = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dadi32Config.dwSystem = c.system;
    provider.adwStationFlags[kStation] = c.stationFlags;
    g_sent.clear();
    g_completions.clear();
    // The "*0" case leaves two key presses unanswered; the reset keeps their entries out of the
    // following cases.
    ResetWholeInvokeIDtable();
    std::vector<BYTE> params = c.params;
    const LONG r = TSPI_lineDevSpecific(request, Line(), 0, c.hdCall, params.data(),
                                        static_cast<DWORD>(params.size()));
    // On success the function returns the request ID, and a failure returns a negative code with
    // no completion to follow.
    EXPECT_EQ(r, c.result == 0 ? static_cast<LONG>(request) : c.result);
    EXPECT_EQ(g_sent.size(), static_cast<std::size_t>(c.sent));
    ASSERT_EQ(g_completions.size(), c.completedAtOnce ? 1u : 0u);
    if (c.completedAtOnce) {
      EXPECT_EQ(g_completions[0].result, 0);
    }
    ++request;
  }
  // Of the 84 bytes four are the type, which leaves 80 for the digits: 79 are kept and one is
  // needed for the terminator. Checking after the loop also shows that the refused cases with "55"
  // did not overwrite the number.
  EXPECT_EQ(std::string(line_->szFirstDestinationCallNumber[3]), std::string(79, '7'));
  // Only one of the flag cases reaches the services. The neutral lines and the short structure are
  // turned away before that.
  ASSERT_EQ(acd_.acdFlags.size(), 1u);
  EXPECT_EQ(acd_.acdFlags[0], std::make_pair(7, true)) << "the station's store entry";

  // Without the selected version nothing is served; no parameters are refused first.
  line_->dwExtVersion = 0;
  auto s = DialDigits("1");
  EXPECT_EQ(TSPI_lineDevSpecific(1, Line(), 0, nullptr, s.data(), 105), LINEERR_OPERATIONUNAVAIL);
  EXPECT_EQ(TSPI_lineDevSpecific(1, Line(), 0, nullptr, nullptr, 105), LINEERR_OPERATIONFAILED);
  EXPECT_EQ(TSPI_lineDevSpecific(1, Line(), 0, nullptr, s.data(), 0), LINEERR_OPERATIONFAILED);
  // The table entry is cleared before the structure is freed, so the provider keeps no pointer to
  // released memory.
  provider.apLine[2] = nullptr;
  FreeLineStructure(other);
}

TEST_F(ExtensionTest, AButtonPressAsADeviceSpecificFeature) {
  line_->dwExtVersion = 0x18000;
  // Only the low octet goes out as the button: 0x105 is sent as 0x05.
  DWORD id = 0x105;
  // Feature 0 is the button press. Another feature, fewer than four bytes or no parameters are
  // refused, each with nothing sent.
  EXPECT_EQ(TSPI_lineDevSpecificFeature(5, Line(), 1, &id, 4), LINEERR_INVALFEATURE);
  EXPECT_EQ(TSPI_lineDevSpecificFeature(5, Line(), 0, &id, 3), LINEERR_OPERATIONFAILED);
  EXPECT_EQ(TSPI_lineDevSpecificFeature(5, Line(), 0, nullptr, 4), LINEERR_OPERATIONFAILED);
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(TSPI_lineDevSpecificFeature(5, Line(), 0, &id, 4), 5);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(ButtonOf(g_sent[0]), 0x05);
  DWORD invokeID = 0;
  // The answer must carry the invoke ID the provider assigned, so it is read from the single entry
  // in use.
  ASSERT_NE(OnlyEntry(&invokeID), nullptr);
  C3_OnROSE_result_buttonPress(Result(invokeID), 0);
  ASSERT_EQ(g_completions.size(), 1u);
  EXPECT_EQ(g_completions[0].request, 5u);
}

TEST_F(ExtensionTest, DeviceSpecificRequestsOfTheExtendedServicesDevicesGoToTheLibrary) {
  Load();
  BYTE params[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(TSPI_lineDevSpecific(8, ExtLine(), 0, nullptr, params, 6), LINEERR_OPERATIONUNAVAIL)
      << "no version selected";
  ASSERT_EQ(TSPI_lineSelectExtVersion(ExtLine(), 0x40000), 0);
  ASSERT_EQ(TSPI_phoneSelectExtVersion(ExtPhone(), 0x40000), 0);
  // Removes the two selection calls from the log, so that only the device-specific requests are
  // compared.
  FakeExtension_Reset();
  // The library gets the switch, the request ID and the size, and the request ID comes back as the
  // result. The request stays open until the library reports its completion.
  EXPECT_EQ(TSPI_lineDevSpecific(8, ExtLine(), 0, nullptr, params, 6), 8);
  EXPECT_EQ(TSPI_lineDevSpecificFeature(9, ExtLine(), 3, params, 6), 9);
  EXPECT_EQ(TSPI_phoneDevSpecific(10, ExtPhone(), params, 6), 10);
  EXPECT_EQ(FakeCalls(),
            "lineDevSpecific 1 8 6\nlineDevSpecificFeature 1 9 3 6\nphoneDevSpecific 1 10 6\n");
  // Completing through the fake takes the same callbacks a real library would use. Request 9 is
  // left open, hence two completions for three requests.
  EXPECT_EQ(FakeExtension_Complete(false, 1, 8, 0), 1);
  EXPECT_EQ(FakeExtension_Complete(true, 1, 10, PHONEERR_OPERATIONFAILED), 1);
  ASSERT_EQ(g_completions.size(), 2u);
  EXPECT_EQ(g_completions[1].result, PHONEERR_OPERATIONFAILED);

  platform::EventLogCapture log;
  // An error from the library goes back to the caller unchanged and is logged as event 2001 with
  // the names of both functions.
  FakeExtension_SetDevSpecificResult(LINEERR_INVALPARAM);
  EXPECT_EQ(TSPI_lineDevSpecific(11, ExtLine(), 0, nullptr, params, 6), LINEERR_INVALPARAM);
  ASSERT_EQ(WithId(log, 2001).size(), 1u);
  EXPECT_EQ(WithId(log, 2001)[0].strings.at(0), "TSPI_lineDevSpecific / fn_pex_lineDevSpecific FAILED");

  // A station phone has no device-specific service; a link that is down is refused first.
  OpenPhone();
  EXPECT_EQ(TSPI_phoneDevSpecific(12, reinterpret_cast<HDRVPHONE>(phone_), params, 6),
            PHONEERR_OPERATIONUNAVAIL);
  // The same request now fails with a different code, which shows that the link is checked before
  // the kind of phone.
  SetSwitchesConnected(false);
  EXPECT_EQ(TSPI_phoneDevSpecific(12, reinterpret_cast<HDRVPHONE>(phone_), params, 6),
            PHONEERR_RESOURCEUNAVAIL);
}

}  // namespace
}  // namespace revi3de::testing
