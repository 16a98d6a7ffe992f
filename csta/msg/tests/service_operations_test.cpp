// The monitoring, system status, escape, CDR, data path, I/O, data collection and voice unit
// operations through the message entry points: an invoke and a return result of each decode
// into the types their operation value binds, print without an unknown value, copy, and encode
// back to the same octets.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/csta_msg.h"
#include "csta/msg/operation_types.h"
#include "csta/msg/tests/msg_copy_check.h"
#include "csta/msg/tests/msg_test_util.h"

namespace CSTA3V6::testing {
namespace {

Bytes H(const char* hex) { return Hex(hex); }

// An INTEGER element with the minimal content of v.
Bytes Int(std::int32_t v) {
  if (v >= -128 && v <= 127) return {0x02, 0x01, static_cast<unsigned char>(v)};
  return {0x02, 0x02, static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
}

struct OperationCase {
  std::int32_t value;
  Bytes argument;
  Bytes result;
};

std::vector<OperationCase> EveryServiceOperation() {
  const Bytes dev = H("30 05 80 03 31 30 30");  // dialling number 100
  const Bytes conn = H("6B 04 80 02 01 02");    // call 0102
  const Bytes xref = H("55 04 00 00 00 01");    // monitor 00000001
  const Bytes ioRef = H("A1 03 04 01 42");      // computer provided "B"
  const Bytes noData = H("05 00"), ext = H("7E 00");
  const Bytes time = H("18 0E 32 30 32 36 31 32 32 36 31 32 30 30 30 30");
  const Bytes record =
      Tlv(0x30, {H("02 01 07"), time, Tlv(0x61, {dev}), H("80 02 02 80"),
                 H("A2 07 A1 05 80 03 31 30 30"), conn, H("A3 03 80 01 01 84 01 02"),
                 H("87 01 3C 8B 01 00 8D 03 06 80 40 8E 01 00 8F 02 31 32 90 01 41"),
                 H("91 01 05 92 01 07"), Tlv(0xB3, {dev})});
  const Bytes xrefOcts = H("04 01 41");
  const Bytes byRef = Tlv(0x30, {xrefOcts});
  return {
      {51, H("30 0A A0 03 04 01 45 04 03 61 62 63"), ext},
      {71, Tlv(0x30, {dev, H("A0 00 0A 01 01 81 02 03 80"), ext}),
       Tlv(0x30, {xref, H("A0 00 81 02 03 40 01 01 FF")})},
      {72, Tlv(0x30, {xref, H("30 04 80 02 06 00")}), Tlv(0x30, {H("30 00")})},
      {73, Tlv(0x30, {xref}), noData},
      {110,
       Tlv(0x30,
           {H("04 01 52"), dev, H("80 01 02 81 01 00 04 01 44 82 01 05 16 01 23"), H("83 01 0A")}),
       Tlv(0x30, {H("A0 03 04 01 41 80 01 05 16 01 23 81 01 0A")})},
      {111, Tlv(0x30, {ioRef, H("04 01 52")}), noData},
      {112, Tlv(0x30, {ioRef, H("80 01 52 30 03 80 01 01 04 02 68 69 0A 01 24")}), noData},
      {113, Tlv(0x30, {Tlv(0x30, {H("A0 03 04 01 41"), ioRef}), H("04 01 68 30 00")}), ext},
      {114, Tlv(0x30, {H("04 01 68 0A 01 00 30 03 82 01 02")}), noData},
      {115, Tlv(0x30, {ioRef}), noData},
      {116, Tlv(0x30, {ioRef, H("04 01 52"), ext}), noData},
      {117, Tlv(0x30, {ioRef}), ext},
      {118, Tlv(0x30, {ioRef}), noData},
      {119, Tlv(0x30, {H("04 01 52"), conn, H("0A 01 01 30 06 04 01 44 80 01 01 04 01 68")}),
       noData},
      {211, H("30 03 0A 01 02"), noData},
      {340, Tlv(0x30, {dev}), Tlv(0x30, {H("04 01 52")})},
      {342, Tlv(0x30, {H("04 01 52")}), noData},
      {343,
       Tlv(0x30, {xrefOcts, H("A0 0C 16 02 31 32 A0 06 02 01 64 02 01 32 A1 03 0A 01 0C"),
                  H("A2 00 0A 01 02")}),
       noData},
      {344, byRef, noData},
      {345, byRef, ext},
      {346, byRef, noData},
      {347, Tlv(0x30, {dev, H("0A 01 00 30 09 80 01 04 16 01 23 81 01 0A")}), byRef},
      {348, byRef, noData},
      {349, byRef, noData},
      {360, Tlv(0x30, {H("04 01 43 0A 01 01")}), noData},
      {361, Tlv(0x30, {H("04 01 43 02 01 01"), Tlv(0x30, {record}), H("01 01 FF")}), noData},
      {362, Tlv(0x30, {H("04 01 43"), Tlv(0x30, {time, time})}), noData},
      {363, H("30 03 0A 01 01"), Tlv(0x30, {H("04 01 43")})},
      {364, Tlv(0x30, {H("04 01 43 0A 01 03")}), noData},
      {365, ext, H("30 04 A0 02 04 00")},
      {367, H("30 05 A0 03 04 01 45"), noData},
      {368, H("02 01 05"), noData},
      {500, Tlv(0x30, {H("30 07 04 01 41 04 02 42 43")}), Tlv(0x30, {H("04 01 4D")})},
      {501, H("30 04 04 02 4D 31"), noData},
      {502, Tlv(0x30, {H("04 01 4D"), conn, H("02 01 0A 03 02 04 90")}), noData},
      {503, Tlv(0x30, {H("04 01 4D 0A 01 08"), conn}), Tlv(0x30, {H("84 01 05")})},
      {504, Tlv(0x30, {conn, H("0A 01 01 04 01 4D")}), noData},
      {505, Tlv(0x30, {conn, H("04 01 4D 02 01 05")}), noData},
      {506, Tlv(0x30, {conn, H("05 00")}), noData},
      {507, Tlv(0x30, {conn, H("A1 03 02 01 05 04 01 4D")}), noData},
      {508, Tlv(0x30, {conn, H("04 01 4D")}), noData},
      {509, Tlv(0x30, {conn, H("04 01 4D")}), ext},
      {510, Tlv(0x30, {H("16 02 68 69 30 06 0A 01 01 04 01 64")}), Tlv(0x30, {H("04 01 4D")})},
      {511, Tlv(0x30, {conn, H("80 01 08 0A 01 00 81 01 3C 03 02 04 40")}),
       Tlv(0x30, {H("04 01 4D")})},
  };
}

// The message decodes, prints without an unknown value, survives its source as a copy and
// encodes back to the same octets.
void ExpectMessageRoundTrip(const Bytes& wire) {
  CSTAMsg msg;
  const DecodeOutcome d = DecodeMsg(msg, wire);
  ASSERT_TRUE(d.ok) << d.errText;
  EXPECT_EQ(HexOf(EncodeMsg(msg)), HexOf(wire));
  const std::string printed = PrintMsg(msg);
  EXPECT_EQ(printed.find("Unknown operation-value"), std::string::npos) << printed;

  ExpectCopiesOutliveSource(msg, wire, printed);
}

TEST(ServiceOperations, EveryInvokeAndResultRoundTripsThroughTheMessage) {
  const auto cases = EveryServiceOperation();
  EXPECT_EQ(cases.size(), 44u);
  for (const OperationCase& c : cases) {
    SCOPED_TRACE(c.value);
    ExpectMessageRoundTrip(Tlv(0xA1, {H("02 01 07"), Int(c.value), c.argument}));
    ExpectMessageRoundTrip(Tlv(0xA2, {H("02 01 07"), Tlv(0x30, {Int(c.value), c.result})}));
  }
}

// A wrong argument of a bound operation fails the whole decode with the type's own text.
TEST(ServiceOperations, AWrongArgumentFailsTheDecodeWithItsText) {
  struct Refused {
    std::int32_t value;
    Bytes argument;
    const char* text;
  };
  const Refused cases[] = {
      {211, H("30 05 04 01 41 7E 00"),
       "ERROR - SEQUENCE is missing non-optional elmt 'systemStatus'."},
      {71, H("30 02 04 00"), "ERROR - SEQUENCE is missing non-optional elmt 'monitorObject'."},
      {73, H("31 00"), "MonitorStopArgument::BDec: ERROR - wrong tag"},
      {365, H("04 00"), "ERROR - unexpected tag in CHOICE"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.value);
    CSTAMsg msg;
    const DecodeOutcome d = DecodeMsg(msg, Tlv(0xA1, {H("02 01 07"), Int(c.value), c.argument}));
    EXPECT_FALSE(d.ok);
    EXPECT_NE(d.errText.find(c.text), std::string::npos) << d.errText;
  }
}

}  // namespace
}  // namespace CSTA3V6::testing
