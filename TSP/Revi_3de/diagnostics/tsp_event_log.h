#pragma once
// The provider's event log: the source "Revi_3de.TSP", its message table (categories and
// messages in one table, compiled in), and the three operations on it.
#include "platform/win_types.h"

namespace revi3de {

inline constexpr const char* kTspEventSource = "Revi_3de.TSP";
inline constexpr DWORD kTspCategoryCount = 29;

// Categories.
inline constexpr WORD CAT_CSTA = 1;
inline constexpr WORD CAT_EXTENSION = 3;
inline constexpr WORD CAT_DOVADDB = 4;
inline constexpr WORD CAT_STATUS = 5;
inline constexpr WORD CAT_ASN1 = 6;
inline constexpr WORD CAT_CONSISTENCY_CHECK = 7;
inline constexpr WORD CAT_VERSION = 9;
inline constexpr WORD CAT_COM = 10;
inline constexpr WORD CAT_ZUVOVO = 11;
inline constexpr WORD CAT_LOAD_ADDRESS = 12;
inline constexpr WORD CAT_PID_TID = 13;
inline constexpr WORD CAT_TIMER = 14;
inline constexpr WORD CAT_DISPLAY = 15;
inline constexpr WORD CAT_ONE_LINE_MODE = 17;
inline constexpr WORD CAT_UI_CONFIG_CHANGE = 19;
inline constexpr WORD CAT_NEUTRAL_LINE = 20;
inline constexpr WORD CAT_DATABASE_ACCESS = 21;
inline constexpr WORD CAT_WSPRINTF = 22;
inline constexpr WORD CAT_RODO = 23;
inline constexpr WORD CAT_NORMAL_LINE = 24;
inline constexpr WORD CAT_PRIV_PARTNER_DEVICE = 25;
inline constexpr WORD CAT_REINIT = 26;
inline constexpr WORD CAT_ACD_PROXY = 27;
inline constexpr WORD CAT_RESOURCE_UNAVAILABLE = 28;
inline constexpr WORD CAT_LAST_ENTRY = 29;

// The message ids used by the diagnostics themselves; callers name the others by number.
inline constexpr DWORD MSG_LOAD_ADDRESS = 4001;
inline constexpr DWORD MSG_WSPRINTF_COUNT = 1026;
inline constexpr DWORD MSG_WSPRINTF_NOT_IMPLEMENTED = 1027;

// Writes one record with one insertion string and dataSize bytes of raw data (data may be null
// when dataSize is 0), with the security identifier of the process's account when it can be
// found. A source that cannot be opened loses the record silently.
void ReportTspEvent(LPCSTR server, LPCSTR source, WORD type, WORD category, DWORD eventId,
                    LPCSTR text, DWORD dataSize, LPCVOID data);

// Creates or opens HKLM "SYSTEM\CurrentControlSet\Services\EventLog\Application\<source>" and
// writes EventMessageFile, CategoryCount 29, CategoryMessageFile and TypesSupported in that
// order; TRUE only when all four were written.
BOOL RegisterTspEventSource(LPCSTR source, LPCSTR messageFile, DWORD typesSupported);

// Deletes the source's key; TRUE when the parent key could be opened, whatever the deletion gave.
BOOL UnregisterTspEventSource(LPCSTR source);

// Makes the message table known to the event log (done by every ReportTspEvent as well).
void RegisterTspMessageTable();

}  // namespace revi3de
