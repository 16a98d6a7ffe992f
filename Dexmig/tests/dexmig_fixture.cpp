/*
 * Builds the SQL of an old and a newer database and writes both as files in the system directory,
 * with each path looked up anew on every call. A last helper searches the lines that a scripted
 * interface has recorded.
 */
#include "Dexmig/tests/dexmig_fixture.h"

#include <algorithm>
#include <filesystem>

#include "platform/odbc/database.h"
#include "platform/state_root.h"

namespace dexmig::testing {

// Row 9 is inserted and deleted, so AUTOINCREMENT has handed out 9 while the highest id left is 7,
// and the next row would get 10. The other rows hold an apostrophe, an empty text and a NULL;
// BoxOld indexes iOld, which NewScript lacks.
std::string OldScript() {
  return "CREATE TABLE [INI] ([cntIni] INTEGER PRIMARY KEY AUTOINCREMENT, [sAppId] VARCHAR(255),"
         " [sItem] VARCHAR(255), [sTopic] VARCHAR(255), [sTxt] VARCHAR(255));\n"
         "INSERT INTO [INI] (sAppId, sTopic, sItem, sTxt) VALUES"
         " ('Global', 'System', 'DBVersion', '4.0.15'), ('Rodo', 'Trace', 'Level', '3');\n"
         "CREATE TABLE [Box] ([cntBox] INTEGER PRIMARY KEY AUTOINCREMENT, [sName] VARCHAR(40),"
         " [iOld] INTEGER, [iKeep] INTEGER DEFAULT 5, [sPassword] VARCHAR(20));\n"
         "INSERT INTO [Box] VALUES (1, 'Zentrale', 11, 1, 'geheim'), (2, 'O''Neil', 12, 2, ''),"
         " (7, 'Lager', 13, 3, NULL), (9, 'Weg', 14, 4, 'x');\n"
         "DELETE FROM [Box] WHERE cntBox = 9;\n"
         "CREATE INDEX [BoxOld] ON [Box] ([iOld]);\n"
         "CREATE TABLE [Gone] ([a] INTEGER);\n"
         "INSERT INTO [Gone] VALUES (42);\n";
}

// The quotes make the whole type one token, so SQLite creates Zzz and keeps the text as the type;
// its ")" closes a parenthesis never opened, which IsTypeName does not take.
std::string CraftedTypeScript() {
  return NewScript() + "CREATE TABLE Zzz(a 'x); DROP TABLE Box; --', b INTEGER);\n";
}

const char* const kCraftedTypePrompt =
    "1012\nThe type of column a of table Zzz is no type name: x); DROP TABLE Box; --\n\n"
    "in Dexmig.UpdateTable";

// Box gets no rows here, so those found after an update come from the old file. Pair's two-column
// key and UNIQUE constraint give indexes that no CREATE INDEX made.
std::string NewScript() {
  return "CREATE TABLE [INI] ([cntIni] INTEGER PRIMARY KEY AUTOINCREMENT, [sAppId] VARCHAR(255),"
         " [sItem] VARCHAR(255), [sTopic] VARCHAR(255), [sTxt] VARCHAR(255),"
         " [sComment] VARCHAR(80) DEFAULT 'none');\n"
         "INSERT INTO [INI] (sAppId, sTopic, sItem, sTxt) VALUES"
         " ('Global', 'System', 'DBVersion', '4.0.16');\n"
         "CREATE TABLE [Box] ([cntBox] INTEGER PRIMARY KEY AUTOINCREMENT,"
         " [iKeep] INTEGER NOT NULL DEFAULT 7, [sName] VARCHAR(80), [iNew] INTEGER DEFAULT 3,"
         " [sPassword] VARCHAR(20), [dtMade] DATETIME DEFAULT CURRENT_TIMESTAMP);\n"
         "CREATE UNIQUE INDEX [BoxByName] ON [Box] ([sName]);\n"
         "CREATE INDEX [BoxByKeep] ON [Box] ([iKeep] DESC, [sName] COLLATE NOCASE);\n"
         "CREATE TABLE [Fresh] ([cntFresh] INTEGER PRIMARY KEY AUTOINCREMENT,"
         " [s] VARCHAR(9) DEFAULT 'x''y');\n"
         "CREATE TABLE [Pair] ([a] INTEGER, [b] VARCHAR(5), [c] VARCHAR(5) NOT NULL,"
         " PRIMARY KEY ([a], [b]), UNIQUE ([c]));\n";
}

std::string SystemDir() { return platform::SystemDirectory(); }
std::string OldPath() { return SystemDir() + "/" + kDatabaseFile; }
std::string NewPath() { return SystemDir() + "/" + kUpdateFile; }
std::string BackupPath() { return SystemDir() + "/" + kBackupFile; }

void WriteFixtureFiles(const std::string& old_script, const std::string& new_script) {
  // A leftover backup would pass for one made by the run. Removing an absent file is no error.
  for (const std::string& p : {OldPath(), NewPath(), BackupPath()}) std::filesystem::remove(p);
  odbc::CreateDatabaseFile(OldPath(), old_script);
  odbc::CreateDatabaseFile(NewPath(), new_script);
}

// Only a whole line counts, not a part of one.
bool ScriptedUi::Traced(const std::string& line) const {
  return std::find(trace.begin(), trace.end(), line) != trace.end();
}

}  // namespace dexmig::testing
