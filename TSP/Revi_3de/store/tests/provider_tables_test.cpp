/*
 * Checks how the provider's recordsets add, find and delete rows, by working on a recordset and
 * then reading the tables directly with SQL. Adding goes through AddNew, the fields and Update,
 * which revives a soft-deleted row with the same number or address before it inserts a new one.
 * Deleting marks the row and the links that hang on it, except for announcements, whose rows are
 * really removed. Rows that must stay untouched sit beside the affected ones in the tests of
 * adding and deleting.
 */
#include "TSP/Revi_3de/store/provider_tables.h"

#include <gtest/gtest.h>

#include <string>

#include "config/tests/config_db_fixture.h"

namespace revi3de {
namespace {

using config::testing::ConfigDbTest;
using config::testing::Rows;

class ProviderTablesTest : public ConfigDbTest {
 protected:
  void SetUp() override {
    ConfigDbTest::SetUp();
    // Changed rows are stamped with this counter. As untouched rows keep 0, a 42 in iSyncCounter
    // shows exactly which rows an operation reached.
    Exec("INSERT INTO SyncDatabase(sTopic, sItem, iValue) VALUES ('Global', 'SyncCounter', 42)");
  }
};

TEST_F(ProviderTablesTest, AddingAParkServerNumberRevivesItsDeletedRowOrInsertsAStampedOne) {
  // Doubled quotes are SQL's way to write one, so row 8 holds x' OR '1'='1 as its number.
  Exec(
      "INSERT INTO ParkServerCallNumber(cntParkServerCallNumber, sCallNumber, cntBox, "
      "bFlagDelete) VALUES (7, '900', 1, 1), (8, 'x'' OR ''1''=''1', 1, 1)");
  CParkServerRecordSet rs(&db_);
  // Both rows are soft-deleted, so the recordset opens empty; the update has to look beyond its
  // own filter to find row 7.
  ASSERT_TRUE(rs.Open());
  rs.AddNew();
  rs.m_sCallNumber = "900";
  rs.m_cntBox = 3;
  ASSERT_TRUE(rs.Update());
  ASSERT_FALSE(rs.IsEOF());
  EXPECT_EQ(rs.m_cntParkServerCallNumber, 7);  // the recordset stands on the revived row
  EXPECT_EQ(rs.m_strFilter, "bFlagDelete = 0");
  // Row 7 takes the new node 3, loses its deletion mark and is stamped. Row 8 keeps counter 0 and
  // no time, so the update matched the one number.
  EXPECT_EQ(Query("SELECT cntParkServerCallNumber, cntBox, bFlagDelete, iSyncCounter, "
                  "dtLastLocalModified FROM ParkServerCallNumber ORDER BY 1"),
            (Rows{{"7", "3", "0", "42", NowStamp()}, {"8", "1", "1", "0", "NULL"}}));

  // A number that only matches through its quotes is a new row; the quoted twin stays.
  rs.AddNew();
  // Differs from the number in row 8 by the last x. The text is compared and stored as it stands,
  // quotes included, so a third row appears.
  rs.m_sCallNumber = "x' OR '1'='1x";
  ASSERT_TRUE(rs.Update());
  EXPECT_EQ(Query("SELECT sCallNumber, bFlagDelete, iSyncCounter, dtLastLocalModified FROM "
                  "ParkServerCallNumber WHERE cntParkServerCallNumber > 8"),
            (Rows{{"x' OR '1'='1x", "0", "42", NowStamp()}}));
  EXPECT_EQ(Value("SELECT count(*) FROM ParkServerCallNumber"), "3");
}

// All three links carry key 7, but link 2 has type 0 and therefore means a row of another table.
// Links 1 and 3 have type 4 and go, although they belong to different providers.
TEST_F(ProviderTablesTest, DeletingAParkServerNumberDeletesOnlyItsParkServerLinks) {
  Exec("INSERT INTO ParkServerCallNumber(cntParkServerCallNumber, sCallNumber) VALUES (7, '900')");
  Exec(
      "INSERT INTO TSPLink(cntTSPLink, cntTsp, cntLink, iType, iFlag) VALUES "
      "(1, 5, 7, 4, 3), (2, 5, 7, 0, 3), (3, 6, 7, 4, 3)");
  CParkServerRecordSet rs(&db_);
  ASSERT_TRUE(rs.Open());
  ASSERT_FALSE(rs.IsEOF());
  rs.Delete();
  EXPECT_EQ(Query("SELECT cntTSPLink, bFlagDelete FROM TSPLink ORDER BY 1"),
            (Rows{{"1", "1"}, {"2", "0"}, {"3", "1"}}));
  EXPECT_EQ(Query("SELECT bFlagDelete, iSyncCounter FROM ParkServerCallNumber"),
            (Rows{{"1", "42"}}));
}

TEST_F(ProviderTablesTest, ATspRowIsRevivedByItsAddressAndItsLinksStayDeleted) {
  Exec(
      "INSERT INTO TSP(cntTSP, biTSPIPAddress, iSystem, bFlagDelete) VALUES "
      "(4, 3232235786, 3, 1), (5, 3232235787, 3, 0)");
  // Already deleted before the revival: the row comes back under its old key 4 but without its
  // earlier node.
  Exec("INSERT INTO TSPRodoLink(cntTSPRodoLink, cntTSP, cntRodo, bFlagDelete) VALUES (1, 4, 9, 1)");
  CTSPRecordSet rs(&db_);
  EXPECT_EQ(rs.m_nFields, 47);
  ASSERT_TRUE(rs.Open());
  rs.AddNew();
  // The first octet is the highest: 192 * 16777216 + 168 * 65536 + 1 * 256 + 10. The sum exceeds a
  // signed 32-bit integer, while a double holds it exactly.
  rs.m_biTSPIPAddress = 3232235786.0;  // 192.168.1.10
  rs.m_iSystem = 5;
  rs.m_dMaxInvokePercentage = 90;
  rs.m_dInitialPhoneQueryTimeoutTickcountMulti = 3;
  ASSERT_TRUE(rs.Update());
  EXPECT_EQ(rs.m_cntTSP, 4);
  EXPECT_EQ(Query("SELECT cntTSP, iSystem, bFlagDelete, dMaxInvokePercentage, "
                  "dInitialPhoneQueryTimeoutTickcountMulti, iSyncCounter FROM TSP ORDER BY 1"),
            (Rows{{"4", "5", "0", "90", "3", "42"}, {"5", "3", "0", "0", "0", "0"}}));
  EXPECT_EQ(Value("SELECT bFlagDelete FROM TSPRodoLink"), "1");
}

TEST_F(ProviderTablesTest, DeletingATspRowDeletesItsNodeAndLineLinksFirst) {
  Exec("INSERT INTO TSP(cntTSP, biTSPIPAddress) VALUES (4, 1), (6, 2)");
  Exec("INSERT INTO TSPRodoLink(cntTSPRodoLink, cntTSP, cntRodo) VALUES (1, 4, 9), (2, 6, 9)");
  Exec(
      "INSERT INTO TSPLink(cntTSPLink, cntTsp, cntLink, iType, iFlag) VALUES "
      "(1, 4, 11, 0, 1), (2, 4, 12, 1, 1), (3, 6, 11, 0, 1)");
  CTSPRecordSet rs(&db_);
  // Narrows the recordset to the row to delete, since Delete works on the current row.
  rs.m_strFilter = "cntTSP = 4";
  ASSERT_TRUE(rs.Open());
  ASSERT_FALSE(rs.IsEOF());
  rs.Delete();
  EXPECT_EQ(Query("SELECT cntTSP, bFlagDelete FROM TSP ORDER BY 1"),
            (Rows{{"4", "1"}, {"6", "0"}}));
  EXPECT_EQ(Query("SELECT cntTSPRodoLink, bFlagDelete FROM TSPRodoLink ORDER BY 1"),
            (Rows{{"1", "1"}, {"2", "0"}}));
  EXPECT_EQ(Query("SELECT cntTSPLink, bFlagDelete FROM TSPLink ORDER BY 1"),
            (Rows{{"1", "1"}, {"2", "1"}, {"3", "0"}}));
}

TEST_F(ProviderTablesTest, AnnouncementsAreReadInTheirColumnsAndRemovedForGood) {
  Exec(
      "INSERT INTO Annoucement(cntAnnoucement, iIndex, sCallNumber, cntBox, iObject, iType, "
      "cntExtension, bFlagDelete) VALUES (1, 2, '777', 3, 4, 5, 6, 0), (2, 1, '', 3, 0, 0, 0, 1)");
  CAnnouncementRecordSet rs(&db_);
  EXPECT_EQ(rs.m_nFields, 10);
  EXPECT_EQ(rs.GetDefaultConnect(), "ODBC;DSN=MS Access Database");
  ASSERT_TRUE(rs.Open());
  ASSERT_FALSE(rs.IsEOF());
  EXPECT_EQ(rs.m_iIndex, 2);
  EXPECT_EQ(rs.m_sCallNumber, "777");
  EXPECT_EQ(rs.m_iObject, 4);
  rs.MoveNext();
  EXPECT_TRUE(rs.IsEOF());  // the soft-deleted one is hidden
  // The loop position is past the end, and Delete needs a current row.
  rs.MoveFirst();
  rs.Delete();
  // Row 2 remains although it is marked as deleted: the physical removal takes the current row and
  // does not sweep up marked ones.
  EXPECT_EQ(Query("SELECT cntAnnoucement FROM Annoucement"), (Rows{{"2"}}));
}

// This table has no deletion mark to filter on, so opening leaves the filter empty and both rows
// come through.
TEST_F(ProviderTablesTest, TheIniTableIsReadWhole) {
  Exec(
      "INSERT INTO INI(cntIni, sAppId, sTopic, sItem, sTxt) VALUES "
      "(1, 'A', 'T', 'I', 'x'), (2, 'B', 'U', 'J', 'y')");
  CIniTableRecordset rs(&db_);
  EXPECT_EQ(rs.m_nFields, 5);
  ASSERT_TRUE(rs.Open());
  int n = 0;
  for (; !rs.IsEOF(); rs.MoveNext()) ++n;
  EXPECT_EQ(n, 2);
  EXPECT_EQ(rs.m_strFilter, "");
}

}  // namespace
}  // namespace revi3de
