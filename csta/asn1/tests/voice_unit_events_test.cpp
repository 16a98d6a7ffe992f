// The voice unit events: the embedded message, the INTEGER elements whose tags differ from
// event to event, the wrapped play volume and the print of their optional elements.
#include <gtest/gtest.h>

#include <string>

#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_call_control.h"
#include "csta/asn1/csta_common_arguments.h"
#include "csta/asn1/csta_event_cause.h"
#include "csta/asn1/csta_play_event.h"
#include "csta/asn1/csta_record_event.h"
#include "csta/asn1/csta_review_event.h"
#include "csta/asn1/csta_shared_elements.h"
#include "csta/asn1/csta_stop_event.h"
#include "csta/asn1/csta_suspend_play_event.h"
#include "csta/asn1/csta_suspend_record_event.h"
#include "csta/asn1/csta_voice_attributes_change_event.h"
#include "csta/asn1/tests/event_test_util.h"
#include "csta/asn1/tests/type_cases.h"

namespace CSTA3V6::testing {
namespace {

const std::string kConn = "6B 04 80 02 01 02 ";
const std::string kMessage = "04 02 4D 31 ";
const std::string kPermitted =
    "30 19 03 05 07 00 00 00 00 03 02 03 00 03 02 06 00 03 03 07 00 00 03 03 04 00 00 ";
const std::string kMissing = "ERROR - SEQUENCE is missing non-optional elmt '";

TEST(VoiceUnitEvents, EveryEventRoundTrips) {
  const std::string five =
      Seq(kConn + kMessage + "80 01 64 81 01 0A 0A 01 16 " + kPermitted + "7E 00");
  ExpectRoundTrip<RecordEvent>(five.c_str());
  ExpectRoundTrip<ReviewEvent1>(five.c_str());
  ExpectRoundTrip<StopEvent1>(five.c_str());
  ExpectRoundTrip<SuspendPlayEvent>(five.c_str());
  ExpectRoundTrip<SuspendRecordEvent>(five.c_str());
  ExpectRoundTrip<PlayEvent>(
      Seq(kConn + kMessage + "80 01 64 81 01 0A 82 01 02 0A 01 16 7E 00").c_str());
  ExpectRoundTrip<VoiceAttributesChangeEvent>(
      Seq(kConn + kMessage + "A0 03 02 01 05 81 01 03 82 01 02 83 01 0A 0A 01 16 7E 00").c_str());
  ExpectDeepCopy<StopEvent1>(five.c_str(), Seq(kConn + "04 00").c_str());
  ExpectDeepCopy<VoiceAttributesChangeEvent>(
      Seq(kConn + kMessage + "A0 03 0A 01 01 83 01 0A " + kPermitted).c_str(),
      Seq(kConn + kMessage).c_str());
}

TEST(VoiceUnitEvents, EndsAfterTheMessageAndReadsNestedIndefiniteForms) {
  StopEvent1 stop;
  ASSERT_TRUE(Decode(stop, Hex(Seq(kConn + kMessage).c_str())).ok);
  EXPECT_EQ(Octets(&stop.message), "M1");
  EXPECT_EQ(stop.length, nullptr);
  EXPECT_EQ(stop.currentPosition, nullptr);
  EXPECT_EQ(stop.cause, nullptr);
  EXPECT_EQ(stop.servicesPermitted, nullptr);
  EXPECT_EQ(stop.extensions, nullptr);

  RecordEvent record;
  const Decoded d =
      Decode(record, Hex(("30 80 6B 80 80 02 01 02 00 00 " + kMessage + "00 00").c_str()));
  EXPECT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.bytesDecoded, 16u);
  EXPECT_EQ(EncodeHex(record), ToHex(Hex(Seq(kConn + kMessage).c_str())));
}

TEST(VoiceUnitEvents, TheSameNamesStandUnderDifferentTags) {
  VoiceAttributesChangeEvent change;
  ASSERT_TRUE(
      Decode(change, Hex(Seq(kConn + kMessage + "A0 03 0A 01 00 81 01 03 83 01 0A").c_str())).ok);
  ASSERT_NE(change.playVolume, nullptr);
  EXPECT_EQ(change.playVolume->choiceId, Volume::volIncCid);
  ASSERT_NE(change.recordingGain, nullptr);
  EXPECT_EQ(change.recordingGain->value, 3);
  ASSERT_NE(change.currentPosition, nullptr);
  EXPECT_EQ(change.currentPosition->value, 10);
  EXPECT_EQ(change.speed, nullptr);

  PlayEvent play;
  ASSERT_TRUE(Decode(play, Hex(Seq(kConn + kMessage + "81 01 03").c_str())).ok);
  ASSERT_NE(play.currentPosition, nullptr);
  EXPECT_EQ(play.currentPosition->value, 3);
}

TEST(VoiceUnitEvents, AConstructedMessageIsJoinedAndWrittenPrimitive) {
  SuspendRecordEvent e;
  ASSERT_TRUE(Decode(e, Hex(Seq(kConn + "24 08 04 02 4D 31 04 02 2D 32").c_str())).ok);
  EXPECT_EQ(Octets(&e.message), "M1-2");
  EXPECT_EQ(EncodeHex(e), ToHex(Hex(Seq(kConn + "04 04 4D 31 2D 32").c_str())));
}

TEST(VoiceUnitEvents, RefusedContentsNameTheirElementAndCode) {
  Volume alone;
  const int volumeCode = Decode(alone, Hex("04 01 00")).code;
  const RefusedDecode cases[] = {
      {"a play volume of octets", &DecodeAs<VoiceAttributesChangeEvent>,
       Seq(kConn + kMessage + "A0 03 04 01 00"), volumeCode, "ERROR - unexpected tag in CHOICE"},
      {"a speed in a suspended play", &DecodeAs<SuspendPlayEvent>,
       Seq(kConn + kMessage + "82 01 02"), -102, "ERROR - Length discrepancy on sequence."},
      {"without the connection", &DecodeAs<PlayEvent>, Seq(kMessage), -100,
       kMissing + "connection'."},
      {"without the message", &DecodeAs<ReviewEvent1>, Seq(kConn + "80 01 64"), -101,
       kMissing + "message'."},
      {"play wrong outer tag", &DecodeAs<PlayEvent>, "A0 00", -103,
       "PlayEvent::BDec: ERROR - wrong tag"},
      {"record wrong outer tag", &DecodeAs<RecordEvent>, "A1 00", -103,
       "RecordEvent::BDec: ERROR - wrong tag"},
      {"review wrong outer tag", &DecodeAs<ReviewEvent1>, "A2 00", -103,
       "ReviewEvent1::BDec: ERROR - wrong tag"},
      {"stop wrong outer tag", &DecodeAs<StopEvent1>, "A3 00", -103,
       "StopEvent1::BDec: ERROR - wrong tag"},
      {"suspend play wrong outer tag", &DecodeAs<SuspendPlayEvent>, "A4 00", -103,
       "SuspendPlayEvent::BDec: ERROR - wrong tag"},
      {"suspend record wrong outer tag", &DecodeAs<SuspendRecordEvent>, "A5 00", -103,
       "SuspendRecordEvent::BDec: ERROR - wrong tag"},
      {"attributes change wrong outer tag", &DecodeAs<VoiceAttributesChangeEvent>, "A6 00", -103,
       "VoiceAttributesChangeEvent::BDec: ERROR - wrong tag"},
  };
  ExpectEachRefused(cases);
}

TEST(VoiceUnitEvents, PrintsItsElementsInOrder) {
  PlayEvent e;
  ASSERT_TRUE(
      Decode(e, Hex(Seq(kConn + kMessage + "80 01 64 0A 01 16 " + kPermitted + "7E 00").c_str()))
          .ok);
  const std::string printed = PrintText(e);
  EXPECT_EQ(printed.substr(0, printed.find("  servicesPermitted")),
            "{ -- SEQUENCE -- \n"
            "  connection.callID = '01 02'H,\n"
            "  message = \"M1\" '4D 31'H,\n"
            "  length = 100,\n"
            "  cause = 22 (newCall),\n");
  EXPECT_LT(printed.find("servicesPermitted"), printed.find(",\n  extensions"));

  // Without its connection the separator after it is written all the same.
  delete e.connection;
  e.connection = nullptr;
  EXPECT_EQ(PrintText(e).substr(0, 32), "{ -- SEQUENCE -- \n,\n  message = ");
  EXPECT_TRUE(Encode(e).writeError);
}

}  // namespace
}  // namespace CSTA3V6::testing
