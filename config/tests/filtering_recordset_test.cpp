#include "config/filtering_recordset.h"

#include <gtest/gtest.h>

#include "config/device_recordsets.h"
#include "config/settings_recordsets.h"
#include "config/tests/config_db_fixture.h"
#include "config/topology_recordsets.h"
#include "platform/odbc/database.h"
#include "platform/odbc/odbc_setup.h"

namespace config::testing {
namespace {

class FilteringRecordSetTest : public ConfigDbTest {};

TEST_F(FilteringRecordSetTest, OpenAddsTheDeleteFilterUnlessSuppressed) {
  Insert("INSERT INTO Box(iVNode, bFlagDelete) VALUES (3, 0)");
  Insert("INSERT INTO Box(iVNode, bFlagDelete) VALUES (3, 1)");
  Insert("INSERT INTO Box(iVNode, bFlagDelete) VALUES (4, 0)");
  const struct {
    const char* filter;
    bool suppress;
    const char* opened;
    int rows;
  } cases[] = {
      {"", false, "bFlagDelete = 0", 2},
      {"iVNode = 3", false, "iVNode = 3 AND bFlagDelete = 0", 1},
      {"iVNode = 3", true, "iVNode = 3", 2},
      {"", true, "", 3},
      // No parentheses: the clause binds to the last alternative only.
      {"iVNode = 4 OR iVNode = 3", false, "iVNode = 4 OR iVNode = 3 AND bFlagDelete = 0", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    CBoxRecordSet rs(&db_);
    rs.m_strFilter = c.filter;
    rs.Open(CRecordset::useDefaultType, nullptr, CRecordset::none, c.suppress);
    EXPECT_EQ(rs.m_strFilter, c.opened);
    if (!rs.IsEOF()) rs.MoveLast();
    EXPECT_EQ(rs.GetRecordCount(), c.rows);
  }
}

TEST_F(FilteringRecordSetTest, EveryRequeryAppendsTheClauseAgainAndFindsTheSameRows) {
  Insert("INSERT INTO Box(iVNode) VALUES (1)");
  Insert("INSERT INTO Box(iVNode, bFlagDelete) VALUES (1, 1)");
  CBoxRecordSet rs(&db_);
  rs.m_strFilter = "iVNode = 1";
  rs.Open();
  const int32_t key = rs.m_cntBox;
  EXPECT_TRUE(rs.Requery());
  EXPECT_TRUE(rs.Requery());
  EXPECT_EQ(rs.m_strFilter,
            "iVNode = 1 AND bFlagDelete = 0 AND bFlagDelete = 0 AND bFlagDelete = 0");
  rs.MoveLast();
  EXPECT_EQ(rs.GetRecordCount(), 1);
  EXPECT_EQ(rs.m_cntBox, key);
}

TEST_F(FilteringRecordSetTest, WithoutADatabaseTheRecordsetOpensItsOwnAndTracesItOnce) {
  Insert("INSERT INTO Box(iVNode) VALUES (1)");
  const std::string connect =
      "DSN=MS Access Database;DBQ=" + odbc::ConnectValue(odbc::ConfigurationDatabasePath()) + ";";
  {
    CBoxRecordSet rs(nullptr);
    rs.Open();
    rs.Requery();
    EXPECT_EQ(rs.GetRecordCount(), 1);
    CExtRecordSet onTheSame(rs.m_pDatabase);
    onTheSame.Open();
  }
  EXPECT_EQ(Trace(),
            std::vector<std::string>{"Opening Database: connection string = " + connect + "\n"});

  CDatabase closed;
  CBoxRecordSet rs(&closed);
  rs.Open();
  EXPECT_TRUE(closed.IsOpen());
  EXPECT_EQ(Trace().size(), 2u);

  // The announcements name the data source alone, which names the same database.
  CAnnouncementRecordSet ann(nullptr);
  ann.Open();
  EXPECT_EQ(Trace().back(), "Opening Database: connection string = DSN=MS Access Database\n");
}

TEST_F(FilteringRecordSetTest, ConnectionAndTableTextsOfEveryClass) {
  const std::string connect =
      "ODBC;DSN=MS Access Database;DBQ=" + odbc::ConnectValue(odbc::ConfigurationDatabasePath()) +
      ";";
  const auto check = [&](CRecordset&& rs, const std::string& sql, const std::string& conn) {
    EXPECT_EQ(rs.GetDefaultSQL(), sql);
    EXPECT_EQ(rs.GetDefaultConnect(), conn) << sql;
  };
  check(CBoxRecordSet(nullptr), "[Box]", connect);
  check(CRodoRecordSet(nullptr), "[Rodo]", connect);
  check(CTSPRecordSet(nullptr), "[TSP]", connect);
  check(CVantorRecordSet(nullptr), "[Vantor]", connect);
  check(CRodoLinkRecordSet(nullptr), "[TSPRodoLink]", connect);
  check(CVantorRodoLinkRecordSet(nullptr), "[VantorRodoLink]", connect);
  check(CExtRecordSet(nullptr), "[Extension]", connect);
  check(CExtLinkRecordSet(nullptr), "[TSPLink]", connect);
  check(CGroupRecordSet(nullptr), "[ExtensionGroup]", connect);
  check(CGroupMemberRecordSet(nullptr), "[ExtensionGroupMember]", connect);
  check(CAcdGroupRecordSet(nullptr), "[ACDGroup]", connect);
  check(CACDGroupMemberRecordSet(nullptr), "[ACDGroupMember]", connect);
  check(CTrunkRecordSet(nullptr), "[Trunk]", connect);
  check(CAnnouncementRecordSet(nullptr), "[Annoucement]", "ODBC;DSN=MS Access Database");
  check(CMGCGKLinkRecordSet(nullptr), "[MGCGKLink]", connect);
  check(CTspOLMRecordSet(nullptr), "[TSP1Line]", connect);
  check(CTSP1LRecordSet(nullptr), "[TSP1Line]", connect);
  check(CIniRecordSet(nullptr), "[INI]", connect);
  check(CTSP1LJoinRecordSet(nullptr), "[Extension],[TSP1Line]", connect);
  check(CSyncDatabaseRecordSet(nullptr), "[SyncDatabase]", connect);
}

TEST_F(FilteringRecordSetTest, ConstructorsSetTheDatesToNowOrZero) {
  const odbc::DbTime now{now_}, zero{};
  EXPECT_EQ(CBoxRecordSet(nullptr).m_dtLastModified, now);
  EXPECT_EQ(CBoxRecordSet(nullptr).m_dtLastLocalModified, now);
  EXPECT_EQ(CExtRecordSet(nullptr).m_dtLastLocalModified, now);
  EXPECT_EQ(CACDGroupMemberRecordSet(nullptr).m_dtLastModified, now);
  EXPECT_EQ(CTSP1LJoinRecordSet(nullptr).m_dtLastModified2, now);
  EXPECT_EQ(CGroupRecordSet(nullptr).m_dtLastModified, zero);
  EXPECT_EQ(CGroupMemberRecordSet(nullptr).m_dtLastLocalModified, zero);
  EXPECT_EQ(CAcdGroupRecordSet(nullptr).m_dtLastModified, zero);
  EXPECT_EQ(CAnnouncementRecordSet(nullptr).m_dtLastLocalModified, zero);
  CTrunkRecordSet trunk(nullptr);
  EXPECT_EQ(trunk.m_iTrunk, 0);
  EXPECT_EQ(trunk.m_sTrunk, "");
  EXPECT_EQ(trunk.m_nFields, 14u);
  EXPECT_EQ(trunk.m_nDefaultType, CRecordset::dynaset);
}

TEST_F(FilteringRecordSetTest, EveryUpdateIsStampedWithTheClockAndTheSyncCounter) {
  const struct {
    const char* counterRows;
    int32_t expected;
  } cases[] = {
      {"", 0},
      {"('Global', 'SyncCounter', 17), ('Global', 'Other', 99), ('Local', 'SyncCounter', 98)", 17},
      {"('Global', 'SyncCounter', NULL)", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.counterRows);
    Exec("DELETE FROM SyncDatabase");
    if (*c.counterRows != '\0') {
      Exec(std::string("INSERT INTO SyncDatabase(sTopic, sItem, iValue) VALUES ") + c.counterRows);
    }
    SetNow(now_ + 60);
    CBoxRecordSet rs(&db_);
    rs.Open();
    EXPECT_EQ(rs.GetSyncCounter(), c.expected);
    rs.AddNew();
    rs.m_iVNode = 5;
    rs.Update();
    rs.MoveLast();
    EXPECT_EQ(rs.m_iSyncCounter, c.expected);
    EXPECT_EQ(rs.m_dtLastLocalModified, odbc::DbTime{now_});

    SetNow(now_ + 60);
    rs.Edit();
    rs.m_sBoxName = "edited";
    rs.Update();
    EXPECT_EQ(Query("SELECT dtLastLocalModified, iSyncCounter, dtLastModified IS NULL FROM Box "
                    "WHERE cntBox = " +
                    std::to_string(rs.m_cntBox)),
              (Rows{{NowStamp(), std::to_string(c.expected), "1"}}))
        << "dtLastModified is never stamped";
  }
}

TEST_F(FilteringRecordSetTest, UpdateOnAClosedRecordsetWritesNothing) {
  CBoxRecordSet rs(&db_);
  EXPECT_FALSE(rs.Update());
  CTspOLMRecordSet line(&db_);
  EXPECT_FALSE(line.Update());
  EXPECT_EQ(Value("SELECT count(*) FROM Box"), "0");
}

TEST_F(FilteringRecordSetTest, CopiesCarryTheColumnsAndNoRecordsetState) {
  Insert("INSERT INTO Box(iVNode, sBoxName) VALUES (9, 'nine')");
  CBoxRecordSet rs(&db_);
  rs.m_strSort = "iVNode";
  rs.Open();
  CBoxRecordSet copy(rs);
  EXPECT_EQ(copy.m_pDatabase, nullptr);
  EXPECT_EQ(copy.m_nFields, 0u);
  EXPECT_FALSE(copy.IsOpen());
  EXPECT_EQ(copy.m_sBoxName, "nine");
  EXPECT_EQ(copy.m_cntBox, rs.m_cntBox);

  CBoxRecordSet other(&db_);
  other.m_strFilter = "iVNode = 1";
  other = rs;
  EXPECT_EQ(other.m_iVNode, 9);
  EXPECT_EQ(other.m_strFilter, "iVNode = 1");
  EXPECT_EQ(other.m_strSort, "");
  EXPECT_FALSE(other.IsOpen());
}

TEST_F(FilteringRecordSetTest, ReinsertingASoftDeletedRowRevivesItInPlace) {
  const int64_t old = Insert(
      "INSERT INTO Box(iVNode, sBoxName, sIP, bFlagDelete, dtLastLocalModified, iSyncCounter) "
      "VALUES (7, 'old', '10.0.0.1', 1, '2001-01-01 00:00:00', 1)");
  Insert("INSERT INTO Box(iVNode, sBoxName) VALUES (8, 'other node')");
  Exec("INSERT INTO SyncDatabase(sTopic, sItem, iValue) VALUES ('Global', 'SyncCounter', 42)");

  CBoxRecordSet rs(&db_);
  rs.m_strFilter = "iVNode = 8";
  rs.Open();
  ASSERT_EQ(rs.m_strFilter, "iVNode = 8 AND bFlagDelete = 0");
  rs.AddNew();
  rs.m_iVNode = 7;
  rs.m_sBoxName = "new";
  rs.m_iIPPort = 7001;
  EXPECT_TRUE(rs.Update());

  EXPECT_EQ(rs.m_strFilter, "iVNode = 8 AND bFlagDelete = 0") << "the filter is put back";
  EXPECT_EQ(rs.m_cntBox, old) << "the recordset holds the revived row";
  EXPECT_EQ(rs.m_sBoxName, "new");
  EXPECT_EQ(rs.GetRecordCount(), 1);
  EXPECT_EQ(rs.GetEditMode(), CRecordset::noMode);
  EXPECT_EQ(
      Query("SELECT cntBox, iVNode, sBoxName, sIP, iIPPort, bFlagDelete, dtLastLocalModified, "
            "iSyncCounter FROM Box ORDER BY cntBox"),
      (Rows{{std::to_string(old), "7", "new", "NULL", "7001", "0", NowStamp(), "42"},
            {std::to_string(old + 1), "8", "other node", "NULL", "0", "0", "NULL", "0"}}))
      << "the twin takes every column of the new row, its key excepted";
}

TEST_F(FilteringRecordSetTest, LiveTwinsAreNeverRevived) {
  Insert("INSERT INTO Box(iVNode, sBoxName) VALUES (7, 'live')");
  CBoxRecordSet rs(&db_);
  rs.Open();
  rs.AddNew();
  rs.m_iVNode = 7;
  rs.m_sBoxName = "second";
  rs.Update();
  EXPECT_EQ(Query("SELECT sBoxName, bFlagDelete FROM Box ORDER BY cntBox"),
            (Rows{{"live", "0"}, {"second", "0"}}));
}

TEST_F(FilteringRecordSetTest, DeletingWithoutACurrentRowChangesNothing) {
  Insert("INSERT INTO Box(iVNode) VALUES (1)");
  Insert("INSERT INTO Extension(cntBox, sExtensionId) VALUES (1, '100')");
  CBoxRecordSet rs(&db_);
  rs.Open();
  rs.MoveNext();
  EXPECT_THROW(rs.Delete(), CDBException);
  EXPECT_EQ(Value("SELECT sum(bFlagDelete) FROM (SELECT bFlagDelete FROM Box UNION ALL "
                  "SELECT bFlagDelete FROM Extension)"),
            "0");
}

TEST_F(FilteringRecordSetTest, AFailingCascadeStopsWithItsEarlierStepsWritten) {
  const int64_t box = Insert("INSERT INTO Box(iVNode) VALUES (1)");
  Insert("INSERT INTO Extension(cntBox, sExtensionId) VALUES (" + std::to_string(box) + ", '100')");
  Insert("INSERT INTO Rodo(cntBox) VALUES (" + std::to_string(box) + ")");
  Exec("DROP TABLE Annoucement");
  CBoxRecordSet rs(&db_);
  rs.Open();
  try {
    rs.Delete();
    FAIL() << "the cascade ran over a missing table";
  } catch (const CDBException& e) {
    EXPECT_NE(e.m_strError.find("Annoucement"), std::string::npos) << e.m_strError;
  }
  EXPECT_EQ(Value("SELECT bFlagDelete FROM Extension"), "1");
  EXPECT_EQ(Value("SELECT cntBox FROM Rodo"), "0");
  EXPECT_EQ(Value("SELECT bFlagDelete FROM Box"), "0");
}

}  // namespace
}  // namespace config::testing
