// The phone queries and the button press through the message entry points: an invoke and a
// return result of each operation decode into their typed argument and result, print with the
// operation's name, copy and encode back to the same octets.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "csta/asn1/csta_button_press.h"
#include "csta/asn1/csta_get_auditory_apparatus_information.h"
#include "csta/asn1/csta_get_button_information.h"
#include "csta/asn1/csta_get_display.h"
#include "csta/asn1/csta_get_hookswitch_status.h"
#include "csta/asn1/csta_get_lamp_information.h"
#include "csta/asn1/csta_get_lamp_mode.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/csta_msg.h"
#include "csta/msg/tests/msg_copy_check.h"
#include "csta/msg/tests/msg_test_util.h"

namespace CSTA3V6::testing {
namespace {

constexpr const char* kDevice = "30 05 80 03 31 30 30";  // dialling number 100

struct OperationCase {
  int value;
  const char* name;
  Bytes argument;
  const std::type_info* argumentType;
  Bytes result;
  const std::type_info* resultType;
  const char* printedResult;  // a line the result's print holds
};

std::vector<OperationCase> EveryPhoneQuery() {
  const Bytes device = Hex(kDevice);
  return {
      {260, "buttonPress", Tlv(0x30, {device, Hex("04 01 31")}), &typeid(ButtonPressArgument),
       Hex("05 00"), &typeid(ButtonPressResult), "noData NULL"},
      {261, "getAuditoryApparatusInformation", Tlv(0x30, {device}),
       &typeid(GetAuditoryApparatusInformationArgument),
       Hex("30 19 30 17 30 15 04 01 01 0A 01 01 03 02 03 C0 03 02 03 00 03 02 06 40 04 01 02"),
       &typeid(GetAuditoryApparatusInformationResult), "auditoryApparatusType = 1 (handset)"},
      {262, "getButtonInformation", Tlv(0x30, {device, Hex("04 01 31")}),
       &typeid(GetButtonInformationArgument),
       Hex("30 10 30 0E 30 0C 04 01 31 82 02 31 32 85 01 FF 30 00"),
       &typeid(GetButtonInformationResult), "buttonPressIndicator = TRUE"},
      {263, "getDisplay", Tlv(0x30, {device}), &typeid(GetDisplayArgument),
       Hex("30 11 30 0F 30 0D 04 01 31 02 01 02 02 01 10 16 02 41 42"), &typeid(GetDisplayResult),
       "contentsOfDisplay = \"AB\" '41 42'H"},
      {264, "getHookswitchStatus", Tlv(0x30, {device}), &typeid(GetHookswitchStatusArgument),
       Hex("30 0A 30 08 30 06 04 01 48 01 01 FF"), &typeid(GetHookswitchStatusResult),
       "hookswitchOnHook = TRUE"},
      {265, "getLampInformation", Tlv(0x30, {device, Hex("04 01 41")}),
       &typeid(GetLampInformationArgument), Hex("30 0D 30 0B 30 09 04 01 41 80 01 4C 02 01 01"),
       &typeid(GetLampInformationResult), "lampColor = 1 (red)"},
      {266, "getLampMode", Tlv(0x30, {device}), &typeid(GetLampModeArgument),
       Hex("30 0D 30 0B 30 09 04 01 41 02 01 03 81 01 03"), &typeid(GetLampModeResult),
       "lampMode = 3 (steady)"},
  };
}

Bytes OperationValue(int value) {
  return Tlv(0x02, {Bytes{static_cast<unsigned char>(value >> 8),
                          static_cast<unsigned char>(value & 0xFF)}});
}

// Decodes, checks the typed value, encodes back, prints and copies one message; returns the
// print.
std::string CheckMessage(const Bytes& wire, const std::type_info& type, bool invoke) {
  CSTAMsg msg;
  const DecodeOutcome d = DecodeMsg(msg, wire);
  EXPECT_TRUE(d.ok) << d.errText;
  if (!d.ok) return "";
  EXPECT_EQ(msg.choiceId, CSTAMsg::rOSECid);
  const auto* rose = static_cast<const ROSEapdus*>(msg.value);
  const AsnType* open = nullptr;
  if (invoke) {
    open = static_cast<const ROIVapdu*>(rose->value)->argument;
  } else {
    const auto* seq = static_cast<const RORSapdu*>(rose->value)->rORSapduSeq;
    if (seq) open = seq->result;
  }
  EXPECT_NE(open, nullptr);
  if (open) {
    EXPECT_EQ(typeid(*open), type);
  }

  EXPECT_EQ(HexOf(EncodeMsg(msg)), HexOf(wire));
  const std::string printed = PrintMsg(msg);
  EXPECT_EQ(printed.find("Unknown operation-value"), std::string::npos) << printed;

  ExpectCopiesOutliveSource(msg, wire, printed);
  return printed;
}

TEST(PhoneQueryMessages, InvokeAndResultOfEveryOperationRoundTrip) {
  for (const OperationCase& c : EveryPhoneQuery()) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string(" (") + c.name + ")";

    const Bytes invoke = Tlv(0xA1, {Hex("02 01 07"), OperationValue(c.value), c.argument});
    const std::string invokePrint = CheckMessage(invoke, *c.argumentType, true);
    EXPECT_NE(invokePrint.find(name), std::string::npos) << invokePrint;
    EXPECT_NE(invokePrint.find("\"100\""), std::string::npos) << invokePrint;

    const Bytes result =
        Tlv(0xA2, {Hex("02 01 07"), Tlv(0x30, {OperationValue(c.value), c.result})});
    const std::string resultPrint = CheckMessage(result, *c.resultType, false);
    EXPECT_NE(resultPrint.find(name), std::string::npos) << resultPrint;
    EXPECT_NE(resultPrint.find(c.printedResult), std::string::npos) << resultPrint;
  }
}

// A result that fails inside its typed value fails the whole message with the type's text.
TEST(PhoneQueryMessages, ABadResultFailsTheMessage) {
  const struct {
    int value;
    const char* result;
    const char* text;
  } cases[] = {
      {260, "30 00", "ERROR - unexpected tag in CHOICE"},
      {264, "30 03 04 01 48",
       "ERROR - SEQUENCE is missing non-optional elmt 'hookswitchStatusList'."},
      {266, "30 0A 30 08 30 06 04 01 41 0A 01 03",
       "ERROR - SEQUENCE is missing non-optional elmt 'lampMode'."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const Bytes wire =
        Tlv(0xA2, {Hex("02 01 07"), Tlv(0x30, {OperationValue(c.value), Hex(c.result)})});
    CSTAMsg msg;
    const DecodeOutcome d = DecodeMsg(msg, wire);
    EXPECT_FALSE(d.ok);
    EXPECT_NE(d.errText.find(c.text), std::string::npos) << d.errText;
  }
}

}  // namespace
}  // namespace CSTA3V6::testing
