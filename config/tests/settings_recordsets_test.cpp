#include "config/settings_recordsets.h"

#include <gtest/gtest.h>

#include "config/config_database.h"
#include "config/device_recordsets.h"
#include "config/tests/config_db_fixture.h"
#include "config/topology_recordsets.h"

namespace config::testing {
namespace {

class SettingsTest : public ConfigDbTest {};

TEST_F(SettingsTest, TheJoinAddsTheDeleteClausesOfBothTables) {
  Exec(
      "INSERT INTO Extension(cntExtension, sExtensionId, bFlagDelete) VALUES "
      "(11, '100', 0), (12, '101', 0), (13, '102', 1)");
  Exec(
      "INSERT INTO TSP1Line(cntTSP1Line, cntExtension, sTxt, biIPAddress, bFlagDelete) VALUES "
      "(71, 11, 'desk', 3232235777.0, 0), (72, 12, 'hall', 3232235778.0, 1), "
      "(73, 13, 'gone', 3232235779.0, 0)");
  const struct {
    const char* filter;
    bool suppress;
    const char* opened;
    std::vector<int32_t> lines;
  } cases[] = {
      {"TSP1Line.cntExtension = Extension.cntExtension",
       false,
       "TSP1Line.cntExtension = Extension.cntExtension AND Extension.bFlagDelete = 0 AND "
       "TSP1Line.bFlagDelete = 0",
       {71}},
      {"TSP1Line.cntExtension = Extension.cntExtension",
       true,
       "TSP1Line.cntExtension = Extension.cntExtension",
       {71, 72, 73}},
      {"", false, "Extension.bFlagDelete = 0 AND TSP1Line.bFlagDelete = 0", {71, 71, 73, 73}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opened);
    CTSP1LJoinRecordSet rs(&db_);
    rs.m_strFilter = c.filter;
    rs.m_strSort = "cntTSP1Line";
    rs.Open(CRecordset::useDefaultType, nullptr, CRecordset::none, c.suppress);
    EXPECT_EQ(rs.m_strFilter, c.opened);
    std::vector<int32_t> lines;
    for (; !rs.IsEOF(); rs.MoveNext()) lines.push_back(rs.m_cntTSP1Line);
    EXPECT_EQ(lines, c.lines);
  }

  CTSP1LJoinRecordSet rs(&db_);
  rs.m_strFilter = "TSP1Line.cntExtension = Extension.cntExtension";
  rs.Open();
  EXPECT_EQ(rs.m_sExtensionId, "100");
  EXPECT_EQ(rs.m_cntExtension, 11);
  EXPECT_EQ(rs.m_cntExtension2, 11);
  EXPECT_EQ(rs.m_sTxt2, "desk");
  EXPECT_EQ(rs.m_biIPAddress, 3232235777.0);
  EXPECT_EQ(rs.m_dtLastModified2, odbc::DbTime{}) << "a NULL date reads as no time";
  EXPECT_TRUE(rs.IsFieldNull(&rs.m_dtLastModified2));
}

TEST_F(SettingsTest, ADeletedLineLosesBothReferencesAndIsRevivedOnlyWithoutExtension) {
  Exec(
      "INSERT INTO TSP1Line(cntTSP1Line, cntExtension, cntRodo, biIPAddress) VALUES (71, 11, 5, "
      "1.0)");
  {
    CTspOLMRecordSet rs(&db_);
    rs.Open();
    rs.Delete();
  }
  EXPECT_EQ(Query("SELECT cntExtension, cntRodo, biIPAddress, bFlagDelete, dtLastLocalModified "
                  "FROM TSP1Line"),
            (Rows{{"0", "0", "1.0", "1", NowStamp()}}));

  const auto insert = [&](int32_t extension) {
    CTspOLMRecordSet rs(&db_);
    rs.Open();
    rs.AddNew();
    rs.m_cntExtension = extension;
    rs.m_biIPAddress = 2.0;
    rs.Update();
    rs.MoveLast();
    return rs.m_cntTSP1Line;
  };
  EXPECT_NE(insert(11), 71) << "the deleted row no longer names the extension";
  EXPECT_EQ(insert(0), 71);
  EXPECT_EQ(Query("SELECT cntTSP1Line, cntExtension, bFlagDelete FROM TSP1Line ORDER BY 1"),
            (Rows{{"71", "0", "0"}, {"72", "11", "0"}}));
}

TEST_F(SettingsTest, ThePlainLineClassSeesDeletedRowsAndRemovesRows) {
  Exec("INSERT INTO TSP1Line(cntTSP1Line, bFlagDelete) VALUES (71, 1), (72, 0)");
  CTSP1LRecordSet rs(&db_);
  rs.Open();
  EXPECT_EQ(rs.m_strFilter, "");
  EXPECT_EQ(rs.m_cntTSP1Line, 71);
  EXPECT_EQ(rs.m_bFlagDelete, 1);
  rs.Delete();
  rs.MoveNext();
  rs.Edit();
  rs.m_sTxt = "edited";
  rs.Update();
  EXPECT_EQ(Query("SELECT cntTSP1Line, sTxt, dtLastLocalModified FROM TSP1Line"),
            (Rows{{"72", "edited", "NULL"}}))
      << "removed, and no stamps";
}

TEST_F(SettingsTest, TheIniTableIsReadWithoutDeleteFilter) {
  Exec(
      "INSERT INTO INI(sAppId, sTopic, sItem, sTxt) VALUES ('Global', 'System', 'DBVersion', "
      "'2.1.0'), ('Global', 'System', 'Other', 'x')");
  CIniRecordSet rs(&db_);
  rs.m_strFilter = "sAppId='Global' AND sTopic='System' AND sItem='DBVersion'";
  rs.Open();
  ASSERT_EQ(rs.GetRecordCount(), 1);
  EXPECT_EQ(rs.m_sTxt, "2.1.0");
  EXPECT_EQ(rs.m_strFilter, "sAppId='Global' AND sTopic='System' AND sItem='DBVersion'");
}

// The schema holds every column of every class, in binding order, and live defaults.
TEST_F(SettingsTest, TheSchemaMatchesTheBindingOfEveryClass) {
  const auto columnsOf = [&](const std::string& table) {
    std::string names;
    for (const auto& row : Query("PRAGMA table_info([" + table + "])")) {
      names += (names.empty() ? "[" : ",[") + row[1] + "]";
    }
    return names;
  };
  const auto check = [&](CRecordset&& rs, const std::string& table, bool exact) {
    SCOPED_TRACE(table);
    rs.Open(CRecordset::useDefaultType, nullptr, CRecordset::none);
    const std::string& sql = rs.GetSQL();
    const std::string bound = sql.substr(7, sql.find(" FROM ") - 7);
    const std::string schema = columnsOf(table);
    if (exact) {
      EXPECT_EQ(bound, schema);
    } else {
      EXPECT_EQ(schema.rfind(bound, 0), 0u) << schema;
    }
  };
  check(CBoxRecordSet(&db_), "Box", true);
  check(CRodoRecordSet(&db_), "Rodo", true);
  check(CTSPRecordSet(&db_), "TSP", false);  // the provider side binds five more
  check(CVantorRecordSet(&db_), "Vantor", true);
  check(CRodoLinkRecordSet(&db_), "TSPRodoLink", true);
  check(CVantorRodoLinkRecordSet(&db_), "VantorRodoLink", true);
  check(CExtRecordSet(&db_), "Extension", true);
  check(CExtLinkRecordSet(&db_), "TSPLink", true);
  check(CGroupRecordSet(&db_), "ExtensionGroup", true);
  check(CGroupMemberRecordSet(&db_), "ExtensionGroupMember", true);
  check(CAcdGroupRecordSet(&db_), "ACDGroup", true);
  check(CACDGroupMemberRecordSet(&db_), "ACDGroupMember", true);
  check(CTrunkRecordSet(&db_), "Trunk", true);
  check(CMGCGKLinkRecordSet(&db_), "MGCGKLink", true);
  check(CTspOLMRecordSet(&db_), "TSP1Line", true);
  check(CIniRecordSet(&db_), "INI", true);
  check(CSyncDatabaseRecordSet(&db_), "SyncDatabase", true);
  EXPECT_EQ(
      columnsOf("TSP").substr(columnsOf("TSP").find("[iEstablishCSTATimeOut]")),
      "[iEstablishCSTATimeOut],[dMaxInvokePercentage],[dMaxEstablishPercentage],"
      "[dMaxGarbagePercentage],[dMaxQueryPercentage],[dInitialPhoneQueryTimeoutTickcountMulti]");
  EXPECT_EQ(columnsOf("Annoucement"),
            "[iIndex],[sCallNumber],[cntAnnoucement],[cntBox],[iObject],[iType],[cntExtension],"
            "[dtLastModified],[bFlagDelete],[dtLastLocalModified]");
  EXPECT_EQ(columnsOf("ParkServerCallNumber"),
            "[cntParkServerCallNumber],[sCallNumber],[cntBox],[dtLastModified],"
            "[dtLastLocalModified],[bFlagDelete],[iSyncCounter]");

  for (const auto& row : Query("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                               "name IN (SELECT m.name FROM sqlite_master m, "
                               "pragma_table_info(m.name) p WHERE p.name = 'bFlagDelete')")) {
    Exec("INSERT INTO [" + row[0] + "] DEFAULT VALUES");
    EXPECT_EQ(Value("SELECT bFlagDelete FROM [" + row[0] + "]"), "0") << row[0];
  }
}

TEST_F(SettingsTest, KeysAreAssignedByTheDatabaseAndNeverReused) {
  CAnnouncementRecordSet rs(&db_);
  rs.Open();
  for (int i = 0; i < 2; ++i) {
    rs.AddNew();
    rs.m_iObject = i;
    rs.Update();
  }
  rs.MoveLast();
  EXPECT_EQ(rs.m_cntAnnoucement, 2);
  rs.Delete();
  rs.AddNew();
  rs.m_iObject = 9;
  rs.Update();
  rs.MoveLast();
  EXPECT_EQ(rs.m_cntAnnoucement, 3);
}

}  // namespace
}  // namespace config::testing
