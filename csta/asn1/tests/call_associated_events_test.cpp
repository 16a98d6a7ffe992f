// The call associated events: call information with its secrets, charging with two elements of
// one tag, the generated digits and tones, and the service completion failure with its lists of
// the other devices in the calls.
#include <gtest/gtest.h>

#include <string>

#include "csta/asn1/csta_call_information_event.h"
#include "csta/asn1/csta_charging_event.h"
#include "csta/asn1/csta_device_feature_types.h"
#include "csta/asn1/csta_digits_generated_event.h"
#include "csta/asn1/csta_event_cause.h"
#include "csta/asn1/csta_service_completion_failure_event.h"
#include "csta/asn1/csta_shared_elements.h"
#include "csta/asn1/csta_telephony_tones_generated_event.h"
#include "csta/asn1/tests/event_test_util.h"
#include "csta/asn1/tests/type_cases.h"
#include "csta/runtime/secrets.h"

namespace CSTA3V6::testing {
namespace {

const std::string kConn = "6B 04 80 02 01 02 ";
const std::string kDev = "63 07 30 05 80 03 31 30 30 ";
const std::string kDeviceID = "30 05 80 03 32 30 30 ";
const std::string kCharging = "30 0A A0 05 30 03 02 01 05 0A 01 01 ";
const std::string kMissing = "ERROR - SEQUENCE is missing non-optional elmt '";

std::string Primary() { return Seq(kDeviceID + kConn + "4E 01 03") + " "; }
std::string Other() { return Seq(kDeviceID + kConn) + " "; }

TEST(CallAssociatedEvents, EveryEventRoundTrips) {
  ExpectRoundTrip<CallInformationEvent>(
      Seq(kConn + kDev + "61 07 30 05 80 03 32 30 30 80 02 37 37 81 02 39 39 82 01 AA " +
          Tlv(0xA3, "03 05 07 00 00 00 00 03 02 03 00 03 02 06 00 03 03 07 00 00 03 03 04 00 00") +
          " 7D 04 04 02 55 44 84 01 01 30 03 0A 01 02"
          " A5 10 30 06 30 04 80 02 00 07 30 06 30 04 80 02 00 08 7E 00")
          .c_str());
  ExpectRoundTrip<ChargingEvent>(Seq(kConn + kDeviceID + kCharging + "0A 01 16 7E 00").c_str());
  ExpectRoundTrip<DigitsGeneratedEvent>(
      Seq(kConn + "16 03 31 32 33 A0 06 02 01 64 02 01 32 A1 03 02 01 0A 30 00 7E 00").c_str());
  ExpectRoundTrip<TelephonyTonesGeneratedEvent>(
      Seq(kConn + "0A 01 0E 80 02 01 B8 81 01 64 82 01 32 30 03 02 01 01 7E 00").c_str());
  ExpectRoundTrip<ServiceCompletionFailureEvent>(
      Seq(Primary() + Tlv(0xA0, kDeviceID + kConn + "4E 01 01") + " " +
          Tlv(0xA1, Other() + Other()) + " " + Tlv(0xA2, Other()) +
          " A3 04 03 02 02 80"
          " 0A 01 16 7E 00")
          .c_str());
}

TEST(CallAssociatedEvents, ACallInformationEndsAfterItsDevice) {
  const std::string hex = Seq(kConn + kDev);
  ExpectRoundTrip<CallInformationEvent>(hex.c_str());
  CallInformationEvent e;
  ASSERT_TRUE(Decode(e, Hex(hex.c_str())).ok);
  EXPECT_EQ(e.callingDevice, nullptr);
  EXPECT_EQ(e.accountInfo, nullptr);
  EXPECT_EQ(e.authCode, nullptr);
  EXPECT_EQ(e.correlatorData, nullptr);
  EXPECT_EQ(e.servicesPermitted, nullptr);
  EXPECT_EQ(e.userData, nullptr);
  EXPECT_EQ(e.callQualifyingData, nullptr);
  EXPECT_EQ(e.connectionInfo, nullptr);
  EXPECT_EQ(e.callLinkageDataList, nullptr);
  EXPECT_EQ(e.extensions, nullptr);
}

TEST(CallAssociatedEvents, TheAccountAndTheAuthorisationCodeNeverPrint) {
  CallInformationEvent e;
  ASSERT_TRUE(
      Decode(e, Hex(Seq(kConn + kDev + "80 03 34 34 37 A1 06 04 04 39 30 38 31 84 01 01").c_str()))
          .ok);
  EXPECT_EQ(Octets(e.accountInfo), "447");
  EXPECT_EQ(Octets(e.authCode), "9081");
  const std::string plain = PrintText(e), markup = PrintText(e, true);
  EXPECT_NE(plain.find("  accountInfo = \"***\",\n  authCode = \"****\",\n"), std::string::npos)
      << plain;
  EXPECT_NE(markup.find("authCode = <OCTA>\"****\"</OCTA>"), std::string::npos) << markup;
  for (const std::string& text : {plain, markup}) {
    for (const char* secret : {"447", "34 34 37", "9081", "39 30 38 31"}) {
      EXPECT_EQ(text.find(secret), std::string::npos) << secret << "\n" << text;
    }
  }
  EXPECT_NE(plain.find("callQualifyingData = '01'H"), std::string::npos) << plain;
}

TEST(CallAssociatedEvents, ElementsInTheirPlaceAndForm) {
  ChargingEvent charging;
  ASSERT_TRUE(Decode(charging, Hex(Seq(kConn + kDeviceID + kCharging).c_str())).ok);
  EXPECT_EQ(charging.cause, nullptr);
  ASSERT_NE(charging.chargingInfo, nullptr);
  EXPECT_EQ(charging.chargingInfo->typeOfChargingInfo.value, 1);

  DigitsGeneratedEvent digits;
  ASSERT_TRUE(Decode(digits, Hex(Seq(kConn + "36 07 04 02 31 32 04 01 33").c_str())).ok);
  EXPECT_EQ(Octets(&digits.digitGeneratedList), "123");
  EXPECT_EQ(EncodeHex(digits), ToHex(Hex(Seq(kConn + "16 03 31 32 33").c_str())));
  ExpectRoundTrip<DigitsGeneratedEvent>(Seq(kConn + "16 00").c_str());

  // A tone without a name prints its number alone.
  TelephonyTonesGeneratedEvent tone;
  ASSERT_TRUE(Decode(tone, Hex(Seq(kConn + "0A 01 79").c_str())).ok);
  EXPECT_EQ(PrintText(*tone.toneGenerated), " = 121");
  EXPECT_EQ(PrintText(*tone.toneGenerated, true), " = <INT>121</INT><CNST></CNST>");

  // An empty list is kept and written back; an absent one is not written.
  ServiceCompletionFailureEvent empty, none;
  const std::string withEmpty = Seq(Primary() + "A1 00 0A 01 16");
  ExpectRoundTrip<ServiceCompletionFailureEvent>(withEmpty.c_str());
  ASSERT_TRUE(Decode(empty, Hex(withEmpty.c_str())).ok);
  ASSERT_NE(empty.otherDevsPrimaryCallList, nullptr);
  EXPECT_EQ(empty.otherDevsPrimaryCallList->Count(), 0);
  ASSERT_TRUE(Decode(none, Hex(Seq(Primary() + "0A 01 16").c_str())).ok);
  EXPECT_EQ(none.otherDevsPrimaryCallList, nullptr);
  EXPECT_EQ(EncodeHex(none), ToHex(Hex(Seq(Primary() + "0A 01 16").c_str())));

  // A list element is read as an OtherCall whatever its tag, and written back under 0x30.
  ServiceCompletionFailureEvent odd;
  ASSERT_TRUE(
      Decode(odd,
             Hex(Seq(Primary() + Tlv(0xA1, Tlv(0x31, kDeviceID + kConn)) + " 0A 01 16").c_str()))
          .ok);
  ASSERT_EQ(odd.otherDevsPrimaryCallList->Count(), 1);
  EXPECT_EQ(EncodeHex(odd), ToHex(Hex(Seq(Primary() + Tlv(0xA1, Other()) + " 0A 01 16").c_str())));
  EXPECT_EQ(odd.otherDevsPrimaryCallList->RemoveAt(1), 1);  // past the end: unchanged
  EXPECT_EQ(odd.otherDevsPrimaryCallList->RemoveAt(0), 0);
  EXPECT_EQ(odd.otherDevsPrimaryCallList->At(0), nullptr);
}

TEST(CallAssociatedEvents, RefusedContentsNameTheirElementAndCode) {
  const struct {
    const char* name;
    Decoded (*decode)(const std::string&);
    std::string hex;
    int code;
    std::string error;
  } cases[] = {
      {"call information without its device", &DecodeAs<CallInformationEvent>,
       Seq(kConn + "80 01 31"), -101, kMissing + "device'."},
      {"user data of the wrong inner tag", &DecodeAs<CallInformationEvent>,
       Seq(kConn + kDev + "7D 03 05 01 00"), -102, "Unexpected Tag"},
      {"call information wrong outer tag", &DecodeAs<CallInformationEvent>, "31 00", -104,
       "CallInformationEvent::BDec: ERROR - wrong tag"},
      {"charging with the cause in place of the information", &DecodeAs<ChargingEvent>,
       Seq(kConn + kDeviceID + "0A 01 16"), -102, kMissing + "chargingInfo'."},
      {"charging without its connection", &DecodeAs<ChargingEvent>, Seq(kDeviceID + kCharging),
       -100, kMissing + "connection'."},
      {"digits without their list", &DecodeAs<DigitsGeneratedEvent>, Seq(kConn + "A0 03 02 01 64"),
       -101, kMissing + "digitGeneratedList'."},
      {"a tone frequency in constructed form", &DecodeAs<TelephonyTonesGeneratedEvent>,
       Seq(kConn + "A0 03 02 01 05"), -101, "ERROR - Length discrepancy on sequence."},
      {"failure without its cause", &DecodeAs<ServiceCompletionFailureEvent>,
       Seq(Primary() + Tlv(0xA0, kDeviceID + kConn + "4E 01 01") + " " + Tlv(0xA1, Other()) + " " +
           Tlv(0xA2, Other()) + " A3 04 03 02 02 80 7E 00"),
       -110, kMissing + "cause'."},
      {"failure without its primary call", &DecodeAs<ServiceCompletionFailureEvent>,
       Seq("0A 01 16"), -109, kMissing + "primaryCall'."},
      {"primary call without its state", &DecodeAs<ServiceCompletionFailureEvent>,
       Seq(Seq(kDeviceID + kConn) + " 0A 01 16"), -102, kMissing + "localConnectionState'."},
      {"another call without its connection", &DecodeAs<ServiceCompletionFailureEvent>,
       Seq(Primary() + Tlv(0xA1, Seq(kDeviceID + "4E 01 03")) + " 0A 01 16"), -106,
       kMissing + "connectionID'."},
      {"failure wrong outer tag", &DecodeAs<ServiceCompletionFailureEvent>, "A4 00", -112,
       "ServiceCompletionFailureEvent::BDec: ERROR - wrong tag"},
      {"other call wrong outer tag", &DecodeAs<OtherCall>, "A0 00", -108,
       "OtherCall::BDec: ERROR - wrong tag"},
      {"primary call wrong outer tag", &DecodeAs<PrimaryOrSecondaryCall>, "A0 00", -104,
       "PrimaryOrSecondaryCall::BDec: ERROR - wrong tag"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = c.decode(c.hex);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.code, c.code);
    EXPECT_EQ(d.error, c.error + "\n");
  }
  AsnList<OtherCall> list;
  const Decoded d = Decode(list, Hex("31 00"));
  EXPECT_EQ(d.code, -54);
  EXPECT_EQ(d.error, "");
}

TEST(CallAssociatedEvents, AListOfOtherCallsPrintsItsElementsInOrder) {
  AsnList<OtherCall> list;
  ASSERT_TRUE(Decode(list, Hex(Seq(Other() + Seq(kDeviceID + kConn + "4E 01 02")).c_str())).ok);
  EXPECT_EQ(PrintText(list),
            "{ -- SEQUENCE OF --\n"
            "  { -- SEQUENCE -- \n"
            "    deviceID\n"
            "    { -- SEQUENCE -- \n"
            "      deviceIdentifier.dialingNumber = \"200\" '32 30 30'H\n"
            "    },\n"
            "    connectionID.callID = '01 02'H\n"
            "  }, \n"
            "  { -- SEQUENCE -- \n"
            "    deviceID\n"
            "    { -- SEQUENCE -- \n"
            "      deviceIdentifier.dialingNumber = \"200\" '32 30 30'H\n"
            "    },\n"
            "    connectionID.callID = '01 02'H,\n"
            "    localConnectionState = 2 (alerting)\n"
            "  }\n"
            "}");
}

TEST(CallAssociatedEvents, CopiesShareNothingWithTheirSource) {
  ExpectDeepCopy<DigitsGeneratedEvent>(
      Seq(kConn + "16 03 31 32 33 A0 06 02 01 64 02 01 32 A1 03 02 01 0A").c_str(),
      Seq(kConn + "16 00").c_str());
  ExpectDeepCopy<ServiceCompletionFailureEvent>(
      Seq(Primary() + Tlv(0xA0, kDeviceID + kConn + "4E 01 01") + " " +
          Tlv(0xA1, Other() + Other()) + " " + Tlv(0xA2, Other()) + " 0A 01 16")
          .c_str(),
      Seq(Primary() + "0A 01 16").c_str());
  ExpectDeepCopy<CallInformationEvent>(
      Seq(kConn + kDev + "80 02 37 37 81 02 39 39 7D 04 04 02 55 44").c_str(),
      Seq(kConn + kDev).c_str());
}

}  // namespace
}  // namespace CSTA3V6::testing
