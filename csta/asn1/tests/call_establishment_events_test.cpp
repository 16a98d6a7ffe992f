// The delivered, established, diverted, digits dialed and failed events, and the event cause
// that nearly every event carries.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "csta/asn1/csta_call_cleared_event.h"
#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_call_control.h"
#include "csta/asn1/csta_delivered_event.h"
#include "csta/asn1/csta_device_feature_types.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_digits_dialed_event.h"
#include "csta/asn1/csta_diverted_event.h"
#include "csta/asn1/csta_established_event.h"
#include "csta/asn1/csta_event_cause.h"
#include "csta/asn1/csta_event_report_definitions.h"
#include "csta/asn1/csta_failed_event.h"
#include "csta/asn1/tests/codec_test_util.h"
#include "csta/asn1/tests/type_cases.h"
#include "csta/runtime/asn.h"

namespace CSTA3V6::testing {
namespace {

// The five mandatory device and connection elements of the failed, established and delivered
// events: connection 01 02, subject 100, calling 100, called 200, redirection notKnown.
#define MANDATORY5                                                             \
  "6B 04 80 02 01 02  63 07 30 05 80 03 31 30 30  61 07 30 05 80 03 31 30 30 " \
  "62 07 30 05 80 03 32 30 30  64 02 87 00 "
#define CAUSE " 0A 01 16 "
#define SERVICES_PERMITTED \
  "19 03 05 07 00 00 00 00 03 02 03 00 03 02 06 00 03 03 07 00 00 03 03 04 00 00"

std::string OctetsHex(const AsnOcts& o) { return ToHex(Bytes(o.data, o.data + o.length)); }

// ---- EventCause ---------------------------------------------------------------------------

TEST(EventCause, PrintsTheNameOfEveryNamedValueAndNothingForOthers) {
  const struct {
    int value;
    const char* plain;
    const char* markup;
  } cases[] = {
      {1, " = 1 (activeParticipation)", " = <INT>1</INT><CNST> (activeParticipation)</CNST>"},
      {3, " = 3 (busy)", " = <INT>3</INT><CNST> (busy)</CNST>"},
      {33, " = 33 (trunksBusy)", " = <INT>33</INT><CNST> (trunksBusy)</CNST>"},
      {34, " = 34", " = <INT>34</INT><CNST></CNST>"},
      {35, " = 35 (blocked)", " = <INT>35</INT><CNST> (blocked)</CNST>"},
      {39, " = 39 (dTMFDigitDetected)", " = <INT>39</INT><CNST> (dTMFDigitDetected)</CNST>"},
      {79, " = 79 (notAvaliableBearerService)",
       " = <INT>79</INT><CNST> (notAvaliableBearerService)</CNST>"},
      {87, " = 87 (unauthorisedBearerService)",
       " = <INT>87</INT><CNST> (unauthorisedBearerService)</CNST>"},
      {0, " = 0", " = <INT>0</INT><CNST></CNST>"},
      {88, " = 88", " = <INT>88</INT><CNST></CNST>"},
      {-1, " = -1", " = <INT>-1</INT><CNST></CNST>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EventCause cause(c.value);
    EXPECT_EQ(PrintText(cause), c.plain);
    EXPECT_EQ(PrintText(cause, true), c.markup);
  }
}

TEST(EventCause, TravelsInTheFewestOctetsAndKeepsAnyValue) {
  CallClearedEvent e;
  e.clearedCall = Make<ConnectionID>("6B 04 80 02 01 02");
  const struct {
    int value;
    const char* octets;
  } cases[] = {{87, "0A 01 57"}, {128, "0A 02 00 80"}, {34, "0A 01 22"}, {-2, "0A 01 FE"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    e.cause = c.value;
    EXPECT_EQ(EncodeHex(e),
              "30 " + std::string(c.value == 128 ? "0A" : "09") + " 6B 04 80 02 01 02 " + c.octets);
  }
  // Any value decodes: 34 has no name, 300 is beyond the names.
  ExpectRoundTrip<CallClearedEvent>("30 09 6B 04 80 02 01 02 0A 01 22");
  ExpectRoundTrip<CallClearedEvent>("30 0A 6B 04 80 02 01 02 0A 02 01 2C");
}

TEST(EventCause, FiveContentOctetsAreRefusedEvenWhenTheValueWouldFit) {
  CallClearedEvent e;
  const Decoded d = Decode(e, Hex("30 0D 6B 04 80 02 01 02 0A 05 00 00 00 00 01"));
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(d.code, -7);
}

TEST(EventCause, ACopyPrintsAndEncodesLikeItsSource) {
  EventCause source(48);
  EventCause copy;
  copy = source;
  EXPECT_EQ(PrintText(copy), " = 48 (normalClearing)");
  EXPECT_EQ(EncodeHex(copy), EncodeHex(source));
  EXPECT_EQ(EncodeHex(copy), "0A 01 30");
}

// ---- Decoding and its errors ----------------------------------------------------------------

TEST(CallEstablishmentEvents, AnEventEndingRightAfterItsCauseHasNoLaterMembers) {
  ExpectRoundTrip<FailedEvent>("30 28 " MANDATORY5 CAUSE);
  ExpectRoundTrip<EstablishedEvent>("30 28 " MANDATORY5 CAUSE);
  ExpectRoundTrip<DeliveredEvent>("30 28 " MANDATORY5 CAUSE);

  FailedEvent e;
  ASSERT_TRUE(Decode(e, Hex("30 28 " MANDATORY5 CAUSE)).ok);
  EXPECT_EQ(e.cause.value, 22);
  EXPECT_EQ(e.servicesPermitted, nullptr);
  EXPECT_EQ(e.callLinkageData, nullptr);
  EXPECT_EQ(e.extensions, nullptr);
  EXPECT_EQ(e.originatingNIDConnection, nullptr);
}

TEST(CallEstablishmentEvents, IndefiniteContentEndsAtTheEndOfContentsAfterTheCause) {
  const Bytes content = Hex(MANDATORY5 CAUSE "00 00");
  FailedEvent e;
  const Decoded d = DecodeContent(e, 0xA8000000u, content, AsnIndefiniteLength);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.bytesDecoded, content.size());  // both end-of-contents octets counted
  EXPECT_EQ(e.servicesPermitted, nullptr);
  EXPECT_EQ(EncodeHex(e), "30 28 " + ToHex(Hex(MANDATORY5 CAUSE)));
}

TEST(CallEstablishmentEvents, ANonZeroSecondEndOfContentsOctetOnlyWarnsOnStandardError) {
  const Bytes content = Hex(MANDATORY5 CAUSE "00 05");
  FailedEvent e;
  ::testing::internal::CaptureStderr();
  const Decoded d = DecodeContent(e, 0xA8000000u, content, AsnIndefiniteLength);
  const std::string warned = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.bytesDecoded, content.size());
  EXPECT_EQ(d.error, "");
  EXPECT_EQ(warned, "Warning - second octet of EOC not zero\n");
}

TEST(CallEstablishmentEvents, ADefiniteLengthDoesNotCutTheContentShortBeforeTheCause) {
  // The length ends after lastRedirectionDevice; the decoder reads on past it.
  const struct {
    const char* hex;
    int code;
  } cases[] = {
      {"30 25 " MANDATORY5, -22},                 // the data has ended: the tag reader fails
      {"30 25 " MANDATORY5 "05 00", -106},        // a tag that is not the cause
      {"30 25 " MANDATORY5 CAUSE "05 00", -107},  // the cause, then too many octets used
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    DeliveredEvent e;
    const Decoded d = Decode(e, Hex(c.hex));
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.code, c.code);
  }
}

TEST(CallEstablishmentEvents, EveryMissingMandatoryElementAndWrongTagIsNamed) {
  const std::string missing = "ERROR - SEQUENCE is missing non-optional elmt '";
  const struct {
    const char* hex;
    int code;
    std::string text;
  } failed[] = {
      {"30 03 0A 01 16", -100, missing + "failedConnection'."},
      {"30 09 6B 04 80 02 01 02 0A 01 16", -101, missing + "failingDevice'."},
      {"30 12 6B 04 80 02 01 02 63 07 30 05 80 03 31 30 30 0A 01 16", -102,
       missing + "callingDevice'."},
      {"30 1B 6B 04 80 02 01 02 63 07 30 05 80 03 31 30 30 61 07 30 05 80 03 31 30 30"
       " 0A 01 16",
       -103, missing + "calledDevice'."},
      {"30 24 6B 04 80 02 01 02 63 07 30 05 80 03 31 30 30 61 07 30 05 80 03 31 30 30"
       " 62 07 30 05 80 03 32 30 30 0A 01 16",
       -104, missing + "lastRedirectionDevice'."},
      {"30 32 " MANDATORY5 "4E 01 02 80 01 AA 7D 02 05 00 0A 01 16", -105, "Unexpected Tag"},
      {"30 2A " MANDATORY5 "4E 01 02 05 00", -106, missing + "cause'."},
      {"30 2C " MANDATORY5 CAUSE "05 00 00 00", -107, "ERROR - Length discrepancy on sequence."},
      {"31 28 " MANDATORY5 CAUSE, -108, "FailedEvent::BDec: ERROR - wrong tag"},
  };
  for (const auto& c : failed) {
    SCOPED_TRACE(c.hex);
    FailedEvent e;
    const Decoded d = Decode(e, Hex(c.hex));
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.code, c.code);
    EXPECT_EQ(d.error, c.text + "\n");
  }
  const std::string est = missing + "establishedConnection'.";
  ExpectRefused<EstablishedEvent>("30 03 0A 01 16", est);
  ExpectRefused<EstablishedEvent>("31 28 " MANDATORY5 CAUSE,
                                  "EstablishedEvent::BDec: ERROR - wrong tag");
  ExpectRefused<EstablishedEvent>("30 09 6B 04 80 02 01 02 0A 01 16",
                                  missing + "answeringDevice'.");
  ExpectRefused<DeliveredEvent>("30 03 0A 01 16", missing + "connection'.");
  ExpectRefused<DeliveredEvent>("30 09 6B 04 80 02 01 02 0A 01 16", missing + "alertingDevice'.");
  ExpectRefused<DeliveredEvent>("A4 28 " MANDATORY5 CAUSE,
                                "DeliveredEvent::BDec: ERROR - wrong tag");
  ExpectRefused<DivertedEvent>("31 00", "DivertedEvent::BDec: ERROR - wrong tag");
  ExpectRefused<DigitsDialedEvent>("31 00", "DigitsDialedEvent::BDec: ERROR - wrong tag");
}

TEST(CallEstablishmentEvents, AnInnerUserDataTagOtherThanAnOctetStringIsRefusedByEachEvent) {
  const Bytes event = Hex("30 2C " MANDATORY5 "7D 02 05 00" CAUSE);
  EXPECT_EQ(Decode(*std::make_unique<FailedEvent>(), event).code, -105);
  EXPECT_EQ(Decode(*std::make_unique<EstablishedEvent>(), event).code, -105);
  EXPECT_EQ(Decode(*std::make_unique<DeliveredEvent>(), event).code, -105);
  DivertedEvent diverted;
  const Decoded d = Decode(diverted, Hex("30 23 6B 04 80 02 01 02 63 07 30 05 80 03 31 30 30"
                                         " 63 07 30 05 80 03 32 30 30 64 02 87 00 7D 02 05 00"
                                         " 0A 01 16"));
  EXPECT_EQ(d.code, -104);
  EXPECT_EQ(d.error, "Unexpected Tag\n");
}

TEST(CallEstablishmentEvents, UserDataInTheConstructedFormIsGathered) {
  FailedEvent e;
  const Decoded d = Decode(e, Hex("30 30 " MANDATORY5 "7D 06 24 04 04 02 AB CD" CAUSE));
  ASSERT_TRUE(d.ok) << d.error;
  ASSERT_NE(e.userData, nullptr);
  EXPECT_EQ(OctetsHex(*e.userData), "AB CD");
  EXPECT_EQ(EncodeHex(e), ToHex(Hex("30 2E " MANDATORY5 "7D 04 04 02 AB CD" CAUSE)));
}

TEST(CallEstablishmentEvents, DivertedAndDigitsDialedHaveTheirOwnMandatorySets) {
  // Diverted without calling and called device; with only one subject device it lacks the new
  // destination.
  ExpectRoundTrip<DivertedEvent>(
      "30 1F 6B 04 80 02 01 02 63 07 30 05 80 03 31 30 30 63 07 30 05 80 03 32 30 30"
      " 64 02 87 00 0A 01 1C");
  DivertedEvent diverted;
  const Decoded d = Decode(diverted, Hex("30 16 6B 04 80 02 01 02 63 07 30 05 80 03 31 30 30"
                                         " 64 02 87 00 0A 01 1C"));
  EXPECT_EQ(d.code, -102);
  EXPECT_EQ(d.error, "ERROR - SEQUENCE is missing non-optional elmt 'newDestination'.\n");

  // Digits dialed: the third element must be a DeviceID; a correlator without a local
  // connection state before the cause is fine.
  DigitsDialedEvent digits;
  EXPECT_EQ(Decode(digits, Hex("30 12 6B 04 80 02 01 02 63 07 30 05 80 03 31 30 30 0A 01 16")).code,
            -102);
  ExpectRoundTrip<DigitsDialedEvent>(
      "30 1C 6B 04 80 02 01 02 63 07 30 05 80 03 31 30 30 30 05 80 03 32 30 30 80 01 AA"
      " 0A 01 16");
}

TEST(CallEstablishmentEvents, AnOptionalElementOutOfOrderAfterTheCauseEndsTheList) {
  // servicesPermitted (0xA1) after networkCallingDevice (0x67).
  FailedEvent e;
  const Decoded d = Decode(e, Hex("30 47 " MANDATORY5 CAUSE "67 02 87 00 A1 " SERVICES_PERMITTED));
  EXPECT_EQ(d.code, -107);
  EXPECT_EQ(d.error, "ERROR - Length discrepancy on sequence.\n");
  // In order it is taken.
  ExpectRoundTrip<FailedEvent>("30 47 " MANDATORY5 CAUSE "A1 " SERVICES_PERMITTED " 67 02 87 00");
}

TEST(CallEstablishmentEvents, CorrelatorAndCharacteristicsTagsDifferPerEvent) {
  // Established: correlatorData [1], callCharacteristics [4]; failed: [0] and [3].
  const struct {
    const char* established;
    const char* failed;
  } forms[] = {
      {"30 2B " MANDATORY5 "81 01 AA" CAUSE, "30 2B " MANDATORY5 "80 01 AA" CAUSE},
      {"30 2D " MANDATORY5 "A1 03 04 01 AA" CAUSE, "30 2D " MANDATORY5 "A0 03 04 01 AA" CAUSE},
  };
  for (const auto& f : forms) {
    SCOPED_TRACE(f.established);
    EstablishedEvent est;
    ASSERT_TRUE(Decode(est, Hex(f.established)).ok);
    ASSERT_NE(est.correlatorData, nullptr);
    EXPECT_EQ(OctetsHex(*est.correlatorData), "AA");
    EXPECT_EQ(EncodeHex(est), ToHex(Hex("30 2B " MANDATORY5 "81 01 AA" CAUSE)));

    FailedEvent failed;
    ASSERT_TRUE(Decode(failed, Hex(f.failed)).ok);
    ASSERT_NE(failed.correlatorData, nullptr);
    EXPECT_EQ(EncodeHex(failed), ToHex(Hex("30 2B " MANDATORY5 "80 01 AA" CAUSE)));
  }
  // The other event's correlator tag is not the correlator here: it is not the cause either.
  EstablishedEvent est;
  EXPECT_EQ(Decode(est, Hex("30 2B " MANDATORY5 "80 01 AA" CAUSE)).code, -106);

  // callCharacteristics (directAgent) primitive and constructed.
  ExpectRoundTrip<EstablishedEvent>("30 2C " MANDATORY5 CAUSE "84 02 02 10");
  EstablishedEvent chars;
  ASSERT_TRUE(Decode(chars, Hex("30 2E " MANDATORY5 CAUSE "A4 04 03 02 02 10")).ok);
  ASSERT_NE(chars.callCharacteristics, nullptr);
  EXPECT_TRUE(chars.callCharacteristics->GetBit(3));
  EXPECT_EQ(EncodeHex(chars), ToHex(Hex("30 2C " MANDATORY5 CAUSE "84 02 02 10")));
}

// ---- The digits dialed vector and its print -------------------------------------------------

TEST(DigitsDialedEvent, TheFamilyChoiceCarriesItUnderItsContextTag) {
  const char* content =
      "6B 04 80 02 01 02 63 07 30 05 80 03 31 30 30 30 05 80 03 32 30 30 0A 01 16";
  DigitsDialedEvent e;
  e.dialingConnection = Make<ConnectionID>("6B 04 80 02 01 02");
  e.dialingDevice = Make<SubjectDeviceID>("63 07 30 05 80 03 31 30 30");
  e.dialingSequence = Make<DeviceID>("30 05 80 03 32 30 30");
  e.cause = 22;
  const Encoded enc = Encode(e, true);
  EXPECT_EQ(ToHex(enc.bytes), ToHex(Hex(content)));
  EXPECT_EQ(enc.length, 25u);

  CallControlEvents1 family;
  family.choiceId = CallControlEvents1::digitsDialedCid;
  family.value = new DigitsDialedEvent(e);
  const std::string wire = "A5 19 " + ToHex(Hex(content));
  EXPECT_EQ(EncodeHex(family), wire);

  CallControlEvents1 decoded;
  const Decoded d = Decode(decoded, Hex(wire.c_str()));
  ASSERT_TRUE(d.ok) << d.error;
  ASSERT_EQ(decoded.choiceId, CallControlEvents1::digitsDialedCid);
  const auto* got = static_cast<const DigitsDialedEvent*>(decoded.value);
  EXPECT_EQ(EncodeHex(*got, true), ToHex(Hex(content)));
  EXPECT_EQ(got->cause.value, 22);
  EXPECT_EQ(got->localConnectionInfo, nullptr);
}

TEST(DigitsDialedEvent, PrintsEachElementOnItsOwnLine) {
  DigitsDialedEvent e;
  ASSERT_TRUE(Decode(e, Hex("30 19 6B 04 80 02 01 02 63 07 30 05 80 03 31 30 30"
                            " 30 05 80 03 32 30 30 0A 01 16"))
                  .ok);
  EXPECT_EQ(PrintText(e, false, 4),
            "{ -- SEQUENCE -- \n"
            "    dialingConnection.callID = '01 02'H,\n"
            "    dialingDevice.deviceIdentifier\n"
            "    { -- SEQUENCE -- \n"
            "        deviceIdentifier.dialingNumber = \"100\" '31 30 30'H\n"
            "    },\n"
            "    dialingSequence\n"
            "    { -- SEQUENCE -- \n"
            "        deviceIdentifier.dialingNumber = \"200\" '32 30 30'H\n"
            "    },\n"
            "    cause = 22 (newCall)\n"
            "}");
}

TEST(DeliveredEvent, PrintsPresentElementsInTableOrderSeparatedByCommas) {
  DeliveredEvent e;
  ASSERT_TRUE(Decode(e, Hex("30 32 " MANDATORY5 "4E 01 02 80 01 AA" CAUSE "67 02 87 00")).ok);
  EXPECT_EQ(PrintText(e),
            "{ -- SEQUENCE -- \n"
            "  connection.callID = '01 02'H,\n"
            "  alertingDevice.deviceIdentifier\n"
            "  { -- SEQUENCE -- \n"
            "    deviceIdentifier.dialingNumber = \"100\" '31 30 30'H\n"
            "  },\n"
            "  callingDevice.deviceIdentifier\n"
            "  { -- SEQUENCE -- \n"
            "    deviceIdentifier.dialingNumber = \"100\" '31 30 30'H\n"
            "  },\n"
            "  calledDevice.deviceIdentifier\n"
            "  { -- SEQUENCE -- \n"
            "    deviceIdentifier.dialingNumber = \"200\" '32 30 30'H\n"
            "  },\n"
            "  lastRedirectionDevice.notKnown NULL,\n"
            "  localConnectionInfo = 2 (alerting),\n"
            "  correlatorData = 'AA'H,\n"
            "  cause = 22 (newCall),\n"
            "  networkCallingDevice.notKnown NULL\n"
            "}");
}

// ---- Encoding, copying and the faults mended -----------------------------------------------

TEST(CallEstablishmentEvents, OnlyTheMandatoryElementsAreWrittenWhenNothingElseIsSet) {
  FailedEvent e;
  e.failedConnection = Make<ConnectionID>("6B 04 80 02 01 02");
  e.failingDevice = Make<SubjectDeviceID>("63 07 30 05 80 03 31 30 30");
  e.callingDevice = Make<CallingDeviceID>("61 07 30 05 80 03 31 30 30");
  e.calledDevice = Make<CalledDeviceID>("62 07 30 05 80 03 32 30 30");
  e.lastRedirectionDevice = Make<RedirectionDeviceID>("64 02 87 00");
  e.cause = 22;
  const Encoded enc = Encode(e);
  EXPECT_FALSE(enc.writeError);
  EXPECT_EQ(ToHex(enc.bytes), ToHex(Hex("30 28 " MANDATORY5 CAUSE)));
  EXPECT_EQ(enc.length, enc.bytes.size());
}

TEST(CallEstablishmentEvents, AMissingMandatoryMemberFailsTheEncodeWithAWriteError) {
  FailedEvent e;  // nothing but the cause
  e.cause = 3;
  EXPECT_TRUE(Encode(e).writeError);
  e.failedConnection = Make<ConnectionID>("6B 04 80 02 01 02");
  e.failingDevice = Make<SubjectDeviceID>("63 07 30 05 80 03 31 30 30");
  EXPECT_TRUE(Encode(e).writeError);  // calling, called and redirection device still absent

  CallControlEvents1 family;
  family.choiceId = CallControlEvents1::failedCid;
  family.value = new FailedEvent(e);
  EXPECT_TRUE(Encode(family).writeError);
}

TEST(CallEstablishmentEvents, AssignmentCopiesDeeplyAndDropsWhatTheSourceLacks) {
  ExpectDeepCopy<FailedEvent>("30 3A " MANDATORY5
                              "6B 04 80 02 03 04 4E 01 02 80 01 AA 7D 04 04 02 AB CD" CAUSE,
                              "30 28 " MANDATORY5 CAUSE);
  ExpectDeepCopy<DivertedEvent>(
      "30 29 6B 04 80 02 01 02 63 07 30 05 80 03 31 30 30 63 07 30 05 80 03 32 30 30"
      " 62 02 87 00 64 02 87 00 7D 04 04 02 AB CD 0A 01 1C",
      "30 1F 6B 04 80 02 01 02 63 07 30 05 80 03 31 30 30 63 07 30 05 80 03 32 30 30"
      " 64 02 87 00 0A 01 1C");

  EstablishedEvent with;
  ASSERT_TRUE(Decode(with, Hex("30 2E " MANDATORY5 "7D 04 04 02 AB CD" CAUSE)).ok);
  EstablishedEvent without;
  ASSERT_TRUE(Decode(without, Hex("30 28 " MANDATORY5 CAUSE)).ok);
  with = without;
  EXPECT_EQ(with.userData, nullptr);
  const std::string before = EncodeHex(without);
  without = *&without;
  EXPECT_EQ(EncodeHex(without), before);
}

TEST(CallControlEvents1, AnEmptyChoiceCopiesEncodesAndPrintsAsEmpty) {
  CallControlEvents1 empty;
  empty.choiceId = CallControlEvents1::deliveredCid;  // an id without a value
  CallControlEvents1 copy(empty);
  EXPECT_EQ(copy.value, nullptr);
  CallControlEvents1 assigned;
  ASSERT_TRUE(Decode(assigned, Hex("A1 09 6B 04 80 02 01 02 0A 01 30")).ok);
  assigned = empty;
  EXPECT_EQ(assigned.value, nullptr);
  EXPECT_EQ(EncodeHex(assigned), "");
  EXPECT_EQ(PrintText(assigned), "");
}

}  // namespace
}  // namespace CSTA3V6::testing
