#include "Asn1/post_scope.h"

namespace {

struct KeptPost {
  HWND hWnd;  // none: a thread message
  DWORD dwThreadId;
  UINT uMsg;
  WPARAM wParam;
  LPARAM lParam;
};

// A scope keeps a handful of posts (a drain, a timer, a block); should more come, the earlier
// ones go out at once, in order, to make room. Plain data: the module stays unloadable.
constexpr int kKept = 8;
thread_local int t_nDepth = 0;
thread_local int t_nKept = 0;
thread_local KeptPost t_Kept[kKept];

BOOL Deliver(const KeptPost& p) {
  return p.hWnd ? PostMessageA(p.hWnd, p.uMsg, p.wParam, p.lParam)
                : PostThreadMessageA(p.dwThreadId, p.uMsg, p.wParam, p.lParam);
}

void Flush() {
  const int n = t_nKept;
  t_nKept = 0;
  for (int i = 0; i < n; ++i) Deliver(t_Kept[i]);
}

BOOL Keep(const KeptPost& p) {
  if (t_nDepth == 0) return Deliver(p);
  if (t_nKept == kKept) Flush();
  t_Kept[t_nKept++] = p;
  return TRUE;
}

}  // namespace

CCstaPostScope::CCstaPostScope() { ++t_nDepth; }

CCstaPostScope::~CCstaPostScope() {
  if (--t_nDepth == 0) Flush();
}

BOOL CCstaPostScope::PostMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (!hWnd) return PostMessageA(hWnd, uMsg, wParam, lParam);
  return Keep({hWnd, 0, uMsg, wParam, lParam});
}

BOOL CCstaPostScope::PostThreadMessage(DWORD dwThreadId, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return Keep({nullptr, dwThreadId, uMsg, wParam, lParam});
}
