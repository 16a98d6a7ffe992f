#include "platform/odbc/tests/odbc_test_support.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace odbc::testing {

SqliteProbe::SqliteProbe(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + path);
  }
  sqlite3_busy_timeout(db, 5000);
  db_ = db;
}

SqliteProbe::~SqliteProbe() { sqlite3_close(static_cast<sqlite3*>(db_)); }

std::vector<std::vector<std::string>> SqliteProbe::Rows(const std::string& sql) const {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(static_cast<sqlite3*>(db_), sql.c_str(), -1, &stmt, nullptr) !=
      SQLITE_OK) {
    throw std::runtime_error(std::string("bad probe query: ") +
                             sqlite3_errmsg(static_cast<sqlite3*>(db_)));
  }
  std::vector<std::vector<std::string>> rows;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      const unsigned char* text = sqlite3_column_text(stmt, i);
      row.push_back(text == nullptr ? "NULL" : reinterpret_cast<const char*>(text));
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(stmt);
  return rows;
}

std::string SqliteProbe::Value(const std::string& sql) const {
  auto rows = Rows(sql);
  return rows.empty() || rows[0].empty() ? "" : rows[0][0];
}

long long SqliteProbe::Int(const std::string& sql) const { return std::atoll(Value(sql).c_str()); }

void SqliteProbe::Exec(const std::string& sql) const {
  char* error = nullptr;
  if (sqlite3_exec(static_cast<sqlite3*>(db_), sql.c_str(), nullptr, nullptr, &error) !=
      SQLITE_OK) {
    std::string text = error != nullptr ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error("probe statement failed: " + text);
  }
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input) {
  // Made before the fork: the child of a process with other threads may not allocate (another
  // thread may have held the allocator's lock at the fork), only call what is safe there.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Closed on exec: a process started at the same time from another thread inherits none of
  // these ends, so this pipe ends when its own child does.
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  // The inputs are small: written whole before reading.
  size_t done = 0;
  while (done < input.size()) {
    ssize_t n = write(in[1], input.data() + done, input.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(in[1]);
  ProcessResult result;
  char buf[4096];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) result.out.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

DecimalCommaLocale::DecimalCommaLocale() {
  const char* now = std::setlocale(LC_ALL, nullptr);
  previous_ = now != nullptr ? now : "C";
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      const std::lconv* lc = std::localeconv();
      if (lc != nullptr && std::strcmp(lc->decimal_point, ",") == 0) {
        active_ = true;
        return;
      }
    }
  }
  std::setlocale(LC_ALL, previous_.c_str());
}

DecimalCommaLocale::~DecimalCommaLocale() { std::setlocale(LC_ALL, previous_.c_str()); }

}  // namespace odbc::testing
