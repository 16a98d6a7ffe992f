#pragma once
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

// <system directory>/DaruduDaveru.mdb
std::string ConfigurationDatabasePath();

// The shared library of the SQLite3 ODBC driver.
std::string SqliteDriverLibrary();

// Points unixODBC at the set-up files in the system directory (ODBCSYSINI, ODBCINI), writes the
// driver entries and, when it is missing, the data source "MS Access Database" naming the
// configuration database. Only those entries are written: other sections and keys of the files
// stay. The files are created mode 0600. Runs once per process, before the first ODBC call;
// every entry of this layer calls it. Does nothing in a refused state root (OdbcTrustProblem).
void EnsureOdbcSetup();

// Empty when the state root and its system directory may be trusted, and the set-up files and
// the configuration database there, where present, are this user's or root's own files that
// no one else can write (not links); else the path and the reason. While it is not empty, every connection fails with it and no data source is written:
// the set-up files there name the libraries the driver manager loads.
std::string OdbcTrustProblem();

// Empty, or why the set-up could not be written (the state root or a file, with the path and the
// system's reason). A connection that fails adds it to its error text.
std::string OdbcSetupProblem();

}  // namespace odbc
