#include "platform/messages.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/clock.h"
#include "platform/detail/thread_context.h"
#include "platform/text.h"
#include "platform/threads.h"

namespace platform {
namespace {

using detail::MessageFilter;
using detail::ThreadContext;

struct WindowClass {
  WNDPROC proc;
  int windows = 0;
};

// A class belongs to the module that registered it, so two modules may each have a class of
// the same name; names compare without regard to case.
using ClassKey = std::pair<HINSTANCE, std::u16string>;

ClassKey MakeClassKey(HINSTANCE instance, LPCSTR name) {
  return {instance, FoldCase(AnsiToWide(name))};
}

struct Window {
  HWND hwnd;
  ClassKey class_key;
  WNDPROC proc;
  DWORD thread_id;
  std::shared_ptr<ThreadContext> owner;
  LONG_PTR user_data = 0;
  bool destroying = false;
};

// Window handles are never reused while the process lives, so a message for a window that is
// gone cannot reach a newer one.
struct WindowRegistry {
  std::mutex mutex;
  std::uintptr_t next = 0x10000;
  ATOM next_atom = 0xC000;
  std::map<ClassKey, WindowClass> classes;
  std::unordered_map<std::uintptr_t, std::shared_ptr<Window>> windows;
};

WindowRegistry& Registry() {
  static auto* registry = new WindowRegistry;
  return *registry;
}

std::shared_ptr<Window> LookupWindow(HWND hwnd) {
  WindowRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  auto it = registry.windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
  return it == registry.windows.end() ? nullptr : it->second;
}

LRESULT CallProc(const Window& window, UINT message, WPARAM wparam, LPARAM lparam) {
  return window.proc(window.hwnd, message, wparam, lparam);
}

// Runs the procedures of the messages that other threads sent without waiting.
void DeliverSent(ThreadContext& ctx) {
  while (auto msg = ctx.TakeSent()) {
    auto window = LookupWindow(msg->hwnd);
    if (window && window->thread_id == GetCurrentThreadId()) {
      CallProc(*window, msg->message, msg->wParam, msg->lParam);
    }
  }
}

// One retrieval step: sent messages first, then posted ones, then due timers.
std::optional<MSG> Retrieve(ThreadContext& ctx, const MessageFilter& filter, bool remove) {
  DeliverSent(ctx);
  if (auto msg = ctx.TakePosted(filter, remove)) return msg;
  return ctx.TakeTimer(filter, NowMs(), remove);
}

MessageFilter MakeFilter(HWND hwnd, UINT min, UINT max) {
  MessageFilter filter;
  filter.hwnd = hwnd;
  filter.min = min;
  filter.max = max;
  return filter;
}

void Unlink(const Window& window) {
  WindowRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  registry.windows.erase(reinterpret_cast<std::uintptr_t>(window.hwnd));
  auto it = registry.classes.find(window.class_key);
  if (it != registry.classes.end()) --it->second.windows;
}

}  // namespace

namespace detail {

// The windows of a thread that ends go with it, without further messages.
void DestroyThreadWindows(DWORD thread_id) {
  std::vector<std::shared_ptr<Window>> gone;
  {
    WindowRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    for (auto it = registry.windows.begin(); it != registry.windows.end();) {
      if (it->second->thread_id == thread_id) {
        gone.push_back(it->second);
        auto cls = registry.classes.find(it->second->class_key);
        if (cls != registry.classes.end()) --cls->second.windows;
        it = registry.windows.erase(it);
      } else {
        ++it;
      }
    }
  }
}

std::shared_ptr<ThreadContext> WindowOwner(HWND hwnd) {
  auto window = LookupWindow(hwnd);
  return window ? window->owner : nullptr;
}

}  // namespace detail
}  // namespace platform

using platform::LookupWindow;
using platform::Registry;
using platform::Window;
using platform::WindowRegistry;
using platform::detail::ThreadContext;

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (wc == nullptr || wc->lpfnWndProc == nullptr || wc->lpszClassName == nullptr ||
      *wc->lpszClassName == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WindowRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  auto [it, inserted] =
      registry.classes.try_emplace(platform::MakeClassKey(wc->hInstance, wc->lpszClassName),
                                   platform::WindowClass{wc->lpfnWndProc, 0});
  if (!inserted) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  return registry.next_atom++;
}

BOOL UnregisterClassA(LPCSTR class_name, HINSTANCE instance) {
  if (class_name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WindowRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  auto it = registry.classes.find(platform::MakeClassKey(instance, class_name));
  if (it == registry.classes.end()) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (it->second.windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  registry.classes.erase(it);
  return TRUE;
}

HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  if (class_name == nullptr) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  auto owner = ThreadContext::CurrentShared();
  owner->EnsureQueue();
  auto window = std::make_shared<Window>();
  window->class_key = platform::MakeClassKey(instance, class_name);
  window->thread_id = GetCurrentThreadId();
  window->owner = owner;
  {
    WindowRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    auto cls = registry.classes.find(window->class_key);
    if (cls == registry.classes.end()) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    window->proc = cls->second.proc;
    window->hwnd = reinterpret_cast<HWND>(registry.next);
    registry.next += 4;
    ++cls->second.windows;
    registry.windows.emplace(reinterpret_cast<std::uintptr_t>(window->hwnd), window);
  }
  CREATESTRUCTA cs{};
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.cy = height;
  cs.cx = width;
  cs.y = y;
  cs.x = x;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = window_name;
  cs.lpszClass = class_name;
  cs.dwExStyle = ex_style;
  const LPARAM lparam = reinterpret_cast<LPARAM>(&cs);
  if (platform::CallProc(*window, WM_NCCREATE, 0, lparam) == FALSE) {
    platform::Unlink(*window);
    owner->ForgetWindow(window->hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (platform::CallProc(*window, WM_CREATE, 0, lparam) == -1) {
    DestroyWindow(window->hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return window->hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  auto window = LookupWindow(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (window->thread_id != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (window->destroying) return TRUE;
  window->destroying = true;
  window->owner->ForgetWindow(hwnd);
  platform::CallProc(*window, WM_DESTROY, 0, 0);
  platform::CallProc(*window, WM_NCDESTROY, 0, 0);
  platform::Unlink(*window);
  window->owner->ForgetWindow(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  auto window = LookupWindow(hwnd);
  return window && !window->destroying ? TRUE : FALSE;
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    default:
      return 0;
  }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  auto window = LookupWindow(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (index != GWLP_USERDATA) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return __atomic_exchange_n(&window->user_data, value, __ATOMIC_SEQ_CST);
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  auto window = LookupWindow(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (index != GWLP_USERDATA) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return __atomic_load_n(&window->user_data, __ATOMIC_SEQ_CST);
}

namespace {

MSG MakeMsg(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  MSG msg{};
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = wparam;
  msg.lParam = lparam;
  msg.time = GetTickCount();
  return msg;
}

}  // namespace

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (hwnd == nullptr) return PostThreadMessageA(GetCurrentThreadId(), message, wparam, lparam);
  auto window = LookupWindow(hwnd);
  if (!window || !window->owner->Post(MakeMsg(hwnd, message, wparam, lparam))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL PostThreadMessageA(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam) {
  std::shared_ptr<ThreadContext> ctx;
  if (thread_id == GetCurrentThreadId()) {
    ctx = ThreadContext::CurrentShared();
    ctx->EnsureQueue();
  } else {
    ctx = ThreadContext::FindWithQueue(thread_id);
  }
  if (!ctx || !ctx->Post(MakeMsg(nullptr, message, wparam, lparam))) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return TRUE;
}

BOOL SendNotifyMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto window = LookupWindow(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (window->thread_id == GetCurrentThreadId()) {
    platform::CallProc(*window, message, wparam, lparam);
    return TRUE;
  }
  if (!window->owner->PostSent(MakeMsg(hwnd, message, wparam, lparam))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max) {
  ThreadContext& ctx = ThreadContext::Current();
  ctx.EnsureQueue();
  const auto filter = platform::MakeFilter(hwnd, filter_min, filter_max);
  for (;;) {
    if (auto found = platform::Retrieve(ctx, filter, true)) {
      *msg = *found;
      return msg->message == WM_QUIT ? FALSE : TRUE;
    }
    platform::detail::WaitAny({}, &filter, INFINITE);
  }
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) {
  ThreadContext& ctx = ThreadContext::Current();
  ctx.EnsureQueue();
  // Let readiness that is already there become notifications before looking.
  ctx.Block(0);
  const auto filter = platform::MakeFilter(hwnd, filter_min, filter_max);
  if (auto found = platform::Retrieve(ctx, filter, (remove & PM_REMOVE) != 0)) {
    *msg = *found;
    return TRUE;
  }
  return FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == nullptr) return 0;
  auto window = LookupWindow(msg->hwnd);
  if (!window || window->thread_id != GetCurrentThreadId()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return platform::CallProc(*window, msg->message, msg->wParam, msg->lParam);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
  auto window = LookupWindow(hwnd);
  if (!window || proc != nullptr) {
    SetLastError(window ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (elapse_ms < USER_TIMER_MINIMUM) elapse_ms = USER_TIMER_MINIMUM;
  platform::detail::Timer timer{hwnd, id, elapse_ms, platform::NowMs() + elapse_ms};
  window->owner->SetTimer(timer);
  return id != 0 ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto window = LookupWindow(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!window->owner->KillTimer(hwnd, id)) {
    SetLastError(ERROR_INVALID_TIMER_ID);
    return FALSE;
  }
  return TRUE;
}
