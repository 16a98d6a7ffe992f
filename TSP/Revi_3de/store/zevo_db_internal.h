#pragma once
// Helpers shared by the files of the store's database side.
#include <cstdint>
#include <string>

#include "platform/mfc/afx_string.h"
#include "platform/odbc/db_exception.h"
#include "platform/win_types.h"

class CDatabase;

namespace revi3de::zevo_db {

// The store's traces go to the debugger output unchanged.
void Trace(LPCSTR text);
void TraceFormatted(LPCSTR format, LPCSTR argument);
// Forms the text of format with the exception's text, writes it as error event 1025 (database
// access) and traces it.
void ReportDatabaseException(LPCSTR format, const CDBException& e);

// The first 12 characters: the width of a call number in the maps and records.
CString Left12(const CString& text);

// Values as they are written into filters: numbers in decimal, addresses as the doubles of the
// bi columns, texts quoted.
std::string Integer(int64_t value);
std::string Address(DWORD address);
std::string Text(const CString& text);

// The host-order address in a bi column.
DWORD AddressOf(double column);
CString DottedAddress(DWORD address);

// Opens the configuration database on db unless it is open; raises CDBException.
void OpenConnection(CDatabase& db);

}  // namespace revi3de::zevo_db
