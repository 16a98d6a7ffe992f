#include "platform/odbc/sql_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/odbc/tests/odbc_test_support.h"

namespace {

TEST(SqlTextTest, QuotingDoublesApostrophesAndEndsAtNul) {
  const struct {
    std::string value;
    std::string quoted;
  } cases[] = {
      {"", "''"},
      {"4711", "'4711'"},
      {"O'Neil", "'O''Neil'"},
      {"''", "''''''"},
      {"x' OR '1'='1", "'x'' OR ''1''=''1'"},
      {std::string("ab\0' OR 1=1 --", 14), "'ab'"},
  };
  for (const auto& c : cases) EXPECT_EQ(odbc::QuoteSqlText(c.value), c.quoted) << c.value;
}

TEST(SqlTextTest, NumbersAreWrittenInTheCFormWhateverTheLocale) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {3232235777.0, "3232235777.000000"},
      {0.0, "0.000000"},
      {4294967295.0, "4294967295.000000"},
      {-1.5, "-1.500000"},
  };
  odbc::testing::DecimalCommaLocale locale;  // when the machine has one
  char printed[64];
  std::snprintf(printed, sizeof printed, "%f", 1.5);
  if (locale.active()) {
    EXPECT_STREQ(printed, "1,500000") << "the locale is not in effect";
  }
  for (const auto& c : cases) EXPECT_EQ(odbc::SqlFixed(c.value), c.text);
  EXPECT_EQ(odbc::SqlInteger(-2147483648LL), "-2147483648");
  EXPECT_EQ(odbc::SqlInteger(1234567), "1234567");
}

}  // namespace
