#include "platform/detail/thread_context.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <unordered_map>

#include "platform/clock.h"
#include "platform/threads.h"

namespace platform::detail {
namespace {

// Handle values are small multiples of 4, never reused while the process lives, so a stale
// handle is refused instead of reaching another object.
struct HandleTable {
  std::mutex mutex;
  std::uintptr_t next = 0x1000;
  std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
};

HandleTable& Handles() {
  static auto* table = new HandleTable;
  return *table;
}

struct ContextRegistry {
  std::mutex mutex;
  std::unordered_map<DWORD, std::weak_ptr<ThreadContext>> contexts;
};

ContextRegistry& Contexts() {
  static auto* registry = new ContextRegistry;
  return *registry;
}

std::atomic<DWORD> next_thread_id{1000};
thread_local DWORD current_thread_id = 0;

struct ContextHolder {
  std::shared_ptr<ThreadContext> context;
  ~ContextHolder() { ThreadContext::EndCurrent(); }
};
thread_local ContextHolder holder;

}  // namespace

// --- handles ---

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
  HandleTable& table = Handles();
  std::lock_guard lock(table.mutex);
  std::uintptr_t value = table.next;
  table.next += 4;
  table.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  HandleTable& table = Handles();
  std::lock_guard lock(table.mutex);
  auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == table.objects.end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> object;  // released outside the lock
  HandleTable& table = Handles();
  std::lock_guard lock(table.mutex);
  auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == table.objects.end()) return false;
  object = std::move(it->second);
  table.objects.erase(it);
  return true;
}

// --- signal objects ---

bool SignalObject::TryAcquire() {
  std::lock_guard lock(mutex_);
  if (!signalled_) return false;
  if (!manual_reset_) signalled_ = false;
  return true;
}

void SignalObject::AddWaiter(ThreadContext* ctx) {
  std::lock_guard lock(mutex_);
  waiters_.push_back(ctx);
}

void SignalObject::RemoveWaiter(ThreadContext* ctx) {
  std::lock_guard lock(mutex_);
  auto it = std::find(waiters_.begin(), waiters_.end(), ctx);
  if (it != waiters_.end()) waiters_.erase(it);
}

void SignalObject::Set() {
  std::lock_guard lock(mutex_);
  signalled_ = true;
  for (ThreadContext* ctx : waiters_) ctx->Wake();
}

void SignalObject::Reset() {
  std::lock_guard lock(mutex_);
  signalled_ = false;
}

// --- thread contexts ---

ThreadContext::ThreadContext(DWORD thread_id) : thread_id_(thread_id) {
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = kTagWake;
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &ev);
}

ThreadContext::~ThreadContext() {
  if (epoll_fd_ >= 0) close(epoll_fd_);
  if (wake_fd_ >= 0) close(wake_fd_);
}

std::shared_ptr<ThreadContext> ThreadContext::CurrentShared() {
  if (!holder.context) {
    auto ctx = std::make_shared<ThreadContext>(GetCurrentThreadId());
    ContextRegistry& registry = Contexts();
    std::lock_guard lock(registry.mutex);
    registry.contexts[ctx->thread_id()] = ctx;
    holder.context = ctx;
  }
  return holder.context;
}

ThreadContext& ThreadContext::Current() {
  if (!holder.context) CurrentShared();
  return *holder.context;
}

std::shared_ptr<ThreadContext> ThreadContext::FindWithQueue(DWORD thread_id) {
  std::shared_ptr<ThreadContext> ctx;
  {
    ContextRegistry& registry = Contexts();
    std::lock_guard lock(registry.mutex);
    auto it = registry.contexts.find(thread_id);
    if (it != registry.contexts.end()) ctx = it->second.lock();
  }
  if (!ctx) return nullptr;
  std::lock_guard lock(ctx->mutex_);
  return (ctx->alive_ && ctx->has_queue_) ? ctx : nullptr;
}

void ThreadContext::EndCurrent() {
  std::shared_ptr<ThreadContext> ctx = std::move(holder.context);
  if (ctx) ctx->Shutdown();
}

void ThreadContext::Shutdown() {
  {
    ContextRegistry& registry = Contexts();
    std::lock_guard lock(registry.mutex);
    auto it = registry.contexts.find(thread_id_);
    if (it != registry.contexts.end() && it->second.lock().get() == this) {
      registry.contexts.erase(it);
    }
  }
  DestroyThreadWindows(thread_id_);
  std::lock_guard lock(mutex_);
  alive_ = false;
  has_queue_ = false;
  sent_.clear();
  posted_.clear();
  timers_.clear();
}

void ThreadContext::Wake() {
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
}

// A thread that adds to its own queue is not blocked, and looks at the queue before it blocks.
void ThreadContext::WakeFromOtherThread() {
  if (holder.context.get() != this) Wake();
}

void ThreadContext::Block(int timeout_ms) {
  epoll_event events[16];
  int n = epoll_wait(epoll_fd_, events, 16, timeout_ms);
  for (int i = 0; i < n; ++i) {
    std::uint64_t tag = events[i].data.u64;
    if (tag == kTagWake) {
      std::uint64_t count;  // one read takes every wake-up and clears the descriptor
      [[maybe_unused]] ssize_t r = read(wake_fd_, &count, sizeof count);
    } else if ((tag & kTagMask) == kTagSocket) {
      HandleSocketEvent(tag & ~kTagMask, events[i].events);
    }
    // A descriptor being waited for only wakes the wait, which then looks at it.
  }
}

void ThreadContext::EnsureQueue() {
  std::lock_guard lock(mutex_);
  if (alive_) has_queue_ = true;
}

bool ThreadContext::Post(const MSG& msg) {
  {
    std::lock_guard lock(mutex_);
    if (!alive_ || !has_queue_) return false;
    posted_.push_back(msg);
  }
  WakeFromOtherThread();
  return true;
}

bool ThreadContext::PostSent(const MSG& msg) {
  {
    std::lock_guard lock(mutex_);
    if (!alive_ || !has_queue_) return false;
    sent_.push_back(msg);
  }
  WakeFromOtherThread();
  return true;
}

std::optional<MSG> ThreadContext::TakeSent() {
  std::lock_guard lock(mutex_);
  if (sent_.empty()) return std::nullopt;
  MSG msg = sent_.front();
  sent_.pop_front();
  return msg;
}

std::optional<MSG> ThreadContext::TakePosted(const MessageFilter& filter, bool remove) {
  std::lock_guard lock(mutex_);
  for (auto it = posted_.begin(); it != posted_.end(); ++it) {
    if (filter.Matches(it->hwnd, it->message)) {
      MSG msg = *it;
      if (remove) posted_.erase(it);
      return msg;
    }
  }
  return std::nullopt;
}

std::optional<MSG> ThreadContext::TakeTimer(const MessageFilter& filter, std::uint64_t now,
                                            bool remove) {
  std::lock_guard lock(mutex_);
  for (Timer& timer : timers_) {
    if (timer.due_ms <= now && filter.Matches(timer.hwnd, WM_TIMER)) {
      MSG msg{};
      msg.hwnd = timer.hwnd;
      msg.message = WM_TIMER;
      msg.wParam = timer.id;
      msg.lParam = 0;
      msg.time = static_cast<DWORD>(now);
      // Expirations that were missed are not made up: one WM_TIMER, then a full period.
      if (remove) timer.due_ms = now + timer.period_ms;
      return msg;
    }
  }
  return std::nullopt;
}

bool ThreadContext::HasInput(const MessageFilter& filter, std::uint64_t now,
                             std::optional<std::uint64_t>* next_due) {
  std::lock_guard lock(mutex_);
  if (!sent_.empty()) return true;
  for (const MSG& msg : posted_) {
    if (filter.Matches(msg.hwnd, msg.message)) return true;
  }
  for (const Timer& timer : timers_) {
    if (!filter.Matches(timer.hwnd, WM_TIMER)) continue;
    if (timer.due_ms <= now) return true;
    if (next_due != nullptr && (!*next_due || timer.due_ms < **next_due)) *next_due = timer.due_ms;
  }
  return false;
}

void ThreadContext::SetTimer(const Timer& timer) {
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) {
      return t.hwnd == timer.hwnd && t.id == timer.id;
    });
    if (it != timers_.end()) {
      *it = timer;
    } else {
      timers_.push_back(timer);
    }
  }
  WakeFromOtherThread();
}

bool ThreadContext::KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(timers_.begin(), timers_.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == timers_.end()) return false;
  timers_.erase(it);
  return true;
}

void ThreadContext::ForgetWindow(HWND hwnd) {
  std::lock_guard lock(mutex_);
  std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd; });
  std::erase_if(posted_, [&](const MSG& m) { return m.hwnd == hwnd; });
  std::erase_if(sent_, [&](const MSG& m) { return m.hwnd == hwnd; });
}

void WakeAllThreads() {
  std::vector<std::shared_ptr<ThreadContext>> live;
  {
    ContextRegistry& registry = Contexts();
    std::lock_guard lock(registry.mutex);
    for (auto& [id, weak] : registry.contexts) {
      if (auto ctx = weak.lock()) live.push_back(std::move(ctx));
    }
  }
  for (auto& ctx : live) ctx->Wake();
}

// --- the wait ---

DWORD WaitAny(std::span<KernelObject* const> objects, const MessageFilter* filter,
              DWORD timeout_ms) {
  ThreadContext& ctx = ThreadContext::Current();
  for (KernelObject* object : objects) object->AddWaiter(&ctx);
  const std::uint64_t start = NowMs();
  DWORD result = WAIT_TIMEOUT;
  for (;;) {
    bool done = false;
    for (std::size_t i = 0; i < objects.size(); ++i) {
      if (objects[i]->TryAcquire()) {
        result = static_cast<DWORD>(i);
        done = true;
        break;
      }
    }
    if (done) break;
    const std::uint64_t now = NowMs();
    std::optional<std::uint64_t> next_due;
    if (filter != nullptr && ctx.HasInput(*filter, now, &next_due)) {
      result = static_cast<DWORD>(objects.size());
      break;
    }
    std::optional<std::uint64_t> wake_at = next_due;
    if (timeout_ms != INFINITE) {
      const std::uint64_t deadline = start + timeout_ms;
      if (now >= deadline) {
        result = WAIT_TIMEOUT;
        break;
      }
      if (!wake_at || deadline < *wake_at) wake_at = deadline;
    }
    int block_ms = -1;
    if (wake_at && !CurrentClock().IsManual()) {
      block_ms = static_cast<int>(std::min<std::uint64_t>(*wake_at - now, 0x7FFFFFFF));
    }
    ctx.Block(block_ms);
  }
  for (KernelObject* object : objects) object->RemoveWaiter(&ctx);
  return result;
}

DWORD NewThreadId() { return next_thread_id.fetch_add(4); }

void AssignCurrentThreadId(DWORD id) { current_thread_id = id; }

}  // namespace platform::detail

DWORD GetCurrentThreadId() {
  if (platform::detail::current_thread_id == 0) {
    platform::detail::current_thread_id = platform::detail::NewThreadId();
  }
  return platform::detail::current_thread_id;
}
