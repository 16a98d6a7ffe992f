#pragma once
#include <cstdint>

namespace odbc {

// A date and time of one-second resolution, as seconds since the epoch. The columns hold it
// as local date and time; 0 stands for no time and is stored as NULL.
struct DbTime {
  int64_t seconds = 0;

  friend bool operator==(const DbTime&, const DbTime&) = default;
};

}  // namespace odbc
