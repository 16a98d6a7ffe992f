// The simulator's answers to the capability queries, read back through the codec: each is the
// ROSE result of its operation, with every optional element present, and prints to more text
// than the message print buffer holds.
#include "testing/pbxsim/capability_results.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "csta/asn1/csta_capability_bits_call_control.h"
#include "csta/asn1/csta_capability_bits_routeing_physical.h"
#include "csta/asn1/csta_capability_lists.h"
#include "csta/asn1/csta_get_logical_device_information.h"
#include "csta/asn1/csta_get_physical_device_information.h"
#include "csta/asn1/csta_get_switching_function_caps.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/csta_msg.h"

namespace pbxsim {
namespace {

using CSTA3V6::CSTAMsg;

// The result value of a decoded ROSE result message.
const CSTA3V6::AsnType* ResultOf(const CSTAMsg& msg) {
  const auto* rose = static_cast<const CSTA3V6::ROSEapdus*>(msg.value);
  const auto* rors = static_cast<const CSTA3V6::RORSapdu*>(rose->value);
  return rors->rORSapduSeq ? rors->rORSapduSeq->result : nullptr;
}

std::string Print(const CSTAMsg& msg, bool full) {
  std::ostringstream os;
  if (full) {
    msg.PrintFullText(os, false, 4);
  } else {
    msg.PrintText(os, false, 4);
  }
  return os.str();
}

TEST(CapabilityResults, EachQueryIsAnsweredWithItsFullResult) {
  for (int32_t operation : {201, 202, 203}) {
    SCOPED_TRACE(operation);
    const std::optional<Bytes> message = CapabilityResultMessage(operation, 7);
    ASSERT_TRUE(message);
    CSTAMsg msg;
    std::ostringstream err;
    ASSERT_TRUE(CSTAMsg::Decode(msg, message->data(), message->size(), &err, nullptr)) << err.str();
    Bytes again(message->size() + 16);
    again.resize(msg.Encode(again.data(), again.size()));
    EXPECT_EQ(again, *message);
    EXPECT_EQ(Print(msg, true).find("Unknown operation-value"), std::string::npos);
  }
  EXPECT_FALSE(CapabilityResultMessage(204, 7));
}

TEST(CapabilityResults, TheSwitchingFunctionReportHasEveryElement) {
  const Bytes message = *CapabilityResultMessage(203, 1);
  CSTAMsg msg;
  ASSERT_TRUE(CSTAMsg::Decode(msg, message.data(), message.size()));
  const auto& caps = dynamic_cast<const CSTA3V6::GetSwitchingFunctionCapsResult&>(*ResultOf(msg));
  const void* optional[] = {caps.callCharacteristicsSupported,
                            caps.mediaClassSupport,
                            caps.numberOfChannels,
                            caps.maxChannelBind,
                            caps.miscMediaCallCharacteristics,
                            caps.connectionRateList,
                            caps.delayToleranceList,
                            caps.pauseTime,
                            caps.currentTime,
                            caps.messageSeqNumbers,
                            caps.timeStampMode,
                            caps.securityMode,
                            caps.securityFormat,
                            caps.privateDataFormat,
                            caps.transAndConfSetup,
                            caps.monitorFilterItems,
                            caps.miscMonitorCaps,
                            caps.correlatorDataSupported,
                            caps.dynamicFeatureSupported,
                            caps.callLinkageOptions,
                            caps.aCDModels,
                            caps.agentLogOnModels,
                            caps.agentStateModels,
                            caps.maxLengthParameters,
                            caps.servEvtsList,
                            caps.privateDataVersionList,
                            caps.systemStatusTimer,
                            caps.simpleThreshold,
                            caps.filterThreshold,
                            caps.mediaServiceCapsList,
                            caps.extensions};
  for (const void* p : optional) EXPECT_NE(p, nullptr);
  const CSTA3V6::ServEvtsList& lists = *caps.servEvtsList;
  const void* families[] = {
      lists.capExchangeServList,    lists.systemServList,         lists.monitoringServList,
      lists.snapshotServList,       lists.callControlServList,    lists.callControlEvtsList,
      lists.callAssociatedServList, lists.callAssociatedEvtsList, lists.mediaServList,
      lists.mediaEvtsList,          lists.routeingServList,       lists.physDevServList,
      lists.physDevEvtsList,        lists.logicalServList,        lists.logicalEvtsList,
      lists.deviceMaintEvtsList,    lists.iOServicesServList,     lists.dataCollectionServList,
      lists.voiceUnitServList,      lists.voiceUnitEvtsList,      lists.cdrServList,
      lists.vendorSpecificServList, lists.vendorSpecificEvtsList, lists.statusReportingServList};
  for (const void* p : families) EXPECT_NE(p, nullptr);
  // The first and the last service of a family, each with every parameter bit.
  ASSERT_NE(lists.callControlServList->acceptCall, nullptr);
  ASSERT_NE(lists.callControlServList->transferCall, nullptr);
  EXPECT_EQ(lists.callControlServList->transferCall->bitLength, 13u);
  EXPECT_TRUE(lists.callControlServList->transferCall->GetBit(12));
  ASSERT_NE(lists.physDevServList->setLampMode, nullptr);
  EXPECT_EQ(lists.physDevServList->setLampMode->bitLength, 208u);
  EXPECT_EQ(caps.filterThreshold->privateDataVersion, 244);
  EXPECT_EQ(caps.mediaServiceCapsList->Count(), 2u);
}

TEST(CapabilityResults, AFullReportPrintsCutWithTheMarkAndWholeOnRequest) {
  const Bytes message = *CapabilityResultMessage(203, 1);
  CSTAMsg msg;
  ASSERT_TRUE(CSTAMsg::Decode(msg, message.data(), message.size()));
  const std::string whole = Print(msg, true);
  const std::string cut = Print(msg, false);
  ASSERT_GT(whole.size(), CSTAMsg::kPrintTextSize);
  EXPECT_EQ(whole.find(CSTAMsg::kPrintCutMark), std::string::npos);
  const std::string mark = CSTAMsg::kPrintCutMark;
  ASSERT_GT(cut.size(), mark.size());
  ASSERT_EQ(cut.substr(cut.size() - mark.size()), mark);
  EXPECT_LE(cut.size(), CSTAMsg::kPrintTextSize);  // the mark within the buffer
  // The cut text is the start of the whole, as much of it as the buffer holds beside the mark's
  // line.
  const std::string kept = whole.substr(0, CSTAMsg::kPrintTextSize - mark.size() - 1);
  EXPECT_TRUE(cut == kept + (kept.back() == '\n' ? "" : "\n") + mark);
  EXPECT_NE(whole.find("deviceCaosChanged"), std::string::npos);
  EXPECT_NE(whole.find("dialableDigitsAsterix"), std::string::npos);
}

TEST(CapabilityResults, OnlyCapabilityInvokesGetAReply) {
  struct Case {
    const char* name;
    Bytes received;
    bool replied;
  };
  const Case cases[] = {
      {"caps", {0xA1, 0x08, 0x02, 0x01, 0x05, 0x02, 0x02, 0x00, 0xCB, 0x05, 0x00}, true},
      {"linked",
       {0xA1, 0x0B, 0x02, 0x01, 0x05, 0x80, 0x01, 0x02, 0x02, 0x02, 0x00, 0xC9, 0x30, 0x00},
       true},
      {"other operation",
       {0xA1, 0x08, 0x02, 0x01, 0x05, 0x02, 0x02, 0x00, 0xCC, 0x30, 0x00},
       false},
      {"a result", {0xA2, 0x03, 0x02, 0x01, 0x05}, false},
      {"cut short", {0xA1, 0x08, 0x02, 0x01}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Bytes> reply = CapabilityReplyTo(c.received);
    ASSERT_EQ(reply.has_value(), c.replied);
    if (!reply) continue;
    // The result carries the invoke ID 5 of the query.
    EXPECT_EQ((*reply)[0], 0xA2);
    const size_t at = (*reply)[1] & 0x80 ? 2 + ((*reply)[1] & 0x7F) : 2;
    EXPECT_EQ(Bytes(reply->begin() + at, reply->begin() + at + 3), (Bytes{0x02, 0x01, 0x05}));
  }
}

}  // namespace
}  // namespace pbxsim
