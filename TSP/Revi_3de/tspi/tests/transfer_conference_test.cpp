// The transfer and conference exports against the engine: their refusals, the request each
// sends, and a refused request leaving the line as it found it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "TSP/Revi_3de/tspi/tests/call_control_fixture.h"
#include "platform/tapi/tspi.h"

namespace revi3de::testing {
namespace {

// Adds two ways to push the shared line into a refusal. RefuseInEstablishMode lets an export
// prepare its slots and then turns the request down, so a test can look at the undo. FillSlotsFrom
// leaves too few slots, so there is nothing to prepare.
class TransferConferenceTest : public CallControlTest {
 protected:
  // Both settings are needed for the refusal, which comes back as LINEERR_RESOURCEUNAVAIL. With
  // bInService still 0, mode 3 lets the same request through, as the conference set-up test shows.
  void RefuseInEstablishMode() {
    dadi32Config.dwEstablishCSTAMode = 2;
    line_->bInService = 0;
  }
  // Only the state is written and no TAPI handle, yet a slot with a state already counts as taken.
  // With a call in slot 0, FillSlotsFrom(2) leaves slot 1 as the single free one.
  void FillSlotsFrom(DWORD first) {
    for (DWORD k = first; k < MAX_CALLS; ++k) line_->dwCallState[k] = LINECALLSTATE_ONHOLD;
  }
};

// Call parameters with a wide target address placed after the fixed part.
struct ParamsWithTarget {
  // The structure and the text must share one block, because TAPI finds the target by an offset
  // from the start of the structure. For u"123" the text takes (3 + 1) * 2 = 8 bytes, so
  // dwTotalSize is sizeof(LINECALLPARAMS) + 8 and the target ends exactly at the end of the block.
  explicit ParamsWithTarget(const std::u16string& target, DWORD flags) {
    bytes.resize(sizeof(LINECALLPARAMS) + (target.size() + 1) * 2);
    LINECALLPARAMS params{};
    params.dwTotalSize = static_cast<DWORD>(bytes.size());
    params.dwBearerMode = LINEBEARERMODE_VOICE;
    params.dwMediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
    params.dwCallParamFlags = flags;
    // The size is in bytes, not characters, and counts the terminating zero.
    params.dwTargetAddressSize = static_cast<DWORD>((target.size() + 1) * 2);
    params.dwTargetAddressOffset = sizeof(LINECALLPARAMS);
    std::memcpy(bytes.data(), &params, sizeof params);
    std::memcpy(bytes.data() + sizeof params, target.c_str(), (target.size() + 1) * 2);
  }
  // Points into bytes, so it is valid only while this object lives. Tests change single fields
  // through it after construction to make one value wrong and keep the rest sound.
  LINECALLPARAMS* get() { return reinterpret_cast<LINECALLPARAMS*>(bytes.data()); }
  std::vector<BYTE> bytes;
};

// Each refused row breaks one condition: the connected mode is not CONFIRMED, ActiveCall names
// another slot, or the call is on hold. The last row meets all three, and its expected 5 is the
// request ID, which an asynchronous TSPI function returns once it has accepted a request.
TEST_F(TransferConferenceTest, SetupTransferNeedsTheActiveConfirmedCall) {
  struct Case {
    DWORD state;
    DWORD mode;
    int active;
    LONG expected;
  } cases[] = {
      {LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVE, 0, LINEERR_OPERATIONUNAVAIL},
      {LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED, 3, LINEERR_INVALCALLHANDLE},
      {LINECALLSTATE_ONHOLD, LINECONNECTEDMODE_CONFIRMED, 0, LINEERR_INVALCALLSTATE},
      {LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // OnlyEntry() looks for a single entry in the invoke table, so entries of an earlier row must
    // be gone before the request is made.
    ResetWholeInvokeIDtable();
    g_sent.clear();
    // Slot 1 is where the consultation call goes. Freeing it makes each row independent of what an
    // earlier one prepared there.
    FreeCallSlot(line_, 1);
    const HDRVCALL call = Call(0, c.state);
    line_->dwCallStateMode[0] = c.mode;
    line_->ActiveCall = c.active;
    HDRVCALL consult = nullptr;
    EXPECT_EQ(TSPI_lineSetupTransfer(5, call, Ht(60), &consult, nullptr), c.expected);
    if (c.expected == 5) {
      ASSERT_EQ(g_sent.size(), 1u);
      EXPECT_EQ(g_sent[0].operation, 7);
      EXPECT_EQ(OnlyEntry()->dwRequestedFeature, 0x20u);
      EXPECT_EQ(consult, CallHandleOf(line_, 1));
      EXPECT_EQ(line_->htCall[1], Ht(60));
      // An accepted request gives the slot its handle but no state. Code that looks for free slots
      // therefore can't go by the state alone.
      EXPECT_EQ(line_->dwCallState[1], CALLSTATE_FREE);
    } else {
      // A refusal must come before anything is sent, and must not leave TAPI's handle in the
      // consultation slot.
      EXPECT_TRUE(g_sent.empty());
      EXPECT_EQ(line_->htCall[1], nullptr);
    }
  }
}

// The refused variants run first on the same line and share one check at the end. The accepted
// request then starts from a line that all five of them have left alone.
TEST_F(TransferConferenceTest, OneStepTransferTakesItsTargetFromTheCallParameters) {
  const HDRVCALL call = Active(0);
  HDRVCALL consult = nullptr;
  // No target, and a target that lies outside the structure the application passed.
  ParamsWithTarget none(u"", LINECALLPARAMFLAGS_ONESTEPTRANSFER);
  // The offset still points at valid memory here, so it is the zero size alone that means there is
  // no target.
  none.get()->dwTargetAddressSize = 0;
  EXPECT_EQ(TSPI_lineSetupTransfer(5, call, Ht(60), &consult, none.get()),
            LINEERR_INVALCALLPARAMS);
  // The target is 8 bytes long and the structure has room for exactly 8 behind the fixed part. An
  // offset 2 bytes further on runs 2 bytes past dwTotalSize, and 0xFFFFFFF0 lies far outside.
  for (DWORD offset : {DWORD{sizeof(LINECALLPARAMS) + 2}, DWORD{0xFFFFFFF0}}) {
    ParamsWithTarget outside(u"123", LINECALLPARAMFLAGS_ONESTEPTRANSFER);
    outside.get()->dwTargetAddressOffset = offset;
    EXPECT_EQ(TSPI_lineSetupTransfer(5, call, Ht(60), &consult, outside.get()),
              LINEERR_INVALCALLPARAMS);
  }
  ParamsWithTarget undialable(u"12W", LINECALLPARAMFLAGS_ONESTEPTRANSFER);
  EXPECT_EQ(TSPI_lineSetupTransfer(5, call, Ht(60), &consult, undialable.get()),
            LINEERR_INVALCALLPARAMS);
  // A dialable target is not enough: parameters without the one-step flag are refused with an
  // error, not treated as a plain set-up without parameters.
  ParamsWithTarget flags(u"123", LINECALLPARAMFLAGS_SECURE);
  EXPECT_EQ(TSPI_lineSetupTransfer(5, call, Ht(60), &consult, flags.get()),
            LINEERR_INVALCALLPARAMS);
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(line_->htCall[1], nullptr);

  ParamsWithTarget target(u"123", LINECALLPARAMFLAGS_ONESTEPTRANSFER);
  EXPECT_EQ(TSPI_lineSetupTransfer(5, call, Ht(60), &consult, target.get()), 5);
  // The digits and the request ID are kept under slot 0, the call being transferred, not under the
  // consultation slot. The wide target is stored as narrow characters.
  EXPECT_STREQ(line_->szOneStepTransferDestAddress[0], "123");
  EXPECT_EQ(line_->dwOneStepTransferRequestID[0], 5u);
  EXPECT_EQ(line_->bPartialDial, 0u);
  ASSERT_EQ(g_sent.size(), 1u);
  // The plain set-up is recorded as 0x20, so the recorded feature tells the two kinds of transfer
  // apart.
  EXPECT_EQ(OnlyEntry()->dwRequestedFeature, 0x8000u);
}

// The request passes its own checks and is refused only after it has written to the line, so each
// field it touched has to get its earlier value back.
TEST_F(TransferConferenceTest, ARefusedOneStepTransferLeavesTheLineAsItWas) {
  const HDRVCALL call = Active(0);
  // The seeded 77 and 4 differ both from what the request would write (123 and 5) and from empty
  // values. A refusal that merely cleared the fields would fail just like one that left the new
  // values behind.
  std::strcpy(line_->szOneStepTransferDestAddress[0], "77");
  line_->dwOneStepTransferRequestID[0] = 4;
  RefuseInEstablishMode();
  HDRVCALL consult = nullptr;
  // In a TAPI dial string a trailing semicolon says that more digits will follow. It makes this
  // request touch bPartialDial, which must be 0 again afterwards.
  ParamsWithTarget target(u"123;", LINECALLPARAMFLAGS_ONESTEPTRANSFER);
  EXPECT_EQ(TSPI_lineSetupTransfer(5, call, Ht(60), &consult, target.get()),
            LINEERR_RESOURCEUNAVAIL);
  EXPECT_STREQ(line_->szOneStepTransferDestAddress[0], "77");
  EXPECT_EQ(line_->dwOneStepTransferRequestID[0], 4u);
  EXPECT_EQ(line_->bPartialDial, 0u);
  EXPECT_EQ(line_->htCall[1], nullptr);
  EXPECT_TRUE(g_sent.empty());
}

// Both exports start on an idle line and would use slot 0. The pickup runs straight after the
// refused make call, so the two refusals also have to work one after the other on the same slot.
TEST_F(TransferConferenceTest, MakeCallAndPickupRefusedAfterPreparingGiveTheSlotBack) {
  RefuseInEstablishMode();
  // Read before the first request, as preparing an outgoing call may change the origin; the
  // comparison at the end covers both exports.
  const DWORD origin = line_->dwOrigin[0];
  HDRVCALL out = nullptr;
  const HDRVLINE hdLine = reinterpret_cast<HDRVLINE>(line_);
  EXPECT_EQ(TSPI_lineMakeCall(1, hdLine, Ht(50), &out, u"22", 0, nullptr),
            LINEERR_RESOURCEUNAVAIL);
  EXPECT_EQ(line_->htCall[0], nullptr);
  EXPECT_EQ(TSPI_linePickup(2, hdLine, 0, Ht(51), &out, u"22", nullptr), LINEERR_RESOURCEUNAVAIL);
  EXPECT_EQ(line_->htCall[0], nullptr);
  EXPECT_EQ(line_->dwOrigin[0], origin);
}

// An accepted transfer sends operation 16 and an accepted conference operation 6. The value -1
// stands for a row in which nothing may be sent. The last row has valid states but passes the two
// handles in the wrong order.
TEST_F(TransferConferenceTest, CompleteTransferStatesAndModes) {
  struct Case {
    DWORD consultState;
    DWORD mode;
    bool swapped;
    LONG expected;
    int32_t operation;
  } cases[] = {
      {LINECALLSTATE_RINGBACK, LINETRANSFERMODE_TRANSFER, false, 9, 16},
      {LINECALLSTATE_CONNECTED, LINETRANSFERMODE_CONFERENCE, false, 9, 6},
      {LINECALLSTATE_DIALTONE, LINETRANSFERMODE_TRANSFER, false, LINEERR_INVALCALLSTATE, -1},
      {LINECALLSTATE_CONNECTED, LINETRANSFERMODE_TRANSFER, true, LINEERR_INVALCALLSTATE, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    ResetWholeInvokeIDtable();
    g_sent.clear();
    // The conference row prepares slot 2, so it has to be free again before the next row checks
    // it.
    FreeCallSlot(line_, 2);
    const HDRVCALL held = Call(0, LINECALLSTATE_ONHOLDPENDTRANSFER, 0x40);
    const HDRVCALL consult = Call(1, c.consultState, 0x41);
    line_->ActiveCall = 1;
    // ConsultCall holds the slot of the call waiting on hold (0), while the consultation call
    // itself is the one in ActiveCall (1). Swapping the two values makes the export refuse the
    // handles.
    line_->ConsultCall = 0;
    HDRVCALL conf = nullptr;
    EXPECT_EQ(c.swapped ? TSPI_lineCompleteTransfer(9, consult, held, Ht(70), &conf, c.mode)
                        : TSPI_lineCompleteTransfer(9, held, consult, Ht(70), &conf, c.mode),
              c.expected);
    if (c.operation < 0) {
      EXPECT_TRUE(g_sent.empty());
      continue;
    }
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].operation, c.operation);
    // The conference slot is prepared only for a conference.
    EXPECT_EQ(line_->htCall[2], c.operation == 6 ? Ht(70) : nullptr);
  }
}

// The states of both calls are right throughout. Each step spoils one piece of the line's
// bookkeeping and puts it back before the next, so every refusal has a single cause.
TEST_F(TransferConferenceTest, CompleteTransferNeedsTheBookkeepingOfTheConsultation) {
  const HDRVCALL held = Call(0, LINECALLSTATE_ONHOLDPENDTRANSFER, 0x40);
  const HDRVCALL consult = Call(1, LINECALLSTATE_CONNECTED, 0x41);
  HDRVCALL conf = nullptr;
  // ActiveCall names the held call here, so the handle given for the consultation doesn't match
  // it.
  line_->ActiveCall = 0;
  line_->ConsultCall = 0;
  EXPECT_EQ(TSPI_lineCompleteTransfer(9, held, consult, Ht(70), &conf, 1),
            LINEERR_INVALCALLHANDLE);
  line_->ActiveCall = 1;
  // The value -1 means that no consultation is open, and completing one is then refused although
  // both calls exist.
  line_->ConsultCall = -1;
  EXPECT_EQ(TSPI_lineCompleteTransfer(9, held, consult, Ht(70), &conf, 1),
            LINEERR_INVALCALLHANDLE);
  line_->ConsultCall = 0;
  // A conference needs the other calls of the line quiet.
  Call(2, LINECALLSTATE_CONFERENCED);
  // Mode 2 is LINETRANSFERMODE_CONFERENCE and the 1 used above is LINETRANSFERMODE_TRANSFER. Slot
  // 3 is free, so the conferenced call in slot 2 causes the refusal, not a lack of slots.
  EXPECT_EQ(TSPI_lineCompleteTransfer(9, held, consult, Ht(70), &conf, 2),
            LINEERR_RESOURCEUNAVAIL);
  EXPECT_EQ(line_->htCall[3], nullptr);
  EXPECT_TRUE(g_sent.empty());
}

// Refusals come first, so the one message in g_sent belongs to the accepted request.
TEST_F(TransferConferenceTest, BlindTransferChecksTheAddressAndSendsItsDigits) {
  const HDRVCALL call = Active(0);
  EXPECT_EQ(TSPI_lineBlindTransfer(4, call, u"12W", 0), LINEERR_INVALADDRESS);
  EXPECT_EQ(TSPI_lineBlindTransfer(4, call, u"", 0), LINEERR_INVALADDRESS);
  EXPECT_TRUE(g_sent.empty());
  // Plus sign, blanks and brackets are allowed in the address but not sent: "+49 (7) 88" goes out
  // as 49788. The W in the first address has no such tolerance and refuses the whole request.
  EXPECT_EQ(TSPI_lineBlindTransfer(4, call, u"+49 (7) 88", 0x80000000), 4);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].operation, 50);
  EXPECT_TRUE(g_sent[0].Holds("49788"));
  const BYTE flag[] = {0xB5, 0x01, 0x01};
  // std::search returns the end of the message when the three bytes don't occur in a row, so any
  // other result means they were sent.
  EXPECT_NE(std::search(g_sent[0].bytes.begin(), g_sent[0].bytes.end(), flag, flag + 3),
            g_sent[0].bytes.end());
  // The handle still names slot 0, which no longer is the active call.
  line_->ActiveCall = 2;
  EXPECT_EQ(TSPI_lineBlindTransfer(4, call, u"12", 0), LINEERR_INVALCALLHANDLE);
}

// Every step sets one obstacle and removes it before the next. The order of the calls matters,
// because a ConfCall or ConsultCall left set would hide the reason tested after it.
TEST_F(TransferConferenceTest, SetupConferenceRefusals) {
  HDRVCALL conf = nullptr;
  HDRVCALL consult = nullptr;
  const HDRVCALL call = Active(0);
  const HDRVLINE hdLine = reinterpret_cast<HDRVLINE>(line_);
  // A line handle can't stand in for the missing call: the conference has to start from an
  // existing one.
  EXPECT_EQ(TSPI_lineSetupConference(1, nullptr, hdLine, Ht(70), &conf, Ht(71), &consult, 3,
                                     nullptr),
            LINEERR_INVALCALLHANDLE);
  // Six parties are too many, while the next test gets a conference for five accepted.
  EXPECT_EQ(TSPI_lineSetupConference(1, call, nullptr, Ht(70), &conf, Ht(71), &consult, 6,
                                     nullptr),
            LINEERR_CONFERENCEFULL);
  line_->ConfCall = 5;
  EXPECT_EQ(TSPI_lineSetupConference(1, call, nullptr, Ht(70), &conf, Ht(71), &consult, 3,
                                     nullptr),
            LINEERR_OPERATIONUNAVAIL);
  line_->ConfCall = -1;
  line_->ConsultCall = 5;
  EXPECT_EQ(TSPI_lineSetupConference(1, call, nullptr, Ht(70), &conf, Ht(71), &consult, 3,
                                     nullptr),
            LINEERR_OPERATIONUNAVAIL);
  line_->ConsultCall = -1;
  // One free slot is not enough: the conference call and the consultation call need one each.
  FillSlotsFrom(2);
  // Slot 0 holds the active call and slots 2 and up are on hold, which leaves only slot 1. It must
  // not keep a handle from a half-finished preparation.
  EXPECT_EQ(TSPI_lineSetupConference(1, call, nullptr, Ht(70), &conf, Ht(71), &consult, 3,
                                     nullptr),
            LINEERR_RESOURCEUNAVAIL);
  EXPECT_EQ(line_->htCall[1], nullptr);
  EXPECT_EQ(line_->ConfCall, -1);
  EXPECT_TRUE(g_sent.empty());
}

// Calls in slots 1 and 2 leave 0 and 3 as the lowest free slots. The conference takes 0 and the
// consultation 3, so the test also shows that the two need not be neighbours.
TEST_F(TransferConferenceTest, SetupConferencePreparesBothSlotsAndARefusalTakesThemBack) {
  HDRVCALL conf = nullptr;
  HDRVCALL consult = nullptr;
  const HDRVCALL call = Active(1, 0x42);
  Call(2, LINECALLSTATE_ONHOLD);
  line_->ActiveCall = 1;
  RefuseInEstablishMode();
  EXPECT_EQ(TSPI_lineSetupConference(1, call, nullptr, Ht(70), &conf, Ht(71), &consult, 5,
                                     nullptr),
            LINEERR_RESOURCEUNAVAIL);
  // Preparation writes the conference slot number, the member list, the copied call ID and two
  // handles. A refusal has to undo all of them, or the next set-up would find a conference already
  // open.
  EXPECT_EQ(line_->ConfCall, -1);
  EXPECT_EQ(line_->aConfMemberCall[0], -1);
  EXPECT_EQ(line_->localCallID[0].length, 0u);
  EXPECT_EQ(line_->htCall[0], nullptr);
  EXPECT_EQ(line_->htCall[3], nullptr);

  // Only the mode changes, so the same request now passes on the same line. This also proves that
  // the refused one left nothing in its way.
  dadi32Config.dwEstablishCSTAMode = 3;
  EXPECT_EQ(TSPI_lineSetupConference(1, call, nullptr, Ht(70), &conf, Ht(71), &consult, 5,
                                     nullptr),
            1);
  EXPECT_EQ(line_->ConfCall, 0);
  EXPECT_EQ(line_->aConfMemberCall[0], 1);
  EXPECT_EQ(line_->htCall[0], Ht(70));
  EXPECT_EQ(conf, CallHandleOf(line_, 0));
  EXPECT_EQ(line_->htCall[3], Ht(71));  // the next free slot above the conference slot
  EXPECT_EQ(consult, CallHandleOf(line_, 3));
  // The conference slot takes over the call ID of the connected call, 0x42 from slot 1, until it
  // has one of its own.
  ASSERT_EQ(line_->localCallID[0].length, 1u);
  EXPECT_EQ(line_->localCallID[0].data[0], 0x42);
  EXPECT_EQ(OnlyEntry()->dwRequestedFeature, 0x40u);
}

// The conference call is itself the active call here, in slot 0. ConfCall must name that slot, and
// ConsultCall must be -1, before another party can be prepared.
TEST_F(TransferConferenceTest, PrepareAddToConferenceOnTheConnectedConferenceCall) {
  HDRVCALL consult = nullptr;
  const HDRVCALL conf = Active(0);
  line_->ConfCall = 1;
  EXPECT_EQ(TSPI_linePrepareAddToConference(3, conf, Ht(72), &consult, nullptr),
            LINEERR_INVALCALLHANDLE);
  line_->ConfCall = 0;
  line_->ConsultCall = 0;
  EXPECT_EQ(TSPI_linePrepareAddToConference(3, conf, Ht(72), &consult, nullptr),
            LINEERR_OPERATIONUNAVAIL);
  line_->ConsultCall = -1;
  EXPECT_EQ(TSPI_linePrepareAddToConference(3, conf, Ht(72), &consult, nullptr), 3);
  EXPECT_EQ(line_->htCall[1], Ht(72));
  EXPECT_EQ(OnlyEntry()->dwRequestedFeature, 0x80u);
}

// The third call decides the outcome. Held and conferenced calls may stay, but a dial tone or a
// disconnected call that is not yet cleared blocks the request. The expected 8 is the request ID.
TEST_F(TransferConferenceTest, AddToConferenceIsRefusedOnlyByCallsThatHoldTheLine) {
  struct Case {
    DWORD otherState;
    LONG expected;
  } cases[] = {
      {LINECALLSTATE_ONHOLD, 8},
      {LINECALLSTATE_CONFERENCED, 8},
      {LINECALLSTATE_DIALTONE, LINEERR_RESOURCEUNAVAIL},
      {LINECALLSTATE_DISCONNECTED, LINEERR_RESOURCEUNAVAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.otherState);
    ResetWholeInvokeIDtable();
    g_sent.clear();
    const HDRVCALL conf = Call(0, LINECALLSTATE_ONHOLDPENDCONF);
    const HDRVCALL consult = Call(1, LINECALLSTATE_CONNECTED, 0x41);
    // Call() sets slot 2 afresh in each row, so the slot needs no freeing in between.
    Call(2, c.otherState);
    line_->ActiveCall = 1;
    line_->ConfCall = 0;
    line_->ConsultCall = 0;
    EXPECT_EQ(TSPI_lineAddToConference(8, conf, consult), c.expected);
    EXPECT_EQ(g_sent.size(), c.expected == 8 ? 1u : 0u);
    if (!g_sent.empty()) { EXPECT_EQ(g_sent[0].operation, 6); }
  }
  line_->ConsultCall = -1;
  // The last row left a disconnected call in slot 2. Putting it on hold removes that reason, so
  // the missing consultation is the only one left for the refusal.
  Call(2, LINECALLSTATE_ONHOLD);
  EXPECT_EQ(TSPI_lineAddToConference(8, CallHandleOf(line_, 0), CallHandleOf(line_, 1)),
            LINEERR_INVALCALLHANDLE);
}

// The rows empty the fields one after the other and so show the order of choice: szHXGTrunk, then
// szTrunk, then ConnPN. With all three empty, or without a call ID, the request is refused.
TEST_F(TransferConferenceTest, RemoveFromConferenceClearsTheMembersOwnConnection) {
  struct Case {
    const char* hxgTrunk;
    const char* trunk;
    const char* connected;
    const char* cleared;  // nullptr: refused
    bool callID = true;   // the member's call ID is known
  } cases[] = {
      {"7001", "8001", "3002", "7001"},
      {"", "8001", "3002", "8001"},
      {"", "", "3002", "3002"},
      {"", "", "", nullptr},
      // A member whose call the switch never named has no connection to clear.
      {"", "", "3002", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.connected) + (c.callID ? "" : ", no call ID"));
    ResetWholeInvokeIDtable();
    g_sent.clear();
    const HDRVCALL member = Call(2, LINECALLSTATE_CONFERENCED);
    // Length 0 marks the ID as unknown, whatever bytes the buffer still holds.
    if (!c.callID) line_->localCallID[2].length = 0;
    std::strcpy(line_->szHXGTrunk[2], c.hxgTrunk);
    std::strcpy(line_->szTrunk[2], c.trunk);
    std::strcpy(line_->ConnPN[2], c.connected);
    if (c.cleared == nullptr) {
      EXPECT_EQ(TSPI_lineRemoveFromConference(6, member), LINEERR_INVALCALLHANDLE);
      EXPECT_TRUE(g_sent.empty());
      // The refusal must also leave no entry in the invoke table, as no answer would ever come to
      // remove it.
      EXPECT_EQ(OnlyEntry(), nullptr);
      continue;
    }
    EXPECT_EQ(TSPI_lineRemoveFromConference(6, member), 6);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].operation, 5);
    EXPECT_TRUE(g_sent[0].Holds(c.cleared));
    // 3001 is in none of the member's fields. A request that names it would be aimed at a
    // connection other than the member's.
    EXPECT_FALSE(g_sent[0].Holds("3001"));
  }
  EXPECT_EQ(TSPI_lineRemoveFromConference(6, Call(3, LINECALLSTATE_CONNECTED)),
            LINEERR_INVALCALLSTATE);
}


// A slot that an earlier request prepared for its call (TAPI's handle, no state yet) is not free
// for the next request: each export that prepares slots takes others, and the earlier request
// keeps its handle.
TEST_F(TransferConferenceTest, ARequestNeverPreparesASlotAnEarlierRequestPrepared) {
  // One value for each export that prepares slots; the switch below brings the line into the state
  // that export needs.
  enum class Export { kMakeCall, kPickup, kSetupTransfer, kSetupConference, kCompleteConference };
  const struct Case {
    const char* name;
    Export request;
    std::vector<DWORD> slots;  // the slots its handles must name
  } cases[] = {
      {"MakeCall", Export::kMakeCall, {2}},
      {"Pickup", Export::kPickup, {2}},
      {"SetupTransfer", Export::kSetupTransfer, {2}},
      {"SetupConference", Export::kSetupConference, {2, 3}},
      {"CompleteTransferAsConference", Export::kCompleteConference, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWholeInvokeIDtable();
    // The rows share one line, so slots, bookkeeping and member list are all put back before the
    // earlier request is staged in slot 0.
    for (DWORD k = 0; k < 8; ++k) FreeCallSlot(line_, k);
    line_->ActiveCall = line_->ConsultCall = line_->ConfCall = -1;
    for (int& m : line_->aConfMemberCall) m = -1;
    line_->htCall[0] = Ht(90);  // a make call still waiting for its result
    line_->dwOrigin[0] = LINECALLORIGIN_OUTBOUND;
    const HDRVLINE hdLine = reinterpret_cast<HDRVLINE>(line_);
    HDRVCALL first = nullptr;
    HDRVCALL second = nullptr;
    LONG result = 0;
    switch (c.request) {
      case Export::kMakeCall:
        // With slot 1 on hold and slot 0 promised to the earlier request, slot 2 is the first that
        // is really free. An export that looked only at the state would take slot 0.
        Call(1, LINECALLSTATE_ONHOLD);
        result = TSPI_lineMakeCall(7, hdLine, Ht(50), &first, u"22", 0, nullptr);
        break;
      case Export::kPickup:
        Call(1, LINECALLSTATE_ONHOLD);
        result = TSPI_linePickup(7, hdLine, 0, Ht(50), &first, u"22", nullptr);
        break;
      case Export::kSetupTransfer:
        result = TSPI_lineSetupTransfer(7, Active(1), Ht(50), &first, nullptr);
        break;
      case Export::kSetupConference:
        result = TSPI_lineSetupConference(7, Active(1), nullptr, Ht(50), &first, Ht(51), &second,
                                          3, nullptr);
        break;
      case Export::kCompleteConference: {
        // The held call is in slot 1 and the consultation in slot 3, which leaves slot 2 between
        // them for the conference.
        const HDRVCALL held = Call(1, LINECALLSTATE_ONHOLDPENDTRANSFER, 0x41);
        line_->ConsultCall = 1;
        result = TSPI_lineCompleteTransfer(7, held, Active(3, 0x42), Ht(50), &first,
                                           LINETRANSFERMODE_CONFERENCE);
        break;
      }
    }
    EXPECT_EQ(result, 7);
    EXPECT_EQ(first, CallHandleOf(line_, c.slots[0]));
    // Only the conference set-up hands out two handles; for the others second stays null.
    if (c.slots.size() > 1) {
      EXPECT_EQ(second, CallHandleOf(line_, c.slots[1]));
    }
    EXPECT_EQ(line_->htCall[0], Ht(90));
    EXPECT_EQ(line_->dwCallState[0], CALLSTATE_FREE);
    EXPECT_EQ(line_->dwOrigin[0], LINECALLORIGIN_OUTBOUND);
  }
}

}  // namespace
}  // namespace revi3de::testing
