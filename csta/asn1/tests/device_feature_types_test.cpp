// The small types shared by the device feature, routeing, system status, voice unit, data
// collection and I/O services.
#include <gtest/gtest.h>

#include <string>

#include "csta/asn1/csta_device_feature_types.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/tests/codec_test_util.h"
#include "csta/asn1/tests/type_cases.h"
#include "csta/runtime/asn.h"

namespace CSTA3V6::testing {
namespace {

// Builds the range from data and length rather than from a terminator, so an octet of zero inside
// the string is shown in the hex and does not cut it short.
std::string OctetsHex(const AsnOcts& o) { return ToHex(Bytes(o.data, o.data + o.length)); }

// Each row prints one value twice, plain and with markup. The number 3 appears under several types
// with different names, such as agentBusy and agentWorkingAfterCall, so a type that picked up
// another type's name table would fail here. Values with no name still print their number; in
// markup they keep an empty CNST element.
TEST(NamedEnumerations, PrintTheNamesOfTheirOwnType) {
  const struct {
    // A reference lets one table hold many enumeration types and still print each through its own
    // class. The temporaries bound to it live as long as the array because the array is
    // brace-initialised; copying rows into a container would leave the references dangling.
    const AsnType& value;
    const char* plain;
    const char* markup;
  } cases[] = {
      {AgentState(3), " = 3 (agentBusy)", " = <INT>3</INT><CNST> (agentBusy)</CNST>"},
      {PendingAgentState(3), " = 3 (agentWorkingAfterCall)",
       " = <INT>3</INT><CNST> (agentWorkingAfterCall)</CNST>"},
      {PendingAgentState(4), " = 4", " = <INT>4</INT><CNST></CNST>"},
      {ForwardingType(11), " = 11 (forwardDNDExt)",
       " = <INT>11</INT><CNST> (forwardDNDExt)</CNST>"},
      {ForwardDefault(2), " = 2 (forwardDN)", " = <INT>2</INT><CNST> (forwardDN)</CNST>"},
      {SelectValue(3), " = 3 (aCD)", " = <INT>3</INT><CNST> (aCD)</CNST>"},
      {SystemStatus(8), " = 8 (partiallyDisabled)",
       " = <INT>8</INT><CNST> (partiallyDisabled)</CNST>"},
      {ParticipationType(1), " = 1 (active)", " = <INT>1</INT><CNST> (active)</CNST>"},
      {DataPathType(0), " = 0 (text)", " = <INT>0</INT><CNST> (text)</CNST>"},
      {EncodingAlgorithm(3), " = 3 (aLawPCM6K)", " = <INT>3</INT><CNST> (aLawPCM6K)</CNST>"},
      {CurrentState(5), " = 5 (review)", " = <INT>5</INT><CNST> (review)</CNST>"},
      {ControlDataEnum(1), " = 1 (female)", " = <INT>1</INT><CNST> (female)</CNST>"},
      {TelephonyTone(19), " = 19 (sitNC)", " = <INT>19</INT><CNST> (sitNC)</CNST>"},
      {TelephonyTone(20), " = 20 (switchSpec0)", " = <INT>20</INT><CNST> (switchSpec0)</CNST>"},
      {TelephonyTone(77), " = 77 (switchSpec57)", " = <INT>77</INT><CNST> (switchSpec57)</CNST>"},
      {TelephonyTone(120), " = 120 (switchSpec100)",
       " = <INT>120</INT><CNST> (switchSpec100)</CNST>"},
      {TelephonyTone(121), " = 121", " = <INT>121</INT><CNST></CNST>"},
      {TelephonyTone(-1), " = -1", " = <INT>-1</INT><CNST></CNST>"},
  };
  // The TelephonyTone rows probe the edges of its names: switchSpec numbers are the value minus
  // 20, so 20 gives switchSpec0, 77 gives switchSpec57 and 120 gives switchSpec100, while 121 and
  // -1 fall outside and print bare.
  for (const auto& c : cases) {
    EXPECT_EQ(PrintText(c.value), c.plain);
    EXPECT_EQ(PrintText(c.value, true), c.markup);
  }
  EXPECT_EQ(SystemStatus(6).value, 6);
}

TEST(DeviceFeatureBitStrings, StartClearAndEncodeAlone) {
  CallOrigination origination;
  // The first content octet counts unused bits: 06 leaves two bits in use, so the string has its
  // full declared size even while all bits are clear.
  EXPECT_EQ(EncodeHex(origination), "03 02 06 00");
  origination.SetBit(1);  // external
  // Bits are numbered from the most significant end, so bit 1 becomes 0x40 in the content octet.
  EXPECT_EQ(EncodeHex(origination), "03 02 06 40");
  EXPECT_EQ(PrintText(origination), " = '01'B -- NrBits = 2 --\n{ -- true bits -- \n  external\n}");

  TerminatingConditions conditions;
  EXPECT_EQ(EncodeHex(conditions), "03 02 04 00");
  // Bits are set in the order 3, 1 but print in bit order, which shows that the list of true bits
  // comes from the string and not from the order of the calls.
  conditions.SetBit(3);
  conditions.SetBit(1);
  EXPECT_EQ(PrintText(conditions, true),
            " = <BITS>'0101'B</BITS><REM> -- NrBits = 4 --</REM>\n"
            "{ <REM>-- true bits -- </REM>\n"
            "  <TBIT>dTMFDigitDetected</TBIT>,\n"
            "  <TBIT>speechDetected</TBIT>\n"
            "}");
}

// The application tag replaces the OCTET STRING tag instead of wrapping it: 58 is followed
// directly by the length and the two content octets, with no inner 04.
TEST(RouteingCrossRefID, EncodesUnderItsApplicationTag) {
  RouteingCrossRefID id;
  id.Set("\x01\x02", 2);
  EXPECT_EQ(EncodeHex(id), "58 02 01 02");
  RouteingCrossRefID constructed;
  // 78 is the same tag with the constructed bit set. Its contents are an ordinary 04 segment,
  // which the decoder must unwrap so that the result equals the primitive form.
  ASSERT_TRUE(Decode(constructed, Hex("78 04 04 02 01 02")).ok);
  EXPECT_TRUE(constructed == id);
  // A plain OCTET STRING holds the same content but lacks the application tag, so it must not be
  // taken for this type.
  ExpectRefused<RouteingCrossRefID>("04 02 01 02", "RouteingCrossRefID::BDec: ERROR - wrong tag");
  EXPECT_EQ(PrintText(id), " = '01 02'H");
}

// Unlike RouteingCrossRefID, this type keeps the inner OCTET STRING tag and length: 7D 04 encloses
// the whole of 04 02 41 42.
TEST(UserData, WrapsACompleteOctetString) {
  UserData data;
  data.Set("AB", 2);
  EXPECT_EQ(EncodeHex(data), "7D 04 04 02 41 42");
  EXPECT_EQ(PrintText(data), " = \"AB\" '41 42'H");

  UserData indefinite;
  const Decoded d = Decode(indefinite, Hex("7D 80 04 02 41 42 00 00"));
  ASSERT_TRUE(d.ok) << d.error;
  // The count of 8 takes in the two end-of-contents octets. Leaving them unread would put the next
  // element in a stream out of step.
  EXPECT_EQ(d.bytesDecoded, 8u);
  EXPECT_EQ(OctetsHex(indefinite), "41 42");

  UserData segmented;
  // The inner string is itself constructed (24) from two one-octet segments, which are joined in
  // order into 41 42.
  ASSERT_TRUE(Decode(segmented, Hex("7D 08 24 06 04 01 41 04 01 42")).ok);
  EXPECT_EQ(OctetsHex(segmented), "41 42");

  // In turn: an ENUMERATED inside the right wrapper, an OCTET STRING with no wrapper, and the
  // wrapper's tag in primitive form. An explicit tag is always constructed, so 5D cannot stand in
  // for 7D.
  for (const char* hex : {"7D 04 0A 02 41 42", "04 02 41 42", "5D 04 04 02 41 42"}) {
    ExpectRefused<UserData>(hex, "UserData::BDec: ERROR - wrong tag");
  }
  ExpectRefused<UserData>("7D 80 04 02 41 42 00 01", "");  // not an end-of-contents
}

TEST(IOCrossRefID, EncodesEachAlternativeInsideItsContextTag) {
  const struct {
    int choice;
    const char* hex;
  } cases[] = {{IOCrossRefID::switchProvidedCid, "A0 03 04 01 01"},
               {IOCrossRefID::computerProvidedCid, "A1 03 04 01 01"}};
  // Both alternatives hold the same AsnOcts content, so choiceId alone decides between A0 and A1.
  // The object is created with new and handed to id.value; the test does not delete it.
  for (const auto& c : cases) {
    IOCrossRefID id;
    id.choiceId = c.choice;
    auto* octets = new AsnOcts;
    octets->Set("\x01", 1);
    id.value = octets;
    EXPECT_EQ(EncodeHex(id), c.hex);
    ExpectRoundTrip<IOCrossRefID>(c.hex);
  }
  IOCrossRefID indefinite;
  // Both the context tag and the string inside it have indefinite length, so two end-of-contents
  // pairs close them, inner first. Encoding the result again gives the short definite form.
  ASSERT_TRUE(Decode(indefinite, Hex("A1 80 24 80 04 01 07 00 00 00 00")).ok);
  EXPECT_EQ(indefinite.choiceId, IOCrossRefID::computerProvidedCid);
  EXPECT_EQ(EncodeHex(indefinite), "A1 03 04 01 07");
  EXPECT_EQ(PrintText(indefinite), "computerProvided = '07'H");

  // The first case has a valid outer tag but the wrong tag inside, so it fails later and with a
  // different message than the two cases whose outer tag matches no alternative.
  ExpectRefused<IOCrossRefID>("A0 03 80 01 01", "Unexpected Tag");
  ExpectRefused<IOCrossRefID>("A2 03 04 01 01", "ERROR - unexpected tag in CHOICE");
  ExpectRefused<IOCrossRefID>("80 01 01", "ERROR - unexpected tag in CHOICE");
}

TEST(RetryValue, EncodesAndDecodesEachAlternative) {
  RetryValue count;
  count.choiceId = RetryValue::retryCountCid;
  // The class of value has to match choiceId: AsnInt for retryCountCid, AsnBool for the
  // alternatives that carry a flag. The context tag replaces the universal one, so the encoding
  // itself does not say which class it was.
  count.value = new AsnInt(3);
  EXPECT_EQ(EncodeHex(count), "82 01 03");

  RetryValue noList;
  noList.choiceId = RetryValue::noListAvailableCid;
  noList.value = new AsnBool(true);
  EXPECT_EQ(EncodeHex(noList), "80 01 FF");

  // 82 02 01 00 is 256, which needs a second content octet; the flags cover both TRUE and FALSE.
  for (const char* hex : {"80 01 FF", "81 01 00", "82 01 03", "82 02 01 00"}) {
    ExpectRoundTrip<RetryValue>(hex);
  }
  RetryValue decoded;
  ASSERT_TRUE(Decode(decoded, Hex("81 01 FF")).ok);
  EXPECT_EQ(decoded.choiceId, RetryValue::noCountAvailableCid);
  EXPECT_EQ(PrintText(decoded), "noCountAvailable = TRUE");

  // This is a BOOLEAN wrapped in the context tag. The alternatives replace the tag, so the
  // constructed form A0 matches none of them.
  ExpectRefused<RetryValue>("A0 03 01 01 FF", "ERROR - unexpected tag in CHOICE");
  ExpectRefused<RetryValue>("80 02 FF FF", "");  // a BOOLEAN is one octet
}

TEST(AttributeInfo, SelectsTheAlternativeByItsTag) {
  AttributeInfo state;
  state.choiceId = AttributeInfo::currentStateCid;
  state.value = new CurrentState(1);  // play
  EXPECT_EQ(EncodeHex(state), "88 01 01");

  AttributeInfo file;
  file.choiceId = AttributeInfo::filenameCid;
  auto* name = new AsnOcts;
  name->Set("A", 1);
  file.value = name;
  EXPECT_EQ(EncodeHex(file), "83 01 41");

  AttributeInfo constructed;
  // Filename is a string type, so its constructed form A3 is accepted as well as 83, and the
  // segment inside is unwrapped.
  ASSERT_TRUE(Decode(constructed, Hex("A3 03 04 01 41")).ok);
  EXPECT_EQ(constructed.choiceId, AttributeInfo::filenameCid);
  // The cast is valid only because filenameCid means that value points to an AsnOcts; check
  // choiceId before casting for any other alternative.
  EXPECT_EQ(OctetsHex(*static_cast<const AsnOcts*>(constructed.value)), "41");

  const struct {
    const char* hex;
    int choice;
    const char* printed;
  } cases[] = {
      {"80 01 02", AttributeInfo::encodingAlgorithmCid, "encodingAlgorithm = 2 (muLawPCM6K)"},
      {"81 02 1F 40", AttributeInfo::samplingRateCid, "samplingRate = 8000"},
      {"82 01 0A", AttributeInfo::durationCid, "duration = 10"},
      {"83 01 41", AttributeInfo::filenameCid, "filename = \"A\" '41'H"},
      {"84 01 05", AttributeInfo::currentPositionCid, "currentPosition = 5"},
      {"85 01 FF", AttributeInfo::currentSpeedCid, "currentSpeed = -1"},
      {"86 01 07", AttributeInfo::currentVolumeCid, "currentVolume = 7"},
      {"87 01 08", AttributeInfo::currentGainCid, "currentGain = 8"},
      {"88 01 03", AttributeInfo::currentStateCid, "currentState = 3 (suspendPlay)"},
  };
  // Each row is decoded, printed and encoded back to the same octets. Integers are signed: 1F 40
  // gives 8000, and the single octet FF gives -1 for currentSpeed, not 255.
  for (const auto& c : cases) {
    AttributeInfo info;
    ASSERT_TRUE(Decode(info, Hex(c.hex)).ok) << c.hex;
    EXPECT_EQ(info.choiceId, c.choice);
    EXPECT_EQ(PrintText(info), c.printed);
    EXPECT_EQ(EncodeHex(info), c.hex);
  }
  // Enumerated and BOOLEAN-like contents have no constructed form, so A8 and A0 are refused where
  // A3 was accepted. 89 lies one past the last alternative.
  for (const char* hex : {"A8 01 01", "A0 01 01", "89 01 00"}) {
    ExpectRefused<AttributeInfo>(hex, "ERROR - unexpected tag in CHOICE");
  }
}

TEST(ForwardListSeq, EncodesForwardStatusWithItsOptionalNeighbours) {
  ForwardListSeq entry;
  entry.forwardStatus = true;
  // Only forwardStatus is held by value and always written; the other elements are pointers, and a
  // null one is left out entirely.
  EXPECT_EQ(EncodeHex(entry), "30 03 01 01 FF");
  entry.forwardingType = new ForwardingType(1);  // forwardBusy
  EXPECT_EQ(EncodeHex(entry), "30 06 0A 01 01 01 01 FF");
  entry.forwardDN = Make<DeviceID>("30 05 80 03 31 32 33");
  entry.forwardDefault = new ForwardDefault(2);
  entry.ringCount = new AsnInt(4);
  // Elements go out in their declared order, whatever order they were assigned in. The length 13
  // is hexadecimal for 19 octets: 3 + 3 + 7 + 3 + 3, with the seven-octet DeviceID nested whole.
  EXPECT_EQ(EncodeHex(entry), "30 13 0A 01 01 01 01 FF 30 05 80 03 31 32 33 0A 01 02 02 01 04");
}

// Both elements are optional and carry the same ENUMERATED tag 0A, so the tag cannot tell them
// apart. The mandatory forwardStatus between them does: an 0A before it is forwardingType, one
// after it is forwardDefault.
TEST(ForwardListSeq, TellsForwardingTypeFromForwardDefaultByPosition) {
  ForwardListSeq after;
  ASSERT_TRUE(Decode(after, Hex("30 06 01 01 00 0A 01 02")).ok);
  EXPECT_FALSE(after.forwardStatus.value);
  EXPECT_EQ(after.forwardingType, nullptr);
  ASSERT_NE(after.forwardDefault, nullptr);
  EXPECT_EQ(after.forwardDefault->value, 2);

  ForwardListSeq before;
  ASSERT_TRUE(Decode(before, Hex("30 06 0A 01 01 01 01 FF")).ok);
  ASSERT_NE(before.forwardingType, nullptr);
  EXPECT_EQ(before.forwardingType->value, 1);
  EXPECT_EQ(before.forwardDefault, nullptr);

  ExpectRoundTrip<ForwardListSeq>("30 13 0A 01 01 01 01 FF 30 05 80 03 31 32 33 0A 01 02 02 01 04");
  ExpectRoundTrip<ForwardListSeq>("30 06 01 01 FF 02 01 03");
}

TEST(ForwardListSeq, RefusesAMissingStatusAndElementsOutOfOrder) {
  const struct {
    const char* hex;
    const char* text;
  } cases[] = {
      {"30 06 0A 01 01 0A 01 02", "ERROR - SEQUENCE is missing non-optional elmt 'forwardStatus'."},
      {"30 03 02 01 03", "ERROR - SEQUENCE is missing non-optional elmt 'forwardStatus'."},
      {"30 09 01 01 FF 02 01 03 0A 01 02", "ERROR - Length discrepancy on sequence."},
      {"30 05 21 03 01 01 FF", "ERROR - SEQUENCE is missing non-optional elmt 'forwardStatus'."},
      {"31 03 01 01 FF", "ForwardListSeq::BDec: ERROR - wrong tag"},
  };
  // Where the decoder stops decides the message. A second 0A, a ringCount or a constructed BOOLEAN
  // (21) in the place of forwardStatus is reported as missing, while a forwardDefault after
  // ringCount leaves three octets unread and is reported as a length discrepancy.
  for (const auto& c : cases) ExpectRefused<ForwardListSeq>(c.hex, c.text);
}

TEST(ForwardListSeq, PrintsWithoutALeadingComma) {
  ForwardListSeq noType;
  ASSERT_TRUE(Decode(noType, Hex("30 06 01 01 FF 02 01 03")).ok);
  // With forwardingType absent, forwardStatus is the first line printed, so separators must depend
  // on what has already been printed, not on an element's position in the type.
  EXPECT_EQ(PrintText(noType),
            "{ -- SEQUENCE -- \n"
            "  forwardStatus = TRUE,\n"
            "  ringCount = 3\n"
            "}");
  ForwardListSeq full;
  ASSERT_TRUE(
      Decode(full, Hex("30 13 0A 01 01 01 01 FF 30 05 80 03 31 32 33 0A 01 02 02 01 04")).ok);
  EXPECT_EQ(PrintText(full, true),
            "{ <REM>-- SEQUENCE -- </REM>\n"
            "  forwardingType = <INT>1</INT><CNST> (forwardBusy)</CNST>,\n"
            "  forwardStatus = TRUE,\n"
            "  forwardDN\n"
            "  { <REM>-- SEQUENCE -- </REM>\n"
            "    deviceIdentifier.dialingNumber = <OCTA>\"123\" </OCTA><OCTH>'31 32 33'H</OCTH>\n"
            "  },\n"
            "  forwardDefault = <INT>2</INT><CNST> (forwardDN)</CNST>,\n"
            "  ringCount = <INT>4</INT>\n"
            "}");
}

TEST(ForwardList, CodesItsEntries) {
  AsnList<ForwardListSeq> list;
  EXPECT_EQ(EncodeHex(list), "30 00");
  // The outer length 0D is 13: a five-octet entry followed by one of eight octets. The entries
  // differ in which optional elements they hold, so each must be decoded on its own.
  ExpectRoundTrip<AsnList<ForwardListSeq>>("30 0D 30 03 01 01 FF 30 06 0A 01 09 01 01 00");
  ExpectRefused<AsnList<ForwardListSeq>>("A0 00", "");
}

TEST(ControlData, EncodesGenderAndLanguage) {
  ControlData data;
  data.gender = 1;  // female
  data.language.Set("de", 2);
  EXPECT_EQ(EncodeHex(data), "30 07 0A 01 01 04 02 64 65");
  ControlData constructed;
  // The language arrives as a constructed string and is written back as a primitive one, which
  // shortens the sequence from 9 content octets to 7.
  ASSERT_TRUE(Decode(constructed, Hex("30 09 0A 01 00 24 04 04 02 65 6E")).ok);
  EXPECT_EQ(EncodeHex(constructed), "30 07 0A 01 00 04 02 65 6E");
  EXPECT_EQ(PrintText(constructed),
            "{ -- SEQUENCE -- \n"
            "  gender = 0 (male),\n"
            "  language = \"en\" '65 6E'H\n"
            "}");

  const struct {
    const char* hex;
    const char* text;
  } cases[] = {
      {"30 06 0A 01 01 02 01 05", "ERROR - SEQUENCE is missing non-optional elmt 'language'."},
      {"30 04 04 02 64 65", "ERROR - SEQUENCE is missing non-optional elmt 'gender'."},
      {"30 09 0A 01 01 04 02 64 65 05 00", "ERROR - Length discrepancy on sequence."},
      {"A0 07 0A 01 01 04 02 64 65", "ControlData::BDec: ERROR - wrong tag"},
  };
  // Both elements are mandatory, and each is named when absent. A trailing NULL after a complete
  // pair is refused, not skipped.
  for (const auto& c : cases) ExpectRefused<ControlData>(c.hex, c.text);
}

// Every element is optional and has its own context tag, so an empty sequence is valid and, unlike
// in ForwardListSeq, a lone element is identified by its tag alone.
TEST(DisplayAttributeList, EncodesOnlyPresentElements) {
  DisplayAttributeList list;
  EXPECT_EQ(EncodeHex(list), "30 00");
  list.offset = new AsnInt(5);
  EXPECT_EQ(EncodeHex(list), "30 03 82 01 05");
  EXPECT_EQ(PrintText(list),
            "{ -- SEQUENCE -- \n"
            "  offset = 5\n"
            "}");

  DisplayAttributeList empty;
  ASSERT_TRUE(Decode(empty, Hex("30 00")).ok);
  EXPECT_EQ(empty.physicalBaseRowNumber, nullptr);
  ExpectRoundTrip<DisplayAttributeList>("30 09 80 01 01 81 01 02 82 01 03");
  DisplayAttributeList indefinite;
  ASSERT_TRUE(Decode(indefinite, Hex("30 80 81 01 02 00 00")).ok);
  EXPECT_EQ(EncodeHex(indefinite), "30 03 81 01 02");

  DisplayAttributeList two;
  ASSERT_TRUE(Decode(two, Hex("30 06 81 01 02 82 01 03")).ok);
  EXPECT_EQ(PrintText(two, true),
            "{ <REM>-- SEQUENCE -- </REM>\n"
            "  physicalBaseColumnNumber = <INT>2</INT>,\n"
            "  offset = <INT>3</INT>\n"
            "}");

  const struct {
    const char* hex;
    const char* text;
  } cases[] = {
      {"30 06 82 01 05 80 01 01", "ERROR - Length discrepancy on sequence."},
      {"30 03 A0 01 01", "ERROR - Length discrepancy on sequence."},
      {"31 00", "DisplayAttributeList::BDec: ERROR - wrong tag"},
  };
  // Distinct tags do not make the order free. After offset (82) the decoder expects nothing more,
  // so a following 80 is left over. A0 is the constructed form of the first tag, matches no
  // element and is left unread too.
  for (const auto& c : cases) ExpectRefused<DisplayAttributeList>(c.hex, c.text);
}

TEST(DeviceFeatureTypes, DeepCopiesOutliveTheirSource) {
  // Each call pairs two valid but different encodings of one type. For the choice types the second
  // selects another alternative, and elsewhere it drops optional elements or empties a string, so
  // a copy that shared storage with the other value would be likely to show it.
  ExpectDeepCopy<ForwardListSeq>("30 13 0A 01 01 01 01 FF 30 05 80 03 31 32 33 0A 01 02 02 01 04",
                                 "30 03 01 01 00");
  ExpectDeepCopy<AsnList<ForwardListSeq>>(
      "30 1A 30 03 01 01 FF 30 13 0A 01 01 01 01 FF 30 05 80 03 31 32 33 0A 01 02 02 01 04",
      "30 05 30 03 01 01 00");
  ExpectDeepCopy<RetryValue>("82 01 03", "80 01 FF");
  ExpectDeepCopy<ControlData>("30 07 0A 01 01 04 02 64 65", "30 05 0A 01 00 04 00");
  ExpectDeepCopy<IOCrossRefID>("A0 04 04 02 01 02", "A1 03 04 01 09");
  ExpectDeepCopy<DisplayAttributeList>("30 09 80 01 01 81 01 02 82 01 03", "30 00");
  ExpectDeepCopy<AttributeInfo>("83 02 41 42", "88 01 01");
  ExpectDeepCopy<UserData>("7D 04 04 02 41 42", "7D 02 04 00");
  ExpectDeepCopy<RouteingCrossRefID>("58 02 01 02", "58 00");
}

}  // namespace
}  // namespace CSTA3V6::testing
