#include "platform/threads.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <thread>
#include <vector>

#include "platform/detail/thread_context.h"
#include "platform/messages.h"

namespace platform {
namespace {

using detail::KernelObject;
using detail::SignalObject;

class EventObject : public SignalObject {
 public:
  using SignalObject::SignalObject;
};

// A thread: signalled (manual reset) once it has ended.
class ThreadObject : public SignalObject {
 public:
  ThreadObject(LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD id, DWORD suspend_count)
      : SignalObject(true, false),
        start_(start),
        parameter_(parameter),
        id_(id),
        suspend_count_(suspend_count) {}

  void Run() {
    {
      std::unique_lock lock(gate_mutex_);
      gate_.wait(lock, [&] { return suspend_count_ == 0; });
    }
    detail::AssignCurrentThreadId(id_);
    start_(parameter_);
    detail::ThreadContext::EndCurrent();
    Set();
  }

  DWORD Resume() {
    std::lock_guard lock(gate_mutex_);
    DWORD previous = suspend_count_;
    if (suspend_count_ > 0 && --suspend_count_ == 0) gate_.notify_all();
    return previous;
  }

  void SetPriority(int priority) { priority_ = priority; }

 private:
  LPTHREAD_START_ROUTINE start_;
  LPVOID parameter_;
  const DWORD id_;
  std::mutex gate_mutex_;
  std::condition_variable gate_;
  DWORD suspend_count_;
  int priority_ = THREAD_PRIORITY_NORMAL;
};

// Signalled while the descriptor is ready; waits watch the duplicate in their epoll set.
class FdObject : public KernelObject {
 public:
  FdObject(int fd, short events) : fd_(fd), events_(events) {}
  ~FdObject() override { close(fd_); }
  bool IsWaitable() const override { return true; }
  bool TryAcquire() override {
    pollfd p{fd_, events_, 0};
    return poll(&p, 1, 0) > 0 && p.revents != 0;
  }
  void AddWaiter(detail::ThreadContext* ctx) override {
    epoll_event ev{};
    ev.events = static_cast<std::uint32_t>(events_);
    ev.data.u64 = detail::kTagFd | static_cast<std::uint32_t>(fd_);
    epoll_ctl(ctx->epoll_fd(), EPOLL_CTL_ADD, fd_, &ev);
  }
  void RemoveWaiter(detail::ThreadContext* ctx) override {
    epoll_ctl(ctx->epoll_fd(), EPOLL_CTL_DEL, fd_, nullptr);
  }

 private:
  const int fd_;
  const short events_;
};

// Looks up the handles of a wait; false (with the last error set) when one is not waitable.
bool CollectWaitables(DWORD count, const HANDLE* handles,
                      std::vector<std::shared_ptr<KernelObject>>& objects) {
  if (count > MAXIMUM_WAIT_OBJECTS || (count > 0 && handles == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  for (DWORD i = 0; i < count; ++i) {
    auto object = detail::LookupHandle(handles[i]);
    if (!object || !object->IsWaitable()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    objects.push_back(std::move(object));
  }
  return true;
}

DWORD Wait(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms, bool messages) {
  if (wait_all) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<KernelObject>> objects;
  if (!CollectWaitables(count, handles, objects)) return WAIT_FAILED;
  std::vector<KernelObject*> raw;
  for (auto& object : objects) raw.push_back(object.get());
  detail::MessageFilter any;
  if (messages) detail::ThreadContext::Current().EnsureQueue();
  return detail::WaitAny(raw, messages ? &any : nullptr, timeout_ms);
}

}  // namespace

HANDLE CreateFdEvent(int fd, short poll_events) {
  int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return detail::InsertHandle(std::make_shared<FdObject>(copy, poll_events));
}

}  // namespace platform

using platform::ThreadObject;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD thread_id) {
  if (start == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const DWORD id = platform::detail::NewThreadId();
  auto thread =
      std::make_shared<ThreadObject>(start, parameter, id, (flags & CREATE_SUSPENDED) != 0 ? 1 : 0);
  try {
    std::thread([thread] { thread->Run(); }).detach();
  } catch (const std::system_error&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (thread_id != nullptr) *thread_id = id;
  return platform::detail::InsertHandle(thread);
}

DWORD ResumeThread(HANDLE handle) {
  auto thread = platform::detail::LookupHandleAs<ThreadObject>(handle);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  return thread->Resume();
}

// Scheduling priorities need privileges on Linux; the request is accepted and remembered only.
BOOL SetThreadPriority(HANDLE handle, int priority) {
  auto thread = platform::detail::LookupHandleAs<ThreadObject>(handle);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  thread->SetPriority(priority);
  return TRUE;
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manual_reset, BOOL initial_state, LPCSTR name) {
  if (name != nullptr && *name != '\0') {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  return platform::detail::InsertHandle(
      std::make_shared<platform::EventObject>(manual_reset != FALSE, initial_state != FALSE));
}

BOOL SetEvent(HANDLE handle) {
  auto event = platform::detail::LookupHandleAs<platform::EventObject>(handle);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  event->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
  auto event = platform::detail::LookupHandleAs<platform::EventObject>(handle);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  event->Reset();
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  if (!platform::detail::RemoveHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms) {
  return platform::Wait(1, &handle, FALSE, timeout_ms, false);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms) {
  if (count == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  return platform::Wait(count, handles, wait_all, timeout_ms, false);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms,
                                DWORD) {
  return platform::Wait(count, handles, wait_all, timeout_ms, true);
}

void Sleep(DWORD ms) { platform::detail::WaitAny({}, nullptr, ms); }
