// Invoke IDs and the invoke table: drawing (wrap, skipping entries in use, a full table),
// recording, freeing and completing, and the match of an answer to the switch it came from.
#include "TSP/Revi_3de/engine/invoke_table.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "TSP/Revi_3de/engine/engine_lock.h"
#include "platform/clock.h"

namespace revi3de {
namespace {

// Request ID and result of each completion, in the order of the calls. Global, because the
// callback carries no pointer to the test.
std::vector<std::pair<DWORD, LONG>> g_completions;

void CALLBACK RecordCompletion(DRV_REQUESTID id, LONG result) {
  g_completions.emplace_back(id, result);
}

// Starts each test with an empty table, the counter at 0, so that the first ID drawn is 1, and a
// clock that stands at 1000 until a test moves it. The table is global, so it is emptied again
// afterwards and the callback is taken out.
class InvokeTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWholeInvokeIDtable();
    SetInvokeIDCounter(0);
    SetAsyncCompletionProc(RecordCompletion);
    g_completions.clear();
  }
  void TearDown() override {
    ResetWholeInvokeIDtable();
    SetAsyncCompletionProc(nullptr);
  }
  // Marks an entry as in use without drawing its ID. The request ID is 0, so completing such an
  // entry would call nobody back.
  static void Occupy(DWORD id, DWORD sw = 0) { RecordInvokeIDtable(id, sw, 10, 0, 5, 0, 0); }
  // Must be declared before scoped_, which takes it in its constructor and, being destroyed first,
  // lets go of it while it still exists.
  platform::ManualClock clock_{1000};
  platform::ScopedClock scoped_{clock_};
};

TEST_F(InvokeTableTest, FreeStateIsTheDocumentedOne) {
  // Filled first, so that the values checked come from the reset and not from SetUp.
  Occupy(7);
  reset_invokeIDtable(7);
  const INVOKEIDTABLE_ENTRY& e = provider.InvokeIDtable[7];
  EXPECT_EQ(e.bInUse, 0u);
  EXPECT_EQ(e.operation_value, 0);
  EXPECT_EQ(e.dwInvokeTickCount, 0u);
  EXPECT_EQ(e.dwRequestID, 0u);
  EXPECT_EQ(e.dwLinePhone, INVOKE_NONE_LINEPHONE);
  EXPECT_EQ(e.dwRequestedFeature, 0u);
  EXPECT_EQ(e.bPhone, 0u);
  EXPECT_EQ(e.dwSwitchID, SWITCHID_UNKNOWN);
  EXPECT_EQ(sizeof(INVOKEIDTABLE_ENTRY), 8 * sizeof(DWORD));
  // One entry for each value from 0 to 0x7FFF, so an invoke ID is its own index. Entry 0 exists
  // but is never drawn.
  EXPECT_EQ(sizeof(provider.InvokeIDtable) / sizeof(INVOKEIDTABLE_ENTRY), 32768u);
}

TEST_F(InvokeTableTest, DrawingRunsFromOneAndWraps) {
  struct Case {
    DWORD counter;
    DWORD expected;
  };
  // From 0x7FFF on, the next number would lie outside the table, so drawing restarts at 1. That
  // covers a counter already out of range, too: 0xFFFFFFFF plus 1 would overflow to 0, which is no
  // valid ID.
  const Case cases[] = {
      {0, 1}, {1, 2}, {0x7FFE, 0x7FFF}, {0x7FFF, 1}, {0x8000, 1}, {0xFFFFFFFF, 1},
  };
  for (const Case& c : cases) {
    SetInvokeIDCounter(c.counter);
    EXPECT_EQ(GetNextInvokeID(), c.expected) << "counter " << c.counter;
  }
}

// Drawing does not mark an entry as in use, so the IDs differ here only because the counter moves
// on.
TEST_F(InvokeTableTest, AFullRoundDrawsEveryIdOnceAndNeverZero) {
  std::vector<bool> seen(INVOKEIDTABLE_SIZE, false);
  for (DWORD n = 0; n < INVOKEID_MAX; ++n) {
    const DWORD id = GetNextInvokeID();
    ASSERT_GE(id, 1u);
    ASSERT_LE(id, INVOKEID_MAX);
    ASSERT_FALSE(seen[id]) << id;
    seen[id] = true;
  }
  EXPECT_EQ(GetNextInvokeID(), 1u);
}

TEST_F(InvokeTableTest, DrawingSkipsEntriesInUse) {
  Occupy(1);
  Occupy(2);
  Occupy(4);
  EXPECT_EQ(GetNextInvokeID(), 3u);
  // The counter stands at 3, 4 is in use, so 5 is next.
  EXPECT_EQ(GetNextInvokeID(), 5u);
  // Across the wrap as well.
  SetInvokeIDCounter(0x7FFE);
  Occupy(0x7FFF);
  // The search goes from 0x7FFF, in use, to 1 and 2, also in use, and ends at 3.
  EXPECT_EQ(GetNextInvokeID(), 3u);
  // A freed entry may be drawn again.
  reset_invokeIDtable(1);
  SetInvokeIDCounter(0);
  EXPECT_EQ(GetNextInvokeID(), 1u);
}

TEST_F(InvokeTableTest, OnlyOneFreeEntryIsFoundWhereverItIs) {
  for (DWORD id = 1; id <= INVOKEID_MAX; ++id) Occupy(id);
  reset_invokeIDtable(9);
  // The worst case but one: the search begins at 11, runs to 0x7FFF, wraps to 1 and meets the free
  // entry 9 as its 32766th candidate.
  SetInvokeIDCounter(10);
  EXPECT_EQ(GetNextInvokeID(), 9u);
}

// With no entry free, drawing neither fails nor loops for ever: it hands out the next number
// although its entry is in use, and the counter still advances, 42 and then 43.
TEST_F(InvokeTableTest, AFullTableStillDrawsTheNextIdInTurn) {
  for (DWORD id = 1; id <= INVOKEID_MAX; ++id) Occupy(id);
  SetInvokeIDCounter(41);
  EXPECT_EQ(GetNextInvokeID(), 42u);
  EXPECT_EQ(GetNextInvokeID(), 43u);
  SetInvokeIDCounter(0x7FFF);
  EXPECT_EQ(GetNextInvokeID(), 1u);
}

TEST_F(InvokeTableTest, RecordingKeepsWhatTheInvokeWasFor) {
  // The switch is noted before the invoke is recorded. The form of RecordInvokeIDtable without a
  // switch parameter keeps that note, as the check for 3 below shows.
  NoteInvokeSwitch(12, 3);
  RecordInvokeIDtable(12, 10, 0x55, 17, 0x2000, 0);
  const INVOKEIDTABLE_ENTRY& e = provider.InvokeIDtable[12];
  EXPECT_EQ(e.bInUse, 1u);
  EXPECT_EQ(e.operation_value, 10);
  EXPECT_EQ(e.dwInvokeTickCount, 1000u);
  EXPECT_EQ(e.dwRequestID, 0x55u);
  EXPECT_EQ(e.dwLinePhone, 17u);
  EXPECT_EQ(e.dwRequestedFeature, 0x2000u);
  EXPECT_EQ(e.bPhone, 0u);
  EXPECT_EQ(e.dwSwitchID, 3u);
  // IDs out of range record nothing.
  RecordInvokeIDtable(0, 1, 10, 1, 0, 0, 0);
  RecordInvokeIDtable(0x8000, 1, 10, 1, 0, 0, 0);
  EXPECT_EQ(provider.InvokeIDtable[0].bInUse, 0u);
}

// All switches share one table, so an ID alone does not identify an answer: the same number coming
// from another switch must find nothing.
TEST_F(InvokeTableTest, AnAnswerMatchesOnlyTheSwitchTheInvokeWentTo) {
  Occupy(100, 2);
  EXPECT_EQ(FindInvokeIDtableEntry(100, 2), &provider.InvokeIDtable[100]);
  EXPECT_EQ(FindInvokeIDtableEntry(100, 0), nullptr);
  EXPECT_EQ(FindInvokeIDtableEntry(100, 63), nullptr);
  EXPECT_EQ(FindInvokeIDtableEntry(101, 2), nullptr);  // free
  EXPECT_EQ(FindInvokeIDtableEntry(0, 2), nullptr);
  EXPECT_EQ(FindInvokeIDtableEntry(0x8000, 2), nullptr);
  reset_invokeIDtable(100);
  EXPECT_EQ(FindInvokeIDtableEntry(100, 2), nullptr);
}

TEST_F(InvokeTableTest, CompletionCallsBackOnceAndFrees) {
  RecordInvokeIDtable(5, 0, 10, 0x77, 1, 0, 0);
  asyncCompletion(5, LINEERR_OPERATIONFAILED);
  // The first completion has freed the entry, so the second finds no request to report.
  asyncCompletion(5, 0);  // a late second answer
  ASSERT_EQ(g_completions.size(), 1u);
  EXPECT_EQ(g_completions[0].first, 0x77u);
  EXPECT_EQ(g_completions[0].second, LINEERR_OPERATIONFAILED);
  EXPECT_EQ(provider.InvokeIDtable[5].bInUse, 0u);
}

TEST_F(InvokeTableTest, CompletionWithoutRequestFreesSilently) {
  // Request ID 0 means that nobody waits for the result: the entry is freed without a callback.
  RecordInvokeIDtable(6, 0, 72, 0, 1, 0, 0);
  asyncCompletion(6, 0);
  EXPECT_TRUE(g_completions.empty());
  EXPECT_EQ(provider.InvokeIDtable[6].bInUse, 0u);
  asyncCompletion(0x8000, 0);
  asyncCompletion(0xFFFFFFFF, 0);
  EXPECT_TRUE(g_completions.empty());
}

TEST_F(InvokeTableTest, TheTimeOutRunsFromTheReportedSend) {
  Occupy(20, 1);
  // The entry was stamped at 1000; the clock now reads 6000, the value a matching report has to
  // store.
  clock_.Advance(5000);
  ResetInvokeIDtableTickCountOnSend(20, 2);  // another switch's report touches nothing
  EXPECT_EQ(provider.InvokeIDtable[20].dwInvokeTickCount, 1000u);
  ResetInvokeIDtableTickCountOnSend(20, 1);
  EXPECT_EQ(provider.InvokeIDtable[20].dwInvokeTickCount, 6000u);
  clock_.Advance(1);
  // Without a switch the report is taken for whichever switch holds the entry, here 1.
  ResetInvokeIDtableTickCountOnSend(20);
  EXPECT_EQ(provider.InvokeIDtable[20].dwInvokeTickCount, 6001u);
  ResetInvokeIDtableTickCountOnSend(0x8000);  // out of range: nothing
}

TEST_F(InvokeTableTest, OutOfRangeResetChangesNothing) {
  provider.InvokeIDtable[0].bInUse = 0;
  reset_invokeIDtable(0x8000);
  reset_invokeIDtable(0xFFFFFFFF);
  Occupy(0x7FFF);
  // 0x8000 must be refused, not clamped to the last entry, which stays in use.
  reset_invokeIDtable(0x7FFF + 1);
  EXPECT_EQ(provider.InvokeIDtable[0x7FFF].bInUse, 1u);
}

}  // namespace
}  // namespace revi3de
