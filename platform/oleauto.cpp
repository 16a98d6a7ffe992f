#include "platform/oleauto.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/text.h"

namespace {

constexpr std::size_t kPrefix = sizeof(std::uint32_t);

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<std::int64_t>(yoe) + era * 400 + (*m <= 2 ? 1 : 0);
}

const std::int64_t kEpoch = DaysFromCivil(1899, 12, 30);
const double kFirstDate = static_cast<double>(DaysFromCivil(100, 1, 1) - kEpoch);
const double kLastDate = static_cast<double>(DaysFromCivil(9999, 12, 31) - kEpoch) + 1.0;

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  const std::size_t bytes = static_cast<std::size_t>(length) * sizeof(OLECHAR);
  auto* block = static_cast<unsigned char*>(std::calloc(1, kPrefix + bytes + sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  const auto stored = static_cast<std::uint32_t>(bytes);
  std::memcpy(block, &stored, kPrefix);
  auto* chars = reinterpret_cast<OLECHAR*>(block + kPrefix);
  if (text != nullptr && length > 0) std::memcpy(chars, text, bytes);
  return chars;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  UINT length = 0;
  while (text[length] != 0) ++length;
  return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
  if (text != nullptr) std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

UINT SysStringByteLen(BSTR text) {
  if (text == nullptr) return 0;
  std::uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<unsigned char*>(text) - kPrefix, kPrefix);
  return bytes;
}

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

INT SystemTimeToVariantTime(LPSYSTEMTIME t, DOUBLE* date) {
  if (t == nullptr || date == nullptr) return FALSE;
  if (t->wYear < 100 || t->wYear > 9999 || t->wMonth < 1 || t->wMonth > 12 || t->wDay > 31 ||
      t->wHour > 23 || t->wMinute > 59 || t->wSecond > 59) {
    return FALSE;
  }
  const std::int64_t day = DaysFromCivil(t->wYear, t->wMonth, 1) + t->wDay - 1 - kEpoch;
  const double time = (t->wHour * 3600.0 + t->wMinute * 60.0 + t->wSecond) / 86400.0;
  *date = day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time;
  return TRUE;
}

INT VariantTimeToSystemTime(DOUBLE date, LPSYSTEMTIME t) {
  if (t == nullptr || !(date >= kFirstDate - 1.0 && date < kLastDate)) return FALSE;
  double whole = std::trunc(date);
  auto seconds = static_cast<std::int64_t>(std::llround(std::fabs(date - whole) * 86400.0));
  std::int64_t day = static_cast<std::int64_t>(whole) + kEpoch;
  if (seconds >= 86400) {
    seconds -= 86400;
    ++day;
  }
  std::int64_t year;
  unsigned month;
  unsigned mday;
  CivilFromDays(day, &year, &month, &mday);
  if (year < 100 || year > 9999) return FALSE;
  t->wYear = static_cast<WORD>(year);
  t->wMonth = static_cast<WORD>(month);
  t->wDay = static_cast<WORD>(mday);
  t->wDayOfWeek = static_cast<WORD>(((day % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  t->wHour = static_cast<WORD>(seconds / 3600);
  t->wMinute = static_cast<WORD>(seconds / 60 % 60);
  t->wSecond = static_cast<WORD>(seconds % 60);
  t->wMilliseconds = 0;
  return TRUE;
}

namespace platform {

BSTR AnsiToBstr(std::string_view ansi) {
  const std::u16string wide = AnsiToWide(ansi);
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

std::string BstrToAnsi(BSTR text) {
  if (text == nullptr) return std::string();
  return WideToAnsi(std::u16string_view(text, SysStringLen(text)));
}

}  // namespace platform

void GetSystemTime(LPSYSTEMTIME t) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  t->wYear = static_cast<WORD>(utc.tm_year + 1900);
  t->wMonth = static_cast<WORD>(utc.tm_mon + 1);
  t->wDayOfWeek = static_cast<WORD>(utc.tm_wday);
  t->wDay = static_cast<WORD>(utc.tm_mday);
  t->wHour = static_cast<WORD>(utc.tm_hour);
  t->wMinute = static_cast<WORD>(utc.tm_min);
  t->wSecond = static_cast<WORD>(utc.tm_sec);
  t->wMilliseconds =
      static_cast<WORD>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
}
