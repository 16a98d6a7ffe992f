#pragma once
// The operations on the call slots of an open line that the event handlers share: the list of
// the MULAP members taking part in a call, and the search of the slot that carries a call.
// They run with the engine lock held by their caller.
#include "TSP/Revi_3de/engine/provider_record.h"
#include "platform/win_types.h"

namespace CSTA3V6 {
class ConnectionID;
}

namespace revi3de {

// The characters a MULAP list entry holds; a longer EXT part is cut to them.
inline constexpr DWORD MULAP_ENTRY_CHARS = 12;

// Each checks iLine below the number of stations, the line open and iCall below MAX_CALLS; a
// failed check does nothing and gives the result of an empty list (TRUE), a non-member (FALSE)
// or MAX_MULAP_MEMBERS.
void C3_dump_aszMULAPconnectionList(DWORD iLine, DWORD iCall);
BOOL C3_is_aszMULAPconnectionList_empty(DWORD iLine, DWORD iCall);
// The EXT part of the SFR device text is in the list of the call.
BOOL C3_is_SFR_format_EXT_in_aszMULAPconnectionList(DWORD iLine, DWORD iCall, LPCSTR device);
// Stores the EXT part in the lowest empty entry, unless an entry holds it already; returns the
// entry, or MAX_MULAP_MEMBERS when the text has no EXT part or the list is full.
DWORD C3_add_SFR_format_EXT_to_aszMULAPconnectionList(DWORD iLine, DWORD iCall, LPCSTR device);
// Empties the lowest entry that holds the EXT part; returns it, or MAX_MULAP_MEMBERS.
DWORD C3_remove_SFR_format_EXT_to_aszMULAPconnectionList(DWORD iLine, DWORD iCall, LPCSTR device);

// The slot of line iLine that carries the connection's call: among the slots in use (neither
// free nor idle) whose call ID equals the connection's, the lowest whose state has a bit of
// stateMask, else the lowest; with stateMask 0 the lowest. MAX_CALLS when no slot carries it.
DWORD C3_SearchExistingCall(DWORD iLine, const CSTA3V6::ConnectionID* connection, DWORD stateMask);

}  // namespace revi3de
