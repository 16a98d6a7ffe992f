#pragma once
// The millisecond clock behind GetTickCount, Sleep, every wait with a time-out and every timer.
// Tests install a ManualClock, so that no test has to wait for real time to pass.
#include <atomic>
#include <cstdint>

#include "platform/win_types.h"

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic milliseconds since an arbitrary origin.
  virtual std::uint64_t NowMs() = 0;
  // True when time moves only through explicit steps (waits then never time out on their own).
  virtual bool IsManual() const { return false; }
};

// A clock that stands still until the test moves it. Every step wakes the threads that wait
// with a time-out, so waits and timers react at once.
class ManualClock : public Clock {
 public:
  explicit ManualClock(std::uint64_t start_ms = 0) : now_(start_ms) {}
  std::uint64_t NowMs() override { return now_.load(); }
  bool IsManual() const override { return true; }
  void Advance(std::uint64_t ms);
  void Set(std::uint64_t now_ms);

 private:
  std::atomic<std::uint64_t> now_;
};

// The clock in use: the installed one, else the system's monotonic clock.
Clock& CurrentClock();
std::uint64_t NowMs();

// Installs `clock` (nullptr: the system clock again). Not meant to be swapped while threads wait.
void SetClock(Clock* clock);

// Installs a clock for the lifetime of the object and restores the previous one.
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

}  // namespace platform

// Milliseconds of the current clock, wrapping at 2^32 like the Windows tick count.
DWORD GetTickCount();
