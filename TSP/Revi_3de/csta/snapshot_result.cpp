// The result of a device snapshot: the calls the switch knows at a station, each with its call
// ID and local state. After a monitor start (the initial query) it rebuilds the calls that the
// line does not know yet; for the garbage collection's check it confirms the line's calls, keeps
// their call data alive and sets the calls to idle that the switch no longer reports.
#include <cstring>
#include <string>

#include "TSP/Revi_3de/csta/call_events_common.h"
#include "TSP/Revi_3de/csta/call_slot_helpers.h"
#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/csta/device_strings.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/csta/receive_handlers.h"
#include "TSP/Revi_3de/csta/result_entry.h"
#include "TSP/Revi_3de/engine/send_path.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_common_arguments.h"
#include "csta/asn1/csta_connection_states.h"
#include "csta/asn1/csta_media_routeing_snapshot_services.h"
#include "csta/asn1/csta_status_reporting.h"
#include "csta/private/dozudez_private_data.h"
#include "platform/event_log.h"

namespace revi3de {

using namespace CSTA3V6;

namespace {

constexpr LPCSTR kHandler = "C3_OnROSE_result_SnapshotDevice";
// These two values are compared with dwRequestedFeature of the entry and choose between rebuilding
// calls and checking them, so they must match what the sender of the snapshot stored there.
constexpr DWORD REQUESTED_FEATURE_STATUSQUERY_INITIAL = 0x100;
constexpr DWORD REQUESTED_FEATURE_STATUSQUERY_GARBAGE = 0x200;
// Must equal the constant of the same name in the result handlers: one side takes the line out of
// service in this mode, the other puts it back.
constexpr DWORD kEstablishModeLineDevState = 2;
constexpr DWORD kEventInService = 4049;
constexpr DWORD kEventInvalidCallState = 1007;

// The call state a snapshot entry gives a call, when it gives one.
struct SnapshotState {
  // False means that there is no call to announce. That differs from LINECALLSTATE_UNKNOWN, which
  // is a state like any other and does lead to a call.
  bool set = false;
  DWORD state = 0;
  DWORD mode = 0;
};

SnapshotState State(DWORD state, DWORD mode = 0) { return {true, state, mode}; }

// The values above 15 combine two connection states, numbered as in FromCompound: the low four
// bits hold the station's own, the next four the other side's. For example, 35 is 2 * 16 + 3,
// connected here and alerting there, hence ringback; 50 is 3 * 16 + 2, alerting here and connected
// there, hence offering.
SnapshotState FromSimple(int32_t value) {
  switch (value) {
    case 0:  // callNull
      return {};
    case 1:  // callPending
      return State(LINECALLSTATE_DIALTONE);
    case 3:  // callOriginated
      return State(LINECALLSTATE_PROCEEDING);
    case 35:  // callDelivered
    case 83:  // callQueued
      return State(LINECALLSTATE_RINGBACK);
    case 36:  // callDeliveredHeld
    case 52:  // callEstablishedHeld
    case 84:  // callQueuedHeld
      return State(LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVEHELD);
    case 50:  // callReceived
    case 66:  // callReceivedOnHold
      return State(LINECALLSTATE_OFFERING, LINEOFFERINGMODE_ACTIVE);
    case 51:  // callEstablished
      return State(LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED);
    case 67:  // callEstablishedOnHold
      return State(LINECALLSTATE_ONHOLD);
    case 99:  // callFailed
      return State(LINECALLSTATE_DISCONNECTED);
    case 100:  // callFailedHeld
      return State(LINECALLSTATE_BUSY);
    default:
      // A value without a case still gives a call, only one of unknown state.
      return State(LINECALLSTATE_UNKNOWN);
  }
}

// The first local connection state of a compound state; -1 when the list is empty.
int32_t FirstCompound(const CallState& callState) {
  const AsnList<LocalConnectionState>* list = callState.get_compoundCallState();
  // -1 keeps a missing state apart from 0. Both give no call in FromCompound, but only 0 makes
  // SaysNoCall true and so lets the clean-up end the calls of the line.
  if (list == nullptr || list->Count() == 0 || list->At(0) == nullptr) return -1;
  return static_cast<int32_t>(*list->At(0));
}

SnapshotState FromCompound(int32_t first, DWORD origin) {
  switch (first) {
    case 1:  // initiated
      return State(LINECALLSTATE_DIALTONE);
    case 2:  // alerting
    case 5:  // queued
      // Alerting alone does not tell who is calling, so the origin decides: an outbound call is
      // ringing at the other end, an inbound one is offered here. Without a known origin the state
      // stays unknown.
      if (origin == LINECALLORIGIN_OUTBOUND) return State(LINECALLSTATE_RINGBACK);
      if (origin == LINECALLORIGIN_INBOUND) {
        return State(LINECALLSTATE_OFFERING, LINEOFFERINGMODE_ACTIVE);
      }
      return State(LINECALLSTATE_UNKNOWN);
    case 3:  // connected
      return State(LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED);
    case 4:  // hold
      return State(LINECALLSTATE_UNKNOWN);
    case 6:  // fail
      return State(origin == LINECALLORIGIN_OUTBOUND ? LINECALLSTATE_BUSY
                                                     : LINECALLSTATE_UNKNOWN);
    default:  // null, above 6, none
      return {};
  }
}

SnapshotState StateOf(const CallState* callState, DWORD origin) {
  // An entry without a state still reports a call, so it is announced as unknown rather than
  // skipped.
  if (callState == nullptr) return State(LINECALLSTATE_UNKNOWN);
  switch (callState->choiceId) {
    case CallState::simpleCallStateCid: {
      const SimpleCallState* simple = callState->get_simpleCallState();
      return simple == nullptr ? SnapshotState{} : FromSimple(static_cast<int32_t>(*simple));
    }
    case CallState::compoundCallStateCid:
      return FromCompound(FirstCompound(*callState), origin);
    default:
      return State(LINECALLSTATE_UNKNOWN);
  }
}

// The state says the station has no call: simple callNull, or compound with a first state null.
bool SaysNoCall(const CallState* callState) {
  // A missing state is no statement that the call is gone, so it must not trigger the clean-up.
  if (callState == nullptr) return false;
  if (callState->choiceId == CallState::simpleCallStateCid) {
    const SimpleCallState* simple = callState->get_simpleCallState();
    return simple != nullptr && static_cast<int32_t>(*simple) == 0;
  }
  return callState->choiceId == CallState::compoundCallStateCid && FirstCompound(*callState) == 0;
}

// Reads the state without a null check: call it only after SaysNoCall has returned true for the
// same state.
LPCSTR NoCallCause(const CallState* callState) {
  return callState->choiceId == CallState::simpleCallStateCid ? "SimpleCallState::callNull"
                                                               : "LocalConnectionState::null";
}

void Trace(LPCSTR text) {
  DebugTrace((std::string("\nRevi_3de.TSP: ") + kHandler + ", " + text + "\n\n").c_str());
}

bool SameCall(const LINE_STRUCTURE* line, DWORD k, const ConnectionID* connection) {
  // The slot keeps its call ID as plain bytes and a length; they are put into an AsnOcts because
  // the comparison takes that type.
  AsnOcts callID;
  callID.Set(line->localCallID[k].data, line->localCallID[k].length);
  return C3_compare_Connection_Call(&callID, connection) != FALSE;
}

void Appearance(DWORD iLine, DWORD k, const ConnectionID* connection) {
  char device[kNumberSize] = "";
  C3_strcpy_Connection_Device(device, sizeof device, connection);
  // Devices in any other format are not recorded as appearances.
  if (!C3_is_SFR_format(device)) return;
  // Both the empty list and the unknown device lead to the same add; the cases are separate only
  // for their trace texts. A device already in the list is not added twice.
  if (C3_is_aszMULAPconnectionList_empty(iLine, k)) {
    C3_add_SFR_format_EXT_to_aszMULAPconnectionList(iLine, k, device);
    DebugTrace("Revi_3de: INFO, C3_OnROSE_result_SnapshotDevice, 1st appearance added\n");
  } else if (C3_is_SFR_format_EXT_in_aszMULAPconnectionList(iLine, k, device)) {
    DebugTrace("Revi_3de: INFO, C3_OnROSE_result_SnapshotDevice, already known appearance\n");
  } else {
    C3_add_SFR_format_EXT_to_aszMULAPconnectionList(iLine, k, device);
    DebugTrace("Revi_3de: INFO, C3_OnROSE_result_SnapshotDevice, additional appearance added\n");
  }
}

// The slots that the PrivSDConnectionID elements of one result hold for their call IDs. A
// held slot that no entry of the snapshot turns into a call is given back when the result is
// done with, so no call ID or origin of it stays behind in a free slot.
class HeldSlots {
 public:
  explicit HeldSlots(LINE_STRUCTURE* line) : line_(line) {}
  ~HeldSlots() {
    for (DWORD k = 0; k < MAX_CALLS; ++k) {
      // A slot is given back only if it is both marked as held and still open. A slot that has
      // become a call was released before, so its call is not freed here.
      if (held_[k] && IsSlotOpen(line_, k)) FreeCallSlot(line_, k);
    }
  }
  HeldSlots(const HeldSlots&) = delete;
  HeldSlots& operator=(const HeldSlots&) = delete;

  // The lowest free slot that no request prepared and no element holds; MAX_CALLS when none.
  DWORD FirstFree() const {
    for (DWORD k = 0; k < MAX_CALLS; ++k) {
      // The mark matters because a held slot still counts as open: without it, two elements of one
      // result would get the same slot.
      if (IsSlotOpen(line_, k) && !held_[k]) return k;
    }
    return MAX_CALLS;
  }
  // The held slot that waits for the connection's call; MAX_CALLS when none.
  DWORD HeldFor(const ConnectionID* connection) const {
    for (DWORD k = 0; k < MAX_CALLS; ++k) {
      if (held_[k] && IsSlotFree(line_, k) && SameCall(line_, k, connection)) return k;
    }
    return MAX_CALLS;
  }
  void Hold(DWORD k) { held_[k] = true; }
  void Release(DWORD k) { held_[k] = false; }

 private:
  LINE_STRUCTURE* line_;
  bool held_[MAX_CALLS] = {};
};

// No free slot is left: reported, and the rest of the result is dropped.
void MaxCalls(DWORD iLine, DWORD invokeID) {
  // Frees the invoke entry, so a caller must return right afterwards without using the entry or
  // freeing it again.
  ReportNoFreeCallSlot(kHandler, iLine, provider.adwSwitchID[iLine]);
  reset_invokeIDtable(invokeID);
}

// nullptr when there is no result or it holds the other alternative of the choice. That is not the
// same as an empty list, which the clean-up takes as a report of no calls.
const AsnList<SnapshotDeviceResponseInfo>* SnapshotData(const SnapshotDeviceResult* r) {
  if (r == nullptr || r->crossRefIDorSnapshotData == nullptr) return nullptr;
  return r->crossRefIDorSnapshotData->get_snapshotData();
}

// Works in two passes. The private elements come first and reserve a slot for each call ID
// together with its direction; then the snapshot entries look up their slots by call ID. For
// example, an element with route incoming sets slot 0 to inbound, and the entry of that call, with
// alerting as its first compound state, becomes an offering call. The reverse order would lose the
// direction.
void Initial(const Pending& p, const SnapshotDeviceResult* r, DWORD dwSwitchID) {
  LINE_STRUCTURE* line = p.line;
  const DWORD iLine = p.station;
  // Created before the first return, so that unused reservations are given back on every way out.
  HeldSlots held(line);
  if (const DozudezPrivateDataElementList* elements = PrivateElementsOf(r ? r->extensions : nullptr)) {
    for (int i = 0; i < elements->Count(); ++i) {
      const DozudezPrivateDataElement* e = elements->At(i);
      if (e == nullptr) continue;
      char text[kFormatMaxChars + 1];
      // The queue length is only traced here; the garbage collection's check is what uses it.
      if (const AsnInt* length = e->callQLen()) {
        wsprintf_PS(text,
                    "\nRevi_3de.TSP: C3_OnROSE_result_SnapshotDevice, PrivCallQLen: element: %i,  "
                    "PrivCallQLen: %li\n\n",
                    static_cast<DWORD>(i), static_cast<DWORD>(static_cast<int32_t>(*length)));
        DebugTrace(text);
      } else if (const PrivSDConnectionID* sd = e->sdConnectionID()) {
        const DWORD k = held.FirstFree();
        if (k == MAX_CALLS) {
          MaxCalls(iLine, p.invokeID);
          return;
        }
        // Marked before the next element asks for a free slot.
        held.Hold(k);
        C3_copy_Octets_to_holder(line->localCallIDBuffer[k], &line->localCallID[k].length,
                                 CALLID_SIZE, &sd->callID, kHandler);
        // Follows each write of a slot's call ID in this function; keep the two steps together.
        NoteCallKey(line, k);
        const int32_t route = static_cast<int32_t>(sd->route);
        // Any other route leaves the origin of the slot unchanged.
        if (route == PrivSDConnectionID::incoming) line->dwOrigin[k] = LINECALLORIGIN_INBOUND;
        if (route == PrivSDConnectionID::outgoing) line->dwOrigin[k] = LINECALLORIGIN_OUTBOUND;
        const std::string hex = BytesToHexString(sd->callID.data, sd->callID.length);
        wsprintf_PS(text,
                    "\nRevi_3de.TSP: C3_OnROSE_result_SnapshotDevice, PrivSDConnectionID: element: "
                    "%i,  len: %i,  callID: %s,  route: %i\n\n",
                    static_cast<DWORD>(i), static_cast<DWORD>(sd->callID.length), hex.c_str(),
                    static_cast<DWORD>(route));
        DebugTrace(text);
      } else {
        Trace("other PrivXXX-choiceId found, skipped");
      }
    }
  }
  if (const AsnList<SnapshotDeviceResponseInfo>* data = SnapshotData(r)) {
    for (int i = 0; i < data->Count(); ++i) {
      const SnapshotDeviceResponseInfo* info = data->At(i);
      if (info == nullptr) continue;
      const ConnectionID* connection = info->connectionIdentifier;
      // An entry of another device ends the whole result: the entry is freed, the remaining calls
      // are dropped, and neither the in-service step nor bInitialQueryDone is reached. Calls
      // announced from earlier entries remain.
      if (!IsOwnDevice(iLine, connection)) {
        reset_invokeIDtable(p.invokeID);
        return;
      }
      DWORD known = MAX_CALLS;
      for (DWORD k = 0; k < MAX_CALLS && known == MAX_CALLS; ++k) {
        // Free slots are passed over because a slot reserved above already carries the same call
        // ID without being a call yet.
        if (!IsSlotFree(line, k) && SameCall(line, k, connection)) known = k;
      }
      if (known < MAX_CALLS) {
        // The line knows this call already, so its state is left alone and only the appearance is
        // noted.
        Appearance(iLine, known, connection);
        continue;
      }
      DWORD k = held.HeldFor(connection);
      if (k < MAX_CALLS) {
        Trace("corresponding DozudezPrivateDataElement found");
      } else {
        DebugTrace(
            "\nRevi_3de.TSP: WARNING, C3_OnROSE_result_SnapshotDevice, NO corresponding "
            "DozudezPrivateDataElement found\n\n");
        k = held.FirstFree();
        if (k == MAX_CALLS) {
          MaxCalls(iLine, p.invokeID);
          return;
        }
      }
      // Worked out before the announcement, with the origin that the private element stored in
      // this slot.
      const SnapshotState s = StateOf(info->localCallState, line->dwOrigin[k]);
      // If the slot was reserved it stays marked, so the destructor gives it back together with
      // its call ID and origin.
      if (!s.set) continue;
      // The call is announced in the slot chosen for it, with the call ID it holds already.
      C3_copy_Connection_Call(line->localCallIDBuffer[k], &line->localCallID[k].length,
                              CALLID_SIZE, connection);
      NoteCallKey(line, k);
      // From here on the slot belongs to the call and the destructor must leave it alone.
      held.Release(k);
      // The state is set only if the announcement succeeded. If either step fails, the appearance
      // and call information are skipped and the next entry is taken.
      if (!AnnounceNewCall(line, k) || !SetSlotState(line, k, s.state, s.mode)) continue;
      Appearance(iLine, k, connection);
      CallInfo(line, k, LINECALLINFOSTATE_CALLID);
      const DWORD origin = line->dwOrigin[k];
      // The origin is announced only when it is one of the two directions; otherwise there is
      // nothing to report.
      if (origin == LINECALLORIGIN_OUTBOUND || origin == LINECALLORIGIN_INBOUND) {
        CallInfo(line, k, LINECALLINFOSTATE_ORIGIN);
      }
    }
  }
  // Only the change from 0 to 1 is announced, so a repeated initial query of a line in service
  // sends no further messages.
  if (dadi32Config.dwEstablishCSTAMode == kEstablishModeLineDevState && line->bInService == 0) {
    line->bInService = 1;
    SendLineMessage(line, nullptr, LINE_LINEDEVSTATE, LINEDEVSTATE_INSERVICE, 0, 0);
    const DWORD device = provider.adwDeviceIDLine[iLine];
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text,
                "\n\nRevi_3de.TSP: INFO, C3_OnROSE_result_SnapshotDevice, In-Service of DeviceID = "
                "\"%s\", dwDevice = %08lxH (%ld) \n\n",
                StationNumber(iLine), device, device);
    DebugTrace(text);
    wsprintf_PS(text, "\"%s\" in C3_OnROSE_result_SnapshotDevice", StationNumber(iLine));
    ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_INFORMATION_TYPE, CAT_STATUS,
                   kEventInService, text, sizeof dwSwitchID, &dwSwitchID);
    SendLineMessage(line, nullptr, LINE_ADDRESSSTATE, 0, LINEADDRESSSTATE_INUSEONE, 0);
  }
  // Also reached when the result held no usable data: the query counts as done once it was
  // answered.
  line->bInitialQueryDone = 1;
  reset_invokeIDtable(p.invokeID);
}

// A slot whose call the clean-up may set to idle: in use, not idle, not of an exempt state.
bool Active(const LINE_STRUCTURE* line, DWORD k) {
  const DWORD state = line->dwCallState[k];
  // The exempt states are a bit mask, as each TAPI call state is a bit of its own. A mask of 0x500
  // would spare connected (0x100) and on-hold (0x400) calls.
  return state != CALLSTATE_FREE && state != LINECALLSTATE_IDLE &&
         (state & dadi32Config.dwSnapshotExemptCallStates) == 0;
}

void SetIdle(LINE_STRUCTURE* line, DWORD iLine, DWORD k, LPCSTR cause) {
  // Dumped before the state changes, so that the trace and the event show the slot as it was
  // found.
  char dump[DUMP_BUFFER_SIZE] = "";
  Dump_call_slot_entry(dump, iLine, k);
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text,
              "\nRevi_3de.TSP: ERROR, C3_OnROSE_result_SnapshotDevice, GarbageCollection, Invalid "
              "Call State set to Idle (%s),%s",
              cause, static_cast<LPCSTR>(dump));
  DebugTrace(text);
  wsprintf_PS(text, "Invalid Call State set to Idle (%s),%s", cause, static_cast<LPCSTR>(dump));
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_WARNING_TYPE, CAT_CONSISTENCY_CHECK,
                 kEventInvalidCallState, text, sizeof iLine, &iLine);
  SetCallState(line, LINECALLSTATE_IDLE, 0, line->htCall[k]);
}

void ForgetConference(LINE_STRUCTURE* line) {
  // -1 stands for no slot; 0 would name the first one.
  line->ConfCall = -1;
  for (int& member : line->aConfMemberCall) member = -1;
}

void IdleAllActive(LINE_STRUCTURE* line, DWORD iLine, LPCSTR cause) {
  for (DWORD k = 0; k < MAX_CALLS; ++k) {
    if (Active(line, k)) SetIdle(line, iLine, k, cause);
  }
  // Cleared even if exempt calls were left standing above.
  line->ConsultCall = -1;
  ForgetConference(line);
}

// The call data of a confirmed call stays alive until the next check.
void ConfirmCallData(const LINE_STRUCTURE* line, DWORD iLine, DWORD k) {
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text,
              "\n\nRevi_3de.TSP: C3_OnROSE_result_SnapshotDevice, CLIST Tracking, "
              "globalcall_clist_all_nodes.GetCount() = %lu\n\n",
              static_cast<DWORD>(globalcall_clist_all_nodes.size()));
  DebugTrace(text);
  GLOBALCALL_CLIST_ENTRY* entry = FindCallData(line, k);
  // An entry with neither data nor a size has nothing to keep, so it is not marked.
  if (entry == nullptr || (entry->lpCallData == nullptr && entry->dwCallDataSize == 0)) return;
  entry->bValidCallData = TRUE;
  wsprintf_PS(text,
              "\n\nRevi_3de.TSP: C3_OnROSE_result_SnapshotDevice, CLIST Tracking, valid CallData "
              "found, Line: %u, Call: %u, setting ->bValidCallData to TRUE\n\n",
              iLine, k);
  DebugTrace(text);
}

// Compares the calls of the line with those the switch reports and ends the ones that are missing,
// but only if the report looks complete. No new calls are created here, and unknown entries of the
// snapshot are ignored.
void Garbage(const Pending& p, const SnapshotDeviceResult* r) {
  LINE_STRUCTURE* line = p.line;
  const DWORD iLine = p.station;
  // Stays -1 when no element gives a queue length, which rules out the search for missing calls
  // below.
  long expected = -1;
  if (const DozudezPrivateDataElementList* elements = PrivateElementsOf(r ? r->extensions : nullptr)) {
    for (int i = 0; i < elements->Count(); ++i) {
      const DozudezPrivateDataElement* e = elements->At(i);
      if (e == nullptr) continue;
      if (const AsnInt* length = e->callQLen()) {
        expected = static_cast<int32_t>(*length);
      } else if (e->sdConnectionID() == nullptr) {
        Trace("other PrivXXX-choiceId found, skipped");
      }
    }
  }
  const AsnList<SnapshotDeviceResponseInfo>* data = SnapshotData(r);
  // Holds for this result only; a slot that no entry matches stays false and may be set to idle
  // below.
  bool confirmed[MAX_CALLS] = {};
  if (data != nullptr) {
    for (int i = 0; i < data->Count(); ++i) {
      const SnapshotDeviceResponseInfo* info = data->At(i);
      if (info == nullptr) continue;
      // Nothing is concluded from a list that contains another device, so the search for missing
      // calls is not reached.
      if (!IsOwnDevice(iLine, info->connectionIdentifier)) {
        reset_invokeIDtable(p.invokeID);
        return;
      }
      for (DWORD k = 0; k < MAX_CALLS; ++k) {
        // The loop does not stop at the first match: every slot in use with this call ID is
        // confirmed.
        if (IsSlotFree(line, k) || !SameCall(line, k, info->connectionIdentifier)) continue;
        confirmed[k] = true;
        ConfirmCallData(line, iLine, k);
      }
      if (SaysNoCall(info->localCallState)) {
        // A single entry that reports no call ends all active calls of the line, including those
        // confirmed by earlier entries.
        IdleAllActive(line, iLine, NoCallCause(info->localCallState));
      }
    }
    const long count = data->Count();
    if (count == 0) {
      // An empty list is taken as a clear answer. When the result has no list at all, this block
      // is not entered and the calls stay.
      IdleAllActive(line, iLine, "no valid SnapshotData");
    } else if (expected > 0 && expected <= count) {
      // Reached only when the queue length is positive and no larger than the number of entries.
      // With a length of 2 and 2 entries the list is complete, and a missing call ID means a dead
      // call; with a length of 3 and 2 entries a call may just be absent from the list, so nothing
      // is ended.
      for (DWORD k = 0; k < MAX_CALLS; ++k) {
        if (!Active(line, k) || confirmed[k]) continue;
        SetIdle(line, iLine, k, "CallID not found");
        // The references to slots are signed because -1 means none, hence the conversion before
        // comparing.
        const int slot = static_cast<int>(k);
        if (line->ConsultCall == slot) line->ConsultCall = -1;
        bool conference = line->ConfCall == slot;
        // One ended member is enough to drop the whole conference, so no reference to an idle slot
        // remains in it.
        for (int member : line->aConfMemberCall) conference = conference || member == slot;
        if (conference) ForgetConference(line);
      }
    }
  }
  reset_invokeIDtable(p.invokeID);
}

}  // namespace

void C3_OnROSE_result_SnapshotDevice(const CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  Pending p;
  if (!FindPending(message, dwSwitchID, kHandler, Record::kLine, &p)) return;
  // May be null; both branches accept that and still free the entry.
  const auto* r = ResultValue<SnapshotDeviceResult>(message);
  switch (p.entry->dwRequestedFeature) {
    case REQUESTED_FEATURE_STATUSQUERY_INITIAL:
      // Initial and Garbage free the invoke entry on each of their ways out, so it must not be
      // freed again here.
      Initial(p, r, dwSwitchID);
      return;
    case REQUESTED_FEATURE_STATUSQUERY_GARBAGE:
      Garbage(p, r);
      return;
    default:
      reset_invokeIDtable(p.invokeID);
      return;
  }
}

}  // namespace revi3de
