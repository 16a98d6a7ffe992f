#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CRecordset;

// One ODBC connection. Connection strings name the data source "MS Access Database" or an
// Access driver and give the database file as DBQ; the layer hands them to the SQLite3 driver
// with the file as its Database. A missing database file fails the open; it is never created.
class CDatabase {
 public:
  enum DbOpenOptions : uint32_t {
    openExclusive = 0x01,
    openReadOnly = 0x02,
    useCursorLib = 0x04,
    noOdbcDialog = 0x08,
    forceOdbcDialog = 0x10,
  };

  CDatabase();
  virtual ~CDatabase();
  CDatabase(const CDatabase&) = delete;
  CDatabase& operator=(const CDatabase&) = delete;

  // Opens the connection; "ODBC;" before the string is dropped. No dialog is ever shown.
  // Raises CDBException with the driver's text when the connection fails.
  virtual bool OpenEx(const char* lpszConnectString, uint32_t dwOptions = 0);
  // Closes every recordset still open on the connection, then the connection.
  virtual void Close();
  bool IsOpen() const { return m_hdbc != nullptr; }

  // "ODBC;" and the connection string as given to OpenEx.
  const std::string& GetConnect() const { return m_strConnect; }

  // Runs one statement that returns no rows. A text that holds more than one statement is
  // refused (AFX_SQL_ERROR_MULTIPLE_STATEMENTS) before any of it runs.
  void ExecuteSQL(const char* lpszSQL);
  // The same with each "?" of the statement bound, in order, to one text of params, which
  // goes in as it is (quotes included). Text with an embedded NUL is refused
  // (AFX_SQL_ERROR_INVALID_VALUE).
  void ExecuteSQL(const char* lpszSQL, const std::vector<std::string>& params);

  // Transactions: from BeginTrans every statement of the connection (and of its recordsets)
  // belongs to one transaction until CommitTrans or Rollback. A connection closed inside one
  // rolls it back. BeginTrans and CommitTrans raise CDBException with the driver's text when
  // they fail; the transaction then still waits for Rollback.
  bool BeginTrans();
  bool CommitTrans();
  bool Rollback();
  bool InTransaction() const { return m_bInTrans; }

  // The ODBC connection handle (SQLHDBC) while open.
  void* m_hdbc = nullptr;

 private:
  friend class CRecordset;
  void Attach(CRecordset* rs);
  void Detach(CRecordset* rs);

  std::string m_strConnect;
  std::vector<CRecordset*> m_recordsets;
  bool m_bInTrans = false;
};

namespace odbc {

// A value as it goes into a connection string: as it is, or in braces with each "}" doubled
// ("{/srv/a;b/x.mdb}") where it holds a ";" or a brace, or begins or ends with a blank, which
// would otherwise end the value or change it.
std::string ConnectValue(const std::string& value);

// The connection string that reaches the driver for one given to CDatabase::OpenEx: "ODBC;"
// dropped, DBQ renamed Database, and NoCreat=1 added so that a missing file is an error. A
// braced value is read to its closing brace ("}}" stands for "}"). The driver reads its
// Database value only up to the next ";" and knows no braces: a file whose path holds one is
// given to it as an SQLite "file:" address with the path percent-encoded. A file of the system
// directory, named by the string or (without one) by its data source, is given by the path of
// the folder the set-up holds (odbc::HeldDatabasePath); the set-up runs first when it has not.
std::string DriverConnectString(const std::string& connect);

// odbc::OdbcLibraryProblem for the DRIVER, DSN and LoadExt of a connection string.
std::string ConnectLibraryProblem(const std::string& connect);

// The database file that a connection string names (DBQ or Database, braces removed); empty
// when it names none (a data source then gives it).
std::string ConnectDatabase(const std::string& connect);

// Creates an SQLite database file at path and runs the statements of script in it (separated
// by ";" at the end of a line), in the path's folder held open: nothing goes by the path again.
// Fails, and leaves no file, when path exists or a statement fails; raises CDBException with the
// driver's text.
void CreateDatabaseFile(const std::string& path, const std::string& script);

}  // namespace odbc
