// Capability lists at full size, the encodings of single elements and thresholds, and the lists
// that the device information, device list, snapshot and routeing types hold: deep copies that
// outlive their source and removal from them.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "csta/asn1/csta_capability_bits_cdr_escape.h"
#include "csta/asn1/csta_capability_bits_io.h"
#include "csta/asn1/csta_capability_bits_logical.h"
#include "csta/asn1/csta_capability_bits_physical_events.h"
#include "csta/asn1/csta_capability_bits_routeing_physical.h"
#include "csta/asn1/csta_capability_bits_voice_unit.h"
#include "csta/asn1/csta_capability_lists.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_get_logical_device_information.h"
#include "csta/asn1/csta_get_switching_function_caps.h"
#include "csta/asn1/csta_route_select_request.h"
#include "csta/asn1/csta_snapshot_device_data.h"
#include "csta/asn1/csta_switching_function_devices.h"
#include "csta/asn1/tests/codec_test_util.h"
#include "csta/asn1/tests/type_cases.h"

namespace CSTA3V6::testing {
namespace {

// Gives every member a newly constructed value.
template <class... P>
void Fill(P*&... members) {
  ((members = new P), ...);
}

// tag, then the definite length of body (under 128 octets), then body; all as hex text.
std::string Tlv(const char* tag, const std::string& body) {
  char len[8];
  std::snprintf(len, sizeof len, " %02X", static_cast<unsigned>(Hex(body.c_str()).size()));
  return std::string(tag) + len + (body.empty() ? "" : " " + body);
}

struct FullList {
  const char* name;
  std::function<Bytes()> full;   // every element present, as constructed
  std::function<Bytes()> empty;  // a new list
  std::function<Decoded(const Bytes&, std::string&)> decodeAndEncode;
  unsigned content;  // octets of the full list's content
};

template <class T>
std::function<Decoded(const Bytes&, std::string&)> DecodesTo() {
  return [](const Bytes& in, std::string& encoded) {
    T value;
    const Decoded d = Decode(value, in);
    encoded = EncodeHex(value);
    return d;
  };
}

template <class T>
std::function<Bytes()> New() {
  return [] { return Encode(T()).bytes; };
}

TEST(CapabilityListSizes, EveryElementAtItsConstructedSizeGivesTheListsLength) {
  const FullList cases[] = {
      {"logical services",
       [] {
         LogicalServList l;
         Fill(l.callBackNonCallRel, l.callBackMsgNonCallRel, l.cancelCallBack, l.cancelCallBackMsg,
              l.getAgentState, l.getAutoAnswer, l.getAutoWorkMode, l.getCallerIDStatus,
              l.getDoNotDisturb, l.getForwarding, l.getLastNumberDialed, l.getRouteingMode,
              l.setAgentState, l.setAutoAnswer, l.setAutoWorkMode, l.setCallerIDStatus,
              l.setDoNotDisturb, l.setForwarding, l.setRouteingMode);
         return Encode(l).bytes;
       },
       New<LogicalServList>(), DecodesTo<LogicalServList>(), 82},
      {"logical events",
       [] {
         LogicalEvtsList l;
         Fill(l.agentBusy, l.agentLoggedOff, l.agentLoggedOn, l.agentNotReady, l.agentReady,
              l.agentWorkingAfterCall, l.autoAnswer, l.autoWorkMode, l.callBack, l.callBackMessage,
              l.callerIDStatus, l.doNotDisturb, l.forwarding, l.routeingMode);
         return Encode(l).bytes;
       },
       New<LogicalEvtsList>(), DecodesTo<LogicalEvtsList>(), 58},
      {"physical device services",
       [] {
         PhysDevServList l;
         Fill(l.buttonPress, l.getAuditoryApparatusInfo, l.getButtonInformation, l.getDisplay,
              l.getHookSwitchStatus, l.getLampInfo, l.getLampMode, l.getMessageWaitingIndicator,
              l.getMicrophoneGain, l.getMicrophoneMute, l.getRingerStatus, l.getSpeakerMute,
              l.getSpeakerVolume, l.setButtonInformation, l.setDisplay, l.setHookSwitchStatus,
              l.setLampMode, l.setMessageWaitingIndicator, l.setMicrophoneGain, l.setMicrophoneMute,
              l.setRingerStatus, l.setSpeakerMute, l.setSpeakerVolume);
         return Encode(l).bytes;
       },
       New<PhysDevServList>(), DecodesTo<PhysDevServList>(), 121},
      {"physical device events",
       [] {
         PhysDevEvtsList l;
         Fill(l.buttonInformation, l.buttonPress, l.displayUpdated, l.hookswitch, l.lampMode,
              l.messageWaiting, l.microphoneGain, l.microphoneMute, l.ringerStatus, l.speakerMute,
              l.speakerVolume);
         return Encode(l).bytes;
       },
       New<PhysDevEvtsList>(), DecodesTo<PhysDevEvtsList>(), 69},
      {"i/o services",
       [] {
         IOServicesServList l;
         Fill(l.ioRegister, l.ioRegisterAbort, l.ioRegisterCancel, l.dataPathResumed,
              l.dataPathSuspended, l.fastData, l.resumeDataPath, l.sendBroadcastData, l.sendData,
              l.sendMulticastData, l.startDataPath, l.stopDataPath, l.suspendDataPath);
         return Encode(l).bytes;
       },
       New<IOServicesServList>(), DecodesTo<IOServicesServList>(), 55},
      {"data collection services",
       [] {
         DataCollectionServList l;
         Fill(l.dataCollected, l.dataCollectionResumed, l.dataCollectionSuspended,
              l.resumeDataCollection, l.startDataCollection, l.stopDataCollection,
              l.suspendDataCollection);
         return Encode(l).bytes;
       },
       New<DataCollectionServList>(), DecodesTo<DataCollectionServList>(), 34},
      {"voice unit services",
       [] {
         VoiceUnitServList l;
         Fill(l.concatenateMsg, l.deleteMsg, l.playMsg, l.queryVoiceAttrib, l.recordMsg,
              l.reposition, l.resume, l.review, l.setVoiceAttrib, l.stop, l.suspend,
              l.synthesizeMsg);
         return Encode(l).bytes;
       },
       New<VoiceUnitServList>(), DecodesTo<VoiceUnitServList>(), 54},
      {"voice unit events",
       [] {
         VoiceUnitEvtsList l;
         Fill(l.play, l.record, l.review, l.stop, l.suspendPlay, l.suspendRecord,
              l.voiceAttribChanged);
         return Encode(l).bytes;
       },
       New<VoiceUnitEvtsList>(), DecodesTo<VoiceUnitEvtsList>(), 28},
      {"CDR services",
       [] {
         CDRServList l;
         Fill(l.cdrNotification, l.cdrReport, l.sendStoredCDRs, l.startCDRTransmission,
              l.stopCDRTransmission);
         return Encode(l).bytes;
       },
       New<CDRServList>(), DecodesTo<CDRServList>(), 27},
      {"vendor-specific services",
       [] {
         VendorSpecificServList l;
         Fill(l.escapeRegister, l.escapeRegisterCancel, l.escapeRegisterAbort, l.escape,
              l.privateDataVersionSelection);
         return Encode(l).bytes;
       },
       New<VendorSpecificServList>(), DecodesTo<VendorSpecificServList>(), 20},
  };
  for (const FullList& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes full = c.full();
    ASSERT_EQ(full.size(), c.content + 2);  // the length takes one octet
    EXPECT_EQ(full[0], 0x30);
    EXPECT_EQ(full[1], c.content);
    std::string encoded;
    Decoded d = c.decodeAndEncode(full, encoded);
    EXPECT_TRUE(d.ok) << d.code << " " << d.error;
    EXPECT_EQ(d.bytesDecoded, full.size());
    EXPECT_EQ(encoded, ToHex(full));

    EXPECT_EQ(ToHex(c.empty()), "30 00");
    for (const char* none : {"30 00", "30 80 00 00"}) {
      d = c.decodeAndEncode(Hex(none), encoded);
      EXPECT_TRUE(d.ok) << none << ": " << d.code;
      EXPECT_EQ(encoded, "30 00") << none;
    }
  }
}

// n zero octets as hex text.
std::string Zeros(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += i ? " 00" : "00";
  return out;
}

struct ElementCase {
  const char* name;
  std::function<std::string()> encode;
  std::string expected;
};

TEST(CapabilityListSizes, SingleElementsEncodeWithTheirBitCount) {
  const ElementCase cases[] = {
      {"setLampMode, 208 bits",
       [] {
         PhysDevServList l;
         l.setLampMode = new SetLampMode;
         return EncodeHex(l);
       },
       "30 1D 90 1B 00 " + Zeros(26)},
      {"lampMode, 206 bits",
       [] {
         PhysDevEvtsList l;
         l.lampMode = new LampMode;
         return EncodeHex(l);
       },
       "30 1D 84 1B 02 " + Zeros(26)},
      {"hookswitch with its bit set",
       [] {
         PhysDevEvtsList l;
         l.hookswitch = new Hookswitch;
         l.hookswitch->SetBit(0);
         return EncodeHex(l);
       },
       "30 04 83 02 07 80"},
      {"cdrReport, 57 bits",
       [] {
         CDRServList l;
         l.cdrReport = new CdrReport;
         return EncodeHex(l);
       },
       "30 0B 81 09 07 " + Zeros(8)},
      {"dataCollected, 44 bits",
       [] {
         DataCollectionServList l;
         l.dataCollected = new DataCollected;
         return EncodeHex(l);
       },
       "30 09 80 07 04 " + Zeros(6)},
      {"privateDataVersionSelection, 1 bit",
       [] {
         VendorSpecificServList l;
         l.privateDataVersionSelection = new PrivateDataVersionSelection;
         return EncodeHex(l);
       },
       "30 04 84 02 07 00"},
      {"privateEvent, no bits",
       [] {
         VendorSpecificEvtsList l;
         l.privateEvent = new AsnBits;
         return EncodeHex(l);
       },
       "30 03 80 01 00"},
  };
  for (const ElementCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.encode(), ToHex(Hex(c.expected.c_str())));
  }
}

TEST(CapabilityListSizes, ReceivedBitCountsAreKept) {
  const struct {
    const char* name;
    std::function<Decoded(const Bytes&, std::string&)> decodeAndEncode;
    const char* hex;
  } cases[] = {
      {"private event, no bits", DecodesTo<VendorSpecificEvtsList>(), "30 03 80 01 00"},
      {"private event, 3 bits", DecodesTo<VendorSpecificEvtsList>(), "30 04 80 02 05 A0"},
      {"private event, 40 bits", DecodesTo<VendorSpecificEvtsList>(),
       "30 08 80 06 00 01 02 03 04 05"},
      {"ioRegister, 16 bits", DecodesTo<IOServicesServList>(), "30 05 80 03 00 FF 01"},
      {"cdrReport, 8 bits", DecodesTo<CDRServList>(), "30 04 81 02 00 81"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string encoded;
    const Decoded d = c.decodeAndEncode(Hex(c.hex), encoded);
    EXPECT_TRUE(d.ok) << d.code << " " << d.error;
    EXPECT_EQ(encoded, c.hex);
  }
}

TEST(Thresholds, SingleValuesTakeTheShortestTwosComplementForm) {
  const struct {
    int value;
    const char* element;
  } cases[] = {
      {0, "02 01 00"},
      {127, "02 01 7F"},
      {128, "02 02 00 80"},
      {-1, "02 01 FF"},
      {-128, "02 01 80"},
      {-129, "02 02 FF 7F"},
      {32768, "02 03 00 80 00"},
      {INT_MIN, "02 04 80 00 00 00"},
      {INT_MAX, "02 04 7F FF FF FF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    FilterThreshold thresholds;
    thresholds.getLogicalDeviceInformation = c.value;
    std::string rest;
    for (int i = 1; i < 145; ++i) rest += " 02 01 00";
    const unsigned content = static_cast<unsigned>(Hex(c.element).size() + 144 * 3);
    char head[32];
    std::snprintf(head, sizeof head, "30 82 %02X %02X ", content >> 8, content & 0xFF);
    const std::string wire = head + std::string(c.element) + rest;
    EXPECT_EQ(EncodeHex(thresholds), wire);

    FilterThreshold back;
    ASSERT_TRUE(Decode(back, Hex(wire.c_str())).ok);
    EXPECT_EQ(back.getLogicalDeviceInformation, c.value);

    MaxLengthParameters lengths;
    lengths.accountInfo = c.value;
    std::string lengthsRest;
    for (int i = 1; i < 12; ++i) lengthsRest += " 02 01 00";
    EXPECT_EQ(EncodeHex(lengths), ToHex(Hex(Tlv("30", c.element + lengthsRest).c_str())));
  }
}

// Device identifiers "<digits>" as dialling numbers, concatenated.
std::string Devices(std::initializer_list<const char*> digits) {
  std::string out;
  for (const char* d : digits) {
    std::string octets;
    for (const char* p = d; *p; ++p) {
      char h[8];
      std::snprintf(h, sizeof h, " %02X", static_cast<unsigned char>(*p));
      octets += h;
    }
    out += (out.empty() ? "" : " ") + Tlv("30", Tlv("80", octets.substr(1)));
  }
  return out;
}

const char* const kLogicalMandatory = "01 01 FF 03 02 06 00 01 01 00 0A 01 02";

TEST(ListHoldingTypes, CopiesOwnTheirListsAndOutliveTheSource) {
  const std::string mediaCaps = "30 06 0A 01 00 01 01 FF";
  const std::string logical = Tlv(
      "30", std::string(kLogicalMandatory) + " " + Tlv("A5", "04 01 41 04 02 42 43") + " " +
                Tlv("A6", Devices({"500"})) + " " + Tlv("A8", Devices({"300", "301"})) + " " +
                Tlv("B5", mediaCaps + " " + mediaCaps) + " " + "B6 07 02 01 40 02 02 00 80 B7 00");
  ExpectDeepCopy<GetLogicalDeviceInformationResult>(logical.c_str(),
                                                    Tlv("30", kLogicalMandatory).c_str());

  const std::string routes = Tlv("A2", Devices({"200", "201", "202"}));
  const std::string select = Tlv("30", "58 01 01 " + Tlv("A1", Devices({"100"})) + " " + routes);
  ExpectDeepCopy<RouteSelectRequestArgument>(
      select.c_str(), Tlv("30", "58 01 01 " + Tlv("A1", Devices({"100"}))).c_str());

  const std::string entries = Tlv("30", Devices({"400"})) + " " + Tlv("30", Devices({"401"})) +
                              " " + Tlv("30", Devices({"402"}));
  const std::string devices = Tlv("30", "04 01 07 01 01 FF " + Tlv("30", entries));
  ExpectDeepCopy<SwitchingFunctionDevicesArgument>(devices.c_str(),
                                                   "30 08 04 01 07 01 01 FF 30 00");

  const std::string snapshot =
      Tlv("30", "04 01 31 01 01 FF " +
                    Tlv("76", "30 09 6B 04 80 02 01 02 81 01 23 30 08 6B 04 80 02 01 03 82 00"));
  ExpectDeepCopy<SnapshotDeviceDataArgument>(snapshot.c_str(), "30 08 04 01 31 01 01 FF 76 00");

  std::string maxLengths;
  for (int i = 0; i < 12; ++i) maxLengths += " 02 01 00";
  const std::string capsMandatory =
      "16 00 16 00 03 02 06 00 03 05 01 00 00 00 00 03 03 01 00 00 03 02 06 00 03 02 02 00 "
      "0A 01 00 0A 01 01 " +
      Tlv("30", maxLengths.substr(1));
  const std::string caps = Tlv("30", capsMandatory + " B7 06 02 01 01 02 01 02 98 01 3C " +
                                         Tlv("BB", mediaCaps + " " + mediaCaps));
  ExpectDeepCopy<GetSwitchingFunctionCapsResult>(caps.c_str(), Tlv("30", capsMandatory).c_str());
}

TEST(ListHoldingTypes, CopiedListsHoldElementsOfTheirOwn) {
  const std::string select = Tlv("30", "58 01 01 " + Tlv("A1", Devices({"100"})) + " " +
                                           Tlv("A2", Devices({"200", "201", "202"})));
  RouteSelectRequestArgument source;
  ASSERT_TRUE(Decode(source, Hex(select.c_str())).ok);
  RouteSelectRequestArgument target;
  target = source;
  ASSERT_NE(target.alternateRoutes, nullptr);
  ASSERT_NE(target.alternateRoutes, source.alternateRoutes);
  ASSERT_EQ(target.alternateRoutes->Count(), 3);
  ASSERT_EQ(source.alternateRoutes->Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(target.alternateRoutes->At(i), source.alternateRoutes->At(i)) << i;
  }
  target.alternateRoutes->RemoveAt(0);
  EXPECT_EQ(source.alternateRoutes->Count(), 3);
  EXPECT_EQ(EncodeHex(source), ToHex(Hex(select.c_str())));

  const std::string logical =
      Tlv("30", std::string(kLogicalMandatory) + " " + Tlv("A8", Devices({"300", "301"})));
  auto* group = new GetLogicalDeviceInformationResult;
  ASSERT_TRUE(Decode(*group, Hex(logical.c_str())).ok);
  GetLogicalDeviceInformationResult copy(*group);
  ASSERT_NE(copy.associatedGroupList, nullptr);
  EXPECT_NE(copy.associatedGroupList, group->associatedGroupList);
  EXPECT_EQ(group->associatedGroupList->Count(), 2);
  delete group;
  EXPECT_EQ(copy.associatedGroupList->Count(), 2);
  EXPECT_EQ(EncodeHex(copy), ToHex(Hex(logical.c_str())));
}

// Walks the links both ways and checks them against Count.
template <class L>
void ExpectLinked(const L& list) {
  int n = 0;
  const typename L::Elmt* prev = nullptr;
  for (auto* e = list.first; e; e = e->next, ++n) {
    EXPECT_EQ(e->prev, prev);
    prev = e;
  }
  EXPECT_EQ(prev, list.last);
  EXPECT_EQ(n, list.Count());
}

TEST(ListHoldingTypes, RemoveAtPastTheEndChangesNothingAndTheLastRemovalEmptiesTheList) {
  const std::string one = Tlv("30", Devices({"401"}));
  const std::string entries = Tlv("30", Devices({"400"})) + " " + one;
  SwitchingFunctionDevicesArgument devices;
  ASSERT_TRUE(
      Decode(devices, Hex(Tlv("30", "04 01 07 01 01 FF " + Tlv("30", entries)).c_str())).ok);
  ASSERT_EQ(devices.deviceList.Count(), 2);
  devices.deviceList.RemoveAt(2);  // index equal to Count
  EXPECT_EQ(devices.deviceList.Count(), 2);
  ExpectLinked(devices.deviceList);
  devices.deviceList.RemoveAt(0);
  ExpectLinked(devices.deviceList);
  EXPECT_EQ(EncodeHex(devices),
            ToHex(Hex(Tlv("30", "04 01 07 01 01 FF " + Tlv("30", one)).c_str())));
  devices.deviceList.RemoveAt(0);
  EXPECT_EQ(devices.deviceList.Count(), 0);
  EXPECT_EQ(devices.deviceList.first, nullptr);
  EXPECT_EQ(devices.deviceList.last, nullptr);
  EXPECT_EQ(EncodeHex(devices), "30 08 04 01 07 01 01 FF 30 00");

  RouteSelectRequestArgument select;
  const std::string head = "58 01 01 " + Tlv("A1", Devices({"100"}));
  ASSERT_TRUE(
      Decode(select, Hex(Tlv("30", head + " " + Tlv("A2", Devices({"200", "201", "202"}))).c_str()))
          .ok);
  AsnList<DeviceID>& routes = *select.alternateRoutes;
  routes.RemoveAt(3);
  EXPECT_EQ(routes.Count(), 3);
  routes.RemoveAt(1);
  ExpectLinked(routes);
  EXPECT_EQ(EncodeHex(select),
            ToHex(Hex(Tlv("30", head + " " + Tlv("A2", Devices({"200", "202"}))).c_str())));
  routes.RemoveAt(1);
  routes.RemoveAt(0);
  EXPECT_EQ(routes.first, nullptr);
  EXPECT_EQ(routes.last, nullptr);
  EXPECT_EQ(EncodeHex(select), ToHex(Hex(Tlv("30", head + " A2 00").c_str())));
}

}  // namespace
}  // namespace CSTA3V6::testing
