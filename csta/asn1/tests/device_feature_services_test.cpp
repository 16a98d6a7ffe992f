// The argument and result types of the physical and logical device set and get services and of
// the non-call-related callbacks: the octets the provider builds, the decode errors with their
// codes and texts, the elements told apart by their position, prints and deep copies.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "csta/asn1/csta_call_back_non_call_related.h"
#include "csta/asn1/csta_cancel_call_back.h"
#include "csta/asn1/csta_common_arguments.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_get_agent_state.h"
#include "csta/asn1/csta_get_auto_answer.h"
#include "csta/asn1/csta_get_do_not_disturb.h"
#include "csta/asn1/csta_get_forwarding.h"
#include "csta/asn1/csta_get_last_number_dialed.h"
#include "csta/asn1/csta_get_message_waiting_indicator.h"
#include "csta/asn1/csta_get_ringer_status.h"
#include "csta/asn1/csta_get_speaker_mute.h"
#include "csta/asn1/csta_get_speaker_volume.h"
#include "csta/asn1/csta_set_agent_state.h"
#include "csta/asn1/csta_set_auto_answer.h"
#include "csta/asn1/csta_set_display.h"
#include "csta/asn1/csta_set_do_not_disturb.h"
#include "csta/asn1/csta_set_forwarding.h"
#include "csta/asn1/csta_set_lamp_mode.h"
#include "csta/asn1/csta_set_message_waiting_indicator.h"
#include "csta/asn1/csta_set_microphone_mute.h"
#include "csta/asn1/csta_set_ringer_status.h"
#include "csta/asn1/csta_set_routeing_mode.h"
#include "csta/asn1/csta_set_speaker_mute.h"
#include "csta/asn1/csta_set_speaker_volume.h"
#include "csta/asn1/csta_shared_elements.h"
#include "csta/asn1/tests/codec_test_util.h"
#include "csta/asn1/tests/type_cases.h"
#include "csta/asn1/tests/type_vectors.h"
#include "csta/runtime/asn.h"

namespace CSTA3V6::testing {
namespace {

constexpr const char* kDev = "30 05 80 03 31 30 30";  // dialling number 100

// The device the provider makes for its lines and phones: dialling number "100".
DeviceID* Device100() { return Make<DeviceID>(kDev); }

// ---- the arguments the provider builds ----------------------------------------------------

TEST(ProviderBuiltArguments, EncodeAsThePbxExpects) {
  SetSpeakerMuteArgument mute;
  mute.device = Device100();
  mute.auditoryApparatus.Set("\x01", 1);
  mute.speakerMuteOn = true;
  EXPECT_EQ(EncodeHex(mute), "30 0D 30 05 80 03 31 30 30 04 01 01 01 01 FF");

  SetMicrophoneMuteArgument micMute;
  micMute.device = Device100();
  micMute.auditoryApparatus.Set("\x01", 1);
  micMute.microphoneMuteOn = false;
  EXPECT_EQ(EncodeHex(micMute), "30 0D 30 05 80 03 31 30 30 04 01 01 01 01 00");

  SetSpeakerVolumeArgument volume;
  volume.device = Device100();
  volume.auditoryApparatus.Set("\x01", 1);
  volume.speakerVolume = new Volume;
  volume.speakerVolume->choiceId = Volume::volAbsCid;
  volume.speakerVolume->value = new AsnInt(200);
  EXPECT_EQ(EncodeHex(volume), "30 0E 30 05 80 03 31 30 30 04 01 01 02 02 00 C8");

  SetMessageWaitingIndicatorArgument mwi;
  mwi.device = Device100();
  mwi.messageWaitingOn = true;
  EXPECT_EQ(EncodeHex(mwi), "30 0A 30 05 80 03 31 30 30 01 01 FF");

  SetLampModeArgument lamp;
  lamp.device = Device100();
  lamp.lamp.Set("\x03", 1);
  lamp.lampMode = 3;  // steady
  EXPECT_EQ(EncodeHex(lamp), "30 0D 30 05 80 03 31 30 30 04 01 03 02 01 03");

  SetDisplayArgument display;
  display.device = Device100();
  display.contentsOfDisplay.Set("Hi", 2);
  EXPECT_EQ(EncodeHex(display), "30 0B 30 05 80 03 31 30 30 16 02 48 69");

  SetDoNotDisturbArgument dnd;
  dnd.device = Device100();
  dnd.doNotDisturbOn = true;
  EXPECT_EQ(EncodeHex(dnd), "30 0A 30 05 80 03 31 30 30 01 01 FF");

  SetForwardingArgument forward;
  forward.device = Device100();
  forward.forwardingType = new ForwardingType(1);  // forwardBusy
  forward.activateForward = true;
  forward.forwardDN = Make<DeviceID>("30 05 80 03 32 30 30");
  EXPECT_EQ(EncodeHex(forward),
            "30 14 30 05 80 03 31 30 30 0A 01 01 01 01 FF 30 05 80 03 32 30 30");

  // The queries carry the device alone.
  GetSpeakerVolumeArgument query;
  query.device = Device100();
  EXPECT_EQ(EncodeHex(query), "30 07 30 05 80 03 31 30 30");
}

// A value whose mandatory member is missing is not sent: the encode fails.
TEST(ProviderBuiltArguments, AMissingMandatoryMemberFailsTheEncode) {
  SetSpeakerMuteArgument noDevice;
  noDevice.auditoryApparatus.Set("\x01", 1);
  noDevice.speakerMuteOn = true;
  EXPECT_TRUE(Encode(noDevice).writeError);

  SetSpeakerVolumeArgument noVolume;
  noVolume.device = Device100();
  EXPECT_TRUE(Encode(noVolume).writeError);

  CallBackNonCallRelatedArgument noTarget;
  noTarget.originatingDevice = Device100();
  EXPECT_TRUE(Encode(noTarget).writeError);

  GetLastNumberDialedArgument query;
  EXPECT_TRUE(Encode(query).writeError);
}

// ---- decode errors ------------------------------------------------------------------------

TEST(DeviceFeatureServices, DecodeErrorsNameTheElementAndCarryTheirCode) {
  struct Case {
    const char* hex;
    int code;
    const char* text;
  };
  const auto check = [](auto value, const Case& c) {
    SCOPED_TRACE(c.hex);
    const Decoded d = Decode(value, Hex(c.hex));
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.code, c.code);
    EXPECT_EQ(d.error, std::string(c.text) + "\n");
  };
  const std::string missing = "ERROR - SEQUENCE is missing non-optional elmt '";
  // physical device set services (a ringVolume of the wrong kind is refused by Volume itself)
  check(SetDisplayArgument{},
        {"30 12 30 05 80 03 31 30 30 04 01 01 80 01 00 81 01 02 7E 00", -101,
         "ERROR - SEQUENCE is missing non-optional elmt 'contentsOfDisplay'."});
  check(SetRingerStatusArgument{}, {"30 10 30 05 80 03 31 30 30 04 01 01 81 01 02 0A 01 00", -102,
                                    "ERROR - Length discrepancy on sequence."});
  check(SetRingerStatusArgument{}, {"30 0F 30 05 80 03 31 30 30 04 01 01 A2 03 04 01 05", -121,
                                    "ERROR - unexpected tag in CHOICE"});
  check(SetSpeakerVolumeArgument{},
        {"30 0D 30 05 80 03 31 30 30 04 01 01 04 01 05", -102,
         "ERROR - SEQUENCE is missing non-optional elmt 'speakerVolume'."});
  check(SetSpeakerMuteArgument{}, {"30 0D 31 05 80 03 31 30 30 04 01 01 01 01 FF", -100,
                                   "ERROR - SEQUENCE is missing non-optional elmt 'device'."});
  check(SetSpeakerMuteArgument{}, {"31 0D 30 05 80 03 31 30 30 04 01 01 01 01 FF", -104,
                                   "SetSpeakerMuteArgument::BDec: ERROR - wrong tag"});
  check(SetLampModeArgument{}, {"30 0C 30 05 80 03 31 30 30 04 01 01 7E 00", -102,
                                "ERROR - SEQUENCE is missing non-optional elmt 'lampMode'."});
  check(SetSpeakerVolumeResult{}, {"30 00", -105, "ERROR - unexpected tag in CHOICE"});
  check(SetDisplayResult{}, {"30 00", -104, "ERROR - unexpected tag in CHOICE"});
  // physical device get services
  check(GetSpeakerVolumeArgument{},
        {"30 05 31 03 80 01 31", -103, "ERROR - SEQUENCE is missing non-optional elmt 'device'."});
  check(GetRingerStatusResult{}, {"30 10 30 0E 30 0C 04 01 01 0A 01 00 81 01 01 80 01 02", -102,
                                  "ERROR - Length discrepancy on sequence."});
  check(GetMessageWaitingIndicatorResult{},
        {"30 09 01 01 00 01 01 FF 01 01 00", -104, "ERROR - Length discrepancy on sequence."});
  check(GetSpeakerMuteResult{}, {"30 0A 30 08 30 06 04 01 01 0A 01 00", -101,
                                 "ERROR - SEQUENCE is missing non-optional elmt 'speakerMuteOn'."});
  check(GetSpeakerMuteResult{},
        {"30 02 04 00", -107, "ERROR - SEQUENCE is missing non-optional elmt 'speakerMuteList'."});
  check(GetSpeakerVolumeResult{},
        {"31 02 30 00", -108, "GetSpeakerVolumeResult::BDec: ERROR - wrong tag"});
  // logical device set services
  check(SetForwardingArgument{}, {"30 0D 30 05 80 03 31 30 30 01 01 FF 0A 01 01", -102,
                                  "ERROR - Length discrepancy on sequence."});
  check(SetForwardingArgument{},
        {"30 0C 30 05 80 03 31 30 30 0A 01 01 7E 00", -101,
         "ERROR - SEQUENCE is missing non-optional elmt 'activateForward'."});
  check(SetAgentStateResult{}, {"31 00", -101, "SetAgentStateResult::BDec: ERROR - wrong tag"});
  check(SetAgentStateArgument{},
        {"30 0A 30 05 80 03 31 30 30 01 01 00", -103,
         "ERROR - SEQUENCE is missing non-optional elmt 'requestedAgentState'."});
  check(SetDoNotDisturbResult{}, {"30 00", -100, "ERROR - unexpected tag in CHOICE"});
  check(SetDoNotDisturbArgument{},
        {"30 03 01 01 FF", -101, "ERROR - SEQUENCE is missing non-optional elmt 'device'."});
  check(SetRouteingModeResult{}, {"30 00", -104, "ERROR - unexpected tag in CHOICE"});
  check(SetAutoAnswerArgument{}, {"31 0A 30 05 80 03 31 30 30 01 01 FF", -103,
                                  "SetAutoAnswerArgument::BDec: ERROR - wrong tag"});
  // logical device get services
  check(GetDoNotDisturbResult{}, {"30 10 01 01 FF 30 07 30 05 80 03 32 30 30 03 02 06 40", -104,
                                  "ERROR - Length discrepancy on sequence."});
  check(AgentInfo{}, {"30 0A 30 05 80 03 31 30 30 01 01 FF", -103,
                      "ERROR - SEQUENCE is missing non-optional elmt 'agentState'."});
  check(AgentInfo{},
        {"30 07 0A 01 02 A0 02 01 00", -104, "ERROR - Length discrepancy on sequence."});
  check(GetAgentStateResult{},
        {"30 02 7E 00", -109, "ERROR - SEQUENCE is missing non-optional elmt 'agentStateList'."});
  check(GetForwardingResult{},
        {"30 02 7E 00", -103, "ERROR - SEQUENCE is missing non-optional elmt 'forwardingList'."});
  check(GetAutoAnswerResult{},
        {"30 06 01 01 FF 04 01 03", -104, "ERROR - Length discrepancy on sequence."});
  check(AgentStateEntry{}, {"31 03 01 01 FF", -108, "AgentStateEntry::BDec: ERROR - wrong tag"});
  // callbacks
  check(CancelCallBackArgument{},
        {"30 09 30 05 80 03 31 30 30 7E 00", -101,
         "ERROR - SEQUENCE is missing non-optional elmt 'targetDevice'."});
  check(
      CancelCallBackArgument{},
      {"30 02 7E 00", -100, "ERROR - SEQUENCE is missing non-optional elmt 'originatingDevice'."});
  check(CallBackNonCallRelatedArgument{},
        {"31 00", -103, "CallBackNonCallRelatedArgument::BDec: ERROR - wrong tag"});
  check(CancelCallBackResult{}, {"30 00", -104, "ERROR - unexpected tag in CHOICE"});
}

// The runtime's own checks write no text: a list under another tag, a NULL with content.
TEST(DeviceFeatureServices, RuntimeChecksWriteNoText) {
  AsnList<SpeakerVolumeListSeq> list;
  Decoded d = Decode(list, Hex("31 00"));
  EXPECT_EQ(d.code, -54);
  EXPECT_EQ(d.error, "");
  CancelCallBackResult result;
  d = Decode(result, Hex("05 01 00"));
  EXPECT_EQ(d.code, -13);
}

// ---- what decodes, and encodes back --------------------------------------------------------

TEST(DeviceFeatureServices, ElementsAreToldApartByTheirPosition) {
  SetLampModeArgument lamp;  // lampColor without lampBrightness: the second 0x02
  ASSERT_TRUE(Decode(lamp, Hex("30 10 30 05 80 03 31 30 30 04 01 01 02 01 03 02 01 01")).ok);
  EXPECT_EQ(lamp.lampMode.value, 3);
  EXPECT_EQ(lamp.lampBrightness, nullptr);
  ASSERT_NE(lamp.lampColor, nullptr);
  EXPECT_EQ(lamp.lampColor->value, 1);

  GetMessageWaitingIndicatorResult mwi;
  ASSERT_TRUE(Decode(mwi, Hex("30 06 01 01 00 01 01 FF")).ok);
  EXPECT_FALSE(mwi.messageWaitingOn.value);
  EXPECT_EQ(mwi.deviceForMessage, nullptr);
  ASSERT_NE(mwi.lampIsPresent, nullptr);
  EXPECT_TRUE(mwi.lampIsPresent->value);
  EXPECT_EQ(mwi.extensions, nullptr);

  SetForwardingArgument forward;
  ASSERT_TRUE(Decode(forward, Hex("30 11 30 05 80 03 31 30 30 01 01 FF 30 05 80 03 32 30 30")).ok);
  EXPECT_EQ(forward.forwardingType, nullptr);
  EXPECT_NE(forward.forwardDN, nullptr);

  GetAgentStateArgument agents;
  ASSERT_TRUE(Decode(agents, Hex("30 0E 30 05 80 03 31 30 30 30 05 80 03 32 30 30")).ok);
  EXPECT_NE(agents.acdGroup, nullptr);
  GetAgentStateArgument withExtensions;
  ASSERT_TRUE(Decode(withExtensions, Hex("30 09 30 05 80 03 31 30 30 7E 00")).ok);
  EXPECT_EQ(withExtensions.acdGroup, nullptr);
  EXPECT_NE(withExtensions.extensions, nullptr);

  AgentStateEntry entry;  // agentID absent: the first element is loggedOnState
  ASSERT_TRUE(Decode(entry, Hex("30 03 01 01 FF")).ok);
  EXPECT_EQ(entry.agentID, nullptr);

  GetAutoAnswerResult autoAnswer;
  ASSERT_TRUE(Decode(autoAnswer, Hex("30 06 01 01 FF 02 01 03")).ok);
  ASSERT_NE(autoAnswer.numberOfRings, nullptr);
  EXPECT_EQ(autoAnswer.numberOfRings->value, 3);
}

TEST(DeviceFeatureServices, RoundTrips) {
  // contents ending after the mandatory elements, in definite and indefinite length
  ExpectRoundTrip<SetMessageWaitingIndicatorArgument>("30 0A 30 05 80 03 31 30 30 01 01 FF");
  ExpectRoundTrip<SetDisplayArgument>("30 0B 30 05 80 03 31 30 30 16 02 48 69");
  ExpectRoundTrip<SetRouteingModeArgument>("30 0A 30 05 80 03 31 30 30 01 01 00");
  ExpectRoundTrip<GetAutoAnswerResult>("30 03 01 01 FF");
  ExpectRoundTrip<CallBackNonCallRelatedArgument>(
      "30 0E 30 05 80 03 31 30 30 30 05 80 03 32 30 30");
  ExpectRoundTrip<GetSpeakerVolumeResult>("30 02 30 00");
  ExpectRoundTrip<GetForwardingResult>("30 02 30 00");
  ExpectRoundTrip<SetAgentStateResult>("30 00");
  ExpectRoundTrip<GetAgentStateResult>("30 0E 30 0C 30 0A 01 01 FF 30 05 30 03 0A 01 02");
  ExpectRoundTrip<SetSpeakerMuteResult>("05 00");
  ExpectRoundTrip<SetDoNotDisturbResult>("05 00");
  ExpectRoundTrip<CancelCallBackResult>("7E 00");

  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      // indefinite lengths are written back definite
      {"30 80 30 05 80 03 31 30 30 01 01 00 00 00", "30 0A 30 05 80 03 31 30 30 01 01 00"},
      // a zero tag octet followed by a non-zero octet still ends the content (with a warning)
      {"30 80 30 05 80 03 31 30 30 01 01 00 00 01", "30 0A 30 05 80 03 31 30 30 01 01 00"},
  };
  for (const Case& c : cases) {
    SetRouteingModeArgument v;
    const Decoded d = Decode(v, Hex(c.in));
    ASSERT_TRUE(d.ok) << c.in << d.error;
    EXPECT_EQ(EncodeHex(v), c.out);
  }

  // an indefinite query argument that ends right after device
  GetSpeakerVolumeArgument query;
  ASSERT_TRUE(Decode(query, Hex("30 80 30 05 80 03 31 30 30 00 00")).ok);
  EXPECT_EQ(query.auditoryApparatus, nullptr);
  EXPECT_EQ(EncodeHex(query), "30 07 30 05 80 03 31 30 30");
  // a noData result is the two octets 05 00
  CancelCallBackResult noData;
  noData.choiceId = CancelCallBackResult::noDataCid;
  noData.value = new AsnNull;
  const Encoded e = Encode(noData);
  EXPECT_EQ(e.length, 2u);
  EXPECT_EQ(ToHex(e.bytes), "05 00");
  // a result that holds no alternative prints nothing
  EXPECT_EQ(PrintText(CancelCallBackResult{}), "");
  EXPECT_EQ(PrintText(SetDoNotDisturbResult{}), "");
  // a ringVolume with an indefinite wrapper, and constructed octet strings, go out primitive
  SetRingerStatusArgument ringer;
  ASSERT_TRUE(
      Decode(ringer, Hex("30 13 30 05 80 03 31 30 30 24 03 04 01 01 A2 80 02 01 05 00 00")).ok);
  EXPECT_EQ(EncodeHex(ringer), "30 0F 30 05 80 03 31 30 30 04 01 01 A2 03 02 01 05");
  SetAgentStateArgument agent;
  ASSERT_TRUE(Decode(agent, Hex("30 0E 30 05 80 03 31 30 30 0A 01 00 A2 02 04 00")).ok);
  EXPECT_EQ(EncodeHex(agent), "30 0C 30 05 80 03 31 30 30 0A 01 00 82 00");
  GetDoNotDisturbResult dnd;
  ASSERT_TRUE(Decode(dnd, Hex("30 09 01 01 FF 23 04 03 02 06 40")).ok);
  EXPECT_EQ(EncodeHex(dnd), "30 07 01 01 FF 03 02 06 40");
  SetDoNotDisturbArgument setDnd;
  ASSERT_TRUE(Decode(setDnd, Hex("30 10 30 05 80 03 31 30 30 01 01 FF 23 04 03 02 06 80")).ok);
  EXPECT_EQ(EncodeHex(setDnd), "30 0E 30 05 80 03 31 30 30 01 01 FF 03 02 06 80");
  // a list entry under another tag is read as an entry all the same
  GetSpeakerVolumeResult volumes;
  ASSERT_TRUE(Decode(volumes, Hex("30 0C 30 0A 31 03 04 01 01 A0 03 04 01 02")).ok);
  EXPECT_EQ(volumes.speakerVolumeList.Count(), 2);
  EXPECT_EQ(EncodeHex(volumes), "30 0C 30 0A 30 03 04 01 01 30 03 04 01 02");
}

// ---- copies --------------------------------------------------------------------------------

TEST(DeviceFeatureServices, CopiesShareNothingWithTheirSource) {
  ExpectDeepCopy<SetDoNotDisturbArgument>(
      "30 21 30 05 80 03 31 30 30 01 01 FF 30 15 30 05 80 03 32 30 30 30 05 80 03 32 30 31 30 05 "
      "80 03 32 30 32",
      "30 0A 30 05 80 03 31 30 30 01 01 00");
  ExpectDeepCopy<GetAgentStateResult>(
      "30 1D 30 1B 30 0A 01 01 FF 30 05 30 03 0A 01 02 30 0D 04 01 41 01 01 00 30 05 30 03 0A 01 "
      "00",
      "30 02 30 00");
  ExpectDeepCopy<GetRingerStatusResult>(
      "30 15 30 11 30 0F 04 01 01 0A 01 00 80 01 03 81 01 01 82 01 07 7E 00", "30 02 30 00");
  ExpectDeepCopy<SetSpeakerVolumeResult>("7E 00", "05 00");
  ExpectDeepCopy<CancelCallBackResult>("05 00", "7E 00");
}

// Prints follow the element order and the separator rules; the agent's password shows as one
// asterisk per octet.
TEST(DeviceFeatureServices, Prints) {
  {
    const Vector vectors[] = {
        {"30 17 30 05 80 03 31 30 30 04 01 01 0A 01 00 81 01 02 A2 03 02 01 05 7E 00",
         "{ -- SEQUENCE -- \n"
         "  device\n"
         "  { -- SEQUENCE -- \n"
         "    deviceIdentifier.dialingNumber = \"100\" '31 30 30'H\n"
         "  },\n"
         "  ringer = '01'H,\n"
         "  ringMode = 0 (ringing),\n"
         "  ringPattern = 2,\n"
         "  ringVolume.volAbs = 5,\n"
         "  extensions\n"
         "  { -- SEQUENCE -- \n"
         "\n"
         "  }\n"
         "}",
         "{ <REM>-- SEQUENCE -- </REM>\n"
         "  device\n"
         "  { <REM>-- SEQUENCE -- </REM>\n"
         "    deviceIdentifier.dialingNumber = <OCTA>\"100\" </OCTA><OCTH>'31 30 30'H</OCTH>\n"
         "  },\n"
         "  ringer = <OCTH>'01'H</OCTH>,\n"
         "  ringMode = <INT>0</INT><CNST> (ringing)</CNST>,\n"
         "  ringPattern = <INT>2</INT>,\n"
         "  ringVolume.volAbs = <INT>5</INT>,\n"
         "  extensions\n"
         "  { <REM>-- SEQUENCE -- </REM>\n"
         "\n"
         "  }\n"
         "}"},
    };
    for (const Vector& v : vectors) CheckVector<SetRingerStatusArgument>(v);
  }
  {
    const Vector vectors[] = {
        {"05 00", "noData NULL", "noData<NULL> NULL</NULL>"},
    };
    for (const Vector& v : vectors) CheckVector<SetSpeakerVolumeResult>(v);
  }
  {
    const Vector vectors[] = {
        {"30 15 30 11 30 0F 04 01 01 0A 01 00 80 01 03 81 01 01 82 01 07 7E 00",
         "{ -- SEQUENCE -- \n"
         "  ringerStatusList\n"
         "  { -- SEQUENCE OF --\n"
         "    { -- SEQUENCE -- \n"
         "      ringer = '01'H,\n"
         "      ringMode = 0 (ringing),\n"
         "      ringCount = 3,\n"
         "      ringPattern = 1,\n"
         "      ringVolAbs = 7\n"
         "    }\n"
         "  },\n"
         "  extensions\n"
         "  { -- SEQUENCE -- \n"
         "\n"
         "  }\n"
         "}",
         "{ <REM>-- SEQUENCE -- </REM>\n"
         "  ringerStatusList\n"
         "  { <REM>-- SEQUENCE OF --</REM>\n"
         "    { <REM>-- SEQUENCE -- </REM>\n"
         "      ringer = <OCTH>'01'H</OCTH>,\n"
         "      ringMode = <INT>0</INT><CNST> (ringing)</CNST>,\n"
         "      ringCount = <INT>3</INT>,\n"
         "      ringPattern = <INT>1</INT>,\n"
         "      ringVolAbs = <INT>7</INT>\n"
         "    }\n"
         "  },\n"
         "  extensions\n"
         "  { <REM>-- SEQUENCE -- </REM>\n"
         "\n"
         "  }\n"
         "}"},
    };
    for (const Vector& v : vectors) CheckVector<GetRingerStatusResult>(v);
  }
  {
    const Vector vectors[] = {
        {"30 14 30 05 80 03 31 30 30 0A 01 01 01 01 FF 30 05 80 03 32 30 30",
         "{ -- SEQUENCE -- \n"
         "  device\n"
         "  { -- SEQUENCE -- \n"
         "    deviceIdentifier.dialingNumber = \"100\" '31 30 30'H\n"
         "  },\n"
         "  forwardingType = 1 (forwardBusy),\n"
         "  activateForward = TRUE,\n"
         "  forwardDN\n"
         "  { -- SEQUENCE -- \n"
         "    deviceIdentifier.dialingNumber = \"200\" '32 30 30'H\n"
         "  }\n"
         "}",
         "{ <REM>-- SEQUENCE -- </REM>\n"
         "  device\n"
         "  { <REM>-- SEQUENCE -- </REM>\n"
         "    deviceIdentifier.dialingNumber = <OCTA>\"100\" </OCTA><OCTH>'31 30 30'H</OCTH>\n"
         "  },\n"
         "  forwardingType = <INT>1</INT><CNST> (forwardBusy)</CNST>,\n"
         "  activateForward = TRUE,\n"
         "  forwardDN\n"
         "  { <REM>-- SEQUENCE -- </REM>\n"
         "    deviceIdentifier.dialingNumber = <OCTA>\"200\" </OCTA><OCTH>'32 30 30'H</OCTH>\n"
         "  }\n"
         "}"},
    };
    for (const Vector& v : vectors) CheckVector<SetForwardingArgument>(v);
  }
  {
    const Vector vectors[] = {
        {"30 1B 30 05 80 03 31 30 30 0A 01 00 82 02 34 32 83 04 31 32 33 34 30 05 80 03 32 30 30",
         "{ -- SEQUENCE -- \n"
         "  device\n"
         "  { -- SEQUENCE -- \n"
         "    deviceIdentifier.dialingNumber = \"100\" '31 30 30'H\n"
         "  },\n"
         "  requestedAgentState = 0 (loggedOn),\n"
         "  agentID = \"42\" '34 32'H,\n"
         "  password = \"****\",\n"
         "  group\n"
         "  { -- SEQUENCE -- \n"
         "    deviceIdentifier.dialingNumber = \"200\" '32 30 30'H\n"
         "  }\n"
         "}",
         "{ <REM>-- SEQUENCE -- </REM>\n"
         "  device\n"
         "  { <REM>-- SEQUENCE -- </REM>\n"
         "    deviceIdentifier.dialingNumber = <OCTA>\"100\" </OCTA><OCTH>'31 30 30'H</OCTH>\n"
         "  },\n"
         "  requestedAgentState = <INT>0</INT><CNST> (loggedOn)</CNST>,\n"
         "  agentID = <OCTA>\"42\" </OCTA><OCTH>'34 32'H</OCTH>,\n"
         "  password = <OCTA>\"****\"</OCTA>,\n"
         "  group\n"
         "  { <REM>-- SEQUENCE -- </REM>\n"
         "    deviceIdentifier.dialingNumber = <OCTA>\"200\" </OCTA><OCTH>'32 30 30'H</OCTH>\n"
         "  }\n"
         "}"},
        {"30 0A 30 05 80 03 31 30 30 0A 01 07",
         "{ -- SEQUENCE -- \n"
         "  device\n"
         "  { -- SEQUENCE -- \n"
         "    deviceIdentifier.dialingNumber = \"100\" '31 30 30'H\n"
         "  },\n"
         "  requestedAgentState = 7\n"
         "}",
         "{ <REM>-- SEQUENCE -- </REM>\n"
         "  device\n"
         "  { <REM>-- SEQUENCE -- </REM>\n"
         "    deviceIdentifier.dialingNumber = <OCTA>\"100\" </OCTA><OCTH>'31 30 30'H</OCTH>\n"
         "  },\n"
         "  requestedAgentState = <INT>7</INT><CNST></CNST>\n"
         "}"},
    };
    for (const Vector& v : vectors) CheckVector<SetAgentStateArgument>(v);
  }
  {
    const Vector vectors[] = {
        {"30 1D 30 1B 30 0A 01 01 FF 30 05 30 03 0A 01 02 30 0D 04 01 41 01 01 00 30 05 30 03 0A "
         "01 00",
         "{ -- SEQUENCE -- \n"
         "  agentStateList\n"
         "  { -- SEQUENCE OF --\n"
         "    { -- SEQUENCE -- \n"
         "      loggedOnState = TRUE,\n"
         "      agentInfo\n"
         "      { -- SEQUENCE OF --\n"
         "        { -- SEQUENCE -- \n"
         "          agentState = 2 (agentReady)\n"
         "        }\n"
         "      }\n"
         "    }, \n"
         "    { -- SEQUENCE -- \n"
         "      agentID = \"A\" '41'H,\n"
         "      loggedOnState = FALSE,\n"
         "      agentInfo\n"
         "      { -- SEQUENCE OF --\n"
         "        { -- SEQUENCE -- \n"
         "          agentState = 0 (agentNotReady)\n"
         "        }\n"
         "      }\n"
         "    }\n"
         "  }\n"
         "}",
         "{ <REM>-- SEQUENCE -- </REM>\n"
         "  agentStateList\n"
         "  { <REM>-- SEQUENCE OF --</REM>\n"
         "    { <REM>-- SEQUENCE -- </REM>\n"
         "      loggedOnState = TRUE,\n"
         "      agentInfo\n"
         "      { <REM>-- SEQUENCE OF --</REM>\n"
         "        { <REM>-- SEQUENCE -- </REM>\n"
         "          agentState = <INT>2</INT><CNST> (agentReady)</CNST>\n"
         "        }\n"
         "      }\n"
         "    }, \n"
         "    { <REM>-- SEQUENCE -- </REM>\n"
         "      agentID = <OCTA>\"A\" </OCTA><OCTH>'41'H</OCTH>,\n"
         "      loggedOnState = FALSE,\n"
         "      agentInfo\n"
         "      { <REM>-- SEQUENCE OF --</REM>\n"
         "        { <REM>-- SEQUENCE -- </REM>\n"
         "          agentState = <INT>0</INT><CNST> (agentNotReady)</CNST>\n"
         "        }\n"
         "      }\n"
         "    }\n"
         "  }\n"
         "}"},
    };
    for (const Vector& v : vectors) CheckVector<GetAgentStateResult>(v);
  }
  {
    const Vector vectors[] = {
        {"30 05 0A 01 02 7E 00",
         "{ -- SEQUENCE -- \n"
         "  pendingAgentState = 2 (agentReady),\n"
         "  extensions\n"
         "  { -- SEQUENCE -- \n"
         "\n"
         "  }\n"
         "}",
         "{ <REM>-- SEQUENCE -- </REM>\n"
         "  pendingAgentState = <INT>2</INT><CNST> (agentReady)</CNST>,\n"
         "  extensions\n"
         "  { <REM>-- SEQUENCE -- </REM>\n"
         "\n"
         "  }\n"
         "}"},
    };
    for (const Vector& v : vectors) CheckVector<SetAgentStateResult>(v);
  }
  {
    const Vector vectors[] = {
        {"30 10 30 05 80 03 31 30 30 30 05 80 03 32 30 30 7E 00",
         "{ -- SEQUENCE -- \n"
         "  originatingDevice\n"
         "  { -- SEQUENCE -- \n"
         "    deviceIdentifier.dialingNumber = \"100\" '31 30 30'H\n"
         "  },\n"
         "  targetDevice\n"
         "  { -- SEQUENCE -- \n"
         "    deviceIdentifier.dialingNumber = \"200\" '32 30 30'H\n"
         "  },\n"
         "  extensions\n"
         "  { -- SEQUENCE -- \n"
         "\n"
         "  }\n"
         "}",
         "{ <REM>-- SEQUENCE -- </REM>\n"
         "  originatingDevice\n"
         "  { <REM>-- SEQUENCE -- </REM>\n"
         "    deviceIdentifier.dialingNumber = <OCTA>\"100\" </OCTA><OCTH>'31 30 30'H</OCTH>\n"
         "  },\n"
         "  targetDevice\n"
         "  { <REM>-- SEQUENCE -- </REM>\n"
         "    deviceIdentifier.dialingNumber = <OCTA>\"200\" </OCTA><OCTH>'32 30 30'H</OCTH>\n"
         "  },\n"
         "  extensions\n"
         "  { <REM>-- SEQUENCE -- </REM>\n"
         "\n"
         "  }\n"
         "}"},
    };
    for (const Vector& v : vectors) CheckVector<CancelCallBackArgument>(v);
  }
  {
    const Vector vectors[] = {
        {"30 0A 30 05 80 03 31 30 30 04 01 01",
         "{ -- SEQUENCE -- \n"
         "  device\n"
         "  { -- SEQUENCE -- \n"
         "    deviceIdentifier.dialingNumber = \"100\" '31 30 30'H\n"
         "  },\n"
         "  auditoryApparatus = '01'H\n"
         "}",
         "{ <REM>-- SEQUENCE -- </REM>\n"
         "  device\n"
         "  { <REM>-- SEQUENCE -- </REM>\n"
         "    deviceIdentifier.dialingNumber = <OCTA>\"100\" </OCTA><OCTH>'31 30 30'H</OCTH>\n"
         "  },\n"
         "  auditoryApparatus = <OCTH>'01'H</OCTH>\n"
         "}"},
    };
    for (const Vector& v : vectors) CheckVector<GetSpeakerVolumeArgument>(v);
  }
  {
    const Vector vectors[] = {
        {"30 09 0A 01 02 80 01 03 81 01 05",
         "{ -- SEQUENCE -- \n"
         "  agentState = 2 (agentReady),\n"
         "  pendingAgentState = 3 (agentWorkingAfterCall),\n"
         "  agentStateCondition = 5\n"
         "}",
         "{ <REM>-- SEQUENCE -- </REM>\n"
         "  agentState = <INT>2</INT><CNST> (agentReady)</CNST>,\n"
         "  pendingAgentState = <INT>3</INT><CNST> (agentWorkingAfterCall)</CNST>,\n"
         "  agentStateCondition = <INT>5</INT><CNST></CNST>\n"
         "}"},
    };
    for (const Vector& v : vectors) CheckVector<AgentInfo>(v);
  }
}

}  // namespace
}  // namespace CSTA3V6::testing
