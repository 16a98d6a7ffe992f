// The monitoring answers and the system status of the simulated PBX, read back through the
// codec: each decodes into the typed result or argument of its operation.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "csta/asn1/csta_change_monitor_filter.h"
#include "csta/asn1/csta_monitor_start.h"
#include "csta/asn1/csta_monitor_stop.h"
#include "csta/asn1/csta_system_status.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/csta_msg.h"
#include "testing/pbxsim/monitor_services.h"

namespace pbxsim {
namespace {

using namespace CSTA3V6;

// The message decoded, with the ROSE APDU it carries.
struct Decoded {
  CSTAMsg msg;
  bool ok = false;
  const AsnType* apdu() const { return static_cast<const ROSEapdus*>(msg.value)->value; }
};

void DecodeInto(Decoded& d, const Bytes& wire) {
  std::ostringstream err;
  d.ok = CSTAMsg::Decode(d.msg, wire.data(), wire.size(), &err, nullptr);
  ASSERT_TRUE(d.ok) << err.str();
  ASSERT_EQ(d.msg.choiceId, CSTAMsg::rOSECid);
}

const Bytes kStartWithFilter = *ParseHex(
    "A1 15 02 01 05 02 01 47 30 0D 30 05 80 03 31 30 30 A0 04 85 02 07 80");  // filter: voice unit

TEST(PbxSimMonitoring, MonitorStartGetsCountingCrossReferencesAndItsFilterBack) {
  uint32_t next = 1;
  const auto first = AnswerMonitorService(kStartWithFilter, &next);
  ASSERT_TRUE(first);
  Decoded d;
  DecodeInto(d, *first);
  const auto* rs = static_cast<const RORSapdu*>(d.apdu());
  EXPECT_EQ(rs->invokeID.value, 5);
  ASSERT_NE(rs->rORSapduSeq, nullptr);
  const auto& r = static_cast<const MonitorStartResult&>(*rs->rORSapduSeq->result);
  EXPECT_EQ(ToHex(Bytes(r.crossRefIdentifier.data, r.crossRefIdentifier.data + 4)), "00 00 00 01");
  ASSERT_NE(r.actualmonitorFilter, nullptr);
  EXPECT_NE(r.actualmonitorFilter->voiceUnit, nullptr);

  const auto second = AnswerMonitorService(kStartWithFilter, &next);
  ASSERT_TRUE(second);
  EXPECT_EQ(ToHex(*second),
            "A2 16 02 01 05 30 11 02 01 47 30 0C 55 04 00 00 00 02 A0 04 85 02 07 80");
  EXPECT_EQ(next, 3u);
}

TEST(PbxSimMonitoring, ChangeFilterAndStopAreAnswered) {
  uint32_t next = 1;
  const Bytes change =
      *ParseHex("A1 15 02 02 01 00 02 01 48 30 0C 55 04 00 00 00 01 30 04 85 02 07 80");
  const auto changed = AnswerMonitorService(change, &next);
  ASSERT_TRUE(changed);
  Decoded d;
  DecodeInto(d, *changed);
  const auto* rs = static_cast<const RORSapdu*>(d.apdu());
  EXPECT_EQ(rs->invokeID.value, 256);
  const auto& r = static_cast<const ChangeMonitorFilterResult&>(*rs->rORSapduSeq->result);
  ASSERT_NE(r.actualFilterList, nullptr);
  EXPECT_NE(r.actualFilterList->voiceUnit, nullptr);

  const auto stopped =
      AnswerMonitorService(*ParseHex("A1 0E 02 01 09 02 01 49 30 06 55 04 00 00 00 01"), &next);
  ASSERT_TRUE(stopped);
  Decoded s;
  DecodeInto(s, *stopped);
  const auto& sr = static_cast<const RORSapdu*>(s.apdu())->rORSapduSeq;
  EXPECT_EQ(static_cast<const MonitorStopResult&>(*sr->result).choiceId,
            MonitorStopResult::noDataCid);
  EXPECT_EQ(next, 1u);
}

TEST(PbxSimMonitoring, OtherAndMalformedMessagesAreNotAnswered) {
  uint32_t next = 1;
  const char* const others[] = {
      "A1 0B 02 01 01 02 01 0A 30 03 80 01 31",  // makeCall
      "A2 03 02 01 01",                          // a result
      "A1 13 02 01 05 02 01 47 30 0B 30 05",     // cut short
      "A1 84 FF FF FF FF 02 01 47",              // a length beyond the message
      "A1 06 02 01 05 02 01 47",                 // no argument
      "A1 08 02 01 05 02 01 48 30 00",           // a filter change without elements
      "",
  };
  for (const char* hex : others) {
    SCOPED_TRACE(hex);
    EXPECT_FALSE(AnswerMonitorService(*ParseHex(hex), &next));
  }
  EXPECT_EQ(next, 1u);
}

TEST(PbxSimMonitoring, SystemStatusDecodesAsItsArgument) {
  for (int status : {0, 2, 8}) {
    Decoded d;
    DecodeInto(d, SystemStatusInvoke(status, 300));
    const auto* iv = static_cast<const ROIVapdu*>(d.apdu());
    EXPECT_EQ(iv->invokeID.value, 300);
    EXPECT_EQ(iv->operation_value.value, 211);
    ASSERT_NE(iv->argument, nullptr);
    EXPECT_EQ(static_cast<const SystemStatusArg&>(*iv->argument).systemStatus.value, status);
  }
  EXPECT_EQ(ToHex(SystemStatusInvoke(2, 1)), "A1 0C 02 01 01 02 02 00 D3 30 03 0A 01 02");
}

}  // namespace
}  // namespace pbxsim
