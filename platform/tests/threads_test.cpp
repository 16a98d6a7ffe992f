#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/tests/wait_helpers.h"

namespace {

using platform::testing::Eventually;
using platform::testing::StaysFalse;

// The start handshake of the link workers: the creator makes the thread suspended, resumes it
// and waits for the start event; the thread owns a queue before it signals.
struct StartParams {
  HANDLE started;
  std::atomic<bool> ran{false};
  DWORD id_seen = 0;
  UINT stop_message = 0;
};

DWORD WorkerMain(LPVOID arg) {
  auto* params = static_cast<StartParams*>(arg);
  params->ran = true;
  MSG msg;
  PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  params->id_seen = GetCurrentThreadId();
  SetEvent(params->started);
  while (GetMessageA(&msg, nullptr, 0, 0)) {
    if (msg.message == 0x401) {
      params->stop_message = msg.message;
      break;
    }
  }
  return 0;
}

TEST(Threads, SuspendedThreadRunsAfterResumeAndOwnsAQueueBeforeItSignals) {
  StartParams params;
  params.started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(params.started, nullptr);
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, WorkerMain, &params, CREATE_SUSPENDED, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(StaysFalse([&] { return params.ran.load(); }));
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_ABOVE_NORMAL));
  EXPECT_EQ(ResumeThread(thread), 1u);
  ASSERT_EQ(WaitForSingleObject(params.started, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(params.id_seen, id);

  ASSERT_TRUE(PostThreadMessageA(id, 0x401, 0, 0));
  EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(params.stop_message, 0x401u);

  // The thread has ended: its queue is gone with it.
  EXPECT_FALSE(PostThreadMessageA(id, 0x401, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  EXPECT_TRUE(CloseHandle(thread));
  EXPECT_TRUE(CloseHandle(params.started));
}

DWORD SleepUntilStopped(LPVOID arg) {
  auto* stop = static_cast<std::atomic<bool>*>(arg);
  while (!*stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 0;
}

TEST(Threads, PostingToAThreadWithoutAQueueFails) {
  std::atomic<bool> stop{false};
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, SleepUntilStopped, &stop, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_FALSE(PostThreadMessageA(id, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  stop = true;
  EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  CloseHandle(thread);
}

TEST(Events, AutoResetReleasesOneWaitManualResetStaysSignalled) {
  struct Case {
    BOOL manual;
    DWORD second_wait;
  };
  for (const Case& c : {Case{FALSE, WAIT_TIMEOUT}, Case{TRUE, WAIT_OBJECT_0}}) {
    HANDLE event = CreateEventA(nullptr, c.manual, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), c.second_wait) << "manual " << c.manual;
    EXPECT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
  }
  HANDLE initially_set = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(initially_set, 0), WAIT_OBJECT_0);
  CloseHandle(initially_set);
}

TEST(Events, MultipleWaitTakesTheLowestSignalledHandleOnly) {
  HANDLE events[3];
  for (HANDLE& e : events) e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  SetEvent(events[2]);
  SetEvent(events[1]);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 0), WAIT_FAILED);
  for (HANDLE e : events) CloseHandle(e);
}

TEST(Events, SetFromAnotherThreadWakesAnEndlessWait) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    SetEvent(event);
  });
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
  setter.join();
  CloseHandle(event);
}

TEST(Waits, TimeOutsFollowTheInjectedClock) {
  platform::ManualClock clock(1000);
  platform::ScopedClock use(clock);
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::atomic<DWORD> result{0xDEAD};
  std::atomic<bool> slept{false};
  std::atomic<int> started{0};
  std::thread waiter([&] {
    ++started;
    result = WaitForSingleObject(event, 5000);
  });
  std::thread sleeper([&] {
    ++started;
    Sleep(200);
    slept = true;
  });
  ASSERT_TRUE(Eventually([&] { return started == 2; }));
  EXPECT_TRUE(StaysFalse([&] { return slept.load() || result != 0xDEAD; }));
  clock.Advance(200);
  EXPECT_TRUE(Eventually([&] { return slept.load(); }));
  clock.Advance(4799);
  EXPECT_TRUE(StaysFalse([&] { return result != 0xDEAD; }));
  clock.Advance(1);
  EXPECT_TRUE(Eventually([&] { return result == WAIT_TIMEOUT; }));
  waiter.join();
  sleeper.join();
  CloseHandle(event);
}

TEST(Waits, BadHandlesFail) {
  HANDLE bogus = reinterpret_cast<HANDLE>(0x7);
  EXPECT_EQ(WaitForSingleObject(bogus, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  EXPECT_TRUE(CloseHandle(event));
  EXPECT_FALSE(CloseHandle(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
  EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, "named"), nullptr);
}

TEST(Clock, TickCountWrapsAt32Bits) {
  platform::ManualClock clock(0xFFFFFFFFull - 5);
  platform::ScopedClock use(clock);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFFAu);
  clock.Advance(10);
  EXPECT_EQ(GetTickCount(), 4u);
  // Differences across the wrap stay right in unsigned 32-bit arithmetic.
  EXPECT_EQ(GetTickCount() - 0xFFFFFFFAu, 10u);
}

TEST(LastError, IsKeptPerThread) {
  SetLastError(1117);
  std::thread other([] {
    EXPECT_EQ(GetLastError(), 0u);
    SetLastError(10054);
  });
  other.join();
  EXPECT_EQ(GetLastError(), 1117u);
}

// Whether another thread gets the critical section at this moment.
bool OtherThreadCanEnter(CRITICAL_SECTION& cs) {
  bool entered = false;
  std::thread other([&] {
    if (TryEnterCriticalSection(&cs)) {
      entered = true;
      LeaveCriticalSection(&cs);
    }
  });
  other.join();
  return entered;
}

TEST(CriticalSection, LeaveAllLetsOthersInAndReenterRestoresTheDepth) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  auto other_can_enter = [&] { return OtherThreadCanEnter(cs); };
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));  // recursive
  EXPECT_FALSE(other_can_enter());
  const int depth = cs.LeaveAll();
  EXPECT_EQ(depth, 3);
  EXPECT_TRUE(other_can_enter());
  cs.Reenter(depth);
  EXPECT_FALSE(other_can_enter());
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  EXPECT_FALSE(other_can_enter());
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(other_can_enter());
  DeleteCriticalSection(&cs);
}

// The standard guards hold it like EnterCriticalSection, nest with it, and leave it on every
// way out of their scope, an exception included.
TEST(CriticalSection, StandardGuardsHoldItForTheirScope) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  {
    std::lock_guard guard(cs);
    EXPECT_FALSE(OtherThreadCanEnter(cs));
    EnterCriticalSection(&cs);
    { std::scoped_lock nested(cs); }
    LeaveCriticalSection(&cs);
    EXPECT_FALSE(OtherThreadCanEnter(cs));
  }
  EXPECT_TRUE(OtherThreadCanEnter(cs));

  std::unique_lock lock(cs);
  lock.unlock();
  EXPECT_TRUE(OtherThreadCanEnter(cs));
  lock.lock();
  const int depth = cs.LeaveAll();
  EXPECT_EQ(depth, 1);
  EXPECT_TRUE(OtherThreadCanEnter(cs));
  cs.Reenter(depth);
  EXPECT_FALSE(OtherThreadCanEnter(cs));
  lock.unlock();

  EXPECT_THROW(
      {
        std::lock_guard guard(cs);
        throw std::runtime_error("leaves the scope");
      },
      std::runtime_error);
  EXPECT_TRUE(OtherThreadCanEnter(cs));
  DeleteCriticalSection(&cs);
}

TEST(Interlocked, CountsStayExactUnderContention) {
  volatile LONG count = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        InterlockedIncrement(&count);
        InterlockedIncrement(&count);
        InterlockedDecrement(&count);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(count, 40000);
  EXPECT_EQ(InterlockedExchange(&count, 0), 40000);
  EXPECT_EQ(count, 0);
}

}  // namespace
