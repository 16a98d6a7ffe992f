/*
 * Turns a decoded event report into a station and one of its call slots, then changes that slot
 * and tells TAPI about it. An event's path runs from the message to its call-control part, from
 * the monitor's cross reference to the line, and from the connection's call ID to a used, prepared
 * or open slot. The handlers then fill the slot through small setters that send a message only
 * when something changed. The state they share is the line record, where a slot may hold an ID
 * before it has a state, so a handler that takes a slot must either give it a state or release it
 * at the end. RequestNamesCall works from the other side: it ties the call named in a request's
 * answer to the slot prepared for that request.
 */
#include "TSP/Revi_3de/csta/call_events_common.h"

#include <cstring>
#include <string>

#include "TSP/Revi_3de/csta/call_slot_helpers.h"
#include "TSP/Revi_3de/csta/device_strings.h"
#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/crossref_map.h"
#include "TSP/Revi_3de/engine/device_mapping.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/store/config_store.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "csta/asn1/csta_call_control.h"
#include "csta/asn1/csta_event_report_definitions.h"
#include "csta/asn1/csta_status_reporting.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/csta_msg.h"
#include "platform/clock.h"
#include "platform/event_log.h"

namespace revi3de {

namespace {

// CallControlEventOf drops an invoke with any other operation value before it looks at the
// argument.
constexpr std::int32_t kOperationEventReport = 21;
constexpr DWORD EVENT_NO_FREE_CALL_SLOT = 1041;

// Without a configuration store the flag word reads as 0, the same as a station with no flag set.
DWORD StoreStationFlag(DWORD nStn) {
  CZevoReg* store = GetConfigStore();
  return store != nullptr ? store->GetStationFlag1(static_cast<int>(nStn)) : 0;
}

// The tables are asked only on a multi-node system and for a non-empty number. Their answer of -1
// means not found, while 0 is a valid ID and counts as a hit.
bool Lookup(int (*lookup)(LPCSTR), LPCSTR number) {
  if (!IsMultiNodeSystemConfigured() || number == nullptr) return false;
  return number[0] != '\0' && lookup(number) != -1;
}

}  // namespace

// StationFlagWord reads the store through this pointer, so the source can be exchanged. A null
// pointer makes the flag word 0.
DWORD (*pfnStoreStationFlag)(DWORD nStn) = StoreStationFlag;

// Two indexes are checked: the line, and the station number the line maps to, which may itself lie
// outside the range. Either one out of range gives 0.
DWORD StationFlagWord(DWORD iLine) {
  if (iLine >= MAX_STATIONS || pfnStoreStationFlag == nullptr) return 0;
  const DWORD nStn = provider.anStn[iLine];
  return nStn < MAX_STATIONS ? pfnStoreStationFlag(nStn) : 0;
}

// For other values of dwSystem the number tests below answer false without a lookup, and
// UpdateCallLinkage stores its ID without telling TAPI.
bool IsMultiNodeSystemConfigured() {
  return dadi32Config.dwSystem == 3 || dadi32Config.dwSystem == 5;
}

bool IsStationNumber(LPCSTR number) { return Lookup(fn_pex_GetDerurIDForStation, number); }
bool IsGroupNumber(LPCSTR number) { return Lookup(fn_pex_GetDerurIDForGroup, number); }
bool IsKnownNumber(LPCSTR number) { return Lookup(fn_pex_GetDerurIDForCallNumber, number); }

bool IsTrunkNumber(LPCSTR number) {
  if (!IsMultiNodeSystemConfigured()) return false;
  return number != nullptr && number[0] != '\0' && fn_pex_GetDerurIDForTrunk(number, 0, 0) != -1;
}

// Differs from IsTrunkNumber in the last two arguments of the lookup: 1 and the transport here, 0
// and 0 there. A number can therefore pass one test and fail the other.
bool IsTrunkOfTransport(LPCSTR number, DWORD transport) {
  if (!IsMultiNodeSystemConfigured()) return false;
  return number != nullptr && number[0] != '\0' &&
         fn_pex_GetDerurIDForTrunk(number, 1, static_cast<int>(transport)) != -1;
}

// Walks down the layers of the message and gives null at the first one that does not fit. The
// cross reference it hands out points into the message, so it must not be used after the message
// is gone. It is set before the kind of event is known, so a caller must judge by the result and
// not by crossRef.
const CSTA3V6::CallControlEvents1* CallControlEventOf(const CSTA3V6::CSTAMsg& message,
                                                      const CSTA3V6::MonitorCrossRefID** crossRef) {
  const CSTA3V6::ROSEapdus* rose = message.get_rOSE();
  if (rose == nullptr) return nullptr;
  const CSTA3V6::ROIVapdu* invoke = rose->get_roiv_apdu();
  if (invoke == nullptr ||
      static_cast<std::int32_t>(invoke->operation_value) != kOperationEventReport)
    return nullptr;
  // The cast also covers a missing argument, because dynamic_cast of a null pointer is null.
  const auto* report = dynamic_cast<const CSTA3V6::CSTAEventReportArgument*>(invoke->argument);
  if (report == nullptr || report->eventSpecificInfo == nullptr) return nullptr;
  if (crossRef != nullptr) *crossRef = &report->crossRefIdentifier;
  return report->eventSpecificInfo->get_callControlEvents();
}

// Gives MAX_STATIONS when no line fits, so the result must be compared with that before it is used
// as an index.
DWORD FindEventStation(const CSTA3V6::MonitorCrossRefID& crossRef, DWORD dwSwitchID) {
  // The map checks that the line it finds still holds this monitor's ID.
  const DWORD iLine = FindLineByCrossRefID(dwSwitchID, crossRef.data, crossRef.length);
  // A line below MAX_STATIONS but beyond the configured count is refused too: with 10 lines
  // configured, index 10 is no station.
  if (iLine >= MAX_STATIONS || iLine >= dadi32Config.dwNumStations) return MAX_STATIONS;
  const DWORD sw = provider.adwSwitchID[iLine];
  // A line whose switch is not known yet accepts the event from whichever switch sent it. A line
  // with a known switch accepts only that one.
  if (sw != dwSwitchID && sw != SWITCHID_UNKNOWN) return MAX_STATIONS;
  return iLine;
}

// The texts are made in two steps: the handler's name is joined into the format, then wsprintf_PS
// fills in the rest. The name must therefore contain no percent sign. The line must have a record,
// since its slot states are read for the event log.
void ReportNoFreeCallSlot(LPCSTR handler, DWORD iLine, DWORD /*dwSwitchID*/) {
  char text[kFormatMaxChars + 1];
  const DWORD sw = provider.adwSwitchID[iLine];
  if (IsMultiNodeSystemConfigured() && sw >= NumberOfSwitches()) {
    const std::string format = std::string("\n\nRevi_3de.TSP: ERROR, ") + handler +
                               ", dwSwitchID not found for DeviceID = \"%s\", dwSwitchID = "
                               "%08lxH (%ld) \n\n";
    wsprintf_PS(text, format.c_str(), StationNumber(iLine), sw, sw);
    DebugTrace(text);
    ReportSwitchIndexOutOfRange((std::string("in ") + handler).c_str(), iLine, sw);
  }
  const DWORD device = provider.adwDeviceIDLine[iLine];
  const std::string format = std::string("\n\nRevi_3de.TSP: ERROR, ") + handler +
                             ", MAX_CALLS exceeded for DeviceID = \"%s\", dwDevice = %08lxH "
                             "(%ld) \n\n";
  wsprintf_PS(text, format.c_str(), StationNumber(iLine), device, device);
  DebugTrace(text);
  const std::string insertion = std::string("in ") + handler + " for DeviceID = \"%s\"";
  wsprintf_PS(text, insertion.c_str(), StationNumber(iLine));
  const LINE_STRUCTURE* line = provider.apLine[iLine];
  // The states of the line's slots go along as the raw data of the log entry, which shows what
  // occupied them.
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_RESOURCE_UNAVAILABLE,
                 EVENT_NO_FREE_CALL_SLOT, text, sizeof line->dwCallState, line->dwCallState);
}

namespace {

// Asks the processor for the fields of a found slot that its event's handler reads next: they lie
// on four pages of the record far apart, and with thousands of lines open each of them is a
// cache and address-translation miss. Fetched together, the misses overlap instead of following
// one another.
void PrefetchSlot(const LINE_STRUCTURE* line, DWORD iCall) {
  // Prefetches are hints: they change no data, and the search gives the same result without them.
  __builtin_prefetch(&line->htCall[iCall]);
  __builtin_prefetch(&line->dwCallStateMode[iCall]);
  __builtin_prefetch(&line->tStateEntryTime[iCall]);
  __builtin_prefetch(&line->globalCallLinkageID[iCall]);
  __builtin_prefetch(&line->ThreadID[iCall]);
}

}  // namespace

// The first match from slot 0 upwards wins. A connection without a call ID matches nothing and
// gives MAX_CALLS, which callers take as not found.
DWORD FindUsedCallSlot(DWORD iLine, const CSTA3V6::ConnectionID* connection, bool skipConfMembers) {
  LINE_STRUCTURE* line = provider.apLine[iLine];
  // The connection's call ID is taken once; each slot's is compared with it in place.
  const CSTA3V6::AsnOcts* wanted = C3_get_Connection_Call(connection);
  if (wanted == nullptr) return MAX_CALLS;
  for (DWORD iCall = 0; iCall < MAX_CALLS; ++iCall) {
    const DWORD state = line->dwCallState[iCall];
    // A call that has ended may leave its ID behind in the slot. Skipping free and idle slots
    // keeps a reused call ID from hitting the old call.
    if (state == CALLSTATE_FREE || state == LINECALLSTATE_IDLE) continue;
    const OCTETS& callID = line->localCallID[iCall];
    if (callID.length != wanted->length) continue;
    // Lengths are equal here, so two empty IDs count as a match, and memcmp is not called for
    // them.
    if (callID.length != 0 && std::memcmp(callID.data, wanted->data, callID.length) != 0) continue;
    // A conference and one of its members can carry the same call ID. Passing over the members
    // lets the search reach the conference's own slot even when a member lies lower. Unused
    // entries are -1 and equal no slot index.
    if (skipConfMembers) {
      bool member = false;
      for (int index : line->aConfMemberCall) {
        if (index == static_cast<int>(iCall)) member = true;
      }
      if (member) continue;
    }
    PrefetchSlot(line, iCall);
    return iCall;
  }
  return MAX_CALLS;
}

// A missing call ID counts as fitting, since there is nothing to store. An ID of exactly
// CALLID_SIZE octets fits, and one octet more is refused with a trace.
bool CallIDFitsSlot(LPCSTR handler, DWORD iLine, const CSTA3V6::ConnectionID* connection) {
  const CSTA3V6::AsnOcts* callID = C3_get_Connection_Call(connection);
  if (callID == nullptr || callID->length <= CALLID_SIZE) return true;
  char text[kFormatMaxChars + 1];
  const std::string format = std::string("\n\nRevi_3de.TSP: ERROR, ") + handler +
                             ", DeviceID = \"%s\", callID of %lu octets refused (room for "
                             "%lu)\n\n";
  wsprintf_PS(text, format.c_str(), StationNumber(iLine), static_cast<DWORD>(callID->length),
              CALLID_SIZE);
  DebugTrace(text);
  return false;
}

// Steps past the two excluded slots: with slots 0, 1 and 2 open, a = 0 and b = 1, the result is 2.
// MAX_CALLS means that no other slot is open.
DWORD LowestOpenSlotBesides(const LINE_STRUCTURE* line, DWORD a, DWORD b) {
  DWORD k = LowestOpenSlot(line);
  while (k < MAX_CALLS && (k == a || k == b)) k = LowestOpenSlot(line, k);
  return k;
}

// A slot prepared for a request of the claimed kind goes before an open one, so that the event
// lands in the call TAPI already has. The slot returned holds the call's ID but no state yet;
// SetSlotState must follow, or ReleaseUnusedCallSlot to give it back.
DWORD TakeFreeCallSlot(LPCSTR handler, DWORD iLine, const CSTA3V6::ConnectionID* connection,
                       PreparedFor claim, DWORD besides) {
  // A call whose ID a slot cannot keep could never be found again: each of its events would
  // take a slot of its own, and no request could name it.
  if (!CallIDFitsSlot(handler, iLine, connection)) return MAX_CALLS;
  LINE_STRUCTURE* line = provider.apLine[iLine];
  const CSTA3V6::AsnOcts* callID = C3_get_Connection_Call(connection);
  // With a call ID the prepared slot is chosen by that ID. Without one, only the age of the
  // waiting slots can decide.
  DWORD iCall = callID != nullptr
                    ? PreparedSlotOfCall(line, callID->data, callID->length, claim, besides)
                    : OldestWaitingSlot(line, claim, besides);
  if (iCall >= MAX_CALLS) iCall = LowestOpenSlotBesides(line, besides);
  if (iCall >= MAX_CALLS) {
    ReportNoFreeCallSlot(handler, iLine, provider.adwSwitchID[iLine]);
    return MAX_CALLS;
  }
  C3_copy_Connection_Call(line->localCallIDBuffer[iCall], &line->localCallID[iCall].length,
                          CALLID_SIZE, connection);
  // Comes after the copy, when the slot already holds the new ID.
  NoteCallKey(line, iCall);
  return iCall;
}

// known tells a caller whether the slot already held the call. It is false both for a freshly
// taken slot and when MAX_CALLS is returned, so the result needs its own check.
DWORD TakeCallSlot(LPCSTR handler, DWORD iLine, const CSTA3V6::ConnectionID* connection,
                   DWORD stateMask, bool* known, PreparedFor claim) {
  const DWORD found = C3_SearchExistingCall(iLine, connection, stateMask);
  if (known != nullptr) *known = found < MAX_CALLS;
  if (found < MAX_CALLS) return found;
  return TakeFreeCallSlot(handler, iLine, connection, claim);
}

void TraceHandler(LPCSTR level, LPCSTR handler, LPCSTR text) {
  // Leaves before the strings are joined, so an event costs no allocation here while the trace is
  // off.
  if (!TraceSwitch()) return;
  DebugTrace((std::string("Revi_3de: ") + level + ", " + handler + ", " + text + "\n").c_str());
}

// Keeps the list of devices at which one call appears. For a slot with an empty list, device A
// gives true, then device B gives false, and A once more gives failedVariant. A device that is not
// in SFR format is not listed and gives true.
bool RecordMulapAppearance(LPCSTR handler, DWORD iLine, DWORD iCall,
                           const CSTA3V6::ConnectionID* connection, bool failedVariant) {
  char device[kNumberSize] = "";
  C3_strcpy_Connection_Device(device, sizeof device, connection);
  if (!C3_is_SFR_format(device)) return true;
  if (C3_is_aszMULAPconnectionList_empty(iLine, iCall)) {
    C3_add_SFR_format_EXT_to_aszMULAPconnectionList(iLine, iCall, device);
    TraceHandler("INFO", handler, "1st appearance added");
    return true;
  }
  if (C3_is_SFR_format_EXT_in_aszMULAPconnectionList(iLine, iCall, device)) {
    TraceHandler("INFO", handler, "already known appearance");
    return failedVariant;
  }
  C3_add_SFR_format_EXT_to_aszMULAPconnectionList(iLine, iCall, device);
  TraceHandler("INFO", handler, "additional appearance added");
  return false;
}

// False means that the call still appears at another device, and the clearing and diversion
// handlers then leave the slot as it is. With A and B listed, removing A gives false and removing
// B gives true. An empty list or an unlisted device gives true, so the event is still processed.
bool RemoveMulapAppearance(LPCSTR handler, DWORD iLine, DWORD iCall,
                           const CSTA3V6::ConnectionID* connection) {
  char device[kNumberSize] = "";
  C3_strcpy_Connection_Device(device, sizeof device, connection);
  if (!C3_is_SFR_format(device)) return true;
  if (C3_is_aszMULAPconnectionList_empty(iLine, iCall)) {
    TraceHandler("INFO", handler, "no appearances");
    return true;
  }
  if (!C3_is_SFR_format_EXT_in_aszMULAPconnectionList(iLine, iCall, device)) {
    TraceHandler("ERROR", handler, "appearance not found");
    return true;
  }
  C3_remove_SFR_format_EXT_to_aszMULAPconnectionList(iLine, iCall, device);
  TraceHandler("INFO", handler, "appearance removed");
  if (C3_is_aszMULAPconnectionList_empty(iLine, iCall)) {
    TraceHandler("INFO", handler, "no appearance remaining");
    return true;
  }
  TraceHandler("INFO", handler, "at least one appearance remaining");
  return false;
}

// Shortens an SFR-format number in place to one of its parts, the DN on a MULAP line and the EXT
// on others. Other texts stay unchanged, and so does a text whose part comes out empty. The buffer
// behind text must hold kSfrBufferSize characters.
void NormaliseDevice(const LINE_STRUCTURE* line, LPSTR text) {
  if (text == nullptr || text[0] == '\0' || !C3_is_SFR_format(text)) return;
  // The parts are cut from a work copy of kSfrBufferSize characters; the fields are larger.
  char part[kSfrBufferSize] = "";
  if (line->bMULAP) {
    C3_strcpy_SFR_format_DN(part, text);
  } else {
    C3_strcpy_SFR_format_EXT(part, text);
  }
  if (part[0] != '\0') std::memcpy(text, part, std::strlen(part) + 1);
}

LPCSTR StationNumber(DWORD iLine) {
  // IsOwnDevice copies the whole field, so a change of its size should be noticed here.
  static_assert(sizeof dadi32Config.szStationID[0] == 13);
  return iLine < MAX_STATIONS ? dadi32Config.szStationID[iLine] : "";
}

// Both sides must be in the same form, so the connection's device is normalised by the line's kind
// before the comparison. iLine must be a valid station index, because the line's record is read
// through it.
bool IsOwnDevice(DWORD iLine, const CSTA3V6::ConnectionID* connection) {
  char device[kNumberSize] = "";
  C3_strcpy_Connection_Device(device, sizeof device, connection);
  NormaliseDevice(provider.apLine[iLine], device);
  // One character larger than the station field, with the last one set to zero. A number that
  // fills all 13 characters is therefore still terminated when strcmp reads it.
  char number[sizeof dadi32Config.szStationID[0] + 1] = "";
  std::memcpy(number, StationNumber(iLine), sizeof dadi32Config.szStationID[0]);
  number[sizeof number - 1] = '\0';
  return std::strcmp(device, number) == 0;
}

// Until the line has an event procedure, messages are dropped and not kept for later.
void SendLineMessage(LINE_STRUCTURE* line, HTAPICALL htCall, DWORD msg, DWORD_PTR p1, DWORD_PTR p2,
                     DWORD_PTR p3) {
  if (line->lpfnEventProc != nullptr) line->lpfnEventProc(line->htLine, htCall, msg, p1, p2, p3);
}

void CallInfo(LINE_STRUCTURE* line, DWORD iCall, DWORD infoState) {
  // A slot that TAPI was never given (or that it refused) is no call of TAPI's: nothing to tell.
  if (line->htCall[iCall] == nullptr) return;
  SendLineMessage(line, line->htCall[iCall], LINE_CALLINFO, infoState, 0, 0);
}

// True means that the slot still holds a call after the change. Callers fill in numbers, reason
// and origin only then, because a false result means the slot was released and may be given to
// another call.
bool SetSlotState(LINE_STRUCTURE* line, DWORD iCall, DWORD state, DWORD_PTR mode) {
  if (iCall >= MAX_CALLS) return false;
  if (IsSlotOpen(line, iCall)) {
    // A new call: TAPI is told of it in this slot, which need not be the lowest open one (an
    // event may have taken several slots before the first of them gets a state).
    if (state == LINECALLSTATE_IDLE || !AnnounceNewCall(line, iCall)) {
      FreeCallSlot(line, iCall);
      return false;
    }
  }
  SetCallState(line, state, mode, line->htCall[iCall]);
  // The slot is looked at again because it may have become free while the state was being set.
  if (!IsSlotFree(line, iCall)) return true;
  FreeCallSlot(line, iCall);
  return false;
}

namespace {

CSTA3V6::AsnOcts OctsOf(const OCTETS& octets) {
  CSTA3V6::AsnOcts value;
  if (octets.length != 0) value.Set(octets.data, octets.length);
  return value;
}

CSTA3V6::AsnOcts OctsOf(LPCSTR text) {
  CSTA3V6::AsnOcts value;
  if (text[0] != '\0') value.Set(text);
  return value;
}

// Stores a linkage ID that differs from the slot's and answers whether there is now one to report.
// If the copy leaves the length at 0, the old ID is gone but the answer is false, so TAPI is not
// told of an empty ID.
bool LinkageUpdated(LINE_STRUCTURE* line, DWORD iCall, const CSTA3V6::CallLinkageData* linkage) {
  const CSTA3V6::AsnOcts stored = OctsOf(line->globalCallLinkageID[iCall]);
  if (C3_compare_globallyUniqueCallLinkageID(&stored, linkage)) return false;
  C3_copy_globallyUniqueCallLinkageID(line->globalCallLinkageIDBuffer[iCall],
                                      &line->globalCallLinkageID[iCall].length, CALLLINKAGEID_SIZE,
                                      linkage);
  NoteCallKey(line, iCall);
  return line->globalCallLinkageID[iCall].length != 0;
}

}  // namespace

void UpdateCallLinkage(LINE_STRUCTURE* line, DWORD iCall, const CSTA3V6::CallLinkageData* linkage,
                       bool message) {
  // LinkageUpdated must stay first in the condition: it stores the ID, which has to happen even
  // when no message may go out.
  if (LinkageUpdated(line, iCall, linkage) && message && IsMultiNodeSystemConfigured()) {
    CallInfo(line, iCall, LINECALLINFOSTATE_RELATEDCALLID);
  }
}

// Unlike UpdateCallLinkage, this reports a new ID on single-node systems as well.
void UpdateCallLinkageAlways(LINE_STRUCTURE* line, DWORD iCall,
                             const CSTA3V6::CallLinkageData* linkage) {
  if (LinkageUpdated(line, iCall, linkage)) CallInfo(line, iCall, LINECALLINFOSTATE_RELATEDCALLID);
}

// A changed thread ID is only stored; TAPI gets no message for it.
void UpdateThread(LINE_STRUCTURE* line, DWORD iCall, const CSTA3V6::CallLinkageData* linkage) {
  const CSTA3V6::AsnOcts stored = OctsOf(line->ThreadID[iCall]);
  if (C3_compare_globallyUniqueThreadID(&stored, linkage)) return;
  C3_copy_globallyUniqueThreadID(line->ThreadIDBuffer[iCall], &line->ThreadID[iCall].length,
                                 THREADID_SIZE, linkage);
}

// The three partner fields are compared and copied one by one, so a change in one leaves the
// others untouched. No message goes to TAPI.
void UpdatePartner(LINE_STRUCTURE* line, DWORD iCall,
                   const CSTA3V6::CSTACommonArguments* extensions) {
  const CSTA3V6::AsnOcts call = OctsOf(line->PrivPartnerConnection_CallID[iCall]);
  if (!C3_compare_PrivPartnerConnection_callID(&call, extensions)) {
    C3_copy_PrivPartnerConnection_callID(line->PrivPartnerConnection_CallIDBuffer[iCall],
                                         &line->PrivPartnerConnection_CallID[iCall].length,
                                         CALLID_SIZE, extensions);
  }
  const CSTA3V6::AsnOcts connection = OctsOf(line->szPrivPartnerConnection_DeviceID[iCall]);
  if (!C3_compare_PrivPartnerConnection_deviceID(&connection, extensions)) {
    C3_copy_PrivPartnerConnection_deviceID(line->szPrivPartnerConnection_DeviceID[iCall],
                                           kNumberSize, extensions);
  }
  const CSTA3V6::AsnOcts device = OctsOf(line->szPrivPartnerDevice_DeviceID[iCall]);
  if (!C3_compare_PrivPartnerDevice_deviceID(&device, extensions)) {
    C3_copy_PrivPartnerDevice_deviceID(line->szPrivPartnerDevice_DeviceID[iCall], kNumberSize,
                                       extensions);
  }
}

// Stamps the slot with the current tick count and reports that the calls on the line changed. The
// messages concern the line and its address 0, not a call, so they carry no call handle.
void ReannounceCall(LINE_STRUCTURE* line, DWORD iCall) {
  line->dwNewCallTickCount[iCall] = GetTickCount();
  SendLineMessage(line, nullptr, LINE_ADDRESSSTATE, 0, LINEADDRESSSTATE_OTHER, 0);
  SendLineMessage(line, nullptr, LINE_LINEDEVSTATE, LINEDEVSTATE_OTHER, 0, 0);
  SendLineMessage(line, nullptr, LINE_ADDRESSSTATE, 0, LINEADDRESSSTATE_NUMCALLS, 0);
  SendLineMessage(line, nullptr, LINE_LINEDEVSTATE, LINEDEVSTATE_NUMCALLS, 0, 0);
}

// On false the slot has no call for TAPI: either the line has no event procedure, or TAPI took no
// call and the slot was freed.
bool AnnounceNewCall(LINE_STRUCTURE* line, DWORD iCall) {
  if (line->lpfnEventProc == nullptr) return false;
  if (IsSlotPrepared(line, iCall)) {
    // TAPI has its call of this slot already: the request that prepared it asked for it.
    ReannounceCall(line, iCall);
    return true;
  }
  // Cleared first so that a handle left from an earlier call cannot pass for TAPI's acceptance
  // below.
  line->htCall[iCall] = nullptr;
  HTAPICALL* handle = &line->htCall[iCall];
  // The address of the slot's handle field serves twice: as the provider's own handle of the call
  // and as the place where TAPI writes its handle. The line record must therefore not move while
  // TAPI knows the call.
  SendLineMessage(line, nullptr, LINE_NEWCALL, reinterpret_cast<DWORD_PTR>(handle),
                  reinterpret_cast<DWORD_PTR>(handle), 0);
  if (*handle == nullptr) {
    FreeCallSlot(line, iCall);
    return false;
  }
  ReannounceCall(line, iCall);
  return true;
}

// Numbers are reported only where the slot has one, so the fields must be filled before this runs.
// Origin, call ID and related call ID are reported in any case.
void CallInfoBatch(LINE_STRUCTURE* line, DWORD iCall, bool withTrunk) {
  CallInfo(line, iCall, LINECALLINFOSTATE_ORIGIN);
  if (line->CGPN[iCall][0] != '\0') CallInfo(line, iCall, LINECALLINFOSTATE_CALLERID);
  if (line->CDPN[iCall][0] != '\0') CallInfo(line, iCall, LINECALLINFOSTATE_CALLEDID);
  if (line->RGPN[iCall][0] != '\0') CallInfo(line, iCall, LINECALLINFOSTATE_REDIRECTINGID);
  if (line->RDPN[iCall][0] != '\0') CallInfo(line, iCall, LINECALLINFOSTATE_REDIRECTIONID);
  if (withTrunk && line->szTrunk[iCall][0] != '\0') CallInfo(line, iCall, LINECALLINFOSTATE_TRUNK);
  CallInfo(line, iCall, LINECALLINFOSTATE_CALLID);
  CallInfo(line, iCall, LINECALLINFOSTATE_RELATEDCALLID);
}

// An unchanged reason sends nothing, so repeated events of a call do not repeat the message.
void SetReason(LINE_STRUCTURE* line, DWORD iCall, DWORD reason) {
  if (line->dwReason[iCall] == reason) return;
  line->dwReason[iCall] = reason;
  CallInfo(line, iCall, LINECALLINFOSTATE_REASON);
}

// True when the cause was one handled here. On false nothing was changed, and the caller decides
// what the cause means.
bool OfferedCallCause(LINE_STRUCTURE* line, DWORD iCall, int cause) {
  if (cause == kRedirected || cause == kDistributed) {
    SetReason(line, iCall, LINECALLREASON_REDIRECT);
  } else if (cause == kTransfer) {
    SetReason(line, iCall, LINECALLREASON_TRANSFER);
  } else if (cause == kEnteringDistribution) {
    // A call entering a distribution is marked as not answerable at this station;
    // OfferKnownCallByCause takes that mark back on a later event with an ordinary cause.
    line->bEnteringDistributionOnUCD[iCall] = 1;
    line->bAnswerNotPossible[iCall] = 1;
  } else {
    return false;
  }
  return true;
}

// A recall makes the call the active one and ends the consultation. For other causes the reason or
// the answer mark is stored before the offering state is set, so it is already in the slot when
// the state is reported.
void OfferKnownCallByCause(LINE_STRUCTURE* line, DWORD iCall, int cause, DWORD offeringMode) {
  if (cause == kRecall) {
    line->ActiveCall = static_cast<int>(iCall);
    line->ConsultCall = -1;
    SetSlotState(line, iCall, LINECALLSTATE_OFFERING, offeringMode);
    SetReason(line, iCall, LINECALLREASON_REMINDER);
  } else if (!OfferedCallCause(line, iCall, cause)) {
    line->bAnswerNotPossible[iCall] = 0;
  }
  SetSlotState(line, iCall, LINECALLSTATE_OFFERING, offeringMode);
}

// With message false the origin is stored silently, for callers that report it themselves.
void SetOrigin(LINE_STRUCTURE* line, DWORD iCall, DWORD origin, bool message) {
  if (line->dwOrigin[iCall] == origin) return;
  line->dwOrigin[iCall] = origin;
  if (message) CallInfo(line, iCall, LINECALLINFOSTATE_ORIGIN);
}

// Does more than trace: it ends by releasing a slot that got no state. Handlers therefore have to
// call it on their way out even with the trace off, or a slot taken for an ignored event would
// keep that call's ID.
void DumpCallSlot(DWORD iLine, DWORD iCall) {
  if (TraceSwitch()) {
    char text[DUMP_BUFFER_SIZE] = "";
    Dump_call_slot_entry(text, iLine, iCall);
    DebugTrace(text);
  } else if (const DWORD sw = SwitchOfStation(iLine); sw >= NumberOfSwitches()) {
    // With the trace off the dump's text is not made (it reads a dozen pages of the line's
    // record for every event), but what it reports besides its text still is.
    ReportSwitchIndexOutOfRange("in Dump_call_slot_entry", iLine, sw);
  }
  ReleaseUnusedCallSlot(provider.apLine[iLine], iCall);
}

// Touches only slots without a state. One without a TAPI handle is freed. One with a handle
// belongs to a waiting request and is returned to it, unless the answer has already named its
// call: then the stored ID must stay, so that the call's first event can find the slot.
void ReleaseUnusedCallSlot(LINE_STRUCTURE* line, DWORD iCall) {
  if (line == nullptr || iCall >= MAX_CALLS || !IsSlotFree(line, iCall)) return;
  if (line->htCall[iCall] == nullptr) {
    FreeCallSlot(line, iCall);
  } else if (!IsSlotCallNamed(line, iCall) && SlotPreparedFor(line, iCall) != PreparedFor::kNone) {
    // Nothing of a call that did not become the request's stays in the waiting slot (a slot
    // no event takes keeps what its export wrote into it).
    ReturnSlotToRequest(line, iCall);
  }
}

// An event may take a request's slot on a guess, before the answer names the real call. When the
// guess was wrong, the call moves to another slot waiting for the same kind of request, else to
// the lowest open one, and the slot waits again. An idle call has ended and is not moved.
void MoveGuessedCallOut(LINE_STRUCTURE* line, DWORD iCall) {
  if (iCall >= MAX_CALLS || IsSlotFree(line, iCall) || !IsRequestedSlot(line, iCall)) return;
  if (line->dwCallState[iCall] != LINECALLSTATE_IDLE) {
    // Passing iCall excludes the slot being emptied from the search.
    DWORD to = OldestWaitingSlot(line, SlotPreparedFor(line, iCall), iCall);
    if (to >= MAX_CALLS) to = LowestOpenSlot(line);
    if (to >= MAX_CALLS || !MoveCallToSlot(line, iCall, to)) {
      char text[kFormatMaxChars + 1];
      wsprintf_PS(text,
                  "\n\nRevi_3de.TSP: WARNING, MoveGuessedCallOut, the call of iCall-Slot %lu "
                  "found no other slot\n\n",
                  iCall);
      DebugTrace(text);
    }
  }
  ReturnSlotToRequest(line, iCall);
}

namespace {

// Whether a call the station already holds, in the given state, can be the call a request of
// this kind asked for: never a member of a conference or a call TAPI accepted as offered to it;
// only an outgoing call is going out, and only an outgoing or a picked-up call rings at the
// station (the switch may alert the calling station first).
bool MayBeRequestedCall(PreparedFor kind, DWORD state) {
  switch (state) {
    case LINECALLSTATE_ACCEPTED:
    case LINECALLSTATE_CONFERENCED:
      return false;
    case LINECALLSTATE_DIALTONE:
    case LINECALLSTATE_DIALING:
    case LINECALLSTATE_PROCEEDING:
    case LINECALLSTATE_RINGBACK:
      return kind == PreparedFor::kOutgoing;
    case LINECALLSTATE_OFFERING:
      return kind == PreparedFor::kOutgoing || kind == PreparedFor::kPickup;
    // The remaining states, such as connected or on hold, do not tell the kinds of request apart,
    // so they are accepted for each of them.
    default:
      return true;
  }
}

}  // namespace

// Ties the call in a request's answer to the slot prepared under invokeID. The answer and the
// call's events can come in either order, so the call may already be in this slot, may sit in
// another one, or may not have been seen at all. Without a prepared slot for invokeID, or with an
// unusable call ID, nothing changes.
void RequestNamesCall(DWORD iLine, DWORD invokeID, const CSTA3V6::ConnectionID* call) {
  LINE_STRUCTURE* line = iLine < MAX_STATIONS ? provider.apLine[iLine] : nullptr;
  if (line == nullptr) return;
  DWORD k = NextSlotOfRequest(line, invokeID);
  // A request can have slots that are not prepared for a call; the search goes on past them.
  while (k < MAX_CALLS && SlotPreparedFor(line, k) == PreparedFor::kNone) {
    k = NextSlotOfRequest(line, invokeID, k);
  }
  if (k >= MAX_CALLS) return;
  const CSTA3V6::AsnOcts* callID = C3_get_Connection_Call(call);
  // An empty ID names no call, and a longer one than CALLID_SIZE would not fit into the slot.
  if (callID == nullptr || callID->length == 0 || callID->length > CALLID_SIZE) return;
  const OCTETS& held = line->localCallID[k];
  // An event took the slot before the answer came. With the same call ID the guess was right and
  // only the mark is missing; otherwise the guessed call has to leave first.
  if (!IsSlotFree(line, k)) {
    if (held.length == callID->length && std::memcmp(held.data, callID->data, held.length) == 0) {
      line->aPrepared[k].bCallNamed = 1;
      return;
    }
    MoveGuessedCallOut(line, k);
  }
  const DWORD s = FindUsedCallSlot(iLine, call);
  // A slot whose call another answer has already named is left alone.
  if (s < MAX_CALLS && !IsSlotCallNamed(line, s)) {
    if (!MayBeRequestedCall(SlotPreparedFor(line, k), line->dwCallState[s])) {
      // The answer names a call the station holds as another call (a conference member, say):
      // that call stays where it is, and the slot still waits for the request's call.
      char text[kFormatMaxChars + 1];
      wsprintf_PS(text,
                  "\n\nRevi_3de.TSP: WARNING, RequestNamesCall, the answer of invokeID %lu names "
                  "the call of iCall-Slot %lu, which cannot be its call\n\n",
                  invokeID, s);
      DebugTrace(text);
      return;
    }
    // The call was reported before this answer named it, in a slot of its own or one another
    // request is waiting in: it is the application's call of this slot.
    if (MoveCallToSlot(line, s, k)) {
      line->aPrepared[k].bCallNamed = 1;
      // The slot the call came from is now empty of it. If another request waits there, it goes
      // back to waiting; otherwise it is set idle so that the call does not stay on twice.
      if (IsRequestedSlot(line, s)) {
        ReturnSlotToRequest(line, s);
      } else {
        SetSlotState(line, s, LINECALLSTATE_IDLE, 0);
      }
    }
    return;
  }
  // No event of the call has been seen yet. The slot gets the ID but no state, so FindUsedCallSlot
  // still passes over it; the call's first event reaches it through the prepared slots, and an
  // early clearing through NamedSlotOf.
  C3_copy_Connection_Call(line->localCallIDBuffer[k], &line->localCallID[k].length, CALLID_SIZE,
                          call);
  line->aPrepared[k].bCallNamed = 1;
}

}  // namespace revi3de
