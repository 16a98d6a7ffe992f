#pragma once
// Test helpers for code on the configuration database: a direct look into the SQLite file
// (independent of the layer under test), subprocesses, and a decimal-comma locale.
#include <string>
#include <vector>

namespace odbc::testing {

// Reads an SQLite file through the SQLite library itself.
class SqliteProbe {
 public:
  explicit SqliteProbe(const std::string& path);
  ~SqliteProbe();
  SqliteProbe(const SqliteProbe&) = delete;
  SqliteProbe& operator=(const SqliteProbe&) = delete;

  // Every row of the query, each value as text; NULL reads as "NULL".
  std::vector<std::vector<std::string>> Rows(const std::string& sql) const;
  // The first value of the first row ("" when there is none).
  std::string Value(const std::string& sql) const;
  long long Int(const std::string& sql) const;
  void Exec(const std::string& sql) const;

 private:
  void* db_ = nullptr;
};

struct ProcessResult {
  int exitCode = -1;
  std::string out;
};

// Runs argv[0] (searched in PATH) with the given standard input; no shell is involved.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input);

// Switches the whole C locale to one with a decimal comma for its lifetime, when the machine
// has one (de_DE.UTF-8 and the like); active() tells whether it could.
class DecimalCommaLocale {
 public:
  DecimalCommaLocale();
  ~DecimalCommaLocale();
  bool active() const { return active_; }

 private:
  std::string previous_;
  bool active_ = false;
};

}  // namespace odbc::testing
