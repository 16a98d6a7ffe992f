// The party book: each monitored device keeps the cross reference its monitor start got, and an
// event goes to each monitored party with that party's own.
#include "testing/pbxsim/party_book.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_monitor_start.h"
#include "csta/asn1/csta_switching_function_objects.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/csta_msg.h"
#include "testing/pbxsim/tests/played.h"

namespace pbxsim {
namespace {

Bytes MonitorStart(int32_t invokeId, const std::string& device) {
  CSTA3V6::CSTAMsg msg;
  CSTA3V6::ROIVapdu& invoke = msg.set_rOSE().set_roiv_apdu();
  invoke.invokeID = invokeId;
  invoke.operation_value = 71;
  auto* argument = new CSTA3V6::MonitorStartArgument;
  argument->monitorObject = new CSTA3V6::CSTAObject;
  CSTA3V6::DeviceID& d = argument->monitorObject->set_deviceObject();
  d.deviceIdentifier = new CSTA3V6::DeviceIDChoice;
  d.deviceIdentifier->set_dialingNumber().Assign(device.c_str());
  invoke.argument = argument;
  Bytes out(CSTA3V6::CSTAMsg::kEncodeBlockSize);
  out.resize(msg.Encode(out.data(), out.size()));
  return out;
}

bool Holds(const Bytes& message, const Bytes& part) {
  return std::search(message.begin(), message.end(), part.begin(), part.end()) != message.end();
}

TEST(PartyBook, EachPartyGetsTheEventWithItsOwnCrossReference) {
  PartyBook book;
  EXPECT_FALSE(book.Answer({0x60, 0x00}));  // no monitoring service
  const auto first = book.Answer(MonitorStart(3, "200"));
  ASSERT_TRUE(first);
  EXPECT_TRUE(Holds(*first, {0x55, 0x04, 0x00, 0x00, 0x00, 0x01}));
  ASSERT_TRUE(book.Answer(MonitorStart(4, "300")));
  EXPECT_EQ(book.CrossRef("200"), (Bytes{0x00, 0x00, 0x00, 0x01}));
  EXPECT_EQ(book.CrossRef("300"), (Bytes{0x00, 0x00, 0x00, 0x02}));
  EXPECT_FALSE(book.CrossRef("400"));
  EXPECT_TRUE(book.WaitForMonitors({"200", "300"}, 0));
  EXPECT_FALSE(book.WaitForMonitors({"200", "400"}, 0));

  // 400 is not monitored and hears nothing; the others in the order given.
  const auto reports = book.ReportToEach({"300", "400", "200"}, "held call=01 device=100");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_TRUE(Holds(reports[0], {0x55, 0x04, 0x00, 0x00, 0x00, 0x02}));
  EXPECT_TRUE(Holds(reports[1], {0x55, 0x04, 0x00, 0x00, 0x00, 0x01}));
  CSTA3V6::CSTAMsg decoded;
  EXPECT_TRUE(CSTA3V6::CSTAMsg::Decode(decoded, reports[0].data(), reports[0].size()));
  EXPECT_NE(reports[0], reports[1]);  // each its own invoke ID, too
  EXPECT_TRUE(book.ReportToEach({"200"}, "no-such-event").empty());
}

// The call ID printed first after `label` in a decoded message's text; empty when the label
// is not there.
std::string CallIDAfter(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return {};
  const size_t id = text.find("callID = '", at);
  const size_t end = id == std::string::npos ? id : text.find("'H", id + 10);
  return end == std::string::npos ? std::string() : text.substr(id + 10, end - id - 10);
}

// 100 joins its held call 01 (with 200) and its consultation call 02 (with 300): the parties'
// events name the old calls each party's own way, or every one the standard's way.
TEST(PartyBook, ATransferNamesTheOldCallsEachPartysOwnWayOrTheStandardsWay) {
  struct Case {
    OldCalls naming;
    const char* old[3];  // primary old call, then the secondary one when given, per party
  } cases[] = {
      {OldCalls::kEachOwn, {"01 02", "01", "02"}},
      {OldCalls::kStandard, {"01 02", "01 02", "01 02"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.naming));
    PartyBook book;
    for (const char* device : {"100", "200", "300"}) {
      ASSERT_TRUE(book.Answer(MonitorStart(1, device)));
    }
    const auto reports = book.ReportJoin(
        "transferred call=01 secondary=02 device=100 to=300 newcall=05 parties=200,300", {"200"},
        {"300"}, c.naming);
    ASSERT_EQ(reports.size(), 3u);
    for (int party = 0; party < 3; ++party) {
      SCOPED_TRACE(party);
      const testing::Played played = testing::Play(reports[party]);
      ASSERT_TRUE(played.ok) << played.text;
      const std::string old = c.old[party];
      EXPECT_EQ(CallIDAfter(played.text, "primaryOldCall"), old.substr(0, 2)) << played.text;
      EXPECT_EQ(CallIDAfter(played.text, "secondaryOldCall"), old.size() > 2 ? old.substr(3) : "")
          << played.text;
      EXPECT_TRUE(
          Holds(reports[party], {0x55, 0x04, 0x00, 0x00, 0x00, static_cast<uint8_t>(party + 1)}));
    }
  }
}

}  // namespace
}  // namespace pbxsim
