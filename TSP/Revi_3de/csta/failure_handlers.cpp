// The errors and rejects of the switch: the pending invoke is failed, its TAPI request is
// completed with LINEERR_OPERATIONFAILED (a phone request with PHONEERR_OPERATIONFAILED)
// whatever the CSTA error, and for some operations what the provider prepared for the request
// is undone or the device is reported out of service.
#include <cstring>

#include "TSP/Revi_3de/csta/request_slots.h"
#include "TSP/Revi_3de/csta/phone_queries.h"
#include "TSP/Revi_3de/csta/request_answers.h"
#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/request_completion.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "csta/asn1/csta_error_definition.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/csta_msg.h"
#include "platform/clock.h"
#include "platform/event_log.h"

namespace revi3de {

namespace {

constexpr DWORD kEventReject = 1003;
constexpr DWORD kEventSlotCleanedUp = 2007;
constexpr DWORD kEventOutOfService = 2019;
constexpr DWORD kEstablishModeLineDevState = 2;
constexpr int32_t kIssueResourceOutOfService = 4;
constexpr DWORD kBlankedDisplayChars = 24;
constexpr DWORD kNonDerivableInvokeID = 0x8000;

bool MultiNode() { return dadi32Config.dwSystem == 3 || dadi32Config.dwSystem == 5; }
bool KeepsLineOpen() { return dadi32Config.dwEstablishCSTAMode == kEstablishModeLineDevState; }

LPCSTR StationNumber(DWORD station) { return dadi32Config.szStationID[station]; }

void LineMessage(LINE_STRUCTURE* line, DWORD message, DWORD_PTR p1, DWORD_PTR p2 = 0,
                 DWORD_PTR p3 = 0, HTAPICALL htCall = nullptr) {
  if (line->lpfnEventProc != nullptr) line->lpfnEventProc(line->htLine, htCall, message, p1, p2, p3);
}

void PhoneMessage(PHONE_STRUCTURE* phone, DWORD message, DWORD_PTR p1) {
  if (phone->lpfnPhoneEventProc != nullptr) {
    phone->lpfnPhoneEventProc(phone->htPhone, message, p1, 0, 0);
  }
}

void SwitchNotFound(DWORD station, DWORD dwSwitchID) {
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text,
              "\n\nRevi_3de.TSP: ERROR, C3_failure, dwSwitchID not found for DeviceID = \"%s\", "
              "dwSwitchID = %08lxH (%ld) \n\n",
              StationNumber(station), dwSwitchID, dwSwitchID);
  DebugTrace(text);
  ReportSwitchIndexOutOfRange("in C3_failure", station, dwSwitchID);
}

void OutOfService(DWORD station, LPCSTR traceFormat, LPCSTR eventFormat, DWORD data) {
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, traceFormat, StationNumber(station), provider.adwDeviceIDLine[station],
              provider.adwDeviceIDLine[station]);
  DebugTrace(text);
  wsprintf_PS(text, eventFormat, StationNumber(station));
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_WARNING_TYPE, CAT_STATUS, kEventOutOfService,
                 text, sizeof data, &data);
}

// The call slots that the failed request prepared for its call, which never reached them, are
// freed (their MULAP connection lists stay): TAPI gives up the call of a failed request. The
// slots other requests prepared are theirs and stay. A call that an event put into one of the
// request's slots before any answer named it was not this request's: it moves on first.
void CleanUpRequestSlots(LINE_STRUCTURE* line, DWORD station, DWORD invokeID, int32_t operation,
                         bool switchKnown, DWORD stationSwitch) {
  const bool makeCallOrPickup = operation == 10 || operation == 220 || operation == 221;
  for (DWORD k = NextSlotOfRequest(line, invokeID); k < MAX_CALLS;
       k = NextSlotOfRequest(line, invokeID, k)) {
    MoveGuessedCallOut(line, k);
    if (!IsSlotPrepared(line, k)) continue;
    char dump[DUMP_BUFFER_SIZE];
    Dump_call_slot_entry(dump, station, k);
    char text[kFormatMaxChars + 1];
    if (!makeCallOrPickup) {
      wsprintf_PS(text,
                  "\nRevi_3de.TSP: INFO, C3_failure: iCall-Slot cleaned up after %s failed,%s",
                  operation == 6 ? "conferenceCall" : "consultationCall",
                  static_cast<LPCSTR>(dump));
      DebugTrace(text);
    } else if (switchKnown) {
      wsprintf_PS(text,
                  "iCall-Slot cleaned up after makeCall / directedPickupCall / groupPickupCall "
                  "failed,%s",
                  static_cast<LPCSTR>(dump));
      ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_INFORMATION_TYPE, CAT_CONSISTENCY_CHECK,
                     kEventSlotCleanedUp, text, sizeof station, &station);
      wsprintf_PS(text,
                  "\nRevi_3de.TSP: INFO, C3_failure: iCall-Slot cleaned up after makeCall / "
                  "directedPickupCall / groupPickupCall failed,%s",
                  static_cast<LPCSTR>(dump));
      DebugTrace(text);
    } else {
      SwitchNotFound(station, stationSwitch);
    }
    FreeCallSlot(line, k, false);
  }
}

// Every pending entry of the station of one kind (line or phone) fails with `code`.
void FailAllOfStation(DWORD station, DWORD bPhone, LONG code) {
  for (DWORD id = 0; id < INVOKEIDTABLE_SIZE; ++id) {
    const INVOKEIDTABLE_ENTRY& entry = provider.InvokeIDtable[id];
    if (entry.bInUse && entry.bPhone == bPhone && entry.dwLinePhone == station) {
      asyncCompletion(id, code);
    }
  }
}

void FailDevice(DWORD station, LINE_STRUCTURE* line, PHONE_STRUCTURE* phone) {
  if (phone != nullptr) {
    if (!KeepsLineOpen()) {
      phone->dwStatusFlags = 0;
      PhoneMessage(phone, PHONE_STATE, PHONESTATE_DISCONNECTED);
    }
    FailAllOfStation(station, 1, PHONEERR_OPERATIONFAILED);
    if (!KeepsLineOpen()) PhoneMessage(phone, PHONE_CLOSE, 0);
  }
  if (line->bInService == 1) {
    line->bInService = 0;
    LineMessage(line, LINE_LINEDEVSTATE, LINEDEVSTATE_OUTOFSERVICE);
    OutOfService(station,
                 "\n\nRevi_3de.TSP: WARNING, C3_failure, Out-Of-Service of DeviceID = \"%s\", "
                 "dwDevice = %08lxH (%ld) \n\n",
                 "\"%s\" in C3_failure", provider.adwSwitchID[station]);
  }
  if (!KeepsLineOpen()) LineMessage(line, LINE_LINEDEVSTATE, LINEDEVSTATE_DISCONNECTED);
  FailAllOfStation(station, 0, LINEERR_OPERATIONFAILED);
  if (!KeepsLineOpen()) {
    LineMessage(line, LINE_CLOSE, 0);
  } else {
    // The line stays open, without its monitor.
    line->CrossRefID.length = 0;
    std::memset(line->CrossRefIDBuffer, 0, sizeof line->CrossRefIDBuffer);
  }
}

void SnapshotFailed(DWORD station, LINE_STRUCTURE* line, PHONE_STRUCTURE* phone, int32_t issue) {
  if (issue != kIssueResourceOutOfService) return;
  line->bInService = 0;
  LineMessage(line, LINE_LINEDEVSTATE, LINEDEVSTATE_OUTOFSERVICE);
  OutOfService(station,
               "\n\nRevi_3de.TSP: WARNING, C3_failure, snapshotDevice failed due to "
               "resourceOutOfService for DeviceID = \"%s\", dwDevice = %08lxH (%ld) \n\n",
               "\"%s\" in C3_failure (snapshotDevice failed due to resourceOutOfService)",
               MultiNode() ? provider.adwSwitchID[station] : 0);
  if (KeepsLineOpen()) return;
  LineMessage(line, LINE_LINEDEVSTATE, LINEDEVSTATE_DISCONNECTED);
  if (phone != nullptr) {
    phone->dwStatusFlags = 0;
    PhoneMessage(phone, PHONE_STATE, PHONESTATE_DISCONNECTED);
  }
}

void BlankDisplay(PHONE_STRUCTURE* phone) {
  std::memset(phone->szDisplay, ' ', kBlankedDisplayChars);
}

int32_t EnumeratedValue(const CSTA3V6::AsnType* value) {
  const auto* number = dynamic_cast<const CSTA3V6::AsnInt*>(value);
  return number == nullptr ? -1 : static_cast<int32_t>(*number);
}

}  // namespace

void C3_failure(DWORD invokeID, int32_t issue, DWORD dwSwitchID) {
  if (invokeID > INVOKEID_MAX) return;
  EngineLock lock;
  INVOKEIDTABLE_ENTRY* entry = FindInvokeIDtableEntry(invokeID, dwSwitchID);
  // A free entry has nothing to fail; an entry of another switch under this ID is not the one
  // the answer is for and stays as it is.
  if (entry == nullptr) return;
  const DWORD station = entry->dwLinePhone;
  if (station >= dadi32Config.dwNumStations || station >= MAX_STATIONS) {
    reset_invokeIDtable(invokeID);
    return;
  }
  bool switchKnown = true;
  const DWORD stationSwitch = provider.adwSwitchID[station];
  if (MultiNode() && stationSwitch >= NumberOfSwitches()) {
    switchKnown = false;
    SwitchNotFound(station, stationSwitch);
  }
  LINE_STRUCTURE* line = provider.apLine[station];
  PHONE_STRUCTURE* phone = provider.apPhone[station];
  if (entry->bPhone) {
    if (phone == nullptr) {
      reset_invokeIDtable(invokeID);
      return;
    }
    if (IsInitialPhoneQuery(entry->operation_value)) {
      // One of the phone's initial queries has ended; no request waits for it. The phone
      // resumes when it was the last one outstanding.
      reset_invokeIDtable(invokeID);
      ResumePhoneWhenQueriesDone(station);
      return;
    }
    switch (entry->operation_value) {
      case 119:  // fastData
      case 274:  // setDisplay
        if (entry->dwRequestedFeature == REQUESTED_FEATURE_FASTDATA_PHONE) BlankDisplay(phone);
        break;
      default:
        break;
    }
    asyncCompletion(invokeID, PHONEERR_OPERATIONFAILED);
    return;
  }
  if (line == nullptr) {
    reset_invokeIDtable(invokeID);
    return;
  }
  switch (entry->operation_value) {
    case 7:  // consultationCall
      if (entry->dwRequestedFeature == REQUESTED_FEATURE_SETUPCONFERENCE) {
        line->ConfCall = -1;
        line->aConfMemberCall[0] = -1;
      }
      CleanUpRequestSlots(line, station, invokeID, entry->operation_value, switchKnown,
                          stationSwitch);
      break;
    case 6:    // conferenceCall
    case 10:   // makeCall
    case 220:  // directedPickupCall
    case 221:  // groupPickupCall
      CleanUpRequestSlots(line, station, invokeID, entry->operation_value, switchKnown,
                          stationSwitch);
      break;
    case 71:  // monitorStart
      FailDevice(station, line, phone);
      return;
    case 74:  // snapshotDevice
      SnapshotFailed(station, line, phone, issue);
      break;
    case kOperationGenerateDigits: {
      // The entry holds the end-to-end ID of the digits: reported by LINE_GENERATE, never by
      // a completion.
      ReportGenerateEnd(line, entry->dwRequestID, LINEGENERATETERM_CANCEL, "C3_failure");
      reset_invokeIDtable(invokeID);
      return;
    }
    default:
      break;
  }
  asyncCompletion(invokeID, LINEERR_OPERATIONFAILED);
}

void C3_OnROSE_error(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID) {
  const CSTA3V6::ROSEapdus* rose = message.get_rOSE();
  DebugTrace("Revi_3de: > C3_OnROSE_error\n");
  const CSTA3V6::ROERapdu* error = rose == nullptr ? nullptr : rose->get_roer_apdu();
  if (error == nullptr) return;
  int32_t issue = -1;
  if (error->parameter != nullptr && error->parameter->choiceId >= 0 &&
      error->parameter->choiceId <= CSTA3V6::UniversalFailure::privateDataCid) {
    issue = EnumeratedValue(error->parameter->value);
  }
  const int32_t id = error->invokeID;
  C3_failure(static_cast<DWORD>(id), issue, dwSwitchID);
}

void C3_OnROSE_reject(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID) {
  const CSTA3V6::ROSEapdus* rose = message.get_rOSE();
  DebugTrace("Revi_3de: > C3_OnROSE_reject\n");
  const CSTA3V6::RORJapdu* reject = rose == nullptr ? nullptr : rose->get_rorj_apdu();
  if (reject == nullptr) return;
  DWORD invokeID = kNonDerivableInvokeID;
  if (reject->invokeID != nullptr) {
    if (const CSTA3V6::AsnInt* derivable = reject->invokeID->get_integer()) {
      invokeID = static_cast<DWORD>(static_cast<int32_t>(*derivable));
    }
  }
  int32_t issue = -1;
  if (reject->problem != nullptr) issue = EnumeratedValue(reject->problem->value);
  C3_failure(invokeID, issue, dwSwitchID);
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_CSTA, kEventReject, "3", 0,
                 nullptr);
}

}  // namespace revi3de
