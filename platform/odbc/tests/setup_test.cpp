#include "platform/odbc/odbc_setup.h"

#include "platform/odbc/config_data_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

TEST(OdbcSetupTest, SetUpFilesLiveInTheSystemDirectory) {
  odbc::EnsureOdbcSetup();
  const std::string dir = platform::SystemDirectory();
  EXPECT_EQ(std::string(std::getenv("ODBCSYSINI")), dir);
  EXPECT_EQ(std::string(std::getenv("ODBCINI")), dir + "/odbc.ini");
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
  // further key in our data source.
  const std::string dir = platform::SystemDirectory();
  const std::string drivers =
      "[ODBC]\nTrace=Yes\nTraceFile=/tmp/odbc.trace\n\n"
      "[Microsoft Access Driver (*.mdb)]\nDriver=/old/path.so\nThreading=2\n\n"
      "[PostgreSQL]\nDriver=/usr/lib/psqlodbcw.so\n";
  const std::string sources =
      "; kept by hand\n[Mine]\nDriver=PostgreSQL\n\n"
      "[ms access database]\nDatabase=/srv/mine.mdb\nTimeout=5000\n";
  {
    std::ofstream(dir + "/odbcinst.ini") << drivers;
    std::ofstream(dir + "/odbc.ini") << sources;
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
      {"DSN=MS Access Database", "DSN=MS Access Database;NoCreat=1;"},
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
      << "[MS Access Database]\nDriver=" << ODBC_PLANTED_LIBRARY << "\nDatabase=x.mdb\n";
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
    // A group that can write is a group of others (not this user's private group).
    const gid_t group = (c.mode & 020) != 0 ? kOtherGroup : getegid();
    if (chown(system.c_str(), c.mode != 0 ? geteuid() : 4242, group) != 0 && geteuid() != 0) {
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
    const std::string text = std::string("[MS Access Database]\nDriver=") +
                             ODBC_PLANTED_LIBRARY + "\nDatabase=x.mdb\n";
    std::ofstream(c.link ? elsewhere : ini) << text;
    if (c.link) std::filesystem::create_symlink(elsewhere, ini);
    const std::string file = c.link ? elsewhere : ini;
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0) << c.what;
    if (c.owner != 0) {
      ASSERT_EQ(chown(file.c_str(), c.owner, c.owner), 0) << c.what;
    } else if ((c.mode & 020) != 0 && chown(file.c_str(), geteuid(), kOtherGroup) != 0) {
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

}  // namespace
