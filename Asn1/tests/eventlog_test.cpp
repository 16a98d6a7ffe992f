// The link server's one event: a received message without data.
#include "Asn1/asn1_eventlog.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/event_log.h"

namespace {

TEST(Asn1EventLog, AReceiveWithoutDataWritesEvent1001) {
  platform::ManualClock clock{7000000};  // a second of its own
  platform::ScopedClock use(clock);
  platform::EventLogCapture capture;
  Asn1ReportReceiveWithoutData();
  const auto records = capture.Records();
  ASSERT_EQ(records.size(), 1u);
  const platform::EventRecord& r = records[0];
  EXPECT_EQ(r.source, "Asn1");
  EXPECT_EQ(r.type, EVENTLOG_ERROR_TYPE);
  EXPECT_EQ(r.category, 1);
  EXPECT_EQ(r.category_text, "ASN.1");
  EXPECT_EQ(r.id, 0xC00003E9u);
  EXPECT_EQ(r.text,
            "ASN.1: pBuffer is NULL in received data. The message header is probably false");
  EXPECT_EQ(r.strings, std::vector<std::string>{""});
  EXPECT_TRUE(r.data.empty());
}

TEST(Asn1EventLog, TheWriterRefusesToWriteBeforeItIsRegistered) {
  platform::EventLogCapture capture;
  CAsn1EventLog log;
  EXPECT_FALSE(log.ReportAsn1Event(EVENTLOG_ERROR_TYPE, 1, 0xC00003E9, "", nullptr, 0));
  ASSERT_TRUE(log.RegisterAsn1EventSource(nullptr, "Asn1"));
  EXPECT_TRUE(log.ReportAsn1Event(EVENTLOG_INFORMATION_TYPE, 1, 0x400003E8, "0x1000", nullptr, 0));
  const auto records = capture.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].text, "ASN.1: DllMain, load address 0x1000");
  EXPECT_FALSE(CAsn1EventLog().RegisterAsn1EventSource("otherhost", "Asn1"));
}

// A flood of bad frames writes a few lines a second and says how many it left out.
TEST(Asn1EventLog, Event1001IsWrittenAFewTimesASecondAndCountsTheRest) {
  platform::ManualClock clock{9000000};
  platform::ScopedClock use(clock);
  platform::EventLogCapture capture;
  for (int i = 0; i < 1000; ++i) Asn1ReportReceiveWithoutData();
  EXPECT_EQ(capture.Records().size(), 3u);
  clock.Advance(999);
  Asn1ReportReceiveWithoutData();
  EXPECT_EQ(capture.Records().size(), 3u) << "still the same second";
  clock.Advance(1);
  Asn1ReportReceiveWithoutData();
  Asn1ReportReceiveWithoutData();
  const auto records = capture.Records();
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[3].strings,
            std::vector<std::string>{"998 more of this event were not written"});
  EXPECT_EQ(records[3].text, records[0].text);
  EXPECT_EQ(records[4].strings, std::vector<std::string>{""});
}

}  // namespace
