// The TSPI exports that report the state of a line, its address and its calls, and the two that
// change what a line reports: the message-waiting lamp and the status messages. They read the
// line records the switch's results and events keep; the two setters send their requests
// through the invoke builders.
#include <cstdint>
#include <cstring>
#include <string>

#include "TSP/Revi_3de/csta/device_strings.h"
#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/device_mapping.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/invoke_builders.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/request_completion.h"
#include "TSP/Revi_3de/engine/send_path.h"
#include "TSP/Revi_3de/engine/switch_connector.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "TSP/Revi_3de/tspi/line_info_parts.h"
#include "TSP/Revi_3de/tspi/tspi_startup.h"
#include "csta/runtime/asn_prim.h"
#include "platform/event_log.h"

namespace revi3de {

namespace {

// Answers TAPI's questions about lines, addresses and calls from the records the engine keeps, and
// passes status wishes on to the switch. Each export takes the engine lock, turns the handle into
// a station index, an extended-services slot or a call slot, and only then touches a record. The
// getters that fill a structure prepare it with StartStructure, set the fixed fields, add the
// variable parts through VarParts and end with Finish. Requests to the switch pass the switch
// index and queue checks first, and their invoke IDs are recorded with the station and the TAPI
// request they belong to.
constexpr DWORD kNoSwitch = 0xFFFFFFFF;
constexpr DWORD kEventSwitchIndex = 1006;
constexpr DWORD kEventQueueFull = 2015;
constexpr DWORD kEstablishModeLineDevState = 2;
// Either bit counts as interest in the lamp; asking for only "on" or only "off" has the same
// effect on the monitor filter as asking for both.
constexpr DWORD kMessageWaitingStates = LINEDEVSTATE_MSGWAITON | LINEDEVSTATE_MSGWAITOFF;
constexpr DWORD kLineFeaturesIdle = 0x1CC;
constexpr DWORD kAddressFeaturesIdle = 0x3E07;
constexpr DWORD kPhysicalFeatureWord = 3;
constexpr DWORD kLogicalFeatureWord = 4;
// A set bit in a filter word holds the event back: TSPI_lineSetStatusMessages clears it when the
// event is wanted and sets it when it is not.
constexpr DWORD kFilterMessageWaiting = 0x4;
// Two bits that are set and cleared together.
constexpr DWORD kFilterForwarding = 0x1800;
constexpr DWORD kLineDevStatusDevSpecific = sizeof(DWORD);
constexpr DWORD kCallInfoCallStates = 0xFFFB;
constexpr DWORD kCallInfoParamFlags = 0x8E;

// In these systems a station's switch index is checked before use, and trunks are recognised
// through the device mapping instead of by comparing texts.
bool MultiNode() { return dadi32Config.dwSystem == 3 || dadi32Config.dwSystem == 5; }
// Defined by exclusion: a system value other than 1 and 4 counts as speaking Phase III, so a new
// value gets the Phase III requests unless it is added here.
bool SpeaksPhase3() { return dadi32Config.dwSystem != 1 && dadi32Config.dwSystem != 4; }

// The range test comes first, so an index outside the table reads as a link that is down instead
// of reaching past the array.
bool LinkUp(DWORD sw) { return sw < MAX_SWITCHES && SwitchLinks().abSwitchConnected[sw] != 0; }

struct Counts {
  DWORD active = 0;
  DWORD held = 0;
  DWORD pending = 0;
};

// Sorts the call slots into TAPI's three counters. A disconnected call still counts as active
// until its slot leaves that state; free, idle, accepted and unknown calls count nowhere. A line
// with one connected call, one on hold and one on hold pending transfer gives 1, 1, 1.
Counts CountCalls(const LINE_STRUCTURE* line) {
  Counts c;
  for (DWORD k = 0; k < MAX_CALLS; ++k) {
    switch (line->dwCallState[k]) {
      case LINECALLSTATE_OFFERING:
      case LINECALLSTATE_DIALTONE:
      case LINECALLSTATE_DIALING:
      case LINECALLSTATE_RINGBACK:
      case LINECALLSTATE_BUSY:
      case LINECALLSTATE_SPECIALINFO:
      case LINECALLSTATE_CONNECTED:
      case LINECALLSTATE_PROCEEDING:
      case LINECALLSTATE_CONFERENCED:
      case LINECALLSTATE_DISCONNECTED:
        ++c.active;
        break;
      case LINECALLSTATE_ONHOLD:
        ++c.held;
        break;
      case LINECALLSTATE_ONHOLDPENDCONF:
      case LINECALLSTATE_ONHOLDPENDTRANSFER:
        ++c.pending;
        break;
      default:
        break;
    }
  }
  return c;
}

// The open extended-services line of a handle, or MAX_SWITCHES.
DWORD FindExtServicesLine(HDRVLINE hdLine) {
  if (hdLine == nullptr || !ProviderStartup().bExtendedServicesAvailable) return MAX_SWITCHES;
  for (DWORD s = 0; s < MAX_SWITCHES; ++s) {
    // The handle is the address of the slot's record, so finding it is a plain pointer comparison
    // and the slot number doubles as the switch number.
    if (provider.apExtServicesLine[s] != nullptr &&
        static_cast<const void*>(provider.apExtServicesLine[s]) == hdLine) {
      return s;
    }
  }
  return MAX_SWITCHES;
}

// Folds each index at or above the configured station count into MAX_STATIONS, so that callers
// have one value to test and do not use a record without a configured station.
DWORD FindStation(HDRVLINE hdLine) {
  const DWORD i = FindLineIndex(hdLine);
  return i < dadi32Config.dwNumStations ? i : MAX_STATIONS;
}

// The station's switch; false (with event 1006) when a multi-node system does not know it.
bool StationSwitch(DWORD iLine, LPCSTR where, DWORD* sw) {
  *sw = SwitchOfStation(iLine);
  // The index is handed out unchecked in a system of one node; code that uses it as an array index
  // must bound it itself, as LinkUp does.
  if (!MultiNode()) return true;
  if (*sw < NumberOfSwitches()) return true;
  ReportSwitchIndexOutOfRange(where, iLine, *sw);
  return false;
}

// The switch's send queue is at or above its limit: event 2015 with `name`'s text.
bool QueueFull(LPCSTR name, DWORD sw) {
  const DWORD percentage = GetQueueCurrentStatusPercentage(sw);
  const DWORD maximum = dadi32Config.dwAsn1QueueMaxInvokePercentage;
  // Reaching the limit is enough to refuse: with a limit of 80, 79 passes and 80 does not. A limit
  // of 0 refuses every request.
  if (percentage < maximum) return false;
  // The name becomes part of the format text, so it must not contain a percent sign.
  const std::string format =
      std::string(name) + ", dwSwitchID = %08lxH (%ld), QueueCurrentStatusPercentage = %lu >= %lu";
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, format.c_str(), sw, sw, percentage, maximum);
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_WARNING_TYPE, CAT_ASN1, kEventQueueFull, text,
                 0, nullptr);
  return true;
}

// In establish mode 2 nothing is sent while the link is down or the line out of service.
bool MaySend(DWORD sw, const LINE_STRUCTURE* line) {
  // In the other modes this passes without looking at the link or the service state.
  return dadi32Config.dwEstablishCSTAMode != kEstablishModeLineDevState ||
         (LinkUp(sw) && line->bInService != 0);
}
// Looks at the link alone; TSPI_lineSetStatusMessages adds its own service test, which therefore
// holds in every mode.
bool MayQuery(DWORD sw) {
  return dadi32Config.dwEstablishCSTAMode != kEstablishModeLineDevState || LinkUp(sw);
}

// Tells TAPI that items of a call's information have changed, using TAPI's own handles for line
// and call. It does nothing while the line has no event procedure. The record must already hold
// the new values, since the receiver may read them back at once.
void LineCallInfo(LINE_STRUCTURE* line, DWORD iCall, DWORD states) {
  if (line->lpfnEventProc != nullptr) {
    line->lpfnEventProc(line->htLine, line->htCall[iCall], LINE_CALLINFO, states, 0, 0);
  }
}

}  // namespace

// The features of a call in its state, as LINECALLSTATUS reports them.
void CallStatusFeatures(const LINE_STRUCTURE* line, DWORD iCall, LINECALLSTATUS* status) {
  // These two features are the starting value, but a state that assigns its own mask replaces
  // them; those masks repeat both bits in their leading 0xA. Only the states without a mask, such
  // as disconnected and idle, report just these two.
  constexpr DWORD kAlways = LINECALLFEATURE_SETCALLDATA | LINECALLFEATURE_SETTREATMENT;
  const DWORD state = line->dwCallState[iCall];
  // This is a property of the line, not of the call: while a consultation slot is set, a connected
  // or ringing-back call in any slot gets the consultation features.
  const bool consult = line->ConsultCall != -1;
  DWORD mode = 0;
  DWORD features = kAlways;
  DWORD features2 = 0;
  switch (state) {
    // A free slot returns early, so that it does not pick up the two features each other state
    // reports.
    case CALLSTATE_FREE:
      status->dwCallState = LINECALLSTATE_UNKNOWN;
      status->dwCallStateMode = 0;
      status->dwCallFeatures = 0;
      status->dwCallFeatures2 = 0;
      return;
    case LINECALLSTATE_OFFERING:
      mode = line->dwCallStateMode[iCall];
      features = 0xA0000080;
      // Redirect and answer are added one by one, because each can be ruled out by its own flag
      // while the call is still offered.
      if (line->bEnteringDistributionOnUCD[iCall] == 0) features |= LINECALLFEATURE_REDIRECT;
      if (line->bAnswerNotPossible[iCall] == 0) features |= LINECALLFEATURE_ANSWER;
      break;
    case LINECALLSTATE_DIALTONE:
      mode = LINEDIALTONEMODE_UNAVAIL;
      features = 0xA00000C0;
      break;
    case LINECALLSTATE_DIALING:
      features = 0xA00000C0;
      break;
    case LINECALLSTATE_RINGBACK:
      // The consultation mask adds 0x04000020, swap hold and complete transfer, which make sense
      // only with a second call waiting. The connected state below adds the same two bits.
      features = consult ? 0xA40000A0 : 0xA0000080;
      features2 = consult ? LINECALLFEATURE2_TRANSFERNORM : 0;
      break;
    case LINECALLSTATE_BUSY:
      mode = LINEBUSYMODE_UNAVAIL;
      features = 0xA0000080;
      break;
    case LINECALLSTATE_SPECIALINFO:
      mode = LINESPECIALINFO_UNAVAIL;
      features = 0xA0000080;
      break;
    case LINECALLSTATE_PROCEEDING:
    case LINECALLSTATE_UNKNOWN:
      features = 0xA0000080;
      break;
    case LINECALLSTATE_CONNECTED:
      mode = line->dwCallStateMode[iCall];
      features = consult ? 0xA6000AA8 : 0xA2000A88;
      // What a connected call can do about a conference depends on where the conference sits. With
      // none it can start one; with ConfCall 2, the call in slot 2 can prepare to add a party, and
      // a call in slot 0 can be added to it.
      if (line->ConfCall == -1) {
        features |= LINECALLFEATURE_SETUPCONF;
      } else if (line->ConfCall == static_cast<int>(iCall)) {
        features |= LINECALLFEATURE_PREPAREADDCONF;
      } else {
        features |= LINECALLFEATURE_ADDTOCONF;
      }
      features2 = consult ? 0xC2 : LINECALLFEATURE2_ONESTEPTRANSFER;
      break;
    case LINECALLSTATE_ONHOLD:
      features = 0xA8000000;
      break;
    case LINECALLSTATE_CONFERENCED:
      features = 0xA0040000;
      break;
    case LINECALLSTATE_ONHOLDPENDCONF:
      features = 0xA4000002;
      break;
    case LINECALLSTATE_ONHOLDPENDTRANSFER:
      features = 0xA4000020;
      features2 = 0xC0;
      break;
    // Keeps the starting features and passes on the stored mode, which tells the application how
    // the call ended.
    case LINECALLSTATE_DISCONNECTED:
      mode = line->dwCallStateMode[iCall];
      break;
    default:  // IDLE, ACCEPTED
      break;
  }
  status->dwCallState = state;
  status->dwCallStateMode = mode;
  status->dwCallFeatures = features;
  status->dwCallFeatures2 = features2;
}

// A trunk's number as LINECALLINFO reports it: none for an empty text; for an SFR device string
// the number of its name part in the top eight bits and that of its directory-number part in
// the low 24; otherwise the decimal digits of the text.
DWORD TrunkNumber(LPCSTR szTrunk) {
  // Collects the digits and skips all other characters, so "T12-3" gives 123 and a text without
  // digits gives 0. A value beyond 32 bits wraps round.
  const auto digits = [](LPCSTR text) {
    DWORD value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
      if (*p >= '0' && *p <= '9') value = value * 10 + static_cast<DWORD>(*p - '0');
    }
    return value;
  };
  // TAPI's value for an unknown trunk; 0 would read as a real trunk number.
  if (szTrunk == nullptr || szTrunk[0] == '\0') return 0xFFFFFFFF;
  if (C3_is_SFR_format(szTrunk)) {
    char part[kSfrBufferSize] = "";
    C3_strcpy_SFR_format_NM(part, szTrunk);
    const DWORD name = digits(part);
    // The buffer is shared by both parts; clearing it keeps the name's digits from being read
    // again as the directory number.
    part[0] = '\0';
    C3_strcpy_SFR_format_DN(part, szTrunk);
    // Name digits 2 and directory number 305 give 0x02000131. Only the low eight bits of the
    // name's number survive the shift, and the mask keeps a long directory number out of them.
    return (name << 24) | (digits(part) & 0xFFFFFF);
  }
  return digits(szTrunk);
}

// A party's number with the calling-line restriction applied: empty when it names a trunk.
std::string Restricted(const LINE_STRUCTURE* line, DWORD iCall, LPCSTR number) {
  // The number must not be null; an empty one stays empty without a lookup.
  if (number[0] == '\0') return {};
  // With several nodes any number the mapping knows as a trunk is dropped. With one node only the
  // text of this call's own trunk is compared.
  if (MultiNode()) {
    if (fn_pex_GetDerurIDForTrunk(number, 0, 0) != -1) return {};
  } else if (std::strcmp(number, line->szTrunk[iCall]) == 0) {
    return {};
  }
  return number;
}

// The address an application shows for the call: the connected party; else, for a call from
// outside, the caller before the redirection, called and redirecting parties, and for any
// other call the caller last.
std::string DisplayableAddress(const LINE_STRUCTURE* line, DWORD iCall, const std::string& caller,
                               const std::string& connected) {
  if (!connected.empty()) return connected;
  const DWORD origin = line->dwOrigin[iCall];
  // Internal calls are treated like those from outside here. With caller "100", redirection "200"
  // and no connected party, an inbound call shows "100" and an outbound one "200".
  const bool callerFirst = origin == LINECALLORIGIN_INTERNAL || origin == LINECALLORIGIN_EXTERNAL ||
                           origin == LINECALLORIGIN_INBOUND;
  const std::string others[3] = {line->RDPN[iCall], line->CDPN[iCall], line->RGPN[iCall]};
  if (callerFirst && !caller.empty()) return caller;
  for (const std::string& number : others) {
    if (!number.empty()) return number;
  }
  // Reached with an empty caller when no party is known; the displayable address is then empty.
  return caller;
}

}  // namespace revi3de

using namespace revi3de;  // NOLINT: the exports below are TAPI's global names

extern "C" {

LONG TSPI_lineGetLineDevStatus(HDRVLINE hdLine, LPLINEDEVSTATUS lpLineDevStatus) {
  EngineLock lock;
  const DWORD i = FindStation(hdLine);
  // The extended-services slots are searched only when no station matches, so after the next test
  // exactly one of the two indexes is valid.
  const DWORD ext = i == MAX_STATIONS ? FindExtServicesLine(hdLine) : MAX_SWITCHES;
  if (i == MAX_STATIONS && ext == MAX_SWITCHES) return LINEERR_INVALLINEHANDLE;
  if (LONG r = StartStructure(lpLineDevStatus)) return r;
  LINEDEVSTATUS& status = *lpLineDevStatus;
  if (ext != MAX_SWITCHES) {
    // With one node every extended-services line reports the state of switch 0, whichever slot it
    // is in.
    const DWORD n = MultiNode() ? ext : 0;
    if (n >= NumberOfSwitches()) {
      char text[kFormatMaxChars + 1];
      wsprintf_PS(text, "in TSPI_lineGetLineDevStatus for Extended Services Line = %s",
                  std::to_string(n).c_str());
      ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_ASN1, kEventSwitchIndex,
                     text, sizeof n, &n);
      return LINEERR_OPERATIONFAILED;
    }
    // With the link down both fields stay as StartStructure left them; the call still succeeds.
    if (LinkUp(n)) {
      status.dwLineFeatures = LINEFEATURE_DEVSPECIFIC | LINEFEATURE_DEVSPECIFICFEAT;
      status.dwDevStatusFlags = LINEDEVSTATUSFLAGS_CONNECTED | LINEDEVSTATUSFLAGS_INSERVICE;
    }
    VarParts(&status, sizeof status).Finish();
    return 0;
  }
  const DWORD sw = SwitchOfStation(i);
  if (MultiNode() && sw >= NumberOfSwitches()) {
    ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_ASN1, kEventSwitchIndex, "",
                   sizeof sw, &sw);
    return LINEERR_OPERATIONFAILED;
  }
  const LINE_STRUCTURE* line = provider.apLine[i];
  const Counts counts = CountCalls(line);
  status.dwAvailableMediaModes = LINEMEDIAMODE_INTERACTIVEVOICE;
  status.dwRoamMode = LINEROAMMODE_UNAVAIL;
  status.dwNumActiveCalls = counts.active;
  status.dwNumOnHoldCalls = counts.held;
  status.dwNumOnHoldPendCalls = counts.pending;
  // Only active calls take the idle features away; a line whose calls are all on hold still offers
  // them.
  status.dwLineFeatures = counts.active == 0 ? kLineFeaturesIdle : LINEFEATURE_SETDEVSTATUS;
  DWORD flags = 0;
  // In this mode the two flags are independent: a station in service behind a lost link reports in
  // service but not connected. In the other modes the service state decides both.
  if (dadi32Config.dwEstablishCSTAMode == kEstablishModeLineDevState) {
    if (line->bInService != 0) flags |= LINEDEVSTATUSFLAGS_INSERVICE;
    if (LinkUp(sw)) flags |= LINEDEVSTATUSFLAGS_CONNECTED;
  } else if (line->bInService != 0) {
    flags = LINEDEVSTATUSFLAGS_CONNECTED | LINEDEVSTATUSFLAGS_INSERVICE;
  }
  if (line->bMessageWaiting != 0) flags |= LINEDEVSTATUSFLAGS_MSGWAIT;
  status.dwDevStatusFlags = flags;
  VarParts parts(&status, sizeof status);
  // Copied into a DWORD because the part is passed on as raw bytes of exactly that size.
  const DWORD known = line->bMessageWaitingKnown;
  parts.Put(&known, kLineDevStatusDevSpecific, &status.dwDevSpecificSize,
            &status.dwDevSpecificOffset);
  parts.Finish();
  return 0;
}

// An asynchronous request: the positive return value is the request ID, and the outcome follows
// through the completion procedure. Each error is returned before the request is recorded or noted
// as pending, so no completion may follow it.
LONG TSPI_lineSetLineDevStatus(DRV_REQUESTID dwRequestID, HDRVLINE hdLine, DWORD dwStatusToChange,
                               DWORD fStatus) {
  EngineLock lock;
  const DWORD i = FindStation(hdLine);
  if (i == MAX_STATIONS) {
    // The handle is known but has no lamp, which is a different answer from an unknown handle.
    return FindExtServicesLine(hdLine) != MAX_SWITCHES ? LINEERR_OPERATIONUNAVAIL
                                                       : LINEERR_INVALLINEHANDLE;
  }
  // An exact comparison: the lamp flag combined with any other flag is refused as a whole.
  if (dwStatusToChange != LINEDEVSTATUSFLAGS_MSGWAIT) return LINEERR_INVALPARAM;
  DWORD sw = 0;
  if (!StationSwitch(i, "in TSPI_lineSetLineDevStatus", &sw)) return LINEERR_OPERATIONFAILED;
  if (QueueFull("TSPI_lineSetLineDevStatus", sw)) return LINEERR_REQUESTOVERRUN;
  LINE_STRUCTURE* line = provider.apLine[i];
  if (!MaySend(sw, line)) return LINEERR_RESOURCEUNAVAIL;
  if (SpeaksPhase3()) {
    const DWORD invokeID =
        C3_Send_CSTA_setMessageWaitingIndicator(dadi32Config.szStationID[i], fStatus, sw);
    // Ties the switch's answer to the TAPI request, which stays open until that answer is handled.
    RecordInvokeIDtable(invokeID, sw, 277, dwRequestID, i, 0, 0);
  } else {
    // Without Phase III the lamp cannot be set: the request ends at once, nothing changed.
    NoteTapiRequestPending(dwRequestID);
    // The request has to be pending before it can be completed. The request ID is returned here
    // too, so the application learns of the refusal from the completion and not from the return
    // value.
    CompleteTapiRequest(dwRequestID, LINEERR_OPERATIONUNAVAIL, GetAsyncCompletionProc());
  }
  return static_cast<LONG>(dwRequestID);
}

LONG TSPI_lineGetAddressStatus(HDRVLINE hdLine, DWORD dwAddressID,
                               LPLINEADDRESSSTATUS lpAddressStatus) {
  EngineLock lock;
  // A line has a single address, number 0; this is tested before the handle.
  if (dwAddressID != 0) return LINEERR_INVALADDRESSID;
  const DWORD i = FindStation(hdLine);
  if (i == MAX_STATIONS && FindExtServicesLine(hdLine) == MAX_SWITCHES) {
    return LINEERR_INVALLINEHANDLE;
  }
  if (LONG r = StartStructure(lpAddressStatus)) return r;
  LINEADDRESSSTATUS& status = *lpAddressStatus;
  VarParts parts(&status, sizeof status);
  if (i == MAX_STATIONS) {
    parts.Finish();
    return 0;
  }
  const LINE_STRUCTURE* line = provider.apLine[i];
  const bool destination = line->szForwardDestination[0] != '\0';
  // Do not disturb without a destination is also reported as forwarding: one unconditional entry
  // with no destination address.
  const bool forwarded = destination || line->bDoNotDisturb != 0;
  const std::u16string dest = platform::AnsiToWide(line->szForwardDestination);
  // The size counts bytes of wide text with its terminator: "200" takes (3 + 1) * 2 = 8, and the
  // list is then the entry plus 8.
  const DWORD destSize = destination ? static_cast<DWORD>((dest.size() + 1) * sizeof(char16_t)) : 0;
  const DWORD listSize = forwarded ? static_cast<DWORD>(sizeof(LINEFORWARD)) + destSize : 0;
  // The size is announced before the test for room, so that the application can learn how much to
  // allocate when the list does not fit.
  parts.Need(listSize);
  // Entry and address go in as one block or not at all. Without room the three forwarding fields
  // are left alone, so no count points at a missing list.
  if (forwarded && parts.Fits(listSize)) {
    const DWORD offset = parts.Take(listSize);
    LINEFORWARD entry{};
    entry.dwForwardMode = destination ? line->dwForwardMode : LINEFORWARDMODE_UNCOND;
    entry.dwDestAddressSize = destSize;
    // Counted from the start of the address status structure, not from the entry, as TAPI expects.
    entry.dwDestAddressOffset = destSize != 0 ? offset + static_cast<DWORD>(sizeof entry) : 0;
    // The entry is built locally and copied as bytes, so its place in the buffer needs no
    // particular alignment.
    std::memcpy(parts.At(offset), &entry, sizeof entry);
    if (destSize != 0) std::memcpy(parts.At(offset + sizeof entry), dest.c_str(), destSize);
    status.dwForwardNumEntries = 1;
    status.dwForwardSize = listSize;
    status.dwForwardOffset = offset;
  }
  const Counts counts = CountCalls(line);
  status.dwNumInUse = 1;
  status.dwNumActiveCalls = counts.active;
  status.dwNumOnHoldCalls = counts.held;
  status.dwNumOnHoldPendCalls = counts.pending;
  if (counts.active == 0) status.dwAddressFeatures = kAddressFeaturesIdle;
  const DWORD known = line->bForwardingKnown;
  parts.Put(&known, sizeof known, &status.dwDevSpecificSize, &status.dwDevSpecificOffset);
  parts.Finish();
  return 0;
}

// Compares the new wishes with the stored ones and asks the switch only for what changed. The
// stored masks must therefore keep their old values until the requests have been built.
LONG TSPI_lineSetStatusMessages(HDRVLINE hdLine, DWORD dwLineStates, DWORD dwAddressStates) {
  EngineLock lock;
  if (hdLine == nullptr) return LINEERR_INVALLINEHANDLE;
  const DWORD i = FindStation(hdLine);
  if (i == MAX_STATIONS) {
    const DWORD s = FindExtServicesLine(hdLine);
    if (s == MAX_SWITCHES) return LINEERR_INVALLINEHANDLE;
    // No monitor filter is touched for an extended-services line; the masks are just kept.
    provider.apExtServicesLine[s]->dwLineStates = dwLineStates;
    provider.apExtServicesLine[s]->dwAddressStates = dwAddressStates;
    return 0;
  }
  DWORD sw = 0;
  if (!StationSwitch(i, "in TSPI_lineSetStatusMessages", &sw)) return LINEERR_OPERATIONFAILED;
  if (QueueFull("TSPI_lineSetStatusMessages", sw)) return LINEERR_REQUESTOVERRUN;
  LINE_STRUCTURE* line = provider.apLine[i];
  if (SpeaksPhase3()) {
    const LPCSTR station = dadi32Config.szStationID[i];
    const bool wantWaiting = (dwLineStates & kMessageWaitingStates) != 0;
    const bool hadWaiting = (line->dwLineStates & kMessageWaitingStates) != 0;
    const bool wantForward = (dwAddressStates & LINEADDRESSSTATE_FORWARD) != 0;
    const bool hadForward = (line->dwAddressStates & LINEADDRESSSTATE_FORWARD) != 0;
    // This governs only the requests: the masks are stored at the end whether or not anything is
    // sent.
    const bool send = MayQuery(sw) && line->bInService != 0;
    // One filter request carries both wishes, so a change in either rewrites both words.
    if (send && (wantWaiting != hadWaiting || wantForward != hadForward)) {
      DWORD& physical = line->MonitorFilterWords[kPhysicalFeatureWord];
      DWORD& logical = line->MonitorFilterWords[kLogicalFeatureWord];
      // With the word at 0x7, wanting the lamp events gives 0x3; no longer wanting them gives 0x7
      // again. The other bits keep their values.
      physical = wantWaiting ? physical & ~kFilterMessageWaiting : physical | kFilterMessageWaiting;
      logical = wantForward ? logical & ~kFilterForwarding : logical | kFilterForwarding;
      // The cross reference names the running monitor whose filter is to change.
      CSTA3V6::AsnOcts crossRef;
      crossRef.Set(line->CrossRefID.data, line->CrossRefID.length);
      // Request ID 0, here and in the queries below: no TAPI request waits for these answers.
      RecordInvokeIDtable(C3_Send_CSTA_change_MonitorFilter(crossRef, line->MonitorFilterWords, sw),
                          sw, 72, 0, i, 0, 0);
    }
    // Events report changes only, so the present state is asked for when the interest begins. Do
    // not disturb and forwarding are both queried because the address status reports them
    // together. Losing interest needs no query.
    if (send && wantForward && !hadForward) {
      RecordInvokeIDtable(C3_Send_CSTA_getDoNotDisturb(station, sw), sw, 308, 0, i, 0, 0);
      RecordInvokeIDtable(C3_Send_CSTA_getForwarding(station, sw), sw, 309, 0, i, 0, 0);
    }
    if (send && wantWaiting && !hadWaiting) {
      RecordInvokeIDtable(C3_Send_CSTA_getMessageWaitingIndicator(station, sw), sw, 267, 0, i, 0,
                          0);
    }
  }
  // Stored last, since the comparisons above need the previous masks.
  line->dwLineStates = dwLineStates;
  line->dwAddressStates = dwAddressStates;
  return 0;
}

LONG TSPI_lineGetCallStatus(HDRVCALL hdCall, LPLINECALLSTATUS lpCallStatus) {
  EngineLock lock;
  DWORD i = 0;
  DWORD k = 0;
  // A slot found beyond the configured stations is refused too, as FindStation does for lines.
  if (!FindCallSlot(hdCall, &i, &k) || i >= dadi32Config.dwNumStations) {
    return LINEERR_INVALCALLHANDLE;
  }
  if (LONG r = StartStructure(lpCallStatus)) return r;
  const LINE_STRUCTURE* line = provider.apLine[i];
  // Set here because CallStatusFeatures fills only the state, its mode and the two feature masks.
  lpCallStatus->tStateEntryTime = line->tStateEntryTime[k];
  CallStatusFeatures(line, k, lpCallStatus);
  // There are no variable parts, but the structure still has to be finished.
  VarParts(lpCallStatus, sizeof *lpCallStatus).Finish();
  return 0;
}

LONG TSPI_lineGetCallInfo(HDRVCALL hdCall, LPLINECALLINFO lpCallInfo) {
  EngineLock lock;
  DWORD i = 0;
  DWORD k = 0;
  if (!FindCallSlot(hdCall, &i, &k) || i >= dadi32Config.dwNumStations) {
    return LINEERR_INVALCALLHANDLE;
  }
  DWORD sw = 0;
  if (!StationSwitch(i, "in TSPI_lineGetCallInfo", &sw)) return LINEERR_OPERATIONFAILED;
  if (LONG r = StartStructure(lpCallInfo)) return r;
  const LINE_STRUCTURE* line = provider.apLine[i];
  LINECALLINFO& info = *lpCallInfo;
  // Both numbers are filtered once and used twice, for the displayable address and for the party
  // fields, so a trunk number held back in one does not appear through the other.
  const std::string caller = Restricted(line, k, line->CGPN[k]);
  const std::string connected = Restricted(line, k, line->ConnPN[k]);
  info.dwLineDeviceID = provider.adwDeviceIDLine[i];
  info.dwAddressID = 0;
  info.dwBearerMode = LINEBEARERMODE_VOICE;
  info.dwRate = 0;
  info.dwMediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
  info.dwAppSpecific = line->dwAppSpecific[k];
  info.dwCallTreatment = line->dwCallTreatment[k];
  info.dwCallID = callID2dw(line->localCallID[k]);
  // Linked calls share the linkage ID where the system has several nodes and one was received;
  // otherwise the call is related only to itself.
  info.dwRelatedCallID = MultiNode() && line->globalCallLinkageID[k].length != 0
                             ? callID2dw(line->globalCallLinkageID[k])
                             : info.dwCallID;
  info.dwCallParamFlags = kCallInfoParamFlags;
  info.dwCallStates = kCallInfoCallStates;
  // The slot holding the conference reports that as its origin, whatever origin was stored for the
  // call.
  info.dwOrigin =
      line->ConfCall == static_cast<int>(k) ? LINECALLORIGIN_CONFERENCE : line->dwOrigin[k];
  // A stored 0 means no reason was recorded, and is reported as a direct call.
  info.dwReason = line->dwReason[k] != 0 ? line->dwReason[k] : LINECALLREASON_DIRECT;
  info.dwTrunk = TrunkNumber(line->szTrunk[k]);
  // The starting value for all five parties. It remains in place for a number that could not be
  // put into the structure.
  info.dwCallerIDFlags = info.dwCalledIDFlags = info.dwConnectedIDFlags = LINECALLPARTYID_UNAVAIL;
  info.dwRedirectionIDFlags = info.dwRedirectingIDFlags = LINECALLPARTYID_UNAVAIL;

  VarParts parts(&info, sizeof info);
  // Asked for first, ahead of the separate party numbers, so that it comes first when room is
  // short.
  parts.PutWide(DisplayableAddress(line, k, caller, connected), &info.dwDisplayableAddressSize,
                &info.dwDisplayableAddressOffset);
  // Gives a party one of three outcomes: address with a number, unknown when the number is empty,
  // and the unavailable flag set above when the part was not put.
  const auto party = [&](const std::string& number, DWORD* flags, DWORD* size, DWORD* offset) {
    if (parts.PutWide(number, size, offset)) {
      *flags = number.empty() ? LINECALLPARTYID_UNKNOWN : LINECALLPARTYID_ADDRESS;
    }
  };
  party(line->CDPN[k], &info.dwCalledIDFlags, &info.dwCalledIDSize, &info.dwCalledIDOffset);
  party(caller, &info.dwCallerIDFlags, &info.dwCallerIDSize, &info.dwCallerIDOffset);
  party(connected, &info.dwConnectedIDFlags, &info.dwConnectedIDSize, &info.dwConnectedIDOffset);
  party(line->RDPN[k], &info.dwRedirectionIDFlags, &info.dwRedirectionIDSize,
        &info.dwRedirectionIDOffset);
  party(line->RGPN[k], &info.dwRedirectingIDFlags, &info.dwRedirectingIDSize,
        &info.dwRedirectingIDOffset);
  const char* charge = line->szChargeInfo[k];
  // The length is limited to one less than the array before the terminator is added, so a full
  // array is not read past its end. Five characters give 6 bytes and an empty text 1. Unlike the
  // party numbers it goes out as narrow text.
  parts.Put(charge, strnlen(charge, sizeof line->szChargeInfo[k] - 1) + 1, &info.dwChargingInfoSize,
            &info.dwChargingInfoOffset);
  // A call may have no data entry, or an entry without content; the call data fields are then left
  // as they were started.
  if (const GLOBALCALL_CLIST_ENTRY* data = FindCallData(line, k);
      data != nullptr && data->lpCallData != nullptr && data->dwCallDataSize != 0) {
    parts.Put(data->lpCallData, data->dwCallDataSize, &info.dwCallDataSize, &info.dwCallDataOffset);
  }
  parts.Finish();
  return 0;
}

// Each call is on address 0, the only one TSPI_lineGetAddressStatus accepts. The output pointer is
// tested after the handle, and nothing is written on an error.
LONG TSPI_lineGetCallAddressID(HDRVCALL hdCall, LPDWORD lpdwAddressID) {
  EngineLock lock;
  DWORD i = 0;
  DWORD k = 0;
  if (!FindCallSlot(hdCall, &i, &k) || i >= dadi32Config.dwNumStations) {
    return LINEERR_OPERATIONFAILED;
  }
  if (lpdwAddressID == nullptr) return LINEERR_INVALPOINTER;
  *lpdwAddressID = 0;
  return 0;
}

LONG TSPI_lineSetAppSpecific(HDRVCALL hdCall, DWORD dwAppSpecific) {
  EngineLock lock;
  DWORD i = 0;
  DWORD k = 0;
  if (!FindCallSlot(hdCall, &i, &k) || i >= dadi32Config.dwNumStations) {
    return LINEERR_INVALCALLHANDLE;
  }
  LINE_STRUCTURE* line = provider.apLine[i];
  // Stored before the event goes out, so an application that reads the call information in
  // response sees the new value.
  line->dwAppSpecific[k] = dwAppSpecific;
  LineCallInfo(line, k, LINECALLINFOSTATE_APPSPECIFIC);
  return 0;
}

}  // extern "C"
