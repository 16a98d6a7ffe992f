// The out-of-service report of a monitored device: the line leaves service, and outside
// establish mode 2 the line and its phone are disconnected; in mode 2 the phone is suspended
// until the device returns.
#include "TSP/Revi_3de/csta/receive_handler_trace.h"
#include "TSP/Revi_3de/csta/receive_handlers.h"
#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/engine_tapi.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "platform/event_log.h"

namespace revi3de {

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
  PHONE_STRUCTURE* phone = provider.apPhone[iLine];
  const auto phoneMessage = [phone](DWORD state) {
    if (phone->lpfnPhoneEventProc != nullptr) {
      phone->lpfnPhoneEventProc(phone->htPhone, PHONE_STATE, state, 0, 0);
    }
  };
  if (dadi32Config.dwEstablishCSTAMode == 2) {
    if (phone != nullptr && (phone->dwStatusFlags & PHONESTATUSFLAGS_SUSPENDED) == 0) {
      phone->dwStatusFlags |= PHONESTATUSFLAGS_SUSPENDED;
      phoneMessage(PHONESTATE_SUSPEND);
    }
    return;
  }
  lineMessage(LINEDEVSTATE_DISCONNECTED);
  if (phone != nullptr) {
    phone->dwStatusFlags = 0;
    phoneMessage(PHONESTATE_DISCONNECTED);
  }
}

}  // namespace revi3de
