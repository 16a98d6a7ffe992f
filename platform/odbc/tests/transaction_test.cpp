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
    db_.OpenEx(("DSN=MS Access Database;DBQ=" + odbc::ConnectValue(path_) + ";").c_str(),
               CDatabase::noOdbcDialog);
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
      db_.OpenEx(("DSN=MS Access Database;DBQ=" + odbc::ConnectValue(path_) + ";").c_str(),
                 CDatabase::noOdbcDialog);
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
  db_.OpenEx(("DSN=MS Access Database;DBQ=" + odbc::ConnectValue(path_) + ";").c_str(),
             CDatabase::noOdbcDialog);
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

namespace {

// The driver runs every statement of a text of definitions; the layer runs one statement, or
// refuses the text before any of it runs.
TEST_F(TransactionTest, ATextOfMoreThanOneStatementIsRefusedAndNoneOfItRuns) {
  db_.ExecuteSQL("INSERT INTO T (s) VALUES ('kept')");
  const char* refused[] = {
      "CREATE TABLE Zzz (\"a\" x); DROP TABLE T; --, \"b\" INTEGER)",
      "CREATE INDEX Ix ON T (s);\nDROP TABLE T;",
      "DROP TABLE IF EXISTS Zzz; DROP TABLE T",
      "INSERT INTO T (s) VALUES ('x'); DROP TABLE T",
      "INSERT INTO T (s) VALUES ('x');DROP TABLE T;",
      "INSERT INTO T (s) VALUES ('x') ; -- the next line\nDROP TABLE T",
      "INSERT INTO T (s) VALUES ('a;b'); DELETE FROM T /* ; */",
      "CREATE TRIGGER Tr AFTER INSERT ON T BEGIN DELETE FROM T; END; DROP TABLE T",
  };
  for (const char* sql : refused) {
    SCOPED_TRACE(sql);
    try {
      db_.ExecuteSQL(sql);
      ADD_FAILURE() << "ran";
    } catch (const CDBException& e) {
      EXPECT_EQ(e.m_nRetCode, AFX_SQL_ERROR_MULTIPLE_STATEMENTS) << e.m_strError;
    }
    EXPECT_THROW(db_.ExecuteSQL(sql, {}), CDBException) << "with parameters";
    EXPECT_EQ(Rows(), "kept");
    odbc::testing::SqliteProbe probe(path_);
    EXPECT_EQ(probe.Value("SELECT count(*) FROM sqlite_master WHERE name <> 'T' AND "
                          "name NOT LIKE 'sqlite%'"),
              "0");
  }
  // One statement, whatever its literals, names and comments hold, and blanks and comments
  // after it.
  const char* taken[] = {
      "INSERT INTO T (s) VALUES ('a;b');",
      "INSERT INTO [T] (\"s\") VALUES ('c;');",
      "CREATE INDEX Ix ON T (s); -- ; DROP TABLE T",
      "CREATE INDEX \"I;x\" ON T (s) /* ; DROP TABLE T */ ;\n ;",
  };
  for (const char* sql : taken) EXPECT_NO_THROW(db_.ExecuteSQL(sql)) << sql;
  EXPECT_EQ(Rows(), "kept,a;b,c;");
  odbc::testing::SqliteProbe probe(path_);
  EXPECT_EQ(probe.Value("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE "
                        "type = 'index' ORDER BY name)"),
            "I;x,Ix");
  // A trigger's statements belong to it.
  EXPECT_NO_THROW(db_.ExecuteSQL(
      "CREATE TRIGGER Tr AFTER INSERT ON T BEGIN UPDATE T SET s = s || '!' WHERE cntT = "
      "new.cntT; END;"));
  db_.ExecuteSQL("INSERT INTO T (s) VALUES (?)", {"f"});
  EXPECT_EQ(Rows(), "kept,a;b,c;,f!");
}

}  // namespace
