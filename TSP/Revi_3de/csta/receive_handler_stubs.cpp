// The handlers whose work is still to come: each traces what it got, so a run shows every
// received message reaching its place; a result handler also frees its invoke-table entry, so
// the table does not fill up with answered invokes.
#include "TSP/Revi_3de/csta/receive_handler_trace.h"
#include "TSP/Revi_3de/csta/receive_handlers.h"

namespace revi3de {

void C3_OnROSE_invoke_Conferenced_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceEventReached("C3_OnROSE_invoke_Conferenced_Event", message, dwSwitchID);
}

void C3_OnROSE_invoke_Transferred_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceEventReached("C3_OnROSE_invoke_Transferred_Event", message, dwSwitchID);
}

void C3_OnROSE_invoke_Charging_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceEventReached("C3_OnROSE_invoke_Charging_Event", message, dwSwitchID);
}

void C3_OnROSE_invoke_ButtonInformation_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceEventReached("C3_OnROSE_invoke_ButtonInformation_Event", message, dwSwitchID);
}

void C3_OnROSE_invoke_ButtonPress_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceEventReached("C3_OnROSE_invoke_ButtonPress_Event", message, dwSwitchID);
}

void C3_OnROSE_invoke_Hookswitch_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceEventReached("C3_OnROSE_invoke_Hookswitch_Event", message, dwSwitchID);
}

void C3_OnROSE_invoke_MessageWaiting_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceEventReached("C3_OnROSE_invoke_MessageWaiting_Event", message, dwSwitchID);
}

void C3_OnROSE_invoke_DoNotDisturb_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceEventReached("C3_OnROSE_invoke_DoNotDisturb_Event", message, dwSwitchID);
}

void C3_OnROSE_invoke_Forward_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceEventReached("C3_OnROSE_invoke_Forward_Event", message, dwSwitchID);
}

void C3_OnROSE_invoke_BackInService_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceEventReached("C3_OnROSE_invoke_BackInService_Event", message, dwSwitchID);
}

void C3_OnROSE_invoke_Play(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceEventReached("C3_OnROSE_invoke_Play", message, dwSwitchID);
}

void C3_OnROSE_invoke_Stop(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceEventReached("C3_OnROSE_invoke_Stop", message, dwSwitchID);
}

void C3_OnROSE_invoke_Escape(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceInvokeReached("C3_OnROSE_invoke_Escape", message, dwSwitchID);
}

void C3_OnROSE_result_ConsultationCall(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceResultReachedAndFree("C3_OnROSE_result_ConsultationCall", message, dwSwitchID);
}

void C3_OnROSE_result_SingleStepTransfer(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceResultReachedAndFree("C3_OnROSE_result_SingleStepTransfer", message, dwSwitchID);
}

void C3_OnROSE_result_Escape(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceResultReachedAndFree("C3_OnROSE_result_Escape", message, dwSwitchID);
}

void C3_OnROSE_result_SnapshotDevice(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceResultReachedAndFree("C3_OnROSE_result_SnapshotDevice", message, dwSwitchID);
}

void C3_OnROSE_result_getLogicalDeviceInformation(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceResultReachedAndFree("C3_OnROSE_result_getLogicalDeviceInformation", message, dwSwitchID);
}

void C3_OnROSE_result_getButtonInformation(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceResultReachedAndFree("C3_OnROSE_result_getButtonInformation", message, dwSwitchID);
}

void C3_OnROSE_result_getHookswitchStatus(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceResultReachedAndFree("C3_OnROSE_result_getHookswitchStatus", message, dwSwitchID);
}

void C3_OnROSE_result_getMicrophoneMute(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceResultReachedAndFree("C3_OnROSE_result_getMicrophoneMute", message, dwSwitchID);
}

void C3_OnROSE_result_getSpeakerMute(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceResultReachedAndFree("C3_OnROSE_result_getSpeakerMute", message, dwSwitchID);
}

void C3_OnROSE_result_getSpeakerVolume(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceResultReachedAndFree("C3_OnROSE_result_getSpeakerVolume", message, dwSwitchID);
}

void C3_OnROSE_result_getForwarding(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceResultReachedAndFree("C3_OnROSE_result_getForwarding", message, dwSwitchID);
}

}  // namespace revi3de
