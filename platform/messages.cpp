#include "platform/messages.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/messages_internal.h"

namespace {

// ---- kernel objects -------------------------------------------------------------------------

struct KObject {
  std::mutex mutex;
  std::condition_variable cv;
  bool signalled = false;
  bool manual = true;
  // Thread objects only.
  bool suspended = false;
  bool is_thread = false;
};

using KRef = std::shared_ptr<KObject>;

struct HandleBox {
  KRef object;
};

KObject* Object(HANDLE handle) {
  return handle ? static_cast<HandleBox*>(handle)->object.get() : nullptr;
}

// ---- queues and windows ---------------------------------------------------------------------

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT period;
  DWORD due;
};

struct Queue {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<MSG> posted;
  std::deque<MSG> sent;
  std::vector<Timer> timers;
};

struct Window {
  DWORD thread;
  WNDPROC proc;
  LONG_PTR userdata;
};

std::mutex g_queuesMutex;
std::map<DWORD, std::shared_ptr<Queue>> g_queues;

std::mutex g_windowsMutex;
std::map<HWND, Window> g_windows;
std::map<std::string, WNDPROC> g_classes;
uintptr_t g_nextWindow = 0x10000;

void DestroyThreadWindows(DWORD thread);

struct QueueHolder {
  std::shared_ptr<Queue> queue;
  DWORD thread = 0;
  ~QueueHolder() {
    if (!queue) return;
    DestroyThreadWindows(thread);
    std::lock_guard lock(g_queuesMutex);
    g_queues.erase(thread);
  }
};
thread_local QueueHolder t_queue;

std::shared_ptr<Queue> CurrentQueue() {
  if (!t_queue.queue) {
    t_queue.queue = std::make_shared<Queue>();
    t_queue.thread = GetCurrentThreadId();
    std::lock_guard lock(g_queuesMutex);
    g_queues[t_queue.thread] = t_queue.queue;
  }
  return t_queue.queue;
}

std::shared_ptr<Queue> QueueOf(DWORD thread) {
  std::lock_guard lock(g_queuesMutex);
  auto it = g_queues.find(thread);
  return it == g_queues.end() ? nullptr : it->second;
}

bool FindWindow(HWND hwnd, Window* out) {
  std::lock_guard lock(g_windowsMutex);
  auto it = g_windows.find(hwnd);
  if (it == g_windows.end()) return false;
  if (out) *out = it->second;
  return true;
}

void DestroyThreadWindows(DWORD thread) {
  std::lock_guard lock(g_windowsMutex);
  for (auto it = g_windows.begin(); it != g_windows.end();) {
    it = it->second.thread == thread ? g_windows.erase(it) : std::next(it);
  }
}

bool Post(const std::shared_ptr<Queue>& queue, const MSG& msg, bool sent = false) {
  {
    std::lock_guard lock(queue->mutex);
    (sent ? queue->sent : queue->posted).push_back(msg);
  }
  queue->cv.notify_all();
  return true;
}

bool InFilter(UINT message, UINT min, UINT max) {
  return (min == 0 && max == 0) || (message >= min && message <= max);
}

LRESULT CallProc(const MSG& msg) {
  Window w;
  if (!msg.hwnd || !FindWindow(msg.hwnd, &w) || w.thread != GetCurrentThreadId()) return 0;
  return w.proc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

// Takes one message for the calling thread: sent messages are handled on the way.
// wait: block until one is there. Returns false when none was found (only without wait).
bool TakeMessage(MSG* out, UINT min, UINT max, bool remove, bool wait) {
  auto queue = CurrentQueue();
  std::unique_lock lock(queue->mutex);
  while (true) {
    if (!queue->sent.empty()) {
      MSG m = queue->sent.front();
      queue->sent.pop_front();
      lock.unlock();
      CallProc(m);
      lock.lock();
      continue;
    }
    for (auto it = queue->posted.begin(); it != queue->posted.end(); ++it) {
      if (!InFilter(it->message, min, max)) continue;
      *out = *it;
      if (remove) queue->posted.erase(it);
      return true;
    }
    const DWORD now = GetTickCount();
    long long next_due = -1;
    if (InFilter(WM_TIMER, min, max)) {
      for (Timer& t : queue->timers) {
        const int32_t left = static_cast<int32_t>(t.due - now);
        if (left <= 0) {
          *out = MSG{t.hwnd, WM_TIMER, t.id, 0, now};
          if (remove) t.due = now + t.period;
          return true;
        }
        if (next_due < 0 || left < next_due) next_due = left;
      }
    }
    if (!wait) return false;
    if (next_due >= 0 && !platform::internal::ClockInjected()) {
      queue->cv.wait_for(lock, std::chrono::milliseconds(next_due));
    } else {
      queue->cv.wait(lock);
    }
  }
}

}  // namespace

namespace platform::internal {
void WakeAllQueues() {
  std::vector<std::shared_ptr<Queue>> queues;
  {
    std::lock_guard lock(g_queuesMutex);
    for (auto& [id, q] : g_queues) queues.push_back(q);
  }
  for (auto& q : queues) {
    { std::lock_guard lock(q->mutex); }
    q->cv.notify_all();
  }
}
}  // namespace platform::internal

// ---- kernel objects -------------------------------------------------------------------------

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, const char*) {
  auto object = std::make_shared<KObject>();
  object->manual = manualReset != 0;
  object->signalled = initialState != 0;
  return new HandleBox{object};
}

BOOL SetEvent(HANDLE event) {
  KObject* o = Object(event);
  if (!o || o->is_thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard lock(o->mutex);
    o->signalled = true;
  }
  o->cv.notify_all();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  KObject* o = Object(event);
  if (!o || o->is_thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard lock(o->mutex);
  o->signalled = false;
  return TRUE;
}

HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE start, void* param, DWORD flags,
                    DWORD* threadId) {
  auto object = std::make_shared<KObject>();
  object->is_thread = true;
  object->suspended = (flags & CREATE_SUSPENDED) != 0;
  const DWORD id = platform::internal::AllocateThreadId();
  try {
    std::thread([object, start, param, id] {
      platform::internal::AdoptThreadId(id);
      {
        std::unique_lock lock(object->mutex);
        object->cv.wait(lock, [&] { return !object->suspended; });
      }
      start(param);
      {
        std::lock_guard lock(object->mutex);
        object->signalled = true;
      }
      object->cv.notify_all();
    }).detach();
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (threadId) *threadId = id;
  return new HandleBox{object};
}

DWORD ResumeThread(HANDLE thread) {
  KObject* o = Object(thread);
  if (!o || !o->is_thread) return static_cast<DWORD>(-1);
  DWORD was;
  {
    std::lock_guard lock(o->mutex);
    was = o->suspended ? 1 : 0;
    o->suspended = false;
  }
  o->cv.notify_all();
  return was;
}

BOOL SetThreadPriority(HANDLE thread, int) { return Object(thread) ? TRUE : FALSE; }

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  KObject* o = Object(handle);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  std::unique_lock lock(o->mutex);
  auto ready = [&] { return o->signalled; };
  if (milliseconds == INFINITE) {
    o->cv.wait(lock, ready);
  } else if (!o->cv.wait_for(lock, std::chrono::milliseconds(milliseconds), ready)) {
    return WAIT_TIMEOUT;
  }
  if (!o->manual && !o->is_thread) o->signalled = false;
  return WAIT_OBJECT_0;
}

BOOL CloseHandle(HANDLE handle) {
  if (!handle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete static_cast<HandleBox*>(handle);
  return TRUE;
}

// ---- windows --------------------------------------------------------------------------------

HMODULE GetModuleHandleA(const char*) {
  static char module;
  return &module;
}

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard lock(g_windowsMutex);
  if (!g_classes.emplace(wc->lpszClassName, wc->lpfnWndProc).second) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  return static_cast<ATOM>(0xC000 + g_classes.size());
}

BOOL UnregisterClassA(const char* className, HINSTANCE) {
  std::lock_guard lock(g_windowsMutex);
  if (!className || g_classes.erase(className) == 0) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                     int x, int y, int width, int height, HWND parent, void* menu,
                     HINSTANCE instance, void* param) {
  CurrentQueue();
  HWND hwnd;
  WNDPROC proc;
  {
    std::lock_guard lock(g_windowsMutex);
    auto it = className ? g_classes.find(className) : g_classes.end();
    if (it == g_classes.end()) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    proc = it->second;
    hwnd = reinterpret_cast<HWND>(g_nextWindow++);
    g_windows[hwnd] = Window{GetCurrentThreadId(), proc, 0};
  }
  CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x,
                   static_cast<LONG>(style), windowName, className, exStyle};
  if (!proc(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
      proc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  Window w;
  if (!FindWindow(hwnd, &w) || w.thread != GetCurrentThreadId()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  w.proc(hwnd, WM_DESTROY, 0, 0);
  w.proc(hwnd, WM_NCDESTROY, 0, 0);
  {
    std::lock_guard lock(g_windowsMutex);
    g_windows.erase(hwnd);
  }
  if (auto queue = QueueOf(w.thread)) {
    std::lock_guard lock(queue->mutex);
    std::erase_if(queue->timers, [&](const Timer& t) { return t.hwnd == hwnd; });
  }
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return FindWindow(hwnd, nullptr) ? TRUE : FALSE; }

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  switch (msg) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    default: return 0;
  }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  std::lock_guard lock(g_windowsMutex);
  auto it = g_windows.find(hwnd);
  if (it == g_windows.end() || index != GWLP_USERDATA) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const LONG_PTR old = it->second.userdata;
  it->second.userdata = value;
  return old;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  std::lock_guard lock(g_windowsMutex);
  auto it = g_windows.find(hwnd);
  if (it == g_windows.end() || index != GWLP_USERDATA) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return it->second.userdata;
}

// ---- messages -------------------------------------------------------------------------------

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return PostThreadMessageA(GetCurrentThreadId(), msg, wParam, lParam);
  Window w;
  std::shared_ptr<Queue> queue;
  if (!FindWindow(hwnd, &w) || !(queue = QueueOf(w.thread))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return Post(queue, MSG{hwnd, msg, wParam, lParam, GetTickCount()});
}

BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto queue = threadId == GetCurrentThreadId() ? CurrentQueue() : QueueOf(threadId);
  if (!queue) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return Post(queue, MSG{nullptr, msg, wParam, lParam, GetTickCount()});
}

void PostQuitMessage(int exitCode) {
  PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

BOOL SendNotifyMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window w;
  if (!FindWindow(hwnd, &w)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w.thread == GetCurrentThreadId()) {
    w.proc(hwnd, msg, wParam, lParam);
    return TRUE;
  }
  auto queue = QueueOf(w.thread);
  if (!queue) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return Post(queue, MSG{hwnd, msg, wParam, lParam, GetTickCount()}, true);
}

BOOL GetMessageA(MSG* msg, HWND, UINT filterMin, UINT filterMax) {
  TakeMessage(msg, filterMin, filterMax, true, true);
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageA(MSG* msg, HWND, UINT filterMin, UINT filterMax, UINT removeMsg) {
  return TakeMessage(msg, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0, false) ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) { return msg ? CallProc(*msg) : 0; }

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC) {
  Window w;
  std::shared_ptr<Queue> queue;
  if (!hwnd || !FindWindow(hwnd, &w) || !(queue = QueueOf(w.thread))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (elapse == 0) elapse = 1;
  {
    std::lock_guard lock(queue->mutex);
    const DWORD due = GetTickCount() + elapse;
    bool found = false;
    for (Timer& t : queue->timers) {
      if (t.hwnd == hwnd && t.id == id) {
        t.period = elapse;
        t.due = due;
        found = true;
      }
    }
    if (!found) queue->timers.push_back(Timer{hwnd, id, elapse, due});
  }
  queue->cv.notify_all();
  return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  Window w;
  std::shared_ptr<Queue> queue;
  if (!hwnd || !FindWindow(hwnd, &w) || !(queue = QueueOf(w.thread))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard lock(queue->mutex);
  const size_t removed =
      std::erase_if(queue->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  return removed ? TRUE : FALSE;
}
