#pragma once
// The event log of the service ZaroVuduvov: the registration of its event source, its message
// table (compiled in), LogEvent and the service's debugger-output trace.
#include "platform/win_types.h"

namespace rodo_log {

inline constexpr const char* kSource = "ZaroVuduvov";

// Categories.
inline constexpr WORD kCategoryService = 1;
inline constexpr WORD kCategoryActivity = 2;
inline constexpr WORD kCategoryPerformance = 3;
inline constexpr WORD kCategoryNeedAttention = 4;
inline constexpr WORD kCategoryLink = 5;
inline constexpr WORD kCategoryConfiguration = 6;

// Messages.
inline constexpr DWORD MSG_RODO_STARTED = 0x000003E8;
inline constexpr DWORD MSG_RODO_STOPPED = 0x000003E9;
inline constexpr DWORD MSG_LISTEN_PORT_OK = 0x400007D0;
inline constexpr DWORD MSG_ALL_CLIENTS_DISCONNECTED = 0x400007D1;
inline constexpr DWORD MSG_FILE_VERSION = 0x400007D2;
inline constexpr DWORD MSG_CSTA_LINK_STARTING = 0x400007D3;
inline constexpr DWORD MSG_CSTA_LINK_ESTABLISHED = 0x400007D4;
inline constexpr DWORD MSG_MESSAGE_QUEUE_50 = 0x80000BB8;
inline constexpr DWORD MSG_MESSAGE_QUEUE_100 = 0x80000BB9;
inline constexpr DWORD MSG_HEARTBEAT_TIMEOUT = 0x80000BBA;
inline constexpr DWORD MSG_NEEDS_RESTART = 0x80000BBB;
inline constexpr DWORD MSG_MESSAGE_LOST = 0x80000BBD;
inline constexpr DWORD MSG_CSTA_LINK_INTERRUPTED = 0xC0000FA0;
inline constexpr DWORD MSG_CONFIGURATION_DATA = 0xC0000FA1;
inline constexpr DWORD MSG_CSTA_LINK_ESTABLISH = 0xC0000FA2;
inline constexpr DWORD MSG_SOCKET_CONNECTION_FAILED = 0xC0000FA3;
inline constexpr DWORD MSG_CREATE_LISTEN_PORT_FAILED = 0xC0000FA4;
inline constexpr DWORD MSG_LISTEN_FAILED = 0xC0000FA5;
inline constexpr DWORD MSG_CANNOT_SEND_TO_CLIENT = 0xC0000FA6;
inline constexpr DWORD MSG_FAILURE = 0xC0000FA7;
inline constexpr DWORD MSG_CSTA_ERROR = 0xC0000FA8;

// Creates or refreshes the source's key
// HKLM "SYSTEM\CurrentControlSet\Services\EventLog\Application\<source>" with the values
// EventMessageFile, CategoryCount 6, CategoryMessageFile and TypesSupported; FALSE at the first
// value that cannot be written.
BOOL RegisterEventSource(LPCSTR lpszSource, LPCSTR lpszMessageFile, DWORD dwTypesSupported);
// Deletes the source's key; FALSE when there was none.
BOOL UnregisterEventSource(LPCSTR lpszSource);
// Reports one event with the security identifier of the account that runs the process; an
// account that cannot be found leaves the event without one.
BOOL ReportEventWithUser(LPCSTR lpszServer, LPCSTR lpszSource, WORD wType, WORD wCategory,
                         DWORD dwEventId, WORD wNumStrings, LPCSTR* lpszStrings);
// One event of the service with the text as its insertion string.
BOOL LogEvent(WORD wType, WORD wCategory, DWORD dwEventId, LPCSTR lpszText);
// "Rodo:DEBUG:" + text + "\n" to the debugger output, in one write.
void DebugTrace(LPCSTR lpszText);

}  // namespace rodo_log
