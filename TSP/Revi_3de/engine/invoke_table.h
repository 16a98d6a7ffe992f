#pragma once
// Invoke IDs and the invoke table: what each outstanding CSTA invoke was for, so that its answer
// can complete the right TAPI request. Every operation here takes the engine lock (which is
// recursive, so callers that already hold it may call them).
#include "TSP/Revi_3de/engine/engine_tapi.h"
#include "TSP/Revi_3de/engine/provider_record.h"

namespace revi3de {

// The request IDs of a send, handed to the link with the message and back in its send event.
// A ROSE invoke is sent under its invoke ID (1..0x7FFF).
inline constexpr ULONG ASN1_REQID_PHASE2LOGOFF_SHUTDOWN = 0x80000000;
inline constexpr ULONG ASN1_REQID_PHASE2LOGOFF_TIMEOUT = 0x80000001;
inline constexpr ULONG ASN1_REQID_PHASE2SYSLOGIN_ONCONNECT = 0x80000002;
inline constexpr ULONG ASN1_REQID_EXTENSION_CSTA2 = 0x80000003;
inline constexpr ULONG ASN1_REQID_EXTENSION_CSTA3 = 0x80000004;
inline constexpr ULONG ASN1_REQID_REJECT_CSTA2 = 0x80000005;
inline constexpr ULONG ASN1_REQID_REJECT_CSTA3 = 0x80000006;
inline constexpr ULONG ASN1_REQID_AARQ = 0x80000007;
inline constexpr ULONG ASN1_REQID_RLRE = 0x80000008;
inline constexpr ULONG ASN1_REQID_ABRT = 0x80000009;
inline constexpr ULONG ASN1_REQID_SYSTEMSTATUS_RESULT = 0x8000000A;

// True for the request ID of a ROSE invoke (an invoke ID).
inline bool IsInvokeReqId(ULONG ulReqId) { return ulReqId >= 1 && ulReqId <= INVOKEID_MAX; }

// Draws the next invoke ID (1..0x7FFF) from the one counter of all switches. IDs whose entries
// are still in use, or that are held after a time-out, are skipped; 0 is never drawn. When every entry is in use, the next ID in
// turn is drawn all the same (its entry is then overwritten by the next recorder).
DWORD GetNextInvokeID();

// The invoke of this ID timed out and was failed: the ID is not drawn again for holdMs
// milliseconds, so that the switch's late answer to it finds a free entry and completes nothing,
// rather than the request of a newer invoke under the same ID.
void HoldInvokeIDAfterTimeOut(DWORD invokeID, DWORD holdMs);

// Sets the counter from which GetNextInvokeID continues (start-up and tests).
void SetInvokeIDCounter(DWORD value);

// Puts every entry into the free state.
void ResetWholeInvokeIDtable();

// Puts one entry into the free state; an ID above 0x7FFF changes nothing.
void reset_invokeIDtable(DWORD invokeID);

// Records an outstanding invoke: in use, the operation, the tick count now, the TAPI request
// (0: none), the line or phone (INVOKE_NONE_LINEPHONE: none), the requested-feature bit and
// whether dwLinePhone is a phone. The switch is the one the send path noted for the ID; the
// second form names it. An ID of 0 or above 0x7FFF records nothing.
void RecordInvokeIDtable(DWORD invokeID, int32_t operationValue, DWORD dwRequestID,
                         DWORD dwLinePhone, DWORD dwRequestedFeature, DWORD bPhone);
void RecordInvokeIDtable(DWORD invokeID, DWORD dwSwitchID, int32_t operationValue,
                         DWORD dwRequestID, DWORD dwLinePhone, DWORD dwRequestedFeature,
                         DWORD bPhone);

// Notes the switch an invoke is sent to (the send path calls it for every invoke it hands on).
void NoteInvokeSwitch(DWORD invokeID, DWORD dwSwitchID);

// The entry that an answer with this invoke ID from switch dwSwitchID belongs to: in use and
// sent to that switch. nullptr otherwise (a free entry, an ID out of range, or an invoke of
// another switch under the same ID). The caller holds the engine lock while it uses the entry.
INVOKEIDTABLE_ENTRY* FindInvokeIDtableEntry(DWORD invokeID, DWORD dwSwitchID);

// The link reported that the message of this invoke has left its queue: the invoke time-out
// runs from now. Traces the entry with its old and new tick count; does not look at bInUse. An
// ID above 0x7FFF changes nothing. The second form acts only when the entry is of that switch
// (or of no known switch), so a send report of one switch never touches another's invoke.
void ResetInvokeIDtableTickCountOnSend(DWORD invokeID);
void ResetInvokeIDtableTickCountOnSend(DWORD invokeID, DWORD dwSwitchID);

// Completes the TAPI request of an entry in use (when it has one) with `result` (0 or a
// LINEERR_/PHONEERR_ code) and frees the entry. A free entry is left alone: a late answer
// completes nothing twice. An ID above 0x7FFF does nothing.
void asyncCompletion(DWORD invokeID, LONG result);

// The completion callback that provider initialisation received.
void SetAsyncCompletionProc(ASYNC_COMPLETION proc);
ASYNC_COMPLETION GetAsyncCompletionProc();

}  // namespace revi3de
