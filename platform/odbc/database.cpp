#include "platform/odbc/database.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include <sqlite3.h>

#include "platform/odbc/db_exception.h"
#include "platform/odbc/odbc_internal.h"
#include "platform/odbc/odbc_setup.h"
#include "platform/odbc/recordset.h"

namespace odbc::internal {

SQLHENV Environment() {
  static SQLHENV env = [] {
    EnsureOdbcSetup();
    // The SQLite driver loads the ODBC installer library to read its data source and unloads
    // it again, which would drop the library's settings cache on every connection. Held here
    // for the life of the process, the library stays loaded.
    dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
    SQLHENV h = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h))) {
      throw CDBException(AFX_SQL_ERROR_CONNECT_FAIL, "Cannot allocate the ODBC environment.");
    }
    SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return h;
  }();
  return env;
}

void ThrowOdbcError(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc) {
  std::string error;
  std::string states;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[1024] = {};
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(
            SQLGetDiagRec(handleType, handle, i, state, &native, text, sizeof text, &len))) {
      break;
    }
    if (!error.empty()) error += "\n";
    error += reinterpret_cast<const char*>(text);
    states += "State:" + std::string(reinterpret_cast<const char*>(state)) +
              ",Native:" + std::to_string(native) + "\n";
  }
  if (error.empty()) error = rc == SQL_INVALID_HANDLE ? "Invalid ODBC handle." : "ODBC error.";
  throw CDBException(rc, error, states);
}

}  // namespace odbc::internal

using odbc::internal::Check;

namespace odbc {
namespace {

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

std::string_view DropOdbcPrefix(std::string_view s) {
  if (s.size() >= 5 && Upper(s.substr(0, 5)) == "ODBC;") s.remove_prefix(5);
  return s;
}

// One "key=value" item of a connection string: the value as written (braces included) and
// as it reads (braces removed, "}}" as "}").
struct ConnectItem {
  std::string key;
  std::string written;
  std::string value;
};

std::vector<ConnectItem> ConnectItems(std::string_view rest) {
  std::vector<ConnectItem> items;
  while (!rest.empty()) {
    const size_t eq = rest.find('=');
    if (eq == std::string_view::npos) break;
    ConnectItem item;
    item.key = std::string(rest.substr(0, eq));
    rest.remove_prefix(eq + 1);
    size_t end = 0;
    if (!rest.empty() && rest.front() == '{') {
      // A braced value runs to the brace that is not doubled; it may hold ";".
      end = 1;
      while (end < rest.size()) {
        if (rest[end] == '}') {
          if (end + 1 < rest.size() && rest[end + 1] == '}') {
            item.value += '}';
            end += 2;
            continue;
          }
          ++end;
          break;
        }
        item.value += rest[end++];
      }
      const size_t semicolon = rest.find(';', end);
      item.written = std::string(rest.substr(0, semicolon));
      rest.remove_prefix(semicolon == std::string_view::npos ? rest.size() : semicolon + 1);
    } else {
      end = rest.find(';');
      item.written = std::string(rest.substr(0, end));
      item.value = item.written;
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    items.push_back(std::move(item));
  }
  return items;
}

bool IsDatabaseKey(const std::string& key) {
  const std::string k = Upper(key);
  return k == "DBQ" || k == "DATABASE";
}

// The file as the driver's Database value: as it is where the driver reads it whole, else an
// SQLite "file:" address whose path is percent-encoded (no ";" left, and no "?" or "#" that
// would start parameters of the address).
std::string DriverDatabase(const std::string& path) {
  if (path.find(';') == std::string::npos && Upper(path.substr(0, 5)) != "FILE:") return path;
  std::string uri = path.empty() || path.front() != '/' ? "file:" : "file://";
  static const char kHex[] = "0123456789ABCDEF";
  for (const char c : path) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[u >> 4];
      uri += kHex[u & 0xF];
    }
  }
  return uri;
}

// Why a database file cannot be opened, as far as the system tells: empty when it can be. The
// file is looked at without opening it: closing a descriptor of it would release every lock
// that the process's other connections to it hold.
std::string FileProblem(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) return std::strerror(errno);
  return std::string();
}

}  // namespace

std::string ConnectValue(const std::string& value) {
  const bool braced = value.find_first_of(";{}") != std::string::npos ||
                      (!value.empty() && (std::isspace(static_cast<unsigned char>(value.front())) ||
                                          std::isspace(static_cast<unsigned char>(value.back()))));
  if (!braced) return value;
  std::string out = "{";
  for (const char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

std::string DriverConnectString(const std::string& connect) {
  EnsureOdbcSetup();  // the system directory is held from here on
  std::string out;
  bool noCreat = false;
  bool database = false;
  std::string dsn;
  for (const ConnectItem& item : ConnectItems(DropOdbcPrefix(connect))) {
    // A file of the system directory is opened through the folder the set-up holds.
    if (IsDatabaseKey(item.key)) {
      out += "Database=" + DriverDatabase(HeldDatabasePath(item.value)) + ";";
      database = true;
      continue;
    }
    if (Upper(item.key) == "NOCREAT") noCreat = true;
    if (Upper(item.key) == "DSN") dsn = item.value;
    out += item.key + "=" + item.written + ";";
  }
  // So is the data source's own file, which the driver would read as a path.
  if (!database && !dsn.empty()) {
    const std::string file = DataSourceDatabase(dsn);
    if (const std::string held = HeldDatabasePath(file); !file.empty() && held != file) {
      out += "Database=" + DriverDatabase(held) + ";";
    }
  }
  if (!noCreat) out += "NoCreat=1;";
  return out;
}

std::string ConnectLibraryProblem(const std::string& connect) {
  std::string driver;
  std::string dsn;
  std::string extensions;
  for (const ConnectItem& item : ConnectItems(DropOdbcPrefix(connect))) {
    const std::string key = Upper(item.key);
    if (key == "DRIVER") driver = item.value;
    if (key == "DSN") dsn = item.value;
    if (key == "LOADEXT") extensions = item.value;
  }
  return OdbcLibraryProblem(driver, dsn, extensions);
}

std::string ConnectDatabase(const std::string& connect) {
  std::string database;
  for (const ConnectItem& item : ConnectItems(DropOdbcPrefix(connect))) {
    if (IsDatabaseKey(item.key)) database = item.value;
  }
  return database;
}

void CreateDatabaseFile(const std::string& path, const std::string& script) {
  EnsureOdbcSetup();
  // The file is made in its folder held open, and the driver given the folder's own path: the
  // system directory the set-up holds, or the folder of the path opened once here.
  const size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  int dir = HeldSystemFolder(folder);
  const bool own_folder = dir < 0;
  if (own_folder) dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || name.empty()) {
    const int cause = dir < 0 ? errno : EISDIR;
    std::string why = OdbcSetupProblem();
    if (why.empty()) why = std::strerror(cause);
    throw CDBException(AFX_SQL_ERROR_CONNECT_FAIL,
                       "Cannot create the database file " + path + ": " + why);
  }
  struct Closer {
    int fd;
    bool own;
    ~Closer() {
      if (own) ::close(fd);
    }
  } closer{dir, own_folder};
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    throw CDBException(AFX_SQL_ERROR_ALREADY_OPEN, "The database file exists already: " + path);
  }
  const std::string temp_name = name + ".new" + std::to_string(::getpid());
  const std::string temp = "/proc/self/fd/" + std::to_string(dir) + "/" + temp_name;
  ::unlinkat(dir, temp_name.c_str(), 0);
  // The file holds passwords: it is the owner's only, whatever the umask. SQLite takes an empty
  // file for a new database, and gives its journals the file's mode.
  const int fd =
      ::openat(dir, temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 || ::fchmod(fd, 0600) != 0) {
    const int cause = errno;
    if (fd >= 0) ::close(fd);
    ::unlinkat(dir, temp_name.c_str(), 0);
    std::string why = OdbcSetupProblem();
    if (why.empty()) why = std::strerror(cause);
    throw CDBException(AFX_SQL_ERROR_CONNECT_FAIL,
                       "Cannot create the database file " + path + ": " + why);
  }
  ::close(fd);
  try {
    CDatabase db;
    try {
      db.OpenEx(
          ("DRIVER={" + std::string(kAccessDriver) + "};DBQ=" + ConnectValue(temp) + ";NoCreat=0;")
              .c_str(),
          CDatabase::noOdbcDialog);
    } catch (CDBException& e) {
      e.m_strError = "Cannot create the database file " + path + ": " + e.m_strError;
      throw;
    }
    // Statements end with ";" at the end of a line; "--" starts a comment line.
    std::string statement;
    size_t pos = 0;
    while (pos < script.size()) {
      size_t eol = script.find('\n', pos);
      if (eol == std::string::npos) eol = script.size();
      std::string_view line(script.data() + pos, eol - pos);
      pos = eol + 1;
      size_t first = line.find_first_not_of(" \t\r");
      if (first == std::string_view::npos || line.substr(first, 2) == "--") continue;
      statement += std::string(line) + "\n";
      size_t last = line.find_last_not_of(" \t\r");
      if (line[last] == ';') {
        db.ExecuteSQL(statement.c_str());
        statement.clear();
      }
    }
    if (statement.find_first_not_of(" \t\r\n") != std::string::npos)
      db.ExecuteSQL(statement.c_str());
    db.Close();
    // linkat() does not replace a file that appeared meanwhile.
    if (::linkat(dir, temp_name.c_str(), dir, name.c_str(), 0) != 0) {
      throw CDBException(AFX_SQL_ERROR_ALREADY_OPEN,
                         "Cannot create the database file " + path + ": " + std::strerror(errno));
    }
  } catch (...) {
    ::unlinkat(dir, temp_name.c_str(), 0);
    throw;
  }
  ::unlinkat(dir, temp_name.c_str(), 0);
}

}  // namespace odbc

namespace {

// Whether text holds at most one statement. The driver runs a text of definitions (CREATE,
// DROP ...) statement by statement to its end, so a name or type that closes a statement could
// start another. A statement ends at the first ";" after which SQLite's own tokenizer takes the
// text so far as complete (not in a literal, a quoted name, a comment or a trigger's body);
// after it only blanks, comments and further ";" may follow.
bool IsOneStatement(const char* sql) {
  if (sql == nullptr) return true;
  const std::string text = sql;
  for (std::size_t end = text.find(';'); end != std::string::npos; end = text.find(';', end + 1)) {
    if (sqlite3_complete(text.substr(0, end + 1).c_str()) == 0) continue;
    std::size_t i = end + 1;
    while (i < text.size()) {
      if (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == ';') {
        ++i;
      } else if (text.compare(i, 2, "--") == 0) {
        i = text.find('\n', i);
        if (i == std::string::npos) return true;
      } else if (text.compare(i, 2, "/*") == 0) {
        i = text.find("*/", i + 2);
        if (i == std::string::npos) return true;
        i += 2;
      } else {
        return false;
      }
    }
    return true;
  }
  return true;
}

void CheckOneStatement(const char* sql) {
  if (!IsOneStatement(sql)) ThrowDBException(AFX_SQL_ERROR_MULTIPLE_STATEMENTS);
}

}  // namespace

CDatabase::CDatabase() = default;

CDatabase::~CDatabase() { Close(); }

bool CDatabase::OpenEx(const char* lpszConnectString, uint32_t /*dwOptions*/) {
  if (IsOpen()) ThrowDBException(AFX_SQL_ERROR_ALREADY_OPEN);
  const std::string given = lpszConnectString != nullptr ? lpszConnectString : "";
  const std::string connect = odbc::DriverConnectString(given);
  // The driver manager loads the libraries that the set-up files of the system directory name:
  // files that another account could have written are not read at all.
  if (const std::string why = odbc::OdbcTrustProblem(); !why.empty()) {
    throw CDBException(AFX_SQL_ERROR_CONNECT_FAIL, "Cannot connect to the database: " + why);
  }
  // Nor is a library loaded that a file another account could write would be.
  if (const std::string why = odbc::ConnectLibraryProblem(given); !why.empty()) {
    throw CDBException(AFX_SQL_ERROR_CONNECT_FAIL, "Cannot connect to the database: " + why);
  }

  SQLHENV env = odbc::internal::Environment();
  SQLHDBC dbc = SQL_NULL_HDBC;
  Check(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_HANDLE_ENV, env);
  SQLCHAR out[1024];
  SQLSMALLINT outLen = 0;
  SQLRETURN rc =
      SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connect.c_str())),
                       SQL_NTS, out, sizeof out, &outLen, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    try {
      odbc::internal::ThrowOdbcError(SQL_HANDLE_DBC, dbc, rc);
    } catch (CDBException& e) {
      SQLFreeHandle(SQL_HANDLE_DBC, dbc);
      // The driver's text names neither the file nor why it cannot be opened.
      if (const std::string file = odbc::ConnectDatabase(given); !file.empty()) {
        const std::string why = odbc::FileProblem(file);
        e.m_strError += "\nThe database file " + file + (why.empty() ? "" : ": " + why);
      }
      // The driver's text names a symptom; a set-up that could not be written is the cause.
      if (const std::string why = odbc::OdbcSetupProblem(); !why.empty()) {
        e.m_strError += "\n" + why;
      }
      throw;
    }
  }
  m_hdbc = dbc;
  std::string_view body = odbc::DropOdbcPrefix(given);
  m_strConnect = "ODBC;" + std::string(body);
  return true;
}

void CDatabase::Close() {
  // A recordset's statements belong to this connection: they go first.
  while (!m_recordsets.empty()) m_recordsets.back()->ReleaseStatements();
  if (m_bInTrans) Rollback();
  if (m_hdbc != nullptr) {
    SQLDisconnect(m_hdbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_hdbc);
    m_hdbc = nullptr;
  }
}

void CDatabase::ExecuteSQL(const char* lpszSQL) {
  if (!IsOpen()) ThrowDBException(AFX_SQL_ERROR_CONNECT_FAIL);
  CheckOneStatement(lpszSQL);
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  Check(SQLAllocHandle(SQL_HANDLE_STMT, m_hdbc, &stmt), SQL_HANDLE_DBC, m_hdbc);
  SQLRETURN rc =
      SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(lpszSQL)), SQL_NTS);
  if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE) {
    try {
      odbc::internal::ThrowOdbcError(SQL_HANDLE_STMT, stmt, rc);
    } catch (...) {
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      throw;
    }
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

void CDatabase::ExecuteSQL(const char* lpszSQL, const std::vector<std::string>& params) {
  if (!IsOpen()) ThrowDBException(AFX_SQL_ERROR_CONNECT_FAIL);
  CheckOneStatement(lpszSQL);
  for (const std::string& p : params) {
    if (p.find('\0') != std::string::npos) ThrowDBException(AFX_SQL_ERROR_INVALID_VALUE);
  }
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  Check(SQLAllocHandle(SQL_HANDLE_STMT, m_hdbc, &stmt), SQL_HANDLE_DBC, m_hdbc);
  std::vector<SQLLEN> lengths(params.size());
  SQLRETURN rc = SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(lpszSQL)), SQL_NTS);
  for (size_t i = 0; i < params.size() && SQL_SUCCEEDED(rc); ++i) {
    lengths[i] = static_cast<SQLLEN>(params[i].size());
    rc = SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                          SQL_VARCHAR, std::max<SQLULEN>(1, params[i].size()), 0,
                          const_cast<char*>(params[i].data()), 0, &lengths[i]);
  }
  if (SQL_SUCCEEDED(rc)) rc = SQLExecute(stmt);
  if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE) {
    try {
      odbc::internal::ThrowOdbcError(SQL_HANDLE_STMT, stmt, rc);
    } catch (...) {
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      throw;
    }
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

void CDatabase::Attach(CRecordset* rs) { m_recordsets.push_back(rs); }

void CDatabase::Detach(CRecordset* rs) {
  m_recordsets.erase(std::remove(m_recordsets.begin(), m_recordsets.end(), rs), m_recordsets.end());
}

bool CDatabase::BeginTrans() {
  if (!IsOpen()) ThrowDBException(AFX_SQL_ERROR_CONNECT_FAIL);
  if (m_bInTrans) ThrowDBException(AFX_SQL_ERROR_ILLEGAL_MODE);
  Check(SQLSetConnectAttr(m_hdbc, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER),
        SQL_HANDLE_DBC, m_hdbc);
  m_bInTrans = true;
  return true;
}

bool CDatabase::CommitTrans() {
  if (!m_bInTrans) ThrowDBException(AFX_SQL_ERROR_ILLEGAL_MODE);
  Check(SQLEndTran(SQL_HANDLE_DBC, m_hdbc, SQL_COMMIT), SQL_HANDLE_DBC, m_hdbc);
  m_bInTrans = false;
  SQLSetConnectAttr(m_hdbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                    SQL_IS_UINTEGER);
  return true;
}

bool CDatabase::Rollback() {
  if (!m_bInTrans || !IsOpen()) return false;
  const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_hdbc, SQL_ROLLBACK);
  m_bInTrans = false;
  SQLSetConnectAttr(m_hdbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                    SQL_IS_UINTEGER);
  return SQL_SUCCEEDED(rc);
}
