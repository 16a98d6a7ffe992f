// Saving the provider's store to the configuration database, and the round trip through it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "TSP/Revi_3de/store/tests/store_db_fixture.h"
#include "config/tests/rodo_config_fixture.h"
#include "platform/event_log.h"
#include "testing/support/plugin_install.h"

namespace revi3de::testing {
namespace {

using config::testing::Rows;

// A provider row with one extension and one trunk linked, on box 11, and one node.
class SaveTest : public StoreDbTest {
 protected:
  // The rows go in before Load, so the store starts out in step with the database. The tests
  // address the stations by list index, in the order the links are added: 0 is the neutral line, 1
  // the extension, 2 the trunk.
  void SetUp() override {
    StoreDbTest::SetUp();
    tsp_ = AddProviderRow();
    box_ = AddBox(11, "eleven", "10.0.0.11");
    const std::string box = std::to_string(box_);
    ext_ = Insert("INSERT INTO Extension(sExtensionId, sName, cntBox) VALUES ('1000', 'Anna', " +
                  box + ")");
    trunk_ = Insert("INSERT INTO Trunk(sTrunk, cntBox) VALUES ('7801', " + box + ")");
    // Link 0 names no device row and marks the neutral line, which is why two devices give three
    // stations below.
    neutral_ = AddLink(tsp_, 0, 0);
    extLink_ = AddLink(tsp_, ext_, 0, 1);
    trunkLink_ = AddLink(tsp_, trunk_, 1, 2);
    rodo_ = Insert("INSERT INTO Rodo(biRodoIPAddress, iRodoListenerPort, cntBox) VALUES "
                   "(167772171.0, 8001, " + box + ")");
    rodoLink_ = Insert("INSERT INTO TSPRodoLink(cntTSP, cntRodo) VALUES (" +
                       std::to_string(tsp_) + ", " + std::to_string(rodo_) + ")");
    ASSERT_TRUE(store_.Load());
    ASSERT_EQ(store_.StationCount(), 3);
    ASSERT_EQ(store_.NodeCount(), 1);
  }

  // Every table a save writes, as text.
  std::string Tables() const {
    // Ordering by rowid makes two dumps comparable as plain text. TSP has to stay first in the
    // list, because one test cuts a dump at the "TSPLink:" heading to leave the provider row out.
    std::string out;
    for (const char* table : {"TSP", "TSPLink", "Extension", "Trunk", "ExtensionGroup",
                              "ACDGroup", "TSPRodoLink", "Rodo", "Box"}) {
      out += std::string(table) + ":\n";
      for (const auto& row : Query(std::string("SELECT * FROM ") + table + " ORDER BY rowid")) {
        for (const auto& v : row) out += v + "|";
        out += "\n";
      }
    }
    return out;
  }

  TestStore store_;
  // These are database keys, not list indexes. A station has two of them: the key of its device
  // row and the key of the TSPLink row that ties that device to the provider.
  int64_t tsp_ = 0, box_ = 0, ext_ = 0, trunk_ = 0, neutral_ = 0, extLink_ = 0, trunkLink_ = 0;
  int64_t rodo_ = 0, rodoLink_ = 0;
};

TEST_F(SaveTest, TheProviderRowTakesEverySetting) {
  ZevoSettings& s = store_.m_settings;
  s.System = 2;
  s.Port = 3;
  s.PassWord = "111222";
  s.CSTAUser = "NEWUSER";
  s.IPaddress00 = 0xC0A80105;
  s.CreateTimerThreadTimeOut = 21000;
  s.ReleaseDispatchThreadTimeOut = 3500;
  s.EstablishCSTAMode = 0;
  // The queue percentages are members of the store itself and not of its settings, yet they land
  // in the same provider row.
  store_.m_dwAsn1QueueMaxQueryPercentage = 44;
  ASSERT_TRUE(store_.Save(TRUE));
  // Save(TRUE) closes the database when it is done and leaves the pointer null.
  EXPECT_EQ(store_.m_pDatabase, nullptr);
  EXPECT_EQ(Query("SELECT cntTSP, iSystem, byLink, sPassword, sCSTAUser, biPABXIPAddress, "
                  "iCreateTimerThreadTimeOut, iReleaseDispatchThreadTimeOut, iEstablishCSTAMode, "
                  "dMaxQueryPercentage, dtLastLocalModified FROM TSP"),
            (Rows{{std::to_string(tsp_), "2", "3", "111222", "NEWUSER", "3232235781.0", "21000",
                   "3500", "0", "44", NowStamp()}}));
  // With System 3 the link is TCP whatever Port said.
  s.System = 3;
  ASSERT_TRUE(store_.Save(FALSE));
  // Port was still 3 from the first save. Save puts the 9 into the settings in memory as well as
  // into byLink, so the two agree afterwards.
  EXPECT_EQ(s.Port, 9u);
  EXPECT_NE(store_.m_pDatabase, nullptr);  // left open when not asked to close
  EXPECT_EQ(Value("SELECT byLink FROM TSP"), "9");
}

TEST_F(SaveTest, TheProviderRowStoresTheVersionOfTheInstalledModule) {
  // Without the module there is no version to store.
  ASSERT_TRUE(store_.Save(TRUE));
  // COALESCE turns a NULL into an empty text, so the check accepts either form of "no version".
  EXPECT_EQ(Value("SELECT COALESCE(sVersion, '') FROM TSP"), "");
  // The built module, installed where the telephony service loads it from, carries its own.
  const std::string installed =
      zudazad::testing::InstallIntoPluginDirectory(REVI3DE_MODULE_FILE, "Revi_3de.tsp");
  EXPECT_EQ(CZevoReg::GetFileVersionString("Revi_3de.tsp"), REVI3DE_VERSION_TEXT);
  ASSERT_TRUE(store_.Save(TRUE));
  EXPECT_EQ(Value("SELECT sVersion FROM TSP"), REVI3DE_VERSION_TEXT);
  // The installed copy is a file outside the database and would outlast the test, whose first half
  // needs the module to be absent.
  std::filesystem::remove(installed);
}

TEST_F(SaveTest, ANewExtensionStationCreatesItsExtensionRowAndLink) {
  // Index -1 appends a station instead of changing one. The returned pointer is read again after
  // the save, so Save has to keep the same object in the list.
  CStation* added = store_.SetStation(-1, "2000", "Bert", 7);
  ASSERT_TRUE(store_.Save(TRUE));
  const std::string key = Value("SELECT cntExtension FROM Extension WHERE sExtensionId = '2000'");
  ASSERT_FALSE(key.empty());
  EXPECT_EQ(Value("SELECT sName FROM Extension WHERE cntExtension = " + key), "Bert");
  EXPECT_EQ(Query("SELECT cntTsp, iType, iFlag, bFlagDelete FROM TSPLink WHERE cntLink = " + key),
            (Rows{{std::to_string(tsp_), "0", "7", "0"}}));
  // Save writes the keys of the new rows back into the station, which ties the object to its
  // extension and link rows from then on.
  EXPECT_EQ(std::to_string(added->cntLink), key);
  EXPECT_EQ(std::to_string(added->cntTSPLink),
            Value("SELECT cntTSPLink FROM TSPLink WHERE cntLink = " + key));
  EXPECT_FALSE(added->bModified);
  // An existing extension is linked, not duplicated.
  store_.SetStation(-1, "1000", "Anna", 0);
  ASSERT_TRUE(store_.Save(TRUE));
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Extension WHERE sExtensionId = '1000'"), "1");
  // One link comes from SetUp and one from this save. Stations are not merged by number, so two of
  // them may share one extension row.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM TSPLink WHERE iType = 0 AND cntLink = " +
                  std::to_string(ext_)),
            "2");
}

TEST_F(SaveTest, NewStationsOfTheOtherKindsLinkTheirRowOrMinusOne) {
  const std::string box = std::to_string(box_);
  const int64_t group =
      Insert("INSERT INTO ExtensionGroup(sExtensionId, cntBox) VALUES ('500', " + box + ")");
  const int64_t acd = Insert("INSERT INTO ACDGroup(sExtensionId, cntBox) VALUES ('600', " + box + ")");
  // The link is the expected cntLink: the key of the row that already carries the number, or -1
  // where no such row exists.
  struct Case {
    const char* id;
    int type;
    int64_t link;
  } cases[] = {{"7802", 1, -1}, {"7801", 1, trunk_}, {"500", 3, group}, {"501", 3, -1},
               {"600", 2, acd},   {"601", 2, -1}};
  // Every pass saves, so the stations of earlier passes are no longer marked modified and only the
  // new one is left to link.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CStation* station = store_.SetStation(-1, c.id, "x", 0);
    // SetStation takes no type, so it is set on the object before the save. The type decides which
    // table the number is looked up in: 1 is Trunk, 2 ACDGroup, 3 ExtensionGroup.
    station->iType = c.type;
    ASSERT_TRUE(store_.Save(TRUE));
    // A number without a row still gets its link row, with -1 in it. That keeps it apart from the
    // neutral line, whose link is 0.
    EXPECT_EQ(station->cntLink, c.link);
    EXPECT_EQ(Query("SELECT cntLink, iType FROM TSPLink WHERE cntTSPLink = " +
                    std::to_string(station->cntTSPLink)),
              (Rows{{std::to_string(c.link), std::to_string(c.type)}}));
  }
  // No trunk, group or ACD group row is made up for a number that has none.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Trunk"), "1");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM ExtensionGroup"), "1");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM ACDGroup"), "1");
}

TEST_F(SaveTest, ChangedStationsUpdateTheirDeviceAndLinkRows) {
  store_.SetStation(1, "1000", "Anna Maria", 9);  // the extension: renamed, new flag
  // The trunk row is found through the station's key and not its number, so 7801 becomes 7809 in
  // the same row and no second trunk appears.
  store_.SetStation(2, "7809", "Trunk-7809", 2);  // the trunk: new number
  ASSERT_TRUE(store_.Save(TRUE));
  EXPECT_EQ(Query("SELECT sExtensionId, sName, dtLastLocalModified FROM Extension"),
            (Rows{{"1000", "Anna Maria", NowStamp()}}));
  EXPECT_EQ(Value("SELECT iFlag FROM TSPLink WHERE cntTSPLink = " + std::to_string(extLink_)),
            "9");
  EXPECT_EQ(Query("SELECT cntTrunk, sTrunk FROM Trunk"),
            (Rows{{std::to_string(trunk_), "7809"}}));
  // Unchanged stations write nothing.
  const std::string before = Tables();
  // The clock moves on so that a row written again without need would show up by its new time
  // stamp.
  SetNow(now_ + 100);
  ASSERT_TRUE(store_.Save(TRUE));
  const std::string after = Tables();
  // The provider row stands ahead of the "TSPLink:" heading and is cut off, so it is free to take
  // the new time. The tables from TSPLink on must match character for character.
  EXPECT_EQ(after.substr(after.find("TSPLink:")), before.substr(before.find("TSPLink:")));
}

TEST_F(SaveTest, OnlyTheFirstModifiedNeutralLineIsWritten) {
  store_.SetStationFlag(0, 4);
  CStation* second = store_.SetStation(-1, "", "", 0);
  // Setting the link to 0 by hand turns the new station into a second neutral line, which
  // SetStation has already marked modified.
  second->cntLink = 0;
  ASSERT_TRUE(store_.Save(TRUE));
  EXPECT_EQ(Query("SELECT cntTSPLink, iFlag FROM TSPLink WHERE cntLink = 0 AND bFlagDelete = 0"),
            (Rows{{std::to_string(neutral_), "4"}}));
  // The save succeeds but passes the second line over: it keeps its modified mark and its link key
  // of -1, so it has no row.
  EXPECT_TRUE(second->bModified);
  EXPECT_EQ(second->cntTSPLink, -1);
}

TEST_F(SaveTest, AnEmptyStationListGetsANeutralLine) {
  // This store is never loaded, so its station list is empty and it does not know the key of its
  // provider row yet.
  TestStore fresh;
  fresh.m_dwTSPIPAddress = 0x0A000001;
  ASSERT_TRUE(fresh.Save(TRUE));
  ASSERT_EQ(fresh.StationCount(), 1);
  // The neutral line stands in the list but is not counted as a configured station, hence one
  // station in the list and 0 here.
  EXPECT_EQ(fresh.m_settings.NumStations, 0);
  const std::string key = Value("SELECT cntTSP FROM TSP WHERE biTSPIPAddress = 167772161");
  EXPECT_EQ(std::to_string(fresh.m_cntTSP), key);
  EXPECT_EQ(Query("SELECT cntTSPLink, cntLink, iType FROM TSPLink WHERE cntTsp = " + key),
            (Rows{{std::to_string(fresh.GetStation(0)->cntTSPLink), "0", "0"}}));
}

TEST_F(SaveTest, RemovedStationsAndNodesLoseTheirLinkRows) {
  // Removing only takes the station out of the list and remembers it in m_removedStations. Its
  // link row is marked at the next save, which then empties the list of removals.
  store_.RemoveStation(2);  // the trunk
  store_.RemoveNode(0);
  ASSERT_TRUE(store_.Save(TRUE));
  // Save clears the link's iFlag together with setting the delete mark.
  EXPECT_EQ(Query("SELECT bFlagDelete, iFlag FROM TSPLink WHERE cntTSPLink = " +
                  std::to_string(trunkLink_)),
            (Rows{{"1", "0"}}));
  EXPECT_EQ(Value("SELECT bFlagDelete FROM TSPRodoLink WHERE cntTSPRodoLink = " +
                  std::to_string(rodoLink_)),
            "1");
  EXPECT_TRUE(store_.m_removedStations.empty());
  EXPECT_TRUE(store_.m_removedNodes.empty());
  EXPECT_EQ(store_.NodeCount(), 0);
  // The rows stay, soft-deleted: the trunk itself is untouched.
  EXPECT_EQ(Value("SELECT bFlagDelete FROM Trunk"), "0");
}

TEST_F(SaveTest, NodesAreAddedAndMovedWithTheirBoxAndDispatcherRows) {
  // A node moved to a V-node that has no box yet (SetNode at index 0 would insert a node).
  CNodeIDInfo* moved = store_.GetNodeInfo(0);
  moved->nVNodeID = 12;
  moved->dwIPAddress = 0x0A00000C;
  moved->dwIPPort = 8002;
  // The fields were changed directly and not through SetNode, so the test has to set the modified
  // mark itself.
  moved->bModified = TRUE;
  // A new node on the existing box.
  CNodeIDInfo* added = store_.SetNode(-1, 11, 0x0A00000D, 8003);
  ASSERT_TRUE(store_.Save(TRUE));
  const std::string box12 = Value("SELECT cntBox FROM Box WHERE iVNode = 12");
  ASSERT_FALSE(box12.empty());
  // The move changes the existing dispatcher row in place: the key stays, while address, port and
  // box are new.
  EXPECT_EQ(Query("SELECT biRodoIPAddress, iRodoListenerPort, cntBox FROM Rodo WHERE cntRodo = " +
                  std::to_string(rodo_)),
            (Rows{{"167772172.0", "8002", box12}}));
  EXPECT_EQ(Query("SELECT biRodoIPAddress, iRodoListenerPort, cntBox FROM Rodo WHERE cntRodo = " +
                  std::to_string(added->cntRodo)),
            (Rows{{"167772173.0", "8003", std::to_string(box_)}}));
  EXPECT_EQ(Query("SELECT cntTSP, cntRodo FROM TSPRodoLink WHERE cntTSPRodoLink = " +
                  std::to_string(added->cntTSPRodoLink)),
            (Rows{{std::to_string(tsp_), std::to_string(added->cntRodo)}}));
  EXPECT_FALSE(added->bModified);
  EXPECT_FALSE(store_.GetNodeInfo(0)->bModified);
  EXPECT_EQ(store_.NodeCount(), 2);
  // Reloaded, both nodes come back with their boxes.
  TestStore again;
  // A second store can only know what reached the database, so this checks the rows and not the
  // memory of the store that saved them.
  ASSERT_TRUE(again.Load());
  ASSERT_EQ(again.NodeCount(), 2);
  EXPECT_EQ(again.GetNodeInfo(0)->nVNodeID, 12);
  EXPECT_EQ(again.GetNodeInfo(1)->nVNodeID, 11);
  EXPECT_EQ(again.GetNodeInfo(1)->dwIPPort, 8003u);
}

// The running provider's side of the UI callback: the blocks it was handed.
std::vector<DWORD> g_notified_station_counts;
// Stands in for the provider. It checks the size before it reads the buffer as a configuration
// block, and it copies the count out because the block is freed once the callback returns. A
// result of 0 keeps NotifyTspConfigChange from tracing an error.
LONG RecordBlock(DWORD_PTR, DWORD, LPVOID params, DWORD size) {
  if (size == sizeof(ZEVO_CFG_t)) {
    g_notified_station_counts.push_back(static_cast<ZEVO_CFG_t*>(params)->dwNumStations);
  }
  return 0;
}

TEST_F(SaveTest, ASaveThatFailsLeavesTheDatabaseAndTheStoreAsTheyWere) {
  // A plain function pointer carries no state, so the counts live in a global that has to be
  // emptied before use.
  g_notified_station_counts.clear();
  store_.SetUICallback(&RecordBlock, 42);
  store_.SetStation(1, "1000", "Anna Maria", 9);
  CStation* added = store_.SetStation(-1, "3000", "Carl", 0);
  // The name of 300 characters makes the save fail. It belongs to the last station in the list, so
  // changes that would succeed on their own have to be held back with it.
  CStation* tooLong = store_.SetStation(-1, "4000", std::string(300, 'x').c_str(), 0);
  store_.RemoveStation(2);
  CNodeIDInfo* node = store_.SetNode(-1, 13, 0x0A00000E, 8004);
  store_.m_settings.CSTAUser = "CHANGED";
  const std::string before = Tables();
  // Taken after the edits, so a failed save must keep them pending and not fall back to the state
  // that was loaded.
  const std::string storeBefore = store_.Dump();
  platform::EventLogCapture events;

  EXPECT_FALSE(store_.Save(TRUE));
  EXPECT_EQ(Tables(), before);
  EXPECT_EQ(store_.Dump(), storeBefore);
  EXPECT_TRUE(added->bModified);
  // The link key must stay -1 as well. A key kept from an undone insert would name a row that does
  // not exist, and the next save could not tell that the station still needs one.
  EXPECT_EQ(added->cntTSPLink, -1);
  EXPECT_EQ(node->cntTSPRodoLink, -1);
  EXPECT_EQ(store_.m_removedStations.size(), 1u);
  EXPECT_TRUE(Traced("Revi_3de DBA: Database Exception:\n"));
  bool reported = false;
  // One record with this id is enough; other events may be logged beside it.
  for (const auto& e : events.Records()) reported = reported || e.id == 1025;
  EXPECT_TRUE(reported);
  // The running provider still hears of the store's configuration: the extension and the two
  // new stations (the removed trunk and the neutral line are not in the block).
  EXPECT_EQ(g_notified_station_counts, std::vector<DWORD>{3});

  // Mended, the same save goes through whole.
  tooLong->StationName = "Dora";
  ASSERT_TRUE(store_.Save(TRUE));
  EXPECT_EQ(Value("SELECT sName FROM Extension WHERE sExtensionId = '1000'"), "Anna Maria");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Extension WHERE sExtensionId IN ('3000', '4000')"), "2");
  EXPECT_EQ(Value("SELECT bFlagDelete FROM TSPLink WHERE cntTSPLink = " +
                  std::to_string(trunkLink_)),
            "1");
  EXPECT_EQ(Value("SELECT sCSTAUser FROM TSP"), "CHANGED");
  EXPECT_NE(node->cntTSPRodoLink, -1);
}

TEST_F(SaveTest, ASaveWithoutItsDatabaseIsAFailedSave) {
  std::remove(path_.c_str());
  store_.SetStation(-1, "3000", "Carl", 0);
  EXPECT_FALSE(store_.Save(TRUE));
  // Index 3 is the new station, after the three from SetUp. It stays marked, so its change is not
  // taken for saved.
  EXPECT_TRUE(store_.GetStation(3)->bModified);
}

// The service configuration writes its rows, the provider's tables are added, and the store
// that loads them saves and loads back to the same store.
class RoundTripTest : public StoreDbTest {
 protected:
  // The configuration blocks of both stores, octet for octet.
  static bool SameBlock(CZevoReg& a, CZevoReg& b) {
    // The blocks live on the heap because each takes 279772 bytes, a lot for a stack frame.
    auto blockA = std::make_unique<ZEVO_CFG_t>();
    auto blockB = std::make_unique<ZEVO_CFG_t>();
    a.GetConfigStructure(blockA.get());
    b.GetConfigStructure(blockB.get());
    // Comparing raw memory works because GetConfigStructure zeroes the block before filling it.
    // Without that, the octets behind a short text's terminator could differ between equal stores.
    return std::memcmp(blockA.get(), blockB.get(), sizeof(ZEVO_CFG_t)) == 0;
  }
};

TEST_F(RoundTripTest, SavingAndLoadingAgainGivesTheSameStore) {
  config::testing::HostConfig service;  // 192.168.1.10
  service.Load();
  ASSERT_EQ(service.m_bConfigLoaded, 1);
  for (int vnode : {21, 22}) {
    CNodeInfo node;
    node.iVNode = vnode;
    node.sBoxName = vnode == 21 ? "North" : "South";
    node.dwIPAddress = 0x0A000100u + static_cast<DWORD>(vnode);
    node.iIPPort = 7001;
    node.iRodoListenerPort = 8000 + vnode;
    ASSERT_TRUE(service.SetNode(node));
  }
  ASSERT_TRUE(service.Save(nullptr));
  const std::string north = Value("SELECT cntBox FROM Box WHERE iVNode = 21");
  const std::string south = Value("SELECT cntBox FROM Box WHERE iVNode = 22");
  ASSERT_FALSE(north.empty());
  ASSERT_FALSE(south.empty());

  const int64_t tsp = AddProviderRow(
      "iSystem, byLink, sPassword, sCSTAUser, iCreateDispatchThreadTimeOut, "
      "iReleaseDispatchThreadTimeOut, iCreateTimerThreadTimeOut, iReleaseTimerThreadTimeOut, "
      "iEstablishCSTATimeOut, iEstablishCSTAMode, sTrunkLow, sTrunkHigh, dMaxInvokePercentage",
      "5, 9, '424242', 'TAPIUSER', 21000, 4000, 22000, 5000, 30, 1, '7801', '7899', 80");
  for (const std::string& box : {north, south}) {
    // The service's save has already written one dispatcher row for each box; here they are only
    // linked to the provider.
    const std::string rodo = Value("SELECT cntRodo FROM Rodo WHERE cntBox = " + box);
    Exec("INSERT INTO TSPRodoLink(cntTSP, cntRodo) VALUES (" + std::to_string(tsp) + ", " + rodo +
         ")");
  }
  const int64_t anna = Insert("INSERT INTO Extension(sExtensionId, sName, sVuveNumber, cntBox) "
                              "VALUES ('1000', 'Anna', 'v1', " + north + ")");
  const int64_t bert = Insert("INSERT INTO Extension(sExtensionId, sName, cntBox) VALUES "
                              "('2000', 'Bert', " + south + ")");
  const int64_t group = Insert("INSERT INTO ExtensionGroup(sExtensionId, sName, cntBox) VALUES "
                               "('500', 'Team', " + north + ")");
  const int64_t acd = Insert("INSERT INTO ACDGroup(sExtensionId, sName, cntBox) VALUES ('600', "
                             "'Hotline', " + south + ")");
  const int64_t trunk = Insert("INSERT INTO Trunk(sTrunk, cntBox, iTransport) VALUES ('7801', " +
                               north + ", 1)");
  Exec("INSERT INTO ExtensionGroupMember(cntExtensionGroup, cntExtension, sType, cntBox) VALUES "
       "(" + std::to_string(group) + ", " + std::to_string(bert) + ", '1', " + north + ")");
  Exec("INSERT INTO Annoucement(iIndex, sCallNumber, cntBox, cntExtension) VALUES (1, '', " +
       north + ", " + std::to_string(anna) + ")");
  AddLink(tsp, 0, 0);
  // The first pair fixes the element type for the braces after it. The types are 0 extension, 1
  // trunk, 2 ACD group and 3 extension group, and with the neutral line above this makes six
  // stations.
  for (auto [link, type] : {std::pair{anna, 0}, {bert, 0}, {group, 3}, {acd, 2}, {trunk, 1}}) {
    AddLink(tsp, link, type, type + 1);
  }

  TestStore first;
  ASSERT_TRUE(first.Load());
  ASSERT_EQ(first.StationCount(), 6);
  ASSERT_EQ(first.NodeCount(), 2);
  EXPECT_EQ(first.GetNodeInfo(0)->sBoxName, "North");
  EXPECT_EQ(first.GetNodeInfo(1)->dwIPPort, 8022u);
  EXPECT_EQ(first.m_settings.PassWord, "424242");
  // The answer comes through the member row: group 500 has Bert as its member, so his number 2000
  // is returned.
  EXPECT_EQ(first.FindVirtualGroupMember("500"), "2000");
  // Saved without any edit, so a difference in the second store can only come from saving or
  // loading.
  ASSERT_TRUE(first.Save(TRUE));
  TestStore second;
  ASSERT_TRUE(second.Load());
  EXPECT_EQ(second.Dump(), first.Dump());
  // The dump compares the stores, the block what the running provider would be handed.
  EXPECT_TRUE(SameBlock(first, second));

  // Changed, saved and loaded: the changes come back, and another round gives the same store.
  second.SetStation(-1, "3000", "Carl", 0);
  second.SetStation(1, "1000", "Anna Maria", 7);
  // The service wrote boxes for V-nodes 21 and 22 only, so this save has to make one for 23 before
  // the node can load with its V-node.
  second.SetNode(1, 23, 0x0A000117u, 8023);
  second.m_settings.ReleaseTimerThreadTimeOut = 6000;
  ASSERT_TRUE(second.Save(TRUE));
  TestStore third;
  ASSERT_TRUE(third.Load());
  // Looked up by number, so the check does not depend on where the station stands after loading.
  const int anna_maria = third.FindStationByID("1000");
  EXPECT_EQ(third.GetStationName(anna_maria), "Anna Maria");
  EXPECT_EQ(third.GetStationFlag(anna_maria), 7u);
  EXPECT_NE(third.FindStationByID("3000"), -1);
  EXPECT_EQ(third.GetNodeVNode(1), 23);
  EXPECT_EQ(third.m_settings.ReleaseTimerThreadTimeOut, 6000u);
  ASSERT_TRUE(third.Save(TRUE));
  TestStore fourth;
  ASSERT_TRUE(fourth.Load());
  EXPECT_EQ(fourth.Dump(), third.Dump());
  EXPECT_TRUE(SameBlock(third, fourth));
}

}  // namespace
}  // namespace revi3de::testing
