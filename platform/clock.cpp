#include "platform/clock.h"

#include <time.h>

#include "platform/detail/thread_context.h"

namespace platform {
namespace {

class SystemClock : public Clock {
 public:
  std::uint64_t NowMs() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  }
};

SystemClock& TheSystemClock() {
  static auto* clock = new SystemClock;
  return *clock;
}

std::atomic<Clock*> installed{nullptr};

}  // namespace

void ManualClock::Advance(std::uint64_t ms) {
  now_.fetch_add(ms);
  detail::WakeAllThreads();
}

void ManualClock::Set(std::uint64_t now_ms) {
  now_.store(now_ms);
  detail::WakeAllThreads();
}

Clock& CurrentClock() {
  Clock* clock = installed.load();
  return clock != nullptr ? *clock : TheSystemClock();
}

std::uint64_t NowMs() { return CurrentClock().NowMs(); }

void SetClock(Clock* clock) {
  installed.store(clock);
  detail::WakeAllThreads();
}

ScopedClock::ScopedClock(Clock& clock) : previous_(installed.load()) { SetClock(&clock); }
ScopedClock::~ScopedClock() { SetClock(previous_); }

}  // namespace platform

DWORD GetTickCount() { return static_cast<DWORD>(platform::NowMs()); }
