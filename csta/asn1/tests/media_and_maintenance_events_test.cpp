// The media attachment events, the device maintenance events and the private event: their
// early end, the wrapped and implicitly tagged elements, and an optional element ahead of a
// mandatory one.
#include <gtest/gtest.h>

#include <string>

#include "csta/asn1/csta_back_in_service_event.h"
#include "csta/asn1/csta_common_arguments.h"
#include "csta/asn1/csta_connection_states.h"
#include "csta/asn1/csta_device_caps_changed_event.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_media_attached_event.h"
#include "csta/asn1/csta_media_detached_event.h"
#include "csta/asn1/csta_out_of_service_event.h"
#include "csta/asn1/csta_private_event.h"
#include "csta/asn1/csta_security.h"
#include "csta/asn1/tests/event_test_util.h"
#include "csta/asn1/tests/type_cases.h"

namespace CSTA3V6::testing {
namespace {

const std::string kConn = "6B 04 80 02 01 02 ";
const std::string kDev = "63 07 30 05 80 03 31 30 30 ";
const std::string kMissing = "ERROR - SEQUENCE is missing non-optional elmt '";

// ---- Media attachment ---------------------------------------------------------------------

TEST(MediaAttachmentEvents, EveryElementRoundTrips) {
  const std::string full = kConn + kDev +
                           "0A 01 00 02 01 01 80 01 AA 81 01 BB A2 04 03 02 02 80"
                           " 03 02 02 04 4E 01 03 A3 03 0A 01 02 7E 00";
  ExpectRoundTrip<MediaAttachedEvent>(Seq(full).c_str());
  ExpectRoundTrip<MediaDetachedEvent>(Seq(full).c_str());
  ExpectDeepCopy<MediaAttachedEvent>(Seq(full).c_str(), Seq(kConn + kDev + "0A 01 1C").c_str());
}

TEST(MediaAttachmentEvents, ADefiniteLengthEndsAfterTheServiceType) {
  const std::string hex = Seq(kConn + kDev + "0A 01 1C");
  ExpectRoundTrip<MediaAttachedEvent>(hex.c_str());
  MediaAttachedEvent e;
  ASSERT_TRUE(Decode(e, Hex(hex.c_str())).ok);
  EXPECT_EQ(e.mediaServiceType.value, 28);
  EXPECT_EQ(e.mediaServiceVersion, nullptr);
  EXPECT_EQ(e.mediaServiceInstanceID, nullptr);
  EXPECT_EQ(e.mediaStreamID, nullptr);
  EXPECT_EQ(e.mediaCallCharacteristics, nullptr);
  EXPECT_EQ(e.callCharacteristics, nullptr);
  EXPECT_EQ(e.localConnectionInfo, nullptr);
  EXPECT_EQ(e.mediaConnectionInfo, nullptr);
  EXPECT_EQ(e.extension, nullptr);
}

TEST(MediaAttachmentEvents, AConstructedInstanceAndALocalState) {
  MediaDetachedEvent e;
  ASSERT_TRUE(
      Decode(e, Hex(Seq(kConn + kDev + "0A 01 00 A0 07 04 02 49 44 04 01 37 4E 01 03").c_str()))
          .ok);
  EXPECT_EQ(Octets(e.mediaServiceInstanceID), "ID7");
  ASSERT_NE(e.localConnectionInfo, nullptr);
  EXPECT_EQ(e.localConnectionInfo->value, 3);
  EXPECT_EQ(e.mediaServiceVersion, nullptr);
  EXPECT_EQ(e.mediaStreamID, nullptr);
  EXPECT_EQ(e.mediaConnectionInfo, nullptr);
  const std::string printed = PrintText(e);
  EXPECT_NE(printed.find("  mediaServiceType = 0 (cstaVoiceUnit),\n"), std::string::npos)
      << printed;

  MediaAttachedEvent ext;
  ASSERT_TRUE(Decode(ext, Hex(Seq(kConn + kDev + "0A 01 26 7E 00").c_str())).ok);
  EXPECT_EQ(PrintText(ext).substr(PrintText(ext).find("mediaServiceType")),
            "mediaServiceType = 38 (sfSpecific10),\n"
            "  extension\n"
            "  { -- SEQUENCE -- \n"
            "\n"
            "  }\n"
            "}");
}

TEST(MediaAttachmentEvents, IndefiniteLengths) {
  std::string warning;
  MediaAttachedEvent zero, odd, last, wrapper;
  Decoded d = DecodeCapturingStderr(zero, "30 80 " + kConn + kDev + "0A 01 00 00 00", &warning);
  EXPECT_TRUE(d.ok) << d.error;
  d = DecodeCapturingStderr(odd, "30 80 " + kConn + kDev + "0A 01 00 02 01 01 00 01", &warning);
  EXPECT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.error, "");
  EXPECT_EQ(warning, "Warning - second octet of EOC not zero\n");
  d = DecodeCapturingStderr(last, "30 80 " + kConn + kDev + "0A 01 00 7E 00 00 01", &warning);
  EXPECT_FALSE(d.ok);
  // The device's own wrapper must close with its own end-of-contents.
  d = DecodeCapturingStderr(wrapper, Seq(kConn + "63 80 30 05 80 03 31 30 30 0A 01 00"), &warning);
  EXPECT_FALSE(d.ok);
  MediaAttachedEvent closed;
  EXPECT_TRUE(
      Decode(closed, Hex(Seq(kConn + "63 80 30 05 80 03 31 30 30 00 00 0A 01 00").c_str())).ok);
}

// ---- Device maintenance and private -------------------------------------------------------

TEST(DeviceMaintenanceEvents, ADeviceAloneAndItsOptionalElements) {
  OutOfServiceEvent out;
  const std::string alone = Seq(kDev);
  ExpectRoundTrip<OutOfServiceEvent>(alone.c_str());
  ASSERT_TRUE(Decode(out, Hex(alone.c_str())).ok);
  EXPECT_EQ(out.cause, nullptr);
  EXPECT_EQ(out.extensions, nullptr);
  OutOfServiceEvent indefinite;
  ASSERT_TRUE(Decode(indefinite, Hex(("30 80 " + kDev + "00 00").c_str())).ok);
  EXPECT_EQ(indefinite.cause, nullptr);

  ExpectRoundTrip<BackInServiceEvent>(Seq(kDev + "0A 01 16 7E 00").c_str());
  DeviceCapsChangedEvent unknown;
  ASSERT_TRUE(Decode(unknown, Hex("30 07 63 02 87 00 0A 01 16")).ok);
  EXPECT_EQ(unknown.device->choiceId, SubjectDeviceID::notKnownCid);
  ExpectDeepCopy<DeviceCapsChangedEvent>(Seq(kDev + "0A 01 16 7E 00").c_str(), "30 04 63 02 87 00");
}

TEST(PrivateEvent, SecurityStandsBeforeThePrivateData) {
  PrivateEvent1 bare;
  const std::string onlyData = Seq("04 02 AA BB");
  ExpectRoundTrip<PrivateEvent1>(onlyData.c_str());
  ASSERT_TRUE(Decode(bare, Hex(onlyData.c_str())).ok);
  EXPECT_EQ(bare.security, nullptr);
  ASSERT_NE(bare.privateData, nullptr);
  EXPECT_EQ(bare.privateData->choiceId, CSTAPrivateData::stringCid);

  const std::string both = Seq("30 03 80 01 07 04 02 AA BB");
  ExpectRoundTrip<PrivateEvent1>(both.c_str());
  PrivateEvent1 secured;
  ASSERT_TRUE(Decode(secured, Hex(both.c_str())).ok);
  ASSERT_NE(secured.security, nullptr);
  EXPECT_EQ(PrintText(secured),
            "{ -- SEQUENCE -- \n"
            "  security\n"
            "  { -- SEQUENCE -- \n"
            "    messageSequenceNumber = 7\n"
            "  },\n"
            "  privateData.string = 'AA BB'H\n"
            "}");
  ExpectDeepCopy<PrivateEvent1>(both.c_str(), onlyData.c_str());

  PrivateEvent1 constructed;
  ASSERT_TRUE(Decode(constructed, Hex(Seq("24 04 04 02 AA BB").c_str())).ok);
  EXPECT_EQ(constructed.privateData->choiceId, CSTAPrivateData::stringCid);
  EXPECT_TRUE(Decode(secured, Hex("30 80 04 02 AA BB 00 00")).ok);
  PrivateEvent1 unclosed;
  EXPECT_FALSE(Decode(unclosed, Hex("30 80 04 02 AA BB 7E 00 00 00")).ok);
}

TEST(DeviceMaintenanceEvents, RefusedContentsNameTheirElementAndCode) {
  const RefusedDecode cases[] = {
      {"extensions before the cause", &DecodeAs<BackInServiceEvent>, Seq(kDev + "7E 00 0A 01 16"),
       -101, "ERROR - Length discrepancy on sequence."},
      {"out of service without its device", &DecodeAs<OutOfServiceEvent>, Seq("0A 01 16"), -100,
       kMissing + "device'."},
      {"security followed by an integer", &DecodeAs<PrivateEvent1>, Seq("30 03 80 01 07 02 01 00"),
       -100, kMissing + "privateData'."},
      {"back in service wrong outer tag", &DecodeAs<BackInServiceEvent>, "A0 00", -102,
       "BackInServiceEvent::BDec: ERROR - wrong tag"},
      {"capabilities changed wrong outer tag", &DecodeAs<DeviceCapsChangedEvent>, "A0 00", -102,
       "DeviceCapsChangedEvent::BDec: ERROR - wrong tag"},
      {"out of service wrong outer tag", &DecodeAs<OutOfServiceEvent>, "A0 00", -102,
       "OutOfServiceEvent::BDec: ERROR - wrong tag"},
      {"private wrong outer tag", &DecodeAs<PrivateEvent1>, "A0 00", -102,
       "PrivateEvent1::BDec: ERROR - wrong tag"},
      {"media service type of an integer", &DecodeAs<MediaAttachedEvent>,
       Seq(kConn + kDev + "02 01 00"), -102, kMissing + "mediaServiceType'."},
      {"media without its device", &DecodeAs<MediaAttachedEvent>, Seq(kConn + "0A 01 00"), -101,
       kMissing + "mediaDevice'."},
      {"media without its connection", &DecodeAs<MediaDetachedEvent>, Seq(kDev + "0A 01 00"), -100,
       kMissing + "mediaConnection'."},
      {"stream before version", &DecodeAs<MediaAttachedEvent>,
       Seq(kConn + kDev + "0A 01 00 81 01 BB 02 01 01"), -103,
       "ERROR - Length discrepancy on sequence."},
      {"media detached wrong outer tag", &DecodeAs<MediaDetachedEvent>, "A1 00", -104,
       "MediaDetachedEvent::BDec: ERROR - wrong tag"},
  };
  ExpectEachRefused(cases);
}

}  // namespace
}  // namespace CSTA3V6::testing
