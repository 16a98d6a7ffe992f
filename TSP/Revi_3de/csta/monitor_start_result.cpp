// The result of a line's MonitorStart: where a station becomes usable. The cross-reference ID
// is stored in the line and entered in the cross-reference map, the device is declared in
// service (outside establish mode 2), and the chain of queries that bring the line and phone
// records up to date is sent: device information, the snapshot, the monitor filter that the
// status messages ask for, do-not-disturb, forwarding, message waiting and the phone's state.
#include <cstddef>
#include <cstring>

#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/engine/crossref_map.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/engine_tapi.h"
#include "TSP/Revi_3de/engine/invoke_builders.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/csta/phone_queries.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/csta/receive_dispatch.h"
#include "TSP/Revi_3de/csta/receive_handler_trace.h"
#include "TSP/Revi_3de/csta/receive_handlers.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "csta/asn1/csta_monitor_start.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/csta_msg.h"
#include "platform/clock.h"
#include "platform/event_log.h"

namespace revi3de {

using namespace CSTA3V6;

namespace {

constexpr DWORD kEstablishModeLineDevState = 2;
constexpr DWORD REQUESTED_FEATURE_STATUSQUERY_INITIAL = 0x100;

enum : std::int32_t {
  kChangeMonitorFilter = 72,
  kSnapshotDevice = 74,
  kGetLogicalDeviceInformation = 201,
  kGetPhysicalDeviceInformation = 202,
  kGetMessageWaitingIndicator = 267,
  kGetDoNotDisturb = 308,
  kGetForwarding = 309,
};

// The filter words of the events the status messages can ask for (words 1..8 of the line are
// indexes 0..7; a word holds its bit string's octets, the first one in the low byte, and a set
// bit filters its event out).
constexpr std::size_t kPhysicalFeatureWord = 3;
constexpr std::size_t kLogicalFeatureWord = 4;
constexpr DWORD kFilterButtonInformation = 0x80;
constexpr DWORD kFilterButtonPress = 0x40;
constexpr DWORD kFilterHookswitch = 0x10;
constexpr DWORD kFilterMessageWaiting = 0x04;
constexpr DWORD kFilterDoNotDisturb = 0x1000;
constexpr DWORD kFilterForwarding = 0x0800;

constexpr DWORD kMessageWaitingStates = LINEDEVSTATE_MSGWAITON | LINEDEVSTATE_MSGWAITOFF;
constexpr DWORD kHandsetStates = PHONESTATE_HANDSETHOOKSWITCH | PHONESTATE_HANDSETGAIN;

void LineMessage(const LINE_STRUCTURE* line, DWORD message, DWORD_PTR param1, DWORD_PTR param2) {
  if (line->lpfnEventProc != nullptr) {
    line->lpfnEventProc(line->htLine, nullptr, message, param1, param2, 0);
  }
}

// Sends one query of the line and records it for the station.
void SendQuery(DWORD (*builder)(LPCSTR, DWORD), std::int32_t operation, DWORD iLine,
               DWORD dwSwitchID, DWORD requestedFeature = 0) {
  EngineLock lock;
  const DWORD invokeID = builder(dadi32Config.szStationID[iLine], dwSwitchID);
  RecordInvokeIDtable(invokeID, dwSwitchID, operation, 0, iLine, requestedFeature, 0);
}

void Report(DWORD* word, DWORD bits, bool reported) {
  if (reported) {
    *word &= ~bits;
  } else {
    *word |= bits;
  }
}

// Whether the status messages of the line (and of its phone, when open) ask for events that
// the filter of the monitor start left out.
bool FilterWanted(const LINE_STRUCTURE* line, const PHONE_STRUCTURE* phone) {
  const bool lineWants = (line->dwLineStates & kMessageWaitingStates) != 0 ||
                         (line->dwAddressStates & LINEADDRESSSTATE_FORWARD) != 0;
  if (phone == nullptr) return lineWants;
  return lineWants || (phone->dwPhoneStates & kHandsetStates) != 0 || phone->dwButtonModes != 0;
}

// The filter that reports exactly the events the status messages ask for.
void AdjustMonitorFilter(LINE_STRUCTURE* line, const PHONE_STRUCTURE* phone) {
  DWORD* physical = &line->MonitorFilterWords[kPhysicalFeatureWord];
  DWORD* logical = &line->MonitorFilterWords[kLogicalFeatureWord];
  Report(physical, kFilterMessageWaiting, (line->dwLineStates & kMessageWaitingStates) != 0);
  const bool forward = (line->dwAddressStates & LINEADDRESSSTATE_FORWARD) != 0;
  Report(logical, kFilterDoNotDisturb | kFilterForwarding, forward);
  if (phone == nullptr) return;
  Report(physical, kFilterHookswitch, (phone->dwPhoneStates & kHandsetStates) != 0);
  Report(physical, kFilterButtonInformation | kFilterButtonPress, phone->dwButtonModes != 0);
}

void SendMonitorFilter(LINE_STRUCTURE* line, DWORD iLine, DWORD dwSwitchID) {
  EngineLock lock;
  AsnOcts crossRef;
  crossRef.Set(line->CrossRefID.data, line->CrossRefID.length);
  const DWORD invokeID =
      C3_Send_CSTA_change_MonitorFilter(crossRef, line->MonitorFilterWords, dwSwitchID);
  RecordInvokeIDtable(invokeID, dwSwitchID, kChangeMonitorFilter, 0, iLine, 0, 0);
}

void DeclareInService(LINE_STRUCTURE* line, DWORD iLine, DWORD dwSwitchID) {
  line->bInService = 1;
  LineMessage(line, LINE_LINEDEVSTATE, LINEDEVSTATE_CONNECTED, 0);
  LineMessage(line, LINE_LINEDEVSTATE, LINEDEVSTATE_INSERVICE, 0);
  const LPCSTR station = dadi32Config.szStationID[iLine];
  const DWORD device = provider.adwDeviceIDLine[iLine];
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text,
              "\n\nRevi_3de.TSP: INFO, C3_OnROSE_result_MonitorStart, In-Service of DeviceID = "
              "\"%s\", dwDevice = %08lxH (%ld) \n\n",
              station, device, device);
  DebugTrace(text);
  wsprintf_PS(text, "\"%s\" in C3_OnROSE_result_MonitorStart", station);
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_INFORMATION_TYPE, CAT_STATUS, 4049, text,
                 sizeof dwSwitchID, &dwSwitchID);
  LineMessage(line, LINE_ADDRESSSTATE, 0, LINEADDRESSSTATE_INUSEONE);
  if (PHONE_STRUCTURE* phone = provider.apPhone[iLine]) {
    phone->dwStatusFlags =
        (phone->dwStatusFlags | PHONESTATUSFLAGS_CONNECTED) & ~PHONESTATUSFLAGS_SUSPENDED;
    if (phone->lpfnPhoneEventProc != nullptr) {
      phone->lpfnPhoneEventProc(phone->htPhone, PHONE_STATE, PHONESTATE_CONNECTED, 0, 0);
    }
  }
}

}  // namespace

void C3_OnROSE_result_MonitorStart(const CSTAMsg& message, DWORD dwSwitchID) {
  const RORSapdu* result = ResultOf(message);
  if (result == nullptr) return;
  const auto* monitor =
      result->rORSapduSeq == nullptr
          ? nullptr
          : dynamic_cast<const MonitorStartResult*>(result->rORSapduSeq->result);
  const long id = result->invokeID;
  if (id <= 0 || id > static_cast<long>(INVOKEID_MAX)) return;
  const DWORD invokeID = static_cast<DWORD>(id);

  EngineLock lock;
  const INVOKEIDTABLE_ENTRY* entry = FindInvokeIDtableEntry(invokeID, dwSwitchID);
  const DWORD iLine = entry == nullptr ? MAX_STATIONS : entry->dwLinePhone;
  LINE_STRUCTURE* line = nullptr;
  if (iLine < dadi32Config.dwNumStations && iLine < MAX_STATIONS) line = provider.apLine[iLine];
  if (line == nullptr) {
    // Nobody waits for this monitor any more: end it at the switch.
    if (entry != nullptr) reset_invokeIDtable(invokeID);
    if (monitor != nullptr) C3_Send_CSTA_Monitor_stop(monitor->crossRefIdentifier, dwSwitchID);
    return;
  }
  if (monitor == nullptr) {
    TraceInvokeReached("C3_OnROSE_result_MonitorStart (no MonitorStartResult)", message,
                       dwSwitchID);
    reset_invokeIDtable(invokeID);
    return;
  }
  const CSTA3V6::MonitorCrossRefID& crossRef = monitor->crossRefIdentifier;
  if (crossRef.length == 0 || crossRef.length > CROSSREFID_SIZE) {
    // The line's field holds four octets: an ID that does not fit could never be matched, so
    // the monitor is refused and ended, and the line stays out of service.
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text,
                "\n\nRevi_3de.TSP: ERROR, C3_OnROSE_result_MonitorStart, DeviceID = \"%s\", "
                "crossRefIdentifier of %lu octets refused (room for %lu)\n\n",
                static_cast<LPCSTR>(dadi32Config.szStationID[iLine]),
                static_cast<DWORD>(crossRef.length), CROSSREFID_SIZE);
    DebugTrace(text);
    reset_invokeIDtable(invokeID);
    C3_Send_CSTA_Monitor_stop(crossRef, dwSwitchID);
    return;
  }
  std::memcpy(line->CrossRefIDBuffer, crossRef.data, crossRef.length);
  line->CrossRefID.data = line->CrossRefIDBuffer;
  line->CrossRefID.length = crossRef.length;
  RememberLineCrossRef(iLine, dwSwitchID);

  const DWORD mode = dadi32Config.dwEstablishCSTAMode;
  if (mode != kEstablishModeLineDevState) DeclareInService(line, iLine, dwSwitchID);
  reset_invokeIDtable(invokeID);
  if (pfn_pex_MonitorStart != nullptr) {
    const BOOL done = pfn_pex_MonitorStart(dwSwitchID, dadi32Config.szStationID[iLine], crossRef);
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text, "Revi_3de: INFO, C3_OnROSE_result_MonitorStart, fn_pex_MonitorStart: %lu\n",
                static_cast<DWORD>(done));
    DbgTrace(text);
  }

  // The chain of queries. Each TAPI callback on the way may close the line or the phone, so
  // the records are looked up again before each step.
  const DWORD system = dadi32Config.dwSystem;
  if (mode == kEstablishModeLineDevState || (system != 3 && system != 5)) {
    SendQuery(&C3_Send_CSTA_getLogicalDeviceInformation, kGetLogicalDeviceInformation, iLine,
              dwSwitchID);
    SendQuery(&C3_Send_CSTA_getPhysicalDeviceInformation, kGetPhysicalDeviceInformation, iLine,
              dwSwitchID);
  }
  SendQuery(&C3_Send_CSTA_Snapshot_device, kSnapshotDevice, iLine, dwSwitchID,
            REQUESTED_FEATURE_STATUSQUERY_INITIAL);
  line = provider.apLine[iLine];
  if (line == nullptr) return;
  if (FilterWanted(line, provider.apPhone[iLine])) {
    AdjustMonitorFilter(line, provider.apPhone[iLine]);
    SendMonitorFilter(line, iLine, dwSwitchID);
  }
  if ((line->dwAddressStates & LINEADDRESSSTATE_FORWARD) != 0) {
    SendQuery(&C3_Send_CSTA_getDoNotDisturb, kGetDoNotDisturb, iLine, dwSwitchID);
    SendQuery(&C3_Send_CSTA_getForwarding, kGetForwarding, iLine, dwSwitchID);
  }
  if ((line->dwLineStates & kMessageWaitingStates) != 0) {
    SendQuery(&C3_Send_CSTA_getMessageWaitingIndicator, kGetMessageWaitingIndicator, iLine,
              dwSwitchID);
  }
  if (provider.apPhone[iLine] != nullptr) SendInitialPhoneQueries(iLine, dwSwitchID);
}

}  // namespace revi3de
