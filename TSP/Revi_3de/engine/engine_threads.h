#pragma once
// The provider's own threads: the dispatch thread, which owns the link objects of the switches
// and receives their events through its message loop, and the timer thread, which counts the
// 70 one-second timers down and runs their expiries (garbage collection, link establishment,
// the supervision of each switch). Also the opening and re-opening of the switch links and the
// start of the sibling services.
#include <atomic>

#include "platform/win_types.h"

namespace revi3de {

inline constexpr DWORD TIMERMSG_GARBAGE = 1;
inline constexpr DWORD TIMERMSG_ESTABLISH = 2;
inline constexpr DWORD TIMERMSG_HEARTBEAT = 7;  // + switch index
inline constexpr DWORD kThreadTimerCount = 70;

inline constexpr DWORD ESTABLISHCSTAMODE_LINEERR_RESOURCEUNAVAIL = 1;
inline constexpr DWORD ESTABLISHCSTAMODE_LINE_LINEDEVSTATE = 2;
inline constexpr DWORD ESTABLISHCSTAMODE_WAITFORSINGLEOBJECT = 3;  // and every other value

// One of the provider's threads.
struct ENGINE_THREAD {
  HANDLE hThread = nullptr;
  DWORD dwThreadID = 0;
  HANDLE hStartEvent = nullptr;  // manual reset; signalled once the thread is ready
  HANDLE hStopEvent = nullptr;   // manual reset; signalled to end it
  std::atomic<DWORD> bRunning{0};
};

struct THREAD_TIMER {
  DWORD dwIndex = 0;  // 0 = not armed
  LONG lSeconds = 0;  // seconds left
};

// The threads and the timer table; the timer table is guarded by the engine lock.
struct EngineThreads {
  ENGINE_THREAD dispatch;
  ENGINE_THREAD timer;
  THREAD_TIMER timers[kThreadTimerCount + 1];  // indexes 1..70
  bool bGarbageTimerStarted = false;
  std::atomic<DWORD> dwTimerTicks{0};  // count-downs done by the timer thread
};
EngineThreads& Threads();

BOOL CreateDispatchThread();
void ReleaseDispatchThread();
DWORD DispatchThreadProc(LPVOID);

BOOL CreateTimerThread();
void ReleaseTimerThread();
DWORD TimerThreadProc(LPVOID);

BOOL SetThreadTimer(DWORD index, DWORD milliseconds);
BOOL DeleteThreadTimer(DWORD index);
void CountDownThreadTimers();
// The seconds left of an armed timer, or -1 when it is not armed (for the tests and traces).
LONG ThreadTimerSeconds(DWORD index);

void TimeOut(DWORD index);

BOOL Establish_CSTA_Link(DWORD dwSwitchID);
void Reestablish_All_CSTA_Links();

void PumpMessagesFor(DWORD milliseconds);

BOOL StartVOSKservice();
BOOL StartZAROvuduvov();

// The establish mode of the running configuration: 1, 2, or 3 for every other value.
DWORD EstablishMode();

}  // namespace revi3de
