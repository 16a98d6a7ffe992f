// The types of system status, capability exchange, routeing, register aborts and snapshot
// data: their encodings, the decode errors of each module with texts and codes, and the prints
// whose names or forms are particular.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "csta/asn1/csta_capability_bits_call_control.h"
#include "csta/asn1/csta_capability_bits_routeing_physical.h"
#include "csta/asn1/csta_capability_lists.h"
#include "csta/asn1/csta_change_sys_stat_filter.h"
#include "csta/asn1/csta_escape_register_abort.h"
#include "csta/asn1/csta_get_logical_device_information.h"
#include "csta/asn1/csta_get_physical_device_information.h"
#include "csta/asn1/csta_get_switching_function_caps.h"
#include "csta/asn1/csta_get_switching_function_devices.h"
#include "csta/asn1/csta_io_register_abort.h"
#include "csta/asn1/csta_request_sys_stat.h"
#include "csta/asn1/csta_route_register_abort.h"
#include "csta/asn1/csta_route_reject.h"
#include "csta/asn1/csta_route_select_request.h"
#include "csta/asn1/csta_route_used_request.h"
#include "csta/asn1/csta_snapshot_device_data.h"
#include "csta/asn1/csta_sw_function_caps_changed.h"
#include "csta/asn1/csta_sw_function_devices_changed.h"
#include "csta/asn1/csta_switching_function_devices.h"
#include "csta/asn1/csta_system_register.h"
#include "csta/asn1/csta_system_register_cancel.h"
#include "csta/asn1/tests/codec_test_util.h"

namespace CSTA3V6::testing {
namespace {

constexpr const char* kLength = "ERROR - Length discrepancy on sequence.\n";
constexpr const char* kChoice = "ERROR - unexpected tag in CHOICE\n";
constexpr const char* kInner = "Unexpected Tag\n";

std::string Missing(const char* element) {
  return std::string("ERROR - SEQUENCE is missing non-optional elmt '") + element + "'.\n";
}

struct DecodeCase {
  const char* name;
  std::function<Decoded(const Bytes&)> decode;
  std::string hex;
  int code;           // 0: decodes
  std::string error;  // the text written to the error stream
};

template <class T>
std::function<Decoded(const Bytes&)> As() {
  return [](const Bytes& in) {
    T value;
    return Decode(value, in);
  };
}

// The minimal mandatory part of a capability report up to connectionView.
const char* const kCapsHead =
    "16 00 16 00 03 02 06 00 03 05 01 00 00 00 00 03 03 01 00 00 03 02 06 00 03 02 02 00 "
    "0A 01 00";
const char* const kMaxLengths =
    "30 24 02 01 00 02 01 00 02 01 00 02 01 00 02 01 00 02 01 00 02 01 00 02 01 00 02 01 00 02 "
    "01 00 02 01 00 02 01 00";

std::string Caps(const std::string& body) {
  const Bytes content = Hex(body.c_str());
  char len[8];
  std::snprintf(len, sizeof len, "30 %02X ", static_cast<unsigned>(content.size()));
  return len + body;
}

TEST(SystemCapabilityTypes, DecodeErrorsHaveTheTextAndCodeOfTheirSite) {
  const std::string capsNoMaxLength = Caps(std::string(kCapsHead) + " 0A 01 00 B7 03 02 01 01");
  const std::string capsLinkageLate =
      Caps(std::string(kCapsHead) + " 95 02 05 00 9C 02 06 00 0A 01 00 " + kMaxLengths);
  const std::string capsTwoExtensions =
      Caps(std::string(kCapsHead) + " 0A 01 00 " + kMaxLengths + " 7E 00 7E 00");
  const std::string capsSwapped = Caps(
      "16 00 16 00 03 05 01 00 00 00 00 03 02 06 00 03 03 01 00 00 03 02 06 00 03 02 02 00 "
      "0A 01 00 0A 01 00 " +
      std::string(kMaxLengths));
  const std::string capsFourBits = Caps(
      "16 00 16 00 03 02 06 00 03 05 01 00 00 00 00 03 03 01 00 00 03 02 06 00 0A 01 00 0A 01 "
      "00 " +
      std::string(kMaxLengths));
  const DecodeCase cases[] = {
      // System status.
      {"register without request types", As<SystemRegisterArgument>(), "30 02 04 00", -100,
       Missing("requestTypes")},
      {"register with three bit strings", As<SystemRegisterArgument>(),
       "30 0D 03 02 04 80 03 03 07 20 00 03 02 04 80", -101, kLength},
      {"register wrong tag", As<SystemRegisterArgument>(), "31 00", -102,
       "SystemRegisterArgument::BDec: ERROR - wrong tag\n"},
      {"register result without id", As<SystemRegisterResult>(), "30 03 0A 01 02", -103,
       Missing("sysStatRegisterID")},
      {"filter as a bit string", As<ChangeSysStatFilterArg>(), "30 07 04 01 07 03 02 04 80", -101,
       Missing("requestedStatusFilter")},
      {"filter result wrong tag", As<ChangeSysStatFilterRes>(), "31 00", -106,
       "ChangeSysStatFilterRes::BDec: ERROR - wrong tag\n"},
      {"cancel result sequence", As<SystemRegisterCancelResult>(), "30 00", -103, kChoice},
      {"cancel result no data", As<SystemRegisterCancelResult>(), "05 00", 0, ""},
      {"caps changed result sequence", As<SwFunctionCapsChangedRes>(), "30 00", -102, kChoice},
      {"devices changed result sequence", As<SwFunctionDevicesChangedRes>(), "30 00", -102,
       kChoice},
      {"request empty", As<RequestSysStatArg>(), "30 00", 0, ""},
      {"request end of contents", As<RequestSysStatArg>(), "30 80 00 00", 0, ""},
      {"status result wrong tag", As<RequestSysStatRes>(), "31 00", -104,
       "RequestSysStatRes::BDec: ERROR - wrong tag\n"},
      // Register aborts and snapshot data.
      {"snapshot without last segment", As<SnapshotDeviceDataArgument>(), "30 05 04 01 31 76 00",
       -101, Missing("lastSegment")},
      {"snapshot list as sequence", As<SnapshotDeviceDataArgument>(),
       "30 08 04 01 31 01 01 FF 30 00", -102, Missing("snapshotData")},
      {"snapshot with segment", As<SnapshotDeviceDataArgument>(),
       "30 0B 04 01 31 02 01 03 01 01 00 76 00", 0, ""},
      {"escape id bare", As<EscapeRegisterAbortArgument>(), "30 04 04 02 41 42", -101,
       Missing("escapeRegisterID")},
      {"escape id inner integer", As<EscapeRegisterAbortArgument>(), "30 05 A0 03 02 01 01", -100,
       kInner},
      {"escape id indefinite", As<EscapeRegisterAbortArgument>(), "30 08 A0 80 04 02 41 42 00 00",
       0, ""},
      {"io abort wrong tag", As<IORegisterAbortArgument>(), "31 00", -102,
       "IORegisterAbortArgument::BDec: ERROR - wrong tag\n"},
      // Device lists.
      {"category context tagged", As<GetSwitchingFunctionDevicesArgument>(), "30 03 80 01 08", -103,
       kLength},
      {"devices result wrong tag", As<GetSwitchingFunctionDevicesResult>(), "31 00", -102,
       "GetSwitchingFunctionDevicesResult::BDec: ERROR - wrong tag\n"},
      {"devices without last segment", As<SwitchingFunctionDevicesArgument>(),
       "30 05 04 01 07 30 00", -104, Missing("lastSegment")},
      {"segment after last segment", As<SwitchingFunctionDevicesArgument>(),
       "30 0B 04 01 07 01 01 FF 02 01 01 30 00", -105, Missing("deviceList")},
      {"entry without device", As<SwitchingFunctionDevicesArgument>(),
       "30 0D 04 01 07 01 01 FF 30 05 30 03 80 01 05", -100, Missing("deviceID")},
      {"entry elements swapped", As<SwitchingFunctionDevicesArgument>(),
       "30 17 04 01 07 01 01 FF 30 0F 30 0D 30 05 80 03 31 30 30 81 01 0A 80 01 05", -101, kLength},
      {"entry tagged 31", As<SwitchingFunctionDevicesArgument>(),
       "30 14 04 01 07 01 01 FF 30 0C 31 0A 30 05 80 03 31 30 30 80 01 05", 0, ""},
      // Device information.
      {"logical without acd models", As<GetLogicalDeviceInformationResult>(),
       "30 0D 01 01 FF 84 02 04 00 01 01 00 0A 01 02", -105, Missing("acdModels")},
      {"short form inner 31", As<GetLogicalDeviceInformationResult>(),
       "30 16 A3 07 31 05 80 03 31 30 30 01 01 FF 03 02 06 00 01 01 00 0A 01 02", -103, kInner},
      {"logical without appearance type", As<GetLogicalDeviceInformationResult>(),
       "30 0A 01 01 FF 03 02 06 00 01 01 00 05 00", -107, Missing("appearanceType")},
      {"physical category late", As<GetPhysicalDeviceInformationResult>(),
       "30 06 01 01 00 80 01 05", -104, kLength},
      {"physical group attributes", As<GetPhysicalDeviceInformationResult>(),
       "30 07 81 02 04 F0 01 01 00", 0, ""},
      {"argument device context tagged", As<GetLogicalDeviceInformationArgument>(),
       "30 07 A0 05 80 03 31 30 30", -100, Missing("device")},
      {"physical argument wrong tag", As<GetPhysicalDeviceInformationArgument>(), "31 00", -102,
       "GetPhysicalDeviceInformationArgument::BDec: ERROR - wrong tag\n"},
      // The capability query.
      {"caps argument sequence", As<GetSwitchingFunctionCapsArgument>(), "30 00", -100, kChoice},
      {"caps argument null with content", As<GetSwitchingFunctionCapsArgument>(), "05 01 00", -13,
       ""},
      {"caps without max lengths", As<GetSwitchingFunctionCapsResult>(), capsNoMaxLength, -116,
       Missing("maxLengthParameters")},
      {"caps linkage after agent states", As<GetSwitchingFunctionCapsResult>(), capsLinkageLate,
       -115, Missing("connectionView")},
      {"caps two extensions", As<GetSwitchingFunctionCapsResult>(), capsTwoExtensions, -117,
       kLength},
      {"caps leading bit strings swapped", As<GetSwitchingFunctionCapsResult>(), capsSwapped, 0,
       ""},
      {"caps four leading bit strings", As<GetSwitchingFunctionCapsResult>(), capsFourBits, -113,
       Missing("swAppearanceTypes")},
      {"caps constructed name", As<GetSwitchingFunctionCapsResult>(),
       Caps("36 04 04 02 41 42" + std::string(kCapsHead).substr(5) + " 0A 01 00 " + kMaxLengths), 0,
       ""},
      {"caps result wrong tag", As<GetSwitchingFunctionCapsResult>(), "31 00", -118,
       "GetSwitchingFunctionCapsResult::BDec: ERROR - wrong tag\n"},
      {"serv evts out of order", As<ServEvtsList>(), "30 04 A4 00 A0 00", -105, kLength},
      {"media caps without boolean", As<MediaServiceCapsListSeq>(), "30 03 0A 01 00 05 00", -101,
       Missing("mediaStreamIDSupported")},
      {"media caps version late", As<MediaServiceCapsListSeq>(),
       "30 0C 0A 01 00 04 01 41 02 01 01 01 01 FF", -101, Missing("mediaStreamIDSupported")},
      // Capability lists.
      {"media list out of order", As<MediaServList>(), "30 06 81 01 00 80 01 00", -112, kLength},
      {"media list indefinite empty", As<MediaServList>(), "30 80 00 00", 0, ""},
      {"media events closed strictly", As<MediaEvtsList>(), "30 80 80 02 01 80 81 02 01 80 00 05",
       -12, ""},
      {"media list wrong tag", As<MediaServList>(), "31 00", -113,
       "MediaServList::BDec: ERROR - wrong tag\n"},
      {"monitoring list under its container tag", As<MonitoringServList>(), "A2 00", -138,
       "MonitoringServList::BDec: ERROR - wrong tag\n"},
      {"routeing list out of order", As<RouteingServList>(), "30 06 88 01 00 80 01 00", -145,
       kLength},
      {"snapshot list short", As<SnapshotServList>(),
       "30 0B 80 03 02 00 00 81 03 04 00 00 82 01 00 05 00", -142, Missing("snapshotDeviceData")},
      {"capability exchange without null", As<CapExchangeServList>(), "30 03 82 01 00", -132,
       Missing("getSwitchingFunctionCaps")},
      {"bit string unused eight", As<MediaServList>(), "30 04 80 02 08 00", -1, ""},
      // Limits.
      {"thirteen max lengths", As<MaxLengthParameters>(),
       (std::string("30 27") + std::string(kMaxLengths).substr(5) + " 02 01 00"), -171, kLength},
      {"eleven max lengths", As<MaxLengthParameters>(),
       (std::string("30 21") + std::string(kMaxLengths).substr(5, 33 * 3) + " 05 00"), -170,
       Missing("charactersToSend")},
      {"filter threshold wrong tag", As<FilterThreshold>(), "31 00", -319,
       "FilterThreshold::BDec: ERROR - wrong tag\n"},
      // Routeing.
      {"route abort context tagged", As<RouteRegisterAbortArgument>(), "30 04 80 02 41 42", -100,
       Missing("routeRegisterReqID")},
      {"route select inner 31", As<RouteSelectRequestArgument>(),
       "30 0C 58 01 01 A1 07 31 05 80 03 31 30 30", -101, kInner},
      {"route used domain tagged", As<RouteUsedRequestArgument>(),
       "30 0A 58 01 01 62 02 87 00 84 01 FF", -102, kLength},
      {"route reject indefinite", As<RouteRejectArgument>(), "30 80 58 01 01 00 00", 0, ""},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = c.decode(Hex(c.hex.c_str()));
    EXPECT_EQ(d.ok, c.code == 0);
    EXPECT_EQ(d.code, c.code);
    EXPECT_EQ(d.error, c.error);
  }
}

TEST(SystemCapabilityTypes, EncodingsAreTheWireFormat) {
  SystemRegisterArgument reg;
  reg.requestTypes.SetBit(0);
  EXPECT_EQ(EncodeHex(reg), "30 04 03 02 04 80");
  reg.requestedStatusFilter = new StatusFilter;
  reg.requestedStatusFilter->SetBit(2);
  EXPECT_EQ(EncodeHex(reg), "30 09 03 02 04 80 03 03 07 20 00");

  RequestSysStatRes status;
  status.systemStatus = 2;
  EXPECT_EQ(EncodeHex(status), "30 03 0A 01 02");
  EXPECT_EQ(EncodeHex(SwFunctionCapsChangedArg()), "30 00");

  SnapshotDeviceDataArgument snapshot;
  snapshot.serviceCrossRefID.Set("1");
  snapshot.lastSegment = true;
  EXPECT_EQ(EncodeHex(snapshot), "30 08 04 01 31 01 01 FF 76 00");
  EscapeRegisterAbortArgument escape;
  escape.escapeRegisterID.Set("AB");
  EXPECT_EQ(EncodeHex(escape), "30 06 A0 04 04 02 41 42");

  GetSwitchingFunctionDevicesArgument query;
  query.requestedDeviceCategory = new ReqDeviceCategory;
  *query.requestedDeviceCategory = 8;
  EXPECT_EQ(EncodeHex(query), "30 03 0A 01 08");

  GetSwitchingFunctionCapsArgument noData;
  noData.choiceId = GetSwitchingFunctionCapsArgument::noDataCid;
  noData.value = new AsnNull;
  EXPECT_EQ(EncodeHex(noData), "05 00");
  EXPECT_EQ(EncodeHex(SnapshotServList()),
            "30 13 80 03 02 00 00 81 03 04 00 00 82 02 00 00 83 03 05 00 00");
  RouteingServList routeing;
  routeing.routeRegisterAbort = new RouteRegisterAbort;
  routeing.routeRegisterAbort->SetBit(0);
  EXPECT_EQ(EncodeHex(routeing), "30 04 82 02 07 80");
  CallControlServList calls;
  calls.acceptCall = new AcceptCall;
  calls.acceptCall->SetBit(0);
  calls.acceptCall->SetBit(5);
  calls.transferCall = new TransferCall;
  EXPECT_EQ(EncodeHex(calls), "30 09 80 02 02 84 98 03 03 00 00");
  ServEvtsList lists;
  lists.statusReportingServList = new StatusReportingServList;
  EXPECT_EQ(EncodeHex(lists), "30 02 B7 00");
  MediaServiceCapsListSeq media;
  media.mediaServiceType = 0;
  media.mediaStreamIDSupported = true;
  EXPECT_EQ(EncodeHex(media), "30 06 0A 01 00 01 01 FF");

  // The 145 thresholds all 0, and all the largest value.
  for (const char* value : {"02 01 00", "02 04 7F FF FF FF"}) {
    std::string wire = value[4] == '1' ? "30 82 01 B3" : "30 82 03 66";
    for (int i = 0; i < 145; ++i) wire = wire + " " + value;
    FilterThreshold thresholds;
    ASSERT_TRUE(Decode(thresholds, Hex(wire.c_str())).ok);
    EXPECT_EQ(EncodeHex(thresholds), wire);
  }

  RouteRejectArgument reject;
  reject.crossRefIdentifier.Set("\x01");
  reject.rejectCause = new RejectCause;
  *reject.rejectCause = 2;
  EXPECT_EQ(EncodeHex(reject), "30 06 58 01 01 81 01 02");
  RouteRegisterAbortArgument abort;
  abort.routeRegisterReqID.Set("AB");
  EXPECT_EQ(EncodeHex(abort), "30 04 04 02 41 42");
}

TEST(SystemCapabilityTypes, NamedValuesAndMisspeltNamesPrint) {
  RequestSysStatRes status;
  status.systemStatus = 9;
  EXPECT_NE(PrintText(status).find("systemStatus = 9\n"), std::string::npos) << PrintText(status);
  RejectCause cause;
  cause = 2;
  EXPECT_EQ(PrintText(cause), " = 2 (queueTimeOverflow)");
  cause = 0;
  EXPECT_EQ(PrintText(cause), " = 0");
  ConnectionView view;
  view = 1;
  EXPECT_EQ(PrintText(view), " = 1 (local)");
  ReqDeviceCategory category;
  category = 11;
  EXPECT_EQ(PrintText(category), " = 11");
  DeviceIDFormat format;
  format.SetBit(0);
  EXPECT_NE(PrintText(format).find("dialableDigitsAsterix"), std::string::npos);
  DeviceAttributes attributes;
  attributes.SetBit(2);
  attributes.SetBit(4);
  const std::string bits = PrintText(attributes);
  EXPECT_LT(bits.find("groupACD"), bits.find("groupPick")) << bits;
  std::string wire = "30 82 01 C4";  // 128 one-octet values, 17 of two octets
  char element[16];
  for (int i = 0; i < 145; ++i) {
    std::snprintf(element, sizeof element, i < 128 ? " 02 01 %02X" : " 02 02 00 %02X", i);
    wire += element;
  }
  FilterThreshold thresholds;
  ASSERT_TRUE(Decode(thresholds, Hex(wire.c_str())).ok);
  const std::string text = PrintText(thresholds);
  EXPECT_NE(text.find("deviceCaosChanged = 108"), std::string::npos);
  EXPECT_NE(text.find("privateDataVersion = 144"), std::string::npos);
}

}  // namespace
}  // namespace CSTA3V6::testing
