#pragma once
#include <cstdint>
#include <string>

// The ODBC set-up of the installation. unixODBC reads its driver list (odbcinst.ini) and its
// data sources (odbc.ini) from the system directory under the state root, never from the
// machine's global files. The Access driver names and the data source "MS Access Database"
// resolve to the SQLite3 ODBC driver; the configuration database is an SQLite file.
namespace odbc {

inline constexpr const char* kAccessDataSource = "MS Access Database";
inline constexpr const char* kAccessDriver = "Microsoft Access Driver (*.mdb)";
inline constexpr const char* kAccessDriverAccdb = "Microsoft Access Driver (*.mdb, *.accdb)";
inline constexpr const char* kDatabaseFileName = "DaruduDaveru.mdb";

// Requests of SQLConfigDataSource.
inline constexpr uint16_t kAddDsn = 1;
inline constexpr uint16_t kAddSystemDsn = 4;

// <system directory>/DaruduDaveru.mdb
std::string ConfigurationDatabasePath();

// The shared library of the SQLite3 ODBC driver.
std::string SqliteDriverLibrary();

// Points unixODBC at the set-up files in the system directory (ODBCSYSINI, ODBCINI), writes the
// driver list and, when it is missing, the data source "MS Access Database" naming the
// configuration database. Runs once per process, before the first ODBC call; every entry of
// this layer calls it.
void EnsureOdbcSetup();

// Adds or refreshes a data source, as the ODBC installer call of that name: request kAddDsn or
// kAddSystemDsn, one of the Access driver names, and the attributes as "key=value" strings
// each ended by a NUL, the list ended by a second NUL ("DSN=MS Access Database\0\0"). DBQ
// names the database file; without it the data source names the configuration database.
// Returns false for another request, an unknown driver, a list without DSN or a write error.
bool SQLConfigDataSource(void* hwndParent, uint16_t request, const char* driver,
                         const char* attributes);

}  // namespace odbc
