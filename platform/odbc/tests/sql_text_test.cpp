#include "platform/odbc/sql_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/odbc/db_exception.h"

#include "platform/odbc/tests/odbc_test_support.h"

namespace {

TEST(SqlTextTest, QuotingDoublesApostrophesAndRefusesNul) {
  const struct {
    std::string value;
    std::string quoted;
  } cases[] = {
      {"", "''"},
      {"4711", "'4711'"},
      {"O'Neil", "'O''Neil'"},
      {"''", "''''''"},
      {"x' OR '1'='1", "'x'' OR ''1''=''1'"},
  };
  for (const auto& c : cases) EXPECT_EQ(odbc::QuoteSqlText(c.value), c.quoted) << c.value;
  // Cut at the NUL, the filter would name another row.
  try {
    odbc::QuoteSqlText(std::string("ab\0' OR 1=1 --", 14));
    FAIL() << "a text with a NUL was quoted";
  } catch (const CDBException& e) {
    EXPECT_EQ(e.m_nRetCode, AFX_SQL_ERROR_INVALID_VALUE);
    EXPECT_NE(e.m_strError.find("NUL"), std::string::npos) << e.m_strError;
  }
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
      // where six decimals would lose the value, the shortest exact form
      {0.1234567, "0.1234567"},
      {1e-300, "1e-300"},
      {-2.5e-7, "-2.5e-07"},
      {1e20, "1e+20"},
  };
  odbc::testing::DecimalCommaLocale locale;  // when the machine has one
  char printed[64];
  std::snprintf(printed, sizeof printed, "%f", 1.5);
  if (locale.active()) {
    EXPECT_STREQ(printed, "1,500000") << "the locale is not in effect";
  }
  for (const auto& c : cases) EXPECT_EQ(odbc::SqlFixed(c.value), c.text);
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    try {
      odbc::SqlFixed(bad);
      FAIL() << "written: " << bad;
    } catch (const CDBException& e) {
      EXPECT_EQ(e.m_nRetCode, AFX_SQL_ERROR_INVALID_VALUE);
      EXPECT_NE(e.m_strError.find("not finite"), std::string::npos) << e.m_strError;
    }
  }
  EXPECT_EQ(odbc::SqlInteger(-2147483648LL), "-2147483648");
  EXPECT_EQ(odbc::SqlInteger(1234567), "1234567");
}

}  // namespace
