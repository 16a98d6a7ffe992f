/*
 * Checks the views that join two or three configuration tables. The caller supplies the join in
 * m_strFilter, and Open appends the view's own condition that hides soft-deleted rows unless its
 * last argument turns that off. One shared set of rows serves all tests: each view is opened with
 * and without the condition, and the keys of the rows and the final filter text are compared.
 * Further tests cover columns that two tables share, repeated opening, a view without a condition,
 * and long texts.
 */
#include "TSP/Revi_3de/store/provider_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/tests/config_db_fixture.h"

namespace revi3de {
namespace {

using config::testing::ConfigDbTest;

// Node 1 is live, node 2 soft-deleted; each device table has a live row on node 1, a live row
// on node 2 and a soft-deleted row on node 1, each linked to provider 5 (the link of the live
// row on node 1 is soft-deleted for the trunk, so both conditions are seen).
class ProviderViewsTest : public ConfigDbTest {
 protected:
  // Keys are numbered by table, 101 for extensions, 201 for groups and so on, so a wrong row in a
  // result shows where it came from. Within each device table the last digit tells the case: 1
  // live, 2 on the deleted node, 3 deleted itself.
  void SetUp() override {
    ConfigDbTest::SetUp();
    Exec(
        "INSERT INTO Box(cntBox, iVNode, sBoxName, sIP, bFlagDelete) VALUES "
        "(1, 11, 'live', '10.0.0.1', 0), (2, 12, 'gone', '10.0.0.2', 1)");
    Exec(
        "INSERT INTO Extension(cntExtension, sExtensionId, cntBox, sName, sIP, bFlagDelete) "
        "VALUES (101, '100', 1, 'Anna', 'ext-ip', 0), (102, '200', 2, 'Bert', '', 0), "
        "(103, '300', 1, 'Cleo', '', 1)");
    Exec(
        "INSERT INTO ExtensionGroup(cntExtensionGroup, sExtensionId, cntBox, sName, iType, "
        "bFlagDelete) VALUES (201, '500', 1, 'G1', 7, 0), (202, '501', 2, 'G2', 0, 0), "
        "(203, '502', 1, 'G3', 0, 1)");
    Exec(
        "INSERT INTO ExtensionGroupMember(cntExtensionGroupMember, cntExtensionGroup, "
        "cntExtension, sType, cntBox) VALUES (301, 201, 101, '1', 1)");
    Exec(
        "INSERT INTO ACDGroup(cntACDGroup, sExtensionId, cntBox, sName, bFlagDelete) VALUES "
        "(401, '600', 1, 'A1', 0), (402, '601', 2, 'A2', 0), (403, '602', 1, 'A3', 1)");
    Exec(
        "INSERT INTO Trunk(cntTrunk, sTrunk, cntBox, iTrunk, iTransport, bFlagDelete) VALUES "
        "(501, '7801', 1, 32000, 2, 0), (502, '7802', 2, 1, 0, 0), (503, '7803', 1, 2, 0, 1)");
    Exec(
        "INSERT INTO ParkServerCallNumber(cntParkServerCallNumber, sCallNumber, cntBox, "
        "bFlagDelete) VALUES (601, '900', 1, 0), (602, '901', 2, 0), (603, '902', 1, 1)");
    // cntLink holds the key of a device, and iType says in which table: 0 extension, 1 trunk, 2
    // ACD group, 3 extension group, 4 park server number. Link 10, to trunk 501, is the one marked
    // as deleted.
    Exec(
        "INSERT INTO TSPLink(cntTSPLink, cntTsp, cntLink, iType, iFlag, bFlagDelete) VALUES "
        "(1, 5, 101, 0, 9, 0), (2, 5, 102, 0, 0, 0), (3, 5, 103, 0, 0, 0), "
        "(4, 5, 201, 3, 0, 0), (5, 5, 202, 3, 0, 0), (6, 5, 203, 3, 0, 0), "
        "(7, 5, 401, 2, 0, 0), (8, 5, 402, 2, 0, 0), (9, 5, 403, 2, 0, 0), "
        "(10, 5, 501, 1, 0, 1), (11, 5, 502, 1, 0, 0), (12, 5, 503, 1, 0, 0), "
        "(13, 5, 601, 4, 0, 0), (14, 5, 602, 4, 0, 0), (15, 5, 603, 4, 0, 0)");
  }

  // Opens the view with the filter and returns the filter it ended with and the rows' keys.
  template <class V, class Key>
  std::vector<int> Keys(const std::string& filter, bool noDeleteFilter, Key key,
                        std::string* finalFilter = nullptr) {
    // A new view for each call, because Open changes the filter and a reused view would carry the
    // condition along.
    V view(&db_);
    view.m_strFilter = filter;
    EXPECT_TRUE(view.Open(CRecordset::useDefaultType, nullptr, CRecordset::none, noDeleteFilter));
    // Taken after Open, since the appended condition is what the caller wants to see.
    if (finalFilter != nullptr) *finalFilter = view.m_strFilter;
    std::vector<int> keys;
    for (; !view.IsEOF(); view.MoveNext()) keys.push_back(key(view));
    // The filter sets no order, so the keys are sorted to make the comparison independent of the
    // order of the rows.
    std::sort(keys.begin(), keys.end());
    return keys;
  }

  // Opens the same join twice. The first time the deletion condition must follow the join after "
  // AND "; the second time noDeleteFilter is set, and the filter must end as it was given and let
  // all rows through.
  template <class V, class Key>
  void CheckView(const std::string& join, const char* condition, int fields, Key key,
                 std::vector<int> live, std::vector<int> all) {
    // Several views are checked in one test, so a failure message has to name the join it belongs
    // to.
    SCOPED_TRACE(join);
    // The number of bound columns is checked on a view that is not open, so it must be set by the
    // constructor.
    EXPECT_EQ(V(&db_).m_nFields, fields);
    std::string filter;
    EXPECT_EQ((Keys<V>(join, false, key, &filter)), live);
    EXPECT_EQ(filter, join + " AND " + condition);
    EXPECT_EQ((Keys<V>(join, true, key, &filter)), all);
    EXPECT_EQ(filter, join);
  }
};

// A device is hidden for either of two reasons: 102 is live but sits on the deleted node 2, and
// 103 is deleted itself. The other four device tables repeat the pattern, so one key of three is
// left in each.
TEST_F(ProviderViewsTest, BoxViewsHideDeletedNodesAndDevices) {
  CheckView<CExtBoxJoinRecordSet>(
      "Box.cntBox = Extension.cntBox", "Box.bFlagDelete = 0 AND Extension.bFlagDelete = 0", 45,
      [](CExtBoxJoinRecordSet& v) { return v.m_cntExtension; }, {101}, {101, 102, 103});
  CheckView<CGrpBoxJoinRecordSet>("Box.cntBox = ExtensionGroup.cntBox",
                                  "Box.bFlagDelete = 0 AND ExtensionGroup.bFlagDelete = 0", 28,
                                  [](CGrpBoxJoinRecordSet& v) { return v.m_cntExtensionGroup; },
                                  {201}, {201, 202, 203});
  CheckView<CACDGrpBoxJoinRecordSet>(
      "Box.cntBox = ACDGroup.cntBox", "Box.bFlagDelete = 0 AND ACDGroup.bFlagDelete = 0", 26,
      [](CACDGrpBoxJoinRecordSet& v) { return v.m_cntACDGroup; }, {401}, {401, 402, 403});
  CheckView<CTrkBoxJoinRecordSet>(
      "Box.cntBox = Trunk.cntBox", "Box.bFlagDelete = 0 AND Trunk.bFlagDelete = 0", 32,
      [](CTrkBoxJoinRecordSet& v) { return v.m_cntTrunk; }, {501}, {501, 502, 503});
  CheckView<CParkServerBoxJoinRecordSet>(
      "Box.cntBox = ParkServerCallNumber.cntBox",
      "Box.bFlagDelete = 0 AND ParkServerCallNumber.bFlagDelete = 0", 25,
      [](CParkServerBoxJoinRecordSet& v) { return v.m_cntParkServerCallNumber; }, {601},
      {601, 602, 603});
}

// These joins leave out the node table, so a device on the deleted node still appears: 102 is
// listed here although the box view hides it. What hides a row is its own mark or that of its
// link.
TEST_F(ProviderViewsTest, LinkViewsHideDeletedLinksAndDevices) {
  // The type belongs in the join: cntLink alone could also match a link that points into another
  // device table under the same key.
  CheckView<CExtJoinRecordSet>("TSPLink.cntLink = Extension.cntExtension AND TSPLink.iType = 0",
                               "TSPLink.bFlagDelete = 0 AND Extension.bFlagDelete = 0", 33,
                               [](CExtJoinRecordSet& v) { return v.m_cntExtension; }, {101, 102},
                               {101, 102, 103});
  CheckView<CGrpJoinRecordSet>(
      "TSPLink.cntLink = ExtensionGroup.cntExtensionGroup AND TSPLink.iType = 3",
      "TSPLink.bFlagDelete = 0 AND ExtensionGroup.bFlagDelete = 0", 16,
      [](CGrpJoinRecordSet& v) { return v.m_cntExtensionGroup; }, {201, 202}, {201, 202, 203});
  CheckView<CACDGrpJoinRecordSet>("TSPLink.cntLink = ACDGroup.cntACDGroup AND TSPLink.iType = 2",
                                  "TSPLink.bFlagDelete = 0 AND ACDGroup.bFlagDelete = 0", 14,
                                  [](CACDGrpJoinRecordSet& v) { return v.m_cntACDGroup; },
                                  {401, 402}, {401, 402, 403});
  // The opposite outcome to the other views: 501 is live but its link is deleted, 503 is deleted
  // while its link is live, and so 502 alone remains.
  CheckView<CTrkJoinRecordSet>("TSPLink.cntLink = Trunk.cntTrunk AND TSPLink.iType = 1",
                               "TSPLink.bFlagDelete = 0 AND Trunk.bFlagDelete = 0", 20,
                               [](CTrkJoinRecordSet& v) { return v.m_cntTrunk; }, {502},
                               {501, 502, 503});
  CheckView<CParkServerJoinRecordSet>(
      "TSPLink.cntLink = ParkServerCallNumber.cntParkServerCallNumber AND TSPLink.iType = 4",
      "TSPLink.bFlagDelete = 0 AND ParkServerCallNumber.bFlagDelete = 0", 16,
      [](CParkServerJoinRecordSet& v) { return v.m_cntParkServerCallNumber; }, {601, 602},
      {601, 602, 603});
}

// Columns that occur in both tables are bound to members that carry the table's name. The rows
// hold different values in them, so a mix-up of the two columns would show.
TEST_F(ProviderViewsTest, ColumnsOfTheTwoTablesKeepTheirOwnValues) {
  CExtBoxJoinRecordSet view(&db_);
  // The second term narrows the join to extension 101, so the current row is known without
  // sorting.
  view.m_strFilter = "Box.cntBox = Extension.cntBox AND Extension.cntExtension = 101";
  ASSERT_TRUE(view.Open());
  ASSERT_FALSE(view.IsEOF());
  EXPECT_EQ(view.m_Box_cntBox, 1);
  EXPECT_EQ(view.m_iVNode, 11);
  EXPECT_EQ(view.m_sBoxName, "live");
  EXPECT_EQ(view.m_Box_sIP, "10.0.0.1");
  EXPECT_EQ(view.m_Extension_sIP, "ext-ip");
  EXPECT_EQ(view.m_sName, "Anna");

  CGrpJoinRecordSet grp(&db_);
  grp.m_strFilter = "TSPLink.cntLink = ExtensionGroup.cntExtensionGroup AND TSPLink.iType = 3";
  ASSERT_TRUE(grp.Open());
  // 7 is the type stored with group 201 and 3 the type of its link; both columns are called iType.
  EXPECT_EQ(grp.m_ExtensionGroup_iType, 7);
  EXPECT_EQ(grp.m_TSPLink_iType, 3);

  CTrkJoinRecordSet trk(&db_);
  trk.m_strFilter = "TSPLink.cntLink = Trunk.cntTrunk AND TSPLink.iType = 1";
  // The deletion condition has to be off, because the link of trunk 501 is soft-deleted and the
  // row would be hidden.
  ASSERT_TRUE(trk.Open(CRecordset::useDefaultType, nullptr, CRecordset::none, true));
  EXPECT_EQ(trk.m_iTrunk, 32000);
  EXPECT_EQ(trk.m_iTransport, 2);
  // The copy holds the columns, on no connection.
  CTrkJoinRecordSet copy(trk);
  // Read from the copy without opening it: the values were taken over from the current row, while
  // the connection was not.
  EXPECT_EQ(copy.m_sTrunk, "7801");
  EXPECT_FALSE(copy.IsOpen());
}

// With no filter given, the condition stands alone and has no leading AND. Open edits the member
// for good and Close does not restore it, so the second Open appends the condition once more. The
// repetition does not change which rows match, but the text grows with each opening.
TEST_F(ProviderViewsTest, OpeningTwiceAppendsTheConditionAgainAndEmptyFiltersTakeItAlone) {
  CACDGrpBoxJoinRecordSet view(&db_);
  ASSERT_TRUE(view.Open());
  EXPECT_EQ(view.m_strFilter, "Box.bFlagDelete = 0 AND ACDGroup.bFlagDelete = 0");
  view.Close();
  ASSERT_TRUE(view.Open());
  EXPECT_EQ(view.m_strFilter,
            "Box.bFlagDelete = 0 AND ACDGroup.bFlagDelete = 0 AND Box.bFlagDelete = 0 AND "
            "ACDGroup.bFlagDelete = 0");
}

// This view joins three tables and adds nothing to the filter, so deleted members, groups or
// extensions are left to the caller's own terms.
TEST_F(ProviderViewsTest, MulapMembersHaveNoConditionOfTheirOwn) {
  CAllMulapGroupMembers view(&db_);
  EXPECT_EQ(view.m_nFields, 47);
  // Both links of the member row are needed: one leads to its group, the other to its extension.
  // The single member row 301 then gives exactly one result, group 500 with extension 100.
  view.m_strFilter =
      "ExtensionGroupMember.cntExtensionGroup = ExtensionGroup.cntExtensionGroup AND "
      "ExtensionGroupMember.cntExtension = Extension.cntExtension AND sType = '1'";
  ASSERT_TRUE(view.Open());
  EXPECT_EQ(view.m_strFilter.find("bFlagDelete"), std::string::npos);
  ASSERT_FALSE(view.IsEOF());
  EXPECT_EQ(view.m_Extension_sExtensionId, "100");
  EXPECT_EQ(view.m_ExtensionGroup_sExtensionId, "500");
  EXPECT_EQ(view.m_ExtensionGroupMember_cntExtension, 101);
  view.MoveNext();
  EXPECT_TRUE(view.IsEOF());
}

// 300 letters are stored and 255 arrive, and the opening and reading still succeed.
TEST_F(ProviderViewsTest, TextsLongerThan255AreCut) {
  Exec("UPDATE Extension SET sName = '" + std::string(300, 'n') + "' WHERE cntExtension = 101");
  CExtJoinRecordSet view(&db_);
  view.m_strFilter = "TSPLink.cntLink = Extension.cntExtension AND Extension.cntExtension = 101";
  ASSERT_TRUE(view.Open());
  ASSERT_FALSE(view.IsEOF());
  EXPECT_EQ(std::string(view.m_sName), std::string(255, 'n'));
  // The flag of link 1 still reads as 9, so cutting the text does not disturb this column of the
  // same row.
  EXPECT_EQ(view.m_iFlag, 9);
}

}  // namespace
}  // namespace revi3de
