// The engine lock and the invoke table from several threads at once, as the telephony service's
// threads, the dispatch thread and the timer thread use them; also run under ThreadSanitizer
// (tools/test-tsan).
#include "TSP/Revi_3de/engine/engine_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "TSP/Revi_3de/engine/invoke_table.h"

namespace revi3de {
namespace {

std::atomic<int> g_completed{0};
void CALLBACK CountCompletion(DRV_REQUESTID, LONG) { g_completed.fetch_add(1); }

TEST(EngineLock, ReleasedCompletelyForAWaitAndReenteredToTheSameDepth) {
  EngineLock one;
  EngineLock two;
  EnterCriticalSection(&CRITICALSECTIONFORALLTSPIAPI);  // depth 3
  std::promise<void> otherHadIt;
  std::promise<void> mayTry;
  std::future<bool> heldAfterReentry;
  std::thread other;
  {
    EngineLockReleased wait;
    EXPECT_EQ(wait.depth(), 3);
    // While this thread waits, another takes the lock and lets it go.
    other = std::thread([&] {
      {
        EngineLock lock;
        otherHadIt.set_value();
      }
      mayTry.get_future().wait();
      // Once the first thread is back, the lock is its own again.
      const bool got = TryEnterCriticalSection(&CRITICALSECTIONFORALLTSPIAPI);
      if (got) LeaveCriticalSection(&CRITICALSECTIONFORALLTSPIAPI);
      std::promise<bool> result;
      heldAfterReentry = result.get_future();
      result.set_value(!got);
    });
    otherHadIt.get_future().wait();
  }
  mayTry.set_value();
  other.join();
  EXPECT_TRUE(heldAfterReentry.get());
  // Three levels are held again: leaving one keeps the others.
  LeaveCriticalSection(&CRITICALSECTIONFORALLTSPIAPI);
  std::thread probe([] { EXPECT_FALSE(TryEnterCriticalSection(&CRITICALSECTIONFORALLTSPIAPI)); });
  probe.join();
}

// Each worker draws an ID, records it and later completes it, all under the lock. An ID that is
// live (drawn and not yet completed) must never be drawn again by anyone.
TEST(EngineLock, InvokeIdsDrawnFromManyThreadsAreNeverLiveTwice) {
  ResetWholeInvokeIDtable();
  SetInvokeIDCounter(0x7F00);  // the wrap happens during the run
  SetAsyncCompletionProc(CountCompletion);
  g_completed = 0;
  std::vector<std::atomic<int>> live(INVOKEIDTABLE_SIZE);
  std::atomic<int> doubles{0};
  std::atomic<int> outOfRange{0};
  constexpr int kThreads = 6;
  constexpr int kRounds = 2000;
  constexpr int kOutstanding = 20;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      std::vector<DWORD> mine;
      for (int r = 0; r < kRounds; ++r) {
        {
          EngineLock lock;
          const DWORD id = GetNextInvokeID();
          if (id < 1 || id > INVOKEID_MAX) outOfRange.fetch_add(1);
          if (live[id].fetch_add(1) != 0) doubles.fetch_add(1);
          RecordInvokeIDtable(id, static_cast<DWORD>(t), 10, 1 + id, 0, 0, 0);
          mine.push_back(id);
        }
        if (mine.size() > kOutstanding) {
          const DWORD id = mine.front();
          mine.erase(mine.begin());
          EngineLock lock;
          if (FindInvokeIDtableEntry(id, static_cast<DWORD>(t)) == nullptr) doubles.fetch_add(1);
          live[id].fetch_sub(1);
          asyncCompletion(id, 0);
        }
      }
      for (DWORD id : mine) {
        EngineLock lock;
        live[id].fetch_sub(1);
        asyncCompletion(id, 0);
      }
    });
  }
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(doubles.load(), 0);
  EXPECT_EQ(outOfRange.load(), 0);
  EXPECT_EQ(g_completed.load(), kThreads * kRounds);
  for (DWORD id = 0; id < INVOKEIDTABLE_SIZE; ++id) {
    ASSERT_EQ(provider.InvokeIDtable[id].bInUse, 0u) << id;
  }
  SetAsyncCompletionProc(nullptr);
}

}  // namespace
}  // namespace revi3de
