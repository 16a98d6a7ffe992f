// Monitor cross-reference IDs, monitor filters, call states and the snapshot entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_call_control.h"
#include "csta/asn1/csta_connection_states.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_media_services.h"
#include "csta/asn1/csta_status_reporting.h"
#include "csta/asn1/tests/codec_test_util.h"
#include "csta/asn1/tests/type_cases.h"
#include "csta/runtime/asn.h"

namespace CSTA3V6::testing {
namespace {

TEST(MonitorCrossRefID, EncodesUnderItsApplicationTag) {
  MonitorCrossRefID id;
  id.Set("\x00\x00\x00\x01", 4);
  EXPECT_EQ(EncodeHex(id), "55 04 00 00 00 01");

  MonitorCrossRefID constructed;
  ASSERT_TRUE(Decode(constructed, Hex("75 06 04 04 00 00 00 01")).ok);
  EXPECT_TRUE(constructed == id);
  ExpectRefused<MonitorCrossRefID>("04 04 00 00 00 01",
                                   "MonitorCrossRefID::BDec: ERROR - wrong tag");
  EXPECT_EQ(PrintText(id), " = '00 00 00 01'H");
}

TEST(MonitorFilter, EncodesPresentFiltersInWireOrder) {
  MonitorFilter f;
  EXPECT_EQ(EncodeHex(f), "30 00");
  f.callControl = new CallControlEvents;
  EXPECT_EQ(EncodeHex(f), "30 06 80 04 06 00 00 00");
  f.callControl->SetBit(5);  // established
  f.voiceUnit = new VoiceUnitEvents;
  f.voiceUnit->SetBit(0);  // stop
  EXPECT_EQ(EncodeHex(f), "30 0A 80 04 06 04 00 00 85 02 01 80");

  MonitorFilter m;
  m.private_ = new VendorSpecEvents;
  m.maintenance = new DeviceMaintenanceEvents;
  EXPECT_EQ(EncodeHex(m), "30 08 83 02 05 00 84 02 07 00");
}

TEST(MonitorFilter, DecodesEveryFilterInPrimitiveOrConstructedForm) {
  MonitorFilter none;
  ASSERT_TRUE(Decode(none, Hex("30 00")).ok);
  EXPECT_EQ(none.callControl, nullptr);
  EXPECT_EQ(none.private_, nullptr);

  ExpectRoundTrip<MonitorFilter>(
      "30 24 80 04 06 00 00 40 86 02 03 08 87 02 06 40 88 03 05 00 20 89 03 02 00 04"
      " 83 02 05 20 85 02 01 02 84 02 07 80");
  MonitorFilter c;
  const Decoded d = Decode(c, Hex("30 80 A7 80 03 02 06 C0 00 00 A4 04 03 02 07 80 00 00"));
  ASSERT_TRUE(d.ok) << d.error;
  ASSERT_NE(c.mediaAttachment, nullptr);
  EXPECT_TRUE(c.mediaAttachment->GetBit(0));
  EXPECT_TRUE(c.mediaAttachment->GetBit(1));
  ASSERT_NE(c.private_, nullptr);
  EXPECT_TRUE(c.private_->GetBit(0));
  EXPECT_EQ(c.callControl, nullptr);
}

TEST(MonitorFilter, KeepsTheBitCountThatArrives) {
  MonitorFilter f;
  ASSERT_TRUE(Decode(f, Hex("30 05 80 03 00 FF FF")).ok);
  ASSERT_NE(f.callControl, nullptr);
  EXPECT_EQ(f.callControl->bitLength, 16u);
  EXPECT_TRUE(f.callControl->GetBit(15));
  EXPECT_FALSE(f.callControl->GetBit(16));  // networkCapabilitiesChanged
  EXPECT_FALSE(f.callControl->GetBit(17));  // offered
  EXPECT_EQ(EncodeHex(f), "30 05 80 03 00 FF FF");

  MonitorFilter copy(f);
  EXPECT_EQ(copy.callControl->bitLength, 16u);
  MonitorFilter assigned;
  assigned.callControl = new CallControlEvents;
  assigned.voiceUnit = new VoiceUnitEvents;
  assigned = f;
  EXPECT_EQ(EncodeHex(assigned), "30 05 80 03 00 FF FF");
  EXPECT_EQ(assigned.voiceUnit, nullptr);
}

TEST(MonitorFilter, RefusesFiltersOutOfOrderOrUnknown) {
  const struct {
    const char* hex;
    const char* text;
  } cases[] = {
      {"30 08 84 02 07 00 83 02 05 00", "ERROR - Length discrepancy on sequence."},
      {"30 08 85 02 01 00 80 02 06 00", "ERROR - Length discrepancy on sequence."},
      {"30 04 81 02 07 00", "ERROR - Length discrepancy on sequence."},
      {"30 80 8A 02 07 00 00 00", ""},  // no end-of-contents where the filters end
      {"31 00", "MonitorFilter::BDec: ERROR - wrong tag"},
  };
  for (const auto& c : cases) ExpectRefused<MonitorFilter>(c.hex, c.text);
}

TEST(MonitorFilter, PrintsOnlyPresentFiltersWithoutALeadingComma) {
  MonitorFilter f;
  f.voiceUnit = new VoiceUnitEvents;
  f.voiceUnit->SetBit(0);
  EXPECT_EQ(PrintText(f),
            "{ -- SEQUENCE -- \n"
            "  voiceUnit = '1000000'B -- NrBits = 7 --\n"
            "  { -- true bits -- \n"
            "    stop\n"
            "  }\n"
            "}");
  f.logicalDeviceFeature = new LogicalDeviceFeatureEvents;
  EXPECT_EQ(
      PrintText(f, true),
      "{ <REM>-- SEQUENCE -- </REM>\n"
      "  logicalDeviceFeature = <BITS>'00000000000000'B</BITS><REM> -- NrBits = 14 --</REM>,\n"
      "  voiceUnit = <BITS>'1000000'B</BITS><REM> -- NrBits = 7 --</REM>\n"
      "  { <REM>-- true bits -- </REM>\n"
      "    <TBIT>stop</TBIT>\n"
      "  }\n"
      "}");
}

TEST(EventBitStrings, PrintNamesInDeclarationOrder) {
  CallControlEvents cc;
  cc.SetBit(15);
  cc.SetBit(0);
  DeviceMaintenanceEvents dm;
  dm.SetBit(0);
  dm.SetBit(1);
  dm.SetBit(2);
  MonitorMediaClass mc;
  EXPECT_EQ(mc.bitLength, 5u);
  mc.SetBit(3);
  mc.SetBit(4);
  const struct {
    const AsnType& value;
    const char* text;
  } cases[] = {
      {cc,
       " = '100000000000000100'B -- NrBits = 18 --\n{ -- true bits -- \n"
       "  bridged,\n  callCleared\n}"},
      {dm,
       " = '111'B -- NrBits = 3 --\n{ -- true bits -- \n"
       "  backInService,\n  deviceCapabilityChanged,\n  outOfService\n}"},
      {mc, " = '00011'B -- NrBits = 5 --\n{ -- true bits -- \n  audio,\n  other\n}"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintText(c.value), c.text);
}

TEST(CallState, EncodesEachAlternative) {
  CallState simple;
  simple.choiceId = CallState::simpleCallStateCid;
  simple.value = new SimpleCallState(51);  // callEstablished
  EXPECT_EQ(EncodeHex(simple), "81 01 33");

  CallState unknown;
  unknown.choiceId = CallState::unknownCid;
  unknown.value = new AsnNull;
  EXPECT_EQ(EncodeHex(unknown), "82 00");

  CallState compound;
  auto* states = new AsnList<LocalConnectionState>;
  states->Append()->Set(3);  // connected
  states->Append()->Set(4);  // hold
  compound.value = states;
  EXPECT_EQ(compound.choiceId, CallState::compoundCallStateCid);
  EXPECT_EQ(EncodeHex(compound), "A0 06 4E 01 03 4E 01 04");

  CallState empty;
  EXPECT_EQ(EncodeHex(empty), "");
}

TEST(CallState, DecodesCompoundStatesInOrderWhateverTheirTag) {
  CallState cs;
  ASSERT_TRUE(Decode(cs, Hex("A0 06 4E 01 03 0A 01 04")).ok);
  ASSERT_EQ(cs.choiceId, CallState::compoundCallStateCid);
  const auto* states = static_cast<const AsnList<LocalConnectionState>*>(cs.value);
  ASSERT_EQ(states->Count(), 2);
  EXPECT_EQ(states->At(0)->value, 3);
  EXPECT_EQ(states->At(1)->value, 4);
  EXPECT_EQ(EncodeHex(cs), "A0 06 4E 01 03 4E 01 04");

  ExpectRoundTrip<CallState>("81 01 33");
  ExpectRoundTrip<CallState>("82 00");
  ExpectRoundTrip<CallState>("A0 00");
  CallState indefinite;
  ASSERT_TRUE(Decode(indefinite, Hex("A0 80 4E 01 05 00 00")).ok);
  EXPECT_EQ(EncodeHex(indefinite), "A0 03 4E 01 05");
}

TEST(CallState, RefusesTagsOfNoAlternative) {
  for (const char* hex : {"A1 03 0A 01 33", "A2 00", "01 01 00", "30 00"}) {
    ExpectRefused<CallState>(hex, "ERROR - unexpected tag in CHOICE");
  }
}

TEST(CallState, PrintsTheAlternativeAndItsStates) {
  const struct {
    const char* hex;
    const char* plain;
    const char* markup;
  } cases[] = {
      {"81 01 33", "simpleCallState = 51 (callEstablished)",
       "simpleCallState = <INT>51</INT><CNST> (callEstablished)</CNST>"},
      {"81 01 02", "simpleCallState = 2", "simpleCallState = <INT>2</INT><CNST></CNST>"},
      {"81 01 60", "simpleCallState = 96 (callBlocked)",
       "simpleCallState = <INT>96</INT><CNST> (callBlocked)</CNST>"},
      {"82 00", "unknown NULL", "unknown<NULL> NULL</NULL>"},
  };
  for (const auto& c : cases) {
    CallState cs;
    ASSERT_TRUE(Decode(cs, Hex(c.hex)).ok);
    EXPECT_EQ(PrintText(cs), c.plain);
    EXPECT_EQ(PrintText(cs, true), c.markup);
  }
}

TEST(SnapshotDeviceResponseInfo, EncodesConnectionAndCallState) {
  SnapshotDeviceResponseInfo info;
  info.connectionIdentifier = Make<ConnectionID>("6B 04 80 02 01 02");
  info.localCallState = Make<CallState>("81 01 23");  // callDelivered
  EXPECT_EQ(EncodeHex(info), "30 09 6B 04 80 02 01 02 81 01 23");

  info.servicesPermitted = new ServicesPermitted;
  info.mediaServiceInfoList = new AsnList<DeviceMediaInfoListSeq>;
  info.mediaServiceInfoList->Append();
  info.mediaCallCharacteristics = Make<MediaCallCharacteristics>("30 04 03 02 07 80");
  const std::string full =
      "30 2E 6B 04 80 02 01 02 81 01 23"
      " A0 19 03 05 07 00 00 00 00 03 02 03 00 03 02 06 00 03 03 07 00 00 03 03 04 00 00"
      " A1 02 30 00 A2 04 03 02 07 80";
  EXPECT_EQ(EncodeHex(info), full);
  ExpectRoundTrip<SnapshotDeviceResponseInfo>(full.c_str());
}

TEST(SnapshotDeviceResponseInfo, RefusesMissingMandatoryElements) {
  const struct {
    const char* hex;
    const char* text;
  } cases[] = {
      {"30 09 6B 04 80 02 01 02 0A 01 23",
       "ERROR - SEQUENCE is missing non-optional elmt 'localCallState'."},
      {"30 03 81 01 23", "ERROR - SEQUENCE is missing non-optional elmt 'connectionIdentifier'."},
      {"30 09 6B 04 80 02 01 02 A1 01 23",
       "ERROR - SEQUENCE is missing non-optional elmt 'localCallState'."},
      {"30 0B 6B 04 80 02 01 02 81 01 23 A3 00", "ERROR - Length discrepancy on sequence."},
      {"30 11 6B 04 80 02 01 02 81 01 23 A2 04 03 02 07 80 A1 00",
       "ERROR - Length discrepancy on sequence."},
      {"31 00", "SnapshotDeviceResponseInfo::BDec: ERROR - wrong tag"},
  };
  for (const auto& c : cases) ExpectRefused<SnapshotDeviceResponseInfo>(c.hex, c.text);
}

TEST(SnapshotCallResponseInfo, EncodesWithAndWithoutConnectionState) {
  SnapshotCallResponseInfo info;
  info.deviceOnCall = Make<SubjectDeviceID>("63 07 30 05 80 03 31 32 33");
  EXPECT_EQ(EncodeHex(info), "30 09 63 07 30 05 80 03 31 32 33");
  info.localConnectionState = new LocalConnectionState(3);  // connected
  EXPECT_EQ(EncodeHex(info), "30 0C 63 07 30 05 80 03 31 32 33 4E 01 03");

  ExpectRoundTrip<SnapshotCallResponseInfo>(
      "30 1C 63 07 30 05 80 03 31 32 33 6B 04 80 02 01 02 4E 01 03 A1 08 30 06 80 01 00 81 01 02");
}

TEST(SnapshotCallResponseInfo, RefusesMissingDeviceAndStrayElements) {
  const struct {
    const char* hex;
    const char* text;
  } cases[] = {
      {"30 05 6B 03 80 01 01", "ERROR - SEQUENCE is missing non-optional elmt 'deviceOnCall'."},
      {"30 0C 63 07 30 05 80 03 31 32 33 6E 01 03", "ERROR - Length discrepancy on sequence."},
      {"30 0D 63 07 30 05 80 03 31 32 33 A1 00 A0 00", "ERROR - Length discrepancy on sequence."},
      {"30 10 63 07 30 05 80 03 31 32 33 A1 05 30 03 81 01 02",
       "ERROR - SEQUENCE is missing non-optional elmt 'mediaServiceType'."},
      {"A0 00", "SnapshotCallResponseInfo::BDec: ERROR - wrong tag"},
  };
  for (const auto& c : cases) ExpectRefused<SnapshotCallResponseInfo>(c.hex, c.text);
}

TEST(SnapshotCallResponseInfo, PrintsDeviceAndState) {
  SnapshotCallResponseInfo info;
  ASSERT_TRUE(Decode(info, Hex("30 0C 63 07 30 05 80 03 31 32 33 4E 01 03")).ok);
  EXPECT_EQ(PrintText(info),
            "{ -- SEQUENCE -- \n"
            "  deviceOnCall.deviceIdentifier\n"
            "  { -- SEQUENCE -- \n"
            "    deviceIdentifier.dialingNumber = \"123\" '31 32 33'H\n"
            "  },\n"
            "  localConnectionState = 3 (connected)\n"
            "}");
}

TEST(MediaInfoEntries, EncodeAndRefuse) {
  CallMediaInfoListSeq call;
  call.mediaServiceType = 0;  // cstaVoiceUnit
  EXPECT_EQ(EncodeHex(call), "30 03 80 01 00");
  call.mediaServiceVersion = new AsnInt(2);
  EXPECT_EQ(EncodeHex(call), "30 06 80 01 00 81 01 02");
  ExpectRoundTrip<CallMediaInfoListSeq>(
      "30 15 80 01 09 81 01 02 82 02 41 42 83 01 07 A4 06 0A 01 02 02 01 01");
  CallMediaInfoListSeq constructed;
  ASSERT_TRUE(Decode(constructed, Hex("30 0F 80 01 00 A2 04 04 02 41 42 A3 04 04 02 43 44")).ok);
  EXPECT_EQ(EncodeHex(constructed), "30 0B 80 01 00 82 02 41 42 83 02 43 44");

  DeviceMediaInfoListSeq device;
  EXPECT_EQ(EncodeHex(device), "30 00");
  device.mediaStreamID = new AsnOcts;
  device.mediaStreamID->Set("\x01", 1);
  EXPECT_EQ(EncodeHex(device), "30 03 04 01 01");
  ExpectRoundTrip<DeviceMediaInfoListSeq>("30 08 04 01 01 30 03 02 01 02");
  ExpectRoundTrip<DeviceMediaInfoListSeq>("30 05 30 03 02 01 02");

  ExpectRefused<CallMediaInfoListSeq>(
      "30 03 81 01 02", "ERROR - SEQUENCE is missing non-optional elmt 'mediaServiceType'.");
  ExpectRefused<CallMediaInfoListSeq>("30 06 80 01 00 A1 01 02",
                                      "ERROR - Length discrepancy on sequence.");
  ExpectRefused<CallMediaInfoListSeq>("30 05 80 01 00 84 00",
                                      "ERROR - Length discrepancy on sequence.");
  ExpectRefused<CallMediaInfoListSeq>("31 00", "CallMediaInfoListSeq::BDec: ERROR - wrong tag");
  ExpectRefused<DeviceMediaInfoListSeq>("30 08 30 03 02 01 02 04 01 01",
                                        "ERROR - Length discrepancy on sequence.");
  ExpectRefused<DeviceMediaInfoListSeq>("A1 00", "DeviceMediaInfoListSeq::BDec: ERROR - wrong tag");
}

TEST(MediaInfoEntries, PrintTheirPresentElements) {
  DeviceMediaInfoListSeq device;
  ASSERT_TRUE(Decode(device, Hex("30 05 30 03 02 01 02")).ok);
  EXPECT_EQ(PrintText(device),
            "{ -- SEQUENCE -- \n"
            "  connectionInformation\n"
            "  { -- SEQUENCE -- \n"
            "    numberOfChannels = 2\n"
            "  }\n"
            "}");
  CallMediaInfoListSeq call;
  ASSERT_TRUE(Decode(call, Hex("30 06 80 01 00 81 01 02")).ok);
  EXPECT_EQ(PrintText(call, true),
            "{ <REM>-- SEQUENCE -- </REM>\n"
            "  mediaServiceType = <INT>0</INT><CNST> (cstaVoiceUnit)</CNST>,\n"
            "  mediaServiceVersion = <INT>2</INT>\n"
            "}");
}

TEST(SnapshotLists, EncodeAndDecodeEmptyAndFilled) {
  AsnList<SnapshotDeviceResponseInfo> devices;
  EXPECT_EQ(EncodeHex(devices), "30 00");
  ASSERT_TRUE(Decode(devices, Hex("30 00")).ok);
  EXPECT_EQ(devices.Count(), 0);
  ExpectRoundTrip<AsnList<SnapshotDeviceResponseInfo>>(
      "30 15 30 09 6B 04 80 02 01 02 81 01 23 30 08 6B 04 80 02 01 03 82 00");
  ExpectRoundTrip<AsnList<SnapshotCallResponseInfo>>(
      "30 16 30 09 63 07 30 05 80 03 31 32 33 30 09 63 07 30 05 80 03 34 35 36");
  ExpectRoundTrip<AsnList<CallMediaInfoListSeq>>("30 0A 30 03 80 01 00 30 03 80 01 01");
  ExpectRoundTrip<AsnList<DeviceMediaInfoListSeq>>("30 04 30 00 30 00");
  ExpectRoundTrip<AsnList<LocalConnectionState>>("30 06 4E 01 01 4E 01 02");
  ExpectRefused<AsnList<SnapshotDeviceResponseInfo>>("A0 00", "");
}

// A snapshot entry whose mandatory element is absent is never sent: the encode fails instead.
TEST(StatusReportingTypes, MissingMandatoryElementsFailTheEncode) {
  SnapshotDeviceResponseInfo noState;
  noState.connectionIdentifier = Make<ConnectionID>("6B 04 80 02 01 02");
  SnapshotDeviceResponseInfo noConnection;
  noConnection.localCallState = Make<CallState>("82 00");
  SnapshotCallResponseInfo noDevice;
  noDevice.localConnectionState = new LocalConnectionState(3);
  EXPECT_TRUE(Encode(noState).writeError);
  EXPECT_TRUE(Encode(noConnection).writeError);
  EXPECT_TRUE(Encode(noDevice).writeError);
}

TEST(StatusReportingTypes, DeepCopiesOutliveTheirSource) {
  ExpectDeepCopy<MonitorCrossRefID>("55 04 00 00 00 01", "55 00");
  ExpectDeepCopy<MonitorFilter>(
      "30 24 80 04 06 00 00 40 86 02 03 08 87 02 06 40 88 03 05 00 20 89 03 02 00 04"
      " 83 02 05 20 85 02 01 02 84 02 07 80",
      "30 04 85 02 01 80");
  ExpectDeepCopy<CallState>("A0 09 4E 01 03 4E 01 04 4E 01 01", "81 01 33");
  ExpectDeepCopy<CallState>("81 01 33", "A0 03 4E 01 03");
  ExpectDeepCopy<CallState>("82 00", "81 01 33");
  ExpectDeepCopy<CallMediaInfoListSeq>(
      "30 15 80 01 09 81 01 02 82 02 41 42 83 01 07 A4 06 0A 01 02 02 01 01", "30 03 80 01 00");
  ExpectDeepCopy<DeviceMediaInfoListSeq>("30 08 04 01 01 30 03 02 01 02", "30 00");
  ExpectDeepCopy<SnapshotDeviceResponseInfo>(
      "30 36 6B 04 80 02 01 02 A0 06 4E 01 03 4E 01 04"
      " A0 19 03 05 07 00 00 00 00 03 02 03 00 03 02 06 00 03 03 07 00 00 03 03 04 00 00"
      " A1 05 30 03 04 01 01 A2 04 03 02 07 80",
      "30 09 6B 04 80 02 01 02 81 01 23");
  ExpectDeepCopy<SnapshotCallResponseInfo>(
      "30 1C 63 07 30 05 80 03 31 32 33 6B 04 80 02 01 02 4E 01 03 A1 08 30 06 80 01 00 81 01 02",
      "30 09 63 07 30 05 80 03 34 35 36");
  ExpectDeepCopy<AsnList<SnapshotDeviceResponseInfo>>(
      "30 15 30 09 6B 04 80 02 01 02 81 01 23 30 08 6B 04 80 02 01 03 82 00", "30 00");
  ExpectDeepCopy<AsnList<SnapshotCallResponseInfo>>("30 0B 30 09 63 07 30 05 80 03 31 32 33",
                                                    "30 00");
}

TEST(SnapshotDeviceResponseInfo, CopyOwnsItsCompoundCallState) {
  auto* source = Make<SnapshotDeviceResponseInfo>("30 0B 6B 04 80 02 01 02 A0 03 4E 01 03");
  auto* target = new SnapshotDeviceResponseInfo(*source);
  ASSERT_NE(target->localCallState->value, source->localCallState->value);
  delete target;
  const auto* states =
      static_cast<const AsnList<LocalConnectionState>*>(source->localCallState->value);
  ASSERT_EQ(states->Count(), 1);
  EXPECT_EQ(states->At(0)->value, 3);
  EXPECT_EQ(EncodeHex(*source), "30 0B 6B 04 80 02 01 02 A0 03 4E 01 03");
  delete source;
}

}  // namespace
}  // namespace CSTA3V6::testing
