#include "platform/odbc/odbc_setup.h"

#include "platform/odbc/config_data_source.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/state_root.h"

namespace odbc {
namespace {

constexpr const char* kDriverNames[] = {kAccessDriver, kAccessDriverAccdb};

std::string SetupFile(const char* name) { return platform::SystemDirectory() + "/" + name; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes beside the target and renames, so that another process never reads half a file.
bool WriteFileAtomically(const std::string& path, const std::string& content) {
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out.flush()) return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

std::string DriverList() {
  std::string ini;
  for (const char* name : kDriverNames) {
    ini += std::string("[") + name + "]\n";
    ini += "Description=SQLite3 ODBC driver serving the Access data sources\n";
    ini += "Driver=" + SqliteDriverLibrary() + "\n";
    // Keeps the driver loaded between connections.
    ini += "DontDLClose=1\n\n";
  }
  return ini;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The ini text without the section of that name.
std::string WithoutSection(const std::string& ini, const std::string& section) {
  std::string out;
  std::istringstream in(ini);
  std::string line;
  bool skipping = false;
  while (std::getline(in, line)) {
    std::string_view t = Trim(line);
    if (!t.empty() && t.front() == '[') skipping = (t == "[" + section + "]");
    if (!skipping) out += line + "\n";
  }
  return out;
}

bool HasSection(const std::string& ini, const std::string& section) {
  std::istringstream in(ini);
  std::string line;
  while (std::getline(in, line)) {
    if (Trim(line) == "[" + section + "]") return true;
  }
  return false;
}

std::string DataSource(const std::string& dsn, const std::string& driver, const std::string& db) {
  return "[" + dsn + "]\nDriver=" + driver + "\nDatabase=" + db + "\n";
}

bool WriteDataSource(const std::string& dsn, const std::string& driver, const std::string& db) {
  const std::string path = SetupFile("odbc.ini");
  std::string ini = WithoutSection(ReadFile(path), dsn);
  if (!ini.empty() && ini.back() != '\n') ini += '\n';
  ini += DataSource(dsn, driver, db);
  return WriteFileAtomically(path, ini);
}

void SetUp() {
  const std::string dir = platform::SystemDirectory();
  ::setenv("ODBCSYSINI", dir.c_str(), 1);
  ::setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);

  const std::string drivers = SetupFile("odbcinst.ini");
  const std::string list = DriverList();
  if (ReadFile(drivers) != list) WriteFileAtomically(drivers, list);

  if (!HasSection(ReadFile(SetupFile("odbc.ini")), kAccessDataSource)) {
    WriteDataSource(kAccessDataSource, kAccessDriver, ConfigurationDatabasePath());
  }
}

}  // namespace

std::string ConfigurationDatabasePath() {
  return platform::SystemDirectory() + "/" + kDatabaseFileName;
}

std::string SqliteDriverLibrary() { return ZUDAZAD_SQLITE_ODBC_DRIVER; }

void EnsureOdbcSetup() {
  static std::once_flag once;
  std::call_once(once, SetUp);
}

BOOL SQLConfigDataSource(HWND /*hwndParent*/, WORD request, LPCSTR driver, LPCSTR attributes) {
  EnsureOdbcSetup();
  if (request != kAddDsn && request != kAddSystemDsn) return FALSE;
  if (driver == nullptr || attributes == nullptr) return FALSE;
  bool known = false;
  for (const char* name : kDriverNames) known = known || std::string_view(driver) == name;
  if (!known) return FALSE;

  std::string dsn;
  std::string database = ConfigurationDatabasePath();
  for (const char* a = attributes; *a != '\0'; a += std::char_traits<char>::length(a) + 1) {
    std::string_view pair(a);
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos) continue;
    std::string key(Trim(pair.substr(0, eq)));
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string value(Trim(pair.substr(eq + 1)));
    if (key == "DSN") dsn = value;
    if (key == "DBQ") database = value;
  }
  // The name and the path become ini lines: a line break would forge further entries.
  if (dsn.empty() || dsn.find_first_of("\r\n[]") != std::string::npos) return FALSE;
  if (database.find_first_of("\r\n") != std::string::npos) return FALSE;
  return WriteDataSource(dsn, driver, database) ? TRUE : FALSE;
}

}  // namespace odbc
