#pragma once
// A hidden window whose messages become a virtual call on the thread that created it.
#include "Asn1/asn1_base.h"

class CCstaWndMsgTarget {
 public:
  CCstaWndMsgTarget() = default;
  CCstaWndMsgTarget(const CCstaWndMsgTarget&) = delete;
  CCstaWndMsgTarget& operator=(const CCstaWndMsgTarget&) = delete;
  virtual ~CCstaWndMsgTarget();
  virtual LRESULT WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam);

  // Creates the window on the calling thread; a target holds one window at a time.
  bool Create();
  // Closes the window; no message reaches WindowProc afterwards.
  void Destroy();
  bool HasWindow() const { return m_hWnd != nullptr; }
  BOOL Post(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
  HWND Handle() const { return m_hWnd; }
  // Windows of the class that are still open (a closed target's window goes at its WM_CLOSE; a
  // window whose thread has ended counts as closed).
  static int LiveWindows();

 private:
  static LRESULT CALLBACK StaticWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
  static bool AddClassRef();
  static void DropClassRef();
  static void DropClassRefLocked();
  static void WindowGone(HWND hWnd);

  HWND m_hWnd = nullptr;
};
