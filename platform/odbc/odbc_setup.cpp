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
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/detail/sqlite_held_folder.h"
#include "platform/state_root.h"

namespace odbc {
namespace {

constexpr const char* kDriverNames[] = {kAccessDriver, kAccessDriverAccdb};

// The keys of a section of odbcinst.ini that name a library the driver manager loads: the
// driver (Driver64 before Driver), its set-up library, a translator's. The set-up writes Driver
// alone in its sections.
constexpr const char* kLibraryKeys[] = {"Driver", "Driver64", "Setup", "Setup64", "Translator"};

// The system directory, held open for the life of the process once the set-up has run. The
// driver manager and the driver reach the set-up files and the database through its own path
// (/proc/self/fd/N), never through the state root's path again, and the set-up writes its files
// in it.
platform::StateFolder& HeldSystem() {
  static platform::StateFolder folder;
  return folder;
}

// The path of a set-up file, for texts.
std::string SetupFile(const char* name) { return HeldSystem().Path() + "/" + name; }

// Why the set-up files could not be written, for the error of a connection that then fails.
std::mutex g_problem_mutex;
std::string g_problem;

void NoteProblem(const std::string& text) {
  std::lock_guard lock(g_problem_mutex);
  g_problem = text;
}

// A file of the held system directory; empty when it is missing (or is a link).
std::string ReadFile(const char* name) {
  std::string text;
  const int fd = ::openat(HeldSystem().Fd(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

// Writes beside the target and renames, so that another process never reads half a file. The
// file is the owner's only, whatever the umask: it names the driver library that every process
// of the installation loads.
bool WriteFileAtomically(const char* name, const std::string& content) {
  const int dir = HeldSystem().Fd();
  const std::string path = SetupFile(name);
  const std::string temp = std::string(name) + ".tmp" + std::to_string(::getpid());
  ::unlinkat(dir, temp.c_str(), 0);
  const int fd =
      ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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
  if (!ok || ::renameat(dir, temp.c_str(), dir, name) != 0) {
    NoteProblem("cannot write " + path + ": " + std::strerror(ok ? errno : cause));
    ::unlinkat(dir, temp.c_str(), 0);
    return false;
  }
  return true;
}

// Serialises the read-change-write of the set-up files between the processes of the
// installation, so that no process drops what another one just wrote.
class SetupLock {
 public:
  SetupLock() {
    fd_ = ::openat(HeldSystem().Fd(), "odbc.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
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
// section, a missing section at the end of the text. The `dropped` keys go from the section.
// Section and key names ignore case, as unixODBC reads them.
std::string WithEntries(const std::string& ini, const std::string& section, const Entries& entries,
                        const std::vector<std::string_view>& dropped = {}) {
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
        bool drop = false;
        for (const std::string_view name : dropped) drop = drop || SameName(key, name);
        if (drop) continue;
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
bool Change(const char* name, const std::string& section, const Entries& entries,
            const std::vector<std::string_view>& dropped = {}) {
  const std::string before = ReadFile(name);
  const std::string after = WithEntries(before, section, entries, dropped);
  return after == before || WriteFileAtomically(name, after);
}

bool WriteDataSource(const std::string& dsn, const std::string& driver, const std::string& db) {
  if (!HeldSystem().IsOpen()) {
    NoteProblem(OdbcTrustProblem());
    return false;
  }
  SetupLock lock;
  return Change("odbc.ini", dsn, {{"Driver", driver}, {"Database", db}});
}

// Empty when the files that the driver manager and the driver read in the system directory
// `dir` may be trusted: the set-up files name the driver library, the database holds every
// setting. Each file is examined through an O_PATH handle: closing a descriptor that reads the
// database would release every lock that the process's open connections hold on it.
std::string SetupFilesProblem(const platform::StateFolder& dir) {
  for (const char* name : {"odbcinst.ini", "odbc.ini", kDatabaseFileName}) {
    const std::string path = dir.Path() + "/" + name;
    const int fd = ::openat(dir.Fd(), name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;  // not there yet: made owner-only when it is written
    std::string problem;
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

void SetUp() {
  // Where the folder or its files are refused, every connection is refused (OdbcTrustProblem).
  std::string problem;
  platform::StateFolder dir = platform::OpenStateFolder("system", &problem);
  if (!dir.IsOpen() || !SetupFilesProblem(dir).empty()) return;
  HeldSystem() = std::move(dir);
  // A child process inherits the folder with the environment that names it (isql, say).
  ::fcntl(HeldSystem().Fd(), F_SETFD, 0);
  const std::string held = HeldSystem().ProcPath();
  ::setenv("ODBCSYSINI", held.c_str(), 1);
  ::setenv("ODBCINI", (held + "/odbc.ini").c_str(), 1);
  // The driver opens its database (and journals) through the held folder's path as given.
  platform::detail::MakeHeldFolderVfsTheDefault();

  SetupLock lock;
  // Only our driver entries are ours to write: whatever else a user keeps in the files (tracing
  // in [ODBC], further drivers and data sources) stays. Our sections name our driver alone: a
  // Driver64 the driver manager would prefer, or a set-up library, goes.
  std::vector<std::string_view> libraries;
  for (const char* key : kLibraryKeys) {
    if (std::string_view(key) != "Driver") libraries.push_back(key);
  }
  for (const char* name : kDriverNames) {
    Change("odbcinst.ini", name,
           {{"Description", "SQLite3 ODBC driver serving the Access data sources"},
            {"Driver", SqliteDriverLibrary()},
            // Keeps the driver loaded between connections.
            {"DontDLClose", "1"}},
           libraries);
  }
  if (!HasSection(ReadFile("odbc.ini"), kAccessDataSource)) {
    Change("odbc.ini", kAccessDataSource,
           {{"Driver", kAccessDriver}, {"Database", ConfigurationDatabasePath()}});
  }
}

using Sections = std::vector<std::pair<std::string, Entries>>;

// The sections of an ini text with their keys and values, as unixODBC reads them (";" and "#"
// start comments).
Sections ReadSections(const std::string& ini) {
  Sections sections;
  std::istringstream in(ini);
  std::string line;
  while (std::getline(in, line)) {
    const std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '#') continue;
    if (t.front() == '[' && t.back() == ']') {
      sections.emplace_back(std::string(Trim(t.substr(1, t.size() - 2))), Entries());
      continue;
    }
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos || sections.empty()) continue;
    sections.back().second.emplace_back(std::string(Trim(t.substr(0, eq))),
                                        std::string(Trim(t.substr(eq + 1))));
  }
  return sections;
}

const Entries* FindSection(const Sections& sections, std::string_view name) {
  for (const auto& [section, entries] : sections) {
    if (SameName(section, name)) return &entries;
  }
  return nullptr;
}

std::string NormalFolder(const std::string& path) {
  std::string normal = std::filesystem::path(path).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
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
  // The folder is opened and checked (every folder above it too), and the files are examined
  // in it. Once the set-up holds the folder, the files are examined in the held one, which the
  // driver manager reads, whatever now stands at the path.
  std::string problem;
  const platform::StateFolder walked = platform::OpenStateFolder("system", &problem);
  if (!walked.IsOpen()) return problem;
  return SetupFilesProblem(HeldSystem().IsOpen() ? HeldSystem() : walked);
}

int HeldSystemFolder(const std::string& folder) {
  const platform::StateFolder& held = HeldSystem();
  if (!held.IsOpen() || NormalFolder(folder) != NormalFolder(held.Path())) return -1;
  return held.Fd();
}

std::string HeldDatabasePath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 == path.size()) return path;
  if (HeldSystemFolder(slash == 0 ? "/" : path.substr(0, slash)) < 0) return path;
  return HeldSystem().ProcPath() + path.substr(slash);
}

std::string DataSourceDatabase(const std::string& dsn) {
  if (!HeldSystem().IsOpen()) return std::string();
  const Sections sources = ReadSections(ReadFile("odbc.ini"));
  if (const Entries* entries = FindSection(sources, dsn); entries != nullptr) {
    for (const auto& [key, value] : *entries) {
      if (SameName(key, "Database")) return value;
    }
  }
  return std::string();
}

std::string OdbcLibraryProblem(const std::string& driver, const std::string& dsn,
                               const std::string& extensions) {
  EnsureOdbcSetup();
  if (!HeldSystem().IsOpen()) return std::string();  // nothing is connected: OdbcTrustProblem
  const std::string drivers_file = SetupFile("odbcinst.ini");
  const std::string sources_file = SetupFile("odbc.ini");
  const Sections drivers = ReadSections(ReadFile("odbcinst.ini"));
  const Sections sources = ReadSections(ReadFile("odbc.ini"));
  std::string problem;
  auto library = [&problem](const std::string& path, const std::string& where) {
    problem = platform::LibraryFileProblem(path);
    if (!problem.empty()) problem += " (named by " + where + ")";
    return problem.empty();
  };
  // The SQLite driver loads the extensions of a comma-separated list, each by its name or, when
  // that is no file, by its name with ".so" added.
  auto extension_list = [&](const std::string& list, const std::string& where) {
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ',');) {
      const std::string name(Trim(item));
      if (name.empty()) continue;
      struct stat st {};
      const bool plain = ::lstat(name.c_str(), &st) == 0 || errno != ENOENT;
      if (!library(plain ? name : name + ".so", where)) return false;
    }
    return true;
  };
  // A driver's section: every library it names.
  auto driver_section = [&](const std::string& name, bool* found) {
    const Entries* entries = FindSection(drivers, name);
    *found = entries != nullptr;
    if (entries == nullptr) return true;
    for (const auto& [key, value] : *entries) {
      for (const char* library_key : kLibraryKeys) {
        if (!SameName(key, library_key) || value.empty()) continue;
        if (!library(value, key + " in [" + name + "] of " + drivers_file)) return false;
      }
    }
    return true;
  };
  // A driver given by its name, or by its library's path where no section has that name.
  auto named_driver = [&](const std::string& name, const std::string& where) {
    bool found = false;
    if (!driver_section(name, &found)) return false;
    return found || name.find('/') == std::string::npos || library(name, where);
  };
  if (const Entries* odbc = FindSection(drivers, "ODBC"); odbc != nullptr) {
    for (const auto& [key, value] : *odbc) {
      if (SameName(key, "ODBCINSTUI") && !value.empty()) {
        return "refused " + drivers_file + ": ODBCINSTUI in [ODBC] names a library (" + value +
               ") that the driver manager looks up by name";
      }
    }
  }
  if (!driver.empty() && !named_driver(driver, "the connection's DRIVER")) return problem;
  const std::string source = dsn.empty() && driver.empty() ? "DEFAULT" : dsn;
  if (const Entries* entries = source.empty() ? nullptr : FindSection(sources, source);
      entries != nullptr) {
    for (const auto& [key, value] : *entries) {
      const std::string where = key + " in [" + source + "] of " + sources_file;
      if ((SameName(key, "Driver") || SameName(key, "Driver64")) && !value.empty()) {
        if (!named_driver(value, where)) return problem;
      } else if (SameName(key, "LoadExt") && !extension_list(value, where)) {
        return problem;
      }
    }
  }
  if (!extension_list(extensions, "the connection's LoadExt")) return problem;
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
