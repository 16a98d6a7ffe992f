#pragma once
// The operations on the engine's tables (provider_record.h): allocation, initialisation and
// release of the line and phone records, the call-state setter, the handle checks, the call-ID
// conversion, the permanent line and phone IDs and the dumps for traces and the event log. The
// callers hold the engine lock, or the operation takes it itself.
#include <string>
#include <vector>

#include "TSP/Revi_3de/engine/provider_record.h"

namespace revi3de {

// A zero-filled block, released with LocalFree; NULL when memory is exhausted. A large block
// (a line record) is mapped from the system, so its pages cost memory only once written.
LPVOID AllocZeroed(SIZE_T bytes);
void LocalFree(LPVOID block);
// Releases a block of the general heap (malloc's counterpart).
void FreeMem(LPVOID block);

// Sets every field of a fresh line record (zero-filled, as AllocZeroed gives it) to its value
// at open and creates its empty connection list. The call slots' numbers, texts and buffers are
// zero at open and are not written, so they take no memory until a call uses them. The caller
// stores htLine and lpfnEventProc afterwards.
void InitLineStructure(LINE_STRUCTURE* line, DWORD iLine);
// Drains and deletes the connection list and releases the record.
void FreeLineStructure(LINE_STRUCTURE* line);
// Sets every field of a fresh phone record to its value at open.
void InitPhoneStructure(PHONE_STRUCTURE* phone, DWORD iPhone);

// Frees one call slot. The failure handling of a request keeps the slot's MULAP connection list
// (clearMulapList false); closing a call and the garbage collection clear it.
void FreeCallSlot(LINE_STRUCTURE* line, DWORD iCall, bool clearMulapList = true);

// A slot that a request prepared for the call it asked for: still free, but holding TAPI's
// handle of that call, which the call's own events report their states with. No other call
// may take it.
inline bool IsSlotPrepared(const LINE_STRUCTURE* line, DWORD iCall) {
  return line->dwCallState[iCall] == CALLSTATE_FREE && line->htCall[iCall] != nullptr;
}

// The kind of call a request prepared a slot for: none (a slot that no event takes, such as the
// conference call of a conference set-up, which the consultation's result reports), the
// outgoing call of a make call or consultation, the call of a pickup, or the conference call
// of a conference completed from a consultation.
enum class PreparedFor : WORD { kNone, kOutgoing, kPickup, kConference };

// A slot belongs to the request that prepared it. The export marks the slot when it prepares
// it (the kind of call and the origin it gave the slot; the order among the line's prepared
// slots is drawn here), and names the request's invoke once it is recorded. Undone by the
// export's refusal as the rest of the preparation is.
void MarkSlotPrepared(LINE_STRUCTURE* line, DWORD iCall, PreparedFor kind, DWORD origin);
void NoteSlotRequest(LINE_STRUCTURE* line, DWORD iCall, DWORD invokeID);
// The pending request that slot iCall of the line is prepared for: its invoke ID, 0 when the
// slot is not prepared or its request has ended. The question "is slot N of line L prepared,
// and by which request" is IsSlotPrepared and SlotRequest together.
inline DWORD SlotRequest(const LINE_STRUCTURE* line, DWORD iCall) {
  return IsSlotPrepared(line, iCall) ? line->aPrepared[iCall].dwInvokeID : 0;
}
// The answer of the request named its call: the slot's call ID is that call's, and only that
// call's events take the slot.
inline bool IsSlotCallNamed(const LINE_STRUCTURE* line, DWORD iCall) {
  return line->aPrepared[iCall].bCallNamed != 0;
}
// A prepared slot whose call no answer has named yet: the first event of a call of its kind
// that the line has no slot of may take it (the oldest such slot first).
inline bool IsSlotWaiting(const LINE_STRUCTURE* line, DWORD iCall) {
  return IsSlotPrepared(line, iCall) && !IsSlotCallNamed(line, iCall);
}
inline PreparedFor SlotPreparedFor(const LINE_STRUCTURE* line, DWORD iCall) {
  return static_cast<PreparedFor>(line->aPrepared[iCall].wFor);
}
// A request asked for the TAPI call of the slot (whether or not it has its call yet).
inline bool IsRequestedSlot(const LINE_STRUCTURE* line, DWORD iCall) {
  return line->aPrepared[iCall].dwOrder != 0;
}
// The next slot above `after` (from 0 when after is MAX_CALLS) that the pending request of
// invokeID holds; MAX_CALLS when none.
DWORD NextSlotOfRequest(const LINE_STRUCTURE* line, DWORD invokeID, DWORD after = MAX_CALLS);
// The request of invokeID has ended: its slots no longer belong to it. They keep TAPI's handle
// (the request's call may still come, or has come) and start their time-out again. A request
// that failed (failed true) frees those of its slots that are still free, since TAPI gives up
// the call of a failed request; a slot of its that holds a call keeps it.
void EndSlotRequest(LINE_STRUCTURE* line, DWORD invokeID, bool failed);
// The prepared slot that a call the line has no slot of takes: the first whose answer named the
// call of these call-ID octets (none when that one is `besides`), else the waiting slot of the
// given kind that was prepared first, other than `besides`; MAX_CALLS when none. One pass over
// the slots, since it runs for every event of a call the line has no slot of.
DWORD PreparedSlotOfCall(const LINE_STRUCTURE* line, const BYTE* callID, DWORD length,
                         PreparedFor kind, DWORD besides = MAX_CALLS);
// The waiting slot of the given kind that was prepared first, other than `besides`; MAX_CALLS
// when none.
inline DWORD OldestWaitingSlot(const LINE_STRUCTURE* line, PreparedFor kind,
                               DWORD besides = MAX_CALLS) {
  return PreparedSlotOfCall(line, nullptr, 0, kind, besides);
}
// A prepared slot whose answer named the call of these call-ID octets; MAX_CALLS when none.
inline DWORD NamedSlotOf(const LINE_STRUCTURE* line, const BYTE* callID, DWORD length) {
  return PreparedSlotOfCall(line, callID, length, PreparedFor::kNone);
}
// Takes the call of slot `from` (its state, numbers, IDs, origin and reason) into the free slot
// `to`, which keeps its own TAPI handle, or, when it has none, is announced to TAPI as a new call
// (LINE_NEWCALL and the count messages); TAPI's call of `to` then gets the call's state and
// its call information. The line's active, consultation, conference and member indexes that
// named `from` name `to`. `from` is left as it was: the caller ends it. False, with nothing
// changed, when TAPI refused the new call.
bool MoveCallToSlot(LINE_STRUCTURE* line, DWORD from, DWORD to);
// A prepared slot that held a call it turned out not to be for is the request's again: free,
// with TAPI's handle, the request's origin and its place among the waiting requests, and none
// of that call's values.
void ReturnSlotToRequest(LINE_STRUCTURE* line, DWORD iCall);
// A free slot that no request prepared: open to a new call of any kind.
inline bool IsSlotOpen(const LINE_STRUCTURE* line, DWORD iCall) {
  return line->dwCallState[iCall] == CALLSTATE_FREE && line->htCall[iCall] == nullptr;
}
// The lowest open slot above `after` (from 0 when after is MAX_CALLS); MAX_CALLS when none.
DWORD LowestOpenSlot(const LINE_STRUCTURE* line, DWORD after = MAX_CALLS);

// Reports a call state. htCall 0 asks for a new call: the lowest open slot is taken and offered
// to TAPI with LINE_NEWCALL (unless the state is IDLE); then the slot of htCall gets the state
// and mode and LINE_CALLSTATE is sent, unless both are unchanged.
// The mode travels as LINE_CALLSTATE's second parameter, which for CONFERENCED is TAPI's handle
// of the conference call; the slot keeps its low 32 bits.
void SetCallState(LINE_STRUCTURE* line, DWORD dwCallState, DWORD_PTR dwCallStateMode,
                  HTAPICALL htCall);

// LINE_GENERATE (termination, the end-to-end ID, the tick count) for the line's active call.
// Nothing is sent, and false returned, when the line has no active call that TAPI was given.
bool SendGenerateEnd(LINE_STRUCTURE* line, DWORD endToEndID, DWORD termination);

// The call data of a call slot: the entry of the process-wide list whose key is exactly the
// slot's global call linkage ID (when it has one, else its call ID), the same length and the
// same octets. nullptr when none matches; a slot without either ID has no call data. Every
// reader of the list finds a call's data through it.
GLOBALCALL_CLIST_ENTRY* FindCallData(const LINE_STRUCTURE* line, DWORD iCall);

// The index of the call slots in use by their call-data key. SetCallState and FreeCallSlot keep
// it; every other writer of a slot's state, call ID or global call linkage ID calls
// NoteCallKey after the write.
void NoteCallKey(const LINE_STRUCTURE* line, DWORD iCall);
struct CallSlotRef {
  DWORD iLine;
  DWORD iCall;
};
// The slots in use of the open lines whose call-data key is exactly these octets, at the time
// of the call; a TAPI callback made while the caller walks them may free a slot or close a
// line, so the caller checks each again.
std::vector<CallSlotRef> SlotsWithCallDataKey(const BYTE* key, DWORD length);
// The slots in use of the open lines that the index does not find by their key, as text;
// empty when it finds every one (a check for the tests of the writers).
std::string CallKeyIndexMismatches();

// True when the slot's call-data key (its global call linkage ID when it has one, else its
// call ID) is exactly these octets; an empty key matches nothing.
bool SameCallDataKey(const LINE_STRUCTURE* line, DWORD iCall, const BYTE* key, DWORD length);

// Clears a station entry: its device IDs and switch index become -1, its number and name in
// the configuration block empty texts, its store index 5000 and its flags 0.
void ClearStationEntry(DWORD iLine);

// The number of switches in use: the node count in Systems 3 and 5, one otherwise.
DWORD NumberOfSwitches();
// The switch index of a station: its node's in Systems 3 and 5, 0 otherwise.
DWORD SwitchOfStation(DWORD iLine);
// Writes event 1006 (the switch index of a station is out of range) with "<where> for DeviceID =
// "<station number>"" and the index as data.
void ReportSwitchIndexOutOfRange(LPCSTR where, DWORD iLine, DWORD dwSwitchID);
// The check of a station's switch that an export makes in Systems 3 and 5: *dwSwitchID gets the
// station's switch index (0 in the other systems). An index that is no node gives the export's
// trace, event 1006 "in <name>" and `refusal`; 0 when the switch is known.
LONG CheckStationSwitch(LPCSTR name, DWORD iLine, DWORD* dwSwitchID, LONG refusal);

// Handle checks. The station index of an open line (hdLine is the record's address) or phone;
// MAX_STATIONS when the handle is no open line or phone.
DWORD FindLineIndex(const void* hdLine);
DWORD FindPhoneIndex(const void* hdPhone);
// The line and slot of an hdCall (the address of a slot's htCall element); false when the
// handle is no slot of an open line.
bool FindCallSlot(const void* hdCall, DWORD* iLine, DWORD* iCall);
// The hdCall of a slot.
inline HDRVCALL CallHandleOf(LINE_STRUCTURE* line, DWORD iCall) {
  return reinterpret_cast<HDRVCALL>(&line->htCall[iCall]);
}

// A call ID or cross-reference ID as a number: 1 to 4 octets big-endian, 16 octets by their
// last four, every other length 0.
DWORD callID2dw(const BYTE* octets, DWORD length);
inline DWORD callID2dw(const OCTETS& o) { return callID2dw(o.data, o.length); }

// The permanent ID of a station's line and phone (the same value): the last four characters of
// its number (its group number when that is a group) read in base 12, with "*" and "#" as the
// digits A and B, bit 15 set when the number is longer than four characters.
WORD PermanentLineIdFactory(DWORD iLine);
WORD PermanentPhoneIdFactory(DWORD iPhone);

// The store's one-line mode, reached through this hook so that start-up can install it.
extern BOOL (*pfnIsOneLineMode)();
BOOL IsOneLineMode();

inline constexpr std::size_t DUMP_BUFFER_SIZE = 1024;
// Formats one call slot into the caller's buffer of DUMP_BUFFER_SIZE characters (cut to fit).
LPSTR Dump_call_slot_entry(LPSTR buffer, DWORD iLine, DWORD iCall);
// Debugger-output dumps of one connection-list entry; the second form first traces the count of
// the line's list.
void Dump_connection_clist_entry(const CONNECTION_CLIST_ENTRY* entry, LPCSTR caller, LPCSTR text);
void Dump_connection_clist_entry(const CONNECTION_CLIST_ENTRY* entry, LPCSTR caller, LPCSTR text,
                                 const LINE_STRUCTURE* line);

}  // namespace revi3de
