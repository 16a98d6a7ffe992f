#pragma once
// Per-thread message queues, message-only windows with their window procedures, and timers.
// A thread gets its queue with its first message call (PeekMessage, GetMessage, CreateWindowEx,
// SetTimer, MsgWaitForMultipleObjects); posting to a thread without one fails, as on Windows.
// A window's procedure runs only on the thread that created the window; once the window is
// destroyed it receives nothing more.
#include "platform/win_types.h"

struct POINT {
  LONG x;
  LONG y;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
using LPMSG = MSG*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

struct CREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

inline constexpr int GWLP_USERDATA = -21;
inline constexpr UINT USER_TIMER_MINIMUM = 10;

inline constexpr DWORD QS_KEY = 0x0001;
inline constexpr DWORD QS_MOUSEMOVE = 0x0002;
inline constexpr DWORD QS_MOUSEBUTTON = 0x0004;
inline constexpr DWORD QS_POSTMESSAGE = 0x0008;
inline constexpr DWORD QS_TIMER = 0x0010;
inline constexpr DWORD QS_PAINT = 0x0020;
inline constexpr DWORD QS_SENDMESSAGE = 0x0040;
inline constexpr DWORD QS_HOTKEY = 0x0080;
inline constexpr DWORD QS_ALLPOSTMESSAGE = 0x0100;
inline constexpr DWORD QS_INPUT = 0x0407;
inline constexpr DWORD QS_ALLEVENTS = 0x04BF;
inline constexpr DWORD QS_ALLINPUT = 0x04FF;

const HWND HWND_MESSAGE = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-3));

// A class is known by its name together with the module (hInstance) that registers it; windows
// are created, and classes unregistered, with the same module.
ATOM RegisterClassA(const WNDCLASSA* wc);
BOOL UnregisterClassA(LPCSTR class_name, HINSTANCE instance);

// Windows are message-only: position, size, style, parent and menu are accepted and ignored.
// WM_NCCREATE and WM_CREATE reach the procedure before CreateWindowExA returns.
HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
// Only the creating thread may destroy a window. Its timers and the messages still waiting for
// it in the queue go with it.
BOOL DestroyWindow(HWND hwnd);
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Whether the window exists: not destroyed, and its thread has not ended.
BOOL IsWindow(HWND hwnd);
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);

// A null window posts to the calling thread.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
BOOL PostThreadMessageA(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam);
// On the window's own thread the procedure runs at once; from any other thread the message is
// queued ahead of posted messages and the call returns without waiting.
BOOL SendNotifyMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max);
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove);
LRESULT DispatchMessageA(const MSG* msg);

// Timers belong to the window's thread and arrive there as WM_TIMER, measured on the current
// clock (platform/clock.h). Setting a timer again with the same identifier restarts it.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Waits until one of the handles is signalled (WAIT_OBJECT_0 + index), the queue holds input
// (WAIT_OBJECT_0 + count), or the time-out passes (WAIT_TIMEOUT). Only a wait for any one handle
// is supported. Handles from platform::CreateFdEvent let the wait cover file descriptors too.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms,
                                DWORD wake_mask);

inline constexpr auto& RegisterClass = RegisterClassA;
inline constexpr auto& UnregisterClass = UnregisterClassA;
inline constexpr auto& CreateWindowEx = CreateWindowExA;
inline constexpr auto& DefWindowProc = DefWindowProcA;
inline constexpr auto& SetWindowLongPtr = SetWindowLongPtrA;
inline constexpr auto& GetWindowLongPtr = GetWindowLongPtrA;
inline constexpr auto& PostMessage = PostMessageA;
inline constexpr auto& PostThreadMessage = PostThreadMessageA;
inline constexpr auto& SendNotifyMessage = SendNotifyMessageA;
inline constexpr auto& GetMessage = GetMessageA;
inline constexpr auto& PeekMessage = PeekMessageA;
inline constexpr auto& DispatchMessage = DispatchMessageA;
