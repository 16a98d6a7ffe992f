#include "platform/messages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <poll.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/tests/wait_helpers.h"
#include "platform/threads.h"

namespace {

using platform::testing::Eventually;
using platform::testing::StaysFalse;

struct Seen {
  DWORD thread;
  UINT message;
  WPARAM wparam;
};

std::mutex seen_mutex;
std::vector<Seen> seen;

std::vector<Seen> SeenSoFar() {
  std::lock_guard lock(seen_mutex);
  return seen;
}

bool SawMessage(UINT message) {
  for (const Seen& s : SeenSoFar()) {
    if (s.message == message) return true;
  }
  return false;
}

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  {
    std::lock_guard lock(seen_mutex);
    seen.push_back({GetCurrentThreadId(), message, wparam});
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard lock(seen_mutex);
    seen.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = kClass;
    ASSERT_NE(RegisterClassA(&wc), 0);
  }
  void TearDown() override { EXPECT_TRUE(UnregisterClassA(kClass, nullptr)); }

  static HWND Create() {
    return CreateWindowExA(0, kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  }

  static constexpr const char* kClass = "RecordingTarget";
};

// A thread that owns one window and runs a message loop until WM_QUIT.
class WindowThread {
 public:
  explicit WindowThread(HWND (*create)()) {
    thread_ = std::thread([this, create] {
      MSG msg;
      PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
      hwnd_ = create();
      id_ = GetCurrentThreadId();
      ready_ = true;
      while (GetMessageA(&msg, nullptr, 0, 0)) DispatchMessageA(&msg);
      if (hwnd_ != nullptr) DestroyWindow(hwnd_);
    });
    EXPECT_TRUE(Eventually([&] { return ready_.load(); }));
  }
  ~WindowThread() {
    PostThreadMessageA(id_, WM_QUIT, 0, 0);
    thread_.join();
  }
  HWND hwnd() const { return hwnd_; }
  DWORD id() const { return id_; }

 private:
  std::thread thread_;
  std::atomic<bool> ready_{false};
  HWND hwnd_ = nullptr;
  DWORD id_ = 0;
};

TEST_F(Messages, MessagePostedFromAnotherThreadRunsOnTheWindowsThread) {
  WindowThread a(Create);
  ASSERT_NE(a.hwnd(), nullptr);
  ASSERT_TRUE(PostMessageA(a.hwnd(), WM_USER + 7, 42, 0));
  ASSERT_TRUE(Eventually([] { return SawMessage(WM_USER + 7); }));
  for (const Seen& s : SeenSoFar()) {
    EXPECT_EQ(s.thread, a.id()) << "message " << s.message;
    if (s.message == WM_USER + 7) {
      EXPECT_EQ(s.wparam, 42u);
    }
  }
  EXPECT_NE(a.id(), GetCurrentThreadId());
}

TEST_F(Messages, CreationMessagesCarryTheCreationParameter) {
  struct Capture {
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
      if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lparam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
      }
      return DefWindowProcA(hwnd, message, wparam, lparam);
    }
  };
  WNDCLASSA wc{};
  wc.lpfnWndProc = Capture::Proc;
  wc.lpszClassName = "CaptureTarget";
  ASSERT_NE(RegisterClassA(&wc), 0);
  int target = 0;
  HWND hwnd = CreateWindowExA(0, "capturetarget", nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                              &target);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&target));
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_TRUE(UnregisterClassA("CaptureTarget", nullptr));
}

TEST_F(Messages, ADestroyedWindowReceivesNothing) {
  HWND hwnd = Create();
  ASSERT_NE(hwnd, nullptr);
  ASSERT_TRUE(PostMessageA(hwnd, WM_USER + 1, 0, 0));
  ASSERT_TRUE(SetTimer(hwnd, 5, 10, nullptr));
  std::thread other([hwnd] {
    EXPECT_FALSE(DestroyWindow(hwnd));  // only the owner may
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(SendNotifyMessageA(hwnd, WM_USER + 2, 0, 0));
  });
  other.join();
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_FALSE(PostMessageA(hwnd, WM_USER + 3, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(SendNotifyMessageA(hwnd, WM_USER + 4, 0, 0));
  EXPECT_FALSE(SetTimer(hwnd, 6, 10, nullptr));

  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  MSG stale{};
  stale.hwnd = hwnd;
  stale.message = WM_USER + 5;
  EXPECT_EQ(DispatchMessageA(&stale), 0);

  std::vector<UINT> messages;
  for (const Seen& s : SeenSoFar()) messages.push_back(s.message);
  EXPECT_EQ(messages, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(Messages, SendNotifyRunsAtOnceOnTheOwnerAndAheadOfPostedMessagesElsewhere) {
  HWND hwnd = Create();
  ASSERT_TRUE(SendNotifyMessageA(hwnd, WM_USER + 1, 0, 0));
  EXPECT_TRUE(SawMessage(WM_USER + 1));  // already handled

  ASSERT_TRUE(PostMessageA(hwnd, WM_USER + 2, 0, 0));
  std::thread other([hwnd] { EXPECT_TRUE(SendNotifyMessageA(hwnd, WM_USER + 3, 0, 0)); });
  other.join();
  EXPECT_FALSE(SawMessage(WM_USER + 3));  // waits for the owner's next retrieval
  MSG msg;
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_USER + 2u);
  EXPECT_TRUE(SawMessage(WM_USER + 3));
  EXPECT_FALSE(SawMessage(WM_USER + 2));  // retrieved, not yet dispatched
  DispatchMessageA(&msg);
  EXPECT_TRUE(SawMessage(WM_USER + 2));
  EXPECT_TRUE(DestroyWindow(hwnd));
}

TEST_F(Messages, ClassRegistrationIsSharedAndOutlivesItsWindows) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "RECORDINGTARGET";  // names compare without case
  EXPECT_EQ(RegisterClassA(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

  HWND mine = Create();
  HWND theirs = nullptr;
  std::thread other([&] { theirs = Create(); });
  other.join();  // the thread ended: its window went with it
  ASSERT_NE(theirs, nullptr);
  EXPECT_FALSE(PostMessageA(theirs, WM_USER, 0, 0));
  EXPECT_FALSE(IsWindow(theirs));
  EXPECT_TRUE(IsWindow(mine));

  EXPECT_FALSE(UnregisterClassA(kClass, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  EXPECT_TRUE(DestroyWindow(mine));
  EXPECT_FALSE(IsWindow(mine));
  EXPECT_EQ(
      CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
      nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

LRESULT OtherModuleProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_USER) return 7;
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

TEST_F(Messages, EachModuleHasItsOwnClassOfAName) {
  const auto other = reinterpret_cast<HINSTANCE>(0x5000);
  WNDCLASSA wc{};
  wc.lpfnWndProc = OtherModuleProc;
  wc.hInstance = other;
  wc.lpszClassName = kClass;
  ASSERT_NE(RegisterClassA(&wc), 0);
  EXPECT_EQ(RegisterClassA(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

  HWND theirs =
      CreateWindowExA(0, "recordingtarget", "", 0, 0, 0, 0, 0, nullptr, nullptr, other, nullptr);
  HWND mine = Create();
  ASSERT_NE(theirs, nullptr);
  ASSERT_NE(mine, nullptr);
  MSG msg{theirs, WM_USER, 0, 0, 0, {}};
  EXPECT_EQ(DispatchMessageA(&msg), 7);
  EXPECT_FALSE(SawMessage(WM_USER));
  msg.hwnd = mine;
  EXPECT_EQ(DispatchMessageA(&msg), 0);
  EXPECT_TRUE(SawMessage(WM_USER));

  // Each registration counts only its own windows.
  EXPECT_TRUE(DestroyWindow(mine));
  EXPECT_FALSE(UnregisterClassA(kClass, other));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  EXPECT_TRUE(DestroyWindow(theirs));
  EXPECT_TRUE(UnregisterClassA(kClass, other));
  EXPECT_FALSE(UnregisterClassA(kClass, other));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
  EXPECT_EQ(CreateWindowExA(0, kClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, other, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  HWND again = Create();
  EXPECT_NE(again, nullptr) << "the class of the program itself stays";
  EXPECT_TRUE(DestroyWindow(again));
}

TEST_F(Messages, ThreadMessagesFiltersAndQuit) {
  ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 1, 1, 2));  // to the calling thread
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_USER + 2, 3, 4));
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 2, WM_USER + 2, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(msg.message, WM_USER + 1u);
  EXPECT_EQ(msg.lParam, 2);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 0, 0));
  EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_QUIT);
}

TEST_F(Messages, TimersFireOnlyOnTheirOwnerFollowingTheClock) {
  platform::ManualClock clock(50000);
  platform::ScopedClock use(clock);
  WindowThread owner(Create);
  WindowThread bystander(Create);
  auto timers_on = [](DWORD thread) {
    int n = 0;
    for (const Seen& s : SeenSoFar()) n += (s.message == WM_TIMER && s.thread == thread) ? 1 : 0;
    return n;
  };
  // Set from a third thread, the timer still belongs to the window's thread.
  ASSERT_EQ(SetTimer(owner.hwnd(), 1000, 100, nullptr), 1000u);
  clock.Advance(99);
  EXPECT_TRUE(StaysFalse([&] { return timers_on(owner.id()) > 0; }));
  clock.Advance(1);
  ASSERT_TRUE(Eventually([&] { return timers_on(owner.id()) == 1; }));
  for (const Seen& s : SeenSoFar()) {
    if (s.message == WM_TIMER) {
      EXPECT_EQ(s.wparam, 1000u);
    }
  }
  // Missed periods are not made up.
  clock.Advance(1000);
  ASSERT_TRUE(Eventually([&] { return timers_on(owner.id()) == 2; }));
  EXPECT_TRUE(StaysFalse([&] { return timers_on(owner.id()) > 2; }));
  // Setting it again restarts it; killing it stops it.
  clock.Advance(50);
  ASSERT_TRUE(SetTimer(owner.hwnd(), 1000, 100, nullptr));
  clock.Advance(99);
  EXPECT_TRUE(StaysFalse([&] { return timers_on(owner.id()) > 2; }));
  EXPECT_TRUE(KillTimer(owner.hwnd(), 1000));
  EXPECT_FALSE(KillTimer(owner.hwnd(), 1000));
  clock.Advance(500);
  EXPECT_TRUE(StaysFalse([&] { return timers_on(owner.id()) > 2; }));
  EXPECT_EQ(timers_on(bystander.id()), 0);
}

TEST(MsgWait, WakesOnADescriptorOnAMessageOrAtTheTimeOut) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  HANDLE readable = platform::CreateFdEvent(fds[0], POLLIN);
  ASSERT_NE(readable, nullptr);
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);

  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(write(fds[1], "x", 1), 1);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &readable, FALSE, INFINITE, QS_ALLEVENTS), WAIT_OBJECT_0);
  writer.join();
  char c;
  ASSERT_EQ(read(fds[0], &c, 1), 1);

  const DWORD me = GetCurrentThreadId();
  std::thread poster([me] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    PostThreadMessageA(me, WM_USER, 0, 0);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &readable, FALSE, INFINITE, QS_ALLEVENTS),
            WAIT_OBJECT_0 + 1);
  poster.join();
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));

  {
    platform::ManualClock clock;
    platform::ScopedClock use(clock);
    std::atomic<DWORD> result{0xDEAD};
    std::atomic<bool> started{false};
    std::thread waiter([&] {
      MSG m;
      PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
      started = true;
      result = MsgWaitForMultipleObjects(0, nullptr, FALSE, 300, QS_ALLEVENTS);
    });
    ASSERT_TRUE(Eventually([&] { return started.load(); }));
    EXPECT_TRUE(StaysFalse([&] { return result != 0xDEAD; }));
    clock.Advance(300);
    EXPECT_TRUE(Eventually([&] { return result == WAIT_TIMEOUT; }));
    waiter.join();
  }
  CloseHandle(readable);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
