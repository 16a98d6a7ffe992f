// Call data and forwarding against the engine: data set on a call as every line that shows it
// sees it, replaced and removed, the exact key, the size limits; the forwarding reset, forwarding
// on and do-not-disturb with their invokes, refusals and completions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TSP/Revi_3de/csta/receive_dispatch.h"
#include "TSP/Revi_3de/engine/request_completion.h"
#include "TSP/Revi_3de/tspi/tests/call_control_fixture.h"
#include "csta/asn1/csta_device_feature_types.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_error_definition.h"
#include "csta/asn1/csta_set_do_not_disturb.h"
#include "csta/asn1/csta_set_forwarding.h"
#include "platform/event_log.h"
#include "platform/tapi/tspi.h"

namespace revi3de::testing {
namespace {

using namespace CSTA3V6;

// Drives the provider's TSPI entry points for call data and forwarding directly and checks what
// comes back: the return value, the recorded line messages, the recorded completions and, for
// forwarding, the invokes that were sent. An accepted request returns its positive request ID and
// reports its result later as a completion, while a refused one returns a negative LINEERR code
// and leaves no completion. The call data tests place calls in the slots of two lines and look up
// the shared entry from either side. The forwarding tests decode the sent invokes and feed answers
// back through the CSTA dispatcher. The recording lists are shared by all steps of a test, so each
// step clears the ones it is about to count.
constexpr DWORD kRequest = 0x5150;
constexpr DWORD kOther = 2;  // the second station, which shows the same call
// An invented handle that is never dereferenced here; it must differ from kHtLine so that a
// recorded message can be assigned to one of the two lines.
const HTAPILINE kHtOtherLine = reinterpret_cast<HTAPILINE>(0x5101);

// Overwrites the start of the buffer and sets the length to the number of bytes given; an empty
// list gives length 0, which the tests use for "no linkage ID". Nothing checks the capacity of
// o.data, so keep the lists short.
void SetOctets(OCTETS& o, std::initializer_list<BYTE> bytes) {
  std::size_t k = 0;
  for (BYTE b : bytes) o.data[k++] = b;
  o.length = static_cast<DWORD>(bytes.size());
}

// Adds a second station's line to the one of the base fixture, so that one call can be shown in
// two places. The line is registered in provider.apLine, and its events go to the same recorder as
// those of the first line.
class CallDataTest : public CallControlTest {
 protected:
  void SetUp() override {
    CallControlTest::SetUp();
    std::strcpy(dadi32Config.szStationID[kOther], "3002");
    other_ = static_cast<LINE_STRUCTURE*>(AllocZeroed(sizeof(LINE_STRUCTURE)));
    InitLineStructure(other_, kOther);
    other_->htLine = kHtOtherLine;
    other_->lpfnEventProc = &RecordLineEvent;
    other_->bInService = 1;
    provider.apLine[kOther] = other_;
  }
  // Undoes SetUp in reverse. The call data entries live in a global list and would otherwise reach
  // the next test, and the provider's slot is emptied before the base teardown runs so that it
  // does not find the freed line.
  void TearDown() override {
    FreeGlobalCalls();
    FreeLineStructure(other_);
    provider.apLine[kOther] = nullptr;
    CallControlTest::TearDown();
  }
  // Slot k of the other line holding a call, as the events would put it there.
  void OtherCall(DWORD k, std::initializer_list<BYTE> callID, std::initializer_list<BYTE> linkage) {
    // The offset of 100 keeps these handles apart from those of the first line: slot 7 here gets
    // Ht(107), while slot 3 there has Ht(3).
    other_->htCall[k] = Ht(100 + k);
    SetOctets(other_->localCallID[k], callID);
    SetOctets(other_->globalCallLinkageID[k], linkage);
    SetCallState(other_, LINECALLSTATE_CONNECTED, 0, other_->htCall[k]);
  }
  // Returns line handle and call handle of each LINE_CALLINFO message, in order of arrival. Other
  // messages are skipped, but a LINE_CALLINFO for anything except call data fails the test.
  std::vector<std::pair<const void*, HTAPICALL>> CallInfoMessages() const {
    std::vector<std::pair<const void*, HTAPICALL>> out;
    for (const Message& m : g_messages) {
      if (m.message == LINE_CALLINFO) {
        EXPECT_EQ(m.p1, LINECALLINFOSTATE_CALLDATA);
        out.push_back({m.handle, m.htCall});
      }
    }
    return out;
  }
  static std::string DataOf(const GLOBALCALL_CLIST_ENTRY* e) {
    return e == nullptr ? "<none>"
                        : std::string(static_cast<const char*>(e->lpCallData), e->dwCallDataSize);
  }
  LINE_STRUCTURE* other_ = nullptr;
};

TEST_F(CallDataTest, DataSetAtOneStationIsSeenByEveryLineThatShowsTheCall) {
  const HDRVCALL a = Call(3, LINECALLSTATE_CONNECTED, 0x21);
  SetOctets(line_->globalCallLinkageID[3], {0xA1, 0xA2, 0xA3});
  NoteCallKey(line_, 3);  // as the events do after writing a slot's linkage ID
  OtherCall(7, {0x55}, {0xA1, 0xA2, 0xA3});
  OtherCall(8, {0x21}, {0xA1, 0xA2});  // another call: a shorter linkage ID
  g_messages.clear();

  char first[] = "first";
  // The size of 5 leaves out the terminating zero of the array, so the stored data must be exactly
  // the five letters.
  ASSERT_EQ(static_cast<LONG>(kRequest), TSPI_lineSetCallData(kRequest, a, first, 5));
  ASSERT_EQ(g_completions.size(), 1u);
  EXPECT_EQ(g_completions[0].result, 0);
  auto both = CallInfoMessages();
  // Both lists are sorted because the order in which the two lines are told does not matter; a
  // missing, additional or wrongly addressed message still shows.
  std::sort(both.begin(), both.end());
  auto expected = std::vector<std::pair<const void*, HTAPICALL>>{{kHtLine, Ht(3)},
                                                                 {kHtOtherLine, Ht(107)}};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(both, expected);
  EXPECT_EQ(DataOf(FindCallData(other_, 7)), "first");
  // Slot 8 has the same call ID 21 as the first line's call, and its linkage ID A1 A2 is the
  // beginning of A1 A2 A3. Neither is enough: where there is a linkage ID, it decides, and it must
  // match in length too.
  EXPECT_EQ(FindCallData(other_, 8), nullptr);

  // Set again from the other station: one entry, holding the new data.
  g_messages.clear();
  char second[] = "second!";
  // The handle now belongs to the other line's slot 7, whose call ID 55 differs from 21. The
  // shared linkage ID leads to the existing entry, so the list stays at one.
  ASSERT_GT(TSPI_lineSetCallData(kRequest + 1, CallHandleOf(other_, 7), second, 7), 0);
  EXPECT_EQ(globalcall_clist_all_nodes.size(), 1u);
  EXPECT_EQ(DataOf(FindCallData(line_, 3)), "second!");
  EXPECT_EQ(CallInfoMessages().size(), 2u);

  // Size 0 removes it and tells both slots.
  g_messages.clear();
  // A null pointer is allowed here because the size is 0; with a size of 3 it is refused as
  // LINEERR_INVALPARAM.
  ASSERT_GT(TSPI_lineSetCallData(kRequest + 2, a, nullptr, 0), 0);
  EXPECT_TRUE(globalcall_clist_all_nodes.empty());
  EXPECT_EQ(FindCallData(other_, 7), nullptr);
  EXPECT_EQ(CallInfoMessages().size(), 2u);
  // Completions were not cleared between the steps, so this counts one for each of the three
  // requests, the removal included.
  EXPECT_EQ(g_completions.size(), 3u);
}

TEST_F(CallDataTest, ACallWithoutLinkageIsKeyedByItsCallIdExactly) {
  const HDRVCALL a = Call(0, LINECALLSTATE_CONNECTED, 0x40);
  OtherCall(1, {0x40}, {});
  OtherCall(2, {0x40, 0x01}, {});  // a longer key that begins with the call's ID
  OtherCall(3, {0x77}, {0x40});    // a linkage ID equal to the call ID is another key kind
  g_messages.clear();
  char data[] = "x";
  ASSERT_GT(TSPI_lineSetCallData(kRequest, a, data, 1), 0);
  EXPECT_EQ(DataOf(FindCallData(other_, 1)), "x");
  EXPECT_EQ(FindCallData(other_, 2), nullptr);
  EXPECT_EQ(CallInfoMessages().size(), 3u);  // its own slot, and 1 and 3 whose keys are 40
  // A slot that the switch has not named yet has no key.
  line_->dwCallState[5] = LINECALLSTATE_DIALTONE;
  // State and handle are set by hand, with neither call ID nor linkage ID. Data stored now could
  // not be found again from any line, so the request is refused by the call's state.
  line_->htCall[5] = Ht(5);
  EXPECT_EQ(LINEERR_INVALCALLSTATE, TSPI_lineSetCallData(kRequest, CallHandleOf(line_, 5), data, 1));
}

TEST_F(CallDataTest, SizesAndHandlesAreChecked) {
  const HDRVCALL a = Call(0, LINECALLSTATE_CONNECTED, 0x40);
  // One byte more than the largest size accepted: 65537 is refused with LINEERR_NOMEM, and 65536
  // from the same buffer is stored further down.
  std::vector<BYTE> big(65537, 0x5A);
  EXPECT_EQ(LINEERR_NOMEM, TSPI_lineSetCallData(kRequest, a, big.data(), 65537));
  EXPECT_EQ(LINEERR_INVALPARAM, TSPI_lineSetCallData(kRequest, a, nullptr, 3));
  EXPECT_EQ(LINEERR_INVALCALLHANDLE, TSPI_lineSetCallData(kRequest, nullptr, big.data(), 3));
  // The address points into readable memory that holds no call, so the refusal has to come from
  // checking the handle, not from a failed access.
  EXPECT_EQ(LINEERR_INVALCALLHANDLE,
            TSPI_lineSetCallData(kRequest, reinterpret_cast<HDRVCALL>(&big[8]), big.data(), 3));
  // A refusal is final in the return value: it must leave neither an entry nor a completion
  // behind.
  EXPECT_TRUE(globalcall_clist_all_nodes.empty());
  EXPECT_TRUE(g_completions.empty());
  ASSERT_GT(TSPI_lineSetCallData(kRequest, a, big.data(), 65536), 0);
  ASSERT_EQ(globalcall_clist_all_nodes.size(), 1u);
  EXPECT_EQ(globalcall_clist_all_nodes.front()->dwCallDataSize, 65536u);
  EXPECT_EQ(globalcall_clist_all_nodes.front()->bValidCallData, 1u);

  // Systems 3 and 5: the station's switch must be one of the nodes.
  dadi32Config.dwSystem = 3;
  dadi32Config.dwNumNodes = 1;
  // With a single node configured, switch ID 4 belongs to none of them.
  provider.adwSwitchID[kStation] = 4;
  // The capture starts just before the refused request, so that record 0 is the one this request
  // wrote.
  platform::EventLogCapture capture;
  EXPECT_EQ(LINEERR_OPERATIONFAILED, TSPI_lineSetCallData(kRequest, a, nullptr, 0));
  ASSERT_FALSE(capture.Records().empty());
  EXPECT_EQ(capture.Records()[0].id, 1006u);
  // The refused request was a removal, so the entry of 65536 bytes must still be there.
  EXPECT_EQ(globalcall_clist_all_nodes.size(), 1u);
  provider.adwSwitchID[kStation] = 0;
}

// A forward list of one entry: the destination as UTF-16 behind the list.
std::vector<BYTE> ForwardList(DWORD mode, const std::u16string& destination, DWORD entries = 1) {
  // LINEFORWARDLIST already contains room for one entry, so the address text starts directly
  // behind that entry.
  const DWORD fixed = sizeof(LINEFORWARDLIST);
  std::vector<BYTE> bytes(fixed + (destination.size() + 1) * 2, 0);
  auto* list = reinterpret_cast<LINEFORWARDLIST*>(bytes.data());
  list->dwTotalSize = static_cast<DWORD>(bytes.size());
  // Only the count follows the parameter, not the memory: a list made with 2 entries still has
  // room for one.
  list->dwNumEntries = entries;
  list->ForwardList[0].dwForwardMode = mode;
  // Without a destination, size and offset stay 0, which is how an entry says that it has no
  // address.
  if (!destination.empty()) {
    // The size is in bytes and includes the terminating zero: "3005" takes (4 + 1) * 2 = 10.
    list->ForwardList[0].dwDestAddressSize = static_cast<DWORD>((destination.size() + 1) * 2);
    list->ForwardList[0].dwDestAddressOffset = fixed;
    std::memcpy(bytes.data() + fixed, destination.c_str(), (destination.size() + 1) * 2);
  }
  return bytes;
}

class ForwardTest : public CallControlTest {
 protected:
  HDRVLINE hd() const { return reinterpret_cast<HDRVLINE>(line_); }
  LONG Forward(std::vector<BYTE>* list, DWORD all = 1, DWORD address = 0) {
    // Starts with a value that is not null, so that the check below proves the provider wrote the
    // null itself.
    HDRVCALL consult = reinterpret_cast<HDRVCALL>(0x1);
    const LONG r = TSPI_lineForward(
        kRequest, hd(), all, address,
        list == nullptr ? nullptr : reinterpret_cast<LINEFORWARDLIST*>(list->data()), 0, nullptr,
        &consult, nullptr);
    // Forwarding creates no consultation call, so an accepted request must hand back a null
    // handle. A refused one makes no promise about it.
    if (r > 0) { EXPECT_EQ(consult, nullptr); }
    return r;
  }
  static void Dispatch(const CSTAMsg& message) {
    // Messages are dispatched with the engine lock held.
    EngineLock lock;
    C3_DispatchCsta3Message(message, 0);
  }
};

// Two invokes share one TAPI request, which may complete only once: with success after both
// results, or with the failure as soon as one arrives. An answer that comes after a failure must
// not complete it again.
TEST_F(ForwardTest, AResetSendsBothInvokesAndCompletesOnceByBothAnswers) {
  struct Case {
    const char* name;
    bool firstOk, secondOk;
    bool secondFirst;
    LONG result;
  } cases[] = {
      {"both", true, true, false, 0},
      {"both, forwarding answered first", true, true, true, 0},
      {"do-not-disturb fails", false, true, false, LINEERR_OPERATIONFAILED},
      {"forwarding fails", true, false, false, LINEERR_OPERATIONFAILED},
      {"forwarding fails first", true, false, true, LINEERR_OPERATIONFAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_sent.clear();
    g_completions.clear();
    // The cases run in one fixture and reuse the same request ID, so open invokes and remembered
    // completions of the previous case have to go first.
    ResetWholeInvokeIDtable();
    ResetTapiRequestCompletions();
    std::vector<BYTE> empty = ForwardList(0, u"", 0);
    // The first letter of the case name selects the input: names starting with 'b' pass no list,
    // the others a list with no entries. Both forms mean a reset, so keep this in mind when
    // renaming a case.
    ASSERT_EQ(static_cast<LONG>(kRequest), Forward(c.name[0] == 'b' ? nullptr : &empty));
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[0].operation, 316);
    EXPECT_EQ(g_sent[1].operation, 317);
    CSTAMsg h0, h1;
    const auto* dnd = ArgumentOf<SetDoNotDisturbArgument>(g_sent[0], &h0);
    const auto* fwd = ArgumentOf<SetForwardingArgument>(g_sent[1], &h1);
    ASSERT_NE(dnd, nullptr);
    ASSERT_NE(fwd, nullptr);
    EXPECT_FALSE(dnd->doNotDisturbOn);
    EXPECT_FALSE(fwd->activateForward);
    EXPECT_EQ(fwd->forwardDN, nullptr);
    ASSERT_NE(fwd->forwardingType, nullptr);
    EXPECT_EQ(static_cast<int>(*fwd->forwardingType), 0);
    const INVOKEIDTABLE_ENTRY& e0 = provider.InvokeIDtable[g_sent[0].ulReqId];
    const INVOKEIDTABLE_ENTRY& e1 = provider.InvokeIDtable[g_sent[1].ulReqId];
    // The two rows differ in dwRequestedFeature, 0 and 6, where the single requests of the next
    // test carry 4 and 2. The common dwRequestID ties both answers to the one request.
    EXPECT_EQ(e0.dwRequestedFeature, 0u);
    EXPECT_EQ(e1.dwRequestedFeature, 6u);
    EXPECT_EQ(e0.dwRequestID, kRequest);
    EXPECT_EQ(e1.dwRequestID, kRequest);
    auto answer = [&](std::size_t k, bool ok) {
      Dispatch(ok ? Result(g_sent[k].ulReqId, g_sent[k].operation) : Failure(g_sent[k].ulReqId));
    };
    if (c.secondFirst) {
      answer(1, c.secondOk);
      // A good first answer leaves the request open, a failure ends it at once. In "forwarding
      // fails first" the count is 1 here and must still be 1 after the good do-not-disturb answer.
      EXPECT_EQ(g_completions.size(), c.secondOk ? 0u : 1u);
      answer(0, c.firstOk);
    } else {
      answer(0, c.firstOk);
      EXPECT_EQ(g_completions.size(), c.firstOk ? 0u : 1u);
      answer(1, c.secondOk);
    }
    ASSERT_EQ(g_completions.size(), 1u);
    EXPECT_EQ(g_completions[0].result, c.result);
    EXPECT_EQ(OnlyEntry(), nullptr);
  }
}

// The destination is cleaned before it is sent: "+49 (89) 123-45" loses plus sign, blanks,
// brackets and hyphen and becomes 498912345, while '*' and '#' stay. Letters, '$' and a number of
// 80 digits are refused. An entry without a destination switches do-not-disturb on, which is why
// the busy mode is accepted there and refused with "3005".
TEST_F(ForwardTest, OneEntryForwardsByItsModeOrSwitchesDoNotDisturbOn) {
  struct Case {
    DWORD mode;
    std::u16string destination;
    // 0 stands for an accepted request, for which Forward returns the request ID; anything else is
    // the error expected as the return value.
    LONG result;
    int32_t operation;
    int type;
    std::string forwardDN;
  } cases[] = {
      {LINEFORWARDMODE_UNCOND, u"+49 (89) 123-45", 0, 317, 0, "498912345"},
      {LINEFORWARDMODE_UNCONDINTERNAL, u"3005", 0, 317, 7, "3005"},
      {LINEFORWARDMODE_UNCONDEXTERNAL, u"*12#", 0, 317, 8, "*12#"},
      {LINEFORWARDMODE_BUSY, u"3005", LINEERR_INVALPARAM, 0, 0, ""},
      {LINEFORWARDMODE_UNCONDSPECIFIC, u"3005", LINEERR_INVALPARAM, 0, 0, ""},
      {LINEFORWARDMODE_BUSY, u"", 0, 316, 0, ""},  // do-not-disturb, whatever the mode
      {LINEFORWARDMODE_UNCOND, u"30$5", LINEERR_INVALADDRESS, 0, 0, ""},
      {LINEFORWARDMODE_UNCOND, u"abc", LINEERR_INVALADDRESS, 0, 0, ""},
      {LINEFORWARDMODE_UNCOND, std::u16string(80, u'1'), LINEERR_INVALADDRESS, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.destination.size()));
    g_sent.clear();
    ResetWholeInvokeIDtable();
    std::vector<BYTE> list = ForwardList(c.mode, c.destination);
    EXPECT_EQ(c.result == 0 ? static_cast<LONG>(kRequest) : c.result, Forward(&list));
    if (c.result != 0) {
      EXPECT_TRUE(g_sent.empty());
      continue;
    }
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].operation, c.operation);
    const INVOKEIDTABLE_ENTRY& e = provider.InvokeIDtable[g_sent[0].ulReqId];
    EXPECT_EQ(e.dwRequestID, kRequest);
    CSTAMsg holder;
    if (c.operation == 316) {
      const auto* a = ArgumentOf<SetDoNotDisturbArgument>(g_sent[0], &holder);
      ASSERT_NE(a, nullptr);
      EXPECT_TRUE(a->doNotDisturbOn);
      EXPECT_EQ(e.dwRequestedFeature, 4u);
    } else {
      const auto* a = ArgumentOf<SetForwardingArgument>(g_sent[0], &holder);
      ASSERT_NE(a, nullptr);
      EXPECT_TRUE(a->activateForward);
      EXPECT_EQ(static_cast<int>(*a->forwardingType), c.type);
      ASSERT_NE(a->forwardDN, nullptr);
      // The decoded pointer only shows that a destination is present; the cleaned digits are
      // looked for in the sent message itself.
      EXPECT_TRUE(g_sent[0].Holds(c.forwardDN));
      EXPECT_EQ(e.dwRequestedFeature, 2u);
    }
    // Its result completes the request.
    g_completions.clear();
    // One invoke went out, so one result is enough, unlike the reset with its two.
    Dispatch(Result(g_sent[0].ulReqId, c.operation));
    ASSERT_EQ(g_completions.size(), 1u);
    EXPECT_EQ(g_completions[0].result, 0);
  }
}

TEST_F(ForwardTest, RefusalsSendNothing) {
  std::vector<BYTE> two = ForwardList(LINEFORWARDMODE_UNCOND, u"3005", 2);
  EXPECT_EQ(LINEERR_INVALPARAM, Forward(&two));
  // The list is read only within its size.
  std::vector<BYTE> outside = ForwardList(LINEFORWARDMODE_UNCOND, u"3005");
  // The whole list has 42 bytes, so an address at 4000 lies far behind its end.
  reinterpret_cast<LINEFORWARDLIST*>(outside.data())->ForwardList[0].dwDestAddressOffset = 4000;
  EXPECT_EQ(LINEERR_INVALPARAM, Forward(&outside));
  std::vector<BYTE> longer = ForwardList(LINEFORWARDMODE_UNCOND, u"3005");
  // In 32 bits the offset 32 plus 0xFFFFFFF0 wraps round to 16, which would look as if it were
  // inside the list. The check must not rely on that sum.
  reinterpret_cast<LINEFORWARDLIST*>(longer.data())->ForwardList[0].dwDestAddressSize = 0xFFFFFFF0;
  EXPECT_EQ(LINEERR_INVALPARAM, Forward(&longer));
  std::vector<BYTE> cut = ForwardList(LINEFORWARDMODE_UNCOND, u"3005");
  reinterpret_cast<LINEFORWARDLIST*>(cut.data())->dwTotalSize = 20;  // the entry is not inside
  EXPECT_EQ(LINEERR_INVALPARAM, Forward(&cut));
  // Address 0 is the one the other requests use; asking for address 1 alone is refused.
  EXPECT_EQ(LINEERR_INVALADDRESSID, Forward(nullptr, 0, 1));
  EXPECT_EQ(LINEERR_INVALLINEHANDLE,
            TSPI_lineForward(kRequest, nullptr, 1, 0, nullptr, 0, nullptr, nullptr, nullptr));
  int unknown = 0;
  EXPECT_EQ(LINEERR_INVALLINEHANDLE,
            TSPI_lineForward(kRequest, reinterpret_cast<HDRVLINE>(&unknown), 1, 0, nullptr, 0,
                             nullptr, nullptr, nullptr));
  // An extended-services line offers no forwarding.
  auto* ext = static_cast<EXT_SERVICES_LINE*>(AllocZeroed(sizeof(EXT_SERVICES_LINE)));
  // Entered in the provider's table and with the services switched on, the handle counts as a
  // known line. The answer is therefore "operation unavailable" and not "invalid line handle".
  provider.apExtServicesLine[0] = ext;
  ProviderStartup().bExtendedServicesAvailable = TRUE;
  EXPECT_EQ(LINEERR_OPERATIONUNAVAIL,
            TSPI_lineForward(kRequest, reinterpret_cast<HDRVLINE>(ext), 1, 0, nullptr, 0,
                             nullptr, nullptr, nullptr));
  // The switch and the table slot are reset before the memory is freed, so that the provider keeps
  // no pointer to it.
  ProviderStartup().bExtendedServicesAvailable = FALSE;
  provider.apExtServicesLine[0] = nullptr;
  LocalFree(ext);
  // Establish mode 2 needs the line in service.
  dadi32Config.dwEstablishCSTAMode = 2;
  line_->bInService = 0;
  EXPECT_EQ(LINEERR_RESOURCEUNAVAIL, Forward(nullptr));
  // Back in service, because establish mode 2 stays set and would otherwise refuse the following
  // requests for the wrong reason.
  line_->bInService = 1;
  // Phase 2 switches have no forwarding services: refused, not left pending.
  dadi32Config.dwSystem = 4;
  EXPECT_EQ(LINEERR_OPERATIONUNAVAIL, Forward(nullptr));
  std::vector<BYTE> busy = ForwardList(LINEFORWARDMODE_BUSY, u"3005");
  // The same list gives LINEERR_INVALPARAM in the previous test. Here the kind of switch decides
  // before the mode of the entry is judged.
  EXPECT_EQ(LINEERR_OPERATIONUNAVAIL, Forward(&busy));
  // Checked once for all refusals above: none of them may have sent an invoke or queued a
  // completion.
  EXPECT_TRUE(g_sent.empty());
  EXPECT_TRUE(g_completions.empty());
  EXPECT_EQ(OnlyEntry(), nullptr);
}

}  // namespace
}  // namespace revi3de::testing
