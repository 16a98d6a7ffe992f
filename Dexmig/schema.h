#pragma once
// Table definitions of an SQLite database file, read through the database layer from
// sqlite_master and the table_xinfo, index_list and index_xinfo pragmas, and the statements
// that create them again.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CDatabase;

namespace dexmig {

using Row = std::vector<std::optional<std::string>>;

// The rows of a SELECT statement, each column as text (nullopt for NULL). Raises CDBException
// (also when the connection is not open).
std::vector<Row> QueryRows(CDatabase& db, const std::string& sql, int columns);

// "name" with every double quote doubled: an identifier in SQL, whatever it holds.
std::string QuoteIdentifier(std::string_view name);

struct ColumnDef {
  std::string name;
  std::string type;
  bool not_null = false;
  // The default's SQL text as SQLite gives it back: an expression without the parentheses it
  // was written in.
  std::optional<std::string> default_value;
  int primary_key = 0;                       // its place in the primary key, 0 outside it
  bool auto_increment = false;
};

struct IndexDef {
  std::string name;
  bool unique = false;
  // "c": made by CREATE INDEX; "u": a UNIQUE constraint of the table; "pk": its primary key.
  std::string origin;
  std::vector<std::string> columns;  // each quoted, with COLLATE and DESC where it has them
  std::optional<std::string> sql;    // CREATE INDEX text of a partial or expression index
};

struct TableDef {
  std::string name;
  std::vector<ColumnDef> columns;
  std::vector<IndexDef> indexes;
};

// The tables of the file in the order they were made, without SQLite's own.
std::vector<std::string> TableNames(CDatabase& db);
// The column names of a table, in order.
std::vector<std::string> ColumnNames(CDatabase& db, const std::string& table);
TableDef ReadTableDef(CDatabase& db, const std::string& table);

// Whether a column's type text is a type name, which goes into CREATE TABLE as it stands:
// letters, digits, blanks, commas and parentheses that close in order ("VARCHAR(255)",
// "DECIMAL(10, 2)", "DOUBLE PRECISION"); an empty text is no type at all and is taken too.
bool IsTypeName(std::string_view type);

// CREATE TABLE with the columns (each default in parentheses), the primary key and the UNIQUE
// constraints. A column whose
// type text is no type name raises CDBException (AFX_SQL_ERROR_INVALID_VALUE), naming it.
std::string CreateTableSql(const TableDef& def);
// CREATE INDEX of each index made by CREATE INDEX, in order.
std::vector<std::string> CreateIndexSql(const TableDef& def);

}  // namespace dexmig
