#include "platform/odbc/recordset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/odbc/database.h"
#include "platform/odbc/odbc_setup.h"
#include "platform/odbc/sql_text.h"
#include "platform/odbc/tests/odbc_test_support.h"
#include "platform/state_root.h"

namespace {

using odbc::testing::SqliteProbe;

constexpr const char* kSchema = R"(
CREATE TABLE [Item] (
  [cntItem] INTEGER PRIMARY KEY AUTOINCREMENT,
  [iNumber] INTEGER DEFAULT 0,
  [iSmall] SMALLINT DEFAULT 0,
  [byTiny] TINYINT DEFAULT 0,
  [bFlag] BIT DEFAULT 0,
  [biAddress] DOUBLE DEFAULT 0,
  [sName] VARCHAR(255),
  [dtWhen] DATETIME,
  [iPreset] INTEGER DEFAULT 5
);
CREATE TABLE [Part] (
  [cntPart] INTEGER PRIMARY KEY AUTOINCREMENT,
  [cntItem] INTEGER DEFAULT 0,
  [sName] VARCHAR(255)
);
)";

class CItemSet : public CRecordset {
 public:
  explicit CItemSet(CDatabase* db) : CRecordset(db) {
    m_nFields = 9;
    m_nDefaultType = dynaset;
  }
  int32_t m_cntItem = 0;
  int32_t m_iNumber = 0;
  int m_iSmall = 0;
  uint8_t m_byTiny = 0;
  int32_t m_bFlag = 0;
  double m_biAddress = 0;
  std::string m_sName;
  odbc::DbTime m_dtWhen;
  int32_t m_iPreset = 0;

  std::string GetDefaultConnect() override {
    return "ODBC;DSN=MS Access Database;DBQ=" +
           odbc::ConnectValue(odbc::ConfigurationDatabasePath()) + ";";
  }
  std::string GetDefaultSQL() override { return "[Item]"; }
  void DoFieldExchange(CFieldExchange* pFX) override {
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Long(pFX, "[cntItem]", m_cntItem);
    RFX_Long(pFX, "[iNumber]", m_iNumber);
    RFX_Int(pFX, "[iSmall]", m_iSmall);
    RFX_Byte(pFX, "[byTiny]", m_byTiny);
    RFX_Bool(pFX, "[bFlag]", m_bFlag);
    RFX_Double(pFX, "[biAddress]", m_biAddress);
    RFX_Text(pFX, "[sName]", m_sName);
    RFX_Date(pFX, "[dtWhen]", m_dtWhen);
    RFX_Long(pFX, "[iPreset]", m_iPreset);
  }
};

// The join of both tables; the caller's filter joins them.
class CItemPartSet : public CRecordset {
 public:
  explicit CItemPartSet(CDatabase* db) : CRecordset(db) { m_nFields = 3; }
  int32_t m_cntPart = 0;
  std::string m_sItem;
  std::string m_sPart;
  std::string GetDefaultSQL() override { return "[Item],[Part]"; }
  void DoFieldExchange(CFieldExchange* pFX) override {
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Long(pFX, "[cntPart]", m_cntPart);
    RFX_Text(pFX, "[Item].[sName]", m_sItem);
    RFX_Text(pFX, "[Part].[sName]", m_sPart);
  }
};

// Binds a column that the table lacks.
class CMisboundItemSet : public CRecordset {
 public:
  explicit CMisboundItemSet(CDatabase* db) : CRecordset(db) { m_nFields = 2; }
  int32_t m_cntItem = 0;
  int32_t m_iMissing = 0;
  std::string GetDefaultSQL() override { return "[Item]"; }
  void DoFieldExchange(CFieldExchange* pFX) override {
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Long(pFX, "[cntItem]", m_cntItem);
    RFX_Long(pFX, "[iMissing]", m_iMissing);
  }
};

class RecordsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = odbc::ConfigurationDatabasePath();
    std::remove(path_.c_str());
    odbc::CreateDatabaseFile(path_, kSchema);
    db_.OpenEx(("DSN=MS Access Database;DBQ=" + odbc::ConnectValue(path_) + ";").c_str(),
               CDatabase::noOdbcDialog);
  }

  // Inserts named rows directly into the file.
  void Seed(std::initializer_list<const char*> names) {
    SqliteProbe probe(path_);
    for (const char* n : names)
      probe.Exec(std::string("INSERT INTO Item(sName) VALUES ('") + n + "')");
  }

  std::string path_;
  CDatabase db_;
};

odbc::DbTime LocalTime(int y, int mo, int d, int h, int mi, int s) {
  std::tm t{};
  t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = mi,
  t.tm_sec = s;
  t.tm_isdst = -1;
  return odbc::DbTime{static_cast<int64_t>(std::mktime(&t))};
}

TEST_F(RecordsetTest, EveryFieldKindRoundTripsThroughTheFile) {
  {
    CItemSet rs(&db_);
    rs.Open();
    rs.AddNew();
    rs.m_iNumber = -2000000000;
    rs.m_iSmall = -1234;
    rs.m_byTiny = 250;
    rs.m_bFlag = 1;
    rs.m_biAddress = 3232235777.0;
    rs.m_sName = "O'Neil; DROP TABLE Item; --";
    rs.m_dtWhen = LocalTime(2024, 3, 5, 6, 7, 8);
    EXPECT_TRUE(rs.Update());
  }
  SqliteProbe probe(path_);
  EXPECT_EQ(probe.Rows("SELECT iNumber, iSmall, byTiny, bFlag, biAddress, sName, dtWhen FROM Item"),
            (std::vector<std::vector<std::string>>{{"-2000000000", "-1234", "250", "1",
                                                    "3232235777.0", "O'Neil; DROP TABLE Item; --",
                                                    "2024-03-05 06:07:08"}}));

  CItemSet rs(&db_);
  rs.m_strFilter = "sName = " + odbc::QuoteSqlText("O'Neil; DROP TABLE Item; --");
  rs.Open();
  ASSERT_EQ(rs.GetRecordCount(), 1);
  EXPECT_EQ(rs.m_iNumber, -2000000000);
  EXPECT_EQ(rs.m_iSmall, -1234);
  EXPECT_EQ(rs.m_byTiny, 250);
  EXPECT_EQ(rs.m_bFlag, 1);
  EXPECT_EQ(rs.m_biAddress, 3232235777.0);
  EXPECT_EQ(rs.m_sName, "O'Neil; DROP TABLE Item; --");
  EXPECT_EQ(rs.m_dtWhen, LocalTime(2024, 3, 5, 6, 7, 8));
  EXPECT_EQ(rs.m_iPreset, 5);
}

TEST_F(RecordsetTest, NarrowMembersKeepTheirLowBitsAndFlagsReadAsZeroOrOne) {
  SqliteProbe(path_).Exec("INSERT INTO Item(iSmall, byTiny, bFlag) VALUES (70000, 300, 7)");
  CItemSet rs(&db_);
  rs.Open();
  EXPECT_EQ(rs.m_iSmall, 70000 - 65536);
  EXPECT_EQ(rs.m_byTiny, 300 - 256);
  EXPECT_EQ(rs.m_bFlag, 1);
}

TEST_F(RecordsetTest, LongTextIsCutTo255OnReadAndRefusedOnWrite) {
  SqliteProbe(path_).Exec("INSERT INTO Item(sName) VALUES ('" + std::string(300, 'x') + "')");
  CItemSet rs(&db_);
  rs.Open();
  EXPECT_EQ(rs.m_sName, std::string(255, 'x'));

  rs.Edit();
  rs.m_sName = std::string(256, 'y');
  try {
    rs.Update();
    FAIL() << "a text longer than its column was written";
  } catch (const CDBException& e) {
    EXPECT_EQ(e.m_nRetCode, AFX_SQL_ERROR_DATA_TRUNCATED);
  }
  rs.CancelUpdate();
  EXPECT_EQ(SqliteProbe(path_).Int("SELECT length(sName) FROM Item"), 300);

  rs.AddNew();
  rs.m_sName = std::string(256, 'z');
  try {
    rs.Update();
    FAIL() << "a row with a text longer than its column was inserted";
  } catch (const CDBException& e) {
    EXPECT_EQ(e.m_nRetCode, AFX_SQL_ERROR_DATA_TRUNCATED);
  }
  rs.CancelUpdate();
  rs.AddNew();
  rs.m_sName = std::string(255, 'z');
  EXPECT_TRUE(rs.Update());
  EXPECT_EQ(SqliteProbe(path_).Rows("SELECT length(sName) FROM Item ORDER BY cntItem"),
            (std::vector<std::vector<std::string>>{{"300"}, {"255"}}));
}

TEST_F(RecordsetTest, NullColumnsAreReportedAndReadAsZeroValues) {
  SqliteProbe(path_).Exec(
      "INSERT INTO Item(iNumber, iSmall, byTiny, bFlag, biAddress, sName, dtWhen, iPreset) "
      "VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, 9)");
  CItemSet rs(&db_);
  rs.Open();
  EXPECT_TRUE(rs.IsFieldNull(&rs.m_iNumber));
  EXPECT_TRUE(rs.IsFieldNull(&rs.m_iSmall));
  EXPECT_TRUE(rs.IsFieldNull(&rs.m_byTiny));
  EXPECT_TRUE(rs.IsFieldNull(&rs.m_bFlag));
  EXPECT_TRUE(rs.IsFieldNull(&rs.m_biAddress));
  EXPECT_TRUE(rs.IsFieldNull(&rs.m_sName));
  EXPECT_TRUE(rs.IsFieldNull(&rs.m_dtWhen));
  EXPECT_FALSE(rs.IsFieldNull(&rs.m_iPreset));
  EXPECT_FALSE(rs.IsFieldNull(&rs.m_cntItem));
  EXPECT_EQ(rs.m_iNumber, 0);
  EXPECT_EQ(rs.m_sName, "");
  EXPECT_EQ(rs.m_dtWhen, odbc::DbTime{});

  int32_t unbound = 0;
  EXPECT_THROW(rs.IsFieldNull(&unbound), CDBException);

  // A column set to NULL in an edit is written as NULL.
  rs.Edit();
  rs.SetFieldNull(&rs.m_iPreset);
  EXPECT_TRUE(rs.Update());
  EXPECT_TRUE(rs.IsFieldNull(&rs.m_iPreset));
  EXPECT_EQ(SqliteProbe(path_).Value("SELECT iPreset IS NULL FROM Item"), "1");
}

TEST_F(RecordsetTest, AddNewInsertsOnlyTheColumnsSetSoDefaultsApply) {
  CItemSet rs(&db_);
  rs.Open();
  rs.AddNew();
  rs.m_sName = "only the name";
  rs.Update();
  rs.AddNew();
  rs.m_sName = "preset forced to zero";
  rs.m_iPreset = 0;
  rs.SetFieldDirty(&rs.m_iPreset);
  rs.Update();
  EXPECT_EQ(SqliteProbe(path_).Rows(
                "SELECT sName, iNumber, bFlag, iPreset, dtWhen IS NULL FROM Item ORDER BY cntItem"),
            (std::vector<std::vector<std::string>>{{"only the name", "0", "0", "5", "1"},
                                                   {"preset forced to zero", "0", "0", "0", "1"}}));
}

TEST_F(RecordsetTest, AddNewClearsTheMembersAndUpdateShowsTheCurrentRowAgain) {
  Seed({"first"});
  CItemSet rs(&db_);
  rs.Open();
  ASSERT_EQ(rs.m_sName, "first");
  rs.AddNew();
  EXPECT_EQ(rs.m_sName, "");
  EXPECT_EQ(rs.m_iPreset, 0);
  EXPECT_TRUE(rs.IsFieldNull(&rs.m_sName));
  rs.m_sName = "second";
  rs.Update();
  EXPECT_EQ(rs.GetEditMode(), CRecordset::noMode);
  EXPECT_EQ(rs.m_sName, "first");

  rs.AddNew();
  rs.m_sName = "never written";
  rs.CancelUpdate();
  EXPECT_EQ(rs.m_sName, "first");
  EXPECT_EQ(SqliteProbe(path_).Int("SELECT count(*) FROM Item"), 2);
}

TEST_F(RecordsetTest, RecordCountGrowsWithTheRowsReached) {
  Seed({"a", "b", "c"});
  CItemSet rs(&db_);
  rs.Open();
  EXPECT_EQ(rs.GetRecordCount(), 1);
  rs.MoveNext();
  EXPECT_EQ(rs.GetRecordCount(), 2);
  rs.MoveLast();
  EXPECT_EQ(rs.GetRecordCount(), 3);
  rs.MoveFirst();
  EXPECT_EQ(rs.GetRecordCount(), 3);
  rs.AddNew();
  rs.m_sName = "d";
  rs.Update();
  EXPECT_EQ(rs.GetRecordCount(), 4);
}

TEST_F(RecordsetTest, MovingOnAnEmptySetOrPastTheEndsRaisesNoData) {
  CItemSet empty(&db_);
  empty.Open();
  EXPECT_TRUE(empty.IsEOF());
  EXPECT_TRUE(empty.IsBOF());
  EXPECT_EQ(empty.GetRecordCount(), 0);
  for (void (CRecordset::*move)() : {&CRecordset::MoveFirst, &CRecordset::MoveLast,
                                     &CRecordset::MoveNext, &CRecordset::MovePrev}) {
    try {
      (empty.*move)();
      FAIL() << "a move on an empty set succeeded";
    } catch (const CDBException& e) {
      EXPECT_EQ(e.m_nRetCode, AFX_SQL_ERROR_NO_DATA_FOUND);
      EXPECT_EQ(e.m_strError, "Attempt to move past the end or before the beginning of the data.");
    }
  }

  Seed({"only"});
  CItemSet rs(&db_);
  rs.Open();
  EXPECT_FALSE(rs.IsBOF());
  EXPECT_FALSE(rs.IsEOF());
  rs.MoveNext();
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_THROW(rs.MoveNext(), CDBException);
  rs.MovePrev();
  EXPECT_EQ(rs.m_sName, "only");
  rs.MovePrev();
  EXPECT_TRUE(rs.IsBOF());
  EXPECT_THROW(rs.MovePrev(), CDBException);
  EXPECT_THROW(rs.Edit(), CDBException);
}

TEST_F(RecordsetTest, FilterAndSortShapeTheSet) {
  Seed({"delta", "alpha", "charlie", "bravo"});
  CItemSet rs(&db_);
  rs.m_strFilter = "sName <> 'charlie'";
  rs.m_strSort = "sName DESC";
  rs.Open();
  std::vector<std::string> names;
  for (; !rs.IsEOF(); rs.MoveNext()) names.push_back(rs.m_sName);
  EXPECT_EQ(names, (std::vector<std::string>{"delta", "bravo", "alpha"}));
  EXPECT_EQ(rs.GetSQL(),
            "SELECT [cntItem],[iNumber],[iSmall],[byTiny],[bFlag],[biAddress],[sName],[dtWhen],"
            "[iPreset] FROM [Item] WHERE sName <> 'charlie' ORDER BY sName DESC");

  rs.m_strFilter = "sName = 'charlie'";
  EXPECT_TRUE(rs.Requery());
  EXPECT_EQ(rs.m_sName, "charlie");
  EXPECT_EQ(rs.GetRecordCount(), 1);
}

TEST_F(RecordsetTest, IterationStaysStableWhileEditsTakeRowsOutOfTheFilter) {
  Seed({"a", "b", "c"});
  CItemSet rs(&db_);
  rs.m_strFilter = "bFlag = 0";
  rs.Open();
  int visited = 0;
  while (!rs.IsEOF()) {
    rs.Edit();
    rs.m_bFlag = 1;
    rs.Update();
    EXPECT_EQ(rs.m_bFlag, 1);  // still the current row, with its new values
    ++visited;
    rs.MoveNext();
  }
  EXPECT_EQ(visited, 3);
  rs.Requery();
  EXPECT_TRUE(rs.IsEOF());
}

TEST_F(RecordsetTest, MovesReadTheRowsCurrentValues) {
  Seed({"a", "b"});
  CItemSet reader(&db_);
  reader.Open();
  CItemSet writer(&db_);
  writer.m_strFilter = "sName = 'b'";
  writer.Open();
  writer.Edit();
  writer.m_iNumber = 42;
  writer.Update();
  reader.MoveNext();
  EXPECT_EQ(reader.m_sName, "b");
  EXPECT_EQ(reader.m_iNumber, 42);
}

TEST_F(RecordsetTest, MoveLastAfterAnInsertStandsOnTheNewRow) {
  for (bool seeded : {false, true}) {
    SCOPED_TRACE(seeded ? "set with rows" : "empty set");
    SqliteProbe(path_).Exec("DELETE FROM Item");
    if (seeded) Seed({"old"});
    CItemSet rs(&db_);
    rs.Open();
    rs.AddNew();
    rs.m_sName = "new";
    rs.Update();
    rs.MoveLast();
    EXPECT_EQ(rs.m_sName, "new");
    EXPECT_EQ(rs.m_cntItem, SqliteProbe(path_).Int("SELECT max(cntItem) FROM Item"));
  }
}

TEST_F(RecordsetTest, EditWritesOnlyTheChangedColumns) {
  Seed({"a"});
  CItemSet rs(&db_);
  rs.Open();
  SqliteProbe(path_).Exec("UPDATE Item SET iNumber = 77");  // another writer, unseen by rs
  rs.Edit();
  EXPECT_FALSE(rs.Update()) << "nothing changed, nothing written";
  rs.Edit();
  rs.m_sName = "renamed";
  EXPECT_TRUE(rs.Update());
  EXPECT_EQ(rs.m_iNumber, 77) << "the row is read again after the update";
  EXPECT_EQ(SqliteProbe(path_).Rows("SELECT sName, iNumber FROM Item"),
            (std::vector<std::vector<std::string>>{{"renamed", "77"}}));
}

TEST_F(RecordsetTest, DeleteRemovesTheRowAndLeavesItDeletedInTheSet) {
  Seed({"a", "b", "c"});
  CItemSet rs(&db_);
  rs.Open();
  rs.Delete();
  EXPECT_TRUE(rs.IsDeleted());
  EXPECT_THROW(rs.Edit(), CDBException);
  EXPECT_THROW(rs.Delete(), CDBException);
  rs.MoveNext();
  EXPECT_FALSE(rs.IsDeleted());
  EXPECT_EQ(rs.m_sName, "b");

  SqliteProbe(path_).Exec("DELETE FROM Item WHERE sName = 'c'");  // removed by another writer
  rs.MoveNext();
  EXPECT_TRUE(rs.IsDeleted());
  rs.MoveNext();
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_EQ(rs.GetRecordCount(), 3);
  EXPECT_EQ(SqliteProbe(path_).Value("SELECT group_concat(sName) FROM Item"), "b");
}

TEST_F(RecordsetTest, FailuresRaiseDatabaseExceptionsWithTheirTexts) {
  Seed({"a"});
  CItemSet bad(&db_);
  bad.m_strFilter = "noSuchColumn = 1";
  try {
    bad.Open();
    FAIL() << "a query on a missing column opened";
  } catch (const CDBException& e) {
    EXPECT_EQ(e.m_nRetCode, -1);
    EXPECT_NE(e.m_strError.find("no such column: noSuchColumn"), std::string::npos) << e.m_strError;
    EXPECT_NE(e.m_strStateNativeOrigin.find("State:"), std::string::npos);
  }
  EXPECT_FALSE(bad.IsOpen());

  for (bool seeded : {true, false}) {
    if (!seeded) SqliteProbe(path_).Exec("DELETE FROM Item");
    CMisboundItemSet misbound(&db_);
    try {
      misbound.Open();
      FAIL() << "a recordset binding a missing column opened" << (seeded ? "" : " on an empty set");
    } catch (const CDBException& e) {
      EXPECT_NE(e.m_strError.find("iMissing"), std::string::npos) << e.m_strError;
    }
    EXPECT_FALSE(misbound.IsOpen());
  }
  Seed({"a"});

  CItemSet rs(&db_);
  rs.Open();
  try {
    rs.Update();
    FAIL() << "Update without AddNew or Edit succeeded";
  } catch (const CDBException& e) {
    EXPECT_EQ(e.m_nRetCode, AFX_SQL_ERROR_ILLEGAL_MODE);
  }
  EXPECT_THROW(rs.Open(), CDBException) << "opened twice";

  CItemSet closed(&db_);
  EXPECT_FALSE(closed.Requery());
  EXPECT_THROW(closed.AddNew(), CDBException);
}

TEST_F(RecordsetTest, AJoinIsReadOnlyAndReturnsTheJoinedRows) {
  SqliteProbe probe(path_);
  probe.Exec("INSERT INTO Item(cntItem, sName) VALUES (1, 'item one'), (2, 'item two')");
  probe.Exec("INSERT INTO Part(cntItem, sName) VALUES (2, 'part of two'), (1, 'part of one')");
  CItemPartSet rs(&db_);
  rs.m_strFilter = "Part.cntItem = Item.cntItem";
  rs.m_strSort = "cntPart";
  rs.Open();
  EXPECT_FALSE(rs.CanUpdate());
  std::vector<std::string> rows;
  for (; !rs.IsEOF(); rs.MoveNext()) rows.push_back(rs.m_sItem + "/" + rs.m_sPart);
  EXPECT_EQ(rows, (std::vector<std::string>{"item two/part of two", "item one/part of one"}));
  rs.MoveFirst();
  try {
    rs.Edit();
    FAIL() << "a join was edited";
  } catch (const CDBException& e) {
    EXPECT_EQ(e.m_nRetCode, AFX_SQL_ERROR_READ_ONLY);
  }
}

TEST_F(RecordsetTest, WithoutADatabaseTheRecordsetOpensItsOwnFromTheDefaultConnection) {
  Seed({"a"});
  CItemSet rs(nullptr);
  rs.Open();
  ASSERT_NE(rs.m_pDatabase, nullptr);
  EXPECT_TRUE(rs.m_pDatabase->IsOpen());
  EXPECT_EQ(rs.m_pDatabase->GetConnect(), rs.GetDefaultConnect());
  EXPECT_EQ(rs.m_sName, "a");
  rs.Close();
  EXPECT_EQ(rs.m_pDatabase, nullptr);
}

TEST_F(RecordsetTest, ClosingTheDatabaseClosesItsRecordsets) {
  Seed({"a"});
  CItemSet rs(&db_);
  rs.Open();
  db_.Close();
  EXPECT_FALSE(rs.IsOpen());
  EXPECT_FALSE(db_.IsOpen());
}

TEST_F(RecordsetTest, DoublesAndFiltersSurviveADecimalCommaLocale) {
  odbc::testing::DecimalCommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  CItemSet rs(&db_);
  rs.Open();
  rs.AddNew();
  rs.m_biAddress = 3232235777.0;
  rs.m_sName = "fraction";
  rs.m_iNumber = 1;
  rs.Update();
  rs.AddNew();
  rs.m_biAddress = 0.5;
  rs.Update();
  EXPECT_EQ(SqliteProbe(path_).Value("SELECT group_concat(biAddress, '|') FROM Item"),
            "3232235777.0|0.5");

  CItemSet found(&db_);
  found.m_strFilter = "biAddress = " + odbc::SqlFixed(3232235777.0);
  found.Open();
  ASSERT_EQ(found.GetRecordCount(), 1);
  EXPECT_EQ(found.m_sName, "fraction");
  found.m_strFilter = "biAddress = " + odbc::SqlFixed(0.5);
  found.Requery();
  ASSERT_EQ(found.GetRecordCount(), 1);
  EXPECT_EQ(found.m_biAddress, 0.5);
}

TEST_F(RecordsetTest, TextWithANulIsRefusedOnWriteAndInFiltersAndEndsThereOnRead) {
  Seed({"ab"});
  CItemSet rs(&db_);
  rs.Open();
  rs.AddNew();
  rs.m_sName = std::string("ab\0cd", 5);
  try {
    rs.Update();
    FAIL() << "a text with a NUL was written";
  } catch (const CDBException& e) {
    EXPECT_EQ(e.m_nRetCode, AFX_SQL_ERROR_INVALID_VALUE);
    EXPECT_NE(e.m_strError.find("[sName]"), std::string::npos) << e.m_strError;
  }
  rs.CancelUpdate();
  rs.Edit();
  rs.m_sName = std::string("ab\0", 3);
  EXPECT_THROW(rs.Update(), CDBException);
  rs.CancelUpdate();
  EXPECT_THROW(odbc::QuoteSqlText(std::string("ab\0cd", 5)), CDBException);
  SqliteProbe probe(path_);
  EXPECT_EQ(probe.Value("SELECT count(*) FROM Item"), "1");
  EXPECT_EQ(probe.Value("SELECT sName FROM Item"), "ab");
  // A text that another program stored with a NUL reads up to it, as filters see it.
  probe.Exec("INSERT INTO Item(sName) VALUES (CAST(x'7a7a00787878' AS TEXT))");
  CItemSet other(&db_);
  other.m_strFilter = "cntItem = 2";
  other.Open();
  EXPECT_EQ(other.m_sName, "zz");
}

TEST_F(RecordsetTest, FiltersOnDoublesFindExactlyTheirRow) {
  std::vector<double> values = {0.0,
                                1e-300,
                                0.1234567,
                                0.1,
                                1.0 / 3,
                                5e-324,
                                -2.5,
                                1e15,
                                9007199254740993.0,
                                3232235777.0,
                                4294967295.0,
                                123456789.123456789,
                                1.7976931348623157e308};
  // and doubles of many magnitudes, fixed for the test
  uint64_t bits = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 40; ++i) {
    bits = bits * 6364136223846793005ull + 1442695040888963407ull;
    double d;
    uint64_t b = (bits >> 2) & 0x7FEFFFFFFFFFFFFFull;  // finite, positive
    std::memcpy(&d, &b, sizeof d);
    values.push_back(d);
  }
  {
    CItemSet rs(&db_);
    rs.Open();
    for (size_t i = 0; i < values.size(); ++i) {
      rs.AddNew();
      rs.m_biAddress = values[i];
      rs.m_iNumber = static_cast<int32_t>(i);
      rs.SetFieldDirty(&rs.m_biAddress);
      rs.Update();
    }
  }
  CItemSet found(&db_);
  for (size_t i = 0; i < values.size(); ++i) {
    found.m_strFilter = "biAddress = " + odbc::SqlFixed(values[i]);
    if (found.IsOpen()) {
      found.Requery();
    } else {
      found.Open();
    }
    ASSERT_FALSE(found.IsEOF()) << found.m_strFilter;
    EXPECT_EQ(found.m_iNumber, static_cast<int32_t>(i)) << found.m_strFilter;
    found.MoveNext();
    EXPECT_TRUE(found.IsEOF()) << "a second row matches " << found.m_strFilter;
  }
}

TEST_F(RecordsetTest, NumbersThatAreNotFiniteAreRefused) {
  CItemSet rs(&db_);
  rs.Open();
  for (double bad : {std::nan(""), HUGE_VAL}) {
    rs.AddNew();
    rs.m_biAddress = bad;
    EXPECT_THROW(rs.Update(), CDBException);
    rs.CancelUpdate();
    EXPECT_THROW(odbc::SqlFixed(bad), CDBException);
  }
  EXPECT_EQ(SqliteProbe(path_).Value("SELECT count(*) FROM Item"), "0");
}

TEST_F(RecordsetTest, AnUpdateOfAColumnChangedSinceItWasReadFailsAndKeepsTheOtherWrite) {
  Seed({"counter"});
  CDatabase other;
  other.OpenEx(("DSN=MS Access Database;DBQ=" + odbc::ConnectValue(path_) + ";").c_str(),
               CDatabase::noOdbcDialog);
  // Two readers of one row, on two connections and on one.
  for (CDatabase* second : {&other, &db_}) {
    CItemSet first(&db_);
    first.Open();
    CItemSet later(second);
    later.Open();
    const int32_t start = first.m_iNumber;
    later.Edit();
    later.m_iNumber = start + 10;
    ASSERT_TRUE(later.Update());
    first.Edit();
    first.m_iNumber = start + 1;  // from a value that is no longer there
    try {
      first.Update();
      FAIL() << "the other write was overwritten";
    } catch (const CDBException& e) {
      EXPECT_EQ(e.m_nRetCode, AFX_SQL_ERROR_ROW_CHANGED);
      EXPECT_NE(e.m_strError.find("changed by another user"), std::string::npos) << e.m_strError;
    }
    EXPECT_EQ(SqliteProbe(path_).Int("SELECT iNumber FROM Item"), start + 10);
    // Read again, the same change goes through.
    first.Requery();
    EXPECT_EQ(first.m_iNumber, start + 10);
    first.Edit();
    ++first.m_iNumber;
    EXPECT_TRUE(first.Update());
    EXPECT_EQ(SqliteProbe(path_).Int("SELECT iNumber FROM Item"), start + 11);
  }
  // A row removed meanwhile is no row to update.
  CItemSet stale(&db_);
  stale.Open();
  SqliteProbe(path_).Exec("DELETE FROM Item");
  stale.Edit();
  stale.m_iNumber = 5;
  try {
    stale.Update();
    FAIL() << "a removed row was updated";
  } catch (const CDBException& e) {
    EXPECT_EQ(e.m_nRetCode, AFX_SQL_ERROR_NO_ROWS_AFFECTED);
  }
}

TEST_F(RecordsetTest, AnUpdateInsideATransactionOfTheCallersIsPartOfIt) {
  Seed({"a"});
  CItemSet rs(&db_);
  rs.Open();
  db_.ExecuteSQL("BEGIN");
  rs.Edit();
  rs.m_iNumber = 3;
  EXPECT_TRUE(rs.Update());
  db_.ExecuteSQL("ROLLBACK");
  EXPECT_EQ(SqliteProbe(path_).Int("SELECT iNumber FROM Item"), 0);
}

TEST_F(RecordsetTest, TwoProcessesCountingOnOneRowLoseNoIncrement) {
  Seed({"counter"});
  constexpr int kEach = 500;
  odbc::testing::ProcessResult results[2];
  {
    std::thread a([&] {
      results[0] = odbc::testing::RunProcess(
          {ODBC_COUNTER_PEER, platform::StateRoot(), std::to_string(kEach)}, "");
    });
    std::thread b([&] {
      results[1] = odbc::testing::RunProcess(
          {ODBC_COUNTER_PEER, platform::StateRoot(), std::to_string(kEach)}, "");
    });
    a.join();
    b.join();
  }
  for (const auto& r : results) EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(SqliteProbe(path_).Int("SELECT iNumber FROM Item"), 2 * kEach);
}

}  // namespace
