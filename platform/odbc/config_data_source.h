#pragma once
// The ODBC installer call that adds a data source, on the set-up files of odbc_setup.h.
// Kept apart from the sources that include the ODBC headers, whose own Windows-like type names
// clash with ours.
#include "platform/win_types.h"

namespace odbc {

// Requests of SQLConfigDataSource.
inline constexpr WORD kAddDsn = 1;
inline constexpr WORD kAddSystemDsn = 4;

// Adds or refreshes a data source, as the ODBC installer call of that name: request kAddDsn or
// kAddSystemDsn, one of the Access driver names, and the attributes as "key=value" strings
// each ended by a NUL, the list ended by a second NUL ("DSN=MS Access Database\0\0"). DBQ
// names the database file; without it the data source names the configuration database.
// Returns FALSE for another request, an unknown driver, a list without DSN or a write error.
BOOL SQLConfigDataSource(HWND hwndParent, WORD fRequest, LPCSTR lpszDriver, LPCSTR lpszAttributes);

}  // namespace odbc
