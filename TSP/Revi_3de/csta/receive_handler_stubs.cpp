// The handlers whose work is still to come: each traces what it got, so a run shows every
// received message reaching its place.
#include "TSP/Revi_3de/csta/receive_handler_trace.h"
#include "TSP/Revi_3de/csta/receive_handlers.h"

namespace revi3de {

void C3_OnROSE_invoke_Conferenced_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceEventReached("C3_OnROSE_invoke_Conferenced_Event", message, dwSwitchID);
}

void C3_OnROSE_invoke_Transferred_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  TraceEventReached("C3_OnROSE_invoke_Transferred_Event", message, dwSwitchID);
}

}  // namespace revi3de
