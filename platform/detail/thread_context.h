#pragma once
// Internal to the platform layer: kernel objects behind handles, the per-thread context (wake-up
// descriptor, epoll set, message queue, timers) and the wait that everything blocking goes
// through.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "platform/messages.h"
#include "platform/win_types.h"

namespace platform::detail {

class ThreadContext;

// An object behind a HANDLE.
class KernelObject {
 public:
  virtual ~KernelObject() = default;
  virtual bool IsWaitable() const { return false; }
  // Takes the object when it is signalled (an auto-reset object resets); true when taken.
  virtual bool TryAcquire() { return false; }
  virtual void AddWaiter(ThreadContext*) {}
  virtual void RemoveWaiter(ThreadContext*) {}
};

// An object with a signalled state that wakes the threads waiting for it.
class SignalObject : public KernelObject {
 public:
  SignalObject(bool manual_reset, bool initial)
      : manual_reset_(manual_reset), signalled_(initial) {}
  bool IsWaitable() const override { return true; }
  bool TryAcquire() override;
  void AddWaiter(ThreadContext* ctx) override;
  void RemoveWaiter(ThreadContext* ctx) override;
  void Set();
  void Reset();

 private:
  std::mutex mutex_;
  const bool manual_reset_;
  bool signalled_;
  std::vector<ThreadContext*> waiters_;
};

HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
bool RemoveHandle(HANDLE handle);
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

// Which messages a retrieval takes: a window (none: every window and the thread's own messages)
// and a range of message numbers (0, 0: all).
struct MessageFilter {
  HWND hwnd = nullptr;
  UINT min = 0;
  UINT max = 0;
  bool Matches(HWND target, UINT message) const {
    if (hwnd != nullptr && target != hwnd) return false;
    if (min == 0 && max == 0) return true;
    return message >= min && message <= max;
  }
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT period_ms;
  std::uint64_t due_ms;
};

// Tags of the epoll set: the wake-up descriptor, a descriptor being waited for, a socket.
inline constexpr std::uint64_t kTagWake = 0;
inline constexpr std::uint64_t kTagFd = std::uint64_t{1} << 62;
inline constexpr std::uint64_t kTagSocket = std::uint64_t{2} << 62;
inline constexpr std::uint64_t kTagMask = std::uint64_t{3} << 62;

class ThreadContext {
 public:
  ThreadContext(DWORD thread_id);
  ~ThreadContext();
  ThreadContext(const ThreadContext&) = delete;
  ThreadContext& operator=(const ThreadContext&) = delete;

  // The calling thread's context, made on first use.
  static ThreadContext& Current();
  static std::shared_ptr<ThreadContext> CurrentShared();
  // The context of a live thread that has a message queue.
  static std::shared_ptr<ThreadContext> FindWithQueue(DWORD thread_id);
  // Ends the calling thread's context: its windows, queue and timers go.
  static void EndCurrent();

  DWORD thread_id() const { return thread_id_; }
  int epoll_fd() const { return epoll_fd_; }
  void Wake();
  // Wakes the thread unless the caller is that thread itself.
  void WakeFromOtherThread();
  // Blocks until a wake-up, a registered descriptor or `timeout_ms` (-1: none); socket readiness
  // is turned into notifications on the way.
  void Block(int timeout_ms);

  void EnsureQueue();
  // Queue operations; false when the thread has no queue (any more).
  bool Post(const MSG& msg);
  bool PostSent(const MSG& msg);
  std::optional<MSG> TakeSent();
  std::optional<MSG> TakePosted(const MessageFilter& filter, bool remove);
  std::optional<MSG> TakeTimer(const MessageFilter& filter, std::uint64_t now, bool remove);
  // True when a retrieval with `filter` would find something; `next_due` receives the earliest
  // timer that is not due yet.
  bool HasInput(const MessageFilter& filter, std::uint64_t now,
                std::optional<std::uint64_t>* next_due);
  void SetTimer(const Timer& timer);
  bool KillTimer(HWND hwnd, UINT_PTR id);
  // Drops the timers and the waiting messages of a window that is being destroyed.
  void ForgetWindow(HWND hwnd);

 private:
  void Shutdown();

  const DWORD thread_id_;
  int wake_fd_ = -1;
  int epoll_fd_ = -1;
  std::mutex mutex_;
  bool has_queue_ = false;
  bool alive_ = true;
  std::deque<MSG> sent_;
  std::deque<MSG> posted_;
  std::vector<Timer> timers_;
};

// Wakes every thread context (the clock moved).
void WakeAllThreads();

// Waits for any of `objects`, or (with a filter) for input in the thread's queue. Returns the
// index of the object taken, objects.size() for queue input, or WAIT_TIMEOUT.
DWORD WaitAny(std::span<KernelObject* const> objects, const MessageFilter* filter,
              DWORD timeout_ms);

// Gives a thread created by CreateThread the id that CreateThread reported.
void AssignCurrentThreadId(DWORD id);
DWORD NewThreadId();

// Implemented by the window and socket parts of the layer.
void DestroyThreadWindows(DWORD thread_id);
std::shared_ptr<ThreadContext> WindowOwner(HWND hwnd);
void HandleSocketEvent(std::uint64_t key, std::uint32_t events);

}  // namespace platform::detail
