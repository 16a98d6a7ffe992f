// The out-of-service and back-in-service reports of a monitored device. Out of service, the line
// leaves service, and outside establish mode 2 the line and its phone are disconnected; in mode 2
// the phone is suspended until the device returns. Back in service, the line and phone are
// declared usable again, and in mode 2 the queries a line open would make are sent again.
#include "TSP/Revi_3de/csta/phone_queries.h"
#include "TSP/Revi_3de/csta/receive_handler_trace.h"
#include "TSP/Revi_3de/csta/receive_handlers.h"
#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/engine_tapi.h"
#include "TSP/Revi_3de/engine/invoke_builders.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "platform/event_log.h"

namespace revi3de {

// Two handlers turn a switch's maintenance events into TAPI line and phone messages. Each takes
// the engine lock, maps the event to a station index, and returns silently when that index is out
// of range or the station has no line record. The handlers meet through the records: the first
// clears bInService and, in mode 2, calls SuspendPhone, which marks the phone's initial queries as
// not completed. The second reads both marks in mode 2 to decide what to announce and which
// queries to send. The resume rule in phone_query_results.cpp later ends the suspension.
void C3_OnROSE_invoke_OutOfService_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  const DWORD iLine = StationOfEvent(message, dwSwitchID);
  if (iLine >= MAX_STATIONS) return;
  LINE_STRUCTURE* line = provider.apLine[iLine];
  if (line == nullptr) return;
  const auto lineMessage = [line](DWORD state) {
    if (line->lpfnEventProc != nullptr) {
      line->lpfnEventProc(line->htLine, nullptr, LINE_LINEDEVSTATE, state, 0, 0);
    }
  };
  // The record changes before the callback runs, so an application that asks for the line's status
  // from inside it already finds the line out of service.
  line->bInService = 0;
  lineMessage(LINEDEVSTATE_OUTOFSERVICE);
  const LPCSTR station = dadi32Config.szStationID[iLine];
  const DWORD device = provider.adwDeviceIDLine[iLine];
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text,
              "\n\nRevi_3de.TSP: WARNING, C3_OnROSE_invoke_OutOfService_Event, Out-Of-Service of "
              "DeviceID = \"%s\", dwDevice = %08lxH (%ld) \n\n",
              station, device, device);
  DebugTrace(text);
  wsprintf_PS(text, "\"%s\" in C3_OnROSE_invoke_OutOfService_Event", station);
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_WARNING_TYPE, CAT_STATUS, 2019, text,
                 sizeof dwSwitchID, &dwSwitchID);
  // This may be null for a station without a phone record: SuspendPhone accepts null, and the
  // other branch tests the pointer before phoneMessage dereferences it.
  PHONE_STRUCTURE* phone = provider.apPhone[iLine];
  const auto phoneMessage = [phone](DWORD state) {
    if (phone->lpfnPhoneEventProc != nullptr) {
      phone->lpfnPhoneEventProc(phone->htPhone, PHONE_STATE, state, 0, 0);
    }
  };
  if (dadi32Config.dwEstablishCSTAMode == 2) {
    // Suspended until the queries after the device's return have run.
    SuspendPhone(phone);
    return;
  }
  lineMessage(LINEDEVSTATE_DISCONNECTED);
  if (phone != nullptr) {
    // Clearing the whole word drops the connected and suspended flags together. The return outside
    // mode 2 sets the connected flag again.
    phone->dwStatusFlags = 0;
    phoneMessage(PHONESTATE_DISCONNECTED);
  }
}

namespace {

void InService(DWORD iLine, DWORD dwSwitchID) {
  const LPCSTR station = dadi32Config.szStationID[iLine];
  const DWORD device = provider.adwDeviceIDLine[iLine];
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text,
              "\n\nRevi_3de.TSP: INFO, C3_OnROSE_invoke_BackInService_Event, In-Service of "
              "DeviceID = \"%s\", dwDevice = %08lxH (%ld) \n\n",
              station, device, device);
  DebugTrace(text);
  wsprintf_PS(text, "\"%s\" in C3_OnROSE_invoke_BackInService_Event", station);
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_INFORMATION_TYPE, CAT_STATUS, 4049, text,
                 sizeof dwSwitchID, &dwSwitchID);
}

// Sends one line query of the station and records it.
void LineQuery(DWORD (*builder)(LPCSTR, DWORD), int32_t operation, DWORD feature, DWORD iLine,
               DWORD dwSwitchID) {
  const DWORD invokeID = builder(dadi32Config.szStationID[iLine], dwSwitchID);
  // The entry lets the answer be matched to its station by invoke ID. The final 0 records a line
  // query, where the phone queries pass 1, so it does not delay the phone's resume.
  RecordInvokeIDtable(invokeID, dwSwitchID, operation, 0, iLine, feature, 0);
}

// The same value as REQUESTED_FEATURE_STATUSQUERY_INITIAL in monitor_start_result.cpp, so a
// snapshot sent here is recorded like the one after a monitor start.
constexpr DWORD kSnapshotAtOpen = 0x100;

}  // namespace

void C3_OnROSE_invoke_BackInService_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  TraceEventReached("C3_OnROSE_invoke_BackInService_Event", message, dwSwitchID);
  const DWORD iLine = StationOfEvent(message, dwSwitchID);
  if (iLine >= MAX_STATIONS) return;
  LINE_STRUCTURE* line = provider.apLine[iLine];
  if (line == nullptr) return;
  const auto lineMessage = [line](DWORD msg, DWORD_PTR p1, DWORD_PTR p2 = 0) {
    if (line->lpfnEventProc != nullptr) line->lpfnEventProc(line->htLine, nullptr, msg, p1, p2, 0);
  };
  PHONE_STRUCTURE* phone = provider.apPhone[iLine];
  // Outside mode 2 the messages are sent without looking at bInService, so a repeated event
  // announces the return again. No query is sent on this path.
  if (dadi32Config.dwEstablishCSTAMode != 2) {
    line->bInService = 1;
    lineMessage(LINE_LINEDEVSTATE, LINEDEVSTATE_CONNECTED);
    lineMessage(LINE_LINEDEVSTATE, LINEDEVSTATE_INSERVICE);
    InService(iLine, dwSwitchID);
    if (phone != nullptr) {
      phone->dwStatusFlags = PHONESTATUSFLAGS_CONNECTED;
      if (phone->lpfnPhoneEventProc != nullptr) {
        phone->lpfnPhoneEventProc(phone->htPhone, PHONE_STATE, PHONESTATE_CONNECTED, 0, 0);
      }
    }
    return;
  }
  // In mode 2 a line already in service is not announced twice, but the query checks below still
  // run, so a repeated event can send what is still unknown.
  if (line->bInService == 0) {
    line->bInService = 1;
    lineMessage(LINE_LINEDEVSTATE, LINEDEVSTATE_INSERVICE);
    InService(iLine, dwSwitchID);
    lineMessage(LINE_ADDRESSSTATE, 0, LINEADDRESSSTATE_INUSEONE);
  }
  if (line->bInitialQueryDone == 0) {
    LineQuery(&C3_Send_CSTA_getPhysicalDeviceInformation, 202, 0, iLine, dwSwitchID);
    LineQuery(&C3_Send_CSTA_Snapshot_device, 74, kSnapshotAtOpen, iLine, dwSwitchID);
  }
  // Forwarding and do-not-disturb are queried only if the application asked for forwarding
  // messages and the state is not yet known.
  if (line->bForwardingKnown == 0 && (line->dwAddressStates & LINEADDRESSSTATE_FORWARD) != 0) {
    LineQuery(&C3_Send_CSTA_getDoNotDisturb, 308, 0, iLine, dwSwitchID);
    LineQuery(&C3_Send_CSTA_getForwarding, 309, 0, iLine, dwSwitchID);
  }
  if (line->bMessageWaitingKnown == 0 &&
      (line->dwLineStates & (LINEDEVSTATE_MSGWAITON | LINEDEVSTATE_MSGWAITOFF)) != 0) {
    LineQuery(&C3_Send_CSTA_getMessageWaitingIndicator, 267, 0, iLine, dwSwitchID);
  }
  // The phone's queries go through the one rule of its suspension and resume.
  if (phone != nullptr && !phone->bInitialPhoneQueryCompleted && provider.apLine[iLine] != nullptr) {
    // SuspendPhone cleared the completed mark when the device left service, which brings the phone
    // here. If its masks ask for nothing, the call resumes it at once.
    SendInitialPhoneQueries(iLine, dwSwitchID);
  }
}

}  // namespace revi3de
