#include "platform/oleauto.h"

#include <gtest/gtest.h>

namespace {

TEST(Bstr, CarriesItsLengthAndMayHoldZeros) {
  BSTR text = SysAllocString(u"CAPI2032.DLL");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 12u);
  EXPECT_EQ(SysStringByteLen(text), 24u);
  EXPECT_EQ(text[12], u'\0');
  SysFreeString(text);

  const char16_t with_zero[] = {u'a', u'\0', u'b'};
  BSTR held = SysAllocStringLen(with_zero, 3);
  EXPECT_EQ(SysStringLen(held), 3u);
  EXPECT_EQ(std::u16string(held, 3), std::u16string(with_zero, 3));
  SysFreeString(held);

  BSTR blank = SysAllocStringLen(nullptr, 4);
  EXPECT_EQ(SysStringLen(blank), 4u);
  EXPECT_EQ(std::u16string(blank, 4), std::u16string(4, u'\0'));
  SysFreeString(blank);

  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
}

TEST(Bstr, ConvertsToAndFromTheAnsiCodePage) {
  BSTR text = platform::AnsiToBstr("Z\xFCrich \x80");
  EXPECT_EQ(std::u16string(text, SysStringLen(text)), u"Z\u00FCrich \u20AC");
  EXPECT_EQ(platform::BstrToAnsi(text), "Z\xFCrich \x80");
  SysFreeString(text);
  EXPECT_EQ(platform::BstrToAnsi(nullptr), "");
}

SYSTEMTIME Time(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0) {
  SYSTEMTIME t{};
  t.wYear = y;
  t.wMonth = mo;
  t.wDay = d;
  t.wHour = h;
  t.wMinute = mi;
  t.wSecond = s;
  return t;
}

TEST(Dates, CalendarTimesConvertToAutomationDates) {
  struct Case {
    SYSTEMTIME time;
    double date;
  };
  const Case cases[] = {
      {Time(1899, 12, 30), 0.0},    {Time(1900, 1, 1), 2.0},        {Time(1900, 1, 1, 12), 2.5},
      {Time(1900, 1, 2, 6), 3.25},  {Time(1899, 12, 29, 6), -1.25},  // before the epoch the time
                                                                     // still counts forward
      {Time(2000, 1, 1), 36526.0},  {Time(2001, 2, 29), 36951.0},    // 1 March 2001
      {Time(2001, 2, 0), 36922.0},                                   // 31 January 2001
      {Time(100, 1, 1), -657434.0},
  };
  for (const Case& c : cases) {
    SYSTEMTIME t = c.time;
    t.wMilliseconds = 999;  // ignored
    double date = -99;
    ASSERT_TRUE(SystemTimeToVariantTime(&t, &date)) << t.wYear << "-" << t.wMonth << "-" << t.wDay;
    EXPECT_DOUBLE_EQ(date, c.date) << t.wYear << "-" << t.wMonth << "-" << t.wDay;
  }
  for (SYSTEMTIME bad :
       {Time(2001, 13, 1), Time(2001, 0, 1), Time(2001, 1, 32), Time(99, 1, 1),
        Time(2001, 1, 1, 24), Time(2001, 1, 1, 0, 60), Time(2001, 1, 1, 0, 0, 60)}) {
    double date = 0;
    EXPECT_FALSE(SystemTimeToVariantTime(&bad, &date)) << bad.wYear << "-" << bad.wMonth;
  }
}

TEST(Dates, AutomationDatesConvertBackWithTheDayOfTheWeek) {
  SYSTEMTIME t{};
  ASSERT_TRUE(VariantTimeToSystemTime(36526.75, &t));
  EXPECT_EQ(t.wYear, 2000);
  EXPECT_EQ(t.wMonth, 1);
  EXPECT_EQ(t.wDay, 1);
  EXPECT_EQ(t.wDayOfWeek, 6);  // Saturday
  EXPECT_EQ(t.wHour, 18);
  EXPECT_EQ(t.wMinute, 0);

  ASSERT_TRUE(VariantTimeToSystemTime(-1.25, &t));
  EXPECT_EQ(t.wYear, 1899);
  EXPECT_EQ(t.wMonth, 12);
  EXPECT_EQ(t.wDay, 29);
  EXPECT_EQ(t.wHour, 6);

  ASSERT_TRUE(VariantTimeToSystemTime(1.0 - 0.4 / 86400.0, &t));  // rounds up to midnight
  EXPECT_EQ(t.wDay, 31);
  EXPECT_EQ(t.wHour, 0);
  EXPECT_EQ(t.wSecond, 0);

  SYSTEMTIME start = Time(2024, 2, 29, 13, 14, 15);
  double date = 0;
  ASSERT_TRUE(SystemTimeToVariantTime(&start, &date));
  ASSERT_TRUE(VariantTimeToSystemTime(date, &t));
  EXPECT_EQ(t.wYear, 2024);
  EXPECT_EQ(t.wMonth, 2);
  EXPECT_EQ(t.wDay, 29);
  EXPECT_EQ(t.wDayOfWeek, 4);  // Thursday
  EXPECT_EQ(t.wHour, 13);
  EXPECT_EQ(t.wMinute, 14);
  EXPECT_EQ(t.wSecond, 15);

  EXPECT_FALSE(VariantTimeToSystemTime(-1.0e7, &t));
  EXPECT_FALSE(VariantTimeToSystemTime(3.0e6, &t));
}

}  // namespace
