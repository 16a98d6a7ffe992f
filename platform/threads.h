#pragma once
// Threads, events, waits, critical sections and interlocked operations.
// Every time-out is measured on the current clock (platform/clock.h).
#include <mutex>

#include "platform/win_types.h"

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

inline constexpr DWORD CREATE_SUSPENDED = 0x00000004;
inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

namespace platform {

// A recursive lock that the owning thread can also leave completely and later re-enter to the
// depth it held. lock(), try_lock() and unlock() make it a standard lockable, so that
// std::lock_guard, std::unique_lock and std::scoped_lock hold it for a scope.
class CriticalSection {
 public:
  void Enter() {
    mutex_.lock();
    ++depth_;
  }
  bool TryEnter() {
    if (!mutex_.try_lock()) return false;
    ++depth_;
    return true;
  }
  void Leave() {
    --depth_;
    mutex_.unlock();
  }
  void lock() { Enter(); }
  bool try_lock() { return TryEnter(); }
  void unlock() { Leave(); }
  // Leaves every level the calling thread holds; returns how many that were.
  int LeaveAll() {
    int depth = depth_;
    depth_ = 0;
    for (int i = 0; i < depth; ++i) mutex_.unlock();
    return depth;
  }
  // Enters `depth` levels again, as LeaveAll returned them.
  void Reenter(int depth) {
    for (int i = 0; i < depth; ++i) mutex_.lock();
    depth_ += depth;
  }

 private:
  std::recursive_mutex mutex_;
  int depth_ = 0;  // touched only by the owning thread
};

// A handle that is signalled while the descriptor has any of `poll_events` (POLLIN, POLLOUT,
// ...) or an error pending. The handle keeps its own duplicate of the descriptor.
HANDLE CreateFdEvent(int fd, short poll_events);

}  // namespace platform

using CRITICAL_SECTION = platform::CriticalSection;
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
inline void InitializeCriticalSection(LPCRITICAL_SECTION) {}
inline void DeleteCriticalSection(LPCRITICAL_SECTION) {}
inline void EnterCriticalSection(LPCRITICAL_SECTION cs) { cs->Enter(); }
inline BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) { return cs->TryEnter() ? TRUE : FALSE; }
inline void LeaveCriticalSection(LPCRITICAL_SECTION cs) { cs->Leave(); }

inline LONG InterlockedIncrement(volatile LONG* value) {
  return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(volatile LONG* value) {
  return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(volatile LONG* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

// Threads. A thread created with CREATE_SUSPENDED runs once ResumeThread lowers its count to 0.
// Its handle is signalled when it has ended; by then its windows and its queue are gone.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stack_size,
                    LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags, LPDWORD thread_id);
DWORD ResumeThread(HANDLE thread);
BOOL SetThreadPriority(HANDLE thread, int priority);
DWORD GetCurrentThreadId();

// Events. Only unnamed events are supported.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manual_reset, BOOL initial_state,
                    LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

BOOL CloseHandle(HANDLE handle);

// Returns WAIT_OBJECT_0 (+ index), WAIT_TIMEOUT or WAIT_FAILED. Taking an auto-reset event resets
// it. Only a wait for any one of several handles is supported (wait_all FALSE).
DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms);
void Sleep(DWORD ms);

inline constexpr auto& CreateEvent = CreateEventA;
