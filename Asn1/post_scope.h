#pragma once
// Posts made while a thread holds the locks of a connection wake their target thread at once,
// which then only runs into those locks and has to sleep again until they are left. Inside a
// scope the posts are kept and go out, in order, when the thread's outermost scope ends; a
// scope is opened before a lock is taken, so it ends after the lock has been left.
#include "Asn1/asn1_base.h"

class CCstaPostScope {
 public:
  CCstaPostScope();
  ~CCstaPostScope();
  CCstaPostScope(const CCstaPostScope&) = delete;
  CCstaPostScope& operator=(const CCstaPostScope&) = delete;

  // As PostMessageA and PostThreadMessageA; inside a scope the post is kept and reported as
  // made.
  static BOOL PostMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
  static BOOL PostThreadMessage(DWORD dwThreadId, UINT uMsg, WPARAM wParam, LPARAM lParam);
};
