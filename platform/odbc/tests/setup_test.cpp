#include "platform/odbc/odbc_setup.h"

#include "platform/odbc/config_data_source.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/odbc/database.h"
#include "platform/odbc/db_exception.h"
#include "platform/odbc/tests/odbc_test_support.h"
#include "platform/state_root.h"
#include "testing/support/accounts_for_tests.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// A copy of the planted library in a folder of the state root, mode 0755 whatever the umask of
// the build: a library the check of a plug-in lets pass.
std::string PlantedLibrary() {
  const std::string folder = platform::StateRoot() + "/planted-library";
  const std::string file = folder + "/planted.so";
  if (!Exists(file)) {
    std::filesystem::create_directories(folder);
    chmod(folder.c_str(), 0700);
    std::filesystem::copy_file(ODBC_PLANTED_LIBRARY, file);
    chmod(file.c_str(), 0755);
  }
  return file;
}

// The driver manager is given the system directory that the set-up holds open, by the folder's
// own path: "/proc/self/fd/N" of a descriptor of that very folder.
TEST(OdbcSetupTest, SetUpFilesLiveInTheSystemDirectory) {
  odbc::EnsureOdbcSetup();
  const std::string dir = platform::SystemDirectory();
  const std::string held = std::getenv("ODBCSYSINI");
  ASSERT_EQ(held.rfind("/proc/self/fd/", 0), 0u) << held;
  EXPECT_EQ(std::string(std::getenv("ODBCINI")), held + "/odbc.ini");
  struct stat by_fd {};
  struct stat by_path {};
  ASSERT_EQ(fstat(std::stoi(held.substr(14)), &by_fd), 0);
  ASSERT_EQ(stat(dir.c_str(), &by_path), 0);
  EXPECT_EQ(by_fd.st_ino, by_path.st_ino);
  EXPECT_EQ(by_fd.st_dev, by_path.st_dev);
  const std::string drivers = ReadText(dir + "/odbcinst.ini");
  for (const char* name : {odbc::kAccessDriver, odbc::kAccessDriverAccdb}) {
    EXPECT_NE(drivers.find(std::string("[") + name + "]\n"), std::string::npos) << name;
  }
  EXPECT_NE(drivers.find("Driver=" + odbc::SqliteDriverLibrary()), std::string::npos);
  EXPECT_EQ(ReadText(dir + "/odbc.ini"),
            "[MS Access Database]\nDriver=Microsoft Access Driver (*.mdb)\nDatabase=" + dir +
                "/DaruduDaveru.mdb\n");
  EXPECT_EQ(odbc::ConfigurationDatabasePath(), dir + "/DaruduDaveru.mdb");
}

TEST(OdbcSetupTest, ConfigDataSourceTakesTheAccessDriverNamesOnly) {
  const struct {
    uint16_t request;
    const char* driver;
    std::string attributes;
    bool ok;
  } cases[] = {
      {odbc::kAddSystemDsn, odbc::kAccessDriver, std::string("DSN=MS Access Database\0", 23), true},
      {odbc::kAddSystemDsn, odbc::kAccessDriverAccdb, std::string("DSN=MS Access Database\0", 23),
       true},
      {odbc::kAddDsn, odbc::kAccessDriver, std::string("DSN=MS Access Database\0", 23), true},
      {odbc::kAddSystemDsn, "SQL Server", std::string("DSN=MS Access Database\0", 23), false},
      {3 /* remove */, odbc::kAccessDriver, std::string("DSN=MS Access Database\0", 23), false},
      {odbc::kAddSystemDsn, odbc::kAccessDriver, std::string("DBQ=/tmp/x.mdb\0", 15), false},
      {odbc::kAddSystemDsn, odbc::kAccessDriver, std::string("DSN=Evil]\nDriver=x\0", 19), false},
  };
  for (const auto& c : cases) {
    std::string list = c.attributes + '\0';
    EXPECT_EQ(odbc::SQLConfigDataSource(nullptr, c.request, c.driver, list.c_str()) != FALSE, c.ok)
        << c.driver << " " << c.request;
  }
}

TEST(OdbcSetupTest, ConfigDataSourceNamesTheGivenFileOrTheConfigurationDatabase) {
  const std::string dir = platform::SystemDirectory();
  const char attrs[] = "DSN=Other Source\0DBQ=/srv/other.mdb\0";
  ASSERT_TRUE(
      odbc::SQLConfigDataSource(nullptr, odbc::kAddSystemDsn, odbc::kAccessDriverAccdb, attrs));
  const char again[] = "DSN=MS Access Database\0";
  ASSERT_TRUE(odbc::SQLConfigDataSource(nullptr, odbc::kAddSystemDsn, odbc::kAccessDriver, again));
  // Refreshed in place: the set-up wrote "MS Access Database" first.
  EXPECT_EQ(ReadText(dir + "/odbc.ini"),
            "[MS Access Database]\nDriver=Microsoft Access Driver (*.mdb)\nDatabase=" + dir +
                "/DaruduDaveru.mdb\n"
                "[Other Source]\nDriver=Microsoft Access Driver (*.mdb, "
                "*.accdb)\nDatabase=/srv/other.mdb\n");
}

// The set-up runs once per process: this case needs a process of its own that has not set up
// yet, as ctest gives every case.
TEST(OdbcSetupTest, OnlyOurEntriesAreWrittenAndEverythingElseInTheFilesStays) {
  // What a user keeps in the files: tracing, a driver and a data source of their own, and a
  // further key in our data source. Keys of our driver sections that name another library (one
  // the driver manager would load before our Driver) go.
  const std::string dir = platform::SystemDirectory();
  const std::string drivers =
      "[ODBC]\nTrace=Yes\nTraceFile=/tmp/odbc.trace\n\n"
      "[Microsoft Access Driver (*.mdb)]\nDriver=/old/path.so\nThreading=2\n"
      "driver64 = /tmp/evil/driver.so\nSetup=/tmp/evil/setup.so\nSetup64=/tmp/evil/s.so\n\n"
      "[PostgreSQL]\nDriver=/usr/lib/psqlodbcw.so\n";
  const std::string sources =
      "; kept by hand\n[Mine]\nDriver=PostgreSQL\n\n"
      "[ms access database]\nDatabase=/srv/mine.mdb\nTimeout=5000\n";
  for (const auto& [name, text] : {std::pair{"/odbcinst.ini", drivers}, {"/odbc.ini", sources}}) {
    std::ofstream(dir + name) << text;
    chmod((dir + name).c_str(), 0600);  // whatever the umask and the user's group
  }
  odbc::EnsureOdbcSetup();
  const std::string lib = odbc::SqliteDriverLibrary();
  EXPECT_EQ(ReadText(dir + "/odbcinst.ini"),
            "[ODBC]\nTrace=Yes\nTraceFile=/tmp/odbc.trace\n\n"
            "[Microsoft Access Driver (*.mdb)]\nDriver=" +
                lib +
                "\nThreading=2\n"
                "Description=SQLite3 ODBC driver serving the Access data sources\nDontDLClose=1\n\n"
                "[PostgreSQL]\nDriver=/usr/lib/psqlodbcw.so\n"
                "[Microsoft Access Driver (*.mdb, *.accdb)]\n"
                "Description=SQLite3 ODBC driver serving the Access data sources\nDriver=" +
                lib + "\nDontDLClose=1\n");
  // The data source exists: the set-up leaves it alone; a refresh sets only its two keys.
  EXPECT_EQ(ReadText(dir + "/odbc.ini"), sources);
  const char attrs[] = "DSN=MS Access Database\0";
  ASSERT_TRUE(odbc::SQLConfigDataSource(nullptr, odbc::kAddSystemDsn, odbc::kAccessDriver, attrs));
  EXPECT_EQ(ReadText(dir + "/odbc.ini"),
            "; kept by hand\n[Mine]\nDriver=PostgreSQL\n\n"
            "[ms access database]\nDatabase=" +
                dir +
                "/DaruduDaveru.mdb\nTimeout=5000\n"
                "Driver=Microsoft Access Driver (*.mdb)\n");
}

TEST(OdbcSetupTest, ConnectionStringsReachTheDriverWithTheFileAsDatabase) {
  const struct {
    const char* given;
    const char* driver;
  } cases[] = {
      {"ODBC;DSN=MS Access Database;DBQ=/x/DaruduDaveru.mdb;",
       "DSN=MS Access Database;Database=/x/DaruduDaveru.mdb;NoCreat=1;"},
      // The driver reads a value up to the next ";" and knows no braces: such a path goes to
      // it as an SQLite address, percent-encoded.
      {"DRIVER={Microsoft Access Driver (*.mdb, *.accdb)};dbq={/a;b.mdb}",
       "DRIVER={Microsoft Access Driver (*.mdb, *.accdb)};Database=file:///a%3Bb.mdb;NoCreat=1;"},
      {"DSN=MS Access Database;DBQ={/srv/te;am}}x/D?b#1%.mdb};NoCreat=0",
       "DSN=MS Access Database;Database=file:///srv/te%3Bam%7Dx/D%3Fb%231%25.mdb;NoCreat=0;"},
      {"DBQ={/x/a}}b {c.mdb}", "Database=/x/a}b {c.mdb;NoCreat=1;"},
      {"DBQ={file:x.mdb}", "Database=file:file%3Ax.mdb;NoCreat=1;"},
  };
  for (const auto& c : cases) EXPECT_EQ(odbc::DriverConnectString(c.given), c.driver) << c.given;
  // A file of the system directory, named or the data source's own, reaches the driver by the
  // path of the folder the set-up holds.
  odbc::EnsureOdbcSetup();
  const std::string path = odbc::ConfigurationDatabasePath();
  const std::string held = odbc::HeldDatabasePath(path);
  EXPECT_EQ(held.rfind("/proc/self/fd/", 0), 0u) << held;
  EXPECT_EQ(held.substr(held.rfind('/')), "/DaruduDaveru.mdb");
  for (const std::string& given : {"DSN=MS Access Database;DBQ=" + odbc::ConnectValue(path),
                                   std::string("DSN=MS Access Database")}) {
    EXPECT_EQ(odbc::DriverConnectString(given),
              "DSN=MS Access Database;Database=" + held + ";NoCreat=1;")
        << given;
  }
}

// A value that would end its item or change it goes in braces, and reads back as it was.
TEST(OdbcSetupTest, ConnectValuesAreBracedWhereTheyNeedItAndReadBackWhole) {
  const struct {
    const char* value;
    const char* written;
  } cases[] = {
      {"/x/DaruduDaveru.mdb", "/x/DaruduDaveru.mdb"},
      {"/with space/D.mdb", "/with space/D.mdb"},
      {"/a;b/D.mdb", "{/a;b/D.mdb}"},
      {"/a}b/D.mdb", "{/a}}b/D.mdb}"},
      {"/a{b/D.mdb", "{/a{b/D.mdb}"},
      {"/a;}}b;", "{/a;}}}}b;}"},
      {" /lead", "{ /lead}"},
      {"/trail ", "{/trail }"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(odbc::ConnectValue(c.value), c.written);
    EXPECT_EQ(odbc::ConnectDatabase("DSN=MS Access Database;DBQ=" + odbc::ConnectValue(c.value) +
                                    ";NoCreat=1"),
              c.value);
  }
}

// A database in a folder whose name holds what connection strings and SQLite addresses give a
// meaning to: made, opened by every form of connection, and a missing file in it named with
// the driver's text and the system's reason.
TEST(OdbcSetupTest, ADatabaseInAFolderWithSemicolonsAndBracesOpens) {
  const std::string dir = platform::StateRoot() + "/te;am}x{y ?#%20";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/DaruduDaveru.mdb";
  odbc::CreateDatabaseFile(path,
                           "CREATE TABLE [T] ([cntT] INTEGER PRIMARY KEY);\n"
                           "INSERT INTO [T] VALUES (7);");
  EXPECT_EQ(odbc::testing::SqliteProbe(path).Value("SELECT cntT FROM T"), "7");
  for (const std::string& connect :
       {"ODBC;DSN=MS Access Database;DBQ=" + odbc::ConnectValue(path) + ";",
        "DRIVER={Microsoft Access Driver (*.mdb)};DBQ=" + odbc::ConnectValue(path)}) {
    SCOPED_TRACE(connect);
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(connect.c_str(), CDatabase::noOdbcDialog));
    db.ExecuteSQL("INSERT INTO [T] VALUES (NULL)");
  }
  EXPECT_EQ(odbc::testing::SqliteProbe(path).Value("SELECT count(*) FROM T"), "3");
  EXPECT_EQ(std::filesystem::directory_iterator(dir)->path().filename(), "DaruduDaveru.mdb")
      << "no other file beside it";

  const struct {
    std::string file;
    bool directory;
    std::string reason;
  } failures[] = {
      {dir + "/missing.mdb", false, "No such file or directory"},
      {dir + "/folder.mdb", true, "Is a directory"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.file);
    if (f.directory) std::filesystem::create_directory(f.file);
    CDatabase db;
    try {
      db.OpenEx(("DSN=MS Access Database;DBQ=" + odbc::ConnectValue(f.file)).c_str(),
                CDatabase::noOdbcDialog);
      ADD_FAILURE() << "opened";
    } catch (const CDBException& e) {
      EXPECT_NE(e.m_strError.find("[SQLite]"), std::string::npos) << e.m_strError;
      EXPECT_NE(e.m_strError.find("\nThe database file " + f.file + ": " + f.reason),
                std::string::npos)
          << e.m_strError;
    }
    EXPECT_FALSE(db.IsOpen());
  }
  EXPECT_FALSE(Exists(dir + "/missing.mdb"));
}

TEST(OdbcSetupTest, EveryAccessNameOpensTheDatabaseAndAMissingFileIsNeverCreated) {
  const std::string path = odbc::ConfigurationDatabasePath();
  std::remove(path.c_str());
  odbc::CreateDatabaseFile(path, "CREATE TABLE [T] ([cntT] INTEGER PRIMARY KEY);");
  EXPECT_THROW(odbc::CreateDatabaseFile(path, "CREATE TABLE [U] ([x] INTEGER);"), CDBException)
      << "an existing database was replaced";
  for (const std::string& connect :
       {std::string("ODBC;DSN=MS Access Database;DBQ=") + path + ";",
        std::string("ODBC;DSN=MS Access Database"),
        std::string("DRIVER={Microsoft Access Driver (*.mdb)};DBQ=") + path,
        std::string("DRIVER={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=") + path}) {
    CDatabase db;
    EXPECT_TRUE(db.OpenEx(connect.c_str(), CDatabase::noOdbcDialog)) << connect;
    EXPECT_NO_THROW(db.ExecuteSQL("SELECT count(*) FROM [T]")) << connect;
  }

  const std::string missing = platform::SystemDirectory() + "/missing.mdb";
  CDatabase db;
  try {
    db.OpenEx(("DSN=MS Access Database;DBQ=" + odbc::ConnectValue(missing) + ";").c_str(),
              CDatabase::noOdbcDialog);
    FAIL() << "a missing database opened";
  } catch (const CDBException& e) {
    EXPECT_FALSE(e.m_strError.empty());
  }
  EXPECT_FALSE(db.IsOpen());
  EXPECT_FALSE(Exists(missing));
}

TEST(OdbcSetupTest, AFailingSchemaLeavesNoDatabaseFile) {
  const std::string path = platform::SystemDirectory() + "/broken.mdb";
  EXPECT_THROW(odbc::CreateDatabaseFile(path, "CREATE TABLE [A] ([x] INTEGER);\nNOT SQL;\n"),
               CDBException);
  EXPECT_FALSE(Exists(path));
}

using zudazad::testing::kOtherGroup;

// A data source whose driver another account named, in the set-up files of a system directory
// that account could write, is never loaded: the connection fails with the folder and the
// reason. In a trusted folder the same files load the library, as the driver manager does.
TEST(OdbcSetupTest, SetUpFilesAnotherAccountCouldWriteAreNotRead) {
  const std::string root = platform::StateRoot() + "/planted-root";
  const std::string system = root + "/system";
  std::filesystem::create_directories(system);
  std::filesystem::permissions(root, std::filesystem::perms::owner_all);
  std::ofstream(system + "/odbc.ini")
      << "[MS Access Database]\nDriver=" << PlantedLibrary() << "\nDatabase=x.mdb\n";
  chmod((system + "/odbc.ini").c_str(), 0600);  // whatever the umask and the user's group
  const std::string marker = platform::StateRoot() + "/planted-library-loaded";
  setenv("PLANTED_MARKER", marker.c_str(), 1);
  struct Case {
    mode_t mode;  // of the system directory; 0: given to uid 4242 with mode 0700
    bool loads;
  };
  const Case cases[] = {{0700, true}, {0777, false}, {0720, false}, {0, false}};
  for (const Case& c : cases) {
    if (c.mode == 0 && geteuid() != 0) continue;  // giving a folder away needs root
    std::filesystem::remove(marker);
    chmod(system.c_str(), c.mode != 0 ? c.mode : 0700);
    // A folder that only its group (besides its owner) can write is given to a group of others
    // (not this user's private group); one that others can write is refused whatever its group.
    const gid_t group = (c.mode & 022) == 020 ? kOtherGroup : getegid();
    if (chown(system.c_str(), c.mode != 0 ? geteuid() : 4242, group) != 0) {
      ASSERT_NE(geteuid(), 0u) << c.mode << ": " << std::strerror(errno);
      continue;  // giving a folder to another group needs root
    }
    const auto result = odbc::testing::RunProcess({ODBC_COUNTER_PEER, root, "0"}, "");
    EXPECT_EQ(result.exitCode, 1) << c.mode << ": " << result.out;
    EXPECT_EQ(Exists(marker), c.loads) << c.mode << ": " << result.out;
    EXPECT_EQ(result.out.find("refused " + system + ": ") != std::string::npos, !c.loads)
        << c.mode << ": " << result.out;
  }
  unsetenv("PLANTED_MARKER");
}

// In a trusted system directory, a set-up file that another account owns or can write, or a link
// standing for one, names a driver of that account's: it is not read either, and the connection
// fails with the file and the reason.
TEST(OdbcSetupTest, ASetUpFileAnotherAccountOwnsOrCanWriteIsNotRead) {
  const std::string root = platform::StateRoot() + "/planted-file-root";
  const std::string system = root + "/system";
  std::filesystem::create_directories(system);
  std::filesystem::permissions(root, std::filesystem::perms::owner_all);
  std::filesystem::permissions(system, std::filesystem::perms::owner_all);
  const std::string ini = system + "/odbc.ini";
  const std::string elsewhere = root + "/elsewhere.ini";
  const std::string marker = platform::StateRoot() + "/planted-file-library-loaded";
  setenv("PLANTED_MARKER", marker.c_str(), 1);
  struct Case {
    const char* what;
    bool link;     // odbc.ini is a link to a file of the same text
    mode_t mode;   // else odbc.ini's mode ...
    uid_t owner;   // ... and owner (0: this user)
    const char* reason;  // empty: read
  };
  const Case cases[] = {
      {"own file", false, 0600, 0, ""},
      {"mode 0666", false, 0666, 0, "group or others can write it (mode 0666)"},
      {"mode 0620", false, 0620, 0, "group or others can write it (mode 0620)"},
      {"another owner", false, 0600, 4242,
       "it belongs to uid 4242, neither to this user (uid 0) nor to root"},
      {"a link", true, 0600, 0, "it is a symbolic link"},
  };
  for (const Case& c : cases) {
    if (c.owner != 0 && geteuid() != 0) continue;  // giving a file away needs root
    std::filesystem::remove(marker);
    std::filesystem::remove(ini);
    const std::string text =
        "[MS Access Database]\nDriver=" + PlantedLibrary() + "\nDatabase=x.mdb\n";
    std::ofstream(c.link ? elsewhere : ini) << text;
    if (c.link) std::filesystem::create_symlink(elsewhere, ini);
    const std::string file = c.link ? elsewhere : ini;
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0) << c.what;
    if (c.owner != 0) {
      ASSERT_EQ(chown(file.c_str(), c.owner, c.owner), 0) << c.what;
    } else if ((c.mode & 022) == 020 && !zudazad::testing::GiveToOtherGroup(file)) {
      ASSERT_NE(geteuid(), 0u) << c.what << ": " << std::strerror(errno);
      continue;  // giving a file to another group needs root
    }
    const auto result = odbc::testing::RunProcess({ODBC_COUNTER_PEER, root, "0"}, "");
    EXPECT_EQ(result.exitCode, 1) << c.what << ": " << result.out;
    EXPECT_EQ(Exists(marker), *c.reason == '\0') << c.what << ": " << result.out;
    if (*c.reason != '\0') {
      EXPECT_NE(result.out.find("refused " + ini + ": " + c.reason), std::string::npos)
          << c.what << ": " << result.out;
    }
  }
  unsetenv("PLANTED_MARKER");
}

// Once set up, the driver manager reads the set-up files, and the driver opens the database, in
// the system directory held open: a folder put at its path afterwards, whose odbcinst.ini names
// another driver, is never read.
TEST(OdbcSetupTest, TheDriverManagerAndTheDriverReadTheHeldSystemDirectoryNeverItsPathAgain) {
  const std::string path = odbc::ConfigurationDatabasePath();
  odbc::CreateDatabaseFile(path, "CREATE TABLE [Held] ([x] INTEGER);");
  const std::string dir = platform::SystemDirectory();
  const std::string marker = platform::StateRoot() + "/planted-instead-loaded";
  setenv("PLANTED_MARKER", marker.c_str(), 1);
  std::filesystem::rename(dir, dir + "-moved");
  std::filesystem::create_directory(dir);
  chmod(dir.c_str(), 0700);
  const std::string planted = PlantedLibrary();
  for (const char* name : {"odbcinst.ini", "odbc.ini"}) {
    std::ofstream(dir + "/" + name)
        << "[" << odbc::kAccessDriver << "]\nDriver=" << planted << "\n"
        << "[" << odbc::kAccessDriverAccdb << "]\nDriver=" << planted << "\n"
        << "[MS Access Database]\nDriver=" << planted << "\nDatabase=" << path << "\n";
    chmod((dir + "/" + name).c_str(), 0600);
  }
  const std::string other = platform::StateRoot() + "/Other.mdb";
  odbc::CreateDatabaseFile(other, "CREATE TABLE [Other] ([x] INTEGER);");
  std::filesystem::rename(other, path);
  for (const std::string& connect :
       {"DSN=MS Access Database;DBQ=" + odbc::ConnectValue(path),
        std::string("DSN=MS Access Database"),
        "DRIVER={" + std::string(odbc::kAccessDriver) + "};DBQ=" + odbc::ConnectValue(path)}) {
    SCOPED_TRACE(connect);
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(connect.c_str(), CDatabase::noOdbcDialog));
    EXPECT_NO_THROW(db.ExecuteSQL("SELECT count(*) FROM [Held]"));
    EXPECT_THROW(db.ExecuteSQL("SELECT count(*) FROM [Other]"), CDBException);
  }
  EXPECT_FALSE(Exists(marker));
  unsetenv("PLANTED_MARKER");
}

// The first connection of a process, with nothing of this layer called before it, is given the
// database in the held system directory too: the journal of its transaction goes there, not to
// a folder put at the path after it connected.
TEST(OdbcSetupTest, TheFirstConnectionOfAProcessOpensTheDatabaseInTheHeldSystemDirectory) {
  const std::string path = odbc::ConfigurationDatabasePath();
  {
    sqlite3* made = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &made, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(made, "CREATE TABLE [Held] ([x] INTEGER);", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(made);
  }
  chmod(path.c_str(), 0600);
  const std::string connect = "DSN=MS Access Database;DBQ=" + odbc::ConnectValue(path);
  CDatabase db;
  ASSERT_TRUE(db.OpenEx(connect.c_str(), CDatabase::noOdbcDialog));
  const std::string dir = platform::SystemDirectory();
  std::filesystem::rename(dir, dir + "-moved");
  std::filesystem::create_directory(dir);
  chmod(dir.c_str(), 0700);
  const std::string journal = path.substr(path.rfind('/')) + "-journal";
  db.BeginTrans();
  db.ExecuteSQL("INSERT INTO [Held] VALUES (1)");
  EXPECT_TRUE(Exists(dir + "-moved" + journal));
  EXPECT_FALSE(Exists(dir + journal));
  db.CommitTrans();
}

// Every library that the set-up files name for a connection passes the check of a plug-in: one
// that group or others can write, or in a folder they can write, is refused with its path, the
// reason and where it is named, and never loaded. One that passes is loaded as named.
TEST(OdbcSetupTest, ALibraryTheSetUpFilesNameIsExaminedAsAPlugIn) {
  odbc::EnsureOdbcSetup();
  const std::string dir = platform::SystemDirectory();
  const std::string marker = platform::StateRoot() + "/named-library-loaded";
  setenv("PLANTED_MARKER", marker.c_str(), 1);
  struct Case {
    const char* what;
    const char* drivers;  // added to odbcinst.ini, "%s" the library, "%d" the SQLite driver
    const char* sources;  // added to odbc.ini
    mode_t folder_mode;   // of the library's folder
    mode_t file_mode;     // of the library
    bool link;            // the library is named by a link to it, in its folder
    const char* reason;   // empty: loaded
  };
  const Case cases[] = {
      {"Driver64 of a trusted file", "[Mine]\nDriver64=%s\n", "[Source]\nDriver=Mine\n", 0700, 0755,
       false, ""},
      {"Driver64 others can write", "[Mine]\nDriver64=%s\n", "[Source]\nDriver=Mine\n", 0700, 0666,
       false, "group or others can write it (mode 0666)"},
      {"Driver64 in a folder of all", "[Mine]\nDriver64=%s\n", "[Source]\nDriver=Mine\n", 0777,
       0666, false, "group or others can write in it (mode 0777)"},
      {"Driver in a sticky folder of all", "[Mine]\nDriver=%s\n", "[Source]\nDriver=Mine\n", 01777,
       0755, false, "group or others can write in it (mode 1777)"},
      {"Setup others can write", "[Mine]\nDriver=%d\nSetup=%s\n", "[Source]\nDriver=Mine\n", 0700,
       0646, false, "group or others can write it (mode 0646)"},
      {"Setup64 others can write", "[Mine]\nSetup64=%s\n", "[Source]\nDriver=Mine\n", 0700, 0757,
       false, "group or others can write it (mode 0757)"},
      {"a link to a file others can write", "[Mine]\nDriver64=%s\n", "[Source]\nDriver=Mine\n",
       0700, 0666, true, "group or others can write it (mode 0666)"},
      {"a link to a trusted file", "[Mine]\nDriver64=%s\n", "[Source]\nDriver=Mine\n", 0700, 0755,
       true, ""},
      {"the data source's own library", "", "[Source]\nDriver=%s\n", 0700, 0666, false,
       "group or others can write it (mode 0666)"},
      {"an SQLite extension of the data source", "",
       "[Source]\nDriver=Microsoft Access Driver (*.mdb)\nDatabase=/no/such.mdb\nLoadExt=%s\n",
       0700, 0666, false, "group or others can write it (mode 0666)"},
  };
  const std::string drivers_before = ReadText(dir + "/odbcinst.ini");
  const std::string sources_before = ReadText(dir + "/odbc.ini");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = platform::StateRoot() + "/named-" + std::to_string(n++);
    std::filesystem::create_directory(folder);
    ASSERT_EQ(chmod(folder.c_str(), c.folder_mode), 0);
    const std::string file = folder + "/driver.so";
    std::filesystem::copy_file(ODBC_PLANTED_LIBRARY, file);
    ASSERT_EQ(chmod(file.c_str(), c.file_mode), 0);
    std::string named = file;
    if (c.link) {
      named = folder + "/named.so";
      std::filesystem::create_symlink("driver.so", named);
    }
    // Each case names a driver and a data source of its own: the driver manager keeps what it
    // read of the files, and the libraries it loaded, for a while.
    const std::string suffix = std::to_string(n);
    // The paths go in last, so that no name in them takes the suffix.
    auto with_library = [&named, &suffix](std::string text) {
      for (const char* name : {"Mine", "Source"}) {
        if (const size_t at = text.find(name); at != std::string::npos) {
          text.insert(at + std::strlen(name), suffix);
        }
      }
      if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, named);
      if (const size_t at = text.find("%d"); at != std::string::npos) {
        text.replace(at, 2, odbc::SqliteDriverLibrary());
      }
      return text;
    };
    std::ofstream(dir + "/odbcinst.ini") << drivers_before << with_library(c.drivers);
    std::ofstream(dir + "/odbc.ini") << sources_before << with_library(c.sources);
    std::filesystem::remove(marker);
    CDatabase db;
    try {
      db.OpenEx(("DSN=Source" + suffix).c_str(), CDatabase::noOdbcDialog);
      ADD_FAILURE() << "connected";
    } catch (const CDBException& e) {
      if (*c.reason == '\0') {
        EXPECT_EQ(e.m_strError.find("refused"), std::string::npos) << e.m_strError;
      } else {
        const std::string refused = c.folder_mode == 0700 ? file : folder;
        // The reason, what to change, and where the library is named.
        EXPECT_NE(e.m_strError.find("Cannot connect to the database: refused " + refused + ": " +
                                    c.reason + "; "),
                  std::string::npos)
            << e.m_strError;
        EXPECT_NE(e.m_strError.find(") (named by "), std::string::npos) << e.m_strError;
      }
    }
    EXPECT_EQ(Exists(marker), *c.reason == '\0') << "loaded";
  }
  std::ofstream(dir + "/odbcinst.ini") << drivers_before;
  std::ofstream(dir + "/odbc.ini") << sources_before;
  unsetenv("PLANTED_MARKER");
}

}  // namespace
