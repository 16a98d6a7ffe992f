// The connection cleared, conferenced, call cleared and bridged events.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "csta/asn1/csta_bridged_event.h"
#include "csta/asn1/csta_call_cleared_event.h"
#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_call_control.h"
#include "csta/asn1/csta_conferenced_event.h"
#include "csta/asn1/csta_connection_cleared_event.h"
#include "csta/asn1/tests/codec_test_util.h"
#include "csta/asn1/tests/type_cases.h"
#include "csta/runtime/asn.h"

namespace CSTA3V6::testing {
namespace {

#define CONN "6B 04 80 02 01 02 "
#define CONN2 "6B 04 80 02 03 04 "
#define DEV100 "63 07 30 05 80 03 31 30 30 "
#define DEV200 "63 07 30 05 80 03 32 30 30 "
#define SERVICES_PERMITTED \
  "A1 19 03 05 07 00 00 00 00 03 02 03 00 03 02 06 00 03 03 07 00 00 03 03 04 00 00 "

// Two connection list elements: new connection 05 06 with endpoint 200, new connection 07 08.
#define TWO_CONNECTIONS \
  "30 1D 30 11 A0 06 6B 04 80 02 05 06 A2 07 30 05 80 03 32 30 30 30 08 A0 06 6B 04 80 02 07 08 "

TEST(CallClearingEvents, EachEndsRightAfterItsCauseAndEncodesBackTheSame) {
  ExpectRoundTrip<ConnectionClearedEvent>("30 12 " CONN DEV100 "0A 01 30");
  ExpectRoundTrip<CallClearedEvent>("30 09 " CONN "0A 01 30");
  ExpectRoundTrip<BridgedEvent>("30 12 " CONN DEV100 "0A 01 16");
  ExpectRoundTrip<ConferencedEvent>("30 23 " CONN CONN2 DEV100 DEV200 "30 00 0A 01 3F");

  ConnectionClearedEvent e;
  ASSERT_TRUE(Decode(e, Hex("30 12 " CONN DEV100 "0A 01 30")).ok);
  EXPECT_EQ(e.cause.value, 48);
  EXPECT_EQ(e.chargingInfo, nullptr);
  EXPECT_EQ(e.servicesPermitted, nullptr);
  EXPECT_EQ(e.extensions, nullptr);
}

TEST(CallClearingEvents, IndefiniteContentEndsAtTheEndOfContentsAfterTheCause) {
  const Bytes content = Hex(CONN CONN2 DEV100 DEV200 "30 00 0A 01 3F 00 00");
  ConferencedEvent e;
  const Decoded d = DecodeContent(e, 0xA2000000u, content, AsnIndefiniteLength);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.bytesDecoded, content.size());
  ASSERT_NE(e.secondaryOldCall, nullptr);
  EXPECT_EQ(e.cause.value, 63);

  const Bytes warned = Hex(CONN DEV100 "0A 01 30 00 07");
  ConnectionClearedEvent cleared;
  ::testing::internal::CaptureStderr();
  const Decoded w = DecodeContent(cleared, 0xA3000000u, warned, AsnIndefiniteLength);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning - second octet of EOC not zero\n");
  ASSERT_TRUE(w.ok) << w.error;
  EXPECT_EQ(w.bytesDecoded, warned.size());
  EXPECT_EQ(w.error, "");
}

TEST(CallClearingEvents, TheCauseIsMissedEvenWhenEverythingBeforeItIsPresent) {
  // Connection cleared with local state, correlator, user data and charging, then no cause.
  ExpectRefused<ConnectionClearedEvent>(
      "30 28 " CONN DEV100
      "4E 01 00 80 01 AA 7D 03 04 01 BB A1 0A A0 05 30 03 02 01 05 0A 01 01 05 00",
      "ERROR - SEQUENCE is missing non-optional elmt 'cause'.");
  ConnectionClearedEvent e;
  EXPECT_EQ(Decode(e, Hex("30 28 " CONN DEV100 "4E 01 00 80 01 AA 7D 03 04 01 BB"
                          " A1 0A A0 05 30 03 02 01 05 0A 01 01 05 00"))
                .code,
            -103);
  CallClearedEvent cc;
  EXPECT_EQ(Decode(cc, Hex("30 08 " CONN "05 00")).code, -102);
  BridgedEvent br;
  EXPECT_EQ(Decode(br, Hex("30 11 " CONN DEV100 "05 00")).code, -103);
  ConferencedEvent cf;
  EXPECT_EQ(Decode(cf, Hex("30 22 " CONN CONN2 DEV100 DEV200 "30 00 05 00")).code, -105);
}

TEST(CallClearingEvents, MissingMandatoryElementsAndWrongOuterTags) {
  const std::string missing = "ERROR - SEQUENCE is missing non-optional elmt '";
  ExpectRefused<ConnectionClearedEvent>("30 03 0A 01 30", missing + "droppedConnection'.");
  ExpectRefused<ConnectionClearedEvent>("30 09 " CONN "0A 01 30", missing + "releasingDevice'.");
  ExpectRefused<CallClearedEvent>("30 03 0A 01 30", missing + "clearedCall'.");
  ExpectRefused<BridgedEvent>("30 03 0A 01 30", missing + "bridgedConnection'.");
  ExpectRefused<BridgedEvent>("30 09 " CONN "0A 01 30", missing + "bridgedAppearance'.");
  ExpectRefused<ConferencedEvent>("30 03 0A 01 30", missing + "primaryOldCall'.");
  ExpectRefused<ConferencedEvent>("30 0B " CONN "30 00 0A 01 3F", missing + "conferencingDevice'.");
  ExpectRefused<ConferencedEvent>("30 11 " CONN DEV100 "30 00", missing + "addedParty'.");
  ExpectRefused<ConferencedEvent>("30 1B " CONN DEV100 DEV200 "0A 01 3F",
                                  missing + "conferenceConnections'.");
  ExpectRefused<ConnectionClearedEvent>("31 00", "ConnectionClearedEvent::BDec: ERROR - wrong tag");
  ExpectRefused<ConferencedEvent>("31 00", "ConferencedEvent::BDec: ERROR - wrong tag");
  ExpectRefused<CallClearedEvent>("A1 00", "CallClearedEvent::BDec: ERROR - wrong tag");
  ExpectRefused<BridgedEvent>("31 00", "BridgedEvent::BDec: ERROR - wrong tag");

  const struct {
    int code;
    int expected;
  } codes[] = {
      {Decode(*std::make_unique<ConnectionClearedEvent>(), Hex("31 00")).code, -105},
      {Decode(*std::make_unique<ConferencedEvent>(), Hex("31 00")).code, -107},
      {Decode(*std::make_unique<CallClearedEvent>(), Hex("31 00")).code, -104},
      {Decode(*std::make_unique<BridgedEvent>(), Hex("31 00")).code, -105},
  };
  for (const auto& c : codes) EXPECT_EQ(c.code, c.expected);
}

TEST(CallClearingEvents, ConstructedCorrelatorAndCharacteristicsReadLikeThePrimitiveForm) {
  const struct {
    const char* constructed;
    const char* primitive;
    bool (*decode)(const Bytes&, std::string&);
  } cases[] = {
      {"30 17 " CONN DEV100 "A0 03 04 01 AA 0A 01 30", "30 15 " CONN DEV100 "80 01 AA 0A 01 30",
       [](const Bytes& in, std::string& out) {
         ConnectionClearedEvent e;
         if (!Decode(e, in).ok || !e.correlatorData) return false;
         out = EncodeHex(e);
         return true;
       }},
      {"30 18 " CONN DEV100 "0A 01 30 A4 04 03 02 02 10",
       "30 16 " CONN DEV100 "0A 01 30 84 02 02 10",
       [](const Bytes& in, std::string& out) {
         ConnectionClearedEvent e;
         if (!Decode(e, in).ok || !e.callCharacteristics || !e.callCharacteristics->GetBit(3))
           return false;
         out = EncodeHex(e);
         return true;
       }},
      {"30 0E " CONN "A1 03 04 01 AA 0A 01 30", "30 0C " CONN "81 01 AA 0A 01 30",
       [](const Bytes& in, std::string& out) {
         CallClearedEvent e;
         if (!Decode(e, in).ok || !e.correlatorData) return false;
         out = EncodeHex(e);
         return true;
       }},
      {"30 0F " CONN "0A 01 30 A3 04 03 02 02 10", "30 0D " CONN "0A 01 30 83 02 02 10",
       [](const Bytes& in, std::string& out) {
         CallClearedEvent e;
         if (!Decode(e, in).ok || !e.callCharacteristics) return false;
         out = EncodeHex(e);
         return true;
       }},
      {"30 17 " CONN DEV100 "A0 03 04 01 AA 0A 01 16", "30 15 " CONN DEV100 "80 01 AA 0A 01 16",
       [](const Bytes& in, std::string& out) {
         BridgedEvent e;
         if (!Decode(e, in).ok || !e.correlatorData) return false;
         out = EncodeHex(e);
         return true;
       }},
      {"30 22 " CONN DEV100 DEV200 "30 00 A1 03 04 01 AA 0A 01 3F",
       "30 20 " CONN DEV100 DEV200 "30 00 81 01 AA 0A 01 3F",
       [](const Bytes& in, std::string& out) {
         ConferencedEvent e;
         if (!Decode(e, in).ok || !e.correlatorData) return false;
         out = EncodeHex(e);
         return true;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.constructed);
    std::string encoded;
    ASSERT_TRUE(c.decode(Hex(c.constructed), encoded));
    EXPECT_EQ(encoded, ToHex(Hex(c.primitive)));
  }
}

TEST(CallClearingEvents, UserDataOtherThanAnOctetStringIsAnUnexpectedTag) {
  const struct {
    int code;
    int expected;
  } cases[] = {
      {Decode(*std::make_unique<ConnectionClearedEvent>(),
              Hex("30 16 " CONN DEV100 "7D 02 30 00 0A 01 30"))
           .code,
       -102},
      {Decode(*std::make_unique<CallClearedEvent>(), Hex("30 0D " CONN "7D 02 30 00 0A 01 30"))
           .code,
       -101},
      {Decode(*std::make_unique<BridgedEvent>(), Hex("30 16 " CONN DEV100 "7D 02 30 00 0A 01 16"))
           .code,
       -102},
      {Decode(*std::make_unique<ConferencedEvent>(),
              Hex("30 21 " CONN DEV100 DEV200 "30 00 7D 02 30 00 0A 01 3F"))
           .code,
       -104},
  };
  for (const auto& c : cases) EXPECT_EQ(c.code, c.expected);
  ExpectRefused<CallClearedEvent>("30 0D " CONN "7D 02 30 00 0A 01 30", "Unexpected Tag");
}

TEST(CallClearingEvents, AnOptionalElementAfterTheCauseOutOfOrderIsALengthDiscrepancy) {
  // Bridged: servicesPermitted [1] after callCharacteristics [3].
  ExpectRefused<BridgedEvent>("30 31 " CONN DEV100 "0A 01 16 83 02 02 10 " SERVICES_PERMITTED,
                              "ERROR - Length discrepancy on sequence.");
  ExpectRoundTrip<BridgedEvent>("30 31 " CONN DEV100 "0A 01 16 " SERVICES_PERMITTED "83 02 02 10");
  BridgedEvent e;
  EXPECT_EQ(Decode(e, Hex("30 31 " CONN DEV100 "0A 01 16 83 02 02 10 " SERVICES_PERMITTED)).code,
            -104);
}

TEST(ConferencedEvent, LeadingConnectionsFillPrimaryThenSecondaryOldCall) {
  ConferencedEvent two;
  ASSERT_TRUE(Decode(two, Hex("30 23 " CONN CONN2 DEV100 DEV200 "30 00 0A 01 3F")).ok);
  ASSERT_NE(two.primaryOldCall, nullptr);
  ASSERT_NE(two.secondaryOldCall, nullptr);
  EXPECT_EQ(EncodeHex(*two.secondaryOldCall, true), "80 02 03 04");

  ConferencedEvent one;
  ASSERT_TRUE(Decode(one, Hex("30 1D " CONN DEV100 DEV200 "30 00 0A 01 3F")).ok);
  EXPECT_EQ(one.secondaryOldCall, nullptr);
  EXPECT_EQ(one.conferenceConnections.Count(), 0u);

  ConferencedEvent three;
  const Decoded d =
      Decode(three, Hex("30 29 " CONN CONN2 "6B 04 80 02 05 06 " DEV100 DEV200 "30 00 0A 01 3F"));
  EXPECT_EQ(d.code, -101);
  EXPECT_EQ(d.error, "ERROR - SEQUENCE is missing non-optional elmt 'conferencingDevice'.\n");
}

TEST(ConferencedEvent, ItsExtensionsTravelUnderTheirContextTagOnly) {
  ExpectRoundTrip<ConferencedEvent>("30 25 " CONN CONN2 DEV100 DEV200 "30 00 0A 01 3F A5 00");
  ConferencedEvent e;
  const Decoded d = Decode(e, Hex("30 25 " CONN CONN2 DEV100 DEV200 "30 00 0A 01 3F 7E 00"));
  EXPECT_EQ(d.code, -106);
  EXPECT_EQ(d.error, "ERROR - Length discrepancy on sequence.\n");
}

TEST(ConferencedEvent, ACopyLeavesTheSourceListIntactAndSharesNoElement) {
  const char* full = "30 40 " CONN CONN2 DEV100 DEV200 TWO_CONNECTIONS "0A 01 3F";
  const char* small = "30 1D " CONN DEV100 DEV200 "30 00 0A 01 3F";
  ExpectDeepCopy<ConferencedEvent>(full, small);

  ConferencedEvent source;
  ASSERT_TRUE(Decode(source, Hex(full)).ok);
  ASSERT_EQ(source.conferenceConnections.Count(), 2u);
  ConferencedEvent copy(source);
  ConferencedEvent assigned;
  assigned = source;
  EXPECT_EQ(EncodeHex(source), ToHex(Hex(full)));
  EXPECT_NE(copy.conferenceConnections.At(0), source.conferenceConnections.At(0));
  EXPECT_NE(assigned.conferenceConnections.At(1), source.conferenceConnections.At(1));
  copy.conferenceConnections.RemoveAll();
  EXPECT_EQ(source.conferenceConnections.Count(), 2u);
  EXPECT_EQ(EncodeHex(source), ToHex(Hex(full)));
}

TEST(ConferencedEvent, PrintsItsConnectionListAsASequenceOf) {
  ConferencedEvent e;
  ASSERT_TRUE(Decode(e, Hex("30 2F " CONN DEV100 DEV200
                            "30 12 30 10 A0 06 6B 04 80 02 05 06 30 06 0A 01 02 02 01 01"
                            " 0A 01 3F"))
                  .ok);
  EXPECT_EQ(PrintText(e),
            "{ -- SEQUENCE -- \n"
            "  primaryOldCall.callID = '01 02'H,\n"
            "  conferencingDevice.deviceIdentifier\n"
            "  { -- SEQUENCE -- \n"
            "    deviceIdentifier.dialingNumber = \"100\" '31 30 30'H\n"
            "  },\n"
            "  addedParty.deviceIdentifier\n"
            "  { -- SEQUENCE -- \n"
            "    deviceIdentifier.dialingNumber = \"200\" '32 30 30'H\n"
            "  },\n"
            "  conferenceConnections\n"
            "  { -- SEQUENCE OF --\n"
            "    { -- SEQUENCE -- \n"
            "      newConnection.callID = '05 06'H,\n"
            "      resultingConnectionInfo\n"
            "      { -- SEQUENCE -- \n"
            "        flowDirection = 2 (transmitAndReceive),\n"
            "        numberOfChannels = 1\n"
            "      }\n"
            "    }\n"
            "  },\n"
            "  cause = 63 (conference)\n"
            "}");
}

}  // namespace
}  // namespace CSTA3V6::testing
