#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/odbc/database.h"
#include "platform/odbc/db_exception.h"
#include "platform/odbc/odbc_setup.h"
#include "platform/odbc/tests/odbc_test_support.h"

namespace {

class TransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = odbc::ConfigurationDatabasePath();
    std::remove(path_.c_str());
    odbc::CreateDatabaseFile(
        path_, "CREATE TABLE [T] ([cntT] INTEGER PRIMARY KEY AUTOINCREMENT, [s] VARCHAR(9));");
    db_.OpenEx(("DSN=MS Access Database;DBQ=" + path_ + ";").c_str(), CDatabase::noOdbcDialog);
  }
  std::string Rows() {
    odbc::testing::SqliteProbe probe(path_);
    return probe.Value("SELECT coalesce(group_concat(s), '') FROM (SELECT s FROM T ORDER BY cntT)");
  }

  std::string path_;
  CDatabase db_;
};

TEST_F(TransactionTest, StatementsOfATransactionLandTogetherOrNotAtAll) {
  struct Case {
    const char* name;
    void (*end)(CDatabase&);
    const char* rows;
  };
  const Case cases[] = {
      {"commit", [](CDatabase& db) { EXPECT_TRUE(db.CommitTrans()); }, "a,b"},
      {"rollback", [](CDatabase& db) { EXPECT_TRUE(db.Rollback()); }, ""},
      {"close", [](CDatabase& db) { db.Close(); }, ""},
  };
  for (const Case& c : cases) {
    if (!db_.IsOpen()) {
      db_.OpenEx(("DSN=MS Access Database;DBQ=" + path_ + ";").c_str(), CDatabase::noOdbcDialog);
    }
    db_.ExecuteSQL("DELETE FROM T");
    ASSERT_TRUE(db_.BeginTrans());
    EXPECT_TRUE(db_.InTransaction());
    db_.ExecuteSQL("INSERT INTO T(s) VALUES ('a')");
    db_.ExecuteSQL("INSERT INTO T(s) VALUES ('b')");
    EXPECT_EQ(Rows(), "") << c.name << ": nothing visible before the end";
    c.end(db_);
    EXPECT_FALSE(db_.InTransaction()) << c.name;
    EXPECT_EQ(Rows(), c.rows) << c.name;
  }
  // Back in autocommit: a statement lands at once.
  db_.OpenEx(("DSN=MS Access Database;DBQ=" + path_ + ";").c_str(), CDatabase::noOdbcDialog);
  db_.ExecuteSQL("INSERT INTO T(s) VALUES ('c')");
  EXPECT_EQ(Rows(), "c");
  EXPECT_FALSE(db_.Rollback()) << "no transaction";
  EXPECT_THROW(db_.CommitTrans(), CDBException);
}

}  // namespace

namespace {

TEST_F(TransactionTest, BoundTextsGoInAsTheyAre) {
  const std::vector<std::string> texts = {"it's", "a' ); DROP TABLE T; --", "", "%_\\\"", "é"};
  for (const std::string& t : texts) db_.ExecuteSQL("INSERT INTO T (s) VALUES (?)", {t});
  odbc::testing::SqliteProbe probe(path_);
  EXPECT_EQ(probe.Value("SELECT count(*) FROM T"), "5");
  EXPECT_EQ(probe.Value("SELECT s FROM T WHERE cntT = 2"), "a' ); DROP TABLE T; --");
  EXPECT_EQ(probe.Value("SELECT s FROM T WHERE cntT = 1"), "it's");
  EXPECT_EQ(probe.Value("SELECT quote(s) FROM T WHERE cntT = 3"), "''");
  db_.ExecuteSQL("UPDATE T SET s = ? WHERE s = ?", {"two", "it's"});
  EXPECT_EQ(probe.Value("SELECT s FROM T WHERE cntT = 1"), "two");
  try {
    db_.ExecuteSQL("INSERT INTO T (s) VALUES (?)", {std::string("a\0b", 3)});
    ADD_FAILURE() << "a text with NUL went in";
  } catch (const CDBException& e) {
    EXPECT_EQ(e.m_nRetCode, AFX_SQL_ERROR_INVALID_VALUE);
  }
}

}  // namespace
