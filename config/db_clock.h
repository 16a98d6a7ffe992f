#pragma once
#include <cstdint>
#include <functional>

#include "platform/odbc/db_time.h"

namespace config {

// The current time for the recordsets' stamps and the date members that constructors set:
// the system clock, or the clock that a test put in its place.
odbc::DbTime DbNow();

// Replaces the clock (seconds since the epoch); an empty function restores the system clock.
void SetDbClock(std::function<int64_t()> clock);

}  // namespace config
