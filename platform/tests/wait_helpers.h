#pragma once
// Real-time polling for tests that must see another thread react. Both are bounded and short.
#include <chrono>
#include <functional>
#include <thread>

namespace platform::testing {

// True as soon as `condition` holds; false if it still does not after `limit`.
inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// True when `condition` stays false for the whole (short) `window`.
inline bool StaysFalse(const std::function<bool()>& condition,
                       std::chrono::milliseconds window = std::chrono::milliseconds(30)) {
  return !Eventually(condition, window);
}

}  // namespace platform::testing
