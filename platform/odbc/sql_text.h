#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The only way values are written into SQL text (filters): texts quoted, numbers in the
// "C" form whatever the process locale.
namespace odbc {

// The value between single quotes with every quote doubled: O'Neil -> 'O''Neil'.
// Text with an embedded NUL is refused (CDBException AFX_SQL_ERROR_INVALID_VALUE), as the
// recordsets refuse to write it: it would be cut there and name another row.
std::string QuoteSqlText(std::string_view value);

// The condition that the text column holds the value: sName = 'Anna'. An empty text is written
// as NULL, and a row may also hold it as ''; either is taken: (sName = '' OR sName IS NULL).
std::string SqlTextIs(std::string_view column, std::string_view value);

// A double exactly: in fixed-point notation with six decimals, as "%f" in the "C" locale, where
// that form holds the value exactly (3232235777.0 -> "3232235777.000000"); otherwise in the
// shortest form that reads back as the same double (1e-300 -> "1e-300", 0.1234567 ->
// "0.1234567"). NaN and infinity are refused (CDBException AFX_SQL_ERROR_INVALID_VALUE).
std::string SqlFixed(double value);

// An integer in decimal: -12 -> "-12".
std::string SqlInteger(int64_t value);

}  // namespace odbc
