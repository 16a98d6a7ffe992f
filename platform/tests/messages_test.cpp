#include "platform/messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Recorder {
  DWORD thread = 0;
  std::vector<std::string> log;
};

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    return TRUE;
  }
  auto* r = reinterpret_cast<Recorder*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (r && msg >= WM_USER) {
    r->thread = GetCurrentThreadId();
    r->log.push_back(std::to_string(msg - WM_USER) + ":" + std::to_string(wParam));
    if (msg == WM_USER + 9) PostQuitMessage(0);
    return 0;
  }
  if (r && msg == WM_TIMER) {
    r->log.push_back("timer " + std::to_string(wParam));
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &RecordingProc;
    wc.lpszClassName = "TestWindows";
    ASSERT_NE(RegisterClassA(&wc), 0);
  }
  void TearDown() override { UnregisterClassA("TestWindows", nullptr); }
  HWND Make(Recorder* r) {
    return CreateWindowExA(0, "TestWindows", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, r);
  }
  static void Pump() {
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0)) DispatchMessageA(&m);
  }
};

TEST_F(Windows, PostedFromAnotherThreadRunsOnTheOwnerInOrder) {
  Recorder r;
  HWND hwnd = Make(&r);
  ASSERT_NE(hwnd, nullptr);
  std::thread other([&] {
    PostMessageA(hwnd, WM_USER + 1, 1, 0);
    SendNotifyMessageA(hwnd, WM_USER + 2, 2, 0);  // ahead of posted messages
    PostMessageA(hwnd, WM_USER + 9, 3, 0);
  });
  other.join();
  Pump();
  EXPECT_EQ(r.thread, GetCurrentThreadId());
  EXPECT_EQ(r.log, (std::vector<std::string>{"2:2", "1:1", "9:3"}));
  DestroyWindow(hwnd);
}

TEST_F(Windows, DestroyedWindowReceivesNothing) {
  Recorder r;
  HWND hwnd = Make(&r);
  PostMessageA(hwnd, WM_USER + 1, 1, 0);
  SendNotifyMessageA(hwnd, WM_CLOSE, 0, 0);  // on its own thread: at once
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(PostMessageA(hwnd, WM_USER + 1, 2, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  PostQuitMessage(0);
  Pump();
  EXPECT_TRUE(r.log.empty());
}

TEST_F(Windows, TimersFollowTheInjectedClock) {
  platform::ManualClock clock;
  Recorder r;
  HWND hwnd = Make(&r);
  ASSERT_EQ(SetTimer(hwnd, 1000, 100, nullptr), 1000u);
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  clock.Advance(99);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  clock.Advance(1);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  DispatchMessageA(&m);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "periodic, not again at once";
  clock.Advance(100);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  DispatchMessageA(&m);
  EXPECT_TRUE(KillTimer(hwnd, 1000));
  clock.Advance(1000);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(r.log, (std::vector<std::string>{"timer 1000", "timer 1000"}));
  DestroyWindow(hwnd);
}

TEST_F(Windows, ABlockedLoopWakesWhenTheClockMoves) {
  platform::ManualClock clock;
  std::atomic<bool> fired{false};
  std::atomic<HWND> window{nullptr};
  Recorder r;
  std::thread owner([&] {
    HWND hwnd = Make(&r);
    SetTimer(hwnd, 7, 50, nullptr);
    window = hwnd;
    MSG m;
    GetMessageA(&m, nullptr, 0, 0);
    fired = m.message == WM_TIMER && m.wParam == 7;
    DestroyWindow(hwnd);
  });
  while (!window) std::this_thread::yield();
  clock.Advance(50);
  owner.join();
  EXPECT_TRUE(fired);
}

DWORD Worker(void* p) {
  auto* started = static_cast<HANDLE*>(p);
  SetEvent(*started);
  return 0;
}

TEST(Threads, SuspendedStartHandshakeAndWaits) {
  HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, &Worker, &started, CREATE_SUSPENDED, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(WaitForSingleObject(started, 10), WAIT_TIMEOUT) << "suspended until resumed";
  ResumeThread(thread);
  EXPECT_EQ(WaitForSingleObject(started, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  CloseHandle(thread);
  CloseHandle(started);
  EXPECT_EQ(PostThreadMessageA(0x7FFFFFF0, WM_USER, 0, 0), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
}

TEST(Errors, Win32CodesBecomeFailureResults) {
  EXPECT_EQ(HRESULT_FROM_WIN32(10022), static_cast<HRESULT>(0x80072726));
  EXPECT_EQ(HRESULT_FROM_WIN32(0), S_OK);
  EXPECT_EQ(HRESULT_FROM_WIN32(0x80041002), static_cast<HRESULT>(0x80041002));
  EXPECT_TRUE(FAILED(HRESULT_FROM_WIN32(5)));
}

}  // namespace
