#include "platform/odbc/sql_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/odbc/db_exception.h"

namespace odbc {

std::string QuoteSqlText(std::string_view value) {
  if (value.find('\0') != std::string_view::npos) {
    throw CDBException(AFX_SQL_ERROR_INVALID_VALUE,
                       "A text with an embedded NUL character cannot be used in a filter.");
  }
  std::string quoted;
  quoted.reserve(value.size() + 2);
  quoted += '\'';
  for (char c : value) {
    if (c == '\'') quoted += '\'';
    quoted += c;
  }
  quoted += '\'';
  return quoted;
}

std::string SqlTextIs(std::string_view column, std::string_view value) {
  const std::string name(column);
  if (value.empty()) return "(" + name + " = '' OR " + name + " IS NULL)";
  return name + " = " + QuoteSqlText(value);
}

std::string SqlFixed(double value) {
  if (!std::isfinite(value)) {
    throw CDBException(AFX_SQL_ERROR_INVALID_VALUE,
                       "A number that is not finite (NaN or infinity) cannot be used in a filter.");
  }
  // std::to_chars and std::from_chars never consult the locale.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
  // Short fixed forms only: SQLite reads long digit strings through a power of ten, which can
  // miss the last bit.
  if (ec == std::errc() && std::fabs(value) < 1e15) {
    double back = 0;
    auto parsed = std::from_chars(buf, end, back);
    if (parsed.ec == std::errc() && back == value) return std::string(buf, end);
  }
  auto shortest = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, shortest.ptr);
}

std::string SqlInteger(int64_t value) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;
  return std::string(buf, end);
}

}  // namespace odbc
