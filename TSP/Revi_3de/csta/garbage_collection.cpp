#include "TSP/Revi_3de/csta/garbage_collection.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>

#include "TSP/Revi_3de/csta/request_slots.h"
#include "TSP/Revi_3de/csta/phone_queries.h"
#include "TSP/Revi_3de/csta/request_answers.h"
#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/engine_tapi.h"
#include "TSP/Revi_3de/engine/invoke_builders.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/request_completion.h"
#include "TSP/Revi_3de/engine/send_path.h"
#include "TSP/Revi_3de/engine/switch_connector.h"
#include "TSP/Revi_3de/store/config_client.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "csta/runtime/asn_prim.h"
#include "platform/clock.h"
#include "platform/event_log.h"

namespace revi3de {

namespace {

constexpr DWORD kEventSwitchNotFound = 1006;
constexpr DWORD kEventTimeOut = 1007;
constexpr DWORD kEventConsistency = 2007;
constexpr DWORD kEventQueueFull = 2017;
constexpr DWORD kEventQueueFullForQueries = 2018;
constexpr DWORD kEventOutOfService = 2019;
constexpr DWORD kEstablishModeLineDevState = 2;
constexpr DWORD kSnapshotOfGarbageCollection = 0x200;
constexpr DWORD kSnapshotAtOpen = 0x100;
constexpr DWORD kBlankedDisplayChars = 24;
constexpr DWORD kEntryWords = 7;  // the words of an entry written with its time-out event
// How much of the call-data list and of the invoke table one hold of the lock covers at most:
// a few tens of microseconds of work even where the memory has to be fetched.
constexpr DWORD kCallDataPerHold = 256;
constexpr DWORD kInvokeIDsPerHold = 2048;
constexpr DWORD kTimeOutsPerHold = 8;
constexpr int32_t kOpConferenceCall = 6;
constexpr int32_t kOpConsultationCall = 7;
constexpr int32_t kOpMakeCall = 10;
constexpr int32_t kOpMonitorStart = 71;
constexpr int32_t kOpChangeMonitorFilter = 72;
constexpr int32_t kOpSnapshotDevice = 74;
constexpr int32_t kOpFastData = 119;
constexpr int32_t kOpGetPhysicalDeviceInformation = 202;
constexpr int32_t kOpDirectedPickupCall = 220;
constexpr int32_t kOpGroupPickupCall = 221;
constexpr int32_t kOpGetMessageWaitingIndicator = 267;
constexpr int32_t kOpSetDisplay = 274;
constexpr int32_t kOpGetDoNotDisturb = 308;
constexpr int32_t kOpGetForwarding = 309;

std::atomic<GarbageLockHoldObserver> g_observer{nullptr};

std::uint64_t ThreadCpuNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

// The engine lock for one share of a run; its hold is told to the observer.
class RunLock {
 public:
  explicit RunLock(GarbageHold step) : observer_(g_observer.load()), step_(step) {
    if (observer_ == nullptr) return;
    start_ = std::chrono::steady_clock::now();
    cpuStart_ = ThreadCpuNanoseconds();
  }
  ~RunLock() {
    if (observer_ == nullptr) return;
    const std::uint64_t cpu = ThreadCpuNanoseconds() - cpuStart_;
    const auto held = std::chrono::steady_clock::now() - start_;
    observer_(step_,
              static_cast<std::uint64_t>(
                  std::chrono::duration_cast<std::chrono::nanoseconds>(held).count()),
              cpu);
  }
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

 private:
  EngineLock lock_;
  GarbageLockHoldObserver observer_;
  GarbageHold step_;
  std::chrono::steady_clock::time_point start_{};
  std::uint64_t cpuStart_ = 0;
};

bool IsSlotIndexOfLine(int index) { return index >= 0 && index < static_cast<int>(MAX_CALLS); }
bool MultiNode() { return dadi32Config.dwSystem == 3 || dadi32Config.dwSystem == 5; }
bool SpeaksPhase3() { return dadi32Config.dwSystem != 1 && dadi32Config.dwSystem != 4; }
bool KeepsLineOpen() { return dadi32Config.dwEstablishCSTAMode == kEstablishModeLineDevState; }
DWORD TimeOutMs() { return dadi32Config.dwMaxInvokeTimeOut * 1000; }
DWORD Stations() {
  return dadi32Config.dwNumStations < MAX_STATIONS ? dadi32Config.dwNumStations : MAX_STATIONS;
}
bool LinkUp(DWORD dwSwitchID) {
  return dwSwitchID < MAX_SWITCHES && SwitchLinks().abSwitchConnected[dwSwitchID] != 0;
}
// The station's switch is known: always outside Systems 3 and 5.
bool SwitchKnown(DWORD iLine) { return !MultiNode() || SwitchOfStation(iLine) < NumberOfSwitches(); }

void Event(WORD type, WORD category, DWORD id, LPCSTR text, DWORD size, const void* data) {
  ReportTspEvent(nullptr, kTspEventSource, type, category, id, text, size, data);
}

void LineMessage(LINE_STRUCTURE* line, DWORD message, DWORD_PTR p1) {
  if (line->lpfnEventProc != nullptr) line->lpfnEventProc(line->htLine, nullptr, message, p1, 0, 0);
}

void PhoneMessage(PHONE_STRUCTURE* phone, DWORD message, DWORD_PTR p1) {
  if (phone->lpfnPhoneEventProc != nullptr) {
    phone->lpfnPhoneEventProc(phone->htPhone, message, p1, 0, 0);
  }
}

// 1. A switch whose send queue is filled to the threshold: the run is skipped.
bool SendQueueTooFull() {
  const DWORD switches = NumberOfSwitches();
  for (DWORD sw = 0; sw < switches; ++sw) {
    const DWORD percentage = GetQueueCurrentStatusPercentage(sw);
    if (percentage < dadi32Config.dwAsn1QueueMaxGarbagePercentage) continue;
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text,
                "GarbageCollection, dwSwitchID = %08lxH (%ld), QueueCurrentStatusPercentage = %lu "
                ">= %lu, skipping GarbageCollection ",
                sw, sw, percentage, dadi32Config.dwAsn1QueueMaxGarbagePercentage);
    Event(EVENTLOG_WARNING_TYPE, CAT_ASN1, kEventQueueFull, text, sizeof sw, &sw);
    return true;
  }
  return false;
}

// 2. Call data that nothing confirmed since the last run is freed. The list is walked in steps
// of a bounded number of entries, each under a hold of the lock of its own, so that a long list
// keeps the exports and the received messages waiting no longer than one step. Between steps
// the walk keeps its place; should entries have left the list meanwhile by other hands (the
// provider's shutdown empties it), the place may be gone and the walk ends, leaving the rest
// to the next run.
void AgeCallData() {
  GLOBALCALL_CLIST_t& list = globalcall_clist_all_nodes;
  DWORD removals = 0;
  GLOBALCALL_CLIST_t::iterator it;
  bool first = true;
  for (;;) {
    RunLock lock(GarbageHold::kCallData);
    if (first) {
      it = list.begin();
      removals = globalcall_clist_removals;
      first = false;
    } else if (removals != globalcall_clist_removals) {
      return;
    }
    for (DWORD n = 0; n < kCallDataPerHold; ++n) {
      if (it == list.end()) return;
      GLOBALCALL_CLIST_ENTRY* entry = *it;
      if (entry->bValidCallData) {
        entry->bValidCallData = 0;
        ++it;
        continue;
      }
      if (entry->lpCallData == nullptr && entry->dwCallDataSize == 0) {
        ++it;
        continue;
      }
      delete[] entry->CallLinkageID.data;
      delete[] static_cast<BYTE*>(entry->lpCallData);
      delete entry;
      it = list.erase(it);
    }
  }
}

void ReportTimeOut(WORD type, LPCSTR text, const INVOKEIDTABLE_ENTRY& entry) {
  Event(type, CAT_CONSISTENCY_CHECK, kEventTimeOut, text, kEntryWords * sizeof(DWORD), &entry);
}

// Every other in-use entry of the station of one kind fails as a consequence of its monitor
// start's time-out.
void FailOthersOfStation(DWORD station, DWORD bPhone, LONG code) {
  for (DWORD id = 0; id < INVOKEIDTABLE_SIZE; ++id) {
    const INVOKEIDTABLE_ENTRY& entry = provider.InvokeIDtable[id];
    if (!entry.bInUse || entry.bPhone != bPhone || entry.dwLinePhone != station) continue;
    if (!bPhone && entry.operation_value == kOpMonitorStart) continue;
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text,
                "CSTA-Invoke Time-Out (as consequence from pending monitorStart),\n invokeID: "
                "%lu,\n Line/Phone: %u,\n operation_value: %ld,\n RequestedFeature: %lxH,\n "
                "dwRequestID: %lxH",
                id, entry.dwLinePhone, static_cast<DWORD>(entry.operation_value),
                entry.dwRequestedFeature, entry.dwRequestID);
    ReportTimeOut(EVENTLOG_WARNING_TYPE, text, entry);
    const bool initialQuery = bPhone && IsInitialPhoneQuery(entry.operation_value);
    HoldInvokeIDAfterTimeOut(id, TimeOutMs());
    asyncCompletion(id, code);
    if (initialQuery) ResumePhoneWhenQueriesDone(station);
  }
}

void MonitorStartTimedOut(DWORD station) {
  PHONE_STRUCTURE* phone = provider.apPhone[station];
  if (phone != nullptr) {
    if (!KeepsLineOpen()) {
      phone->dwStatusFlags = 0;
      PhoneMessage(phone, PHONE_STATE, PHONESTATE_DISCONNECTED);
    }
    FailOthersOfStation(station, 1, PHONEERR_OPERATIONFAILED);
    if (!KeepsLineOpen() && provider.apPhone[station] != nullptr) {
      PhoneMessage(phone, PHONE_CLOSE, 0);
    }
  }
  LINE_STRUCTURE* line = provider.apLine[station];
  if (line == nullptr) return;
  line->bInService = 0;
  LineMessage(line, LINE_LINEDEVSTATE, LINEDEVSTATE_OUTOFSERVICE);
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, "\"%s\" in GarbageCollection",
              static_cast<LPCSTR>(dadi32Config.szStationID[station]));
  const DWORD sw = provider.adwSwitchID[station];
  Event(EVENTLOG_WARNING_TYPE, CAT_STATUS, kEventOutOfService, text, sizeof sw, &sw);
  if (!KeepsLineOpen()) LineMessage(line, LINE_LINEDEVSTATE, LINEDEVSTATE_DISCONNECTED);
  FailOthersOfStation(station, 0, LINEERR_OPERATIONFAILED);
  if (provider.apLine[station] != line) return;
  if (KeepsLineOpen()) {
    // The line stays open, without its monitor.
    line->CrossRefID.length = 0;
    std::memset(line->CrossRefIDBuffer, 0, sizeof line->CrossRefIDBuffer);
  } else {
    LineMessage(line, LINE_CLOSE, 0);
  }
}

// The call slots that the timed-out request prepared, which its call never reached, are freed;
// the slots of other requests are theirs and stay. A call that an event put into one of them
// before any answer named it was not this request's: it moves on first.
void FreeRequestSlots(DWORD station, LINE_STRUCTURE* line, DWORD id, int32_t operation) {
  const bool known = SwitchKnown(station);
  const bool makeCallOrPickup = operation == kOpMakeCall || operation == kOpDirectedPickupCall ||
                                operation == kOpGroupPickupCall;
  for (DWORD k = NextSlotOfRequest(line, id); k < MAX_CALLS; k = NextSlotOfRequest(line, id, k)) {
    MoveGuessedCallOut(line, k);
    if (!IsSlotPrepared(line, k)) continue;
    char dump[DUMP_BUFFER_SIZE];
    Dump_call_slot_entry(dump, station, k);
    char text[kFormatMaxChars + 1];
    if (!makeCallOrPickup) {
      wsprintf_PS(text,
                  "\nRevi_3de.TSP: INFO, GarbageCollection: iCall-Slot cleaned up after %s "
                  "timed out,%s",
                  operation == kOpConferenceCall ? "conferenceCall" : "consultationCall",
                  static_cast<LPCSTR>(dump));
      DebugTrace(text);
    } else if (known) {
      wsprintf_PS(text,
                  "iCall-Slot cleaned up after makeCall / directedPickupCall / groupPickupCall "
                  "failed,%s",
                  static_cast<LPCSTR>(dump));
      Event(EVENTLOG_INFORMATION_TYPE, CAT_CONSISTENCY_CHECK, kEventConsistency, text,
            sizeof station, &station);
    } else {
      ReportSwitchIndexOutOfRange("in C3_failure", station, SwitchOfStation(station));
    }
    FreeCallSlot(line, k);
  }
}

void PhoneEntryTimedOut(DWORD id, const INVOKEIDTABLE_ENTRY& entry) {
  const DWORD station = entry.dwLinePhone;
  PHONE_STRUCTURE* phone = provider.apPhone[station];
  if (phone == nullptr) {
    reset_invokeIDtable(id);
    return;
  }
  const bool initialQuery = IsInitialPhoneQuery(entry.operation_value);
  if (SpeaksPhase3()) {
    if (initialQuery || entry.operation_value == kOpChangeMonitorFilter) {
      // Step 5 of a later run sends the phone's queries again.
      const DWORD now = GetTickCount();
      phone->dwQueryTimeOutTick = now == 0 ? 1 : now;
    } else if ((entry.operation_value == kOpFastData || entry.operation_value == kOpSetDisplay) &&
               entry.dwRequestedFeature == REQUESTED_FEATURE_FASTDATA_PHONE) {
      std::memset(phone->szDisplay, ' ', kBlankedDisplayChars);
    }
  }
  asyncCompletion(id, PHONEERR_OPERATIONFAILED);
  if (initialQuery) ResumePhoneWhenQueriesDone(station);
}

void LineEntryTimedOut(DWORD id, const INVOKEIDTABLE_ENTRY& entry) {
  const DWORD station = entry.dwLinePhone;
  LINE_STRUCTURE* line = provider.apLine[station];
  if (line == nullptr) {
    reset_invokeIDtable(id);
    return;
  }
  if (SpeaksPhase3()) {
    switch (entry.operation_value) {
      case kOpConsultationCall:
        if (entry.dwRequestedFeature == REQUESTED_FEATURE_SETUPCONFERENCE) {
          line->ConfCall = -1;
          line->aConfMemberCall[0] = -1;
        }
        FreeRequestSlots(station, line, id, entry.operation_value);
        break;
      case kOpConferenceCall:
      case kOpMakeCall:
      case kOpDirectedPickupCall:
      case kOpGroupPickupCall:
        FreeRequestSlots(station, line, id, entry.operation_value);
        break;
      case kOpMonitorStart:
        MonitorStartTimedOut(station);
        break;
      case kOpChangeMonitorFilter:
        line->bRepeatChangeMonitorFilter = 1;
        break;
      case kOpSnapshotDevice:
        if (entry.dwRequestedFeature == kSnapshotAtOpen) line->bRepeatSnapshotDevice = 1;
        break;
      case kOpGetPhysicalDeviceInformation:
        line->bRepeatGetPhysicalDeviceInformation = 1;
        break;
      case kOperationGenerateDigits:
        // Cancelled towards TAPI; the entry holds no request to complete.
        ReportGenerateEnd(line, entry.dwRequestID, LINEGENERATETERM_CANCEL, "GarbageCollection");
        reset_invokeIDtable(id);
        return;
      case kOpGetMessageWaitingIndicator:
        line->bRepeatGetMessageWaitingIndicator = 1;
        break;
      case kOpGetDoNotDisturb:
        line->bRepeatGetDoNotDisturb = 1;
        break;
      case kOpGetForwarding:
        line->bRepeatGetForwarding = 1;
        break;
      default:
        break;
    }
  }
  asyncCompletion(id, LINEERR_OPERATIONFAILED);
}

// One invoke that waited longer than `limit` ms is failed.
void FailTimedOutInvoke(DWORD id, const INVOKEIDTABLE_ENTRY& entry, DWORD limit) {
  const DWORD station = entry.dwLinePhone;
  const bool isStation = station < Stations();
  DWORD sw = isStation ? provider.adwSwitchID[station] : 0;
  if (sw == SWITCHID_UNKNOWN) sw = 0;
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text,
              "CSTA-Invoke Time-Out,\n invokeID: %lu,\n Line/Phone: %u,\n SwitchID: %lu,\n "
              "operation_value: %ld,\n RequestedFeature: %lxH,\n dwRequestID: %lxH",
              id, station, sw, static_cast<DWORD>(entry.operation_value),
              entry.dwRequestedFeature, entry.dwRequestID);
  ReportTimeOut(EVENTLOG_ERROR_TYPE, text, entry);
  // A late answer under this ID must find the entry free, not a newer invoke's.
  HoldInvokeIDAfterTimeOut(id, limit);
  if (!isStation) {
    reset_invokeIDtable(id);
  } else if (entry.bPhone) {
    PhoneEntryTimedOut(id, entry);
  } else {
    LineEntryTimedOut(id, entry);
  }
}

// 3. Every invoke older than the invoke time-out is failed, and what it leaves is repaired. The
// table is gone through in steps, each under a hold of the lock of its own that covers a bounded
// range of IDs and ends early after a bounded number of failed invokes.
void FailTimedOutInvokes() {
  DWORD id = 0;
  while (id < INVOKEIDTABLE_SIZE) {
    RunLock lock(GarbageHold::kInvokeTimeOuts);
    // Read in every step: an invoke recorded between two steps is younger than an earlier read.
    const DWORD now = GetTickCount();
    const DWORD limit = TimeOutMs();
    const DWORD end = id + kInvokeIDsPerHold < INVOKEIDTABLE_SIZE ? id + kInvokeIDsPerHold
                                                                  : INVOKEIDTABLE_SIZE;
    for (DWORD failed = 0; id < end && failed < kTimeOutsPerHold; ++id) {
      const INVOKEIDTABLE_ENTRY entry = provider.InvokeIDtable[id];
      if (!entry.bInUse || now - entry.dwInvokeTickCount <= limit) continue;
      ++failed;
      FailTimedOutInvoke(id, entry, limit);
    }
  }
}

// A warning of the consistency check with the dump of the slot concerned.
void Warn(DWORD iLine, DWORD iCall, LPCSTR format) {
  char dump[DUMP_BUFFER_SIZE];
  Dump_call_slot_entry(dump, iLine, iCall);
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, format, static_cast<LPCSTR>(dump));
  Event(EVENTLOG_WARNING_TYPE, CAT_CONSISTENCY_CHECK, kEventConsistency, text, sizeof iLine,
        &iLine);
}

DWORD SlotOr0(int index) { return IsSlotIndexOfLine(index) ? static_cast<DWORD>(index) : 0; }

void CheckLine(DWORD iLine, LINE_STRUCTURE* line, bool switchKnown) {
  const DWORD now = GetTickCount();
  bool busy = false;
  int pendingTransfers = 0;
  int pendingConferences = 0;
  int conferenced = 0;
  for (DWORD k = 0; k < MAX_CALLS; ++k) {
    const DWORD state = line->dwCallState[k];
    if (state == CALLSTATE_FREE) {
      // A slot prepared from before its invoke was sent would age out before the request it
      // belongs to: it stays while that request waits, and the request's own answer or
      // time-out settles it (the answer starts the slot's time-out anew).
      if (IsSlotPrepared(line, k) && now - line->dwNewCallTickCount[k] > TimeOutMs()) {
        if (SlotRequest(line, k) != 0) continue;
        char dump[DUMP_BUFFER_SIZE];
        Dump_call_slot_entry(dump, iLine, k);
        char text[kFormatMaxChars + 1];
        wsprintf_PS(text, "Call State Time-Out (Call State set to Idle),%s",
                    static_cast<LPCSTR>(dump));
        Event(EVENTLOG_WARNING_TYPE, CAT_CONSISTENCY_CHECK, kEventTimeOut, text, sizeof iLine,
              &iLine);
        FreeCallSlot(line, k);
      }
      continue;
    }
    if (state != LINECALLSTATE_IDLE) busy = true;
    const int slot = static_cast<int>(k);
    if (state == LINECALLSTATE_ONHOLDPENDTRANSFER) {
      if (++pendingTransfers > 1) {
        Warn(iLine, k,
             "multiple OnHoldPendingTransfer call handles (problem can not be fixed by "
             "Consistency Check),%s");
      }
      if (line->ConsultCall != slot) {
        Warn(iLine, k,
             "OnHoldPendingTransfer call handle not registered as ConsultCall (problem has been "
             "fixed by Consistency Check),%s");
        line->ConsultCall = slot;
      }
    } else if (state == LINECALLSTATE_ONHOLDPENDCONF) {
      if (++pendingConferences > 1) {
        Warn(iLine, k,
             "multiple OnHoldPendingConference call handles (problem can not be fixed by "
             "Consistency Check),%s");
      }
      if (line->ConfCall != slot) {
        Warn(iLine, k,
             "OnHoldPendingConference call handle not registered as ConfCall (problem has been "
             "fixed by Consistency Check),%s");
        line->ConfCall = slot;
      }
    } else if (state == LINECALLSTATE_CONFERENCED) {
      bool member = false;
      for (int m : line->aConfMemberCall) member = member || m == slot;
      if (!member) {
        Warn(iLine, k,
             "Conferenced call handle not registered as ConfMembers (problem can not be fixed by "
             "Consistency Check),%s");
      }
      ++conferenced;
    }
  }

  int members = 0;
  while (members < static_cast<int>(MAX_CONF_MEMBERS) && line->aConfMemberCall[members] != -1) {
    ++members;
  }
  if (!(conferenced == 0 && members == 1)) {
    if (members != conferenced) {
      int shown = line->ConfCall;
      if (!IsSlotIndexOfLine(shown)) shown = line->aConfMemberCall[0];
      if (!IsSlotIndexOfLine(shown)) shown = line->ActiveCall;
      if (!IsSlotIndexOfLine(shown)) shown = line->ConsultCall;
      Warn(iLine, SlotOr0(shown),
           "ConfMembers list is corrupt (problem can not be fixed by Consistency Check),%s");
    }
    if (conferenced == 0 && line->ConfCall != -1) {
      Warn(iLine, SlotOr0(line->ConfCall),
           "ConfCall not reset after OnHoldPendingConference call handle has changed its state "
           "(problem has been fixed by Consistency Check),%s");
      line->ConfCall = -1;
      for (int& m : line->aConfMemberCall) m = -1;
    }
  }
  if (pendingTransfers == 0 && pendingConferences == 0 && line->ConsultCall != -1) {
    Warn(iLine, SlotOr0(line->ConsultCall),
         "ConsultCall not reset after OnHoldPendingTransfer / OnHoldPendingConference call "
         "handle has changed its state (problem has been fixed by Consistency Check),%s");
    line->ConsultCall = -1;
  }
  if (!busy) return;
  // An ActiveCall of -1 points to no slot at all and is no fault here.
  if (IsSlotIndexOfLine(line->ActiveCall) &&
      line->dwCallState[line->ActiveCall] == CALLSTATE_FREE) {
    Warn(iLine, static_cast<DWORD>(line->ActiveCall),
         "ActiveCall points to unused call handle but there is at least one call handle used "
         "(problem can not be fixed by Consistency Check),%s");
  }
  if (!switchKnown || !SpeaksPhase3()) return;
  const DWORD sw = SwitchOfStation(iLine);
  if (KeepsLineOpen() && !LinkUp(sw)) return;
  // Its result corrects the call states.
  const DWORD invokeID = C3_Send_CSTA_Snapshot_device(dadi32Config.szStationID[iLine], sw);
  RecordInvokeIDtable(invokeID, sw, kOpSnapshotDevice, 0, iLine, kSnapshotOfGarbageCollection, 0);
}

// 4. The call slots of every open line, one station per hold of the lock.
void CheckCallSlots() {
  const DWORD stations = Stations();
  for (DWORD iLine = 0; iLine < stations; ++iLine) {
    RunLock lock(GarbageHold::kCallSlots);
    const char* number = dadi32Config.szStationID[iLine];
    bool switchKnown = true;
    if (number[0] != '\0' && std::strcmp(number, "---") != 0 && !SwitchKnown(iLine)) {
      switchKnown = false;
      ReportSwitchIndexOutOfRange("in GarbageCollection", iLine, SwitchOfStation(iLine));
    }
    LINE_STRUCTURE* line = provider.apLine[iLine];
    if (line != nullptr) CheckLine(iLine, line, switchKnown);
  }
}

// 5. The initial queries of phones whose queries timed out, once their wait is over.
void RetryPhoneQueries() {
  const DWORD stations = Stations();
  for (DWORD iPhone = 0; iPhone < stations; ++iPhone) {
    RunLock lock(GarbageHold::kPhoneQueries);
    PHONE_STRUCTURE* phone = provider.apPhone[iPhone];
    if (phone == nullptr || phone->dwQueryTimeOutTick == 0) continue;
    const DWORD wait = dadi32Config.dwInitialPhoneQueryTimeoutTickcountMulti * TimeOutMs();
    if (GetTickCount() - phone->dwQueryTimeOutTick < wait) continue;
    const DWORD sw = SwitchOfStation(iPhone);
    if (!SwitchKnown(iPhone)) {
      ReportSwitchIndexOutOfRange("in GarbageCollection", iPhone, sw);
      continue;
    }
    const DWORD percentage = GetQueueCurrentStatusPercentage(sw);
    if (percentage >= dadi32Config.dwAsn1QueueMaxQueryPercentage) {
      char text[kFormatMaxChars + 1];
      wsprintf_PS(text,
                  "GarbageCollection, dwSwitchID = %08lxH (%ld), QueueCurrentStatusPercentage = "
                  "%lu >= %lu",
                  sw, sw, percentage, dadi32Config.dwAsn1QueueMaxQueryPercentage);
      Event(EVENTLOG_WARNING_TYPE, CAT_ASN1, kEventQueueFullForQueries, text, sizeof sw, &sw);
      continue;
    }
    phone->dwQueryTimeOutTick = 0;
    LINE_STRUCTURE* line = provider.apLine[iPhone];
    if (line == nullptr || !KeepsLineOpen() || !LinkUp(sw)) continue;
    CSTA3V6::AsnOcts crossRef;
    crossRef.Set(line->CrossRefID.data, line->CrossRefID.length);
    const DWORD invokeID = C3_Send_CSTA_change_MonitorFilter(crossRef, line->MonitorFilterWords, sw);
    RecordInvokeIDtable(invokeID, sw, kOpChangeMonitorFilter, 0, iPhone, 0, 0);
    if (provider.apLine[iPhone] == nullptr || !provider.apLine[iPhone]->bInService) continue;
    // Through the one rule of the phone's suspension and resume.
    SendInitialPhoneQueries(iPhone, sw);
  }
}

}  // namespace

void SetGarbageLockHoldObserver(GarbageLockHoldObserver observer) { g_observer.store(observer); }

void GarbageCollection() {
  if (SendQueueTooFull()) return;
  AgeCallData();
  FailTimedOutInvokes();
  CheckCallSlots();
  RetryPhoneQueries();
  g_configClient.CloseDB();
}

}  // namespace revi3de
