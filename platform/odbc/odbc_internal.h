#pragma once
// Shared by the sources of this layer only.
#include <sql.h>
#include <sqlext.h>

#include <string>

namespace odbc::internal {

// The process's ODBC environment (ODBC 3), allocated after the set-up files are in place.
SQLHENV Environment();

// Raises CDBException with every diagnostic record of the handle.
[[noreturn]] void ThrowOdbcError(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc);

// Raises on SQL_ERROR and SQL_INVALID_HANDLE; SQL_SUCCESS_WITH_INFO and SQL_NO_DATA pass.
inline SQLRETURN Check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle) {
  if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE) ThrowOdbcError(handleType, handle, rc);
  return rc;
}

}  // namespace odbc::internal
