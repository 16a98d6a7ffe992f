// A line's capabilities and status and a call's status, information and treatment as an
// application reads them: the provider module through the TAPI host against the simulated PBX
// over TCP, each structure asked for with the fixed part first and then the size it needs, and
// compared field by field as the host prints it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "TSP/Revi_3de/tspi/tests/tapihost_fixture.h"

#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "platform/tapi/tspi.h"
#include "testing/pbxsim/call_events.h"
#include "testing/pbxsim/call_road.h"
#include "testing/pbxsim/invoke_result.h"
#include "testing/pbxsim/monitor_services.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/pbxsim/script.h"
#include "testing/tapihost/provider_setup.h"
#include "testing/tapihost/tapi_host.h"
#include "testing/tapihost/tapi_structures.h"

namespace {

using namespace tapihost_test;
using zudazad::testing::FieldValue;
using zudazad::testing::QueryStructure;

// The one configured station, 3101, is opened and queried under this device ID. The unknown-device
// check asks for kLineBase + 7 = 47, which no station has.
constexpr DWORD kLineBase = 40;
constexpr int32_t kMakeCall = 10;

// The PBX: a makeCall gets its result and the events of a connected call, the message-waiting
// lamp and a played message a bare result; the line's snapshot is answered too.
class Pbx {
 public:
  // The order of the tests matters: the association request is settled first, a message that does
  // not parse as an invoke gets no answer, and each parsed invoke is recorded before its answer is
  // chosen, so Operations also lists those that road_ handles.
  std::vector<Bytes> Answer(const Bytes& m) {
    if (IsAarq(m)) return AssociationAccepted();
    const auto invoke = pbxsim::ParseInvoke(m);
    if (!invoke) return {};
    {
      // Operations reads the same vector under this mutex and may be called while messages are
      // still being answered. The inner block gives the lock up before any answer is built.
      std::lock_guard lock(mutex_);
      operations_.push_back(invoke->operation);
    }
    if (invoke->operation == kMakeCall) {
      // The result carries the request's own invoke ID, so the provider can match it to its
      // makeCall. It names call 01, and the four events repeat call=01, which ties them to that
      // call; the last one brings it to the connected state the test waits for.
      return {MakeCallResult(InvokeIdOf(m), 0x01, "3101"),
              Event("serviceInitiated call=01 device=3101", 201),
              Event("originated call=01 device=3101 called=3102", 202),
              Event("delivered call=01 device=3102 calling=3101 called=3102", 203),
              Event("established call=01 device=3102 calling=3101 called=3102", 204)};
    }
    // An empty result is enough to complete both requests: the test expects result 0 for the
    // treatment (502) and for the lamp (277).
    if (invoke->operation == 502 || invoke->operation == 277) {
      return {pbxsim::ReturnResult(*invoke, {})};
    }
    return road_.Answer(m);
  }
  // Returns a copy taken under the lock, so the caller can search it while Answer goes on
  // appending.
  std::vector<int32_t> Operations() {
    std::lock_guard lock(mutex_);
    return operations_;
  }

 private:
  std::mutex mutex_;
  std::vector<int32_t> operations_;
  pbxsim::CallRoad road_;
};

class LineInfoThroughHost : public PbxThroughHost {
 protected:
  void SetUp() override {
    ASSERT_EQ("", zudazad::testing::InstallLinkServer(ASN1_SERVER_FILE));
    const pbxsim::Responder respond = [this](const Bytes& m) { return pbx_.Answer(m); };
    // The PBX has to be up before the provider is started, because its port goes into the registry
    // configuration below. The macro around each helper makes a fatal failure inside it end SetUp
    // too; otherwise an ASSERT would only leave the helper.
    ASSERT_NO_FATAL_FAILURE(StartPbxAndLoad(true, respond));
    // The trailing 5 is the permanent provider ID, which comes back as the high word of
    // dwPermanentLineID.
    ASSERT_NO_FATAL_FAILURE(StartFromRegistry(
        *host_, {.pbx_port = sim_->Port(), .stations = {{"3101", "Anna"}}}, 5));
  }

  template <typename Proc>
  Proc Export(const char* name) {
    // EXPECT is used since ASSERT cannot leave a function that returns a value. A missing export
    // is therefore reported by name here, and the tests stop themselves by asserting on the
    // pointers before they call any.
    const auto proc = host_->Export<Proc>(name);
    EXPECT_NE(proc, nullptr) << name;
    return proc;
  }

  Pbx pbx_;
};

TEST_F(LineInfoThroughHost, TheLinesCapabilitiesFieldByField) {
  const auto devCaps = Export<decltype(&TSPI_lineGetDevCaps)>("TSPI_lineGetDevCaps");
  const auto addressCaps = Export<decltype(&TSPI_lineGetAddressCaps)>("TSPI_lineGetAddressCaps");
  ASSERT_TRUE(devCaps && addressCaps);
  const auto caps = QueryStructure(sizeof(LINEDEVCAPS), [&](void* s) {
    return devCaps(kLineBase, TAPI_VERSION2_2, 0, static_cast<LPLINEDEVCAPS>(s));
  });
  ASSERT_EQ(0, caps.result);
  const auto fields = zudazad::testing::DevCapsFields(caps.bytes);
  EXPECT_EQ(FieldValue(fields, "LineName"), "\"Anna\"");
  EXPECT_EQ(FieldValue(fields, "ProviderInfo"),
            "\"Vuzize TAPI 410/460 V2.0 TAPI 2.2 Service Provider\"");
  // The registry-only configuration is the one-line mode.
  EXPECT_EQ(FieldValue(fields, "SwitchInfo"),
            "\"Vuzize Duo / Vuzize Cento / Vuzize Mille / Vuzize Verudod EE / Rezuzeze "
            "Dozudez\"");
  EXPECT_EQ(FieldValue(fields, "DeviceClasses"), "tapi/line, tapi/phone");
  // 3101 read in base 12, under provider 5.
  EXPECT_EQ(FieldValue(fields, "dwPermanentLineID"), "0x000514D1");
  EXPECT_EQ(FieldValue(fields, "dwMediaModes"), "LINEMEDIAMODE_INTERACTIVEVOICE");
  // Both sizes agree only when the second, larger buffer had room for every variable part; a part
  // left out would make the used size smaller.
  EXPECT_EQ(FieldValue(fields, "dwUsedSize"), FieldValue(fields, "dwNeededSize"));
  EXPECT_EQ(FieldValue(fields, "DevSpecific"), "(none)");

  const auto address = QueryStructure(sizeof(LINEADDRESSCAPS), [&](void* s) {
    return addressCaps(kLineBase, 0, TAPI_VERSION2_2, 0, static_cast<LPLINEADDRESSCAPS>(s));
  });
  ASSERT_EQ(0, address.result);
  const auto a = zudazad::testing::AddressCapsFields(address.bytes);
  EXPECT_EQ(FieldValue(a, "Address"), "\"3101\"");
  // Numbered by index (the default) without a range: music and sixteen announcements.
  EXPECT_EQ(FieldValue(a, "dwNumCallTreatments"), "17");
  // Sixty characters end inside the third entry's name. That is enough to show music first and
  // then the announcements, with IDs counting up from 0x80000000 while the names count from 1.
  EXPECT_EQ(FieldValue(a, "CallTreatments").substr(0, 60),
            "0x00000004 \"int. MOH\", 0x80000000 \"RcaIdx1\", 0x80000001 \"Rca");
  EXPECT_EQ(FieldValue(a, "dwCallStates").find("LINECALLSTATE_ACCEPTED"), std::string::npos);

  // A buffer one byte short of the fixed part is refused and left alone.
  std::vector<BYTE> small(sizeof(LINEDEVCAPS) - 1, 0xAB);
  const DWORD total = static_cast<DWORD>(small.size());
  // The first DWORD of such a structure is the size the caller offers. Without it the provider
  // would read the fill pattern 0xABABABAB as a huge buffer.
  std::memcpy(small.data(), &total, sizeof total);
  EXPECT_EQ(LINEERR_STRUCTURETOOSMALL,
            devCaps(kLineBase, TAPI_VERSION2_2, 0, reinterpret_cast<LPLINEDEVCAPS>(small.data())));
  // Byte 4 is the first one after the caller's size, where dwNeededSize would go, so the pattern
  // there shows that not even the needed size was written.
  EXPECT_EQ(small[4], 0xAB);
  // A device of no line.
  const auto unknown = QueryStructure(sizeof(LINEDEVCAPS), [&](void* s) {
    return devCaps(kLineBase + 7, TAPI_VERSION2_2, 0, static_cast<LPLINEDEVCAPS>(s));
  });
  EXPECT_EQ(LINEERR_OPERATIONFAILED, unknown.result);
  EXPECT_EQ(0, host_->Shutdown());
}

TEST_F(LineInfoThroughHost, AConnectedCallsStatusInformationAndTreatment) {
  const auto line = host_->OpenLine(kLineBase);
  ASSERT_EQ(0, line.result);
  const auto makeCall = Export<decltype(&TSPI_lineMakeCall)>("TSPI_lineMakeCall");
  const auto callStatus = Export<decltype(&TSPI_lineGetCallStatus)>("TSPI_lineGetCallStatus");
  const auto callInfo = Export<decltype(&TSPI_lineGetCallInfo)>("TSPI_lineGetCallInfo");
  const auto appSpecific = Export<decltype(&TSPI_lineSetAppSpecific)>("TSPI_lineSetAppSpecific");
  const auto treatment = Export<decltype(&TSPI_lineSetCallTreatment)>("TSPI_lineSetCallTreatment");
  const auto devStatus = Export<decltype(&TSPI_lineGetLineDevStatus)>("TSPI_lineGetLineDevStatus");
  const auto setDevStatus =
      Export<decltype(&TSPI_lineSetLineDevStatus)>("TSPI_lineSetLineDevStatus");
  ASSERT_TRUE(makeCall && callStatus && callInfo && appSpecific && treatment && devStatus &&
              setDevStatus);
  // The value is only a token for TAPI's side of the call: the provider hands it back in its
  // events, and the wait below picks out this call by it.
  const auto call = reinterpret_cast<HTAPICALL>(0xCA11);
  HDRVCALL hdCall = nullptr;
  const DRV_REQUESTID made = host_->NextRequestID();
  ASSERT_EQ(static_cast<LONG>(made), makeCall(made, line.hdLine, call, &hdCall,
                                              reinterpret_cast<LPCWSTR>(u"3102"), 0, nullptr));
  // makeCall returns its request ID before the switch has answered. The status and features below
  // are those of a connected call, so the test has to wait until the PBX's events have been worked
  // through.
  ASSERT_TRUE(host_->WaitFor(
      [&](const TapiEvent& e) {
        return e.message == LINE_CALLSTATE && e.htCall == call &&
               e.param1 == LINECALLSTATE_CONNECTED;
      },
      20s));

  const auto status = QueryStructure(sizeof(LINECALLSTATUS), [&](void* s) {
    return callStatus(hdCall, static_cast<LPLINECALLSTATUS>(s));
  });
  ASSERT_EQ(0, status.result);
  const auto st = zudazad::testing::CallStatusFields(status.bytes);
  EXPECT_EQ(FieldValue(st, "dwCallState"), "LINECALLSTATE_CONNECTED");
  // The same words as for a connected call without consultation or conference in the engine's
  // table of call states.
  EXPECT_EQ(FieldValue(st, "dwCallFeatures"), "0xA3000A88");
  EXPECT_EQ(FieldValue(st, "dwCallFeatures2"), "0x00000002");

  // This call is synchronous, so it returns 0 and not a request ID. The value is read back from
  // the call information further down.
  ASSERT_EQ(0, appSpecific(hdCall, 0x77));
  const DRV_REQUESTID played = host_->NextRequestID();
  ASSERT_EQ(static_cast<LONG>(played), treatment(played, hdCall, LINECALLTREATMENT_MUSIC));
  const auto completion = host_->WaitForCompletion(played, 20s);
  ASSERT_TRUE(completion.has_value());
  EXPECT_EQ(0, completion->result);
  // Both refusals come as the return value, so no completion follows for these request IDs.
  // 0x80000010 is index 16, one past the sixteen announcements 0x80000000 to 0x8000000F.
  EXPECT_EQ(LINEERR_INVALPARAM, treatment(host_->NextRequestID(), hdCall, LINECALLTREATMENT_BUSY));
  EXPECT_EQ(LINEERR_INVALPARAM, treatment(host_->NextRequestID(), hdCall, 0x80000010));

  const auto info = QueryStructure(sizeof(LINECALLINFO), [&](void* s) {
    return callInfo(hdCall, static_cast<LPLINECALLINFO>(s));
  });
  ASSERT_EQ(0, info.result);
  const auto in = zudazad::testing::CallInfoFields(info.bytes);
  EXPECT_EQ(FieldValue(in, "dwLineDeviceID"), std::to_string(kLineBase));
  EXPECT_EQ(FieldValue(in, "CalledID"), "\"3102\"");
  EXPECT_EQ(FieldValue(in, "dwOrigin"), "0x00000001");  // outbound
  EXPECT_EQ(FieldValue(in, "dwAppSpecific"), "0x00000077");
  // Still music (4): the two refused treatments after it have not changed the stored value.
  EXPECT_EQ(FieldValue(in, "dwCallTreatment"), "0x00000004");
  EXPECT_EQ(FieldValue(in, "dwCallID"), "0x00000001");
  EXPECT_EQ(FieldValue(in, "dwUsedSize"), FieldValue(in, "dwNeededSize"));
  EXPECT_NE(FieldValue(in, "DisplayableAddress"), "");

  // The message-waiting lamp: set through the PBX, completed by its answer.
  const DRV_REQUESTID lamp = host_->NextRequestID();
  ASSERT_EQ(static_cast<LONG>(lamp),
            setDevStatus(lamp, line.hdLine, LINEDEVSTATUSFLAGS_MSGWAIT, 1));
  const auto lampDone = host_->WaitForCompletion(lamp, 20s);
  ASSERT_TRUE(lampDone.has_value());
  EXPECT_EQ(0, lampDone->result);
  const auto dev = QueryStructure(sizeof(LINEDEVSTATUS), [&](void* s) {
    return devStatus(line.hdLine, static_cast<LPLINEDEVSTATUS>(s));
  });
  ASSERT_EQ(0, dev.result);
  const auto ds = zudazad::testing::LineDevStatusFields(dev.bytes);
  EXPECT_EQ(FieldValue(ds, "dwNumActiveCalls"), "1");
  // With the call active only LINEFEATURE_SETDEVSTATUS is left, so the lamp can still be set but
  // no further call made.
  EXPECT_EQ(FieldValue(ds, "dwLineFeatures"), "0x00000040");
  // A completion alone could come from the provider itself. Finding both operations in the PBX's
  // record shows that the two requests really went over the link.
  const auto ops = pbx_.Operations();
  EXPECT_NE(std::find(ops.begin(), ops.end(), 502), ops.end());
  EXPECT_NE(std::find(ops.begin(), ops.end(), 277), ops.end());
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

}  // namespace
