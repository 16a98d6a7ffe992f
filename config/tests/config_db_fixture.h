#pragma once
// A fresh configuration database for each test, a fixed clock and the captured trace.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/odbc/database.h"
#include "platform/odbc/tests/odbc_test_support.h"

namespace config::testing {

using Rows = std::vector<std::vector<std::string>>;

class ConfigDbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs an INSERT (or any statement) directly on the file; returns the new row's key.
  int64_t Insert(const std::string& sql);
  Rows Query(const std::string& sql) const { return probe_->Rows(sql); }
  std::string Value(const std::string& sql) const { return probe_->Value(sql); }
  void Exec(const std::string& sql) const { probe_->Exec(sql); }

  // Moves the fixed clock; Stamp gives the text that a stamp of that time reads as in the file.
  void SetNow(int64_t seconds) { now_ = seconds; }
  static std::string Stamp(int64_t seconds);
  std::string NowStamp() const { return Stamp(now_); }
  // What went to the debugger output since SetUp.
  std::vector<std::string> Trace() const { return debug_->Texts(); }

  std::string path_;
  CDatabase db_;
  int64_t now_ = 1700000000;  // 2023-11-14, local time of the machine
  std::unique_ptr<odbc::testing::SqliteProbe> probe_;
  std::unique_ptr<platform::DebugOutputCapture> debug_;
};

}  // namespace config::testing
