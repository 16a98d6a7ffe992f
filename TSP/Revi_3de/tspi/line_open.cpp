// TSPI_lineOpen, TSPI_lineClose and TSPI_lineCloseCall. Every export holds the engine lock for
// its work; an open that waits for a switch's link gives the lock up completely for the wait,
// because the link comes up only when the dispatch thread has handled the switch's first
// system status under that same lock.
#include "TSP/Revi_3de/tspi/line_open.h"

#include <string>

#include "TSP/Revi_3de/csta/garbage_collection.h"
#include "TSP/Revi_3de/csta/receive_dispatch.h"
#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/crossref_map.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/engine_threads.h"
#include "TSP/Revi_3de/engine/invoke_builders.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/link_seam.h"
#include "TSP/Revi_3de/engine/send_path.h"
#include "TSP/Revi_3de/engine/switch_connector.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "csta/asn1/csta_status_reporting.h"
#include "platform/clock.h"
#include "platform/event_log.h"
#include "platform/tapi/tspi.h"
#include "platform/threads.h"

namespace revi3de {

namespace {

// Creates and removes the provider's line records and starts the engine on first use. An open
// stores its record in provider.apLine or provider.apExtServicesLine, brings up the threads and
// links if needed, and for a station ends by asking the switch for a monitor. Each failure after
// the record is stored has to take it out again, and after a wait the slot must be compared with
// the record, since other exports may have run. A station close fails the pending requests first,
// then stops the monitor, then frees the record. Closing a call frees its slot and picks the next
// active call from the states of the others.
enum : std::int32_t {
  kMonitorStart = 71,
  kMonitorStop = 73,
  kSnapshotDevice = 74,
  kGetLogicalDeviceInformation = 201,
  kGetPhysicalDeviceInformation = 202,
  kGenerateDigits = 232,
};

// Guarded by the engine lock. It is set once the establish timer message has been accepted, so
// later opens skip the link start and the wait for all links.
bool g_linksStarted = false;


// Gates both monitor requests: on systems 1 and 4 a station line opens and closes without sending
// a monitor start or stop.
bool SpeaksPhase3() { return dadi32Config.dwSystem != 1 && dadi32Config.dwSystem != 4; }
bool MultiNode() { return dadi32Config.dwSystem == 3 || dadi32Config.dwSystem == 5; }

void Event(WORD type, WORD category, DWORD id, LPCSTR text) {
  ReportTspEvent(nullptr, kTspEventSource, type, category, id, text, 0, nullptr);
}

// Undoes steps 2/3 of an open.
void ReleaseOpenedRecord(bool extServices, DWORD index) {
  // The table slot is cleared before the memory is freed, in both branches, so no lookup through
  // provider can reach a freed record. The index means a switch slot for extended services and a
  // station otherwise.
  if (extServices) {
    EXT_SERVICES_LINE* line = provider.apExtServicesLine[index];
    provider.apExtServicesLine[index] = nullptr;
    LocalFree(line);
    return;
  }
  LINE_STRUCTURE* line = provider.apLine[index];
  provider.apLine[index] = nullptr;
  ForgetLineCrossRef(index);
  if (line != nullptr) FreeLineStructure(line);
}

// Waits for one of the engine's threads to report its start; false (with event 1017) when it
// did not in time.
bool ThreadStarted(const ENGINE_THREAD& thread, DWORD timeoutMs, LPCSTR name, WORD category) {
  // The engine lock stays held during this wait, unlike in WaitForLinks, so a new thread has to
  // signal its start before it first needs that lock; otherwise the wait runs into its timeout.
  const DWORD result = WaitForSingleObject(thread.hStartEvent, timeoutMs);
  if (result == WAIT_OBJECT_0) return true;
  const std::string text = std::string(name) + " is NOT running, " +
                           (result == WAIT_TIMEOUT ? "WAIT_TIMEOUT" : "WAIT_FAILED");
  Event(EVENTLOG_ERROR_TYPE, category, 1017, text.c_str());
  return false;
}

// A wait for all of the switch-connected events, with the engine lock given up completely
// meanwhile. The events are manual-reset, so waiting for one after the other within the one
// time limit waits for all of them.
DWORD WaitForLinks(DWORD count, const HANDLE* handles, DWORD timeoutMs) {
  // The lock is taken again when this object goes out of scope, after the result is known. Callers
  // must then treat everything they read from provider before the call as possibly changed.
  EngineLockReleased released;
  const DWORD start = GetTickCount();
  for (DWORD k = 0; k < count; ++k) {
    // The unsigned difference stays right when the tick counter wraps. With a limit of 60000 ms
    // and 45000 ms spent on the first event, the second gets 15000 ms. Once the limit is used up
    // the remaining time is 0, which still tests the event, so a link that is already up counts as
    // connected.
    const DWORD passed = GetTickCount() - start;
    const DWORD left = passed >= timeoutMs ? 0 : timeoutMs - passed;
    const DWORD result = WaitForSingleObject(handles[k], left);
    if (result != WAIT_OBJECT_0) return result;
  }
  return WAIT_OBJECT_0;
}

// Reports timeouts and failures only; a successful wait passes through without an event.
void ReportLinkWait(DWORD result, LPCSTR what) {
  if (result == WAIT_TIMEOUT) {
    Event(EVENTLOG_WARNING_TYPE, CAT_ASN1, 2006, what);
  } else if (result == WAIT_FAILED) {
    Event(EVENTLOG_WARNING_TYPE, CAT_ASN1, 2008, what);
  }
}

DWORD LinkWaitMs() {
  // The configured time is in seconds and is granted per switch: 2 switches with a value of 30
  // give 2 * 30 * 1000 = 60000 ms. The same total is used when waiting for a single link.
  return NumberOfSwitches() * dadi32Config.dwEstablishCSTATimeOut * 1000;
}

// Steps 4 to 6 of an open: the threads and, on the first open, the links. False when a thread
// could not be started (the caller releases the record).
bool StartThreadsAndLinks() {
  EngineThreads& threads = Threads();
  {
    // The callers already hold the engine lock, so this is a nested hold. It ends with the block,
    // before the link wait below.
    EngineLock again;
    // A thread that already has a handle is left alone, which makes this step repeatable for every
    // open. If the dispatch thread fails later, the timer thread keeps running and the next open
    // finds it here.
    if (threads.timer.hThread == nullptr) {
      if (!CreateTimerThread()) {
        Event(EVENTLOG_ERROR_TYPE, CAT_TIMER, 1017, "CreateTimerThread FAILED");
        return false;
      }
      if (!ThreadStarted(threads.timer, dadi32Config.dwCreateTimerThreadTimeOut, "TimerThread",
                         CAT_TIMER)) {
        ReleaseTimerThread();
        return false;
      }
      if (!IsOneLineMode()) StartVOSKservice();
    }
    if (threads.dispatch.hThread == nullptr) {
      // The operations must be in place before the dispatch thread exists, because messages from
      // the link are handed on through them.
      InstallLinkEngineOps();
      if (!CreateDispatchThread()) {
        Event(EVENTLOG_ERROR_TYPE, CAT_ASN1, 1017, "CreateDispatchThread FAILED");
        return false;
      }
      if (!ThreadStarted(threads.dispatch, dadi32Config.dwCreateDispatchThreadTimeOut,
                         "DispatchThread", CAT_ASN1)) {
        ReleaseDispatchThread();
        return false;
      }
    }
  }
  if (g_linksStarted) return true;
  // A failed start is only traced; the open carries on with the links.
  if (dadi32Config.dwSystem == 5 && !StartZAROvuduvov()) {
    DebugTrace("\n\nRevi_3de.TSP: TSPI_lineOpen, StartZAROvuduvov FAILED\n\n");
  }
  // When the timer message cannot be set, the flag stays false and the next open tries again. This
  // open still returns true, and its caller then judges the state of its own switch.
  if (!SetThreadTimer(TIMERMSG_ESTABLISH, 0)) return true;
  // Set before the wait because the wait gives up the lock: a second open arriving meanwhile must
  // not start the links again. It goes straight to the check of its own switch.
  g_linksStarted = true;
  if (EstablishMode() == ESTABLISHCSTAMODE_LINE_LINEDEVSTATE) return true;
  SwitchLinkState& links = SwitchLinks();
  const DWORD count = NumberOfSwitches();
  // The outcome is reported but does not fail the open, since a missing link to one switch must
  // not stop a line on another. The LINEERR_RESOURCEUNAVAIL mode also waits here on the first
  // open; later opens in that mode fail at once when their link is down.
  ReportLinkWait(WaitForLinks(count, links.ahSwitchConnected, LinkWaitMs()),
                 "TSPI_lineOpen, all links");
  return true;
}

LPCSTR ModeName(DWORD mode) {
  switch (mode) {
    case ESTABLISHCSTAMODE_LINEERR_RESOURCEUNAVAIL:
      return "ESTABLISHCSTAMODE_LINEERR_RESOURCEUNAVAIL";
    case ESTABLISHCSTAMODE_LINE_LINEDEVSTATE:
      return "ESTABLISHCSTAMODE_LINE_LINEDEVSTATE";
    // Any other value is named as the waiting mode, matching the default branches of the two open
    // functions.
    default:
      return "ESTABLISHCSTAMODE_WAITFORSINGLEOBJECT";
  }
}

void TraceLinkNotUp(DWORD dwSwitchID) {
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text,
              "\n\nRevi_3de.TSP: TSPI_lineOpen, CSTA-Link could not be established, %s, "
              "dwSwitchID: %08lxH (%ld) \n\n",
              ModeName(EstablishMode()), dwSwitchID, dwSwitchID);
  DebugTrace(text);
}

void ReportQueueFull(LPCSTR where, DWORD dwSwitchID, DWORD percentage) {
  char text[kFormatMaxChars + 1];
  // The caller's text becomes part of the format string, so it must not contain a percent sign;
  // the callers here pass plain literals.
  const std::string format = std::string(where) +
                             ", dwSwitchID = %08lxH (%ld), QueueCurrentStatusPercentage = %lu >= "
                             "%lu";
  wsprintf_PS(text, format.c_str(), dwSwitchID, dwSwitchID, percentage,
              dadi32Config.dwAsn1QueueMaxInvokePercentage);
  Event(EVENTLOG_WARNING_TYPE, CAT_ASN1, 2015, text);
}

// The station line's pending requests fail with the line (generateDigits is cancelled).
void FailPendingRequests(DWORD iLine) {
  LINE_STRUCTURE* line = provider.apLine[iLine];
  // Invoke ID 0 is not scanned. Entries of the phone at the same station index are skipped, so an
  // open phone keeps its requests when the line closes.
  for (DWORD id = 1; id <= INVOKEID_MAX; ++id) {
    INVOKEIDTABLE_ENTRY& entry = provider.InvokeIDtable[id];
    if (entry.bInUse == 0 || entry.bPhone != 0 || entry.dwLinePhone != iLine) continue;
    if (entry.operation_value != kGenerateDigits) {
      asyncCompletion(id, LINEERR_OPERATIONFAILED);
      continue;
    }
    // Digit generation is ended by a generate message instead of an asynchronous completion, so
    // its entry has to be reset here explicitly. With request ID 0 nothing is sent and the entry
    // is only cleared.
    if (entry.dwRequestID != 0 && line != nullptr) {
      SendGenerateEnd(line, entry.dwRequestID, LINEGENERATETERM_CANCEL);
    }
    reset_invokeIDtable(id);
  }
}

// Whether a call in state `candidate` becomes active over one in `active` (mode activeMode).
bool Beats(DWORD candidate, DWORD active, DWORD activeMode) {
  constexpr DWORD IDLE = LINECALLSTATE_IDLE, OFFERING = LINECALLSTATE_OFFERING,
                  ACCEPTED = LINECALLSTATE_ACCEPTED, DIALTONE = LINECALLSTATE_DIALTONE,
                  DIALING = LINECALLSTATE_DIALING, RINGBACK = LINECALLSTATE_RINGBACK,
                  BUSY = LINECALLSTATE_BUSY, SPECIALINFO = LINECALLSTATE_SPECIALINFO,
                  CONNECTED = LINECALLSTATE_CONNECTED, ONHOLD = LINECALLSTATE_ONHOLD,
                  CONFERENCED = LINECALLSTATE_CONFERENCED,
                  PENDCONF = LINECALLSTATE_ONHOLDPENDCONF,
                  PENDTRANSFER = LINECALLSTATE_ONHOLDPENDTRANSFER,
                  DISCONNECTED = LINECALLSTATE_DISCONNECTED, UNKNOWN = LINECALLSTATE_UNKNOWN;
  // The free state is settled before the masks are used: a free candidate never wins, and a free
  // active slot loses to any state in use. From here on each state is a single bit, so a set of
  // states that may be replaced is an OR of them.
  if (candidate == CALLSTATE_FREE) return false;
  if (active == CALLSTATE_FREE) return true;  // every state replaces a free slot
  constexpr DWORD kParked = ONHOLD | CONFERENCED | PENDCONF | PENDTRANSFER | DISCONNECTED;
  DWORD replaces = 0;
  switch (candidate) {
    case IDLE: replaces = 0; break;
    case OFFERING:
      replaces = IDLE | kParked;
      // An offering call that is not marked active for this station gives way to a later offering
      // one; one that is marked active keeps its place.
      if (active == OFFERING && (activeMode & LINEOFFERINGMODE_ACTIVE) == 0) return true;
      break;
    case ACCEPTED: replaces = IDLE | OFFERING | kParked; break;
    case DIALTONE: replaces = IDLE | OFFERING | ACCEPTED | kParked | UNKNOWN; break;
    case DIALING: replaces = IDLE | OFFERING | ACCEPTED | DIALTONE | kParked | UNKNOWN; break;
    // This and the next two cases name what they do not replace, so they also win over PROCEEDING
    // and UNKNOWN. Among them RINGBACK beats BUSY, and BUSY beats SPECIALINFO.
    case RINGBACK: return active != RINGBACK && active != CONNECTED;
    case BUSY: return active != RINGBACK && active != BUSY && active != CONNECTED;
    case SPECIALINFO:
      return active != RINGBACK && active != BUSY && active != SPECIALINFO && active != CONNECTED;
    case CONNECTED: return true;  // the confirmed case ends the scan before
    case LINECALLSTATE_PROCEEDING:
      // PROCEEDING appears in none of the masks, so once active it yields only to RINGBACK, BUSY,
      // SPECIALINFO and CONNECTED.
      replaces = IDLE | OFFERING | ACCEPTED | DIALTONE | DIALING | kParked | UNKNOWN;
      break;
    // The waiting states rank ONHOLD, ONHOLDPENDTRANSFER, ONHOLDPENDCONF, CONFERENCED,
    // DISCONNECTED, IDLE from strongest to weakest. A state does not replace its equal, so the
    // lowest slot wins a tie.
    case ONHOLD: replaces = IDLE | CONFERENCED | PENDCONF | PENDTRANSFER | DISCONNECTED; break;
    case CONFERENCED: replaces = IDLE | DISCONNECTED; break;
    case PENDCONF: replaces = IDLE | CONFERENCED | DISCONNECTED; break;
    case PENDTRANSFER: replaces = IDLE | CONFERENCED | PENDCONF | DISCONNECTED; break;
    case DISCONNECTED: replaces = IDLE; break;
    case UNKNOWN: replaces = IDLE | OFFERING | ACCEPTED | kParked; break;
    default: return false;
  }
  return (replaces & active) != 0;
}

// Sends a message about the line as a whole, so the call handle is null.
void LineMessage(LINE_STRUCTURE* line, DWORD message, DWORD_PTR p1, DWORD_PTR p2) {
  if (line->lpfnEventProc != nullptr) line->lpfnEventProc(line->htLine, nullptr, message, p1, p2, 0);
}

LONG OpenStationLine(DWORD i, HTAPILINE htLine, LPHDRVLINE lphdLine, LINEEVENT lpfnEventProc) {
  // Checked before anything is allocated, so there is nothing to undo.
  if ((provider.adwStationFlags[i] & STATIONFLAG_NEUTRAL) != 0) return LINEERR_OPERATIONUNAVAIL;
  auto* line = static_cast<LINE_STRUCTURE*>(AllocZeroed(sizeof(LINE_STRUCTURE)));
  if (line == nullptr) return LINEERR_NOMEM;
  InitLineStructure(line, i);
  line->htLine = htLine;
  line->lpfnEventProc = lpfnEventProc;
  *lphdLine = reinterpret_cast<HDRVLINE>(line);
  // The record has to be in the table before the links are started: while an open waits without
  // the lock, station requests sent through the engine operations look it up here and send nothing
  // for an empty slot.
  provider.apLine[i] = line;
  const DWORD sw = SwitchOfStation(i);
  if (sw >= NumberOfSwitches()) {
    ReleaseOpenedRecord(false, i);
    ReportSwitchIndexOutOfRange("in TSPI_lineOpen", i, sw);
    return LINEERR_OPERATIONFAILED;
  }
  if (!StartThreadsAndLinks()) {
    ReleaseOpenedRecord(false, i);
    return LINEERR_OPERATIONFAILED;
  }
  SwitchLinkState& links = SwitchLinks();
  // Reached with the link down when the wait for all links ran out, or when an open did not take
  // part in it.
  if (links.abSwitchConnected[sw] == 0) {
    switch (EstablishMode()) {
      case ESTABLISHCSTAMODE_LINEERR_RESOURCEUNAVAIL:
        TraceLinkNotUp(sw);
        ReleaseOpenedRecord(false, i);
        return LINEERR_RESOURCEUNAVAIL;
      case ESTABLISHCSTAMODE_LINE_LINEDEVSTATE:
        return 0;  // the monitor starts when the link comes up
      default: {
        // On the first open this wait can follow the one for all links, so such an open may take
        // up to twice LinkWaitMs().
        const DWORD result = WaitForLinks(1, &links.ahSwitchConnected[sw], LinkWaitMs());
        if (result != WAIT_OBJECT_0) {
          // Every result other than a timeout is turned into WAIT_FAILED, so that the failure
          // always leaves an event.
          ReportLinkWait(result == WAIT_TIMEOUT ? WAIT_TIMEOUT : WAIT_FAILED,
                         "TSPI_lineOpen, single link");
          TraceLinkNotUp(sw);
          ReleaseOpenedRecord(false, i);
          return LINEERR_OPERATIONFAILED;
        }
      }
    }
  }
  // The line may have been closed by another export while the lock was given up.
  if (provider.apLine[i] != line) return LINEERR_OPERATIONFAILED;
  // The limit itself already refuses: with a maximum of 80, a queue at 80 percent undoes the open.
  const DWORD percentage = GetQueueCurrentStatusPercentage(sw);
  if (percentage >= dadi32Config.dwAsn1QueueMaxInvokePercentage) {
    ReleaseOpenedRecord(false, i);
    ReportQueueFull("TSPI_lineOpen", sw, percentage);
    return LINEERR_REQUESTOVERRUN;
  }
  if (links.abSwitchConnected[sw] != 0 && SpeaksPhase3()) {
    // Sending and recording happen under one hold of the lock, so the dispatch thread cannot
    // handle the answer before the table has an entry for its invoke ID.
    EngineLock again;
    const DWORD id = C3_Send_CSTA_Monitor_start(dadi32Config.szStationID[i],
                                                line->MonitorFilterWords, sw);
    RecordInvokeIDtable(id, sw, kMonitorStart, 0, i, 0, 0);
  }
  return 0;
}

LONG OpenExtServicesLine(DWORD n, HTAPILINE htLine, LPHDRVLINE lphdLine,
                         LINEEVENT lpfnEventProc) {
  auto* line = static_cast<EXT_SERVICES_LINE*>(AllocZeroed(sizeof(EXT_SERVICES_LINE)));
  if (line == nullptr) return LINEERR_NOMEM;
  line->htLine = htLine;
  line->lpfnEventProc = lpfnEventProc;
  *lphdLine = reinterpret_cast<HDRVLINE>(line);
  provider.apExtServicesLine[n] = line;
  // With several nodes, extended services line n belongs to switch n and must be in range;
  // otherwise all of these lines use switch 0.
  const DWORD sw = MultiNode() ? n : 0;
  if (MultiNode() && n >= NumberOfSwitches()) {
    ReleaseOpenedRecord(true, n);
    char text[kFormatMaxChars + 1];
    const std::string number = std::to_string(n);
    wsprintf_PS(text, "in TSPI_lineOpen for Extended Services Line = %s", number.c_str());
    ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_ASN1, 1006, text, sizeof n,
                   &n);
    return LINEERR_OPERATIONFAILED;
  }
  if (!StartThreadsAndLinks()) {
    ReleaseOpenedRecord(true, n);
    return LINEERR_OPERATIONFAILED;
  }
  SwitchLinkState& links = SwitchLinks();
  if (links.abSwitchConnected[sw] == 0) {
    switch (EstablishMode()) {
      case ESTABLISHCSTAMODE_LINEERR_RESOURCEUNAVAIL:
        TraceLinkNotUp(sw);
        ReleaseOpenedRecord(true, n);
        return LINEERR_RESOURCEUNAVAIL;
      case ESTABLISHCSTAMODE_LINE_LINEDEVSTATE:
        return 0;
      default: {
        const DWORD result = WaitForLinks(1, &links.ahSwitchConnected[sw], LinkWaitMs());
        if (result != WAIT_OBJECT_0) {
          ReportLinkWait(result == WAIT_TIMEOUT ? WAIT_TIMEOUT : WAIT_FAILED,
                         "TSPI_lineOpen, single link");
          TraceLinkNotUp(sw);
          ReleaseOpenedRecord(true, n);
          return LINEERR_OPERATIONFAILED;
        }
      }
    }
  }
  // The same test as for a station line: the slot may have been emptied or refilled while the lock
  // was given up. No monitor is started for this kind of line, so the open ends after the queue
  // check.
  if (provider.apExtServicesLine[n] != line) return LINEERR_OPERATIONFAILED;
  const DWORD percentage = GetQueueCurrentStatusPercentage(sw);
  if (percentage >= dadi32Config.dwAsn1QueueMaxInvokePercentage) {
    ReleaseOpenedRecord(true, n);
    ReportQueueFull("TSPI_lineOpen", sw, percentage);
    return LINEERR_REQUESTOVERRUN;
  }
  return 0;
}

}  // namespace

// Fills only the operations that are still empty, so one installed earlier is kept and repeated
// calls change nothing.
void InstallLinkEngineOps() {
  LinkEngineOps& ops = EngineOps();
  if (!ops.dispatchMessage) {
    ops.dispatchMessage = [](DWORD dwSwitchID, const CSTA3V6::CSTAMsg& message) {
      C3_ShowMessageToExtension(message, dwSwitchID);
      C3_DispatchCsta3Message(message, dwSwitchID);
    };
  }
  if (!ops.garbageCollection) ops.garbageCollection = &GarbageCollection;
  if (!ops.sendHeartbeatEscape) {
    ops.sendHeartbeatEscape = [](DWORD dwSwitchID) {
      return C3_Send_CSTA_Escape_MAINT(static_cast<WORD>(dadi32Config.dwCheckInterval),
                                       dwSwitchID);
    };
  }
  if (!ops.sendGetSwitchingFunctionCaps) {
    ops.sendGetSwitchingFunctionCaps = [](DWORD dwSwitchID) {
      return C3_Send_CSTA_getSwitchingFunctionCapabilities(dwSwitchID);
    };
  }
  if (!ops.sendStationRequest) {
    ops.sendStationRequest = [](std::int32_t operation, DWORD iLine, DWORD dwSwitchID) -> DWORD {
      // The station may have no open line when the engine asks. A result of 0 means that no
      // request was sent, as it does for an operation not listed below.
      const LINE_STRUCTURE* line = iLine < MAX_STATIONS ? provider.apLine[iLine] : nullptr;
      if (line == nullptr) return 0;
      const LPCSTR station = dadi32Config.szStationID[iLine];
      switch (operation) {
        case kMonitorStart:
          return C3_Send_CSTA_Monitor_start(station, line->MonitorFilterWords, dwSwitchID);
        case kSnapshotDevice:
          return C3_Send_CSTA_Snapshot_device(station, dwSwitchID);
        case kGetLogicalDeviceInformation:
          return C3_Send_CSTA_getLogicalDeviceInformation(station, dwSwitchID);
        case kGetPhysicalDeviceInformation:
          return C3_Send_CSTA_getPhysicalDeviceInformation(station, dwSwitchID);
        default:
          return 0;
      }
    };
  }
}

bool LinksStarted() { return g_linksStarted; }

void ResetLineOpenStateForTests() { g_linksStarted = false; }

// Scans the slots once and keeps the strongest state found so far, starting from the closed slot,
// which must be a valid index and should already be free. With slot 0 closed, slot 1 on hold
// pending transfer and slot 2 dialling, slot 1 replaces the free slot and slot 2 replaces slot 1,
// so 2 is returned. The result is -1 when no slot won.
int ChooseActiveCall(const LINE_STRUCTURE* line, int closed) {
  int active = closed;
  bool replaced = false;
  for (DWORD s = 0; s < MAX_CALLS; ++s) {
    const DWORD candidate = line->dwCallState[s];
    const DWORD current = line->dwCallState[active];
    const DWORD mode = line->dwCallStateMode[active];
    // A confirmed connected call ends the scan as soon as another connected one, or the call
    // itself, is met. Without the confirmed mode, Beats lets the later connected call take over.
    if (candidate == LINECALLSTATE_CONNECTED && current == LINECALLSTATE_CONNECTED &&
        (mode & LINECONNECTEDMODE_CONFIRMED) != 0) {
      return active;
    }
    if (Beats(candidate, current, mode)) {
      active = static_cast<int>(s);
      replaced = true;
    }
  }
  return replaced ? active : -1;
}

}  // namespace revi3de

using namespace revi3de;

extern "C" {

LONG TSPI_lineOpen(DWORD dwDeviceID, HTAPILINE htLine, LPHDRVLINE lphdLine, DWORD /*version*/,
                   LINEEVENT lpfnEventProc) {
  EngineLock lock;
  if (lphdLine == nullptr) return LINEERR_OPERATIONFAILED;
  // Stations are searched before extended services lines, so a device ID found in both tables
  // opens the station.
  for (DWORD i = 0; i < MAX_STATIONS; ++i) {
    if (provider.adwDeviceIDLine[i] == dwDeviceID) {
      return OpenStationLine(i, htLine, lphdLine, lpfnEventProc);
    }
  }
  for (DWORD n = 0; n < MAX_SWITCHES; ++n) {
    if (provider.adwDeviceIDExtServicesLine[n] == dwDeviceID) {
      return OpenExtServicesLine(n, htLine, lphdLine, lpfnEventProc);
    }
  }
  return LINEERR_OPERATIONFAILED;
}

LONG TSPI_lineClose(HDRVLINE hdLine) {
  EngineLock lock;
  if (hdLine == nullptr) return LINEERR_OPERATIONFAILED;
  const DWORD i = FindLineIndex(hdLine);
  // An index outside the stations means the handle is not a station line. It may still be an
  // extended services line, which is released without any request to the switch.
  if (i >= MAX_STATIONS) {
    for (DWORD n = 0; n < MAX_SWITCHES; ++n) {
      if (reinterpret_cast<HDRVLINE>(provider.apExtServicesLine[n]) == hdLine) {
        ReleaseOpenedRecord(true, n);
        return 0;
      }
    }
    return LINEERR_OPERATIONFAILED;
  }
  // Done while the record is still in the table, because the message that ends digit generation is
  // sent through it.
  FailPendingRequests(i);
  const DWORD sw = SwitchOfStation(i);
  if (sw >= NumberOfSwitches()) {
    ReportSwitchIndexOutOfRange("in TSPI_lineClose", i, sw);
    return LINEERR_OPERATIONFAILED;
  }
  const DWORD percentage = GetQueueCurrentStatusPercentage(sw);
  // A refused close leaves the record in place, so the handle stays valid.
  if (percentage >= dadi32Config.dwAsn1QueueMaxInvokePercentage) {
    ReportQueueFull("TSPI_lineClose", sw, percentage);
    return LINEERR_REQUESTOVERRUN;
  }
  LINE_STRUCTURE* line = provider.apLine[i];
  // The stop is sent only for a monitor whose cross-reference is known. The identifier is copied
  // out of the record, so this has to come before the release.
  if (line->CrossRefID.length > 0 && SwitchLinks().abSwitchConnected[sw] != 0 && SpeaksPhase3()) {
    CSTA3V6::MonitorCrossRefID crossRef;
    crossRef.Assign(line->CrossRefID.data, line->CrossRefID.length);
    const DWORD id = C3_Send_CSTA_Monitor_stop(crossRef, sw);
    RecordInvokeIDtable(id, sw, kMonitorStop, 0, i, 0, 0);
  }
  // Read now because the release below frees the record.
  const DWORD stationChanged = line->bStationChanged;
  ReleaseOpenedRecord(false, i);
  PHONE_STRUCTURE* phone = provider.apPhone[i];
  // Outside the LINE_LINEDEVSTATE mode an open phone at the station is told that it is
  // disconnected. In both modes a changed station entry is cleared only when no phone is open on
  // it.
  if (EstablishMode() != ESTABLISHCSTAMODE_LINE_LINEDEVSTATE) {
    if (phone != nullptr) {
      phone->dwStatusFlags = 0;
      if (phone->lpfnPhoneEventProc != nullptr) {
        phone->lpfnPhoneEventProc(phone->htPhone, PHONE_STATE, PHONESTATE_DISCONNECTED, 0, 0);
      }
    } else if (stationChanged != 0) {
      ClearStationEntry(i);
    }
  } else if (phone == nullptr && stationChanged != 0) {
    ClearStationEntry(i);
  }
  return 0;
}

LONG TSPI_lineCloseCall(HDRVCALL hdCall) {
  EngineLock lock;
  DWORD i = 0;
  DWORD c = 0;
  if (hdCall == nullptr || !FindCallSlot(hdCall, &i, &c)) return LINEERR_OPERATIONFAILED;
  LINE_STRUCTURE* line = provider.apLine[i];
  // The slot is freed before the choice below, so the closed call does not compete with the
  // remaining ones.
  FreeCallSlot(line, c);
  const int slot = static_cast<int>(c);
  // The indexes are corrected before any message goes out, so the event procedure is not called
  // while they still name the closed slot.
  if (line->ConsultCall == slot) line->ConsultCall = -1;
  if (line->ActiveCall == slot) line->ActiveCall = ChooseActiveCall(line, slot);
  // The two messages carry their state differently: LINE_ADDRESSSTATE has the address ID, here 0,
  // in the first parameter and the state in the second, while LINE_LINEDEVSTATE has the state in
  // the first.
  LineMessage(line, LINE_ADDRESSSTATE, 0, LINEADDRESSSTATE_OTHER);
  LineMessage(line, LINE_LINEDEVSTATE, LINEDEVSTATE_OTHER, 0);
  LineMessage(line, LINE_ADDRESSSTATE, 0, LINEADDRESSSTATE_NUMCALLS);
  LineMessage(line, LINE_LINEDEVSTATE, LINEDEVSTATE_NUMCALLS, 0);
  return 0;
}

}  // extern "C"
