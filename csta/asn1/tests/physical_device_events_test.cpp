// The physical device feature events: elements told apart by their place, untagged and wrapped
// volume choices, the early end after the last mandatory element, and their prints.
#include <gtest/gtest.h>

#include <string>

#include "csta/asn1/csta_button_information_event.h"
#include "csta/asn1/csta_button_press_event.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_display_updated_event.h"
#include "csta/asn1/csta_event_report_definitions.h"
#include "csta/asn1/csta_hookswitch_event.h"
#include "csta/asn1/csta_lamp_mode_event.h"
#include "csta/asn1/csta_message_waiting_event.h"
#include "csta/asn1/csta_microphone_gain_event.h"
#include "csta/asn1/csta_microphone_mute_event.h"
#include "csta/asn1/csta_ringer_status_event.h"
#include "csta/asn1/csta_shared_elements.h"
#include "csta/asn1/csta_speaker_mute_event.h"
#include "csta/asn1/csta_speaker_volume_event.h"
#include "csta/asn1/tests/event_test_util.h"
#include "csta/asn1/tests/type_cases.h"

namespace CSTA3V6::testing {
namespace {

const std::string kDev = "63 07 30 05 80 03 31 30 30 ";
const std::string kMissing = "ERROR - SEQUENCE is missing non-optional elmt '";

TEST(PhysicalDeviceEvents, EveryEventRoundTrips) {
  ExpectRoundTrip<ButtonInformationEvent>(
      Seq(kDev + "04 01 05 16 02 4F 4B 30 05 80 03 32 30 30 01 01 FF 7E 00").c_str());
  ExpectRoundTrip<ButtonPressEvent1>(Seq(kDev + "04 01 05 16 02 4F 4B 7E 00").c_str());
  ExpectRoundTrip<DisplayUpdatedEvent>(
      Seq(kDev + "04 01 01 02 01 02 02 01 14 80 01 02 81 01 10 82 01 00 83 01 00 0A 01 00"
                 " 16 02 48 69 7E 00")
          .c_str());
  ExpectRoundTrip<HookswitchEvent>(Seq(kDev + "04 01 00 01 01 00").c_str());
  ExpectRoundTrip<MicrophoneGainEvent>(Seq(kDev + "04 01 00 02 01 05").c_str());
  ExpectRoundTrip<MicrophoneMuteEvent>(Seq(kDev + "04 01 00 01 01 FF 7E 00").c_str());
  ExpectRoundTrip<RingerStatusEvent>(
      Seq(kDev + "04 01 00 0A 01 01 80 01 03 81 01 02 A2 03 0A 01 00 7E 00").c_str());
  ExpectRoundTrip<SpeakerVolumeEvent>(Seq(kDev + "04 01 00 02 01 07").c_str());
}

TEST(PhysicalDeviceEvents, ADefiniteLengthEndsAfterTheLastMandatoryElement) {
  const std::string mute = Seq(kDev + "04 01 00 01 01 FF");
  ExpectRoundTrip<SpeakerMuteEvent>(mute.c_str());
  SpeakerMuteEvent e;
  ASSERT_TRUE(Decode(e, Hex(mute.c_str())).ok);
  EXPECT_TRUE(e.speakerMuteOn);
  EXPECT_EQ(e.extensions, nullptr);

  RingerStatusEvent r;
  ASSERT_TRUE(Decode(r, Hex(Seq(kDev + "04 01 00").c_str())).ok);
  EXPECT_EQ(r.ringMode, nullptr);
  EXPECT_EQ(r.ringCount, nullptr);
  EXPECT_EQ(r.ringPattern, nullptr);
  EXPECT_EQ(r.ringVolume, nullptr);
  EXPECT_EQ(r.extensions, nullptr);
}

TEST(PhysicalDeviceEvents, AnIndefiniteLengthEndsWithItsEndOfContents) {
  std::string warning;
  HookswitchEvent h;
  Decoded d = DecodeCapturingStderr(h, "30 80 " + kDev + "04 01 00 01 01 00 00 00", &warning);
  EXPECT_TRUE(d.ok) << d.error;
  EXPECT_EQ(warning, "");

  // A second octet that is not zero is only warned about, and only on standard error.
  HookswitchEvent odd;
  d = DecodeCapturingStderr(odd, "30 80 " + kDev + "04 01 00 01 01 00 00 05", &warning);
  EXPECT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.bytesDecoded, 19u);
  EXPECT_EQ(d.error, "");
  EXPECT_EQ(warning, "Warning - second octet of EOC not zero\n");

  // After the last element the runtime's end-of-contents reader refuses it.
  HookswitchEvent last;
  d = DecodeCapturingStderr(last, "30 80 " + kDev + "04 01 00 01 01 00 7E 00 00 05", &warning);
  EXPECT_FALSE(d.ok);
}

TEST(PhysicalDeviceEvents, ElementsThatShareATagAreToldApartByTheirPlace) {
  LampModeEvent lamp;
  ASSERT_TRUE(Decode(lamp, Hex(Seq(kDev + "04 01 31 04 02 4C 31 02 01 03 02 01 01").c_str())).ok);
  EXPECT_EQ(Octets(&lamp.lamp), "1");
  EXPECT_EQ(Octets(lamp.lampLabel), "L1");
  EXPECT_EQ(lamp.lampMode.value, 3);
  EXPECT_EQ(lamp.lampBrightness, nullptr);
  ASSERT_NE(lamp.lampColor, nullptr);
  EXPECT_EQ(lamp.lampColor->value, 1);

  MessageWaitingEvent with, without;
  ASSERT_TRUE(Decode(with, Hex(Seq(kDev + "30 05 80 03 32 30 30 01 01 FF").c_str())).ok);
  EXPECT_NE(with.deviceForMessage, nullptr);
  ASSERT_TRUE(Decode(without, Hex(Seq(kDev + "01 01 FF").c_str())).ok);
  EXPECT_EQ(without.deviceForMessage, nullptr);

  DisplayUpdatedEvent display;
  ASSERT_TRUE(Decode(display, Hex(Seq(kDev + "02 01 02 02 01 14 16 00").c_str())).ok);
  EXPECT_EQ(display.logicalRows.value, 2);
  EXPECT_EQ(display.logicalColumns.value, 20);
  EXPECT_EQ(display.displayID, nullptr);
}

TEST(PhysicalDeviceEvents, UntaggedAndWrappedVolumeChoices) {
  SpeakerVolumeEvent inc;
  ASSERT_TRUE(Decode(inc, Hex(Seq(kDev + "04 01 00 0A 01 01").c_str())).ok);
  ASSERT_NE(inc.speakerVolume, nullptr);
  EXPECT_EQ(inc.speakerVolume->choiceId, Volume::volIncCid);

  MicrophoneGainEvent gain;
  ASSERT_TRUE(Decode(gain, Hex(Seq(kDev + "04 01 00 0A 01 00").c_str())).ok);
  EXPECT_EQ(gain.microphoneGain->choiceId, MicrophoneGain1::micGainIncCid);

  // The code of Volume's own unexpected tag.
  Volume alone;
  const Decoded volumeCode = Decode(alone, Hex("04 01 00"));
  RingerStatusEvent r;
  const Decoded d = Decode(r, Hex(Seq(kDev + "04 01 00 A2 03 04 01 00").c_str()));
  EXPECT_EQ(d.code, volumeCode.code);
  EXPECT_EQ(d.error, "ERROR - unexpected tag in CHOICE\n");
}

TEST(PhysicalDeviceEvents, ButtonLabelInConstructedFormIsJoined) {
  ButtonPressEvent1 e;
  const std::string hex = Seq(kDev + "04 01 05 36 08 04 02 4F 4B 04 02 32 31");
  ASSERT_TRUE(Decode(e, Hex(hex.c_str())).ok);
  EXPECT_EQ(Octets(e.buttonLabel), "OK21");
  EXPECT_EQ(EncodeHex(e), ToHex(Hex(Seq(kDev + "04 01 05 16 04 4F 4B 32 31").c_str())));
}

TEST(PhysicalDeviceEvents, RefusedContentsNameTheirElementAndCode) {
  const RefusedDecode cases[] = {
      {"lampMode after a brightness", &DecodeAs<LampModeEvent>, Seq(kDev + "04 01 31 0A 01 01"),
       -102, kMissing + "lampMode'."},
      {"speaker volume of octets", &DecodeAs<SpeakerVolumeEvent>, Seq(kDev + "04 01 00 04 01 00"),
       -102, kMissing + "speakerVolume'."},
      {"ringCount before ringMode", &DecodeAs<RingerStatusEvent>,
       Seq(kDev + "04 01 00 80 01 03 0A 01 00"), -102, "ERROR - Length discrepancy on sequence."},
      {"an empty content reads on", &DecodeAs<ButtonPressEvent1>, "30 00 04 01 05", -100,
       kMissing + "device'."},
      {"display wrong outer tag", &DecodeAs<DisplayUpdatedEvent>, "31 00", -105,
       "DisplayUpdatedEvent::BDec: ERROR - wrong tag"},
      {"hookswitch wrong outer tag", &DecodeAs<HookswitchEvent>, "A3 00", -104,
       "HookswitchEvent::BDec: ERROR - wrong tag"},
      {"hookswitch without its flag", &DecodeAs<HookswitchEvent>, Seq(kDev + "04 01 00 7E 00"),
       -102, kMissing + "hookswitchOnHook'."},
      {"display without contents", &DecodeAs<DisplayUpdatedEvent>,
       Seq(kDev + "02 01 02 02 01 14 7E 00"), -103, kMissing + "contentsOfDisplay'."},
      {"microphone mute without apparatus", &DecodeAs<MicrophoneMuteEvent>, Seq(kDev + "01 01 00"),
       -101, kMissing + "auditoryApparatus'."},
      {"message waiting without its device", &DecodeAs<MessageWaitingEvent>, Seq("01 01 00"), -100,
       kMissing + "targetDevice'."},
  };
  ExpectEachRefused(cases);
}

TEST(PhysicalDeviceEvents, TheFamilyCarriesTheContentUnderItsOwnTag) {
  ButtonInformationEvent e;
  e.device = new SubjectDeviceID;
  e.device->choiceId = SubjectDeviceID::notKnownCid;
  e.device->value = new AsnNull;
  e.button.Set("\x05", 1);
  EXPECT_EQ(EncodeHex(e, true), "63 02 87 00 04 01 05");
  EXPECT_EQ(EncodeHex(e), "30 07 63 02 87 00 04 01 05");
  PhysicalDeviceFeatureEvents1 family;
  family.choiceId = PhysicalDeviceFeatureEvents1::buttonInformationCid;
  family.value = new ButtonInformationEvent(e);
  EXPECT_EQ(EncodeHex(family), "A0 07 63 02 87 00 04 01 05");

  // Without its device the event is not written.
  delete e.device;
  e.device = nullptr;
  EXPECT_TRUE(Encode(e).writeError);
}

TEST(PhysicalDeviceEvents, Prints) {
  MessageWaitingEvent waiting;
  ASSERT_TRUE(Decode(waiting, Hex(Seq(kDev + "01 01 FF 7E 00").c_str())).ok);
  EXPECT_EQ(PrintText(waiting),
            "{ -- SEQUENCE -- \n"
            "  targetDevice.deviceIdentifier\n"
            "  { -- SEQUENCE -- \n"
            "    deviceIdentifier.dialingNumber = \"100\" '31 30 30'H\n"
            "  },\n"
            "  messageWaitingOn = TRUE,\n"
            "  extensions\n"
            "  { -- SEQUENCE -- \n"
            "\n"
            "  }\n"
            "}");
  EXPECT_EQ(PrintText(waiting, true),
            "{ <REM>-- SEQUENCE -- </REM>\n"
            "  targetDevice.deviceIdentifier\n"
            "  { <REM>-- SEQUENCE -- </REM>\n"
            "    deviceIdentifier.dialingNumber = <OCTA>\"100\" </OCTA><OCTH>'31 30 30'H</OCTH>\n"
            "  },\n"
            "  messageWaitingOn = TRUE,\n"
            "  extensions\n"
            "  { <REM>-- SEQUENCE -- </REM>\n"
            "\n"
            "  }\n"
            "}");

  // Without the device, the flag after the optional device for the message has no separator;
  // the later elements keep theirs.
  delete waiting.targetDevice;
  waiting.targetDevice = nullptr;
  EXPECT_EQ(PrintText(waiting),
            "{ -- SEQUENCE -- \n"
            "  messageWaitingOn = TRUE,\n"
            "  extensions\n"
            "  { -- SEQUENCE -- \n"
            "\n"
            "  }\n"
            "}");

  HookswitchEvent hook;
  ASSERT_TRUE(Decode(hook, Hex(Seq(kDev + "04 01 00 01 01 00").c_str())).ok);
  delete hook.device;
  hook.device = nullptr;
  EXPECT_EQ(PrintText(hook),
            "{ -- SEQUENCE -- \n"
            ",\n"
            "  hookswitch = '00'H,\n"
            "  hookswitchOnHook = FALSE\n"
            "}");

  RingerStatusEvent ringer;
  ASSERT_TRUE(Decode(ringer, Hex(Seq(kDev + "04 01 00 0A 01 01 A2 03 0A 01 00").c_str())).ok);
  EXPECT_EQ(PrintText(ringer),
            "{ -- SEQUENCE -- \n"
            "  device.deviceIdentifier\n"
            "  { -- SEQUENCE -- \n"
            "    deviceIdentifier.dialingNumber = \"100\" '31 30 30'H\n"
            "  },\n"
            "  ringer = '00'H,\n"
            "  ringMode = 1 (notRinging),\n"
            "  ringVolume.volInc = 0 (increment)\n"
            "}");
  LampModeEvent lamp;
  ASSERT_TRUE(Decode(lamp, Hex(Seq(kDev + "04 01 31 02 01 03 0A 01 02 02 01 01").c_str())).ok);
  EXPECT_EQ(PrintText(lamp, true),
            "{ <REM>-- SEQUENCE -- </REM>\n"
            "  device.deviceIdentifier\n"
            "  { <REM>-- SEQUENCE -- </REM>\n"
            "    deviceIdentifier.dialingNumber = <OCTA>\"100\" </OCTA><OCTH>'31 30 30'H</OCTH>\n"
            "  },\n"
            "  lamp = <OCTA>\"1\" </OCTA><OCTH>'31'H</OCTH>,\n"
            "  lampMode = <INT>3</INT><CNST> (steady)</CNST>,\n"
            "  lampBrightness = <INT>2</INT><CNST> (bright)</CNST>,\n"
            "  lampColor = <INT>1</INT><CNST> (red)</CNST>\n"
            "}");
}

TEST(PhysicalDeviceEvents, CopiesShareNothingWithTheirSource) {
  ExpectDeepCopy<ButtonInformationEvent>(
      Seq(kDev + "04 01 05 16 02 4F 4B 30 05 80 03 32 30 30 01 01 FF 7E 00").c_str(),
      Seq(kDev + "04 01 06").c_str());
  ExpectDeepCopy<RingerStatusEvent>(
      Seq(kDev + "04 01 00 0A 01 01 80 01 03 81 01 02 A2 03 0A 01 00 7E 00").c_str(),
      Seq(kDev + "04 01 00").c_str());
  ExpectDeepCopy<PhysicalDeviceFeatureEvents1>(Tlv(0xA4, kDev + "04 01 31 04 01 32 02 01 03"
                                                                " 0A 01 01 02 01 02")
                                                   .c_str(),
                                               Tlv(0xA3, kDev + "04 01 00 01 01 00").c_str());
}

}  // namespace
}  // namespace CSTA3V6::testing
