// The chain a monitor start sends, as an application sees it: the line declared in service,
// the monitor filter made to report what the status messages ask for, the line's and the
// phone's queries in their order behind one suspension of the phone, and the phone's resume
// after the last answer; and a call made right after the open, which goes out as soon as the
// line's snapshot is back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TSP/Revi_3de/csta/receive_dispatch.h"
#include "TSP/Revi_3de/csta/request_answers.h"
#include "TSP/Revi_3de/tspi/tests/call_control_fixture.h"
#include "csta/asn1/csta_error_definition.h"
#include "csta/asn1/csta_get_button_information.h"
#include "csta/asn1/csta_media_routeing_snapshot_services.h"
#include "csta/asn1/csta_monitor_start.h"
#include "platform/tapi/tspi.h"

namespace revi3de::testing {
namespace {

using namespace CSTA3V6;

class MonitorChainTest : public CallControlTest {
 protected:
  void SetUp() override {
    CallControlTest::SetUp();
    line_->CrossRefID.length = 0;
    line_->bInService = 0;
    line_->bInitialQueryDone = 0;
  }
  static void Dispatch(const CSTAMsg& message) {
    EngineLock lock;
    C3_DispatchCsta3Message(message, 0);
  }
  void StartMonitor() {
    const DWORD id = Pending(71, 0);
    auto* monitor = new MonitorStartResult;
    monitor->crossRefIdentifier.Assign("\x00\x2A", 2);
    Dispatch(Result(id, 71, monitor));
  }
  // Answers every invoke sent and not yet answered, in order, until none is left; the ones of
  // failedOperation with an error. A button query for all buttons reports button 3.
  void AnswerAll(int32_t failedOperation = -1) {
    for (size_t next = 0; next < g_sent.size(); ++next) {
      const Sent& s = g_sent[next];
      const DWORD id = s.ulReqId;
      if (s.operation == failedOperation) {
        CSTAMsg error;
        ROERapdu& e = error.set_rOSE().set_roer_apdu();
        e.invokeID = static_cast<int32_t>(id);
        e.parameter = new UniversalFailure;
        e.parameter->set_operation() = 12;
        Dispatch(error);
        continue;
      }
      AsnType* value = nullptr;
      if (s.operation == 74) {
        auto* snapshot = new SnapshotDeviceResult;
        snapshot->crossRefIDorSnapshotData = new SnapshotDeviceResultChoice;
        snapshot->crossRefIDorSnapshotData->set_snapshotData();
        value = snapshot;
      } else if (s.operation == 262 && provider.InvokeIDtable[id].dwRequestedFeature == 0) {
        auto* buttons = new GetButtonInformationResult;
        buttons->buttonList.Append()->button.Assign("\x03", 1);
        value = buttons;
      }
      Dispatch(Result(id, s.operation, value));
    }
  }
  static std::vector<int32_t> SentOperations() {
    std::vector<int32_t> out;
    for (const Sent& s : g_sent) out.push_back(s.operation);
    return out;
  }
  // What the application saw, as short names.
  static std::vector<std::string> Seen() {
    std::vector<std::string> out;
    for (const Message& m : g_messages) {
      if (m.phone && m.message == PHONE_STATE) {
        switch (m.p1) {
          case PHONESTATE_CONNECTED: out.push_back("PHONE CONNECTED"); break;
          case PHONESTATE_SUSPEND: out.push_back("PHONE SUSPEND"); break;
          case PHONESTATE_RESUME: out.push_back("PHONE RESUME"); break;
          default: out.push_back("PHONE state"); break;
        }
      } else if (!m.phone && m.message == LINE_LINEDEVSTATE) {
        out.push_back(m.p1 == LINEDEVSTATE_CONNECTED   ? "LINE CONNECTED"
                      : m.p1 == LINEDEVSTATE_INSERVICE ? "LINE INSERVICE"
                                                       : "LINE devstate");
      } else if (!m.phone && m.message == LINE_ADDRESSSTATE) {
        out.push_back(m.p2 == LINEADDRESSSTATE_INUSEONE ? "LINE INUSEONE" : "LINE addressstate");
      }
    }
    return out;
  }
};

TEST_F(MonitorChainTest, ModeOneLineAndPhoneAsTheApplicationSeesThem) {
  for (int32_t failed : {-1, 269}) {
    SCOPED_TRACE(failed < 0 ? "every answer a result" : "the microphone query fails");
    g_sent.clear();
    g_messages.clear();
    ResetWholeInvokeIDtable();
    ClosePhone();
    OpenPhone();
    line_->dwLineStates = LINEDEVSTATE_MSGWAITON;
    line_->dwAddressStates = LINEADDRESSSTATE_FORWARD;
    phone_->dwPhoneStates = 0x0003FE00;
    phone_->dwButtonModes = PHONEBUTTONMODE_CALL;
    StartMonitor();
    AnswerAll(failed);
    EXPECT_EQ(SentOperations(), (std::vector<int32_t>{201, 202, 74, 72, 308, 309, 267, 264, 271,
                                                      269, 272, 262, 262}));
    const std::vector<std::string> seen = Seen();
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 5),
              (std::vector<std::string>{"LINE CONNECTED", "LINE INSERVICE", "LINE INUSEONE",
                                        "PHONE CONNECTED", "PHONE SUSPEND"}));
    EXPECT_EQ(seen.back(), "PHONE RESUME");
    int resumes = 0;
    for (const std::string& s : seen) resumes += s == "PHONE RESUME";
    EXPECT_EQ(resumes, 1);
    EXPECT_EQ(phone_->bInitialPhoneQueryCompleted, TRUE);
    EXPECT_EQ(line_->bInitialQueryDone, 1u);
    EXPECT_EQ(OnlyEntry(), nullptr);
  }
}

TEST_F(MonitorChainTest, TheMonitorFilterReportsWhatTheStatusMessagesAskFor) {
  struct Case {
    const char* name;
    bool phone;
    DWORD lineStates, addressStates, phoneStates, buttonModes;
    bool sent;
    DWORD physical, logical;  // filter words 4 and 5 afterwards
  } cases[] = {
      {"nothing asked: the filter of the start stays", true, 0, 0, 0, 0, false, 0xD4, 0x1800},
      {"message waiting", false, LINEDEVSTATE_MSGWAITOFF, 0, 0, 0, true, 0xD0, 0x1800},
      {"forwarding", false, 0, LINEADDRESSSTATE_FORWARD, 0, 0, true, 0xD4, 0x0000},
      {"closed phone: its events stay filtered", false, LINEDEVSTATE_MSGWAITON, 0,
       PHONESTATE_HANDSETGAIN, 1, true, 0xD0, 0x1800},
      {"handset gain", true, 0, 0, PHONESTATE_HANDSETGAIN, 0, true, 0xC4, 0x1800},
      {"buttons", true, 0, 0, 0, 1, true, 0x14, 0x1800},
      {"everything", true, LINEDEVSTATE_MSGWAITON, LINEADDRESSSTATE_FORWARD,
       PHONESTATE_HANDSETHOOKSWITCH, 1, true, 0x00, 0x0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_sent.clear();
    ResetWholeInvokeIDtable();
    ClosePhone();
    FreeLineStructure(line_);
    line_ = static_cast<LINE_STRUCTURE*>(AllocZeroed(sizeof(LINE_STRUCTURE)));
    InitLineStructure(line_, kStation);
    line_->lpfnEventProc = &RecordLineEvent;
    provider.apLine[kStation] = line_;
    line_->dwLineStates = c.lineStates;
    line_->dwAddressStates = c.addressStates;
    if (c.phone) {
      OpenPhone();
      // The phone's own queries are not what this case looks at.
      phone_->dwPhoneStates = c.phoneStates;
      phone_->dwButtonModes = c.buttonModes;
    }
    StartMonitor();
    bool sent = false;
    for (const Sent& s : g_sent) sent = sent || s.operation == 72;
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(line_->MonitorFilterWords[3], c.physical);
    EXPECT_EQ(line_->MonitorFilterWords[4], c.logical);
  }
}

// lineMakeCall waits for the line's first queries; the snapshot's result ends the wait.
TEST_F(MonitorChainTest, ACallRightAfterTheOpenGoesOutWhenTheSnapshotIsBack) {
  StartMonitor();
  ASSERT_EQ(line_->bInitialQueryDone, 0u);
  const auto makeCall = [] {
    HDRVCALL hdCall = nullptr;
    return TSPI_lineMakeCall(81, reinterpret_cast<HDRVLINE>(provider.apLine[kStation]), Ht(9),
                             &hdCall, reinterpret_cast<LPCWSTR>(u"3102"), 0, nullptr);
  };
  services_.pumps = 0;
  services_.onPump = [this] {
    if (services_.pumps == 1) AnswerAll();  // the dispatch thread's work during the first pass
  };
  const size_t before = g_sent.size();
  EXPECT_EQ(makeCall(), 81);
  EXPECT_EQ(services_.pumps, 1);
  ASSERT_GT(g_sent.size(), before);
  EXPECT_EQ(g_sent.back().operation, 10);
  services_.onPump = nullptr;
}

}  // namespace
}  // namespace revi3de::testing
