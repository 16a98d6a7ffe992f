#include "Dexmig/dexmig_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "Dexmig/schema.h"
#include "platform/file_replace.h"
#include "platform/odbc/database.h"
#include "platform/odbc/db_exception.h"
#include "platform/odbc/odbc_setup.h"
#include "platform/odbc/sql_text.h"
#include "platform/system_info.h"

namespace dexmig {
namespace {

constexpr const char* kVersionSql =
    "SELECT sTxt FROM INI WHERE sAppId = 'Global' AND sTopic = 'System' AND sItem = 'DBVersion'";
constexpr const char* kVersionWhere =
    " WHERE sAppId = 'Global' AND sTopic = 'System' AND sItem = 'DBVersion'";

// A failure of the database layer or of the version check, as the prompts show it.
struct StepFailure {
  Failure failure;
};

Failure FailureOf(const CDBException& e, const char* source) {
  return {e.m_nRetCode, e.m_strError, source};
}

std::string Stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  std::strftime(text, sizeof text, "%x %X", &local);
  return text;
}

// The version text of the first row, nullopt without a row.
std::optional<std::string> VersionOf(CDatabase& db) {
  const auto rows = QueryRows(db, kVersionSql, 1);
  if (rows.empty()) return std::nullopt;
  return rows[0][0].value_or("");
}

// 0 when path is a regular file that can be read, else the errno.
int ReadableFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (S_ISDIR(st.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    error = EINVAL;
  }
  ::close(fd);
  return error;
}

// A file that could not be read or written, as the prompts show it: the system's number and
// text, and the file.
Failure FileFailure(int error, const std::string& path) {
  const DWORD code = platform::Win32ErrorFromErrno(error);
  std::string description = platform::SystemErrorText(code);
  if (description.empty()) description = std::strerror(error);
  return {static_cast<int32_t>(code), description + "\n" + path, "Dexmig"};
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

Run::Run(Ui& ui, Options options, std::string system_dir)
    : ui_(ui),
      options_(std::move(options)),
      dir_(std::move(system_dir)),
      old_(std::make_unique<CDatabase>()),
      new_(std::make_unique<CDatabase>()) {
  if (dir_.empty() || dir_.back() != '/') dir_ += '/';
}

Run::~Run() { Release(); }

void Run::Trace(const std::string& text) {
  ui_.TraceLine(text);
  if (ui_.CloseRequested()) {
    aborted_ = true;
    throw AbortRequested{};
  }
}

void Run::Report(const std::string& text) {
  ui_.SetStatus(text);
  Trace(text);
}

Answer Run::Prompt(const std::string& text) {
  const Answer a = ui_.AbortRetryIgnore(text);
  if (a == Answer::Abort) aborted_ = true;
  if (a == Answer::Ignore) ignored_ = true;
  return a;
}

Answer Run::Ask(const Failure& f, bool with_source) {
  std::string text = std::to_string(f.number) + "\n" + f.description;
  if (with_source) text += "\n\nin " + f.source;
  return Prompt(text);
}

int Run::Status() const {
  if (aborted_) return kExitAborted;
  if (!ran_) return kExitNotRun;
  if (not_replaced_) return kExitNotReplaced;
  if (ignored_) return kExitIgnored;
  return kExitDone;
}

template <typename Step>
bool Run::Prompted(bool with_source, const char* source, Step step) {
  for (;;) {
    Failure f;
    try {
      step();
      return true;
    } catch (const CDBException& e) {
      f = FailureOf(e, source);
    } catch (const VersionOverflow& e) {
      f = {6, e.what(), source};
    } catch (const StepFailure& e) {
      f = e.failure;
    }
    switch (Ask(f, with_source)) {
      case Answer::Abort:
        throw AbortRequested{};
      case Answer::Retry:
        continue;
      case Answer::Ignore:
        return false;
    }
  }
}

void Run::Connect(CDatabase& db, const std::string& path) {
  if (db.IsOpen()) db.Close();
  // A file that cannot be read is told as the system tells it, with its path.
  if (const int error = ReadableFile(path); error != 0) {
    const Failure f = FileFailure(error, path);
    throw CDBException(f.number, f.description);
  }
  // A failed connection names the file itself.
  const std::string connect =
      std::string("Driver={") + odbc::kAccessDriver + "};DBQ=" + odbc::ConnectValue(path) + ";";
  db.OpenEx(connect.c_str(), CDatabase::noOdbcDialog);
}

bool Run::StartUp() {
  Prompted(false, "Dexmig", [&] { Report("Searching Windows systemdirectory"); });
  Prompted(false, "Dexmig", [&] { Report("Backup database"); });
  if (CopyDatabaseFile(PathOf(kDatabaseFile), PathOf(kBackupFile)) != 0) return false;
  Prompted(false, "Dexmig", [&] {
    Report("Connect old database");
    Connect(*old_, PathOf(kDatabaseFile));
  });
  Prompted(false, "Dexmig", [&] {
    Report("Connect new database");
    Connect(*new_, PathOf(kUpdateFile));
  });
  return true;
}

void Run::Release() {
  if (old_->IsOpen()) old_->Close();
  if (new_->IsOpen()) new_->Close();
}

uint16_t Run::CopyDatabaseFile(const std::string& source, const std::string& destination) {
  for (;;) {
    const int error = platform::CopyFileAtomically(source, destination);
    if (error == 0) return 0;
    // The file that failed: the source when it cannot be read, else the destination.
    const int source_error = ReadableFile(source);
    const Failure f =
        source_error != 0 ? FileFailure(source_error, source) : FileFailure(error, destination);
    const std::string text = std::to_string(f.number) + "\n" + f.description + "\n\n" +
                             "Database can not saved!\nDatabase update aborted!";
    switch (Prompt(text)) {
      case Answer::Abort:
        ui_.Information("Plesae start Setup again!");
        return static_cast<uint16_t>(f.number);
      case Answer::Retry:
        continue;
      case Answer::Ignore:
        return 0;
    }
  }
}

VersionResult Run::CheckDatabaseVersion() {
  Trace("Check Database Version");
  const std::optional<OldVersion> old_version = ReadOldVersion(VersionOf(*old_));
  if (!old_version) return kCannotUpdate;
  return CompareWithNew(*old_version, VersionOf(*new_));
}

void Run::SetDatabaseVersion(std::string& version) {
  if (version.empty()) {
    const std::optional<std::string> newest = VersionOf(*new_);
    version = newest && !newest->empty()
                  ? *newest
                  : "No database version! Database updated on " + Stamp();
  }
  const auto count =
      QueryRows(*old_, std::string("SELECT COUNT(*) AS ANZ FROM INI") + kVersionWhere, 1);
  if (count.empty() || count[0][0].value_or("0") == "0") {
    old_->ExecuteSQL(
        "INSERT INTO INI (sAppId, sTopic, sItem, sTxt) VALUES ('Global', 'System', 'DBVersion', ?)",
        {version});
  } else {
    old_->ExecuteSQL((std::string("UPDATE INI SET sTxt = ?") + kVersionWhere).c_str(), {version});
  }
  Trace("Set database version to: " + version);
}

void Run::UpdateTable(const std::string& name) {
  for (;;) {
    Failure f;
    try {
      RebuildOnce(name);
      ui_.ProcessEvents();
      return;
    } catch (const CDBException& e) {
      f = FailureOf(e, "Dexmig.UpdateTable");
    } catch (...) {
      if (old_->InTransaction()) old_->Rollback();
      throw;
    }
    // The table is back as it was before the rebuild began.
    if (old_->InTransaction()) old_->Rollback();
    switch (Ask(f, true)) {
      case Answer::Abort:
        throw AbortRequested{};
      case Answer::Retry:
        continue;
      case Answer::Ignore:
        return;
    }
  }
}

void Run::RebuildOnce(const std::string& name) {
  const TableDef def = ReadTableDef(*new_, name);
  if (!old_->IsOpen()) ThrowDBException(AFX_SQL_ERROR_CONNECT_FAIL);
  bool exists = false;
  for (const std::string& t : TableNames(*old_)) {
    if (t == name) {
      exists = true;
      break;
    }
  }
  const std::string table = QuoteIdentifier(name);
  const std::string tmp_name = "TMP_" + name;
  const std::string tmp = QuoteIdentifier(tmp_name);

  old_->BeginTrans();
  std::vector<std::string> old_columns;
  std::optional<int64_t> old_sequence;
  if (exists) {
    Trace("Copy table from " + name + " to TMP_" + name);
    old_->ExecuteSQL(("CREATE TABLE " + tmp + " AS SELECT * FROM " + table).c_str());
    old_columns = ColumnNames(*old_, tmp_name);
    // The auto-increment counter goes with the table; it is kept, so no number is used twice.
    const bool counted = !QueryRows(*old_,
                                    "SELECT 1 FROM sqlite_master WHERE type = 'table'"
                                    " AND name = 'sqlite_sequence'",
                                    1)
                              .empty();
    if (counted) {
      const auto seq = QueryRows(
          *old_, "SELECT seq FROM sqlite_sequence WHERE name = " + odbc::QuoteSqlText(name), 1);
      if (!seq.empty() && seq[0][0]) old_sequence = std::strtoll(seq[0][0]->c_str(), nullptr, 10);
    }
    Trace("Delete table " + name);
    ui_.ProcessEvents();
    old_->ExecuteSQL(("DROP TABLE " + table).c_str());
  }
  for (const ColumnDef& c : def.columns) {
    Trace("Create column " + c.name);
    if (!c.auto_increment && c.default_value && !c.default_value->empty() &&
        *c.default_value != "NULL") {
      Trace("Set Default = " + *c.default_value);
    }
  }
  for (const IndexDef& x : def.indexes) {
    if (x.origin != "pk") Trace("Create index " + x.name);
  }
  Trace("Table " + name + " to database append");
  old_->ExecuteSQL(CreateTableSql(def).c_str());
  for (const std::string& sql : CreateIndexSql(def)) old_->ExecuteSQL(sql.c_str());

  if (exists) {
    Trace("Copy data from TMP_" + name + " to " + name);
    // Rows go back by the columns both tables have, by name.
    std::string into, from;
    for (const std::string& o : old_columns) {
      const auto it = std::find_if(def.columns.begin(), def.columns.end(),
                                   [&](const ColumnDef& c) { return SameName(c.name, o); });
      if (it == def.columns.end()) {
        Trace("Drop column " + o);
        continue;
      }
      into += (into.empty() ? "" : ", ") + QuoteIdentifier(it->name);
      from += (from.empty() ? "" : ", ") + QuoteIdentifier(o);
    }
    if (!into.empty()) {
      old_->ExecuteSQL(
          ("INSERT INTO " + table + " (" + into + ") SELECT " + from + " FROM " + tmp).c_str());
    } else {
      old_->ExecuteSQL(("INSERT INTO " + table + " DEFAULT VALUES").c_str());
      old_->ExecuteSQL(("DELETE FROM " + table).c_str());
    }
    if (old_sequence &&
        std::any_of(def.columns.begin(), def.columns.end(),
                    [](const ColumnDef& c) { return c.auto_increment; })) {
      const std::string n = odbc::QuoteSqlText(name);
      const std::string seq = odbc::SqlInteger(*old_sequence);
      old_->ExecuteSQL(("UPDATE sqlite_sequence SET seq = " + seq + " WHERE name = " + n +
                        " AND seq < " + seq)
                           .c_str());
      old_->ExecuteSQL(("INSERT INTO sqlite_sequence (name, seq) SELECT " + n + ", " + seq +
                        " WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = " + n + ")")
                           .c_str());
    }
    Trace("Delete Table TMP_" + name);
    old_->ExecuteSQL(("DROP TABLE " + tmp).c_str());
  }
  old_->CommitTrans();
}

void Run::UpdateDatabase() {
  ran_ = true;
  VersionResult result = kCannotUpdate;
  const bool checked = Prompted(true, "Dexmig.CheckDatabaseVersion",
                                [&] { result = CheckDatabaseVersion(); });
  if (checked) {
    if (result == kRebuild) {
      std::vector<std::string> tables;
      if (Prompted(true, "Dexmig.UpdateDatabase", [&] { tables = TableNames(*new_); })) {
        for (const std::string& name : tables) {
          ui_.SetStatus("Update database table: " + name);
          ui_.ProcessEvents();
          Trace("");
          Trace("********** Update database table: " + name + " **********");
          ui_.SetStatus("Update database table: " + name);
          UpdateTable(name);
          ui_.SetStatus("Table updated!");
          Trace("********** Table updated! **********");
        }
        Trace("");
        std::string version = options_.version;
        if (Prompted(true, "Dexmig.SetDatabaseVersion", [&] { SetDatabaseVersion(version); })) {
          options_.version = version;
        }
        Report("Database updated!");
      }
    } else if (result == kCannotUpdate) {
      Release();
      Trace("Current database can not updated!!");
      Trace("Current database Version is to small!!");
      not_replaced_ = true;
      if (ui_.YesNo("Replace existing database by new database?\n\nConfiguration data will be "
                    "lost!")) {
        ui_.SetStatus("Copy new Database");
        Trace("Copy new Database!");
        // The run goes on whatever the copy gives; the exit status tells it.
        not_replaced_ = CopyDatabaseFile(PathOf(kUpdateFile), PathOf(kDatabaseFile)) != 0;
      }
    } else {
      Report("Database has the current version!");
    }
  }
  Trace("");
}

}  // namespace dexmig
