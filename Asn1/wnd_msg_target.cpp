#include "Asn1/wnd_msg_target.h"

#include <mutex>
#include <set>
#include <type_traits>
#include <vector>

#include "Asn1/post_scope.h"
#include "platform/modules.h"

namespace {

constexpr char kClassName[] = "CCstaWndMsgTarget";

// Live windows of the class: it is registered while there is at least one, in the name of the
// module this code is linked into, which may share the process with another copy of it. A window
// goes at its WM_CLOSE, or with its thread: a thread that ends takes its windows along without
// any message, so a window whose thread is gone counts as closed.
// None of this has a destructor: a client's process-wide objects may let go of their link
// objects at process exit, after the static objects of this module are gone. The set exists
// only while it holds a window, so a module unloaded when idle leaves nothing behind.
std::mutex g_classLock;
int g_nWindows = 0;
std::set<HWND>* g_pWindows = nullptr;
static_assert(std::is_trivially_destructible_v<std::mutex>);

// Under the class lock.
void AddWindowLocked(HWND hWnd) {
  if (!g_pWindows) g_pWindows = new std::set<HWND>;
  g_pWindows->insert(hWnd);
}
bool EraseWindowLocked(HWND hWnd) {
  if (!g_pWindows || !g_pWindows->erase(hWnd)) return false;
  if (g_pWindows->empty()) {
    delete g_pWindows;
    g_pWindows = nullptr;
  }
  return true;
}

// Under the class lock: forgets the windows that no longer exist.
void ForgetGoneWindowsLocked(void (*drop)()) {
  if (!g_pWindows) return;
  std::vector<HWND> gone;
  for (HWND hWnd : *g_pWindows) {
    if (!IsWindow(hWnd)) gone.push_back(hWnd);
  }
  for (HWND hWnd : gone) {
    EraseWindowLocked(hWnd);
    drop();
  }
}

}  // namespace

bool CCstaWndMsgTarget::AddClassRef() {
  std::lock_guard lock(g_classLock);
  if (g_nWindows == 0) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &CCstaWndMsgTarget::StaticWindowProc;
    wc.hInstance = platform::ThisModule();
    wc.lpszClassName = kClassName;
    if (!RegisterClassA(&wc)) return false;
  }
  ++g_nWindows;
  return true;
}

void CCstaWndMsgTarget::DropClassRef() {
  std::lock_guard lock(g_classLock);
  DropClassRefLocked();
}

void CCstaWndMsgTarget::DropClassRefLocked() {
  if (g_nWindows > 0 && --g_nWindows == 0) UnregisterClassA(kClassName, platform::ThisModule());
}

// Drops the class reference of a window once, whichever of its close or its thread's end
// comes first.
void CCstaWndMsgTarget::WindowGone(HWND hWnd) {
  std::lock_guard lock(g_classLock);
  if (EraseWindowLocked(hWnd)) DropClassRefLocked();
}

int CCstaWndMsgTarget::LiveWindows() {
  std::lock_guard lock(g_classLock);
  ForgetGoneWindowsLocked(&CCstaWndMsgTarget::DropClassRefLocked);
  return g_nWindows;
}

CCstaWndMsgTarget::~CCstaWndMsgTarget() { Destroy(); }

LRESULT CCstaWndMsgTarget::WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(m_hWnd, uMsg, wParam, lParam);
}

bool CCstaWndMsgTarget::Create() {
  if (!AddClassRef()) return false;
  HWND hwnd = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr,
                              platform::ThisModule(), this);
  if (!hwnd) {
    const DWORD code = GetLastError();
    DropClassRef();
    SetLastError(code);
    return false;
  }
  {
    std::lock_guard lock(g_classLock);
    AddWindowLocked(hwnd);
  }
  m_hWnd = hwnd;
  return true;
}

void CCstaWndMsgTarget::Destroy() {
  if (!m_hWnd) return;
  // A window whose thread has ended is gone already; nobody would take the message.
  if (!SendNotifyMessageA(m_hWnd, WM_CLOSE, 0, 0)) WindowGone(m_hWnd);
  m_hWnd = nullptr;
}

BOOL CCstaWndMsgTarget::Post(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return m_hWnd ? CCstaPostScope::PostMessage(m_hWnd, uMsg, wParam, lParam) : FALSE;
}

LRESULT CALLBACK CCstaWndMsgTarget::StaticWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam,
                                                     LPARAM lParam) {
  switch (uMsg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
      return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
    case WM_CLOSE:
      SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0);
      DestroyWindow(hWnd);
      WindowGone(hWnd);
      return 0;
    default: {
      auto* target = reinterpret_cast<CCstaWndMsgTarget*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
      if (target && target->m_hWnd == hWnd) return target->WindowProc(uMsg, wParam, lParam);
      return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
  }
}
