#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/tests/rodo_config_fixture.h"
#include "config/topology_recordsets.h"
#include "platform/event_log.h"
#include "platform/odbc/odbc_setup.h"
#include "platform/registry.h"

namespace config::testing {
namespace {

std::vector<LONG> MapKeys(const CNodeMap& map) {
  std::vector<LONG> keys;
  POSITION pos = map.GetStartPosition();
  while (pos != nullptr) {
    LONG key = 0;
    CNodeInfo node;
    map.GetNextAssoc(pos, key, node);
    keys.push_back(key);
  }
  return keys;
}

TEST_F(RodoConfigTest, OnlyTheLoadThatCreatedTheOwnRowReportsIt) {
  HostConfig config;
  config.Load();
  ASSERT_EQ(config.m_bOwnRowCreated, 1);
  config.Load();
  EXPECT_EQ(config.m_bOwnRowCreated, 0) << "the second load found the row";
}

TEST_F(RodoConfigTest, AnEmptyDatabaseGetsTheOwnRowWithTheDefaults) {
  platform::EventLogCapture events;
  HostConfig config;
  config.Load();
  EXPECT_EQ(config.m_bConfigLoaded, 1);
  EXPECT_EQ(config.m_bOwnRowCreated, 1);
  EXPECT_EQ(config.m_bDbReadOnly, 0);
  EXPECT_EQ(config.biRodoIPAddress, kOwn);
  EXPECT_EQ(config.m_nNodes, 1);
  EXPECT_EQ(
      Query("SELECT biRodoIPAddress, cntBox, iRodoListenerPort, sCSTAUser, sCSTAPassword, "
            "iLineUsage, sCapiDll, iHeartbeatPeriod, iHeartbeatTimeout, sCallNumber, iSystem, "
            "bFlagDelete, cntRodo FROM Rodo"),
      (Rows{{kOwnColumn, "0", "7700", "AMHOST", "58585", "9", "CAPI2032.DLL", "15", "10", "891",
             "5", "0", std::to_string(config.m_cntOwnRodo)}}));
  CNodeInfo own;
  ASSERT_TRUE(config.GetNode(config.m_cntOwnRodo, own));
  EXPECT_EQ(own.cntBox, 0);
  EXPECT_EQ(own.iRodoListenerPort, 7700);
  CString stored;
  EXPECT_EQ(config.ReadRegistryString("IP_ADDRESS", stored), "192.168.1.10");
  struct stat st {};
  ASSERT_EQ(::stat(platform::RegistryFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << "the registry holds the login: owner only";
  const std::string traces = AllTraces();
  EXPECT_EQ(Traces().front(), "CConfig:    > Load\n");
  EXPECT_EQ(Traces().back(), "CConfig:    < Load\n");
  EXPECT_NE(
      traces.find("CConfig:    No entries for this Rodo found in the Databse. Creating an entry\n"),
      std::string::npos);
  EXPECT_EQ(traces.find("58585"), std::string::npos) << "no password in the trace";
  EXPECT_TRUE(events.Records().empty());
}

TEST_F(RodoConfigTest, TheLoginOfANewOwnRowIsASetting) {
  SetRegistryString("Rodo", "CSTAUser", "HOST7");
  SetRegistryString("Rodo", "CSTAPassword", "s3cr3t");
  platform::EventLogCapture events;
  {
    HostConfig config;
    config.Load();
    config.Save();
    EXPECT_EQ(config.sCSTAUser, "HOST7");
    EXPECT_EQ(config.sCSTAPassword, "s3cr3t");
    ASSERT_TRUE(config.Save(nullptr));
  }
  EXPECT_EQ(Query("SELECT sCSTAUser, sCSTAPassword FROM Rodo"), (Rows{{"HOST7", "s3cr3t"}}));
  EXPECT_EQ(AllTraces().find("s3cr3t"), std::string::npos);
  for (const auto& r : events.Records()) EXPECT_EQ(r.text.find("s3cr3t"), std::string::npos);
}

TEST_F(RodoConfigTest, TheOwnAddressIsTheSelectedOneThenOneWithRowsThenTheFirst) {
  struct Case {
    const char* name;
    std::vector<std::string> addresses;
    DWORD selected;      // 0: none
    const char* rowsAt;  // an address with a Rodo row, or nullptr
    const char* stored;  // IP_ADDRESS before the load, or nullptr
    bool resolves;
    const char* explicitIp;
    DWORD expected;
    BOOL unknown;
  };
  const Case cases[] = {
      {"selected second",
       {"10.0.0.1", "10.0.0.2"},
       0x0A000002,
       "10.0.0.1",
       nullptr,
       true,
       nullptr,
       0x0A000002,
       0},
      {"selected loopback ignored",
       {"10.0.0.1", "10.0.0.2"},
       0x7F000001,
       "10.0.0.2",
       nullptr,
       true,
       nullptr,
       0x0A000002,
       0},
      {"first with a row",
       {"10.0.0.1", "10.0.0.2"},
       0,
       "10.0.0.2",
       nullptr,
       true,
       nullptr,
       0x0A000002,
       0},
      {"first without rows",
       {"10.0.0.1", "10.0.0.2"},
       0,
       nullptr,
       nullptr,
       true,
       nullptr,
       0x0A000001,
       0},
      {"loopback only, stored",
       {"127.0.0.1"},
       0,
       nullptr,
       "10.9.9.9",
       true,
       nullptr,
       0x0A090909,
       0},
      {"loopback only, nothing stored", {"127.0.0.1"}, 0, nullptr, nullptr, true, nullptr, 0, 1},
      {"no resolver, stored", {}, 0, nullptr, "10.8.8.8", false, nullptr, 0x0A080808, 0},
      {"explicit", {"10.0.0.1"}, 0, nullptr, nullptr, true, "10.5.5.5", 0x0A050505, 0},
  };
  for (const Case& c : cases) {
    Exec("DELETE FROM Rodo");
    DeleteRegistryValue("Rodo", "IP_ADDRESS");
    DeleteRegistryValue("Revi_3de", "SelectedIP");
    if (c.selected != 0) SetRegistryDword("Revi_3de", "SelectedIP", c.selected);
    if (c.stored != nullptr) SetRegistryString("Rodo", "IP_ADDRESS", c.stored);
    if (c.rowsAt != nullptr) {
      Exec("INSERT INTO Rodo(biRodoIPAddress, cntBox, iRodoListenerPort) VALUES (" +
           std::to_string(CRodoConfig::StringToIp(c.rowsAt)) + ", 7, 8001)");
    }
    HostConfig config;
    config.addresses = c.addresses;
    config.resolves = c.resolves;
    if (c.explicitIp != nullptr) config.SetOwnIp(c.explicitIp);
    config.Load();
    EXPECT_EQ(config.biRodoIPAddress, c.expected) << c.name;
    EXPECT_EQ(config.m_bIpUnknown, c.unknown) << c.name;
    EXPECT_EQ(config.m_bConfigLoaded, 1) << c.name;
  }
}

class NodeLoadTest : public RodoConfigTest {
 protected:
  void SetUp() override {
    RodoConfigTest::SetUp();
    const std::string own = "3232235786";
    Exec(
        "INSERT INTO Box(cntBox, iVNode, sBoxName, sIP, iIPPort) VALUES "
        "(11, 3, 'Alpha', '10.1.1.1', 7005), (12, 4, 'Gone', '10.1.1.2', 7006)");
    Exec("UPDATE Box SET bFlagDelete = 1 WHERE cntBox = 12");
    Exec(
        "INSERT INTO Rodo(cntRodo, biRodoIPAddress, cntBox, iRodoListenerPort, bTraceFile, "
        "iSystem, "
        "sCSTAUser, iHeartbeatPeriod) VALUES "
        "(1, " +
        own + ", 0, 7700, 1, 7, 'OWNUSER', 300), (2, " + own +
        ", 11, 8001, 0, 7, 'OWNUSER', 300), "
        "(3, " +
        own + ", 12, 8002, 1, 7, 'OWNUSER', 300), (4, 1, 11, 9000, 0, 7, 'OTHER', 0)");
    Exec(
        "INSERT INTO Rodo(cntRodo, biRodoIPAddress, cntBox, iRodoListenerPort, bFlagDelete) VALUES "
        "(5, " +
        own + ", 11, 8005, 1)");
  }
};

TEST_F(NodeLoadTest, NodesComeWithTheirBoxOrTheDefaultsWithoutALiveOne) {
  HostConfig config;
  config.Load();
  ASSERT_EQ(config.m_bConfigLoaded, 1);
  EXPECT_EQ(config.m_bOwnRowCreated, 0);
  EXPECT_EQ(config.m_cntOwnRodo, 1);
  EXPECT_EQ(config.sCSTAUser, "OWNUSER");
  EXPECT_EQ(config.iSystem, 7);
  EXPECT_EQ(config.iHeartbeatPeriod, 300 & 0xFF) << "the low 8 bits";
  EXPECT_EQ(config.m_nNodes, 3);
  EXPECT_EQ(config.m_mapNodes.GetHashTableSize(), 101u);

  CNodeInfo node;
  ASSERT_TRUE(config.GetNode(2, node));
  EXPECT_EQ(node.iVNode, 3);
  EXPECT_EQ(node.sBoxName, "Alpha");
  EXPECT_EQ(node.dwIPAddress, 0x0A010101u);
  EXPECT_EQ(node.iIPPort, 7005);
  EXPECT_EQ(node.iRodoListenerPort, 8001);
  EXPECT_EQ(node.cntBox, 11);
  ASSERT_TRUE(config.GetNode(3, node));
  EXPECT_EQ(node.cntBox, -1);
  EXPECT_EQ(node.iIPPort, 7001);
  EXPECT_EQ(node.dwIPAddress, 0u);
  EXPECT_EQ(node.bTraceFile, 1);
  EXPECT_FALSE(config.GetNode(4, node)) << "another host's row";
  EXPECT_FALSE(config.GetNode(5, node)) << "a deleted row";

  EXPECT_TRUE(config.IsVNodeUsed(3));
  EXPECT_FALSE(config.IsVNodeUsed(4));
  EXPECT_EQ(config.GetNextListenerPort(), 8003);
}

TEST_F(NodeLoadTest, GetNodesPutsTheOwnRowFirstWithTheFirstNodesNumberAndName) {
  HostConfig config;
  config.Load();
  // Keys 1 to 3 share bucket 0, newest first.
  ASSERT_EQ(MapKeys(config.m_mapNodes), (std::vector<LONG>{3, 2, 1}));
  std::vector<CNodeInfo> nodes(static_cast<size_t>(config.m_nNodes));
  ASSERT_TRUE(config.GetNodes(nodes.data()));
  EXPECT_EQ(nodes[0].cntRodo, 1);
  EXPECT_EQ(nodes[1].cntRodo, 3);
  EXPECT_EQ(nodes[2].cntRodo, 2);
  EXPECT_EQ(nodes[0].iVNode, nodes[1].iVNode);
  EXPECT_EQ(nodes[0].sBoxName, nodes[1].sBoxName);
  EXPECT_NE(AllTraces().find("CConfig:    > GetNodes\nCConfig:    < GetNodes\n"),
            std::string::npos);
}

TEST_F(NodeLoadTest, LoadingAgainGivesTheSameModel) {
  Exec("INSERT INTO Extension(cntExtension, sExtensionId) VALUES (5, '100')");
  Exec(
      "INSERT INTO TSP1Line(cntTSP1Line, cntExtension, biIPAddress, sTxt) VALUES (9, 5, 167837953, "
      "'desk')");
  Exec("INSERT INTO TSP(biTSPIPAddress) VALUES (167837954)");
  HostConfig config;
  config.Load();
  std::vector<CNodeInfo> first(3);
  config.GetNodes(first.data());
  const int lines = config.m_arrLineClients.GetSize();
  config.Load();
  ASSERT_EQ(config.m_nNodes, 3);
  std::vector<CNodeInfo> second(3);
  config.GetNodes(second.data());
  EXPECT_EQ(first, second);
  EXPECT_EQ(config.m_arrLineClients.GetSize(), lines);
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(config.m_mapTapiClients.GetCount(), 1);
}

TEST_F(RodoConfigTest, ClientListsHoldTheLiveRowsOnly) {
  Exec("INSERT INTO TSP(biTSPIPAddress, bFlagDelete) VALUES (167772161, 0), (167772162, 1)");
  Exec("INSERT INTO Vantor(biVantorIPAddress) VALUES (167772163)");
  Exec("INSERT INTO Extension(cntExtension, sExtensionId) VALUES (5, '100'), (6, '200')");
  Exec(
      "INSERT INTO TSP1Line(cntTSP1Line, cntExtension, biIPAddress, sTxt, bFlagDelete) VALUES "
      "(1, 5, 167772164, 'desk', 0), (2, 6, 167772165, 'gone', 1)");
  HostConfig config;
  config.Load();
  EXPECT_TRUE(config.IsTapiClientIp(0x0A000001));
  EXPECT_FALSE(config.IsTapiClientIp(0x0A000002));
  EXPECT_TRUE(config.IsCstaClientIp(0x0A000003));
  EXPECT_FALSE(config.IsCstaClientIp(0x0A000001));
  EXPECT_TRUE(config.IsLineClientIp(0x0A000004));
  EXPECT_FALSE(config.IsLineClientIp(0x0A000005));
  EXPECT_TRUE(config.IsLineClientForExtension("100", 0x0A000004));
  EXPECT_FALSE(config.IsLineClientForExtension("200", 0x0A000004));
  EXPECT_FALSE(config.IsLineClientForExtension("100", 0x0A000005));

  const CFwIPInfo line = config.GetLineClient(0);
  EXPECT_EQ(line.dwIPAddress, 0x0A000004u);
  EXPECT_EQ(line.sExtensionId, "100");
  EXPECT_EQ(line.sTxt, "desk");
  EXPECT_EQ(line.cntTSP1Line, 0) << "the key is not part of the result";
  EXPECT_EQ(config.m_arrLineClients[0].cntTSP1Line, 1);
  const CFwIPInfo past = config.GetLineClient(1);
  EXPECT_EQ(past.dwIPAddress, 0u);
  EXPECT_TRUE(past.sExtensionId.empty());
  EXPECT_THROW(config.GetLineClient(-1), CInvalidArgException);
}

TEST_F(RodoConfigTest, ADeletedNodeLeavesItsRowANodeNotASecondOwnRow) {
  const std::string own = "3232235786";
  Exec(
      "INSERT INTO Box(cntBox, iVNode, sBoxName, sIP, iIPPort) VALUES (11, 3, 'Alpha', '10.1.1.1', "
      "7005)");
  Exec(
      "INSERT INTO Rodo(cntRodo, biRodoIPAddress, cntBox, iRodoListenerPort, sCSTAUser) VALUES "
      "(1, " +
      own + ", 0, 7700, 'OWN'), (2, " + own + ", 11, 8001, 'NODE')");
  {
    CBoxRecordSet box(&db_);
    box.m_strFilter = "cntBox = 11";
    box.Open();
    box.Delete();  // detaches row 2: its cntBox becomes 0
  }
  ASSERT_EQ(Value("SELECT cntBox FROM Rodo WHERE cntRodo = 2"), "0");

  HostConfig config;
  config.Load();
  EXPECT_EQ(config.m_cntOwnRodo, 1);
  EXPECT_EQ(config.sCSTAUser, "OWN");
  ASSERT_EQ(config.m_nNodes, 2);
  std::vector<CNodeInfo> nodes(2);
  config.GetNodes(nodes.data());
  EXPECT_EQ(nodes[0].cntRodo, 1);
  EXPECT_EQ(nodes[0].cntBox, 0);
  EXPECT_EQ(nodes[1].cntRodo, 2);
  EXPECT_EQ(nodes[1].cntBox, -1) << "a node without its Box";

  // A save with another link type sets the listen port of the own row only.
  config.iLineUsage = 1;
  config.iRodoListenerPort = 7800;
  ASSERT_TRUE(config.Save(nullptr));
  EXPECT_EQ(Value("SELECT iRodoListenerPort FROM Rodo WHERE cntRodo = 1"), "7800");
  EXPECT_EQ(Value("SELECT iRodoListenerPort FROM Rodo WHERE cntRodo = 2"), "8001");
}

TEST_F(RodoConfigTest, AMissingDatabaseIsReportedAndLeavesTheConfigurationUnusable) {
  std::remove(odbc::ConfigurationDatabasePath().c_str());
  platform::EventLogCapture events;
  HostConfig config;
  EXPECT_TRUE(config.Load());
  EXPECT_EQ(config.m_bConfigLoaded, 0);
  EXPECT_EQ(config.m_bDbReadOnly, 1);
  const auto records = events.Records();
  ASSERT_FALSE(records.empty());
  for (const auto& r : records) {
    EXPECT_EQ(r.source, "ZaroVuduvov");
    EXPECT_EQ(r.type, EVENTLOG_ERROR_TYPE);
    EXPECT_EQ(r.category, 6);
    EXPECT_EQ(r.id, 0xC0000FA1u);
    EXPECT_EQ(r.text.rfind("Configuration-Data: Rodo Config: Error loading data: ", 0), 0u)
        << r.text;
  }
  EXPECT_EQ(Traces().back(), "CConfig:    < Load\n");
}

TEST_F(RodoConfigTest, TheCapiLibraryIsAFileNameOfThePluginDirectory) {
  struct Case {
    const char* stored;
    const char* name;
  };
  const Case cases[] = {
      {"capi2032.dll", "capi2032.dll"},
      {"C:\\\\WINDOWS\\\\system32\\\\CAPI2032.DLL", "CAPI2032.DLL"},
      {"../../usr/lib/evil.so", "evil.so"},
      {"/tmp/", "CAPI2032.DLL"},
      {"", "CAPI2032.DLL"},
  };
  for (const Case& c : cases) {
    Exec("DELETE FROM Rodo");
    Exec(
        std::string("INSERT INTO Rodo(biRodoIPAddress, cntBox, sCapiDll) VALUES (3232235786, 0, ") +
        (c.stored[0] ? "'" + std::string(c.stored) + "'" : std::string("NULL")) + ")");
    HostConfig config;
    config.Load();
    EXPECT_EQ(config.sCapiDll, c.name) << c.stored;
  }
}

TEST_F(RodoConfigTest, TheDatabaseVersionUsesCommas) {
  HostConfig config;
  EXPECT_EQ(config.GetDbVersion(), "");
  Exec(
      "INSERT INTO INI(sAppId, sTopic, sItem, sTxt) VALUES ('Global', 'System', 'DBVersion', "
      "'2.1.0')");
  EXPECT_EQ(config.GetDbVersion(), "2,1,0");
}

TEST(RodoConfigConversionTest, AddressesAsTextAndNumber) {
  struct Case {
    const char* text;
    DWORD value;
  };
  for (const Case& c : {Case{"192.168.1.10", 0xC0A8010A}, Case{"10.1", 0x0A010000},
                        Case{"no digits", 0}, Case{"", 0}, Case{"300.1.2.3", 0x2C010203},
                        Case{"1.2.3.4.5", 0x01020304}, Case{"7x.8", 0x07080000}}) {
    EXPECT_EQ(CRodoConfig::StringToIp(c.text), c.value) << c.text;
  }
  EXPECT_EQ(CRodoConfig::IpToString(0xC0A8010A), "192.168.1.10");
  EXPECT_EQ(CRodoConfig::IpToString(0), "0.0.0.0");
}

}  // namespace
}  // namespace config::testing
