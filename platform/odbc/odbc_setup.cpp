#include "platform/odbc/odbc_setup.h"

#include "platform/odbc/config_data_source.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Why the set-up files could not be written, for the error of a connection that then fails.
std::mutex g_problem_mutex;
std::string g_problem;

void NoteProblem(const std::string& text) {
  std::lock_guard lock(g_problem_mutex);
  g_problem = text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes beside the target and renames, so that another process never reads half a file. The
// file is the owner's only, whatever the umask: it names the driver library that every process
// of the installation loads.
bool WriteFileAtomically(const std::string& path, const std::string& content) {
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    NoteProblem("cannot write " + path + ": " + std::strerror(errno));
    return false;
  }
  bool ok = ::fchmod(fd, 0600) == 0;
  for (size_t done = 0; ok && done < content.size();) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  const int cause = errno;
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    NoteProblem("cannot write " + path + ": " + std::strerror(ok ? errno : cause));
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

// Serialises the read-change-write of the set-up files between the processes of the
// installation, so that no process drops what another one just wrote.
class SetupLock {
 public:
  SetupLock() {
    fd_ = ::open(SetupFile("odbc.lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~SetupLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  SetupLock(const SetupLock&) = delete;
  SetupLock& operator=(const SetupLock&) = delete;

 private:
  int fd_ = -1;
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

using Entries = std::vector<std::pair<std::string, std::string>>;

// The ini text with the given keys of one section set: every other line (other sections, other
// keys of this section, comments) stays where it is. A missing key goes at the end of its
// section, a missing section at the end of the text. Section and key names ignore case, as
// unixODBC reads them.
std::string WithEntries(const std::string& ini, const std::string& section,
                        const Entries& entries) {
  std::vector<std::string> lines;
  {
    std::istringstream in(ini);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
  }
  std::vector<char> seen(entries.size(), 0);
  std::vector<std::string> out;
  bool inside = false;
  bool found = false;
  auto closeSection = [&] {
    if (!inside) return;
    // The missing keys go after the section's last line that is not blank.
    size_t at = out.size();
    while (at > 0 && Trim(out[at - 1]).empty()) --at;
    std::vector<std::string> missing;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (!seen[i]) missing.push_back(entries[i].first + "=" + entries[i].second);
    }
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), missing.begin(), missing.end());
    inside = false;
  };
  for (const std::string& line : lines) {
    const std::string_view t = Trim(line);
    if (!t.empty() && t.front() == '[' && t.back() == ']') {
      closeSection();
      inside = SameName(t.substr(1, t.size() - 2), section);
      found = found || inside;
      out.push_back(line);
      continue;
    }
    if (inside) {
      const size_t eq = t.find('=');
      if (eq != std::string_view::npos) {
        const std::string_view key = Trim(t.substr(0, eq));
        bool ours = false;
        for (size_t i = 0; i < entries.size() && !ours; ++i) {
          if (!SameName(key, entries[i].first)) continue;
          ours = true;
          if (!seen[i]) out.push_back(entries[i].first + "=" + entries[i].second);
          seen[i] = 1;  // a second line of the same key is dropped
        }
        if (ours) continue;
      }
    }
    out.push_back(line);
  }
  closeSection();
  std::string text;
  for (const std::string& line : out) text += line + "\n";
  if (!found) {
    text += "[" + section + "]\n";
    for (const auto& [key, value] : entries) text += key + "=" + value + "\n";
  }
  return text;
}

bool HasSection(const std::string& ini, const std::string& section) {
  std::istringstream in(ini);
  std::string line;
  while (std::getline(in, line)) {
    const std::string_view t = Trim(line);
    if (!t.empty() && t.front() == '[' && t.back() == ']' &&
        SameName(t.substr(1, t.size() - 2), section)) {
      return true;
    }
  }
  return false;
}

// Writes the file when the change alters it.
bool Change(const std::string& path, const std::string& section, const Entries& entries) {
  const std::string before = ReadFile(path);
  const std::string after = WithEntries(before, section, entries);
  return after == before || WriteFileAtomically(path, after);
}

bool WriteDataSource(const std::string& dsn, const std::string& driver, const std::string& db) {
  SetupLock lock;
  return Change(SetupFile("odbc.ini"), dsn, {{"Driver", driver}, {"Database", db}});
}

void SetUp() {
  if (!OdbcTrustProblem().empty()) return;  // every connection is refused
  const std::string dir = platform::SystemDirectory();
  ::setenv("ODBCSYSINI", dir.c_str(), 1);
  ::setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);

  SetupLock lock;
  // Only our driver entries are ours to write: whatever else a user keeps in the files (tracing
  // in [ODBC], further drivers and data sources) stays.
  for (const char* name : kDriverNames) {
    Change(SetupFile("odbcinst.ini"), name,
           {{"Description", "SQLite3 ODBC driver serving the Access data sources"},
            {"Driver", SqliteDriverLibrary()},
            // Keeps the driver loaded between connections.
            {"DontDLClose", "1"}});
  }
  const std::string sources = SetupFile("odbc.ini");
  if (!HasSection(ReadFile(sources), kAccessDataSource)) {
    Change(sources, kAccessDataSource,
           {{"Driver", kAccessDriver}, {"Database", ConfigurationDatabasePath()}});
  }
}

}  // namespace

std::string ConfigurationDatabasePath() {
  return platform::SystemDirectory() + "/" + kDatabaseFileName;
}

std::string SqliteDriverLibrary() { return ZUDAZAD_SQLITE_ODBC_DRIVER; }

std::string OdbcSetupProblem() {
  std::string problem = platform::StateRootProblem();
  if (!problem.empty()) return problem;
  std::lock_guard lock(g_problem_mutex);
  return g_problem;
}

std::string OdbcTrustProblem() {
  // The folder is opened and checked (every folder above it too), and the files that the
  // driver manager and the driver read are examined in it: the set-up files name the driver
  // library, the database holds every setting.
  std::string problem;
  const platform::StateFolder dir = platform::OpenStateFolder("system", &problem);
  if (!dir.IsOpen()) return problem;
  // Each file is examined through an O_PATH handle: closing a descriptor that reads the
  // database would release every lock that the process's open connections hold on it.
  for (const char* name : {"odbcinst.ini", "odbc.ini", kDatabaseFileName}) {
    const std::string path = dir.Path() + "/" + name;
    const int fd = ::openat(dir.Fd(), name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;  // not there yet: made owner-only when it is written
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) {
      problem = "refused " + path + ": it is a symbolic link";
    } else {
      problem = platform::TrustedFileProblem(fd, path);
    }
    ::close(fd);
    if (!problem.empty()) return problem;
  }
  return std::string();
}

void EnsureOdbcSetup() {
  static std::once_flag once;
  std::call_once(once, SetUp);
}

BOOL SQLConfigDataSource(HWND /*hwndParent*/, WORD request, LPCSTR driver, LPCSTR attributes) {
  EnsureOdbcSetup();
  if (!OdbcTrustProblem().empty()) return FALSE;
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
