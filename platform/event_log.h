#pragma once
// The event log. Each source registers its message table, compiled into the program or library
// that writes the events (message ids in the message compiler's layout: severity in the top two
// bits, code in the low 16; a category is the entry whose id is its number). ReportEvent formats
// the message with its insertion strings (%1 to %99) and writes the record to syslog and as one
// line to <state root>/log/eventlog-<source>.log:
//
//   time <TAB> type <TAB> source <TAB> code <TAB> id (hex) <TAB> category <TAB> category text
//   <TAB> user <TAB> message [<TAB> data=<hex bytes>]
//
// with backslash, tab, carriage return and line feed inside a field written as \\ \t \r \n.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/win_types.h"

inline constexpr WORD EVENTLOG_SUCCESS = 0x0000;
inline constexpr WORD EVENTLOG_ERROR_TYPE = 0x0001;
inline constexpr WORD EVENTLOG_WARNING_TYPE = 0x0002;
inline constexpr WORD EVENTLOG_INFORMATION_TYPE = 0x0004;
inline constexpr WORD EVENTLOG_AUDIT_SUCCESS = 0x0008;
inline constexpr WORD EVENTLOG_AUDIT_FAILURE = 0x0010;

// Only the local machine (a null or empty server name) is served.
HANDLE RegisterEventSourceA(LPCSTR server, LPCSTR source);
BOOL DeregisterEventSource(HANDLE event_log);
BOOL ReportEventA(HANDLE event_log, WORD type, WORD category, DWORD event_id, PSID user,
                  WORD num_strings, DWORD data_size, LPCSTR* strings, LPVOID raw_data);

inline constexpr auto& RegisterEventSource = RegisterEventSourceA;
inline constexpr auto& ReportEvent = ReportEventA;

namespace platform {

struct MessageTableEntry {
  DWORD id;
  const char* text;
};

// Makes `entries` the message table of `source` (names compare without regard to case).
void RegisterMessageTable(const std::string& source, const MessageTableEntry* entries,
                          std::size_t count);
template <std::size_t N>
void RegisterMessageTable(const std::string& source, const MessageTableEntry (&entries)[N]) {
  RegisterMessageTable(source, entries, N);
}

// A message text with its insertions made: %1 to %99 (a printf-style "!...!" after the number
// is passed over), %% for a percent sign, %n a line feed, %r a carriage return, %t a tab, %0 the
// end. An insertion without its string stays as written. A trailing line end is dropped.
std::string FormatEventMessage(const std::string& text, const std::vector<std::string>& strings);

struct EventRecord {
  std::string source;
  WORD type;
  WORD category;
  DWORD id;
  std::string category_text;
  std::string user;
  std::vector<std::string> strings;
  std::string text;
  std::vector<BYTE> data;
};

// The file that the records of `source` are appended to.
std::string EventLogFile(const std::string& source);

// Collects every record written while it lives (syslog is spared meanwhile; the files are
// written as always).
class EventLogCapture {
 public:
  EventLogCapture();
  ~EventLogCapture();
  EventLogCapture(const EventLogCapture&) = delete;
  EventLogCapture& operator=(const EventLogCapture&) = delete;
  std::vector<EventRecord> Records() const;

 private:
  std::size_t first_;
};

}  // namespace platform
