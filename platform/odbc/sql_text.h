#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The only way values are written into SQL text (filters): texts quoted, numbers in the
// "C" form whatever the process locale.
namespace odbc {

// The value between single quotes with every quote doubled: O'Neil -> 'O''Neil'.
// The value ends at its first NUL, as a C string would.
std::string QuoteSqlText(std::string_view value);

// A double in fixed-point notation with six decimals, as "%f" in the "C" locale:
// 3232235777.0 -> "3232235777.000000".
std::string SqlFixed(double value);

// An integer in decimal: -12 -> "-12".
std::string SqlInteger(int64_t value);

}  // namespace odbc
