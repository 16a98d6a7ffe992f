// unixODBC's own client on the same data source sees what the recordsets wrote.
#include <gtest/gtest.h>

#include <cstdlib>

#include "config/device_recordsets.h"
#include "config/tests/config_db_fixture.h"
#include "config/topology_recordsets.h"

namespace config::testing {
namespace {

class IsqlTest : public ConfigDbTest {
 protected:
  std::string Isql(const std::string& sql) {
    const auto result =
        odbc::testing::RunProcess({"isql", "-b", "-d|", "MS Access Database"}, sql + "\n");
    EXPECT_EQ(result.exitCode, 0) << result.out;
    return result.out;
  }
};

TEST_F(IsqlTest, IsqlOnTheDataSourceSeesWhatTheRecordsetsWrote) {
  // The child inherits the test's own ODBC set-up, in its state root: the system directory held
  // open, and the environment that names it by its descriptor.
  const std::string held = std::getenv("ODBCSYSINI");
  ASSERT_EQ(held.rfind("/proc/self/fd/", 0), 0u) << held;
  ASSERT_EQ(std::string(std::getenv("ODBCINI")), held + "/odbc.ini");
  {
    CBoxRecordSet box(&db_);
    box.Open();
    box.AddNew();
    box.m_iVNode = 4;
    box.m_sBoxName = "Miller's node";
    box.Update();
    CExtRecordSet ext(&db_);
    ext.Open();
    ext.AddNew();
    ext.m_sExtensionId = "100";
    ext.m_cntBox = 1;
    ext.Update();
    ext.MoveLast();
    ext.Delete();
  }
  EXPECT_EQ(Isql("SELECT cntBox, iVNode, sBoxName, bFlagDelete, dtLastLocalModified FROM Box"),
            "1|4|Miller's node|0|" + NowStamp() + "\n");
  EXPECT_EQ(Isql("SELECT sExtensionId, cntBox, bFlagDelete FROM Extension"), "100|1|1\n");
}

}  // namespace
}  // namespace config::testing
