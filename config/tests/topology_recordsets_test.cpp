#include "config/topology_recordsets.h"

#include <gtest/gtest.h>

#include <cmath>

#include "config/tests/config_db_fixture.h"

namespace config::testing {
namespace {

class TopologyTest : public ConfigDbTest {
 protected:
  // Opens the class on one row and deletes it.
  template <class RS>
  void DeleteRow(const std::string& filter) {
    RS rs(&db_);
    rs.m_strFilter = filter;
    rs.Open();
    ASSERT_FALSE(rs.IsEOF()) << filter;
    rs.Delete();
    EXPECT_EQ(rs.m_bFlagDelete, 1) << "the row stays current, marked";
  }

  // Node 1 with two extensions, a group, an ACD group and a trunk; node 2 with one extension.
  // Keys are chosen so that links of one device type share numbers with devices of another.
  void SeedTwoNodes() {
    Exec("INSERT INTO Box(cntBox, iVNode) VALUES (1, 1), (2, 2)");
    Exec(
        "INSERT INTO Extension(cntExtension, cntBox, sExtensionId) VALUES "
        "(11, 1, '100'), (12, 1, '101'), (13, 2, '200')");
    Exec(
        "INSERT INTO ExtensionGroup(cntExtensionGroup, cntBox, sExtensionId) VALUES (21, 1, "
        "'300')");
    Exec(
        "INSERT INTO ExtensionGroupMember(cntExtensionGroupMember, cntExtensionGroup, "
        "cntExtension, "
        "cntBox) VALUES (51, 21, 11, 1)");
    Exec("INSERT INTO ACDGroup(cntACDGroup, cntBox, sExtensionId) VALUES (31, 1, '400')");
    Exec(
        "INSERT INTO ACDGroupMember(cntACDGroupMember, cntACDGroup, cntBox, sAgentID) "
        "VALUES (61, 31, 1, 'A1')");
    Exec("INSERT INTO Trunk(cntTrunk, cntBox, sTrunk) VALUES (41, 1, '9')");
    Exec(
        "INSERT INTO TSPLink(cntTSPLink, cntLink, iType, cntTsp, iFlag) VALUES "
        "(101, 11, 0, 1, 1), (102, 11, 0, 2, 1), (103, 12, 0, 1, 1), (104, 13, 0, 1, 1), "
        "(105, 21, 3, 1, 1), (106, 31, 2, 1, 1), (107, 41, 1, 1, 1), "
        "(108, 11, 1, 1, 1), (109, 41, 0, 1, 1)");
  }

  std::string DeletedLinks() const {
    return Value(
        "SELECT coalesce(group_concat(cntTSPLink), '') FROM (SELECT cntTSPLink FROM "
        "TSPLink WHERE bFlagDelete = 1 ORDER BY cntTSPLink)");
  }
};

TEST_F(TopologyTest, DeletingANodeDeletesItsDevicesAndDetachesItsServiceRows) {
  SeedTwoNodes();
  Exec("INSERT INTO TSP1Line(cntTSP1Line, cntExtension, cntRodo) VALUES (71, 11, 5), (72, 13, 5)");
  Exec("INSERT INTO MGCGKLink(cntMGCGKLink, cntMGC, cntExtension) VALUES (81, 1, 11), (82, 1, 13)");
  Exec("INSERT INTO Rodo(cntRodo, cntBox, iRodoListenerPort) VALUES (5, 1, 7001), (6, 2, 7002)");
  Exec("INSERT INTO Annoucement(cntAnnoucement, cntBox) VALUES (91, 1), (92, 1), (93, 2)");
  // Members of the node whose group and extension are elsewhere: only the node's own steps
  // reach them.
  Exec(
      "INSERT INTO ExtensionGroupMember(cntExtensionGroupMember, cntExtensionGroup, cntExtension, "
      "cntBox) VALUES (59, 29, 19, 1)");
  Exec(
      "INSERT INTO ACDGroupMember(cntACDGroupMember, cntACDGroup, cntBox, sAgentID) "
      "VALUES (69, 39, 1, 'A9')");
  SetNow(now_ + 3600);

  DeleteRow<CBoxRecordSet>("cntBox = 1");

  EXPECT_EQ(Query("SELECT cntBox, bFlagDelete, dtLastLocalModified FROM Box ORDER BY cntBox"),
            (Rows{{"1", "1", NowStamp()}, {"2", "0", "NULL"}}));
  EXPECT_EQ(Query("SELECT cntExtension, bFlagDelete FROM Extension ORDER BY cntExtension"),
            (Rows{{"11", "1"}, {"12", "1"}, {"13", "0"}}));
  for (const char* table :
       {"ExtensionGroup", "ExtensionGroupMember", "ACDGroup", "ACDGroupMember", "Trunk"}) {
    EXPECT_EQ(Query(std::string("SELECT DISTINCT bFlagDelete, dtLastLocalModified FROM ") + table),
              (Rows{{"1", NowStamp()}}))
        << table;
  }
  EXPECT_EQ(DeletedLinks(), "101,102,103,105,106,107")
      << "every provider's links of the node's devices, of the matching type only";
  EXPECT_EQ(Value("SELECT count(*) FROM TSPLink WHERE bFlagDelete = 1 AND iFlag <> 0"), "0");
  EXPECT_EQ(Query("SELECT cntTSP1Line, cntExtension, cntRodo, bFlagDelete FROM TSP1Line "
                  "ORDER BY cntTSP1Line"),
            (Rows{{"71", "0", "5", "0"}, {"72", "13", "5", "0"}}));
  EXPECT_EQ(Query("SELECT cntMGCGKLink, bFlagDelete FROM MGCGKLink ORDER BY 1"),
            (Rows{{"81", "1"}, {"82", "0"}}));
  EXPECT_EQ(Query("SELECT cntRodo, cntBox, bFlagDelete FROM Rodo ORDER BY 1"),
            (Rows{{"5", "0", "0"}, {"6", "2", "0"}}));
  EXPECT_EQ(Query("SELECT cntAnnoucement FROM Annoucement"), (Rows{{"93"}}));
}

TEST_F(TopologyTest, DeletingANodeWithoutDependentsWritesOnlyTheNode) {
  Exec("INSERT INTO Box(cntBox, iVNode) VALUES (1, 1)");
  Exec("INSERT INTO Extension(cntExtension, cntBox, bFlagDelete) VALUES (11, 1, 1)");
  DeleteRow<CBoxRecordSet>("cntBox = 1");
  EXPECT_EQ(Value("SELECT bFlagDelete FROM Box"), "1");
  EXPECT_EQ(Value("SELECT dtLastLocalModified IS NULL FROM Extension"), "1")
      << "an already deleted device is not written again";
}

TEST_F(TopologyTest, DeletingAProviderLinkDeletesTheLinksOfTheServicesNode) {
  SeedTwoNodes();
  Exec("INSERT INTO Rodo(cntRodo, cntBox) VALUES (5, 1)");
  Exec("INSERT INTO TSPRodoLink(cntTSPRodoLink, cntTSP, cntRodo) VALUES (8, 1, 5)");
  DeleteRow<CRodoLinkRecordSet>("cntTSPRodoLink = 8");
  EXPECT_EQ(DeletedLinks(), "101,102,103,105,106,107") << "of every provider, not only cntTSP 1";
  EXPECT_EQ(Value("SELECT bFlagDelete FROM TSPRodoLink"), "1");
}

TEST_F(TopologyTest, AProviderLinkWithoutLiveServiceDeletesNoDeviceLink) {
  SeedTwoNodes();
  for (const char* rodo : {"", "INSERT INTO Rodo(cntRodo, cntBox, bFlagDelete) VALUES (5, 1, 1)"}) {
    SCOPED_TRACE(rodo);
    Exec("DELETE FROM Rodo; DELETE FROM TSPRodoLink;");
    if (*rodo != '\0') Exec(rodo);
    Exec("INSERT INTO TSPRodoLink(cntTSPRodoLink, cntTSP, cntRodo) VALUES (8, 1, 5)");
    DeleteRow<CRodoLinkRecordSet>("cntTSPRodoLink = 8");
    EXPECT_EQ(DeletedLinks(), "");
    EXPECT_EQ(Value("SELECT bFlagDelete FROM TSPRodoLink"), "1");
  }
}

TEST_F(TopologyTest, DeletingAServiceDeletesItsLinksAndDetachesItsLines) {
  SeedTwoNodes();
  Exec("INSERT INTO Rodo(cntRodo, cntBox) VALUES (5, 1), (6, 2)");
  Exec("INSERT INTO TSPRodoLink(cntTSPRodoLink, cntTSP, cntRodo) VALUES (8, 1, 5), (9, 1, 6)");
  Exec(
      "INSERT INTO VantorRodoLink(cntVantorRodoLink, cntVantor, cntRodo) VALUES (3, 1, 5), (4, 1, "
      "6)");
  Exec("INSERT INTO TSP1Line(cntTSP1Line, cntExtension, cntRodo) VALUES (71, 11, 5), (72, 12, 6)");
  DeleteRow<CRodoRecordSet>("cntRodo = 5");
  EXPECT_EQ(Query("SELECT cntTSPRodoLink, bFlagDelete FROM TSPRodoLink ORDER BY 1"),
            (Rows{{"8", "1"}, {"9", "0"}}));
  EXPECT_EQ(Query("SELECT cntVantorRodoLink, bFlagDelete FROM VantorRodoLink ORDER BY 1"),
            (Rows{{"3", "1"}, {"4", "0"}}));
  EXPECT_EQ(Query("SELECT cntTSP1Line, cntRodo, cntExtension, bFlagDelete, dtLastLocalModified "
                  "IS NOT NULL FROM TSP1Line ORDER BY 1"),
            (Rows{{"71", "0", "11", "0", "1"}, {"72", "6", "12", "0", "0"}}));
  EXPECT_EQ(DeletedLinks(), "101,102,103,105,106,107") << "through the provider link's delete";
  EXPECT_EQ(Query("SELECT cntRodo, bFlagDelete FROM Rodo ORDER BY 1"),
            (Rows{{"5", "1"}, {"6", "0"}}));
}

TEST_F(TopologyTest, DeletingAProviderOrSiblingServerDeletesItsLinks) {
  Exec("INSERT INTO TSP(cntTSP) VALUES (1), (2)");
  Exec("INSERT INTO TSPRodoLink(cntTSPRodoLink, cntTSP, cntRodo) VALUES (8, 1, 99), (9, 2, 99)");
  Exec(
      "INSERT INTO TSPLink(cntTSPLink, cntTsp, cntLink) VALUES (101, 1, 11), (102, 1, 12), (103, "
      "2, 11)");
  Exec("INSERT INTO Vantor(cntVantor) VALUES (1), (2)");
  Exec(
      "INSERT INTO VantorRodoLink(cntVantorRodoLink, cntVantor, cntRodo) VALUES (3, 1, 99), (4, 2, "
      "99)");

  DeleteRow<CTSPRecordSet>("cntTSP = 1");
  DeleteRow<CVantorRecordSet>("cntVantor = 1");

  EXPECT_EQ(Query("SELECT cntTSP, bFlagDelete FROM TSP ORDER BY 1"),
            (Rows{{"1", "1"}, {"2", "0"}}));
  EXPECT_EQ(Query("SELECT bFlagDelete FROM TSPRodoLink ORDER BY cntTSPRodoLink"),
            (Rows{{"1"}, {"0"}}));
  EXPECT_EQ(DeletedLinks(), "101,102");
  EXPECT_EQ(Query("SELECT cntVantor, bFlagDelete FROM Vantor ORDER BY 1"),
            (Rows{{"1", "1"}, {"2", "0"}}));
  EXPECT_EQ(Query("SELECT bFlagDelete FROM VantorRodoLink ORDER BY cntVantorRodoLink"),
            (Rows{{"1"}, {"0"}}));
}

TEST_F(TopologyTest, DeletingASiblingServerLinkMarksOnlyItself) {
  Exec("INSERT INTO VantorRodoLink(cntVantorRodoLink, cntVantor, cntRodo) VALUES (3, 1, 5)");
  DeleteRow<CVantorRodoLinkRecordSet>("cntVantorRodoLink = 3");
  EXPECT_EQ(Query("SELECT bFlagDelete, dtLastLocalModified FROM VantorRodoLink"),
            (Rows{{"1", NowStamp()}}));
}

// Inserts one row through the class and returns the key of the row it stands on afterwards.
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

TEST_F(TopologyTest, ProvidersAndSiblingServersAreRevivedByAddressWithAllNewValues) {
  Exec(
      "INSERT INTO TSP(cntTSP, biTSPIPAddress, iEstablishCSTAMode, sTxt, bFlagDelete) "
      "VALUES (4, 3232235777.0, 1, 'old', 1)");
  Exec(
      "INSERT INTO Vantor(cntVantor, biVantorIPAddress, sTxt, bFlagDelete) "
      "VALUES (6, 3232235778.0, 'old', 1)");
  const int32_t tsp = InsertThrough<CTSPRecordSet>(db_, [](CTSPRecordSet& r) {
    r.m_biTSPIPAddress = 3232235777.0;
    r.m_iEstablishCSTAMode = 2;
    r.m_iEstablishCSTATimeOut = 30;
    r.m_bTrace = 1;
    r.m_sTxt = "new";
  });
  const int32_t vantor = InsertThrough<CVantorRecordSet>(db_, [](CVantorRecordSet& r) {
    r.m_biVantorIPAddress = 3232235778.0;
    r.m_bReceiveDeviceIdAsDialingNumber = 1;
    r.m_bSendDeviceIdAsDialingNumber = 1;
    r.m_sTxt = "new";
  });
  EXPECT_EQ(tsp, 4);
  EXPECT_EQ(vantor, 6);
  EXPECT_EQ(Query("SELECT cntTSP, iEstablishCSTAMode, iEstablishCSTATimeOut, bTrace, sTxt, "
                  "bFlagDelete, dtLastLocalModified FROM TSP"),
            (Rows{{"4", "2", "30", "1", "new", "0", NowStamp()}}));
  EXPECT_EQ(
      Query("SELECT cntVantor, bReceiveDeviceIdAsDialingNumber, bSendDeviceIdAsDialingNumber, "
            "sTxt, bFlagDelete FROM Vantor"),
      (Rows{{"6", "1", "1", "new", "0"}}));
}

TEST_F(TopologyTest, ServicesAreRevivedByAddressAndPortTogether) {
  Exec(
      "INSERT INTO Rodo(cntRodo, biRodoIPAddress, iRodoListenerPort, bFlagDelete) VALUES "
      "(5, 3232235777.0, 7001, 1)");
  const struct {
    int32_t port;
    bool revived;
  } cases[] = {{7002, false}, {7001, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    const int32_t key = InsertThrough<CRodoRecordSet>(db_, [&](CRodoRecordSet& r) {
      r.m_biRodoIPAddress = 3232235777.0;
      r.m_iRodoListenerPort = c.port;
    });
    EXPECT_EQ(key == 5, c.revived);
  }
  EXPECT_EQ(Query("SELECT cntRodo, iRodoListenerPort, bFlagDelete FROM Rodo ORDER BY 1"),
            (Rows{{"5", "7001", "0"}, {"6", "7002", "0"}}));
}

TEST_F(TopologyTest, ProvidersAreRevivedByTheirExactAddressOnly) {
  // Addresses that six decimals cannot tell apart.
  Exec(
      "INSERT INTO TSP(cntTSP, biTSPIPAddress, sTxt, bFlagDelete) VALUES "
      "(4, 0.0, 'zero', 1), (5, 1e-300, 'tiny', 1), (6, 0.1234568, 'near', 1)");
  const struct {
    double address;
    int32_t key;  // 0: a new row
  } cases[] = {{1e-300, 5}, {0.1234567, 0}, {0.0, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const int32_t key = InsertThrough<CTSPRecordSet>(db_, [&](CTSPRecordSet& r) {
      r.m_biTSPIPAddress = c.address;
      r.m_sTxt = "new";
    });
    if (c.key != 0) {
      EXPECT_EQ(key, c.key);
    } else {
      EXPECT_GT(key, 6);
    }
  }
  EXPECT_EQ(Query("SELECT cntTSP, sTxt, bFlagDelete FROM TSP ORDER BY 1"),
            (Rows{{"4", "new", "0"}, {"5", "new", "0"}, {"6", "near", "1"}, {"7", "new", "0"}}));
  // A number that no filter can hold is refused before anything is written.
  EXPECT_THROW(InsertThrough<CTSPRecordSet>(
                   db_, [](CTSPRecordSet& r) { r.m_biTSPIPAddress = std::nan(""); }),
               CDBException);
  EXPECT_EQ(Value("SELECT count(*) FROM TSP"), "4");
}

TEST_F(TopologyTest, ServicesAreRevivedUnderADecimalCommaLocale) {
  odbc::testing::DecimalCommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  Exec(
      "INSERT INTO Rodo(cntRodo, biRodoIPAddress, iRodoListenerPort, bFlagDelete) VALUES "
      "(5, 3232235777.0, 7001, 1)");
  CRodoRecordSet rs(&db_);
  rs.Open();
  rs.AddNew();
  rs.m_biRodoIPAddress = 3232235777.0;
  rs.m_iRodoListenerPort = 7001;
  EXPECT_EQ(rs.TwinFilter(),
            "bFlagDelete = 1 AND biRodoIPAddress = 3232235777.000000 AND iRodoListenerPort = 7001");
  rs.Update();
  EXPECT_EQ(rs.m_cntRodo, 5);
  EXPECT_EQ(Value("SELECT count(*) FROM Rodo"), "1");
}

TEST_F(TopologyTest, LinksAreRevivedByTheirPair) {
  Exec("INSERT INTO TSPRodoLink(cntTSPRodoLink, cntTSP, cntRodo, bFlagDelete) VALUES (8, 1, 5, 1)");
  Exec(
      "INSERT INTO VantorRodoLink(cntVantorRodoLink, cntVantor, cntRodo, bFlagDelete) "
      "VALUES (3, 2, 5, 1)");
  EXPECT_EQ(InsertThrough<CRodoLinkRecordSet>(db_,
                                              [](CRodoLinkRecordSet& r) {
                                                r.m_cntTSP = 1;
                                                r.m_cntRodo = 5;
                                              }),
            8);
  EXPECT_NE(InsertThrough<CRodoLinkRecordSet>(db_,
                                              [](CRodoLinkRecordSet& r) {
                                                r.m_cntTSP = 2;
                                                r.m_cntRodo = 5;
                                              }),
            8);
  EXPECT_EQ(InsertThrough<CVantorRodoLinkRecordSet>(db_,
                                                    [](CVantorRodoLinkRecordSet& r) {
                                                      r.m_cntVantor = 2;
                                                      r.m_cntRodo = 5;
                                                    }),
            3);
  EXPECT_EQ(Value("SELECT sum(bFlagDelete) FROM (SELECT bFlagDelete FROM TSPRodoLink UNION ALL "
                  "SELECT bFlagDelete FROM VantorRodoLink)"),
            "0");
}

TEST_F(TopologyTest, NodesAreRevivedByNodeNumber) {
  Exec("INSERT INTO Box(cntBox, iVNode, sBoxName, bFlagDelete) VALUES (3, 12, 'old', 1)");
  EXPECT_EQ(InsertThrough<CBoxRecordSet>(db_,
                                         [](CBoxRecordSet& r) {
                                           r.m_iVNode = 12;
                                           r.m_sBoxName = "Node 12";
                                         }),
            3);
  EXPECT_EQ(Query("SELECT sBoxName, bFlagDelete FROM Box"), (Rows{{"Node 12", "0"}}));
}

}  // namespace
}  // namespace config::testing
