#pragma once
// The handlers of the call-control events of a monitored station: each takes the decoded
// cSTAEventReport and the index of the switch that sent it, keeps the station's call slots in
// step with the switch and tells TAPI what changed. They run on the dispatch thread with the
// engine lock held.
#include "platform/win_types.h"

namespace CSTA3V6 {
class CSTAMsg;
}  // namespace CSTA3V6

namespace revi3de {

using CSTA3V6::CSTAMsg;

// A call offered to, alerting at, answered at, failing at or queued at a device.
void C3_OnROSE_invoke_Delivered_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_Established_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_Failed_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_Queued_Event(const CSTAMsg& message, DWORD dwSwitchID);

// The start of a call, hold and retrieval, diversion, the network and the end of a connection.
void C3_OnROSE_invoke_ConnectionCleared_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_Diverted_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_Held_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_NetworkReached_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_Originated_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_Retrieved_Event(const CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_invoke_ServiceInitiated_Event(const CSTAMsg& message, DWORD dwSwitchID);

}  // namespace revi3de
