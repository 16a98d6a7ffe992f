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

}  // namespace
}  // namespace pbxsim
