#pragma once
#include <cstdint>
#include <exception>
#include <string>

// Codes of the failures that the recordset layer detects itself. Failures reported by the
// driver manager or the driver carry the ODBC return code instead (-1 for an error).
enum : int32_t {
  AFX_SQL_ERROR_CONNECT_FAIL = 1001,
  AFX_SQL_ERROR_DATA_TRUNCATED = 1002,
  AFX_SQL_ERROR_EMPTY_COLUMN_LIST = 1003,
  AFX_SQL_ERROR_ILLEGAL_MODE = 1004,
  AFX_SQL_ERROR_NO_CURRENT_RECORD = 1005,
  AFX_SQL_ERROR_NO_DATA_FOUND = 1006,
  AFX_SQL_ERROR_NO_ROWS_AFFECTED = 1007,
  AFX_SQL_ERROR_READ_ONLY = 1008,
  AFX_SQL_ERROR_RECORDSET_NOT_OPEN = 1009,
  AFX_SQL_ERROR_FIELD_NOT_BOUND = 1010,
  AFX_SQL_ERROR_ALREADY_OPEN = 1011,
  // A value that the database cannot hold as given: text with an embedded NUL, a number that is
  // not finite.
  AFX_SQL_ERROR_INVALID_VALUE = 1012,
  // Update of a row that another recordset or process changed (or removed) since it was read.
  AFX_SQL_ERROR_ROW_CHANGED = 1013,
  // A text given as one statement holds more than one.
  AFX_SQL_ERROR_MULTIPLE_STATEMENTS = 1014,
};

// A failure of the database layer: the return code, the error text and, for failures the
// driver reported, its SQL states and native codes.
class CDBException : public std::exception {
 public:
  CDBException(int32_t retCode, std::string error, std::string stateNativeOrigin = {});

  const char* what() const noexcept override { return m_strError.c_str(); }

  int32_t m_nRetCode;
  std::string m_strError;
  std::string m_strStateNativeOrigin;
};

// Raises one of the layer's own failures with its fixed text.
[[noreturn]] void ThrowDBException(int32_t retCode);
