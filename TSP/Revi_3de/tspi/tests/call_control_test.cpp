// The call-control exports against the engine: the order in which they refuse, what each sends
// and records, the slots they prepare and the call states they leave alone; and the dialling
// helpers.
#include <gtest/gtest.h>

#include <string>

#include "TSP/Revi_3de/csta/dial_helpers.h"
#include "TSP/Revi_3de/csta/request_answers.h"
#include "TSP/Revi_3de/tspi/tests/call_control_fixture.h"
#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_call_control_services.h"
#include "platform/event_log.h"

namespace revi3de::testing {
namespace {

// The length is judged before the content: 79 digits pass, 80 are refused, and 90 blanks get the
// length's code although they hold nothing to dial. A lone "#" is enough to dial, but "T," is not.
TEST(DialHelpers, CheckDialableAddress) {
  struct Case {
    std::string text;
    LONG expected;
  } cases[] = {
      {"", LINEERR_INVALADDRESS},
      {"#", 0},
      {"12W3", LINEERR_DIALDIALTONE},
      {"12w3", LINEERR_DIALDIALTONE},
      {"$1", LINEERR_DIALBILLING},
      {"1@", LINEERR_DIALQUIET},
      {"T,", LINEERR_INVALADDRESS},
      {"1?$", LINEERR_DIALPROMPT},  // the first special character wins
      {"+49 (89) 7*#;", 0},
      {std::string(79, '5'), 0},
      {std::string(80, '5'), LINEERR_INVALPOINTER},
      {std::string(90, ' '), LINEERR_INVALPOINTER},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckDialableAddress(c.text.c_str()), c.expected) << '"' << c.text << '"';
  }
  // A null pointer is answered like the empty string, not with the code for an overlong one.
  EXPECT_EQ(CheckDialableAddress(nullptr), LINEERR_INVALADDRESS);
}

// The two copies differ only in the keys: the first keeps * and #, the second decimal digits
// alone. Plus sign, blanks, brackets and semicolon are dropped by both.
TEST(DialHelpers, DigitsAreCopiedInOrder) {
  char out[32];
  CopyDialDigits(out, "+49 (89) 7*#;");
  EXPECT_STREQ(out, "49897*#");
  CopyDecimalDigits(out, "+49 (89) 7*#;");
  EXPECT_STREQ(out, "49897");
  // The buffer still holds "49897" here, so the empty result shows that the terminator is written
  // even when nothing is copied.
  CopyDialDigits(out, "");
  EXPECT_STREQ(out, "");
}

// Zero selects a default, any other value is brought into range. In the second row the pause
// 300000 drops to 255000, the speed 10 rises to 50, the duration 300 drops to 255 and the wait 500
// rises to 1000. In the third row a pause of 100 stays, so the default of 2000 is not a lower
// limit.
TEST(DialHelpers, DialParamsAreClamped) {
  struct Case {
    LINEDIALPARAMS in, out;
  } cases[] = {
      {{0, 0, 0, 0}, {2000, 95, 95, 60000}},
      {{300000, 10, 300, 500}, {255000, 50, 255, 1000}},
      {{100, 60, 200, 300000}, {100, 60, 200, 255000}},
  };
  for (const Case& c : cases) {
    LINEDIALPARAMS got{};
    AdjustDialParams(&c.in, &got);
    EXPECT_EQ(got.dwDialPause, c.out.dwDialPause);
    EXPECT_EQ(got.dwDialSpeed, c.out.dwDialSpeed);
    EXPECT_EQ(got.dwDigitDuration, c.out.dwDigitDuration);
    EXPECT_EQ(got.dwWaitForDialtone, c.out.dwWaitForDialtone);
  }
}

// Each sending export, driven on a call (or line) that passes its own checks.
struct Export {
  const char* name;
  // CALLSTATE_FREE marks an export that starts from the line; the tests then pass it a null call
  // handle and leave slot 0 free.
  DWORD state;  // of slot 0 before the call
  std::function<LONG(LINE_STRUCTURE*, HDRVCALL)> run;
  // The operation value expected both in the sent message and in the invoke table entry.
  int32_t operation;
};

// Plain digits without a special character or a semicolon, so the address passes the check and
// asks for no partial dialling.
const std::u16string kDigits = u"4711";

// All the calls use 21 as their ID, so one test body can compare results and table entries.
// MakeCall and Pickup work on the line and ignore the call handle; the others ignore the line.
std::vector<Export> SendingExports() {
  return {
      {"MakeCall", CALLSTATE_FREE,
       [](LINE_STRUCTURE* line, HDRVCALL) {
         HDRVCALL out = nullptr;
         return TSPI_lineMakeCall(21, reinterpret_cast<HDRVLINE>(line), Ht(50), &out,
                                  kDigits.c_str(), 0, nullptr);
       },
       10},
      {"Dial", LINECALLSTATE_DIALTONE,
       [](LINE_STRUCTURE*, HDRVCALL call) { return TSPI_lineDial(21, call, kDigits.c_str(), 0); },
       10},
      {"Answer", LINECALLSTATE_OFFERING,
       [](LINE_STRUCTURE*, HDRVCALL call) { return TSPI_lineAnswer(21, call, nullptr, 0); }, 2},
      {"Drop", LINECALLSTATE_CONNECTED,
       [](LINE_STRUCTURE*, HDRVCALL call) { return TSPI_lineDrop(21, call, nullptr, 0); }, 5},
      {"Hold", LINECALLSTATE_CONNECTED,
       [](LINE_STRUCTURE*, HDRVCALL call) { return TSPI_lineHold(21, call); }, 9},
      {"Unhold", LINECALLSTATE_ONHOLD,
       [](LINE_STRUCTURE*, HDRVCALL call) { return TSPI_lineUnhold(21, call); }, 14},
      {"Pickup", CALLSTATE_FREE,
       [](LINE_STRUCTURE* line, HDRVCALL) {
         HDRVCALL out = nullptr;
         return TSPI_linePickup(21, reinterpret_cast<HDRVLINE>(line), 0, Ht(50), &out, nullptr,
                                nullptr);
       },
       221},
      {"Redirect", LINECALLSTATE_OFFERING,
       [](LINE_STRUCTURE*, HDRVCALL call) {
         return TSPI_lineRedirect(21, call, kDigits.c_str(), 0);
       },
       218},
      {"GenerateDigits", LINECALLSTATE_CONNECTED,
       [](LINE_STRUCTURE*, HDRVCALL call) {
         // Here the 21 is the end-to-end ID and follows the call handle. The export has no request
         // ID to return, which is why its success is 0.
         return TSPI_lineGenerateDigits(call, 21, LINEDIGITMODE_DTMF, kDigits.c_str(), 0);
       },
       232},
  };
}

// Every sending export sends one invoke and records it, and sets no call state itself.
TEST_F(CallControlTest, EachExportSendsOneInvokeAndRecordsItWithoutChangingTheCallState) {
  for (const Export& e : SendingExports()) {
    SCOPED_TRACE(e.name);
    // Each round starts with no recorded send, an empty invoke table and free slots. OnlyEntry
    // gives nullptr when it finds two entries, so one left by the previous export would fail the
    // round.
    g_sent.clear();
    ResetWholeInvokeIDtable();
    for (DWORD k = 0; k < MAX_CALLS; ++k) FreeCallSlot(line_, k);
    // Dial accepts only the active call, so slot 0 has to be the active one.
    line_->ActiveCall = 0;
    const HDRVCALL call = e.state == CALLSTATE_FREE ? nullptr : Call(0, e.state);
    const LONG r = e.run(line_, call);
    EXPECT_EQ(r, e.operation == 232 ? 0 : 21);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].operation, e.operation);
    DWORD id = 0;
    const INVOKEIDTABLE_ENTRY* entry = OnlyEntry(&id);
    ASSERT_NE(entry, nullptr);
    // The sender is given the invoke ID as its request ID, and that ID is the index of the table
    // entry by which the answer is matched.
    EXPECT_EQ(g_sent[0].ulReqId, id);
    EXPECT_EQ(entry->operation_value, e.operation);
    EXPECT_EQ(entry->dwRequestID, 21u);  // for generateDigits: the end-to-end ID
    EXPECT_EQ(entry->dwLinePhone, kStation);
    EXPECT_EQ(entry->bPhone, 0u);
    // Hold, for example, leaves the slot connected. For MakeCall and Pickup the comparison is with
    // CALLSTATE_FREE: the slot they prepare must still count as free.
    EXPECT_EQ(line_->dwCallState[0], e.state);
    EXPECT_TRUE(g_messages.empty());
  }
}

// The switch, queue and establish-mode checks come after the export's own and refuse
// everything with their own codes; nothing is sent.
TEST_F(CallControlTest, SwitchQueueAndEstablishModeRefuseEverySendingExport) {
  struct Setting {
    const char* what;
    std::function<void(CallControlTest&)> apply;
    LONG expected;
  } settings[] = {
      {"switch index out of range",
       [](CallControlTest&) {
         // With two nodes the valid switch indexes are 0 and 1, so 2 is the first one outside.
         // System 3 is needed because the fixture's System 2 does not make this check.
         dadi32Config.dwSystem = 3;
         dadi32Config.dwNumNodes = 2;
         provider.adwSwitchID[kStation] = 2;
       },
       LINEERR_OPERATIONFAILED},
      {"send queue full", [](CallControlTest&) { dadi32Config.dwAsn1QueueMaxInvokePercentage = 0; },
       LINEERR_REQUESTOVERRUN},
      {"mode 2, device out of service",
       [](CallControlTest& t) {
         // Mode 2 wants the device in service and the link up. This setting breaks only the first
         // and the next one only the second, so each condition is shown to refuse by itself.
         dadi32Config.dwEstablishCSTAMode = 2;
         t.line_->bInService = 0;
       },
       LINEERR_RESOURCEUNAVAIL},
      {"mode 2, link down",
       [](CallControlTest&) {
         dadi32Config.dwEstablishCSTAMode = 2;
         SetSwitchesConnected(false);
       },
       LINEERR_RESOURCEUNAVAIL},
  };
  for (const Setting& s : settings) {
    for (const Export& e : SendingExports()) {
      SCOPED_TRACE(std::string(s.what) + ", " + e.name);
      g_sent.clear();
      ResetWholeInvokeIDtable();
      for (DWORD k = 0; k < MAX_CALLS; ++k) FreeCallSlot(line_, k);
      line_->ActiveCall = 0;
      // The settings change global configuration and the line, so all of it is put back before
      // apply runs. Otherwise the queue limit of 0 from the second setting would hide the codes of
      // the mode 2 settings.
      dadi32Config.dwSystem = 2;
      dadi32Config.dwEstablishCSTAMode = 3;
      dadi32Config.dwAsn1QueueMaxInvokePercentage = 80;
      provider.adwSwitchID[kStation] = 0;
      line_->bInService = 1;
      SetSwitchesConnected(true);
      s.apply(*this);
      // The call is set up after the setting is applied and is in the state the export wants, so a
      // refusal can come only from the setting.
      const HDRVCALL call = e.state == CALLSTATE_FREE ? nullptr : Call(0, e.state);
      EXPECT_EQ(e.run(line_, call), s.expected);
      EXPECT_TRUE(g_sent.empty());
      EXPECT_EQ(OnlyEntry(), nullptr);
    }
  }
}

TEST_F(CallControlTest, OwnChecksComeBeforeTheQueue) {
  // At 0 percent even an empty queue is not below the threshold, so a call that reached the queue
  // check would show its code instead of the ones expected below.
  dadi32Config.dwAsn1QueueMaxInvokePercentage = 0;  // would refuse with REQUESTOVERRUN
  const HDRVCALL connected = Call(0, LINECALLSTATE_CONNECTED);
  EXPECT_EQ(TSPI_lineAnswer(1, connected, nullptr, 0), LINEERR_INVALCALLSTATE);
  // A made-up value that belongs to no slot of the line.
  EXPECT_EQ(TSPI_lineHold(1, reinterpret_cast<HDRVCALL>(0x10)), LINEERR_INVALCALLHANDLE);
  EXPECT_EQ(TSPI_lineGenerateDigits(connected, 1, LINEDIGITMODE_PULSE, u"1", 0),
            LINEERR_INVALDIGITMODE);
  // CheckDialableAddress answers this same text with LINEERR_DIALDIALTONE, but redirect has a
  // single code for an address it cannot use. The offered call goes into slot 1 so that slot 0
  // stays connected.
  EXPECT_EQ(TSPI_lineRedirect(1, Call(1, LINECALLSTATE_OFFERING), u"12W3", 0),
            LINEERR_INVALADDRESS);  // not DIALDIALTONE
  EXPECT_TRUE(g_sent.empty());
}

// A held, idle or ringing-back call leaves the line usable for a new call. One with dial tone,
// offered or disconnected still occupies it and makes the export refuse.
TEST_F(CallControlTest, MakeCallIsRefusedOnlyByTheStatesThatHoldTheLine) {
  struct Case {
    DWORD otherState;
    LONG expected;
  } cases[] = {
      {LINECALLSTATE_ONHOLD, 21},     {LINECALLSTATE_IDLE, 21},
      {LINECALLSTATE_RINGBACK, 21},   {LINECALLSTATE_DIALTONE, LINEERR_RESOURCEUNAVAIL},
      {LINECALLSTATE_OFFERING, LINEERR_RESOURCEUNAVAIL},
      {LINECALLSTATE_DISCONNECTED, LINEERR_RESOURCEUNAVAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.otherState);
    ResetWholeInvokeIDtable();
    // A successful round leaves its handle and origin in slot 1. Freeing it makes the checks below
    // prove what this round wrote.
    FreeCallSlot(line_, 1);
    Call(0, c.otherState);
    HDRVCALL out = nullptr;
    EXPECT_EQ(TSPI_lineMakeCall(21, reinterpret_cast<HDRVLINE>(line_), Ht(50), &out, u"22", 0,
                                nullptr),
              c.expected);
    if (c.expected == 21) {
      // The lowest free slot is prepared for the new call and stays free.
      EXPECT_EQ(out, CallHandleOf(line_, 1));
      // The handle and the origin are stored before the switch has answered, while the state stays
      // free until the call really appears.
      EXPECT_EQ(line_->htCall[1], Ht(50));
      EXPECT_EQ(line_->dwCallState[1], CALLSTATE_FREE);
      EXPECT_EQ(line_->dwOrigin[1], LINECALLORIGIN_OUTBOUND);
    }
  }
}

// The same dial-tone call makes lineMakeCall refuse, so the two exports must not share that check.
TEST_F(CallControlTest, PickupIsNotPreventedByADialToneCall) {
  Call(0, LINECALLSTATE_DIALTONE);
  HDRVCALL out = nullptr;
  EXPECT_EQ(TSPI_linePickup(3, reinterpret_cast<HDRVLINE>(line_), 0, Ht(50), &out, u"+33 12",
                            nullptr),
            3);
  ASSERT_EQ(g_sent.size(), 1u);
  // SendingExports passes no address and gets 221, the undirected pickup. Here "+33 12" is reduced
  // to 3312 and selects 220.
  EXPECT_EQ(g_sent[0].operation, 220);  // directed: the address has digits
  EXPECT_TRUE(g_sent[0].Holds("3312"));
  // Slot 0 is taken, so slot 1 is prepared. The call counts as inbound although the station itself
  // asks for it.
  EXPECT_EQ(line_->dwOrigin[1], LINECALLORIGIN_INBOUND);
}

// Each refused step corrects the field refused before it and spoils the next: first the flags,
// then the media mode, then the bearer mode. So each code can be traced to one field.
TEST_F(CallControlTest, MakeCallArgumentsAndPartialDial) {
  HDRVCALL out = nullptr;
  LINECALLPARAMS params{};
  params.dwBearerMode = LINEBEARERMODE_VOICE;
  params.dwMediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
  params.dwCallParamFlags = LINECALLPARAMFLAGS_SECURE;
  const HDRVLINE hdLine = reinterpret_cast<HDRVLINE>(line_);
  EXPECT_EQ(TSPI_lineMakeCall(1, hdLine, Ht(1), &out, u"123;", 0, &params),
            LINEERR_INVALCALLPARAMS);
  params.dwCallParamFlags = LINECALLPARAMFLAGS_BLOCKID;
  params.dwMediaMode = 0x10;
  EXPECT_EQ(TSPI_lineMakeCall(1, hdLine, Ht(1), &out, u"123;", 0, &params),
            LINEERR_INVALMEDIAMODE);
  params.dwMediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
  params.dwBearerMode = 2;
  EXPECT_EQ(TSPI_lineMakeCall(1, hdLine, Ht(1), &out, u"123;", 0, &params),
            LINEERR_INVALBEARERMODE);
  // Null parameters are allowed, so this refusal comes from the question mark in the address.
  EXPECT_EQ(TSPI_lineMakeCall(1, hdLine, Ht(1), &out, u"1?2", 0, nullptr), LINEERR_DIALPROMPT);
  EXPECT_TRUE(g_sent.empty());
  params.dwBearerMode = LINEBEARERMODE_VOICE;
  // The blank and the semicolon are not sent. The semicolon only sets bPartialDial, telling that
  // more digits will follow.
  EXPECT_EQ(TSPI_lineMakeCall(1, hdLine, Ht(1), &out, u"12 34;", 0, &params), 1);
  EXPECT_EQ(line_->bPartialDial, 1u);
  // The parameters hold a pause of 0, which stands for the default of 2000.
  EXPECT_EQ(line_->DialParams.dwDialPause, 2000u);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_TRUE(g_sent[0].Holds("1234"));
  EXPECT_FALSE(g_sent[0].Holds(";"));
  EXPECT_EQ(OnlyEntry()->dwRequestedFeature, 0x2000u);
  // Handle and address are both null here; the handle is the one reported.
  EXPECT_EQ(TSPI_lineMakeCall(1, nullptr, Ht(1), &out, nullptr, 0, nullptr),
            LINEERR_INVALLINEHANDLE);
}

TEST_F(CallControlTest, MakeCallWaitsForTheMonitorWithTheLockGivenUp) {
  // A cross reference of length 0 means that the line's monitor has not been confirmed, and a call
  // cannot be made before that.
  line_->CrossRefID.length = 0;
  HDRVCALL out = nullptr;
  EXPECT_EQ(TSPI_lineMakeCall(1, reinterpret_cast<HDRVLINE>(line_), Ht(1), &out, u"22", 0,
                              nullptr),
            LINEERR_RESOURCEUNAVAIL);
  // The wait is bounded: after 200 passes without a monitor the export gives up.
  EXPECT_EQ(services_.pumps, 200);
  // The pump tries the lock from a second thread, because a critical section can be re-entered by
  // its owner and a try on the same thread would prove nothing. Holding the lock here would keep
  // the awaited answer from being handled.
  EXPECT_TRUE(services_.lockFreeWhilePumping);
  EXPECT_TRUE(g_sent.empty());

  // The monitor answer arrives during the third pass; then the initial query during the wait.
  services_.pumps = 0;
  line_->bInitialQueryDone = 0;
  // Both conditions are waited for within one call. The cross reference comes at pass 3, the
  // initial query is still open then, and pass 5 completes it, so the export sends after exactly 5
  // passes.
  services_.onPump = [this] {
    if (services_.pumps == 3) line_->CrossRefID.length = 4;
    if (services_.pumps == 5) line_->bInitialQueryDone = 1;
  };
  EXPECT_EQ(TSPI_lineMakeCall(1, reinterpret_cast<HDRVLINE>(line_), Ht(1), &out, u"22", 0,
                              nullptr),
            1);
  EXPECT_EQ(services_.pumps, 5);
  EXPECT_EQ(g_sent.size(), 1u);

  // The line is closed while the export waits.
  services_.pumps = 0;
  line_->CrossRefID.length = 0;
  // After a pass the export has to look the line up again instead of using its old pointer. It
  // finds the line gone and stops after one pass.
  services_.onPump = [this] {
    FreeLineStructure(line_);
    // Clearing the table entry is what tells the export that the line is closed. It also keeps
    // TearDown from freeing the same structure a second time.
    provider.apLine[kStation] = nullptr;
  };
  const HDRVLINE closing = reinterpret_cast<HDRVLINE>(line_);
  EXPECT_EQ(TSPI_lineMakeCall(1, closing, Ht(1), &out, u"22", 0, nullptr),
            LINEERR_RESOURCEUNAVAIL);
  EXPECT_EQ(services_.pumps, 1);
}

TEST_F(CallControlTest, MakeCallWithEveryCallSlotTakenReportsMaxCalls) {
  // A held call does not prevent a new one, so with all slots on hold the refusal can only come
  // from the lack of a free slot.
  for (DWORD k = 0; k < MAX_CALLS; ++k) line_->dwCallState[k] = LINECALLSTATE_ONHOLD;
  platform::EventLogCapture capture;
  HDRVCALL out = nullptr;
  EXPECT_EQ(TSPI_lineMakeCall(1, reinterpret_cast<HDRVLINE>(line_), Ht(1), &out, u"22", 0,
                              nullptr),
            LINEERR_RESOURCEUNAVAIL);
  const auto records = capture.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].id, 1041u);
  // The record carries the whole array of call states, which shows what occupied the slots.
  EXPECT_EQ(records[0].data.size(), sizeof line_->dwCallState);
}

// The state of the call and of its neighbours decides what lineDrop sends: an offered call is
// cleared at another device, a consultation call is reconnected, and a plain connected call is
// cleared at the station.
TEST_F(CallControlTest, DropChoosesTheRequestByTheCall) {
  // An offered call is cleared at its trunk, gateway trunk or called number.
  struct Case {
    const char* trunk;
    const char* gateway;
    const char* cdpn;
    const char* device;
  } cases[] = {
      {"T777", "G888", "C999", "T777"},
      {"", "G888", "C999", "G888"},
      {"", "", "C999", "C999"},
  };
  for (const Case& c : cases) {
    g_sent.clear();
    const HDRVCALL call = Call(0, LINECALLSTATE_OFFERING);
    // All three fields are written in each round, the empty ones too, so a trunk from the previous
    // round cannot win. The first non-empty one in the order trunk, gateway trunk, called number
    // names the device.
    std::strcpy(line_->szTrunk[0], c.trunk);
    std::strcpy(line_->szHXGTrunk[0], c.gateway);
    std::strcpy(line_->CDPN[0], c.cdpn);
    EXPECT_EQ(TSPI_lineDrop(4, call, nullptr, 0), 4);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].operation, 5);
    EXPECT_TRUE(g_sent[0].Holds(c.device)) << c.device;
    // The station's own number must not appear, since the offered call is not cleared at the
    // station's connection.
    EXPECT_FALSE(g_sent[0].Holds("3001"));
  }
  // The consultation call while the other waits for a transfer: reconnect.
  g_sent.clear();
  Call(0, LINECALLSTATE_ONHOLDPENDTRANSFER);
  // A different call ID keeps the consultation call apart from the held one in slot 0. ConsultCall
  // then points to slot 1, the call being dropped.
  const HDRVCALL consult = Call(1, LINECALLSTATE_CONNECTED, 0x41);
  line_->ConsultCall = 1;
  line_->ConfCall = -1;
  EXPECT_EQ(TSPI_lineDrop(5, consult, nullptr, 0), 5);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].operation, 13);
  // ... without a known consultation call it is refused.
  line_->ConsultCall = -1;
  // Slot 0 still waits for the transfer, so the export does not fall back to a plain clear when it
  // cannot tell which call is the consultation.
  EXPECT_EQ(TSPI_lineDrop(5, consult, nullptr, 0), LINEERR_INVALCALLSTATE);
  // Without a pending consultation: clear connection at the station.
  g_sent.clear();
  // Freeing the held call ends the pending transfer. The handle of slot 1 stays valid, and the
  // same call is now cleared with operation 5 instead of 13.
  FreeCallSlot(line_, 0);
  EXPECT_EQ(TSPI_lineDrop(6, consult, nullptr, 0), 6);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].operation, 5);
  EXPECT_TRUE(g_sent[0].Holds("3001"));
  // A held call cannot be dropped.
  EXPECT_EQ(TSPI_lineDrop(7, Call(2, LINECALLSTATE_ONHOLD), nullptr, 0), LINEERR_INVALCALLSTATE);
}

// A call without a call ID names no connection: lineDrop refuses it and sends nothing, whether
// it is a make call's call that has not come yet or a call reported without one; once the
// make call's result has named the call, lineDrop clears it.
TEST_F(CallControlTest, DropSendsNothingForACallWithoutCallID) {
  const HDRVLINE hdLine = reinterpret_cast<HDRVLINE>(line_);
  HDRVCALL made = nullptr;
  ASSERT_EQ(TSPI_lineMakeCall(3, hdLine, Ht(50), &made, u"22", 0, nullptr), 3);
  const HDRVCALL unnamed = Call(4, LINECALLSTATE_RINGBACK);
  // Call() always stores a one-byte ID, so the length is set to 0 afterwards to get a call that
  // was reported without one.
  line_->localCallID[4].length = 0;
  // Removes the make call's own invoke, so that the list stays empty only if both drops send
  // nothing.
  g_sent.clear();
  EXPECT_EQ(TSPI_lineDrop(4, made, nullptr, 0), LINEERR_INVALCALLSTATE);
  EXPECT_EQ(TSPI_lineDrop(5, unnamed, nullptr, 0), LINEERR_INVALCALLSTATE);
  EXPECT_TRUE(g_sent.empty());

  DWORD iLine = 0;
  DWORD k = 0;
  // The slot is found through the handle, so the test does not depend on which one lineMakeCall
  // chose.
  ASSERT_TRUE(FindCallSlot(made, &iLine, &k));
  DWORD invoke = 0;
  // Finds the make call's entry, which is still waiting for its answer. It is the only one because
  // the refused drops recorded nothing.
  ASSERT_NE(OnlyEntry(&invoke), nullptr);
  auto* r = new CSTA3V6::MakeCallResult;
  r->callingDevice = new CSTA3V6::ConnectionID;
  CSTA3V6::ConnectionIDSeq& both = r->callingDevice->set_both();
  const BYTE call = 0x51;
  both.callID.Assign(&call, 1);
  // The handler matches the answer by invoke ID and switch 0, then stores the call ID 0x51 in the
  // prepared slot. From then on the call names a connection.
  C3_OnROSE_result_MakeCall(Result(invoke, 10, r), 0);
  EXPECT_TRUE(IsSlotCallNamed(line_, k));
  EXPECT_EQ(TSPI_lineDrop(6, made, nullptr, 0), 6);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].operation, 5);
}

TEST_F(CallControlTest, SwapHoldNeedsAPendingTransferOrConference) {
  const HDRVCALL active = Call(0, LINECALLSTATE_CONNECTED, 0x40);
  const HDRVCALL held = Call(1, LINECALLSTATE_ONHOLD, 0x41);
  line_->ActiveCall = 0;
  line_->ConsultCall = 1;
  // An ordinary held call is not enough, even though ConsultCall already names its slot.
  EXPECT_EQ(TSPI_lineSwapHold(1, active, held), LINEERR_INVALCALLSTATE);
  line_->dwCallState[1] = LINECALLSTATE_ONHOLDPENDCONF;
  EXPECT_EQ(TSPI_lineSwapHold(1, active, reinterpret_cast<HDRVCALL>(0x20)),
            LINEERR_INVALCALLHANDLE);
  // Slot 2 is neither of the two calls passed in, so the pair does not match the consultation and
  // is refused as a wrong handle.
  line_->ConsultCall = 2;
  EXPECT_EQ(TSPI_lineSwapHold(1, active, held), LINEERR_INVALCALLHANDLE);
  line_->ConsultCall = 1;
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(TSPI_lineSwapHold(1, active, held), 1);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].operation, 1);
}

TEST_F(CallControlTest, DialNeedsTheActiveCall) {
  const HDRVCALL call = Call(0, LINECALLSTATE_CONNECTED);
  // The call in slot 0 is connected, but slot 1 is named as active, so the handle is refused and
  // not the state.
  line_->ActiveCall = 1;
  EXPECT_EQ(TSPI_lineDial(1, call, u"5", 0), LINEERR_INVALCALLHANDLE);
  line_->ActiveCall = 0;
  EXPECT_EQ(TSPI_lineDial(1, call, u"", 0), LINEERR_INVALADDRESS);
  // Slot 1 is not the active call either, yet the state is what gets reported: it is checked
  // before the active call.
  EXPECT_EQ(TSPI_lineDial(1, Call(1, LINECALLSTATE_ONHOLD), u"5", 0), LINEERR_INVALCALLSTATE);
  EXPECT_EQ(TSPI_lineDial(1, call, u"5;", 0), 1);
  EXPECT_EQ(line_->bPartialDial, 1u);
  // lineDial marks its entry with 0x4000, whereas the partial lineMakeCall above is recorded with
  // 0x2000, so the two can be told apart when answers arrive.
  EXPECT_EQ(OnlyEntry()->dwRequestedFeature, 0x4000u);
}

TEST_F(CallControlTest, GenerateDigitsWithoutDigitsSendsNothing) {
  const HDRVCALL call = Call(0, LINECALLSTATE_CONNECTED);
  // Null digits count as success: there is nothing to generate, so no invoke is needed.
  EXPECT_EQ(TSPI_lineGenerateDigits(call, 9, LINEDIGITMODE_DTMF, nullptr, 0), 0);
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(TSPI_lineGenerateDigits(Call(1, LINECALLSTATE_ONHOLD), 9, LINEDIGITMODE_DTMF, u"1", 0),
            LINEERR_INVALCALLSTATE);
  EXPECT_TRUE(g_sent.empty());
}

TEST_F(CallControlTest, RedirectGoesToThePartnerNodeOfTheCall) {
  dadi32Config.dwSystem = 3;
  // Four nodes make the switch indexes 0 to 3 valid, so the partner at switch 3 passes the range
  // check.
  dadi32Config.dwNumNodes = 4;
  FakeNumberDirectory::NameNodes();
  const HDRVCALL call = Call(0, LINECALLSTATE_OFFERING);
  // The partner's device and call ID, kept per slot, give redirect a connection at another node to
  // act on instead of the station's own.
  std::strcpy(line_->szPrivPartnerConnection_DeviceID[0], "8123");
  line_->PrivPartnerConnection_CallID[0].data[0] = 0x77;
  line_->PrivPartnerConnection_CallID[0].length = 1;
  // Partner switch unknown, then its link down: refused.
  PartnerAt(0xFFFFFFFF);
  EXPECT_EQ(TSPI_lineRedirect(1, call, u"55", 0), LINEERR_OPERATIONFAILED);
  PartnerAt(3);
  // Only the partner's link is down while the station's switch 0 stays connected, so the refusal
  // shows that the partner's link is the one checked.
  SwitchLinks().abSwitchConnected[3] = 0;
  EXPECT_EQ(TSPI_lineRedirect(1, call, u"55", 0), LINEERR_OPERATIONFAILED);
  EXPECT_TRUE(g_sent.empty());
  SwitchLinks().abSwitchConnected[3] = 1;
  EXPECT_EQ(TSPI_lineRedirect(1, call, u"55", 0x80000000), 1);
  ASSERT_EQ(g_sent.size(), 1u);
  // The invoke goes to the partner's switch and not to switch 0, where the station is. The table
  // entry still names the station, so the answer finds its way back to the line.
  EXPECT_EQ(g_sent[0].dwSwitchID, 3u);
  EXPECT_TRUE(g_sent[0].Holds("8123"));
  DWORD id = 0;
  ASSERT_NE(OnlyEntry(&id), nullptr);
  EXPECT_EQ(OnlyEntry()->dwLinePhone, kStation);
  EXPECT_NE(FindInvokeIDtableEntry(id, 3), nullptr);  // its answer is expected from switch 3
}

TEST_F(CallControlTest, NoPhase3NoSend) {
  // System 1 is not a Phase III System. The hold is accepted with its request ID, but no invoke is
  // built and no table entry is taken.
  dadi32Config.dwSystem = 1;
  EXPECT_EQ(TSPI_lineHold(8, Call(0, LINECALLSTATE_CONNECTED)), 8);
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(OnlyEntry(), nullptr);
}

}  // namespace
}  // namespace revi3de::testing
