// The supported-parameter bit strings as the trace and the capability lists see them: the
// named bit string print layout, values that arrive longer or shorter than their type, the
// encodings of fresh and filled values, the irregular names and print orders of single types,
// and the enumerated capability components.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "csta/asn1/csta_capability_bits_call_associated.h"
#include "csta/asn1/csta_capability_bits_call_control.h"
#include "csta/asn1/csta_capability_bits_call_events.h"
#include "csta/asn1/csta_capability_bits_cdr_escape.h"
#include "csta/asn1/csta_capability_bits_io.h"
#include "csta/asn1/csta_capability_bits_logical.h"
#include "csta/asn1/csta_capability_bits_physical_events.h"
#include "csta/asn1/csta_capability_bits_routeing_physical.h"
#include "csta/asn1/csta_capability_bits_status.h"
#include "csta/asn1/csta_capability_bits_voice_unit.h"
#include "csta/asn1/csta_capability_components.h"
#include "csta/asn1/tests/codec_test_util.h"
#include "csta/runtime/obgstream.h"

namespace CSTA3V6::testing {
namespace {

// Prints value as the element name of a capability list at indentation 4, step 2.
std::string PrintElement(const char* name, const AsnType& value, bool markup) {
  static char text[32768];
  obgstream os(text, sizeof text);
  os.markup = markup;
  os.indentStep = 2;
  os.indent = 4;
  os << WriteIndent << name << value;
  return std::string(os.str(), os.pcount());
}

TEST(NamedBitString, PrintsTheSetBitsOfAListElement) {
  MonitorStop stop;
  stop.SetBit(1);
  stop.SetBit(3);
  EXPECT_EQ(PrintElement("monitorStop", stop, false),
            "    monitorStop = '0101'B -- NrBits = 4 --\n"
            "    { -- true bits -- \n"
            "      privateDataInAck,\n"
            "      switchingFunctionSupportsReceiving\n"
            "    }");
  EXPECT_EQ(PrintElement("monitorStop", stop, true),
            "    monitorStop = <BITS>'0101'B</BITS><REM> -- NrBits = 4 --</REM>\n"
            "    { <REM>-- true bits -- </REM>\n"
            "      <TBIT>privateDataInAck</TBIT>,\n"
            "      <TBIT>switchingFunctionSupportsReceiving</TBIT>\n"
            "    }");
  stop.SetBit(3, false);
  EXPECT_EQ(PrintElement("monitorStop", stop, false),
            "    monitorStop = '0100'B -- NrBits = 4 --\n"
            "    { -- true bits -- \n"
            "      privateDataInAck\n"
            "    }");
}

TEST(NamedBitString, NoBitSetPrintsOneLineWithoutLineEnd) {
  const MonitorStop stop;
  EXPECT_EQ(PrintElement("monitorStop", stop, false), "    monitorStop = '0000'B -- NrBits = 4 --");
  EXPECT_EQ(PrintElement("monitorStop", stop, true),
            "    monitorStop = <BITS>'0000'B</BITS><REM> -- NrBits = 4 --</REM>");
}

// A value longer than its type keeps its length; set bits past the names open an empty frame.
TEST(NamedBitString, LongerValueKeepsItsBitsAndPrintsAnEmptyFrame) {
  MonitorStop stop;
  const Bytes wire = Hex("03 02 00 0F");
  ASSERT_TRUE(Decode(stop, wire).ok);
  EXPECT_EQ(stop.bitLength, 8u);
  EXPECT_EQ(PrintElement("monitorStop", stop, false),
            "    monitorStop = '00001111'B -- NrBits = 8 --\n"
            "    { -- true bits -- \n"
            "\n"
            "    }");
  EXPECT_EQ(EncodeHex(stop), ToHex(wire));
}

TEST(NamedBitString, ShorterValueReadsItsMissingBitsAsClear) {
  MonitorStart start;  // 14 bits
  const Bytes wire = Hex("03 02 00 80");
  ASSERT_TRUE(Decode(start, wire).ok);
  EXPECT_EQ(start.bitLength, 8u);
  EXPECT_FALSE(start.GetBit(12));
  EXPECT_EQ(PrintText(start),
            " = '10000000'B -- NrBits = 8 --\n"
            "{ -- true bits -- \n"
            "  monitorObjectDevice\n"
            "}");
  start.SetBit(12);  // past the received count: ignored
  EXPECT_EQ(EncodeHex(start), ToHex(wire));
}

TEST(NamedBitString, SegmentedAndContextTaggedFormsDecodeAlike) {
  // Two segments, the second of 6 bits: 14 bits in all.
  MonitorStart start;
  ASSERT_TRUE(Decode(start, Hex("23 08 03 02 00 A0 03 02 02 0C")).ok);
  EXPECT_EQ(start.bitLength, 14u);
  EXPECT_EQ(EncodeHex(start), "03 03 02 A0 0C");
  const std::string printed = PrintText(start);
  EXPECT_EQ(printed,
            " = '10100000000011'B -- NrBits = 14 --\n"
            "{ -- true bits -- \n"
            "  monitorObjectDevice,\n"
            "  requestedMonitorFilter,\n"
            "  callIDOnly,\n"
            "  swDomainDefaultForMonitorTypeIsDevice\n"
            "}");

  // As the element [1] of a capability list, primitive and constructed.
  MonitorStart primitive;
  ASSERT_TRUE(DecodeContent(primitive, 0x81000000, Hex("02 A0 0C"), 3).ok);
  EXPECT_EQ(PrintText(primitive), printed);
  MonitorStart constructed;
  ASSERT_TRUE(DecodeContent(constructed, 0xA1000000, Hex("03 02 00 A0 03 02 02 0C"), 8).ok);
  EXPECT_EQ(PrintText(constructed), printed);
  EXPECT_EQ(EncodeHex(constructed, true), "02 A0 0C");
}

TEST(NamedBitString, RefusesBadUnusedBitsAndForeignTags) {
  struct Case {
    const char* wire;
    int code;
  } const cases[] = {
      {"03 02 08 00", -1},                     // 8 unused bits
      {"03 02 09 FF", -1},  {"03 01 01", -1},  // more unused bits than the content holds
      {"03 00", -1},                           // no unused-bits octet
      {"03 03 00 FF", -1},                     // shorter than its length
      {"04 02 00 00", -50}, {"80 02 00 00", -50},
  };
  for (const Case& c : cases) {
    MonitorStop stop;
    const Decoded d = Decode(stop, Hex(c.wire));
    EXPECT_FALSE(d.ok) << c.wire;
    EXPECT_EQ(d.code, c.code) << c.wire;
  }
}

// The capability lists copy an element by assigning the received bits to a fresh value.
TEST(NamedBitString, AssignmentTakesTheSourceCount) {
  EXPECT_EQ(EncodeHex(AsnBits(16), true), "00 00 00");
  AsnBits received;
  ASSERT_TRUE(Decode(received, Hex("03 03 00 12 34")).ok);
  MonitorStart element;  // 14 bits
  static_cast<AsnBits&>(element) = received;
  EXPECT_EQ(element.bitLength, 16u);
  EXPECT_EQ(EncodeHex(element), "03 03 00 12 34");
  static_cast<AsnBits&>(element) = element;
  EXPECT_EQ(EncodeHex(element), "03 03 00 12 34");

  const MonitorStart copy(element);
  EXPECT_EQ(EncodeHex(copy), "03 03 00 12 34");
  EXPECT_EQ(PrintText(copy), PrintText(element));
}

// ---- Values of single types ----------------------------------------------------------------

template <class T>
std::unique_ptr<AsnBits> New() {
  return std::make_unique<T>();
}

struct Case {
  const char* what;
  std::unique_ptr<AsnBits> (*make)();
  const char* wire;                // decoded into the value first, unless null
  std::vector<AsnLen> set;         // then set
  AsnLen count;                    // the value's bit count then
  const char* content;             // its BEncContent octets, unless null
  std::vector<std::string> names;  // the names it prints, in order
};

std::string Expected(const AsnBits& v, const std::vector<std::string>& names, bool markup) {
  std::string digits;
  for (AsnLen i = 0; i < v.bitLength; ++i) digits += v.GetBit(i) ? '1' : '0';
  const std::string nr = " -- NrBits = " + std::to_string(v.bitLength) + " --";
  std::string text = markup ? " = <BITS>'" + digits + "'B</BITS><REM>" + nr + "</REM>"
                            : " = '" + digits + "'B" + nr;
  if (v.AllZero()) return text;
  text += markup ? "\n{ <REM>-- true bits -- </REM>\n" : "\n{ -- true bits -- \n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) text += ",\n";
    text += markup ? "  <TBIT>" + names[i] + "</TBIT>" : "  " + names[i];
  }
  return text + "\n}";
}

void Check(const Case& c) {
  SCOPED_TRACE(c.what);
  const auto value = c.make();
  if (c.wire) {
    const Decoded d = Decode(*value, Hex(c.wire));
    ASSERT_TRUE(d.ok) << d.error;
    if (c.set.empty()) {
      EXPECT_EQ(EncodeHex(*value), ToHex(Hex(c.wire)));
    }
  }
  for (AsnLen bit : c.set) value->SetBit(bit);
  EXPECT_EQ(value->bitLength, c.count);
  if (c.content) {
    EXPECT_EQ(EncodeHex(*value, true), ToHex(Hex(c.content)));
  }
  EXPECT_EQ(PrintText(*value), Expected(*value, c.names, false));
  EXPECT_EQ(PrintText(*value, true), Expected(*value, c.names, true));
}

std::vector<AsnLen> Range(AsnLen from, AsnLen to) {
  std::vector<AsnLen> bits;
  for (AsnLen i = from; i <= to; ++i) bits.push_back(i);
  return bits;
}

TEST(CapabilityBits, StatusMonitoringAndSnapshot) {
  const Case cases[] = {
      {"fresh SnapshotCallData", &New<SnapshotCallData>, nullptr, {}, 8, "00 00", {}},
      {"GetLogicalDeviceInformation bit 21",
       &New<GetLogicalDeviceInformation>,
       nullptr,
       {21},
       22,
       "02 00 00 04",
       {"privateDataInAck"}},
      {"SystemRegister 3 16",
       &New<SystemRegister>,
       nullptr,
       {3, 16},
       17,
       nullptr,
       {"requestTypesSwitchingFuncionDevicesChanged", "privateDataInAck"}},
      {"MonitorStart 5-9",
       &New<MonitorStart>,
       nullptr,
       Range(5, 9),
       14,
       nullptr,
       {"monitorMediaClassParameter", "monitorMediaClassAudio", "monitorMediaClassData",
        "monitorMediaClassImage", "monitorMediaClassVoice"}},
      {"SystemStatusRegisterCancel",
       &New<SystemStatusRegisterCancel>,
       nullptr,
       {0, 1},
       2,
       "06 C0",
       {"privateData", "privateDataInAck"}},
      {"SystemStatusRegisterAbort",
       &New<SystemStatusRegisterAbort>,
       nullptr,
       {0, 1},
       2,
       "06 C0",
       {"privateData", "privateDataInAck"}},
      {"SnapshotCall locaConnectionStateInAck",
       &New<SnapshotCall>,
       nullptr,
       {1},
       14,
       nullptr,
       {"locaConnectionStateInAck"}},
      {"GetPhysicalDeviceInformation bit 1",
       &New<GetPhysicalDeviceInformation>,
       nullptr,
       {1},
       9,
       nullptr,
       {"namedDeviceTypesInAck"}},
  };
  for (const Case& c : cases) Check(c);

  GetLogicalDeviceInformation info;
  info.SetBit(21);
  EXPECT_EQ(PrintText(info).substr(0, 42), " = '0000000000000000000001'B -- NrBits = 2");
}

TEST(CapabilityBits, CapabilityComponents) {
  const Case cases[] = {
      {"fresh DeviceIDFormat", &New<DeviceIDFormat>, nullptr, {}, 31, "01 00 00 00 00", {}},
      {"TimeStampMode all",
       &New<TimeStampMode>,
       nullptr,
       {0, 1, 2},
       3,
       "05 E0",
       {"allEvents", "allAcks", "allServReqs"}},
      {"SwAppearanceTypes bit 5",
       &New<SwAppearanceTypes>,
       nullptr,
       {5},
       6,
       "02 04",
       {"interDependentSharedBridged"}},
      {"DeviceIDFormat 18 23",
       &New<DeviceIDFormat>,
       nullptr,
       {18, 23},
       31,
       nullptr,
       {"sFReprPubTONUnkown", "sFReprPriTONUnknown"}},
      {"SwDomainFeatures 0 14",
       &New<SwDomainFeatures>,
       nullptr,
       {0, 14},
       15,
       "01 80 02",
       {"isForwardingBefore", "prompting"}},
      {"ACDModels of 16 bits", &New<ACDModels>, "03 03 00 00 40", {}, 16, nullptr, {}},
      {"DeviceIDFormat of 8 bits",
       &New<DeviceIDFormat>,
       "03 02 00 FF",
       {},
       8,
       nullptr,
       {"dialableDigitsAsterix", "dialableDigitsHash", "dialableDigitsABCD",
        "dialableDigitsExclamation", "dialableDigitsP", "dialableDigitsT", "dialableDigitsComma",
        "dialableDigitsW"}},
      {"GroupDeviceAttributes all",
       &New<GroupDeviceAttributes>,
       "03 02 04 F0",
       {},
       4,
       nullptr,
       {"acd", "hunt", "pick", "other"}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(CapabilityBits, CallControlServices) {
  const Case cases[] = {
      {"ConsultationCall 13",
       &New<ConsultationCall>,
       nullptr,
       {13},
       29,
       nullptr,
       {"callingConnectionInfo"}},
      {"MakeCall 16", &New<MakeCall>, nullptr, {16}, 26, nullptr, {"callingConnectionInfo"}},
      {"fresh ParkCall", &New<ParkCall>, nullptr, {}, 8, "00 00", {}},
      {"fresh CampOnCall", &New<CampOnCall>, nullptr, {}, 4, "04 00", {}},
      {"fresh RetrieveCall", &New<RetrieveCall>, nullptr, {}, 4, "04 00", {}},
      {"fresh HoldCall", &New<HoldCall>, nullptr, {}, 5, "03 00", {}},
      {"fresh DialDigits", &New<DialDigits>, nullptr, {}, 5, "03 00", {}},
      {"fresh ConsultationCall", &New<ConsultationCall>, nullptr, {}, 29, "03 00 00 00 00", {}},
      {"fresh MakeCall", &New<MakeCall>, nullptr, {}, 26, "06 00 00 00 00", {}},
      {"fresh MakePredictiveCall",
       &New<MakePredictiveCall>,
       nullptr,
       {},
       35,
       "05 00 00 00 00 00",
       {}},
      {"CampOnCall 0 3",
       &New<CampOnCall>,
       nullptr,
       {0, 3},
       4,
       "04 90",
       {"privateData", "ackModelMultiStep"}},
      {"RetrieveCall 0 3",
       &New<RetrieveCall>,
       nullptr,
       {0, 3},
       4,
       "04 90",
       {"privateData", "ackModelMultiStep"}},
      {"AlternateCall 11 12",
       &New<AlternateCall>,
       nullptr,
       {11, 12},
       13,
       nullptr,
       {"ackModelMultiStep", "supportsOfferedModeOfAlerting"}},
      {"AnswerCall 8 9",
       &New<AnswerCall>,
       nullptr,
       {8, 9},
       10,
       nullptr,
       {"supportsOfferedModeOfAlerting", "ackModelMultiStep"}},
      {"SingleStepConference 0",
       &New<SingleStepConference>,
       nullptr,
       {0},
       11,
       nullptr,
       {"participationTypeActive"}},
      {"IntrudeCall 0", &New<IntrudeCall>, nullptr, {0}, 10, nullptr, {"participationTypeSilent"}},
      {"ClearCall 2", &New<ClearCall>, nullptr, {2}, 12, nullptr, {"failed"}},
      {"ClearConnection 2", &New<ClearConnection>, nullptr, {2}, 12, nullptr, {"fail"}},
      {"ConferenceCall 5 8",
       &New<ConferenceCall>,
       nullptr,
       {5, 8},
       13,
       nullptr,
       {"connectionParameterInAck", "conferenceCallOnfoInAck"}},
      {"TransferCall 5",
       &New<TransferCall>,
       nullptr,
       {5},
       13,
       nullptr,
       {"connectionsParameterInAck"}},
      {"SingleStepTransfer 7 8",
       &New<SingleStepTransfer>,
       nullptr,
       {7, 8},
       13,
       nullptr,
       {"resultionConnectionInformation", "transferredCollInfoInAck"}},
      {"MakePredictiveCall 8",
       &New<MakePredictiveCall>,
       nullptr,
       {8},
       35,
       nullptr,
       {"destinationConditionFax"}},
      {"JoinCall 7 10",
       &New<JoinCall>,
       nullptr,
       {7, 10},
       15,
       nullptr,
       {"userData", "privateDataInAck"}},
      {"RetrieveCall of 8 bits", &New<RetrieveCall>, "03 02 00 02", {}, 8, nullptr, {}},
      // Bits 20-23 stand in the unused part of the last octet: kept, never named.
      {"MakeCall of 20 bits",
       &New<MakeCall>,
       "03 04 04 80 04 8F",
       {},
       20,
       nullptr,
       {"initiated", "callCharacteristicsAssistCall", "callingConnectionInfo"}},
  };
  for (const Case& c : cases) Check(c);

  MakePredictiveCall all;
  for (AsnLen i = 0; i < 35; ++i) all.SetBit(i);
  EXPECT_EQ(EncodeHex(all, true), "05 FF FF FF FF E0");
  const std::string text = PrintText(all);
  EXPECT_EQ(text.substr(text.find("\n  ") + 3, 20), "signallingDetection,");
  EXPECT_EQ(text.substr(text.size() - 21), "  ackModelMultiStep\n}");

  JoinCall join;
  for (AsnLen i = 0; i < 15; ++i) join.SetBit(i);
  EXPECT_EQ(PrintText(join).find("privateData,"), std::string::npos);
}

TEST(CapabilityBits, CallControlEventsWithTheirPrintOrders) {
  const Case cases[] = {
      {"Bridged all",
       &New<Bridged>,
       nullptr,
       Range(0, 7),
       8,
       "00 FF",
       {"correlatorData", "userData", "servicesPermitted", "mediaCallCharacteristics",
        "callCharacteristics", "bridgedConnectionInfo", "callLinkageData", "privateData"}},
      {"CallCleared 4 5 6",
       &New<CallCleared>,
       nullptr,
       {4, 5, 6},
       7,
       nullptr,
       {"callLinkageData", "privateData", "callIDOnly"}},
      {"CallCleared 4 6",
       &New<CallCleared>,
       nullptr,
       {4, 6},
       7,
       nullptr,
       {"callLinkageData", "privateData"}},
      {"ConnectionCleared 19 20",
       &New<ConnectionCleared>,
       nullptr,
       {19, 20},
       21,
       "03 00 00 18",
       {"callLinkageData", "privateData"}},
      {"ConnectionCleared 18 19 20",
       &New<ConnectionCleared>,
       nullptr,
       {18, 19, 20},
       21,
       nullptr,
       {"droppedConnectionInfo", "callLinkageData", "privateData"}},
      {"Held 5 6", &New<Held>, nullptr, {5, 6}, 7, nullptr, {"callLinkageData", "privateData"}},
      {"Retrieved 5 6",
       &New<Retrieved>,
       nullptr,
       {5, 6},
       7,
       nullptr,
       {"callLinkageData", "privateData"}},
      {"Bridged of 7 bits",
       &New<Bridged>,
       "03 02 01 FE",
       {},
       7,
       nullptr,
       {"correlatorData", "userData", "servicesPermitted", "mediaCallCharacteristics",
        "callCharacteristics", "bridgedConnectionInfo", "privateData"}},
      {"Held of 16 bits", &New<Held>, "03 03 00 00 40", {}, 16, nullptr, {}},
      {"fresh NetwCapsChanged", &New<NetwCapsChanged>, nullptr, {}, 43, "05 00 00 00 00 00 00", {}},
      {"fresh NetwReached", &New<NetwReached>, nullptr, {}, 33, "07 00 00 00 00 00", {}},
      {"fresh ConnectionCleared", &New<ConnectionCleared>, nullptr, {}, 21, "03 00 00 00", {}},
      {"fresh Transferred", &New<Transferred>, nullptr, {}, 21, "03 00 00 00", {}},
      {"fresh Bridged", &New<Bridged>, nullptr, {}, 8, "00 00", {}},
      {"fresh Conferenced", &New<Conferenced>, nullptr, {}, 8, "00 00", {}},
      {"fresh Originated", &New<Originated>, nullptr, {}, 8, "00 00", {}},
      {"NetwCapsChanged 37",
       &New<NetwCapsChanged>,
       nullptr,
       {37},
       43,
       nullptr,
       {"eventsProvidedTransferred"}},
      {"NetwReached 25",
       &New<NetwReached>,
       nullptr,
       {25},
       33,
       nullptr,
       {"eventsProvidedTransferred"}},
      {"NetwCapsChanged 42",
       &New<NetwCapsChanged>,
       nullptr,
       {42},
       43,
       "05 00 00 00 00 00 20",
       {"privateData"}},
      {"Conferenced 0 1 6",
       &New<Conferenced>,
       nullptr,
       {0, 1, 6},
       8,
       nullptr,
       {"confereceConnectionsEndpointDeviceID", "confereceConnectionsresultingConnectionInfo",
        "bridgedConnectionInfo"}},
      {"DigitsDialed 3", &New<DigitsDialed>, nullptr, {3}, 6, nullptr, {"diallingConnectionInfo"}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(CapabilityBits, CallAssociatedAndMediaAttachment) {
  std::vector<AsnLen> tones = Range(0, 120);
  std::vector<std::string> toneNames = {
      "toneToSendBeep",          "toneToSendBilling",   "toneToSendBusy",     "toneToSendCarrier",
      "toneToSendConfirmation",  "toneToSendDial",      "toneToSendFaxCNG",   "toneToSendHold",
      "toneToSendHowler",        "toneToSendIntrusion", "toneToSendModemCNG", "toneToSendPark",
      "toneToSendRecordWarning", "toneToSendReorder",   "toneToSendRingback", "toneToSendSilence",
      "toneToSendSitVC",         "toneToSendSitIC",     "toneToSendSitRO",    "toneToSendSitNC"};
  for (int k = 0; k <= 100; ++k) toneNames.push_back("toneToSendSf" + std::to_string(k));
  const Case cases[] = {
      {"CallInformation 8 9 10",
       &New<CallInformation>,
       nullptr,
       {8, 9, 10},
       11,
       nullptr,
       {"callLinkageData", "privateData", "genCallInfoForOutdatedConnID"}},
      {"CallInformation 7 10",
       &New<CallInformation>,
       nullptr,
       {7, 10},
       11,
       nullptr,
       {"connectionInfo", "callLinkageData"}},
      {"CallInformation 2",
       &New<CallInformation>,
       nullptr,
       {2},
       11,
       nullptr,
       {"authorisatinonCode"}},
      {"GenerateTelephonyTones 19 20 29 30",
       &New<GenerateTelephonyTones>,
       nullptr,
       {19, 20, 29, 30},
       126,
       nullptr,
       {"toneToSendSitNC", "toneToSendSf0", "toneToSendSf9", "toneToSendSf10"}},
      {"GenerateTelephonyTones 120 121 125",
       &New<GenerateTelephonyTones>,
       nullptr,
       {120, 121, 125},
       126,
       nullptr,
       {"toneToSendSf100", "toneDuration", "ackModelMultiStep"}},
      {"TelephonyTonesGenerated 121 122 125",
       &New<TelephonyTonesGenerated>,
       nullptr,
       {121, 122, 125},
       126,
       nullptr,
       {"toneFrequency", "toneDuration", "privateData"}},
      {"fresh GenerateTelephonyTones",
       &New<GenerateTelephonyTones>,
       nullptr,
       {},
       126,
       "02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
       {}},
      {"fresh TelephonyTonesGenerated",
       &New<TelephonyTonesGenerated>,
       nullptr,
       {},
       126,
       "02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
       {}},
      {"GenerateTelephonyTones 120",
       &New<GenerateTelephonyTones>,
       nullptr,
       {120},
       126,
       "02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80",
       {"toneToSendSf100"}},
      {"GenerateTelephonyTones 125",
       &New<GenerateTelephonyTones>,
       nullptr,
       {125},
       126,
       "02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 04",
       {"ackModelMultiStep"}},
      {"fresh CancelTelephonyTones", &New<CancelTelephonyTones>, nullptr, {}, 3, "05 00", {}},
      {"CancelTelephonyTones all",
       &New<CancelTelephonyTones>,
       nullptr,
       {0, 1, 2},
       3,
       "05 E0",
       {"privateData", "privateDataInAck", "ackModelMultiStep"}},
      {"fresh SendUserInformation", &New<SendUserInformation>, nullptr, {}, 4, "04 00", {}},
      {"fresh DigitsGenerated", &New<DigitsGenerated>, nullptr, {}, 4, "04 00", {}},
      {"fresh AttachMediaService", &New<AttachMediaService>, nullptr, {}, 19, "05 00 00 00", {}},
      {"AttachMediaService 2 11",
       &New<AttachMediaService>,
       nullptr,
       {2, 11},
       19,
       nullptr,
       {"connectionModeConsultConference", "connectionModeDirect"}},
      {"TelephonyTonesGenerated of 121 bits",
       &New<TelephonyTonesGenerated>,
       "03 11 07 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF 80",
       {},
       121,
       nullptr,
       toneNames},
      {"MediaAttached 0 5",
       &New<MediaAttached>,
       nullptr,
       {0, 5},
       7,
       nullptr,
       {"mediaServiceVersion", "mediaConnectionInfo"}},
      {"MediaDetached 0 5",
       &New<MediaDetached>,
       nullptr,
       {0, 5},
       7,
       nullptr,
       {"mediaServiceVersion", "mediaConnectionInfo"}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(CapabilityBits, RouteingAndPhysicalDeviceServices) {
  const Case cases[] = {
      {"ReRoute bit 0", &New<ReRoute>, nullptr, {0}, 4, "04 80", {}},
      {"ReRoute 0 2", &New<ReRoute>, nullptr, {0, 2}, 4, "04 A0", {"correlatorData"}},
      {"RouteEnd bit 0", &New<RouteEnd>, nullptr, {0}, 6, "02 80", {}},
      {"RouteEnd 0 2", &New<RouteEnd>, nullptr, {0, 2}, 6, "02 A0", {"correlatorData"}},
      {"RouteEnd 1 5",
       &New<RouteEnd>,
       nullptr,
       {1, 5},
       6,
       "02 44",
       {"errorValue", "supportsReceiving"}},
      {"GetSpeakerMute 1 2",
       &New<GetSpeakerMute>,
       nullptr,
       {1, 2},
       3,
       nullptr,
       {"privateDataInAck", "privateData"}},
      {"GetAuditoryApparatusInfo 0 18",
       &New<GetAuditoryApparatusInfo>,
       nullptr,
       {0, 18},
       20,
       nullptr,
       {"auditoryApparatus", "hookswitchOnHook"}},
      {"SetLampMode runs",
       &New<SetLampMode>,
       nullptr,
       {6, 100, 101, 109, 110, 204, 207},
       208,
       nullptr,
       {"lampModeSf0", "lampModeSf94", "lampBrightnessNormal", "lampColorReserved", "lampColorSf0",
        "lampColorSf94", "ackModelMultiStep"}},
      {"fresh SetLampMode",
       &New<SetLampMode>,
       nullptr,
       {},
       208,
       "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
       {}},
      {"fresh RouteRequest", &New<RouteRequest>, nullptr, {}, 15, "01 00 00", {}},
      {"fresh GetAuditoryApparatusInfo",
       &New<GetAuditoryApparatusInfo>,
       nullptr,
       {},
       20,
       "04 00 00 00",
       {}},
      {"fresh RouteRegisterAbort", &New<RouteRegisterAbort>, nullptr, {}, 1, "07 00", {}},
      {"GetAuditoryApparatusInfo 6",
       &New<GetAuditoryApparatusInfo>,
       nullptr,
       {6},
       20,
       nullptr,
       {"auditoryApparatusTypeother"}},
      {"SetSpeakerVolume 5",
       &New<SetSpeakerVolume>,
       nullptr,
       {5},
       7,
       nullptr,
       {"resettedAfterCall"}},
  };
  for (const Case& c : cases) Check(c);

  ReRoute reRoute;
  reRoute.SetBit(0);
  EXPECT_EQ(PrintText(reRoute), " = '1000'B -- NrBits = 4 --\n{ -- true bits -- \n\n}");
  RouteEnd routeEnd;
  routeEnd.SetBit(0);
  EXPECT_EQ(PrintText(routeEnd, true),
            " = <BITS>'100000'B</BITS><REM> -- NrBits = 6 --</REM>\n"
            "{ <REM>-- true bits -- </REM>\n\n}");
  // Bit 0 survives a round trip like any other bit.
  RouteEnd decoded;
  ASSERT_TRUE(Decode(decoded, Encode(routeEnd).bytes).ok);
  EXPECT_TRUE(decoded.GetBit(0));
  EXPECT_FALSE(decoded.AllZero());
}

TEST(CapabilityBits, PhysicalDeviceEvents) {
  const std::string zeros26 =
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
  const std::string lampMode = "02 " + zeros26;
  const Case cases[] = {
      {"LampMode runs",
       &New<LampMode>,
       nullptr,
       {5, 6, 100, 101, 110, 204, 205},
       206,
       nullptr,
       {"lampModeReserved", "lampModeSf0", "lampModeSf94", "lampBrightnessNormal", "lampColorSf0",
        "lampColorSf94", "privateData"}},
      {"LampMode of 208 bits, bit 206",
       &New<LampMode>,
       "03 1B 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 02",
       {},
       208,
       nullptr,
       {}},
      {"LampMode of 208 bits, bit 207",
       &New<LampMode>,
       "03 1B 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01",
       {},
       208,
       nullptr,
       {}},
      {"fresh LampMode", &New<LampMode>, nullptr, {}, 206, lampMode.c_str(), {}},
      {"fresh Hookswitch", &New<Hookswitch>, nullptr, {}, 1, "07 00", {}},
      {"fresh MicrophoneMute", &New<MicrophoneMute>, nullptr, {}, 1, "07 00", {}},
      {"fresh SpeakerMute", &New<SpeakerMute>, nullptr, {}, 1, "07 00", {}},
      {"fresh RingerStatus", &New<RingerStatus>, nullptr, {}, 7, "01 00", {}},
      {"RingerStatus 0 2 6",
       &New<RingerStatus>,
       nullptr,
       {0, 2, 6},
       7,
       "01 A2",
       {"ringerModeRinging", "ringCount", "privateData"}},
      {"ButtonPressEvent 2", &New<ButtonPressEvent>, nullptr, {2}, 3, "05 20", {"privateData"}},
      {"ButtonPress 2", &New<ButtonPress>, nullptr, {2}, 3, "05 20", {"ackModelMultiStep"}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(CapabilityBits, LogicalDeviceServicesAndEvents) {
  const Case cases[] = {
      {"GetAgentState 0 7",
       &New<GetAgentState>,
       nullptr,
       {0, 7},
       8,
       "00 81",
       {"acdGroup", "privateDataInAck"}},
      {"fresh GetAgentState", &New<GetAgentState>, nullptr, {}, 8, "00 00", {}},
      {"SetForwarding 0", &New<SetForwarding>, nullptr, {0}, 17, nullptr, {"forwardingTypeBusy"}},
      {"SetForwarding 9",
       &New<SetForwarding>,
       nullptr,
       {9},
       17,
       nullptr,
       {"forwardingTypeImmediate"}},
      {"GetForwarding 2",
       &New<GetForwarding>,
       nullptr,
       {2},
       21,
       nullptr,
       {"forwardListImmediateInAck"}},
      {"fresh GetForwarding", &New<GetForwarding>, nullptr, {}, 21, "03 00 00 00", {}},
      {"AutoWorkMode", &New<AutoWorkMode>, nullptr, {0}, 1, "07 80", {"privateData"}},
      {"CallBackEvent", &New<CallBackEvent>, nullptr, {0}, 1, "07 80", {"privateData"}},
      {"CallBackMessageEvent",
       &New<CallBackMessageEvent>,
       nullptr,
       {0},
       1,
       "07 80",
       {"privateData"}},
      {"CallerIDStatus", &New<CallerIDStatus>, nullptr, {0}, 1, "07 80", {"privateData"}},
      {"RouteingMode", &New<RouteingMode>, nullptr, {0}, 1, "07 80", {"privateData"}},
      {"fresh AutoWorkMode", &New<AutoWorkMode>, nullptr, {}, 1, "07 00", {}},
      {"fresh CallBackEvent", &New<CallBackEvent>, nullptr, {}, 1, "07 00", {}},
      {"fresh CallBackMessageEvent", &New<CallBackMessageEvent>, nullptr, {}, 1, "07 00", {}},
      {"fresh CallerIDStatus", &New<CallerIDStatus>, nullptr, {}, 1, "07 00", {}},
      {"fresh RouteingMode", &New<RouteingMode>, nullptr, {}, 1, "07 00", {}},
      {"GetForwarding of 8 bits",
       &New<GetForwarding>,
       "03 02 00 FF",
       {},
       8,
       nullptr,
       {"privateData", "forwardListInAck", "forwardListImmediateInAck", "forwardListBusyInAck",
        "forwardListDNDInAck", "forwardListNoAnsInAck", "forwardListBusyIntInAck",
        "forwardListBusyExtInAck"}},
      {"SetAgentState of 24 bits", &New<SetAgentState>, "03 04 00 00 00 3F", {}, 24, nullptr, {}},
      {"DoNotDisturb 0",
       &New<DoNotDisturb>,
       nullptr,
       {0},
       5,
       nullptr,
       {"callOriginationParameter"}},
      {"GetDoNotDisturb 2 3",
       &New<GetDoNotDisturb>,
       nullptr,
       {2, 3},
       6,
       nullptr,
       {"callOriginInternInAck", "callOriginExternInAck"}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(CapabilityBits, MaintenanceIoAndDataCollection) {
  const Case cases[] = {
      {"DataCollected names",
       &New<DataCollected>,
       nullptr,
       {21, 22, 32, 33, 38, 43},
       44,
       nullptr,
       {"toneDetectedSitNC", "toneDetectedSf0", "toneDetectedSf10", "toneDetectedOther",
        "dcollCauseFushCharReceived", "privateDataInAck"}},
      {"fresh DataCollected", &New<DataCollected>, nullptr, {}, 44, "04 00 00 00 00 00 00", {}},
      {"fresh IoRegisterAbort", &New<IoRegisterAbort>, nullptr, {}, 1, "07 00", {}},
      {"IoRegisterAbort", &New<IoRegisterAbort>, nullptr, {0}, 1, "07 80", {"privateData"}},
      {"StartDataPath 0 10 14",
       &New<StartDataPath>,
       nullptr,
       {0, 10, 14},
       15,
       nullptr,
       {"objectDevice", "privateData", "privateDataInAck"}},
      {"DataCollected of 40 bits",
       &New<DataCollected>,
       "03 06 00 00 00 00 00 FF",
       {},
       40,
       nullptr,
       {"toneDetectedSf10", "toneDetectedOther", "toneFrequency", "toneDuration",
        "tonePauseDuration", "connectionInfo", "dcollCauseFushCharReceived",
        "dcollCauseCharCountReached"}},
      {"BackInService of 8 bits", &New<BackInService>, "03 02 00 04", {}, 8, nullptr, {}},
      {"SendBroadcastData 0", &New<SendBroadcastData>, nullptr, {0}, 8, "00 80", {"privateData"}},
      {"DataCollected 41",
       &New<DataCollected>,
       nullptr,
       {41},
       44,
       nullptr,
       {"dcollCauseSFTerminated"}},
  };
  for (const Case& c : cases) Check(c);

  DataCollected all;
  for (AsnLen i = 0; i < 44; ++i) all.SetBit(i);
  EXPECT_EQ(EncodeHex(all, true), "04 FF FF FF FF FF F0");
}

TEST(CapabilityBits, VoiceUnit) {
  const Case cases[] = {
      {"fresh QueryVoiceAttrib", &New<QueryVoiceAttrib>, nullptr, {}, 30, "02 00 00 00 00", {}},
      {"QueryVoiceAttrib 29",
       &New<QueryVoiceAttrib>,
       nullptr,
       {29},
       30,
       "02 00 00 00 04",
       {"privateDataInAck"}},
      {"QueryVoiceAttrib 16 29",
       &New<QueryVoiceAttrib>,
       nullptr,
       {16, 29},
       30,
       nullptr,
       {"privateData", "privateDataInAck"}},
      {"fresh RecordMsg", &New<RecordMsg>, nullptr, {}, 13, "03 00 00", {}},
      {"fresh Stop", &New<Stop>, nullptr, {}, 2, "06 00", {}},
      {"Stop 1", &New<Stop>, nullptr, {1}, 2, "06 40", {"privateDataInAck"}},
      {"PlayMsg 8", &New<PlayMsg>, nullptr, {8}, 9, "07 00 80", {"multipleMsgsSimultaneously"}},
      {"Play 2", &New<Play>, nullptr, {2}, 6, nullptr, {"speed"}},
      {"Record 2", &New<Record>, nullptr, {2}, 6, nullptr, {"speed"}},
      {"StopEvent 2", &New<StopEvent>, nullptr, {2}, 6, nullptr, {"speed"}},
      {"ReviewEvent 2", &New<ReviewEvent>, nullptr, {2}, 5, nullptr, {"cause"}},
      {"SuspendPlay 2", &New<SuspendPlay>, nullptr, {2}, 5, nullptr, {"cause"}},
      {"SuspendRecord 2", &New<SuspendRecord>, nullptr, {2}, 5, nullptr, {"cause"}},
      {"Suspend 0", &New<Suspend>, nullptr, {0}, 3, nullptr, {"message"}},
      {"SetVoiceAttrib 0", &New<SetVoiceAttrib>, nullptr, {0}, 9, nullptr, {"currentSpeed"}},
      {"ReviewEvent of 6 bits", &New<ReviewEvent>, "03 02 02 04", {}, 6, nullptr, {}},
      {"RecordMsg 9 10",
       &New<RecordMsg>,
       nullptr,
       {9, 10},
       13,
       nullptr,
       {"terminationEndOfDataDetected", "terminationSpeechDetected"}},
  };
  for (const Case& c : cases) Check(c);

  QueryVoiceAttrib all;
  for (AsnLen i = 0; i < 30; ++i) all.SetBit(i);
  const std::string text = PrintText(all);
  EXPECT_EQ(text.substr(text.size() - 47), "  attribInAckCurrentState,\n  privateDataInAck\n}");
}

TEST(CapabilityBits, CdrEscapeAndPrivateDataVersion) {
  const Case cases[] = {
      {"fresh CdrReport", &New<CdrReport>, nullptr, {}, 57, "07 00 00 00 00 00 00 00 00", {}},
      {"CdrReport 56",
       &New<CdrReport>,
       nullptr,
       {56},
       57,
       "07 00 00 00 00 00 00 00 80",
       {"privateDataInAck"}},
      {"fresh PrivateDataVersionSelection",
       &New<PrivateDataVersionSelection>,
       nullptr,
       {},
       1,
       "07 00",
       {}},
      {"PrivateDataVersionSelection 0",
       &New<PrivateDataVersionSelection>,
       nullptr,
       {0},
       1,
       "07 80",
       {"privateDataInAck"}},
      {"fresh StopCDRTransmission", &New<StopCDRTransmission>, nullptr, {}, 8, "00 00", {}},
      {"StopCDRTransmission 6 7",
       &New<StopCDRTransmission>,
       nullptr,
       {6, 7},
       8,
       "00 03",
       {"swFunctionSupportsSending", "swFunctionSupportsReceiving"}},
      {"Escape 0", &New<Escape>, nullptr, {0}, 3, nullptr, {"privateDataInAck"}},
      {"EscapeRegister 0", &New<EscapeRegister>, nullptr, {0}, 2, nullptr, {"privateData"}},
      {"EscapeRegisterCancel 0",
       &New<EscapeRegisterCancel>,
       nullptr,
       {0},
       2,
       nullptr,
       {"privateData"}},
      {"EscapeRegisterAbort 0",
       &New<EscapeRegisterAbort>,
       nullptr,
       {0},
       2,
       nullptr,
       {"privateData"}},
      {"PrivateDataVersionSelection of 2 bits",
       &New<PrivateDataVersionSelection>,
       "03 02 06 40",
       {},
       2,
       nullptr,
       {}},
      {"CdrReport 19 41",
       &New<CdrReport>,
       nullptr,
       {19, 41},
       57,
       nullptr,
       {"tarifTable", "suppServiceInfoIntrusion"}},
  };
  for (const Case& c : cases) Check(c);
}

// ---- Enumerated components -----------------------------------------------------------------

template <class T>
std::string PrintValue(std::int32_t value, bool markup) {
  T v;
  v = value;
  return PrintText(v, markup);
}

TEST(CapabilityComponents, EnumeratedValuesPrintTheirNames) {
  EXPECT_EQ(PrintValue<DeviceCategory>(5, false), " = 5 (station)");
  EXPECT_EQ(PrintValue<DeviceCategory>(5, true), " = <INT>5</INT><CNST> (station)</CNST>");
  EXPECT_EQ(PrintValue<DeviceCategory>(8, false), " = 8");
  EXPECT_EQ(PrintValue<DeviceCategory>(-1, false), " = -1");
  EXPECT_EQ(PrintValue<DeviceCategory>(8, true), " = <INT>8</INT><CNST></CNST>");
  EXPECT_EQ(PrintValue<DeviceCategory>(-1, true), " = <INT>-1</INT><CNST></CNST>");
  EXPECT_EQ(PrintValue<IgnoreUnsupportedParameters>(1, false), " = 1 (rejectMessage)");
  EXPECT_EQ(PrintValue<IgnoreUnsupportedParameters>(0, false), " = 0 (ignoreParameters)");
  EXPECT_EQ(PrintValue<IgnoreUnsupportedParameters>(2, false), " = 2");
  EXPECT_EQ(PrintValue<NamedDeviceTypes>(7, false), " = 7 (operator1)");
  EXPECT_EQ(PrintValue<NamedDeviceTypes>(15, false), " = 15 (otherGroup)");
  EXPECT_EQ(PrintValue<NamedDeviceTypes>(16, false), " = 16");
  EXPECT_EQ(PrintValue<AppearanceType>(5, false), " = 5 (interdependentSharedBridged)");
  EXPECT_EQ(PrintValue<AppearanceType>(2, false), " = 2 (basicBridged)");
  EXPECT_EQ(PrintValue<AppearanceType>(6, false), " = 6");
}

TEST(CapabilityComponents, EnumeratedValuesUseTheIntegerCodec) {
  const DeviceCategory category(5);
  EXPECT_EQ(EncodeHex(category), "0A 01 05");
  EXPECT_EQ(EncodeHex(category, true), "05");
  // Under an implicit context tag, as the device information results carry it.
  NamedDeviceTypes named;
  ASSERT_TRUE(DecodeContent(named, 0x82000000, Hex("0F"), 1).ok);
  EXPECT_EQ(named.value, 15);
  AppearanceType appearance;
  ASSERT_TRUE(DecodeContent(appearance, 0x0A000000, Hex("FF"), 1).ok);
  EXPECT_EQ(appearance.value, -1);
  EXPECT_EQ(PrintText(appearance), " = -1");
  IgnoreUnsupportedParameters copy;
  copy = IgnoreUnsupportedParameters(1);
  EXPECT_EQ(EncodeHex(copy), "0A 01 01");
}

}  // namespace
}  // namespace CSTA3V6::testing
