#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/odbc/database.h"
#include "platform/odbc/db_exception.h"
#include "platform/odbc/db_time.h"

namespace odbc::internal {
struct FieldList;
struct RecordsetState;
struct Value;
}  // namespace odbc::internal

// Handed to DoFieldExchange; the RFX_ functions below record each bound column with its
// member, in binding order.
class CFieldExchange {
 public:
  enum FieldType { noFieldType = -1, outputColumn = 0 };

  explicit CFieldExchange(odbc::internal::FieldList* fields) : m_fields(fields) {}
  void SetFieldType(int nFieldType) { m_nFieldType = nFieldType; }

  odbc::internal::FieldList* m_fields;
  int m_nFieldType = noFieldType;
};

// Column bindings. szName is the column as written in the SELECT ("[cntBox]",
// "[Extension].[sTxt]").
void RFX_Long(CFieldExchange* pFX, const char* szName, int32_t& value);
// A 16-bit column: values keep their low 16 bits, sign-extended.
void RFX_Int(CFieldExchange* pFX, const char* szName, int& value);
void RFX_Byte(CFieldExchange* pFX, const char* szName, uint8_t& value);
// A flag: reads as 0 or 1, any non-zero member writes 1.
void RFX_Bool(CFieldExchange* pFX, const char* szName, int32_t& value);
void RFX_Double(CFieldExchange* pFX, const char* szName, double& value);
// Text of at most nMaxLength characters: longer column values are cut in the member; a longer
// member fails the write (AFX_SQL_ERROR_DATA_TRUNCATED). Empty text is written as NULL.
void RFX_Text(CFieldExchange* pFX, const char* szName, std::string& value, int nMaxLength = 255,
              int nColumnType = 12 /* SQL_VARCHAR */, short nScale = 0);
// Date and time to the second, in local time; DbTime{0} is NULL.
void RFX_Date(CFieldExchange* pFX, const char* szName, odbc::DbTime& value);

// A set of rows of one table (updatable) or of a join or SELECT statement (read-only).
//
// A table recordset is keyset-driven: Open and Requery fix which rows belong to the set, in
// the order of m_strSort; every move reads the row's current values again, so iteration stays
// stable while the rows are edited, also when an edit takes a row out of the filter. A row
// removed meanwhile reads as deleted (IsDeleted). Rows added through the recordset join the
// end of the set, so MoveLast after AddNew and Update stands on the new row.
//
// The record count is the number of rows reached so far (1 after opening a non-empty set, all
// after MoveLast), plus the rows added. Moving on an empty set, or past the end or the
// beginning, raises CDBException AFX_SQL_ERROR_NO_DATA_FOUND.
//
// AddNew clears every member (0, empty, DbTime{0}) and Update inserts only the columns whose
// member was changed (or marked with SetFieldDirty / SetFieldNull), so the schema's defaults
// fill the rest. Edit and Update write only the columns changed since Edit; Update returns
// false when nothing changed. After an insert the members show the row that was current
// before AddNew again.
//
// Updates are optimistic: Update after Edit writes only while every column it writes still
// holds what the recordset last read (at the move to the row, or at its own last update);
// otherwise it raises CDBException AFX_SQL_ERROR_ROW_CHANGED and writes nothing, so a change
// made meanwhile by another recordset or process is never lost. Columns it does not write keep
// what another writer put there, and are read again with the row after the update. Moving to
// the row again (or Requery) reads the new values, after which the edit can be repeated.
class CRecordset {
 public:
  enum OpenType : uint32_t { dynaset = 0, snapshot = 1, forwardOnly = 2, dynamic = 3 };
  enum OpenOptions : uint32_t { none = 0, readOnly = 0x0004 };
  enum EditMode { noMode = 0, edit = 1, addnew = 2 };
  static constexpr uint32_t useDefaultType = 0xFFFFFFFFu;

  explicit CRecordset(CDatabase* pDatabase = nullptr);
  virtual ~CRecordset();
  CRecordset(const CRecordset&) = delete;
  CRecordset& operator=(const CRecordset&) = delete;

  // Opens on m_pDatabase; without one, creates its own database from GetDefaultConnect and
  // owns it until Close. lpszSQL, when given, replaces GetDefaultSQL: a table name, a list of
  // tables or a SELECT statement. m_strFilter becomes the WHERE clause, m_strSort ORDER BY.
  virtual bool Open(uint32_t nOpenType = useDefaultType, const char* lpszSQL = nullptr,
                    uint32_t dwOptions = none);
  virtual void Close();
  virtual bool Requery();

  bool IsOpen() const;
  bool IsBOF() const;
  bool IsEOF() const;
  bool IsDeleted() const;
  bool CanUpdate() const;
  int32_t GetRecordCount() const;
  int GetEditMode() const;
  // The SELECT of the last Open or Requery.
  const std::string& GetSQL() const;

  void MoveNext();
  void MovePrev();
  void MoveFirst();
  void MoveLast();

  virtual void AddNew();
  virtual void Edit();
  virtual bool Update();
  virtual void CancelUpdate();
  // Removes the current row from the table.
  virtual void Delete();

  bool IsFieldNull(const void* pv) const;
  void SetFieldNull(void* pv, bool bNull = true);
  void SetFieldDirty(void* pv, bool bDirty = true);

  virtual std::string GetDefaultConnect();
  virtual std::string GetDefaultSQL();
  virtual void DoFieldExchange(CFieldExchange* pFX);

  std::string m_strFilter;
  std::string m_strSort;
  CDatabase* m_pDatabase;
  uint32_t m_nFields = 0;
  uint32_t m_nDefaultType = snapshot;

 protected:
  // Creates the database object that this recordset owns and points m_pDatabase at it.
  CDatabase* CreateOwnedDatabase();

 private:
  friend class CDatabase;
  void ReleaseStatements();
  void Query();
  void Fetch();
  void Insert();
  bool WriteChanges();
  bool ReadCurrent(int64_t key, std::vector<odbc::internal::Value>& values,
                   std::vector<char>& nulls);
  void RequireCurrent() const;
  void RequireUpdatable() const;
  void ClearMembers();

  std::unique_ptr<odbc::internal::RecordsetState> m_state;
};
