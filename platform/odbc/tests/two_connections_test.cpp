// Two connections of one process to the configuration database, while another process writes
// the same file: a recordset that owns its database while another one saves, a UI module and
// the provider in one host.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/odbc/database.h"
#include "platform/odbc/db_exception.h"
#include "platform/odbc/odbc_setup.h"
#include "platform/odbc/tests/odbc_test_support.h"
#include "platform/state_root.h"
#include "platform/tests/file_locks.h"

namespace {

using odbc::testing::SqliteProbe;
using platform::testing::LocksHeldOn;

// A second connection's open and its close, and a connection that fails, leave the locks of the
// first one's transaction as they were (the process would otherwise lose them, and the other
// process could write under them); every increment of either process that was told committed
// is in the file.
TEST(TwoConnections, ASecondConnectionKeepsTheFirstOnesLocksAndNoCommitIsLost) {
  const std::string path = odbc::ConfigurationDatabasePath();
  std::remove(path.c_str());
  odbc::CreateDatabaseFile(
      path,
      "CREATE TABLE [Item] ([cntItem] INTEGER PRIMARY KEY AUTOINCREMENT, [iNumber] INTEGER);");
  SqliteProbe(path).Exec("INSERT INTO Item(iNumber) VALUES (0)");
  const std::string connect = "DSN=MS Access Database;DBQ=" + odbc::ConnectValue(path) + ";";
  const std::string failed = "DRIVER={No Such Driver};DBQ=" + odbc::ConnectValue(path) + ";";
  CDatabase first;
  first.OpenEx(connect.c_str(), CDatabase::noOdbcDialog);

  constexpr int kPeer = 150;
  constexpr int kRounds = 100;
  std::atomic<bool> peer_done{false};
  odbc::testing::ProcessResult peer;
  std::thread writer([&] {
    peer = odbc::testing::RunProcess(
        {ODBC_COUNTER_PEER, platform::StateRoot(), std::to_string(kPeer)}, "");
    peer_done = true;
  });
  SqliteProbe watch(path);
  long long ours = 0;
  std::string locks;  // the first round whose locks changed
  try {
    // Once the other process writes, this one writes its rounds as fast as it can, and then
    // lets the other end.
    while (!peer_done && watch.Int("SELECT iNumber FROM Item WHERE cntItem = 1") == 0) {
    }
    for (int round = 0; round < kRounds; ++round) {
      first.BeginTrans();
      first.ExecuteSQL("UPDATE Item SET iNumber = iNumber + 1 WHERE cntItem = 1");
      const int held = LocksHeldOn(path);
      CDatabase second;
      second.OpenEx(connect.c_str(), CDatabase::noOdbcDialog);
      const int opened = LocksHeldOn(path);
      second.Close();
      const int closed = LocksHeldOn(path);
      // A connection to the file that fails looks at the file to tell why.
      CDatabase failing;
      EXPECT_THROW(failing.OpenEx(failed.c_str(), CDatabase::noOdbcDialog), CDBException);
      const int failed_open = LocksHeldOn(path);
      first.CommitTrans();
      ++ours;
      if ((held != 2 || opened != held || closed != held || failed_open != held) && locks.empty()) {
        locks = "round " + std::to_string(round) + ": the first connection's transaction held " +
                std::to_string(held) + " locks, " + std::to_string(opened) +
                " after the second one's open, " + std::to_string(closed) + " after its close, " +
                std::to_string(failed_open) + " after a failed open";
      }
    }
  } catch (const CDBException& e) {
    ADD_FAILURE() << "after " << ours << " commits: " << e.m_strError;
  }
  writer.join();
  first.Close();
  EXPECT_EQ(locks, "");
  EXPECT_EQ(peer.exitCode, 0) << peer.out;
  SqliteProbe probe(path);
  EXPECT_EQ(probe.Value("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(probe.Int("SELECT iNumber FROM Item WHERE cntItem = 1"), kPeer + ours);
}

}  // namespace
