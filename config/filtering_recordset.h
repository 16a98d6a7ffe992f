#pragma once
#include <cstdint>
#include <string>

#include "config/db_clock.h"
#include "config/recordset_columns.h"
#include "platform/odbc/recordset.h"

namespace config {

// "ODBC;DSN=MS Access Database;DBQ=<system directory>/DaruduDaveru.mdb;"
std::string DefaultConnect();

// Appends the clause that hides soft-deleted rows: an empty filter becomes "bFlagDelete = 0",
// any other gets " AND bFlagDelete = 0" after it, without parentheses.
void AppendDeleteFilter(std::string& filter);

}  // namespace config

// The base of the table recordsets with soft delete. Every query hides the rows marked with
// bFlagDelete = 1 unless told not to. The table classes stamp dtLastLocalModified and
// iSyncCounter on every update, revive a soft-deleted twin instead of inserting a new row,
// and mark rows deleted (after deleting or detaching the rows that depend on them) instead of
// removing them.
class CFilteringRecordSet : public CRecordset {
 public:
  explicit CFilteringRecordSet(CDatabase* pDatabase);

  // Adds the delete filter unless bNoDeleteFilter is set. Without a database the recordset
  // creates its own; a database that is not open yet is opened with GetDefaultConnect (its
  // "ODBC;" dropped), writing "Opening Database: connection string = %s\n".
  // Not virtual, and meant to hide the framework's Open: a call through CRecordset opens without
  // the delete filter.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
  bool Open(uint32_t nOpenType = useDefaultType, const char* lpszSQL = nullptr,
            uint32_t dwOptions = none, bool bNoDeleteFilter = false);
#pragma GCC diagnostic pop
  // Adds the delete filter again on every call, then requeries.
  bool Requery() override;
  // The framework's update, without stamps.
  bool Update() override;
  std::string GetDefaultConnect() override;

  // The counter Global/SyncCounter of table SyncDatabase, read on this recordset's database;
  // 0 when the row is missing or its value is NULL.
  int32_t GetSyncCounter();

 protected:
  // The stamped update of the table classes: T offers TwinFilter(), KeyFilter(key), Key(),
  // m_dtLastLocalModified, m_iSyncCounter and m_bFlagDelete.
  template <class T>
  static bool StampedUpdate(T& row);

  // Opens Dep on this recordset's database with the filter (and the delete filter) and calls
  // visit on every row of the set that is still there.
  template <class Dep, class Visit>
  void ForEachRow(const std::string& filter, Visit visit);

  // Deletes (each with its own cascade) every live row of Dep that the filter selects.
  template <class Dep>
  void DeleteEach(const std::string& filter);

  // Edits every live row of Dep that the filter selects with change and updates it.
  template <class Dep, class Change>
  void EditEach(const std::string& filter, Change change);

  // Raises AFX_SQL_ERROR_NO_CURRENT_RECORD unless the recordset stands on a row.
  void RequireRow() const;

  // Marks the current row deleted, with further changes, through the class's Update.
  template <class T, class Change>
  static void MarkDeleted(T& row, Change change);
};

// The members, construction and operations that every filtering table class declares.
#define ZDZ_FILTERING_TABLE_DECLARATIONS(Class, COLUMNS, table)           \
 public:                                                                  \
  explicit Class(CDatabase* pDatabase = nullptr);                         \
  Class(const Class& other);                                              \
  Class& operator=(const Class& other);                                   \
  ~Class() override;                                                      \
  bool Update() override;                                                 \
  void Delete() override;                                                 \
  std::string GetDefaultSQL() override { return table; }                  \
  void DoFieldExchange(CFieldExchange* pFX) override;                     \
  /* The filter that finds the soft-deleted row this new row replaces. */ \
  std::string TwinFilter() const;                                         \
  static std::string KeyFilter(int32_t key);                              \
  int32_t& Key();                                                         \
  COLUMNS(ZDZ_COLUMN_MEMBER)

// The named counters. Plain: no delete filter, no stamps.
class CSyncDatabaseRecordSet : public CRecordset {
 public:
#define ZDZ_SYNC_DATABASE_COLUMNS(X) \
  X(Long, cntSyncDatabase)           \
  X(Text, sTopic)                    \
  X(Text, sItem)                     \
  X(Long, iValue)

  explicit CSyncDatabaseRecordSet(CDatabase* pDatabase = nullptr);
  ~CSyncDatabaseRecordSet() override;
  std::string GetDefaultConnect() override { return config::DefaultConnect(); }
  std::string GetDefaultSQL() override { return "[SyncDatabase]"; }
  void DoFieldExchange(CFieldExchange* pFX) override;

  ZDZ_SYNC_DATABASE_COLUMNS(ZDZ_COLUMN_MEMBER)
};

template <class T>
bool CFilteringRecordSet::StampedUpdate(T& row) {
  if (!row.IsOpen()) return false;
  const std::string filter = row.m_strFilter;
  row.m_dtLastLocalModified = config::DbNow();
  row.m_iSyncCounter = row.GetSyncCounter();

  bool revived = false;
  if (row.GetEditMode() == addnew) {
    T twin(row.m_pDatabase);
    twin.m_strFilter = row.TwinFilter();
    twin.Open(useDefaultType, nullptr, none, true);
    if (!twin.IsEOF()) {
      const int32_t key = twin.Key();
      twin.Edit();
      twin = row;  // the columns only
      twin.Key() = key;
      twin.m_bFlagDelete = 0;
      twin.Update();  // in edit mode: stamped and written, no further search
      row.CancelUpdate();
      row.m_strFilter = T::KeyFilter(key);
      row.Requery();
      revived = true;
    }
    twin.Close();
  }
  row.m_strFilter = filter;
  return revived || row.CRecordset::Update();
}

template <class Dep, class Visit>
void CFilteringRecordSet::ForEachRow(const std::string& filter, Visit visit) {
  Dep rs(m_pDatabase);
  rs.m_strFilter = filter;
  rs.Open();
  for (; !rs.IsEOF(); rs.MoveNext()) {
    if (!rs.IsDeleted()) visit(rs);
  }
}

template <class Dep>
void CFilteringRecordSet::DeleteEach(const std::string& filter) {
  ForEachRow<Dep>(filter, [](Dep& rs) { rs.Delete(); });
}

template <class Dep, class Change>
void CFilteringRecordSet::EditEach(const std::string& filter, Change change) {
  ForEachRow<Dep>(filter, [&change](Dep& rs) {
    rs.Edit();
    change(rs);
    rs.Update();
  });
}

template <class T, class Change>
void CFilteringRecordSet::MarkDeleted(T& row, Change change) {
  row.Edit();
  row.m_bFlagDelete = 1;
  change(row);
  row.Update();
}
