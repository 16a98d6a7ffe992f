/*
 * Runs the database update on freshly written fixture files and checks what is left on disk. A
 * test prepares the old and the new file, gives a ScriptedUi its answers, lets dexmig::Run work
 * and reads the result back with a SqliteProbe, so the checks do not rest on what the run reports
 * about itself. Where a test repeats the run, it writes the files anew first, because a run
 * changes them. One test needs no database and looks at the generated SQL text alone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Dexmig/dexmig_run.h"
#include "Dexmig/schema.h"
#include "Dexmig/tests/dexmig_fixture.h"
#include "platform/file_replace.h"
#include "platform/odbc/database.h"
#include "platform/odbc/db_exception.h"
#include "platform/odbc/tests/odbc_test_support.h"

namespace {

using dexmig::Answer;
using dexmig::testing::BackupPath;
using dexmig::testing::NewPath;
using dexmig::testing::OldPath;
using dexmig::testing::ScriptedUi;
using odbc::testing::SqliteProbe;
using Rows = std::vector<std::vector<std::string>>;

// Gives a table's layout as SQL text, the CREATE TABLE statement followed by its index statements,
// so that the layouts in two files can be compared as strings and a mismatch is readable in the
// failure message. Both sides go through the same ReadTableDef and generators, so differences in
// how the files spell their schema do not count.
std::string Definition(const std::string& path, const std::string& table) {
  CDatabase db;
  db.OpenEx(
      ("Driver={Microsoft Access Driver (*.mdb)};DBQ=" + odbc::ConnectValue(path) + ";").c_str());
  const dexmig::TableDef def = dexmig::ReadTableDef(db, table);
  std::string text = dexmig::CreateTableSql(def);
  for (const std::string& sql : dexmig::CreateIndexSql(def)) text += ";\n" + sql;
  return text;
}

// Holds what the update tests share. SetUp writes the fixture files before each test body, so a
// test may alter or remove them.
class DexmigRebuild : public ::testing::Test {
 protected:
  void SetUp() override { dexmig::testing::WriteFixtureFiles(); }
  // Start-up and the update run as -A runs them; status_ is the exit status they give.
  void RunAll(dexmig::Options options = {}) {
    // The Run is local and is destroyed on return, so callers of RunAll open their probe after the
    // run has ended.
    dexmig::Run run(ui_, options, dexmig::testing::SystemDir());
    try {
      // A failed ASSERT returns from RunAll, not from the calling test. status_ then keeps its
      // earlier value, which is -1 in a first run.
      ASSERT_TRUE(run.StartUp());
      run.UpdateDatabase();
    } catch (const dexmig::AbortRequested&) {
      // An abort becomes a test failure that names the last prompt. Tests that expect an abort
      // therefore drive a Run themselves instead of calling RunAll.
      ADD_FAILURE() << "aborted after: " << (ui_.prompts.empty() ? "" : ui_.prompts.back());
    }
    status_ = run.Status();
  }
  ScriptedUi ui_;
  int status_ = -1;
};

TEST_F(DexmigRebuild, TablesTakeTheNewDefinitionAndKeepEveryRowByName) {
  std::string before;
  // This must be read before the run, which rewrites the file; the backup is compared with these
  // bytes below.
  ASSERT_EQ(platform::ReadWholeFile(OldPath(), &before), 0);
  RunAll();
  // The front() after << is evaluated only when the check fails, that is, when there is a prompt,
  // so an empty list is not accessed.
  EXPECT_TRUE(ui_.prompts.empty()) << ui_.prompts.front();
  EXPECT_EQ(status_, dexmig::kExitDone);

  // The backup is the database as it was, owner-only.
  std::string backup;
  ASSERT_EQ(platform::ReadWholeFile(BackupPath(), &backup), 0);
  EXPECT_EQ(backup, before);
  struct stat st {};
  ASSERT_EQ(stat(BackupPath().c_str(), &st), 0);
  // st_mode also carries the file type; the mask leaves the nine permission bits, and 0600 is read
  // and write for the owner.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Each table of the new file is defined as there: columns, defaults, keys and indexes.
  for (const char* table : {"INI", "Box", "Fresh", "Pair"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(Definition(OldPath(), table), Definition(NewPath(), table));
  }
  SqliteProbe probe(OldPath());
  // Rows by name: moved columns keep their values, the added one takes its default, the dropped
  // one is gone.
  EXPECT_EQ(probe.Rows("SELECT cntBox, sName, iKeep, iNew, quote(sPassword) FROM Box ORDER BY cntBox"),
            (Rows{{"1", "Zentrale", "1", "3", "'geheim'"},
                  {"2", "O'Neil", "2", "3", "''"},
                  {"7", "Lager", "3", "3", "NULL"}}));
  EXPECT_TRUE(ui_.Traced("Drop column iOld"));
  EXPECT_TRUE(ui_.Traced("Set Default = 7"));
  EXPECT_TRUE(ui_.Traced("Create index BoxByKeep"));
  // The counter goes on after the highest number ever given, also one whose row is gone.
  probe.Exec("INSERT INTO Box (sName) VALUES ('Neu')");
  // Rows 1, 2 and 7 are present, yet the new row must get 10 and not 8, so the rebuild has to
  // carry the counter over and not derive it from the rows. The 7 and the 3 are the defaults of
  // iKeep and iNew.
  EXPECT_EQ(probe.Rows("SELECT cntBox, iKeep, iNew FROM Box WHERE sName = 'Neu'"),
            (Rows{{"10", "7", "3"}}));
  // The new unique index holds.
  EXPECT_THROW(probe.Exec("INSERT INTO Box (sName) VALUES ('Lager')"), std::exception);
  // The table must exist for this query to work, and it is empty because the old database has no
  // rows for it.
  EXPECT_EQ(probe.Value("SELECT count(*) FROM Fresh"), "0");
  EXPECT_EQ(probe.Value("SELECT a FROM Gone"), "42") << "a table the new file lacks stays";
  EXPECT_EQ(probe.Value("SELECT count(*) FROM sqlite_master WHERE name LIKE 'TMP%'"), "0");
  // BoxOld belongs to the old layout and has to go with the old Box. ExpectBoxAsItWas looks for
  // the same entry to show the opposite, that a rebuild was undone.
  EXPECT_EQ(probe.Value("SELECT count(*) FROM sqlite_master WHERE name = 'BoxOld'"), "0");
  // The version of the new file, written into the rebuilt INI table beside its other rows.
  EXPECT_EQ(probe.Rows("SELECT sAppId, sTxt, sComment FROM INI ORDER BY cntIni"),
            (Rows{{"Global", "4.0.16", "none"}, {"Rodo", "3", "none"}}));
  EXPECT_TRUE(ui_.Traced("Set database version to: 4.0.16"));
  EXPECT_EQ(ui_.status.back(), "Database updated!");
}

TEST_F(DexmigRebuild, TheRunTracesEachStepInOrder) {
  RunAll();
  // Columns are created in the new layout's order, with iKeep before sName. The old order is
  // cntBox, sName, iOld, iKeep, sPassword, so copying by position would put values into the wrong
  // columns. The list also shows that the old table is deleted before the new one is built, while
  // TMP_Box holds the rows.
  const std::vector<std::string> box_lines = {
      "",
      "********** Update database table: Box **********",
      "Copy table from Box to TMP_Box",
      "Delete table Box",
      "Create column cntBox",
      "Create column iKeep",
      "Set Default = 7",
      "Create column sName",
      "Create column iNew",
      "Set Default = 3",
      "Create column sPassword",
      "Create column dtMade",
      "Set Default = CURRENT_TIMESTAMP",
      "Create index BoxByName",
      "Create index BoxByKeep",
      "Table Box to database append",
      "Copy data from TMP_Box to Box",
      "Drop column iOld",
      "Delete Table TMP_Box",
      "********** Table updated! **********",
  };
  // The search wants one unbroken block, so an extra line between two steps fails the test just as
  // a missing or swapped line does.
  auto at = std::search(ui_.trace.begin(), ui_.trace.end(), box_lines.begin(), box_lines.end());
  EXPECT_NE(at, ui_.trace.end());
  // There are no copy, delete or drop lines here, since Fresh has no old table whose rows would
  // have to be kept.
  const std::vector<std::string> fresh_lines = {
      "********** Update database table: Fresh **********", "Create column cntFresh",
      "Create column s", "Set Default = 'x''y'", "Table Fresh to database append",
      "********** Table updated! **********"};
  EXPECT_NE(std::search(ui_.trace.begin(), ui_.trace.end(), fresh_lines.begin(), fresh_lines.end()),
            ui_.trace.end());
  EXPECT_EQ(std::vector<std::string>(ui_.trace.begin(), ui_.trace.begin() + 5),
            (std::vector<std::string>{"Searching Windows systemdirectory", "Backup database",
                                      "Connect old database", "Connect new database",
                                      "Check Database Version"}));
  // The version is set after the tables, so a run that stops during a table leaves the old version
  // in place.
  EXPECT_EQ(std::vector<std::string>(ui_.trace.end() - 4, ui_.trace.end()),
            (std::vector<std::string>{"", "Set database version to: 4.0.16", "Database updated!", ""}));
}

TEST_F(DexmigRebuild, AVersionTextWithQuotesIsStoredExactly) {
  dexmig::Options options;
  // The option takes the place of the update file's 4.0.16. The text has single quotes, a doubled
  // quote, double quotes and a tail that would close a statement, so it survives unchanged only if
  // it is passed as data; the doubled quote must not shrink to one.
  options.version = "4.0.20 'it''s' \"x\"); DROP TABLE INI; --";
  RunAll(options);
  SqliteProbe probe(OldPath());
  EXPECT_EQ(probe.Value("SELECT sTxt FROM INI WHERE sItem = 'DBVersion'"), options.version);
  // Two rows mean that INI was not dropped and that the version row was updated in place, not
  // added a second time.
  EXPECT_EQ(probe.Value("SELECT count(*) FROM INI"), "2");
}

TEST_F(DexmigRebuild, VersionRowIsInsertedWhenTheOldDatabaseLacksIt) {
  dexmig::Run run(ui_, {}, dexmig::testing::SystemDir());
  ASSERT_TRUE(run.StartUp());
  // Without this row there is nothing to update, so the version has to be inserted together with
  // its sAppId and sTopic, which the query below checks.
  run.old_db().ExecuteSQL("DELETE FROM INI WHERE sItem = 'DBVersion'");
  // With no version text in the update file either, SetDatabaseVersion has to make up its own and
  // hand it back through its argument.
  run.new_db().ExecuteSQL("UPDATE INI SET sTxt = NULL");
  std::string version;
  run.SetDatabaseVersion(version);
  // rfind with position 0 tests for a prefix. The rest of the text varies, so the stored value is
  // compared with the returned one and not with a constant.
  EXPECT_EQ(version.rfind("No database version! Database updated on ", 0), 0u) << version;
  SqliteProbe probe(OldPath());
  EXPECT_EQ(probe.Value("SELECT sTxt FROM INI WHERE sAppId = 'Global' AND sTopic = 'System'"
                        " AND sItem = 'DBVersion'"),
            version);
}

// A new layout's defaults hold after the rebuild, whatever their form: SQLite gives an
// expression default back without its parentheses, and the rebuilt table takes it as written.
// Both the row that the table had and a row inserted afterwards take each default.
TEST_F(DexmigRebuild, EveryFormOfDefaultHoldsInTheRebuiltTable) {
  struct Case {
    const char* column;  // its definition in the new layout
    const char* holds;   // true for the value a row takes without it
  };
  // The datetime() conditions hold only for text already in SQLite's own date form; an expression
  // stored as a plain string would give NULL and the row would be missing. The typeof() checks
  // catch numbers kept as text. In sNested a parenthesis stands inside a string, so plain counting
  // of parentheses would end too early, and in iCommented the line break is needed so that the
  // comment does not swallow the closing parenthesis.
  const Case cases[] = {
      {"[dtMade] DATETIME DEFAULT (datetime('now'))", "datetime(dtMade) = dtMade"},
      {"[iSum] INTEGER DEFAULT (1+2)", "iSum = 3 AND typeof(iSum) = 'integer'"},
      {"[dtStamp] DATETIME DEFAULT CURRENT_TIMESTAMP", "datetime(dtStamp) = dtStamp"},
      {"[sText] VARCHAR(20) DEFAULT 'it''s (x); --'", "sText = 'it''s (x); --'"},
      {"[sNone] VARCHAR(5) DEFAULT NULL", "sNone IS NULL"},
      {"[iNeg] INTEGER DEFAULT -5", "iNeg = -5 AND typeof(iNeg) = 'integer'"},
      {"[dHalf] DOUBLE DEFAULT +0.5", "dHalf = 0.5"},
      {"[bTwo] BLOB DEFAULT X'00FF'", "hex(bTwo) = '00FF'"},
      {"[sNested] VARCHAR(5) DEFAULT (lower('A' || ')'))", "sNested = 'a)'"},
      {"[iCommented] INTEGER DEFAULT (7 -- seven\n)", "iCommented = 7"},
  };
  std::string columns;
  for (const Case& c : cases) columns += std::string(", ") + c.column;
  // Replaces the files from SetUp. Stamp has one row in the old file, and the update file adds one
  // column per case, so that row must receive its values from the defaults during the copy.
  dexmig::testing::WriteFixtureFiles(
      dexmig::testing::OldScript() +
          "CREATE TABLE [Stamp] ([cntStamp] INTEGER PRIMARY KEY, [sName] VARCHAR(10));\n"
          "INSERT INTO [Stamp] VALUES (1, 'old');\n",
      dexmig::testing::NewScript() +
          "CREATE TABLE [Stamp] ([cntStamp] INTEGER PRIMARY KEY, [sName] VARCHAR(10)" + columns +
          ");\n");
  RunAll();
  ASSERT_TRUE(ui_.prompts.empty()) << ui_.prompts.front();
  EXPECT_EQ(status_, dexmig::kExitDone);
  EXPECT_EQ(Definition(OldPath(), "Stamp"), Definition(NewPath(), "Stamp"));
  SqliteProbe probe(OldPath());
  // The version is written after the tables, so this shows that the run got to its end.
  EXPECT_EQ(probe.Value("SELECT sTxt FROM INI WHERE sItem = 'DBVersion'"), "4.0.16");
  probe.Exec("INSERT INTO Stamp (sName) VALUES ('new')");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    // The condition serves as the filter: a row whose default went wrong drops out of the result,
    // and the names show whether the copied or the newly inserted row is at fault.
    EXPECT_EQ(
        probe.Rows(std::string("SELECT sName FROM Stamp WHERE ") + c.holds + " ORDER BY cntStamp"),
        (Rows{{"old"}, {"new"}}));
  }
}

// Old rows that the new definition refuses (a NULL where the column is NOT NULL now) fail the
// rebuild of that table.
class DexmigFailingRebuild : public DexmigRebuild {
 protected:
  // The base SetUp is not called, as this one writes both files itself. Row 7 gets the NULL that
  // iKeep refuses in the new layout, while the other tables stay free of trouble.
  void SetUp() override {
    dexmig::testing::WriteFixtureFiles(dexmig::testing::OldScript() +
                                           "UPDATE [Box] SET iKeep = NULL WHERE cntBox = 7;\n",
                                       dexmig::testing::NewScript());
  }
  // Shows that a failed rebuild was undone completely. SELECT * also checks the column order, with
  // iOld still third and holding 11, 12 and 13; the old BoxOld entry is back and no TMP table is
  // left. The probe prints a NULL as the word NULL, which keeps it apart from the empty password
  // of row 2.
  void ExpectBoxAsItWas() {
    SqliteProbe probe(OldPath());
    EXPECT_EQ(probe.Rows("SELECT * FROM Box ORDER BY cntBox"),
              (Rows{{"1", "Zentrale", "11", "1", "geheim"},
                    {"2", "O'Neil", "12", "2", ""},
                    {"7", "Lager", "13", "NULL", "NULL"}}));
    EXPECT_EQ(probe.Value("SELECT count(*) FROM sqlite_master WHERE name = 'BoxOld'"), "1");
    EXPECT_EQ(probe.Value("SELECT count(*) FROM sqlite_master WHERE name LIKE 'TMP%'"), "0");
  }
};

TEST_F(DexmigFailingRebuild, IgnoreLeavesTheTableAsItWasAndGoesOn) {
  // Retry starts the same table again and meets the same NULL, so a second prompt follows; Ignore
  // then skips the table.
  ui_.answers = {Answer::Retry, Answer::Ignore};
  RunAll();
  ASSERT_EQ(ui_.prompts.size(), 2u) << "once, and once more after Retry";
  // The prompt must carry the database's own reason, followed by the name of the routine in which
  // it arose.
  EXPECT_NE(ui_.prompts[0].find("NOT NULL"), std::string::npos) << ui_.prompts[0];
  EXPECT_NE(ui_.prompts[0].find("\n\nin Dexmig.UpdateTable"), std::string::npos);
  ExpectBoxAsItWas();
  EXPECT_EQ(status_, dexmig::kExitIgnored) << "the update did not complete";
  // The other tables were rebuilt and the version written.
  SqliteProbe probe(OldPath());
  EXPECT_EQ(probe.Value("SELECT count(*) FROM sqlite_master WHERE name = 'Pair'"), "1");
  EXPECT_EQ(probe.Value("SELECT sTxt FROM INI WHERE sItem = 'DBVersion'"), "4.0.16");
}

TEST_F(DexmigFailingRebuild, AbortEndsTheRunWithTheTableAsItWas) {
  ui_.answers = {Answer::Abort};
  dexmig::Run run(ui_, {}, dexmig::testing::SystemDir());
  ASSERT_TRUE(run.StartUp());
  // The abort leaves UpdateDatabase as an exception, but the Run stays usable and its Status must
  // already tell of the abort.
  EXPECT_THROW(run.UpdateDatabase(), dexmig::AbortRequested);
  EXPECT_EQ(run.Status(), dexmig::kExitAborted);
  // The Run is still in scope here, unlike after RunAll, so it is released before the probe opens
  // the file.
  run.Release();
  ExpectBoxAsItWas();
  SqliteProbe probe(OldPath());
  // An aborted run must not claim the new version, or the next start would take the database for
  // current and skip the rebuild.
  EXPECT_EQ(probe.Value("SELECT sTxt FROM INI WHERE sItem = 'DBVersion'"), "4.0.15");
}

TEST_F(DexmigRebuild, ClosingTheWindowMidTableStopsWithTheTableAsItWas) {
  // At this line the old Box is already deleted and the new one appended but not yet filled, so
  // the rows can only come back by undoing the whole step.
  ui_.close_at = "Copy data from TMP_Box to Box";
  dexmig::Run run(ui_, {}, dexmig::testing::SystemDir());
  ASSERT_TRUE(run.StartUp());
  EXPECT_EQ(run.Status(), dexmig::kExitNotRun);
  EXPECT_THROW(run.UpdateDatabase(), dexmig::AbortRequested);
  EXPECT_EQ(run.Status(), dexmig::kExitAborted);
  run.Release();
  SqliteProbe probe(OldPath());
  // The inner query fixes the order, and group_concat then joins the names in it.
  EXPECT_EQ(probe.Value("SELECT group_concat(sName) FROM (SELECT sName FROM Box ORDER BY cntBox)"),
            "Zentrale,O'Neil,Lager");
  // iOld exists in the old layout alone, so finding it shows that the table is the old one and not
  // a half-built new one.
  EXPECT_EQ(probe.Value("SELECT count(*) FROM pragma_table_info('Box') WHERE name = 'iOld'"), "1");
  EXPECT_EQ(probe.Value("SELECT count(*) FROM sqlite_master WHERE name LIKE 'TMP%'"), "0");
}

TEST_F(DexmigRebuild, AKilledRebuildLeavesTheDatabaseWhole) {
  // The first five points lie inside the rebuild of Box, between deleting the old table and
  // dropping the copy. The last is the first line of the next table, by which time the rebuild of
  // Box must be permanent.
  const char* points[] = {"Delete table Box", "Create column iNew", "Table Box to database append",
                          "Copy data from TMP_Box to Box", "Delete Table TMP_Box",
                          "********** Update database table: Fresh **********"};
  for (const char* point : points) {
    SCOPED_TRACE(point);
    dexmig::testing::WriteFixtureFiles();
    // A separate process is needed because SIGKILL cannot be caught: no destructor and no rollback
    // code runs, so what survives is what SQLite had made durable in the file.
    const pid_t pid = fork();
    if (pid == 0) {
      execl(DEXMIG_REBUILD_PEER, DEXMIG_REBUILD_PEER, point, static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit skips the exit handlers and buffers inherited from the
      // test process.
      _exit(120);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A normal exit means the kill did not happen: 3 is a failed start-up, 4 a trace line that
    // never came, 120 a peer that could not be started.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    // When the file is next used, SQLite undoes the transaction that the kill left unfinished, so
    // the checks see the recovered state.
    SqliteProbe probe(OldPath());
    EXPECT_EQ(probe.Value("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(probe.Value("SELECT count(*) FROM sqlite_master WHERE name LIKE 'TMP%'"), "0");
    const bool rebuilt = probe.Value("SELECT count(*) FROM pragma_table_info('Box')"
                                     " WHERE name = 'iNew'") == "1";
    // As it was, or fully rebuilt: every row there either way.
    EXPECT_EQ(probe.Value("SELECT group_concat(r) FROM (SELECT cntBox || sName || iKeep AS r"
                          " FROM Box ORDER BY cntBox)"),
              "1Zentrale1,2O'Neil2,7Lager3");
    // Of the six points, only the one after Box was finished may show the new layout.
    EXPECT_EQ(rebuilt, std::string(point) == "********** Update database table: Fresh **********");
  }
}

// The update file is outside input: a column type or an index text that would end its
// statement and start another fails that table's rebuild as any SQL error does (rolled back,
// prompted) and runs none of it.
TEST_F(DexmigRebuild, ACraftedUpdateFileFailsThatTableAndRunsNoneOfItsText) {
  struct Case {
    const char* what;
    std::string new_script;
    std::string craft;  // run on the update file afterwards
    std::string prompt;
    // Tells whether the crafted text belongs to another table, so that Box is still rebuilt, or to
    // Box itself, whose rebuild then fails.
    bool box_rebuilt;
  };
  // Each text carries a second statement. The type reaches the generated CREATE TABLE and is
  // refused as no type name; the index text is refused because more than one statement stands in
  // it.
  const Case cases[] = {
      {"a column type", dexmig::testing::CraftedTypeScript(), "",
       dexmig::testing::kCraftedTypePrompt, true},
      // SQLite reads only the first statement of a schema text, so a tail rides along unseen.
      {"an index text",
       dexmig::testing::NewScript() + "CREATE INDEX [BoxSum] ON [Box] ([iKeep] + 0);\n",
       "PRAGMA writable_schema = 1; UPDATE sqlite_master SET sql = sql || '; DROP TABLE Gone'"
       " WHERE name = 'BoxSum'",
       "1014\nThe SQL text holds more than one statement; only one is run at a time.\n\n"
       "in Dexmig.UpdateTable",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dexmig::testing::WriteFixtureFiles(dexmig::testing::OldScript(), c.new_script);
    // The craft needs a finished file, since the tail is put into sqlite_master directly and not
    // through CREATE INDEX.
    if (!c.craft.empty()) SqliteProbe(NewPath()).Exec(c.craft);
    // ui_ outlives the loop pass; without the reset, the prompt of the first case would still be
    // in the list compared below.
    ui_ = {};
    ui_.answers = {Answer::Ignore};
    RunAll();
    ASSERT_EQ(ui_.prompts, std::vector<std::string>{c.prompt});
    EXPECT_EQ(status_, dexmig::kExitIgnored);
    SqliteProbe probe(OldPath());
    EXPECT_EQ(probe.Rows("SELECT cntBox, sName FROM Box ORDER BY cntBox"),
              (Rows{{"1", "Zentrale"}, {"2", "O'Neil"}, {"7", "Lager"}}));
    EXPECT_EQ(probe.Value("SELECT count(*) FROM pragma_table_info('Box') WHERE name = 'iNew'"),
              c.box_rebuilt ? "1" : "0");
    // The tail of the index text would drop this table, so its value shows that the tail did not
    // run.
    EXPECT_EQ(probe.Value("SELECT a FROM Gone"), "42");
    EXPECT_EQ(probe.Value("SELECT count(*) FROM sqlite_master WHERE name IN ('Zzz', 'BoxSum')"
                          " OR name LIKE 'TMP%'"),
              "0");
    EXPECT_EQ(probe.Value("PRAGMA integrity_check"), "ok");
  }
}

// Table T with an INTEGER column and a column c of the type given.
dexmig::TableDef TableWithType(const char* type) {
  dexmig::TableDef def;
  def.name = "T";
  def.columns.resize(2);
  def.columns[0].name = "ok";
  def.columns[0].type = "INTEGER";
  def.columns[1].name = "c";
  def.columns[1].type = type;
  return def;
}

TEST(DexmigSchema, TypeTextsGoIntoCreateTableOnlyWhenTheyAreTypeNames) {
  // An empty type is allowed and leaves the column name without a following blank, as in "c").
  // Several words and more than one group of numbers are accepted too.
  for (const char* type : {"", "INTEGER", "VARCHAR(255)", "DECIMAL(10, 2)", "DOUBLE PRECISION",
                           "my type (1) (2)"}) {
    EXPECT_EQ(dexmig::CreateTableSql(TableWithType(type)),
              std::string("CREATE TABLE \"T\" (\"ok\" INTEGER, \"c\"") + (*type ? " " : "") +
                  type + ")");
  }
  // These have unbalanced or misplaced parentheses, quotes, a semicolon, comment marks, a minus
  // sign, a line break or a character outside ASCII. Some are harmless in themselves, but the rule
  // accepts a narrow form and refuses the rest.
  for (const char* type : {"x); DROP TABLE Box; --", "INTEGER)", "INTEGER) (", "VARCHAR(5",
                           "INT;", "TEXT'", "TEXT\"", "INT -- c", "INT /* c */", "NUMERIC(5,-2)",
                           "TEXT\n", "\xC3\x84"}) {
    try {
      dexmig::CreateTableSql(TableWithType(type));
      // Reached when no exception came. The try block is used instead of EXPECT_THROW because the
      // error code and the text are checked as well.
      ADD_FAILURE() << "taken: " << type;
    } catch (const CDBException& e) {
      EXPECT_EQ(e.m_nRetCode, AFX_SQL_ERROR_INVALID_VALUE);
      EXPECT_EQ(e.m_strError, std::string("The type of column c of table T is no type name: ") +
                                  type);
    }
  }
}

// A database file that is missing or cannot be read is named in the prompt, with the reason.
TEST_F(DexmigRebuild, AMissingOrUnreadableFileIsNamedInItsPrompt) {
  struct Case {
    const char* what;
    std::string path;
    bool directory;  // a folder in the file's place
    std::string prompt;
  };
  // The wording is that of the Windows errors 2 and 5, followed by the path. A missing old
  // database already fails at the backup, which adds its own two lines.
  const Case cases[] = {
      {"update file missing", NewPath(), false,
       "2\nThe system cannot find the file specified.\n" + NewPath()},
      {"update file a folder", NewPath(), true, "5\nAccess is denied.\n" + NewPath()},
      {"database missing", OldPath(), false,
       "2\nThe system cannot find the file specified.\n" + OldPath() +
           "\n\nDatabase can not saved!\nDatabase update aborted!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dexmig::testing::WriteFixtureFiles();
    std::filesystem::remove(c.path);
    if (c.directory) std::filesystem::create_directory(c.path);
    ScriptedUi ui;
    dexmig::Run run(ui, {}, dexmig::testing::SystemDir());
    // The lambda turns the two ways out of StartUp into a value: true for an AbortRequested, false
    // for a normal return, whatever StartUp returned.
    const bool aborted = [&] {
      try {
        run.StartUp();
        return false;
      } catch (const dexmig::AbortRequested&) {
        return true;
      }
    }();
    ASSERT_FALSE(ui.prompts.empty());
    EXPECT_EQ(ui.prompts[0], c.prompt);
    EXPECT_EQ(run.Status(), dexmig::kExitAborted);
    EXPECT_EQ(aborted, c.path == NewPath()) << "the backup's prompt ends only the start-up";
    // remove_all also takes the folder away, which would otherwise stand where the next pass
    // writes its file.
    std::filesystem::remove_all(c.path);
  }
}

TEST_F(DexmigRebuild, AnOldDatabaseThatCannotBeUpdatedIsReplacedOnlyOnYes) {
  struct Case {
    const char* version;
    bool yes;
    bool replaced;
  };
  // 4.0.14 fails on its build part, which is below 15, and 0.9.20 on its major part, which is
  // below 1. Both lead to the question, and the answer decides.
  const Case cases[] = {{"4.0.14", false, false}, {"4.0.14", true, true}, {"0.9.20", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + (c.yes ? " yes" : " no"));
    dexmig::testing::WriteFixtureFiles();
    {
      SqliteProbe probe(OldPath());
      probe.Exec(std::string("UPDATE INI SET sTxt = '") + c.version + "'");
    }
    std::string before, update;
    // Read after the version was changed, so that a refused replacement can be checked byte for
    // byte.
    ASSERT_EQ(platform::ReadWholeFile(OldPath(), &before), 0);
    ASSERT_EQ(platform::ReadWholeFile(NewPath(), &update), 0);
    ScriptedUi ui;
    ui.yes = c.yes;
    {
      // The inner block ends the Run before the files are read and compared.
      dexmig::Run run(ui, {}, dexmig::testing::SystemDir());
      ASSERT_TRUE(run.StartUp());
      run.UpdateDatabase();
      EXPECT_EQ(run.Status(), c.replaced ? dexmig::kExitDone : dexmig::kExitNotReplaced);
    }
    ASSERT_EQ(ui.questions, std::vector<std::string>{
                                "Replace existing database by new database?\n\n"
                                "Configuration data will be lost!"});
    std::string after;
    ASSERT_EQ(platform::ReadWholeFile(OldPath(), &after), 0);
    EXPECT_EQ(after, c.replaced ? update : before);
    EXPECT_EQ(ui.Traced("Copy new Database!"), c.replaced);
    EXPECT_TRUE(ui.Traced("Current database Version is to small!!"));
  }
}

TEST_F(DexmigRebuild, CurrentVersionChangesNothing) {
  {
    SqliteProbe probe(NewPath());
    // Lowers the update file to the version that the old database has, so the comparison finds
    // them equal.
    probe.Exec("UPDATE INI SET sTxt = '4.0.15'");
  }
  RunAll();
  EXPECT_EQ(ui_.status.back(), "Database has the current version!");
  EXPECT_EQ(status_, dexmig::kExitDone);
  SqliteProbe probe(OldPath());
  EXPECT_EQ(probe.Value("SELECT count(*) FROM pragma_table_info('Box') WHERE name = 'iOld'"), "1");
}

TEST_F(DexmigRebuild, AFailedVersionCheckIsPromptedWithItsSource) {
  {
    SqliteProbe probe(OldPath());
    // 40000 does not fit into 16 bits, so reading the major part raises VersionOverflow, whose
    // text "Overflow" appears in the prompt.
    probe.Exec("UPDATE INI SET sTxt = '40000.0.20'");
  }
  ui_.answers = {Answer::Ignore};
  RunAll();
  ASSERT_EQ(ui_.prompts, std::vector<std::string>{"6\nOverflow\n\nin Dexmig.CheckDatabaseVersion"});
  EXPECT_EQ(status_, dexmig::kExitIgnored);
  EXPECT_EQ(ui_.trace.back(), "");
  // Only an empty line follows the check, so after Ignore no table was touched.
  EXPECT_EQ(ui_.trace[ui_.trace.size() - 2], "Check Database Version");
}

}  // namespace
