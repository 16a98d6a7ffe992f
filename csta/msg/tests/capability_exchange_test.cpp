// The operations of system status, capability exchange, routeing, register aborts and
// snapshot data through the message entry points: every invoke and every result decodes into
// its bound type, prints under its operation's name, copies and encodes back to the same octets.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_get_physical_device_information.h"
#include "csta/asn1/csta_get_switching_function_caps.h"
#include "csta/asn1/csta_route_select_request.h"
#include "csta/msg/tests/msg_test_util.h"

namespace CSTA3V6::testing {
namespace {

struct OperationCase {
  int operation;
  const char* name;  // as the operation value prints it
  Bytes argument;
  Bytes result;  // empty: the operation has no result type
};

Bytes H(const char* hex) { return Hex(hex); }

Bytes Int(unsigned char tag, int v) { return {tag, 0x01, static_cast<unsigned char>(v)}; }

Bytes MinimalCapsResult() {
  Bytes maxLengths;
  for (int i = 0; i < 12; ++i) maxLengths = Concat({maxLengths, Int(0x02, 0)});
  return Tlv(0x30, {H("16 00 16 00 03 02 06 00 03 05 01 00 00 00 00 03 03 01 00 00"),
                    H("03 02 06 00 03 02 02 00 0A 01 00 0A 01 01"), Tlv(0x30, {maxLengths})});
}

std::vector<OperationCase> Operations() {
  const Bytes device = H("30 05 80 03 31 30 30");
  return {
      {31, "routeRequest", H("30 07 58 01 05 62 02 87 00"), {}},
      {32, "reRouteRequest", H("30 03 58 01 01"), {}},
      {33, "routeSelectRequest", Tlv(0x30, {H("58 01 01"), Tlv(0xA1, {device})}), {}},
      {34, "routeUsedRequest", H("30 07 58 01 01 62 02 87 00"), {}},
      {35, "routeEndRequest", H("30 03 58 01 01"), {}},
      {36, "routeReject", H("30 06 58 01 01 81 01 02"), {}},
      {76, "snapshotCallData", H("30 08 04 01 31 01 01 FF 77 00"), {}},
      {77, "snapshotDeviceData", H("30 08 04 01 31 01 01 FF 76 00"), {}},
      {201, "getLogicalDeviceInformation", Tlv(0x30, {device}),
       H("30 0D 01 01 FF 03 02 06 00 01 01 00 0A 01 02")},
      {202, "getPhysicalDeviceInformation", Tlv(0x30, {device}), H("30 03 01 01 00")},
      {203, "getSwitchingFunctionCapabilities", H("05 00"), MinimalCapsResult()},
      {204, "getSwitchingFunctionDevices", H("30 03 0A 01 08"), H("30 03 04 01 07")},
      {205, "switchingFunctionDevices", H("30 08 04 01 07 01 01 FF 30 00"), {}},
      {206, "changeSysStatFilter", H("30 06 04 01 07 0A 01 02"), H("30 03 0A 01 02")},
      {207, "systemRegister", H("30 09 03 02 04 80 03 03 07 20 00"), H("30 03 04 01 07")},
      {208, "systemRegisterAbort", H("30 03 04 01 07"), {}},
      {209, "systemRegisterCancel", H("30 03 04 01 07"), H("05 00")},
      {210, "requestSysStat", H("30 00"), H("30 03 0A 01 02")},
      {212, "swFunctionCapsChanged", H("30 00"), H("05 00")},
      {213, "swFunctionDevicesChanged", H("30 03 04 01 07"), H("7E 00")},
      {249, "routeRegisterAbort", H("30 04 04 02 41 42"), {}},
      {341, "ioRegisterAbort", H("30 03 04 01 07"), {}},
      {366, "escapeRegisterAbort", H("30 06 A0 04 04 02 41 42"), {}},
  };
}

Bytes OperationValue(int operation) {
  if (operation < 128) return Int(0x02, operation);
  return {0x02, 0x02, static_cast<unsigned char>(operation >> 8),
          static_cast<unsigned char>(operation)};
}

void ExpectRoundTrip(const Bytes& wire, const char* name) {
  CSTAMsg msg;
  const DecodeOutcome d = DecodeMsg(msg, wire);
  ASSERT_TRUE(d.ok) << d.errText;
  EXPECT_EQ(HexOf(EncodeMsg(msg)), HexOf(wire));
  const std::string printed = PrintMsg(msg);
  EXPECT_NE(printed.find(std::string(" (") + name + ")"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("Unknown operation-value"), std::string::npos) << printed;
  CSTAMsg copy(msg);
  msg = CSTAMsg();
  EXPECT_EQ(HexOf(EncodeMsg(copy)), HexOf(wire));
  EXPECT_EQ(PrintMsg(copy), printed);
}

TEST(CapabilityExchangeMessages, EveryInvokeAndResultRoundTripsThroughTheMessage) {
  for (const OperationCase& c : Operations()) {
    SCOPED_TRACE(c.name);
    ExpectRoundTrip(Tlv(0xA1, {Int(0x02, 9), OperationValue(c.operation), c.argument}), c.name);
    if (!c.result.empty()) {
      ExpectRoundTrip(Tlv(0xA2, {Int(0x02, 9), Tlv(0x30, {OperationValue(c.operation), c.result})}),
                      c.name);
    }
  }
}

TEST(CapabilityExchangeMessages, AValueMissingAMandatoryMemberIsNotEncoded) {
  // Mandatory members held by pointer that were never set: the encoder refuses the value.
  EXPECT_TRUE(EncodeValue(GetPhysicalDeviceInformationArgument()).empty());
  EXPECT_TRUE(EncodeValue(GetSwitchingFunctionCapsResult()).empty());
  EXPECT_TRUE(EncodeValue(RouteSelectRequestArgument()).empty());
  GetPhysicalDeviceInformationArgument arg;
  arg.device = new DeviceID;
  EXPECT_TRUE(EncodeValue(arg).empty());  // the device's own identifier is missing too
}

}  // namespace
}  // namespace CSTA3V6::testing
