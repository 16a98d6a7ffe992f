// The look-ups of the switch that owns a number.
#include "TSP/Revi_3de/engine/device_mapping.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/engine/tests/fake_number_directory.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"

namespace revi3de {
namespace {

// Checks how a number is turned into the index of the node that owns it. The number store is
// replaced by an in-memory directory, whose maps and callbacks a test fills before it calls the
// look-ups; -1 stands for no owner. The look-ups also read the process-wide dadi32Config, so SetUp
// copies it aside and builds a three-node System 3, and TearDown writes the copy back. The
// provider record is not restored here, so a test that writes to it has to clean up itself.
class DeviceMappingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::make_unique<ZEVO_CFG_t>(dadi32Config);
    std::memset(&dadi32Config, 0, sizeof dadi32Config);
    dadi32Config.dwSystem = 3;
    dadi32Config.dwNumNodes = 3;
    // Must follow the memset, which would wipe the node IDs again. Without distinct IDs every
    // number would map to record 0.
    FakeNumberDirectory::NameNodes();
  }
  void TearDown() override { dadi32Config = *saved_; }

  std::unique_ptr<ZEVO_CFG_t> saved_;
  FakeNumberDirectory directory_;
};

// Each number is put to all four look-ups, so a kind that answered for another kind's number would
// show. "300" belongs to node 0, which keeps the valid index 0 apart from the -1 of an unknown
// number.
TEST_F(DeviceMappingTest, EachKindAsksItsOwnLookUp) {
  directory_.extensions["100"] = 1;
  directory_.acdGroups["200"] = 2;
  directory_.groups["300"] = 0;
  directory_.trunks["400"] = 2;
  struct Case {
    const char* number;
    int station, acd, trunk, group;
  } cases[] = {
      {"100", 1, -1, -1, -1},
      {"200", -1, 2, -1, -1},
      {"300", -1, -1, -1, 0},
      {"400", -1, -1, 2, -1},
      {"999", -1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fn_pex_GetDerurIDForStation(c.number), c.station) << c.number;
    EXPECT_EQ(fn_pex_GetDerurIDForACDGrp(c.number), c.acd) << c.number;
    EXPECT_EQ(fn_pex_GetDerurIDForTrunk(c.number, 0, 0), c.trunk) << c.number;
    EXPECT_EQ(fn_pex_GetDerurIDForGroup(c.number), c.group) << c.number;
  }
}

TEST_F(DeviceMappingTest, OnlyTheMultiNodeSystemsAskTheStoreAndOnlyForANumber) {
  int asked = 0;
  // The callback would answer 1 for any number, so a -1 below can only come from the look-up
  // declining before it asks.
  directory_.anyExtension = [&asked](const char*) {
    ++asked;
    return 1;
  };
  for (DWORD system : {1u, 2u, 4u, 0u, 6u}) {
    dadi32Config.dwSystem = system;
    EXPECT_EQ(fn_pex_GetDerurIDForStation("100"), -1) << system;
    EXPECT_EQ(fn_pex_GetDerurIDForCallNumber("100"), -1) << system;
  }
  dadi32Config.dwSystem = 5;
  EXPECT_EQ(fn_pex_GetDerurIDForStation(""), -1);
  EXPECT_EQ(fn_pex_GetDerurIDForStation(nullptr), -1);
  EXPECT_EQ(fn_pex_GetDerurIDForTrunk(nullptr, 0, 0), -1);
  // Checked before the one valid query: neither the single-node systems nor an empty or null
  // number in System 5 may have reached the store.
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(fn_pex_GetDerurIDForStation("100"), 1);
  EXPECT_EQ(asked, 1);
}

TEST_F(DeviceMappingTest, AVirtualNodeMapsToTheFirstNodeRecordBelowTheNodeCount) {
  directory_.extensions["a"] = 1;
  directory_.extensions["b"] = 5;  // a node record beyond the node count
  EXPECT_EQ(fn_pex_GetDerurIDForStation("a"), 1);
  EXPECT_EQ(fn_pex_GetDerurIDForStation("b"), -1);
  // Records 0 and 1 now carry the same ID. The search runs upwards from 0, so "a" moves from node
  // 1 to node 0.
  dadi32Config.node_id[0].nVNodeID = dadi32Config.node_id[1].nVNodeID;
  EXPECT_EQ(fn_pex_GetDerurIDForStation("a"), 0) << "the first record with the ID wins";
  dadi32Config.dwNumNodes = 200;  // a count beyond the table reads no further than it
  EXPECT_EQ(fn_pex_GetDerurIDForStation("b"), 5);
}

// The numbers overlap on purpose: "X" is a station and an ACD group and gives the station's node
// 0; "A" is an ACD group and a group and gives the ACD group's node 1.
TEST_F(DeviceMappingTest, ACallNumberIsStationThenAcdGroupThenTrunkThenGroup) {
  std::vector<std::string> trunkQueries;
  directory_.anyTrunk = [&trunkQueries](const char* n, int select, BOOL selected) {
    trunkQueries.push_back(std::string(n) + "/" + std::to_string(select) + "/" +
                           std::to_string(selected));
    return std::strcmp(n, "T1") == 0 ? 2 : -1;
  };
  directory_.extensions["X"] = 0;
  directory_.acdGroups["X"] = 1;
  directory_.acdGroups["A"] = 1;
  directory_.groups["A"] = 2;
  directory_.groups["G"] = 2;
  EXPECT_EQ(fn_pex_GetDerurIDForCallNumber("X"), 0);
  EXPECT_EQ(fn_pex_GetDerurIDForCallNumber("A"), 1);
  EXPECT_EQ(fn_pex_GetDerurIDForCallNumber("T1"), 2) << "a trunk without an extension";
  EXPECT_EQ(fn_pex_GetDerurIDForCallNumber("G"), 2);
  EXPECT_EQ(fn_pex_GetDerurIDForCallNumber("none"), -1);
  // "X" and "A" are absent because an earlier kind had already answered. The call-number look-up
  // passes 0 for both trunk arguments.
  EXPECT_EQ(trunkQueries, (std::vector<std::string>{"T1/0/0", "G/0/0", "none/0/0"}));
  trunkQueries.clear();
  EXPECT_EQ(fn_pex_GetDerurIDForTrunk("T1", 1, 7), 2);
  // The two numeric arguments reach the store in the opposite order: 1 and 7 arrive as select 7,
  // selected 1.
  EXPECT_EQ(trunkQueries, (std::vector<std::string>{"T1/7/1"}));
}

// The match is on the whole text and on case: "10" and "1000" both miss "100", and the 13-digit
// number is not cut down to match the 12-digit station.
TEST_F(DeviceMappingTest, ADeviceIsAConfiguredStationByItsExactNumber) {
  dadi32Config.dwNumStations = 3;
  std::strcpy(dadi32Config.szStationID[0], "100");
  std::strcpy(dadi32Config.szStationID[1], "abc");
  std::strcpy(dadi32Config.szStationID[2], "123456789012");
  std::strcpy(dadi32Config.szStationID[3], "300");  // beyond the station count
  provider.adwSwitchID[0] = 2;
  provider.adwSwitchID[1] = 1;
  provider.adwSwitchID[2] = 0;
  provider.adwSwitchID[3] = 1;
  struct Case {
    const char* device;
    int expected;
  } cases[] = {
      {"100", 2}, {"abc", 1}, {"ABC", -1}, {"10", -1},  {"1000", -1},
      {"123456789012", 0},    {"1234567890123", -1},    {"300", -1}, {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(fn_pex_GetDerurIDForDevice(c.device), c.expected) << c.device;
  EXPECT_EQ(fn_pex_GetDerurIDForDevice(nullptr), -1);
  // A configured station whose switch is not known yet answers -1, the same as an unconfigured
  // one.
  provider.adwSwitchID[0] = SWITCHID_UNKNOWN;
  EXPECT_EQ(fn_pex_GetDerurIDForDevice("100"), -1);
  dadi32Config.dwSystem = 2;  // the station table holds the switch in every System
  provider.adwSwitchID[0] = 0;
  EXPECT_EQ(fn_pex_GetDerurIDForDevice("100"), 0);
  // The fixture restores only the configuration, so the switch entries written here are reset by
  // hand for the tests that follow.
  for (DWORD j = 0; j < 4; ++j) provider.adwSwitchID[j] = SWITCHID_UNKNOWN;
}

TEST_F(DeviceMappingTest, AnOpenedLineOfAnAcdGroupOrATrunkIsMarked) {
  dadi32Config.dwNumStations = 3;
  std::strcpy(dadi32Config.szStationID[0], "500");
  std::strcpy(dadi32Config.szStationID[1], "T9");
  std::strcpy(dadi32Config.szStationID[2], "100");
  directory_.acdGroups["500"] = 1;
  directory_.trunks["T9"] = 2;
  directory_.extensions["100"] = 0;
  struct Case {
    DWORD system, iLine, group, trunk;
  } cases[] = {{3, 0, 1, 0}, {3, 1, 0, 1}, {5, 2, 0, 0}, {2, 0, 0, 0}, {2, 1, 0, 0}};
  for (const Case& c : cases) {
    dadi32Config.dwSystem = c.system;
    // The marks are set when the record is initialised, so each case needs a fresh zeroed line
    // after dwSystem has changed.
    auto* line = static_cast<LINE_STRUCTURE*>(AllocZeroed(sizeof(LINE_STRUCTURE)));
    ASSERT_NE(line, nullptr);
    InitLineStructure(line, c.iLine);
    EXPECT_EQ(line->bGroupDevice, c.group) << c.system << "/" << c.iLine;
    EXPECT_EQ(line->bTrunkDevice, c.trunk) << c.system << "/" << c.iLine;
    FreeLineStructure(line);
  }
}

}  // namespace
}  // namespace revi3de
