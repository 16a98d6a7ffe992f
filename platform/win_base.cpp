#include "platform/win_base.h"

#include <atomic>
#include <chrono>

#include "platform/messages_internal.h"

namespace {

thread_local DWORD t_lastError = 0;
std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

std::mutex g_clockMutex;
std::function<DWORD()> g_tickSource;

}  // namespace

void SetLastError(DWORD code) { t_lastError = code; }
DWORD GetLastError() { return t_lastError; }

DWORD GetTickCount() {
  {
    std::lock_guard lock(g_clockMutex);
    if (g_tickSource) return g_tickSource();
  }
  using namespace std::chrono;
  return static_cast<DWORD>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

DWORD GetCurrentThreadId() {
  if (t_threadId == 0) t_threadId = g_nextThreadId++;
  return t_threadId;
}

namespace platform::internal {
DWORD AllocateThreadId() { return g_nextThreadId++; }
void AdoptThreadId(DWORD id) { t_threadId = id; }
bool ClockInjected() {
  std::lock_guard lock(g_clockMutex);
  return static_cast<bool>(g_tickSource);
}
}  // namespace platform::internal

void InitializeCriticalSection(CRITICAL_SECTION*) {}
void DeleteCriticalSection(CRITICAL_SECTION*) {}
void EnterCriticalSection(CRITICAL_SECTION* cs) { cs->mutex.lock(); }
void LeaveCriticalSection(CRITICAL_SECTION* cs) { cs->mutex.unlock(); }

namespace platform {

void SetTickSource(std::function<DWORD()> source) {
  {
    std::lock_guard lock(g_clockMutex);
    g_tickSource = std::move(source);
  }
  ClockMoved();
}

void ClockMoved() { internal::WakeAllQueues(); }

ManualClock::ManualClock(DWORD start) : now_(start) {
  SetTickSource([this] { return Now(); });
}

ManualClock::~ManualClock() { SetTickSource(nullptr); }

DWORD ManualClock::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void ManualClock::Advance(DWORD ms) {
  {
    std::lock_guard lock(mutex_);
    now_ += ms;
  }
  ClockMoved();
}

}  // namespace platform
