#include "config/device_recordsets.h"

#include <gtest/gtest.h>

#include "config/tests/config_db_fixture.h"
#include "platform/odbc/sql_text.h"

namespace config::testing {
namespace {

class DeviceTest : public ConfigDbTest {
 protected:
  template <class RS>
  void DeleteRow(const std::string& filter) {
    RS rs(&db_);
    rs.m_strFilter = filter;
    rs.Open();
    ASSERT_FALSE(rs.IsEOF()) << filter;
    rs.Delete();
  }
};

template <class RS, class Fill>
int32_t InsertThrough(CDatabase& db, Fill fill) {
  RS rs(&db);
  rs.Open();
  rs.AddNew();
  fill(rs);
  rs.Update();
  rs.MoveLast();
  return rs.Key();
}

TEST_F(DeviceTest, DeletingAnExtensionDeletesItsLinksAndMembershipsWithFreshStamps) {
  Exec(
      "INSERT INTO Extension(cntExtension, cntBox, sExtensionId) VALUES (11, 1, '100'), (12, 1, "
      "'101')");
  Exec(
      "INSERT INTO ExtensionGroupMember(cntExtensionGroupMember, cntExtensionGroup, cntExtension) "
      "VALUES (51, 21, 11), (52, 22, 11), (53, 21, 12)");
  Exec(
      "INSERT INTO TSPLink(cntTSPLink, cntLink, iType, cntTsp, iFlag) VALUES "
      "(101, 11, 0, 1, 1), (102, 11, 0, 2, 1), (103, 11, 3, 1, 1), (104, 12, 0, 1, 1)");
  Exec("INSERT INTO MGCGKLink(cntMGCGKLink, cntMGC, cntExtension) VALUES (81, 1, 11), (82, 2, 12)");
  Exec("INSERT INTO TSP1Line(cntTSP1Line, cntExtension, cntRodo) VALUES (71, 11, 5), (72, 12, 5)");
  Exec("INSERT INTO SyncDatabase(sTopic, sItem, iValue) VALUES ('Global', 'SyncCounter', 3)");
  SetNow(now_ + 86400);

  DeleteRow<CExtRecordSet>("cntExtension = 11");

  const Rows fresh{{"1", NowStamp(), "3"}};
  EXPECT_EQ(Query("SELECT bFlagDelete, dtLastLocalModified, iSyncCounter FROM Extension "
                  "WHERE cntExtension = 11"),
            fresh);
  EXPECT_EQ(Query("SELECT cntExtensionGroupMember, bFlagDelete, dtLastLocalModified FROM "
                  "ExtensionGroupMember ORDER BY 1"),
            (Rows{{"51", "1", NowStamp()}, {"52", "1", NowStamp()}, {"53", "0", "NULL"}}));
  EXPECT_EQ(Query("SELECT cntTSPLink, bFlagDelete, iFlag FROM TSPLink ORDER BY 1"),
            (Rows{{"101", "1", "0"}, {"102", "1", "0"}, {"103", "0", "1"}, {"104", "0", "1"}}));
  EXPECT_EQ(Query("SELECT cntMGCGKLink, bFlagDelete FROM MGCGKLink ORDER BY 1"),
            (Rows{{"81", "1"}, {"82", "0"}}));
  EXPECT_EQ(Query("SELECT cntTSP1Line, cntExtension, cntRodo, bFlagDelete, dtLastLocalModified, "
                  "iSyncCounter FROM TSP1Line ORDER BY 1"),
            (Rows{{"71", "0", "5", "0", NowStamp(), "3"}, {"72", "12", "5", "0", "NULL", "0"}}));
  EXPECT_EQ(Value("SELECT bFlagDelete FROM Extension WHERE cntExtension = 12"), "0");
}

TEST_F(DeviceTest, DeletingAGroupDeletesItsMembersButNotTheirExtensions) {
  Exec("INSERT INTO Extension(cntExtension, sExtensionId) VALUES (11, '100')");
  Exec(
      "INSERT INTO ExtensionGroup(cntExtensionGroup, sExtensionId) VALUES (21, '300'), (22, "
      "'301')");
  Exec(
      "INSERT INTO ExtensionGroupMember(cntExtensionGroupMember, cntExtensionGroup, cntExtension) "
      "VALUES (51, 21, 11), (52, 22, 11)");
  Exec(
      "INSERT INTO TSPLink(cntTSPLink, cntLink, iType, cntTsp) VALUES (101, 21, 3, 1), "
      "(102, 21, 0, 1), (103, 22, 3, 1)");
  DeleteRow<CGroupRecordSet>("cntExtensionGroup = 21");
  EXPECT_EQ(Query("SELECT cntExtensionGroup, bFlagDelete FROM ExtensionGroup ORDER BY 1"),
            (Rows{{"21", "1"}, {"22", "0"}}));
  EXPECT_EQ(
      Query("SELECT cntExtensionGroupMember, bFlagDelete FROM ExtensionGroupMember ORDER BY 1"),
      (Rows{{"51", "1"}, {"52", "0"}}));
  EXPECT_EQ(Value("SELECT bFlagDelete FROM Extension"), "0");
  EXPECT_EQ(Query("SELECT cntTSPLink, bFlagDelete FROM TSPLink ORDER BY 1"),
            (Rows{{"101", "1"}, {"102", "0"}, {"103", "0"}}));
}

TEST_F(DeviceTest, DeletingAnAcdGroupOrTrunkDeletesItsMembersAndLinksOfItsType) {
  Exec("INSERT INTO ACDGroup(cntACDGroup, sExtensionId) VALUES (31, '400')");
  Exec(
      "INSERT INTO ACDGroupMember(cntACDGroupMember, cntACDGroup, sAgentID) VALUES "
      "(61, 31, 'A1'), (62, 31, 'A2'), (63, 32, 'A3')");
  Exec("INSERT INTO Trunk(cntTrunk, sTrunk) VALUES (31, '9')");
  Exec(
      "INSERT INTO TSPLink(cntTSPLink, cntLink, iType, cntTsp) VALUES (101, 31, 2, 1), "
      "(102, 31, 1, 1), (103, 31, 0, 1), (104, 31, 2, 2)");
  DeleteRow<CAcdGroupRecordSet>("cntACDGroup = 31");
  EXPECT_EQ(Query("SELECT cntACDGroupMember, bFlagDelete FROM ACDGroupMember ORDER BY 1"),
            (Rows{{"61", "1"}, {"62", "1"}, {"63", "0"}}));
  EXPECT_EQ(Value("SELECT group_concat(cntTSPLink) FROM TSPLink WHERE bFlagDelete = 1"), "101,104");
  DeleteRow<CTrunkRecordSet>("cntTrunk = 31");
  EXPECT_EQ(Value("SELECT bFlagDelete FROM Trunk"), "1");
  EXPECT_EQ(Value("SELECT group_concat(cntTSPLink) FROM TSPLink WHERE bFlagDelete = 1"),
            "101,102,104");
}

TEST_F(DeviceTest, DeletingALinkClearsItsFlagInTheSameWrite) {
  Exec("INSERT INTO TSPLink(cntTSPLink, cntLink, iType, cntTsp, iFlag) VALUES (101, 11, 0, 1, 7)");
  DeleteRow<CExtLinkRecordSet>("cntTSPLink = 101");
  EXPECT_EQ(Query("SELECT bFlagDelete, iFlag, dtLastLocalModified FROM TSPLink"),
            (Rows{{"1", "0", NowStamp()}}));
}

TEST_F(DeviceTest, ReinsertedDevicesGetTheirOldKeysAndTheirLinksStayDeletedUntilReinserted) {
  Exec(
      "INSERT INTO Extension(cntExtension, cntBox, sExtensionId, sName) VALUES (11, 1, '100', "
      "'old')");
  Exec(
      "INSERT INTO ExtensionGroupMember(cntExtensionGroupMember, cntExtensionGroup, cntExtension) "
      "VALUES (51, 21, 11)");
  Exec("INSERT INTO TSPLink(cntTSPLink, cntLink, iType, cntTsp) VALUES (101, 11, 0, 1)");
  DeleteRow<CExtRecordSet>("cntExtension = 11");

  // Re-inserted on another node: the twin filter does not name the node.
  EXPECT_EQ(InsertThrough<CExtRecordSet>(db_,
                                         [](CExtRecordSet& r) {
                                           r.m_sExtensionId = "100";
                                           r.m_cntBox = 2;
                                           r.m_sName = "new";
                                         }),
            11);
  EXPECT_EQ(Query("SELECT cntBox, sName, bFlagDelete FROM Extension"), (Rows{{"2", "new", "0"}}));
  EXPECT_EQ(Value("SELECT bFlagDelete FROM ExtensionGroupMember"), "1");
  EXPECT_EQ(Value("SELECT bFlagDelete FROM TSPLink"), "1");

  EXPECT_EQ(InsertThrough<CGroupMemberRecordSet>(db_,
                                                 [](CGroupMemberRecordSet& r) {
                                                   r.m_cntExtensionGroup = 21;
                                                   r.m_cntExtension = 11;
                                                 }),
            51);
  EXPECT_EQ(InsertThrough<CExtLinkRecordSet>(db_,
                                             [](CExtLinkRecordSet& r) {
                                               r.m_cntTsp = 1;
                                               r.m_cntLink = 11;
                                               r.m_iType = 0;
                                               r.m_iFlag = 1;
                                             }),
            101);
  EXPECT_EQ(Value("SELECT bFlagDelete || iFlag FROM TSPLink"), "01");
  EXPECT_EQ(Value("SELECT count(*) FROM ExtensionGroupMember"), "1");
}

TEST_F(DeviceTest, EveryNumberedDeviceIsRevivedByItsNumberQuotesIncluded) {
  Exec("INSERT INTO Extension(cntExtension, sExtensionId, bFlagDelete) VALUES (11, 'O''Neil', 1)");
  Exec(
      "INSERT INTO ExtensionGroup(cntExtensionGroup, sExtensionId, bFlagDelete) VALUES (21, '300', "
      "1)");
  Exec("INSERT INTO ACDGroup(cntACDGroup, sExtensionId, bFlagDelete) VALUES (31, '400', 1)");
  Exec(
      "INSERT INTO ACDGroupMember(cntACDGroupMember, sAgentID, bFlagDelete) VALUES (61, 'A''1', "
      "1)");
  Exec("INSERT INTO Trunk(cntTrunk, sTrunk, bFlagDelete) VALUES (41, '9', 1)");
  Exec(
      "INSERT INTO MGCGKLink(cntMGCGKLink, cntMGC, cntExtension, bFlagDelete) VALUES (81, 2, 11, "
      "1)");
  EXPECT_EQ(InsertThrough<CExtRecordSet>(db_, [](auto& r) { r.m_sExtensionId = "O'Neil"; }), 11);
  EXPECT_EQ(InsertThrough<CGroupRecordSet>(db_, [](auto& r) { r.m_sExtensionId = "300"; }), 21);
  EXPECT_EQ(InsertThrough<CAcdGroupRecordSet>(db_, [](auto& r) { r.m_sExtensionId = "400"; }), 31);
  EXPECT_EQ(InsertThrough<CACDGroupMemberRecordSet>(db_, [](auto& r) { r.m_sAgentID = "A'1"; }),
            61);
  EXPECT_EQ(InsertThrough<CTrunkRecordSet>(db_, [](auto& r) { r.m_sTrunk = "9"; }), 41);
  EXPECT_EQ(InsertThrough<CMGCGKLinkRecordSet>(db_,
                                               [](auto& r) {
                                                 r.m_cntMGC = 2;
                                                 r.m_cntExtension = 11;
                                               }),
            81);
  // A number that only looks alike is a new device.
  EXPECT_NE(InsertThrough<CTrunkRecordSet>(db_, [](auto& r) { r.m_sTrunk = "9' OR '1'='1"; }), 41);
  EXPECT_EQ(Value("SELECT count(*) FROM Trunk"), "2");
}

// The layer writes an empty text as NULL; another writer of the file may have stored ''. A
// station with an empty extension ID finds its deleted twin either way and revives it.
TEST_F(DeviceTest, AStationWithAnEmptyNumberRevivesItsTwinHoweverTheEmptyTextIsStored) {
  for (const char* stored : {"NULL", "''"}) {
    Exec("DELETE FROM Extension");
    Exec(
        std::string("INSERT INTO Extension(cntExtension, sExtensionId, bFlagDelete) VALUES (11, ") +
        stored + ", 1)");
    EXPECT_EQ(InsertThrough<CExtRecordSet>(db_, [](auto& r) { r.m_sExtensionId = ""; }), 11)
        << stored;
    EXPECT_EQ(Query("SELECT cntExtension, bFlagDelete FROM Extension"), (Rows{{"11", "0"}}))
        << stored;
    EXPECT_EQ(Value("SELECT typeof(sExtensionId) FROM Extension"),
              std::string(stored) == "NULL" ? "null" : "text")
        << "what is stored stays";
  }
  // Written, deleted and written again through the layer: one row, the same key.
  Exec("DELETE FROM Extension");
  const int32_t key = InsertThrough<CExtRecordSet>(db_, [](auto& r) { r.m_sExtensionId = ""; });
  DeleteRow<CExtRecordSet>("cntExtension = " + std::to_string(key));
  EXPECT_EQ(InsertThrough<CExtRecordSet>(db_, [](auto& r) { r.m_sExtensionId = ""; }), key);
  EXPECT_EQ(Value("SELECT count(*) FROM Extension"), "1");
}

// A filter for an empty text finds the rows that hold it as NULL and as '', and no other.
TEST_F(DeviceTest, AFilterForAnEmptyTextFindsItHoweverItIsStored) {
  Exec("INSERT INTO Trunk(cntTrunk, sTrunk, bFlagDelete) VALUES (41, NULL, 0)");
  Exec("INSERT INTO Trunk(cntTrunk, sTrunk, bFlagDelete) VALUES (42, '', 0)");
  Exec("INSERT INTO Trunk(cntTrunk, sTrunk, bFlagDelete) VALUES (43, '9', 0)");
  struct Case {
    std::string value;
    std::vector<int32_t> keys;
  } cases[] = {{"", {41, 42}}, {"9", {43}}, {"' OR '1'='1", {}}};
  for (const Case& c : cases) {
    CTrunkRecordSet rs(&db_);
    rs.m_strFilter = odbc::SqlTextIs("sTrunk", c.value);
    rs.m_strSort = "cntTrunk";
    rs.Open();
    std::vector<int32_t> keys;
    for (; !rs.IsEOF(); rs.MoveNext()) keys.push_back(rs.m_cntTrunk);
    EXPECT_EQ(keys, c.keys) << c.value;
  }
}

TEST_F(DeviceTest, ANumberWithANulIsRefusedAndNeverRevivesItsNeighbour) {
  Exec("INSERT INTO Trunk(cntTrunk, sTrunk, bFlagDelete) VALUES (41, '9', 1)");
  EXPECT_THROW(InsertThrough<CTrunkRecordSet>(db_,
                                              [](auto& r) {
                                                r.m_sTrunk = std::string(
                                                    "9\0"
                                                    "1",
                                                    3);
                                              }),
               CDBException);
  EXPECT_EQ(Query("SELECT cntTrunk, sTrunk, bFlagDelete FROM Trunk"), (Rows{{"41", "9", "1"}}));
}

TEST_F(DeviceTest, AnnouncementsHideMarkedRowsAndAreRemovedWithoutStamps) {
  Exec(
      "INSERT INTO Annoucement(cntAnnoucement, cntBox, iObject, bFlagDelete) VALUES "
      "(91, 1, 5, 0), (92, 1, 6, 1)");
  CAnnouncementRecordSet rs(&db_);
  rs.Open();
  ASSERT_FALSE(rs.IsEOF());
  EXPECT_EQ(rs.m_cntAnnoucement, 91);
  rs.MoveNext();
  EXPECT_TRUE(rs.IsEOF()) << "the row that another writer marked is hidden";

  rs.MoveFirst();
  rs.Edit();
  rs.m_iObject = 8;
  rs.Update();
  rs.AddNew();
  rs.m_cntBox = 1;
  rs.m_iObject = 6;
  rs.Update();
  EXPECT_EQ(Query("SELECT cntAnnoucement, iObject, bFlagDelete, dtLastLocalModified FROM "
                  "Annoucement ORDER BY 1"),
            (Rows{{"91", "8", "0", "NULL"}, {"92", "6", "1", "NULL"}, {"93", "6", "0", "NULL"}}))
      << "no stamps and no revival";

  rs.MoveFirst();
  rs.Delete();
  EXPECT_EQ(Value("SELECT group_concat(cntAnnoucement) FROM Annoucement"), "92,93");
}

}  // namespace
}  // namespace config::testing
