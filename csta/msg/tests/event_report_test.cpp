// Event reports through the message entry points: an invoke of cSTAEventReport carrying each
// call control event decodes into its typed argument, prints, copies and encodes back to the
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
  return Tlv(0xA1, {H("02 01 01 02 01 15"),
                    Tlv(0x30, {H("55 04 00 00 00 01"),
                               Tlv(0xA0, {Tlv(alternativeTag, {eventContent})})})});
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

    CSTAMsg copy(msg);
    CSTAMsg assigned;
    assigned = msg;
    msg = CSTAMsg();
    EXPECT_EQ(HexOf(EncodeMsg(copy)), HexOf(wire));
    EXPECT_EQ(HexOf(EncodeMsg(assigned)), HexOf(wire));
    EXPECT_EQ(PrintMsg(copy), printed);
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
  for (const char* part : {"crossRefIdentifier = '00 00 00 01'H",
                           "eventSpecificInfo.callControlEvents.delivered",
                           "connection.both", "alertingDevice.deviceIdentifier",
                           "dialingNumber = \"2001\" '32 30 30 31'H",
                           "lastRedirectionDevice.notKnown NULL",
                           "localConnectionInfo = 2 (alerting)", "cause = 22 (newCall)"}) {
    EXPECT_NE(printed.find(part), std::string::npos) << part << "\n" << printed;
  }
  const std::string markup = PrintMsg(msg, true);
  EXPECT_NE(markup.find("cause = <INT>22</INT><CNST> (newCall)</CNST>"), std::string::npos)
      << markup;
}

TEST(EventReportMessage, AnEventOfAFamilyNotBuiltYetFailsTheDecode) {
  // callAssociatedEvents [1] around a charging event [1].
  const Bytes wire = Tlv(0xA1, {H("02 01 01 02 01 15"),
                                Tlv(0x30, {H("55 04 00 00 00 01"),
                                           Tlv(0xA1, {Tlv(0xA1, {H(kConn)})})})});
  CSTAMsg msg;
  const DecodeOutcome d = DecodeMsg(msg, wire);
  EXPECT_FALSE(d.ok);
  EXPECT_NE(d.errText.find("ERROR - unexpected tag in CHOICE"), std::string::npos) << d.errText;
}

TEST(EventReportMessage, AnEventMissingAMandatoryMemberIsNotEncoded) {
  CSTAMsg msg;
  ASSERT_TRUE(DecodeMsg(msg, EventReport(0xA8, Concat({H(kConn), H(kDev200), H(kCalling),
                                                          H(kCalled), H(kRedirection),
                                                          H("0A 01 03")})))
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
