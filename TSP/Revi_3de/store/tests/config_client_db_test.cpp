// The engine's client of the configuration store against a store loaded from a real
// configuration database.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TSP/Revi_3de/store/config_client.h"
#include "TSP/Revi_3de/store/config_store.h"
#include "TSP/Revi_3de/store/tests/store_db_fixture.h"

namespace revi3de::testing {
namespace {

// Drives the configuration client against a store filled from database rows, and checks the block
// it builds, its lookups, a flag written back and the state after a reload. The client is given
// Source, a plain function without arguments, so the fixture's database and registry reach it
// through these two pointers. SetUp must set them before anything calls Source, which dereferences
// both, and TearDown clears them after the client has let go of its instance.
TestStore* g_database = nullptr;
COLMReg* g_registry = nullptr;
CZevoReg* Source() { return SelectConfigStore(*g_database, *g_registry); }

// Holds a copy of the block handed to the evaluator, so a test can look at it after OnConfigChange
// has returned without depending on the pointer's lifetime.
ZEVO_CFG_t g_evaluated;
BOOL Evaluate(ZEVO_CFG_t* block, DWORD) {
  std::memcpy(&g_evaluated, block, sizeof g_evaluated);
  return TRUE;
}

// Builds one provider with two boxes, 11 and 12, and links an extension, an ACD group, an
// extension group and a trunk to it. The tests' expected station order and box numbers come from
// these rows, so a change here shifts them.
class ClientDbTest : public StoreDbTest {
 protected:
  void SetUp() override {
    StoreDbTest::SetUp();
    // The engine's block is a global that outlives a single test, so what an earlier test left in
    // it is wiped.
    std::memset(&dadi32Config, 0, sizeof dadi32Config);
    g_database = &database_;
    g_registry = &registry_;
    tsp_ = AddProviderRow("iSystem, iEstablishCSTA, iEstablishCSTATimeOut, iEstablishCSTAMode",
                          "3, 10, 24, 1");
    box1_ = std::to_string(AddBox(11, "one", "10.0.0.1"));
    box2_ = std::to_string(AddBox(12, "two", "10.0.0.2"));
    ext_ = Insert("INSERT INTO Extension(sExtensionId, sName, cntBox) VALUES ('1000', 'Anna', " +
                  box1_ + ")");
    // Extension 1001 gets no link to the provider. It is therefore not among the four stations and
    // turns up only as the member of group 500.
    member_ = Insert(
        "INSERT INTO Extension(sExtensionId, sName, cntBox) VALUES ('1001', "
        "'Bert', " +
        box2_ + ")");
    acd_ = Insert("INSERT INTO ACDGroup(sExtensionId, sName, cntBox) VALUES ('600', 'Hotline', " +
                  box1_ + ")");
    group_ = Insert(
        "INSERT INTO ExtensionGroup(sExtensionId, sName, cntBox) VALUES ('500', "
        "'Team', " +
        box2_ + ")");
    Exec(
        "INSERT INTO ExtensionGroupMember(cntExtensionGroup, cntExtension, sType, cntBox) VALUES "
        "(" +
        std::to_string(group_) + ", " + std::to_string(member_) + ", '1', " + box2_ + ")");
    trunk_ =
        Insert("INSERT INTO Trunk(sTrunk, cntBox, iTransport) VALUES ('7801', " + box2_ + ", 2)");
    // This link names no device and adds no station: five links give a station count of four.
    AddLink(tsp_, 0, 0, 0);
    // The row's key is kept because the flag test reads this link back from the database.
    extLink_ = AddLink(tsp_, ext_, 0, 5);
    AddLink(tsp_, acd_, 2, 0);
    AddLink(tsp_, group_, 3, 0);
    AddLink(tsp_, trunk_, 1, 0);
  }
  void TearDown() override {
    client_.RemoveInstance();
    g_database = nullptr;
    g_registry = nullptr;
    StoreDbTest::TearDown();
  }

  // Members are destroyed in reverse order, so the client goes before the database and registry it
  // reaches through Source.
  TestStore database_;
  COLMReg registry_;
  CConfigNotificationClient_TSP client_{Source};
  int64_t tsp_ = 0, ext_ = 0, member_ = 0, acd_ = 0, group_ = 0, trunk_ = 0, extLink_ = 0;
  std::string box1_, box2_;
};

TEST_F(ClientDbTest, TheEngineSeesTheDatabaseConfigurationThroughTheClient) {
  ASSERT_TRUE(client_.GetInstance());
  EXPECT_FALSE(client_.IsOneLineMode());
  ASSERT_TRUE(client_.InitConfigStructure());
  const ZEVO_CFG_t& c = dadi32Config;
  EXPECT_EQ(c.dwSystem, 3u);
  ASSERT_EQ(c.dwNumStations, 4u);
  EXPECT_STREQ(c.szStationID[0], "1000");
  EXPECT_STREQ(c.szStationName[0], "Anna");
  EXPECT_STREQ(c.szStationID[3], "7801");
  ASSERT_EQ(c.dwNumNodes, 2u);  // System 3: every box
  EXPECT_EQ(c.node_id[0].nVNodeID, 11);
  EXPECT_EQ(c.node_id[1].nVNodeID, 12);
  EXPECT_STREQ(c.node_id[1].szPBXNumber, "two-pbx");
  // The entry behind the last node carries -1 as its ID.
  EXPECT_EQ(c.node_id[2].nVNodeID, -1);
  EXPECT_EQ(c.dwEstablishCSTA, 48u);  // 24 for each of the two nodes

  // The lookups answer with the number of the device's box, 11 or 12, not with a row key.
  EXPECT_EQ(client_.FindExtension("1000"), 11);
  EXPECT_EQ(client_.FindACDGroup("600"), 11);
  EXPECT_EQ(client_.FindGroup("500"), 12);
  EXPECT_EQ(client_.FindTrunk("7801", 2, TRUE), 12);
  // The trunk row has transport 2, so the same number asked for with transport 1 is not found.
  EXPECT_EQ(client_.FindTrunk("7801", 1, TRUE), -1);
  EXPECT_EQ(client_.FindVirtualGroupMember("500"), "1001");
  std::vector<CString> members;
  EXPECT_EQ(client_.FindAllGroupMembers("500", &members), 1);
  EXPECT_EQ(members, std::vector<CString>{"1001"});
  _CAPS_DEVSPECIFIC record{};
  ASSERT_TRUE(client_.GetDevSpecificStruct("600", &record));
  EXPECT_STREQ(record.szName, "Hotline");
  EXPECT_STREQ(record.szIP, "10.0.0.1");
  _CAPS_DEVSPECIFIC byIndex{};
  // This overload takes a station index; 3 is the trunk, as in szStationID[3] above.
  ASSERT_TRUE(client_.GetDevSpecificStruct(3, &byIndex));
  EXPECT_STREQ(byIndex.szExtensionId, "7801");
  EXPECT_EQ(byIndex.nVNodeID, 12);
  EXPECT_TRUE(client_.CloseDB());
}

TEST_F(ClientDbTest, TheAcdAutoFlagIsWrittenToTheStationsLinkRow) {
  ASSERT_TRUE(client_.GetInstance());
  // Clearing turns 5 into 1 and setting turns it back into 5, so only the bit worth 4 changes and
  // the rest of the flag survives.
  EXPECT_TRUE(client_.SetACDautoFlag(0, FALSE));  // engine station 0: extension 1000, flag 5
  EXPECT_EQ(Value("SELECT iFlag FROM TSPLink WHERE cntTSPLink = " + std::to_string(extLink_)), "1");
  EXPECT_TRUE(client_.SetACDautoFlag(0, TRUE));
  EXPECT_EQ(Value("SELECT iFlag FROM TSPLink WHERE cntTSPLink = " + std::to_string(extLink_)), "5");
}

TEST_F(ClientDbTest, AfterAReloadNothingOfTheEarlierConfigurationAnswers) {
  ASSERT_TRUE(client_.GetInstance());
  ASSERT_TRUE(client_.InitConfigStructure());
  // The group has to be found once before the reload, otherwise the later miss would prove
  // nothing.
  ASSERT_EQ(client_.FindACDGroup("600"), 11);

  // The ACD group and the trunk go; the listener reloads the store and tells the client.
  Exec("UPDATE ACDGroup SET bFlagDelete = 1");
  // The rows are only marked as deleted and their links stay, yet the station count must drop from
  // four to two.
  Exec("UPDATE Trunk SET bFlagDelete = 1");
  // The store must be reloaded and the evaluator set before the client is notified, because the
  // evaluator's copy is checked for the new stations.
  ASSERT_TRUE(database_.Load());
  client_.SetChangeEvaluator(Evaluate);
  client_.OnConfigChange();
  EXPECT_EQ(g_evaluated.dwNumStations, 2u);
  EXPECT_STREQ(g_evaluated.szStationID[0], "1000");
  EXPECT_STREQ(g_evaluated.szStationID[1], "500");
  EXPECT_EQ(client_.FindACDGroup("600"), -1);
  EXPECT_EQ(client_.FindTrunk("7801", 0, FALSE), -1);
  // The remaining extension is still found, so the misses above do not come from a client that has
  // stopped answering.
  EXPECT_EQ(client_.FindExtension("1000"), 11);
}

}  // namespace
}  // namespace revi3de::testing
