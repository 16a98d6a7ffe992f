// The send path against link objects of our own: the hand-over and its failures, the hex trace
// with its line splitting and the masked password, and the queue measures.
#include "TSP/Revi_3de/engine/send_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Asn1/asn1_errors.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/tests/fake_link.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "platform/debug_output.h"
#include "platform/event_log.h"

namespace revi3de {
namespace {

using testing::FakeLink;
using testing::FakeSwitches;

std::vector<BYTE> Encode(const CSTA3V6::CSTAMsg& msg) {
  std::vector<BYTE> out(CSTA3V6::CSTAMsg::kEncodeBlockSize);
  out.resize(msg.Encode(out.data(), out.size()));
  return out;
}

// A counting pattern that wraps at 256, so b[300] is 44. Neighbouring bytes differ, which lets a
// lost, doubled or misplaced byte at a split show up in the text.
std::vector<BYTE> Bytes(std::size_t n) {
  std::vector<BYTE> b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<BYTE>(i);
  return b;
}

class SendPathTest : public ::testing::Test {
 protected:
  // The trace switch, the Zuvovo settings and the invoke table outlive a test, and one test here
  // ends with the trace off. Each test therefore starts from the trace on, the trace library out
  // of use, an empty table and a link for switch 0 alone.
  void SetUp() override {
    SetTraceSwitch(true);
    SetZuvovoSupport(FALSE);
    SetZuvovoSetting(0);
    ResetWholeInvokeIDtable();
    switches_.links[0] = &link_;
  }
  void TearDown() override { ResetWholeInvokeIDtable(); }
  FakeLink link_;
  FakeSwitches switches_;
};

TEST_F(SendPathTest, BytesAsHexText) {
  const BYTE three[] = {0x30, 0x0A, 0xFF};
  // Each byte takes three characters, two digits and a bar, and the last byte has its bar too. The
  // splitting test relies on this when it counts characters.
  EXPECT_EQ(BytesToHexString(three, 3), "30|0A|FF|");
  EXPECT_EQ(BytesToHexString(three, 0), "");
}

TEST_F(SendPathTest, AMessageGoesToTheLinkOfItsSwitchUnderItsRequestId) {
  const std::vector<BYTE> msg = {0xA1, 0x03, 0x02, 0x01, 0x05};
  EXPECT_TRUE(SendOutCstaData(msg.data(), msg.size(), 0, 5));
  EXPECT_TRUE(SendOutCstaData(msg.data(), msg.size(), 0, ASN1_REQID_REJECT_CSTA3));
  ASSERT_EQ(link_.sent.size(), 2u);
  EXPECT_EQ(link_.sent[0].data, msg);
  EXPECT_EQ(link_.sent[0].reqId, 5u);
  EXPECT_EQ(link_.sent[1].reqId, ASN1_REQID_REJECT_CSTA3);
  // The invoke belongs to switch 0 now: its answer is matched there only.
  RecordInvokeIDtable(5, 10, 0, 1, 0, 0);
  EXPECT_NE(FindInvokeIDtableEntry(5, 0), nullptr);
  EXPECT_EQ(FindInvokeIDtableEntry(5, 1), nullptr);
}

TEST_F(SendPathTest, ASwitchWithoutLinkObjectRefusesWithEvent1010) {
  const BYTE msg[] = {0xA1, 0x00};
  // 63 is the last index of a table of 64 switches and 64 the first one past it; the largest DWORD
  // checks that a huge index is refused as well.
  for (DWORD sw : {1u, 63u, 64u, 0xFFFFFFFFu}) {
    platform::EventLogCapture capture;
    EXPECT_FALSE(SendOutCstaData(msg, sizeof msg, sw, 1));
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 1u) << sw;
    EXPECT_EQ(records[0].id, 1010u);
    EXPECT_EQ(records[0].category, 6);
    EXPECT_EQ(records[0].strings, std::vector<std::string>{"SendOutCstaData, ReqSend"});
    ASSERT_EQ(records[0].data.size(), 4u);
    // The event data is the switch number as a little-endian DWORD, so its first byte is the low
    // one: 0xFF for 0xFFFFFFFF.
    EXPECT_EQ(records[0].data[0], static_cast<BYTE>(sw));
  }
  EXPECT_TRUE(link_.sent.empty());
  // A missing link object is not a lost link, so the supervision is not run.
  EXPECT_TRUE(switches_.timeOuts.empty());
}

TEST_F(SendPathTest, AFailedSendIsReportedAndANotConnectedLinkRunsTheSupervisionOnce) {
  struct Case {
    HRESULT result;
    bool alreadyLost;
    bool timeOutRuns;
    const char* text;
  };
  // Only the not-connected error starts the supervision, and only while the switch is not yet
  // marked lost. E_FAIL is reported under the same event 1016 but leaves the supervision alone.
  const Case cases[] = {
      {ASN1_E_NOT_CONNECTED, false, true, "SendOutCstaData, ReqSend = 80041002H"},
      {ASN1_E_NOT_CONNECTED, true, false, "SendOutCstaData, ReqSend = 80041002H"},
      {E_FAIL, false, false, "SendOutCstaData, ReqSend = 80004005H"},
  };
  for (const Case& c : cases) {
    link_.sendResult = c.result;
    switches_.lost[0] = c.alreadyLost;
    switches_.timeOuts.clear();
    platform::EventLogCapture capture;
    const BYTE msg[] = {0xA1, 0x00};
    EXPECT_FALSE(SendOutCstaData(msg, sizeof msg, 0, 3));
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, 1016u);
    EXPECT_EQ(records[0].category, 6);
    EXPECT_EQ(records[0].strings, std::vector<std::string>{c.text});
    EXPECT_EQ(switches_.timeOuts, c.timeOutRuns ? std::vector<DWORD>{0} : std::vector<DWORD>{});
  }
}

TEST_F(SendPathTest, TheHexTraceSplitsLongMessagesIntoPiecesOf300Bytes) {
  struct Case {
    std::size_t length;
    std::size_t lines;
  };
  // The lengths lie on both sides of each limit: 300 bytes still fit on one line, 301 give 300 +
  // 1, and 601 give 300 + 300 + 1.
  const Case cases[] = {{1, 1}, {300, 1}, {301, 2}, {600, 2}, {601, 3}};
  for (const Case& c : cases) {
    const std::vector<BYTE> msg = Bytes(c.length);
    platform::DebugOutputCapture output;
    SendOutCstaData(msg.data(), msg.size(), 0, 1);
    std::vector<std::string> lines;
    for (const std::string& t : output.Texts()) {
      if (t.find("ASN1Stream") != std::string::npos) lines.push_back(t);
    }
    ASSERT_EQ(lines.size(), c.lines) << c.length;
    const std::string all = BytesToHexString(msg.data(), msg.size());
    if (c.lines == 1) {
      EXPECT_EQ(lines[0], "\nRevi_3de.TSP: SendOutCstaData: SwitchID: 0,  len: " +
                              std::to_string(c.length) + ",  ASN1Stream: " + all + "\n\n");
      continue;
    }
    // A split message opens with two line breaks and ends its first line with one, unlike the
    // single-line form. 900 characters are the text of the first 300 bytes at three characters
    // each.
    EXPECT_EQ(lines[0],
              "\n\nRevi_3de.TSP: SendOutCstaData: SwitchID: 0,  len: " + std::to_string(c.length) +
                  ",  ASN1Stream(1st part): " + all.substr(0, 900) + "\n");
    std::string rest;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::string prefix = "Revi_3de.TSP: SendOutCstaData: ASN1Stream(continued): ";
      ASSERT_EQ(lines[i].rfind(prefix, 0), 0u);
      // Takes off the prefix and the closing line break, so that the joined pieces can be compared
      // with the text after the first 900 characters. The comparison ignores where the later
      // pieces are cut; the line count covers that.
      rest += lines[i].substr(prefix.size(), lines[i].size() - prefix.size() - 1);
    }
    EXPECT_EQ(rest, all.substr(900));
  }
}

TEST_F(SendPathTest, TheReceivedHexTraceNamesItsSide) {
  const BYTE msg[] = {0xA2, 0x00};
  platform::DebugOutputCapture output;
  // The first argument picks the receiving side, which changes the name in the text to
  // GetCsta3Data; the layout is that of a sent message.
  TraceAsn1Stream(true, 4, msg, sizeof msg);
  EXPECT_EQ(output.Joined(),
            "\nRevi_3de.TSP: GetCsta3Data: SwitchID: 4,  len: 2,  ASN1Stream: A2|00|\n\n");
}

TEST_F(SendPathTest, NoHexTraceWhileTheTraceLibraryWritesOrTheSwitchIsOff) {
  const BYTE msg[] = {0xA1, 0x00};
  {
    // The hex trace gives way only when the trace library is both supported and set; the next
    // block clears the setting alone and the trace comes back.
    SetZuvovoSupport(TRUE);
    SetZuvovoSetting(1);
    platform::DebugOutputCapture output;
    SendOutCstaData(msg, sizeof msg, 0, 1);
    EXPECT_EQ(output.Joined().find("ASN1Stream"), std::string::npos);
  }
  {
    SetZuvovoSetting(0);  // support alone is not enough
    platform::DebugOutputCapture output;
    SendOutCstaData(msg, sizeof msg, 0, 1);
    EXPECT_NE(output.Joined().find("ASN1Stream"), std::string::npos);
  }
  {
    SetTraceSwitch(false);
    platform::DebugOutputCapture output;
    SendOutCstaData(msg, sizeof msg, 0, 1);
    EXPECT_EQ(output.Joined().find("ASN1Stream"), std::string::npos);
  }
  EXPECT_EQ(link_.sent.size(), 3u);  // the trace never stops the send
}

TEST_F(SendPathTest, TheAarqHexDumpShowsTheLoginNameButNeverThePassword) {
  const std::vector<BYTE> name = {'T', 'A', 'P', 'I', 'U', 'S', 'E', 'R'};
  const std::vector<BYTE> password = {'5', 'k', 'q', 'M', 'i', 'r', 'e', 'l'};
  const std::vector<BYTE> aarq = Encode(CSTA3V6::Aarq(name, password));
  ASSERT_FALSE(aarq.empty());
  platform::DebugOutputCapture output;
  ASSERT_TRUE(SendOutCstaData(aarq.data(), aarq.size(), 0, ASN1_REQID_AARQ));
  const std::string trace = output.Joined();
  EXPECT_EQ(trace.find(BytesToHexString(password.data(), password.size())), std::string::npos);
  EXPECT_NE(trace.find(BytesToHexString(name.data(), name.size())), std::string::npos);
  // 0x2A is the asterisk. Eight of them stand for the eight bytes of the password, so the mask
  // keeps its length.
  const std::string masked = BytesToHexString(std::vector<BYTE>(8, 0x2A).data(), 8);
  EXPECT_NE(trace.find(masked), std::string::npos);
  // The link gets the message as it is.
  ASSERT_EQ(link_.sent.size(), 1u);
  EXPECT_EQ(link_.sent[0].data, aarq);
  // The masked copy keeps its length and everything outside the authentication value.
  const std::vector<BYTE> shown = MaskSecretsForTrace(aarq.data(), aarq.size());
  ASSERT_EQ(shown.size(), aarq.size());
  std::size_t differing = 0;
  // The count equals the password's length because none of its characters is an asterisk itself;
  // such a byte would look unchanged. A higher count would mean that bytes outside the password
  // had been masked.
  for (std::size_t i = 0; i < shown.size(); ++i) differing += shown[i] != aarq[i];
  EXPECT_EQ(differing, password.size());
}

TEST_F(SendPathTest, AnUnreadableAarqIsMaskedAfterItsHeaderAndOtherMessagesStayAsTheyAre) {
  // The length byte claims 127 bytes but six follow, so the message cannot be read. Its two header
  // bytes stay and the remaining six are masked, whatever they hold.
  const std::vector<BYTE> broken = {0x60, 0x7F, 's', 'e', 'c', 'r', 'e', 't'};
  EXPECT_EQ(MaskSecretsForTrace(broken.data(), broken.size()),
            (std::vector<BYTE>{0x60, 0x7F, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A}));
  // An authentication value whose inside does not read as elements is masked whole.
  const std::vector<BYTE> odd = {0x60, 0x06, 0xAC, 0x04, 0xA2, 0x09, 'p', 'w'};
  EXPECT_EQ(MaskSecretsForTrace(odd.data(), odd.size()),
            (std::vector<BYTE>{0x60, 0x06, 0xAC, 0x04, 0x2A, 0x2A, 0x2A, 0x2A}));
  // A message that does not start with 60 is no AARQ and comes back unchanged.
  const std::vector<BYTE> rose = {0xA1, 0x03, 0x02, 0x01, 0x05};
  EXPECT_EQ(MaskSecretsForTrace(rose.data(), rose.size()), rose);
  EXPECT_TRUE(MaskSecretsForTrace(rose.data(), 0).empty());
}

TEST_F(SendPathTest, QueueWrappersReadTheLinksQueue) {
  link_.queue.current = 7;
  link_.queue.highWaterMark = 12;
  EXPECT_EQ(ASN1Connector_GetQueueCurrentStatus(0), 7);
  EXPECT_EQ(ASN1Connector_GetQueueHighWaterMark(0), 12);
  ASN1Connector_ResetQueueHighWaterMark(0);
  EXPECT_EQ(ASN1Connector_GetQueueHighWaterMark(0), 0);
  // Each wrapper call takes the queue interface from the link anew, so a release forgotten in one
  // of them would leave the count above zero.
  EXPECT_EQ(link_.queue.refs, 0) << "every queue interface taken is released";
}

TEST_F(SendPathTest, QueueWrapperFailures) {
  struct Case {
    DWORD sw;
    bool offerQueue;
    HRESULT result;
    int level;
    DWORD eventId;
    const char* text;
  };
  // The three negative levels tell the failures apart: -2 for a switch without a link object, -1
  // for a link that offers no queue interface, -3 for a queue call that fails. The first two write
  // event 1010, the last writes 1016 with the result code.
  const Case cases[] = {
      {5, true, S_OK, -2, 1010,
       "ASN1Connector_GetQueueCurrentStatus, GetInterfacePtr(), IQueueInfoPtr"},
      {0, false, S_OK, -1, 1010,
       "ASN1Connector_GetQueueCurrentStatus, IQueueInfoPtr pQueue == NULL"},
      {0, true, E_FAIL, -3, 1016,
       "ASN1Connector_GetQueueCurrentStatus, GetQueueCurrentStatus = 80004005H"},
  };
  for (const Case& c : cases) {
    link_.offerQueue = c.offerQueue;
    link_.queue.result = c.result;
    // A new capture for each case, so that the single record found belongs to this call.
    platform::EventLogCapture capture;
    EXPECT_EQ(ASN1Connector_GetQueueCurrentStatus(c.sw), c.level);
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, c.eventId);
    EXPECT_EQ(records[0].category, 6);
    EXPECT_EQ(records[0].strings, std::vector<std::string>{c.text});
  }
}

TEST_F(SendPathTest, QueuePercentageOfTheInvokeTimeOut) {
  struct Case {
    int level;
    DWORD interval;
    DWORD timeOut;
    DWORD percent;
  };
  // The figure is the time the queue needs to drain as a share of the time-out, with the interval
  // in milliseconds and the time-out in seconds. 1200 messages at 100 ms take 120 s, which is 100
  // percent of 120 s; 10 messages take 1 s, less than one percent, and the fraction is cut to 0.
  // Negative levels, which are error codes, count as 0.
  const Case cases[] = {
      {10, 100, 120, 0},
      {1200, 100, 120, 100},
      {600, 100, 120, 50},
      {0, 100, 120, 0},
      {-2, 100, 120, 0},  // no link object
      {-3, 100, 120, 0},
      {1200, 100, 0, 0},  // a zero time-out divides by nothing
      {1200, 0, 120, 0},
      // Large queues are not wrapped round to a small figure.
      {2000000, 1000, 1, 200000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QueuePercentage(c.level, c.interval, c.timeOut), c.percent)
        << c.level << " " << c.interval << " " << c.timeOut;
  }
}

TEST_F(SendPathTest, TheSwitchPercentageUsesTheConfiguration) {
  dadi32Config.dwTransmissionInterval = 100;
  dadi32Config.dwMaxInvokeTimeOut = 120;
  link_.queue.current = 1200;
  EXPECT_EQ(GetQueueCurrentStatusPercentage(0), 100u);
  dadi32Config.dwMaxInvokeTimeOut = 0;
  EXPECT_EQ(GetQueueCurrentStatusPercentage(0), 0u);
  platform::EventLogCapture capture;
  // Switch 9 has no link object: the level is an error code, which becomes 0 percent, and the
  // event for the missing link is still written.
  EXPECT_EQ(GetQueueCurrentStatusPercentage(9), 0u);
  const auto records = capture.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].id, 1010u);
  // The configuration is global, so the interval is put back to 0; the time-out was already set to
  // 0 above.
  dadi32Config.dwTransmissionInterval = 0;
}

}  // namespace
}  // namespace revi3de
