#include "config/tests/config_db_fixture.h"

#include <cstdio>
#include <ctime>

#include "config/config_database.h"
#include "config/db_clock.h"
#include "config/filtering_recordset.h"
#include "platform/odbc/odbc_setup.h"

namespace config::testing {

void ConfigDbTest::SetUp() {
  path_ = odbc::ConfigurationDatabasePath();
  std::remove(path_.c_str());
  CreateConfigDatabase(path_);
  probe_ = std::make_unique<odbc::testing::SqliteProbe>(path_);
  SetDbClock([this] { return now_; });
  debug_ = std::make_unique<platform::DebugOutputCapture>();
  std::string connect = DefaultConnect().substr(5);
  db_.OpenEx(connect.c_str(), CDatabase::noOdbcDialog);
}

void ConfigDbTest::TearDown() {
  db_.Close();
  SetDbClock(nullptr);
  debug_.reset();
}

int64_t ConfigDbTest::Insert(const std::string& sql) {
  probe_->Exec(sql);
  return probe_->Int("SELECT last_insert_rowid()");
}

std::string ConfigDbTest::Stamp(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm lt{};
  localtime_r(&t, &lt);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &lt);
  return text;
}

}  // namespace config::testing
