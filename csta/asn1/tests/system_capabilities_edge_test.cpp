// Edge cases of the system status, capability exchange and routeing types: the octets a decode
// consumes, the end-of-contents warning on standard error, and the prints in mark-up mode.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "csta/asn1/csta_capability_lists.h"
#include "csta/asn1/csta_get_logical_device_information.h"
#include "csta/asn1/csta_get_physical_device_information.h"
#include "csta/asn1/csta_io_register_abort.h"
#include "csta/asn1/csta_request_sys_stat.h"
#include "csta/asn1/csta_route_reject.h"
#include "csta/asn1/csta_route_request.h"
#include "csta/asn1/csta_route_select_request.h"
#include "csta/asn1/csta_route_used_request.h"
#include "csta/asn1/csta_snapshot_device_data.h"
#include "csta/asn1/csta_sw_function_caps_changed.h"
#include "csta/asn1/csta_switching_function_devices.h"
#include "csta/asn1/csta_system_register.h"
#include "csta/asn1/tests/codec_test_util.h"

namespace CSTA3V6::testing {
namespace {

constexpr const char* kEocWarning = "Warning - second octet of EOC not zero\n";

struct CountCase {
  const char* name;
  std::function<Decoded(const Bytes&)> decode;
  const char* hex;
  AsnLen bytes;  // octets consumed
  bool warning;  // the end-of-contents warning on standard error
};

template <class T>
std::function<Decoded(const Bytes&)> As() {
  return [](const Bytes& in) {
    T value;
    return Decode(value, in);
  };
}

TEST(SystemCapabilityEdges, DecodesCountTheirOctetsAndWarnOfALooseEndOfContents) {
  const CountCase cases[] = {
      {"status request empty", As<RequestSysStatArg>(), "30 00", 2, false},
      {"status request end of contents", As<RequestSysStatArg>(), "30 80 00 00", 4, false},
      {"status request loose end of contents", As<RequestSysStatArg>(), "30 80 00 01", 4, true},
      {"caps changed loose end of contents", As<SwFunctionCapsChangedArg>(), "30 80 00 09", 4,
       true},
      {"route reject definite", As<RouteRejectArgument>(), "30 03 58 01 01", 5, false},
      {"route reject indefinite", As<RouteRejectArgument>(), "30 80 58 01 01 00 00", 7, false},
      {"route reject loose end", As<RouteRejectArgument>(), "30 80 58 01 01 00 07", 7, true},
      {"media list empty", As<MediaServList>(), "30 00", 2, false},
      {"media list indefinite empty", As<MediaServList>(), "30 80 00 00", 4, false},
      {"media list loose end", As<MediaServList>(), "30 80 00 05", 4, true},
      {"media events one element, loose end", As<MediaEvtsList>(), "30 80 80 02 01 80 00 05", 8,
       true},
      {"logical services, loose end before the last element", As<LogicalServList>(),
       "30 80 91 02 07 00 00 05", 8, true},
      {"physical services, loose end before the last element", As<PhysDevServList>(),
       "30 80 95 02 07 00 00 05", 8, true},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStderr();
    const Decoded d = c.decode(Hex(c.hex));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(d.ok) << d.code << " " << d.error;
    EXPECT_EQ(d.bytesDecoded, c.bytes);
    EXPECT_EQ(err, c.warning ? kEocWarning : "");
    EXPECT_EQ(d.error, "");
  }
}

TEST(SystemCapabilityEdges, StrictEndAfterTheLastElementWritesNoWarning) {
  MediaEvtsList events;
  ::testing::internal::CaptureStderr();
  const Decoded d = Decode(events, Hex("30 80 80 02 01 80 81 02 01 80 00 05"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(d.code, -12);
}

std::string Missing(const char* element) {
  return std::string("ERROR - SEQUENCE is missing non-optional elmt '") + element + "'.\n";
}

struct ErrorCase {
  const char* name;
  std::function<Decoded(const Bytes&)> decode;
  const char* hex;
  int code;           // 0: decodes
  std::string error;  // the text written to the error stream
};

TEST(SystemCapabilityEdges, ElementsOutOfPlaceFailWithTheCodeOfTheirSite) {
  const std::string kLength = "ERROR - Length discrepancy on sequence.\n";
  const ErrorCase cases[] = {
      {"register with a third bit string", As<SystemRegisterArgument>(),
       "30 0E 03 02 04 80 03 03 07 20 00 03 03 07 00 00", -101, kLength},
      {"snapshot without last segment", As<SnapshotDeviceDataArgument>(), "30 05 04 01 31 76 00",
       -101, Missing("lastSegment")},
      {"snapshot list under 0x30", As<SnapshotDeviceDataArgument>(),
       "30 08 04 01 31 01 01 FF 30 00", -102, Missing("snapshotData")},
      {"snapshot without segment id", As<SnapshotDeviceDataArgument>(),
       "30 08 04 01 31 01 01 FF 76 00", 0, ""},
      {"devices without last segment", As<SwitchingFunctionDevicesArgument>(),
       "30 05 04 01 07 30 00", -104, Missing("lastSegment")},
      {"devices segment id after last segment", As<SwitchingFunctionDevicesArgument>(),
       "30 0B 04 01 07 01 01 FF 02 01 01 30 00", -105, Missing("deviceList")},
      {"devices empty list", As<SwitchingFunctionDevicesArgument>(),
       "30 08 04 01 07 01 01 FF 30 00", 0, ""},
      {"physical result only element false", As<GetPhysicalDeviceInformationResult>(),
       "30 03 01 01 00", 0, ""},
      {"physical result category late", As<GetPhysicalDeviceInformationResult>(),
       "30 06 01 01 00 80 01 00", -104, kLength},
      {"logical result", As<GetLogicalDeviceInformationResult>(),
       "30 0D 01 01 FF 03 02 06 00 01 01 00 0A 01 02", 0, ""},
      {"logical result without appearance type, octets after",
       As<GetLogicalDeviceInformationResult>(), "30 0A 01 01 FF 03 02 06 00 01 01 00 05 00", -107,
       Missing("appearanceType")},
      {"logical result without acd models", As<GetLogicalDeviceInformationResult>(),
       "30 0D 01 01 FF 84 02 06 00 01 01 00 0A 01 02", -105, Missing("acdModels")},
      {"route request", As<RouteRequestArgument>(), "30 07 58 01 05 62 02 87 00", 0, ""},
      {"route request ends after its first element", As<RouteRequestArgument>(),
       "30 03 58 01 05 04 00", -101, Missing("currentRoute")},
      {"route request and nothing after it", As<RouteRequestArgument>(), "30 03 58 01 05", -22, ""},
      {"route selected not a device", As<RouteSelectRequestArgument>(),
       "30 08 58 01 05 A1 03 31 01 00", -101, "Unexpected Tag\n"},
      {"route select correlator before route used request", As<RouteSelectRequestArgument>(),
       "30 12 58 01 05 A1 07 30 05 80 03 32 30 30 85 01 41 84 01 FF", -103, kLength},
      {"route used domain context tagged", As<RouteUsedRequestArgument>(),
       "30 0A 58 01 05 62 02 87 00 84 01 FF", -102, kLength},
      {"route used domain of two octets", As<RouteUsedRequestArgument>(),
       "30 0B 58 01 05 62 02 87 00 01 02 FF 00", -5, ""},
      {"route used domain", As<RouteUsedRequestArgument>(), "30 0A 58 01 05 62 02 87 00 01 01 FF",
       0, ""},
      {"logical result without appearance type at the end of the buffer",
       As<GetLogicalDeviceInformationResult>(), "30 0A 01 01 FF 03 02 06 00 01 01 00", -22, ""},
      {"logical argument of length 0, octets after", As<GetLogicalDeviceInformationArgument>(),
       "30 00 05 00", -100, Missing("device")},
      {"logical argument of length 0", As<GetLogicalDeviceInformationArgument>(), "30 00", -22, ""},
      {"i/o register abort of length 0, octets after", As<IORegisterAbortArgument>(), "30 00 05 00",
       -100, Missing("ioRegisterReqID")},
      {"i/o register abort of length 0", As<IORegisterAbortArgument>(), "30 00", -22, ""},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = c.decode(Hex(c.hex));
    EXPECT_EQ(d.ok, c.code == 0);
    EXPECT_EQ(d.code, c.code);
    EXPECT_EQ(d.error, c.error);
  }
}

TEST(SystemCapabilityEdges, CapabilityListsEndOnlyWhereTheirFormAllows) {
  const std::string kLength = "ERROR - Length discrepancy on sequence.\n";
  const ErrorCase cases[] = {
      {"physical services out of order", As<PhysDevServList>(), "30 08 85 02 02 00 84 02 05 00",
       -147, kLength},
      {"voice unit events out of order", As<VoiceUnitEvtsList>(), "30 08 83 02 02 00 80 02 02 00",
       -126, kLength},
      {"i/o services, tag beyond the last, indefinite", As<IOServicesServList>(), "30 80 8D 01 00",
       -12, ""},
      {"physical events, loose end after the last element", As<PhysDevEvtsList>(),
       "30 80 8A 02 07 00 00 05", -12, ""},
      {"logical services, loose end after the last element", As<LogicalServList>(),
       "30 80 92 02 07 00 00 05", -12, ""},
      {"logical events, loose end after the last element", As<LogicalEvtsList>(),
       "30 80 8D 02 07 00 00 05", -12, ""},
      {"physical services, loose end after the last element", As<PhysDevServList>(),
       "30 80 96 02 07 00 00 05", -12, ""},
      {"logical services, tag beyond the last", As<LogicalServList>(), "30 03 93 01 00", -116,
       kLength},
      {"logical events, tag beyond the last", As<LogicalEvtsList>(), "30 03 8E 01 00", -118,
       kLength},
      {"physical services, tag beyond the last", As<PhysDevServList>(), "30 03 97 01 00", -147,
       kLength},
      {"physical events, tag beyond the last", As<PhysDevEvtsList>(), "30 03 8B 01 00", -149,
       kLength},
      {"i/o services, tag beyond the last", As<IOServicesServList>(), "30 03 8D 01 00", -120,
       kLength},
      {"vendor events, tag beyond the last", As<VendorSpecificEvtsList>(), "30 03 81 01 00", -157,
       kLength},
      {"vendor events, tag beyond the last, indefinite", As<VendorSpecificEvtsList>(),
       "30 80 81 01 00", -12, ""},
      {"physical services, element repeated", As<PhysDevServList>(),
       "30 08 85 02 02 00 85 02 02 00", -147, kLength},
      {"data collection, element repeated", As<DataCollectionServList>(),
       "30 08 82 02 07 00 82 02 07 00", -122, kLength},
      {"logical device services, primitive media list", As<LogDevServList>(), "30 02 83 00", -128,
       kLength},
      {"capability exchange of length 0, a tagged element after", As<CapExchangeServList>(),
       "30 00 82 01 00", -132, Missing("getSwitchingFunctionCaps")},
      {"capability exchange of length 0, a null and a foreign tag after", As<CapExchangeServList>(),
       "30 00 05 00 84 01 00", -133, kLength},
      {"capability exchange of length 0, a null at the end of the buffer",
       As<CapExchangeServList>(), "30 00 05 00", -22, ""},
      {"capability exchange of length 0 at the end of the buffer", As<CapExchangeServList>(),
       "30 00", -22, ""},
      {"snapshot list stops after three elements", As<SnapshotServList>(),
       "30 0D 80 03 02 00 00 81 03 04 00 00 82 02 00 00 05 00", -142,
       Missing("snapshotDeviceData")},
      {"snapshot list of length 0", As<SnapshotServList>(), "30 00 05 00", -139,
       Missing("snapshotCall")},
      {"i/o services indefinite empty", As<IOServicesServList>(), "30 80 00 00", 0, ""},
      {"system status elements swapped", As<SystemStatusServList>(),
       "30 0B 81 04 07 80 00 00 80 03 05 80 00", -135, kLength},
      {"capability exchange null with content", As<CapExchangeServList>(), "30 03 05 01 00", -13,
       ""},
      {"eleven maximum lengths", As<MaxLengthParameters>(),
       "30 24 02 01 00 02 01 00 02 01 00 02 01 00 02 01 00 02 01 00 02 01 00 02 01 00 02 01 00 02 "
       "01 00 02 01 00 05 00",
       -170, Missing("charactersToSend")},
      {"eleven maximum lengths at the end of the buffer", As<MaxLengthParameters>(),
       "30 21 02 01 00 02 01 00 02 01 00 02 01 00 02 01 00 02 01 00 02 01 00 02 01 00 02 01 00 02 "
       "01 00 02 01 00",
       -22, ""},
      {"thirteen maximum lengths", As<MaxLengthParameters>(),
       "30 27 02 01 00 02 01 00 02 01 00 02 01 00 02 01 00 02 01 00 02 01 00 02 01 00 02 01 00 02 "
       "01 00 02 01 00 02 01 00 02 01 00",
       -171, kLength},
      {"maximum lengths indefinite", As<MaxLengthParameters>(),
       "30 80 02 01 00 02 01 00 02 01 00 02 01 00 02 01 00 02 01 00 02 01 00 02 01 00 02 01 00 02 "
       "01 00 02 01 00 02 01 00 00 00",
       0, ""},
      {"threshold of five octets", As<FilterThreshold>(), "30 07 02 05 00 00 00 00 01", -7, ""},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = c.decode(Hex(c.hex));
    EXPECT_EQ(d.ok, c.code == 0);
    EXPECT_EQ(d.code, c.code);
    EXPECT_EQ(d.error, c.error);
  }
}

struct RoundTrip {
  const char* name;
  std::function<std::string(const Bytes&)> copyAndEncode;  // empty: the decode failed
  const char* in;
  const char* out;
};

// Decodes into a T, assigns it to a second T and encodes that second one.
template <class T>
std::function<std::string(const Bytes&)> Copied() {
  return [](const Bytes& in) -> std::string {
    T source;
    if (!Decode(source, in).ok) return "";
    T target;
    target = source;
    return EncodeHex(target);
  };
}

TEST(SystemCapabilityEdges, ReceivedFormsKeepTheirBitsAndEncodeAgainPrimitive) {
  const RoundTrip cases[] = {
      {"sixteen bits of a seven-bit element", Copied<MediaEvtsList>(), "30 05 80 03 00 FF FF",
       "30 05 80 03 00 FF FF"},
      {"constructed element", Copied<MediaEvtsList>(), "30 06 A0 04 03 02 01 80",
       "30 04 80 02 01 80"},
      {"snapshot list, sixteen bits", Copied<SnapshotServList>(),
       "30 13 80 03 02 00 00 81 03 00 FF FF 82 02 00 00 83 03 05 00 00",
       "30 13 80 03 02 00 00 81 03 00 FF FF 82 02 00 00 83 03 05 00 00"},
      {"snapshot list, constructed element", Copied<SnapshotServList>(),
       "30 15 A0 05 03 03 02 00 00 81 03 04 00 00 82 02 00 00 83 03 05 00 00",
       "30 13 80 03 02 00 00 81 03 04 00 00 82 02 00 00 83 03 05 00 00"},
      {"media list, constructed element", Copied<MediaServList>(), "30 08 A0 06 03 04 05 00 00 00",
       "30 06 80 04 05 00 00 00"},
      {"device maintenance, constructed element", Copied<DeviceMaintEvtsList>(),
       "30 06 A1 04 03 02 06 C0", "30 04 81 02 06 C0"},
      {"logical device events, empty media events", Copied<LogDevEvtsList>(), "30 02 A3 00",
       "30 02 A3 00"},
      {"capability exchange with one element", Copied<CapExchangeServList>(),
       "30 08 80 04 02 80 00 00 05 00", "30 08 80 04 02 80 00 00 05 00"},
      {"two media services, the first under another identifier",
       Copied<AsnList<MediaServiceCapsListSeq>>(),
       "30 10 31 06 0A 01 00 01 01 FF 30 06 0A 01 01 01 01 00",
       "30 10 30 06 0A 01 00 01 01 FF 30 06 0A 01 01 01 01 00"},
      {"route reject, constructed cross reference", Copied<RouteRejectArgument>(),
       "30 09 78 07 04 01 01 04 02 02 03", "30 05 58 03 01 02 03"},
      {"route reject, indefinite constructed cross reference", Copied<RouteRejectArgument>(),
       "30 80 78 80 04 01 01 04 01 02 00 00 00 00", "30 04 58 02 01 02"},
      {"devices, constructed cross reference", Copied<SwitchingFunctionDevicesArgument>(),
       "30 0D 24 06 04 01 07 04 01 08 01 01 FF 30 00", "30 09 04 02 07 08 01 01 FF 30 00"},
      {"snapshot entry under another identifier", Copied<SnapshotDeviceDataArgument>(),
       "30 13 04 01 31 01 01 FF 76 0B 31 09 6B 04 80 02 01 02 81 01 23",
       "30 13 04 01 31 01 01 FF 76 0B 30 09 6B 04 80 02 01 02 81 01 23"},
      {"physical result, logical element true", Copied<GetPhysicalDeviceInformationResult>(),
       "30 03 01 01 FF", "30 03 01 01 FF"},
      {"logical result, empty logical device services", Copied<GetLogicalDeviceInformationResult>(),
       "30 0F 01 01 FF 03 02 06 00 01 01 00 0A 01 02 BB 00",
       "30 0F 01 01 FF 03 02 06 00 01 01 00 0A 01 02 BB 00"},
      {"logical device services, media list only", Copied<LogDevServList>(),
       "30 08 A3 06 80 04 05 00 00 00", "30 08 A3 06 80 04 05 00 00 00"},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.copyAndEncode(Hex(c.in)), c.out);
  }
}

TEST(SystemCapabilityEdges, AssignmentReplacesOptionalMembersAndSparesTheSource) {
  SystemRegisterArgument withFilter;
  ASSERT_TRUE(Decode(withFilter, Hex("30 09 03 02 04 80 03 03 07 20 00")).ok);
  SystemRegisterArgument withoutFilter;
  ASSERT_TRUE(Decode(withoutFilter, Hex("30 05 03 03 00 80 01")).ok);
  withFilter = withoutFilter;
  EXPECT_EQ(withFilter.requestedStatusFilter, nullptr);
  EXPECT_EQ(EncodeHex(withFilter), "30 05 03 03 00 80 01");  // 16 bits of request types kept

  DeviceMaintEvtsList back;
  ASSERT_TRUE(Decode(back, Hex("30 04 81 02 06 C0")).ok);
  DeviceMaintEvtsList out;
  ASSERT_TRUE(Decode(out, Hex("30 04 80 02 07 80")).ok);
  back = out;
  EXPECT_EQ(EncodeHex(back), "30 04 80 02 07 80");
  EXPECT_EQ(EncodeHex(out), "30 04 80 02 07 80");

  std::string wire = "30 82 01 C4";
  char element[16];
  for (int i = 0; i < 145; ++i) {
    std::snprintf(element, sizeof element, i < 128 ? " 02 01 %02X" : " 02 02 00 %02X", i);
    wire += element;
  }
  FilterThreshold thresholds;
  ASSERT_TRUE(Decode(thresholds, Hex(wire.c_str())).ok);
  FilterThreshold copy;
  copy = thresholds;
  EXPECT_EQ(EncodeHex(copy), wire);
  FilterThreshold& self = thresholds;
  thresholds = self;
  EXPECT_EQ(EncodeHex(thresholds), wire);
}

struct PrintCase {
  const char* name;
  std::function<std::string(bool)> print;
  const char* plain;
  const char* markup;
};

// Decodes hex into a T and prints it.
template <class T>
std::function<std::string(bool)> Printed(const char* hex) {
  return [hex](bool markup) {
    T value;
    const Decoded d = Decode(value, Hex(hex));
    EXPECT_TRUE(d.ok) << hex;
    return PrintText(value, markup);
  };
}

TEST(SystemCapabilityEdges, PrintsInPlainAndMarkUpMode) {
  const PrintCase cases[] = {
      {"named algorithm",
       [](bool m) {
         SelectValue v;
         v = 3;
         return PrintText(v, m);
       },
       " = 3 (aCD)", " = <INT>3</INT><CNST> (aCD)</CNST>"},
      {"reject cause",
       [](bool m) {
         RejectCause v;
         v = 2;
         return PrintText(v, m);
       },
       " = 2 (queueTimeOverflow)", " = <INT>2</INT><CNST> (queueTimeOverflow)</CNST>"},
      {"unnamed reject cause",
       [](bool m) {
         RejectCause v;
         v = 6;
         return PrintText(v, m);
       },
       " = 6", " = <INT>6</INT><CNST></CNST>"},
      {"new route request", [](bool m) { return PrintText(RouteRequestArgument(), m); },
       "{ -- SEQUENCE -- \n  crossRefIdentifier = \"\" ''H\n}",
       "{ <REM>-- SEQUENCE -- </REM>\n  crossRefIdentifier = <OCTA>\"\" "
       "</OCTA><OCTH>''H</OCTH>\n}"},
      {"empty sequence", [](bool m) { return PrintText(RequestSysStatArg(), m); },
       "{ -- SEQUENCE -- \n\n}", "{ <REM>-- SEQUENCE -- </REM>\n\n}"},
      {"no bit set", Printed<ACDModels>("03 02 06 00"), " = '00'B -- NrBits = 2 --",
       " = <BITS>'00'B</BITS><REM> -- NrBits = 2 --</REM>"},
      {"one bit set beyond the names", Printed<ACDModels>("03 03 00 00 40"),
       " = '0000000001000000'B -- NrBits = 16 --\n{ -- true bits -- \n\n}",
       " = <BITS>'0000000001000000'B</BITS><REM> -- NrBits = 16 --</REM>\n"
       "{ <REM>-- true bits -- </REM>\n\n}"},
      {"sixteen bits, nine named", Printed<StatusFilter>("03 03 00 FF FF"),
       " = '1111111111111111'B -- NrBits = 16 --\n{ -- true bits -- \n  initializing,\n"
       "  enabled,\n  normal,\n  messageLost,\n  disabled,\n  partiallyDisabled,\n"
       "  overloadImminent,\n  overloadReached,\n  overloadRelieved\n}",
       " = <BITS>'1111111111111111'B</BITS><REM> -- NrBits = 16 --</REM>\n"
       "{ <REM>-- true bits -- </REM>\n  <TBIT>initializing</TBIT>,\n  <TBIT>enabled</TBIT>,\n"
       "  <TBIT>normal</TBIT>,\n  <TBIT>messageLost</TBIT>,\n  <TBIT>disabled</TBIT>,\n"
       "  <TBIT>partiallyDisabled</TBIT>,\n  <TBIT>overloadImminent</TBIT>,\n"
       "  <TBIT>overloadReached</TBIT>,\n  <TBIT>overloadRelieved</TBIT>\n}"},
      {"two names in bit order", Printed<SwDomainFeatures>("03 03 01 80 02"),
       " = '100000000000001'B -- NrBits = 15 --\n{ -- true bits -- \n  isForwardingBefore,\n"
       "  prompting\n}",
       " = <BITS>'100000000000001'B</BITS><REM> -- NrBits = 15 --</REM>\n"
       "{ <REM>-- true bits -- </REM>\n  <TBIT>isForwardingBefore</TBIT>,\n"
       "  <TBIT>prompting</TBIT>\n}"},
      {"empty snapshot data",
       [](bool m) {
         SnapshotDeviceDataArgument value;
         EXPECT_TRUE(Decode(value, Hex("30 08 04 01 31 01 01 FF 76 00")).ok);
         return PrintText(value.snapshotData, m);
       },
       "{ -- SEQUENCE OF --\n}", "{ <REM>-- SEQUENCE OF --</REM>\n}"},
  };
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.print(false), c.plain);
    EXPECT_EQ(c.print(true), c.markup);
  }
}

}  // namespace
}  // namespace CSTA3V6::testing
