// The button and message-waiting reports of a monitored device: a programmed button fills the
// phone's button record, a pressed button reaches the application while the phone's initial
// queries are done, and a changed message-waiting indicator is reported and queried.
#include <cstring>

#include "TSP/Revi_3de/csta/device_strings.h"
#include "TSP/Revi_3de/csta/receive_handler_trace.h"
#include "TSP/Revi_3de/csta/receive_handlers.h"
#include "TSP/Revi_3de/csta/result_entry.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/engine_tapi.h"
#include "TSP/Revi_3de/engine/invoke_builders.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "csta/asn1/csta_button_information_event.h"
#include "csta/asn1/csta_button_press_event.h"
#include "csta/asn1/csta_common_arguments.h"
#include "csta/asn1/csta_event_report_definitions.h"
#include "csta/asn1/csta_message_waiting_event.h"
#include "csta/private/dozudez_private_data.h"

namespace revi3de {

using namespace CSTA3V6;

namespace {

constexpr AsnLen kButtonFunctionLength = 3;
constexpr int32_t kOpGetMessageWaitingIndicator = 267;

// Returns null when the message is no event report or carries no specific information, so the
// handlers need a single test before they pick their own event.
const PhysicalDeviceFeatureEvents1* PhysicalEventsOf(const CSTAMsg& message) {
  const CSTAEventReportArgument* report = EventReportOf(message);
  if (report == nullptr || report->eventSpecificInfo == nullptr) return nullptr;
  return report->eventSpecificInfo->get_physicalDevicFeatureeEvents();
}

// The button function of the private data: the value of the three digits of the last
// PrivButtonInformation whose function has exactly three octets; 0 without one.
DWORD ButtonFunction(const CSTACommonArguments* extensions) {
  const auto* elements = PrivateElementsOf(extensions);
  DWORD function = 0;
  if (elements == nullptr) return function;
  for (int i = 0; i < elements->Count(); ++i) {
    const DozudezPrivateDataElement* e = elements->At(i);
    const PrivButtonInformation* info = e != nullptr ? e->buttonInformation() : nullptr;
    // An element of another length is skipped and leaves the value of an earlier one in place.
    if (info == nullptr || info->buttonFunction.length != kButtonFunctionLength) continue;
    DWORD value = 0;
    for (AsnLen k = 0; k < kButtonFunctionLength; ++k) {
      const unsigned char c = info->buttonFunction.data[k];
      // A character that is no digit ends the number with what was read so far: "045" gives 45,
      // "12x" gives 12 and "x12" gives 0.
      if (c < '0' || c > '9') break;
      value = value * 10 + (c - '0');
    }
    // Overwrites the result of earlier elements, even with 0, so the last element of the right
    // length decides.
    function = value;
  }
  return function;
}

// The service-mode flag of the last PrivButtonPressEventInfo; FALSE without one.
bool ServiceMode(const CSTACommonArguments* extensions) {
  const auto* elements = PrivateElementsOf(extensions);
  bool service = false;
  if (elements == nullptr) return service;
  for (int i = 0; i < elements->Count(); ++i) {
    const DozudezPrivateDataElement* e = elements->At(i);
    const PrivButtonPressEventInfo* info = e != nullptr ? e->buttonPressEventInfo() : nullptr;
    if (info != nullptr) service = info->buttonModeService;
  }
  return service;
}

void PhoneMessage(PHONE_STRUCTURE* phone, DWORD message, DWORD_PTR p1, DWORD_PTR p2,
                  DWORD_PTR p3) {
  if (phone->lpfnPhoneEventProc != nullptr) {
    phone->lpfnPhoneEventProc(phone->htPhone, message, p1, p2, p3);
  }
}

}  // namespace

// The lock comes first because the provider tables and phone records are shared with the other
// handlers. The checks go from event to station, phone and button before the first write, so a
// report that fails one of them leaves the record unchanged.
void C3_OnROSE_invoke_ButtonInformation_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  TraceEventReached("C3_OnROSE_invoke_ButtonInformation_Event", message, dwSwitchID);
  const PhysicalDeviceFeatureEvents1* family = PhysicalEventsOf(message);
  const ButtonInformationEvent* e = family != nullptr ? family->get_buttonInformation() : nullptr;
  if (e == nullptr) return;
  const DWORD iLine = StationOfEvent(message, dwSwitchID);
  if (iLine >= MAX_STATIONS) return;
  PHONE_STRUCTURE* phone = provider.apPhone[iLine];
  if (phone == nullptr) return;
  const DWORD function = ButtonFunction(e->extensions);
  if (e->button.length != 1) return;
  // The octet itself is the index, not a digit character: the value 5 means Buttons[5], while the
  // character '5' would mean 53.
  const DWORD b = e->button.data[0];
  if (b >= MAX_PHONE_BUTTONS) return;
  PHONE_BUTTON_RECORD& button = phone->Buttons[b];
  button.dwButtonFunction = function;
  // Cleared first so that a button without an associated number does not keep its old text, which
  // would also turn its mode into PHONEBUTTONMODE_CALL below.
  button.szButtonText[0] = '\0';
  if (e->buttonAssociatedNumber != nullptr) {
    C3_strcpy_DeviceID(button.szButtonText, sizeof button.szButtonText, e->buttonAssociatedNumber);
  }
  // The text decides the mode: a button with a number is a call button, one without is a feature
  // button. C3_OnROSE_invoke_ButtonPress_Event passes this mode on when the button is pressed.
  button.dwButtonMode =
      button.szButtonText[0] != '\0' ? PHONEBUTTONMODE_CALL : PHONEBUTTONMODE_FEATURE;
  button.byButtonState[0] = 1;
  button.byButtonState[1] = 1;
  // Sent last, so an application that reads the button again on this message finds the new record.
  PhoneMessage(phone, PHONE_STATE, PHONESTATE_CAPSCHANGE, 0, 0);
}

void C3_OnROSE_invoke_ButtonPress_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  TraceEventReached("C3_OnROSE_invoke_ButtonPress_Event", message, dwSwitchID);
  const PhysicalDeviceFeatureEvents1* family = PhysicalEventsOf(message);
  const ButtonPressEvent1* e = family != nullptr ? family->get_buttonPress() : nullptr;
  if (e == nullptr) return;
  const DWORD iLine = StationOfEvent(message, dwSwitchID);
  if (iLine >= MAX_STATIONS) return;
  PHONE_STRUCTURE* phone = provider.apPhone[iLine];
  if (phone == nullptr) return;
  const bool service = ServiceMode(e->extensions);
  if (e->button.length != 1) return;
  const DWORD b = e->button.data[0];
  // The service flag takes precedence, then the mode stored for the button. A number outside the
  // table keeps PHONEBUTTONMODE_DUMMY and is still reported, whereas the ButtonInformation handler
  // ignores such a button.
  DWORD mode = PHONEBUTTONMODE_DUMMY;
  // The trace text is chosen along with the mode but is used only if the initial queries are not
  // complete.
  LPCSTR held = "\nRevi_3de.TSP: C3_OnROSE_invoke_ButtonPress_Event, PHONE_BUTTON, "
                "PHONEBUTTONMODE_DUMMY, suspended due to bInitialPhoneQueryCompleted = FALSE\n\n";
  if (service) {
    mode = PHONEBUTTONMODE_LOCAL;
    held = "\nRevi_3de.TSP: C3_OnROSE_invoke_ButtonPress_Event, PHONE_BUTTON, "
           "PHONEBUTTONMODE_LOCAL, suspended due to bInitialPhoneQueryCompleted = FALSE\n\n";
  } else if (b < MAX_PHONE_BUTTONS) {
    mode = phone->Buttons[b].dwButtonMode;
    held = "\nRevi_3de.TSP: C3_OnROSE_invoke_ButtonPress_Event, PHONE_BUTTON, dwButtonMode, "
           "suspended due to bInitialPhoneQueryCompleted = FALSE\n\n";
  }
  // A press that arrives before the initial queries are complete is traced and then dropped; this
  // handler does not store it for later.
  if (!phone->bInitialPhoneQueryCompleted) {
    DebugTrace(held);
    return;
  }
  // The press is reported as PHONEBUTTONSTATE_DOWN; no matching up message is sent from here.
  PhoneMessage(phone, PHONE_BUTTON, b, mode, PHONEBUTTONSTATE_DOWN);
}

void C3_OnROSE_invoke_MessageWaiting_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  TraceEventReached("C3_OnROSE_invoke_MessageWaiting_Event", message, dwSwitchID);
  const PhysicalDeviceFeatureEvents1* family = PhysicalEventsOf(message);
  const MessageWaitingEvent* e = family != nullptr ? family->get_messageWaiting() : nullptr;
  if (e == nullptr) return;
  const DWORD iLine = StationOfEvent(message, dwSwitchID);
  if (iLine >= MAX_STATIONS) return;
  LINE_STRUCTURE* line = provider.apLine[iLine];
  if (line == nullptr) return;
  // Only the on state sets the flag and notifies the application here. The query further down is
  // sent for both states.
  if (e->messageWaitingOn) {
    line->bMessageWaiting = 1;
    if (line->lpfnEventProc != nullptr) {
      // The call handle is null because LINE_LINEDEVSTATE concerns the line and not one of its
      // calls.
      line->lpfnEventProc(line->htLine, nullptr, LINE_LINEDEVSTATE, LINEDEVSTATE_MSGWAITON, 0, 0);
    }
  }
  // The returned invoke ID is recorded with the operation and the line index, which ties the
  // request to this station. Sending and recording both happen under the engine lock, so a handler
  // that takes the same lock cannot run between them.
  const DWORD invokeID =
      C3_Send_CSTA_getMessageWaitingIndicator(dadi32Config.szStationID[iLine], dwSwitchID);
  RecordInvokeIDtable(invokeID, dwSwitchID, kOpGetMessageWaitingIndicator, 0, iLine, 0, 0);
}

}  // namespace revi3de
