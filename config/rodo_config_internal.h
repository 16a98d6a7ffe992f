#pragma once
// Helpers shared by the sources of CRodoConfig.
#include <string>

#include "platform/odbc/database.h"
#include "platform/win_types.h"

namespace rodo_config {

// One line of the configuration trace, "CConfig:    " + text.
void Trace(const std::string& text);

// Opens "DSN=MS Access Database;DBQ=<system directory>/DaruduDaveru.mdb;" without a dialog.
void OpenDatabase(CDatabase& db);

// An address of a bi column: the double truncated toward zero, its low 32 bits.
DWORD AddressFromColumn(double value);
double AddressToColumn(DWORD address);
// "biRodoIPAddress = <address as %f>"
std::string AddressFilter(DWORD address);

}  // namespace rodo_config
