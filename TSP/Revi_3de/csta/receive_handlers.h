/*
 * Declares the functions whose addresses or names receive_dispatch.cpp uses as the end points of
 * its routeing. An invoke of operation 21 is led by event group and type to one of the event
 * handlers, operation 51 to the escape handler, a result through a sorted table to its result
 * handler, and errors and rejects straight to theirs. The functions return nothing, so the
 * routeing learns nothing of their outcome. A handler declared here is reached only when a case or
 * table row names it.
 */
#pragma once
// The handlers of the messages a switch sends, as the receive routeing calls them: each takes the
// decoded message and the index of the switch that sent it, and runs on the dispatch thread with
// the engine lock held.
#include "platform/win_types.h"

namespace CSTA3V6 {
// A forward declaration is enough because the handlers take the message by reference. A source
// file that looks inside the message must include csta/msg/csta_msg.h itself.
class CSTAMsg;
}  // namespace CSTA3V6

namespace revi3de {

using CSTA3V6::CSTAMsg;

// Event reports (operation cSTAEventReport).
void C3_OnROSE_invoke_Conferenced_Event(const CSTAMsg& message, DWORD dwSwitchID);
// The event handlers share one signature because the routeing returns their addresses as a single
// pointer type. A changed parameter in one of them would no longer fit that type.
void C3_OnROSE_invoke_ConnectionCleared_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_Delivered_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_Diverted_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_Established_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_Failed_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_Held_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_NetworkReached_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_Originated_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_Queued_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_Retrieved_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_ServiceInitiated_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_Transferred_Event(const CSTAMsg& message, DWORD dwSwitchID);
// Reached through the call-associated group, not through CallControlHandler like the handlers
// above.
void C3_OnROSE_invoke_Charging_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_ButtonInformation_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_ButtonPress_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_Hookswitch_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_MessageWaiting_Event(const CSTAMsg& message, DWORD dwSwitchID);
// This one and the forwarding handler below belong to the logical device group, whose types
// EventHandlerOf compares directly.
void C3_OnROSE_invoke_DoNotDisturb_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_Forward_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_BackInService_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_OutOfService_Event(const CSTAMsg& message, DWORD dwSwitchID);
// Although the name lacks the ending of the others, this is an event handler too: it is reached
// for the play type of the voice unit group in an event report. The answer to a request to play a
// message goes to C3_OnROSE_result_PlayMessage instead.
void C3_OnROSE_invoke_Play(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_Stop(const CSTAMsg& message, DWORD dwSwitchID);

// The escape invoke of the switch.
void C3_OnROSE_invoke_Escape(const CSTAMsg& message, DWORD dwSwitchID);

// Results, by the operation of their invoke.
void C3_OnROSE_result_AlternateCall(const CSTAMsg& message, DWORD dwSwitchID);
// Many of the result handlers are declared again in request_answers.h, which includes this header.
// Both declarations must keep the same parameters, since a different list in one of them would
// declare a separate overload.
void C3_OnROSE_result_AnswerCall(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_ClearConnection(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_ConferenceCall(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_ConsultationCall(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_HoldCall(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_MakeCall(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_ReconnectCall(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_RetrieveCall(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_TransferCall(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_SingleStepTransfer(const CSTAMsg& message, DWORD dwSwitchID);
// Handles the answer to an escape sent from this side, table row 51; an escape that the switch
// itself sends goes to C3_OnROSE_invoke_Escape.
void C3_OnROSE_result_Escape(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_MonitorStart(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_changeMonitorFilter(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_MonitorStop(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_SnapshotDevice(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_getLogicalDeviceInformation(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_getPhysicalDeviceInformation(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_getSwitchingFunctionCapabilities(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_deflectCall(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_directedPickupCall(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_groupPickupCall(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_generateDigits(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_buttonPress(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_getButtonInformation(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_getHookswitchStatus(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_getMessageWaitingIndicator(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_getMicrophoneMute(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_getSpeakerMute(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_getSpeakerVolume(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_setDisplay(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_setLampMode(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_setMessageWaitingIndicator(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_setMicrophoneMute(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_setSpeakerMute(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_setSpeakerVolume(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_getDoNotDisturb(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_getForwarding(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_setDoNotDisturb(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_setForwarding(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_PlayMessage(const CSTAMsg& message, DWORD dwSwitchID);
// Serves operation 508 of the result table and is separate from C3_OnROSE_invoke_Stop, which
// handles the stop event.
void C3_OnROSE_result_Stop(const CSTAMsg& message, DWORD dwSwitchID);

// Errors and rejects of the switch.
void C3_OnROSE_error(const CSTAMsg& message, DWORD dwSwitchID);
// A reject need not carry an invoke ID. InvokeIDOf then gives -1, which must not be used as an
// index or a table key.
void C3_OnROSE_reject(const CSTAMsg& message, DWORD dwSwitchID);

}  // namespace revi3de
