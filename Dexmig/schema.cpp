#include "Dexmig/schema.h"

#include <algorithm>
#include <cctype>

#include "platform/odbc/database.h"
#include "platform/odbc/db_exception.h"
#include "platform/odbc/recordset.h"
#include "platform/odbc/sql_text.h"

namespace dexmig {
namespace {

// Every column of a statement as text.
class TextRecordset : public CRecordset {
 public:
  TextRecordset(CDatabase* db, int columns) : CRecordset(db), values_(columns) {}
  void DoFieldExchange(CFieldExchange* fx) override {
    for (std::string& v : values_) RFX_Text(fx, "c", v, 65535);
  }
  std::vector<std::string> values_;
};

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool Flag(const std::optional<std::string>& v) { return v && *v != "0" && !v->empty(); }

std::string Text(const std::optional<std::string>& v) { return v.value_or(""); }

// A column's default as SQLite gives it back is the expression's text without the parentheses
// it was written in ("datetime('now')", "1+2"), and without trailing blanks, so a line comment
// at its end lost the line break that ended it. In parentheses, and on a line of its own
// where it may end in a comment, the text means what it meant: a literal, a keyword such as
// CURRENT_TIMESTAMP, a signed number or an expression alike.
std::string DefaultClause(const std::string& text) {
  return "(" + text + (text.find("--") != std::string::npos ? "\n)" : ")");
}

}  // namespace

std::vector<Row> QueryRows(CDatabase& db, const std::string& sql, int columns) {
  if (!db.IsOpen()) ThrowDBException(AFX_SQL_ERROR_CONNECT_FAIL);
  TextRecordset rs(&db, columns);
  rs.Open(CRecordset::forwardOnly, sql.c_str(), CRecordset::readOnly);
  std::vector<Row> rows;
  while (!rs.IsEOF()) {
    Row row;
    for (std::string& v : rs.values_) {
      row.push_back(rs.IsFieldNull(&v) ? std::nullopt : std::optional<std::string>(v));
    }
    rows.push_back(std::move(row));
    rs.MoveNext();
  }
  rs.Close();
  return rows;
}

std::string QuoteIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

std::vector<std::string> TableNames(CDatabase& db) {
  std::vector<std::string> names;
  for (const Row& r : QueryRows(db,
                                "SELECT name FROM sqlite_master WHERE type = 'table'"
                                " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid",
                                1)) {
    names.push_back(Text(r[0]));
  }
  return names;
}

std::vector<std::string> ColumnNames(CDatabase& db, const std::string& table) {
  std::vector<std::string> names;
  for (const Row& r : QueryRows(db,
                                "SELECT name FROM pragma_table_info(" + odbc::QuoteSqlText(table) +
                                    ") ORDER BY cid",
                                1)) {
    names.push_back(Text(r[0]));
  }
  return names;
}

TableDef ReadTableDef(CDatabase& db, const std::string& table) {
  TableDef def;
  def.name = table;
  const std::string quoted = odbc::QuoteSqlText(table);
  const auto master = QueryRows(
      db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = " + quoted, 1);
  const bool autoinc =
      !master.empty() && Upper(Text(master[0][0])).find("AUTOINCREMENT") != std::string::npos;
  // Columns that the table computes (hidden 2 and 3) cannot be written, and are left out.
  for (const Row& r : QueryRows(db,
                                "SELECT name, type, \"notnull\", dflt_value, pk FROM "
                                "pragma_table_xinfo(" + quoted + ") WHERE hidden = 0 ORDER BY cid",
                                5)) {
    ColumnDef c;
    c.name = Text(r[0]);
    c.type = Text(r[1]);
    c.not_null = Flag(r[2]);
    c.default_value = r[3];
    c.primary_key = std::atoi(Text(r[4]).c_str());
    def.columns.push_back(std::move(c));
  }
  const auto pk_columns = std::count_if(def.columns.begin(), def.columns.end(),
                                        [](const ColumnDef& c) { return c.primary_key > 0; });
  for (ColumnDef& c : def.columns) {
    c.auto_increment = autoinc && pk_columns == 1 && c.primary_key == 1 &&
                       Upper(c.type) == "INTEGER";
  }

  // Indexes in the order they were made; those of constraints have no SQL text.
  const auto list = QueryRows(
      db, "SELECT name, \"unique\", origin, partial FROM pragma_index_list(" + quoted + ")", 4);
  const auto made = QueryRows(
      db, "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = " + quoted +
              " ORDER BY rowid",
      2);
  for (const Row& m : made) {
    const std::string name = Text(m[0]);
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const Row& l) { return Text(l[0]) == name; });
    if (it == list.end()) continue;
    IndexDef x;
    x.name = name;
    x.unique = Flag((*it)[1]);
    x.origin = Text((*it)[2]);
    bool expression = false;
    for (const Row& k : QueryRows(db,
                                  "SELECT cid, name, \"desc\", coll FROM pragma_index_xinfo(" +
                                      odbc::QuoteSqlText(name) + ") WHERE key = 1 ORDER BY seqno",
                                  4)) {
      if (Text(k[0]) == "-2") expression = true;
      std::string col = QuoteIdentifier(Text(k[1]));
      if (Upper(Text(k[3])) != "BINARY") col += " COLLATE " + QuoteIdentifier(Text(k[3]));
      if (Flag(k[2])) col += " DESC";
      x.columns.push_back(std::move(col));
    }
    if ((expression || Flag((*it)[3])) && m[1]) x.sql = m[1];
    def.indexes.push_back(std::move(x));
  }
  return def;
}

bool IsTypeName(std::string_view type) {
  int depth = 0;
  for (const char c : type) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth < 0) return false;
    } else if (!(std::isalnum(u) && u < 0x80) && c != ' ' && c != ',') {
      return false;
    }
  }
  return depth == 0;
}

std::string CreateTableSql(const TableDef& def) {
  // A type text is all of a column's definition that is not quoted: one that is no type name
  // (a crafted or damaged file) could end the statement and start another.
  for (const ColumnDef& c : def.columns) {
    if (!IsTypeName(c.type)) {
      throw CDBException(AFX_SQL_ERROR_INVALID_VALUE, "The type of column " + c.name +
                                                          " of table " + def.name +
                                                          " is no type name: " + c.type);
    }
  }
  std::string sql = "CREATE TABLE " + QuoteIdentifier(def.name) + " (";
  std::vector<const ColumnDef*> key;
  for (const ColumnDef& c : def.columns) {
    if (c.primary_key > 0) key.push_back(&c);
  }
  std::sort(key.begin(), key.end(),
            [](const ColumnDef* a, const ColumnDef* b) { return a->primary_key < b->primary_key; });
  const bool inline_key = key.size() == 1;
  bool first = true;
  for (const ColumnDef& c : def.columns) {
    sql += first ? "" : ", ";
    first = false;
    sql += QuoteIdentifier(c.name);
    if (!c.type.empty()) sql += " " + c.type;
    if (inline_key && c.primary_key > 0) sql += " PRIMARY KEY";
    if (c.auto_increment) {
      // An auto-increment column takes neither a default nor NOT NULL from its source.
      sql += " AUTOINCREMENT";
      continue;
    }
    if (c.not_null) sql += " NOT NULL";
    if (c.default_value) sql += " DEFAULT " + DefaultClause(*c.default_value);
  }
  if (key.size() > 1) {
    sql += ", PRIMARY KEY (";
    for (std::size_t i = 0; i < key.size(); ++i) {
      sql += (i == 0 ? "" : ", ") + QuoteIdentifier(key[i]->name);
    }
    sql += ")";
  }
  for (const IndexDef& x : def.indexes) {
    if (x.origin != "u") continue;
    sql += ", UNIQUE (";
    for (std::size_t i = 0; i < x.columns.size(); ++i) sql += (i == 0 ? "" : ", ") + x.columns[i];
    sql += ")";
  }
  return sql + ")";
}

std::vector<std::string> CreateIndexSql(const TableDef& def) {
  std::vector<std::string> out;
  for (const IndexDef& x : def.indexes) {
    if (x.origin != "c") continue;
    if (x.sql) {
      out.push_back(*x.sql);
      continue;
    }
    std::string sql = std::string("CREATE ") + (x.unique ? "UNIQUE " : "") + "INDEX " +
                      QuoteIdentifier(x.name) + " ON " + QuoteIdentifier(def.name) + " (";
    for (std::size_t i = 0; i < x.columns.size(); ++i) sql += (i == 0 ? "" : ", ") + x.columns[i];
    out.push_back(sql + ")");
  }
  return out;
}

}  // namespace dexmig
