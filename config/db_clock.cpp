#include "config/db_clock.h"

#include <ctime>
#include <utility>

namespace config {
namespace {

std::function<int64_t()>& Clock() {
  static std::function<int64_t()> clock;
  return clock;
}

}  // namespace

odbc::DbTime DbNow() {
  const auto& clock = Clock();
  return odbc::DbTime{clock ? clock() : static_cast<int64_t>(std::time(nullptr))};
}

void SetDbClock(std::function<int64_t()> clock) { Clock() = std::move(clock); }

}  // namespace config
