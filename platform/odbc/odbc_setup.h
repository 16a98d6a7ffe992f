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

// Holds the system directory open for the life of the process and points unixODBC at the
// set-up files in it through the held folder's own path (ODBCSYSINI=/proc/self/fd/N, ODBCINI),
// writes the driver entries and, when it is missing, the data source "MS Access Database"
// naming the configuration database. Only those entries are written: other sections and keys
// of the files stay, except that the driver sections name no library but the driver (Driver).
// The files are created mode 0600. Runs once per process, before the first ODBC call; every
// entry of this layer calls it. Does nothing in a refused state root (OdbcTrustProblem).
void EnsureOdbcSetup();

// Empty when the state root and its system directory may be trusted, and the set-up files and
// the configuration database there, where present, are this user's or root's own files that
// no one else can write (not links); else the path and the reason. While it is not empty, every connection fails with it and no data source is written:
// the set-up files there name the libraries the driver manager loads.
std::string OdbcTrustProblem();

// Empty when every library that a connection may have the driver manager or the driver load
// passes the check of a plug-in (platform::LibraryFileProblem): the libraries that the driver's
// section of odbcinst.ini names (Driver, Driver64, Setup, Setup64, Translator), for the
// connection's DRIVER and for the Driver of its data source (`dsn`, or "DEFAULT" without
// either), a library path given in their place, and the SQLite extensions of the data source's
// and the connection's LoadExt. An ODBCINSTUI in odbcinst.ini's [ODBC] is refused: it names a
// library to be looked up by name. Otherwise the library's path, the reason and where it is
// named.
std::string OdbcLibraryProblem(const std::string& driver, const std::string& dsn,
                               const std::string& extensions);

// The descriptor of the system directory that the set-up holds open for the life of the
// process, when `folder` is its path; else -1.
int HeldSystemFolder(const std::string& folder);

// The path by which the driver opens a database file: "/proc/self/fd/N/<file>" of the held
// system directory for a file in it, else `path` itself.
std::string HeldDatabasePath(const std::string& path);

// The Database that the data source `dsn` names in odbc.ini; empty when none or before the
// set-up.
std::string DataSourceDatabase(const std::string& dsn);

// Empty, or why the set-up could not be written (the state root or a file, with the path and the
// system's reason). A connection that fails adds it to its error text.
std::string OdbcSetupProblem();

}  // namespace odbc
