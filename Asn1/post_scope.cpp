#include "Asn1/post_scope.h"

#include <vector>

namespace {

struct KeptPost {
  HWND hWnd;  // none: a thread message
  DWORD dwThreadId;
  UINT uMsg;
  WPARAM wParam;
  LPARAM lParam;
};

thread_local int t_nDepth = 0;
thread_local std::vector<KeptPost> t_Posts;

}  // namespace

CCstaPostScope::CCstaPostScope() { ++t_nDepth; }

CCstaPostScope::~CCstaPostScope() {
  if (--t_nDepth > 0 || t_Posts.empty()) return;
  std::vector<KeptPost> posts;
  posts.swap(t_Posts);
  for (const KeptPost& p : posts) {
    if (p.hWnd) {
      PostMessageA(p.hWnd, p.uMsg, p.wParam, p.lParam);
    } else {
      PostThreadMessageA(p.dwThreadId, p.uMsg, p.wParam, p.lParam);
    }
  }
}

BOOL CCstaPostScope::PostMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (t_nDepth == 0 || !hWnd) return PostMessageA(hWnd, uMsg, wParam, lParam);
  t_Posts.push_back({hWnd, 0, uMsg, wParam, lParam});
  return TRUE;
}

BOOL CCstaPostScope::PostThreadMessage(DWORD dwThreadId, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (t_nDepth == 0) return PostThreadMessageA(dwThreadId, uMsg, wParam, lParam);
  t_Posts.push_back({nullptr, dwThreadId, uMsg, wParam, lParam});
  return TRUE;
}
