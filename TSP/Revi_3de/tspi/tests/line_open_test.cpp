// Line close and call close in the test process: the line's pending requests failed (and a
// digit generation cancelled) before anything else, the refusals that leave the line open, the
// monitor's stop, the station entry of a removed station, and the choice of the next active
// call; and the refusals of an open that need no link.
#include "TSP/Revi_3de/tspi/line_open.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TSP/Revi_3de/engine/crossref_map.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/invoke_builders.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/engine/switch_connector.h"
#include "TSP/Revi_3de/engine/tests/fake_link.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "platform/event_log.h"
#include "platform/tapi/tspi.h"

namespace revi3de {
namespace {

struct Completion {
  DRV_REQUESTID request;
  LONG result;
};
std::vector<Completion> g_completions;
void RecordCompletion(DRV_REQUESTID request, LONG result) {
  g_completions.push_back({request, result});
}

struct LineMsg {
  DWORD message;
  DWORD_PTR p1;
  DWORD_PTR p2;
  HTAPICALL htCall = nullptr;
};
std::vector<LineMsg> g_messages;
void RecordLine(HTAPILINE, HTAPICALL htCall, DWORD message, DWORD_PTR p1, DWORD_PTR p2, DWORD_PTR) {
  g_messages.push_back({message, p1, p2, htCall});
}

std::vector<ULONG> g_sentIds;
bool RecordInvoke(const BYTE*, std::size_t, DWORD, ULONG reqId) {
  g_sentIds.push_back(reqId);
  return true;
}

class LineCloseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SwitchLinks();  // the switch table first, so that the fake switches stay in place
    switches_ = std::make_unique<testing::FakeSwitches>();
    switches_->links[0] = &link_;
    saved_ = dadi32Config;
    dadi32Config.dwSystem = 2;
    dadi32Config.dwNumStations = 10;
    dadi32Config.dwEstablishCSTAMode = 3;
    dadi32Config.dwAsn1QueueMaxInvokePercentage = 90;
    dadi32Config.dwTransmissionInterval = 100;
    dadi32Config.dwMaxInvokeTimeOut = 1;
    std::strcpy(dadi32Config.szStationID[kStation], "3101");
    ResetWholeInvokeIDtable();
    ResetCrossRefMap();
    SetAsyncCompletionProc(&RecordCompletion);
    previousSender_ = SetCstaInvokeSender(&RecordInvoke);
    g_completions.clear();
    g_messages.clear();
    g_sentIds.clear();
    line_ = static_cast<LINE_STRUCTURE*>(AllocZeroed(sizeof(LINE_STRUCTURE)));
    InitLineStructure(line_, kStation);
    line_->lpfnEventProc = &RecordLine;
    provider.apLine[kStation] = line_;
    provider.adwDeviceIDLine[kStation] = 17;
  }
  void TearDown() override {
    if (provider.apLine[kStation] != nullptr) FreeLineStructure(provider.apLine[kStation]);
    provider.apLine[kStation] = nullptr;
    provider.adwDeviceIDLine[kStation] = DEVICEID_NONE;
    provider.adwStationFlags[kStation] = 0;
    SwitchLinks().abSwitchConnected[0] = 0;
    SetCstaInvokeSender(previousSender_);
    SetAsyncCompletionProc(nullptr);
    ResetWholeInvokeIDtable();
    dadi32Config = saved_;
  }
  HDRVLINE Handle() const { return reinterpret_cast<HDRVLINE>(line_); }

  static constexpr DWORD kStation = 4;
  testing::FakeLink link_;
  std::unique_ptr<testing::FakeSwitches> switches_;
  LINE_STRUCTURE* line_ = nullptr;
  ZEVO_CFG_t saved_{};
  CstaInvokeSender previousSender_ = nullptr;
};

TEST_F(LineCloseTest, PendingRequestsOfTheLineFailAndDigitGenerationIsCancelled) {
  const HTAPICALL active = reinterpret_cast<HTAPICALL>(0x5100);
  line_->htCall[2] = active;
  line_->dwCallState[2] = LINECALLSTATE_CONNECTED;
  line_->ActiveCall = 2;
  RecordInvokeIDtable(10, 0, 9, 77, kStation, 0, 0);      // holdCall of TAPI request 77
  RecordInvokeIDtable(11, 0, 232, 5, kStation, 0, 0);     // generateDigits, end-to-end ID 5
  RecordInvokeIDtable(12, 0, 232, 0, kStation, 0, 0);     // generateDigits without ID
  RecordInvokeIDtable(13, 0, 264, 78, kStation, 0, 1);    // the phone's query
  RecordInvokeIDtable(14, 0, 9, 79, kStation + 1, 0, 0);  // another station's request
  ASSERT_EQ(0, TSPI_lineClose(Handle()));
  line_ = nullptr;
  ASSERT_EQ(1u, g_completions.size());
  EXPECT_EQ(77u, g_completions[0].request);
  EXPECT_EQ(LINEERR_OPERATIONFAILED, g_completions[0].result);
  ASSERT_EQ(1u, g_messages.size());
  EXPECT_EQ(LINE_GENERATE, g_messages[0].message);
  EXPECT_EQ(LINEGENERATETERM_CANCEL, g_messages[0].p1);
  EXPECT_EQ(5u, g_messages[0].p2);
  EXPECT_EQ(active, g_messages[0].htCall);  // on the line's active call
  for (DWORD id : {10u, 11u, 12u}) EXPECT_EQ(0u, provider.InvokeIDtable[id].bInUse) << id;
  EXPECT_EQ(1u, provider.InvokeIDtable[13].bInUse);
  EXPECT_EQ(1u, provider.InvokeIDtable[14].bInUse);
  EXPECT_EQ(nullptr, provider.apLine[kStation]);
}

// The cancellation goes to the active call only when TAPI has one: never with a null handle.
TEST_F(LineCloseTest, DigitGenerationWithoutACallOfTapiIsFreedWithoutAMessage) {
  line_->dwCallState[2] = LINECALLSTATE_IDLE;  // the active slot holds no call of TAPI
  line_->ActiveCall = 2;
  RecordInvokeIDtable(11, 0, 232, 5, kStation, 0, 0);
  ASSERT_EQ(0, TSPI_lineClose(Handle()));
  line_ = nullptr;
  EXPECT_TRUE(g_messages.empty());
  EXPECT_TRUE(g_completions.empty());
  EXPECT_EQ(0u, provider.InvokeIDtable[11].bInUse);
}

TEST_F(LineCloseTest, AFullSendQueueKeepsTheLineOpenButItsRequestsAreFailed) {
  link_.queue.current = 10;  // 10 x 100 ms of a 1 s time-out: 100 %
  RecordInvokeIDtable(10, 0, 9, 77, kStation, 0, 0);
  platform::EventLogCapture log;
  EXPECT_EQ(LINEERR_REQUESTOVERRUN, TSPI_lineClose(Handle()));
  EXPECT_EQ(line_, provider.apLine[kStation]);
  EXPECT_EQ(1u, g_completions.size());
  bool reported = false;
  for (const auto& r : log.Records()) reported = reported || r.id == 2015;
  EXPECT_TRUE(reported);
}

TEST_F(LineCloseTest, AMonitoredLineStopsItsMonitorWhenTheLinkIsUp) {
  line_->CrossRefIDBuffer[0] = 0x2A;
  line_->CrossRefID.length = 1;
  RememberLineCrossRef(kStation, 0);
  SwitchLinks().abSwitchConnected[0] = 1;
  ASSERT_EQ(0, TSPI_lineClose(Handle()));
  line_ = nullptr;
  ASSERT_EQ(1u, g_sentIds.size());
  const INVOKEIDTABLE_ENTRY& entry = provider.InvokeIDtable[g_sentIds[0]];
  EXPECT_EQ(1u, entry.bInUse);
  EXPECT_EQ(73, entry.operation_value);
  EXPECT_EQ(kStation, entry.dwLinePhone);
  const BYTE id = 0x2A;
  EXPECT_EQ(MAX_STATIONS, FindLineByCrossRefID(0, &id, 1));
}

TEST_F(LineCloseTest, ALineClosedBetweenReconnectionAndItsNewMonitorStartSendsNoMonitorStop) {
  // In mode 2 the line stays open over the outage; in the other modes TAPI is told to close
  // it and may do so only after the link is back. Either way the monitor's ID is of the
  // association that ended, and the switch may have given it to another device since.
  for (DWORD mode : {2u, 3u}) {
    SCOPED_TRACE(mode);
    dadi32Config.dwEstablishCSTAMode = mode;
    if (line_ == nullptr) {
      line_ = static_cast<LINE_STRUCTURE*>(AllocZeroed(sizeof(LINE_STRUCTURE)));
      InitLineStructure(line_, kStation);
      line_->lpfnEventProc = &RecordLine;
      provider.apLine[kStation] = line_;
    }
    line_->CrossRefIDBuffer[0] = 0x2A;
    line_->CrossRefID.length = 1;
    RememberLineCrossRef(kStation, 0);
    g_sentIds.clear();
    SwitchLinks().abSwitchConnected[0] = 0;
    SwitchDevicesLost(0);
    SwitchLinks().abSwitchConnected[0] = 1;  // back, the line's monitor not yet started again
    const BYTE id = 0x2A;
    EXPECT_EQ(MAX_STATIONS, FindLineByCrossRefID(0, &id, 1));
    ASSERT_EQ(0, TSPI_lineClose(Handle()));
    line_ = nullptr;
    EXPECT_TRUE(g_sentIds.empty());
  }
}

TEST_F(LineCloseTest, ARemovedStationIsClearedWhenItsPhoneIsClosed) {
  line_->bStationChanged = 1;
  ASSERT_EQ(0, TSPI_lineClose(Handle()));
  line_ = nullptr;
  EXPECT_EQ(DEVICEID_NONE, provider.adwDeviceIDLine[kStation]);
  EXPECT_EQ('\0', dadi32Config.szStationID[kStation][0]);
}

TEST_F(LineCloseTest, UnknownHandlesAndDevicesAreRefused) {
  EXPECT_EQ(LINEERR_OPERATIONFAILED, TSPI_lineClose(nullptr));
  int other = 0;
  EXPECT_EQ(LINEERR_OPERATIONFAILED, TSPI_lineClose(reinterpret_cast<HDRVLINE>(&other)));
  EXPECT_EQ(LINEERR_OPERATIONFAILED, TSPI_lineCloseCall(reinterpret_cast<HDRVCALL>(&other)));
  HDRVLINE opened = nullptr;
  EXPECT_EQ(LINEERR_OPERATIONFAILED, TSPI_lineOpen(4711, nullptr, &opened, 0, &RecordLine));
  // The neutral station has no line of its own.
  provider.adwDeviceIDLine[kStation + 1] = 18;
  provider.adwStationFlags[kStation + 1] = STATIONFLAG_NEUTRAL;
  EXPECT_EQ(LINEERR_OPERATIONUNAVAIL, TSPI_lineOpen(18, nullptr, &opened, 0, &RecordLine));
  EXPECT_EQ(nullptr, provider.apLine[kStation + 1]);
  provider.adwDeviceIDLine[kStation + 1] = DEVICEID_NONE;
  provider.adwStationFlags[kStation + 1] = 0;
}

TEST_F(LineCloseTest, ASwitchIndexOutOfRangeRefusesTheOpenWithEvent1006) {
  dadi32Config.dwSystem = 3;
  dadi32Config.dwNumNodes = 2;
  FreeLineStructure(line_);
  provider.apLine[kStation] = line_ = nullptr;
  provider.adwSwitchID[kStation] = 5;
  platform::EventLogCapture log;
  HDRVLINE opened = nullptr;
  EXPECT_EQ(LINEERR_OPERATIONFAILED, TSPI_lineOpen(17, nullptr, &opened, 0, &RecordLine));
  EXPECT_EQ(nullptr, provider.apLine[kStation]);
  bool reported = false;
  for (const auto& r : log.Records()) {
    reported = reported || (r.id == 1006 && r.strings.at(0) ==
                                                "in TSPI_lineOpen for DeviceID = \"3101\"");
  }
  EXPECT_TRUE(reported);
  provider.adwSwitchID[kStation] = SWITCHID_UNKNOWN;
}

// The states of a line's slots before one is closed; -1 is a free slot.
struct ActiveCase {
  const char* name;
  std::vector<std::pair<DWORD, DWORD>> slots;  // state, mode
  int closed;
  int expected;
};

TEST_F(LineCloseTest, ClosingTheActiveCallChoosesTheNextByItsState) {
  constexpr DWORD FREE = CALLSTATE_FREE;
  const ActiveCase cases[] = {
      {"held and connected: the connected", {{FREE, 0}, {LINECALLSTATE_ONHOLD, 0},
                                             {LINECALLSTATE_CONNECTED, 0}}, 0, 2},
      {"the only call", {{FREE, 0}}, 0, -1},
      {"a confirmed connected call stays", {{LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED},
                                            {LINECALLSTATE_CONNECTED, 0}, {FREE, 0}}, 2, 0},
      {"an unconfirmed one gives way", {{LINECALLSTATE_CONNECTED, 0},
                                        {LINECALLSTATE_CONNECTED, 0}, {FREE, 0}}, 2, 1},
      {"an active offering stays", {{LINECALLSTATE_OFFERING, LINEOFFERINGMODE_ACTIVE},
                                    {LINECALLSTATE_OFFERING, 0}, {FREE, 0}}, 2, 0},
      {"a passive offering gives way", {{LINECALLSTATE_OFFERING, 0},
                                        {LINECALLSTATE_OFFERING, 0}, {FREE, 0}}, 2, 1},
      {"dialling beats held and idle", {{LINECALLSTATE_IDLE, 0}, {LINECALLSTATE_DIALING, 0},
                                        {LINECALLSTATE_ONHOLD, 0}, {FREE, 0}}, 3, 1},
      {"ringback beats busy, not connected", {{LINECALLSTATE_BUSY, 0},
                                              {LINECALLSTATE_RINGBACK, 0},
                                              {LINECALLSTATE_CONNECTED, 0}, {FREE, 0}}, 3, 2},
      {"disconnected only beats idle", {{LINECALLSTATE_CONFERENCED, 0},
                                        {LINECALLSTATE_DISCONNECTED, 0}, {FREE, 0}}, 2, 0},
  };
  for (const ActiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (DWORD s = 0; s < MAX_CALLS; ++s) {
      line_->dwCallState[s] = FREE;
      line_->dwCallStateMode[s] = 0;
    }
    for (std::size_t s = 0; s < c.slots.size(); ++s) {
      line_->dwCallState[s] = c.slots[s].first;
      line_->dwCallStateMode[s] = c.slots[s].second;
    }
    EXPECT_EQ(c.expected, ChooseActiveCall(line_, c.closed));
  }
}

TEST_F(LineCloseTest, CloseCallFreesTheSlotClearsTheConsultationAndReports) {
  for (DWORD s = 0; s < 3; ++s) {
    line_->dwCallState[s] = s == 1 ? LINECALLSTATE_CONNECTED : LINECALLSTATE_ONHOLD;
    line_->htCall[s] = reinterpret_cast<HTAPICALL>(0x100 + s);
  }
  line_->ActiveCall = 0;
  line_->ConsultCall = 0;
  line_->ConfCall = 0;
  ASSERT_EQ(0, TSPI_lineCloseCall(CallHandleOf(line_, 0)));
  EXPECT_EQ(CALLSTATE_FREE, line_->dwCallState[0]);
  EXPECT_EQ(1, line_->ActiveCall);
  EXPECT_EQ(-1, line_->ConsultCall);
  EXPECT_EQ(0, line_->ConfCall);
  ASSERT_EQ(4u, g_messages.size());
  EXPECT_EQ(LINE_ADDRESSSTATE, g_messages[0].message);
  EXPECT_EQ(LINEADDRESSSTATE_OTHER, g_messages[0].p2);
  EXPECT_EQ(LINE_LINEDEVSTATE, g_messages[1].message);
  EXPECT_EQ(LINEDEVSTATE_OTHER, g_messages[1].p1);
  EXPECT_EQ(LINEADDRESSSTATE_NUMCALLS, g_messages[2].p2);
  EXPECT_EQ(LINEDEVSTATE_NUMCALLS, g_messages[3].p1);
  EXPECT_TRUE(g_sentIds.empty());  // no CSTA request
}

}  // namespace
}  // namespace revi3de
