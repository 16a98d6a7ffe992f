/*
 * Builds the exceptions of the database layer and gives the layer's own failure codes their fixed
 * English texts. ThrowDBException looks the code up in a switch and throws the text with it,
 * leaving the state string empty; a caller with its own text or driver states constructs
 * CDBException directly.
 */
#include "platform/odbc/db_exception.h"

#include <utility>

// Both strings are taken by value and moved into the members, so a temporary is not copied again.
// what() points into m_strError and holds only while that string is unchanged.
CDBException::CDBException(int32_t retCode, std::string error, std::string stateNativeOrigin)
    : m_nRetCode(retCode),
      m_strError(std::move(error)),
      m_strStateNativeOrigin(std::move(stateNativeOrigin)) {}

namespace {

// Takes a plain int32_t, so the compiler does not report an enumerator without a case: a new code
// needs its text added here.
const char* TextOf(int32_t retCode) {
  switch (retCode) {
    case AFX_SQL_ERROR_CONNECT_FAIL:
      return "Connection to the data source failed.";
    case AFX_SQL_ERROR_DATA_TRUNCATED:
      return "String data, right truncation: the text is longer than its column.";
    case AFX_SQL_ERROR_EMPTY_COLUMN_LIST:
      return "The recordset binds no columns, or not as many as it declares.";
    case AFX_SQL_ERROR_ILLEGAL_MODE:
      return "Update was called without a preceding AddNew or Edit.";
    case AFX_SQL_ERROR_NO_CURRENT_RECORD:
      return "No current record.";
    case AFX_SQL_ERROR_NO_DATA_FOUND:
      return "Attempt to move past the end or before the beginning of the data.";
    case AFX_SQL_ERROR_NO_ROWS_AFFECTED:
      return "No rows were affected by the update or delete operation.";
    case AFX_SQL_ERROR_READ_ONLY:
      return "The recordset is read-only.";
    case AFX_SQL_ERROR_RECORDSET_NOT_OPEN:
      return "The recordset is not open.";
    case AFX_SQL_ERROR_FIELD_NOT_BOUND:
      return "The member is not a bound column of the recordset.";
    case AFX_SQL_ERROR_ALREADY_OPEN:
      return "The object is already open.";
    case AFX_SQL_ERROR_INVALID_VALUE:
      return "The value cannot be written to the database.";
    case AFX_SQL_ERROR_ROW_CHANGED:
      return "The row was changed by another user since it was read; read it again and repeat "
             "the change.";
    case AFX_SQL_ERROR_MULTIPLE_STATEMENTS:
      return "The SQL text holds more than one statement; only one is run at a time.";
    // Reached by a code without a case, such as -1.
    default:
      return "Database error.";
  }
}

}  // namespace

void ThrowDBException(int32_t retCode) { throw CDBException(retCode, TextOf(retCode)); }
