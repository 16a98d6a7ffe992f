// Call characteristics, network capability, progress indicator, the services a call permits,
// and the call linkage data.
#include <gtest/gtest.h>

#include <string>

#include "csta/asn1/csta_call_control.h"
#include "csta/asn1/tests/codec_test_util.h"
#include "csta/asn1/tests/type_cases.h"
#include "csta/runtime/asn.h"

namespace CSTA3V6::testing {
namespace {

std::string OctetsHex(const AsnOcts& o) { return ToHex(Bytes(o.data, o.data + o.length)); }

// The octets of a linkage ID CHOICE, with the alternative checked.
template <class Choice>
std::string LinkageOctets(const Choice* id, int expectedChoice) {
  if (!id || !id->value) return "(none)";
  EXPECT_EQ(id->choiceId, expectedChoice);
  return OctetsHex(*static_cast<const AsnOcts*>(id->value));
}

TEST(ServicesPermitted, NewValueEncodesItsFiveClearBitMaps) {
  ServicesPermitted sp;
  EXPECT_EQ(EncodeHex(sp),
            "30 19 03 05 07 00 00 00 00 03 02 03 00 03 02 06 00 03 03 07 00 00 03 03 04 00 00");
  EXPECT_EQ(sp.callControlServices.bitLength, 25u);
  EXPECT_EQ(sp.voiceUnitServices.bitLength, 12u);
}

TEST(ServicesPermitted, DecodesByPositionAndTakesTheConstructedForm) {
  ExpectRoundTrip<ServicesPermitted>(
      "30 19 03 05 07 00 00 00 80 03 02 03 08 03 02 06 40 03 03 07 00 80 03 03 04 00 10");

  ServicesPermitted sp;
  // voiceUnitServices in the constructed form: one segment of 12 bits.
  const Decoded d = Decode(sp, Hex("30 1B 03 05 07 00 00 00 80 03 02 03 08 03 02 06 40"
                                   " 03 03 07 00 80 23 05 03 03 04 00 10"));
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_TRUE(sp.callControlServices.GetBit(24));  // transferCall
  EXPECT_TRUE(sp.callAssociatedServices.GetBit(4));
  EXPECT_TRUE(sp.mediaAttachmentServices.GetBit(1));
  EXPECT_TRUE(sp.routeingServices.GetBit(8));
  EXPECT_TRUE(sp.voiceUnitServices.GetBit(11));
  EXPECT_EQ(sp.voiceUnitServices.bitLength, 12u);
}

TEST(ServicesPermitted, RefusesMissingMapsAndAWrongTag) {
  const struct {
    const char* hex;
    const char* text;
  } cases[] = {
      {"30 0B 03 02 07 00 03 02 03 00 0A 01 00",
       "ERROR - SEQUENCE is missing non-optional elmt 'mediaAttachmentServices'."},
      {"30 03 0A 01 00", "ERROR - SEQUENCE is missing non-optional elmt 'callControlServices'."},
      {"30 06 03 02 07 00 05 00",
       "ERROR - SEQUENCE is missing non-optional elmt 'callAssociatedServices'."},
      {"30 0E 03 02 07 00 03 02 03 00 03 02 06 00 05 00",
       "ERROR - SEQUENCE is missing non-optional elmt 'routeingServices'."},
      {"30 12 03 02 07 00 03 02 03 00 03 02 06 00 03 02 07 00 05 00",
       "ERROR - SEQUENCE is missing non-optional elmt 'voiceUnitServices'."},
      {"31 00", "ServicesPermitted::BDec: ERROR - wrong tag"},
  };
  for (const auto& c : cases) ExpectRefused<ServicesPermitted>(c.hex, c.text);
}

TEST(ProgressIndicator, EncodesBothValuesInOrder) {
  ProgressIndicator pi;
  pi.progressLocation = 3;     // transitNetwork
  pi.progressDescription = 1;  // qSIGProgressDesc
  EXPECT_EQ(EncodeHex(pi), "30 06 0A 01 03 0A 01 01");
  ExpectRoundTrip<ProgressIndicator>("30 06 0A 01 09 0A 01 07");  // 7 has no name

  ProgressIndicator copy(pi);
  EXPECT_EQ(copy.progressLocation.value, 3);
  EXPECT_EQ(copy.progressDescription.value, 1);
}

TEST(ProgressIndicator, PrintsNamedValuesPlainAndMarkedUp) {
  ProgressIndicator pi;
  pi.progressLocation = 3;
  pi.progressDescription = 7;
  EXPECT_EQ(PrintText(pi),
            "{ -- SEQUENCE -- \n"
            "  progressLocation = 3 (transitNetwork),\n"
            "  progressDescription = 7\n"
            "}");
  EXPECT_EQ(PrintText(pi, true),
            "{ <REM>-- SEQUENCE -- </REM>\n"
            "  progressLocation = <INT>3</INT><CNST> (transitNetwork)</CNST>,\n"
            "  progressDescription = <INT>7</INT><CNST></CNST>\n"
            "}");
}

TEST(ProgressIndicator, RefusesMissingValues) {
  const struct {
    const char* hex;
    const char* text;
  } cases[] = {
      {"30 03 02 01 03", "ERROR - SEQUENCE is missing non-optional elmt 'progressLocation'."},
      {"30 06 0A 01 03 02 01 01",
       "ERROR - SEQUENCE is missing non-optional elmt 'progressDescription'."},
      {"30 09 0A 01 03 0A 01 01 0A 01 01", "ERROR - Length discrepancy on sequence."},
      {"A0 06 0A 01 03 0A 01 01", "ProgressIndicator::BDec: ERROR - wrong tag"},
  };
  for (const auto& c : cases) ExpectRefused<ProgressIndicator>(c.hex, c.text);
}

TEST(NetworkCapability, EncodesWithAndWithoutEventsProvided) {
  NetworkCapability nc;
  nc.networkType = 2;  // iSDNPrivate
  EXPECT_EQ(EncodeHex(nc), "30 03 0A 01 02");
  nc.eventsProvided = new NetworkCapabilityBits;
  EXPECT_EQ(EncodeHex(nc), "30 09 0A 01 02 03 04 06 00 00 00");

  NetworkCapability decoded;
  ASSERT_TRUE(Decode(decoded, Hex("30 03 0A 01 02")).ok);
  EXPECT_EQ(decoded.eventsProvided, nullptr);
  ExpectRoundTrip<NetworkCapability>("30 09 0A 01 04 03 04 06 80 00 40");
  NetworkCapability indefinite;
  ASSERT_TRUE(Decode(indefinite, Hex("30 80 0A 01 01 00 00")).ok);
  EXPECT_EQ(EncodeHex(indefinite), "30 03 0A 01 01");
}

TEST(NetworkCapability, PrintsTheEventsNamedByTheirBits) {
  NetworkCapability nc;
  ASSERT_TRUE(Decode(nc, Hex("30 09 0A 01 00 03 04 06 40 00 40")).ok);  // callCleared, transferred
  EXPECT_EQ(PrintText(nc),
            "{ -- SEQUENCE -- \n"
            "  networkType = 0 (iSDNPublic),\n"
            "  eventsProvided = '010000000000000001'B -- NrBits = 18 --\n"
            "  { -- true bits -- \n"
            "    callCleared,\n"
            "    transferred\n"
            "  }\n"
            "}");
  EXPECT_EQ(PrintText(nc, true),
            "{ <REM>-- SEQUENCE -- </REM>\n"
            "  networkType = <INT>0</INT><CNST> (iSDNPublic)</CNST>,\n"
            "  eventsProvided = <BITS>'010000000000000001'B</BITS><REM> -- NrBits = 18 --</REM>\n"
            "  { <REM>-- true bits -- </REM>\n"
            "    <TBIT>callCleared</TBIT>,\n"
            "    <TBIT>transferred</TBIT>\n"
            "  }\n"
            "}");
}

TEST(NetworkCapability, RefusesAMissingTypeAndStrayElements) {
  const struct {
    const char* hex;
    const char* text;
  } cases[] = {
      {"30 04 03 02 06 00", "ERROR - SEQUENCE is missing non-optional elmt 'networkType'."},
      {"30 06 0A 01 02 02 01 00", "ERROR - Length discrepancy on sequence."},
      {"30 80 0A 01 02 02 01 00 00 00", ""},  // an unknown element where the end must be
      {"04 03 0A 01 02", "NetworkCapability::BDec: ERROR - wrong tag"},
  };
  for (const auto& c : cases) ExpectRefused<NetworkCapability>(c.hex, c.text);
}

TEST(CallCharacteristics, PrintsSetBitsInBitOrder) {
  CallCharacteristics cc;
  EXPECT_EQ(cc.bitLength, 6u);
  cc.SetBit(5);  // voiceUnitCall
  cc.SetBit(0);  // acdCall
  EXPECT_EQ(PrintText(cc),
            " = '100001'B -- NrBits = 6 --\n"
            "{ -- true bits -- \n"
            "  acdCall,\n"
            "  voiceUnitCall\n"
            "}");
}

TEST(OptionEnumerations, PrintTheirNames) {
  const struct {
    const AsnType& value;
    const char* text;
  } cases[] = {
      {ConsultOptions(3), " = 3 (conferenceOnly)"},
      {ConsultOptions(4), " = 4"},
      {AutoOriginate(1), " = 1 (doNotPrompt)"},
      {NetworkCapabilityEnum(4), " = 4 (other)"},
      {ProgressIndicatorEnum(8), " = 8 (networkBeyondInterwk)"},
      {ProgressIndicatorEnum1(0), " = 0 (iSDNProgressDesc)"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintText(c.value), c.text);
}

TEST(GlobalCallData, EncodesTheLinkageIdAlone) {
  GlobalCallData gcd;
  gcd.globalCallLinkageID = new GlobalCallLinkageID;
  auto* id = new AsnOcts;
  id->Set("\x12\x34", 2);
  gcd.globalCallLinkageID->choiceId = GlobalCallLinkageID::subDomainCallLinkageIDCid;
  gcd.globalCallLinkageID->value = id;
  EXPECT_EQ(EncodeHex(gcd), "30 04 80 02 12 34");
}

TEST(GlobalCallData, DecodesNameLinkageIdAndTimeStamp) {
  GlobalCallData gcd;
  ASSERT_TRUE(Decode(gcd, Hex("30 0A 16 02 41 42 81 04 31 32 33 34")).ok);
  ASSERT_NE(gcd.globalCallSwitchingSubDomainName, nullptr);
  EXPECT_EQ(OctetsHex(*gcd.globalCallSwitchingSubDomainName), "41 42");
  EXPECT_EQ(
      LinkageOctets(gcd.globalCallLinkageID, GlobalCallLinkageID::globallyUniqueCallLinkageIDCid),
      "31 32 33 34");
  EXPECT_EQ(gcd.callLinkageIDTimestamp, nullptr);

  // Constructed forms of the name, the linkage ID and the time stamp, all of indefinite length.
  GlobalCallData c;
  const Decoded d = Decode(c, Hex("30 80 36 80 04 01 41 00 00 A0 80 04 02 12 34 00 00"
                                  " 38 80 04 02 32 30 00 00 00 00"));
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(OctetsHex(*c.globalCallSwitchingSubDomainName), "41");
  EXPECT_EQ(LinkageOctets(c.globalCallLinkageID, GlobalCallLinkageID::subDomainCallLinkageIDCid),
            "12 34");
  ASSERT_NE(c.callLinkageIDTimestamp, nullptr);
  EXPECT_EQ(OctetsHex(*c.callLinkageIDTimestamp), "32 30");
  EXPECT_EQ(EncodeHex(c), "30 0B 16 01 41 80 02 12 34 18 02 32 30");
}

TEST(LinkageData, RefusesMissingAndUnknownElements) {
  const struct {
    const char* hex;
    const char* text;
  } gcdCases[] = {
      {"30 04 82 02 12 34", "ERROR - SEQUENCE is missing non-optional elmt 'globalCallLinkageID'."},
      {"30 06 16 02 41 42 04 00",
       "ERROR - SEQUENCE is missing non-optional elmt 'globalCallLinkageID'."},
      {"30 09 80 02 12 34 18 02 32 30 00", "ERROR - Length discrepancy on sequence."},
      {"30 07 80 02 12 34 04 01 00", "ERROR - Length discrepancy on sequence."},
      {"31 04 80 02 12 34", "GlobalCallData::BDec: ERROR - wrong tag"},
  };
  for (const auto& c : gcdCases) ExpectRefused<GlobalCallData>(c.hex, c.text);

  ExpectRefused<ThreadData>("30 04 82 02 12 34",
                            "ERROR - SEQUENCE is missing non-optional elmt 'threadLinkageID'.");
  ExpectRefused<ThreadData>("A0 04 80 02 12 34", "ThreadData::BDec: ERROR - wrong tag");
  ExpectRefused<GlobalCallLinkageID>("82 02 12 34", "ERROR - unexpected tag in CHOICE");
  ExpectRefused<ThreadLinkageID>("04 02 12 34", "ERROR - unexpected tag in CHOICE");

  ExpectRefused<CallLinkageData>("30 06 31 04 80 02 12 34",
                                 "ERROR - SEQUENCE is missing non-optional elmt 'globalCallData'.");
  ExpectRefused<CallLinkageData>(
      "30 0C 30 04 80 02 12 34 30 04 82 02 56 78",
      "ERROR - SEQUENCE is missing non-optional elmt 'threadLinkageID'.");
  ExpectRefused<CallLinkageData>("A0 06 30 04 80 02 12 34",
                                 "CallLinkageData::BDec: ERROR - wrong tag");
  ExpectRefused<CallLinkageDataList>(
      "30 0B 30 06 30 04 80 02 12 34 04 01 00",
      "ERROR - SEQUENCE is missing non-optional elmt 'oldCallLinkageData'.");
  ExpectRefused<CallLinkageDataList>(
      "30 03 04 01 00", "ERROR - SEQUENCE is missing non-optional elmt 'newCallLinkageData'.");
  // A mandatory element where the octets end: the runtime's exit, without a text.
  ExpectRefused<CallLinkageDataList>("30 00", "");
  ExpectRefused<CallLinkageDataList>("31 00", "CallLinkageDataList::BDec: ERROR - wrong tag");
}

TEST(CallLinkageData, TakesItsTwoSequencesByPosition) {
  CallLinkageData only;
  ASSERT_TRUE(Decode(only, Hex("30 06 30 04 80 02 12 34")).ok);
  ASSERT_NE(only.globalCallData, nullptr);
  EXPECT_EQ(LinkageOctets(only.globalCallData->globalCallLinkageID, 0), "12 34");
  EXPECT_EQ(only.threadData, nullptr);

  CallLinkageData both;
  ASSERT_TRUE(Decode(both, Hex("30 0C 30 04 80 02 12 34 30 04 80 02 56 78")).ok);
  EXPECT_EQ(LinkageOctets(both.globalCallData->globalCallLinkageID, 0), "12 34");
  ASSERT_NE(both.threadData, nullptr);
  EXPECT_EQ(LinkageOctets(both.threadData->threadLinkageID, 0), "56 78");

  CallLinkageDataList list;
  ASSERT_TRUE(Decode(list, Hex("30 10 30 06 30 04 80 02 12 34 30 06 30 04 80 02 56 78")).ok);
  ASSERT_NE(list.newCallLinkageData, nullptr);
  ASSERT_NE(list.oldCallLinkageData, nullptr);
  EXPECT_EQ(LinkageOctets(list.newCallLinkageData->globalCallData->globalCallLinkageID, 0),
            "12 34");
  EXPECT_EQ(LinkageOctets(list.oldCallLinkageData->globalCallData->globalCallLinkageID, 0),
            "56 78");
  EXPECT_EQ(EncodeHex(list), "30 10 30 06 30 04 80 02 12 34 30 06 30 04 80 02 56 78");
}

TEST(CallLinkageData, PrintsNestedSequencesAndChoices) {
  CallLinkageData cld;
  ASSERT_TRUE(Decode(cld, Hex("30 10 30 08 16 02 41 42 80 02 12 34 30 04 81 02 56 78")).ok);
  EXPECT_EQ(PrintText(cld),
            "{ -- SEQUENCE -- \n"
            "  globalCallData\n"
            "  { -- SEQUENCE -- \n"
            "    globalCallSwitchingSubDomainName = \"AB\" '41 42'H,\n"
            "    globalCallLinkageID.subDomainCallLinkageID = '12 34'H\n"
            "  },\n"
            "  threadData\n"
            "  { -- SEQUENCE -- \n"
            "    threadLinkageID.globallyUniqueThreadID = \"Vx\" '56 78'H\n"
            "  }\n"
            "}");
  EXPECT_EQ(
      PrintText(cld, true),
      "{ <REM>-- SEQUENCE -- </REM>\n"
      "  globalCallData\n"
      "  { <REM>-- SEQUENCE -- </REM>\n"
      "    globalCallSwitchingSubDomainName = <OCTA>\"AB\" </OCTA><OCTH>'41 42'H</OCTH>,\n"
      "    globalCallLinkageID.subDomainCallLinkageID = <OCTH>'12 34'H</OCTH>\n"
      "  },\n"
      "  threadData\n"
      "  { <REM>-- SEQUENCE -- </REM>\n"
      "    threadLinkageID.globallyUniqueThreadID = <OCTA>\"Vx\" </OCTA><OCTH>'56 78'H</OCTH>\n"
      "  }\n"
      "}");
}

// A value whose mandatory element is absent is never sent: the encode fails instead.
TEST(CallControlTypes, MissingMandatoryElementsFailTheEncode) {
  GlobalCallData gcd;
  ThreadData td;
  CallLinkageData cld;
  CallLinkageDataList list;
  list.newCallLinkageData = Make<CallLinkageData>("30 05 30 03 80 01 01");
  const struct {
    const char* name;
    Encoded encoded;
  } cases[] = {{"GlobalCallData", Encode(gcd)},
               {"ThreadData", Encode(td)},
               {"CallLinkageData", Encode(cld)},
               {"CallLinkageDataList", Encode(list)}};
  for (const auto& c : cases) EXPECT_TRUE(c.encoded.writeError) << c.name;
}

TEST(CallControlTypes, DeepCopiesOutliveTheirSource) {
  ExpectDeepCopy<ProgressIndicator>("30 06 0A 01 03 0A 01 01", "30 06 0A 01 00 0A 01 00");
  ExpectDeepCopy<NetworkCapability>("30 09 0A 01 02 03 04 06 80 00 40", "30 03 0A 01 02");
  ExpectDeepCopy<ServicesPermitted>(
      "30 19 03 05 07 00 00 00 80 03 02 03 08 03 02 06 40 03 03 07 00 80 03 03 04 00 10",
      "30 16 03 02 07 80 03 02 03 08 03 02 06 40 03 03 07 00 80 03 03 04 00 10");
  ExpectDeepCopy<GlobalCallLinkageID>("81 04 31 32 33 34", "80 01 01");
  ExpectDeepCopy<ThreadLinkageID>("80 02 56 78", "81 01 01");
  ExpectDeepCopy<GlobalCallData>("30 0E 16 02 41 42 81 04 31 32 33 34 18 02 32 30",
                                 "30 03 80 01 01");
  ExpectDeepCopy<ThreadData>("30 0C 16 02 41 42 80 02 56 78 18 02 32 30", "30 03 81 01 01");
  ExpectDeepCopy<CallLinkageData>("30 10 30 08 16 02 41 42 80 02 12 34 30 04 81 02 56 78",
                                  "30 05 30 03 80 01 01");
  ExpectDeepCopy<CallLinkageDataList>(
      "30 16 30 0C 30 04 80 02 12 34 30 04 80 02 56 78 30 06 30 04 80 02 9A BC",
      "30 0E 30 05 30 03 80 01 01 30 05 30 03 80 01 02");
}

}  // namespace
}  // namespace CSTA3V6::testing
