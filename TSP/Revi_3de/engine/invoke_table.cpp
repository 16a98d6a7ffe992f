/*
 * Draws the invoke IDs of outgoing CSTA requests and remembers, per ID, what the request was for
 * until an answer, a failure or a reset frees the entry. An invoke normally passes through in this
 * order: GetNextInvokeID draws the ID, NoteInvokeSwitch stores its switch, RecordInvokeIDtable
 * fills the entry, the send report restarts its tick count, and asyncCompletion completes the TAPI
 * request and frees the entry. Drawing reserves nothing, since an entry counts as in use only once
 * it is recorded. The counter, the hold times, the callback and the table are shared by all
 * threads under the engine lock.
 */
#include "TSP/Revi_3de/engine/invoke_table.h"

#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/request_completion.h"
#include "platform/clock.h"

namespace revi3de {

namespace {

DWORD g_invokeIDCounter = 0;  // guarded by the engine lock
// Per ID, the tick count until which a timed-out ID is not drawn (0: not held); guarded by the
// engine lock.
DWORD g_heldUntil[INVOKEIDTABLE_SIZE];

// The signed difference stays right when the 32-bit tick count wraps: until = 0x10 and now =
// 0xFFFFFFF0 give 32, so the ID is still held. An expired hold is set to 0 at once, because after
// half the tick range it would look like a future time again.
bool IsHeld(DWORD id, DWORD now) {
  const DWORD until = g_heldUntil[id];
  if (until == 0) return false;
  if (static_cast<int32_t>(until - now) > 0) return true;
  g_heldUntil[id] = 0;
  return false;
}
ASYNC_COMPLETION g_completionProc = nullptr;

// The values follow the member order of INVOKEIDTABLE_ENTRY, so a member that is added or moved
// there needs a change here too.
constexpr INVOKEIDTABLE_ENTRY kFreeEntry = {
    0, 0, 0, 0, INVOKE_NONE_LINEPHONE, 0, 0, SWITCHID_UNKNOWN};

// Wraps 0x7FFF to 1 and also brings back any start value that SetInvokeIDCounter stored unchecked:
// 0xFFFFFFFF + 1 overflows to 0 and gives 1.
DWORD Following(DWORD id) {
  const DWORD next = id + 1;
  return (next > INVOKEID_MAX || next == 0) ? 1 : next;
}

void Trace(LPCSTR text) { DebugTrace(text); }

// The line whose slots the request of an entry in use may hold: make call, the pickups,
// consultation and conference prepare slots; nullptr for every other entry.
LINE_STRUCTURE* LineOfSlotRequest(const INVOKEIDTABLE_ENTRY& entry) {
  // dwLinePhone indexes apLine only for line requests; the range check stops values that are no
  // station index. The result can still be nullptr for a matching operation, when the station has
  // no line record.
  if (!entry.bInUse || entry.bPhone != 0 || entry.dwLinePhone >= MAX_STATIONS) return nullptr;
  switch (entry.operation_value) {
    case 6:    // conferenceCall
    case 7:    // consultationCall
    case 10:   // makeCall
    case 220:  // directedPickupCall
    case 221:  // groupPickupCall
      return provider.apLine[entry.dwLinePhone];
    default:
      return nullptr;
  }
}

// The table is free from module load on, before provider initialisation resets it again.
struct FreeAtLoad {
  FreeAtLoad() {
    for (INVOKEIDTABLE_ENTRY& entry : provider.InvokeIDtable) entry = kFreeEntry;
  }
} g_freeAtLoad;

}  // namespace

DWORD GetNextInvokeID() {
  EngineLock lock;
  DWORD candidate = g_invokeIDCounter;
  const DWORD now = GetTickCount();
  // Tries each ID at most once, starting after the one drawn last. With the counter at 5, ID 6 in
  // use and ID 7 held, the result is 8.
  for (DWORD tried = 0; tried < INVOKEID_MAX; ++tried) {
    candidate = Following(candidate);
    if (!provider.InvokeIDtable[candidate].bInUse && !IsHeld(candidate, now)) {
      g_invokeIDCounter = candidate;
      return candidate;
    }
  }
  // Also reached when the IDs not in use are all held. The counter still moves on, so repeated
  // calls here return different IDs.
  g_invokeIDCounter = Following(g_invokeIDCounter);
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text,
              "\nRevi_3de.TSP: GetNextInvokeID, every invoke ID is in use, invokeID = %lu is "
              "drawn again\n",
              g_invokeIDCounter);
  Trace(text);
  return g_invokeIDCounter;
}

void HoldInvokeIDAfterTimeOut(DWORD invokeID, DWORD holdMs) {
  if (!IsInvokeReqId(invokeID)) return;
  EngineLock lock;
  const DWORD until = GetTickCount() + holdMs;
  // 0 would mean "not held", so a sum that wraps to exactly 0 is stored as 1, one millisecond
  // later.
  g_heldUntil[invokeID] = until == 0 ? 1 : until;
}

void SetInvokeIDCounter(DWORD value) {
  EngineLock lock;
  g_invokeIDCounter = value;
}

void ResetWholeInvokeIDtable() {
  EngineLock lock;
  // Entries are dropped without completing their requests or ending their slot requests. The
  // counter is kept, so numbering goes on after the reset.
  for (INVOKEIDTABLE_ENTRY& entry : provider.InvokeIDtable) entry = kFreeEntry;
  for (DWORD& until : g_heldUntil) until = 0;
  ResetTapiRequestCompletions();
}

void reset_invokeIDtable(DWORD invokeID) {
  if (invokeID > INVOKEID_MAX) return;
  EngineLock lock;
  // A request that ends gives up the slots it prepared (whatever ended it).
  INVOKEIDTABLE_ENTRY& entry = provider.InvokeIDtable[invokeID];
  // Must run before the entry is freed, because LineOfSlotRequest reads the operation and the line
  // from it.
  if (LINE_STRUCTURE* line = LineOfSlotRequest(entry)) EndSlotRequest(line, invokeID, false);
  entry = kFreeEntry;
}

void RecordInvokeIDtable(DWORD invokeID, int32_t operationValue, DWORD dwRequestID,
                         DWORD dwLinePhone, DWORD dwRequestedFeature, DWORD bPhone) {
  if (!IsInvokeReqId(invokeID)) return;
  EngineLock lock;
  // Passes on the switch already in the entry, so NoteInvokeSwitch has to come first; a freed
  // entry would give SWITCHID_UNKNOWN.
  RecordInvokeIDtable(invokeID, provider.InvokeIDtable[invokeID].dwSwitchID, operationValue,
                      dwRequestID, dwLinePhone, dwRequestedFeature, bPhone);
}

void RecordInvokeIDtable(DWORD invokeID, DWORD dwSwitchID, int32_t operationValue,
                         DWORD dwRequestID, DWORD dwLinePhone, DWORD dwRequestedFeature,
                         DWORD bPhone) {
  if (!IsInvokeReqId(invokeID)) return;
  EngineLock lock;
  INVOKEIDTABLE_ENTRY& entry = provider.InvokeIDtable[invokeID];
  entry.bInUse = 1;
  entry.operation_value = operationValue;
  entry.dwInvokeTickCount = GetTickCount();
  entry.dwRequestID = dwRequestID;
  entry.dwLinePhone = dwLinePhone;
  entry.dwRequestedFeature = dwRequestedFeature;
  entry.bPhone = bPhone;
  entry.dwSwitchID = dwSwitchID;
  // For generateDigits, dwRequestID is the application's end-to-end ID, so it must not be noted as
  // a pending TAPI request.
  if (operationValue != kOperationGenerateDigits) NoteTapiRequestPending(dwRequestID);
}

void NoteInvokeSwitch(DWORD invokeID, DWORD dwSwitchID) {
  if (!IsInvokeReqId(invokeID)) return;
  EngineLock lock;
  // Written without a look at bInUse, because the message is sent before the caller of the builder
  // records the ID.
  provider.InvokeIDtable[invokeID].dwSwitchID = dwSwitchID;
}

INVOKEIDTABLE_ENTRY* FindInvokeIDtableEntry(DWORD invokeID, DWORD dwSwitchID) {
  if (!IsInvokeReqId(invokeID)) return nullptr;
  EngineLock lock;
  INVOKEIDTABLE_ENTRY& entry = provider.InvokeIDtable[invokeID];
  if (!entry.bInUse || entry.dwSwitchID != dwSwitchID) return nullptr;
  return &entry;
}

void ResetInvokeIDtableTickCountOnSend(DWORD invokeID) {
  if (invokeID > INVOKEID_MAX) return;
  EngineLock lock;
  INVOKEIDTABLE_ENTRY& entry = provider.InvokeIDtable[invokeID];
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text,
              "\nRevi_3de.TSP: ResetInvokeIDtableTickCountOnSend, invokeID = %lu, dwLinePhone = "
              "%lu, operation_value = %lu, dwRequestedFeature = %08lxH, dwRequestID = %08lxH, "
              "old dwInvokeTickCount = %lu\n",
              invokeID, entry.dwLinePhone, static_cast<DWORD>(entry.operation_value),
              entry.dwRequestedFeature, entry.dwRequestID, entry.dwInvokeTickCount);
  Trace(text);
  entry.dwInvokeTickCount = GetTickCount();
  wsprintf_PS(text,
              "\nRevi_3de.TSP: ResetInvokeIDtableTickCountOnSend, invokeID = %lu, new "
              "dwInvokeTickCount = %lu\n",
              invokeID, entry.dwInvokeTickCount);
  Trace(text);
}

void ResetInvokeIDtableTickCountOnSend(DWORD invokeID, DWORD dwSwitchID) {
  if (invokeID > INVOKEID_MAX) return;
  EngineLock lock;
  const DWORD owner = provider.InvokeIDtable[invokeID].dwSwitchID;
  // An entry with no known switch is accepted; with owner 0, a report from switch 1 leaves the
  // tick count alone.
  if (owner != SWITCHID_UNKNOWN && owner != dwSwitchID) return;
  ResetInvokeIDtableTickCountOnSend(invokeID);
}

void asyncCompletion(DWORD invokeID, LONG result) {
  if (invokeID > INVOKEID_MAX) return;
  EngineLock lock;
  INVOKEIDTABLE_ENTRY& entry = provider.InvokeIDtable[invokeID];
  if (!entry.bInUse) return;
  // Without a request ID or a callback nothing is completed, yet the slots are given up and the
  // entry is freed below.
  if (entry.dwRequestID > 0 && g_completionProc != nullptr) {
    if (entry.operation_value == kOperationGenerateDigits) {
      // dwRequestID holds the application's end-to-end ID here, which is no request of TAPI.
      char text[kFormatMaxChars + 1];
      wsprintf_PS(text,
                  "\nRevi_3de.TSP: asyncCompletion, invokeID = %lu is a generateDigits with "
                  "dwEndToEndID = %08lxH, no request is completed\n",
                  invokeID, entry.dwRequestID);
      Trace(text);
    } else {
      CompleteTapiRequest(entry.dwRequestID, result, g_completionProc);
    }
  }
  // The request gives up the slots it prepared; TAPI gives up the call of a failed request, so
  // a slot prepared for it and still free is freed.
  if (LINE_STRUCTURE* line = LineOfSlotRequest(entry)) EndSlotRequest(line, invokeID, result != 0);
  // Freed last, since the completion and the slot lookup above still read the entry.
  entry = kFreeEntry;
}

void SetAsyncCompletionProc(ASYNC_COMPLETION proc) {
  EngineLock lock;
  g_completionProc = proc;
}

ASYNC_COMPLETION GetAsyncCompletionProc() {
  EngineLock lock;
  return g_completionProc;
}

}  // namespace revi3de
