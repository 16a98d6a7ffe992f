// The physical and logical device set and get services and the non-call-related callbacks
// through the message entry points: an invoke and a return result of each decode into the types
// their operation value binds, print without an unknown value, copy, and encode back to the same
// octets. The CHOICE results, which have no encoder of their own, go out through their content.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/csta_msg.h"
#include "csta/msg/operation_types.h"
#include "csta/msg/tests/msg_test_util.h"

namespace CSTA3V6::testing {
namespace {

Bytes H(const char* hex) { return Hex(hex); }

// An INTEGER element with the minimal content of v (v below 32768).
Bytes Int(std::int32_t v) {
  if (v >= -128 && v <= 127) return {0x02, 0x01, static_cast<unsigned char>(v)};
  return {0x02, 0x02, static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
}

struct OperationCase {
  std::int32_t value;
  Bytes argument;
  Bytes result;
  const std::type_info* argumentType;
  const std::type_info* resultType;
};

#define TYPES(Arg, Res) &typeid(Arg), &typeid(Res)

std::vector<OperationCase> EveryDeviceFeatureOperation() {
  const Bytes dev = H("30 05 80 03 31 30 30");   // dialling number 100
  const Bytes dev2 = H("30 05 80 03 32 30 30");  // dialling number 200
  const Bytes app = H("04 01 01");               // auditory apparatus, ringer, lamp ... 01
  const Bytes noData = H("05 00"), ext = H("7E 00");
  return {
      // physical device get services (266 comes with the phone queries)
      {266, Tlv(0x30, {dev, H("04 01 03")}),
       Tlv(0x30, {Tlv(0x30, {Tlv(0x30, {H("04 01 03 02 01 03 80 01 02 81 01 03 82 01 05")})})}),
       TYPES(GetLampModeArgument, GetLampModeResult)},
      {267, Tlv(0x30, {dev}), Tlv(0x30, {H("01 01 FF"), dev2, H("01 01 00")}),
       TYPES(GetMessageWaitingIndicatorArgument, GetMessageWaitingIndicatorResult)},
      {268, Tlv(0x30, {dev, app}), Tlv(0x30, {Tlv(0x30, {Tlv(0x30, {app, H("02 01 05")})})}),
       TYPES(GetMicrophoneGainArgument, GetMicrophoneGainResult)},
      {269, Tlv(0x30, {dev}), Tlv(0x30, {Tlv(0x30, {Tlv(0x30, {app, H("01 01 FF")})}), ext}),
       TYPES(GetMicrophoneMuteArgument, GetMicrophoneMuteResult)},
      {270, Tlv(0x30, {dev, app}),
       Tlv(0x30, {Tlv(0x30, {Tlv(0x30, {app, H("0A 01 00 80 01 03 81 01 01 82 01 07")})})}),
       TYPES(GetRingerStatusArgument, GetRingerStatusResult)},
      {271, Tlv(0x30, {dev}),
       Tlv(0x30,
           {Tlv(0x30, {Tlv(0x30, {app, H("01 01 00")}), Tlv(0x30, {H("04 01 02 01 01 FF")})})}),
       TYPES(GetSpeakerMuteArgument, GetSpeakerMuteResult)},
      {272, Tlv(0x30, {dev, ext}), Tlv(0x30, {Tlv(0x30, {Tlv(0x30, {app, H("02 01 0A")})})}),
       TYPES(GetSpeakerVolumeArgument, GetSpeakerVolumeResult)},
      // physical device set services
      {273, Tlv(0x30, {dev, app, H("16 02 41 42"), dev2, ext}), noData,
       TYPES(SetButtonInformationArgument, SetButtonInformationResult)},
      {274, Tlv(0x30, {dev, app, H("80 01 00 81 01 02 16 02 48 69 82 01 01")}), ext,
       TYPES(SetDisplayArgument, SetDisplayResult)},
      {275, Tlv(0x30, {dev, app, H("01 01 FF")}), noData,
       TYPES(SetHookswitchStatusArgument, SetHookswitchStatusResult)},
      {276, Tlv(0x30, {dev, app, H("02 01 03 0A 01 02 02 01 03")}), noData,
       TYPES(SetLampModeArgument, SetLampModeResult)},
      {277, Tlv(0x30, {dev, H("01 01 FF"), dev2}), noData,
       TYPES(SetMessageWaitingIndicatorArgument, SetMessageWaitingIndicatorResult)},
      {278, Tlv(0x30, {dev, app, H("0A 01 00")}), noData,
       TYPES(SetMicrophoneGainArgument, SetMicrophoneGainResult)},
      {279, Tlv(0x30, {dev, app, H("01 01 00")}), ext,
       TYPES(SetMicrophoneMuteArgument, SetMicrophoneMuteResult)},
      {280, Tlv(0x30, {dev, app, H("0A 01 00 81 01 02 A2 03 02 01 05")}), noData,
       TYPES(SetRingerStatusArgument, SetRingerStatusResult)},
      {281, H("30 0D 30 05 80 03 31 30 30 04 01 01 01 01 FF"), noData,
       TYPES(SetSpeakerMuteArgument, SetSpeakerMuteResult)},
      {282, Tlv(0x30, {dev, app, Int(5)}), ext,
       TYPES(SetSpeakerVolumeArgument, SetSpeakerVolumeResult)},
      // non-call-related callbacks
      {300, Tlv(0x30, {dev, dev2}), noData,
       TYPES(CallBackNonCallRelatedArgument, CallBackNonCallRelatedResult)},
      {301, Tlv(0x30, {dev, dev2, ext}), ext,
       TYPES(CallBackMessageNonCallRelatedArgument, CallBackMessageNonCallRelatedResult)},
      {302, Tlv(0x30, {dev, dev2}), noData, TYPES(CancelCallBackArgument, CancelCallBackResult)},
      {303, Tlv(0x30, {dev, dev2}), ext,
       TYPES(CancelCallBackMessageArgument, CancelCallBackMessageResult)},
      // logical device get services
      {304, Tlv(0x30, {dev, dev2}), H("30 0E 30 0C 30 0A 01 01 FF 30 05 30 03 0A 01 02"),
       TYPES(GetAgentStateArgument, GetAgentStateResult)},
      {305, Tlv(0x30, {dev}), Tlv(0x30, {H("01 01 FF"), Int(3)}),
       TYPES(GetAutoAnswerArgument, GetAutoAnswerResult)},
      {306, Tlv(0x30, {dev}), Tlv(0x30, {H("01 01 FF"), Int(30)}),
       TYPES(GetAutoWorkModeArgument, GetAutoWorkModeResult)},
      {307, Tlv(0x30, {dev}), Tlv(0x30, {H("01 01 00")}),
       TYPES(GetCallerIDStatusArgument, GetCallerIDStatusResult)},
      {308, Tlv(0x30, {dev}), Tlv(0x30, {H("01 01 FF 03 02 06 40"), Tlv(0x30, {dev2})}),
       TYPES(GetDoNotDisturbArgument, GetDoNotDisturbResult)},
      {309, Tlv(0x30, {dev}), Tlv(0x30, {Tlv(0x30, {Tlv(0x30, {H("0A 01 00 01 01 FF"), dev2})})}),
       TYPES(GetForwardingArgument, GetForwardingResult)},
      {310, Tlv(0x30, {dev}), Tlv(0x30, {dev2}),
       TYPES(GetLastNumberDialedArgument, GetLastNumberDialedResult)},
      {311, Tlv(0x30, {dev}), Tlv(0x30, {H("01 01 00"), ext}),
       TYPES(GetRouteingModeArgument, GetRouteingModeResult)},
      // logical device set services
      {312, Tlv(0x30, {dev, H("0A 01 00 82 02 34 32 83 04 31 32 33 34"), dev2}),
       H("30 03 0A 01 02"), TYPES(SetAgentStateArgument, SetAgentStateResult)},
      {313, Tlv(0x30, {dev, H("01 01 FF"), Int(3)}), noData,
       TYPES(SetAutoAnswerArgument, SetAutoAnswerResult)},
      {314, Tlv(0x30, {dev, H("01 01 FF"), Int(300)}), noData,
       TYPES(SetAutoWorkModeArgument, SetAutoWorkModeResult)},
      {315, Tlv(0x30, {dev, H("01 01 FF")}), ext,
       TYPES(SetCallerIDStatusArgument, SetCallerIDStatusResult)},
      {316, Tlv(0x30, {dev, H("01 01 FF 03 02 06 80"), Tlv(0x30, {dev2})}), noData,
       TYPES(SetDoNotDisturbArgument, SetDoNotDisturbResult)},
      {317, Tlv(0x30, {dev, H("0A 01 01 01 01 FF"), dev2, Int(4)}), noData,
       TYPES(SetForwardingArgument, SetForwardingResult)},
      {318, Tlv(0x30, {dev, H("01 01 FF")}), ext,
       TYPES(SetRouteingModeArgument, SetRouteingModeResult)},
  };
}

#undef TYPES

Bytes Invoke(const OperationCase& c) {
  return Tlv(0xA1, {H("02 01 07"), Int(c.value), c.argument});
}

Bytes Result(const OperationCase& c) {
  return Tlv(0xA2, {H("02 01 07"), Tlv(0x30, {Int(c.value), c.result})});
}

// The message decodes, prints without an unknown value, survives its source as a copy and
// encodes back to the same octets; returns its print.
std::string ExpectMessageRoundTrip(const Bytes& wire) {
  CSTAMsg msg;
  const DecodeOutcome d = DecodeMsg(msg, wire);
  EXPECT_TRUE(d.ok) << d.errText;
  if (!d.ok) return "";
  EXPECT_EQ(HexOf(EncodeMsg(msg)), HexOf(wire));
  const std::string printed = PrintMsg(msg);
  EXPECT_EQ(printed.find("Unknown operation-value"), std::string::npos) << printed;

  CSTAMsg copy(msg);
  CSTAMsg assigned;
  assigned = msg;
  msg = CSTAMsg();
  EXPECT_EQ(HexOf(EncodeMsg(copy)), HexOf(wire));
  EXPECT_EQ(HexOf(EncodeMsg(assigned)), HexOf(wire));
  EXPECT_EQ(PrintMsg(copy), printed);
  return printed;
}

TEST(DeviceFeatureOperations, InvokesAndResultsRoundTripThroughTheMessage) {
  for (const OperationCase& c : EveryDeviceFeatureOperation()) {
    SCOPED_TRACE(c.value);
    ExpectMessageRoundTrip(Invoke(c));
    ExpectMessageRoundTrip(Result(c));
  }
}

TEST(DeviceFeatureOperations, TheOperationValueSelectsTheTypes) {
  for (const OperationCase& c : EveryDeviceFeatureOperation()) {
    SCOPED_TRACE(c.value);
    CSTAMsg invoke, result;
    ASSERT_TRUE(DecodeMsg(invoke, Invoke(c)).ok);
    ASSERT_TRUE(DecodeMsg(result, Result(c)).ok);
    const auto* rose = static_cast<const ROSEapdus*>(invoke.value);
    ASSERT_NE(rose, nullptr);
    const auto* roiv = static_cast<const ROIVapdu*>(rose->value);
    ASSERT_NE(roiv->argument, nullptr);
    EXPECT_EQ(typeid(*roiv->argument), *c.argumentType);
    const auto* rors =
        static_cast<const RORSapdu*>(static_cast<const ROSEapdus*>(result.value)->value);
    ASSERT_NE(rors->rORSapduSeq, nullptr);
    ASSERT_NE(rors->rORSapduSeq->result, nullptr);
    EXPECT_EQ(typeid(*rors->rORSapduSeq->result), *c.resultType);
  }
}

// The agent's password never shows in a trace; the agent ID does.
TEST(DeviceFeatureOperations, TheAgentPasswordPrintsMasked) {
  for (const OperationCase& c : EveryDeviceFeatureOperation()) {
    if (c.value != 312) continue;
    const std::string printed = ExpectMessageRoundTrip(Invoke(c));
    EXPECT_NE(printed.find("password = \"****\""), std::string::npos) << printed;
    EXPECT_EQ(printed.find("1234"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("31 32 33 34"), std::string::npos) << printed;
    EXPECT_NE(printed.find("agentID = \"42\" '34 32'H"), std::string::npos) << printed;
  }
}

}  // namespace
}  // namespace CSTA3V6::testing
