#include "platform/event_log.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/accounts.h"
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

std::string Escape(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (char c : field) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
  return out;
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

std::string Hex(const std::vector<BYTE>& data) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (BYTE b : data) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

void AppendLine(const std::string& path, const std::string& line) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
  if (fd < 0) return;
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  close(fd);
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
  char id_hex[16];
  std::snprintf(id_hex, sizeof id_hex, "0x%08X", event_id);
  std::string line =
      platform::Now() + "\t" + platform::TypeName(type) + "\t" +
      platform::Escape(platform::AnsiToUtf8(record.source)) + "\t" +
      std::to_string(event_id & 0xFFFF) + "\t" + id_hex + "\t" + std::to_string(category) + "\t" +
      platform::Escape(platform::AnsiToUtf8(record.category_text)) + "\t" +
      platform::Escape(record.user) + "\t" + platform::Escape(platform::AnsiToUtf8(record.text));
  if (!record.data.empty()) line += "\tdata=" + platform::Hex(record.data);
  line += "\n";
  platform::AppendLine(platform::EventLogFile(record.source), line);
  if (syslog_too) {
    syslog(LOG_USER | platform::SyslogPriority(type), "%s[%u]: %s",
           platform::AnsiToUtf8(record.source).c_str(), static_cast<unsigned>(event_id & 0xFFFF),
           platform::AnsiToUtf8(record.text).c_str());
  }
  return TRUE;
}
