#include "platform/registry.h"

#include <errno.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/detail/sqlite_held_folder.h"
#include "platform/state_root.h"
#include "platform/text.h"

namespace platform {
namespace {

constexpr std::int64_t kMachineKey = 1;
constexpr DWORD kErrorBadPathname = 161;

// One connection per process, re-opened in a child after fork (a connection must not cross a
// fork) and when the state root changes. Every call is serialised by the mutex.
struct Store {
  std::mutex mutex;
  sqlite3* db = nullptr;
  pid_t pid = 0;
  std::string path;
  std::int64_t classes_key = 0;  // HKEY_CLASSES_ROOT
  std::uintptr_t next_handle = 0x1000;
  struct Open {
    std::int64_t key;
    REGSAM access;
  };
  std::unordered_map<std::uintptr_t, Open> handles;
  std::string open_error;  // why the store last failed to open
  StateFolder folder;      // the state root the open connection's files are in, held open
};

Store& TheStore() {
  static auto* store = new Store;
  return *store;
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int i, std::int64_t v) {
    ok_ = ok_ && sqlite3_bind_int64(stmt_, i, v) == SQLITE_OK;
    return *this;
  }
  Statement& Bind(int i, const std::string& v) {
    ok_ = ok_ && sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()),
                                   SQLITE_TRANSIENT) == SQLITE_OK;
    return *this;
  }
  Statement& BindBlob(int i, const BYTE* data, DWORD size) {
    static const char empty = 0;
    const void* p = size == 0 ? static_cast<const void*>(&empty) : data;
    ok_ = ok_ &&
          sqlite3_bind_blob(stmt_, i, p, static_cast<int>(size), SQLITE_TRANSIENT) == SQLITE_OK;
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error.
  int Step() { return ok_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  bool Run() { return Step() == SQLITE_DONE; }
  std::int64_t Int(int col) { return sqlite3_column_int64(stmt_, col); }
  std::string Text(int col) {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p == nullptr ? std::string() : std::string(p, sqlite3_column_bytes(stmt_, col));
  }
  std::vector<BYTE> Blob(int col) {
    auto p = static_cast<const BYTE*>(sqlite3_column_blob(stmt_, col));
    return p == nullptr ? std::vector<BYTE>()
                        : std::vector<BYTE>(p, p + sqlite3_column_bytes(stmt_, col));
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool ok_ = false;
};

bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A write transaction; rolled back unless committed.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) { active_ = Exec(db, "BEGIN IMMEDIATE"); }
  ~Transaction() {
    if (active_) Exec(db_, "ROLLBACK");
  }
  bool active() const { return active_; }
  bool Commit() {
    if (!active_) return false;
    active_ = false;
    return Exec(db_, "COMMIT");
  }

 private:
  sqlite3* db_;
  bool active_;
};

std::string Fold(std::string_view ansi) { return WideToUtf8(FoldCase(AnsiToWide(ansi))); }

std::optional<std::int64_t> FindChild(sqlite3* db, std::int64_t parent, std::string_view name) {
  Statement st(db, "SELECT id FROM reg_keys WHERE parent = ?1 AND fold = ?2");
  st.Bind(1, parent).Bind(2, Fold(name));
  if (st.Step() != SQLITE_ROW) return std::nullopt;
  return st.Int(0);
}

std::optional<std::int64_t> AddChild(sqlite3* db, std::int64_t parent, std::string_view name) {
  Statement st(db, "INSERT INTO reg_keys(parent, name, fold) VALUES(?1, ?2, ?3)");
  if (!st.Bind(1, parent).Bind(2, AnsiToUtf8(name)).Bind(3, Fold(name)).Run()) return std::nullopt;
  return sqlite3_last_insert_rowid(db);
}

bool KeyExists(sqlite3* db, std::int64_t key) {
  Statement st(db, "SELECT 1 FROM reg_keys WHERE id = ?1");
  return st.Bind(1, key).Step() == SQLITE_ROW;
}

// The layout of the file: PRAGMA user_version. Files without it fold names as before every
// letter of Windows-1252 was folded; their folded names are recomputed when they are opened.
constexpr const char kRegistryFileName[] = "registry.db";
constexpr int kLayout = 1;
constexpr int kBusyMilliseconds = 10000;

// The first value of a one-row statement as text; the SQLite result code in *rc.
std::string QueryText(sqlite3* db, const char* sql, int* rc) {
  sqlite3_stmt* stmt = nullptr;
  *rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  std::string text;
  if (*rc == SQLITE_OK) {
    *rc = sqlite3_step(stmt);
    if (*rc == SQLITE_ROW) {
      auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      if (p != nullptr) text = p;
      *rc = SQLITE_OK;
    } else if (*rc == SQLITE_DONE) {
      *rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(stmt);
  return text;
}

bool Busy(int rc) {
  rc &= 0xFF;
  return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

// Switches the file to the write-ahead journal. The switch needs a moment without other
// connections and answers "database is locked" at once instead of calling the busy handler,
// so it is retried here for as long as any other write would wait.
bool UseWal(sqlite3* db) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyMilliseconds);
  for (;;) {
    int rc;
    std::string mode = QueryText(db, "PRAGMA journal_mode", &rc);
    if (rc == SQLITE_OK && mode == "wal") return true;
    if (rc == SQLITE_OK) mode = QueryText(db, "PRAGMA journal_mode=WAL", &rc);
    if (rc == SQLITE_OK && mode == "wal") return true;
    // A switch that could not happen leaves the old mode and no error.
    if (rc != SQLITE_OK && !Busy(rc)) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int Layout(sqlite3* db) {
  int rc;
  const std::string v = QueryText(db, "PRAGMA user_version", &rc);
  return rc == SQLITE_OK ? std::atoi(v.c_str()) : -1;
}

bool TablesExist(sqlite3* db) {
  Statement st(db,
               "SELECT count(*) FROM sqlite_master WHERE type = 'table'"
               " AND name IN ('reg_keys', 'reg_values')");
  return st.Step() == SQLITE_ROW && st.Int(0) == 2;
}

// HKEY_LOCAL_MACHINE\SOFTWARE\Classes, when it is there.
std::optional<std::int64_t> ClassesKey(sqlite3* db) {
  auto software = FindChild(db, kMachineKey, "SOFTWARE");
  return software ? FindChild(db, *software, "Classes") : std::nullopt;
}

// Recomputes every folded name of a file of layout 0. Keys (or values) that now fold alike were
// one key (or value) for Windows: they are merged into the one created first, whose values win
// where both hold one of the same name.
bool Refold(sqlite3* db) {
  struct KeyRow {
    std::int64_t id, parent;
    std::string name;
  };
  std::vector<KeyRow> keys;
  {
    Statement st(db, "SELECT id, parent, name FROM reg_keys ORDER BY id");
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) keys.push_back({st.Int(0), st.Int(1), st.Text(2)});
    if (rc != SQLITE_DONE) return false;
  }
  // A key is created after its parent, so in the order of ids a parent's final place is known
  // before its children are placed.
  std::unordered_map<std::int64_t, std::int64_t> merged;  // key -> the key it went into
  auto final_key = [&merged](std::int64_t id) {
    auto it = merged.find(id);
    return it == merged.end() ? id : it->second;
  };
  std::map<std::pair<std::int64_t, std::string>, std::int64_t> placed;
  if (!Exec(db,
            "UPDATE reg_keys SET fold = char(1) || id;"
            "UPDATE reg_values SET fold = char(1) || rowid;")) {
    return false;
  }
  for (const KeyRow& k : keys) {
    const std::int64_t parent = final_key(k.parent);
    const std::string fold = WideToUtf8(FoldCase(Utf8ToWide(k.name)));
    auto [it, fresh] = placed.emplace(std::make_pair(parent, fold), k.id);
    if (!fresh) {
      merged[k.id] = it->second;
      Statement del(db, "DELETE FROM reg_keys WHERE id = ?1");
      if (!del.Bind(1, k.id).Run()) return false;
      continue;
    }
    Statement up(db, "UPDATE reg_keys SET parent = ?2, fold = ?3 WHERE id = ?1");
    if (!up.Bind(1, k.id).Bind(2, parent).Bind(3, fold).Run()) return false;
  }
  struct ValueRow {
    std::int64_t rowid, key;
    std::string name;
  };
  std::vector<ValueRow> values;
  {
    Statement st(db, "SELECT rowid, key, name FROM reg_values ORDER BY key, rowid");
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) values.push_back({st.Int(0), st.Int(1), st.Text(2)});
    if (rc != SQLITE_DONE) return false;
  }
  // The surviving key's own values first, so that they win over those merged into it.
  std::stable_sort(values.begin(), values.end(), [&](const ValueRow& a, const ValueRow& b) {
    return (merged.count(a.key) != 0) < (merged.count(b.key) != 0);
  });
  std::map<std::pair<std::int64_t, std::string>, std::int64_t> named;
  for (const ValueRow& v : values) {
    const std::int64_t key = final_key(v.key);
    const std::string fold = WideToUtf8(FoldCase(Utf8ToWide(v.name)));
    if (!named.emplace(std::make_pair(key, fold), v.rowid).second) {
      Statement del(db, "DELETE FROM reg_values WHERE rowid = ?1");
      if (!del.Bind(1, v.rowid).Run()) return false;
      continue;
    }
    Statement up(db, "UPDATE reg_values SET key = ?2, fold = ?3 WHERE rowid = ?1");
    if (!up.Bind(1, v.rowid).Bind(2, key).Bind(3, fold).Run()) return false;
  }
  return true;
}

// Creates the tables and the fixed keys, or brings an older file up to date; a write.
bool Prepare(sqlite3* db) {
  Transaction tx(db);
  if (!tx.active()) return false;
  // Another process may have done it meanwhile.
  const bool existed = TablesExist(db);
  const int layout = Layout(db);
  if (existed && layout >= kLayout && ClassesKey(db)) return true;
  if (!Exec(db,
            "CREATE TABLE IF NOT EXISTS reg_keys("
            " id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
            " name TEXT NOT NULL, fold TEXT NOT NULL, UNIQUE(parent, fold));"
            "CREATE TABLE IF NOT EXISTS reg_values("
            " key INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL,"
            " type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, fold));"
            "INSERT OR IGNORE INTO reg_keys(id, parent, name, fold)"
            " VALUES(1, 0, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine');")) {
    return false;
  }
  if (existed && layout < kLayout && !Refold(db)) return false;
  std::int64_t key = kMachineKey;
  for (const char* part : {"SOFTWARE", "Classes"}) {
    auto child = FindChild(db, key, part);
    if (!child) child = AddChild(db, key, part);
    if (!child) return false;
    key = *child;
  }
  const std::string version = "PRAGMA user_version = " + std::to_string(kLayout);
  return Exec(db, version.c_str()) && tx.Commit();
}

// Readies a new connection. A file that is up to date is only read, so that a process that only
// reads never waits for the write lock.
bool Initialise(sqlite3* db, std::int64_t* classes_key) {
  sqlite3_busy_timeout(db, kBusyMilliseconds);
  if (!UseWal(db) || !Exec(db, "PRAGMA synchronous=FULL")) return false;
  if (!TablesExist(db) || Layout(db) < kLayout || !ClassesKey(db)) {
    if (!Prepare(db)) return false;
  }
  auto classes = ClassesKey(db);
  if (!classes) return false;
  *classes_key = *classes;
  return true;
}

// A process that ends copies what it wrote into the main file; the last connection to close
// also removes the write-ahead file.
void CloseAtExit() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  if (s.db == nullptr || s.pid != getpid()) return;
  sqlite3_wal_checkpoint_v2(s.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  sqlite3_close_v2(s.db);
  s.db = nullptr;
  s.pid = 0;
  s.handles.clear();
}

// Makes the registry file where it is missing (owner-only) and examines it, in the state root
// held open at `folder`. No descriptor of the file itself is closed here: closing one releases
// every lock that the process holds on the file, those of its other connections to it too, and
// another process could then write under them. A missing file is made under a name of its own,
// closed, and only then linked into place; the file in place is examined through an O_PATH
// handle, whose close releases no lock. Empty, or why the file cannot be used.
std::string RegistryFileProblem(int folder, const std::string& path) {
  int fd = openat(folder, kRegistryFileName, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    const std::string fresh = std::string(kRegistryFileName) + ".new" + std::to_string(getpid());
    unlinkat(folder, fresh.c_str(), 0);  // left by a process of this number that ended early
    const int made =
        openat(folder, fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (made < 0) return "cannot open the registry " + path + ": " + std::strerror(errno);
    close(made);
    // Another process may have put its own in place meanwhile: that one is taken.
    const bool linked =
        linkat(folder, fresh.c_str(), folder, kRegistryFileName, 0) == 0 || errno == EEXIST;
    const int cause = errno;
    unlinkat(folder, fresh.c_str(), 0);
    if (!linked) return "cannot open the registry " + path + ": " + std::strerror(cause);
    fd = openat(folder, kRegistryFileName, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0) return "cannot open the registry " + path + ": " + std::strerror(errno);
  struct stat st {};
  std::string problem;
  if (fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) {
    problem = "cannot open the registry " + path + ": " + std::strerror(ELOOP) +
              "; put the file itself in its place";
  } else {
    problem = TrustedFileProblem(fd, path);
  }
  close(fd);
  return problem;
}

// Opens the store when needed; false when it cannot be opened. A store that is open is found by
// the name of its state root alone: nothing on the disk is looked at again for it.
bool Ready(Store& s) {
  const std::string path = RegistryFile();
  if (s.db != nullptr && s.pid == getpid() && s.path == path) return true;
  if (s.db != nullptr && s.pid == getpid()) sqlite3_close(s.db);
  // After a fork the inherited connection is abandoned, never used or closed.
  s.db = nullptr;
  s.handles.clear();
  // A registry in a state root that another account can write is theirs: it names the modules
  // that are loaded and every setting. The root is opened once and checked on the open handle
  // (every folder above it too); the file, its journal and its write-ahead files are then
  // opened in that folder, never by its path again.
  std::string problem;
  StateFolder root = OpenStateFolder(nullptr, &problem);
  if (!root.IsOpen()) {
    s.open_error = std::move(problem);
    return false;
  }
  problem = RegistryFileProblem(root.Fd(), path);
  if (!problem.empty()) {
    s.open_error = std::move(problem);
    return false;
  }
  const std::string held_path = root.ProcPath() + "/" + kRegistryFileName;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(held_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                      detail::HeldFolderVfs()) != SQLITE_OK ||
      !Initialise(db, &s.classes_key)) {
    // The file is opened through the folder's path under /proc/self/fd: without /proc SQLite
    // can tell only that it could not open it.
    std::string why = ProcProblem();
    if (why.empty()) why = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    s.open_error = "cannot open the registry " + path + ": " + why;
    sqlite3_close(db);
    return false;
  }
  s.folder = std::move(root);
  s.open_error.clear();
  s.db = db;
  s.pid = getpid();
  s.path = path;
  static std::once_flag at_exit;
  std::call_once(at_exit, [] { std::atexit(CloseAtExit); });
  return true;
}

// The key and the rights behind a handle.
LSTATUS Resolve(Store& s, HKEY key, std::int64_t* id, REGSAM* access) {
  if (key == HKEY_LOCAL_MACHINE) {
    *id = kMachineKey;
    *access = KEY_ALL_ACCESS;
  } else if (key == HKEY_CLASSES_ROOT) {
    *id = s.classes_key;
    *access = KEY_ALL_ACCESS;
  } else {
    auto it = s.handles.find(reinterpret_cast<std::uintptr_t>(key));
    if (it == s.handles.end()) return ERROR_INVALID_HANDLE;
    *id = it->second.key;
    *access = it->second.access;
  }
  if (!KeyExists(s.db, *id)) return ERROR_KEY_DELETED;
  return ERROR_SUCCESS;
}

// Resolve for a call that needs the given rights on the handle it was passed.
LSTATUS ResolveFor(Store& s, HKEY key, REGSAM needed, std::int64_t* id) {
  REGSAM rights;
  if (LSTATUS rc = Resolve(s, key, id, &rights); rc != ERROR_SUCCESS) return rc;
  return (rights & needed) == needed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// The longest key name that Windows takes, in characters.
constexpr std::size_t kMaxKeyName = 255;

bool TooLong(const std::vector<std::string_view>& parts) {
  return std::any_of(parts.begin(), parts.end(),
                     [](std::string_view part) { return part.size() > kMaxKeyName; });
}

std::vector<std::string_view> Split(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

HKEY NewHandle(Store& s, std::int64_t key, REGSAM access) {
  std::uintptr_t value = s.next_handle;
  s.next_handle += 4;
  s.handles[value] = Store::Open{key, access};
  return reinterpret_cast<HKEY>(value);
}

// Copies `bytes` out with the size conventions of RegQueryValueEx.
LSTATUS CopyOut(const std::vector<BYTE>& bytes, LPBYTE data, LPDWORD size) {
  const auto needed = static_cast<DWORD>(bytes.size());
  if (data == nullptr) {
    if (size != nullptr) *size = needed;
    return ERROR_SUCCESS;
  }
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (needed > 0) std::memcpy(data, bytes.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

// Copies a name out with the size conventions of the enumerations (characters; the zero counted
// going in, not coming out).
LSTATUS CopyName(const std::string& name, LPSTR buffer, LPDWORD size) {
  if (buffer == nullptr || size == nullptr) return ERROR_INVALID_PARAMETER;
  if (*size <= name.size()) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

#define REGISTRY_CALL              \
  Store& s = platform::TheStore(); \
  std::lock_guard lock(s.mutex);   \
  if (!platform::Ready(s)) return ERROR_CANTOPEN

}  // namespace

std::string RegistryFile() { return StateRootName() + "/" + kRegistryFileName; }

std::string RegistryOpenError() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  return s.open_error;
}

}  // namespace platform

using platform::Store;

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD, LPSTR, DWORD, REGSAM access, void*,
                        PHKEY result, LPDWORD disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  REGISTRY_CALL;
  std::int64_t id;
  REGSAM rights;
  if (LSTATUS rc = platform::Resolve(s, key, &id, &rights); rc != ERROR_SUCCESS) return rc;
  const std::string_view path = sub_key == nullptr ? std::string_view() : sub_key;
  if (!path.empty() && path.front() == '\\') return platform::kErrorBadPathname;
  const auto parts = platform::Split(path);
  if (platform::TooLong(parts)) return ERROR_INVALID_PARAMETER;
  if (!parts.empty() && (rights & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
  platform::Transaction tx(s.db);
  if (!tx.active()) return ERROR_CANTWRITE;
  DWORD how = REG_OPENED_EXISTING_KEY;
  for (std::string_view part : parts) {
    auto child = platform::FindChild(s.db, id, part);
    if (!child) {
      child = platform::AddChild(s.db, id, part);
      if (!child) return ERROR_CANTWRITE;
      how = REG_CREATED_NEW_KEY;
    }
    id = *child;
  }
  if (!tx.Commit()) return ERROR_CANTWRITE;
  *result = platform::NewHandle(s, id, access & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY));
  if (disposition != nullptr) *disposition = how;
  return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD, REGSAM access, PHKEY result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  REGISTRY_CALL;
  std::int64_t id;
  REGSAM rights;
  if (LSTATUS rc = platform::Resolve(s, key, &id, &rights); rc != ERROR_SUCCESS) return rc;
  const std::string_view path = sub_key == nullptr ? std::string_view() : sub_key;
  if (!path.empty() && path.front() == '\\') return platform::kErrorBadPathname;
  const auto parts = platform::Split(path);
  if (platform::TooLong(parts)) return ERROR_INVALID_PARAMETER;
  for (std::string_view part : parts) {
    auto child = platform::FindChild(s.db, id, part);
    if (!child) return ERROR_FILE_NOT_FOUND;
    id = *child;
  }
  *result = platform::NewHandle(s, id, access & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY));
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE || key == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;
  Store& s = platform::TheStore();
  std::lock_guard lock(s.mutex);
  return s.handles.erase(reinterpret_cast<std::uintptr_t>(key)) == 1 ? ERROR_SUCCESS
                                                                     : ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR value_name, LPDWORD, LPDWORD type, LPBYTE data,
                         LPDWORD data_size) {
  if (data != nullptr && data_size == nullptr) return ERROR_INVALID_PARAMETER;
  REGISTRY_CALL;
  std::int64_t id;
  if (LSTATUS rc = platform::ResolveFor(s, key, KEY_QUERY_VALUE, &id); rc != ERROR_SUCCESS) {
    return rc;
  }
  platform::Statement st(s.db, "SELECT type, data FROM reg_values WHERE key = ?1 AND fold = ?2");
  st.Bind(1, id).Bind(2, platform::Fold(value_name == nullptr ? "" : value_name));
  const int step = st.Step();
  if (step == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
  if (step != SQLITE_ROW) return ERROR_CANTREAD;
  if (type != nullptr) *type = static_cast<DWORD>(st.Int(0));
  return platform::CopyOut(st.Blob(1), data, data_size);
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR value_name, DWORD, DWORD type, const BYTE* data,
                       DWORD data_size) {
  if (data == nullptr && data_size != 0) return ERROR_INVALID_PARAMETER;
  REGISTRY_CALL;
  std::int64_t id;
  if (LSTATUS rc = platform::ResolveFor(s, key, KEY_SET_VALUE, &id); rc != ERROR_SUCCESS) {
    return rc;
  }
  const std::string name = value_name == nullptr ? "" : value_name;
  platform::Statement st(s.db,
                         "INSERT INTO reg_values(key, name, fold, type, data)"
                         " VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(key, fold)"
                         " DO UPDATE SET type = excluded.type, data = excluded.data");
  st.Bind(1, id).Bind(2, platform::AnsiToUtf8(name)).Bind(3, platform::Fold(name)).Bind(4, type);
  st.BindBlob(5, data, data_size);
  return st.Run() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR value_name) {
  REGISTRY_CALL;
  std::int64_t id;
  if (LSTATUS rc = platform::ResolveFor(s, key, KEY_SET_VALUE, &id); rc != ERROR_SUCCESS) {
    return rc;
  }
  platform::Statement st(s.db, "DELETE FROM reg_values WHERE key = ?1 AND fold = ?2");
  if (!st.Bind(1, id).Bind(2, platform::Fold(value_name == nullptr ? "" : value_name)).Run()) {
    return ERROR_CANTWRITE;
  }
  return sqlite3_changes(s.db) > 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LSTATUS RegDeleteKeyA(HKEY key, LPCSTR sub_key) {
  if (sub_key == nullptr) return ERROR_INVALID_PARAMETER;
  REGISTRY_CALL;
  std::int64_t id;
  REGSAM rights;
  if (LSTATUS rc = platform::Resolve(s, key, &id, &rights); rc != ERROR_SUCCESS) return rc;
  platform::Transaction tx(s.db);
  if (!tx.active()) return ERROR_CANTWRITE;
  for (std::string_view part : platform::Split(sub_key)) {
    auto child = platform::FindChild(s.db, id, part);
    if (!child) return ERROR_FILE_NOT_FOUND;
    id = *child;
  }
  if (id == platform::kMachineKey || id == s.classes_key) return ERROR_ACCESS_DENIED;
  platform::Statement children(s.db, "SELECT 1 FROM reg_keys WHERE parent = ?1 LIMIT 1");
  if (children.Bind(1, id).Step() == SQLITE_ROW) return ERROR_ACCESS_DENIED;
  platform::Statement values(s.db, "DELETE FROM reg_values WHERE key = ?1");
  platform::Statement self(s.db, "DELETE FROM reg_keys WHERE id = ?1");
  if (!values.Bind(1, id).Run() || !self.Bind(1, id).Run() || !tx.Commit()) return ERROR_CANTWRITE;
  return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD,
                      LPSTR key_class, LPDWORD class_size, PFILETIME last_write_time) {
  REGISTRY_CALL;
  std::int64_t id;
  if (LSTATUS rc = platform::ResolveFor(s, key, KEY_ENUMERATE_SUB_KEYS, &id); rc != ERROR_SUCCESS) {
    return rc;
  }
  platform::Statement st(s.db,
                         "SELECT name FROM reg_keys WHERE parent = ?1 ORDER BY fold"
                         " LIMIT 1 OFFSET ?2");
  st.Bind(1, id).Bind(2, index);
  const int step = st.Step();
  if (step == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (step != SQLITE_ROW) return ERROR_CANTREAD;
  if (LSTATUS rc = platform::CopyName(platform::Utf8ToAnsi(st.Text(0)), name, name_size);
      rc != ERROR_SUCCESS) {
    return rc;
  }
  if (key_class != nullptr && class_size != nullptr && *class_size > 0) *key_class = '\0';
  if (class_size != nullptr) *class_size = 0;
  if (last_write_time != nullptr) *last_write_time = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR value_name, LPDWORD value_name_size, LPDWORD,
                      LPDWORD type, LPBYTE data, LPDWORD data_size) {
  if (data != nullptr && data_size == nullptr) return ERROR_INVALID_PARAMETER;
  REGISTRY_CALL;
  std::int64_t id;
  if (LSTATUS rc = platform::ResolveFor(s, key, KEY_QUERY_VALUE, &id); rc != ERROR_SUCCESS) {
    return rc;
  }
  platform::Statement st(s.db,
                         "SELECT name, type, data FROM reg_values WHERE key = ?1"
                         " ORDER BY rowid LIMIT 1 OFFSET ?2");
  st.Bind(1, id).Bind(2, index);
  const int step = st.Step();
  if (step == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (step != SQLITE_ROW) return ERROR_CANTREAD;
  if (LSTATUS rc =
          platform::CopyName(platform::Utf8ToAnsi(st.Text(0)), value_name, value_name_size);
      rc != ERROR_SUCCESS) {
    return rc;
  }
  if (type != nullptr) *type = static_cast<DWORD>(st.Int(1));
  return platform::CopyOut(st.Blob(2), data, data_size);
}

// Every change is on disk when its call returns; flushing only keeps the log file short.
LSTATUS RegFlushKey(HKEY key) {
  REGISTRY_CALL;
  std::int64_t id;
  REGSAM rights;
  if (LSTATUS rc = platform::Resolve(s, key, &id, &rights); rc != ERROR_SUCCESS) return rc;
  sqlite3_wal_checkpoint_v2(s.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  return ERROR_SUCCESS;
}

namespace platform {
namespace {

bool ReadTreeOf(sqlite3* db, std::int64_t id, RegTree* tree, int depth) {
  if (depth > 512) return false;
  {
    Statement st(db, "SELECT name, type, data FROM reg_values WHERE key = ?1 ORDER BY rowid");
    st.Bind(1, id);
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
      tree->values.push_back(
          {Utf8ToAnsi(st.Text(0)), static_cast<DWORD>(st.Int(1)), st.Blob(2)});
    }
    if (rc != SQLITE_DONE) return false;
  }
  std::vector<std::pair<std::int64_t, std::string>> children;
  {
    Statement st(db, "SELECT id, name FROM reg_keys WHERE parent = ?1 ORDER BY fold");
    st.Bind(1, id);
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) children.emplace_back(st.Int(0), Utf8ToAnsi(st.Text(1)));
    if (rc != SQLITE_DONE) return false;
  }
  for (auto& [child, name] : children) {
    tree->keys.push_back({name, {}});
    if (!ReadTreeOf(db, child, &tree->keys.back().tree, depth + 1)) return false;
  }
  return true;
}

// ERROR_SUCCESS, or why the tree cannot be written below id.
LSTATUS WriteTreeOf(sqlite3* db, std::int64_t id, const RegTree& tree, int depth) {
  if (depth > 512) return ERROR_INVALID_PARAMETER;
  for (const RegTree::Value& v : tree.values) {
    if (v.data.size() > 0xFFFFFFFFu) return ERROR_INVALID_PARAMETER;
    Statement st(db,
                 "INSERT INTO reg_values(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)");
    st.Bind(1, id).Bind(2, AnsiToUtf8(v.name)).Bind(3, Fold(v.name)).Bind(4, v.type);
    st.BindBlob(5, v.data.data(), static_cast<DWORD>(v.data.size()));
    if (st.Step() != SQLITE_DONE) {
      return (sqlite3_errcode(db) & 0xFF) == SQLITE_CONSTRAINT ? ERROR_INVALID_PARAMETER
                                                                : ERROR_CANTWRITE;
    }
  }
  for (const RegTree::Key& k : tree.keys) {
    if (k.name.empty() || k.name.size() > kMaxKeyName ||
        k.name.find('\\') != std::string::npos) {
      return ERROR_INVALID_PARAMETER;
    }
    if (FindChild(db, id, k.name)) return ERROR_INVALID_PARAMETER;
    auto child = AddChild(db, id, k.name);
    if (!child) return ERROR_CANTWRITE;
    if (LSTATUS rc = WriteTreeOf(db, *child, k.tree, depth + 1); rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

}  // namespace

bool operator==(const RegTree& a, const RegTree& b) {
  if (a.values != b.values || a.keys.size() != b.keys.size()) return false;
  for (std::size_t i = 0; i < a.keys.size(); ++i) {
    if (a.keys[i].name != b.keys[i].name || !(a.keys[i].tree == b.keys[i].tree)) return false;
  }
  return true;
}

LSTATUS RegReadTree(HKEY key, RegTree* tree) {
  if (tree == nullptr) return ERROR_INVALID_PARAMETER;
  REGISTRY_CALL;
  std::int64_t id;
  if (LSTATUS rc = ResolveFor(s, key, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &id); rc != ERROR_SUCCESS) return rc;
  // One read transaction, so that a writer in another process is seen whole or not at all.
  if (!Exec(s.db, "BEGIN")) return ERROR_CANTREAD;
  RegTree read;
  const bool ok = ReadTreeOf(s.db, id, &read, 0);
  Exec(s.db, "COMMIT");
  if (!ok) return ERROR_CANTREAD;
  *tree = std::move(read);
  return ERROR_SUCCESS;
}

LSTATUS RegReplaceTree(HKEY key, const RegTree& tree) {
  REGISTRY_CALL;
  std::int64_t id;
  if (LSTATUS rc = ResolveFor(s, key, KEY_SET_VALUE | KEY_CREATE_SUB_KEY, &id); rc != ERROR_SUCCESS) {
    return rc;
  }
  Transaction tx(s.db);
  if (!tx.active()) return ERROR_CANTWRITE;
  if (!Exec(s.db, "CREATE TEMP TABLE IF NOT EXISTS replaced(id INTEGER PRIMARY KEY)") ||
      !Exec(s.db, "DELETE FROM temp.replaced")) {
    return ERROR_CANTWRITE;
  }
  Statement below(s.db,
                  "INSERT INTO temp.replaced(id) WITH RECURSIVE d(id) AS ("
                  " SELECT id FROM reg_keys WHERE parent = ?1"
                  " UNION ALL SELECT k.id FROM reg_keys k JOIN d ON k.parent = d.id)"
                  " SELECT id FROM d");
  Statement values(s.db,
                   "DELETE FROM reg_values WHERE key = ?1 OR key IN (SELECT id FROM temp.replaced)");
  Statement keys(s.db, "DELETE FROM reg_keys WHERE id IN (SELECT id FROM temp.replaced)");
  if (!below.Bind(1, id).Run() || !values.Bind(1, id).Run() || !keys.Run() ||
      !Exec(s.db, "DELETE FROM temp.replaced")) {
    return ERROR_CANTWRITE;
  }
  if (LSTATUS rc = WriteTreeOf(s.db, id, tree, 0); rc != ERROR_SUCCESS) return rc;
  return tx.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

}  // namespace platform
