#pragma once
// Automation strings and dates. A BSTR is UTF-16 text preceded by its length in bytes (4 bytes)
// and followed by a zero; it may hold zeros of its own. A DATE counts days from 30 December 1899,
// the fraction being the time of day (for dates before that day the fraction still counts
// forward from midnight).
#include <string>
#include <string_view>

#include "platform/win_types.h"

using OLECHAR = WCHAR;
using BSTR = OLECHAR*;
using DATE = double;

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

// The current time of day in UTC.
void GetSystemTime(LPSYSTEMTIME time);

// A null text gives a null BSTR; SysAllocStringLen with a null text leaves the characters zero.
BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

// Years 100 to 9999. Days from 0 to 31 are accepted and carried into the neighbouring month
// (30 February is 2 March, day 0 the last day of the month before); any other day, a month
// outside 1 to 12 or a time outside the day fails. Milliseconds are ignored.
INT SystemTimeToVariantTime(LPSYSTEMTIME time, DOUBLE* date);
// Rounds to the nearest second and fills the day of the week.
INT VariantTimeToSystemTime(DOUBLE date, LPSYSTEMTIME time);

namespace platform {

// Conversions between BSTRs and text in the ANSI code page (Windows-1252). A null BSTR is
// empty text.
BSTR AnsiToBstr(std::string_view ansi);
std::string BstrToAnsi(BSTR text);

}  // namespace platform
