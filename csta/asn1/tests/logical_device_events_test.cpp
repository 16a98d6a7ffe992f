// The logical device feature events: the agent events with their differing tags, forwarding
// with its two enumerations of one tag, the callback events with two subject devices, and the
// agent's password that never prints.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "csta/asn1/csta_agent_busy_event.h"
#include "csta/asn1/csta_agent_logged_off_event.h"
#include "csta/asn1/csta_agent_logged_on_event.h"
#include "csta/asn1/csta_agent_not_ready_event.h"
#include "csta/asn1/csta_agent_ready_event.h"
#include "csta/asn1/csta_agent_working_after_call_event.h"
#include "csta/asn1/csta_auto_answer_event.h"
#include "csta/asn1/csta_auto_work_mode_event.h"
#include "csta/asn1/csta_call_back_event.h"
#include "csta/asn1/csta_call_back_message_event.h"
#include "csta/asn1/csta_caller_id_status_event.h"
#include "csta/asn1/csta_device_feature_types.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_do_not_disturb_event.h"
#include "csta/asn1/csta_event_cause.h"
#include "csta/asn1/csta_forwarding_event.h"
#include "csta/asn1/csta_routeing_mode_event.h"
#include "csta/asn1/tests/event_test_util.h"
#include "csta/asn1/tests/type_cases.h"
#include "csta/runtime/secrets.h"

namespace CSTA3V6::testing {
namespace {

const std::string kDev = "63 07 30 05 80 03 31 30 30 ";
const std::string kDev200 = "63 07 30 05 80 03 32 30 30 ";
const std::string kDeviceID = "30 05 80 03 32 30 30 ";
const std::string kMissing = "ERROR - SEQUENCE is missing non-optional elmt '";

TEST(LogicalDeviceEvents, EveryEventRoundTrips) {
  ExpectRoundTrip<AgentBusyEvent>(
      Seq(kDev + "04 02 41 31 " + kDeviceID + "82 01 03 83 01 16 7E 00").c_str());
  ExpectRoundTrip<AgentLoggedOnEvent>(
      Seq(kDev + "82 02 41 31 " + kDeviceID + "83 02 31 32 0A 01 16 7E 00").c_str());
  ExpectRoundTrip<AgentLoggedOffEvent>(Seq(kDev + "82 02 41 31 0A 01 16").c_str());
  ExpectRoundTrip<AgentNotReadyEvent>(Seq(kDev + "04 02 41 31 " + kDeviceID + "0A 01 16").c_str());
  ExpectRoundTrip<AgentReadyEvent>(Seq(kDev + "04 02 41 31 7E 00").c_str());
  ExpectRoundTrip<AgentWorkingAfterCallEvent>(Seq(kDev + "82 01 01 83 01 16").c_str());
  ExpectRoundTrip<AutoAnswerEvent>(Seq(kDev + "01 01 FF 02 01 03 7E 00").c_str());
  ExpectRoundTrip<AutoWorkModeEvent>(Seq(kDev + "01 01 FF 02 01 0A").c_str());
  ExpectRoundTrip<CallBackMessageEvent1>(Seq(kDev + kDev200 + "01 01 FF 7E 00").c_str());
  ExpectRoundTrip<CallerIDStatusEvent>(Seq(kDeviceID + "01 01 00").c_str());
  ExpectRoundTrip<DoNotDisturbEvent>(
      Seq(kDev + "01 01 FF 03 02 06 40 " + Seq(kDeviceID + kDeviceID) + " 7E 00").c_str());
  ExpectRoundTrip<RouteingModeEvent>(Seq(kDev + "01 01 00 7E 00").c_str());
}

TEST(LogicalDeviceEvents, ForwardingTellsItsEnumerationsApartByTheirPlace) {
  ForwardingEvent bare;
  const std::string two = Seq(kDev + "01 01 FF");
  ExpectRoundTrip<ForwardingEvent>(two.c_str());
  ASSERT_TRUE(Decode(bare, Hex(two.c_str())).ok);
  EXPECT_EQ(bare.forwardingType, nullptr);
  EXPECT_EQ(bare.forwardTo, nullptr);
  EXPECT_EQ(bare.forwardDefault, nullptr);
  EXPECT_EQ(bare.ringCount, nullptr);
  EXPECT_EQ(bare.extensions, nullptr);

  ForwardingEvent after;
  ASSERT_TRUE(Decode(after, Hex(Seq(kDev + "01 01 FF 0A 01 02").c_str())).ok);
  EXPECT_EQ(after.forwardingType, nullptr);
  ASSERT_NE(after.forwardDefault, nullptr);
  EXPECT_EQ(after.forwardDefault->value, 2);

  ForwardingEvent both;
  const std::string full = Seq(kDev + "0A 01 01 01 01 FF " + kDeviceID + "0A 01 02 02 01 03");
  ExpectRoundTrip<ForwardingEvent>(full.c_str());
  ASSERT_TRUE(Decode(both, Hex(full.c_str())).ok);
  ASSERT_NE(both.forwardingType, nullptr);
  EXPECT_EQ(both.forwardingType->value, 1);
  ASSERT_NE(both.forwardDefault, nullptr);
  EXPECT_EQ(both.forwardDefault->value, 2);
  EXPECT_EQ(PrintText(both),
            "{ -- SEQUENCE -- \n"
            "  device.deviceIdentifier\n"
            "  { -- SEQUENCE -- \n"
            "    deviceIdentifier.dialingNumber = \"100\" '31 30 30'H\n"
            "  },\n"
            "  forwardingType = 1 (forwardBusy),\n"
            "  forwardStatus = TRUE,\n"
            "  forwardTo\n"
            "  { -- SEQUENCE -- \n"
            "    deviceIdentifier.dialingNumber = \"200\" '32 30 30'H\n"
            "  },\n"
            "  forwardDefault = 2 (forwardDN),\n"
            "  ringCount = 3\n"
            "}");
}

TEST(LogicalDeviceEvents, AnAgentEventEndsAfterItsDevice) {
  AgentBusyEvent definite, indefinite;
  ASSERT_TRUE(Decode(definite, Hex(Seq(kDev).c_str())).ok);
  EXPECT_EQ(definite.agentID, nullptr);
  EXPECT_EQ(definite.pendingAgentState, nullptr);
  std::string warning;
  Decoded d = DecodeCapturingStderr(indefinite, "30 80 " + kDev + "00 00", &warning);
  EXPECT_TRUE(d.ok) << d.error;
  EXPECT_EQ(indefinite.acdGroup, nullptr);
  EXPECT_EQ(warning, "");

  AgentBusyEvent odd, last;
  d = DecodeCapturingStderr(odd, "30 80 " + kDev + "00 01", &warning);
  EXPECT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.error, "");
  EXPECT_EQ(warning, "Warning - second octet of EOC not zero\n");
  d = DecodeCapturingStderr(last, "30 80 " + kDev + "7E 00 00 01", &warning);
  EXPECT_FALSE(d.ok);

  // The subject device in indefinite form, and not known.
  AgentReadyEvent wrapped, unknown;
  ASSERT_TRUE(Decode(wrapped, Hex(Seq("63 80 30 05 80 03 31 30 30 00 00").c_str())).ok);
  ASSERT_TRUE(Decode(unknown, Hex("30 04 63 02 87 00")).ok);
  EXPECT_EQ(unknown.agentDevice->choiceId, SubjectDeviceID::notKnownCid);
}

TEST(LogicalDeviceEvents, RefusedContentsNameTheirElementAndCode) {
  const struct {
    const char* name;
    Decoded (*decode)(const std::string&);
    std::string hex;
    int code;
    std::string error;
  } cases[] = {
      {"forwarding ringCount before forwardDefault", &DecodeAs<ForwardingEvent>,
       Seq(kDev + "01 01 FF 02 01 03 0A 01 02"), -102, "ERROR - Length discrepancy on sequence."},
      {"forwarding without its status", &DecodeAs<ForwardingEvent>,
       Seq(kDev + "0A 01 01 " + kDeviceID), -101, kMissing + "forwardStatus'."},
      {"caller ID status with a role tag", &DecodeAs<CallerIDStatusEvent>, Seq(kDev + "01 01 FF"),
       -100, kMissing + "device'."},
      {"auto work mode without its interval", &DecodeAs<AutoWorkModeEvent>,
       Seq(kDev + "01 01 FF 7E 00"), -102, kMissing + "autoWorkInterval'."},
      {"auto answer without its flag", &DecodeAs<AutoAnswerEvent>, Seq(kDev + "02 01 03"), -101,
       kMissing + "autoAnswerOn'."},
      {"callback with one device", &DecodeAs<CallBackEvent1>, Seq(kDev + "01 01 FF"), -101,
       kMissing + "targetDevice'."},
      {"callback message without its flag", &DecodeAs<CallBackMessageEvent1>,
       Seq(kDev + kDev200 + "7E 00"), -102, kMissing + "callBackMsgSetCanceled'."},
      {"do not disturb without its flag", &DecodeAs<DoNotDisturbEvent>, Seq(kDev + "03 02 06 40"),
       -101, kMissing + "doNotDisturbOn'."},
      {"routeing mode without its device", &DecodeAs<RouteingModeEvent>, Seq("01 01 FF"), -100,
       kMissing + "device'."},
      {"agent busy with a constructed state", &DecodeAs<AgentBusyEvent>,
       Seq(kDev + "A2 03 0A 01 02"), -101, "ERROR - Length discrepancy on sequence."},
      {"agent ready wrong outer tag", &DecodeAs<AgentReadyEvent>, "A0 00", -102,
       "AgentReadyEvent::BDec: ERROR - wrong tag"},
      {"callback wrong outer tag", &DecodeAs<CallBackEvent1>, "A0 00", -104,
       "CallBackEvent1::BDec: ERROR - wrong tag"},
      {"forwarding wrong outer tag", &DecodeAs<ForwardingEvent>, "A0 00", -103,
       "ForwardingEvent::BDec: ERROR - wrong tag"},
      {"agent logged off wrong outer tag", &DecodeAs<AgentLoggedOffEvent>, "A0 00", -102,
       "AgentLoggedOffEvent::BDec: ERROR - wrong tag"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = c.decode(c.hex);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.code, c.code);
    EXPECT_EQ(d.error, c.error + "\n");
  }
}

TEST(LogicalDeviceEvents, TheCallbackEventsTakeTheOriginatingDeviceFirst) {
  CallBackEvent1 e;
  ASSERT_TRUE(Decode(e, Hex(Seq(kDev + kDev200 + "01 01 00").c_str())).ok);
  EXPECT_EQ(EncodeHex(*e.originatingDevice, true), "30 05 80 03 31 30 30");
  EXPECT_EQ(EncodeHex(*e.targetDevice, true), "30 05 80 03 32 30 30");
  EXPECT_FALSE(e.callBackSetCanceled);
}

TEST(LogicalDeviceEvents, PendingAgentStatesAreNamedByTheirOwnEvent) {
  AgentWorkingAfterCallEvent working;
  ASSERT_TRUE(Decode(working, Hex(Seq(kDev + "82 01 02").c_str())).ok);
  EXPECT_EQ(PrintText(*working.pendingAgentState), " = 2 (null)");
  AgentBusyEvent busy;
  ASSERT_TRUE(Decode(busy, Hex(Seq(kDev + "82 01 02 83 01 16").c_str())).ok);
  EXPECT_EQ(PrintText(*busy.pendingAgentState), " = 2 (agentReady)");
  EXPECT_EQ(PrintText(*busy.cause), " = 22 (newCall)");

  const struct {
    int value;
    const char* plain;
    const char* markup;
  } names[] = {
      {0, " = 0 (notReady)", " = <INT>0</INT><CNST> (notReady)</CNST>"},
      {1, " = 1 (ready)", " = <INT>1</INT><CNST> (ready)</CNST>"},
      {3, " = 3", " = <INT>3</INT><CNST></CNST>"},
  };
  for (const auto& n : names) {
    AgentWorkingAfterCallEventEnum state;
    state.value = n.value;
    EXPECT_EQ(PrintText(state), n.plain);
    EXPECT_EQ(PrintText(state, true), n.markup);
  }
}

TEST(LogicalDeviceEvents, TheAgentsPasswordNeverPrints) {
  for (const char* prefix : {"", "logged off"}) {
    SCOPED_TRACE(prefix);
    const std::string hex = Seq(kDev + "82 02 41 31 A3 06 04 04 73 33 63 72");
    AgentLoggedOnEvent on;
    AgentLoggedOffEvent off;
    const bool first = *prefix == '\0';
    ASSERT_TRUE(first ? Decode(on, Hex(hex.c_str())).ok : Decode(off, Hex(hex.c_str())).ok);
    const AsnType& event = first ? static_cast<const AsnType&>(on) : off;
    const SecretOcts* password = first ? on.agentPassword : off.agentPassword;
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(Octets(password), "s3cr");  // read in the constructed form too
    const std::string plain = PrintText(event), markup = PrintText(event, true);
    EXPECT_NE(plain.find("  agentPassword = \"****\"\n"), std::string::npos) << plain;
    EXPECT_NE(markup.find("agentPassword = <OCTA>\"****\"</OCTA>"), std::string::npos) << markup;
    for (const std::string& text : {plain, markup}) {
      EXPECT_EQ(text.find("s3cr"), std::string::npos);
      EXPECT_EQ(text.find("73 33"), std::string::npos);
    }
    EXPECT_NE(plain.find("agentID = \"A1\" '41 31'H"), std::string::npos) << plain;
    // It is written back as it came, in the primitive form.
    EXPECT_EQ(first ? EncodeHex(on) : EncodeHex(off),
              ToHex(Hex(Seq(kDev + "82 02 41 31 83 04 73 33 63 72").c_str())));
  }
}

TEST(LogicalDeviceEvents, DoNotDisturbPrintsItsOriginationsAndCopiesItsList) {
  const std::string three =
      Seq(kDev + "01 01 FF 03 02 06 C0 " + Seq(kDeviceID + kDeviceID + kDeviceID));
  auto source = std::make_unique<DoNotDisturbEvent>();
  ASSERT_TRUE(Decode(*source, Hex(three.c_str())).ok);
  ASSERT_NE(source->callingDeviceList, nullptr);
  EXPECT_EQ(source->callingDeviceList->Count(), 3);
  EXPECT_EQ(PrintText(*source->callOrigination),
            " = '11'B -- NrBits = 2 --\n"
            "{ -- true bits -- \n"
            "  internal,\n"
            "  external\n"
            "}");
  ExpectDeepCopy<DoNotDisturbEvent>(three.c_str(), Seq(kDev + "01 01 00").c_str());
  DoNotDisturbEvent copy(*source);
  EXPECT_EQ(source->callingDeviceList->Count(), 3);
  source.reset();
  EXPECT_EQ(copy.callingDeviceList->Count(), 3);
  EXPECT_EQ(EncodeHex(copy), ToHex(Hex(three.c_str())));
}

TEST(LogicalDeviceEvents, CopiesShareNothingWithTheirSource) {
  ExpectDeepCopy<AgentLoggedOnEvent>(
      Seq(kDev + "82 02 41 31 " + kDeviceID + "83 02 31 32 0A 01 16 7E 00").c_str(),
      Seq(kDev).c_str());
  ExpectDeepCopy<ForwardingEvent>(
      Seq(kDev + "0A 01 01 01 01 FF " + kDeviceID + "0A 01 02 02 01 03").c_str(),
      Seq(kDev + "01 01 00").c_str());
}

}  // namespace
}  // namespace CSTA3V6::testing
