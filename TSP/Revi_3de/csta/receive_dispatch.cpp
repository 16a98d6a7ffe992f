// The receive routeing: from a decoded message to its handler.
#include "TSP/Revi_3de/csta/receive_dispatch.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "TSP/Revi_3de/csta/receive_handler_trace.h"
#include "TSP/Revi_3de/csta/receive_handlers.h"
#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "csta/asn1/csta_event_report_definitions.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/csta_msg.h"
#include "platform/event_log.h"

namespace revi3de {

using namespace CSTA3V6;

// Null is the working state without an extension: C3_ShowMessageToExtension tests this pointer on
// each call and returns before formatting anything. Whoever sets it must match this signature
// exactly, since the call goes straight through the pointer.
BOOL (*pfn_pex_CSTAfromDerur)(DWORD dwSwitchID, const CSTAMsg* message) = nullptr;
// Starts null like the hook above, so a caller has to test it before calling through it. The
// routeing below does not use it.
BOOL (*pfn_pex_MonitorStart)(DWORD dwSwitchID, LPCSTR station,
                             const CSTA3V6::MonitorCrossRefID& crossRefID) =
    nullptr;

namespace {

using Handler = void (*)(const CSTAMsg& message, DWORD dwSwitchID);

// The operation values that DispatchInvoke tells apart, for requests coming from the switch. 51
// also stands in kResultRoutes, but there it is the switch's answer to an escape this side sent,
// so the two paths lead to different handlers.
enum : std::int32_t {
  kOperationEventReport = 21,
  kOperationEscape = 51,
};

// One row of the result table. The rows must stay in ascending order of operation because
// ResultHandlerOf searches them by halving, so a new row goes in at its numeric place and not at
// the end.
struct ResultRoute {
  std::int32_t operation;
  Handler handler;
};

// Sorted by operation value. parkCall (18) and callBack (215) have no handler: their results
// are dropped and their entries left to the garbage collection.
constexpr ResultRoute kResultRoutes[] = {
    {1, &C3_OnROSE_result_AlternateCall},
    {2, &C3_OnROSE_result_AnswerCall},
    {5, &C3_OnROSE_result_ClearConnection},
    {6, &C3_OnROSE_result_ConferenceCall},
    {7, &C3_OnROSE_result_ConsultationCall},
    {9, &C3_OnROSE_result_HoldCall},
    {10, &C3_OnROSE_result_MakeCall},
    {13, &C3_OnROSE_result_ReconnectCall},
    {14, &C3_OnROSE_result_RetrieveCall},
    {16, &C3_OnROSE_result_TransferCall},
    {50, &C3_OnROSE_result_SingleStepTransfer},
    {51, &C3_OnROSE_result_Escape},
    {71, &C3_OnROSE_result_MonitorStart},
    {72, &C3_OnROSE_result_changeMonitorFilter},
    {73, &C3_OnROSE_result_MonitorStop},
    {74, &C3_OnROSE_result_SnapshotDevice},
    {201, &C3_OnROSE_result_getLogicalDeviceInformation},
    {202, &C3_OnROSE_result_getPhysicalDeviceInformation},
    {203, &C3_OnROSE_result_getSwitchingFunctionCapabilities},
    {218, &C3_OnROSE_result_deflectCall},
    {220, &C3_OnROSE_result_directedPickupCall},
    {221, &C3_OnROSE_result_groupPickupCall},
    {232, &C3_OnROSE_result_generateDigits},
    {260, &C3_OnROSE_result_buttonPress},
    {262, &C3_OnROSE_result_getButtonInformation},
    {264, &C3_OnROSE_result_getHookswitchStatus},
    {267, &C3_OnROSE_result_getMessageWaitingIndicator},
    {269, &C3_OnROSE_result_getMicrophoneMute},
    {271, &C3_OnROSE_result_getSpeakerMute},
    {272, &C3_OnROSE_result_getSpeakerVolume},
    {274, &C3_OnROSE_result_setDisplay},
    {276, &C3_OnROSE_result_setLampMode},
    {277, &C3_OnROSE_result_setMessageWaitingIndicator},
    {279, &C3_OnROSE_result_setMicrophoneMute},
    {281, &C3_OnROSE_result_setSpeakerMute},
    {282, &C3_OnROSE_result_setSpeakerVolume},
    {308, &C3_OnROSE_result_getDoNotDisturb},
    {309, &C3_OnROSE_result_getForwarding},
    {316, &C3_OnROSE_result_setDoNotDisturb},
    {317, &C3_OnROSE_result_setForwarding},
    {502, &C3_OnROSE_result_PlayMessage},
    {508, &C3_OnROSE_result_Stop},
};

// Finds the first row whose operation is not below the wanted one, then checks that it is an exact
// match. For 10 it lands on the MakeCall row and returns its handler; for 18 it lands on the row
// of 50, which differs, so the answer is nullptr. A null answer means only that no row exists, and
// DispatchResult decides whether that is worth reporting.
Handler ResultHandlerOf(std::int32_t operation) {
  const auto* end = std::end(kResultRoutes);
  // The comparison takes a row on the left and a plain number on the right, as lower_bound calls
  // it. A row out of order could be skipped by the search even though it is in the table.
  const auto* it = std::lower_bound(
      std::begin(kResultRoutes), end, operation,
      [](const ResultRoute& route, std::int32_t value) { return route.operation < value; });
  // The test against end has to come first: for an operation above the last row, such as 600, the
  // search returns end, which must not be read.
  return it != end && it->operation == operation ? it->handler : nullptr;
}

// The second step for call control events: `type` is the choice inside that group, not the group's
// own number in EventSpecificInfo. A type without a case yields nullptr, which DispatchInvoke
// takes as an event to ignore, so a new event needs both its handler and a case here.
Handler CallControlHandler(int type) {
  switch (type) {
    case CallControlEvents1::conferencedCid: return &C3_OnROSE_invoke_Conferenced_Event;
    case CallControlEvents1::connectionClearedCid:
      return &C3_OnROSE_invoke_ConnectionCleared_Event;
    case CallControlEvents1::deliveredCid: return &C3_OnROSE_invoke_Delivered_Event;
    case CallControlEvents1::divertedCid: return &C3_OnROSE_invoke_Diverted_Event;
    case CallControlEvents1::establishedCid: return &C3_OnROSE_invoke_Established_Event;
    case CallControlEvents1::failedCid: return &C3_OnROSE_invoke_Failed_Event;
    case CallControlEvents1::heldCid: return &C3_OnROSE_invoke_Held_Event;
    case CallControlEvents1::networkReachedCid: return &C3_OnROSE_invoke_NetworkReached_Event;
    case CallControlEvents1::originatedCid: return &C3_OnROSE_invoke_Originated_Event;
    case CallControlEvents1::queuedCid: return &C3_OnROSE_invoke_Queued_Event;
    case CallControlEvents1::retrievedCid: return &C3_OnROSE_invoke_Retrieved_Event;
    case CallControlEvents1::serviceInitiatedCid:
      return &C3_OnROSE_invoke_ServiceInitiated_Event;
    case CallControlEvents1::transferredCid: return &C3_OnROSE_invoke_Transferred_Event;
    default: return nullptr;
  }
}

// Works like CallControlHandler for the physical device group. The types are numbered by another
// class, so a value must never be passed to the wrong one of the two functions.
Handler PhysicalDeviceHandler(int type) {
  switch (type) {
    case PhysicalDeviceFeatureEvents1::buttonInformationCid:
      return &C3_OnROSE_invoke_ButtonInformation_Event;
    case PhysicalDeviceFeatureEvents1::buttonPressCid: return &C3_OnROSE_invoke_ButtonPress_Event;
    case PhysicalDeviceFeatureEvents1::hookswitchCid: return &C3_OnROSE_invoke_Hookswitch_Event;
    case PhysicalDeviceFeatureEvents1::messageWaitingCid:
      return &C3_OnROSE_invoke_MessageWaiting_Event;
    default: return nullptr;
  }
}

// The handler of an event report by its group and type; nullptr for the ignored ones.
Handler EventHandlerOf(const EventSpecificInfo& info) {
  // The choice is made in two steps, first the group and then the type within it. Each getter's
  // pointer is tested before its choiceId is read, so a group that is announced but yields no
  // content counts as ignored.
  switch (info.choiceId) {
    case EventSpecificInfo::callControlEventsCid:
      if (const auto* group = info.get_callControlEvents()) {
        return CallControlHandler(group->choiceId);
      }
      return nullptr;
    case EventSpecificInfo::callAssociatedEventsCid:
      // Charging is the one type of this group that is routed, so a single condition replaces a
      // helper function. The null test stands before the comparison because the comparison reads
      // through the pointer.
      if (const auto* group = info.get_callAssociatedEvents();
          group != nullptr && group->choiceId == CallAssociatedEvents1::chargingCid) {
        return &C3_OnROSE_invoke_Charging_Event;
      }
      return nullptr;
    case EventSpecificInfo::physicalDevicFeatureeEventsCid:
      if (const auto* group = info.get_physicalDevicFeatureeEvents()) {
        return PhysicalDeviceHandler(group->choiceId);
      }
      return nullptr;
    case EventSpecificInfo::logicalDeviceFeatureEventsCid:
      if (const auto* group = info.get_logicalDeviceFeatureEvents()) {
        if (group->choiceId == LogicalDeviceFeatureEvents1::doNotDisturbCid) {
          return &C3_OnROSE_invoke_DoNotDisturb_Event;
        }
        if (group->choiceId == LogicalDeviceFeatureEvents1::forwardingCid) {
          return &C3_OnROSE_invoke_Forward_Event;
        }
      }
      return nullptr;
    case EventSpecificInfo::deviceMaintenanceEventsCid:
      if (const auto* group = info.get_deviceMaintenanceEvents()) {
        if (group->choiceId == DeviceMaintenanceEvents1::backInServiceCid) {
          return &C3_OnROSE_invoke_BackInService_Event;
        }
        if (group->choiceId == DeviceMaintenanceEvents1::outOfServiceCid) {
          return &C3_OnROSE_invoke_OutOfService_Event;
        }
      }
      return nullptr;
    case EventSpecificInfo::voiceUnitEventsCid:
      if (const auto* group = info.get_voiceUnitEvents()) {
        if (group->choiceId == VoiceUnitEvents1::playCid) return &C3_OnROSE_invoke_Play;
        if (group->choiceId == VoiceUnitEvents1::stopCid) return &C3_OnROSE_invoke_Stop;
      }
      return nullptr;
    default:  // media attachment and vendor-specific events, and unknown groups
      return nullptr;
  }
}

// Routes a request of the switch by the operation value it carries itself; unlike a result, it
// needs no look into the invoke table. The handler receives the whole message and finds its own
// part again, for example with EventReportOf.
void DispatchInvoke(const CSTAMsg& message, const ROIVapdu& invoke, DWORD dwSwitchID) {
  switch (static_cast<std::int32_t>(invoke.operation_value)) {
    case kOperationEventReport: {
      // The cast gives nullptr both when there is no argument and when the argument is of another
      // type. The second test is needed because eventSpecificInfo is a pointer that is
      // dereferenced in the next step.
      const auto* report = dynamic_cast<const CSTAEventReportArgument*>(invoke.argument);
      if (report == nullptr || report->eventSpecificInfo == nullptr) return;
      // A null handler is the normal outcome for an event that nobody handles; it is dropped
      // without a trace or a log entry.
      if (Handler handler = EventHandlerOf(*report->eventSpecificInfo)) {
        handler(message, dwSwitchID);
      }
      return;
    }
    case kOperationEscape:
      C3_OnROSE_invoke_Escape(message, dwSwitchID);
      return;
    default:  // data path, systemStatus (the connector's), CDR and every other operation
      return;
  }
}

// Writes an event-log entry with the invoke ID attached as its binary data, because `text` does
// not contain the number. The data is the address of this function's own parameter, so it is valid
// only for the duration of the call.
void ReportInvokeEvent(WORD type, DWORD eventId, LPCSTR text, DWORD invokeID) {
  ReportTspEvent(nullptr, kTspEventSource, type, CAT_CSTA, eventId, text, sizeof invokeID,
                 &invokeID);
}

// Finds out which operation a result answers, then calls that operation's handler. The invoke
// table is asked first and the value in the message is only the substitute, so when both exist and
// differ, the table's decides.
void DispatchResult(const CSTAMsg& message, const RORSapdu& result, DWORD dwSwitchID) {
  const std::int32_t id = result.invokeID;
  // The check is made on the signed value, before the conversion: -1 as a DWORD would be
  // 4294967295. An ID outside 0 to INVOKEID_MAX ends here with a trace line and never reaches the
  // table lookup.
  if (id < 0 || id > static_cast<std::int32_t>(INVOKEID_MAX)) {
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text, "Revi_3de: WARNING, GetCsta3Data, result of invokeID %ld dropped\n",
                static_cast<DWORD>(id));
    DebugTrace(text);
    return;
  }
  const DWORD invokeID = static_cast<DWORD>(id);
  std::int32_t operation = 0;
  bool fromTable = false;
  {
    // This block covers only the lookup and the copying of the operation value. The entry pointer
    // does not leave it, so the code below does not depend on the entry still being there.
    EngineLock lock;
    // An entry counts only for an answer of the switch it was sent to.
    if (const INVOKEIDTABLE_ENTRY* entry = FindInvokeIDtableEntry(invokeID, dwSwitchID)) {
      operation = entry->operation_value;
      // A separate flag records the hit, since operation is 0 beforehand and that value alone
      // would not say whether an entry was found. It also selects the text of the warning at the
      // end.
      fromTable = true;
    }
  }
  if (!fromTable) {
    // The sequence with the operation value may be absent from a result. Without it and without a
    // table entry nothing tells which handler is meant, so the result is logged as an error and
    // dropped.
    if (result.rORSapduSeq == nullptr) {
      ReportInvokeEvent(EVENTLOG_ERROR_TYPE, 1015, "(no operation_value available)", invokeID);
      return;
    }
    operation = result.rORSapduSeq->operation_value;
  }
  if (Handler handler = ResultHandlerOf(operation)) {
    handler(message, dwSwitchID);
    return;
  }
  // Keeps these two expected cases out of the event log; any other operation without a row gets
  // the warning below. The test comes after the table search, so a row added for 18 or 215 would
  // take effect without a change here.
  if (operation == 18 || operation == 215) return;  // parkCall, callBack: no handler
  // The text names where the operation value was taken from, not the value itself. To find the
  // operation behind an entry, start from the invoke ID in its data.
  ReportInvokeEvent(EVENTLOG_WARNING_TYPE, 2010,
                    fromTable ? "(provider.InvokeIDtable[invokeID].operation_value)"
                              : "(Msg.rOSE->rors_apdu->rORSapduSeq->operation_value)",
                    invokeID);
}

}  // namespace

void C3_ShowMessageToExtension(const CSTAMsg& message, DWORD dwSwitchID) {
  if (pfn_pex_CSTAfromDerur == nullptr) return;
  // The return value goes into the trace line and nowhere else: a nonzero answer does not stop the
  // message from being dispatched.
  const BOOL handled = pfn_pex_CSTAfromDerur(dwSwitchID, &message);
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, "Revi_3de: INFO, GetCsta3Data, fn_pex_CSTAfromDerur: %lu, dwSwitchID: %lu\n",
              static_cast<DWORD>(handled), dwSwitchID);
  DbgTrace(text);
}

// Tries the four ROSE kinds in turn and follows the first one present, so one message reaches at
// most one handler. A ROSE part with none of the four is ignored.
void C3_DispatchCsta3Message(const CSTAMsg& message, DWORD dwSwitchID) {
  const ROSEapdus* rose = message.get_rOSE();
  if (rose == nullptr) return;  // ACSE: the switch connector's
  if (const ROIVapdu* invoke = rose->get_roiv_apdu()) {
    DispatchInvoke(message, *invoke, dwSwitchID);
  } else if (const RORSapdu* result = rose->get_rors_apdu()) {
    DispatchResult(message, *result, dwSwitchID);
  } else if (rose->get_roer_apdu() != nullptr) {
    // Errors and rejects go on without the ID range check that results get, so the handler has to
    // deal with the invoke ID itself.
    C3_OnROSE_error(message, dwSwitchID);
  } else if (rose->get_rorj_apdu() != nullptr) {
    C3_OnROSE_reject(message, dwSwitchID);
  }
}

}  // namespace revi3de
