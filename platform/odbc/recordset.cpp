#include "platform/odbc/recordset.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <deque>
#include <vector>

#include "platform/odbc/odbc_internal.h"

using odbc::internal::Check;

namespace odbc::internal {

enum class Kind { Long, Int, Byte, Bool, Double, Text, Date };

struct Field {
  std::string name;
  Kind kind;
  void* member;
  int maxLength;
};

struct FieldList {
  std::vector<Field> fields;
};

// One column value: integers and dates in i, doubles in d, texts in s.
struct Value {
  int64_t i = 0;
  double d = 0;
  std::string s;
  friend bool operator==(const Value&, const Value&) = default;
};

// How a member was marked since Edit or AddNew.
enum class Mark : char { none, null, value };

struct RecordsetState {
  FieldList bound;
  bool open = false;
  bool single = false;  // one table: keyset-driven and updatable
  bool readOnly = false;
  std::string table;                // the table as written in the SQL
  std::string sql;                  // the SELECT of the last Open or Requery
  SQLHSTMT fetch = SQL_NULL_HSTMT;  // one row by rowid
  SQLBIGINT fetchKey = 0;

  std::vector<int64_t> keys;  // rowids of the set (table)
  std::vector<char> deleted;
  std::vector<std::vector<Value>> rows;  // values of the set (join, SELECT)
  std::vector<std::vector<char>> rowNulls;

  int64_t pos = -1;
  bool bof = true;
  bool eof = true;
  int32_t count = 0;

  std::vector<char> nulls;
  // The current row as it was last read from the file (table): an update checks that the row
  // still holds these values, so that it never overwrites a change made meanwhile.
  std::vector<Value> read;
  std::vector<char> readNulls;
  std::vector<Mark> marks;
  std::vector<Value> base;   // values at Edit or AddNew
  std::vector<Value> saved;  // the members before Edit or AddNew
  std::vector<char> savedNulls;
  int editMode = CRecordset::noMode;
  std::unique_ptr<CDatabase> ownedDb;

  size_t size() const { return single ? keys.size() : rows.size(); }
};

}  // namespace odbc::internal

namespace {

using odbc::internal::Field;
using odbc::internal::Kind;
using odbc::internal::Mark;
using odbc::internal::Value;

void Bind(CFieldExchange* pFX, const char* name, Kind kind, void* member, int maxLength = 0) {
  pFX->m_fields->fields.push_back(Field{name, kind, member, maxLength});
}

Value Get(const Field& f) {
  Value v;
  switch (f.kind) {
    case Kind::Long:
    case Kind::Bool:
      v.i = *static_cast<int32_t*>(f.member);
      break;
    case Kind::Int:
      v.i = *static_cast<int*>(f.member);
      break;
    case Kind::Byte:
      v.i = *static_cast<uint8_t*>(f.member);
      break;
    case Kind::Double:
      v.d = *static_cast<double*>(f.member);
      break;
    case Kind::Text:
      v.s = *static_cast<std::string*>(f.member);
      break;
    case Kind::Date:
      v.i = static_cast<odbc::DbTime*>(f.member)->seconds;
      break;
  }
  return v;
}

void Set(const Field& f, const Value& v) {
  switch (f.kind) {
    case Kind::Long:
      *static_cast<int32_t*>(f.member) = static_cast<int32_t>(v.i);
      break;
    case Kind::Bool:
      *static_cast<int32_t*>(f.member) = v.i != 0 ? 1 : 0;
      break;
    case Kind::Int:
      *static_cast<int*>(f.member) = static_cast<int16_t>(v.i);
      break;
    case Kind::Byte:
      *static_cast<uint8_t*>(f.member) = static_cast<uint8_t>(v.i);
      break;
    case Kind::Double:
      *static_cast<double*>(f.member) = v.d;
      break;
    case Kind::Text:
      *static_cast<std::string*>(f.member) = v.s;
      break;
    case Kind::Date:
      static_cast<odbc::DbTime*>(f.member)->seconds = v.i;
      break;
  }
}

// Empty text and no time are what NULL reads as, and what they write as.
bool WritesNull(const Field& f, const Value& v) {
  return (f.kind == Kind::Text && v.s.empty()) || (f.kind == Kind::Date && v.i == 0);
}

SQL_TIMESTAMP_STRUCT ToTimestamp(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm lt{};
  localtime_r(&t, &lt);
  SQL_TIMESTAMP_STRUCT ts{};
  ts.year = static_cast<SQLSMALLINT>(lt.tm_year + 1900);
  ts.month = static_cast<SQLUSMALLINT>(lt.tm_mon + 1);
  ts.day = static_cast<SQLUSMALLINT>(lt.tm_mday);
  ts.hour = static_cast<SQLUSMALLINT>(lt.tm_hour);
  ts.minute = static_cast<SQLUSMALLINT>(lt.tm_min);
  ts.second = static_cast<SQLUSMALLINT>(lt.tm_sec);
  return ts;
}

int64_t FromTimestamp(const SQL_TIMESTAMP_STRUCT& ts) {
  std::tm lt{};
  lt.tm_year = ts.year - 1900;
  lt.tm_mon = ts.month - 1;
  lt.tm_mday = ts.day;
  lt.tm_hour = ts.hour;
  lt.tm_min = ts.minute;
  lt.tm_sec = ts.second;
  lt.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&lt));
}

// Reads the columns of the fetched row from column number first on, with their null flags.
void ReadRow(SQLHSTMT stmt, const std::vector<Field>& fields, SQLUSMALLINT first,
             std::vector<Value>& values, std::vector<char>& nulls) {
  values.assign(fields.size(), Value{});
  nulls.assign(fields.size(), 0);
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    const SQLUSMALLINT col = static_cast<SQLUSMALLINT>(first + i);
    SQLLEN ind = 0;
    Value& v = values[i];
    switch (f.kind) {
      case Kind::Long:
      case Kind::Int:
      case Kind::Byte:
      case Kind::Bool: {
        SQLINTEGER n = 0;
        Check(SQLGetData(stmt, col, SQL_C_SLONG, &n, 0, &ind), SQL_HANDLE_STMT, stmt);
        v.i = n;
        break;
      }
      case Kind::Double:
        Check(SQLGetData(stmt, col, SQL_C_DOUBLE, &v.d, 0, &ind), SQL_HANDLE_STMT, stmt);
        break;
      case Kind::Text: {
        std::vector<char> buf(static_cast<size_t>(f.maxLength) + 1, '\0');
        Check(SQLGetData(stmt, col, SQL_C_CHAR, buf.data(), static_cast<SQLLEN>(buf.size()), &ind),
              SQL_HANDLE_STMT, stmt);
        if (ind != SQL_NULL_DATA) {
          size_t len = (ind == SQL_NO_TOTAL || ind > f.maxLength) ? static_cast<size_t>(f.maxLength)
                                                                  : static_cast<size_t>(ind);
          // Text ends at a NUL, as the driver hands it on and as filters compare it; the layer
          // never writes one.
          v.s.assign(buf.data(), std::find(buf.data(), buf.data() + len, '\0'));
        }
        break;
      }
      case Kind::Date: {
        SQL_TIMESTAMP_STRUCT ts{};
        Check(SQLGetData(stmt, col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind), SQL_HANDLE_STMT,
              stmt);
        if (ind != SQL_NULL_DATA) v.i = FromTimestamp(ts);
        break;
      }
    }
    if (ind == SQL_NULL_DATA) {
      v = Value{};
      nulls[i] = 1;
    }
    // The member's own width: a wider column value keeps the member's bits.
    if (f.kind == Kind::Int) v.i = static_cast<int16_t>(v.i);
    if (f.kind == Kind::Byte) v.i = static_cast<uint8_t>(v.i);
    if (f.kind == Kind::Bool) v.i = v.i != 0 ? 1 : 0;
  }
}

// Parameters of one statement; their buffers stay put until it has run.
class Params {
 public:
  void Add(const Field& f, const Value& v, bool null) { items_.push_back({&f, v, null}); }
  void AddKey(int64_t key) { keys_.push_back(key); }

  void BindAll(SQLHSTMT stmt) {
    SQLUSMALLINT n = 1;
    for (Item& it : items_) {
      SQLSMALLINT cType = SQL_C_CHAR, sqlType = SQL_VARCHAR;
      SQLULEN size = 0;
      SQLPOINTER data = nullptr;
      it.ind = 0;
      switch (it.field->kind) {
        case Kind::Long:
          it.l = static_cast<SQLINTEGER>(it.value.i);
          cType = SQL_C_SLONG, sqlType = SQL_INTEGER, data = &it.l;
          break;
        case Kind::Int:
          it.sh = static_cast<SQLSMALLINT>(static_cast<int16_t>(it.value.i));
          cType = SQL_C_SSHORT, sqlType = SQL_SMALLINT, data = &it.sh;
          break;
        case Kind::Byte:
          it.uc = static_cast<SQLCHAR>(it.value.i);
          cType = SQL_C_UTINYINT, sqlType = SQL_TINYINT, data = &it.uc;
          break;
        case Kind::Bool:
          it.l = it.value.i != 0 ? 1 : 0;
          cType = SQL_C_SLONG, sqlType = SQL_INTEGER, data = &it.l;
          break;
        case Kind::Double:
          cType = SQL_C_DOUBLE, sqlType = SQL_DOUBLE, data = &it.value.d, size = 15;
          break;
        case Kind::Text:
          cType = SQL_C_CHAR, sqlType = SQL_VARCHAR,
          size = static_cast<SQLULEN>(it.field->maxLength);
          data = it.value.s.data();
          it.ind = static_cast<SQLLEN>(it.value.s.size());
          break;
        case Kind::Date: {
          // Written as "YYYY-MM-DD hh:mm:ss", the driver's own text form, to the second.
          const SQL_TIMESTAMP_STRUCT ts = ToTimestamp(it.value.i);
          char text[64];
          std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u", ts.year, ts.month,
                        ts.day, ts.hour, ts.minute, ts.second);
          it.value.s = text;
          cType = SQL_C_CHAR, sqlType = SQL_VARCHAR, size = 19, data = it.value.s.data();
          it.ind = static_cast<SQLLEN>(it.value.s.size());
          break;
        }
      }
      if (it.null) it.ind = SQL_NULL_DATA;
      Check(SQLBindParameter(stmt, n++, SQL_PARAM_INPUT, cType, sqlType, size, 0, data, 0, &it.ind),
            SQL_HANDLE_STMT, stmt);
    }
    for (SQLBIGINT& key : keys_) {
      Check(SQLBindParameter(stmt, n++, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &key, 0,
                             nullptr),
            SQL_HANDLE_STMT, stmt);
    }
  }

 private:
  struct Item {
    const Field* field;
    Value value;
    bool null;
    SQLINTEGER l = 0;
    SQLSMALLINT sh = 0;
    SQLCHAR uc = 0;
    SQLLEN ind = 0;
  };
  std::deque<Item> items_;
  std::deque<SQLBIGINT> keys_;
};

class Statement {
 public:
  explicit Statement(CDatabase* db) : dbc_(static_cast<SQLHDBC>(db->m_hdbc)) {
    Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt_), SQL_HANDLE_DBC, dbc_);
  }
  ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  SQLHSTMT get() const { return stmt_; }
  void Execute(const std::string& sql) {
    Check(SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                        static_cast<SQLINTEGER>(sql.size())),
          SQL_HANDLE_STMT, stmt_);
  }
  SQLLEN RowCount() {
    SQLLEN n = 0;
    Check(SQLRowCount(stmt_, &n), SQL_HANDLE_STMT, stmt_);
    return n;
  }

 private:
  SQLHDBC dbc_;
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// "[Box]" or "Box": one table, which the recordset can update.
bool IsOneTable(std::string_view s) {
  if (s.size() > 2 && s.front() == '[' && s.back() == ']') {
    return s.substr(1, s.size() - 2).find_first_of("[],") == std::string_view::npos;
  }
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

bool IsSelect(std::string_view s) {
  if (s.size() < 7) return false;
  std::string head(s.substr(0, 7));
  for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return head == "SELECT ";
}

}  // namespace

void RFX_Long(CFieldExchange* pFX, const char* szName, int32_t& value) {
  Bind(pFX, szName, Kind::Long, &value);
}
void RFX_Int(CFieldExchange* pFX, const char* szName, int& value) {
  Bind(pFX, szName, Kind::Int, &value);
}
void RFX_Byte(CFieldExchange* pFX, const char* szName, uint8_t& value) {
  Bind(pFX, szName, Kind::Byte, &value);
}
void RFX_Bool(CFieldExchange* pFX, const char* szName, int32_t& value) {
  Bind(pFX, szName, Kind::Bool, &value);
}
void RFX_Double(CFieldExchange* pFX, const char* szName, double& value) {
  Bind(pFX, szName, Kind::Double, &value);
}
void RFX_Text(CFieldExchange* pFX, const char* szName, std::string& value, int nMaxLength,
              int /*nColumnType*/, short /*nScale*/) {
  Bind(pFX, szName, Kind::Text, &value, nMaxLength > 0 ? nMaxLength : 255);
}
void RFX_Date(CFieldExchange* pFX, const char* szName, odbc::DbTime& value) {
  Bind(pFX, szName, Kind::Date, &value);
}

CRecordset::CRecordset(CDatabase* pDatabase)
    : m_pDatabase(pDatabase), m_state(std::make_unique<odbc::internal::RecordsetState>()) {}

CRecordset::~CRecordset() { CRecordset::Close(); }

std::string CRecordset::GetDefaultConnect() { return "ODBC;"; }
std::string CRecordset::GetDefaultSQL() { return ""; }
void CRecordset::DoFieldExchange(CFieldExchange*) {}

CDatabase* CRecordset::CreateOwnedDatabase() {
  m_state->ownedDb = std::make_unique<CDatabase>();
  m_pDatabase = m_state->ownedDb.get();
  return m_pDatabase;
}

bool CRecordset::Open(uint32_t /*nOpenType*/, const char* lpszSQL, uint32_t dwOptions) {
  auto& st = *m_state;
  if (st.open) ThrowDBException(AFX_SQL_ERROR_ALREADY_OPEN);
  if (m_pDatabase == nullptr) CreateOwnedDatabase();
  if (!m_pDatabase->IsOpen()) {
    std::string connect = GetDefaultConnect();
    if (connect.rfind("ODBC;", 0) == 0) connect.erase(0, 5);
    m_pDatabase->OpenEx(connect.c_str(), CDatabase::noOdbcDialog);
  }

  st.bound.fields.clear();
  CFieldExchange fx(&st.bound);
  DoFieldExchange(&fx);
  if (st.bound.fields.empty() || (m_nFields != 0 && st.bound.fields.size() != m_nFields)) {
    ThrowDBException(AFX_SQL_ERROR_EMPTY_COLUMN_LIST);
  }

  const std::string source(Trim(lpszSQL != nullptr ? std::string(lpszSQL) : GetDefaultSQL()));
  st.single = IsOneTable(source);
  st.table = source;
  st.readOnly = !st.single || (dwOptions & readOnly) != 0;
  st.editMode = noMode;
  st.open = true;
  m_pDatabase->Attach(this);
  try {
    Query();
  } catch (...) {
    Close();
    throw;
  }
  return true;
}

void CRecordset::Query() {
  auto& st = *m_state;
  const auto& fields = st.bound.fields;
  std::string columns;
  for (const Field& f : fields) columns += (columns.empty() ? "" : ",") + f.name;

  std::string tail;
  if (!m_strFilter.empty()) tail += " WHERE " + m_strFilter;
  if (!m_strSort.empty()) tail += " ORDER BY " + m_strSort;
  if (IsSelect(st.table)) {
    st.sql = st.table + tail;
  } else {
    st.sql = "SELECT " + columns + " FROM " + st.table + tail;
  }

  st.keys.clear();
  st.deleted.clear();
  st.rows.clear();
  st.rowNulls.clear();
  Statement q(m_pDatabase);
  if (st.single) {
    // The set holds only the keys; every move reads its row's values by key.
    q.Execute("SELECT rowid FROM " + st.table + tail);
    while (Check(SQLFetch(q.get()), SQL_HANDLE_STMT, q.get()) != SQL_NO_DATA) {
      SQLBIGINT key = 0;
      SQLLEN ind = 0;
      Check(SQLGetData(q.get(), 1, SQL_C_SBIGINT, &key, 0, &ind), SQL_HANDLE_STMT, q.get());
      st.keys.push_back(key);
    }
    st.deleted.assign(st.keys.size(), 0);
    if (st.fetch == SQL_NULL_HSTMT) {
      SQLHDBC dbc = static_cast<SQLHDBC>(m_pDatabase->m_hdbc);
      Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st.fetch), SQL_HANDLE_DBC, dbc);
      const std::string one = "SELECT " + columns + " FROM " + st.table + " WHERE rowid = ?";
      Check(
          SQLPrepare(st.fetch, reinterpret_cast<SQLCHAR*>(const_cast<char*>(one.c_str())), SQL_NTS),
          SQL_HANDLE_STMT, st.fetch);
      Check(SQLBindParameter(st.fetch, 1, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                             &st.fetchKey, 0, nullptr),
            SQL_HANDLE_STMT, st.fetch);
    }
  } else {
    q.Execute(st.sql);
    while (Check(SQLFetch(q.get()), SQL_HANDLE_STMT, q.get()) != SQL_NO_DATA) {
      st.rows.emplace_back();
      st.rowNulls.emplace_back();
      ReadRow(q.get(), fields, 1, st.rows.back(), st.rowNulls.back());
    }
  }

  st.count = 0;
  st.nulls.assign(fields.size(), 1);
  st.marks.assign(fields.size(), Mark::none);
  if (st.size() > 0) {
    st.pos = 0;
    st.bof = st.eof = false;
    Fetch();
  } else {
    st.pos = -1;
    st.bof = st.eof = true;
    ClearMembers();
  }
}

void CRecordset::ClearMembers() {
  auto& st = *m_state;
  for (const Field& f : st.bound.fields) Set(f, Value{});
  st.nulls.assign(st.bound.fields.size(), 1);
}

void CRecordset::Fetch() {
  auto& st = *m_state;
  const auto& fields = st.bound.fields;
  const size_t pos = static_cast<size_t>(st.pos);
  st.count = std::max<int32_t>(st.count, static_cast<int32_t>(st.pos + 1));
  if (!st.single) {
    for (size_t i = 0; i < fields.size(); ++i) Set(fields[i], st.rows[pos][i]);
    st.nulls = st.rowNulls[pos];
    return;
  }
  if (st.deleted[pos]) return;
  st.fetchKey = st.keys[pos];
  Check(SQLExecute(st.fetch), SQL_HANDLE_STMT, st.fetch);
  SQLRETURN rc = Check(SQLFetch(st.fetch), SQL_HANDLE_STMT, st.fetch);
  if (rc == SQL_NO_DATA) {
    st.deleted[pos] = 1;  // removed since the set was built
  } else {
    std::vector<Value> values;
    try {
      ReadRow(st.fetch, fields, 1, values, st.nulls);
    } catch (...) {
      SQLFreeStmt(st.fetch, SQL_CLOSE);
      throw;
    }
    for (size_t i = 0; i < fields.size(); ++i) Set(fields[i], values[i]);
    st.read = std::move(values);
    st.readNulls = st.nulls;
  }
  SQLFreeStmt(st.fetch, SQL_CLOSE);
}

// Reads the row of the key as it is in the file now; false when it is gone.
bool CRecordset::ReadCurrent(int64_t key, std::vector<odbc::internal::Value>& values,
                             std::vector<char>& nulls) {
  auto& st = *m_state;
  st.fetchKey = key;
  Check(SQLExecute(st.fetch), SQL_HANDLE_STMT, st.fetch);
  bool found = false;
  try {
    found = Check(SQLFetch(st.fetch), SQL_HANDLE_STMT, st.fetch) != SQL_NO_DATA;
    if (found) ReadRow(st.fetch, st.bound.fields, 1, values, nulls);
  } catch (...) {
    SQLFreeStmt(st.fetch, SQL_CLOSE);
    throw;
  }
  SQLFreeStmt(st.fetch, SQL_CLOSE);
  return found;
}

void CRecordset::ReleaseStatements() {
  auto& st = *m_state;
  if (st.fetch != SQL_NULL_HSTMT) {
    SQLFreeHandle(SQL_HANDLE_STMT, st.fetch);
    st.fetch = SQL_NULL_HSTMT;
  }
  if (st.open && m_pDatabase != nullptr) m_pDatabase->Detach(this);
  st.open = false;
  st.editMode = noMode;
  st.keys.clear();
  st.deleted.clear();
  st.rows.clear();
  st.rowNulls.clear();
  st.pos = -1;
  st.bof = st.eof = true;
  st.count = 0;
}

void CRecordset::Close() {
  ReleaseStatements();
  if (m_state->ownedDb) {
    m_state->ownedDb.reset();
    m_pDatabase = nullptr;
  }
}

bool CRecordset::Requery() {
  if (!m_state->open) return false;
  m_state->editMode = noMode;
  Query();
  return true;
}

bool CRecordset::IsOpen() const { return m_state->open; }
bool CRecordset::IsBOF() const { return m_state->bof; }
bool CRecordset::IsEOF() const { return m_state->eof; }
bool CRecordset::IsDeleted() const {
  const auto& st = *m_state;
  return st.open && st.single && !st.bof && !st.eof && st.pos >= 0 &&
         static_cast<size_t>(st.pos) < st.deleted.size() && st.deleted[static_cast<size_t>(st.pos)];
}
bool CRecordset::CanUpdate() const { return m_state->open && !m_state->readOnly; }
int32_t CRecordset::GetRecordCount() const { return m_state->count; }
int CRecordset::GetEditMode() const { return m_state->editMode; }
const std::string& CRecordset::GetSQL() const { return m_state->sql; }

void CRecordset::MoveNext() {
  auto& st = *m_state;
  if (!st.open) ThrowDBException(AFX_SQL_ERROR_RECORDSET_NOT_OPEN);
  if (st.eof) ThrowDBException(AFX_SQL_ERROR_NO_DATA_FOUND);
  if (st.editMode != noMode) CancelUpdate();
  st.bof = false;
  if (++st.pos >= static_cast<int64_t>(st.size())) {
    st.pos = static_cast<int64_t>(st.size());
    st.eof = true;
    return;
  }
  Fetch();
}

void CRecordset::MovePrev() {
  auto& st = *m_state;
  if (!st.open) ThrowDBException(AFX_SQL_ERROR_RECORDSET_NOT_OPEN);
  if (st.bof) ThrowDBException(AFX_SQL_ERROR_NO_DATA_FOUND);
  if (st.editMode != noMode) CancelUpdate();
  st.eof = false;
  if (--st.pos < 0) {
    st.pos = -1;
    st.bof = true;
    return;
  }
  Fetch();
}

void CRecordset::MoveFirst() {
  auto& st = *m_state;
  if (!st.open) ThrowDBException(AFX_SQL_ERROR_RECORDSET_NOT_OPEN);
  if (st.size() == 0) ThrowDBException(AFX_SQL_ERROR_NO_DATA_FOUND);
  if (st.editMode != noMode) CancelUpdate();
  st.pos = 0;
  st.bof = st.eof = false;
  Fetch();
}

void CRecordset::MoveLast() {
  auto& st = *m_state;
  if (!st.open) ThrowDBException(AFX_SQL_ERROR_RECORDSET_NOT_OPEN);
  if (st.size() == 0) ThrowDBException(AFX_SQL_ERROR_NO_DATA_FOUND);
  if (st.editMode != noMode) CancelUpdate();
  st.pos = static_cast<int64_t>(st.size()) - 1;
  st.bof = st.eof = false;
  Fetch();
}

void CRecordset::RequireUpdatable() const {
  if (!m_state->open) ThrowDBException(AFX_SQL_ERROR_RECORDSET_NOT_OPEN);
  if (m_state->readOnly) ThrowDBException(AFX_SQL_ERROR_READ_ONLY);
}

void CRecordset::RequireCurrent() const {
  const auto& st = *m_state;
  if (st.bof || st.eof || st.pos < 0 || static_cast<size_t>(st.pos) >= st.size() || IsDeleted()) {
    ThrowDBException(AFX_SQL_ERROR_NO_CURRENT_RECORD);
  }
}

void CRecordset::AddNew() {
  RequireUpdatable();
  auto& st = *m_state;
  if (st.editMode != noMode) CancelUpdate();
  const auto& fields = st.bound.fields;
  st.saved.clear();
  for (const Field& f : fields) st.saved.push_back(Get(f));
  st.savedNulls = st.nulls;
  ClearMembers();
  st.base.assign(fields.size(), Value{});
  st.marks.assign(fields.size(), Mark::none);
  st.editMode = addnew;
}

void CRecordset::Edit() {
  RequireUpdatable();
  auto& st = *m_state;
  if (st.editMode != noMode) CancelUpdate();
  RequireCurrent();
  st.base.clear();
  for (const Field& f : st.bound.fields) st.base.push_back(Get(f));
  st.saved = st.base;
  st.savedNulls = st.nulls;
  st.marks.assign(st.bound.fields.size(), Mark::none);
  st.editMode = edit;
}

void CRecordset::CancelUpdate() {
  auto& st = *m_state;
  if (st.editMode == noMode) return;
  const auto& fields = st.bound.fields;
  for (size_t i = 0; i < fields.size() && i < st.saved.size(); ++i) Set(fields[i], st.saved[i]);
  st.nulls = st.savedNulls;
  st.editMode = noMode;
}

bool CRecordset::Update() {
  auto& st = *m_state;
  if (!st.open) ThrowDBException(AFX_SQL_ERROR_RECORDSET_NOT_OPEN);
  if (st.editMode == addnew) {
    Insert();
    CancelUpdate();  // the members show the row that was current before AddNew
    return true;
  }
  if (st.editMode != edit) ThrowDBException(AFX_SQL_ERROR_ILLEGAL_MODE);
  const bool written = WriteChanges();
  st.editMode = noMode;
  if (written) Fetch();
  return written;
}

namespace {

// The columns changed or marked since Edit or AddNew, their values added to params in the
// same order. A text longer than its column fails the write.
std::vector<const Field*> ChangedColumns(const odbc::internal::RecordsetState& st, Params& params) {
  std::vector<const Field*> changed;
  const auto& fields = st.bound.fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    const Value v = Get(fields[i]);
    if (st.marks[i] == Mark::none && v == st.base[i]) continue;
    if (fields[i].kind == Kind::Text && v.s.size() > static_cast<size_t>(fields[i].maxLength)) {
      ThrowDBException(AFX_SQL_ERROR_DATA_TRUNCATED);
    }
    // Read back and in filters such a text would end at the NUL and name another row.
    if (fields[i].kind == Kind::Text && v.s.find('\0') != std::string::npos) {
      throw CDBException(AFX_SQL_ERROR_INVALID_VALUE,
                         "The text of column " + fields[i].name +
                             " holds a NUL character, which the database cannot store.");
    }
    if (fields[i].kind == Kind::Double && !std::isfinite(v.d) && st.marks[i] != Mark::null) {
      throw CDBException(AFX_SQL_ERROR_INVALID_VALUE,
                         "The number of column " + fields[i].name +
                             " is not finite (NaN or infinity), which the database cannot store.");
    }
    const bool null =
        st.marks[i] == Mark::null || (st.marks[i] == Mark::none && WritesNull(fields[i], v));
    params.Add(fields[i], v, null);
    changed.push_back(&fields[i]);
  }
  return changed;
}

}  // namespace

void CRecordset::Insert() {
  auto& st = *m_state;
  Params params;
  std::string names, marks;
  for (const Field* f : ChangedColumns(st, params)) {
    names += (names.empty() ? "" : ",") + f->name;
    marks += marks.empty() ? "?" : ",?";
  }
  Statement ins(m_pDatabase);
  params.BindAll(ins.get());
  ins.Execute(names.empty()
                  ? "INSERT INTO " + st.table + " DEFAULT VALUES"
                  : "INSERT INTO " + st.table + " (" + names + ") VALUES (" + marks + ")");

  Statement last(m_pDatabase);
  last.Execute("SELECT last_insert_rowid()");
  SQLBIGINT key = 0;
  SQLLEN ind = 0;
  if (Check(SQLFetch(last.get()), SQL_HANDLE_STMT, last.get()) != SQL_NO_DATA) {
    Check(SQLGetData(last.get(), 1, SQL_C_SBIGINT, &key, 0, &ind), SQL_HANDLE_STMT, last.get());
  }
  st.keys.push_back(key);
  st.deleted.push_back(0);
  ++st.count;
}

bool CRecordset::WriteChanges() {
  auto& st = *m_state;
  Params params;
  std::string sets;
  const std::vector<const Field*> changed = ChangedColumns(st, params);
  for (const Field* f : changed) sets += (sets.empty() ? "" : ",") + f->name + "=?";
  if (sets.empty()) return false;
  const int64_t key = st.keys[static_cast<size_t>(st.pos)];
  params.AddKey(key);
  // Optimistic concurrency, as a dynaset promises: under the write lock, every column that this
  // update writes must still hold what was read, or the update fails and the other writer's
  // change stays. Columns that it does not write keep whatever another writer put there.
  // Inside a transaction of the caller's, that transaction holds the lock and decides.
  bool own = true;
  try {
    Statement(m_pDatabase).Execute("BEGIN IMMEDIATE");
  } catch (const CDBException& e) {
    if (e.m_strError.find("within a transaction") == std::string::npos) throw;
    own = false;
  }
  try {
    std::vector<Value> now;
    std::vector<char> nowNulls;
    if (!ReadCurrent(key, now, nowNulls)) ThrowDBException(AFX_SQL_ERROR_NO_ROWS_AFFECTED);
    for (const Field* f : changed) {
      const size_t i = static_cast<size_t>(f - st.bound.fields.data());
      if (i >= st.read.size() || now[i] != st.read[i] || nowNulls[i] != st.readNulls[i]) {
        ThrowDBException(AFX_SQL_ERROR_ROW_CHANGED);
      }
    }
    Statement upd(m_pDatabase);
    params.BindAll(upd.get());
    upd.Execute("UPDATE " + st.table + " SET " + sets + " WHERE rowid = ?");
    if (upd.RowCount() == 0) ThrowDBException(AFX_SQL_ERROR_NO_ROWS_AFFECTED);
    if (own) Statement(m_pDatabase).Execute("COMMIT");
  } catch (...) {
    try {
      if (own) Statement(m_pDatabase).Execute("ROLLBACK");
    } catch (...) {
      // The failure that got here is the one to report.
    }
    throw;
  }
  return true;
}

void CRecordset::Delete() {
  RequireUpdatable();
  auto& st = *m_state;
  if (st.editMode != noMode) CancelUpdate();
  RequireCurrent();
  Params params;
  params.AddKey(st.keys[static_cast<size_t>(st.pos)]);
  Statement del(m_pDatabase);
  params.BindAll(del.get());
  del.Execute("DELETE FROM " + st.table + " WHERE rowid = ?");
  if (del.RowCount() == 0) ThrowDBException(AFX_SQL_ERROR_NO_ROWS_AFFECTED);
  st.deleted[static_cast<size_t>(st.pos)] = 1;
}

namespace {
size_t FieldIndex(const std::vector<Field>& fields, const void* pv) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].member == pv) return i;
  }
  ThrowDBException(AFX_SQL_ERROR_FIELD_NOT_BOUND);
}
}  // namespace

bool CRecordset::IsFieldNull(const void* pv) const {
  return m_state->nulls[FieldIndex(m_state->bound.fields, pv)] != 0;
}

void CRecordset::SetFieldNull(void* pv, bool bNull) {
  auto& st = *m_state;
  const size_t i = FieldIndex(st.bound.fields, pv);
  st.nulls[i] = bNull ? 1 : 0;
  if (st.editMode != noMode) st.marks[i] = bNull ? Mark::null : Mark::value;
  if (bNull) Set(st.bound.fields[i], Value{});
}

void CRecordset::SetFieldDirty(void* pv, bool bDirty) {
  auto& st = *m_state;
  const size_t i = FieldIndex(st.bound.fields, pv);
  if (st.editMode != noMode) st.marks[i] = bDirty ? Mark::value : Mark::none;
}
