#include "platform/event_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/accounts.h"
#include "platform/debug_output.h"
#include "platform/detail/thread_context.h"
#include "platform/state_root.h"
#include "platform/text.h"

namespace platform {
namespace {

struct EventLogState {
  std::mutex mutex;
  std::unordered_map<std::u16string, std::vector<std::pair<DWORD, std::string>>> tables;
  int captures = 0;
  std::vector<EventRecord> captured;
};

EventLogState& State() {
  static auto* state = new EventLogState;
  return *state;
}

std::u16string SourceKey(const std::string& source) { return FoldCase(AnsiToWide(source)); }

class EventSource : public detail::KernelObject {
 public:
  explicit EventSource(std::string name) : name(std::move(name)) {}
  const std::string name;
};

const char* TypeName(WORD type) {
  switch (type) {
    case EVENTLOG_SUCCESS:
      return "Success";
    case EVENTLOG_ERROR_TYPE:
      return "Error";
    case EVENTLOG_WARNING_TYPE:
      return "Warning";
    case EVENTLOG_INFORMATION_TYPE:
      return "Information";
    case EVENTLOG_AUDIT_SUCCESS:
      return "Audit Success";
    case EVENTLOG_AUDIT_FAILURE:
      return "Audit Failure";
    default:
      return "Unknown";
  }
}

int SyslogPriority(WORD type) {
  switch (type) {
    case EVENTLOG_ERROR_TYPE:
    case EVENTLOG_AUDIT_FAILURE:
      return LOG_ERR;
    case EVENTLOG_WARNING_TYPE:
      return LOG_WARNING;
    default:
      return LOG_INFO;
  }
}

// Appends field to out with backslash, tab and line ends escaped, so a record stays one line.
void AppendEscaped(const std::string& field, std::string* out) {
  for (char c : field) {
    switch (c) {
      case '\\':
        *out += "\\\\";
        break;
      case '\t':
        *out += "\\t";
        break;
      case '\r':
        *out += "\\r";
        break;
      case '\n':
        *out += "\\n";
        break;
      default:
        *out += c;
    }
  }
}

// File names come from source names; anything but letters, digits, '.', '-' and '_' becomes
// '_', so a source can never name a path.
std::string SafeFileName(const std::string& source) {
  std::string out;
  for (char c : source) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.';
    out += ok ? c : '_';
  }
  if (out.empty() || out.front() == '.') out.insert(out.begin(), '_');
  return out;
}

std::string Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
  return buffer;
}

const std::string* Lookup(const std::vector<std::pair<DWORD, std::string>>* table, DWORD id) {
  if (table == nullptr) return nullptr;
  for (const auto& [entry_id, text] : *table) {
    if (entry_id == id) return &text;
  }
  return nullptr;
}

void AppendHex(const std::vector<BYTE>& data, std::string* out) {
  static const char digits[] = "0123456789ABCDEF";
  for (BYTE b : data) {
    *out += digits[b >> 4];
    *out += digits[b & 15];
  }
}

// Whether a system logger's socket is there. Without it syslog() can deliver nothing (there is
// no console fallback), yet it would try to connect again on every call; so while it is missing
// it is looked for at most once a second. Once seen, syslog() keeps or renews its connection.
bool SystemLoggerPresent() {
  static std::atomic<bool> seen{false};
  static std::atomic<long long> next_look_ns{0};
  if (seen.load(std::memory_order_relaxed)) return true;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  const long long now_ns = now.tv_sec * 1000000000LL + now.tv_nsec;
  if (now_ns < next_look_ns.load(std::memory_order_relaxed)) return false;
  next_look_ns.store(now_ns + 1000000000LL, std::memory_order_relaxed);
  struct stat st {};
  if (stat("/dev/log", &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  seen.store(true, std::memory_order_relaxed);
  return true;
}

// The log files stay open between records: one O_APPEND descriptor per file, reopened when the
// state root changes or the file at the path is no longer the one open (removed or rotated).
struct OpenLogFile {
  std::string root;  // the ZUDAZAD_ROOT the path was made under
  std::string path;
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string refused;  // why it could not be opened, as last told
};

struct LogFiles {
  std::mutex mutex;
  std::unordered_map<std::string, OpenLogFile> files;  // by file name
};

LogFiles& Files() {
  static auto* files = new LogFiles;
  return *files;
}

bool StillCurrent(const OpenLogFile& file, const char* root) {
  if (file.fd < 0 || file.root != root) return false;
  struct stat st {};
  return stat(file.path.c_str(), &st) == 0 && st.st_dev == file.dev && st.st_ino == file.ino;
}

// Opens the source's log file for appending in the log folder held open (made owner-only where
// missing, refused like the other folders of the state root), never through a link, and only
// when it is this user's own regular file that no one else can write: a file that another
// account put there, or a link to a file of someone else, is not written to. Fills in the
// file's path, descriptor and identity; the descriptor is -1 when refused, with the path, the
// reason and what to change in *problem.
void OpenOwnLogFile(const std::string& source, OpenLogFile* file, std::string* problem) {
  file->fd = -1;
  StateFolder folder = OpenStateFolder("log", problem);
  if (!folder.IsOpen()) return;
  const std::string name = "eventlog-" + SafeFileName(source) + ".log";
  file->path = folder.Path() + "/" + name;
  const int fd = openat(folder.Fd(), name.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0640);
  if (fd < 0) {
    const int cause = errno;
    *problem = "cannot open " + file->path + ": " + std::strerror(cause) +
               (cause == ELOOP ? "; put the file itself in its place" : "");
    return;
  }
  // A file that may be trusted, and this user's own: not even root's is written to.
  *problem = TrustedFileProblem(fd, file->path);
  struct stat st {};
  const bool examined = problem->empty() && fstat(fd, &st) == 0;
  if (examined && st.st_uid != geteuid()) {
    *problem = "refused " + file->path + ": it belongs to uid " + std::to_string(st.st_uid) +
               ", not to this user (uid " + std::to_string(geteuid()) +
               "); remove it (the log makes it anew)";
  }
  if (!problem->empty()) {
    close(fd);
    return;
  }
  file->fd = fd;
  if (examined) {
    file->dev = st.st_dev;
    file->ino = st.st_ino;
  }
}

void AppendLine(const std::string& source, const std::string& line) {
  LogFiles& files = Files();
  std::lock_guard lock(files.mutex);
  const char* env = std::getenv("ZUDAZAD_ROOT");
  const char* root = env != nullptr ? env : "";
  OpenLogFile& file = files.files[SafeFileName(source)];
  if (!StillCurrent(file, root)) {
    if (file.fd >= 0) close(file.fd);
    file.root = root;
    std::string problem;
    OpenOwnLogFile(source, &file, &problem);
    // Told once, not with every record it keeps from the file.
    if (problem != file.refused && !problem.empty()) {
      OutputDebugStringA(("event log " + source + ": " + problem + "\n").c_str());
    }
    file.refused = std::move(problem);
  }
  if (file.fd < 0) return;
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t n = write(file.fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void RegisterMessageTable(const std::string& source, const MessageTableEntry* entries,
                          std::size_t count) {
  EventLogState& state = State();
  std::lock_guard lock(state.mutex);
  auto& table = state.tables[SourceKey(source)];
  table.clear();
  for (std::size_t i = 0; i < count; ++i) table.emplace_back(entries[i].id, entries[i].text);
}

std::string FormatEventMessage(const std::string& text, const std::vector<std::string>& strings) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[i + 1];
    if (next >= '1' && next <= '9') {
      std::size_t j = i + 1;
      int number = 0;
      while (j < text.size() && j < i + 3 && text[j] >= '0' && text[j] <= '9') {
        number = number * 10 + (text[j] - '0');
        ++j;
      }
      if (j < text.size() && text[j] == '!') {
        std::size_t close = text.find('!', j + 1);
        if (close != std::string::npos) j = close + 1;
      }
      if (number >= 1 && static_cast<std::size_t>(number) <= strings.size()) {
        out += strings[static_cast<std::size_t>(number) - 1];
      } else {
        out += text.substr(i, j - i);
      }
      i = j - 1;
      continue;
    }
    switch (next) {
      case '0':
        return out;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      default:  // %% and the other escaped characters stand for themselves
        out += next;
        break;
    }
    ++i;
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string EventLogFile(const std::string& source) {
  return LogDirectory() + "/eventlog-" + SafeFileName(source) + ".log";
}

EventLogCapture::EventLogCapture() {
  EventLogState& state = State();
  std::lock_guard lock(state.mutex);
  ++state.captures;
  first_ = state.captured.size();
}

EventLogCapture::~EventLogCapture() {
  EventLogState& state = State();
  std::lock_guard lock(state.mutex);
  if (--state.captures == 0) state.captured.clear();
}

std::vector<EventRecord> EventLogCapture::Records() const {
  EventLogState& state = State();
  std::lock_guard lock(state.mutex);
  return std::vector<EventRecord>(state.captured.begin() + static_cast<std::ptrdiff_t>(first_),
                                  state.captured.end());
}

}  // namespace platform

HANDLE RegisterEventSourceA(LPCSTR server, LPCSTR source) {
  if (server != nullptr && *server != '\0') {
    SetLastError(RPC_S_SERVER_UNAVAILABLE);
    return nullptr;
  }
  if (source == nullptr || *source == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return platform::detail::InsertHandle(std::make_shared<platform::EventSource>(source));
}

BOOL DeregisterEventSource(HANDLE event_log) {
  if (!platform::detail::LookupHandleAs<platform::EventSource>(event_log) ||
      !platform::detail::RemoveHandle(event_log)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL ReportEventA(HANDLE event_log, WORD type, WORD category, DWORD event_id, PSID user,
                  WORD num_strings, DWORD data_size, LPCSTR* strings, LPVOID raw_data) {
  auto source = platform::detail::LookupHandleAs<platform::EventSource>(event_log);
  if (!source) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if ((num_strings > 0 && strings == nullptr) || (data_size > 0 && raw_data == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  platform::EventRecord record;
  record.source = source->name;
  record.type = type;
  record.category = category;
  record.id = event_id;
  record.user = platform::AccountOfSid(user);
  for (WORD i = 0; i < num_strings; ++i) record.strings.emplace_back(strings[i] ? strings[i] : "");
  if (data_size > 0) {
    const auto* bytes = static_cast<const BYTE*>(raw_data);
    record.data.assign(bytes, bytes + data_size);
  }
  bool syslog_too;
  {
    platform::EventLogState& state = platform::State();
    std::lock_guard lock(state.mutex);
    auto it = state.tables.find(platform::SourceKey(record.source));
    const auto* table = it == state.tables.end() ? nullptr : &it->second;
    if (const std::string* message = platform::Lookup(table, event_id)) {
      record.text = platform::FormatEventMessage(*message, record.strings);
    } else {
      record.text = "The description for event " + std::to_string(event_id & 0xFFFF) +
                    " from source " + record.source + " cannot be found.";
      for (const std::string& s : record.strings) record.text += " " + s;
    }
    if (category != 0) {
      if (const std::string* text = platform::Lookup(table, category)) {
        record.category_text = platform::FormatEventMessage(*text, {});
      }
    }
    syslog_too = state.captures == 0;
    if (state.captures > 0) state.captured.push_back(record);
  }
  char numbers[48];
  std::snprintf(numbers, sizeof numbers, "\t%u\t0x%08X\t%u\t",
                static_cast<unsigned>(event_id & 0xFFFF), static_cast<unsigned>(event_id),
                static_cast<unsigned>(category));
  const std::string source_utf8 = platform::AnsiToUtf8(record.source);
  const std::string text_utf8 = platform::AnsiToUtf8(record.text);
  std::string line;
  line.reserve(64 + source_utf8.size() + record.category_text.size() + record.user.size() +
               text_utf8.size() + 2 * record.data.size());
  line += platform::Now();
  line += '\t';
  line += platform::TypeName(type);
  line += '\t';
  platform::AppendEscaped(source_utf8, &line);
  line += numbers;
  platform::AppendEscaped(platform::AnsiToUtf8(record.category_text), &line);
  line += '\t';
  platform::AppendEscaped(record.user, &line);
  line += '\t';
  platform::AppendEscaped(text_utf8, &line);
  if (!record.data.empty()) {
    line += "\tdata=";
    platform::AppendHex(record.data, &line);
  }
  line += '\n';
  platform::AppendLine(record.source, line);
  if (syslog_too && platform::SystemLoggerPresent()) {
    syslog(LOG_USER | platform::SyslogPriority(type), "%s[%u]: %s", source_utf8.c_str(),
           static_cast<unsigned>(event_id & 0xFFFF), text_utf8.c_str());
  }
  return TRUE;
}
