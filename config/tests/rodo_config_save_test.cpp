#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "config/tests/rodo_config_fixture.h"

namespace config::testing {
namespace {

class SaveTest : public RodoConfigTest {
 protected:
  void SetUp() override {
    RodoConfigTest::SetUp();
    config_.Load();  // creates the own row
    ASSERT_EQ(config_.m_bConfigLoaded, 1);
    own_ = config_.m_cntOwnRodo;
  }

  CNodeInfo NewNode(int vnode, const char* name, DWORD address, int port, int listener) {
    CNodeInfo node;
    node.iVNode = vnode;
    node.sBoxName = name;
    node.dwIPAddress = address;
    node.iIPPort = port;
    node.iRodoListenerPort = listener;
    return node;
  }

  // Saves one new node and loads again; *key is the key of its row.
  void StoreOneNode(LONG* key) {
    CNodeInfo stored = NewNode(2, "Stored", 1, 7001, 8001);
    config_.SetNode(stored);
    ASSERT_TRUE(config_.Save(nullptr));
    config_.Load();
    *key = std::stol(Value("SELECT cntRodo FROM Rodo WHERE cntBox <> 0"));
  }

  // The node records of a fresh load, in GetNodes order.
  std::vector<CNodeInfo> Reloaded() {
    HostConfig again;
    again.Load();
    std::vector<CNodeInfo> nodes(static_cast<size_t>(again.m_nNodes));
    again.GetNodes(nodes.data());
    return nodes;
  }

  HostConfig config_;
  LONG own_ = 0;
};

TEST_F(SaveTest, ANewNodeGetsItsRowsAndKeepsItsTemporaryKey) {
  CNodeInfo node = NewNode(4, "Node Four", 0x0A020202, 7010, 8001);
  const LONG temporary = node.cntRodo;
  ASSERT_LT(temporary, 0);
  ASSERT_TRUE(config_.SetNode(node));
  EXPECT_EQ(node.bChanged, 1);
  EXPECT_EQ(config_.m_nNodes, 2);
  ASSERT_TRUE(config_.Save(nullptr));

  EXPECT_EQ(Query("SELECT iVNode, sBoxName, sIP, iIPPort, bFlagDelete FROM Box"),
            (Rows{{"4", "Node Four", "10.2.2.2", "7010", "0"}}));
  const std::string box = Value("SELECT cntBox FROM Box");
  EXPECT_EQ(
      Query("SELECT cntBox, iRodoListenerPort, biRodoIPAddress, sCSTAUser, iLineUsage FROM Rodo "
            "WHERE cntRodo <> " +
            std::to_string(own_)),
      (Rows{{box, "8001", kOwnColumn, "AMHOST", "9"}}));
  CNodeInfo stored;
  ASSERT_TRUE(config_.GetNode(temporary, stored)) << "found under its temporary key";
  EXPECT_EQ(std::to_string(stored.cntBox), box);
  EXPECT_EQ(std::to_string(stored.cntRodo),
            Value("SELECT cntRodo FROM Rodo WHERE cntRodo <> " + std::to_string(own_)));

  // Saved and loaded again: the same records.
  std::vector<CNodeInfo> before(2);
  config_.GetNodes(before.data());
  EXPECT_EQ(Reloaded(), before);
}

TEST_F(SaveTest, NodesWithOneNodeNumberShareOneBoxTheLastInOrderWriting) {
  CNodeInfo a = NewNode(5, "First", 0x0A000005, 7001, 8001);
  CNodeInfo b = NewNode(5, "Second", 0x0A000006, 7002, 8002);
  config_.SetNode(a);
  config_.SetNode(b);
  // Iteration order decides which writes last.
  std::string last;
  POSITION pos = config_.m_mapNodes.GetStartPosition();
  while (pos != nullptr) {
    LONG key = 0;
    CNodeInfo n;
    config_.m_mapNodes.GetNextAssoc(pos, key, n);
    if (n.cntBox != 0) last = n.sBoxName;
  }
  ASSERT_TRUE(config_.Save(nullptr));
  EXPECT_EQ(Query("SELECT count(*), max(sBoxName) FROM Box"), (Rows{{"1", last}}));
  EXPECT_EQ(Value("SELECT count(DISTINCT cntBox) FROM Rodo WHERE cntBox <> 0"), "1");
}

TEST_F(SaveTest, EveryRowOfTheHostGetsTheCommonSettingsAndOnlyTheOwnRowItsPort) {
  Exec(
      "INSERT INTO Rodo(biRodoIPAddress, cntBox, iRodoListenerPort, iSystem) VALUES (1, 0, 9999, "
      "1)");
  CNodeInfo node = NewNode(2, "N", 1, 7001, 8001);
  config_.SetNode(node);
  struct Case {
    int lineUsage;
    const char* ownPort;
    const char* ownTrace;
  };
  for (const Case& c : {Case{9, "7700", "0"}, Case{1, "7800", "1"}}) {
    config_.iLineUsage = c.lineUsage;
    config_.iRodoListenerPort = 7800;
    config_.bTraceFile = 1;
    config_.iSystem = 6;
    config_.sCSTAUser = "COMMON";
    config_.iHeartbeatPeriod = 200;
    ASSERT_TRUE(config_.Save(nullptr));
    EXPECT_EQ(Query("SELECT iRodoListenerPort, bTraceFile FROM Rodo WHERE cntRodo = " +
                    std::to_string(own_)),
              (Rows{{c.ownPort, c.ownTrace}}))
        << c.lineUsage;
    EXPECT_EQ(Query("SELECT DISTINCT iSystem, sCSTAUser, iLineUsage, iHeartbeatPeriod FROM Rodo "
                    "WHERE biRodoIPAddress = 3232235786"),
              (Rows{{"6", "COMMON", std::to_string(c.lineUsage), "200"}}));
    EXPECT_EQ(Value("SELECT iRodoListenerPort FROM Rodo WHERE cntBox <> 0"), "8001");
  }
  EXPECT_EQ(Query("SELECT iRodoListenerPort, iSystem FROM Rodo WHERE biRodoIPAddress = 1"),
            (Rows{{"9999", "1"}}))
      << "another host's row";
}

TEST_F(SaveTest, RemovedNodesAreDeletedOnceStoredAndLeaveNoTraceOtherwise) {
  LONG key = 0;
  ASSERT_NO_FATAL_FAILURE(StoreOneNode(&key));

  const std::string before = Dump();
  config_.RemoveNode(12345);  // not in the map
  ASSERT_TRUE(config_.Save(nullptr));
  EXPECT_EQ(Dump(), before);

  CNodeInfo fresh = NewNode(3, "Fresh", 2, 7001, 8002);
  config_.SetNode(fresh);
  config_.RemoveNode(fresh.cntRodo);
  config_.RemoveNode(key);
  EXPECT_EQ(config_.m_nNodes, 1);
  ASSERT_TRUE(config_.Save(nullptr));
  EXPECT_EQ(Query("SELECT bFlagDelete FROM Rodo WHERE cntRodo = " + std::to_string(key)),
            (Rows{{"1"}}));
  EXPECT_EQ(Value("SELECT count(*) FROM Box WHERE iVNode = 3"), "0");
  EXPECT_EQ(config_.m_mapRemovedNodes.GetCount(), 0);
}

TEST_F(SaveTest, LineClientsAreWrittenWithTheirExtensionAndRemoved) {
  CFwIPInfo line;
  line.dwIPAddress = 0x0A000009;
  line.sExtensionId = "555";
  line.sTxt = "lobby";
  EXPECT_EQ(config_.AddLineClient(line), 0);
  CFwIPInfo unsaved = line;
  unsaved.sExtensionId = "556";
  config_.AddLineClient(unsaved);
  config_.RemoveLineClient(1);  // never stored: no trace
  EXPECT_EQ(config_.m_arrRemovedLineClients.GetSize(), 0);
  ASSERT_TRUE(config_.Save(nullptr));

  EXPECT_EQ(Query("SELECT sExtensionId, cntBox, sName FROM Extension"),
            (Rows{{"555", "0", "NULL"}}));
  const std::string ext = Value("SELECT cntExtension FROM Extension");
  EXPECT_EQ(Query("SELECT biIPAddress, sTxt, cntExtension, cntRodo, bFlagDelete FROM TSP1Line"),
            (Rows{{"167772169.0", "lobby", ext, Value("SELECT max(cntRodo) FROM Rodo"), "0"}}));
  const CFwIPInfo& entry = config_.m_arrLineClients[0];
  EXPECT_EQ(std::to_string(entry.cntTSP1Line), Value("SELECT cntTSP1Line FROM TSP1Line"));
  EXPECT_EQ(entry.bNew, 0);
  EXPECT_EQ(entry.bChanged, 0);

  CFwIPInfo changed = line;
  changed.sTxt = "front desk";
  config_.SetLineClient(0, changed);
  ASSERT_TRUE(config_.Save(nullptr));
  EXPECT_EQ(Value("SELECT sTxt FROM TSP1Line"), "front desk");
  EXPECT_EQ(Value("SELECT count(*) FROM Extension"), "1");

  HostConfig again;
  again.Load();
  ASSERT_EQ(again.m_arrLineClients.GetSize(), 1);
  EXPECT_EQ(again.m_arrLineClients[0].sTxt, "front desk");
  EXPECT_EQ(again.m_arrLineClients[0].cntTSP1Line, entry.cntTSP1Line);

  config_.RemoveLineClient(0);
  ASSERT_TRUE(config_.Save(nullptr));
  EXPECT_EQ(Query("SELECT bFlagDelete, cntExtension, cntRodo FROM TSP1Line"),
            (Rows{{"1", "0", "0"}}));
  EXPECT_THROW(config_.RemoveLineClient(0), CInvalidArgException);
  EXPECT_THROW(config_.SetLineClient(-1, line), CInvalidArgException);
}

TEST_F(SaveTest, AnExtensionIdIsATextValueNeverSql) {
  CFwIPInfo line;
  line.dwIPAddress = 1;
  line.sExtensionId = "1' OR '1'='1";
  Exec("INSERT INTO Extension(cntExtension, sExtensionId, sName) VALUES (5, '100', 'Keep')");
  config_.AddLineClient(line);
  ASSERT_TRUE(config_.Save(nullptr));
  EXPECT_EQ(Value("SELECT sExtensionId FROM Extension WHERE cntExtension <> 5"), "1' OR '1'='1");
  EXPECT_NE(Value("SELECT cntExtension FROM TSP1Line"), "5");
  EXPECT_FALSE(config_.ChangeLineName("x' OR '1'='1", "Hacked"));
  EXPECT_EQ(Value("SELECT sName FROM Extension WHERE cntExtension = 5"), "Keep");
}

TEST_F(SaveTest, ChangeLineNameRenamesTheFirstTableThatKnowsTheId) {
  Exec("INSERT INTO Extension(sExtensionId, sName) VALUES ('100', 'Ext')");
  Exec("INSERT INTO ACDGroup(sExtensionId, sName) VALUES ('100', 'Acd'), ('200', 'Acd2')");
  Exec("INSERT INTO ExtensionGroup(sExtensionId, sName) VALUES ('300', 'Grp')");
  struct Case {
    const char* id;
    bool result;
    const char* table;
  };
  for (const Case& c : {Case{"100", true, "Extension"}, Case{"200", true, "ACDGroup"},
                        Case{"300", true, "ExtensionGroup"}, Case{"999", false, nullptr}}) {
    EXPECT_EQ(config_.ChangeLineName(c.id, "Renamed") == TRUE, c.result) << c.id;
    if (c.table != nullptr) {
      EXPECT_EQ(Value(std::string("SELECT sName FROM ") + c.table + " WHERE sExtensionId = '" +
                      c.id + "'"),
                "Renamed")
          << c.id;
    }
  }
  EXPECT_EQ(Value("SELECT sName FROM ACDGroup WHERE sExtensionId = '100'"), "Acd")
      << "Extension won";
}

TEST_F(SaveTest, AFailingSaveLeavesDatabaseAndModelAsTheyWere) {
  LONG key = 0;
  ASSERT_NO_FATAL_FAILURE(StoreOneNode(&key));

  struct Case {
    const char* name;
    const char* trigger;
  };
  const Case cases[] = {
      {"box insert",
       "CREATE TRIGGER fail BEFORE INSERT ON Box BEGIN SELECT RAISE(ABORT, 'disk on fire'); END"},
      {"line insert",
       "CREATE TRIGGER fail BEFORE INSERT ON TSP1Line BEGIN SELECT RAISE(ABORT, 'disk on fire'); "
       "END"},
      // The own row is written last of the rows, after the nodes.
      {"own row update",
       "CREATE TRIGGER fail BEFORE UPDATE OF iSystem ON Rodo WHEN NEW.cntBox = 0 "
       "BEGIN SELECT RAISE(ABORT, 'disk on fire'); END"},
  };
  int system = 40;
  for (const Case& c : cases) {
    HostConfig config;
    config.Load();
    config.RemoveNode(key);
    CNodeInfo fresh = NewNode(9, "Fresh", 2, 7001, 8009);
    const LONG temporary = fresh.cntRodo;
    config.SetNode(fresh);
    CFwIPInfo line;
    line.dwIPAddress = 3;
    line.sExtensionId = "777";
    config.AddLineClient(line);
    config.iSystem = ++system;
    Exec(c.trigger);
    const std::string before = Dump();
    ClearTraces();

    EXPECT_FALSE(config.Save(nullptr)) << c.name;
    EXPECT_EQ(Dump(), before) << c.name;
    EXPECT_NE(AllTraces().find("CConfig:    DB Exception caught in Load(): "), std::string::npos)
        << c.name;
    EXPECT_NE(AllTraces().find("disk on fire"), std::string::npos) << c.name;
    EXPECT_EQ(Traces().back(), "CConfig:    < Save\n");
    CNodeInfo kept;
    ASSERT_TRUE(config.GetNode(temporary, kept)) << c.name;
    EXPECT_EQ(kept.cntRodo, temporary) << "no key of a row that was rolled back";
    EXPECT_EQ(kept.cntBox, -1);
    EXPECT_EQ(config.m_mapRemovedNodes.GetCount(), 1) << c.name;
    EXPECT_EQ(config.m_arrLineClients[0].bNew, 1) << c.name;

    // Mended, the same model saves in full.
    Exec("DROP TRIGGER fail");
    ASSERT_TRUE(config.Save(nullptr)) << c.name;
    EXPECT_EQ(Value("SELECT bFlagDelete FROM Rodo WHERE cntRodo = " + std::to_string(key)), "1");
    EXPECT_EQ(Value("SELECT count(*) FROM Rodo WHERE iRodoListenerPort = 8009 AND bFlagDelete = 0"),
              "1");
    EXPECT_EQ(Value("SELECT count(*) FROM TSP1Line WHERE bFlagDelete = 0"), "1");
    // Back to the starting point for the next case.
    Exec("DELETE FROM TSP1Line");
    Exec("DELETE FROM Extension");
    Exec("DELETE FROM Rodo WHERE iRodoListenerPort = 8009");
    Exec("DELETE FROM Box WHERE iVNode = 9");
    Exec("UPDATE Rodo SET bFlagDelete = 0 WHERE cntRodo = " + std::to_string(key));
  }
}

// The host lookup of a load waits until a save on another thread has been started.
class BlockingConfig : public HostConfig {
 public:
  std::atomic<bool> saveStarted{false};
  std::atomic<bool> block{false};
  std::thread saver;

 protected:
  bool QueryHostAddresses(const std::string& name, std::vector<std::string>& out) override {
    if (block.exchange(false)) {
      saver = std::thread([this] {
        saveStarted = true;
        Save(nullptr);
      });
      while (!saveStarted) std::this_thread::yield();
      for (int i = 0; i < 2000; ++i) std::this_thread::yield();  // room for the save to run ahead
    }
    return HostConfig::QueryHostAddresses(name, out);
  }
};

TEST_F(SaveTest, ASaveDuringALoadWaitsForTheLoad) {
  BlockingConfig config;
  config.block = true;
  ClearTraces();
  config.Load();
  ASSERT_TRUE(config.saver.joinable());
  config.saver.join();
  std::vector<std::string> marks;
  for (const auto& l : Traces()) {
    if (l.find("> Load") != std::string::npos || l.find("< Load") != std::string::npos ||
        l.find("> Save") != std::string::npos || l.find("< Save") != std::string::npos) {
      marks.push_back(l);
    }
  }
  EXPECT_EQ(marks, (std::vector<std::string>{"CConfig:    > Load\n", "CConfig:    < Load\n",
                                             "CConfig:    > Save\n", "CConfig:    < Save\n"}));
}

}  // namespace
}  // namespace config::testing
