// Loading the provider's store from the configuration database.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

#include "TSP/Revi_3de/store/tests/store_db_fixture.h"
#include "platform/clock.h"
#include "platform/event_log.h"

namespace revi3de::testing {
namespace {

// Adds nothing of its own; it gives these tests a suite name on top of the shared surroundings.
class LoadTest : public StoreDbTest {};

// The database starts without a TSP row for this host. The load inserts one with the store's
// defaults, links the neutral line to it, and goes on as if the row had been there.
TEST_F(LoadTest, AnUnregisteredHostGetsItsRowAndTheNeutralLine) {
  TestStore store;
  ASSERT_TRUE(store.Load());
  EXPECT_TRUE(store.m_bDatabaseContentValid);
  EXPECT_FALSE(store.m_bRowNotSaved);
  EXPECT_EQ(store.m_dwTSPIPAddress, kHost);
  const std::string key = Value("SELECT cntTSP FROM TSP WHERE biTSPIPAddress = 3232235796");
  ASSERT_FALSE(key.empty());
  // The key the store keeps must be the one the database gave the new row, since the link rows
  // refer to it.
  EXPECT_EQ(std::to_string(store.m_cntTSP), key);
  // The row holds the store's defaults, and the neutral line is linked.
  EXPECT_EQ(Query("SELECT iSystem, byLink, sPassword, iCreateTimerThreadTimeOut FROM TSP"),
            (config::testing::Rows{{"3", "9", "462913", "20000"}}));
  EXPECT_EQ(Query("SELECT cntTsp, cntLink, iType, bFlagDelete FROM TSPLink"),
            (config::testing::Rows{{key, "0", "0", "0"}}));
  ASSERT_EQ(store.StationCount(), 1);
  EXPECT_EQ(store.GetStation(0)->cntLink, 0);
  // The neutral line is in the list but is not counted as a configured station, so StationCount is
  // 1 while NumStations is 0.
  EXPECT_EQ(store.m_settings.NumStations, 0);
  // The address found is remembered for a start without network.
  CString remembered;
  store.ReadRegString("IP_ADDRESS", remembered);
  EXPECT_EQ(remembered, "192.168.1.20");
  // The connection is closed again.
  EXPECT_EQ(store.m_pDatabase, nullptr);
}

TEST_F(LoadTest, TheLocalAddressIsChosenInItsOrder) {
  constexpr DWORD kOther = 0x0A000005;  // 10.0.0.5
  constexpr DWORD kLoopback = 0x7F000001;
  struct Case {
    const char* what;
    std::vector<DWORD> addresses;
    bool has_name;
    DWORD selected;        // 0: none
    bool other_registered;  // a TSP row exists for 10.0.0.5
    const char* remembered;  // IP_ADDRESS before the load, nullptr: none
    DWORD expected;
    bool no_local_address;
  } cases[] = {
      {"first address", {kHost, kOther}, true, 0, false, nullptr, kHost, false},
      {"registered address", {kHost, kOther}, true, 0, true, nullptr, kOther, false},
      {"SelectedIP wins", {kHost, kOther}, true, kOther, false, nullptr, kOther, false},
      {"SelectedIP 127.0.0.1 is ignored", {kHost, kLoopback}, true, kLoopback, false, nullptr,
       kHost, false},
      {"SelectedIP not on this host", {kHost}, true, 0x01020304, false, nullptr, kHost, false},
      {"no host name, remembered address", {}, false, 0, false, "10.0.0.5", kOther, false},
      {"no host name, nothing remembered", {}, false, 0, false, nullptr, kLoopback, true},
      {"only loopback, remembered address", {kLoopback}, true, 0, false, "10.0.0.5", kOther,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exec("DELETE FROM TSP");
    Exec("DELETE FROM TSPLink");
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kProviderKey);
    host_.has_name = c.has_name;
    host_.addresses = c.addresses;
    if (c.selected != 0) SetRegistryDword("Revi_3de", "SelectedIP", c.selected);
    if (c.remembered != nullptr) SetRegistryString("Revi_3de", "IP_ADDRESS", c.remembered);
    // 167772165 is 0x0A000005, the decimal form of kOther.
    if (c.other_registered) Insert("INSERT INTO TSP(biTSPIPAddress) VALUES (167772165)");
    TestStore store;
    ASSERT_TRUE(store.Load());
    EXPECT_EQ(store.m_dwTSPIPAddress, c.expected);
    EXPECT_EQ(store.m_bNoLocalAddress, c.no_local_address ? TRUE : FALSE);
    CString remembered;
    store.ReadRegString("IP_ADDRESS", remembered);
    // IP_ADDRESS is written only with a usable address found on the host.
    if (c.remembered != nullptr) {
      // A remembered address that was used stays as it was.
      EXPECT_EQ(remembered, c.remembered);
    } else if (c.no_local_address) {
      EXPECT_EQ(remembered, "");
    }
  }
}

TEST_F(LoadTest, TheOverrideOfTheConfigurationUiIsTakenAsTheAddress) {
  TestStore store;
  store.SetIPAddress("10.1.2.3");
  ASSERT_TRUE(store.Load());
  EXPECT_EQ(store.m_dwTSPIPAddress, 0x0A010203u);
  EXPECT_TRUE(Traced("Revi_3de DBA: IP Successfully read - IP=10.1.2.3\n"));
}

// Columns and values are matched by position alone, so a new column needs its value at the same
// place in the second list. The values are then looked up one by one in the settings or, for the
// ACD, queue, text and sync port columns, in the store's own members.
TEST_F(LoadTest, TheProviderRowFillsTheSettings) {
  AddProviderRow(
      "iSystem, byLink, sUSBSAddress, sCapiDll, biPABXIPAddress, byCapiController, iBaudrate, "
      "iPABXIPPort, sAMHOSTPassword, sCSTAUser, sPassword, iCheckInterval, iCheckTimeout, "
      "iGarbage, iMaxInvokeTimeout, iEstablishCSTA, iTransmissionInterval, bACDSignal, "
      "bACDFunction, byZuvovo, sTrunkLow, sTrunkHigh, sMOHRCALow, sMOHRCAHigh, "
      "byRCAUsedByIndex, sTxt, iTSPSyncPort, byIsDerurMille, dMaxInvokePercentage, "
      "dMaxEstablishPercentage, dMaxGarbagePercentage, dMaxQueryPercentage, "
      "dInitialPhoneQueryTimeoutTickcountMulti, bTrace, iCreateDispatchThreadTimeOut, "
      "iReleaseDispatchThreadTimeOut, iCreateTimerThreadTimeOut, iReleaseTimerThreadTimeOut, "
      "iEstablishCSTATimeOut, iEstablishCSTAMode",
      "2, 1, '892', 'capi.dll', 3232235786.0, 2, 19200, 7002, '12345', 'USER', '123456', 11, "
      "16, 61, 121, 21, 77, 1, 1, 1, '100', '199', '300', '399', 0, 'row text', 8600, 1, 91, "
      "51, 52, 53, 4, 0, 25000, 4000, 26000, 5000, 30, 1");
  TestStore store;
  ASSERT_TRUE(store.Load());
  const ZevoSettings& s = store.m_settings;
  EXPECT_EQ(s.System, 2u);
  // With System 2 the port is the byLink value of the row; System 3 would replace it.
  EXPECT_EQ(s.Port, 1u);
  EXPECT_EQ(s.USBSaddr, "892");
  EXPECT_EQ(s.CAPI2032_DLL, "capi.dll");
  // The column holds the address as a decimal number: 3232235786 is 3232235520 + 256 + 10, that is
  // 192.168.1.10.
  EXPECT_EQ(s.IPaddress00, 0xC0A8010Au);
  EXPECT_EQ(s.CAPIcontroller, 2u);
  EXPECT_EQ(s.BaudRate, 19200u);
  EXPECT_EQ(s.IPport00, 7002u);
  EXPECT_EQ(s.AMHOSTpassword, "12345");
  EXPECT_EQ(s.CSTAUser, "USER");
  EXPECT_EQ(s.PassWord, "123456");
  EXPECT_EQ(s.CheckInterval, 11u);
  EXPECT_EQ(s.CheckTimeOut, 16u);
  EXPECT_EQ(s.Garbage, 61u);
  EXPECT_EQ(s.MaxInvokeTimeOut, 121u);
  EXPECT_EQ(s.EstablishCSTA, 21u);
  EXPECT_EQ(s.TransmissionInterval, 77u);
  EXPECT_EQ(store.m_bACDSignal, 1);
  EXPECT_EQ(store.m_bACDFunction, 1);
  EXPECT_EQ(s.Zuvovo, 1u);
  EXPECT_EQ(s.TrunkLow, "100");
  EXPECT_EQ(s.TrunkHigh, "199");
  EXPECT_EQ(s.MOH_RCA_Low, "300");
  EXPECT_EQ(s.MOH_RCA_High, "399");
  EXPECT_EQ(s.RCAByIndex, 0u);
  EXPECT_EQ(store.m_sTxt, "row text");
  EXPECT_EQ(store.m_iTSPSyncPort, 8600);
  EXPECT_EQ(s.DerurMille, 1u);
  EXPECT_EQ(store.m_dwAsn1QueueMaxInvokePercentage, 91u);
  EXPECT_EQ(store.m_dwAsn1QueueMaxEstablishPercentage, 51u);
  EXPECT_EQ(store.m_dwAsn1QueueMaxGarbagePercentage, 52u);
  EXPECT_EQ(store.m_dwAsn1QueueMaxQueryPercentage, 53u);
  EXPECT_EQ(store.m_dwInitialPhoneQueryTimeoutTickcountMulti, 4u);
  EXPECT_EQ(s.Trace, 0u);
  EXPECT_EQ(s.CreateDispatchThreadTimeOut, 25000u);
  EXPECT_EQ(s.ReleaseDispatchThreadTimeOut, 4000u);
  // 26000 lies above the 20000 that the load enforces as a minimum here, so the value of the row
  // survives.
  EXPECT_EQ(s.CreateTimerThreadTimeOut, 26000u);
  EXPECT_EQ(s.ReleaseTimerThreadTimeOut, 5000u);
  EXPECT_EQ(s.EstablishCSTATimeOut, 30u);
  EXPECT_EQ(s.EstablishCSTAMode, 1u);
  EXPECT_TRUE(Traced("Revi_3de DBA: TSP found in the database - Loading data.\n"));
}

// System 3 gives port 9 even though the row says link 1. A NULL interval becomes 50 for System 2
// on link 9 and 100 in the other two NULL cases; the first of these also ends on port 9, so the
// port alone does not decide it. An interval given in the row, such as 70, is kept.
TEST_F(LoadTest, PortAndTransmissionIntervalFollowSystemAndLink) {
  struct Case {
    const char* columns;
    const char* values;
    DWORD port;
    DWORD interval;
  } cases[] = {
      {"iSystem, byLink, iTransmissionInterval", "3, 1, NULL", 9, 100},
      {"iSystem, byLink, iTransmissionInterval", "2, 9, NULL", 9, 50},
      {"iSystem, byLink, iTransmissionInterval", "2, 2, NULL", 2, 100},
      {"iSystem, byLink, iTransmissionInterval", "2, 9, 70", 9, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values);
    // The load finds its row by the host's address, so the row of the previous case has to go
    // before another one with the same address is added.
    Exec("DELETE FROM TSP");
    AddProviderRow(c.columns, c.values);
    TestStore store;
    ASSERT_TRUE(store.Load());
    EXPECT_EQ(store.m_settings.Port, c.port);
    EXPECT_EQ(store.m_settings.TransmissionInterval, c.interval);
  }
}

// NULL is not read as 0: each of the six columns has its own default, and the minimum for the
// timer thread is applied to the default as well.
TEST_F(LoadTest, NullThreadTimeOutsTakeTheirDefaultsAndRaisedValuesAreSaved) {
  AddProviderRow(
      "iCreateDispatchThreadTimeOut, iReleaseDispatchThreadTimeOut, iCreateTimerThreadTimeOut, "
      "iReleaseTimerThreadTimeOut, iEstablishCSTATimeOut, iEstablishCSTAMode",
      "NULL, NULL, NULL, NULL, NULL, NULL");
  TestStore store;
  ASSERT_TRUE(store.Load());
  const ZevoSettings& s = store.m_settings;
  EXPECT_EQ(s.CreateDispatchThreadTimeOut, 20000u);
  EXPECT_EQ(s.ReleaseDispatchThreadTimeOut, 20000u);
  EXPECT_EQ(s.CreateTimerThreadTimeOut, 20000u);  // 3000, raised to its minimum
  EXPECT_EQ(s.ReleaseTimerThreadTimeOut, 3000u);
  EXPECT_EQ(s.EstablishCSTATimeOut, 24u);
  EXPECT_EQ(s.EstablishCSTAMode, 2u);
  // The load itself writes the four thread values back, so the row no longer holds NULL and the
  // next load finds the raised 20000.
  EXPECT_EQ(Query("SELECT iCreateDispatchThreadTimeOut, iReleaseDispatchThreadTimeOut, "
                  "iCreateTimerThreadTimeOut, iReleaseTimerThreadTimeOut FROM TSP"),
            (config::testing::Rows{{"20000", "20000", "20000", "3000"}}));
  // Saving inside the load must not leave the connection open.
  EXPECT_EQ(store.m_pDatabase, nullptr);
}

TEST_F(LoadTest, ThePasswordIsTakenOnlyWhenItFitsItsSixCharacters) {
  // A text of seven characters is refused as a whole, not cut, and the store keeps its default. A
  // text shorter than six characters is taken as it is.
  struct Case {
    const char* column;
    const char* expected;
  } cases[] = {{"'654321'", "654321"}, {"'1234567'", "462913"}, {"'12'", "12"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    Exec("DELETE FROM TSP");
    AddProviderRow("sPassword", c.column);
    // Cleared after the row is written, so the search below covers just what the load traces. It
    // looks for the six characters behind the opening quote of the column text.
    ClearTraces();
    TestStore store;
    ASSERT_TRUE(store.Load());
    EXPECT_EQ(store.m_settings.PassWord, c.expected);
    // Never in the clear in a trace.
    EXPECT_EQ(AllTraces().find(std::string(c.column).substr(1, 6)), std::string::npos);
  }
}

// The order is neutral line, extensions, ACD groups, extension groups, trunks, which in type
// numbers is 0, 0, 2, 3, 1 and so not the numeric order. The links are inserted nearly the other
// way round, so the result cannot come from the insert order.
TEST_F(LoadTest, StationsComeInKindOrderWithTheNeutralLineFirst) {
  const int64_t tsp = AddProviderRow();
  const int64_t box1 = AddBox(11, "one", "10.0.0.1");
  const int64_t box2 = AddBox(12, "two", "10.0.0.2");
  const std::string b1 = std::to_string(box1), b2 = std::to_string(box2);
  // Bert's row is inserted before Anna's and gets the earlier key; the expected order, Anna first,
  // therefore has to come from the boxes.
  const int64_t ext2 = Insert(
      "INSERT INTO Extension(sExtensionId, sName, sVuveNumber, cntBox) VALUES "
      "('2000', 'Bert', 'v2', " + b2 + ")");
  // The number has 13 digits and is expected back cut to 12, as 100012345678, in the station and
  // in the device record.
  const int64_t ext1 = Insert(
      "INSERT INTO Extension(sExtensionId, sName, sVuveNumber, cntBox) VALUES "
      "('1000123456789', 'Anna', 'v1', " + b1 + ")");
  const int64_t acd = Insert("INSERT INTO ACDGroup(sExtensionId, sName, cntBox) VALUES ('600', "
                             "'Hotline', " + b1 + ")");
  const int64_t group = Insert(
      "INSERT INTO ExtensionGroup(sExtensionId, sName, sVuveNumber, cntBox) VALUES ('500', "
      "'Team', 'gv', " + b2 + ")");
  // A trunk has no name column filled here. The station gets the made-up name "Trunk-7801", while
  // the name in the device record stays empty.
  const int64_t trunk =
      Insert("INSERT INTO Trunk(sTrunk, cntBox, iTransport) VALUES ('7801', " + b1 + ", 2)");
  // The flags of this provider's links all differ, so a flag that lands at the wrong station is
  // noticed.
  const int64_t neutral = AddLink(tsp, 0, 0, 5);
  AddLink(tsp, trunk, 1, 4);
  AddLink(tsp, group, 3, 3);
  AddLink(tsp, acd, 2, 2);
  AddLink(tsp, ext2, 0, 1);
  AddLink(tsp, ext1, 0, 7);
  AddLink(99, ext1, 0, 0);  // another provider's

  TestStore store;
  ASSERT_TRUE(store.Load());
  struct Expected {
    const char* id;
    const char* name;
    int type;
    DWORD flag;
    int64_t link;
  } expected[] = {
      {"", "", 0, 5, 0},
      {"100012345678", "Anna", 0, 7, ext1},  // box one sorts first
      {"2000", "Bert", 0, 1, ext2},
      {"600", "Hotline", 2, 2, acd},
      {"500", "Team", 3, 3, group},
      {"7801", "Trunk-7801", 1, 4, trunk},
  };
  ASSERT_EQ(store.StationCount(), 6);
  // Six entries in the list, but five configured stations, because the neutral line does not
  // count.
  EXPECT_EQ(store.m_settings.NumStations, 5);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const CStation* s = store.GetStation(i);
    EXPECT_EQ(s->StationID, expected[i].id);
    EXPECT_EQ(s->StationName, expected[i].name);
    EXPECT_EQ(s->iType, expected[i].type);
    EXPECT_EQ(s->dwFlag, expected[i].flag);
    EXPECT_EQ(s->cntLink, expected[i].link);
    // A freshly loaded station matches its row, so it must not look as if it still had to be
    // saved.
    EXPECT_FALSE(s->bModified);
  }
  // The entry keeps the key of its existing link row; the load did not add a second neutral row.
  EXPECT_EQ(store.GetStation(0)->cntTSPLink, neutral);
  // Device-specific record k belongs to configured station k, from its box.
  struct Record {
    int vnode;
    const char* name;
    const char* ip;
    const char* number;
    const char* vuve;
  } records[] = {
      {11, "Anna", "10.0.0.1", "100012345678", "v1"}, {12, "Bert", "10.0.0.2", "2000", "v2"},
      {11, "Hotline", "10.0.0.1", "600", ""},         {12, "Team", "10.0.0.2", "500", "gv"},
      {11, "", "10.0.0.1", "7801", ""},
  };
  // Record k stands for list entry k + 1, because the neutral line has no record: record 0 is
  // Anna, who is station 1. An index taken from the station list must be lowered by one.
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    _CAPS_DEVSPECIFIC record{};
    ASSERT_TRUE(store.GetDevSpecificStruct(k, record));
    EXPECT_EQ(record.nVNodeID, records[k].vnode);
    EXPECT_STREQ(record.szName, records[k].name);
    EXPECT_STREQ(record.szIP, records[k].ip);
    EXPECT_STREQ(record.szExtensionId, records[k].number);
    // ACD groups and trunks have no such number, so their field must be empty rather than show
    // that of a neighbouring record.
    EXPECT_STREQ(record.szVuveNumber, records[k].vuve);
    EXPECT_STREQ(record.szCountryCode, "49");
    EXPECT_EQ(record.bLCRFlag, 1u);
    EXPECT_STREQ(record.szCurrencyType, "EUR");
  }
  _CAPS_DEVSPECIFIC beyond{};
  // Five records have the indexes 0 to 4, so 5 is refused.
  EXPECT_FALSE(store.GetDevSpecificStruct(5, beyond));
}

TEST_F(LoadTest, ASecondNeutralRowIsDeletedAndOneRemains) {
  const int64_t tsp = AddProviderRow();
  // Flag 3 tells this row from the other two, so the test can see which of them the store kept.
  const int64_t first = AddLink(tsp, 0, 0, 3);
  const int64_t second = AddLink(tsp, 0, 0, 0);
  const int64_t third = AddLink(tsp, 0, 0, 0);
  TestStore store;
  ASSERT_TRUE(store.Load());
  ASSERT_EQ(store.StationCount(), 1);
  EXPECT_EQ(store.GetStation(0)->cntTSPLink, first);
  EXPECT_EQ(store.GetStation(0)->dwFlag, 3u);
  // The surplus rows stay in the table and are marked with bFlagDelete 1; the first row is
  // untouched.
  EXPECT_EQ(Query("SELECT cntTSPLink, bFlagDelete FROM TSPLink ORDER BY cntTSPLink"),
            (config::testing::Rows{{std::to_string(first), "0"},
                                   {std::to_string(second), "1"},
                                   {std::to_string(third), "1"}}));
}

TEST_F(LoadTest, LinkedNodesBoxNodesAndAnnouncements) {
  const int64_t tsp = AddProviderRow();
  const int64_t box = AddBox(7, "seven", "10.0.0.7");
  const int64_t rodo = Insert("INSERT INTO Rodo(biRodoIPAddress, iRodoListenerPort, cntBox) "
                              "VALUES (167772167.0, 8001, " + std::to_string(box) + ")");
  const int64_t link = Insert("INSERT INTO TSPRodoLink(cntTSP, cntRodo) VALUES (" +
                              std::to_string(tsp) + ", " + std::to_string(rodo) + ")");
  // Refers to a dispatcher key for which there is no row.
  const int64_t dangling =
      Insert("INSERT INTO TSPRodoLink(cntTSP, cntRodo) VALUES (" + std::to_string(tsp) + ", 999)");
  // A number of 16 digits, more than the 12 an announcement keeps.
  const int64_t ext = Insert("INSERT INTO Extension(sExtensionId, cntBox) VALUES "
                             "('3000111122223333', " + std::to_string(box) + ")");
  // Index 2 is inserted before index 1, to show that the list is ordered by iIndex. The row with
  // index 2 has no call number of its own and names an extension instead.
  Exec("INSERT INTO Annoucement(iIndex, sCallNumber, cntBox, iObject, iType, cntExtension) "
       "VALUES (2, '', " + std::to_string(box) + ", 5, 6, " + std::to_string(ext) + "), "
       "(1, '44556677889900', " + std::to_string(box) + ", 3, 4, 0)");

  TestStore store;
  ASSERT_TRUE(store.Load());
  // The link without a dispatcher still makes a node. Its fields are empty or zero, but it keeps
  // the key of its link row, so the entry can be told apart and traced back to it.
  ASSERT_EQ(store.NodeCount(), 2);
  const CNodeIDInfo* node = store.GetNodeInfo(0);
  EXPECT_EQ(node->nVNodeID, 7);
  EXPECT_EQ(node->dwIPAddress, 0x0A000007u);
  EXPECT_EQ(node->dwIPPort, 8001u);
  EXPECT_EQ(node->cntBox, box);
  EXPECT_EQ(node->sBoxName, "seven");
  EXPECT_EQ(node->sPBXNumber, "seven-pbx");
  EXPECT_EQ(node->cntRodo, rodo);
  EXPECT_EQ(node->cntTSPRodoLink, link);
  EXPECT_FALSE(node->bModified);
  const CNodeIDInfo* missing = store.GetNodeInfo(1);
  EXPECT_EQ(missing->nVNodeID, 0);
  EXPECT_EQ(missing->dwIPAddress, 0u);
  EXPECT_EQ(missing->sBoxName, "");
  EXPECT_EQ(missing->cntTSPRodoLink, dangling);

  // The box nodes are a list of their own, built from the Box rows without a link: one entry here
  // against two linked nodes.
  ASSERT_EQ(store.m_boxNodes.size(), 1u);
  EXPECT_EQ(store.m_boxNodes[0]->nVNodeID, 7);
  EXPECT_EQ(store.m_boxNodes[0]->dwIPAddress, 0x0A000007u);
  EXPECT_EQ(store.m_boxNodes[0]->dwIPPort, 7001u);

  ASSERT_EQ(store.GetNumAnnoucements(), 2);
  ANNOUCEMENT a{};
  ASSERT_TRUE(store.GetAnnoucement(0, a));
  EXPECT_EQ(a.iIndex, 1);
  EXPECT_STREQ(a.szCallNumber, "445566778899");
  EXPECT_EQ(a.nVNodeID, 7);
  ASSERT_TRUE(store.GetAnnoucement(1, a));
  EXPECT_EQ(a.iIndex, 2);
  EXPECT_STREQ(a.szCallNumber, "300011112222");  // the extension's number, cut to 12
  EXPECT_EQ(a.iType, 6);
  EXPECT_EQ(a.iObject, 5);
}

TEST_F(LoadTest, TheUIsLoadLeavesTheAnnouncementsOut) {
  AddProviderRow();
  const int64_t box = AddBox(7, "seven", "10.0.0.7");
  Exec("INSERT INTO Annoucement(iIndex, sCallNumber, cntBox, iObject, iType, cntExtension) "
       "VALUES (1, '4455', " + std::to_string(box) + ", 3, 4, 0)");
  // A process-wide flag that the load reads, so it has to be set before Load.
  g_bInUI = true;
  TestStore store;
  // The result is kept and the flag reset before the assertion, because a failing ASSERT leaves
  // the test at once and would let the flag leak into the tests after it.
  const BOOL loaded = store.Load();
  g_bInUI = false;
  ASSERT_TRUE(loaded);
  EXPECT_EQ(store.GetNumAnnoucements(), 0);
  EXPECT_EQ(store.m_boxNodes.size(), 1u);  // the rest of the load is done
}

TEST_F(LoadTest, AReloadEmptiesTheLookupMapsBeforeFillingThem) {
  AddProviderRow();
  const std::string box = std::to_string(AddBox(3, "three"));
  Exec("INSERT INTO Extension(sExtensionId, cntBox) VALUES ('1000', " + box + "), ('1001', " +
       box + ")");
  Exec("INSERT INTO ACDGroup(sExtensionId, cntBox) VALUES ('600', " + box + ")");
  const int64_t group =
      Insert("INSERT INTO ExtensionGroup(sExtensionId, cntBox) VALUES ('500', " + box + ")");
  Exec("INSERT INTO Trunk(sTrunk, cntBox, iTransport) VALUES ('7801', " + box + ", 2)");
  // The member row needs the key of the extension, while the lookup later answers with its number,
  // "1001".
  const std::string member = Value("SELECT cntExtension FROM Extension WHERE sExtensionId = '1001'");
  Exec("INSERT INTO ExtensionGroupMember(cntExtensionGroup, cntExtension, sType, cntBox) VALUES "
       "(" + std::to_string(group) + ", " + member + ", '1', " + box + ")");

  TestStore store;
  ASSERT_TRUE(store.Load());
  EXPECT_EQ(store.FindExtension("1000"), 3);
  EXPECT_EQ(store.FindACDGroup("600"), 3);
  EXPECT_EQ(store.FindGroup("500"), 3);
  // 2 is the transport stored with the trunk above; the answer is the V-node of its box, not the
  // key of the box.
  EXPECT_EQ(store.FindTrunk("7801", 2, TRUE), 3);
  EXPECT_EQ(store.FindVirtualGroupMember("500"), "1001");

  // Rows are taken away by marking them, not by removing them, so the reload has to leave out
  // marked rows in each of these tables.
  Exec("UPDATE Extension SET bFlagDelete = 1 WHERE sExtensionId = '1000'");
  Exec("UPDATE ACDGroup SET bFlagDelete = 1");
  Exec("UPDATE Trunk SET bFlagDelete = 1");
  Exec("UPDATE ExtensionGroupMember SET bFlagDelete = 1");
  Exec("UPDATE ExtensionGroup SET bFlagDelete = 1");
  ASSERT_TRUE(store.Load());
  EXPECT_EQ(store.FindExtension("1000"), -1);
  // The extension that was not marked is found again, so the map was filled anew and not just
  // emptied.
  EXPECT_EQ(store.FindExtension("1001"), 3);
  EXPECT_EQ(store.FindACDGroup("600"), -1);
  EXPECT_EQ(store.FindGroup("500"), -1);
  EXPECT_EQ(store.FindTrunk("7801", 2, FALSE), -1);
  // No member is reported as an empty text, whereas the other lookups answer -1.
  EXPECT_EQ(store.FindVirtualGroupMember("500"), "");
}

// The rows stay the same through the reloads, so there is one right answer at any moment. A
// different one means that a lookup saw a map after it was emptied and before it was filled again.
TEST_F(LoadTest, LookupsDuringAReloadSeeTheMapsWhole) {
  AddProviderRow();
  const std::string box = std::to_string(AddBox(3, "three"));
  const int64_t group =
      Insert("INSERT INTO ExtensionGroup(sExtensionId, cntBox) VALUES ('500', " + box + ")");
  const int64_t ext =
      Insert("INSERT INTO Extension(sExtensionId, cntBox) VALUES ('1001', " + box + ")");
  Exec("INSERT INTO ExtensionGroupMember(cntExtensionGroup, cntExtension, sType, cntBox) VALUES "
       "(" + std::to_string(group) + ", " + std::to_string(ext) + ", '1', " + box + ")");
  TestStore store;
  ASSERT_TRUE(store.Load());
  // Both threads use these two, hence the atomics; the reader counts instead of asserting, and the
  // result is judged after the join.
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::thread reader([&] {
    while (!done) {
      if (store.FindVirtualGroupMember("500") != "1001") ++wrong;
      if (store.FindExtension("1001") != 3) ++wrong;
    }
  });
  // EXPECT and not ASSERT: leaving the test here would destroy a thread that has not been joined,
  // which ends the process.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(store.Load());
  done = true;
  reader.join();
  EXPECT_EQ(wrong, 0);
}

TEST_F(LoadTest, DeviceRecordsByCallNumberFollowTheKindTheMapsKnow) {
  AddProviderRow();
  const std::string box = std::to_string(AddBox(4, "four", "10.0.0.4"));
  Exec("INSERT INTO Extension(sExtensionId, sName, sVuveNumber, cntBox) VALUES "
       "('1000', 'Anna', 'v', " + box + ")");
  Exec("INSERT INTO ACDGroup(sExtensionId, sName, cntBox) VALUES ('600', 'Hotline', " + box + ")");
  Exec("INSERT INTO ExtensionGroup(sExtensionId, sName, sVuveNumber, cntBox) VALUES "
       "('500', 'Team', 'gv', " + box + ")");
  Exec("INSERT INTO Trunk(sTrunk, cntBox) VALUES ('7801', " + box + ")");
  TestStore store;
  ASSERT_TRUE(store.Load());
  struct Case {
    const char* id;
    const char* name;
    const char* vuve;
  } cases[] = {{"1000", "Anna", "v"}, {"600", "Hotline", ""}, {"500", "Team", "gv"},
               {"7801", "", ""}};
  // The maps filled by the load tell which table holds a number, and the record is then read from
  // that table. Kinds without the szVuveNumber column give an empty text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    _CAPS_DEVSPECIFIC record{};
    // Values set beforehand show what the call touches: dwDeviceRef belongs to the caller and is
    // kept, while "old" must be replaced, even where the new text is empty.
    record.dwDeviceRef = 77;
    std::strcpy(record.szVuveNumber, "old");
    EXPECT_TRUE(store.GetDevSpecificStruct(c.id, record));
    EXPECT_EQ(record.dwDeviceRef, 77u);
    EXPECT_EQ(record.nVNodeID, 4);
    EXPECT_STREQ(record.szName, c.name);
    EXPECT_STREQ(record.szExtensionId, c.id);
    EXPECT_STREQ(record.szVuveNumber, c.vuve);
    EXPECT_STREQ(record.szIP, "10.0.0.4");
    EXPECT_STREQ(record.szPBXNumber, "four-pbx");
  }
  // A number no map knows is looked up as an extension; a missing row leaves the record.
  ClearTraces();
  _CAPS_DEVSPECIFIC record{};
  record.nVNodeID = 55;
  std::strcpy(record.szName, "kept");
  // The quotes must count as part of the number. Taken as SQL, the condition would hold for any
  // row and Anna's data would land in the record. The result is TRUE although nothing was found,
  // so a caller cannot tell a missing row from it.
  EXPECT_TRUE(store.GetDevSpecificStruct("9' OR '1'='1", record));
  EXPECT_EQ(record.nVNodeID, 55);
  EXPECT_STREQ(record.szName, "kept");
  EXPECT_TRUE(Traced("Revi_3de DBA: Error: GetDevSpecificStruct could not find Extension!\n"));
}

TEST_F(LoadTest, GroupMembersAreTheGroupsExtensionsExceptDeviceType50) {
  const std::string box = std::to_string(AddBox(1, "one"));
  const int64_t group =
      Insert("INSERT INTO ExtensionGroup(sExtensionId, cntBox) VALUES ('500', " + box + ")");
  // The three extensions belong to the same group and differ in device type, so the type alone
  // decides that 1001 is left out.
  for (auto [number, type] : {std::pair{"1000", 0}, {"1001", 50}, {"1002", 3}}) {
    const int64_t ext = Insert("INSERT INTO Extension(sExtensionId, cntBox, iDeviceType) VALUES "
                               "('" + std::string(number) + "', " + box + ", " +
                               std::to_string(type) + ")");
    Exec("INSERT INTO ExtensionGroupMember(cntExtensionGroup, cntExtension, cntBox) VALUES (" +
         std::to_string(group) + ", " + std::to_string(ext) + ", " + box + ")");
  }
  // No load comes first: the members are read from the database by the call itself, not from the
  // lookup maps.
  TestStore store;
  std::vector<CString> list{"earlier"};
  // The call appends and returns the number it added: 2, although the list then has three entries.
  // A caller that wants just the members has to pass an empty list.
  EXPECT_EQ(store.FindAllGroupMembers("500", list), 2);
  EXPECT_EQ(list, (std::vector<CString>{"earlier", "1000", "1002"}));
  EXPECT_TRUE(Traced("Tln: 1000"));
  std::vector<CString> none;
  // As a plain text this matches no group; read as SQL it would match them all and return members.
  EXPECT_EQ(store.FindAllGroupMembers("500' OR '1'='1", none), 0);
  EXPECT_TRUE(none.empty());
}

TEST_F(LoadTest, AMissingDatabaseIsAFailedLoad) {
  // With the file gone, opening the database already fails. The load catches the exception, traces
  // it, and returns FALSE with no connection left behind.
  std::remove(path_.c_str());
  platform::EventLogCapture events;
  TestStore store;
  EXPECT_FALSE(store.Load());
  EXPECT_FALSE(store.m_bDatabaseContentValid);
  EXPECT_TRUE(Traced("Revi_3de DBA: Caught exception opening the database\n"));
  EXPECT_TRUE(Traced("Revi_3de DBA: Database Exception:\n"));
  EXPECT_EQ(store.m_pDatabase, nullptr);
}

TEST_F(LoadTest, TheFileVersionIsWrittenAsCommaSeparatedNumbers) {
  EXPECT_EQ(CZevoReg::GetFileVersionString("revi3de_store_tests"), "2, 0, 1, 5");
  // An unknown module gives an empty text, not a failure the caller would have to handle.
  EXPECT_EQ(CZevoReg::GetFileVersionString("no-such-module"), "");
}

// The wait for the service that fills the database ------------------------------------------

class WaitTest : public StoreDbTest {
 protected:
  void SetUp() override {
    StoreDbTest::SetUp();
    AddProviderRow();
    // The text '0' says that the owner of the data is still writing, so a load started now waits,
    // provided the service is there.
    Exec("INSERT INTO INI(sAppId, sTopic, sItem, sTxt) VALUES ('Global', 'System', "
         "'GotVUZAData', '0')");
  }

  // Runs Load on a thread of its own while the clock moves in poll steps; at `finish_at` ms
  // (if given) the owner finishes writing. Returns the ms the load took on the clock.
  std::uint64_t LoadWhileTimePasses(TestStore& store, std::uint64_t finish_at = UINT64_MAX) {
    // The clock starts at 1000, not 0, so elapsed times are taken as NowMs() - 1000.
    platform::ManualClock clock(1000);
    platform::ScopedClock installed(clock);
    // Load blocks while it waits, so it needs a thread of its own to let this one move the clock.
    // The future is declared after the clock, so on leaving it is finished before the clock is
    // taken away.
    auto load = std::async(std::launch::async, [&store] { return store.Load(); });
    // One round takes about 2 ms of real time and moves the clock by 1000 ms, so a wait of 15
    // minutes passes in some 900 rounds.
    while (load.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
      if (Traced("Waiting for Vazore")) {
        // The store stays usable while the load waits.
        auto reader = std::async(std::launch::async, [&store] { return store.StationCount(); });
        // Fails if the load held the store's lock during its wait, since StationCount would then
        // not return. The 20 seconds are real time, not time on the manual clock.
        EXPECT_EQ(reader.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        reader.get();
        // Checked just after the waiting trace has appeared, so the owner cannot finish before the
        // load has begun to wait.
        if (clock.NowMs() - 1000 >= finish_at) {
          Exec("UPDATE INI SET sTxt = '1'");
          // Makes sure that the update is done once.
          finish_at = UINT64_MAX;
        }
      }
      clock.Advance(1000);
    }
    EXPECT_TRUE(load.get());
    return clock.NowMs() - 1000;
  }
};

TEST_F(WaitTest, WithTheServiceNotInstalledTheLoadDoesNotWait) {
  TestStore store;
  // The item still says '0', yet without the service nobody would change it, so waiting would be
  // pointless. The load does not try to start it either.
  LoadWhileTimePasses(store);
  EXPECT_FALSE(Traced("Waiting for Vazore"));
  EXPECT_TRUE(services_.starts().empty());
}

TEST_F(WaitTest, AStoppedServiceIsStartedAndTheLoadWaitsUntilTheItemChanges) {
  services_.Add("ZeziriDezeroz", {.state = SERVICE_STOPPED});
  TestStore store;
  // The item changes when the clock reaches 60000 ms, so the load has to last at least that long
  // and end well before the limit of 900000 ms.
  const std::uint64_t took = LoadWhileTimePasses(store, 60000);
  // Exactly one start: the load does not ask again while it polls.
  EXPECT_EQ(services_.starts(), std::vector<std::string>{"ZeziriDezeroz"});
  EXPECT_TRUE(Traced("Revi_3de DBA: Vazore Service is not active\n"));
  EXPECT_TRUE(Traced("Revi_3de DBA: Starting Vazore Service\n"));
  EXPECT_TRUE(Traced("Revi_3de DBA: Waiting for Vazore to write all data in the database.\n"));
  EXPECT_GE(took, 60000u);
  EXPECT_LT(took, 900000u);
  EXPECT_FALSE(Traced("Timeout"));
  EXPECT_TRUE(store.m_bDatabaseContentValid);
}

TEST_F(WaitTest, AfterFifteenMinutesTheDataIsReadAnyway) {
  services_.Add("ZeziriDezeroz", {.state = SERVICE_RUNNING});
  TestStore store;
  // Without a finish time the item stays '0', and the load can end just by its limit of 15 * 60 *
  // 1000 = 900000 ms.
  const std::uint64_t took = LoadWhileTimePasses(store);
  EXPECT_TRUE(services_.starts().empty());
  EXPECT_GE(took, 900000u);
  EXPECT_TRUE(
      Traced("Revi_3de DBA: Error - Timeout. Waited 15 minutes for Vazore to write all data to "
             "the database. Data will be read anyway.\n"));
  // The timeout is traced but does not fail the load; it goes on to read the provider row.
  EXPECT_TRUE(Traced("TSP found in the database"));
}

TEST_F(WaitTest, OnlyTheTextZeroMeansTheOwnerIsWriting) {
  services_.Add("ZeziriDezeroz", {.state = SERVICE_RUNNING});
  // The item is compared as a text, not as a number: "00" would be zero as a number, and still it
  // does not make the load wait. An empty text does not either.
  for (const char* text : {"1", "00", ""}) {
    SCOPED_TRACE(text);
    Exec(std::string("UPDATE INI SET sTxt = '") + text + "'");
    // The traces add up over the rounds, so a waiting message from one text would count against
    // the next.
    ClearTraces();
    TestStore store;
    LoadWhileTimePasses(store);
    EXPECT_FALSE(Traced("Waiting for Vazore"));
  }
}

// The argument says whether a stopped service may be started. The result tells whether the service
// is active afterwards, so an unreachable manager, an unknown service and a failed start all give
// FALSE.
TEST_F(WaitTest, TheServiceCheckFailsQuietlyWhenTheManagerOrServiceCannotBeOpened) {
  TestStore store;
  services_.SetReachable(false);
  EXPECT_FALSE(store.CheckZeziriDezeroz(true));
  EXPECT_TRUE(Traced("Revi_3de DBA: Could not open SCM\n"));
  services_.SetReachable(true);
  EXPECT_FALSE(store.CheckZeziriDezeroz(true));
  EXPECT_TRUE(Traced("the service is probably not installed\n"));
  services_.Add("ZeziriDezeroz", {.state = SERVICE_STOPPED});
  // Without leave to start it, a stopped service is reported as inactive and left alone.
  EXPECT_FALSE(store.CheckZeziriDezeroz(false));
  EXPECT_TRUE(services_.starts().empty());
  // The same service again, now with a start that fails; the attempt alone must not count as
  // success.
  services_.Add("ZeziriDezeroz", {.state = SERVICE_STOPPED, .start_error = ERROR_PROCESS_ABORTED});
  EXPECT_FALSE(store.CheckZeziriDezeroz(true));
  // A service that is still starting already counts as active, so no second start is needed.
  services_.Add("ZeziriDezeroz", {.state = SERVICE_START_PENDING});
  EXPECT_TRUE(store.CheckZeziriDezeroz(false));
}

}  // namespace
}  // namespace revi3de::testing
