#pragma once
// The steps that every call-event handler shares: finding the station of an event by its
// monitor, taking the call slot, the MULAP appearance of a call, normalising device texts, the
// role of the station, the call data of the slot, announcing a new call, the reason rule and
// the closing dump. The handlers run on the dispatch thread with the engine lock held.
#include <cstddef>
#include <cstring>

#include "TSP/Revi_3de/csta/request_slots.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "platform/win_types.h"

namespace CSTA3V6 {
class CSTAMsg;
class CallControlEvents1;
class CallLinkageData;
class ConnectionID;
class CSTACommonArguments;
class MonitorCrossRefID;
}  // namespace CSTA3V6

namespace revi3de {

// The event causes the call events tell apart.
constexpr int kCallPickup = 11;
constexpr int kCampOn = 12;
constexpr int kRecall = 27;
constexpr int kRedirected = 28;
constexpr int kTransfer = 32;
constexpr int kDistributed = 38;
constexpr int kEnteringDistribution = 42;

// Sizes of the number fields of a call slot.
inline constexpr std::size_t kNumberSize = 80;

// Copies a number into a number field, cut to fit, always terminated.
inline void CutCopy(char (&field)[kNumberSize], LPCSTR value) {
  const std::size_t n = strnlen(value, kNumberSize - 1);
  std::memcpy(field, value, n);
  field[n] = '\0';
}

// The flag word of a station in the configuration store, by its store index (the nStn of the
// store's accessors). Reached through a hook so that tests can stand in for the store.
extern DWORD (*pfnStoreStationFlag)(DWORD nStn);
// The flag word of the event's station: the store entry the station table keeps for station
// iLine (0 when it has none).
DWORD StationFlagWord(DWORD iLine);
inline constexpr DWORD FLAG_ACD_AUTO = 4;
inline constexpr DWORD FLAG_KEEP_CALLER = 8;

// The number kinds, each false on a system that is not multi-node.
bool IsMultiNodeSystemConfigured();
bool IsStationNumber(LPCSTR number);
bool IsGroupNumber(LPCSTR number);
bool IsKnownNumber(LPCSTR number);
bool IsTrunkNumber(LPCSTR number);
bool IsTrunkOfTransport(LPCSTR number, DWORD transport);

// The call-control event of a cSTAEventReport invoke, with the monitor it names; null when the
// message is none.
const CSTA3V6::CallControlEvents1* CallControlEventOf(const CSTA3V6::CSTAMsg& message,
                                                      const CSTA3V6::MonitorCrossRefID** crossRef);

// C1: the station whose open line holds the event's monitor on switch dwSwitchID, found through
// the cross-reference map (as the other event reports find theirs), and whose switch is
// dwSwitchID (or unknown); MAX_STATIONS when none.
DWORD FindEventStation(const CSTA3V6::MonitorCrossRefID& crossRef, DWORD dwSwitchID);

// The station and line of an event, by its monitor.
struct EventTarget {
  DWORD iLine = MAX_STATIONS;
  LINE_STRUCTURE* line = nullptr;
};

// The call-control event that get picks from the message, with the station and line of its
// monitor in target; null when the message carries no such event or names no open line.
template <class Event, class Get>
const Event* EventOf(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID, Get get,
                     EventTarget* target) {
  const CSTA3V6::MonitorCrossRefID* crossRef = nullptr;
  const CSTA3V6::CallControlEvents1* events = CallControlEventOf(message, &crossRef);
  if (events == nullptr || crossRef == nullptr) return nullptr;
  const Event* e = get(*events);
  if (e == nullptr) return nullptr;
  target->iLine = FindEventStation(*crossRef, dwSwitchID);
  if (target->iLine >= MAX_STATIONS) return nullptr;
  target->line = provider.apLine[target->iLine];
  return target->line != nullptr ? e : nullptr;
}

// C2: the slot of the connection's call. The slot search with stateMask among the matching
// slots in use; else a free slot with the call ID written (TakeFreeCallSlot). When no slot is
// free the shortage is reported under the handler's name and MAX_CALLS returned. known tells
// whether a slot in use was found.
DWORD TakeCallSlot(LPCSTR handler, DWORD iLine, const CSTA3V6::ConnectionID* connection,
                   DWORD stateMask, bool* known, PreparedFor claim = PreparedFor::kNone);
// The first slot in use (neither free nor idle) with the connection's call ID, MAX_CALLS when
// none. skipConfMembers passes over the slots that are members of the line's conference.
DWORD FindUsedCallSlot(DWORD iLine, const CSTA3V6::ConnectionID* connection,
                       bool skipConfMembers = false);
// A free slot with the connection's call ID written: the prepared slot whose request's answer
// named this call, else the oldest slot waiting for a call of the kind `claim` names (a make
// call's or consultation's outgoing call, a pickup's call, a conference call: PreparedFor in
// engine/device_tables.h), else the lowest open one (no slot a request prepared is ever taken
// for another call); reports the shortage and gives MAX_CALLS when there is none. A call
// ID longer than a slot keeps is refused (traced under the handler's name) and takes no slot:
// MAX_CALLS.
// `besides` is a slot the same event took already for another call, which, still free until
// the event gives it a state, is not taken a second time.
DWORD TakeFreeCallSlot(LPCSTR handler, DWORD iLine, const CSTA3V6::ConnectionID* connection,
                       PreparedFor claim = PreparedFor::kNone, DWORD besides = MAX_CALLS);
// The lowest open slot (IsSlotOpen) other than a and b; MAX_CALLS when none.
DWORD LowestOpenSlotBesides(const LINE_STRUCTURE* line, DWORD a, DWORD b = MAX_CALLS);
void ReportNoFreeCallSlot(LPCSTR handler, DWORD iLine, DWORD dwSwitchID);
// False, with the refusal traced, when the connection's call ID is longer than a slot keeps.
bool CallIDFitsSlot(LPCSTR handler, DWORD iLine, const CSTA3V6::ConnectionID* connection);

// An index of the line (ActiveCall, ConsultCall, ConfCall, a conference member) that names a
// slot: not -1 and below MAX_CALLS.
inline bool IsSlotIndex(int index) { return index >= 0 && index < static_cast<int>(MAX_CALLS); }
inline bool IsSlotFree(const LINE_STRUCTURE* line, DWORD iCall) {
  return line->dwCallState[iCall] == CALLSTATE_FREE;
}

// C3 for Delivered (failedVariant false) and Failed (true): false when the event ends here.
bool RecordMulapAppearance(LPCSTR handler, DWORD iLine, DWORD iCall,
                           const CSTA3V6::ConnectionID* connection, bool failedVariant);
// Removing an appearance when a member leaves: false when another member still takes part and
// the event ends here.
bool RemoveMulapAppearance(LPCSTR handler, DWORD iLine, DWORD iCall,
                           const CSTA3V6::ConnectionID* connection);

// C4: a device text in SFR format becomes its DN part (MULAP line) or EXT part, in place.
void NormaliseDevice(const LINE_STRUCTURE* line, LPSTR text);
// C5: the normalised device of the connection is the station's number.
bool IsOwnDevice(DWORD iLine, const CSTA3V6::ConnectionID* connection);
// The station's number.
LPCSTR StationNumber(DWORD iLine);

// C6 a (with RELATEDCALLID on a multi-node system when message is set) and b.
void UpdateCallLinkage(LINE_STRUCTURE* line, DWORD iCall, const CSTA3V6::CallLinkageData* linkage,
                       bool message = true);
void UpdateThread(LINE_STRUCTURE* line, DWORD iCall, const CSTA3V6::CallLinkageData* linkage);
// C6 a with RELATEDCALLID on every system (a conference taken apart).
void UpdateCallLinkageAlways(LINE_STRUCTURE* line, DWORD iCall,
                             const CSTA3V6::CallLinkageData* linkage);
// C6 c, d and e.
void UpdatePartner(LINE_STRUCTURE* line, DWORD iCall,
                   const CSTA3V6::CSTACommonArguments* extensions);

// The line messages.
void SendLineMessage(LINE_STRUCTURE* line, HTAPICALL htCall, DWORD msg, DWORD_PTR p1, DWORD_PTR p2,
                     DWORD_PTR p3);
// LINE_CALLINFO(state) for the slot; nothing for a slot without a call handle of TAPI.
void CallInfo(LINE_STRUCTURE* line, DWORD iCall, DWORD infoState);
// SetCallState with the slot's htCall. A free slot without one is a new call, announced to
// TAPI in this very slot (C7's LINE_NEWCALL and count messages) before its state is set.
// False when the slot is still free afterwards (TAPI refused the new call): the values the event
// wrote into it are cleared again, so that nothing of the refused call shows in a later one.
bool SetSlotState(LINE_STRUCTURE* line, DWORD iCall, DWORD state, DWORD_PTR mode);

// C7 for a newly taken slot: LINE_NEWCALL with the slot's handle, then the tick count and the
// four count messages. False when TAPI refused the call; the slot is then cleared and free.
bool AnnounceNewCall(LINE_STRUCTURE* line, DWORD iCall);
// C7 steps 1 and 2 again for a known call.
void ReannounceCall(LINE_STRUCTURE* line, DWORD iCall);
// C7 step 4: the call information batch of a new call.
void CallInfoBatch(LINE_STRUCTURE* line, DWORD iCall, bool withTrunk);

// C9: sets the reason and reports it when it changes.
void SetReason(LINE_STRUCTURE* line, DWORD iCall, DWORD reason);
// What the cause of an offering event says of the call: a redirection or distribution, or a
// transfer, gives its reason; entering a distribution makes it one that cannot be answered.
// False for any other cause, which is left to the caller.
bool OfferedCallCause(LINE_STRUCTURE* line, DWORD iCall, int cause);
// A known call offered again at the station, by the event's cause: a recall makes it the active
// call and a reminder, a redirection, distribution or transfer gives its reason, entering a
// distribution makes it one that cannot be answered, any other cause one that can. The slot is
// then offering in the given mode.
void OfferKnownCallByCause(LINE_STRUCTURE* line, DWORD iCall, int cause, DWORD offeringMode);
// Sets the origin and reports it when it changes and message is set.
void SetOrigin(LINE_STRUCTURE* line, DWORD iCall, DWORD origin, bool message = true);

// C10: the slot's dump to the live debug trace. A slot that the event took but that did not
// become a call (still free and not prepared by a request of the station) is cleared again.
void DumpCallSlot(DWORD iLine, DWORD iCall);
void ReleaseUnusedCallSlot(LINE_STRUCTURE* line, DWORD iCall);

// A debug trace line "Revi_3de: <level>, <handler>, <text>\n".
void TraceHandler(LPCSTR level, LPCSTR handler, LPCSTR text);

}  // namespace revi3de
