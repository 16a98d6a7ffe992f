// The handlers whose work is still to come: each traces what it got, so a run shows every
// received message reaching its place.
#include "TSP/Revi_3de/csta/receive_handler_trace.h"
#include "TSP/Revi_3de/csta/receive_handlers.h"

namespace revi3de {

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

}  // namespace revi3de
