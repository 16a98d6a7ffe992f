// Event reports through the message entry points: an invoke of cSTAEventReport carrying each
// event of every family decodes into its typed argument, prints, copies and encodes back to the
// same octets.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "csta/asn1/csta_connection_states.h"
#include "csta/asn1/csta_delivered_event.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_event_report_definitions.h"
#include "csta/asn1/csta_failed_event.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/csta_msg.h"
#include "csta/msg/tests/msg_copy_check.h"
#include "csta/msg/tests/msg_test_util.h"

namespace CSTA3V6::testing {
namespace {

const char* const kConn = "6B 04 80 02 01 02";
const char* const kDev100 = "63 07 30 05 80 03 31 30 30";
const char* const kDev200 = "63 07 30 05 80 03 32 30 30";
const char* const kCalling = "61 07 30 05 80 03 31 30 30";
const char* const kCalled = "62 07 30 05 80 03 32 30 30";
const char* const kRedirection = "64 02 87 00";

Bytes H(const char* hex) { return Hex(hex); }

// The invoke of cSTAEventReport (21), invoke ID 1, monitor 00000001, carrying one call
// control event under its alternative's tag.
Bytes EventReport(unsigned char alternativeTag, const Bytes& eventContent) {
  return Tlv(
      0xA1,
      {H("02 01 01 02 01 15"),
       Tlv(0x30, {H("55 04 00 00 00 01"), Tlv(0xA0, {Tlv(alternativeTag, {eventContent})})})});
}

struct EventCase {
  const char* name;
  unsigned char tag;
  Bytes content;
};

std::vector<EventCase> EveryCallControlEvent() {
  const Bytes conn = H(kConn), d100 = H(kDev100), d200 = H(kDev200), calling = H(kCalling),
              called = H(kCalled), redir = H(kRedirection);
  const Bytes cause = H("0A 01 16");
  return {
      {"bridged", 0xA0, Concat({conn, d100, cause})},
      {"callCleared", 0xA1, Concat({conn, H("0A 01 30")})},
      {"conferenced", 0xA2,
       Concat({conn, H("6B 04 80 02 03 04"), d100, d200, H("30 00 0A 01 3F")})},
      {"connectionCleared", 0xA3, Concat({conn, d100, H("0A 01 30")})},
      {"delivered", 0xA4, Concat({conn, d200, calling, called, redir, H("4E 01 02"), cause})},
      {"digitsDialed", 0xA5, Concat({conn, d100, H("30 05 80 03 32 30 30"), cause})},
      {"diverted", 0xA6, Concat({conn, d100, d200, redir, H("0A 01 1C")})},
      {"established", 0xA7, Concat({conn, d200, calling, called, redir, cause})},
      {"failed", 0xA8, Concat({conn, d200, calling, called, redir, H("0A 01 03")})},
      {"held", 0xA9, Concat({conn, d100, cause})},
      {"networkCapabilitiesChanged", 0xAA,
       Concat({conn, d100, called, H("30 06 0A 01 03 0A 01 01"), cause})},
      {"networkReached", 0xAB, Concat({conn, d100, calling, called, redir, cause})},
      {"offered", 0xAC, Concat({conn, d200, calling, called, redir, cause})},
      {"originated", 0xAD, Concat({conn, d100, called, H("0A 01 2C")})},
      {"queued", 0xAE, Concat({conn, d200, calling, called, redir, H("80 01 01 0A 01 53")})},
      {"retrieved", 0xAF, Concat({conn, d100, cause})},
      {"serviceInitiated", 0xB0, Concat({conn, d100, cause})},
      {"transferred", 0xB1, Concat({conn, d100, d200, H("A1 00 0A 01 20")})},
  };
}

TEST(EventReportMessage, EveryCallControlEventDecodesPrintsCopiesAndEncodesBack) {
  int choice = 0;
  for (const EventCase& c : EveryCallControlEvent()) {
    SCOPED_TRACE(c.name);
    const Bytes wire = EventReport(c.tag, c.content);
    CSTAMsg msg;
    const DecodeOutcome d = DecodeMsg(msg, wire);
    ASSERT_TRUE(d.ok) << d.errText;

    const auto* rose = static_cast<const ROSEapdus*>(msg.value);
    ASSERT_EQ(msg.choiceId, CSTAMsg::rOSECid);
    const auto* invoke = static_cast<const ROIVapdu*>(rose->value);
    ASSERT_NE(invoke->argument, nullptr);
    ASSERT_EQ(typeid(*invoke->argument), typeid(CSTAEventReportArgument));
    const auto& arg = static_cast<const CSTAEventReportArgument&>(*invoke->argument);
    const auto* family = static_cast<const CallControlEvents1*>(arg.eventSpecificInfo->value);
    EXPECT_EQ(family->choiceId, choice++);

    EXPECT_EQ(HexOf(EncodeMsg(msg)), HexOf(wire));
    const std::string printed = PrintMsg(msg);
    EXPECT_NE(printed.find(std::string("callControlEvents.") + c.name), std::string::npos)
        << printed;
    EXPECT_EQ(printed.find("Unknown operation-value"), std::string::npos) << printed;

    ExpectCopiesOutliveSource(msg, wire, printed);
  }
}

// The invoke of a delivered event that a PBX sends: invoke 2, monitor 1, call 0001 at device
// 100, alerting 2001, called by 100, no redirection, alerting, new call.
constexpr const char* kDeliveredInvoke =
    "a14a0201020201153042550400000001a03aa4386b0f300d80020001a107300580033130306308300680043230"
    "303161073005800331303062083006800432303031640287004e01020a0116";

TEST(EventReportMessage, ADeliveredEventOfAPbxPrintsEveryElement) {
  CSTAMsg msg;
  const Bytes wire = Hex(kDeliveredInvoke);
  ASSERT_EQ(wire.size(), 76u);
  const DecodeOutcome d = DecodeMsg(msg, wire);
  ASSERT_TRUE(d.ok) << d.errText;
  EXPECT_EQ(HexOf(EncodeMsg(msg)), HexOf(wire));

  const auto* rose = static_cast<const ROSEapdus*>(msg.value);
  const auto* invoke = static_cast<const ROIVapdu*>(rose->value);
  const auto& arg = static_cast<const CSTAEventReportArgument&>(*invoke->argument);
  const auto* family = static_cast<const CallControlEvents1*>(arg.eventSpecificInfo->value);
  ASSERT_EQ(family->choiceId, CallControlEvents1::deliveredCid);
  const auto* delivered = static_cast<const DeliveredEvent*>(family->value);
  ASSERT_NE(delivered->localConnectionInfo, nullptr);
  EXPECT_EQ(delivered->localConnectionInfo->value, 2);
  EXPECT_EQ(delivered->cause.value, 22);

  const std::string printed = PrintMsg(msg);
  for (const char* part :
       {"crossRefIdentifier = '00 00 00 01'H", "eventSpecificInfo.callControlEvents.delivered",
        "connection.both", "alertingDevice.deviceIdentifier",
        "dialingNumber = \"2001\" '32 30 30 31'H", "lastRedirectionDevice.notKnown NULL",
        "localConnectionInfo = 2 (alerting)", "cause = 22 (newCall)"}) {
    EXPECT_NE(printed.find(part), std::string::npos) << part << "\n" << printed;
  }
  const std::string markup = PrintMsg(msg, true);
  EXPECT_NE(markup.find("cause = <INT>22</INT><CNST> (newCall)</CNST>"), std::string::npos)
      << markup;
}

// The choice id of a family held by the event report.
template <class Family>
int FamilyCid(const AsnType* family) {
  return static_cast<const Family*>(family)->choiceId;
}

struct FamilyEventCase {
  int family;  // the choice id in EventSpecificInfo
  int (*choiceOf)(const AsnType*);
  const char* name;  // family and alternative as printed
  Bytes content;     // the event's content, under 0xA0 + its alternative number
};

// Every alternative of the seven other families, in their order, with the mandatory elements
// and a few optional ones.
std::vector<FamilyEventCase> EveryOtherFamilyEvent() {
  const Bytes conn = H(kConn), d100 = H(kDev100), d200 = H(kDev200), cause = H("0A 01 16");
  const Bytes dev = H("30 05 80 03 31 30 30"), message = H("04 02 4D 31");
  auto* const ca = &FamilyCid<CallAssociatedEvents1>;
  auto* const ma = &FamilyCid<MediaAttachmentEvents1>;
  auto* const pd = &FamilyCid<PhysicalDeviceFeatureEvents1>;
  auto* const ld = &FamilyCid<LogicalDeviceFeatureEvents1>;
  auto* const dm = &FamilyCid<DeviceMaintenanceEvents1>;
  auto* const vu = &FamilyCid<VoiceUnitEvents1>;
  auto* const vs = &FamilyCid<VendorSpecEvents1>;
  const Bytes call = H("30 10 30 05 80 03 31 30 30 6B 04 80 02 01 02 4E 01 03");
  return {
      {1, ca, "callAssociatedEvents.callInformation",
       Concat({conn, d100, H("80 02 37 37 81 04 39 38 37 36 84 01 01")})},
      {1, ca, "callAssociatedEvents.charging",
       Concat({conn, dev, H("30 0A A0 05 30 03 02 01 05 0A 01 01"), cause})},
      {1, ca, "callAssociatedEvents.digitsGeneratedEvent",
       Concat({conn, H("16 03 31 32 33 A0 03 02 01 64")})},
      {1, ca, "callAssociatedEvents.telephonyTonesGeneratedEvent",
       Concat({conn, H("0A 01 02 80 02 01 B8")})},
      {1, ca, "callAssociatedEvents.serviceCompletionFailure",
       Concat({call, H("A1 0F 30 0D 30 05 80 03 32 30 30 6B 04 80 02 01 02"), cause})},
      {2, ma, "mediaAttachmentEvents.mediaAttached",
       Concat({conn, d100, H("0A 01 00 02 01 01 81 01 07")})},
      {2, ma, "mediaAttachmentEvents.mediaDetached", Concat({conn, d100, H("0A 01 1C")})},
      {3, pd, "physicalDevicFeatureeEvents.buttonInformation",
       Concat({d100, H("04 01 05 16 02 4F 4B 01 01 FF")})},
      {3, pd, "physicalDevicFeatureeEvents.buttonPress", Concat({d100, H("04 01 05"), dev})},
      {3, pd, "physicalDevicFeatureeEvents.displayUpdated",
       Concat({d100, H("02 01 02 02 01 14 0A 01 00 16 02 48 69")})},
      {3, pd, "physicalDevicFeatureeEvents.hookswitch", Concat({d100, H("04 01 00 01 01 00")})},
      {3, pd, "physicalDevicFeatureeEvents.lampMode", Concat({d100, H("04 01 01 02 01 03")})},
      {3, pd, "physicalDevicFeatureeEvents.messageWaiting", Concat({d100, H("01 01 FF")})},
      {3, pd, "physicalDevicFeatureeEvents.microphoneGain", Concat({d100, H("04 01 00 02 01 05")})},
      {3, pd, "physicalDevicFeatureeEvents.microphoneMute", Concat({d100, H("04 01 00 01 01 FF")})},
      {3, pd, "physicalDevicFeatureeEvents.ringerStatus",
       Concat({d100, H("04 01 00 0A 01 00 A2 03 02 01 03")})},
      {3, pd, "physicalDevicFeatureeEvents.speakerMute", Concat({d100, H("04 01 00 01 01 00")})},
      {3, pd, "physicalDevicFeatureeEvents.speakerVolume", Concat({d100, H("04 01 00 0A 01 01")})},
      {4, ld, "logicalDeviceFeatureEvents.agentBusy", Concat({d100, H("04 02 41 31 82 01 02")})},
      {4, ld, "logicalDeviceFeatureEvents.agentLoggedOn",
       Concat({d100, H("82 02 41 31 83 04 31 32 33 34")})},
      {4, ld, "logicalDeviceFeatureEvents.agentLoggedOff",
       Concat({d100, H("82 02 41 31 83 04 31 32 33 34 0A 01 16")})},
      {4, ld, "logicalDeviceFeatureEvents.agentNotReady", Concat({d100, cause})},
      {4, ld, "logicalDeviceFeatureEvents.agentReady", d100},
      {4, ld, "logicalDeviceFeatureEvents.agentWorkingAfterCall", Concat({d100, H("82 01 02")})},
      {4, ld, "logicalDeviceFeatureEvents.autoAnswer", Concat({d100, H("01 01 FF 02 01 03")})},
      {4, ld, "logicalDeviceFeatureEvents.autoWorkMode", Concat({d100, H("01 01 FF 02 01 0A")})},
      {4, ld, "logicalDeviceFeatureEvents.callBack", Concat({d100, d200, H("01 01 00")})},
      {4, ld, "logicalDeviceFeatureEvents.callBackMessage", Concat({d100, d200, H("01 01 FF")})},
      {4, ld, "logicalDeviceFeatureEvents.callerIDStatus", Concat({dev, H("01 01 FF")})},
      {4, ld, "logicalDeviceFeatureEvents.doNotDisturb",
       Concat({d100, H("01 01 FF 03 02 06 80 30 07"), dev})},
      {4, ld, "logicalDeviceFeatureEvents.forwarding",
       Concat({d100, H("0A 01 01 01 01 FF"), dev, H("0A 01 02")})},
      {4, ld, "logicalDeviceFeatureEvents.routeingMode", Concat({d100, H("01 01 FF")})},
      {5, dm, "deviceMaintenanceEvents.backInService", d100},
      {5, dm, "deviceMaintenanceEvents.deviceCapabilityChanged", Concat({d100, cause})},
      {5, dm, "deviceMaintenanceEvents.outOfService", Concat({d100, cause, H("7E 00")})},
      {6, vu, "voiceUnitEvents.play", Concat({conn, message, H("80 01 0A 82 01 02")})},
      {6, vu, "voiceUnitEvents.record", Concat({conn, message})},
      {6, vu, "voiceUnitEvents.review", Concat({conn, message, H("81 01 02")})},
      {6, vu, "voiceUnitEvents.stop", Concat({conn, message, cause})},
      {6, vu, "voiceUnitEvents.suspendPlay", Concat({conn, message, H("80 01 0A")})},
      {6, vu, "voiceUnitEvents.suspendRecord", Concat({conn, message})},
      {6, vu, "voiceUnitEvents.voiceAttributesChange",
       Concat({conn, message, H("A0 03 0A 01 00 83 01 05")})},
      {7, vs, "vendorSpecEvents.privateEvent", H("04 02 AA BB")},
  };
}

TEST(EventReportMessage, EveryEventOfEveryOtherFamilyDecodesPrintsCopiesAndEncodesBack) {
  int family = 0, choice = 0;
  for (const FamilyEventCase& c : EveryOtherFamilyEvent()) {
    SCOPED_TRACE(c.name);
    choice = c.family == family ? choice + 1 : 0;
    family = c.family;
    const auto tag = static_cast<unsigned char>(0xA0 + choice);
    const Bytes wire =
        Tlv(0xA1, {H("02 01 01 02 01 15"),
                   Tlv(0x30, {H("55 04 00 00 00 01"), Tlv(static_cast<unsigned char>(0xA0 + family),
                                                          {Tlv(tag, {c.content})})})});
    CSTAMsg msg;
    const DecodeOutcome d = DecodeMsg(msg, wire);
    ASSERT_TRUE(d.ok) << d.errText;
    const auto* rose = static_cast<const ROSEapdus*>(msg.value);
    const auto* invoke = static_cast<const ROIVapdu*>(rose->value);
    const auto& arg = static_cast<const CSTAEventReportArgument&>(*invoke->argument);
    EXPECT_EQ(arg.eventSpecificInfo->choiceId, family);
    EXPECT_EQ(c.choiceOf(arg.eventSpecificInfo->value), choice);

    EXPECT_EQ(HexOf(EncodeMsg(msg)), HexOf(wire));
    const std::string printed = PrintMsg(msg);
    EXPECT_NE(printed.find(std::string("eventSpecificInfo.") + c.name + "\n"), std::string::npos)
        << printed;
    // Passwords, accounts and authorisation codes never show.
    for (const char* secret : {"1234", "31 32 33 34", "9876", "39 38 37 36", "77", "37 37"}) {
      EXPECT_EQ(printed.find(secret), std::string::npos) << secret << "\n" << printed;
    }

    ExpectCopiesOutliveSource(msg, wire, printed);
  }
  EXPECT_EQ(family, 7);
}

TEST(EventReportMessage, SecretsOfAnEventPrintMasked) {
  const Bytes wire = Tlv(
      0xA1, {H("02 01 01 02 01 15"),
             Tlv(0x30, {H("55 04 00 00 00 01"),
                        Tlv(0xA4, {Tlv(0xA1, {Concat({H(kDev100), H("83 04 31 32 33 34")})})})})});
  CSTAMsg msg;
  ASSERT_TRUE(DecodeMsg(msg, wire).ok);
  const std::string printed = PrintMsg(msg);
  EXPECT_NE(printed.find("agentPassword = \"****\""), std::string::npos) << printed;
  EXPECT_NE(PrintMsg(msg, true).find("agentPassword = <OCTA>\"****\"</OCTA>"), std::string::npos);
}

TEST(EventReportMessage, AnEventMissingAMandatoryMemberIsNotEncoded) {
  CSTAMsg msg;
  ASSERT_TRUE(
      DecodeMsg(msg, EventReport(0xA8, Concat({H(kConn), H(kDev200), H(kCalling), H(kCalled),
                                               H(kRedirection), H("0A 01 03")})))
          .ok);
  auto* invoke = static_cast<ROIVapdu*>(static_cast<ROSEapdus*>(msg.value)->value);
  auto& arg = static_cast<CSTAEventReportArgument&>(*invoke->argument);
  auto* failed = static_cast<FailedEvent*>(
      static_cast<CallControlEvents1*>(arg.eventSpecificInfo->value)->value);
  delete failed->callingDevice;
  failed->callingDevice = nullptr;
  EXPECT_TRUE(EncodeMsg(msg).empty());

  // An event report whose family holds no event encodes without it and is refused when read.
  delete arg.eventSpecificInfo->value;
  arg.eventSpecificInfo->value = new CallControlEvents1;
  const Bytes empty = EncodeMsg(msg);
  ASSERT_FALSE(empty.empty());
  EXPECT_EQ(HexOf(empty), "A1 10 02 01 01 02 01 15 30 08 55 04 00 00 00 01 A0 00");
  CSTAMsg back;
  EXPECT_FALSE(DecodeMsg(back, empty).ok);
}

}  // namespace
}  // namespace CSTA3V6::testing
