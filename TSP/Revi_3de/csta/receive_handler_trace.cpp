// The shared parts of the received-message handlers.
#include "TSP/Revi_3de/csta/receive_handler_trace.h"

#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/crossref_map.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "csta/asn1/csta_event_report_definitions.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/csta_msg.h"

namespace revi3de {

using namespace CSTA3V6;

namespace {
// Must equal the value of the same name in receive_dispatch.cpp. If the two differed, an event
// handler could be reached while EventReportOf returned nullptr for its message.
constexpr std::int32_t kOperationEventReport = 21;
}  // namespace

// Goes down from the message to the ROSE part, the invoke and its argument, and gives up with
// nullptr at the first one missing.
const CSTAEventReportArgument* EventReportOf(const CSTAMsg& message) {
  const ROSEapdus* rose = message.get_rOSE();
  const ROIVapdu* invoke = rose == nullptr ? nullptr : rose->get_roiv_apdu();
  if (invoke == nullptr || static_cast<std::int32_t>(invoke->operation_value) !=
                               kOperationEventReport) {
    return nullptr;
  }
  // Even for operation 21 this is nullptr when the argument is absent or of another type, so
  // callers test the result.
  return dynamic_cast<const CSTAEventReportArgument*>(invoke->argument);
}

const RORSapdu* ResultOf(const CSTAMsg& message) {
  const ROSEapdus* rose = message.get_rOSE();
  return rose == nullptr ? nullptr : rose->get_rors_apdu();
}

// A return of -1 stands for no ID, so a caller cannot tell it from a message that really carries
// -1.
long InvokeIDOf(const CSTAMsg& message) {
  const ROSEapdus* rose = message.get_rOSE();
  if (rose == nullptr) return -1;
  if (const ROIVapdu* invoke = rose->get_roiv_apdu()) return invoke->invokeID;
  if (const RORSapdu* result = rose->get_rors_apdu()) return result->invokeID;
  if (const ROERapdu* error = rose->get_roer_apdu()) return error->invokeID;
  if (const RORJapdu* reject = rose->get_rorj_apdu()) {
    // A reject's ID is optional and also a choice, hence the two tests: the field may be missing,
    // or may hold something other than an integer.
    if (reject->invokeID != nullptr) {
      if (const AsnInt* id = reject->invokeID->get_integer()) return *id;
    }
  }
  return -1;
}

DWORD StationOfEvent(const CSTAMsg& message, DWORD dwSwitchID) {
  const CSTAEventReportArgument* report = EventReportOf(message);
  if (report == nullptr) return MAX_STATIONS;
  // Looks the monitor up by the bytes and length of its cross-reference ID together with the
  // switch index.
  return FindLineByCrossRefID(dwSwitchID, report->crossRefIdentifier.data,
                              report->crossRefIdentifier.length);
}

void TraceEventReached(LPCSTR handler, const CSTAMsg& message, DWORD dwSwitchID) {
  // Every event passes here: with the trace off its line is not even looked up.
  if (!TraceSwitch()) return;
  const DWORD iLine = StationOfEvent(message, dwSwitchID);
  // MAX_STATIONS means no line was found and is no valid index, so this test must guard the access
  // to szStationID.
  if (iLine < MAX_STATIONS) {
    DebugTraceFormatted("Revi_3de: INFO, %s, DeviceID = \"%s\", dwSwitchID: %lu, station %lu\n",
                        handler, static_cast<LPCSTR>(dadi32Config.szStationID[iLine]),
                        dwSwitchID, iLine);
  } else {
    DebugTraceFormatted("Revi_3de: INFO, %s, dwSwitchID: %lu, no open line of this monitor\n",
                        handler, dwSwitchID);
  }
}

void TraceInvokeReached(LPCSTR handler, const CSTAMsg& message, DWORD dwSwitchID) {
  // The ID passes as a DWORD but is printed with %ld, so a missing one shows as -1.
  DebugTraceFormatted("Revi_3de: INFO, %s, dwSwitchID: %lu, invokeID: %ld\n", handler,
                      dwSwitchID, static_cast<DWORD>(InvokeIDOf(message)));
}

}  // namespace revi3de
